// Device names, key names and key descriptors of the action maps.

#include "sim/actionMap.h"

#include "console/console.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformInput.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace InputEventCodes;

namespace {

// A row is read in both directions: parseObject looks up the code of a name, getKeyString the name
// of a code. Where two rows share a code, the upper one supplies the written name, so moving
// "enter" above "return" would change what is written for KEY_RETURN. Letters and digits have no
// rows; both functions compute them from KEY_A and KEY_0.
struct KeyName {
   const char* name;
   std::uint16_t code;
};

// The first entry of a code is its name; "enter" reads as the return key, as the keypad's
// enter does.
const KeyName kKeyNames[] = {
    {"backspace", KEY_BACKSPACE},
    {"tab", KEY_TAB},
    {"return", KEY_RETURN},
    {"enter", KEY_RETURN},
    {"shift", KEY_SHIFT},
    {"ctrl", KEY_CONTROL},
    {"alt", KEY_ALT},
    {"pause", KEY_PAUSE},
    {"capslock", KEY_CAPSLOCK},
    {"escape", KEY_ESCAPE},
    {"space", KEY_SPACE},
    {"pagedown", KEY_PAGE_DOWN},
    {"pageup", KEY_PAGE_UP},
    {"end", KEY_END},
    {"home", KEY_HOME},
    {"left", KEY_LEFT},
    {"up", KEY_UP},
    {"right", KEY_RIGHT},
    {"down", KEY_DOWN},
    {"print", KEY_PRINT},
    {"insert", KEY_INSERT},
    {"delete", KEY_DELETE},
    {"help", KEY_HELP},
    {"win_lwindow", KEY_WIN_LWINDOW},
    {"win_rwindow", KEY_WIN_RWINDOW},
    {"win_apps", KEY_WIN_APPS},
    {"cmd", KEY_CMD},
    {"opt", KEY_OPT},
    {"lopt", KEY_LOPT},
    {"ropt", KEY_ROPT},
    {"numpad0", KEY_NUMPAD0},
    {"numpad1", KEY_NUMPAD0 + 1},
    {"numpad2", KEY_NUMPAD0 + 2},
    {"numpad3", KEY_NUMPAD0 + 3},
    {"numpad4", KEY_NUMPAD0 + 4},
    {"numpad5", KEY_NUMPAD0 + 5},
    {"numpad6", KEY_NUMPAD0 + 6},
    {"numpad7", KEY_NUMPAD0 + 7},
    {"numpad8", KEY_NUMPAD0 + 8},
    {"numpad9", KEY_NUMPAD9},
    {"numpadmult", KEY_MULTIPLY},
    {"numpadadd", KEY_ADD},
    {"numpadsep", KEY_SEPARATOR},
    {"numpadminus", KEY_SUBTRACT},
    {"numpaddecimal", KEY_DECIMAL},
    {"numpaddivide", KEY_DIVIDE},
    {"numpadenter", KEY_NUMPADENTER},
    {"f1", KEY_F1},
    {"f2", KEY_F1 + 1},
    {"f3", KEY_F1 + 2},
    {"f4", KEY_F1 + 3},
    {"f5", KEY_F1 + 4},
    {"f6", KEY_F1 + 5},
    {"f7", KEY_F1 + 6},
    {"f8", KEY_F1 + 7},
    {"f9", KEY_F1 + 8},
    {"f10", KEY_F1 + 9},
    {"f11", KEY_F1 + 10},
    {"f12", KEY_F1 + 11},
    {"f13", KEY_F1 + 12},
    {"f14", KEY_F1 + 13},
    {"f15", KEY_F1 + 14},
    {"f16", KEY_F1 + 15},
    {"f17", KEY_F1 + 16},
    {"f18", KEY_F1 + 17},
    {"f19", KEY_F1 + 18},
    {"f20", KEY_F1 + 19},
    {"f21", KEY_F1 + 20},
    {"f22", KEY_F1 + 21},
    {"f23", KEY_F1 + 22},
    {"f24", KEY_F24},
    {"numlock", KEY_NUMLOCK},
    {"scrolllock", KEY_SCROLLLOCK},
    {"lshift", KEY_LSHIFT},
    {"rshift", KEY_RSHIFT},
    {"lcontrol", KEY_LCONTROL},
    {"rcontrol", KEY_RCONTROL},
    {"lalt", KEY_LALT},
    {"ralt", KEY_RALT},
    {"tilde", KEY_TILDE},
    {"minus", KEY_MINUS},
    {"equals", KEY_EQUALS},
    {"lbracket", KEY_LBRACKET},
    {"rbracket", KEY_RBRACKET},
    {"backslash", KEY_BACKSLASH},
    {"semicolon", KEY_SEMICOLON},
    {"apostrophe", KEY_APOSTROPHE},
    {"comma", KEY_COMMA},
    {"period", KEY_PERIOD},
    {"slash", KEY_SLASH},
    {"lessthan", KEY_OEM_102},
    {"button0", KEY_BUTTON0},
    {"button1", KEY_BUTTON0 + 1},
    {"button2", KEY_BUTTON0 + 2},
    {"button3", KEY_BUTTON0 + 3},
    {"button4", KEY_BUTTON0 + 4},
    {"button5", KEY_BUTTON0 + 5},
    {"button6", KEY_BUTTON0 + 6},
    {"button7", KEY_BUTTON0 + 7},
    {"button8", KEY_BUTTON0 + 8},
    {"button9", KEY_BUTTON0 + 9},
    {"button10", KEY_BUTTON0 + 10},
    {"button11", KEY_BUTTON0 + 11},
    {"button12", KEY_BUTTON0 + 12},
    {"button13", KEY_BUTTON0 + 13},
    {"button14", KEY_BUTTON0 + 14},
    {"button15", KEY_BUTTON0 + 15},
    {"button16", KEY_BUTTON0 + 16},
    {"button17", KEY_BUTTON0 + 17},
    {"button18", KEY_BUTTON0 + 18},
    {"button19", KEY_BUTTON0 + 19},
    {"button20", KEY_BUTTON0 + 20},
    {"button21", KEY_BUTTON0 + 21},
    {"button22", KEY_BUTTON0 + 22},
    {"button23", KEY_BUTTON0 + 23},
    {"button24", KEY_BUTTON0 + 24},
    {"button25", KEY_BUTTON0 + 25},
    {"button26", KEY_BUTTON0 + 26},
    {"button27", KEY_BUTTON0 + 27},
    {"button28", KEY_BUTTON0 + 28},
    {"button29", KEY_BUTTON0 + 29},
    {"button30", KEY_BUTTON0 + 30},
    {"button31", KEY_BUTTON31},
    {"xaxis", SI_XAXIS},
    {"yaxis", SI_YAXIS},
    {"zaxis", SI_ZAXIS},
    {"rxaxis", SI_RXAXIS},
    {"ryaxis", SI_RYAXIS},
    {"rzaxis", SI_RZAXIS},
    {"slider", SI_SLIDER},
    {"xpov", SI_XPOV},
    {"ypov", SI_YPOV},
    {"upov", SI_UPOV},
    {"dpov", SI_DPOV},
    {"lpov", SI_LPOV},
    {"rpov", SI_RPOV},
    {"xpov2", SI_XPOV2},
    {"ypov2", SI_YPOV2},
    {"upov2", SI_UPOV2},
    {"dpov2", SI_DPOV2},
    {"lpov2", SI_LPOV2},
    {"rpov2", SI_RPOV2},
    {"connect", XI_CONNECT},
    {"thumblx", XI_THUMBLX},
    {"thumbly", XI_THUMBLY},
    {"thumbrx", XI_THUMBRX},
    {"thumbry", XI_THUMBRY},
    {"triggerl", XI_LEFT_TRIGGER},
    {"triggerr", XI_RIGHT_TRIGGER},
    {"dpadu", XI_DPAD_UP},
    {"dpadd", XI_DPAD_DOWN},
    {"dpadl", XI_DPAD_LEFT},
    {"dpadr", XI_DPAD_RIGHT},
    {"btn_start", XI_START},
    {"btn_back", XI_BACK},
    {"btn_lt", XI_LEFT_THUMB},
    {"btn_rt", XI_RIGHT_THUMB},
    {"btn_l", XI_LEFT_SHOULDER},
    {"btn_r", XI_RIGHT_SHOULDER},
    {"btn_a", XI_A},
    {"btn_b", XI_B},
    {"btn_x", XI_X},
    {"btn_y", XI_Y},
    {"anykey", KEY_ANYKEY},
};

// Pairs a modifier word with its bits. There are two tables of this type because reading accepts
// more words than writing produces.
struct ModifierName {
   const char* name;
   std::uint16_t bits;
};
// Words accepted when reading. "cmd" sets the same bits as "alt", so a binding read from "cmd a"
// is written back as "alt a".
const ModifierName kModifierNames[] = {
    {"shift", ModShift}, {"ctrl", ModCtrl}, {"alt", ModAlt}, {"cmd", ModAlt}, {"opt", ModOpt},
};
// Order and words of the modifiers in a written descriptor.
const ModifierName kModifierWords[] = {{"shift", ModShift}, {"ctrl", ModCtrl}, {"alt", ModAlt}, {"opt", ModOpt}};

// The prefix is matched without regard to case, and a number may follow it. No prefix may be the
// start of another, because the search settles on the first row that matches.
struct DeviceName {
   const char* prefix;
   std::uint32_t type;
};
const DeviceName kDeviceNames[] = {
    {"keyboard", KeyboardDeviceType},
    {"mouse", MouseDeviceType},
    {"joystick", JoystickDeviceType},
    {"gamepad", GamepadDeviceType},
};

// Turns the key part of a descriptor into its code. On failure code may already have been
// overwritten with 0, so callers must use it only when the result is true.
bool parseObject(const std::string& text, std::uint16_t& code)
{
   // One-character text never reaches the table. "C" gives KEY_A + 2 and "7" gives KEY_0 + 7,
   // which relies on the letter and digit codes being consecutive; other characters go to the
   // platform, where code 0 means there is no key.
   if (text.size() == 1) {
      // The character functions are undefined for negative values, which a plain char can hold for
      // non-ASCII bytes.
      const unsigned char c = static_cast<unsigned char>(text[0]);
      if (std::isalpha(c))
         code = std::uint16_t(KEY_A + (std::tolower(c) - 'a'));
      else if (std::isdigit(c))
         code = std::uint16_t(KEY_0 + (c - '0'));
      else
         code = Platform::keyCodeFromAscii(char(c));
      return code != 0;
   }
   // Empty text matches no row, so a descriptor that ends right after its space, such as "ctrl ",
   // is rejected here.
   for (const KeyName& k : kKeyNames)
      if (strcasecmp(k.name, text.c_str()) == 0) {
         code = k.code;
         return true;
      }
   return false;
}

} // namespace

// Writes type and instance only on success. "Mouse2" gives the mouse type and instance 2, a bare
// "joystick" gives instance 0, and "mouse2x" fails.
bool ActionMap::getDeviceTypeAndInstance(const char* name, std::uint32_t& type, std::uint32_t& instance)
{
   if (!name)
      return false;
   for (const DeviceName& d : kDeviceNames) {
      const std::size_t n = std::strlen(d.prefix);
      if (strncasecmp(name, d.prefix, n) != 0)
         continue;
      const char* rest = name + n;
      long number = 0;
      if (*rest) {
         char* end = nullptr;
         number = std::strtol(rest, &end, 10);
         // Either no digits were read or text follows the number. Returning at once is enough,
         // since no other prefix could match the same name.
         if (end == rest || *end)
            return false;
      }
      type = d.type;
      instance = number < 0 ? 0u : std::uint32_t(number);
      return true;
   }
   return false;
}

std::string ActionMap::getDeviceName(std::uint32_t type, std::uint32_t instance)
{
   // Room for 16 characters and the terminator: "joystick" with an eight-digit number fills it
   // exactly, and snprintf cuts off what goes beyond.
   char text[kMaxDeviceNameLength + 1];
   switch (type) {
   case KeyboardDeviceType:
      return "keyboard";
   case MouseDeviceType:
      std::snprintf(text, sizeof text, "mouse%u", instance);
      // The return converts the local buffer to a std::string before the buffer goes out of scope.
      return text;
   case JoystickDeviceType:
      std::snprintf(text, sizeof text, "joystick%u", instance);
      return text;
   case GamepadDeviceType:
      std::snprintf(text, sizeof text, "gamepad%u", instance);
      return text;
   default:
      Con::printError("ActionMap::getDeviceName: unknown device type specified, %d (inst: %d)", int(type),
                      int(instance));
      return "";
   }
}

// Splits at the first space, with dash-joined modifiers to the left and the key to the right;
// without a space the whole text is the key. For "shift-ctrl a" the loop reads "shift" from 0 to 5
// and "ctrl" from 6 to 10, then start becomes 11 and the loop ends, leaving both modifiers and
// KEY_A.
bool ActionMap::parseKeyDescriptor(const char* text, EventDescriptor& out)
{
   if (!text || !*text)
      return false;
   const std::string all = text;
   const std::size_t space = all.find(' ');
   EventDescriptor result;
   std::string object = all;
   if (space != std::string::npos) {
      object = all.substr(space + 1);
      const std::string modifiers = all.substr(0, space);
      std::size_t start = 0;
      // The comparison includes the end so that an empty last word is still examined and rejected.
      // With "shift- a" the second pass starts at 6, equal to the size, and finds an empty word; "
      // a" fails the same way on its first pass.
      while (start <= modifiers.size()) {
         std::size_t dash = modifiers.find('-', start);
         if (dash == std::string::npos)
            dash = modifiers.size();
         const std::string word = modifiers.substr(start, dash - start);
         bool known = false;
         for (const ModifierName& m : kModifierNames)
            if (strcasecmp(m.name, word.c_str()) == 0) {
               // Bits are combined, so a repeated word such as "shift-shift a" changes nothing.
               result.modifiers = std::uint16_t(result.modifiers | m.bits);
               known = true;
            }
         if (!known)
            return false;
         start = dash + 1;
      }
   }
   if (!parseObject(object, result.code))
      return false;
   // Assigned only after both parts have parsed, so a failed call leaves the caller's descriptor
   // as it was.
   out = result;
   return true;
}

// The inverse of parseObject. Results point to static text, so callers may keep them and must not
// free them. A null result has to be checked before it is used as a string.
const char* ActionMap::getKeyString(std::uint16_t code)
{
   static const char* const kLetters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                            "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
   static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
   if (code >= KEY_A && code <= KEY_Z)
      return kLetters[code - KEY_A];
   if (code >= KEY_0 && code <= KEY_9)
      return kDigits[code - KEY_0];
   for (const KeyName& k : kKeyNames)
      if (k.code == code)
         return k.name;
   Con::printError("ActionMap::getKeyString: no string for action %d", int(code));
   return nullptr;
}

// Writes text that parseKeyDescriptor reads back. Modifiers follow the order of kModifierWords,
// whatever order they were bound in: alt and shift with KEY_A + 2 become "shift-alt c".
std::string ActionMap::buildKeyDescriptor(std::uint16_t modifiers, std::uint16_t code)
{
   const char* key = getKeyString(code);
   // Appending a null pointer to the string below would be undefined behaviour.
   if (!key)
      return "";
   std::string out;
   for (const ModifierName& m : kModifierWords)
      if (modifiers & m.bits) {
         if (!out.empty())
            out += '-';
         out += m.name;
      }
   // The space belongs only after modifiers. A leading space would make parseKeyDescriptor see an
   // empty modifier word and reject the text.
   if (!out.empty())
      out += ' ';
   return out + key;
}
