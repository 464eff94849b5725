// Format 70 files, files before 7.00 with their sheet files, version 1 files and .SIM setup
// files, built field by field from their layouts.
#pragma once
#include "legacy/tests/legacy85_bytes.h"

namespace legacybytes {

// ---- format 70 ----

inline std::string Symbol70(int index, const std::string& name, const std::vector<Command>& commands,
                            const std::vector<Pin>& pins, const std::string& netlist, bool withKind) {
  Sink s;
  s.Text(name, 32);
  // Record::Text copies without a bounds check, so the name has to fit the gaps: 32 bytes from 12
  // to 44, and 64 from 44 to 108 with " part" added. The counts at 188 and 196 come from the
  // vectors, so they agree with the records appended below.
  Record h(276);
  h.I32(0, index).I32(4, 2).Text(12, name).Text(44, name + " part").Text(108, "1k");
  h.I32(172, -16).I32(176, -8).I32(180, 16).I32(184, 8);
  h.I32(188, static_cast<int>(pins.size())).I32(196, static_cast<int>(commands.size())).I32(204, 1);
  h.I32(256, netlist.empty() ? 0 : 1);
  s.Raw(h.bytes);
  for (const Command& c : commands) s.Raw(Command88(c));
  for (const Pin& p : pins) {
    Record r(36);
    r.I32(0, p.kind).I32(4, p.x).I32(8, p.y).I32(12, p.end).I32(16, p.number).Text(20, p.name);
    s.Raw(r.bytes);
  }
  // The template has no marker of its own. The word at 256 announces it, so an empty netlist
  // writes neither a length nor text here, and the two conditions must change together.
  if (!netlist.empty()) s.Counted(netlist);
  if (withKind) s.I32(0);
  return s.data;
}

// One part to place on a page. The key must equal the index of a symbol written in the same file,
// such as 7 for RES; nothing here checks it.
struct Part70 {
  std::string reference, value;
  int key, x, y;
  std::vector<Part85::Option> options;
};

inline std::string Part70Entry(const Part70& p) {
  Record r(200);
  r.Text(4, p.reference.substr(0, 1)).Text(6, p.reference).Text(22, p.value);
  r.I32(88, -16).I32(92, -8).I32(96, 16).I32(100, 8).I32(104, p.x).I32(108, p.y).F32(164, 1.0f);
  // This count must equal the number of option entries appended after the trailing words, since
  // nothing else marks where they end.
  r.I32(172, static_cast<int>(p.options.size()));
  Sink s;
  s.Raw(r.bytes).I32(p.key);
  for (int i = 0; i < 4; i++) s.I32(0);
  s.I32(2).I32(-1).I32(-1);
  for (const auto& o : p.options) {
    Record opt(24);
    // The double sits at 8 and bytes 4 to 7 stay zero; the option record before 7.00 has no such
    // gap.
    opt.I32(0, o.ival).F64(8, o.dval);
    s.Raw(opt.bytes).Counted(o.name);
  }
  s.I32(-1).I32(0);
  return s.data;
}

// Without objects the markers and zero counts of the label, wire, dot and text blocks are still
// written, so both kinds of page have the same block sequence.
inline std::string Page70(const std::vector<Part70>& parts, bool withObjects, const std::string& title, int firstNode) {
  Sink s;
  s.Marker(">SHEET START<").Zero(15 * 4).I32(400).I32(300).I32(96).I32(112).I32(firstNode);
  s.I32(4).I32(1).I32(1).I32(1).I32(0).I32(1).I32(0);
  s.Raw(TitleBlock608(title, "Ann"));
  Record block(220);
  // The first node number is written twice, in the page head and in this block record; both come
  // from one argument so that they agree.
  block.I32(0, 0).Text(8, "top").I32(176, 1).I32(180, firstNode);
  s.Marker(">SUBCKT BLOCK<").I32(1).Raw(block.bytes);
  s.Marker(">LABEL BLOCK<").I32(withObjects ? 1 : 0);
  if (withObjects) {
    Record label(68);
    label.I32(0, 3).Text(4, "OUT").I32(36, 24).I32(40, 184).I32(44, 96);
    s.Raw(label.bytes).I32(0);
  }
  s.Marker(">PART BLOCK<").I32(static_cast<int>(parts.size()));
  for (const Part70& p : parts) s.Raw(Part70Entry(p));
  s.Marker(">WIRE BLOCK<").I32(withObjects ? 2 : 0);
  if (withObjects) {
    // The two wires meet at the junction and span the parts: R1 at x 96 has its right pin at 96 +
    // 16 = 112, and C1 at 200 has its left pin at 200 - 16 = 184. The first wire carries -1 for no
    // label, the second carries 3, the key given to OUT above.
    s.Raw(Wire60(112, 96, 152, 96)).I32(-1).I32(0);
    s.Raw(Wire60(152, 96, 184, 96)).I32(3).I32(0);
  }
  s.Marker(">DOT BLOCK<").I32(withObjects ? 1 : 0);
  if (withObjects) s.Raw(Junction48(152, 96)).I32(0);
  s.Marker(">TEXT BLOCK<").I32(withObjects ? 2 : 0);
  if (withObjects) {
    Record text(76);
    text.I32(0, 1).I32(12, 120).I32(16, 160).I32(24, -12).I32(28, 40).F32(44, 1.0f);
    s.Raw(text.bytes).Long("Hello").I32(0);
    Record skipped(76);  // no text: only its block index follows
    s.Raw(skipped.bytes).I32(0);
  }
  for (const char* tag : {">E1<", ">E2<", ">E3<", ">E4<"}) s.Marker(tag).I32(0);
  return s.data;
}

inline std::vector<Part70> MainParts70() { return {{"R1", "1k", 7, 96, 96, {}}, {"C1", "10n", 9, 200, 96, {}}}; }

inline std::string SmallCircuit70(const std::string& version = "7.02", std::vector<std::string> pages = {}) {
  // The extra word after a symbol depends on the version text, not on the format number, which is
  // 70 for both arrangements.
  const bool withKind = VersionNumber(version) >= 702;
  Sink s;
  s.Raw(Header("ORVSCH", version, 70));
  s.I32(0).Zero(14 * 4).I32(0).I32(1).I32(0);
  Record link(48);
  link.I32(4, 1);
  s.I32(1).Raw(link.bytes).Counted("models.lib").Counted("x").Counted("");
  s.I32(0).I32(0);
  s.Marker(">SYMBOL BLOCK<").I32(2);
  s.Raw(Symbol70(7, "RES", {{'R', {-10, -4, 10, 4}, ""}}, TwoPins(), "%r %1 %2 %v", withKind));
  s.Raw(Symbol70(9, "CAP", {{'L', {-10, 0, -2, 0, 0, 0}, ""}, {'L', {2, 0, 10, 0, 0, 0}, ""}}, TwoPins(), "%r %1 %2 %v",
                 withKind));
  // The first node numbers 1 and 101 follow the page header below, where entry i holds 1 + 100 *
  // i. Pages passed in by a caller should keep to that numbering.
  if (pages.empty()) pages = {Page70(MainParts70(), true, "Demo", 1), Page70({{"R2", "2k2", 7, 304, 304, {}}}, false, "Second", 101)};
  s.Marker(">PAGE BLOCK<");
  Record header(1608);
  header.I32(0, static_cast<int>(pages.size())).I32(4, 1);
  // The header has room for 100 pages whatever the number in use: 8 + 100 * 16 = 1608 bytes. Three
  // words of each entry are set and the fourth stays zero.
  for (int i = 0; i < 100; i++) header.I32(8 + 16 * i, 1 + 100 * i).I32(12 + 16 * i, -1).I32(16 + 16 * i, 1);
  s.Raw(header.bytes);
  // This length counts the terminator, unlike Counted and Long: "Main" gives 5, not 4. The
  // explicit size keeps the zero byte, which a plain literal would lose.
  s.I32(5).Raw(std::string("Main\0", 5));
  for (size_t i = 1; i < pages.size(); i++) s.I32(0);
  for (const std::string& page : pages) s.Raw(page);
  return s.data;
}

// ---- files before 7.00 ----

inline std::string Pin18(const Pin& p) {
  // The name has the eight bytes from 10 to 18; a longer one would be copied past the end of the
  // record.
  Record r(18);
  r.I16(0, p.kind).I16(2, p.x).I16(4, p.y).I16(6, p.end).I16(8, p.number).Text(10, p.name);
  return r.bytes;
}

inline std::string PageHeader1004(int pages, int current) {
  Record r(1004);
  r.I16(0, pages).I16(2, current);
  // Ten bytes per page for 100 pages, after two leading words: 4 + 100 * 10 = 1004. The last four
  // bytes of an entry stay zero.
  for (int i = 0; i < 100; i++) r.I16(4 + 10 * i, 1).I16(6 + 10 * i, -1).I16(8 + 10 * i, 1);
  return r.bytes;
}

inline std::string Symbol62(int index, const std::string& name, int version, bool withTemplate) {
  Sink s;
  s.Text("[" + name + ";" + name + " old]", 32);
  // P keeps its point count 3 inside the record and its coordinates outside it, so the count of
  // extra values is 2 * 3 = 6. R needs nothing beyond its record.
  const std::vector<Command> commands = {{'R', {-10, -4, 10, 4}, ""}, {'P', {3}, ""}};
  Record h(62);
  h.I16(0, index).I16(2, 2).Text(4, name).I16(36, -16).I16(38, -8).I16(40, 16).I16(42, 8);
  h.I16(44, 2).I16(50, 1).I16(52, 2).I32(58, withTemplate ? 1 : 0);
  s.Raw(h.bytes);
  for (const Command& c : commands) {
    const bool extra = c.letter == 'P';
    // Both layouts have room for six values: from 8 to 32 in four-byte steps here, from 3 to 15 in
    // two-byte steps below. The values after the record use the same width as those inside it, so
    // a wrong version shifts everything that follows.
    if (version >= 660) {
      Record r(52);
      r.Byte(0, c.letter).I32(4, extra ? 6 : 0);
      for (size_t i = 0; i < c.values.size(); i++) r.I32(8 + 4 * i, c.values[i]);
      r.I32(32, extra ? 1 : 0);
      s.Raw(r.bytes);
      if (extra)
        for (int v : {0, 0, 4, 4, 8, 0}) s.I32(v);
    } else {
      Record r(35);
      r.Byte(0, c.letter).I16(1, extra ? 6 : 0);
      for (size_t i = 0; i < c.values.size(); i++) r.I16(3 + 2 * i, c.values[i]);
      r.I32(15, extra ? 1 : 0);
      s.Raw(r.bytes);
      if (extra)
        for (int v : {0, 0, 4, 4, 8, 0}) s.I16(v);
    }
  }
  for (const Pin& p : TwoPins()) s.Raw(Pin18(p));
  if (withTemplate) s.Counted("%r %1 %2 %v");
  return s.data;
}

// The same fields as a format 70 part; only the record layout differs.
using PartV6 = Part70;

inline std::string PartV6Entry(const PartV6& p) {
  Record r(142);
  r.Text(4, p.reference.substr(0, 1)).Text(6, p.reference).Text(22, p.value);
  r.I16(78, -16).I16(80, -8).I16(82, 16).I16(84, 8).I16(86, p.x).I16(88, p.y).F32(112, 1.0f);
  r.I16(124, static_cast<int>(p.options.size()));
  Sink s;
  s.Raw(r.bytes).I16(p.key);
  for (int i = 0; i < 4; i++) s.I16(0);
  // The same sequence as in Part70Entry with 16-bit words, except that the tail after the options
  // is a single 0 instead of -1 and 0.
  s.I16(2).I16(-1).I16(-1);
  for (const auto& o : p.options) {
    // The double follows the 16-bit word directly at 2, and the last four of the 14 bytes stay
    // zero.
    Record opt(14);
    opt.I16(0, o.ival).F64(2, o.dval);
    s.Raw(opt.bytes).Counted(o.name);
  }
  s.I16(0);
  return s.data;
}

// One sheet of 5.1x to 6.xx (the page's own symbols first).
inline std::string SheetV6(int version, const std::vector<PartV6>& parts, bool withObjects, const std::string& title) {
  Sink s;
  s.I16(1).I16(1).Zero(12 * 2).I16(400).I16(300).I16(96).I16(112);
  s.I16(4).I16(1).I16(1).I16(1).I16(0).I16(1).I16(0);
  Record t(438);
  t.Text(0, title).Text(128, "File: old").Text(256, "Page: 1").Text(276, "No: 7").Text(308, "Rev: 3");
  t.Text(320, "Ann").Text(384, "Created: 1998").Text(406, "Revised: 1999").Text(428, "Size: A");
  s.Raw(t.bytes);
  // The symbols belong to the sheet, so part keys are limited to 7 and 9 here. The version is
  // passed on because it selects the command record layout.
  s.Marker(">SYMBOL BLOCK<").I16(2).Raw(Symbol62(7, "RES", version, true)).Raw(Symbol62(9, "VSRC", version, true));
  Record block(158);
  block.I16(0, 0).Text(6, "top").Byte(50, 'R').I16(51, 4).I16(130, 1).I16(132, 1);
  s.Marker(">SUBCKT BLOCK<").I16(1).Raw(block.bytes);
  s.Marker(">LABEL BLOCK<").I16(withObjects ? 1 : 0);
  if (withObjects) {
    Record label(52);
    label.I16(0, 3).Text(2, "OUT").I16(34, 24).I16(36, 184).I16(38, 96);
    s.Raw(label.bytes).I16(0);
  }
  s.Marker(">PART BLOCK<").I16(static_cast<int>(parts.size()));
  for (const PartV6& p : parts) s.Raw(PartV6Entry(p));
  s.Marker(">WIRE BLOCK<").I16(withObjects ? 1 : 0);
  if (withObjects) {
    Record w(32);
    // A wire is stored as a start and an extent, not as two ends: 112 + 72 = 184, which is the x
    // of the label OUT. The 3 after the record is that label's key.
    w.I16(0, 1).I16(2, 112).I16(4, 96).I16(10, 72).I16(12, 0).I32(20, 1);
    s.Raw(w.bytes).I16(3).I16(0);
  }
  s.Marker(">DOT BLOCK<").I16(0);
  s.Marker(">TEXT BLOCK<").I16(withObjects ? 1 : 0);
  if (withObjects) {
    Record text(40);
    text.I32(0, 1).I16(6, 120).I16(8, 160).I16(12, -12).I16(14, 40).F32(22, 1.0f).I16(26, 6);
    s.Raw(text.bytes).Long("Hello", false);
    // From 6.80 a further word follows the text; writing it for an older version would move the
    // next marker by two bytes.
    if (version >= 680) s.I16(0);
  }
  for (const char* tag : {">E1<", ">E2<", ">E3<"}) s.Marker(tag).I16(0);
  return s.data;
}

// The main file of a multi-page file before 7.00: page header, descriptions, words, links.
inline std::string MainFileV6(const std::string& version, int pages, int current) {
  // This holds no sheet, since sheets of a multi-page file are built separately by SheetV6. At
  // least one page is expected, because the description "Main" is written in any case.
  Sink s;
  s.Raw(Header("ORVSCH", version, 0)).Raw(PageHeader1004(pages, current));
  s.I16(5).Raw(std::string("Main\0", 5));
  for (int i = 1; i < pages; i++) s.I16(0);
  s.Zero(14 * 2).I16(-1);
  s.I16(1).Raw(Record(28).I16(0, 1).bytes).Counted("models.lib").Counted("").Counted("");
  s.I16(0).I16(0);
  return s.data;
}

// An old-arrangement source: DC 5, AC 1 (magnitude from the double), a PULSE block at 13 and
// a PWL block at 22 with two points.
inline std::vector<Part85::Option> OldSourceOptions() {
  std::vector<Part85::Option> o(30, Part85::Option{0, 0.0, ""});
  o[0] = {1, 0, ""};
  o[1] = {0, 0, "5"};
  o[2] = {1, 0, ""};
  o[3] = {0, 0.5, ""};
  o[4] = {0, 45, ""};
  o[5] = {3, 0, ""};
  o[6] = {0, 0, ""};
  // Slots 7 to 12 hold the start index of a waveform block, or -1 for none. They are cleared
  // first, then 9 and 10 are pointed at the blocks starting at 13 and 22.
  for (int i = 7; i <= 12; i++) o[i] = {-1, 0, ""};
  o[9] = {13, 0, ""};
  o[10] = {22, 0, ""};
  o[13] = {1, 0, ""};
  // The eight values are texts in slots 14 to 21, which fills the space exactly up to the next
  // block at 22. The points of the PWL block are given as doubles instead, so both ways of storing
  // a number occur.
  const char* pulse[] = {"0", "5", "1n", "1n", "1n", "10n", "20n", "3"};
  for (int i = 0; i < 8; i++) o[14 + i] = {0, 0, pulse[i]};
  o[22] = {1, 0, ""};
  o[28] = {2, 0, ""};
  // The list grows before the points are written: two points of two values from slot 29 end at 32,
  // beyond the 30 slots made at the start. Indexing those slots without the resize would be out of
  // bounds.
  o.resize(33, Part85::Option{0, 0.0, ""});
  o[29] = {0, 0, ""};
  o[30] = {0, 0, ""};
  o[31] = {0, 0.001, ""};
  o[32] = {0, 5, ""};
  return o;
}

// ---- single-page files of versions 2 to 5 ----

// The head of a one-page file before 7.00: page header, description, words and the auto-scroll word.
inline std::string SinglePageHead(const std::string& version) {
  Sink s;
  s.Raw(Header("ORVSCH", version, 0)).Raw(PageHeader1004(1, 0)).I16(0).Zero(14 * 2).I16(0);
  return s.data;
}

inline std::string Part106(const std::string& reference, int x, int y) {
  Record r(106);
  r.Text(4, reference).Text(20, "1k").I16(52, -16).I16(54, -8).I16(56, 16).I16(58, 8).I16(60, x).I16(62, y).F32(86, 1.0f);
  return r.bytes;
}

// Objects shared by the sheets of versions 2 to 5: one block, a label, a resistor (key 7), a
// wire naming label 3, no junction.
inline std::string OlderSheetObjects(bool tags, const std::string& textRecord) {
  Sink s;
  // Version 2 sheets have the same blocks in the same order but no markers, so a reader has the
  // counts alone to go by.
  auto tag = [&](const char* text) {
    if (tags) s.Marker(text);
  };
  Record block(158);
  block.I16(0, 0).Text(6, "top").I16(130, 1).I16(132, 1);
  tag(">SUBCKT BLOCK<");
  s.I16(1).Raw(block.bytes);
  Record label(52);
  label.I16(0, 3).Text(2, "OUT").I16(34, 24).I16(36, 184).I16(38, 96);
  tag(">LABEL BLOCK<");
  s.I16(1).Raw(label.bytes).I16(0);
  tag(">PART BLOCK<");
  s.I16(1).Raw(Part106("R1", 96, 96)).I16(7);
  for (int i = 0; i < 4; i++) s.I16(0);
  s.I16(2).I16(-1).I16(-1).I16(0);
  Record w(32);
  w.I16(0, 1).I16(2, 112).I16(4, 96).I16(10, 72).I32(20, 1);
  tag(">WIRE BLOCK<");
  s.I16(1).Raw(w.bytes).I16(3).I16(0);
  tag(">DOT BLOCK<");
  s.I16(0);
  tag(">TEXT BLOCK<");
  // The caller passes the finished record with its text, because its size differs: 40 bytes for
  // version 5, 36 for version 2.
  s.I16(1).Raw(textRecord);
  return s.data;
}

inline std::string SheetV5(const std::string& version) {
  Sink s;
  // True unless the version text starts with "5.00". The head keeps its length either way: 15 zero
  // words, or 13 followed by the two words 400 and 300.
  const bool centre = version.rfind("5.00", 0) != 0;
  s.I16(1).Zero((centre ? 13 : 15) * 2);
  if (centre) s.I16(400).I16(300);
  s.I16(96).I16(112).I16(4).I16(1).I16(1).I16(1).I16(0).I16(1).I16(0);
  Record t(438);
  t.Text(0, "Five");
  s.Raw(t.bytes);
  s.Marker(">SYMBOL BLOCK<").I16(1).Raw(Symbol62(7, "RES", 500, false));
  Record text(40);
  text.I32(0, 1).I16(6, 120).I16(8, 160).F32(22, 1.0f).I16(26, 6);
  s.Raw(OlderSheetObjects(true, text.bytes + Sink().Long("Hi", false).data));
  return s.data;
}

inline std::string SheetV2() {
  Sink s;
  s.I16(1).Zero(15 * 2).I16(96).I16(112).I16(4).I16(1).I16(1).I16(1).I16(0).I16(1).I16(0);
  Record t(282);
  t.Text(0, "Two");
  s.Raw(t.bytes);
  s.I16(1).Text("[RES;old resistor]", 32);
  Record h(34);
  h.I16(0, 7).I16(2, 2).I32(4, 1).I16(8, -16).I16(10, -8).I16(12, 16).I16(14, 8).I16(16, 2).I16(22, 1).I16(24, 2);
  s.Raw(h.bytes).Long("RES", false);
  // The word at 1 counts the 16-bit values that follow the record: 6 for the arc, 2 for the text
  // command. The text command also sets the word at 7, and its string comes after its values.
  Record arc(15);
  arc.Byte(0, 'A').I16(1, 6);
  s.Raw(arc.bytes);
  for (int v : {0, 0, 10, 10, 30, 90}) s.I16(v);
  Record text(15);
  text.Byte(0, 'T').I16(1, 2).I32(7, 1);
  s.Raw(text.bytes).I16(0).I16(1500).Long("R?", false);
  for (const Pin& p : TwoPins()) s.Raw(Pin18(p));
  Record record(36);
  // The flag for the text is at 2 here but at 0 in the 40-byte record, while the position stays at
  // 6 and 8.
  record.I16(0, 0).I32(2, 1).I16(6, 120).I16(8, 160).F32(22, 1.0f).I16(26, 6);
  s.Raw(OlderSheetObjects(false, record.bytes + Sink().Long("Hi", false).data));
  return s.data;
}

// ---- version 1 ----

inline std::string PartV1(const std::string& symbol, const std::string& reference, int x, int y, const std::string& draw) {
  Record r(132);
  r.I16(0, 2).Text(2, symbol).Text(34, reference).Text(50, "1k").I16(84, x).I16(86, y);
  r.I16(88, -16).I16(90, -8).I16(92, 16).I16(94, 8).I16(114, 1);
  Sink s;
  s.Raw(r.bytes);
  for (int i = 0; i < 4; i++) s.I16(0);
  // Version 1 has no symbol table, so a part carries its own drawing as text and its own pins. The
  // pin record is Pin18 with two more bytes for the name.
  s.Long(draw, false).I16(2);
  for (const Pin& p : TwoPins()) {
    Record pin(20);
    pin.I16(0, p.kind).I16(2, p.x).I16(4, p.y).I16(6, p.end).I16(8, p.number).Text(10, p.name);
    s.Raw(pin.bytes);
  }
  s.Long("dropped", false);
  return s.data;
}

inline std::string LabelV1(const std::string& name, int x, int y) {
  // Also 52 bytes, like the later label record, but with the position at 44 and 46 instead of 36
  // and 38, so the size does not tell them apart.
  Record r(52);
  r.Text(2, name).I16(42, 24).I16(44, x).I16(46, y);
  return r.bytes;
}

inline std::string FileV1(bool withParts = true) {
  Sink s;
  s.Raw(Header("ORVSCH", "1.00", 0)).I16(1).Zero(31 * 2).I16(400).I16(300);
  s.I16(4).I16(1).I16(1).I16(1).I16(0).I16(1).I16(0);
  Record t(282);
  t.Text(0, "Version one").Text(72, "File: one").Text(144, "Page: 1").Text(164, "No: 1").Text(184, "Rev: 1");
  t.Text(196, "Ann").Text(228, "Created: 1990").Text(250, "Revised: 1991").Text(272, "Size: A");
  s.Raw(t.bytes);
  const std::string draw = "R(-10,-4,10,4);L(P,1,10,0);T(R1,0,1.5);X(1,2)";
  if (withParts) {
    // Both parts name RES, yet R1 has four drawing commands and R2 just the rectangle, so the name
    // alone does not identify the drawing.
    s.I16(2).Raw(PartV1("RES", "R1", 96, 96, draw)).Raw(PartV1("RES", "R2", 200, 96, "R(-10,-4,10,4)"));
  } else {
    s.I16(0);
  }
  Record w(18);
  w.I16(0, 1).I16(2, 112).I16(4, 96).I16(10, 72);
  s.I16(1).Raw(w.bytes);
  // No key ties a label to a wire in this version. VCC at (140, 96) lies on the wire from 112 to
  // 184, while the note at y 160 lies away from it.
  s.I16(2).Raw(LabelV1("VCC", 140, 96)).Raw(LabelV1("a note here", 120, 160));
  Record dot(16);
  dot.I16(0, 152).I16(2, 96).I16(4, -2).I16(6, -2).I16(8, 2).I16(10, 2);
  s.I16(1).Raw(dot.bytes);
  return s.data;
}

// ---- .SIM files ----

// A setup file of the given version: transient on, temperature list 27, one save variable and
// the autoplot entries given as (enable, type, analysis, variables).
struct EntryV70 {
  int enable, type, analysis;
  std::vector<std::string> variables;
  std::string xvar;
};

inline std::string SimFile(int version, const std::vector<EntryV70>& entries = {}) {
  Sink s;
  s.Text("SIMSETUP", 16).I16(version).I16(0);
  // The record is filled once in the newest layout, and the older ones are cut from it. A field
  // added here reaches an older version only if it lies in a range copied below.
  Record r(2560);
  r.I16(0x000, 1).I16(0x15E, 1).F64(0x160, 1e-6).F64(0x168, 2e-3).I16(0x196, 1).I16(0x214, 1);
  r.Text(0x1A2, "PARAM").Text(0x1C2, "RVAL").I16(0x1E4, 5);
  r.I16(0x926, 1).I16(0x92C, 5);
  r.I16(0x966, 1).I16(0x968, static_cast<int>(entries.size())).I16(0x972, 1).I16(0x97A, 1);
  if (version >= 300) {
    s.Raw(r.bytes);
  } else if (version >= 200) {
    Record old(1010);
    std::memcpy(&old.bytes[0], r.bytes.data(), 0x226);
    // The tail ends exactly at the record's end: 0x3A6 is 934, and 934 + 76 = 1010. It includes
    // the entry count from 0x968, which lands at 1000; the words at 0x972 and 0x97A lie just
    // outside it.
    std::memcpy(&old.bytes[0x3A6], r.bytes.data() + 0x926, 76);
    s.Raw(old.bytes);
  } else {
    Record old(566);
    std::memcpy(&old.bytes[0], r.bytes.data(), 0x1A2);
    // In this layout the name RVAL takes the place where newer ones have PARAM, so the copy above
    // stops at 0x1A2 and these fields are written separately. The tail again fills the record: 490
    // + 76 = 566.
    old.Text(0x1A2, "RVAL").I16(0x1CC, 1).I16(0x1CE, 10);
    old.I16(0x1DA, 1);
    std::memcpy(&old.bytes[0x1EA], r.bytes.data() + 0x926, 76);
    s.Raw(old.bytes);
  }
  s.Raw(VarList("OPVARSTART", {}, false)).Raw(VarList("FOURVARSTART", {}, false));
  s.Raw(ValueList("TEMPVALSTART", {27}, false)).Raw(ValueList("STEPVALSTART", {}, false));
  s.Raw(VarList("SAVEVARSTART", {"V(1)"}, false));
  for (int i = 0; i < 5; i++) s.Raw(VarList("PRINTVARSTART", {}, false));
  for (const EntryV70& e : entries) {
    Record rec(22);
    rec.I16(0, e.enable).I16(2, e.type).I16(4, e.analysis).I16(6, 1);
    // An empty xvar writes just its zero length. The variable list must follow it directly, before
    // the next entry's record.
    s.Raw(rec.bytes).Long(e.xvar, false).Raw(VarList("PLOTVARSTART", e.variables, false));
  }
  return s.data;
}

}  // namespace legacybytes
