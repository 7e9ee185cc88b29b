#pragma once
// The presentation manager's bound objects (only its own .cpp files include this): each a
// self-clearing reference filled by name, null when missing or of another class.

#include "game/screens/guiPresentationManager.h"

#include "console/console.h"
#include "game/screens/guiUnveilChildCtrl.h"

#include <string>

struct GuiPresentationManager::Bound {
   SimObjectPtr<GuiPanelCtrl> regularBorder, combatBorder;
   SimObjectPtr<GuiBitmapCtrl> screenShot;
   SimObjectPtr<GuiSlideInCtrl> screenShotSlider, playSlider, flashSlider;
   SimObjectPtr<GuiControl> playGuiBase;
   SimObjectPtr<GuiFlash> flashScreen, frontEndFlash;
   SimObjectPtr<GuiFadeoutBitmapCtrl> fullScreenFade;
   SimObjectPtr<GuiMLTextCtrl> introText;
   SimObjectPtr<GuiFadeinAlphaBitmapCtrl> introSplash;
   SimObjectPtr<Marker> glideStart, glideEnd;
   SimObjectPtr<Path> glidePath;
   SimObjectPtr<Camera> introCam;
   SimObjectPtr<Party> party;
   SimObjectPtr<GuiBitmapCtrl> itemBar, itemBmp, itemMaxBmp, itemBackground;
   SimObjectPtr<GuiMLTextCtrl> itemText, itemTooltip, itemClickToContinue;
   SimObjectPtr<GuiSplatCtrl> itemSplat;
   SimObjectPtr<GuiControl> itemClick;
   SimObjectPtr<GuiFadeinAlphaBitmapCtrl> gloomOverlay;
   SimObjectPtr<GuiUnveilChildCtrl> unveil;

   // The object, or null after a warning naming it (the step skips that operation).
   template <class T> static T* need(const SimObjectPtr<T>& slot, const char* name)
   {
      if (!slot)
         Con::printWarning("PresentationManager: %s is missing", name);
      return slot.get();
   }
   // At most limit characters of text (null is empty).
   static std::string cut(const char* text, std::size_t limit)
   {
      std::string s = text ? text : "";
      if (s.size() > limit)
         s.resize(limit);
      return s;
   }
};
