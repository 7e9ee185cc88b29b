// Name tags over the party in "PlayGui": each member wears a follower raised to the top of its
// box; the leader's shows $pref::Player::name. "nametag: NAME X Y" reports where a tag stands
// (its centre, GUI units) when sampleNameTagReport() is called.

if ($pref::Player::name $= "")
   $pref::Player::name = "Wanderer";

new GuiControlProfile(SampleNameTagProfile : GuiDefaultProfile)
{
   opaque = true;
   fillColor = "30 25 20 255";
   border = 1;
   borderColor = "240 210 120 255";
   fontColor = "240 210 120 255";
   justify = "center";
   modal = false;
};

function sampleNameTag(%name, %player, %text)
{
   %tag = new GuiPlayerFollowingCtrl(%name)
   {
      profile = SampleNameTagProfile;
      extent = "120 24";
      TSControl = "PlayGui";
      useTopOfBoundingBox = true;
      offset = "0 -16";
      new GuiTextCtrl()
      {
         profile = SampleNameTagProfile;
         position = "0 2";
         extent = "120 20";
         text = %text;
      };
   };
   PlayGui.add(%tag);
   %tag.setControlObject(%player);
}

sampleNameTag(SampleLeaderTag, SamplePlayer, $pref::Player::name);
sampleNameTag(SampleFollowerNearTag, SampleFollowerNear, "Orrin");
sampleNameTag(SampleFollowerFarTag, SampleFollowerFar, "Ruvi");

function sampleNameTagReport()
{
   echo("nametag: SampleLeaderTag " @ SampleLeaderTag.getPosition());
   echo("nametag: SampleFollowerNearTag " @ SampleFollowerNearTag.getPosition());
   echo("nametag: SampleFollowerFarTag " @ SampleFollowerFarTag.getPosition());
}
