// The model database browser QuorvellX: its one document over the model database reader, the
// library tree, the model list and the model text pane, Find, saving the model text, and the
// application shell with its message boxes.
#pragma once
#include <string>
#include <vector>

#include "parts/modeldb/modeldb.h"
#include "platform/framework.h"
#include "platform/frameworklist.h"

namespace qvx {

// Command ids of the browser's menus and toolbar.
constexpr UINT ID_HELP_CONTENTS = 32771;
constexpr UINT ID_FIND_MODEL = 32773;
constexpr UINT ID_FIND_NEXT_MODEL = 32778;
constexpr UINT ID_FIND_MATCHING_TEXT = 32779;
constexpr UINT ID_EXPORT_USER_PART = 32782;

// Update hints between the document and its views.
constexpr LPARAM HINT_LIBRARY = 1;
constexpr LPARAM HINT_MODEL = 2;
constexpr LPARAM HINT_FOUND = 3;
constexpr LPARAM HINT_FIND_ALL = 4;

// Start-up values of the process.
extern char gProgramFolder[512];
extern char gDocumentFile[512];
extern char gSaveFolder[512];  // given with -savepath; the model hand-over file stays in the configuration folder
extern int gNoAppend;
extern int gShowMaximized;

// The command line: program folder from the module path, document file, -savepath, -na, -showmax.
void ParseDatabaseCommandLine(const char* modulePath, const char* commandLine);

// Message boxes (caption word "Model Database").
int ShowDatabaseError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ShowDatabaseInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A question: kind 0 Yes/No, 2 Yes/No/Cancel, 3 Yes/No with No the default (a question whose Yes
// loses something), else OK/Cancel; 1 for Yes or OK, 0 for No, -1 for Cancel.
int AskDatabaseQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

struct LibraryItem {
  std::string description, file;
  int level = 0;
  int reserved = 0;
};

struct ExportModelData {
  int model = -1;  // -2: the model may not be exported
  std::string modelName, symbol, partNumber, deviceLetter, deviceType, description;
};

struct FindState {
  std::string text;
  bool exact = false;
  bool inSelectedLibrary = false;
  bool matchPartNumber = true;
  bool matchModelName = true;
  bool matchDeviceType = false;
  bool matchDescription = false;
  bool continueSearch = false;
  int lastLibrary = -1;
  int lastModel = -1;
};

struct FindResult {
  int library;
  int model;
  ModelIndexEntry entry;
};

constexpr int MAX_FIND_RESULTS = 2000;
extern FindState gFindState;
extern std::vector<FindResult> gFindResults;

class CRozadAibDoc : public CDocument {
 public:
  CRozadAibDoc();
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(const char* path) override;
  BOOL SaveModified() override;
  void DeleteContents() override {}
  BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;

  int LoadMainIndex();
  int GetLibraryItem(int item, LibraryItem* out) const;
  int OpenLibrary(int item, bool report);
  bool ReadSelectedModel(int model);
  bool ComposeModelText(int model);
  int SelectModel(int model, LPARAM hint);
  // Index entry of the open library, null outside the model count.
  const ModelIndexEntry* Entry(int model) const;
  static std::string DeviceText(const ModelIndexEntry& entry);

  // Saving (the save target follows the model name unless append mode holds it).
  void MakeDefaultSaveFileName();
  bool OnSaveModel();
  // True when the model was saved under the name chosen.
  bool OnSaveModelAs();

  // Export As User Part
  void OnExportAsUserPart();

  // Find
  void OnFindModel();
  void OnFindNextModel();
  void FindModel();
  void FindAllModels();
  int SearchOpenLibrary();

  int m_libraryCount = 0;
  int m_selectedLibrary = -1;
  int m_modelCount = 0;
  int m_shownModel = -1;
  int m_shownLibrary = -1;
  std::string m_modelText;
  std::string m_modelName, m_partNumber, m_symbol;
  std::string m_defaultExtension = "TXT";
  std::string m_saveFile;
  int m_findResultCount = 0;
  ExportModelData m_export;
};

class CLibraryTreeView : public CTreeCtrlView {
 public:
  CRozadAibDoc* GetDocument() const { return static_cast<CRozadAibDoc*>(m_pDocument); }
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint) override;
  void OnItemChosen(int item) override;
  void BuildLibraryTree();
};

class CModelListView : public CListViewEx {
 public:
  CRozadAibDoc* GetDocument() const { return static_cast<CRozadAibDoc*>(m_pDocument); }
  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint) override;
  void OnRowChosen(int row, bool doubleClick) override;
  void FillModelList(LPARAM hint);
  void FillFindResultList();
  // Selects the row of the model whose text is shown (none when it is not listed).
  void SelectShownRow();
  std::vector<int> m_rowModels;

 private:
  void FillColumns(int row, const ModelIndexEntry& entry);
};

class CModelTextView : public CCtrlView {
 public:
  CModelTextView();
  CRozadAibDoc* GetDocument() const { return static_cast<CRozadAibDoc*>(m_pDocument); }
  void OnInitialUpdate() override {}
  void OnUpdate(CView* sender, LPARAM hint) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The user's edits of the text replace the document's model text.
  void TakeEditedModelText();
  // Before the model text is written (in Windows-1252, as the model files are):
  // true when every character typed fits, or when the user, told how many would be written as
  // '?', wants to save all the same.
  bool AgreesToWriteText();
  std::string GetText() const;
  // The fixed-pitch font of the text, on screen and on paper.
  static LOGFONT TextFont();
  // Prints the text as it shows (the user's edits too) on the printer the user chooses (a PDF
  // file where there is none), in the view's font; false when nothing was printed.
  bool PrintModelText();

 private:
  HFONT m_font = nullptr;
};

class CMainFrame : public CFrameWnd {
 public:
  CMainFrame();
  BOOL OnCreateClient(CCreateContext* context) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnUpdateFrameTitle() override;
  CLibraryTreeView* m_treeView = nullptr;
  CModelListView* m_listView = nullptr;
  CModelTextView* m_editView = nullptr;
  HWND m_panes = nullptr;
};

class CRozadAibApp : public CWinApp {
 public:
  CRozadAibApp();
  BOOL InitInstance() override;
  std::string m_saveFile;
  bool m_appendMode = false;
};

CRozadAibApp* TheDatabaseApp();
CMainFrame* TheDatabaseFrame();

}  // namespace qvx
