// The control script interface in the real program, with declarations written the way GUI
// files write them: profile copies, sizing rules, minimum extents, global placement,
// visibility and opacity, parents, profile swaps, duplicate names and namespaces.
#include "support/programRunner.h"

#include <gtest/gtest.h>

// Runs one console script in the real program and checks the lines that it prints. The script
// builds small control trees, changes them and echoes each result under a label. C++ only starts
// the program and then searches its log for the expected lines. The statements share one console
// and run in order, so later echoes depend on earlier changes: the point checks near the end use
// the place that Rel got when SizeParent was widened.
TEST(GuiScriptProgram, DeclarationsMethodsAndSizing)
{
   ProgramOptions options;
   // Widening SizeParent from 800 to 1600 doubles the "relative" child (100 and 200 become 200 and
   // 400), moves the "left" one by 800 to 900, grows the "width" one by 800 to 1000 and puts the
   // "center" one at (1600 - 200) / 2 = 700. Aspect grows in height from 50 to 150, so its 2:1
   // shape needs a width of 300; its centre goes from 150 of 400 to 300 of 800, which puts its
   // left edge at 150. Flat starts with height 0, has no ratio to keep, and stays 100 wide.
   options.script = R"(setLogMode(6);
function onExit() {}
new GuiControlProfile(GuiDefaultProfile) {
   fillColor = "1 2 3 4"; fontType = "Arial"; fontSize = 14; fontColor = "9 8 7 6";
   soundButtonDown = "ui/click"; fontScaled = true; fontOutline = 2; fontDropShadow = "1 1"; justify = "center";
};
new GuiControlProfile(CopyProfile);
echo("copy=" @ CopyProfile.fillColor @ "|" @ CopyProfile.fontType @ "|" @ CopyProfile.fontSize @ "|" @
     CopyProfile.fontColor @ "|" @ CopyProfile.soundButtonDown @ "|" @ CopyProfile.justify);
echo("notCopied=" @ CopyProfile.fontScaled @ "|" @ CopyProfile.fontOutline @ "|" @ CopyProfile.fontDropShadow);
echo("inData=" @ GuiDataGroup.isMember(CopyProfile));

new GuiControl(SizeParent) {
   extent = "800 100";
   new GuiControl(Rel) { horizSizing = "relative"; position = "100 0"; extent = "200 50"; };
   new GuiControl(Lft) { horizSizing = "left"; position = "100 0"; extent = "200 50"; };
   new GuiControl(Wid) { horizSizing = "width"; position = "100 0"; extent = "200 50"; };
   new GuiControl(Cen) { horizSizing = "center"; position = "100 0"; extent = "200 50"; };
};
SizeParent.setExtent(1600, 100);
echo("relative=" @ Rel.getPosition() @ "|" @ Rel.getExtent());
echo("left=" @ Lft.getPosition() @ "|" @ Lft.getExtent());
echo("width=" @ Wid.getPosition() @ "|" @ Wid.getExtent());
echo("center=" @ Cen.getPosition() @ "|" @ Cen.getExtent());

new GuiControl(AspectParent) {
   extent = "400 100";
   new GuiControl(Aspect) { horizSizing = "fixed aspect"; vertSizing = "height"; position = "100 0"; extent = "100 50"; };
   new GuiControl(Flat) { horizSizing = "fixed aspect"; vertSizing = "height"; minExtent = "0 0"; position = "100 0"; extent = "100 0"; };
};
AspectParent.resize(0, 0, 800, 200);
echo("aspect=" @ Aspect.getPosition() @ "|" @ Aspect.getExtent());
echo("flat=" @ Flat.getPosition() @ "|" @ Flat.getExtent());

new GuiControl(Small);
Small.resize(5, 6, 4, 1);
echo("min=" @ Small.getPosition() @ "|" @ Small.getExtent() @ "|" @ Small.getMinExtent());

new GuiControl(GParent) {
   position = "200 100"; extent = "400 400";
   new GuiControl(GChild) { position = "100 50"; extent = "40 20"; };
};
GChild.setGlobalCenter(400, 300);
echo("globalCenter=" @ GChild.getPosition() @ "|" @ GChild.getGlobalCenter() @ "|" @ GChild.getGlobalPosition());
GChild.setPositionGlobal(210, 120);
echo("positionGlobal=" @ GChild.getPosition() @ "|" @ GChild.getScreenPosition());
GChild.setCenter(50, 50);
echo("center2=" @ GChild.getPosition() @ "|" @ GChild.getCenter());

new GuiControl(V) { new GuiControl(VC); };
V.setVisible(0);
echo("hide=" @ V.isVisible() @ VC.isVisible());
V.setVisible(1); V.setVisible(0, 1);
echo("hideAll=" @ V.isVisible() @ VC.isVisible());

new GuiControl(O) { new GuiControl(OC); };
O.setOpacity(0.5);
echo("opacity=" @ O.getOpacity() @ "|" @ OC.getOpacity());
O.setOpacity(1); O.setOpacity(0.25, false);
echo("opacityOne=" @ O.getOpacity() @ "|" @ OC.getOpacity());

new GuiControl(Lone);
echo("parents=" @ Lone.getParent() @ "|" @ (VC.getParent() == V.getId()));

new GuiControl(PC) { profile = "CopyProfile"; };
echo("profile=" @ PC.profile);
PC.setProfile("NoSuchProfile");
PC.setProfile(Lone);
echo("setProfile=" @ PC.profile);
PC.profile = "NoSuchProfile";
echo("profileField=" @ PC.profile);

new GuiControl(Dup) {
   new GuiControl(Twin) { extent = "10 10"; };
   new GuiControl(Twin) { extent = "20 20"; };
   new GuiControl() { extent = "30 30"; };
   new GuiControl() { extent = "40 40"; };
};
echo("dup=" @ Dup.getCount() @ "|" @ Twin.getExtent());

function MySuper::greet(%this) { return "super " @ %this.getName(); }
function MyClass::onAdd(%this) { echo("onAdd " @ %this.getName()); }
new GuiControl(NsCtl) { class = "MyClass"; superclass = "MySuper"; modal = 1; setFirstResponder = 1; };
echo("ns=" @ NsCtl.greet());
NsCtl.delete();
new GuiControl(NsCtl);
echo("unlinked=" @ NsCtl.isMethod("greet"));

echo("point=" @ Rel.pointInControl(200, 10) @ Rel.pointInControl(600, 10) @ Rel.pointInControl(599, 49));
echo("awake=" @ Rel.isAwake() @ "|" @ Rel.isActive());
Rel.setActive(1);
echo("active=" @ Rel.isActive());
echo("value=[" @ Rel.getValue() @ "]");
echo("focusable=" @ Rel.findFirstFocusableControl());
echo("adjacent=" @ Rel.setAdjacent(1, Lft.getId()) @ Rel.setAdjacent(4, Lft.getId()) @ Rel.setAdjacent(0, 999999));
echo("done");
quit();
)";
   // The script ends with quit(), which lets the program finish by itself and return an exit code.
   const ProgramRun run = runProgram(options);
   // A run that timed out has no useful exit code or full log, so the test stops here instead of
   // reporting every line as absent.
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   // Each line is looked up separately, so the order of output is not checked. GChild's global
   // centre 400,300 is 200,200 inside a parent at 200,100; less half of its 40 by 20 size, that
   // gives 180,190. "hide=01" shows that hiding V leaves the child's own flag set, while the
   // second argument clears both. "dup=3" means that the second Twin took the place of the first
   // and both unnamed controls stayed. "point=101" shows that x 200 and 599 are inside Rel but
   // 600, its right edge, is not.
   for (const char* line :
        {"copy=1 2 3 4|Arial|14|9 8 7 6|ui/click|center", "notCopied=0|0|0 0", "inData=1",
         "relative=200 0|400 50", "left=900 0|200 50", "width=100 0|1000 50", "center=700 0|200 50",
         "aspect=150 0|300 150", "flat=100 0|100 100", "min=5 6|8 2|8 2",
         "globalCenter=180 190|400 300|380 290", "positionGlobal=10 20|210 120", "center2=30 40|50 50",
         "hide=01", "hideAll=00", "opacity=0.5|0.5", "opacityOne=0.25|1", "parents=0|1",
         "profile=CopyProfile", "setProfile=CopyProfile", "profileField=GuiDefaultProfile",
         "SimObject 'Twin' already exists in SimGroup 'Dup'", "dup=3|20 20", "onAdd NsCtl",
         "ns=super NsCtl", "unlinked=0", "point=101", "awake=0|0", "active=1", "value=[]", "focusable=-1", "adjacent=100", "setAdjacent - adjacencyID is out of range!", "done"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   // Lines such as "value=[]" expect an empty result, which by itself does not prove that the
   // method exists. Searching the log for console complaints covers that case.
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("wrong number of arguments"), std::string::npos) << run.consoleLog;
}
