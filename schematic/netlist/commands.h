// Netlist, simulation and subcircuit commands of the editor's menus, and the state they share
// with the editor core.
#pragma once
#include "platform/wintypes.h"

struct CircuitBlock;

extern int gRenumberAllBlocks;   // the next node numbering renumbers every block
extern int gSubcircuitOpen;      // 1 while a subcircuit block is open for editing
extern int gIgnoreNextTaskDone;  // set after another program was started
extern int gParallelRunCount;    // negative before any run, 0 after a normal run, n after parallel run n
extern int gDeleteSimFileGroups[5];  // the output file groups last chosen for deletion

// Subcircuit blocks
void NewSubcircuit(HWND window);
// The "Open Subcircuit" dialog: 1 when a block was chosen (it is then open when it is a subcircuit).
int OpenSubcircuitBlock(HWND window);
void CloseSubcircuitBlock(HWND window);
void EditSubcircuitOptions(HWND window);
// The options dialog on the current (top-level) block of a hierarchical schematic.
void EditHierarchySchematicOptions(HWND window);
// The "Netlist As Subcircuit" dialog on the top-level circuit, then the netlist compiled in mode 2
// (a new model file) or 3 (appended to a model library) into the netlist path; name (may be null)
// names an unnamed top-level circuit. 0 when cancelled or refused, else the dialog result.
int ShowNetlistAsSubcircuitDialog(HWND owner, int mode, const char* name);
// The parameters dialog on a block: 1 after OK (the block then holds the edited parameters), else 0.
int ShowSubcircuitParametersDialog(HWND owner, CircuitBlock* block);
void HandleSubcircuitSymbolCommand(HWND window, HMENU menu, int id);
void SaveSubcircuitAsModel(HWND window);
void SaveSubcircuitAsUserPart(HWND window);
void SaveSchematicAsUserPart(HWND window);

// Netlist and simulation
int CompileNetlist(int mode);
// batch 0 an interactive run, 1 the next of a multiple/parallel series.
void RunSimulation(int batch);
void RunNextParallelSimulation();
void DeleteSimulatorTempFiles();
// 1 when the converter made the file (capture 1: a screen capture; pdf 0: JPEG).
int SavePictureThroughConverter(HWND window, int capture, int pdf);
void ExportNetlistAs(HWND window);
void RunFlatNetlistUtility();
void ShowNetlistOptionsDialog(HWND window);
int ShowSimulationSetupDialog(HWND window);
void EditUserCommandsFile();
void EditAlterFile();
void EditPostProcessFile();
// The .ALT file in the text editor; the alter setup is then included (STATUS at least 0).
void OpenAlterFileFromSetup();
// The same, only while the alter setup was never set up.
void OpenAlterFileOnce();
void ViewNetlistFile();
void ViewCrossReferenceMap();
void PlotSimulationResults();
void BrowseSimulationListing();
// The error lines of the run's listing (the simulator's "*ERROR*:" lines); 0 when there is none
// or no listing.
int CountSimulationListingErrors();
void DeleteSimulationOutputFiles(HWND window);
void StartModelDatabaseProgram();
