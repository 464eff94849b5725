// The message box on screen, for the box entry of the system side (system/boxes.cpp).
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <vector>
#include "gui/gui_internal.h"
#include "system/boxes.h"

namespace plat::gui {

// The width a title bar takes besides its caption: the window's icon, its three buttons, margins.
constexpr int kTitleBarRoom = 120;

namespace {
// A box answered by a button's letter (with or without Alt) closes at once: Qt's button would show
// itself pressed for a tenth of a second first, and take the keys typed meanwhile, which belong to
// the window the box goes back to.
class LetterAnswer : public QObject {
 public:
  LetterAnswer(QMessageBox* box, std::vector<QPushButton*> buttons) : QObject(box), buttons_(std::move(buttons)) {
    box->installEventFilter(this);
    for (QPushButton* b : buttons_) b->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier)) != 0) return false;
    for (QPushButton* b : buttons_) {
      const QKeySequence letter = QKeySequence::mnemonic(b->text());
      if (letter.isEmpty() || letter[0].key() != key->key()) continue;
      event->accept();
      if (type == QEvent::KeyPress && b->isEnabled()) b->click();
      return true;
    }
    return false;
  }

 private:
  std::vector<QPushButton*> buttons_;
};
}  // namespace

int ShowBoxOnScreen(HWND owner, const std::string& c, const std::string& t, UINT type, const std::vector<int>& buttons,
                    const std::vector<std::string>& labels) {
  using plat::sys::BoxButtonText;
  using plat::sys::DefaultBoxAnswer;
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
    const std::string label = i < labels.size() ? labels[i] : BoxButtonText(id);
    made.emplace_back(box.addButton(ToQ(label), role), id);
  }
  size_t def = (type & MB_DEFMASK) >> 8;
  box.setDefaultButton(made[def < made.size() ? def : 0].first);
  // Esc answers Cancel, or the only button of a one-button box; other boxes ignore it.
  if (made.size() == 1) box.setEscapeButton(made[0].first);
  for (auto& m : made)
    if (m.second == IDCANCEL) box.setEscapeButton(m.first);
  // A window manager cuts a title longer than its window ("Confir...ave As"), and a box of a few
  // words is narrower than most captions: the box is made as wide as its caption in the title
  // bar's bold type, with room for the bar's icon and buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont bold = box.font();
    bold.setBold(true);
    // (The box itself stays within the screen, where the window manager shortens the caption.)
    const int wanted = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  std::vector<QPushButton*> pushButtons;
  for (auto& m : made) pushButtons.push_back(m.first);
  new LetterAnswer(&box, pushButtons);
  // Keys typed before the box appeared never answer it.
  KeepKeysTypedBefore(&box);
  ForeignLoopPump pump;
  box.exec();
  for (auto& m : made)
    if (box.clickedButton() == m.first) return m.second;
  return DefaultBoxAnswer(type);
}

}  // namespace plat::gui
