// The developers' object browser: the level's objects gathered in "SampleScene" (the party,
// the swamp and the lights in groups of their own, the floor, the tree and a cell group naming
// the level's file), shown by Ctrl+B over the current screen as a tree in a scroll control.
// Every callback of the tree echoes "browser: " with its name and arguments; moves and
// deletions echo the scene's groups with their members in order.

new SimGroup(SampleScene)
{
   new SimGroup(SampleSceneParty);
   new SimGroup(SampleSceneSwamp);
   new SimGroup(SampleSceneLights);
};
SampleSceneParty.add(Ruvi);
SampleSceneParty.add(Bram);
SampleSceneParty.add(SampleFollowerFar);
SampleSceneSwamp.add(SwampMarsh);
SampleSceneSwamp.add(SwampMist);
SampleSceneSwamp.add(SwampLantern);
SampleSceneSwamp.add(SwampFirefly1);
SampleSceneSwamp.add(SwampFirefly2);
SampleSceneSwamp.add(SwampFirefly3);
SampleSceneLights.add(SampleAmbientLight);
SampleSceneLights.add(SampleSunLight);
SampleScene.add(SampleFloor);
SampleScene.add(SampleTree);
SampleScene.add(new CellGroup(SampleSceneCell) { fileName = "scripts/world.cs"; });

new GuiControlProfile(ObjectBrowserTreeProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 14;
   fontColor = "220 220 210 255";
   fontColorHL = "255 220 90 255";
   fontColorNA = "60 70 95 255";
   fontColorSEL = "20 24 34 255";
   fillColorHL = "120 170 230 255";
   bitmap = "ui/editor/tree";
   canKeyFocus = true;
   modal = true;
};
new GuiControlProfile(ObjectBrowserScrollProfile : GuiDefaultProfile)
{
   bitmap = "ui/credits/scroll";
   opaque = true;
   fillColor = "24 28 40 255";
   border = 1;
   borderColor = "200 170 90 255";
   modal = true;
};

// The inspector pane's profiles: groups draw in the inspector's, rows in the field profile.
new GuiControlProfile(ObjectInspectorProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 12;
   fontColor = "240 230 200 255";
   borderColor = "200 170 90 255";
   fillColor = "60 50 90 255";
   borderColorNA = "30 30 40 255";
   fillColorNA = "230 190 80 255";
   modal = true;
};
// Bitmap buttons made without a profile (the inspector's delete marks) take clicks.
new GuiControlProfile(GuiBitmapButtonProfile : GuiDefaultProfile)
{
   modal = true;
};
new GuiControlProfile(GuiInspectorFieldProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 12;
   fontColor = "30 30 40 255";
   borderColor = "150 150 160 255";
   fillColor = "214 220 230 255";
   modal = true;
};
new GuiControlProfile(GuiInspectorTextEditProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 12;
   fontColor = "20 20 30 255";
   fontColorHL = "20 20 30 255";
   fillColor = "250 250 245 255";
   fillColorHL = "150 190 240 255";
   opaque = true;
   canKeyFocus = true;
   modal = true;
};
new GuiControlProfile(InspectorTypeEnumProfile : GuiInspectorTextEditProfile)
{
   border = 1;
   borderColor = "120 120 130 255";
   fontColorHL = "255 255 255 255";
   fillColorHL = "60 90 160 255";
};
new GuiControlProfile(InspectorTypeCheckboxProfile : GuiInspectorTextEditProfile)
{
   opaque = false;
};
new GuiControlProfile(GuiInspectorTypeFileNameProfile : GuiInspectorTextEditProfile)
{
   border = 1;
   borderColor = "120 120 130 255";
   justify = "center";
};
new GuiControlProfile(ObjectBrowserFilesProfile : GuiDefaultProfile)
{
   fontType = "DejaVu Sans";
   fontSize = 12;
   fontColor = "220 220 210 255";
   fontColorHL = "255 220 90 255";
   fillColorHL = "60 90 160 255";
   modal = true;
};

new GuiControl(ObjectBrowserGui)
{
   position = "0 0";
   extent = "1280 800";
   new GuiScrollCtrl(ObjectInspectorScroll)
   {
      profile = ObjectBrowserScrollProfile;
      position = "500 80";
      extent = "440 640";
      hScrollBar = "alwaysOff";
      vScrollBar = "alwaysOn";
      new GuiInspector(ObjectInspector)
      {
         profile = ObjectInspectorProfile;
         position = "1 1";
         extent = "420 20";
      };
   };
   new GuiScrollCtrl(ObjectBrowserFilesScroll)
   {
      profile = ObjectBrowserScrollProfile;
      position = "960 80";
      extent = "300 300";
      hScrollBar = "alwaysOff";
      vScrollBar = "alwaysOn";
      new GuiDirectoryFileListCtrl(ObjectBrowserFiles)
      {
         profile = ObjectBrowserFilesProfile;
         position = "1 1";
         extent = "280 20";
         showFileTimes = true;
         sortMethod = "DescendingFileTime";
      };
   };
   new GuiScrollCtrl(ObjectBrowserScroll)
   {
      profile = ObjectBrowserScrollProfile;
      position = "20 80";
      extent = "460 560";
      hScrollBar = "alwaysOff";
      vScrollBar = "alwaysOn";
      new GuiTreeViewCtrl(ObjectBrowserTree)
      {
         profile = ObjectBrowserTreeProfile;
         position = "1 1";
         extent = "440 18";
         itemHeight = 18;
      };
   };
};

// "Name: member member ..." for each group of the scene, then the scene's own members.
function sampleBrowserListing()
{
   %out = "";
   for (%i = 0; %i < SampleScene.getCount(); %i++)
   {
      %o = SampleScene.getObject(%i);
      if (%o.getClassName() $= "SimGroup")
      {
         %line = %o.getName() @ ":";
         for (%j = 0; %j < %o.getCount(); %j++)
            %line = %line SPC %o.getObject(%j).getName();
         %out = %out @ %line @ "; ";
      }
   }
   %line = "SampleScene:";
   for (%i = 0; %i < SampleScene.getCount(); %i++)
      %line = %line SPC SampleScene.getObject(%i).getName();
   return %out @ %line;
}

function sampleBrowserKey(%down)
{
   if (!%down)
      return;
   if (ObjectBrowserGui.isAwake())
   {
      Canvas.popDialog(ObjectBrowserGui);
      echo("browser: closed " @ sampleBrowserListing());
      return;
   }
   Canvas.pushDialog(ObjectBrowserGui);
   ObjectBrowserTree.open(SampleScene);
   // The scene opens with its groups shown; the groups themselves start closed.
   ObjectBrowserTree.expandItem(ObjectBrowserTree.getFirstRootItem());
   ObjectBrowserTree.buildVisibleTree(0);
   ObjectBrowserTree.makeFirstResponder(true);
   // The user data folder, newest first ("/" names it; its files come first).
   ObjectBrowserFiles.setPath("/", "*");
   echo("browser: opened " @ sampleBrowserListing());
}
GlobalActionMap.bind(keyboard, "ctrl b", sampleBrowserKey);

function sampleBrowserName(%id)
{
   return isObject(%id) ? %id.getName() : "";
}

function ObjectBrowserTree::onSelect(%this, %id) { echo("browser: onSelect " @ %id @ " " @ sampleBrowserName(%id)); }
function ObjectBrowserTree::onUnSelect(%this, %id) { echo("browser: onUnSelect " @ %id); }
function ObjectBrowserTree::onInspect(%this, %id)
{
   echo("browser: onInspect " @ %id @ " " @ sampleBrowserName(%id));
   ObjectInspector.inspect(%id);
}
function ObjectBrowserTree::onAddSelection(%this, %id) { echo("browser: onAddSelection " @ %id); }
function ObjectBrowserTree::onRemoveSelection(%this, %id) { echo("browser: onRemoveSelection " @ %id); }
function ObjectBrowserTree::onClearSelection(%this) { echo("browser: onClearSelection"); }
function ObjectBrowserTree::onInstantGroupSelected(%this, %id) { echo("browser: onInstantGroupSelected " @ %id); }
function ObjectBrowserTree::onRightMouseDown(%this, %item, %point, %id) { echo("browser: onRightMouseDown " @ %item @ " " @ %point @ " " @ %id); }
function ObjectBrowserTree::onKeyDown(%this, %modifiers, %key) { echo("browser: onKeyDown " @ %modifiers @ " " @ %key); }
function ObjectBrowserTree::onDeleteSelection(%this) { echo("browser: onDeleteSelection"); }
function ObjectBrowserTree::onDeletion(%this) { echo("browser: onDeletion"); }
function ObjectBrowserTree::onObjectDeleteCompleted(%this) { echo("browser: onObjectDeleteCompleted " @ sampleBrowserListing()); }
function ObjectBrowserTree::onTreeModified(%this) { echo("browser: onTreeModified " @ sampleBrowserListing()); }

// A second choice for the lantern's context slots in the inspector.
datablock ContextDatablock(SwampLanternSnuff)
{
   Command = "snuff";
};

// Ctrl+I: "inspected: " with the inspected object and its fields and values, the dynamic
// fields after the class's.
function sampleInspectKey(%down)
{
   if (!%down || !ObjectBrowserGui.isAwake())
      return;
   %id = ObjectInspector.getInspectObject();
   if (%id $= "")
   {
      echo("inspected: nothing");
      return;
   }
   %line = %id SPC %id.getName() @ ":";
   %names = "position rotation scale stateName prop";
   for (%i = 0; %i < getWordCount(%names); %i++)
   {
      %field = getWord(%names, %i);
      %line = %line SPC %field @ "=" @ %id.getFieldValue(%field);
   }
   for (%i = 0; %i < 4; %i++)
      %line = %line SPC "Contexts" @ %i @ "=" @ %id.Contexts[%i];
   for (%i = 0; %i < %id.getDynamicFieldCount(); %i++)
   {
      %pair = %id.getDynamicField(%i);
      %line = %line SPC getField(%pair, 0) @ "=" @ getField(%pair, 1);
   }
   echo("inspected: " @ %line);
   %files = "";
   for (%i = 0; %i < ObjectBrowserFiles.getItemCount(); %i++)
      %files = %files @ ObjectBrowserFiles.getItemText(%i) @ "; ";
   echo("browser files: " @ %files);
}
GlobalActionMap.bind(keyboard, "ctrl i", sampleInspectKey);
