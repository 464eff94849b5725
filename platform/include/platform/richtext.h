// Rich text as the rich-text view holds it: paragraphs of runs, each run with its character format,
// each paragraph with its format; and our reader and writer of the rich text format for exactly
// that subset (fonts, sizes, bold, italic, underline, strike-through, superscript and subscript,
// hidden text, colour, alignment, indents, tabs, bullets, the paper's size and margins).
// An embedded object ({\object ...}) cannot be activated here: it is kept as the bytes of its
// group, shown as the picture it stores for that (or a placeholder), and written back exactly as
// it was read. A picture in the text ({\pict ...} and the shapes that hold one) is kept the same way.
// Text is UTF-8, in any script (read from the file's code pages and \u numbers, written as
// Windows-1252 bytes where they are that and as \u numbers otherwise); a tab is '\t'. Lengths are twips, font sizes half-points.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace plat::rich {

struct CharFormat {
  std::string face = "Times New Roman";
  int halfPoints = 20;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int offset = 0;       // kBaseline, kSuperscript or kSubscript
  bool hidden = false;  // kept and saved, never shown
  bool autoColor = true;  // the window's text colour; color is used only when false
  COLORREF color = 0;
  bool operator==(const CharFormat& o) const {
    return face == o.face && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic &&
           underline == o.underline && strike == o.strike && offset == o.offset && hidden == o.hidden && autoColor == o.autoColor && (autoColor || color == o.color);
  }
  bool operator!=(const CharFormat& o) const { return !(*this == o); }
};

enum Offset { kBaseline = 0, kSuperscript = 1, kSubscript = 2 };

enum Alignment { kLeft = 0, kCenter = 1, kRight = 2, kJustify = 3 };

struct ParaFormat {
  int alignment = kLeft;
  int leftIndent = 0;   // twips, of every line but the first
  int rightIndent = 0;  // twips
  int firstIndent = 0;  // twips, of the first line relative to leftIndent (negative: hanging)
  std::vector<int> tabs;  // twips from the left margin, ascending
  bool bullet = false;
  bool operator==(const ParaFormat& o) const {
    return alignment == o.alignment && leftIndent == o.leftIndent && rightIndent == o.rightIndent &&
           firstIndent == o.firstIndent && tabs == o.tabs && bullet == o.bullet;
  }
  bool operator!=(const ParaFormat& o) const { return !(*this == o); }
};

// The text a run stands for when it holds an embedded object.
constexpr const char* kObjectPlaceholder = "[embedded object]";

struct Run {
  std::string text;
  CharFormat format;
  std::string object;  // when not empty: the whole object or picture group as read; text is the placeholder
  bool operator==(const Run& o) const { return text == o.text && format == o.format && object == o.object; }
};

struct Paragraph {
  ParaFormat format;
  std::vector<Run> runs;  // no empty runs; neighbours differ in format
  std::string Text() const;
  // Appends text in a format, merging with the last run when the format is the same.
  void Append(const std::string& text, const CharFormat& format);
  // Appends an embedded object (the bytes of its group) as a run of its own.
  void AppendObject(const std::string& group, const CharFormat& format);
  bool operator==(const Paragraph& o) const { return format == o.format && runs == o.runs; }
};

// Parts of a document that the reader skips because this text has no place for them; a document
// written back no longer has them.
enum DroppedPart : unsigned {
  kHeadersFooters = 1,
  kFootnotes = 2,
  kComments = 4,
  kFields = 8,  // what a field computes; its result is kept as text
  kTables = 16,  // the table's cells; their text is kept
  kIndexEntries = 32,
  kHighlight = 64,     // highlighted or shaded text; the text stays
  kPageBreaks = 128,   // breaks to a new page; the paragraphs stay
  kSpacing = 256,      // space before and after paragraphs, and line height
};

// The paper and its margins as the document gives them, in twips; 0 where it gives none.
struct PageSetup {
  int paperWidth = 0, paperHeight = 0;
  int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  bool operator==(const PageSetup& o) const {
    return paperWidth == o.paperWidth && paperHeight == o.paperHeight && marginLeft == o.marginLeft &&
           marginRight == o.marginRight && marginTop == o.marginTop && marginBottom == o.marginBottom;
  }
};

struct Document {
  std::vector<Paragraph> paragraphs;  // at least one after a read
  unsigned dropped = 0;  // DroppedPart flags of what the read left out
  PageSetup page;
  std::string PlainText(const char* paragraphEnd = "\r\n") const;
  bool operator==(const Document& o) const { return paragraphs == o.paragraphs && page == o.page; }
};

// The picture an embedded object's group keeps for showing it (its {\result {\pict ...}}), or a
// picture group's own: the kind, the picture's bytes and the size it is shown at, in twips (\picwgoal
// and \pichgoal where given, else \picw and \pich: pixels of a bitmap, hundredths of a millimetre of
// a metafile; scaled by \picscalex and \picscaley).
struct ObjectPicture {
  enum Kind { kPng, kJpeg, kDib, kWindowsMetafile, kEnhancedMetafile };
  Kind kind = kPng;
  std::string bytes;
  int widthTwips = 0;
  int heightTwips = 0;
};
// The object's stored picture; false when the group keeps none of the kinds above, or one without
// bytes or size.
bool ReadObjectPicture(const std::string& group, ObjectPicture* picture);
// The group of an object that only shows a picture (a pasted one): its PNG bytes as the object's
// result, at widthPixels × heightPixels; ReadObjectPicture reads it back.
std::string WritePictureObject(const std::string& png, int widthPixels, int heightPixels);

// Group nesting deeper than this is refused as a damaged file.
constexpr int kMaxGroupDepth = 200;

enum class ReadStatus { kOk, kNotRichText, kTruncated, kTooDeep };

// Reads rich text; control words outside the subset are skipped, as are destinations (headers,
// style sheets, information, list labels), and what they held of the document noted in dropped. A
// paragraph of a list shows a bullet. An object or picture group in the text is kept whole as an
// object run. The mark after the last paragraph opens
// no paragraph of its own. Anything but kOk leaves doc empty.
ReadStatus Read(const std::string& bytes, Document* doc);
// Writes the document as rich text that Read gives back equal and other word processors read:
// every paragraph ended by its mark, a bullet as a list paragraph with its label beside it.
std::string Write(const Document& doc);

}  // namespace plat::rich
