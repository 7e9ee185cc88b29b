#pragma once
// The drop-down choice: GuiPopUpMenuCtrl shows the chosen entry's text and, when activated,
// opens a list of its entries below itself (above and reversed when there is more room there,
// scrolling when neither fits) on dialog layer 99. GuiPopUpTextListCtrl is that list and
// GuiPopUpBackgroundCtrl the invisible control over the whole canvas that cancels on a click
// outside it; both exist only while the list is open.
//
// Lifetimes: the control creates the list, its scroll control and the background on every
// opening. On closing they are unlinked from the canvas and hidden at once and deleted by a
// simulation event after the input event that closed them, so no handler runs on a deleted
// control. Main thread only. Failures: unknown ids and texts answer 0, -1 or ""; the
// enumeration import prints a warning and adds nothing.

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class GuiPopUpMenuCtrl;

class GuiPopUpTextListCtrl : public GuiTextListCtrl {
   typedef GuiTextListCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiPopUpTextListCtrl);
   GuiPopUpTextListCtrl() = default;
   explicit GuiPopUpTextListCtrl(GuiPopUpMenuCtrl* popUp) : mPopUp(popUp) {}

   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

protected:
   void onRenderCell(const Point2F& offset, const Point2I& cell, bool selected, bool mouseOver) override;

private:
   SimObjectPtr<GuiPopUpMenuCtrl> mPopUp;
};

class GuiPopUpBackgroundCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiPopUpBackgroundCtrl);
   GuiPopUpBackgroundCtrl() = default;
   GuiPopUpBackgroundCtrl(GuiPopUpMenuCtrl* popUp, GuiPopUpTextListCtrl* list) : mPopUp(popUp), mList(list) {}

   void onMouseDown(const GuiEvent& event) override;

private:
   SimObjectPtr<GuiPopUpMenuCtrl> mPopUp;
   SimObjectPtr<GuiPopUpTextListCtrl> mList;
};

class GuiPopUpMenuCtrl : public GuiTextCtrl {
   typedef GuiTextCtrl Parent;

public:
   static constexpr std::size_t kMaxEntryText = 255;
   static constexpr std::int32_t kPopupLayer = 99;

   struct Entry {
      std::string text; // at most 255 bytes, cut on a character boundary
      std::int32_t id = 0;
      char16_t key = 0;  // the character after the first "~"; 0 without one
      std::uint16_t scheme = 0;
   };
   struct Scheme {
      std::uint32_t id = 0;
      ColorI fontColor, fontColorHL, fontColorSEL;
   };

   DECLARE_CONOBJECT(GuiPopUpMenuCtrl);
   GuiPopUpMenuCtrl();
   static void initPersistFields();

   void addEntry(const char* text, std::int32_t id, std::uint32_t scheme);
   // A scheme with id 0 is not added.
   void addScheme(std::uint32_t id, const ColorI& font, const ColorI& fontHL, const ColorI& fontSEL);
   void clear();
   // By text without case; equal texts keep no particular order.
   void sort();
   void setSelectedId(std::int32_t id);
   void setSelectedByText(const char* text);
   // False when no entry has the id.
   bool getEntryColor(ColorI& out, std::int32_t id, bool selected, bool mouseOver) const;
   void setEnumContent(const char* className, const char* fieldName);
   // -1 when none.
   std::int32_t findText(const char* text) const;
   // Null when none.
   const Entry* findEntryById(std::int32_t id) const;
   // 0 when none is selected.
   std::int32_t getSelectedId() const;
   std::int32_t getSelectedIndex() const { return mSelIndex; }
   std::int32_t size() const { return std::int32_t(mEntries.size()); }
   const std::vector<Entry>& getEntries() const { return mEntries; }
   void setReplaceText(bool on) { mReplaceText = on; }
   bool isOpen() const { return mPopupOpen; }
   std::int32_t getReverseBase() const { return mReverseBase; }
   // Null while closed.
   GuiPopUpTextListCtrl* getList() const { return mTl; }
   GuiScrollCtrl* getScroll() const { return mSc; }

   virtual void buildPopupChildren();
   virtual void popupContentsChanged() {}
   // Closes the list with its selection (or none: a cancel); nothing while closed.
   virtual void onSelectionChosen();
   void openPopup();

   bool onAdd() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onSleep() override;
   const char* getScriptValue() override { return getText(); }
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent&) override {}
   bool onKeyDown(const GuiEvent& event) override;
   void onAction() override { openPopup(); }

private:
   void reverseEntryList();
   void runCommand();
   void playDownSound() const;

   SimObjectPtr<GuiPopUpTextListCtrl> mTl;
   SimObjectPtr<GuiScrollCtrl> mSc;
   SimObjectPtr<GuiPopUpBackgroundCtrl> mBackground;
   std::vector<Entry> mEntries;
   std::vector<Scheme> mSchemes;
   std::int32_t mSelIndex = -1;
   std::int32_t mMaxPopupHeight = 200;
   bool mPopupOpen = false;
   bool mReplaceText = true;
   std::int32_t mReverseBase = 0;
};
