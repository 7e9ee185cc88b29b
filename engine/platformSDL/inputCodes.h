#pragma once
// The values an InputEvent carries (platformSDL/gameEvent.h): device types, object types, actions,
// modifier bits and the engine's key, button, axis and gamepad codes. The input manager
// writes them; the action maps and the GUI read them. Plain constants, no state.

#include <cstdint>

namespace InputEventCodes {

// Device types.
enum : std::uint16_t {
   UnknownDeviceType = 0,
   MouseDeviceType = 1,
   KeyboardDeviceType = 2,
   JoystickDeviceType = 3,
   GamepadDeviceType = 4,
   LogicalDeviceType = 5,
};

// Actions.
enum : std::uint8_t {
   ActionNone = 0, // logical events posted by script
   ActionMake = 1,
   ActionBreak = 2,
   ActionMove = 3,
   ActionRepeat = 4,
};

// Object types.
enum : std::uint16_t {
   ObjTypeNone = 0, // gamepad and logical events
   ObjTypeButton = 0x002,
   ObjTypeKey = 0x00A,
   ObjTypeXAxis = 0x20B,
   ObjTypeYAxis = 0x20C,
   ObjTypeZAxis = 0x20D,
};

// Modifier bits. Either key of a pair sets both bits of its pair.
enum : std::uint16_t {
   ModShift = 0x0003,
   ModCtrl = 0x000C,
   ModAlt = 0x0030,
   ModOpt = 0x00C0,
   ModKeysMask = 0x00FF,
   ModLogicalPress = 0x0100,
   ModLogicalRepeat = 0x0200,
   ModLogicalRelease = 0x0400,
};

// Engine key codes (object instances of keyboard events).
enum KeyCode : std::uint16_t {
   KEY_NULL = 0,
   KEY_BACKSPACE = 1,
   KEY_TAB = 2,
   KEY_RETURN = 3,
   KEY_CONTROL = 4,
   KEY_ALT = 5,
   KEY_SHIFT = 6,
   KEY_PAUSE = 7,
   KEY_CAPSLOCK = 8,
   KEY_ESCAPE = 9,
   KEY_SPACE = 10,
   KEY_PAGE_DOWN = 11,
   KEY_PAGE_UP = 12,
   KEY_END = 13,
   KEY_HOME = 14,
   KEY_LEFT = 15,
   KEY_UP = 16,
   KEY_RIGHT = 17,
   KEY_DOWN = 18,
   KEY_PRINT = 19,
   KEY_INSERT = 20,
   KEY_DELETE = 21,
   KEY_HELP = 22,
   KEY_0 = 23, // KEY_0 + n for digit n
   KEY_9 = 32,
   KEY_A = 33, // KEY_A + n for the n-th letter
   KEY_Z = 58,
   KEY_TILDE = 59,
   KEY_MINUS = 60,
   KEY_EQUALS = 61,
   KEY_LBRACKET = 62,
   KEY_RBRACKET = 63,
   KEY_BACKSLASH = 64,
   KEY_SEMICOLON = 65,
   KEY_APOSTROPHE = 66,
   KEY_COMMA = 67,
   KEY_PERIOD = 68,
   KEY_SLASH = 69,
   KEY_NUMPAD0 = 70, // KEY_NUMPAD0 + n
   KEY_NUMPAD9 = 79,
   KEY_MULTIPLY = 80,
   KEY_ADD = 81,
   KEY_SEPARATOR = 82,
   KEY_SUBTRACT = 83,
   KEY_DECIMAL = 84,
   KEY_DIVIDE = 85,
   KEY_NUMPADENTER = 86,
   KEY_F1 = 87, // KEY_F1 + n - 1 for Fn, up to F24
   KEY_F12 = 98,
   KEY_F24 = 110,
   KEY_NUMLOCK = 111,
   KEY_SCROLLLOCK = 112,
   KEY_LCONTROL = 113,
   KEY_RCONTROL = 114,
   KEY_LALT = 115,
   KEY_RALT = 116,
   KEY_LSHIFT = 117,
   KEY_RSHIFT = 118,
   KEY_WIN_LWINDOW = 119,
   KEY_WIN_RWINDOW = 120,
   KEY_WIN_APPS = 121,
   KEY_OEM_102 = 122, // "lessthan"
   KEY_CMD = 123,
   KEY_OPT = 124,
   KEY_LOPT = 125,
   KEY_ROPT = 126,

   KEY_BUTTON0 = 0x0100, // mouse and joystick buttons: KEY_BUTTON0 + n, n < 32
   KEY_BUTTON31 = 0x011F,

   // Axes and hats; the mouse's x, y and z axes double as object types.
   SI_XAXIS = 0x20B,
   SI_YAXIS = 0x20C,
   SI_ZAXIS = 0x20D,
   SI_RXAXIS = 0x20E,
   SI_RYAXIS = 0x20F,
   SI_RZAXIS = 0x210,
   SI_SLIDER = 0x211,
   SI_XPOV = 0x212,
   SI_YPOV = 0x213,
   SI_UPOV = 0x214,
   SI_DPOV = 0x215,
   SI_LPOV = 0x216,
   SI_RPOV = 0x217,
   SI_XPOV2 = 0x218,
   SI_YPOV2 = 0x219,
   SI_UPOV2 = 0x21A,
   SI_DPOV2 = 0x21B,
   SI_LPOV2 = 0x21C,
   SI_RPOV2 = 0x21D,

   // Gamepad.
   XI_CONNECT = 0x300,
   XI_THUMBLX = 0x301,
   XI_THUMBLY = 0x302,
   XI_THUMBRX = 0x303,
   XI_THUMBRY = 0x304,
   XI_LEFT_TRIGGER = 0x305,
   XI_RIGHT_TRIGGER = 0x306,
   XI_DPAD_UP = 0x307,
   XI_DPAD_DOWN = 0x308,
   XI_DPAD_LEFT = 0x309,
   XI_DPAD_RIGHT = 0x30A,
   XI_START = 0x311,
   XI_BACK = 0x312,
   XI_LEFT_THUMB = 0x313,
   XI_RIGHT_THUMB = 0x314,
   XI_LEFT_SHOULDER = 0x315,
   XI_RIGHT_SHOULDER = 0x316,
   XI_A = 0x317,
   XI_B = 0x318,
   XI_X = 0x319,
   XI_Y = 0x320,

   // Logical navigation (device type 5).
   LOGICAL_UP = 0x400,
   LOGICAL_RIGHT = 0x401,
   LOGICAL_DOWN = 0x402,
   LOGICAL_LEFT = 0x403,
   LOGICAL_CLICK = 0x404,
   LOGICAL_CANCEL = 0x405,

   KEY_ANYKEY = 0xFFFE,
};

// True for the codes of axes and sticks, which make move events rather than presses.
constexpr bool isAxisCode(std::uint16_t code)
{
   return (code >= SI_XAXIS && code <= SI_RPOV2) || (code >= XI_THUMBLX && code <= XI_RIGHT_TRIGGER);
}

} // namespace InputEventCodes
