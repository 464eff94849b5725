// Message boxes with the Windows button sets, icons and return codes; answered from the test kit
// in scripted runs.
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>
#include "gui/gui_internal.h"
#include "platform/testkit.h"

namespace plat::gui {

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

namespace {
const char* ButtonText(int id) {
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
}  // namespace

// The button a box gives when nobody answers: Cancel where the set has one, else its default.
int DefaultBoxAnswer(UINT type) {
  std::vector<int> buttons = BoxButtons(type);
  for (int b : buttons)
    if (b == IDCANCEL) return IDCANCEL;
  size_t def = (type & MB_DEFMASK) >> 8;
  return def < buttons.size() ? buttons[def] : buttons[0];
}

}  // namespace plat::gui

using namespace plat::gui;

int MessageBoxWithButtonTexts(HWND owner, LPCSTR text, LPCSTR caption, UINT type, const LPCSTR* buttonTexts, int count) {
  EnsureApplication();
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";
  std::vector<int> buttons = BoxButtons(type);
  std::vector<std::string> labels;
  for (int i = 0; buttonTexts != nullptr && i < count && i < static_cast<int>(buttons.size()); ++i)
    labels.emplace_back(buttonTexts[i] != nullptr ? buttonTexts[i] : ButtonText(buttons[static_cast<size_t>(i)]));
  if (plat::testkit::IsScripted()) {
    std::optional<int> answer = plat::testkit::AnswerBox(c, t, type, labels);
    bool valid = answer && std::find(buttons.begin(), buttons.end(), *answer) != buttons.end();
    int result = valid ? *answer : DefaultBoxAnswer(type);
    plat::testkit::RecordBox(c, t, AnswerName(result), !valid);
    return result;
  }
  QWidget* parent = IsLive(owner) && owner->frame ? owner->frame->window() : nullptr;
  QMessageBox box(parent);
  box.setWindowTitle(ToQ(c));
  box.setText(ToQ(t));
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::vector<std::pair<QPushButton*, int>> made;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const int id = buttons[i];
    QMessageBox::ButtonRole role = id == IDCANCEL ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    const std::string label = i < labels.size() ? labels[i] : ButtonText(id);
    made.emplace_back(box.addButton(ToQ(label), role), id);
  }
  size_t def = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(made[def < made.size() ? def : 0].first);
  // Esc answers Cancel, or the only button of a one-button box; other boxes ignore it.
  if (made.size() == 1) box.setEscapeButton(made[0].first);
  for (auto& m : made)
    if (m.second == IDCANCEL) box.setEscapeButton(m.first);
  ForeignLoopPump pump;
  box.exec();
  for (auto& m : made)
    if (box.clickedButton() == m.first) return m.second;
  return DefaultBoxAnswer(type);
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxWithButtonTexts(owner, text, caption, type, nullptr, 0);
}
