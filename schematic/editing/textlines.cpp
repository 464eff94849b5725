// Netlist lines from the sheet's texts and text boxes.
#include "editing/textlines.h"

#include <cstring>
#include <string>

#include "editing/objects.h"
#include "editing/view.h"
#include "netlist/blocks.h"

namespace {

// The one cursor every walk over a box's lines shares.
struct LineCursor {
  // Borrowed from the box: its text must stay allocated and unchanged until the walk ends.
  const char* text = nullptr;
  size_t position = 0;
  size_t length = 0;
} gLineCursor;

}  // namespace

// A continued walk ignores text and goes on with the box it was started on, so two walks cannot be
// interleaved. For "a\n\nb" the calls return 1, 0, 1 and -1; a line feed at the very end adds no
// empty line.
int NextTextObjectLine(const TextObject* text, int continueWalk, char* buffer, size_t size) {
  if (buffer && size) buffer[0] = 0;
  if (!continueWalk) {
    gLineCursor.text = text ? text->boxText : nullptr;
    gLineCursor.position = 0;
    gLineCursor.length = gLineCursor.text ? std::strlen(gLineCursor.text) : 0;
  }
  LineCursor& c = gLineCursor;
  if (!c.text || c.length == 0 || c.position >= c.length) return -1;
  const char* start = c.text + c.position;
  const char* end = static_cast<const char*>(std::memchr(start, '\n', c.length - c.position));
  const size_t n = end ? static_cast<size_t>(end - start) : c.length - c.position;
  c.position += n + (end ? 1 : 0);
  if (buffer && size) {
    // The cursor has already passed the whole line, so what does not fit is dropped and never
    // comes back as a line of its own.
    const size_t kept = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, start, kept);
    buffer[kept] = 0;
    return static_cast<int>(kept);
  }
  return static_cast<int>(n);
}

int ClassifyRozadAine(const char* line) {
  if (!line) return 0;
  while (*line == ' ') line++;
  switch (*line) {
    case '*':
    case '#': return 1;
    case '+': return 2;
    case '.': return 3;
    default: return 0;
  }
}

// The highest class among the lines wins: a box with a comment and a "." command gives 3. Option 1
// gives at least 1, and option 2 always 0.
int ClassifyTextObjectLines(const TextObject* text) {
  if (!text || !text->boxText || text->netlistOption == 2) return 0;
  int result = text->netlistOption == 1 ? 1 : 0;
  std::string line(TEXT_LINE_SIZE, '\0');
  int n = NextTextObjectLine(text, 0, line.data(), line.size());
  for (int count = 0; n >= 0 && count < MAX_TEXT_BOX_LINES; count++) {
    if (n > 0) {
      const int c = ClassifyRozadAine(line.c_str());
      if (c > result) result = c;
    }
    n = NextTextObjectLine(text, 1, line.data(), line.size());
  }
  return result;
}

// Option 1 writes the box verbatim; otherwise lines of class 0 are left out.
void WriteTextBoxRozadAines(FILE* stream, const TextObject* text) {
  if (!stream || !text || !text->boxText || text->netlistOption == 2) return;
  if (text->netlistOption == 1) {
    fprintf(stream, "\n%s\n", text->boxText);
    return;
  }
  fputc('\n', stream);
  std::string line(TEXT_LINE_SIZE, '\0');
  int n = NextTextObjectLine(text, 0, line.data(), line.size());
  for (int count = 0; n >= 0 && count < MAX_TEXT_BOX_LINES; count++) {
    if (n > 0 && ClassifyRozadAine(line.c_str()) != 0) fprintf(stream, "%s\n", line.c_str());
    n = NextTextObjectLine(text, 1, line.data(), line.size());
  }
}

// The selected marks serve as the work list, so the texts' selection is lost. Marked texts are
// picked by smallest y, list order deciding ties.
void WriteTextRozadAines(FILE* stream, int* commandFlag) {
  for (TextObject* t = gTextList.head; t; t = t->next) t->selected = 0;
  int marked = 0;
  for (TextObject* t = gTextList.head; t; t = t->next) {
    if (t->netlistOption == 2 || t->owner != gCurrentBlock || t->disabled) continue;
    const int c = t->box ? ClassifyTextObjectLines(t) : (t->text[0] ? ClassifyRozadAine(t->text) : 0);
    const bool always = !t->box && t->netlistOption == 1;
    if ((always && (c == 0 || c == 1 || c == 3)) || c == 1 || c == 3) {
      t->selected = 1;
      marked++;
    }
    // Set here but never cleared, so the caller must start it at 0.
    if (c == 3 && commandFlag) *commandFlag = 1;
  }
  while (marked > 0 && stream) {
    TextObject* best = nullptr;
    for (TextObject* t = gTextList.head; t; t = t->next)
      if (t->selected && t->y < gSheetExtents.height + 1 && (!best || t->y < best->y)) best = t;
    // Marked texts below the sheet's height are never picked; without this exit they would keep
    // the loop running.
    if (!best) break;
    best->selected = 0;
    marked--;
    if (best->box)
      WriteTextBoxRozadAines(stream, best);
    else
      fprintf(stream, "%s\n", best->text);
  }
  for (TextObject* t = gTextList.head; t; t = t->next) t->selected = 0;
}
