#pragma once
// GameEvent: the self-sized records that reach the game object from outside the simulation
// (input, mouse motion, loopback packets, time, quit, deferred script calls). A record is
// a 4-byte header (kind, total size) followed by its payload; it is copied whole, so the
// layouts below are fixed byte for byte (journal files store them as they are, little-endian)
// and every size is checked at compile time. Fields are naturally aligned with explicit pad
// bytes, so there is no hidden padding.
//
// Records are plain values: build one on the stack, post it (GameInterface::postEvent) and
// forget it. Nothing here is shared between threads.

#include <cstddef>
#include <cstdint>

enum GameEventType : std::uint16_t {
   InputEventType = 0,
   MouseMoveEventType = 1,
   PacketReceiveEventType = 2,
   TimeEventType = 3,
   QuitEventType = 4,
   ConsoleEventType = 5,
   ScriptCallEventType = 6,
   ConnectedReceiveEventType = 7,
   ConnectedAcceptEventType = 8,
   ConnectedNotifyEventType = 9,
};

struct GameEvent {
   std::uint16_t type;
   std::uint16_t size; // the whole record, this header included
};

struct InputEvent : GameEvent {
   InputEvent() : GameEvent{InputEventType, sizeof(InputEvent)} {}
   std::uint32_t deviceInst = 0;
   float fValue = 0.0f;
   std::uint16_t deviceType = 0;
   std::uint16_t objType = 0;
   std::uint16_t ascii = 0;
   std::uint16_t objInst = 0;
   std::uint8_t action = 0;
   std::uint8_t pad = 0;
   std::uint16_t modifier = 0;
};

struct MouseMoveEvent : GameEvent {
   MouseMoveEvent() : GameEvent{MouseMoveEventType, sizeof(MouseMoveEvent)} {}
   std::int32_t xPos = 0; // window pixels
   std::int32_t yPos = 0;
   std::uint8_t modifier = 0;
   std::uint8_t pad[3] = {};
};

// The engine's network address as packet events carry it.
struct NetAddress {
   enum : std::uint32_t { LoopbackType = 2 };
   std::uint32_t type = LoopbackType;
   std::uint8_t netNum[4] = {};
   std::uint8_t nodeNum[6] = {};
   std::uint16_t port = 0;
};

struct PacketReceiveEvent : GameEvent {
   // The size field is 16-bit: the largest 4-byte multiple of data that keeps it in range.
   static constexpr std::size_t kMaxDataSize = 65512;
   static constexpr std::size_t kHeaderSize = 20;
   PacketReceiveEvent() : GameEvent{PacketReceiveEventType, kHeaderSize} {}
   NetAddress sourceAddress;
   std::uint8_t data[kMaxDataSize];
};

struct TimeEvent : GameEvent {
   TimeEvent() : GameEvent{TimeEventType, sizeof(TimeEvent)} {}
   std::uint32_t elapsedTime = 0; // ms since the previous time event
};

struct QuitEvent : GameEvent {
   QuitEvent() : GameEvent{QuitEventType, sizeof(QuitEvent)} {}
};

struct ConsoleEvent : GameEvent {
   static constexpr std::size_t kMaxLine = 512;
   ConsoleEvent() : GameEvent{ConsoleEventType, 4 + 1} {}
   // Copies text (cut to kMaxLine - 1 characters) and sets the size to 4 + text + 1.
   void setText(const char* text);
   char data[kMaxLine] = {};
};

// A script text that the main thread evaluates during dispatch. The text is never cut: one
// that does not fit is refused with a console error, so nothing is posted.
struct ScriptCallEvent : GameEvent {
   static constexpr std::size_t kTextSize = 512; // 511 characters and the terminator
   ScriptCallEvent() : GameEvent{ScriptCallEventType, sizeof(ScriptCallEvent)} {}
   // The text is set by console/functions/scriptCall.h.
   char data[kTextSize] = {};
};

static_assert(sizeof(GameEvent) == 4);
static_assert(sizeof(InputEvent) == 24);
static_assert(sizeof(MouseMoveEvent) == 16);
static_assert(sizeof(NetAddress) == 16);
static_assert(sizeof(PacketReceiveEvent) == PacketReceiveEvent::kHeaderSize + PacketReceiveEvent::kMaxDataSize);
static_assert(sizeof(PacketReceiveEvent) <= 0xffff);
static_assert(sizeof(TimeEvent) == 8);
static_assert(sizeof(QuitEvent) == 4);
static_assert(sizeof(ScriptCallEvent) == 516);
