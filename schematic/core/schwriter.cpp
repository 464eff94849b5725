// Writer of the tagged-text schematic file. Each page is made current in turn and written from
// the live lists; the user's page is current again afterwards.
#include "core/schwriter.h"
#include "core/schreader.h"

#include <cerrno>
#include <cstring>

#include "core/consistency.h"
#include "core/context.h"
#include "core/filelinks_data.h"
#include "core/help.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "core/tagfile.h"
#include "core/titleblock.h"
#include "core/widetext.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/simblock.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"
#include "probe/probe.h"

namespace {

// Goes out on the FORMAT line of the file header, separately from the program version on the line
// before it.
constexpr int FILE_FORMAT_NUMBER = 90;

// The value becomes text in a local buffer first, so the form and precision of the number are
// decided by FormatFloat and not by a printf conversion here.
void PutFloatLine(const char* tag, float value) {
  char number[64];
  FormatFloat(number, sizeof number, value);
  PutLine("<%s fvalue=%s>", tag, number);
}

// Twin of PutFloatLine for double values. The tag line has the same fvalue form, so the line
// itself does not show which width the number had in memory.
void PutDoubleLine(const char* tag, double value) {
  char number[64];
  FormatDouble(number, sizeof number, value);
  PutLine("<%s fvalue=%s>", tag, number);
}

// A wide text is written in hexadecimal when any unit is outside the 8-bit range; surrogate pairs
// included, so that characters of every plane survive a save.
bool NeedsHexStorage(const WideChar* text) {
  // A missing text counts as narrow, which sends callers to their 8-bit branch.
  if (text == nullptr) return false;
  for (size_t i = 0; text[i] != 0; i++)
    if (text[i] >= 256) return true;
  return false;
}

// Lines of a text separated by line feeds, each written raw (8-bit) or in hexadecimal (wide).
void PutTextLines(const char* narrow, const WideChar* wide, bool hex) {
  // Shared static buffer, used only by the hexadecimal branch. The function is therefore not
  // reentrant, and each line must be handed to PutLine before the next one is built.
  static char line[TAG_LINE_SIZE];
  if (hex) {
    const size_t length = WideLength(wide);
    size_t start = 0;
    // Each pass writes one line, found from start up to the next line feed or the end. The text
    // "AB", line feed, "C" gives 00410042 and then 0043. An empty text still gives one empty line.
    for (;;) {
      size_t end = start;
      while (end < length && wide[end] != '\n') end++;
      size_t out = 0;
      // Each unit takes four digits, and the bound keeps room for those four and the closing zero,
      // so a line too long for the buffer is cut at a whole unit.
      for (size_t i = start; i < end && out + 5 < sizeof line; i++) {
        std::snprintf(line + out, sizeof line - out, "%04X", static_cast<unsigned>(wide[i]));
        out += 4;
      }
      line[out] = '\0';
      // The line is passed as an argument and not as the format, so that a percent sign in a text
      // can never be taken for a conversion.
      PutLine("%s", line);
      // The test comes after the write, so a text ending in a line feed yields a final empty line
      // and the number of line feeds is kept.
      if (end >= length) break;
      start = end + 1;
    }
    return;
  }
  // A null narrow text is treated as empty and produces one empty line.
  const char* start = narrow != nullptr ? narrow : "";
  for (;;) {
    const char* end = std::strchr(start, '\n');
    const size_t n = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
    // The precision limits the output to the current piece, so the text is neither copied nor
    // changed, and narrow lines are not bound by the size of the static buffer.
    PutLine("%.*s", static_cast<int>(n), start);
    if (end == nullptr) break;
    start = end + 1;
  }
}

// Gives the block's place in its page's list as WriteSheet last numbered it, or -1 for no block.
int BlockIndex(const CircuitBlock* block) { return block != nullptr ? block->index : -1; }

// Objects outside any block get no SCKT line at all. The number is right only after WriteSheet has
// numbered the block list, so this must not run earlier. An object in the third block of the page
// gets the value 2.
void PutOwner(const CircuitBlock* owner) {
  if (owner != nullptr) PutLine("<SCKT value=%d>", BlockIndex(owner));
}

// ---- sheet entries ----

void WriteSymbolDefinition(const SymbolDefinition* definition) {
  // Fields at their usual value are left out throughout, so a reader has to start from the same
  // defaults: zero or empty for most, but 1 for showPinName.
  PutLine("<SYMBOLDEF>");
  PutTextLine("NAME", definition->name);
  if (definition->description[0] != '\0') PutTextLine("DESCR", definition->description);
  if (definition->value[0] != '\0') PutTextLine("VALUE", definition->value);
  if (definition->package[0] != '\0') PutTextLine("PACKAGE", definition->package);
  if (definition->standardSymbol[0] != '\0') PutTextLine("STDSYM", definition->standardSymbol);
  if (definition->mode != 0) PutLine("<MODE value=%d>", definition->mode);
  if (definition->shape != 0) PutLine("<SHAPE value=%d>", definition->shape);
  if (definition->showPinName != 1) PutLine("<SHOWPINNAME value=%d>", definition->showPinName);
  if (definition->showPinOrder != 0) PutLine("<SHOWPINORDER value=%d>", definition->showPinOrder);
  PutLine("<MAXPINS value=%d>", definition->maxPins);
  // Without a pin array the count is written as 0 whatever pinCount says, which matches the loop
  // below writing no pins.
  PutLine("<NPINS value=%d>", definition->pins != nullptr ? definition->pinCount : 0);
  if (definition->userPinSet != 0) PutLine("<USERPINSET value=%d>", definition->userPinSet);
  if (definition->fillColor != 0) PutLine("<FILLCOLOR value=%d>", definition->fillColor);
  for (int i = 0; definition->pins != nullptr && i < definition->pinCount; i++) {
    const SymbolDefinitionPin& pin = definition->pins[i];
    PutLine("<SYMPIN>");
    if (pin.name[0] != '\0') PutWordLine("NAME", pin.name);
    if (pin.type != 0) PutLine("<TYPE value=%d>", pin.type);
    if (pin.side != 0) PutLine("<SIDE value=%d>", pin.side);
    // The position is written even when it is 0, unlike type and side, so every pin entry has at
    // least this line.
    PutLine("<POS value=%d>", pin.pos);
    PutLine("</SYMPIN>");
  }
  PutLine("</SYMBOLDEF>");
}

// Takes the index from the record as it stands, so the whole block list must have been numbered
// first. Optional fields appear only when they differ from the default, which is 1 for firstNode
// and 0 for the other numbers.
void WriteSubcircuit(const CircuitBlock* block) {
  PutLine("<SUBCKT>");
  PutLine("<INDEX value=%d>", block->index);
  if (block->description != nullptr && block->description[0] != '\0') PutTextLine("DESCR", block->description);
  if (block->name[0] != '\0') PutWordLine("NAME", block->name);
  PutLine("<REGION value4=%d,%d,%d,%d>", block->area[0], block->area[1], block->area[2], block->area[3]);
  if (block->border != 0) PutLine("<BORDER value=%d>", block->border);
  if (block->firstNode != 1) PutLine("<NODE1ST value=%d>", block->firstNode);
  if (block->nodeCapacity != 0) PutLine("<MAXNODE value=%d>", block->nodeCapacity);
  if (block->nodeCount != 0) PutLine("<NODECOUNT value=%d>", block->nodeCount);
  if (block->autoSymbol != 0) PutLine("<AUTOSYM value=%d>", block->autoSymbol);
  // Only the exact value 1 counts as disabled; any other value leaves no line. The object writers
  // below that have this flag test it the same way.
  if (block->disabled == 1) PutLine("<DISABLE value=%d>", 1);
  // The named parameters are counted first because the NPAR line comes before them. With three
  // parameters of which the second has no name, NPAR is 2 and two SUBPAR entries follow.
  int named = 0;
  for (int i = 0; block->parameters != nullptr && i < block->parameterCount; i++)
    if (block->parameters[i].name[0] != '\0') named++;
  if (named > 0) {
    PutLine("<NPAR value=%d>", named);
    // No null test is needed here, since a count above zero is possible only when the parameter
    // array exists.
    for (int i = 0; i < block->parameterCount; i++) {
      const SubcircuitParameter& parameter = block->parameters[i];
      if (parameter.name[0] == '\0') continue;
      PutLine("<SUBPAR>");
      PutWordLine("NAME", parameter.name);
      PutFloatLine("VALUE", parameter.value);
      if (parameter.description != nullptr && parameter.description[0] != '\0')
        PutTextLine("DESCR", parameter.description);
      PutLine("</SUBPAR>");
    }
  }
  if (block->symbolDefinition != nullptr) WriteSymbolDefinition(block->symbolDefinition);
  if (block->blockSymbol != nullptr) PutLine("<SYMIDX value=%d>", block->blockSymbol->index);
  PutLine("</SUBCKT>");
}

// The index written here is what wires and part pins use to refer to the label, so it must come
// from the numbering pass in WriteSheet made just before the blocks of objects.
void WriteLabel(const NodeLabel* label) {
  PutLine("<LABEL>");
  PutLine("<INDEX value=%d>", label->index);
  PutWordLine("NAME", label->name);
  if (label->length != 0) PutLine("<LENGTH value=%d>", label->length);
  if (label->global != 0) PutLine("<GLOBAL value=%d>", label->global);
  // A colour equal to the current default is not written. Such a label carries no colour of its
  // own in the file; parts, wires, dots, texts and graphics follow the same rule.
  if (label->color != gDefaultColors.label) PutLine("<COLOR value=%d>", label->color);
  if (label->disabled == 1) PutLine("<DISABLE value=%d>", 1);
  PutLine("<POS value2=%d,%d>", label->x, label->y);
  PutOwner(label->owner);
  PutLine("</LABEL>");
}

// Refers to other records by number only: symbol, file link, pin labels and owner block. All four
// must be numbered before this runs; WriteSchematicText does the first two and WriteSheet the last
// two.
void WritePart(const PartRecord* part) {
  PutLine("<PART>");
  if (part->symbolName[0] != '\0') PutTextLine("SYMNAME", part->symbolName);
  if (part->reference[0] != '\0') PutWordLine("REF", part->reference);
  if (part->value[0] != '\0') PutTextLine("VALUE", part->value);
  if (part->elementType[0] != '\0') PutWordLine("ETYPE", part->elementType);
  for (int i = 0; i < 4; i++) {
    // Empty texts are skipped, but the PAR line carries the slot number, so a text in slot 3 stays
    // in slot 3 when slots 0 to 2 are empty.
    if (part->parameterText[i] == nullptr || part->parameterText[i][0] == '\0') continue;
    PutLine("<PAR value2=%d %d>", i, part->parameterShown[i]);
    PutLine("<TEXTLINE>");
    PutLine("%s", part->parameterText[i]);
    PutLine("</TEXTLINE>");
  }
  PutLine("<REGION value4=%d,%d,%d,%d>", part->region[0], part->region[1], part->region[2], part->region[3]);
  PutLine("<POS value2=%d,%d>", part->position[0], part->position[1]);
  // Clamps the count to 0 to 8 before it is used as a loop bound on rotationSteps, so a stray
  // count of -1 writes nothing and 12 writes eight steps.
  const int steps = part->rotationCount < 0 ? 0 : (part->rotationCount > 8 ? 8 : part->rotationCount);
  if (steps != 0) {
    PutLine("<NROT value=%d>", steps);
    for (int i = 0; i < steps; i++) PutLine("<XFM value2=%d,%d>", i, part->rotationSteps[i]);
  }
  if (part->alternateView != 0) PutLine("<RVIEW value=%d>", part->alternateView);
  if (part->color != gDefaultColors.part) PutLine("<COLOR value=%d>", part->color);
  if (part->scale != 1.0f) PutFloatLine("SCALE", part->scale);
  if (part->syntax != nullptr) PutTextLine("SYNTAX", part->syntax);
  if (part->package != nullptr) PutTextLine("PACKAGE", part->package);
  if (part->disabled == 1) PutLine("<DISABLE value=%d>", 1);
  if (part->options != nullptr) {
    // This is the size of the option array, not the number of entries that follow. With three
    // options and only the last one set, NOPTS is 3 and a single entry numbered 2 is written.
    PutLine("<NOPTS value=%d>", part->optionCount);
    for (int i = 0; i < part->optionCount; i++) {
      const PartOption& option = part->options[i];
      // An option is blank only when both numbers are zero and there is no name; a null name alone
      // does not drop it.
      if (option.ival == 0 && option.dval == 0.0 && option.name == nullptr) continue;
      PutLine("<OPTION value=%d>", i);
      PutLine("<IVAL value=%d>", option.ival);
      PutDoubleLine("DVAL", option.dval);
      if (option.name != nullptr) PutTextLine("NAME", option.name);
      PutLine("</OPTION>");
    }
  }
  if (part->symbol != nullptr) PutLine("<SYMBOL value=%d>", part->symbol->index);
  // The pin array has no count of its own and is walked by the symbol's pinCount, so pins can be
  // written only when a symbol is present.
  if (part->symbol != nullptr && part->pins != nullptr) {
    PutLine("<NPIN value=%d>", part->symbol->pinCount);
    for (int i = 0; i < part->symbol->pinCount; i++) {
      // Unconnected pins are left out; the number on the PARTPIN line tells which pin each label
      // belongs to.
      if (part->pins[i].label == nullptr) continue;
      PutLine("<PARTPIN value=%d>", i);
      PutLine("<LABELIDX value=%d>", part->pins[i].label->index);
      PutLine("</PARTPIN>");
    }
  }
  if (part->modelLink != nullptr) PutLine("<MODEL value=%d>", part->modelLink->index);
  PutOwner(part->owner);
  PutLine("</PART>");
}

// Stores both end points and also dx and dy as they are held in the record, without recomputing
// one from the other. Code that changes a wire must keep them in step before a save.
void WriteWire(const WireSegment* wire) {
  PutLine("<WIRE>");
  PutLine("<DIR value=%d>", wire->direction);
  PutLine("<POS value2=%d,%d>", wire->x1, wire->y1);
  PutLine("<END value2=%d,%d>", wire->x2, wire->y2);
  PutLine("<LENGTH value2=%d,%d>", wire->dx, wire->dy);
  if (wire->color != gDefaultColors.wire) PutLine("<COLOR value=%d>", wire->color);
  if (wire->rubberBand != 0) PutLine("<RBAND value=%d>", wire->rubberBand);
  if (wire->node != 0) PutLine("<NODE value=%d>", wire->node);
  if (wire->disabled == 1) PutLine("<DISABLE value=%d>", 1);
  if (wire->label != nullptr) PutLine("<LABEL value=%d>", wire->label->index);
  PutOwner(wire->owner);
  PutLine("</WIRE>");
}

void WriteDot(const JunctionDot* dot) {
  PutLine("<DOT>");
  PutLine("<POS value2=%d,%d>", dot->x, dot->y);
  PutLine("<AREA value4=%d,%d,%d,%d>", dot->area[0], dot->area[1], dot->area[2], dot->area[3]);
  if (dot->color != gDefaultColors.junction) PutLine("<COLOR value=%d>", dot->color);
  if (dot->rubberBand != 0) PutLine("<RBAND value=%d>", dot->rubberBand);
  if (dot->disabled == 1) PutLine("<DISABLE value=%d>", 1);
  PutOwner(dot->owner);
  PutLine("</DOT>");
}

// Writes up to two texts, a single line and a box text, and picks the storage of each on its own,
// so one may be hexadecimal while the other is raw.
void WriteText(const TextObject* text) {
  PutLine("<TEXT>");
  PutLine("<POS value2=%d,%d>", text->x, text->y);
  PutLine("<AREA value4=%d,%d,%d,%d>", text->area[0], text->area[1], text->area[2], text->area[3]);
  if (text->color != gDefaultColors.text) PutLine("<COLOR value=%d>", text->color);
  if (text->box != 0) PutLine("<BOX value=%d>", text->box);
  if (text->border != 0) PutLine("<BORDER value=%d>", text->border);
  if (text->background != 0) PutLine("<BACKCOLOR value=%d>", text->background);
  if (text->netlistOption != 0) PutLine("<TYPE value=%d>", text->netlistOption);
  if (text->direction != 0) PutLine("<DIR value=%d>", text->direction);
  if (text->font != 0) PutLine("<FONT value=%d>", text->font);
  if (text->fontSize != 0) PutLine("<FONTSIZE value=%d>", text->fontSize);
  // Compared with the same float literal that stands for the default, so the test is exact and a
  // size that differs in the last bit is still written.
  if (text->sizeFactor != 1.35f) PutFloatLine("SIZE", text->sizeFactor);
  if (text->disabled == 1) PutLine("<DISABLE value=%d>", 1);
  // The wide text decides both whether there is a line and how it is stored, while the raw branch
  // prints the narrow copy. The two copies must therefore agree whenever the text is edited.
  if (text->wideText[0] != 0) {
    if (NeedsHexStorage(text->wideText)) {
      PutLine("<WTEXTLINE>");
      PutTextLines(nullptr, text->wideText, true);
      PutLine("</WTEXTLINE>");
    } else {
      PutLine("<TEXTLINE>");
      PutLine("%s", text->text);
      PutLine("</TEXTLINE>");
    }
  }
  if (text->boxText != nullptr) {
    if (NeedsHexStorage(text->wideBoxText)) {
      PutLine("<WTEXTBOX>");
      PutTextLines(nullptr, text->wideBoxText, true);
      PutLine("</WTEXTBOX>");
    } else {
      PutLine("<TEXTBOX>");
      // The box text goes through PutTextLines because it may hold several lines, each of which
      // becomes a line of the file.
      PutTextLines(text->boxText, nullptr, false);
      PutLine("</TEXTBOX>");
    }
  }
  PutOwner(text->owner);
  PutLine("</TEXT>");
}

// Presents a shape as 16 integers for the IPAR lines: 0 to 7 are the parameters, 8 the bits of
// fpar, 9 and 10 the position, 11 to 14 the area and 15 the pen width. Index 13, for example,
// gives area[2].
int GraphicWord(const GraphicShape* shape, int i) {
  if (i < 8) return shape->parameters[i];
  if (i == 8) {
    int bits = 0;
    // Copies the bit pattern instead of converting the value, so 1.0 gives 1065353216 and not 1.
    // Using memcpy avoids reading a float through an int pointer, which the language does not
    // allow.
    std::memcpy(&bits, &shape->fpar, sizeof bits);
    return bits;
  }
  if (i == 9) return shape->x;
  if (i == 10) return shape->y;
  if (i <= 14) return shape->area[i - 11];
  return shape->penWidth;
}

// Writes every number, zeros included, so a font entry does not depend on any default in the
// reader.
void WriteLogFont(const LogFontRecord& font) {
  PutTextLine("LOGFONT", font.faceName);
  PutLine("<HEIGHT value=%d>", font.height);
  PutLine("<WIDTH value=%d>", font.width);
  PutLine("<ESCAPEMENT value=%d>", font.escapement);
  PutLine("<ORIENTATION value=%d>", font.orientation);
  PutLine("<WEIGHT value=%d>", font.weight);
  PutLine("<ITALIC value=%d>", font.italic);
  PutLine("<UNDERLINE value=%d>", font.underline);
  PutLine("<STRIKEOUT value=%d>", font.strikeOut);
  PutLine("<CHARSET value=%d>", font.charSet);
  PutLine("<OUTPRECISION value=%d>", font.outPrecision);
  PutLine("<CLIPPRECISION value=%d>", font.clipPrecision);
  PutLine("<QUALITY value=%d>", font.quality);
  PutLine("<PITCHANDFAMILY value=%d>", font.pitchAndFamily);
  PutLine("</LOGFONT>");
}

void WriteGraphic(const GraphicShape* shape) {
  PutLine("<GRAPHICS>");
  PutLine("<POS value2=%d,%d>", shape->x, shape->y);
  PutLine("<AREA value4=%d,%d,%d,%d>", shape->area[0], shape->area[1], shape->area[2], shape->area[3]);
  if (shape->color != gDefaultColors.graphics) PutLine("<COLOR value=%d>", shape->color);
  if (shape->type != 0) PutLine("<TYPE value=%d>", shape->type);
  if (shape->option != 0) PutLine("<OPT value=%d>", shape->option);
  if (shape->penWidth != 1) PutLine("<PENW value=%d>", shape->penWidth);
  if (shape->penStyle != 0) PutLine("<PENS value=%d>", shape->penStyle);
  if (shape->fill != 0) PutLine("<FILL value=%d>", shape->fill);
  if (shape->fpar != 0.0f) PutFloatLine("FPAR", shape->fpar);
  // Position, area, pen width and fpar thus appear twice, once under their own tags and once here.
  // Zero words are skipped, and the index on each line keeps the others in their places.
  for (int i = 0; i < 16; i++) {
    const int word = GraphicWord(shape, i);
    if (word != 0) PutLine("<IPAR value2=%d,%d>", i, word);
  }
  if (shape->text != nullptr) {
    PutLine("<GRAPHICTEXT>");
    if (shape->textLength != 0) PutLine("<LEN value=%d>", shape->textLength);
    if (shape->justification != 0) PutLine("<JUST value=%d>", shape->justification);
    if (shape->textColour != 0) PutLine("<COLOR value=%d>", shape->textColour);
    if (shape->border != 1) PutLine("<BORDER value=%d>", shape->border);
    if (shape->textSize != 1.2f) PutFloatLine("SIZE", shape->textSize);
    if (shape->customFont != 0) PutLine("<FONT value=%d>", shape->customFont);
    // The font record is written only for a shape that uses a custom font and names a face; a
    // record left over from an earlier choice stays out of the file.
    if (shape->customFont != 0 && shape->logFont.faceName[0] != '\0') WriteLogFont(shape->logFont);
    // The same test as for texts. The wide copy selects the form, and the raw form then writes the
    // narrow copy.
    if (NeedsHexStorage(shape->wideText)) {
      PutLine("<WTEXTBLOCK>");
      PutTextLines(nullptr, shape->wideText, true);
      PutLine("</WTEXTBLOCK>");
    } else {
      PutLine("<TEXTBLOCK>");
      PutTextLines(shape->text, nullptr, false);
      PutLine("</TEXTBLOCK>");
    }
    PutLine("</GRAPHICTEXT>");
  }
  PutLine("</GRAPHICS>");
}

void WritePicture(const PictureObject* picture) {
  PutLine("<FILEOBJ>");
  // An index of -1 means the picture has none, and no INDEX line is written.
  if (picture->index != -1) PutLine("<INDEX value=%d>", picture->index);
  PutLine("<TYPE value=%d>", picture->type);
  if (picture->path[0] != '\0') PutTextLine("NAME", picture->path);
  if (picture->description != nullptr && picture->description[0] != '\0') PutTextLine("DESCR", picture->description);
  if (picture->viewer != nullptr && picture->viewer[0] != '\0') PutTextLine("VIEWER", picture->viewer);
  PutLine("<POS value2=%d,%d>", picture->x, picture->y);
  PutLine("<XYRB value2=%d,%d>", picture->right, picture->bottom);
  PutLine("<WIDTH value=%d>", picture->width);
  PutLine("<HEIGHT value=%d>", picture->height);
  if (picture->border != 1) PutLine("<BORDER value=%d>", picture->border);
  if (picture->keepAspect != 0) PutLine("<ASPECT value=%d>", picture->keepAspect);
  if (picture->scalePercent != 100) PutLine("<PSCALE value=%d>", picture->scalePercent);
  if (picture->showArrow != 0) PutLine("<SHOWARROW value=%d>", picture->showArrow);
  if (picture->disabled == 1) PutLine("<DISABLE value=%d>", 1);
  PutLine("</FILEOBJ>");
}

// Wraps a page list in an opening tag with its count and a closing tag, calling the given writer
// for each record. An empty list leaves no trace in the file, not even the tags. The walk stops at
// the count or at the end of the chain, whichever comes first.
template <class T, class Write>
void WriteObjectBlock(const char* tag, const ObjectList<T>& list, Write write) {
  if (list.count <= 0 || list.head == nullptr) return;
  PutLine("<%s value=%d>", tag, list.count);
  const T* record = list.head;
  for (int i = 0; record != nullptr && i < list.count; i++, record = record->next) write(record);
  PutLine("</%s>", tag);
}

// The visible extent of the sheet window in world units (0 without a window).
void VisibleExtent(int* width, int* height) {
  *width = 0;
  *height = 0;
  // Both results are already zero here, so having no window or a failed query gives an extent of 0
  // by 0 and the caller need not check.
  if (gSheetWindow == nullptr) return;
  RECT client{};
  if (!GetClientRect(gSheetWindow, &client)) return;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
}

// Makes page n current for writing or checking; false when its record cannot be loaded.
bool MakePageCurrent(int page) {
  // Returning early matters: reloading the page that is already live would replace unsaved changes
  // in the live lists with its stored record.
  if (page == gCurrentPage) return true;
  // From here on the previous page's live lists are given up, so callers store them with
  // SavePageLists before asking for another page.
  ResetLivePageState(page);
  return LoadPageLists(page) != 0;
}

}  // namespace

// Builds one drawing command as a line whose tag is the command letter and whose value count
// depends on that letter. An M command at 10, 20 becomes M value2=10,20 within angle brackets.
void WriteDrawCommandLine(const DrawCommand* command) {
  char line[512];
  int out = std::snprintf(line, sizeof line, "<%c ", command->letter);
  auto append = [&](const char* format, auto... values) {
    // snprintf returns the length it wanted, so out can pass the end of the buffer. Without this
    // test the remaining size below would wrap round to a huge unsigned number. Once the buffer is
    // full, later pieces are dropped and the line stays terminated.
    if (out < 0 || out >= static_cast<int>(sizeof line)) return;
    out += std::snprintf(line + out, sizeof line - static_cast<size_t>(out), format, values...);
  };
  const int* p = command->p;
  switch (command->letter) {
    case 'M': case 'V': append("value2=%d,%d", p[0], p[1]); break;
    case 'C': append("value3=%d,%d,%d", p[0], p[1], p[2]); break;
    case 'E': case 'R': append("value4=%d,%d,%d,%d", p[0], p[1], p[2], p[3]); break;
    case 'A': case 'D': case 'L': case 'S':
      append("value6=%d,%d,%d,%d,%d,%d", p[0], p[1], p[2], p[3], p[4], p[5]);
      break;
    case 'P': case 'Z': {
      // count holds single coordinates, two to a point, so 6 means three points. The limit of 8
      // points caps the loop below at 16 values: a count of 20 is written as 8 points.
      int points = command->count / 2;
      if (points > 8) points = 8;
      if (points < 0) points = 0;
      append("value=%d ", points);
      for (int i = 0; i < 2 * points; i++) append(i == 0 ? "value=%d" : " value=%d", p[i]);
      break;
    }
    case 'T':
      append("value4=%d,%d,%d,%d", p[0], p[1], p[2], p[3]);
      append(" text=\"%s\" ", command->text);
      break;
    default: break;
  }
  // The closing bracket is added here and not in the buffer, so even a line that was cut short is
  // closed.
  PutLine("%s>", line);
}

// Writes one symbol with its drawing, pins and netlist texts. index is the place in gSymbolTable
// from which the USED line is taken; pass -1 for a symbol that is written outside the table.
void WriteSymbolEntry(const SymbolRecord* symbol, int index) {
  PutTextLine("SYMBOL", symbol->name);
  PutLine("<INDEX value=%d>", symbol->index);
  if (symbol->kind != 0) PutLine("<TYPE value=%d>", symbol->kind);
  if (symbol->description[0] != '\0') PutTextLine("DESCR", symbol->description);
  if (symbol->value[0] != '\0') PutTextLine("VALUE", symbol->value);
  if (symbol->package[0] != '\0') PutTextLine("PACK", symbol->package);
  if (symbol->referencePrefix[0] != '\0') PutWordLine("PREFX", symbol->referencePrefix);
  if (symbol->spiceLetter[0] != '\0') PutWordLine("SPICE", symbol->spiceLetter);
  if (symbol->attributeMode != 0) PutLine("<ATTRM value=%d>", symbol->attributeMode);
  PutLine("<REGION value4=%d,%d,%d,%d>", symbol->region[0], symbol->region[1], symbol->region[2], symbol->region[3]);
  // Commands with the letter O are not written, but the count in the tag is still that of the
  // stored commands, so it can be larger than the number of lines that follow.
  auto writeCommands = [](const char* tag, int count, const DrawCommand* commands) {
    PutLine("<%s value=%d>", tag, count);
    for (int i = 0; commands != nullptr && i < count; i++)
      if (commands[i].letter != 'O') WriteDrawCommandLine(&commands[i]);
    PutLine("</%s>", tag);
  };
  // Three forms of pin line: no text for an unnamed pin, a bare word when the name is plain, and
  // quotes otherwise, so that a name that is not a plain word still stays in one piece.
  auto writePin = [](const SymbolPin& pin) {
    if (pin.name[0] == '\0') {
      PutLine("<PIN value6=%d,%d,%d,%d,%d,%d>", pin.kind, pin.x, pin.y, pin.end, pin.number, pin.reserved);
    } else if (IsPlainWord(pin.name)) {
      PutLine("<PIN value6=%d,%d,%d,%d,%d,%d text=%s>", pin.kind, pin.x, pin.y, pin.end, pin.number, pin.reserved,
              pin.name);
    } else {
      PutLine("<PIN value6=%d,%d,%d,%d,%d,%d text=\"%s\">", pin.kind, pin.x, pin.y, pin.end, pin.number, pin.reserved,
              pin.name);
    }
  };
  writeCommands("DRAW", symbol->commandCount, symbol->commands);
  if (symbol->pins != nullptr && symbol->pinCount > 0) {
    PutLine("<PINSBLK value=%d>", symbol->pinCount);
    for (int i = 0; i < symbol->pinCount; i++) writePin(symbol->pins[i]);
    PutLine("</PINSBLK>");
  }
  if (symbol->rotatable) PutLine("<ROTATE>");
  if (symbol->secondCommandCount > 0 && symbol->secondCommands != nullptr) {
    writeCommands("DRAWROT", symbol->secondCommandCount, symbol->secondCommands);
    // The second set of pins runs parallel to the first and shares pinCount, which is why its
    // block tag carries no count.
    if (symbol->secondPins != nullptr && symbol->pinCount > 0) {
      PutLine("<PINSRBLK>");
      for (int i = 0; i < symbol->pinCount; i++) writePin(symbol->secondPins[i]);
      PutLine("</PINSRBLK>");
    }
  }
  if (symbol->netlistTemplate != nullptr) PutTextLine("NETSY", symbol->netlistTemplate);
  if (symbol->secondTemplate != nullptr) PutTextLine("NETSY2", symbol->secondTemplate);
  if (symbol->linkKind != 0) PutLine("<LINK value=%d>", symbol->linkKind);
  if (symbol->linkFile != nullptr) PutTextLine("LINKFILE", symbol->linkFile);
  if (symbol->symbolFile != nullptr) PutTextLine("SYMFILE", symbol->symbolFile);
  if (symbol->bitmapPath != nullptr) PutTextLine("BITMAP", symbol->bitmapPath);
  // The range test both serves the -1 case and protects the table access.
  if (index >= 0 && index < gSymbolTable.count) {
    const SymbolUseEntry& entry = gSymbolTable.entries[index];
    if (IsPlainWord(entry.name)) PutLine("<USED text=%s value=%d>", entry.name, entry.kind);
    else PutLine("<USED text=\"%s\" value=%d>", entry.name, entry.kind);
  }
  PutLine("</SYMBOL>");
}

// Writes the page that is live now, so the caller must have made it current. Only a failure of the
// very first line is returned, as 1; later write errors are left to the stream's error state,
// which WriteSchematicText checks at the end.
int WriteSheet() {
  if (PutLine("<SHEET>") != 0) return 1;
  StampRevision();
  const TitleBlock& t = gTitleBlock;
  PutLine("<TITLEBLK>");
  const struct {
    const char* tag;
    const char* text;
  } fields[] = {{"TITLE", t.title},   {"SUBTITLE", t.subtitle}, {"FILE", t.file},       {"SHEET", t.sheet},
                {"NUMBER", t.number}, {"REV", t.rev},           {"DRAWNBY", t.drawnBy}, {"CREATED", t.created},
                {"REVISED", t.revised}, {"SIZE", t.size}};
  for (const auto& field : fields)
    if (field.text[0] != '\0') PutTextLine(field.tag, field.text);
  PutLine("</TITLEBLK>");

  // A view centre that is still pending has not reached the origin yet, so it is written in place
  // of the origin.
  const int originX = gViewCentrePending ? gViewCentre[0] : gViewOrigin[0];
  const int originY = gViewCentrePending ? gViewCentre[1] : gViewOrigin[1];
  int width = 0;
  int height = 0;
  VisibleExtent(&width, &height);
  // A grid step of zero or less becomes 1, which keeps the divisions for the cursor from dividing
  // by zero.
  const int stepX = gGridStep[0] > 0 ? gGridStep[0] : 1;
  const int stepY = gGridStep[1] > 0 ? gGridStep[1] : 1;
  PutLine("<WINDOW value2=%d %d>", originX, originY);
  // Puts the cursor near the middle of the visible area, a whole number of grid steps from the
  // origin. With a width of 1005 and a step of 10, 502 / 10 is 50 and the offset is 500. Without a
  // window the cursor falls on the origin.
  PutLine("<CURSOR value2=%d %d>", originX + ((width / 2) / stepX) * stepX, originY + ((height / 2) / stepY) * stepY);
  PutLine("<NODE1ST value=%d>", gFirstNodeNumber);
  PutLine("<ZOOM value=%d>", gPageViewSettings.zoom);
  PutLine("<BORDER value=%d>", gPageViewSettings.border);
  PutLine("<GRID value=%d>", gPageViewSettings.grid);
  PutLine("<TITLE value=%d>", gPageViewSettings.title);
  PutLine("<SIZE value=%d>", gPageViewSettings.size);
  PutLine("<SCALE value=%d>", gPageViewSettings.scale);
  PutLine("<NODENAME value=%d>", gNodeNameMode);

  // Unlike the object lists below, this block is written even when the page has no subcircuits.
  PutLine("<SUBCKTSBLK value=%d>", gBlockCount);
  {
    int i = 0;
    // Numbers the blocks from 0 in list order. These numbers are what PutOwner writes, so this
    // must come before any object of the page.
    for (CircuitBlock* block = gBlockList; block != nullptr && i < gBlockCount; block = block->next) block->index = i++;
    i = 0;
    for (CircuitBlock* block = gBlockList; block != nullptr && i < gBlockCount; block = block->next, i++)
      WriteSubcircuit(block);
  }
  PutLine("</SUBCKTSBLK>");
  {
    int i = 0;
    // Labels are numbered afresh for each page, before the parts and wires that name them by index
    // are written. A label index therefore has meaning only within its own sheet.
    for (NodeLabel* label = gLabelList.head; label != nullptr && i < gLabelList.count; label = label->next)
      label->index = i++;
  }
  WriteObjectBlock("LABELSBLK", gLabelList, WriteLabel);
  WriteObjectBlock("PARTSBLK", gPartList, WritePart);
  WriteObjectBlock("WIRESBLK", gWireList, WriteWire);
  WriteObjectBlock("DOTSBLK", gJunctionList, WriteDot);
  WriteObjectBlock("TEXTSBLK", gTextList, WriteText);
  WriteObjectBlock("GRAPHICSBLK", gGraphicsList, WriteGraphic);
  WriteObjectBlock("FILEOBJBLK", gPictureList, WritePicture);
  PutLine("</SHEET>");
  return 0;
}

// The file written and the name shown in messages are the same here.
int WriteSchematicTextFile(const char* path) { return WriteSchematicTextFileAs(path, path); }

namespace {
// Declared ahead because the public functions below call it before its definition.
int WriteSchematicText(const char* file, std::FILE* stream, const char* shownPath);
}

// shownPath is used only in error messages, so a caller can write to one file while the user sees
// the name of another.
int WriteSchematicTextFileAs(const char* file, const char* shownPath) { return WriteSchematicText(file, nullptr, shownPath); }

// The stream passes into the writer's hands: it is closed there on success and on failure alike,
// so the caller must not use or close it afterwards.
int WriteSchematicTextStream(std::FILE* stream, const char* shownPath) {
  return WriteSchematicText(nullptr, stream, shownPath);
}

namespace {

// Uses stream when one is given and otherwise opens file, which must then not be null. Returns 0
// on success, 1 when writing failed later on, and -1 when the file could not be opened or refused
// its first line. A message has been shown for each failure.
int WriteSchematicText(const char* file, std::FILE* stream, const char* shownPath) {
  // 1. Tidy.
  PurgeUnusedSymbols();
  // Purging comes before any number is handed out, so the numbering further down does not count
  // entries that are dropped.
  PurgeUnusedFileLinks();
  // 2. Every page passes the consistency check, and its record holds the repaired lists.
  const int userPage = gCurrentPage;
  if (gPageCount > 1) {
    // The live page is stored first, because making another page current replaces the live lists.
    SavePageLists(gCurrentPage);
    for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
      // A page whose record cannot be loaded is passed over, and the check goes on with the rest.
      if (!MakePageCurrent(page)) continue;
      CheckPageConsistency();
      // Without this the repairs would exist only in the live lists and be lost when the next page
      // is loaded.
      SavePageLists(page);
    }
    if (gCurrentPage != userPage) MakePageCurrent(userPage);
  } else {
    CheckPageConsistency();
  }
  // 3, 4. The file and its first line.
  gSchematicFile = stream != nullptr ? stream : std::fopen(file, "wb");
  if (gSchematicFile == nullptr) {
    ShowErrorMessage(0, "Cannot open save file:\n%s", shownPath);
    return -1;
  }
  // The first line doubles as a test that the file accepts data at all, so a failure ends here
  // before anything else is attempted.
  if (PutLine("<Orvantis Schematic Editor>") != 0) {
    std::fclose(gSchematicFile);
    gSchematicFile = nullptr;
    ShowErrorMessage(0, "Cannot write to schematic file:\n%s", shownPath);
    return -1;
  }
  // 5. Version and format.
  char version[64];
  GetProgramVersionNumber(version, sizeof version);
  // Keeps at most the first six characters of the version; a shorter one already ends earlier.
  version[6] = '\0';
  PutLine("<VERSION %s>", version);
  PutLine("<FORMAT value=%d>", FILE_FORMAT_NUMBER);
  // 6. The block symbol of a hierarchy document.
  if (gIsHierarchyDocument > 0 && gBlockList != nullptr && gBlockList->blockSymbol != nullptr) {
    PutLine("<HIERARCHY>");
    PutWordLine("NAME", gBlockList->name);
    // The index of -1 leaves out the USED line, since this symbol is not being written as an entry
    // of the table.
    WriteSymbolEntry(gBlockList->blockSymbol, -1);
    PutLine("</HIERARCHY>");
  }
  // 7. Bias display flags.
  if (gShowBiasVoltage != 0) PutLine("<SHOWBIASV value=%d>", gShowBiasVoltage);
  if (gShowBiasCurrent != 0) PutLine("<SHOWBIASI value=%d>", gShowBiasCurrent);
  if (gShowBiasPower != 0) PutLine("<SHOWBIASP value=%d>", gShowBiasPower);
  // 8, 9. File links, numbered in list order.
  PurgeUnusedSymbols();
  // Run again right before the links are counted and numbered, so that the count and the indexes
  // describe the final list.
  PurgeUnusedFileLinks();
  PurgeUnusedHierarchyLinks();
  if (gFileLinks.count > 0) {
    PutLine("<FILELINK value=%d>", gFileLinks.count);
    int i = 0;
    for (FileLink* link = gFileLinks.head; link != nullptr && i < gFileLinks.count; link = link->next, i++) {
      // The index set here is what a part writes on its MODEL line, so the links must be numbered
      // before any sheet is written.
      link->index = i;
      PutLine("<LINK>");
      PutLine("<INDEX value=%d>", link->index);
      PutLine("<TYPE value=%d>", link->kind);
      PutLine("<MODE value=%d>", link->origin);
      if (link->path != nullptr) PutTextLine("NAME", link->path);
      PutLine("</LINK>");
    }
    PutLine("</FILELINK>");
  }
  // 10. Symbols in use, numbered by their place in the table.
  MarkSymbolsInUse();
  if (gSymbolTable.count > 0) {
    // The whole table is numbered before its first entry is written. Places without a symbol are
    // skipped but keep their number: with the middle one of three empty, the block says 3 and
    // holds indexes 0 and 2. Parts refer to these numbers on their SYMBOL lines.
    for (int i = 0; i < gSymbolTable.count; i++)
      if (gSymbolTable.entries[i].symbol != nullptr) gSymbolTable.entries[i].symbol->index = i;
    PutLine("<SYMBOLBLK value=%d>", gSymbolTable.count);
    for (int i = 0; i < gSymbolTable.count; i++)
      if (gSymbolTable.entries[i].symbol != nullptr) WriteSymbolEntry(gSymbolTable.entries[i].symbol, i);
    PutLine("</SYMBOLBLK>");
  }
  // 11. The sheet list.
  PutLine("<SHEETSBLK>");
  PutLine("<SHEETLIST value=%d>", gPageCount);
  // Page 0 is the default selection and gets no line.
  if (gCurrentPage != 0) PutLine("<SELECTED value=%d>", gCurrentPage);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    PutLine("<INFO>");
    PutLine("<FIRSTNODE value=%d>", gPageInfo[page].firstNode);
    PutLine("<LASTNODE value=%d>", gPageInfo[page].lastNode);
    if (gPageInfo[page].description != nullptr) PutTextLine("DESCR", gPageInfo[page].description);
    PutLine("</INFO>");
  }
  PutLine("</SHEETLIST>");
  // 12, 13. Every page has a stored record.
  SavePageLists(gCurrentPage);
  const int remembered = gCurrentPage;
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    // A page without a record is only reported, with the number counted from 1 for the user; the
    // save itself continues.
    if (gPageTable[page].inUse) continue;
    ShowInfoMessage("Error saving page %d", page + 1);
  }
  // 14. The sheets.
  int result = 0;
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    if (!MakePageCurrent(page)) continue;
    // WriteSheet reads the live lists, hence the switch of page just above. A failure ends the
    // loop and skips the closing tags, but the stream is still closed and reported below.
    if (WriteSheet() != 0) {
      result = 1;
      break;
    }
    // Writing a sheet has renumbered its blocks and labels in the live lists, so they are stored
    // again before the next page takes their place.
    SavePageLists(page);
  }
  if (result == 0) {
    // 15.
    PutLine("</SHEETSBLK>");
    // Goes back to the page that was live before the loop; the window is redrawn only if the page
    // really changed.
    if (gCurrentPage != remembered) {
      MakePageCurrent(remembered);
      InvalidateSheetWindow();
    }
    // 16, 17.
    // A file shown in the document's place keeps the simulation block it holds.
    if (const char* kept = KeptSimulationBlock())
      result = std::fputs(kept, gSchematicFile) < 0 ? 1 : 0;
    else
      result = WriteSimulationBlock();
    // Sets the result only on failure, so an error from the simulation block before it is not
    // overwritten.
    if (PutLine("<END>") != 0) result = 1;
  }
  // What the system said of a failed write (a full disk, a size limit) is told with the failure.
  int cause = 0;
  // Most calls to PutLine above ignore their result. Flushing forces out buffered data, and the
  // stream's error flag stays set once any write has failed, so this one test covers them all.
  if (std::fflush(gSchematicFile) != 0 || std::ferror(gSchematicFile)) {
    result = 1;
    cause = errno;
  }
  // Closing can fail as well, so its result counts too. An earlier cause is kept, since it lies
  // nearer to the first failure.
  if (std::fclose(gSchematicFile) != 0) {
    result = 1;
    if (cause == 0) cause = errno;
  }
  // Cleared so that nothing can go on using the closed stream through the global.
  gSchematicFile = nullptr;
  // The system's reason is added after a colon only when one was recorded; otherwise the message
  // simply ends with not saved.
  if (result != 0)
    ShowErrorMessage(0, "Error writing to schematic file:\n%s\n\nSchematic not saved%s%s", shownPath,
                     cause != 0 ? ": " : "", cause != 0 ? std::strerror(cause) : "");
  return result;
}

}  // namespace
