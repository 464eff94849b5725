// Every field line of every entry: a line without its value records the field's missing-value
// code, a value of the wrong kind its wrong-kind code, and the entry reports it with the line.
#include <regex>

#include "schfile_support.h"

using namespace schfile;

namespace {

// Where a damaged line is put: the lines before and after it and the report it gives.
struct Context {
  const char* before;
  const char* after;
  const char* message;
};

// Leaves SHEET and SHEETSBLK open, so a string that starts with this has to finish with kSheetEnd.
// It spans 11 lines, which count towards the line number the test expects. The one subcircuit it
// holds is already closed, so entries inside a subcircuit cannot be built on it.
const char kSheetStart[] =
    "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n"
    "<SUBCKTSBLK value=1>\n<SUBCKT>\n<INDEX value=0>\n</SUBCKT>\n</SUBCKTSBLK>\n";
const char kSheetEnd[] = "</SHEET>\n</SHEETSBLK>\n";

// Names the entry that receives the damaged line. A new value needs its own case in Wrap and at
// least one row in kFields, or it is never exercised.
enum ContextId {
  LABEL, WIRE, DOT, TEXT, GRAPHICS, GRAPHICTEXT, LOGFONT, FILEOBJ, SUBCKT, SUBPAR, SYMBOLDEF, SYMPIN, PART, OPTION,
  PARTPIN, TITLEBLK, LINK, SYMBOL, INFO, VIEW
};

// Builds the document body with line placed inside the entry id names, and sets *message to the
// first line of the box expected for that entry. The line must bring its own newline. The caller
// adds the three header lines before the body and the <END> line after it. message must not be
// null, since each case writes through it.
std::string Wrap(ContextId id, const std::string& line, std::string* message) {
  const std::string sheet = kSheetStart;
  const std::string end = kSheetEnd;
  // The part contexts need a symbol to refer to. This block goes ahead of the sheet and gives its
  // symbol index 0, the same number the parts carry in <SYMBOL value=0>.
  const std::string symbol =
      "<SYMBOLBLK value=1>\n<SYMBOL text=\"RES\">\n<INDEX value=0>\n<TYPE value=2>\n<REGION value4=-16,-8,16,8>\n"
      "<DRAW value=1>\n<R value4=-10,-4,10,4>\n</DRAW>\n<PINSBLK value=1>\n<PIN value6=2,-16,0,-10,1,0>\n"
      "</PINSBLK>\n</SYMBOL>\n</SYMBOLBLK>\n";
  // Opens the parts block and one part without closing them. The cases that use it write </PART>
  // and </PARTSBLK> themselves, after the damaged line.
  const std::string part = "<PARTSBLK value=1>\n<PART>\n<POS value2=96,96>\n<SCKT value=0>\n";
  switch (id) {
    // The entry keeps a good LENGTH line behind the damaged one. When LENGTH itself is under test
    // the entry therefore has two such lines, and the expected number is that of the first.
    case LABEL:
      *message = "Invalid label data found";
      return sheet + "<LABELSBLK value=1>\n<LABEL>\n" + line + "<LENGTH value=8>\n</LABEL>\n</LABELSBLK>\n" + end;
    case WIRE:
      *message = "Invalid wire data found";
      return sheet + "<WIRESBLK value=1>\n<WIRE>\n" + line + "</WIRE>\n</WIRESBLK>\n" + end;
    case DOT:
      *message = "Invalid dot data found";
      return sheet + "<DOTSBLK value=1>\n<DOT>\n" + line + "</DOT>\n</DOTSBLK>\n" + end;
    case TEXT:
      *message = "Invalid text data found";
      return sheet + "<TEXTSBLK value=1>\n<TEXT>\n" + line + "<TEXTLINE>\nx\n</TEXTLINE>\n</TEXT>\n</TEXTSBLK>\n" + end;
    case GRAPHICS:
      *message = "Invalid graphics object data found";
      return sheet + "<GRAPHICSBLK value=1>\n<GRAPHICS>\n" + line + "</GRAPHICS>\n</GRAPHICSBLK>\n" + end;
    // The text object sits inside a GRAPHICS entry, yet the expected message is that of the inner
    // entry, not "Invalid graphics object data found".
    case GRAPHICTEXT:
      *message = "Invalid graphics text object data found";
      return sheet + "<GRAPHICSBLK value=1>\n<GRAPHICS>\n<GRAPHICTEXT>\n" + line +
             "<TEXTBLOCK>\nx\n</TEXTBLOCK>\n</GRAPHICTEXT>\n</GRAPHICS>\n</GRAPHICSBLK>\n" + end;
    // Three levels deep: the font is inside the text object, which is inside the graphics object.
    // The message expected is again the innermost one.
    case LOGFONT:
      *message = "Invalid font data found";
      return sheet + "<GRAPHICSBLK value=1>\n<GRAPHICS>\n<GRAPHICTEXT>\n<FONT value=1>\n<LOGFONT text=\"Arial\">\n" + line +
             "</LOGFONT>\n<TEXTBLOCK>\nx\n</TEXTBLOCK>\n</GRAPHICTEXT>\n</GRAPHICS>\n</GRAPHICSBLK>\n" + end;
    case FILEOBJ:
      *message = "Invalid file object data found";
      return sheet + "<FILEOBJBLK value=1>\n<FILEOBJ>\n" + line + "</FILEOBJ>\n</FILEOBJBLK>\n" + end;
    // kSheetStart has closed its subcircuit by the time it ends, so this case and the three after
    // it write out the sheet list and open a subcircuit of their own. They can still end with
    // kSheetEnd.
    case SUBCKT:
      *message = "Invalid subcircuit data found";
      return "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n<SUBCKTSBLK value=1>\n<SUBCKT>\n" +
             line + "</SUBCKT>\n</SUBCKTSBLK>\n" + end;
    case SUBPAR:
      *message = "Invalid subcircuit parameter data found";
      return "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n<SUBCKTSBLK value=1>\n<SUBCKT>\n"
             "<NPAR value=1>\n<SUBPAR>\n" +
             line + "</SUBPAR>\n</SUBCKT>\n</SUBCKTSBLK>\n" + end;
    case SYMBOLDEF:
      *message = "Invalid symbol definition data found";
      return "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n<SUBCKTSBLK value=1>\n<SUBCKT>\n"
             "<SYMBOLDEF>\n" +
             line + "</SYMBOLDEF>\n</SUBCKT>\n</SUBCKTSBLK>\n" + end;
    // The pin needs both the subcircuit and its symbol definition open around it, with NPINS
    // announcing one pin before SYMPIN starts.
    case SYMPIN:
      *message = "Invalid subcircuit pin data found";
      return "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n<SUBCKTSBLK value=1>\n<SUBCKT>\n"
             "<SYMBOLDEF>\n<NPINS value=1>\n<SYMPIN>\n" +
             line + "</SYMPIN>\n</SYMBOLDEF>\n</SUBCKT>\n</SUBCKTSBLK>\n" + end;
    case PART:
      *message = "Invalid part data found";
      return symbol + sheet + part + "<SYMBOL value=0>\n" + line + "</PART>\n</PARTSBLK>\n" + end;
    // The damaged line goes inside the option, after the part's good POS, SCKT and SYMBOL lines,
    // so those are read before it.
    case OPTION:
      *message = "Invalid part option data found";
      return symbol + sheet + part + "<SYMBOL value=0>\n<NOPTS value=2>\n<OPTION value=1>\n" + line +
             "</OPTION>\n</PART>\n</PARTSBLK>\n" + end;
    case PARTPIN:
      *message = "Invalid part pin data found";
      return symbol + sheet + part + "<SYMBOL value=0>\n<NPIN value=1>\n<PARTPIN value=0>\n" + line +
             "</PARTPIN>\n</PART>\n</PARTSBLK>\n" + end;
    case TITLEBLK:
      *message = "Invalid title block data found";
      return sheet + "<TITLEBLK>\n" + line + "</TITLEBLK>\n" + end;
    case LINK:
      *message = "Invalid link data found";
      return "<FILELINK value=1>\n<LINK>\n" + line + "</LINK>\n</FILELINK>\n";
    case SYMBOL:
      *message = "Invalid symbol data found";
      return "<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n" + line + "</SYMBOL>\n</SYMBOLBLK>\n";
    // INFO belongs to the sheet list, ahead of the sheet itself, so the damaged line has to come
    // before <SHEET>. An empty sheet follows to complete the block.
    case INFO:
      *message = "Invalid sheet data found";
      return "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n" + line + "</INFO>\n</SHEETLIST>\n<SHEET>\n</SHEET>\n</SHEETSBLK>\n";
    // View settings lie directly in the sheet with no entry of their own around them, so the
    // message is that of the whole sheets block.
    case VIEW:
      *message = "Invalid sheets block data found";
      return sheet + line + end;
  }
  // Reached only with a value outside the enumeration, since each enumerator returns above.
  // *message is then left as the caller had it.
  return "";
}

// Field kinds: i integer, 2 and 4 valueN groups, f floating, w word (a quoted text is accepted
// too), q quoted text, t quoted text or word.
struct Field {
  ContextId context;
  // The bare tag name; the angle brackets are added where the line is built.
  const char* tag;
  // Decides in WrongLine which value counts as the wrong kind, so a wrong letter here can produce
  // a line the reader accepts.
  char kind;
  // Expected for the tag alone, as in <INDEX>. No row has 0 here, so this half of the test runs
  // for all rows.
  int missing;
  int wrong;  // 0: a value of another kind records nothing
};

// Take both codes of a row from the reader; one cannot be worked out from the other. The
// wrong-kind code is often one less than the missing-value code, but LABEL DISABLE has 448 and
// 446. Codes are not unique either: 582 serves TEXT BOX and both WIDTH and HEIGHT of FILEOBJ,
// which is why the message is compared as well.
const Field kFields[] = {
    {LABEL, "INDEX", 'i', 431, 430}, {LABEL, "NAME", 'w', 433, 432}, {LABEL, "LENGTH", 'i', 435, 434},
    {LABEL, "GLOBAL", 'i', 437, 436}, {LABEL, "COLOR", 'i', 439, 438}, {LABEL, "DISABLE", 'i', 448, 446},
    {LABEL, "POS", '2', 441, 440}, {LABEL, "SCKT", 'i', 443, 442},
    {WIRE, "DIR", 'i', 542, 541}, {WIRE, "POS", '2', 544, 543}, {WIRE, "END", '2', 546, 545},
    {WIRE, "LENGTH", '2', 548, 547}, {WIRE, "COLOR", 'i', 550, 549}, {WIRE, "RBAND", 'i', 552, 551},
    {WIRE, "NODE", 'i', 554, 553}, {WIRE, "DISABLE", 'i', 561, 560}, {WIRE, "LABEL", 'i', 557, 556},
    {WIRE, "SCKT", 'i', 559, 558},
    {DOT, "POS", '2', 632, 631}, {DOT, "AREA", '4', 634, 633}, {DOT, "COLOR", 'i', 636, 635},
    {DOT, "RBAND", 'i', 638, 637}, {DOT, "DISABLE", 'i', 642, 641}, {DOT, "SCKT", 'i', 640, 639},
    {TEXT, "POS", '2', 578, 577}, {TEXT, "AREA", '4', 580, 579}, {TEXT, "COLOR", 'i', 584, 583},
    {TEXT, "BOX", 'i', 582, 581}, {TEXT, "BORDER", 'i', 588, 587}, {TEXT, "BACKCOLOR", 'i', 568, 567},
    {TEXT, "TYPE", 'i', 590, 589}, {TEXT, "DIR", 'i', 586, 585}, {TEXT, "FONT", 'i', 592, 591},
    {TEXT, "FONTSIZE", 'i', 594, 593}, {TEXT, "SIZE", 'f', 596, 595}, {TEXT, "DISABLE", 'i', 574, 573},
    {TEXT, "SCKT", 'i', 598, 597}, {TEXT, "TEXT", 'q', 576, 575},
    {GRAPHICS, "POS", '2', 602, 601}, {GRAPHICS, "AREA", '4', 604, 603}, {GRAPHICS, "COLOR", 'i', 606, 605},
    {GRAPHICS, "TYPE", 'i', 608, 607}, {GRAPHICS, "OPT", 'i', 610, 609}, {GRAPHICS, "PENW", 'i', 612, 611},
    {GRAPHICS, "PENS", 'i', 614, 613}, {GRAPHICS, "FILL", 'i', 616, 615}, {GRAPHICS, "FPAR", 'f', 618, 617},
    {GRAPHICTEXT, "LEN", 'i', 732, 731}, {GRAPHICTEXT, "JUST", 'i', 736, 735}, {GRAPHICTEXT, "COLOR", 'i', 734, 733},
    {GRAPHICTEXT, "BORDER", 'i', 738, 737}, {GRAPHICTEXT, "SIZE", 'f', 740, 739}, {GRAPHICTEXT, "FONT", 'i', 742, 741},
    {LOGFONT, "HEIGHT", 'i', 702, 701}, {LOGFONT, "WIDTH", 'i', 704, 703}, {LOGFONT, "ESCAPEMENT", 'i', 706, 705},
    {LOGFONT, "ORIENTATION", 'i', 708, 707}, {LOGFONT, "WEIGHT", 'i', 710, 709}, {LOGFONT, "ITALIC", 'i', 712, 711},
    {LOGFONT, "UNDERLINE", 'i', 714, 713}, {LOGFONT, "STRIKEOUT", 'i', 716, 715}, {LOGFONT, "CHARSET", 'i', 718, 717},
    {LOGFONT, "OUTPRECISION", 'i', 720, 719}, {LOGFONT, "CLIPPRECISION", 'i', 722, 721},
    {LOGFONT, "QUALITY", 'i', 724, 723}, {LOGFONT, "PITCHANDFAMILY", 'i', 726, 725},
    {FILEOBJ, "INDEX", 'i', 681, 680}, {FILEOBJ, "TYPE", 'i', 670, 589}, {FILEOBJ, "NAME", 'q', 672, 671},
    {FILEOBJ, "DESCR", 'q', 692, 691}, {FILEOBJ, "VIEWER", 'q', 694, 693}, {FILEOBJ, "POS", '2', 674, 673},
    {FILEOBJ, "XYRB", '2', 677, 675}, {FILEOBJ, "WIDTH", 'i', 582, 678}, {FILEOBJ, "HEIGHT", 'i', 582, 679},
    {FILEOBJ, "BORDER", 'i', 683, 682}, {FILEOBJ, "ASPECT", 'i', 687, 686}, {FILEOBJ, "PSCALE", 'i', 685, 684},
    {FILEOBJ, "SHOWARROW", 'i', 690, 689}, {FILEOBJ, "DISABLE", 'i', 697, 696},
    {SUBCKT, "INDEX", 'i', 396, 395}, {SUBCKT, "DESCR", 'q', 398, 397}, {SUBCKT, "NAME", 'w', 401, 399},
    {SUBCKT, "REGION", '4', 406, 405}, {SUBCKT, "BORDER", 'i', 408, 407}, {SUBCKT, "NODE1ST", 'i', 410, 409},
    {SUBCKT, "MAXNODE", 'i', 412, 411}, {SUBCKT, "NODECOUNT", 'i', 414, 413}, {SUBCKT, "AUTOSYM", 'i', 416, 415},
    {SUBCKT, "DISABLE", 'i', 422, 421}, {SUBCKT, "NPAR", 'i', 404, 403}, {SUBCKT, "SYMIDX", 'i', 418, 417},
    {SUBPAR, "NAME", 'w', 387, 386}, {SUBPAR, "VALUE", 'f', 388, 0}, {SUBPAR, "DESCR", 'q', 389, 0},
    {SYMBOLDEF, "NAME", 't', 356, 355}, {SYMBOLDEF, "DESCR", 'q', 357, 0}, {SYMBOLDEF, "VALUE", 't', 359, 358},
    {SYMBOLDEF, "PACKAGE", 't', 361, 360}, {SYMBOLDEF, "STDSYM", 't', 363, 362}, {SYMBOLDEF, "MODE", 'i', 365, 364},
    {SYMBOLDEF, "SHAPE", 'i', 368, 367}, {SYMBOLDEF, "SHOWPINNAME", 'i', 370, 369},
    {SYMBOLDEF, "SHOWPINORDER", 'i', 372, 371}, {SYMBOLDEF, "MAXPINS", 'i', 374, 373},
    {SYMBOLDEF, "USERPINSET", 'i', 376, 375}, {SYMBOLDEF, "FILLCOLOR", 'i', 378, 377},
    {SYMPIN, "NAME", 'w', 347, 346}, {SYMPIN, "TYPE", 'i', 349, 348}, {SYMPIN, "SIDE", 'i', 351, 350},
    {SYMPIN, "POS", 'i', 353, 352},
    {PART, "SYMNAME", 't', 482, 481}, {PART, "REF", 'w', 484, 483}, {PART, "VALUE", 'q', 486, 485},
    {PART, "ETYPE", 'w', 489, 487}, {PART, "REGION", '4', 491, 490}, {PART, "POS", '2', 493, 492},
    {PART, "NROT", 'i', 499, 498}, {PART, "RVIEW", 'i', 505, 504}, {PART, "COLOR", 'i', 507, 506},
    {PART, "SCALE", 'f', 509, 508}, {PART, "SYNTAX", 'q', 517, 516}, {PART, "PACKAGE", 'q', 519, 518},
    {PART, "DISABLE", 'i', 528, 527}, {PART, "NOPTS", 'i', 514, 513}, {PART, "MODEL", 'i', 523, 522},
    {PART, "SCKT", 'i', 525, 524}, {PART, "PAR", '2', 497, 496},
    {OPTION, "IVAL", 'i', 467, 466}, {OPTION, "DVAL", 'f', 469, 468}, {OPTION, "NAME", 'q', 471, 470},
    {PARTPIN, "LABELIDX", 'i', 478, 477},
    {TITLEBLK, "TITLE", 'q', 326, 325}, {TITLEBLK, "SUBTITLE", 'q', 328, 327}, {TITLEBLK, "FILE", 'q', 330, 329},
    {TITLEBLK, "SHEET", 'q', 332, 331}, {TITLEBLK, "NUMBER", 'q', 334, 333}, {TITLEBLK, "REV", 'q', 336, 335},
    {TITLEBLK, "DRAWNBY", 'q', 338, 337}, {TITLEBLK, "CREATED", 'q', 340, 339}, {TITLEBLK, "REVISED", 'q', 342, 341},
    {TITLEBLK, "SIZE", 'q', 344, 343},
    {LINK, "INDEX", 'i', 124, 0}, {LINK, "TYPE", 'i', 125, 0}, {LINK, "MODE", 'i', 126, 0}, {LINK, "NAME", 'q', 127, 0},
    {SYMBOL, "INDEX", 'i', 234, 0}, {SYMBOL, "TYPE", 'i', 235, 0}, {SYMBOL, "DESCR", 'q', 221, 0},
    {SYMBOL, "VALUE", 'q', 224, 0}, {SYMBOL, "PACK", 'q', 231, 0}, {SYMBOL, "PREFX", 'w', 225, 0},
    {SYMBOL, "SPICE", 'w', 226, 0}, {SYMBOL, "ATTRM", 'i', 232, 0}, {SYMBOL, "NETSY", 'q', 227, 0},
    {SYMBOL, "NETSY2", 'q', 228, 0}, {SYMBOL, "LINK", 'i', 235, 0}, {SYMBOL, "LINKFILE", 'q', 229, 0},
    {SYMBOL, "SYMFILE", 'q', 230, 0}, {SYMBOL, "BITMAP", 'q', 233, 0}, {SYMBOL, "REGION", '4', 223, 222},
    {INFO, "FIRSTNODE", 'i', 151, 0}, {INFO, "LASTNODE", 'i', 152, 0}, {INFO, "DESCR", 'q', 153, 0},
    {VIEW, "WINDOW", '2', 302, 301}, {VIEW, "CURSOR", '2', 304, 303}, {VIEW, "NODE1ST", 'i', 306, 305},
    {VIEW, "ZOOM", 'i', 308, 307}, {VIEW, "BORDER", 'i', 310, 309}, {VIEW, "GRID", 'i', 312, 311},
    {VIEW, "TITLE", 'i', 314, 313}, {VIEW, "SIZE", 'i', 316, 315}, {VIEW, "SCALE", 'i', 318, 317},
    {VIEW, "NODENAME", 'i', 320, 310},
};

// A line of the tag with a value of another kind than the field takes.
std::string WrongLine(const Field& f) {
  const std::string tag = f.tag;
  switch (f.kind) {
    // A number field gets a quoted text.
    case 'i': case 'f': return "<" + tag + " text=\"x\">\n";
    // A group field gets the right count of numbers in the wrong form: separate value= items in
    // place of one value2=1,2 group. The case for four numbers works the same way.
    case '2': return "<" + tag + " value=1 value=2>\n";
    case '4': return "<" + tag + " value=1 value=2 value=3 value=4>\n";
    // The text kinds w, q and t get an integer. A quoted text would not do for w, which accepts
    // it. For example, LABEL NAME becomes <NAME value=1> and must give 432.
    default: return "<" + tag + " value=1>\n";
  }
}

class FieldCodesTest : public DocumentTest {};

TEST_F(FieldCodesTest, MissingAndWrongValuesRecordTheirCodes) {
  // Group 1 is the message, group 2 the code and group 4 the line number. Group 3, the text
  // between the heading and the line number, may be anything and is not compared.
  const std::regex pattern("^([^\\n]*)\\n\\nCode (-?\\d+) - reading schematic file:\\n([^\\n]*)\\nLine number (-?\\d+)$");
  int checked = 0;
  for (const Field& f : kFields) {
    for (int wrong = 0; wrong < 2; wrong++) {
      const int code = wrong ? f.wrong : f.missing;
      // Zero means no code is recorded, so there is no box to look for. Such a case is skipped and
      // not counted, and nothing is claimed about what the load does with it.
      if (code == 0) continue;
      const std::string line = wrong ? WrongLine(f) : "<" + std::string(f.tag) + ">\n";
      std::string message;
      // A control byte that occurs nowhere else in the text marks where the damaged line begins.
      // Searching for the line's own text would depend on no earlier line being the same.
      const std::string marker = "\x01";
      const std::string body = Wrap(f.context, marker + line, &message);
      const std::string header = "<Orvantis Schematic Editor>\n<VERSION 10.24a>\n<FORMAT value=90>\n";
      const std::string text = header + body + "<END>\n";
      const size_t at = text.find(marker);
      const int lineNumber = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
      std::string clean = text;
      // The marker must be gone before the file is written, or the reader would meet it in front
      // of the tag. It is a single byte and no newline, so the line number still holds.
      clean.erase(at, 1);
      WriteFile(Path("field.qvc"), clean);
      SCOPED_TRACE(line + " in " + message);
      // Boxes of the previous case must go first; one with the same message would otherwise be
      // taken for this case's report.
      hook_.Clear();
      // The result of the load is not looked at; the case is judged by the boxes alone.
      Load(Path("field.qvc"));
      bool found = false;
      for (const std::string& box : hook_.Boxes()) {
        std::smatch m;
        // A load may show other boxes too, so those of another form or another message are passed
        // over. If several match, each has to carry the expected code and line.
        if (!std::regex_match(box, m, pattern) || m[1] != message) continue;
        found = true;
        EXPECT_EQ(std::stoi(m[2]), code);
        EXPECT_EQ(std::stoi(m[4]), lineNumber);
      }
      // Without this a load that reports nothing would pass, because the checks in the loop would
      // never run. On failure the first box shown, if there is one, is printed to help find the
      // cause.
      EXPECT_TRUE(found) << (hook_.Boxes().empty() ? std::string("no box") : hook_.Boxes().front());
      checked++;
    }
  }
  // Guards against a table that has lost rows. The 174 rows give 174 missing-value cases and 150
  // wrong-kind ones, the other 24 having 0, so 324 are checked and at most 23 can go before this
  // fails.
  EXPECT_GT(checked, 300);
}

}  // namespace
