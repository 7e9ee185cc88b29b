// The speech-bubble hand-off: scripts name the bubble control and ask the character to speak
// or stop; the client player turns the request into "SpeakTS" and "ShutUp" (playerGhost.cpp)
// and keeps the bubble over the character every frame (playerEffectsFrame.cpp).
#include "game/player/player.h"

#include "console/console.h"
#include "gui/core/guiControl.h"

void Player::clearSpeechBubble()
{
   mSpeechBubble = nullptr;
   if (Player* client = findClientPlayer())
      client->mSpeechBubble = nullptr;
}

ConsoleMethod(Player, setSpeechBubble, void, 3, 3, "(control) - the bubble control that shows this character's speech.")
{
   object->setSpeechBubble(dynamic_cast<GuiControl*>(Sim::findObjectByName(StringTable::insert(argv[2]))));
}

ConsoleMethod(Player, clearSpeechBubble, void, 2, 2, "() - forgets the bubble on the object and its client player.")
{
   object->clearSpeechBubble();
}

ConsoleMethod(Player, requestSpeak, void, 5, 5, "(bubble, a, b) - asks the client player to speak in the bubble.")
{
   SimObject* bubble = Sim::findObjectByName(StringTable::insert(argv[2]));
   if (!bubble) {
      Con::printError("No speech bubble with the name: %s.", argv[2]);
      return;
   }
   object->requestSpeak(Player::SpeakStart, bubble->getName(), std::atoi(argv[3]), std::atoi(argv[4]));
}

ConsoleMethod(Player, clearSpeak, void, 2, 2, "() - asks the client player to stop speaking.")
{
   object->requestSpeak(Player::SpeakClear, "", 0, 0);
}
