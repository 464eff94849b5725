// The window layer's side of a frame's help mode: the help cursor over the whole program and the
// next click taken from the windows (Qt-free, for the framework).
#pragma once
#include <functional>

#include "platform/winuser.h"

namespace plat::gui {

// Starts taking the pointer's presses and Escape from every window of the program. A left press on
// one of its windows goes to onClick (the window under the pointer, the point in screen
// coordinates) instead of to the window; another button, or Escape, goes to onCancel. Presses on the
// menu bar and on open menus reach them as usual, so that a menu item can be chosen. Either handler
// is called after the mode has ended. A second call replaces the first.
void BeginHelpMode(std::function<void(HWND, POINT)> onClick, std::function<void()> onCancel);
// Ends the mode (nothing is called); the pointer is restored.
void EndHelpMode();
bool InHelpMode();

}  // namespace plat::gui
