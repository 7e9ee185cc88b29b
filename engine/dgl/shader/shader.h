#pragma once
// Shaders: objects that own the GL state while something is drawn. At most one is active;
// Shader::setActive switches, ending the old one and beginning the new one only when their
// kinds (type ids) differ. The shader stack lets a pass impose one shader on every mesh
// primitive (the planar shadow pass uses it); it does not own its entries, and a shader that
// is destroyed while on it leaves it.
//
// Main thread only. Failures: unknown parameters are ignored (set) or answered false (query).

#include "math/mColor.h"

#include <cstdint>
#include <vector>

// A shader parameter value: a type code and its payload.
struct ShaderParamValue {
   enum Type : std::int32_t {
      kBool = 0,
      kInt = 1,
      kFloat = 2,
      kColor3 = 4, // alpha becomes 1
      kColor4 = 7,
      kTexturePath = 8,
      kName = 9, // a string-table entry
   };
   Type type = kInt;
   union {
      bool b;
      std::int32_t i;
      float f;
      float color[4];
      const char* text;
   };
   ShaderParamValue() : color{0, 0, 0, 0} {}
};

class Shader {
public:
   // Derived destructors call setActive(null) when their object is the active shader, and
   // take it off the shader stack.
   virtual ~Shader();
   virtual Shader* clone() const = 0;
   // The class name ("GraphicsShader", "PlanarShadowShader", ...).
   virtual const char* getName() const = 0;
   // hashPath of the class name (case folded); one id per kind.
   virtual std::uint32_t getTypeId() const = 0;
   virtual std::int32_t getPassCount() const { return 1; }
   // The shader becomes active: set up the GL state it needs.
   virtual void resetState() = 0;
   // Before each draw; the result is what setActive answers.
   virtual bool applyState(std::int32_t pass) = 0;
   // The shader stops being active: return GL to the defaults it promises.
   virtual void setDefaultState() = 0;
   virtual void setParameter(std::uint32_t key, const ShaderParamValue& value) = 0;
   // True when the shader knows the key.
   virtual bool queryParameter(ShaderParamValue& value, std::uint32_t key) const = 0;

   // Same kind as the active shader: only its apply runs (with the old one still recorded as
   // active), then it becomes active. Otherwise the active one ends and this one begins and
   // applies. Null ends the active shader. Returns the apply's result (false for null).
   static bool setActive(Shader* shader, std::int32_t pass);
   // Null when none.
   static Shader* getActive();

protected:
   // Ends the shader when it is active and takes it off the stack (derived destructors).
   void releaseIfActive();
};

class ShaderStack {
public:
   static void push(Shader* shader);
   // Nothing when empty.
   static void pop();
   // Null when empty.
   static Shader* top();
   static std::size_t size();
   // Takes every entry of the shader off the stack (its destruction).
   static void remove(const Shader* shader);
   static void clear();
};
