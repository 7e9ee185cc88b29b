// Name tags over the party in "PlayGui": each member wears a follower raised to the top of its
// box; the leader's shows $pref::Player::name. "nametag: X Y" reports where the leader's tag stands
// (see sampleNameTagWatch).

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

sampleNameTag(SampleLeaderTag, Ruvi, $pref::Player::name);
sampleNameTag(SampleFollowerNearTag, Bram, "Bram");
sampleNameTag(SampleFollowerFarTag, SampleFollowerFar, "Orrin");

// The leader's tag is reported ("nametag: X Y", its top-left corner in GUI units) once it
// first stands over the leader and whenever it has moved more than 20 units since.
$sampleNameTagLast = "";
function sampleNameTagFar(%d)
{
   return %d > 20 || %d < -20;
}
function sampleNameTagWatch()
{
   %at = SampleLeaderTag.getPosition();
   %x = firstWord(%at);
   %y = restWords(%at);
   %moved = $sampleNameTagLast $= "" || sampleNameTagFar(%x - firstWord($sampleNameTagLast)) ||
            sampleNameTagFar(%y - restWords($sampleNameTagLast));
   // A tag still at 0 0 has not been placed over its character yet.
   if (%at !$= "0 0" && %moved)
   {
      $sampleNameTagLast = %at;
      echo("nametag: " @ %at);
   }
   schedule(250, 0, "sampleNameTagWatch");
}
schedule(250, 0, "sampleNameTagWatch");
