// Message boxes without the window layer: the buttons of a box type, the scripted answers, and the
// place where the window layer, when a program links it, puts the box on screen.
#pragma once
#include <string>
#include <vector>

#include "platform/winuser.h"

namespace plat::sys {

// The buttons of a box type, in the order they stand, and the answer of a box nobody answers.
std::vector<int> BoxButtons(UINT type);
int DefaultBoxAnswer(UINT type);
// The usual text of a button.
const char* BoxButtonText(int id);

// Shows a box on screen and returns the button clicked. Left empty in a program without windows
// (the simulator bridge links none, which spares its start the loading of the window libraries):
// its boxes go to standard error and take their default answer.
using ScreenBox = int (*)(HWND owner, const std::string& caption, const std::string& text, UINT type,
                          const std::vector<int>& buttons, const std::vector<std::string>& labels);
extern ScreenBox gScreenBox;
// Started before any box is answered, scripted or not, when the window layer is linked.
extern void (*gScreenBoxStart)();

}  // namespace plat::sys
