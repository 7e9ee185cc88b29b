#pragma once
// ActionMap: binds input (device, modifier keys, key / button / axis) to script functions or
// to a pair of script commands. The maps in effect are the members of "ActiveActionMapSet",
// bottom first: "GlobalActionMap" (pushed first at start-up) sees every input event before
// the GUI; the others form a stack in which the top map sees input first and the maps below
// it only while every map above lets input pass. A frozen map keeps swallowing what it binds
// but runs nothing. Each map remembers the releases it owes for the keys it pressed, and
// drops them when it is frozen or popped.
//
// Lifetimes: maps are Sim objects owned by their group ("ActionMapGroup" by default). The
// routing functions take a snapshot of the active set, so a bound function may push, pop or
// delete maps while an event is routed. Threads: main thread only. Failures: bad devices, key
// descriptors and arguments print a console error and change nothing.

#include "console/sim/simBase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct InputEvent;

class ActionMap : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(ActionMap);

   enum NodeFlags : std::uint32_t {
      HasScale = 0x02,
      HasDeadZone = 0x04,
      Inverted = 0x08,
      BindCommand = 0x10,
   };
   static constexpr std::size_t kMaxCommandLength = 63;
   static constexpr std::size_t kMaxDeviceNameLength = 16;

   // A parsed key descriptor: the modifier bits and the key, button or axis code.
   struct EventDescriptor {
      std::uint16_t modifiers = 0;
      std::uint16_t code = 0;
   };
   struct Node {
      std::uint16_t modifiers = 0;
      std::uint16_t code = 0;
      std::uint32_t flags = 0;
      float deadZoneBegin = 0.0f;
      float deadZoneEnd = 0.0f;
      float scaleFactor = 1.0f;
      StringTableEntry function = nullptr;
      std::string makeCommand;
      std::string breakCommand;
   };
   struct DeviceMap {
      std::uint32_t deviceType = 0;
      std::uint32_t deviceInst = 0;
      std::vector<Node> nodes;
   };
   // A release owed for a key, button or axis pressed through this map.
   struct PendingRelease {
      std::uint32_t deviceType = 0;
      std::uint32_t deviceInst = 0;
      std::uint16_t objInst = 0;
      StringTableEntry function = nullptr;
      std::string breakCommand;
      std::uint32_t flags = 0;
      float deadZoneBegin = 0.0f;
      float deadZoneEnd = 0.0f;
      float scaleFactor = 1.0f;
   };

   // --- names ----------------------------------------------------------------------------
   // "keyboard", "mouse[N]", "joystickN", "gamepadN" (any case; a negative N counts as 0).
   // False for any other text.
   static bool getDeviceTypeAndInstance(const char* name, std::uint32_t& type, std::uint32_t& instance);
   // "keyboard", "mouse%d", "joystick%d", "gamepad%d"; "" with a console error for another type.
   static std::string getDeviceName(std::uint32_t type, std::uint32_t instance);
   // "[modifier[-modifier...] ]key"; false for unknown words and single punctuation.
   static bool parseKeyDescriptor(const char* text, EventDescriptor& out);
   // The name of a code; null with a console error when it has none.
   static const char* getKeyString(std::uint16_t code);
   // The descriptor text of a binding ("shift-ctrl a"); "" when the code has no name.
   static std::string buildKeyDescriptor(std::uint16_t modifiers, std::uint16_t code);

   // --- bindings ---------------------------------------------------------------------------
   // argv: device, descriptor, [flags, [dead zone "min max"], [scale]], function.
   bool processBind(int argc, const char** argv);
   bool processBindCmd(const char* device, const char* descriptor, const char* makeCmd, const char* breakCmd);
   // False (console error) when there is no such binding.
   bool processUnbind(const char* device, const char* descriptor);
   // The binding of (device, descriptor); null (no message) when there is none or it is bad.
   const Node* findBinding(const char* device, const char* descriptor) const;
   const Node* findNode(std::uint32_t deviceType, std::uint32_t deviceInst, std::uint16_t modifiers,
                        std::uint16_t code) const;
   // "device\tdescriptor" of every binding of function, joined by tabs; "" for none.
   std::string getBinding(const char* function) const;
   // Writes the map as script that re-creates it (the whole file or nothing); with no file,
   // prints it. False (console error) for an unnamed map or a file that cannot be written.
   bool save(const char* fileName, bool append) const;
   // The script text save writes.
   std::string toScript() const;

   // --- the stack --------------------------------------------------------------------------
   // Puts the map on top of the active set, unfrozen.
   void pushActive();
   // Takes the map out of the active set and drops its pending releases.
   void popActive();
   void freeze();
   void unfreeze() { mFrozen = false; }
   bool isFrozen() const { return mFrozen; }
   void setAllowPass(bool allow) { mAllowPass = allow; }
   bool allowsPass() const { return mAllowPass; }
   bool isActive() const;
   std::size_t pendingReleaseCount() const { return mPendingReleases.size(); }

   // Runs the binding of event in this map; true when the map handled it.
   bool processInput(const InputEvent& event);
   // The global (first) map of the active set processes event.
   static bool handleEventGlobal(const InputEvent& event);
   // The active maps above the global one, from the top down, while they let input pass.
   static bool handleEvent(const InputEvent& event);
   // True when the GUI may see input: the set holds more than one map and the top is not frozen.
   static bool guiMayReceiveInput();
   // The game's input dispatch: nothing while the input manager is off, then the global map,
   // then (when guiMayReceiveInput) canvas (may be empty) and the active maps.
   static bool dispatchInputEvent(const InputEvent& event, const std::function<bool(const InputEvent&)>& canvas);
   // Makes "GlobalActionMap" in "ActionMapGroup" and pushes it; null when Sim is not running.
   static ActionMap* createGlobalActionMap();

   SimGroup* getDefaultParentGroup() const override;

private:
   DeviceMap* findDeviceMap(std::uint32_t deviceType, std::uint32_t deviceInst, bool create);
   const DeviceMap* findDeviceMap(std::uint32_t deviceType, std::uint32_t deviceInst) const;
   const Node* findEventNode(const InputEvent& event) const;
   void storeNode(std::uint32_t deviceType, std::uint32_t deviceInst, const Node& node);
   void recordRelease(const InputEvent& event, const Node& node);
   bool takeRelease(const InputEvent& event, PendingRelease& out);

   std::vector<DeviceMap> mDeviceMaps;
   std::vector<PendingRelease> mPendingReleases;
   bool mFrozen = false;
   bool mAllowPass = false;
};
