#pragma once
// TSShapeConstructor: a data block that prepares a shape: it loads sequence files into the
// base shape (each under a name of its own line, an alias of the file's sequence) and gives
// the shape's named triggers their slots from its "animTrigger" lines.
//
// Lines: "sequence0" .. "sequence126" hold "FILE NAME" (blanks or tabs between); each
// assignment of "animTrigger" ("SEQUENCE POSITION TRIGGER [ARG1 [ARG2]]") inserts the line
// into a list of at most 254 kept in case-insensitive order, and empties the field.
//
// Preload runs when the data block is registered and again when the data-block system asks;
// a shape that a constructor prepared already is left alone. At preload the slots of one
// sequence are consecutive and in ascending numeric position (slot = state bit).
//
// Lifetimes: the Sim layer's; the base shape is a resource the constructor holds while it
// lives. Main thread only.
// Failure: preload answers false with the last message in the error buffer (and every message
// on the console): "Missing sequence %s for %s", "Load sequence %s failed for %s"; bad trigger
// lines are skipped silently; a 255th trigger line or a 17th name is refused with an error.

#include "console/sim/simBase.h"

#include <array>
#include <cstdint>

class TSShape;

class TSShapeConstructor : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   static constexpr std::int32_t kMaxSequences = 127;
   static constexpr std::int32_t kMaxTriggerLines = 254;

   TSShapeConstructor();
   ~TSShapeConstructor() override;
   DECLARE_CONOBJECT(TSShapeConstructor);
   static void initPersistFields();

   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;
   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // Inserts a trigger line in order; false (with an error line) when the list is full.
   bool addTriggerLine(const char* line);
   std::int32_t getTriggerLineCount() const { return mTriggerCount; }
   const char* getTriggerLine(std::int32_t index) const;
   TSShape* getShape() const { return mShape; }

   const char* mBaseShape = nullptr;                            // interned
   const char* mSequence[kMaxSequences] = {};                   // interned lines
   const char* mAnimTrigger = nullptr;                          // write-only
   std::array<const char*, kMaxTriggerLines> mTriggerLines{};   // interned, sorted
   std::int32_t mTriggerCount = 0;

private:
   bool loadSequences(TSShape& shape, char errorBuffer[256]);
   void assignTriggers(TSShape& shape) const;

   TSShape* mShape = nullptr; // retained
};
