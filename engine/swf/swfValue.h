#pragma once
// ActionScript values and objects. A clip's variables live in its object; the object points
// back at the clip while the clip is on the stage and is cut loose when it leaves, so a
// script holding it keeps a harmless empty object.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gameswf {

class sprite_instance;
struct as_object;
struct as_function;

struct as_value {
   enum type_code { UNDEFINED, NULL_VALUE, BOOLEAN, NUMBER, STRING, OBJECT, FUNCTION };
   type_code type = UNDEFINED;
   double number = 0;
   bool boolean = false;
   std::string text;
   std::shared_ptr<as_object> object;
   std::shared_ptr<as_function> function;

   static as_value from_number(double v);
   static as_value from_bool(bool v);
   static as_value from_string(std::string v);
   static as_value from_object(std::shared_ptr<as_object> o);
   static as_value null_value();

   // Conversions as a movie of the given version sees them; text becomes a number only
   // through flashStringToNumber (NaN when it fails).
   std::string to_string(int version) const;
   double to_number(int version) const;
   bool to_bool(int version) const;
   bool is_undefined() const { return type == UNDEFINED; }
};

struct as_object {
   enum builtin_kind { PLAIN, MOUSE };
   builtin_kind builtin = PLAIN;
   std::map<std::string, as_value> members;
   sprite_instance* clip = nullptr; // the clip these are the variables of; null once it left
};

struct as_function {
   std::vector<std::string> params;
   std::shared_ptr<const std::vector<std::uint8_t>> code; // the block holding the body
   std::size_t start = 0, length = 0;
   std::vector<std::string> pool;       // the constant pool when defined
   std::weak_ptr<as_object> target;     // the clip it was defined on
};

// Number to text the way ActionScript prints it ("3", "0.5", "NaN", "Infinity").
std::string number_to_string(double v);

} // namespace gameswf
