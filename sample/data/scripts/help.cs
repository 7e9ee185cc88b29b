// The sample's help pages: one markup text ("HelpText") in a scroll control. Bold headings on
// coloured bands, italic notes, colours, a portrait the text flows around, tab-aligned names,
// a clipped line ending in "...", an index whose game links scroll to line tags and a link to
// the options screen. Every link echoes "help: TARGET". "Back" returns to the main menu; the
// main menu's "Help" button opens it.

new GuiControlProfile(HelpTextProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 20;
   fontColor = "230 230 210 255";
   fontColorHL = "20 24 34 255";
   fontColorLink = "120 190 255 255";
   fontColorLinkHL = "255 240 160 255";
   fillColorHL = "90 60 110 255";
   canKeyFocus = true;
   canHaveFocus = true;
   modal = true;
};

// A heading on a band, an index entry, a tab-aligned name line.
function helpHeading(%tag, %text)
{
   return "<tag:" @ %tag @ "><div:1><sb><color:f0c060>" @ %text @ "<spop>\n";
}
function helpIndexEntry(%tag, %text)
{
   return "<tab:40>\t<a:gamelink " @ %tag @ ">" @ %text @ "</a>\n";
}
function helpName(%name, %role)
{
   return "<tab:40,240>\t" @ %name @ "\t" @ %role @ "\n";
}

$helpPages =
   helpHeading(1, "Help") @
   "Copy this line.\n" @
   "<si>Pick a topic; every link below moves the page to it.<spop>\n" @
   helpIndexEntry(2, "The party") @
   helpIndexEntry(3, "Moving about") @
   helpIndexEntry(4, "Fighting") @
   "<tab:40>\t<a:options>The options screen</a>\n" @
   "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n" @
   helpHeading(2, "The party") @
   "<bitmap:ui/menu/portrait_bram>Bram leads the party. He is slow to anger and quick to " @
   "forgive, and the marsh folk trust him more than any map.<sbreak>\n" @
   helpName("Bram", "the leader") @
   helpName("Orrin", "the lantern bearer") @
   helpName("Ruvi", "the scout") @
   "<clip:300>This line is far too long to fit in its clip and so it ends in dots</clip>\n" @
   "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n" @
   helpHeading(3, "Moving about") @
   "Click the ground to walk there. <color:80e080>Green<color:e6e6d2> rings mark where you can go.\n" @
   "<si>Note: the marsh slows everyone but Ruvi.<spop>\n" @
   "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n" @
   helpHeading(4, "Fighting") @
   "Each turn the <color:ff8060>initiative<color:e6e6d2> clock picks who acts next.\n" @
   "<si>Note: a blocked attack still costs its turn.<spop>\n" @
   "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";

new GuiControl(HelpGui)
{
   profile = MainMenuBackProfile;
   position = "0 0";
   extent = "1280 800";
   new GuiTextCtrl(HelpTitle)
   {
      profile = MainMenuTitleProfile;
      position = "240 60";
      extent = "600 32";
      text = "Help";
   };
   new GuiScrollCtrl(HelpScroll)
   {
      profile = CreditsScrollProfile;
      position = "240 100";
      extent = "800 560";
      hScrollBar = "alwaysOff";
      vScrollBar = "alwaysOn";
      new GuiMLTextCtrl(HelpText)
      {
         profile = HelpTextProfile;
         position = "1 1";
         extent = "760 100";
      };
   };
   new GuiButtonCtrl(HelpBack)
   {
      profile = OptionsThemeProfile;
      position = "540 680";
      extent = "200 44";
      text = "Back";
   };
};
HelpText.setText($helpPages);

// The main menu's way in.
%help = new GuiButtonCtrl(MainMenuHelp)
{
   profile = OptionsThemeProfile;
   position = "1060 230";
   extent = "180 44";
   text = "Help";
};
MainMenuGui.add(%help);

function MainMenuHelp::onClick(%this)
{
   echo("mainmenu: Help");
   Canvas.setContent(HelpGui);
   HelpText.scrollToTop();
   echo("help: shown");
}

function HelpText::onURL(%this, %target)
{
   echo("help: " @ %target);
   // From the bottom, scrolling to a tag above brings its line to the top of the view.
   if (getWord(%target, 0) $= "gamelink")
   {
      %this.scrollToBottom();
      %this.scrollToTag(getWord(%target, 1));
   }
   else if (%target $= "options")
      Canvas.setContent(OptionsGui);
}

function HelpBack::onClick(%this)
{
   echo("help: Back");
   mainMenuShow();
}
