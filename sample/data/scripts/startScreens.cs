// The sample's start: a title card ("SampleTitleCard", a fade-in bitmap over the whole
// canvas) until the first key or click, then the title movie (flash.cs); "-play" (main.cs) starts on the
// played view instead, where a banner ("SampleBanner") slides in from the top.
new GuiControlProfile(SampleTitleProfile : GuiDefaultProfile)
{
   modal = true;
   canKeyFocus = true;
};
new GuiControlProfile(SampleBannerProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "230 190 70 255";
   border = 0;
};

new GuiFadeinBitmapCtrl(SampleTitleCard)
{
   profile = SampleTitleProfile;
   bitmap = "ui/menu/title_card";
   position = "0 0";
   extent = "1280 800";
   fadeinTime = 1000;
   waitTime = 60000;
};

SampleScreen.add(new GuiSlideInCtrl(SampleBanner)
{
   profile = SampleBannerProfile;
   position = "340 24";
   extent = "600 60";
   slideInFrom = "Top";
   visible = false;
});

function SampleTitleCard::click(%this)
{
   if (Canvas.getContent() != %this.getId())
      return;
   echo("title click");
   sampleShowTitleMovie();
}

function SampleBanner::onDoneSlide(%this, %in)
{
   if (%in)
      echo("banner in");
}

// The banner comes in when the played view first shows (once in, a second slideIn does nothing).
function SampleScreen::onWake(%this)
{
   SampleBanner.slideIn(500);
}

// The first screen of the run.
function sampleStartScreen()
{
   if ($samplePlay)
      Canvas.setContent(SampleScreen);
   else if ($sampleNoTitle)
      mainMenuShow();
   else
   {
      Canvas.setContent(SampleTitleCard);
      SampleTitleCard.setFirstResponder();
   }
}
