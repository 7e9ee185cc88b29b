// The character's ghost update: display state only; the ghost reads the rest through its
// server link.
#include "game/player/player.h"

#include "console/console.h"
#include "game/player/playerData.h"
#include "net/bitStream.h"
#include "net/netConnection.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes and reads a character's display state as a bit stream in which each optional group
// follows a flag saying whether it is present. The two directions must mirror each other field by
// field, because nothing in the stream names a field: one added, dropped or widened on one side
// shifts all that follows. Small helpers carry names and references to other ghosts in the same
// manner. On the receiving side a speak request also drives script calls, and the opponent links
// are resolved to local objects at the end.
constexpr std::uint32_t kSpeakStateBits = 3;
constexpr std::uint32_t kNameLength = 255;

void writeName(BitStream* stream, StringTableEntry name)
{
   stream->writeString(name ? name : "", kNameLength);
}

// A null name travels as an empty string and an empty string comes back as null, so the two cannot
// be told apart after a round trip. The buffer has one byte more than the longest name, for the
// terminator.
StringTableEntry readName(BitStream* stream)
{
   char buffer[kNameLength + 1] = {};
   stream->readString(buffer, sizeof(buffer));
   return buffer[0] ? StringTable::insert(buffer) : nullptr;
}

// Sends the connection's index for the object, since a pointer means nothing at the other end. A
// null object, or one that is not a NetObject, costs a single clear flag. The full 32 bits carry a
// signed index through the unsigned casts on both sides unchanged.
void writeGhostRef(NetConnection* conn, BitStream* stream, SimObject* object)
{
   auto* netObject = dynamic_cast<NetObject*>(object);
   if (stream->writeFlag(netObject != nullptr))
      stream->writeInt(std::uint32_t(conn->findGhostIndex(netObject)), 32);
}

// True with index filled when a reference was sent.
bool readGhostRef(BitStream* stream, std::int32_t& index)
{
   // With no reference sent, index keeps whatever the caller had in it, so the result must be
   // tested before index is used.
   if (!stream->readFlag())
      return false;
   index = std::int32_t(stream->readInt(32));
   return true;
}

} // namespace

std::uint32_t Player::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   // The parent's part is written first and must be read first. Its return value is kept before
   // the speak bit is cleared below, so that clearing changes what is written here but not what is
   // returned.
   const std::uint32_t retMask = Parent::packUpdate(conn, mask, stream);
   const bool initial = (mask & InitialUpdateMask) != 0;
   if (stream->writeFlag(initial))
      stream->writeFlag(spawnAsleep);

   if (stream->writeFlag((mask & PartyMask) != 0)) {
      stream->writeFlag(mInParty);
      stream->writeFlag(mIsBram);
      stream->writeFlag(mIsOrrin);
   }

   // A speak request is an event: a ghost that arrives later never replays it.
   if (initial || mSpeakRequest.state == SpeakNone)
      mask &= ~SpeakMask;
   if (stream->writeFlag((mask & SpeakMask) != 0)) {
      stream->writeInt(mSpeakRequest.state, kSpeakStateBits);
      stream->writeString(mSpeakRequest.text, kMaxSpeakText);
      stream->write(mSpeakRequest.firstArgument);
      stream->write(mSpeakRequest.secondArgument);
   }
   // Sent without a mask flag of its own: it is in every update, and the reader takes this bit
   // unconditionally.
   stream->writeFlag(mHasSomethingToSay);

   if (stream->writeFlag((mask & ContextIconsMask) != 0))
      stream->writeFlag(mContextIconsEnabled);

   if (stream->writeFlag((mask & AppearanceMask) != 0)) {
      mCrap.packChanges(stream);
      // The readers assign these four in the same order, eyebrows, eyes, nose, mouth, so a
      // reordering here has to be made there too.
      for (StringTableEntry name : {mEyebrowsName, mEyesName, mNoseName, mMouthName})
         writeName(stream, name);
   }

   if (stream->writeFlag((mask & CombatStateMask) != 0)) {
      for (StringTableEntry name : {mCurrentMountPropName, mAltCurrentMountPropName, mPersistentPropName,
                                    combatItemDistributor, adventureItemDistributor})
         writeName(stream, name);
      for (bool flag : {mInCombat, mIsSummon, mIsEnemy, mSelected, mSelectedFriendly})
         stream->writeFlag(flag);
      stream->write(mHitCounter);
      stream->write(mCombatTeam);
      stream->writeFlag(manualDeathAnimation);
      stream->writeFlag(mReverseChangeableAnim);
      writeGhostRef(conn, stream, mOpponent);
      writeGhostRef(conn, stream, mOpponentProp);
   }
   return retMask;
}

void Player::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (!stream->isValid())
      return;
   if (stream->readFlag())
      spawnAsleep = stream->readFlag();

   if (stream->readFlag()) {
      mInParty = stream->readFlag();
      mIsBram = stream->readFlag();
      mIsOrrin = stream->readFlag();
   }

   if (stream->readFlag()) {
      const std::uint32_t state = stream->readInt(kSpeakStateBits);
      char text[kMaxSpeakText + 1] = {};
      stream->readString(text, sizeof(text));
      std::int32_t first = 0;
      std::int32_t second = 0;
      stream->read(&first);
      stream->read(&second);
      // The request is read into locals and checked before it is stored, so a stream that ends
      // early leaves the previous request as it was.
      if (!stream->isValid())
         return;
      mSpeakRequest.state = state;
      mSpeakRequest.firstArgument = first;
      mSpeakRequest.secondArgument = second;
      // The old bubble is silenced while mSpeechBubble still points to it; showSpeakBubble then
      // replaces that pointer, using the text copied just before.
      if (state == SpeakStart) {
         if (mSpeechBubble)
            Con::callFunction("ShutUp", {mSpeechBubble->getName() ? mSpeechBubble->getName() : ""});
         std::snprintf(mSpeakRequest.text, sizeof(mSpeakRequest.text), "%s", text);
         showSpeakBubble();
      }
      else if (state == SpeakClear) {
         // A clear request reaches the script even when no bubble is known, with an empty name in
         // that case.
         Con::callFunction("ShutUp", {mSpeechBubble && mSpeechBubble->getName() ? mSpeechBubble->getName() : ""});
         std::snprintf(mSpeakRequest.text, sizeof(mSpeakRequest.text), "%s", text);
      }
   }
   mHasSomethingToSay = stream->readFlag();

   if (stream->readFlag())
      mContextIconsEnabled = stream->readFlag();

   if (stream->readFlag()) {
      mCrap.unpackChanges(stream);
      mEyebrowsName = readName(stream);
      mEyesName = readName(stream);
      mNoseName = readName(stream);
      mMouthName = readName(stream);
   }

   // The combat group is the last one, so its absence ends the read and leaves the opponent links
   // untouched.
   if (!stream->readFlag())
      return;
   mCurrentMountPropName = readName(stream);
   mAltCurrentMountPropName = readName(stream);
   mPersistentPropName = readName(stream);
   combatItemDistributor = readName(stream);
   adventureItemDistributor = readName(stream);
   mInCombat = stream->readFlag();
   mIsSummon = stream->readFlag();
   mIsEnemy = stream->readFlag();
   mSelected = stream->readFlag();
   mSelectedFriendly = stream->readFlag();
   stream->read(&mHitCounter);
   stream->read(&mCombatTeam);
   manualDeathAnimation = stream->readFlag();
   mReverseChangeableAnim = stream->readFlag();

   std::int32_t index = -1;
   Player* opponent = nullptr;
   if (readGhostRef(stream, index)) {
      opponent = dynamic_cast<Player*>(conn->getGhostObject(index));
      if (!opponent)
         Con::printError("Player::unpackUpdate tried to find non-existant player.");
   }
   // Both ways of having no opponent end here with null: no reference sent, or one that did not
   // resolve to a Player, which is also reported.
   setOpponent(opponent);
   SimObject* prop = nullptr;
   if (readGhostRef(stream, index)) {
      prop = conn->getGhostObject(index);
      if (!prop || !isStateProp(prop)) {
         prop = nullptr;
         Con::printError("Player::unpackUpdate tried to find non-existant prop.");
      }
   }
   setOpponentProp(prop);
}

void Player::showSpeakBubble()
{
   // The spoken text doubles as the object name under which the bubble is looked up.
   mSpeechBubble = Sim::findObjectByName(StringTable::insert(mSpeakRequest.text));
   const Point3F at = getTransform().getPosition();
   const Point3F offset = mPlayerData ? mPlayerData->bubbleOffset : Point3F();
   char bubble[96];
   char position[96];
   char first[16];
   char second[16];
   char clear[48];
   std::snprintf(bubble, sizeof(bubble), "%f %f %f", at.x + offset.x, at.y + offset.y, at.z + offset.z);
   std::snprintf(position, sizeof(position), "%f %f %f", at.x, at.y, at.z);
   std::snprintf(first, sizeof(first), "%d", int(mSpeakRequest.firstArgument));
   std::snprintf(second, sizeof(second), "%d", int(mSpeakRequest.secondArgument));
   // Hands the script a command that refers back to this ghost by id; for id 1234 it reads
   // 1234.clearSpeechBubble();
   std::snprintf(clear, sizeof(clear), "%d.clearSpeechBubble();", int(getId()));
   Con::callFunction("SpeakTS", {bubble, position, mSpeakRequest.text, first, second, clear});
}
