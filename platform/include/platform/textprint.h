// Printing plain text that lives outside a text view's buffer, laid out as the text view prints.
#pragma once
#include <string>
#include <vector>

#include "platform/wingdi.h"
#include "platform/wintypes.h"

// Prints lines of plain text as the text view prints its buffer: in the font given (its screen
// height scaled to the printer), long lines wrapped at the page's width, inside margins (twips),
// on the printer the user chooses (the default one with direct; a PDF file where there is none).
// False when nothing was printed; a failure is said in a box, a Cancel is not.
bool PrintTextLines(HWND owner, const std::string& title, const std::vector<std::string>& lines, const LOGFONT& font,
                    const RECT& margins, bool direct = false);
