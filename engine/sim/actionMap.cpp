/*
 * Turns input events into script calls through stacked maps of bindings, and writes those bindings
 * back out as script. Each map keeps nodes per device, found by modifiers and key code; a press
 * runs its node and leaves a record from which the later release runs. An event passes through
 * dispatchInputEvent in a fixed order: the first map of the active set, then the canvas, then the
 * other maps from the top down, until one takes it. The scripts that run on the way may change the
 * bindings, the stack or the maps themselves, so routing works on copies and on self-clearing
 * references.
 */
#include "sim/actionMap.h"

#include "console/console.h"
#include "console/script/stringEscape.h"
#include "core/safeFileWriter.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/scriptFileGate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace InputEventCodes;

IMPLEMENT_CONOBJECT(ActionMap);

namespace {

// The bound value: zero inside the dead zone, then inverted, then scaled.
float boundValue(float value, std::uint32_t flags, float deadZoneBegin, float deadZoneEnd, float scale,
                 bool useDeadZone)
{
   // Both ends belong to the dead zone: with -0.25 to 0.25, a value of 0.25 becomes 0 and 0.5
   // stays as it is. The remainder is not stretched, so output jumps at the edge.
   if (useDeadZone && (flags & ActionMap::HasDeadZone) && value >= deadZoneBegin && value <= deadZoneEnd)
      value = 0.0f;
   if (flags & ActionMap::Inverted)
      value = -value;
   // Scaling comes after the dead zone test, so the zone is given in raw device units. With scale
   // 2 and Inverted, 0.5 becomes -0.5 and then -1.
   if (flags & ActionMap::HasScale)
      value *= scale;
   return value == 0.0f ? 0.0f : value; // never "-0"
}

std::string formatValue(float value)
{
   char text[32];
   // %g keeps six significant digits, which is enough for a script argument; toScript prints its
   // numbers with nine instead, because they must be read back unchanged.
   std::snprintf(text, sizeof text, "%g", double(value));
   return text;
}

std::string quoted(const std::string& text)
{
   // The text is escaped before the quotes go round it, so a quote inside a command does not end
   // the literal when the saved script is read.
   return "\"" + Con::expandEscape(text) + "\"";
}

// The active set's members that are maps, bottom first, as self-clearing references.
std::vector<SimObjectPtr<ActionMap>> activeMaps()
{
   // A member that is not an ActionMap fails the cast and leaves a null reference in its place, so
   // the indexes still match the set's order. Whoever walks the list has to test each entry.
   std::vector<SimObjectPtr<ActionMap>> maps;
   if (SimSet* set = Sim::getActiveActionMapSet())
      for (SimObject* member : *set)
         maps.emplace_back(dynamic_cast<ActionMap*>(member));
   return maps;
}

} // namespace

// --- bindings -------------------------------------------------------------------------------

ActionMap::DeviceMap* ActionMap::findDeviceMap(std::uint32_t deviceType, std::uint32_t deviceInst, bool create)
{
   // Type and instance must both match, so two devices of the same type keep separate bindings.
   // Use the returned pointer at once: adding another device map may move the stored ones.
   for (DeviceMap& d : mDeviceMaps)
      if (d.deviceType == deviceType && d.deviceInst == deviceInst)
         return &d;
   if (!create)
      return nullptr;
   mDeviceMaps.push_back(DeviceMap{deviceType, deviceInst, {}});
   return &mDeviceMaps.back();
}

const ActionMap::DeviceMap* ActionMap::findDeviceMap(std::uint32_t deviceType, std::uint32_t deviceInst) const
{
   for (const DeviceMap& d : mDeviceMaps)
      if (d.deviceType == deviceType && d.deviceInst == deviceInst)
         return &d;
   return nullptr;
}

// Matches modifiers and code exactly; falling back to the unmodified key is left to findEventNode.
// Queries and unbinding therefore see just the binding that was named.
const ActionMap::Node* ActionMap::findNode(std::uint32_t deviceType, std::uint32_t deviceInst, std::uint16_t modifiers,
                                           std::uint16_t code) const
{
   const DeviceMap* device = findDeviceMap(deviceType, deviceInst);
   if (!device)
      return nullptr;
   for (const Node& n : device->nodes)
      if (n.modifiers == modifiers && n.code == code)
         return &n;
   return nullptr;
}

// Binding a key again overwrites its node in place, which keeps at most one node for each pair of
// modifiers and code on a device. The searches rely on this when they stop at the first match.
void ActionMap::storeNode(std::uint32_t deviceType, std::uint32_t deviceInst, const Node& node)
{
   DeviceMap* device = findDeviceMap(deviceType, deviceInst, true);
   for (Node& n : device->nodes)
      if (n.modifiers == node.modifiers && n.code == node.code) {
         n = node;
         return;
      }
   device->nodes.push_back(node);
}

// Takes device, key, then optionally flags and the numbers they call for, then the function, with
// next walking over the optional part. For six arguments with flags "SD", argv[3] is the dead
// zone, argv[4] the scale and argv[5] the function. Nothing is stored until the whole list has
// been checked, so a refused bind leaves the old binding in force.
bool ActionMap::processBind(int argc, const char** argv)
{
   if (argc < 3)
      return false;
   std::uint32_t deviceType = 0, deviceInst = 0;
   if (!getDeviceTypeAndInstance(argv[0], deviceType, deviceInst)) {
      Con::printError("processBind: unknown device: %s", argv[0]);
      return false;
   }
   EventDescriptor descriptor;
   if (!parseKeyDescriptor(argv[1], descriptor)) {
      Con::printError("Could not create a description for binding: %s", argv[1]);
      return false;
   }
   Node node;
   node.modifiers = descriptor.modifiers;
   node.code = descriptor.code;
   int next = 2;
   // With exactly three arguments the third is the function; a fourth makes argv[2] the flag
   // letters. An empty flags string is accepted and sets nothing.
   if (argc > 3) {
      for (const char* f = argv[next]; *f; ++f)
         switch (*f) {
         case 'r':
         case 'R':
         case 's':
         case 'S':
            node.flags |= HasScale;
            break;
         case 'd':
         case 'D':
            node.flags |= HasDeadZone;
            break;
         case 'i':
         case 'I':
            node.flags |= Inverted;
            break;
         default:
            Con::printError("Improperly specified bind for key: %s", argv[1]);
            return false;
         }
      ++next;
      // The dead zone is read before the scale whatever the order of the letters, so "SD" and "DS"
      // take the same arguments. toScript writes them in this order too.
      if ((node.flags & HasDeadZone) && next < argc) {
         if (std::sscanf(argv[next], "%g %g", &node.deadZoneBegin, &node.deadZoneEnd) != 2) {
            Con::printError("Improperly specified bind for key: %s", argv[1]);
            return false;
         }
         ++next;
      }
      if ((node.flags & HasScale) && next < argc)
         node.scaleFactor = float(std::atof(argv[next++]));
   }
   // The function must be the last argument and not empty. This also catches a missing number:
   // with "S" and four arguments the function's name is read as the scale, next becomes 4, and 4
   // is not argc - 1.
   if (next != argc - 1 || !*argv[next]) {
      Con::printError("Improperly specified bind for key: %s", argv[1]);
      return false;
   }
   // Interned, so getBinding can compare function names by pointer.
   node.function = StringTable::insert(argv[next]);
   storeNode(deviceType, deviceInst, node);
   return true;
}

bool ActionMap::processBindCmd(const char* device, const char* descriptorText, const char* makeCmd,
                               const char* breakCmd)
{
   std::uint32_t deviceType = 0, deviceInst = 0;
   if (!getDeviceTypeAndInstance(device, deviceType, deviceInst)) {
      Con::printError("processBindCmd: unknown device: %s", device);
      return false;
   }
   EventDescriptor descriptor;
   if (!parseKeyDescriptor(descriptorText, descriptor)) {
      Con::printError("Could not create a description for binding: %s", descriptorText);
      return false;
   }
   // A command binding has one script for the press and one for the release, with no place for a
   // value, so an axis could not use it; processInput runs nothing for a move on such a node.
   if (isAxisCode(descriptor.code)) {
      Con::printError("ActionMap::processBindCmd - Cannot use 'bindCmd' with a move event type. Use 'bind' instead.");
      return false;
   }
   // Both commands are checked before the node is built, so one that is too long leaves the
   // existing binding untouched.
   for (const char* cmd : {makeCmd, breakCmd})
      if (std::strlen(cmd) > kMaxCommandLength) {
         Con::printError("ActionMap::processBindCmd: '%s' exceeds the command buffer length (%d)", cmd,
                         int(kMaxCommandLength));
         return false;
      }
   Node node;
   node.modifiers = descriptor.modifiers;
   node.code = descriptor.code;
   node.flags = BindCommand;
   node.makeCommand = makeCmd;
   node.breakCommand = breakCmd;
   storeNode(deviceType, deviceInst, node);
   return true;
}

// Removes the exact binding and leaves its device map in place, even when that is now empty. A key
// held down at that moment still gets its release, since the record in mPendingReleases is
// separate from the node.
bool ActionMap::processUnbind(const char* device, const char* descriptorText)
{
   std::uint32_t deviceType = 0, deviceInst = 0;
   EventDescriptor descriptor;
   if (getDeviceTypeAndInstance(device, deviceType, deviceInst) && parseKeyDescriptor(descriptorText, descriptor))
      if (DeviceMap* map = findDeviceMap(deviceType, deviceInst, false))
         for (auto it = map->nodes.begin(); it != map->nodes.end(); ++it)
            if (it->modifiers == descriptor.modifiers && it->code == descriptor.code) {
               // Erasing invalidates the iterator, so the loop has to end here; storeNode allows
               // no second match anyway.
               map->nodes.erase(it);
               return true;
            }
   Con::printError("The input event specified by %s %s is not in this action map!", device, descriptorText);
   return false;
}

const ActionMap::Node* ActionMap::findBinding(const char* device, const char* descriptorText) const
{
   std::uint32_t deviceType = 0, deviceInst = 0;
   EventDescriptor descriptor;
   if (!getDeviceTypeAndInstance(device, deviceType, deviceInst) || !parseKeyDescriptor(descriptorText, descriptor))
      return nullptr;
   return findNode(deviceType, deviceInst, descriptor.modifiers, descriptor.code);
}

// Lists the places where the function is bound as device and key pairs, all separated by tabs: two
// bindings give four fields, none gives an empty string. Command bindings are left out because
// they hold script text instead of a function name.
std::string ActionMap::getBinding(const char* function) const
{
   StringTableEntry name = StringTable::insert(function);
   std::string out;
   for (const DeviceMap& d : mDeviceMaps)
      for (const Node& n : d.nodes)
         if (!(n.flags & BindCommand) && n.function == name) {
            if (!out.empty())
               out += '\t';
            out += getDeviceName(d.deviceType, d.deviceInst) + '\t' + buildKeyDescriptor(n.modifiers, n.code);
         }
   return out;
}

// Writes a script that deletes any object of this name, creates the map anew and repeats each
// binding through bind or bindCmd. The argument order must stay in step with processBind and
// processBindCmd, or a saved file will not load. The name is written unquoted and stands in every
// line, so the map needs one; save checks that.
std::string ActionMap::toScript() const
{
   const std::string name = getName() ? getName() : "";
   std::ostringstream out;
   out << "if (isObject(" << name << ")) " << name << ".delete();\n";
   out << "new ActionMap(" << name << ");\n";
   for (const DeviceMap& d : mDeviceMaps) {
      const std::string device = quoted(getDeviceName(d.deviceType, d.deviceInst));
      for (const Node& n : d.nodes) {
         const std::string key = quoted(buildKeyDescriptor(n.modifiers, n.code));
         if (n.flags & BindCommand) {
            out << name << ".bindCmd(" << device << ", " << key << ", " << quoted(n.makeCommand) << ", "
                << quoted(n.breakCommand) << ");\n";
            continue;
         }
         out << name << ".bind(" << device << ", " << key;
         if (n.flags & (HasScale | HasDeadZone | Inverted)) {
            std::string letters;
            if (n.flags & HasScale)
               letters += 'S';
            if (n.flags & HasDeadZone)
               letters += 'D';
            if (n.flags & Inverted)
               letters += 'I';
            out << ", \"" << letters << "\"";
            char number[64];
            if (n.flags & HasDeadZone) {
               // Nine significant digits are enough to bring any float back exactly: 0.1f is
               // written as 0.100000001 and reads back as the same value.
               std::snprintf(number, sizeof number, "%.9g %.9g", double(n.deadZoneBegin), double(n.deadZoneEnd));
               out << ", \"" << number << "\"";
            }
            if (n.flags & HasScale) {
               std::snprintf(number, sizeof number, "%.9g", double(n.scaleFactor));
               out << ", \"" << number << "\"";
            }
         }
         out << ", " << quoted(n.function ? n.function : "") << ");\n";
      }
   }
   return out.str();
}

// Sends the script to the console when no file is named, otherwise to the file. The path is
// expanded first, so that allowScriptFileChange judges the very path that is then opened.
bool ActionMap::save(const char* fileName, bool append) const
{
   if (!getName() || !*getName()) {
      Con::printError("ActionMap::save - map %s has no name; only a named map can be saved.", getIdString());
      return false;
   }
   const std::string text = toScript();
   if (!fileName || !*fileName) {
      std::istringstream lines(text);
      // Printed through "%s" line by line, so a percent sign inside a bound command is not taken
      // for a format.
      for (std::string line; std::getline(lines, line);)
         Con::printMessage("%s", line.c_str());
      return true;
   }
   char path[1024];
   if (!Con::expandScriptPath(path, sizeof path, fileName)) {
      Con::printError("Unable to open file '%s' for writing.", fileName);
      return false;
   }
   if (!Platform::allowScriptFileChange("ActionMap::save", path))
      return false;
   SafeFileWriter writer;
   if (!writer.open(path)) {
      Con::printError("Unable to open file '%s' for writing.", path);
      return false;
   }
   std::string whole;
   // Appending rewrites the whole file: the present content is read first and the new script is
   // put after it, so both go out in one write and one commit. A file that does not exist yet
   // gives an empty start. Binary mode keeps the old line ends as they are.
   if (append) {
      std::ifstream old(writer.getTargetPath(), std::ios::binary);
      whole.assign(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>());
   }
   whole += text;
   if (!writer.write(whole.size(), whole.data()) || !writer.commit()) {
      Con::printError("Unable to open file '%s' for writing.", path);
      return false;
   }
   return true;
}

// --- the stack ------------------------------------------------------------------------------

SimGroup* ActionMap::getDefaultParentGroup() const
{
   return Sim::getActionMapGroup();
}

bool ActionMap::isActive() const
{
   SimSet* set = Sim::getActiveActionMapSet();
   return set && set->isMember(this);
}

// Pushing also lifts a freeze, so a map that was frozen when it was popped answers again.
void ActionMap::pushActive()
{
   if (SimSet* set = Sim::getActiveActionMapSet())
      set->pushObject(this);
   mFrozen = false;
}

void ActionMap::popActive()
{
   if (SimSet* set = Sim::getActiveActionMapSet())
      if (set->isMember(this))
         set->removeObject(this);
   // Records of held keys go with the map: letting go of such a key after the pop runs no release
   // script, even if the map is pushed again in between.
   mPendingReleases.clear();
}

// A frozen map still takes the events it has bindings for but runs nothing for them. The records
// are dropped as well, so a key held now stays without its release script, also after unfreeze.
void ActionMap::freeze()
{
   mFrozen = true;
   mPendingReleases.clear();
}

// --- routing --------------------------------------------------------------------------------

const ActionMap::Node* ActionMap::findEventNode(const InputEvent& event) const
{
   // The exact modifiers win, and the plain key is the fallback: with only "w" bound, shift and w
   // still finds it, while a binding for shift and w would be chosen first.
   const auto lookup = [&](std::uint16_t code) -> const Node* {
      if (const Node* n = findNode(event.deviceType, event.deviceInst, event.modifier, code))
         return n;
      return event.modifier ? findNode(event.deviceType, event.deviceInst, 0, code) : nullptr;
   };
   // The object instance is tried before the type, with both modifier steps for each, so for the
   // mouse a plain binding on the instance comes before a modified one on the type.
   if (const Node* n = lookup(event.objInst))
      return n;
   // Mouse axes carry their axis in the object type.
   return event.deviceType == MouseDeviceType ? lookup(event.objType) : nullptr;
}

// Copies what the release will need out of the node, so a later rebind or unbind cannot change it.
// The key is device and objInst without the modifiers, which may differ by the time the key comes
// up. A repeated press replaces the record instead of adding one, so one release settles them all.
void ActionMap::recordRelease(const InputEvent& event, const Node& node)
{
   PendingRelease r;
   r.deviceType = event.deviceType;
   r.deviceInst = event.deviceInst;
   r.objInst = event.objInst;
   r.function = node.function;
   r.breakCommand = node.breakCommand;
   r.flags = node.flags;
   r.deadZoneBegin = node.deadZoneBegin;
   r.deadZoneEnd = node.deadZoneEnd;
   r.scaleFactor = node.scaleFactor;
   for (PendingRelease& p : mPendingReleases)
      if (p.deviceType == r.deviceType && p.deviceInst == r.deviceInst && p.objInst == r.objInst) {
         p = r;
         return;
      }
   mPendingReleases.push_back(r);
}

// Hands over a copy and removes the record before any script runs, so a release runs once and the
// script is free to change the list.
bool ActionMap::takeRelease(const InputEvent& event, PendingRelease& out)
{
   for (auto it = mPendingReleases.begin(); it != mPendingReleases.end(); ++it)
      if (it->deviceType == event.deviceType && it->deviceInst == event.deviceInst && it->objInst == event.objInst) {
         out = *it;
         mPendingReleases.erase(it);
         return true;
      }
   return false;
}

// Returns true when the event is used up and false when the next receiver may see it. After a
// script has run, no member may be touched, since the script may have deleted this map; the code
// below uses only locals and the event from then on.
bool ActionMap::processInput(const InputEvent& event)
{
   const Node* found = findEventNode(event);
   if (found && mFrozen)
      return true;

   if (event.action == ActionBreak) {
      // The release runs whatever binding the key has now: the modifiers may have changed
      // since the press, and a rebind must not strand the release.
      PendingRelease r;
      if (takeRelease(event, r)) {
         if (r.flags & BindCommand) {
            if (!r.breakCommand.empty())
               Con::evaluate(r.breakCommand.c_str());
         }
         else if (r.function) {
            const std::string value =
                formatValue(boundValue(event.fValue, r.flags, r.deadZoneBegin, r.deadZoneEnd, r.scaleFactor, true));
            // A release passes the value alone, whereas a press or a move adds the repeat flag as
            // a second argument.
            Con::callFunction(r.function, {value.c_str()});
         }
      }
      // A release is not used up even when its script ran, so the canvas or a lower map that saw
      // the press can see the key come up too.
      return false;
   }
   if (!found)
      return false;

   // Copied: the bound script may rebind, pop or delete this map.
   const Node node = *found;
   // Only bound functions get to see this flag; a command binding runs its make command again on
   // each repeat.
   const char* repeat = (event.modifier & ModLogicalRepeat) ? "1" : "0";
   if (event.action == ActionMake) {
      // Recorded before the script runs, because the script may delete the map. If it pops or
      // freezes the map instead, the record is cleared with the others and does not come back
      // afterwards.
      recordRelease(event, node);
      if (node.flags & BindCommand) {
         if (!node.makeCommand.empty())
            Con::evaluate(node.makeCommand.c_str());
      }
      else {
         const std::string value = formatValue(
             boundValue(event.fValue, node.flags, node.deadZoneBegin, node.deadZoneEnd, node.scaleFactor, true));
         Con::callFunction(node.function, {value.c_str(), repeat});
      }
      return true;
   }
   // A move leaves no release record. For the mouse the dead zone is skipped, though inversion and
   // scale still apply; other devices get all three. A command binding uses up the move without
   // running anything.
   if (event.action == ActionMove) {
      if (!(node.flags & BindCommand)) {
         const std::string value =
             formatValue(boundValue(event.fValue, node.flags, node.deadZoneBegin, node.deadZoneEnd, node.scaleFactor,
                                    event.deviceType != MouseDeviceType));
         Con::callFunction(node.function, {value.c_str(), repeat});
      }
      return true;
   }
   return false;
}

// The first member of the active set serves as the global map. It is asked before the canvas and
// whether or not a map above it is frozen.
bool ActionMap::handleEventGlobal(const InputEvent& event)
{
   SimSet* set = Sim::getActiveActionMapSet();
   if (!set || set->empty())
      return false;
   ActionMap* global = dynamic_cast<ActionMap*>(set->first());
   return global && global->processInput(event);
}

bool ActionMap::handleEvent(const InputEvent& event)
{
   // A snapshot is walked instead of the set, because a bound script may push or pop maps during
   // the loop. Maps pushed meanwhile do not see this event.
   const std::vector<SimObjectPtr<ActionMap>> maps = activeMaps();
   // Goes from the top down and leaves out index 0, which handleEventGlobal has served: with three
   // maps it visits 2 and then 1. With none or one the body does not run, and the unsigned index
   // is not used after wrapping.
   for (std::size_t i = maps.size(); i-- > 1;) {
      ActionMap* map = maps[i];
      if (!map)
         continue; // deleted by an earlier map's script
      if (map->processInput(event))
         return true;
      // The map's own script may have deleted it, so the reference is tested again before
      // allowsPass is asked. In that case, or when the map does not let events pass, the maps
      // below get nothing.
      if (!maps[i] || !map->allowsPass())
         return false;
   }
   return false;
}

// Needs at least one map above the global one, and the top map must not be frozen.
// dispatchInputEvent uses the answer for the canvas and the stacked maps alike, so freezing the
// top map silences both.
bool ActionMap::guiMayReceiveInput()
{
   SimSet* set = Sim::getActiveActionMapSet();
   if (!set || set->size() < 2)
      return false;
   const ActionMap* top = dynamic_cast<const ActionMap*>(set->last());
   return !(top && top->isFrozen());
}

// True means that a receiver used the event up. The canvas comes before the stacked maps, so a
// control that takes a key keeps it from the bindings; an empty canvas function is simply passed
// over.
bool ActionMap::dispatchInputEvent(const InputEvent& event, const std::function<bool(const InputEvent&)>& canvas)
{
   const InputManager* manager = Platform::getInputManager();
   if (!manager || !manager->isEnabled())
      return false;
   if (handleEventGlobal(event))
      return true;
   if (!guiMayReceiveInput())
      return false;
   if (canvas && canvas(event))
      return true;
   return handleEvent(event);
}

// Has to run before other maps are pushed, because handleEventGlobal and handleEvent tell the
// global map only by its place at the bottom of the set. Returns null when the group does not
// exist or the name cannot be registered.
ActionMap* ActionMap::createGlobalActionMap()
{
   SimGroup* group = Sim::getActionMapGroup();
   if (!group)
      return nullptr;
   ActionMap* map = new ActionMap;
   if (!map->registerObjectWithName("GlobalActionMap")) {
      // The map was not registered and is in no group yet, so it is deleted directly here.
      delete map;
      return nullptr;
   }
   group->addObject(map);
   map->pushActive();
   return map;
}

// --- script methods -------------------------------------------------------------------------

ConsoleMethod(ActionMap, allowPass, void, 3, 3, "map.allowPass(flag)")
{
   object->setAllowPass(Con::readBool(argv[2]));
}

ConsoleMethod(ActionMap, isActive, bool, 2, 2, "map.isActive()")
{
   return object->isActive();
}

ConsoleMethod(ActionMap, push, void, 2, 2, "map.push()")
{
   object->pushActive();
}

ConsoleMethod(ActionMap, pop, void, 2, 2, "map.pop()")
{
   object->popActive();
}

ConsoleMethod(ActionMap, clearAndPop, void, 2, 2, "map.clearAndPop()")
{
   object->popActive();
}

ConsoleMethod(ActionMap, freeze, void, 2, 2, "map.freeze()")
{
   object->freeze();
}

ConsoleMethod(ActionMap, unfreeze, void, 2, 2, "map.unfreeze()")
{
   object->unfreeze();
}

// The first two arguments are the method and the object, so processBind gets the list from the
// device on: a plain bind arrives with argc 5 and is passed on as 3.
ConsoleMethod(ActionMap, bind, void, 5, 10,
              "map.bind(device, key, [flags, [\"deadZoneMin deadZoneMax\"], [scale]], function)")
{
   object->processBind(argc - 2, argv + 2);
}

ConsoleMethod(ActionMap, bindCmd, void, 6, 6, "map.bindCmd(device, key, makeCommand, breakCommand)")
{
   object->processBindCmd(argv[2], argv[3], argv[4], argv[5]);
}

ConsoleMethod(ActionMap, unbind, void, 4, 4, "map.unbind(device, key)")
{
   object->processUnbind(argv[2], argv[3]);
}

ConsoleMethod(ActionMap, save, void, 2, 4, "map.save([fileName, [append]])")
{
   // Without a file name the null pointer makes save print to the console; append counts only when
   // a fourth argument is given.
   object->save(argc > 2 ? argv[2] : nullptr, argc > 3 && Con::readBool(argv[3]));
}

ConsoleMethod(ActionMap, getBinding, const char*, 3, 3, "map.getBinding(function)")
{
   return Con::returnString(object->getBinding(argv[2]));
}

namespace {
// Shared by the queries below, so that each of them reports a missing binding in the same way and
// then returns its neutral value.
const ActionMap::Node* queriedBinding(const ActionMap* map, const char* device, const char* key)
{
   const ActionMap::Node* node = map->findBinding(device, key);
   if (!node)
      Con::printError("The input event specified by %s %s is not in this action map!", device, key);
   return node;
}
} // namespace

// Gives the make and break commands with a tab between them, or the function's name for a plain
// binding. The tab is there even when one of the commands is empty, so the fields keep their
// places.
ConsoleMethod(ActionMap, getCommand, const char*, 4, 4, "map.getCommand(device, key)")
{
   const ActionMap::Node* node = queriedBinding(object, argv[2], argv[3]);
   if (!node)
      return "";
   if (node->flags & ActionMap::BindCommand)
      return Con::returnString(node->makeCommand + "\t" + node->breakCommand);
   return node->function ? node->function : "";
}

ConsoleMethod(ActionMap, isInverted, bool, 4, 4, "map.isInverted(device, key)")
{
   const ActionMap::Node* node = queriedBinding(object, argv[2], argv[3]);
   return node && (node->flags & ActionMap::Inverted);
}

// Gives 1, the scale that changes nothing, when the key is not bound or its binding has no scale.
ConsoleMethod(ActionMap, getScale, float, 4, 4, "map.getScale(device, key)")
{
   const ActionMap::Node* node = queriedBinding(object, argv[2], argv[3]);
   return node && (node->flags & ActionMap::HasScale) ? node->scaleFactor : 1.0f;
}

ConsoleMethod(ActionMap, getDeadZone, const char*, 4, 4, "map.getDeadZone(device, key)")
{
   const ActionMap::Node* node = queriedBinding(object, argv[2], argv[3]);
   if (!node || !(node->flags & ActionMap::HasDeadZone))
      return "0 0";
   char text[64];
   std::snprintf(text, sizeof text, "%g %g", double(node->deadZoneBegin), double(node->deadZoneEnd));
   return Con::returnString(text);
}
