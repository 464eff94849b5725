// The editor's frame window: it owns the menu bar, the toolbar, the status bar and the sheet
// window, dispatches every command to the subsystem that carries it out, and recomputes the
// menu states before a menu opens.
#include "core/mainwindow.h"
#include <cstdio>
#include <initializer_list>
#include "core/autosave.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/filelinks.h"
#include "core/help.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pagecommands.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/setup.h"
#include "parts/commands.h"
#include "parts/designators.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "platform/commctrl.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "probe/probe.h"

namespace {

// The engine whose Run label the menu shows; -1 while it still has the resource's text.
int gRunLabelEngine = -1;

// GetMenuState answers -1 for an id the menu lacks, and that value has all bits set, including
// MF_CHECKED. The explicit comparison makes a missing item read as unchecked.
bool ItemChecked(HMENU menu, int id) {
  UINT state = GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void Grey(HMENU menu, UINT id, bool greyed) { EnableMenuItem(menu, id, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED)); }
void Check(HMENU menu, UINT id, bool checked) { CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED)); }

// Ends the probe in mode 1 only; the bias probe, mode 2, is left running. The commands that
// replace or leave the document call this before they ask about saving.
void EndWaveformProbe() {
  if (gProbeMode == 1) EndCircuitProbe(1);
}

// The head of the block list is the top circuit, so a current block that differs from the head is
// a subcircuit. With no current block or an empty list the answer is false.
bool SubcircuitCurrent() { return gCurrentBlock && gBlockList && gCurrentBlock != gBlockList; }

// ---- File ------------------------------------------------------------------------------------
void CmdNew(HWND window, int) {
  EndWaveformProbe();
  // An answer of -1 means the user cancelled, and the shown document must then stay as it is. Any
  // other answer lets the command go on.
  if (QuerySaveDocument(window) == -1) return;
  NewSchematic();
  RestartAutoSaveTimer(window);
}
void CmdOpen(HWND window, int) {
  EndWaveformProbe();
  if (QuerySaveDocument(window) == -1) return;
  OpenSchematicCommand(window);
}
void CmdOpenInNewWindow(HWND window, int) { OpenInNewWindow(window); }
void CmdSave(HWND window, int) { SaveSchematic(window); }
void CmdSaveAs(HWND window, int) { SaveSchematicAs(window); }
void CmdPictureFile(HWND window, int id) {
  // Maps 273, 274, 310 and 311 to formats 0, 1, 2 and 3. The JPEG and PNG capture commands pass 0
  // and 1 from the same numbering.
  int format = id == 273 ? 0 : id == 274 ? 1 : id == 310 ? 2 : 3;
  SaveAsPictureFile(window, 0, format);
}
void CmdPdfFile(HWND window, int) { SavePictureThroughConverter(window, 0, 1); }
void CmdBitmapFile(HWND window, int) { SaveAsBitmapPicture(window); }
void CmdWmfFile(HWND window, int) { SaveAsWmfPicture(window); }
void CmdEmfFile(HWND window, int) { SaveAsEmfPicture(window); }
void CmdSaveAsUserPart(HWND window, int) { SaveSchematicAsUserPart(window); }
void CmdPrint(HWND window, int) { PrintSheets(window); }
void CmdPrinterSetup(HWND, int) { ShowPrinterSetup(); }
void CmdExportNetlist(HWND window, int) { ExportNetlistAs(window); }
void CmdFlatNetlist(HWND window, int) {
  CloseSubcircuitBlock(window);
  RunFlatNetlistUtility();
}
void CmdBillOfMaterials(HWND window, int) { ExportBillOfMaterials(window); }
void CmdPartList(HWND window, int) { WritePartListFile(window); }
void CmdSaveAndExit(HWND window, int) {
  EndWaveformProbe();
  // The move to the top comes first because the tests below read gDocumentUntitled and
  // gDocumentPath, which describe whichever document is shown. Without it a lower level could be
  // the one saved.
  if (gHierarchyLevel > 0) GoToTopLevel();
  if (gIsHierarchyDocument) EnsureHierarchySymbol(window);
  // A document never saved asks for its name; cancelling that dialog keeps the editor open.
  const int saved = gDocumentUntitled || gDocumentPath[0] == '\0' ? SaveSchematicAs(window) : SaveSchematic(window);
  if (saved < 0) return;
  // Declined or failed: the editor stays open unless the user chooses otherwise.
  if (saved == 0 && gDocumentModified && AfterUnsavedSave(window) < 0) return;
  if (!gIsHierarchyDocument) CompileNetlist(1);
  DeleteSimulatorTempFiles();
  // Posted, not sent, so this handler returns before the window is torn down. The WM_CLOSE case
  // asks nothing about unsaved work, which is why the saving has to be settled above.
  PostMessage(window, WM_CLOSE, 0, 0);
}
void CmdQuit(HWND window, int) {
  EndWaveformProbe();
  if (QuerySaveDocument(window) == -1) return;
  PostMessage(window, WM_CLOSE, 0, 0);
}
void CmdRecent(HWND window, int id) {
  if (QuerySaveDocument(window) == -1) return;
  OpenRecentDocument(id);
  RestartAutoSaveTimer(window);
}

// ---- Edit ------------------------------------------------------------------------------------
void CmdSelectionMode(HWND window, int id) { SetSelectionMode(window, id, CommandStartsMode(window, id)); }
void CmdClearSelection(HWND, int) { ClearSelectionAndRedraw(); }
void CmdUndo(HWND, int) { UndoLastEdit(); }
void CmdCut(HWND, int) { CutSelection(); }
void CmdCopy(HWND window, int) { CopySelection(window); }
void CmdPaste(HWND window, int) {
  // The editor's own paste buffer takes precedence over the system clipboard. Item 229 is enabled
  // when either one has content, so a change to this choice must be matched in
  // UpdateEditMenuStates.
  if (PasteBufferHasContent())
    StartPaste(window);
  else
    PasteFromClipboard(window);
}
void CmdPasteClipboard(HWND window, int) { PasteFromClipboard(window); }
void CmdMove(HWND, int) { StartMove(); }
void CmdMoveOnly(HWND, int) { StartMoveOnly(); }
void CmdDelete(HWND, int) { DeleteSelection(); }
void CmdRotate(HWND, int id) { RotateOrFlipSelection(id); }
void CmdAttributes(HWND window, int) { EditSelectionAttributes(window); }
void CmdDisable(HWND, int) { DisableSelection(); }
void CmdEnable(HWND, int) { EnableSelection(); }
void CmdEnableAll(HWND, int) { EnableAllObjects(); }
void CmdFind(HWND window, int) { RunFind(window); }
void CmdTitleBlock(HWND window, int) { EditTitleBlock(window); }

// ---- View ------------------------------------------------------------------------------------
void CmdZoomIn(HWND, int) { ZoomIn(); }
void CmdZoomOut(HWND, int) { ZoomOut(); }
void CmdZoom100(HWND, int) { Zoom100(); }
void CmdZoomAll(HWND, int) { ZoomAll(); }
void CmdZoomArea(HWND, int) { StartAreaSelect(41); }
void CmdFitPage(HWND, int) { ZoomFitPage(); }
void CmdRefresh(HWND, int) {
  InvalidateSheetWindow();
  if (gSheetWindow) SetFocus(gSheetWindow);
}
void CmdNodeNumbers(HWND window, int id) {
  // The check mark still shows the state before the click: an unchecked item switches node names
  // on and asks for all blocks to be renumbered, a checked one switches them off.
  if (CommandStartsMode(window, id)) {
    gRenumberAllBlocks = 1;
    gNodeNameMode = 1;
  } else {
    gNodeNameMode = 0;
  }
  InvalidateSheetWindow();
}
// Takes annotation mode 2 only when no mode is active. If node numbers already show (mode 1) they
// stay, and just the bias data is prepared and the sheet redrawn.
void BiasOn() {
  InitBiasData();
  if (gNodeNameMode == 0) {
    gRenumberAllBlocks = 1;
    gNodeNameMode = 2;
  }
  InvalidateSheetWindow();
}
// One handler serves three switches: 177 is voltage, 179 current, and the remaining id, 182,
// power. The flag pointer lets the on and off paths share their code.
void CmdBiasDisplay(HWND window, int id) {
  int* flag = id == 177 ? &gShowBiasVoltage : id == 179 ? &gShowBiasCurrent : &gShowBiasPower;
  if (CommandStartsMode(window, id)) {
    *flag = 1;
    BiasOn();
    return;
  }
  *flag = 0;
  FreeBiasData();
  // Switching one display off keeps the bias annotation while another one still shows.
  int other = id == 177 ? gShowBiasCurrent : gShowBiasVoltage;
  if (gNodeNameMode == 2 && other == 0) gNodeNameMode = 0;
  InvalidateSheetWindow();
}

// ---- Insert ----------------------------------------------------------------------------------
void CmdPartPlacement(HWND window, int id) { ControlPartPlacement(window, CommandStartsMode(window, id), id); }
void CmdWire(HWND window, int id) { StartInsertWire(window, CommandStartsMode(window, id)); }
void CmdJunction(HWND window, int id) { StartInsertJunction(window, CommandStartsMode(window, id)); }
void CmdLabelNode(HWND window, int id) { StartLabelNode(window, CommandStartsMode(window, id)); }
void CmdText(HWND window, int id) { StartInsertText(window, CommandStartsMode(window, id)); }
void CmdTextBox(HWND window, int id) { StartInsertTextBox(window, CommandStartsMode(window, id)); }
void CmdGraphics(HWND window, int id) { StartGraphicsTool(window, id, CommandStartsMode(window, id)); }
void CmdHighlightArea(HWND window, int id) { StartInsertHighlightArea(window, CommandStartsMode(window, id)); }
void CmdPicture(HWND window, int id) { StartInsertPicture(window, CommandStartsMode(window, id)); }

// ---- Project ---------------------------------------------------------------------------------
void CmdPage(HWND window, int id) {
  CloseSubcircuitBlock(window);
  RunPageCommand(window, id);
}
void CmdPageDialog(HWND window, int) {
  CloseSubcircuitBlock(window);
  RunPageDialog(window);
}
void CmdNewSubcircuit(HWND window, int) { NewSubcircuit(window); }
void CmdOpenSubcircuit(HWND window, int) { OpenSubcircuitBlock(window); }
void CmdCloseSubcircuit(HWND window, int) { CloseSubcircuitBlock(window); }
void CmdSubcircuitOptions(HWND window, int) { EditSubcircuitOptions(window); }
void CmdSubcircuitSymbol(HWND window, int id) { HandleSubcircuitSymbolCommand(window, GetMenu(window), id); }
void CmdSubcircuitAsModel(HWND window, int) { SaveSubcircuitAsModel(window); }
void CmdSubcircuitAsUserPart(HWND window, int) { SaveSubcircuitAsUserPart(window); }
void CmdHierarchy(HWND window, int id) { RunHierarchyCommand(window, GetMenu(window), id); }
void CmdFileLinks(HWND window, int) { EditFileLinks(window); }

// ---- Options ---------------------------------------------------------------------------------
void CmdDrawingOptions(HWND window, int) { ShowDrawingOptions(window); }
void CmdNetlistOptions(HWND window, int) { ShowNetlistOptionsDialog(window); }
// Stores the opposite of the item's check mark. If the item is checked, CommandStartsMode gives 0,
// the mode goes off, and the mark follows when UpdateMainMenuStates next runs.
void CmdAutoJunction(HWND window, int id) { gAutoJunctionMode = CommandStartsMode(window, id); }
void CmdAutoSave(HWND window, int) { ShowAutoSaveDialog(window); }
void CmdRubberBand(HWND window, int id) { gRubberBandMode = CommandStartsMode(window, id); }
void CmdChooseFont(HWND window, int) { ChooseDrawingFont(window); }
void CmdDefaultFont(HWND, int) { ApplyDefaultFont(); }
void CmdWhiteBackground(HWND window, int id) {
  // Here 0 is white and 1 grey. Choosing White while it is checked turns the background grey,
  // otherwise white; CmdGreyBackground mirrors this. For example, with colour 0 the Grey item is
  // unchecked, so choosing it stores 1.
  gBackgroundColor = ItemChecked(GetMenu(window), id) ? 1 : 0;
  InvalidateSheetWindow();
}
void CmdGreyBackground(HWND window, int id) {
  gBackgroundColor = ItemChecked(GetMenu(window), id) ? 0 : 1;
  InvalidateSheetWindow();
}

// ---- Simulation ------------------------------------------------------------------------------
void CmdSimulationSetup(HWND window, int) { ShowSimulationSetupDialog(window); }
void CmdUserCommands(HWND, int) { EditUserCommandsFile(); }
void CmdRun(HWND window, int) {
  CloseSubcircuitBlock(window);
  RunSimulation(0);
}
void CmdParallelRun(HWND window, int) {
  CloseSubcircuitBlock(window);
  RunNextParallelSimulation();
}
void CmdSimulator(HWND window, int id) {
  CheckMenuRadioItem(GetMenu(window), 208, 211, static_cast<UINT>(id), MF_BYCOMMAND);
  // The four engine items must keep consecutive ids, since the engine number is the distance from
  // 208: item 210 gives engine 2, the LTspice case in RelabelRunItem. It is stored before
  // SelectSimulatorProgram is called.
  gSimulatorEngine = id - 208;
  SelectSimulatorProgram();
  MarkSimulatorChosen();
}
void CmdViewNetlist(HWND window, int) {
  CloseSubcircuitBlock(window);
  ViewNetlistFile();
}
void CmdViewMap(HWND window, int) {
  CloseSubcircuitBlock(window);
  ViewCrossReferenceMap();
}
void CmdPlot(HWND, int) { PlotSimulationResults(); }
void CmdBrowse(HWND, int) { BrowseSimulationListing(); }
// The close request is posted, so the meter window handles it after the current command has
// returned. Without a meter window nothing happens.
void CloseBiasMeter() {
  if (gBiasMeterWindow) PostMessage(gBiasMeterWindow, WM_CLOSE, 0, 0);
}
void CmdProbeWaveforms(HWND window, int id) {
  if (CommandStartsMode(window, id))
    StartCircuitProbe();
  else
    EndCircuitProbe(1);
}
void CmdProbeBias(HWND window, int id) {
  if (CommandStartsMode(window, id))
    StartBiasPointProbe(window);
  else
    CloseBiasMeter();
}
void CmdDeleteOutput(HWND window, int) { DeleteSimulationOutputFiles(window); }
// Toggles on gProbeMode itself, whereas the menu command reads its item's check mark. Marks are
// refreshed when a menu opens, so a toolbar click could otherwise act on an old one.
// CmdToolbarProbeBias follows the same scheme with mode 2.
void CmdToolbarProbeWaveforms(HWND, int) {
  if (gProbeMode == 1)
    EndCircuitProbe(1);
  else
    StartCircuitProbe();
}
void CmdToolbarProbeBias(HWND window, int) {
  if (gProbeMode == 2)
    CloseBiasMeter();
  else
    StartBiasPointProbe(window);
}

// ---- Tools -----------------------------------------------------------------------------------
void CmdCopyPicture(HWND window, int id) { CopyPictureToClipboard(window, id); }
void CmdCaptureJpeg(HWND window, int) { SaveAsPictureFile(window, 1, 0); }
void CmdCapturePng(HWND window, int) { SaveAsPictureFile(window, 1, 1); }
void CmdCapturePdf(HWND window, int) { SavePictureThroughConverter(window, 1, 1); }
void CmdCaptureBitmap(HWND window, int) { SaveScreenCaptureAs(window); }
void CmdModelDatabase(HWND, int) { StartModelDatabaseProgram(); }
void CmdOpenModelFile(HWND window, int) { OpenModelFileInTextEditor(window); }
void CmdImportModel(HWND window, int) { ImportModelAsUserPart(window); }
void CmdImportIbis(HWND window, int) { ImportIbisModel(window); }
void CmdImportSParameters(HWND window, int) { ImportSParameterFile(window); }
void CmdEncryptModel(HWND window, int) { PromptEncryptModelFile(window); }
void CmdNewUserPart(HWND window, int) { CreateUserPart(window); }
void CmdEditUserPart(HWND window, int) { OpenAndEditUserPart(window); }
void CmdSymbolUtilities(HWND window, int) { ShowSymbolUtilities(window); }
void CmdOpenSymbolFile(HWND window, int) { OpenSymbolLibraryInTextEditor(window); }
void CmdSymbolIndex(HWND window, int) { ListSymbolLibraryIndex(window); }
void CmdReloadSymbols(HWND, int) { ReloadSymbolsFromLibraries(); }
void CmdRedoConnections(HWND, int) {
  RedoConnections();
  InvalidateSheetWindow();
}
void CmdRenumberParts(HWND, int) {
  RenumberAllParts();
  InvalidateSheetWindow();
}

// ---- Help ------------------------------------------------------------------------------------
void CmdHelp(HWND window, int id) { HandleHelpCommand(window, id); }

// Maps command ids to handlers; the order carries no meaning beyond grouping, because
// DispatchCommand searches linearly and takes the first match. Several ids may share a handler,
// which then tells them apart by the id it receives. A command missing from this table is passed
// on to DefWindowProc.
const CommandEntry kCommands[] = {
    // File
    {100, CmdNew}, {101, CmdOpen}, {124, CmdOpenInNewWindow}, {103, CmdSave}, {104, CmdSaveAs},
    {273, CmdPictureFile}, {274, CmdPictureFile}, {310, CmdPictureFile}, {311, CmdPictureFile},
    {275, CmdPdfFile}, {272, CmdBitmapFile}, {270, CmdWmfFile}, {271, CmdEmfFile},
    {122, CmdSaveAsUserPart}, {105, CmdPrint}, {106, CmdPrinterSetup}, {107, CmdExportNetlist},
    {121, CmdFlatNetlist}, {123, CmdBillOfMaterials}, {120, CmdPartList}, {108, CmdSaveAndExit},
    {109, CmdQuit}, {115, CmdRecent}, {116, CmdRecent}, {117, CmdRecent}, {118, CmdRecent}, {119, CmdRecent},
    // Edit
    {221, CmdSelectionMode}, {222, CmdSelectionMode}, {223, CmdSelectionMode}, {224, CmdSelectionMode},
    {245, CmdSelectionMode}, {225, CmdSelectionMode}, {226, CmdClearSelection}, {238, CmdUndo},
    {227, CmdCut}, {228, CmdCopy}, {229, CmdPaste}, {244, CmdPasteClipboard}, {230, CmdMove},
    {240, CmdMoveOnly}, {237, CmdDelete}, {234, CmdRotate}, {235, CmdRotate}, {236, CmdRotate},
    {231, CmdAttributes}, {241, CmdDisable}, {242, CmdEnable}, {243, CmdEnableAll}, {239, CmdFind},
    {233, CmdTitleBlock},
    // View
    {170, CmdZoomIn}, {171, CmdZoomOut}, {181, CmdZoom100}, {180, CmdZoomAll}, {172, CmdZoomArea},
    {173, CmdFitPage}, {175, CmdRefresh}, {176, CmdNodeNumbers}, {177, CmdBiasDisplay},
    {179, CmdBiasDisplay}, {182, CmdBiasDisplay},
    // Insert
    {149, CmdPartPlacement}, {143, CmdPartPlacement}, {144, CmdPartPlacement}, {148, CmdPartPlacement},
    {151, CmdPartPlacement}, {152, CmdPartPlacement}, {145, CmdPartPlacement}, {141, CmdWire},
    {142, CmdJunction}, {146, CmdLabelNode}, {147, CmdText}, {150, CmdTextBox}, {160, CmdGraphics},
    {161, CmdGraphics}, {162, CmdGraphics}, {164, CmdGraphics}, {165, CmdHighlightArea}, {153, CmdPicture},
    // Project
    {110, CmdPage}, {112, CmdPage}, {113, CmdPage}, {114, CmdPage}, {111, CmdPageDialog},
    {280, CmdNewSubcircuit}, {281, CmdOpenSubcircuit}, {282, CmdCloseSubcircuit}, {284, CmdSubcircuitOptions},
    {286, CmdSubcircuitSymbol}, {287, CmdSubcircuitSymbol}, {316, CmdSubcircuitSymbol}, {288, CmdSubcircuitSymbol},
    {285, CmdSubcircuitAsModel}, {317, CmdSubcircuitAsUserPart}, {289, CmdHierarchy}, {290, CmdHierarchy},
    {291, CmdHierarchy}, {292, CmdHierarchy}, {293, CmdHierarchy}, {295, CmdHierarchy}, {296, CmdHierarchy},
    {298, CmdHierarchy}, {300, CmdHierarchy}, {302, CmdHierarchy}, {303, CmdHierarchy}, {304, CmdHierarchy},
    {297, CmdPartPlacement}, {257, CmdFileLinks},
    // Options
    {190, CmdDrawingOptions}, {192, CmdNetlistOptions}, {194, CmdAutoJunction}, {195, CmdAutoSave},
    {198, CmdRubberBand}, {196, CmdChooseFont}, {197, CmdDefaultFont}, {323, CmdWhiteBackground},
    {324, CmdGreyBackground},
    // Simulation
    {200, CmdSimulationSetup}, {201, CmdUserCommands}, {204, CmdRun}, {213, CmdParallelRun},
    {208, CmdSimulator}, {209, CmdSimulator}, {210, CmdSimulator}, {211, CmdSimulator}, {202, CmdViewNetlist},
    {203, CmdViewMap}, {205, CmdPlot}, {206, CmdBrowse}, {215, CmdProbeWaveforms}, {216, CmdProbeBias},
    {214, CmdDeleteOutput}, {325, CmdToolbarProbeWaveforms}, {326, CmdToolbarProbeBias},
    // Tools
    {250, CmdCopyPicture}, {251, CmdCopyPicture}, {278, CmdCaptureJpeg}, {277, CmdCapturePng},
    {279, CmdCapturePdf}, {276, CmdCaptureBitmap}, {255, CmdModelDatabase}, {256, CmdOpenModelFile},
    {320, CmdImportModel}, {327, CmdImportIbis}, {321, CmdImportSParameters}, {258, CmdEncryptModel},
    {267, CmdNewUserPart}, {268, CmdEditUserPart}, {254, CmdSymbolUtilities}, {262, CmdOpenSymbolFile},
    {266, CmdSymbolIndex}, {260, CmdReloadSymbols}, {261, CmdRedoConnections}, {269, CmdRenumberParts},
    // Help
    {901, CmdHelp}, {903, CmdHelp}, {902, CmdHelp}, {913, CmdHelp}, {909, CmdHelp}, {905, CmdHelp}, {906, CmdHelp},
};
// Derived from the array, so adding a row needs no second edit.
constexpr int COMMAND_COUNT = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);

// True means the command was dealt with, including by refusal; false lets MainWindowProc hand the
// message to DefWindowProc.
bool DispatchCommand(HWND window, int id) {
  // Every command comes this way (menus, keys, toolbar, context menu): a view-only level refuses
  // those that would change it here, once for all of them.
  if (CommandRefusedAtThisLevel(id)) {
    // A refused command is looked up all the same, so that only ids the table knows beep and count
    // as handled. An unknown id still reports false, just as it does at the top level.
    for (const CommandEntry& entry : kCommands)
      if (entry.id == id) {
        MessageBeep(MB_OK);
        return true;
      }
    return false;
  }
  for (const CommandEntry& entry : kCommands) {
    if (entry.id == id) {
      entry.handler(window, id);
      return true;
    }
  }
  return false;
}

// Rewrites the Run item's text and shortcut to suit the chosen engine. It runs at each menu update
// and does not skip when the engine is unchanged, because the LTspice label also depends on
// gLtspiceBatchMode.
void RelabelRunItem(HMENU menu) {
  // Engine 0 keeps the resource's text until another engine has relabelled the item. After a
  // switch to 2 and back to 0, gRunLabelEngine is 2, so the default label is written again.
  if (gSimulatorEngine == 0 && gRunLabelEngine == -1) return;
  const char* label = "Run &Simulation\tF9 (Alt+S)";
  switch (gSimulatorEngine) {
    case 1: label = "Run &Simulation (XSPICE)\tF9"; break;
    case 2:
      label = gLtspiceBatchMode ? "RUN &Simulation (LTspice batch)\tF10" : "Run &Simulation (LTspice)\tF9";
      break;
    case 3: label = "Run &Simulation (other simulator)\tF10"; break;
    default: break;
  }
  // The Simulation menu is found by its zero-based position, so inserting a menu before it in the
  // menu bar means changing this 6.
  HMENU simulation = GetSubMenu(menu, 6);
  if (simulation) ModifyMenu(simulation, 204, MF_BYCOMMAND | MF_STRING, 204, label);
  gRunLabelEngine = gSimulatorEngine;
}

}  // namespace

// The table is static and stays owned by this module, so the caller must not free it. A null count
// is accepted when the caller does not need the size.
const CommandEntry* GetCommandTable(int* count) {
  if (count) *count = COMMAND_COUNT;
  return kCommands;
}

// Returns 1 when the command should switch its mode on and 0 when it should switch it off, judged
// from the item's present check mark. It changes neither the mark nor the mode, so the handler
// must set the state that the next menu update reads.
int CommandStartsMode(HWND window, int id) {
  // An id without a menu item (the U logic symbol) always starts its tool.
  return ItemChecked(GetMenu(window), id) ? 0 : 1;
}

// Shared by the main menu and the context menu, so states set here agree in both. An id that one
// of the menus lacks is simply not found by the menu calls.
void UpdateEditMenuStates(HMENU menu) {
  // Item 224 selects subcircuits. The block count includes the top circuit, so a count of 1 leaves
  // nothing to select.
  Grey(menu, 224, gBlockCount <= 1);
  // In subcircuit selection mode the current subcircuit itself counts as the selection, even when
  // no object on the sheet is picked.
  bool something = gSelectedCount > 0 || AnySingleObjectSelected() ||
                   (gSelectionMode == SELECT_SUBCIRCUIT && SubcircuitCurrent());
  for (UINT id : {226u, 227u, 228u, 230u, 240u, 237u, 241u}) Grey(menu, id, !something);
  // Enabling needs both a disabled object somewhere and a selection to apply it to. Enable All,
  // below, needs only the disabled object.
  Grey(menu, 242, !(gDisabledCount != 0 && something));
  Grey(menu, 243, gDisabledCount == 0);
  bool clipboard = IsSchematicClipboardAvailable() != 0;
  Grey(menu, 244, !clipboard);
  Grey(menu, 229, !(PasteBufferHasContent() || clipboard));
  const SelectedObjects& s = gSelectedObjects;
  bool singleAttributes = gSelectedPart || s.label || s.text;
  Grey(menu, 231, !singleAttributes);
  Grey(menu, 230, gPlacementActive != 0);
  Grey(menu, 240, gPlacementActive != 0);
  // Position in this array is the value of gSelectionMode, and the ids are not in numeric order:
  // mode 2 checks 224 and mode 3 checks 223. Sorting the list would mark the wrong items.
  const int modeItems[6] = {221, 222, 224, 223, 225, 245};
  for (int mode = 0; mode < 6; ++mode) Check(menu, static_cast<UINT>(modeItems[mode]), gSelectionMode == mode);
  UpdateUndoMenuItem(menu);
  Check(menu, 177, gShowBiasVoltage != 0);
  Check(menu, 179, gShowBiasCurrent != 0);
  Check(menu, 182, gShowBiasPower != 0);
  // The White and Grey marks are complementary: zero or below counts as white, anything above as
  // grey. Both background commands read these marks to decide what to do.
  Check(menu, 323, gBackgroundColor <= 0);
  Check(menu, 324, gBackgroundColor > 0);
}

// Recomputes the whole menu bar from the editor's globals. Most calls set an absolute state,
// enabled or greyed, so for an item that is touched twice the later call decides.
void UpdateMainMenuStates(HWND window) {
  HMENU menu = GetMenu(window);
  if (!menu) return;
  UpdateHierarchyEditMenu(menu, 1);
  for (UINT id : {103u, 104u, 105u, 107u, 120u, 123u, 250u, 271u, 270u, 272u, 274u, 273u, 275u, 122u})
    Grey(menu, id, gDocumentReady == 0);
  Grey(menu, 121, true);
  UpdatePageMenuStates(menu);
  UpdateEditMenuStates(menu);
  // Only ever greys the item. In an instance started without this option the item keeps the state
  // it had.
  if (gStartOptions & START_SECOND_INSTANCE) Grey(menu, 124, true);
  for (UINT id : {234u, 235u, 236u}) Grey(menu, id, gSelectedPart == nullptr);

  // The null test matters because with no document both pointers could be null and would compare
  // equal, which would enable New Subcircuit without a top circuit.
  bool topCurrent = gCurrentBlock != nullptr && gCurrentBlock == gBlockList;
  bool subcircuit = SubcircuitCurrent();
  Grey(menu, 281, !(gBlockCount > 1 && topCurrent));
  Grey(menu, 280, !topCurrent);
  Grey(menu, 285, !subcircuit);
  Grey(menu, 317, !subcircuit);
  // Being current is not enough for these items: the subcircuit must also be open on the sheet.
  // Save as model and save as user part, above, need only a current one.
  bool open = subcircuit && gSubcircuitOpen;
  for (UINT id : {282u, 284u, 287u, 288u, 316u}) Grey(menu, id, !open);
  // The test of open comes first because it implies a non-null gCurrentBlock, which the expression
  // then dereferences.
  Check(menu, 288, open && gCurrentBlock->autoSymbol);

  Check(menu, 176, gNodeNameMode != 0);
  Grey(menu, 260, gPartList.count == 0);
  Grey(menu, 261, gWireList.count == 0);
  Grey(menu, 209, !gXspiceEnabled);
  Grey(menu, 210, !gLtspiceEnabled);
  Grey(menu, 211, gSimulationCommand[0] == '\0');
  Grey(menu, 203, false);
  Check(menu, 194, gAutoJunctionMode != 0);
  Check(menu, 198, gRubberBandMode != 0);
  Check(menu, 197, gDefaultFontInUse != 0);
  // An engine number outside 0 to 3 has no radio item, so the marks are left as they are.
  if (gSimulatorEngine >= 0 && gSimulatorEngine <= 3)
    CheckMenuRadioItem(menu, 208, 211, static_cast<UINT>(208 + gSimulatorEngine), MF_BYCOMMAND);
  RelabelRunItem(menu);
  UpdateHierarchyMenu(menu);

  Check(menu, 215, gProbeMode == 1);
  Check(menu, 216, gProbeMode == 2);
  bool hierarchy = gIsHierarchyDocument != 0;
  // A hierarchy schematic is not simulated on its own, so its setup, run and result items are
  // greyed, along with two of the bias displays. The same calls enable them again for an ordinary
  // document.
  for (UINT id : {200u, 204u, 205u, 206u, 177u, 179u}) Grey(menu, id, hierarchy);
  // The two probes exclude each other: while one runs, the other's item is greyed, and the running
  // one stays enabled so it can be switched off.
  Grey(menu, 216, gProbeMode == 1);
  Grey(menu, 215, gProbeMode == 2);
  // Has to follow the Grey calls above. Each of those sets its item either way and would re-enable
  // what a view-only level greys here.
  UpdateHierarchyEditMenu(menu, 0);

  // A negative count greys the item and leaves its label alone. Otherwise the label shows the
  // count plus 2, so 0 reads "#2" and 3 reads "#5".
  if (gParallelRunCount < 0) {
    Grey(menu, 213, true);
  } else {
    char label[64];
    std::snprintf(label, sizeof label, "Run Multiple/Parallel Simulation (#%d)\tCtrl+F9", gParallelRunCount + 2);
    ModifyMenu(menu, 213, MF_BYCOMMAND | MF_STRING, 213, label);
    Grey(menu, 213, false);
  }
}

// Loads a fresh menu for each use and sets its states at once, since it does not get them from
// UpdateMainMenuStates. The caller owns the result and must destroy it; null means the resource
// could not be loaded.
HMENU LoadContextMenu() {
  HMENU menu = LoadMenu(gInstance, "CONTEXT_POPUP");
  if (!menu) return nullptr;
  UpdateEditMenuStates(menu);
  // A lower level is view only: what the main menu greys there, this menu greys too.
  UpdateHierarchyEditMenu(menu, 0);
  return menu;
}

// Returns 1 once the menu was loaded, whether or not the user picked anything. A choice reaches
// gMainWindow as WM_COMMAND and so passes through DispatchCommand like the menu bar's commands.
int ShowContextMenu(LPARAM screenPoint) {
  HMENU menu = LoadContextMenu();
  if (!menu) return 0;
  // TrackPopupMenu needs a popup, and the loaded resource is a bar whose first entry holds it.
  // Destroying the bar afterwards frees the popup too.
  HMENU popup = GetSubMenu(menu, 0);
  // The cast to short restores the sign, because a monitor left of or above the primary one has
  // negative coordinates. For example, a low word of 65526 becomes -10.
  int x = static_cast<short>(LOWORD(screenPoint));
  int y = static_cast<short>(HIWORD(screenPoint));
  if (popup) TrackPopupMenu(popup, TPM_RIGHTBUTTON, x, y, 0, gMainWindow, nullptr);
  DestroyMenu(menu);
  return 1;
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Set on every message, so the handle is already valid for code called during WM_CREATE, before
  // the window creation call has returned.
  gMainWindow = window;
  switch (message) {
    case WM_CREATE:
      CreateStatusBar(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      AutoSizeAndShowToolbar();
      // A minimized window reports a client size of zero, so the status bar and sheet keep their
      // last layout until the window is restored.
      if (wParam != SIZE_MINIMIZED) {
        PlaceStatusBar(LOWORD(lParam), HIWORD(lParam));
        ResizeSheetWindow(LOWORD(lParam), HIWORD(lParam));
      }
      if (gProbeMode != 0) gProbeLayoutChanged = 1;
      return 0;
    case WM_MOVE:
      if (gProbeMode != 0) gProbeLayoutChanged = 1;
      return 0;
    case WM_SETFOCUS:
      // The frame passes keyboard focus on, so keys reach the sheet after the window is activated.
      if (gSheetWindow) SetFocus(gSheetWindow);
      return DefWindowProc(window, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Nothing is drawn here, but the BeginPaint and EndPaint pair marks the area as painted.
      // Without it Windows would keep sending WM_PAINT.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      // Settings and placement are saved while the window still exists; DestroyWindow then brings
      // WM_DESTROY, which ends the message loop. No save question is asked here, so whoever
      // requests the close must have asked already.
      WriteEditorSettings();
      SaveMainWindowPlacement(window);
      DestroyWindow(window);
      return 0;
    case WM_NOTIFY:
      GetToolbarTooltip(lParam);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam internally, so they are masked off before the
      // comparison. If the user cancels, the close stops here; otherwise DefWindowProc turns it
      // into WM_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE && QuerySaveDocument(window) == -1) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_TIMER:
      if (HandleAutoSaveTimer(window, wParam)) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_INITMENU:
      // WM_INITMENU arrives before the menu is shown, so the recent list and the item states are
      // current each time it opens.
      UpdateRecentDocumentsMenu(GetMenu(window));
      UpdateMainMenuStates(window);
      return 0;
    case WM_COMMAND:
      if (DispatchCommand(window, LOWORD(wParam))) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    default:
      break;
  }
  // These message numbers are variables and cannot be case labels. While one is still 0 it would
  // match WM_NULL, hence the test for a non-zero message.
  if (message != 0 && message == gEditorTaskDoneMessage) {
    // The flag suppresses one notification and is cleared as it does so, so the next one takes the
    // normal path.
    if (gIgnoreNextTaskDone) {
      gIgnoreNextTaskDone = 0;
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }
  if (message != 0 && message == gSimulationDoneMessage) {
    // Every editor hears the broadcast: only the one that started the run answers it.
    if (!gAwaitingSimulationDone) return 0;
    // Cleared before any dialog is shown, so a further broadcast handled meanwhile is ignored and
    // each run is answered once.
    gAwaitingSimulationDone = 0;
    // Brings the window to the top of the stacking order; the flags keep its position and size.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // wParam is unsigned, so the code is narrowed to a signed 32-bit value first: 0xFFFFFFFF
    // becomes -1 and takes the no-data branch. A code of 0 shows nothing.
    int code = static_cast<int>(static_cast<std::int32_t>(wParam));
    if (code > 0)
      ShowPostSimulationOptions(window, wParam);
    else if (code < 0)
      ShowPostSimulationNoData(window, wParam);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
