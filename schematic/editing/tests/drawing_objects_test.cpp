// Texts, text boxes, graphic shapes, graphic texts, highlight areas and pictures placed with their
// tools, edited in their dialogs (answered by the hook), saved and read back; picture files of each
// readable kind drawn, the placeholder, and the drawing saved as JPEG, PNG, GIF and TIFF files that
// ImageMagick reads back; Find over three pages.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "core/filecommands.h"
#include "core/pagecommands.h"
#include "core/schwriter.h"
#include "core/widetext.h"
#include "editing/commands.h"
#include "editing/find.h"
#include "editing/graphics.h"
#include "editing/move.h"
#include "editing/picturefiles.h"
#include "editing/render.h"
#include "editing/textlines.h"
#include "probe/probe.h"
#include "editing/texts.h"
#include "edit_support.h"
#include "export_support.h"

namespace {

// A null pointer gives an empty string, so a test that must tell no text from an empty one has to
// check the pointer itself.
std::u16string Wide(const WideChar* text) {
  std::u16string out;
  for (size_t i = 0; text != nullptr && text[i] != 0; ++i) out.push_back(static_cast<char16_t>(text[i]));
  return out;
}

using exports::Shell;

// answers_ maps a dialog's name or title to the script or path it is answered with, and seen_
// collects the messages shown. Click, Drag and Mouse take positions to which x0_ and y0_ are added
// to get world coordinates.
class DrawingObjectsTest : public EditTestBase {
 protected:
  void SetUp() override {
    EditTestBase::SetUp();
    // The picture error is shown once per run and this flag remembers it. Without the reset, a
    // test that expects the message would depend on the tests run before it.
    gPictureErrorShown = 0;
  }
  // Counts the messages that contain the piece; one that holds it twice still counts once.
  int Seen(const std::string& piece) const {
    int n = 0;
    for (const std::string& s : seen_) n += s.find(piece) != std::string::npos;
    return n;
  }
  // Reading the file back replaces the live objects, so pointers taken before this call must not
  // be used after it and the tests fetch them again from the lists. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  std::string SaveAndReopen() {
    std::string path = (root_ / "objects.qvc").string();
    EXPECT_EQ(WriteSchematicTextFile(path.c_str()), 0);
    EXPECT_EQ(OpenSchematicFile(path.c_str(), 0), 1);
    return path;
  }
  // A picture file of the given kind, 40 × 30 pixels of pure red, made by ImageMagick.
  std::string RedPicture(const std::string& name) {
    std::string path = (root_ / name).string();
    // The extension doubles as ImageMagick's format prefix, so red.tif is written as tif:path. The
    // single quotes in the command let spaces and double quotes through in the name; a single
    // quote would end the argument.
    std::string ext = name.substr(name.rfind('.') + 1);
    Shell("convert -size 40x30 xc:'#FF0000' '" + ext + ":" + path + "' 2>&1");
    return path;
  }
};

TEST_F(DrawingObjectsTest, PlainTextStaysWideThroughEditSaveAndReload) {
  answers_["EDIT_TEXTOBJ_DLG"] = "setw 100 Ω filter ü; press IDOK";
  Command(147);
  ASSERT_EQ(gEditState, 4);
  Mouse(WM_MOUSEMOVE, 40, 40);
  Click(40, 40);
  ASSERT_EQ(gTextList.count, 1);
  TextObject* t = gTextList.head;
  EXPECT_EQ(Wide(t->wideText), u"Ω filter ü");
  // The narrow copy holds only what its code page has: the omega becomes a question mark and the ü
  // becomes the byte fc.
  EXPECT_STREQ(t->text, "? filter \xfc");
  EXPECT_EQ(t->x, x0_ + 40);
  EXPECT_EQ(t->owner, gCurrentBlock);
  SetEditStateIdle();

  // Edited through its dialog: a Cyrillic text replaces it.
  answers_["EDIT_TEXTOBJ_DLG"] = "setw 100 Жук; press IDOK";
  SelectTextObject(t);
  // Command 231 opens the dialog of the selected object, and the text is changed in place, so t
  // stays valid.
  Command(231);
  EXPECT_EQ(Wide(t->wideText), u"Жук");
  EXPECT_STREQ(t->text, "???");

  SaveAndReopen();
  ASSERT_EQ(gTextList.count, 1);
  // The narrow copy is only question marks by now, so the Cyrillic letters can only have come back
  // through the wide text in the file.
  EXPECT_EQ(Wide(gTextList.head->wideText), u"Жук");
  EXPECT_EQ(gTextList.head->x, x0_ + 40);
}

TEST_F(DrawingObjectsTest, PlainTextDialogLimitsAndEmptyText) {
  // Over-long: 300 characters keep the first 255.
  answers_["EDIT_TEXTOBJ_DLG"] = "set 100 " + std::string(300, 'a') + "; press IDOK";
  Command(147);
  Click(8, 8);
  ASSERT_EQ(gTextList.count, 1);
  // 255 characters and the terminator fill the 256 units of wideText, and the narrow copy is cut
  // at the same place.
  EXPECT_EQ(std::strlen(gTextList.head->text), 255u);
  EXPECT_EQ(Wide(gTextList.head->wideText).size(), 255u);
  RightClick(8, 8);
  SetEditStateIdle();
  // An empty text ends the tool and makes nothing.
  answers_["EDIT_TEXTOBJ_DLG"] = "press IDOK";
  Command(147);
  EXPECT_EQ(gEditState, -1);
  // The count is still that of the long text placed above.
  EXPECT_EQ(gTextList.count, 1);
}

TEST_F(DrawingObjectsTest, TextBoxOptionsNetlistLinesAndFile) {
  // The script fills the box with a comment, a part line and a dot command. Checking 154 is what
  // gives the background 2 expected below.
  answers_["EDIT_TEXTBOX_DLG"] = "set 100 * comment\nR1 1 2 1k\n.op; check 154 1; press IDOK";
  Command(150);
  Click(16, 16);
  ASSERT_EQ(gTextList.count, 1);
  TextObject* box = gTextList.head;
  EXPECT_EQ(box->box, 1);
  EXPECT_STREQ(box->boxText, "* comment\nR1 1 2 1k\n.op");
  EXPECT_EQ(box->background, 2);
  EXPECT_EQ(box->netlistOption, 0);
  EXPECT_GT(box->area[2], 0);
  // After a box the next left press asks for a plain text: cancelled, the tool ends.
  answers_["EDIT_TEXTOBJ_DLG"] = "press IDCANCEL";
  Click(100, 100);
  EXPECT_EQ(gEditState, -1);

  char* out = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&out, &size);
  int commands = 0;
  // With option 0 the part line R1 is left out. The comment is written but not counted, so two
  // lines come out while commands is 1.
  WriteTextRozadAines(stream, &commands);
  // A memory stream's buffer and size may be read only after it is flushed or closed, and the
  // buffer is then the caller's to free.
  std::fclose(stream);
  EXPECT_EQ(std::string(out, size), "\n* comment\n.op\n");
  EXPECT_EQ(commands, 1);
  std::free(out);

  // Option Always through the dialog, kept by the file.
  answers_["EDIT_TEXTBOX_DLG"] = "check 150 1; press IDOK";
  SelectTextObject(box);
  Command(231);
  EXPECT_EQ(box->netlistOption, 1);
  SaveAndReopen();
  ASSERT_EQ(gTextList.count, 1);
  EXPECT_STREQ(gTextList.head->boxText, "* comment\nR1 1 2 1k\n.op");
  // The option is checked together with the background, which was set in the first dialog and not
  // touched in the second, so an edit must keep what it does not change.
  EXPECT_EQ(gTextList.head->netlistOption, 1);
  EXPECT_EQ(gTextList.head->background, 2);
}

TEST_F(DrawingObjectsTest, PastedTextIsPlacedOnceAndTheToolEnds) {
  TextObject source;
  InitTextObject(&source);
  NarrowToWideText(".param gain=10", source.wideText, 256);
  // The narrow text is made from the wide one, so the source carries both forms as a text placed
  // by the tool does.
  WideToNarrowText(source.wideText, source.text, sizeof source.text);
  StartPasteTextObject(&source);
  ASSERT_EQ(gEditState, 4);
  Mouse(WM_MOUSEMOVE, 64, 64);
  Click(64, 64);
  ASSERT_EQ(gTextList.count, 1);
  EXPECT_STREQ(gTextList.head->text, ".param gain=10");
  EXPECT_EQ(gTextList.head->y, y0_ + 64);
  // One click places the pasted text and the tool is over, unlike the line tool below, which goes
  // on to the next line.
  EXPECT_EQ(gEditState, -1);
  // A text with nothing in it is not pasted.
  TextObject empty;
  InitTextObject(&empty);
  StartPasteTextObject(&empty);
  EXPECT_EQ(gEditState, -1);
}

TEST_F(DrawingObjectsTest, LineRectangleAndCircleToolsAndHitTests) {
  Command(160);
  // The first click sets one end and the second the other. The tool then stays active, so the
  // click at (200, 200) starts another line without a new command.
  Click(0, 0);
  Mouse(WM_MOUSEMOVE, 80, 0);
  Click(80, 0);
  // One unit in both directions makes no line.
  Click(200, 200);
  Mouse(WM_MOUSEMOVE, 201, 201);
  Click(201, 201);
  RightClick(0, 0);
  RightClick(0, 0);
  // The right presses end the tool, and the count shows that the one-unit attempt left nothing in
  // the list.
  EXPECT_EQ(gEditState, -1);
  ASSERT_EQ(gGraphicsList.count, 1);
  GraphicShape* line = gGraphicsList.head;
  EXPECT_EQ(line->type, 0);
  EXPECT_EQ(line->area[2] - line->area[0], 80);

  Command(161);
  Drag(0, 40, 80, 96);
  ASSERT_EQ(gGraphicsList.count, 2);
  GraphicShape* rect = gGraphicsList.tail;
  EXPECT_EQ(rect->type, 1);
  // A line keeps its two ends as clicked and is 80 wide; a rectangle's far corner lies one unit
  // past the release point, which makes 81.
  EXPECT_EQ(rect->area[2] - rect->area[0], 81);
  EXPECT_EQ(gEditState, -1);

  Command(162);
  Click(200, 40);
  Mouse(WM_MOUSEMOVE, 240, 40);
  Click(240, 40);
  ASSERT_EQ(gGraphicsList.count, 3);
  GraphicShape* circle = gGraphicsList.tail;
  // The first click is the centre and the second gives the radius, 240 - 200 = 40, so the left
  // edge lies 40 from x.
  EXPECT_EQ(circle->x - circle->area[0], 40);

  // A point one unit off the line is a hit and one four units off is not. The rectangle's lower
  // edge is at 97, one past the drag's end at 96. The point (228, 68) is 28 from the centre both
  // ways, a distance of 39.6 against the radius of 40.
  struct Case {
    GraphicShape* shape;
    int x, y;
    bool hit;
  } cases[] = {
      {line, 40, 1, true},   {line, 40, 4, false},  {line, 90, 0, false},                                  // line and its extension
      {rect, 0, 60, true},   {rect, 40, 70, false}, {rect, 40, 97, true},                                  // outline, not inside
      {circle, 200, 0, true}, {circle, 200, 40, false}, {circle, 228, 68, true},                          // top, centre, arc
  };
  for (const Case& c : cases)
    EXPECT_EQ(GraphicShapeHit(c.shape, x0_ + c.x, y0_ + c.y), c.hit) << c.shape->type << " at " << c.x << "," << c.y;

  // A sloped line drawn backwards is hit near its middle.
  GraphicShape sloped;
  InitGraphicShape(&sloped);
  // The ends run from the lower right to the upper left, so the hit test may not take the first
  // corner as the smaller one. (60, 61) is less than one unit from the line and (60, 80) about 14.
  sloped.area[0] = 100, sloped.area[1] = 100, sloped.area[2] = 20, sloped.area[3] = 20;
  EXPECT_TRUE(GraphicShapeHit(&sloped, 60, 61));
  EXPECT_FALSE(GraphicShapeHit(&sloped, 60, 80));

  // Pasting a rectangle one unit high does nothing; a real one is placed at the click.
  GraphicShape flat;
  InitGraphicShape(&flat);
  flat.type = 1;
  flat.area[0] = 0, flat.area[1] = 0, flat.area[2] = 40, flat.area[3] = 1;
  StartPasteGraphicShape(&flat);
  EXPECT_EQ(gEditState, -1);
  StartPasteGraphicShape(rect);
  // State 24 is that of a shape waiting for its click; the flat one above never got there.
  EXPECT_EQ(gEditState, 24);
  Mouse(WM_MOUSEMOVE, 400, 200);
  Click(400, 200);
  ASSERT_EQ(gGraphicsList.count, 4);
  EXPECT_EQ(gGraphicsList.tail->area[2] - gGraphicsList.tail->area[0], 81);

  // The numbers are copied because circle no longer points to a live shape after the file has been
  // read back.
  const int before[4] = {circle->area[0], circle->area[1], circle->area[2], circle->area[3]};
  SaveAndReopen();
  ASSERT_EQ(gGraphicsList.count, 4);
  // The file keeps the order of the list, so the circle is third again, after the line and the
  // rectangle.
  GraphicShape* g = gGraphicsList.head->next->next;
  EXPECT_EQ(g->type, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g->area[i], before[i]);
}

TEST_F(DrawingObjectsTest, OneShapeAndOnePictureMoved) {
  GraphicShape* rect = NewGraphicShape();
  rect->type = 1;
  rect->area[0] = x0_, rect->area[1] = y0_, rect->area[2] = x0_ + 80, rect->area[3] = y0_ + 40;
  // For a rectangle x and y are the centre of its area, so a shape built by hand has to set both
  // consistently.
  rect->x = x0_ + 40, rect->y = y0_ + 20;
  Mouse(WM_MOUSEMOVE, 0, 20);
  SelectGraphicShape(rect);
  StartMove();
  // A single shape moves in state 39 and a single picture in 38, so StartMove chooses by what is
  // selected.
  ASSERT_EQ(gEditState, 39);
  Mouse(WM_MOUSEMOVE, 200, 200);
  Click(200, 200);
  EXPECT_EQ(gEditState, -1);
  // Centred on the cursor with its first corner on the grid, its size kept.
  int cornerX = x0_ + 160, cornerY = y0_ + 180;
  SnapToGrid(&cornerX, &cornerY);
  EXPECT_EQ(rect->x, x0_ + 200);
  EXPECT_EQ(rect->area[0], cornerX);
  EXPECT_EQ(rect->area[1], cornerY);
  EXPECT_EQ(rect->area[2] - rect->area[0], 80);
  EXPECT_EQ(rect->area[3] - rect->area[1], 40);
  // A selected shape has a colour of its own; having the normal one back shows that the move also
  // ended the selection.
  EXPECT_EQ(rect->color, rect->normalColour);

  // A right press cancels: the shape stays.
  SelectGraphicShape(rect);
  StartMove();
  // The cursor is moved well away first, so that a move wrongly carried out would change the
  // corner.
  Mouse(WM_MOUSEMOVE, 0, 0);
  RightClick(0, 0);
  EXPECT_EQ(rect->area[0], cornerX);

  PictureObject* picture = NewPictureObject();
  std::snprintf(picture->path, sizeof picture->path, "%s", RedPicture("moved.png").c_str());
  picture->x = x0_, picture->y = y0_, picture->width = 40, picture->height = 30;
  picture->right = picture->x + 40, picture->bottom = picture->y + 30;
  SelectPicture(picture);
  StartMove();
  ASSERT_EQ(gEditState, 38);
  Mouse(WM_MOUSEMOVE, 320, 80);
  Click(320, 80);
  // A picture is held by its upper left corner and not by its centre: x is the cursor's 320, and
  // the bottom is 80 + 30 = 110.
  EXPECT_EQ(picture->x, x0_ + 320);
  EXPECT_EQ(picture->bottom, y0_ + 110);
  EXPECT_EQ(gEditState, -1);
}

TEST_F(DrawingObjectsTest, GraphicTextDialogFontAndEmptyText) {
  // Besides the text, 154 gives fill 2, 206 cleared gives border 0 and 150 gives justification 1.
  // Pressing 205 opens the font dialog from within this one, and that is answered by the next
  // entry.
  answers_["EDIT_GRAPHTEXT_DLG"] = "setw 100 Größe\nΣ; check 154 1; check 206 0; check 150 1; press 205; press IDOK";
  answers_["Font"] = "NoSuchFontAtAll 12";
  Command(164);
  ASSERT_EQ(gEditState, 44);
  Mouse(WM_MOUSEMOVE, 40, 40);
  Click(40, 40);
  ASSERT_EQ(gGraphicsList.count, 1);
  GraphicShape* g = gGraphicsList.head;
  EXPECT_EQ(g->type, 21);
  EXPECT_EQ(Wide(g->wideText), u"Größe\nΣ");
  // The literal is split because an e straight after the escape would be read as one more hex
  // digit. The sigma has no narrow form and becomes a question mark.
  EXPECT_STREQ(g->text, "Gr\xf6\xdf" "e\n?");
  EXPECT_EQ(g->fill, 2);
  EXPECT_EQ(g->border, 0);
  EXPECT_EQ(g->justification, 1);
  // A font name that no installed font has is kept; the text is drawn in the nearest font.
  EXPECT_EQ(g->customFont, 1);
  EXPECT_STREQ(g->logFont.faceName, "NoSuchFontAtAll");
  EXPECT_GT(g->area[2] - g->area[0], 0);
  Paint();
  EXPECT_EQ(Seen("Cannot load font"), 0);

  // An installed font is taken.
  answers_["EDIT_GRAPHTEXT_DLG"] = "press 205; press IDOK";
  answers_["Font"] = "Liberation Serif 14";
  SelectGraphicShape(g);
  Command(231);
  EXPECT_EQ(g->customFont, 1);
  EXPECT_STREQ(g->logFont.faceName, "Liberation Serif");
  SaveAndReopen();
  // The old pointer is stale after the reload, so the shape is fetched anew before it is checked
  // and edited again.
  g = gGraphicsList.head;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Wide(g->wideText), u"Größe\nΣ");
  EXPECT_EQ(g->customFont, 1);
  // "Default font" checked again: the drawing font.
  answers_["EDIT_GRAPHTEXT_DLG"] = "check 179 1; press IDOK";
  SelectGraphicShape(g);
  Command(231);
  EXPECT_EQ(g->customFont, 0);

  // Emptied: "No text specified", the shape keeps no text.
  answers_["EDIT_GRAPHTEXT_DLG"] = "set 100 ; press IDOK";
  SelectGraphicShape(g);
  Command(231);
  EXPECT_EQ(Seen("No text specified"), 1);
  // The pointer is compared directly, since Wide would give the same empty string for null and for
  // an empty text.
  EXPECT_EQ(g->wideText, nullptr);
}

TEST_F(DrawingObjectsTest, HighlightAreasFromTheirOptions) {
  answers_["HIGHLIGHT_OPTIONS_DLG"] = "press IDCANCEL";
  Command(165);
  EXPECT_EQ(gEditState, -1);
  // 197 makes the area round, type 12, and 201 gives it fill 3; further down 196 makes it a
  // rectangle, type 11, and 198 gives fill 0.
  answers_["HIGHLIGHT_OPTIONS_DLG"] = "check 197 1; check 201 1; press IDOK";
  Command(165);
  Click(100, 100);
  Click(102, 100);  // radius 2: nothing
  EXPECT_EQ(gGraphicsList.count, 0);
  // The command is given again because the attempt with the small radius has used up the tool.
  Command(165);
  Click(100, 100);
  Mouse(WM_MOUSEMOVE, 140, 100);
  Click(140, 100);
  ASSERT_EQ(gGraphicsList.count, 1);
  EXPECT_EQ(gGraphicsList.head->type, 12);
  EXPECT_EQ(gGraphicsList.head->fill, 3);
  answers_["HIGHLIGHT_OPTIONS_DLG"] = "check 196 1; check 198 1; press IDOK";
  Command(165);
  Drag(0, 0, 64, 48);
  ASSERT_EQ(gGraphicsList.count, 2);
  EXPECT_EQ(gGraphicsList.tail->type, 11);
  EXPECT_EQ(gGraphicsList.tail->fill, 0);
  Paint();
  std::vector<COLORREF> pixels = Pixels();
  // (32, 24) is the middle of the dragged 64 by 48 area, far from its edges, so only the fill can
  // colour it.
  POINT inside = WorldToDevice(x0_ + 32, y0_ + 24);
  int w = 0, h = 0;
  std::vector<COLORREF> all;
  HDC dc = GetDC(gSheetWindow);
  plat::testkit::ReadDcPixels(dc, &w, &h, &all);
  ReleaseDC(gSheetWindow, dc);
  // The pixels are stored row by row, hence y times the width plus x. Fill 0 is painted in colour
  // 17, so the fill is not itself a colour index.
  EXPECT_EQ(all[static_cast<size_t>(inside.y) * static_cast<size_t>(w) + static_cast<size_t>(inside.x)], ColorIndexToRgb(17));
}

TEST_F(DrawingObjectsTest, EveryKindRenderedToGolden) {
  auto text = [this](const char16_t* wide, int x, int y) {
    TextObject* t = NewTextObject();
    // The loop stops before the terminator and so relies on a new text object having a zeroed
    // wideText.
    for (int i = 0; wide[i] != 0; ++i) t->wideText[i] = static_cast<WideChar>(wide[i]);
    WideToNarrowText(t->wideText, t->text, sizeof t->text);
    t->x = x0_ + x, t->y = y0_ + y;
    t->area[1] = -20, t->area[2] = 100;
    t->owner = gCurrentBlock;
    return t;
  };
  text(u"Plain Ωmega text", 0, 0);
  TextObject* box = text(u"", 0, 40);
  const char16_t lines[] = u"* comment\n.tran 1m";
  // sizeof counts bytes and includes the terminator, so half of it is the number of units and the
  // loop copies the ending zero too. The buffers come from AllocateMemory because the object stays
  // in the list after this function's arrays are gone.
  box->wideBoxText = static_cast<WideChar*>(AllocateMemory(sizeof lines, 0));
  for (size_t i = 0; i < sizeof lines / 2; ++i) box->wideBoxText[i] = static_cast<WideChar>(lines[i]);
  box->boxText = static_cast<char*>(AllocateMemory(sizeof lines / 2, 0));
  WideToNarrowText(box->wideBoxText, box->boxText, sizeof lines / 2);
  box->box = 1, box->background = 2, box->netlistOption = 1;
  auto shape = [this](int type, int x1, int y1, int x2, int y2) {
    GraphicShape* g = NewGraphicShape();
    g->type = type;
    g->area[0] = x0_ + x1, g->area[1] = y0_ + y1, g->area[2] = x0_ + x2, g->area[3] = y0_ + y2;
    // A line is anchored at its first end, while the other kinds are anchored at the centre of
    // their area.
    g->x = type == 0 ? g->area[0] : (g->area[0] + g->area[2]) / 2;
    g->y = type == 0 ? g->area[1] : (g->area[1] + g->area[3]) / 2;
    return g;
  };
  shape(0, 200, 0, 280, 40);
  shape(1, 200, 60, 280, 100);
  shape(2, 300, 0, 340, 40);
  GraphicShape* highlight = shape(11, 0, 120, 160, 200);
  // Fill, current colour and normal colour are given the same value, so the highlight looks the
  // same whichever of them the drawing reads.
  highlight->fill = highlight->color = highlight->normalColour = 1;
  GraphicShape* round = shape(12, 300, 120, 360, 180);
  round->fill = round->color = round->normalColour = 3;
  GraphicShape* gt = shape(21, 200, 200, 300, 240);
  const char16_t words[] = u"Graphic\ntext";
  gt->wideText = static_cast<WideChar*>(AllocateMemory(sizeof words, 0));
  for (size_t i = 0; i < sizeof words / 2; ++i) gt->wideText[i] = static_cast<WideChar>(words[i]);
  gt->fill = 3, gt->justification = 0;
  PictureObject* picture = NewPictureObject();
  std::snprintf(picture->path, sizeof picture->path, "%s", RedPicture("golden.png").c_str());
  picture->x = x0_ + 400, picture->y = y0_, picture->width = 40, picture->height = 30;
  picture->right = picture->x + 40, picture->bottom = picture->y + 30;
  PictureObject* gone = NewPictureObject();
  std::snprintf(gone->path, sizeof gone->path, "/nonexistent/gone.png");
  gone->x = x0_ + 400, gone->y = y0_ + 200, gone->width = gone->height = 20;
  gone->right = gone->x + 20, gone->bottom = gone->y + 20;
  Paint();
  Paint();  // the placeholder found in the first paint is drawn as such from then on
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(gSheetWindow);
  ASSERT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &pixels));
  ReleaseDC(gSheetWindow, dc);
  ExpectGolden("drawing_objects", w, h, pixels);
  // Painting itself sets the type: -1 marks a picture whose file could not be read, and 0 stays
  // for one that was drawn.
  EXPECT_EQ(gone->type, -1);
  EXPECT_EQ(picture->type, 0);
}

TEST_F(DrawingObjectsTest, PictureOfEachKindIsPlacedAndDrawn) {
  // The last name has spaces and double quotes, to test that such a path survives both the dialog
  // and the saved file.
  for (const char* name : {"red.bmp", "red.jpg", "red.png", "red.gif", "red.tif", "my \"red\" pic.png"}) {
    std::string path = RedPicture(name);
    answers_["Open Picture File"] = path;
    answers_["PICTUREFILEOBJ_OPTS_DLG"] = "press IDOK";
    Command(153);
    ASSERT_EQ(gEditState, 6) << name;
    Click(16, 16);
    ASSERT_EQ(gPictureList.count, 1) << name;
    PictureObject* p = gPictureList.head;
    // The size comes from the file, since the options dialog is accepted without a change.
    EXPECT_EQ(p->width, 40) << name;
    EXPECT_EQ(p->height, 30) << name;
    EXPECT_EQ(p->right - p->x, 40) << name;
    Paint();
    int w = 0, h = 0;
    std::vector<COLORREF> all;
    HDC dc = GetDC(gSheetWindow);
    plat::testkit::ReadDcPixels(dc, &w, &h, &all);
    ReleaseDC(gSheetWindow, dc);
    POINT c = WorldToDevice((p->x + p->right) / 2, (p->y + p->bottom) / 2);
    COLORREF middle = all[static_cast<size_t>(c.y) * static_cast<size_t>(w) + static_cast<size_t>(c.x)];
    // The colour is tested within bounds because JPEG is lossy and need not return pure red.
    EXPECT_GT(GetRValue(middle), 230) << name;
    EXPECT_LT(GetGValue(middle), 30) << name;
    EXPECT_EQ(p->type, 0) << name;
    SaveAndReopen();
    ASSERT_EQ(gPictureList.count, 1);
    EXPECT_STREQ(gPictureList.head->path, path.c_str());
    // The lists are emptied so that the next kind again finds a count of 1 with its own picture at
    // the head.
    FreeLiveObjectLists();
  }
  EXPECT_EQ(Seen("Error opening picture file"), 0);
}

TEST_F(DrawingObjectsTest, PictureSizeLimitOfTenPixels) {
  struct Case {
    const char* size;
    bool readable;
  } cases[] = {{"11x11", true}, {"10x200", false}, {"200x10", false}, {"12x400", true}};
  // Both sides must be larger than ten: 11x11 is taken, while 10x200 and 200x10 fail on one side
  // alone.
  for (const Case& c : cases) {
    std::string path = (root_ / (std::string("p") + c.size + ".png")).string();
    Shell(std::string("convert -size ") + c.size + " xc:blue '" + path + "'");
    EXPECT_EQ(ProbePictureFile(path.c_str()), c.readable) << c.size;
  }
}

TEST_F(DrawingObjectsTest, UnreadablePicturesPlaceholderAndOneError) {
  // Not a picture: refused at insertion with the path.
  std::string fake = (root_ / "not a picture.png").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the command opens it.
  std::ofstream(fake) << "just text";
  answers_["Open Picture File"] = fake;
  Command(153);
  EXPECT_EQ(Seen("Cannot create image from picture file:\n" + fake), 1);
  EXPECT_EQ(gPictureList.count, 0);
  EXPECT_EQ(gEditState, -1);

  // Two pictures whose files are gone: placeholders, one message for the run.
  for (int i = 0; i < 2; ++i) {
    PictureObject* p = NewPictureObject();
    std::snprintf(p->path, sizeof p->path, "%s/gone%d.png", root_.c_str(), i);
    p->x = x0_ + 200 * i, p->y = y0_, p->width = p->height = 50;
    p->right = p->x + 50, p->bottom = p->y + 50;
  }
  Paint();
  Paint();
  // Two pictures over two paints would give up to four messages; the flag reset in SetUp holds
  // them to one.
  EXPECT_EQ(Seen("Error opening picture file"), 1);
  EXPECT_EQ(gPictureList.head->type, -1);
  EXPECT_EQ(gPictureList.tail->type, -1);
  // Saved as placeholders, with their paths.
  std::string path = (root_ / "gone.qvc").string();
  ASSERT_EQ(WriteSchematicTextFile(path.c_str()), 0);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The placeholder state is written to the file with the path, so reading it back gives -1 again
  // without a paint.
  EXPECT_NE(text.find("<TYPE value=-1>"), std::string::npos);
  EXPECT_NE(text.find("gone1.png"), std::string::npos);
  ASSERT_EQ(OpenSchematicFile(path.c_str(), 0), 1);
  ASSERT_EQ(gPictureList.count, 2);
  EXPECT_EQ(gPictureList.head->type, -1);
  EXPECT_NE(std::strstr(gPictureList.head->path, "gone0.png"), nullptr);
}

TEST_F(DrawingObjectsTest, HugePictureIsScaledAndDrawnWithoutItsFullSize) {
  // A PNG file of 20000 × 20000 pixels whose image data ends after its first row's start.
  std::string path = (root_ / "huge.png").string();
  const unsigned char header[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x4E, 0x20, 0x00, 0x00, 0x4E, 0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x6C, 0x12, 0xD1, 0x6E, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0xA0, 0x0C, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01, 0xB7, 0x34, 0x7C, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
  answers_["Open Picture File"] = path;
  answers_["PICTUREFILEOBJ_OPTS_DLG"] = "press IDOK";
  Command(153);
  // The insertion is accepted although the image data is cut short, so at this point only the
  // picture's size has been needed.
  ASSERT_EQ(gEditState, 6);
  Click(0, 0);
  ASSERT_EQ(gPictureList.count, 1);
  PictureObject* p = gPictureList.head;
  // The scale is the smallest of one half and the share of half the sheet's width or height, cut
  // to a whole percent. If half the sheet were 800 units, 800 / 20000 = 0.04 would give 4.
  EXPECT_EQ(p->scalePercent, static_cast<int>(100 * std::min(0.5, std::min(gSheetExtents.width / 2 / 20000.0, gSheetExtents.height / 2 / 20000.0))));
  Paint();
  EXPECT_EQ(p->type, -1);  // its pixels cannot be read: the placeholder
  EXPECT_EQ(Seen("Error opening picture file"), 1);
}

TEST_F(DrawingObjectsTest, PictureOptionsLimits) {
  std::string path = RedPicture("small.png");
  // This picture is never put in the list, so the test has to free its contents itself at the end.
  PictureObject p;
  InitPictureObject(&p);
  std::snprintf(p.path, sizeof p.path, "%s", path.c_str());
  p.width = 400, p.height = 300;
  p.right = 400, p.bottom = 300;
  // 0 and 10001 fall outside the percentage range itself. 2 and 1000 are valid percentages whose
  // results are refused: 400 by 300 becomes 8 by 6, too small, or 4000 by 3000, too large.
  struct Case {
    const char* percent;
    const char* message;
  } cases[] = {
      {"0", "Invalid picture resize percentage 0%"},
      {"10001", "Invalid picture resize percentage 10001%"},
      {"2", "Invalid insert picture size"},
      {"1000", "Maximum allowed resize is"},
  };
  for (const Case& c : cases) {
    seen_.clear();
    answers_["PICTUREFILEOBJ_OPTS_DLG"] = std::string("set 176 ") + c.percent + "; press IDOK";
    // A refusal returns 0, and p keeps its size, since the accepted 50 percent below still gives
    // 400 / 2 = 200.
    EXPECT_EQ(EditPictureOptions(gSheetWindow, &p), 0) << c.percent;
    EXPECT_EQ(Seen(c.message), 1) << c.percent;
  }
  answers_["PICTUREFILEOBJ_OPTS_DLG"] = "set 176 50; check 179 0; press IDOK";
  EXPECT_EQ(EditPictureOptions(gSheetWindow, &p), 1);
  EXPECT_EQ(p.scalePercent, 50);
  EXPECT_EQ(p.right - p.x, 200);
  EXPECT_EQ(p.border, 0);
  FreePictureObjectContents(&p);
}

TEST_F(DrawingObjectsTest, DrawingSavedAsJpegPngGifTiff) {
  Command(161);
  Drag(0, 0, 160, 120);
  struct Case {
    int format;
    const char* name;
    const char* magick;
  } cases[] = {{0, "d.jpg", "JPEG"}, {1, "d.png", "PNG"}, {2, "d.gif", "GIF"}, {3, "d.tiff", "TIFF"}};
  for (const Case& c : cases) {
    std::string path = (root_ / c.name).string();
    // The save dialog's title depends on the format, so the path is stored under the title that
    // this format will ask with.
    answers_[c.format == 0 ? "Save As JPEG Picture File" : c.format == 1 ? "Save As PNG File" : c.format == 2 ? "Save As GIF File" : "Save As TIFF File"] = path;
    answers_["BMPFILE_OPTIONS_DLG"] = "set 114 320; set 115 240; press IDOK";
    EXPECT_EQ(SaveAsPictureFile(main_, 0, c.format), 1) << c.name;
    // The format string prints the kind, width, height and number of different colours. Errors are
    // folded into the same output, so a failed run shows its reason in the assertion below.
    std::string info = Shell("identify -format '%m %w %h %k' '" + path + "' 2>&1");
    int colours = 0;
    char kind[16] = "";
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), "%15s %d %d %d", kind, &w, &h, &colours), 4) << info;
    EXPECT_STREQ(kind, c.magick);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_GE(colours, 2) << c.name;  // the white sheet and the drawing
    // ImageMagick may write white as a name or as numbers, and JPEG may be slightly off it, so a
    // value beginning with 25 is accepted as well.
    std::string corner = Shell("convert '" + path + "' -format '%[pixel:p{1,1}]' info: 2>&1");
    EXPECT_TRUE(corner.find("white") != std::string::npos || corner.find("255,255,255") != std::string::npos ||
                corner.find("srgb(25") != std::string::npos)
        << c.name << ": " << corner;
  }
  EXPECT_EQ(Seen("Picture file saved as"), 4);
  // Without the picture services nothing is written and the format's error is shown.
  gPictureServicesStarted = 0;
  std::string path = (root_ / "none.png").string();
  answers_["Save As PNG File"] = path;
  EXPECT_EQ(SaveAsPictureFile(main_, 0, 1), 0);
  EXPECT_EQ(Seen("Error creating PNG file:\n" + path), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  gPictureServicesStarted = 1;
}

TEST_F(DrawingObjectsTest, FindOverThreePages) {
  Part(0, 0, "R1");
  Part(40, 0, "R10");
  Part(80, 0, "C1");
  Wire(16, 0, 24, 0);  // R1 to R10: one node
  // The page's own circuit holds both "TOP" and "AMP" in its name, so the subcircuit searches
  // below would find it if such circuits were not passed over.
  std::snprintf(gBlockList->name, sizeof gBlockList->name, "TOPAMP");
  ASSERT_EQ(AddPage(), 1);
  CircuitBlock* sub = NewCircuitBlock();
  std::snprintf(sub->name, sizeof sub->name, "AMP1");
  sub->area[0] = x0_, sub->area[1] = y0_, sub->area[2] = x0_ + 160, sub->area[3] = y0_ + 80;
  Label("OUT", 0, 0);
  Label("OUT", 40, 40);
  Label("IN", 80, 80);
  ASSERT_EQ(AddPage(), 1);
  TextObject* t = NewTextObject();
  std::snprintf(t->text, sizeof t->text, "gain stage");
  NarrowToWideText(t->text, t->wideText, 256);
  t->x = x0_, t->y = y0_;
  t->owner = gCurrentBlock;
  Part(0, 0, "R11");
  // The text and the part were added straight to the live lists, so they are stored for the third
  // page before the first is shown.
  SavePageLists(gCurrentPage);
  GoToPage(0);
  // The steps depend on their order, since one without startNew goes on from the last match. The
  // page is where the search should leave the view; after a failed search it stays where it was.
  struct Step {
    int kind;
    const char* text;
    int exact, selectAll, startNew;
    int hits;
    int page;
    const char* message;
  } steps[] = {
      {0, "r1", 0, 0, 1, 1, 0, nullptr},                             // R1
      {0, "r1", 0, 0, 0, 1, 0, nullptr},                             // R10, continued
      {0, "r1", 0, 0, 0, 1, 2, nullptr},                             // R11 on page 3
      {0, "r1", 0, 0, 0, 0, 2, "Part matching r1 not found"},        // after the last: no wrap
      {0, "r1", 1, 0, 1, 1, 0, nullptr},                             // exact: only R1
      {2, "out", 0, 1, 1, 2, 1, "2 labels found matching out"},      // select all on page 2
      {4, "STAGE", 0, 0, 1, 1, 2, nullptr},                          // text, case ignored
      {4, "nothing", 0, 0, 1, 0, 2, "Text object matching 'nothing' not found"},
      {5, "amp", 0, 0, 1, 1, 1, nullptr},                              // a subcircuit on page 2
      {5, "TOP", 0, 0, 1, 0, 1, "Subcircuit matching TOP not found"},  // never a page's own circuit
      {3, "1", 0, 0, 1, 1, 0, "Node number 1 found at ["},              // node names: page 1 numbered
      {3, "77", 0, 0, 1, 0, 0, "Node number 77 not found"},
  };
  for (const Step& s : steps) {
    seen_.clear();
    std::snprintf(gFindOptions.text, sizeof gFindOptions.text, "%s", s.text);
    gFindOptions.kind = s.kind;
    gFindOptions.exactMatch = s.exact;
    gFindOptions.selectAll = s.selectAll;
    gFindOptions.showCoordinates = s.kind == 3 ? 1 : 0;  // as the dialog sets it for node numbers
    // A new search also puts index and page back to -1, before the first object of the first page.
    if (s.startNew) {
      gFindOptions.startNew = 1;
      gFindOptions.index = -1;
      gFindOptions.page = -1;
    }
    EXPECT_EQ(FindNext(), s.hits) << s.text;
    EXPECT_EQ(gCurrentPage, s.page) << s.text;
    if (s.message) {
      EXPECT_EQ(Seen(s.message), 1) << s.text;
    }
  }
  // The match is selected and shown: the last part search selected R1 on page 1.
  seen_.clear();
  gFindOptions.kind = 0, gFindOptions.exactMatch = 1, gFindOptions.selectAll = 0, gFindOptions.showCoordinates = 1;
  std::snprintf(gFindOptions.text, sizeof gFindOptions.text, "R1");
  // Only startNew is set here; index and page stay as the node search left them, so the flag alone
  // must restart the search.
  gFindOptions.startNew = 1;
  EXPECT_EQ(FindNext(), 1);
  ASSERT_NE(gSelectedPart, nullptr);
  EXPECT_STREQ(gSelectedPart->reference, "R1");
  EXPECT_EQ(Seen("Part R1 found at ["), 1);
  // Nothing to find.
  gFindOptions.text[0] = '\0';
  // An empty text gives no hits and its own message, not a match with everything.
  EXPECT_EQ(FindNext(), 0);
  EXPECT_EQ(Seen("Nothing to find"), 1);
}

TEST_F(DrawingObjectsTest, FindDialogRunsTheSearchAndChecksNodeNumbers) {
  Part(0, 0, "R1");
  Part(40, 0, "R2");
  answers_["FIND_OPTS_DLG"] = "set 101 r2; check 102 1; check 112 1; press IDOK";
  Command(239);
  EXPECT_EQ(gFindHitCount, 1);
  ASSERT_NE(gSelectedPart, nullptr);
  // The dialog's text is in lower case and still finds R2.
  EXPECT_STREQ(gSelectedPart->reference, "R2");
  EXPECT_EQ(Seen("Part R2 found at ["), 1);
  // Unchanged options continue after the match: nothing more.
  answers_["FIND_OPTS_DLG"] = "press IDOK";
  Command(239);
  EXPECT_EQ(Seen("Part matching r2 not found"), 1);
  // A node number with a letter is refused and the dialog stays open (then closed by the script).
  gNodeNameMode = 1;
  answers_["FIND_OPTS_DLG"] = "set 101 1a; check 105 1; press IDOK";
  Command(239);
  EXPECT_EQ(Seen("Invalid node number - must be an integer"), 1);
  // The refused input does not reach the options: the kind is still that of the part search before
  // it.
  EXPECT_EQ(gFindOptions.kind, 0);
  gNodeNameMode = 0;
}

TEST_F(DrawingObjectsTest, CopiedShapeAndTextPastedAndAnInsertUndone) {
  GraphicShape* rect = NewGraphicShape();
  rect->type = 1;
  rect->area[0] = x0_, rect->area[1] = y0_, rect->area[2] = x0_ + 64, rect->area[3] = y0_ + 32;
  rect->x = x0_ + 32, rect->y = y0_ + 16;
  SelectGraphicShape(rect);
  CopySelection(gSheetWindow);
  StartPaste(gSheetWindow);
  // Pasting a copied shape ends up in the same state 24 as StartPasteGraphicShape, so it too waits
  // for a click.
  ASSERT_EQ(gEditState, 24);
  Mouse(WM_MOUSEMOVE, 200, 100);
  Click(200, 100);
  ASSERT_EQ(gGraphicsList.count, 2);
  EXPECT_EQ(gGraphicsList.tail->area[2] - gGraphicsList.tail->area[0], 64);
  // The size is that of the copy and the position that of the click, so the original must not lie
  // under the new shape.
  EXPECT_NE(gGraphicsList.tail->area[0], rect->area[0]);

  // A text placed by its tool is taken back by Undo.
  answers_["EDIT_TEXTOBJ_DLG"] = "set 100 .op; press IDOK";
  Command(147);
  Click(40, 200);
  // The text tool is ended before the undo, so that UndoLastEdit meets a finished insert and no
  // tool in progress.
  RightClick(40, 200);
  SetEditStateIdle();
  ASSERT_EQ(gTextList.count, 1);
  UndoLastEdit();
  EXPECT_EQ(gTextList.count, 0);
}

}  // namespace
