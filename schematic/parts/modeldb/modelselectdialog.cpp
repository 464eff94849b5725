// Part selection from the model database: the dialog MODEL_ALL_SELECT_DLG with its categories,
// libraries and models, Find, Find Exact and Find Next over the index of all models, and the
// symbol of the chosen model prepared as the caller's part symbol with its link to the model.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "parts/modeldb/modeldb.h"
#include "parts/modeldb/modelselect.h"
#include "parts/preview.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

namespace {

// Runs the dialog in which a part is picked from the model database. SelectPartFromModelDatabase
// loads the indexes, exchanges the symbol library for the database's own, runs the dialog and
// copies the result into the caller's symbol. In between, the dialog procedure and its helpers
// share gSelect: category decides what the library and model lists hold, currentRow names the
// picked row, and ShowSelectedModelInfo turns it into texts, a link kind and a symbol. In the view
// of all models, a row number equals the position in gIndexAll, which the searches rely on.
constexpr int kCategoryList = 118, kLibraryList = 119, kModelList = 111, kModelEdit = 101;
constexpr int kFind = 108, kFindExact = 109, kFindNext = 110, kPreviewFrame = 107;
constexpr int kLibraryText = 116, kPartText = 112, kClassText = 113, kDescriptionText = 114, kDeviceText = 115,
              kSymbolText = 117;

// A list row with its main index position, or -1 for the rows that stand for all models or all
// libraries.
struct TableEntry {
  std::string text;
  int position;
};

// The one state behind the dialog. It outlives a call, so the last typed name and the last hit are
// there when the dialog opens again.
struct SelectState {
  std::vector<TableEntry> categories, libraries;
  int category = 0;
  int library = 0;
  std::vector<int> rowModels;  // library view: model position of each row
  int rowCount = 0;
  int currentRow = -1;
  SymbolRecord* symbol = nullptr;  // the shown model's symbol (owned by the library's cache)
  int shownLibrary = -1;
  int shownModel = -1;
  std::string libraryFile, modelName, partNumber, classText, description, deviceText, symbolName;
  // Decides the form of the link built after the dialog: 1 gives library and name, 2 also the
  // model's position.
  int selectionKind = 0;
  char lastTyped[64] = "";
  // The last name reported as not found; keeps FindTypedModelName quiet while that text is being
  // shortened.
  std::string lastMiss;
  bool exactSearch = false;
  // Position in gIndexAll of the last hit, behind which Find Next starts.
  int lastHit = -1;
  int handOver = -1;
  // Set around the dialog's own SetDlgItemText calls on the name field. They make it send
  // EN_CHANGE, which would otherwise start a search as if the user had typed.
  bool filling = false;
};

SelectState gSelect;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string ItemText(HWND dialog, int id, int maxChars) {
  char text[256] = "";
  // GetDlgItemText counts the NUL in its size, hence maxChars + 1, limited to the local buffer.
  GetDlgItemText(dialog, id, text, std::min<int>(maxChars + 1, sizeof text));
  return text;
}

// Category 0 is the ALL MODELS row, which SelectPartFromModelDatabase puts first.
bool AllModels() { return gSelect.category == 0; }

void ShowInfoTexts(HWND dialog) {
  SetDlgItemText(dialog, kLibraryText, gSelect.libraryFile.c_str());
  SetDlgItemText(dialog, kPartText, gSelect.partNumber.c_str());
  SetDlgItemText(dialog, kClassText, gSelect.classText.c_str());
  SetDlgItemText(dialog, kDescriptionText, gSelect.description.c_str());
  SetDlgItemText(dialog, kDeviceText, gSelect.deviceText.c_str());
  SetDlgItemText(dialog, kSymbolText, gSelect.symbolName.c_str());
}

// Result 2 of OpenLibrary, an item without a file, gives false with no message, because only 0 and
// negative results are reported.
bool OpenLibraryReporting(int library) {
  int opened = OpenLibrary(library);
  if (opened == 0) ShowErrorMessage(0, "Cannot open model library %s index %d", gModelIndex.indexPath, library);
  else if (opened < 0) ShowErrorMessage(0, "Model index file %s\n\nNot supported format version", gModelIndex.indexPath);
  return opened == 1;
}

void FillLibraryList(HWND dialog) {
  gSelect.libraries.clear();
  const TableEntry& category = gSelect.categories[gSelect.category];
  if (category.position < 0) {
    gSelect.libraries.push_back({"ALL LIBRARIES", -1});
  } else {
    // A category owns the items after it up to the next one of level 0: with levels 0, 1, 2, 0,
    // the first category gets items 1 and 2, the second of them shown with a dash.
    for (int i = category.position + 1; i < gMainIndex.count && gMainIndex.items[i].level != 0; ++i) {
      if (gSelect.libraries.size() >= 256) break;
      const MainIndexItem& item = gMainIndex.items[i];
      gSelect.libraries.push_back({item.level == 2 ? std::string(" -") + item.description : item.description, i});
    }
    // A category without items below it stands in the list as its own library, so the library list
    // is never empty and row 0 can be selected.
    if (gSelect.libraries.empty()) gSelect.libraries.push_back(category);
  }
  gSelect.library = 0;
  SendDlgItemMessage(dialog, kLibraryList, LB_RESETCONTENT, 0, 0);
  for (const TableEntry& e : gSelect.libraries)
    SendDlgItemMessage(dialog, kLibraryList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
  SendDlgItemMessage(dialog, kLibraryList, LB_SETCURSEL, 0, 0);
}

// Fills the model list for the current category and library, and loads that library on the way.
// Both views count on the list box keeping the order in which rows are added, because a row number
// is later used as an index.
void FillModelList(HWND dialog) {
  gSelect.rowCount = 0;
  gSelect.rowModels.clear();
  SendDlgItemMessage(dialog, kModelList, LB_RESETCONTENT, 0, 0);
  if (AllModels()) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    for (int i = 0; i < gIndexAll.count; ++i)
      SendDlgItemMessage(dialog, kModelList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gIndexAll.entries[i].modelName));
    gSelect.rowCount = gIndexAll.count;
    SetCursor(previous);
    return;
  }
  int position = gSelect.libraries[gSelect.library].position;
  if (position < 0 || OpenLibrary(position) != 1) {
    // A failed OpenLibrary leaves nothing selected, so this second call tries again and reports
    // the reason. An item without a file is passed over silently.
    if (position >= 0 && gMainIndex.items[position].file[0]) OpenLibraryReporting(position);
    // One empty row stands for an unusable library. rowModels stays empty, so picking that row
    // shows no model.
    SendDlgItemMessage(dialog, kModelList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    return;
  }
  for (int m = 0; m < gModelIndex.count && gSelect.rowCount < 4000; ++m) {
    const ModelIndexEntry& e = gModelIndex.entries[m];
    // Unlisted models and those with the symbol "*" are left out, so rows and model positions
    // drift apart: when model 1 of 0 to 3 is hidden, rows 0, 1, 2 stand for models 0, 2, 3.
    // rowModels keeps that mapping.
    if (!e.listed || std::strcmp(e.symbol, "*") == 0) continue;
    SendDlgItemMessage(dialog, kModelList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.modelName));
    gSelect.rowModels.push_back(m);
    gSelect.rowCount++;
  }
}

// Turns currentRow into a library and a model position, fills the info texts, then looks up the
// symbol and previews it. The texts are set before the lookup, so they are shown even for a model
// whose symbol cannot be found.
void ShowSelectedModelInfo(HWND dialog) {
  int library = -1, model = -1;
  if (AllModels()) {
    if (gSelect.currentRow < 0 || gSelect.currentRow >= gIndexAll.count) return;
    const IndexAllEntry& e = gIndexAll.entries[gSelect.currentRow];
    library = e.library;
    // The model position in the entry counts inside its own library, so that library has to be
    // loaded before gModelIndex is read.
    if (library < 0 || library >= gMainIndex.count || !OpenLibraryReporting(library)) return;
    model = e.model;
    gSelect.selectionKind = e.linkKind;
  } else {
    if (gSelect.currentRow < 0 || gSelect.currentRow >= static_cast<int>(gSelect.rowModels.size())) return;
    gSelect.selectionKind = 1;
    // FillModelList has loaded this library, so the positions in rowModels refer to the present
    // gModelIndex.
    library = gSelect.libraries[gSelect.library].position;
    model = gSelect.rowModels[gSelect.currentRow];
  }
  if (model < 0 || model >= gModelIndex.count) {
    ShowErrorMessage(0, "Invalid library database index %d", model);
    return;
  }
  const ModelIndexEntry& e = gModelIndex.entries[model];
  gSelect.shownLibrary = library;
  gSelect.shownModel = model;
  gSelect.libraryFile = gMainIndex.items[library].file;
  gSelect.modelName = e.modelName;
  gSelect.partNumber = e.partNumber;
  // Class and subclass are joined with a slash, which is dropped when there is no subclass.
  gSelect.classText = e.subclass[0] ? std::string(e.deviceClass) + "/" + e.subclass : std::string(e.deviceClass);
  gSelect.description = e.description;
  char device[32];
  // A type 2 model of subtype NPN is shown as "Q  (NPN)", one without a subtype as the letter
  // alone.
  if (e.subtype[0]) std::snprintf(device, sizeof device, "%c  (%s)", DeviceLetterOfModelType(e.modelType), e.subtype);
  else std::snprintf(device, sizeof device, "%c", DeviceLetterOfModelType(e.modelType));
  gSelect.deviceText = device;
  gSelect.symbolName = e.symbol;
  ShowInfoTexts(dialog);
  if (gModelIndex.duplicates[model] != 0) gSelect.selectionKind = 2;
  // Cleared before the lookup, so a failure below cannot leave the former model's symbol to be
  // handed out with the new model's name.
  gSelect.symbol = nullptr;
  int n = FindSymbolInLibrary(e.symbol);
  if (n < 0) {
    ShowInfoMessage("Cannot find model %s symbol %s", e.modelName, e.symbol);
    return;
  }
  SymbolRecord* symbol = LoadLibrarySymbol(n, e.symbol);
  if (!symbol) {
    ShowErrorMessage(0, "Cannot open/read symbol library file:\n%s", gSymbolLibrary.displayName);
    return;
  }
  // Only subcircuits, type 0, bring pin names, and only when the index entry asks for them. Names
  // are paired by order up to the shorter of both pin lists and cut to 7 characters for the
  // symbol's 8-byte field.
  if (e.modelType == 0 && e.pinNames && ReadModelAt(model) == 0) {
    for (int p = 0; p < symbol->pinCount && p < gModelRecord.pinCount; ++p)
      std::snprintf(symbol->pins[p].name, 8, "%.7s", gModelRecord.pins[p].name);
  }
  gSelect.symbol = symbol;
  SetSymbolPreview(symbol);
  InvalidateRect(dialog, nullptr, TRUE);
}

void TakeModelRow(HWND dialog, int row) {
  char name[128] = "";
  // LB_GETTEXT takes no buffer size, so the length is asked first; it does not count the NUL and
  // must therefore stay below the buffer size.
  if (SendDlgItemMessage(dialog, kModelList, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0) < static_cast<LRESULT>(sizeof name))
    SendDlgItemMessage(dialog, kModelList, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name));
  gSelect.filling = true;
  SetDlgItemText(dialog, kModelEdit, name);
  gSelect.filling = false;
  // Remembering the name as typed means that an EN_CHANGE with the same text starts no new search.
  std::snprintf(gSelect.lastTyped, sizeof gSelect.lastTyped, "%.63s", name);
  gSelect.modelName = name;
  gSelect.currentRow = row;
}

// LB_SETCURSEL sends no LBN_SELCHANGE, so a caller that wants the model's data shown has to set
// currentRow and call ShowSelectedModelInfo itself.
void SelectModelRow(HWND dialog, int row) {
  SendDlgItemMessage(dialog, kModelList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

// Searches the index of all models, whichever view is open. The typed text is put in capitals and
// compared byte by byte, as the whole name for Find Exact and as any part of it otherwise.
void FindModelInDialog(HWND dialog, int button) {
  std::string text = Upper(ItemText(dialog, kModelEdit, 63));
  if (text.empty()) return;
  int first = 0;
  // Find and Find Exact start at 0 and set the kind of search; Find Next keeps that kind and goes
  // on behind the last hit. After a hit at 9 of 10 entries it starts again at 0.
  if (button == kFind || button == kFindExact) gSelect.exactSearch = button == kFindExact;
  else first = gSelect.lastHit + 1 >= gIndexAll.count ? 0 : gSelect.lastHit + 1;
  int hit = -1;
  for (int i = first; i < gIndexAll.count && hit < 0; ++i) {
    const char* name = gIndexAll.entries[i].modelName;
    if (gSelect.exactSearch ? text == name : std::strstr(name, text.c_str()) != nullptr) hit = i;
  }
  if (hit < 0) {
    ShowInfoMessage("%s not found", text.c_str());
    return;
  }
  // The hit is a position in gIndexAll and equals a row only in the view of all models, so that
  // view is opened first. The category must be set before the two fills, which both read it.
  if (!AllModels()) {
    gSelect.category = 0;
    SendDlgItemMessage(dialog, kCategoryList, LB_SETCURSEL, 0, 0);
    FillLibraryList(dialog);
    FillModelList(dialog);
  }
  gSelect.lastHit = hit;
  gSelect.modelName = gIndexAll.entries[hit].modelName;
  std::snprintf(gSelect.lastTyped, sizeof gSelect.lastTyped, "%s", gIndexAll.entries[hit].modelName);
  gSelect.currentRow = hit;
  SelectModelRow(dialog, hit);
  ShowSelectedModelInfo(dialog);
  EnableWindow(GetDlgItem(dialog, kFindNext), TRUE);
  // With the focus on OK, the Enter key accepts the model found.
  SetFocus(GetDlgItem(dialog, IDOK));
}

// Follows the typing: highlights the first row that begins with the text. Only the part before a
// comma or blank counts, so "bc547, npn" looks for "BC547".
void FindTypedModelName(HWND dialog) {
  std::string text = ItemText(dialog, kModelEdit, 31);
  text = Upper(text.substr(0, text.find_first_of(", ")));
  if (text.empty() || text == gSelect.lastTyped) return;
  std::snprintf(gSelect.lastTyped, sizeof gSelect.lastTyped, "%s", text.c_str());
  int count = static_cast<int>(SendDlgItemMessage(dialog, kModelList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char row[128] = "";
    if (SendDlgItemMessage(dialog, kModelList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof row))
      continue;
    SendDlgItemMessage(dialog, kModelList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
    if (std::strncmp(row, text.c_str(), text.size()) != 0) continue;
    // Selecting a row further down first scrolls the list, so the wanted row is not left at its
    // lower edge. For i = 30 of 100 rows, 35 is selected and then 30; with 34 rows 35 does not
    // exist and 33 is used.
    if (i > 20 && i < count - 3) SelectModelRow(dialog, i + 5 < count ? i + 5 : i + 3 < count ? i + 3 : i);
    SelectModelRow(dialog, i);
    return;
  }
  // After a miss on "BC999", deleting back to "BC99" or "BC9" shows no further message; a longer
  // or different text is reported again.
  if (text.size() < gSelect.lastMiss.size() && gSelect.lastMiss.find(text) != std::string::npos) return;
  ShowInfoMessage("Cannot find model %s", text.c_str());
  gSelect.lastMiss = text;
}

// Closes with 1 for OK or a double click and 0 for Cancel or closing the window. It does not check
// that a model was chosen; SelectPartFromModelDatabase does that by looking at gSelect.symbol.
INT_PTR ModelAllSelectDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
  switch (msg) {
    case WM_INITDIALOG: {
      InitSymbolPreview();
      gSelect.filling = true;
      SetDlgItemText(dialog, kModelEdit, gSelect.lastTyped);
      gSelect.filling = false;
      gSelect.libraryFile = gSelect.partNumber = gSelect.classText = gSelect.description = gSelect.deviceText =
          gSelect.symbolName = "";
      ShowInfoTexts(dialog);
      gSelect.selectionKind = 0;
      for (const TableEntry& e : gSelect.categories)
        SendDlgItemMessage(dialog, kCategoryList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
      SendDlgItemMessage(dialog, kCategoryList, LB_SETCURSEL, static_cast<WPARAM>(gSelect.category), 0);
      FillLibraryList(dialog);
      FillModelList(dialog);
      // The dialog opens in the view of all models, where rowCount equals gIndexAll.count, so this
      // test also bounds the accesses to gIndexAll below.
      if (gSelect.handOver >= 0 && gSelect.handOver < gSelect.rowCount) {
        gSelect.filling = true;
        SetDlgItemText(dialog, kModelEdit, gIndexAll.entries[gSelect.handOver].modelName);
        gSelect.filling = false;
        gSelect.modelName = gIndexAll.entries[gSelect.handOver].modelName;
        gSelect.currentRow = gSelect.handOver;
        SelectModelRow(dialog, gSelect.handOver);
        ShowSelectedModelInfo(dialog);
      }
      SetFocus(GetDlgItem(dialog, kModelEdit));
      // FALSE tells the dialog manager to leave the focus where it was just set.
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kCategoryList && code == LBN_SELCHANGE) {
        int row = static_cast<int>(SendDlgItemMessage(dialog, kCategoryList, LB_GETCURSEL, 0, 0));
        // Choosing the current category again would only fill the lists anew and lose the selected
        // library, so it is ignored.
        if (row >= 0 && row != gSelect.category && row < static_cast<int>(gSelect.categories.size())) {
          gSelect.category = row;
          FillLibraryList(dialog);
          FillModelList(dialog);
        }
      } else if (id == kLibraryList && code == LBN_SELCHANGE) {
        int row = static_cast<int>(SendDlgItemMessage(dialog, kLibraryList, LB_GETCURSEL, 0, 0));
        if (row >= 0 && row != gSelect.library && row < static_cast<int>(gSelect.libraries.size())) {
          gSelect.library = row;
          FillModelList(dialog);
        }
      } else if (id == kModelList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        int row = static_cast<int>(SendDlgItemMessage(dialog, kModelList, LB_GETCURSEL, 0, 0));
        if (row >= 0) {
          TakeModelRow(dialog, row);
          ShowSelectedModelInfo(dialog);
          if (code == LBN_DBLCLK) EndDialog(dialog, 1);
        }
      } else if (id == kModelEdit && code == EN_CHANGE && !gSelect.filling) {
        FindTypedModelName(dialog);
      } else if (id == kFind || id == kFindExact || id == kFindNext) {
        FindModelInDialog(dialog, id);
      } else if (id == IDOK) {
        EndDialog(dialog, 1);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      }
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(dialog, &paint);
      // BeginPaint and EndPaint mark the dialog as painted, or WM_PAINT would keep coming. The
      // preview is drawn after them, into the frame control.
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, kPreviewFrame), 0);
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Returns 1 only when the caller's symbol has been filled; every other way out gives 0, after a
// message in the cases reported below.
int SelectPartFromModelDatabase(HWND owner, SymbolRecord* symbol) {
  gSelect.symbol = nullptr;
  gSelect.currentRow = -1;
  gSelect.selectionKind = 0;
  // Both indexes are needed: the index of all models names libraries by their position in the main
  // index.
  int loaded = LoadIndexAll(gProgramFolder);
  if (loaded == 0 || loaded == -1) {
    ShowErrorMessage(0, loaded == 0 ? "Cannot load model libraries MXA index"
                                    : "Model database MXA index format version not supported");
    return 0;
  }
  int main = EnsureMainIndexLoaded(gProgramFolder);
  if (main == 0) {
    ShowErrorMessage(0, "Cannot open model library main index");
    return 0;
  }
  if (main < 0) {
    ShowErrorMessage(0, "Model database main index not supported format version %d", gMainIndex.version);
    return 0;
  }
  gSelect.categories.clear();
  gSelect.categories.push_back({"ALL MODELS", -1});
  // Level 0 items of the main index become categories, which keep their position so that
  // FillLibraryList can find the items below them.
  for (int i = 0; i < gMainIndex.count && gSelect.categories.size() < 256; ++i)
    if (gMainIndex.items[i].level == 0) gSelect.categories.push_back({gMainIndex.items[i].description, i});
  gSelect.category = 0;
  const std::string keptName = gSelect.lastTyped;
  gSelect.lastMiss.clear();

  // From here on the caller's symbol library is set aside, so each return below must first bring
  // it back. FindSymbolInLibrary searches the database's library for as long as the dialog runs.
  SetAsideSymbolLibrary();
  char path[600];
  std::snprintf(path, sizeof path, "%s%s", gProgramFolder, gIndexAll.symbolLibrary);
  SetSymbolLibraryPath(path, gIndexAll.symbolLibrary);
  if (!OpenSymbolLibrary()) {
    BringBackSymbolLibrary(1);
    return 0;
  }
  gSelect.handOver = ReadModelSelectionFile();
  INT_PTR ended = DialogBoxParam(nullptr, "MODEL_ALL_SELECT_DLG", owner, ModelAllSelectDialogProc, 0);
  ClearSymbolPreview();
  int result = 0;
  if (ended == 1 && gSelect.symbol) {
    // The shown symbol belongs to the open library's cache, so it is copied before
    // BringBackSymbolLibrary exchanges that library.
    CopySymbolRecord(gSelect.symbol, symbol);
    std::snprintf(symbol->value, sizeof symbol->value, "%s", gSelect.modelName.c_str());
    std::snprintf(symbol->description, sizeof symbol->description, "%s", gSelect.description.c_str());
    // The record owns its file texts: the copied one is released before a new duplicate takes its
    // place.
    FreeIfNotNull(symbol->symbolFile);
    symbol->symbolFile = DuplicateString(gSelect.libraryFile.c_str());
    symbol->linkKind = 2;
    char link[300] = "";
    // Kind 1 gives a link such as "BIPOLAR BC547". Kind 2 appends the model's position, as in
    // "BIPOLAR BC547   12", which tells apart models of one name in a library.
    if (gSelect.selectionKind == 1)
      std::snprintf(link, sizeof link, "%s %s", gSelect.libraryFile.c_str(), gSelect.modelName.c_str());
    else if (gSelect.selectionKind == 2 && AllModels())
      std::snprintf(link, sizeof link, "%s %s   %d", gSelect.libraryFile.c_str(), gSelect.modelName.c_str(), gSelect.shownModel);
    if (link[0]) {
      FreeIfNotNull(symbol->linkFile);
      symbol->linkFile = DuplicateString(link);
    }
    result = 1;
  } else if (ended == 1) {
    if (gSelect.partNumber.empty()) ShowInfoMessage("No model selected");
    else ShowInfoMessage("Cannot find part %s symbol", gSelect.partNumber.c_str());
  }
  gSelect.symbol = nullptr;
  BringBackSymbolLibrary(1);
  if (ended == -1) {
    // The dialog never opened, so the name from before the call is put back for the next attempt.
    std::snprintf(gSelect.lastTyped, sizeof gSelect.lastTyped, "%s", keptName.c_str());
    ShowDialogFailedMessage();
    return 0;
  }
  // Leaving without a choice and with an empty remembered name restores the earlier one, so the
  // next opening offers it again.
  if (ended != 1 && gSelect.lastTyped[0] == '\0') std::snprintf(gSelect.lastTyped, sizeof gSelect.lastTyped, "%s", keptName.c_str());
  return result;
}
