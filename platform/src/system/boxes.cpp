// Message boxes with the Windows button sets and return codes; answered from the test kit in
// scripted runs, shown by the window layer otherwise.
#include "system/boxes.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/testkit.h"

namespace plat::sys {

// Turns a box type into its list of buttons and gets one answer for it from one of three sources.
// Control first runs the optional start hook, then goes to the test kit in scripted runs, else to
// the on-screen hook, else to standard error with the default answer. Both hooks are plain globals
// that start null, so they must be set before the first box that needs them.
ScreenBox gScreenBox = nullptr;
void (*gScreenBoxStart)() = nullptr;

// Unknown types fall to the lone OK, so the list is never empty; DefaultBoxAnswer relies on that
// when it takes the first button.
std::vector<int> BoxButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

const char* BoxButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDTRYAGAIN: return "&Try Again";
    case IDCONTINUE: return "&Continue";
    default: return "";
  }
}

// The button a box gives when nobody answers: Cancel where the set has one, else its default.
int DefaultBoxAnswer(UINT type) {
  std::vector<int> buttons = BoxButtons(type);
  for (int b : buttons)
    if (b == IDCANCEL) return IDCANCEL;
  // The default-button bits sit at bit 8 and up, so the shift gives an index: MB_YESNO with
  // MB_DEFBUTTON2 (0x100) gives 1, hence IDNO. An index past the set falls back to the first
  // button.
  size_t def = (type & MB_DEFMASK) >> 8;
  return def < buttons.size() ? buttons[def] : buttons[0];
}

namespace {

const char* AnswerName(int id) {
  switch (id) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDABORT: return "IDABORT";
    case IDRETRY: return "IDRETRY";
    case IDIGNORE: return "IDIGNORE";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    case IDTRYAGAIN: return "IDTRYAGAIN";
    case IDCONTINUE: return "IDCONTINUE";
    default: return "0";
  }
}

}  // namespace
}  // namespace plat::sys

using namespace plat::sys;

int MessageBoxWithButtonTexts(HWND owner, LPCSTR text, LPCSTR caption, UINT type, const LPCSTR* buttonTexts, int count) {
  if (gScreenBoxStart != nullptr) gScreenBoxStart();
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";
  std::vector<int> buttons = BoxButtons(type);
  std::vector<std::string> labels;
  // Labels may be fewer than buttons: MB_YESNOCANCEL with count 2 yields two. A null entry takes
  // the usual text, keeping positions aligned.
  for (int i = 0; buttonTexts != nullptr && i < count && i < static_cast<int>(buttons.size()); ++i)
    labels.emplace_back(buttonTexts[i] != nullptr ? buttonTexts[i] : BoxButtonText(buttons[static_cast<size_t>(i)]));
  if (plat::testkit::IsScripted()) {
    std::optional<int> answer = plat::testkit::AnswerBox(c, t, type, labels);
    // A scripted answer counts only if the box has that button; otherwise the default stands in
    // and the record is flagged.
    bool valid = answer && std::find(buttons.begin(), buttons.end(), *answer) != buttons.end();
    int result = valid ? *answer : DefaultBoxAnswer(type);
    plat::testkit::RecordBox(c, t, AnswerName(result), !valid);
    return result;
  }
  if (gScreenBox != nullptr) return gScreenBox(owner, c, t, type, buttons, labels);
  std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
  return DefaultBoxAnswer(type);
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxWithButtonTexts(owner, text, caption, type, nullptr, 0);
}
