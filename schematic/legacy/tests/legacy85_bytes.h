// Format 80 and 85 files built from their layouts: header, document body, symbol entries,
// sheets with every object kind, and the simulation setup block group.
#pragma once
#include "legacy/tests/legacy_bytes.h"

namespace legacybytes {

// Whole schematic files are assembled as byte strings in memory, so that tests can vary one detail
// at a time. File85 joins the header and Body85, which turns the symbols of a Doc85 into bytes and
// appends sheets and simulation setup that are already bytes. Fixed-size records are filled by
// offset, and the counts or marks in them announce the variable data written behind them. Index
// numbers tie the pieces together: parts name symbols by key, and pins and wires name labels by
// index. SmallCircuit85 supplies a consistent starting document.
inline std::string Header(const std::string& magic, const std::string& version, int format) {
  Sink s;
  s.Text(magic, 8).Text(version, 8);
  // Format 0 leaves the number out, so the header ends after the version text.
  if (format != 0) s.I32(format);
  return s.data;
}

struct Command {
  char letter;
  std::vector<int> values;
  std::string text;
};

inline std::string Command88(const Command& c) {
  Record r(88);
  r.Byte(0, c.letter).I32(4, static_cast<int>(c.values.size()));
  // Values start at offset 8 and the text at 72, so a command has room for 16 values; a 17th would
  // run into the text.
  for (size_t i = 0; i < c.values.size(); i++) r.I32(8 + 4 * i, c.values[i]);
  r.Text(72, c.text);
  return r.bytes;
}

inline std::string Pin40(const Pin& p) {
  Record r(40);
  r.I32(0, p.kind).I32(4, p.x).I32(8, p.y).I32(12, p.end).I32(16, p.number).I32(20, 99).Text(24, p.name);
  return r.bytes;
}

// The defaults describe a resistor, and index 7 is the key that a default Part85 refers to.
struct Symbol85 {
  int index = 7;
  int kind = 2;
  std::string name = "RES";
  std::string prefix = "R";
  std::string spice = "R";
  std::vector<Command> commands = {{'R', {-10, -4, 10, 4}, ""}, {'T', {0, -6, 0, 7}, "R"}};
  std::vector<Pin> pins = TwoPins();
  std::string netlist = "%r %1 %2 %v";
  std::string symbolFile;
  // Body85 writes this after the symbol, and only for versions above 7.01.
  int tableKind = 0;
};

// One symbol entry after its 32-byte table name (the table name is written by the caller).
inline std::string SymbolBody85(const Symbol85& s) {
  Record r(700);
  r.I32(0, s.index).I32(4, s.kind).Text(12, s.name).Text(44, s.name + " part").Text(108, "1k");
  r.Text(204, s.prefix).Text(206, s.spice);
  r.I32(208, -16).I32(212, -8).I32(216, 16).I32(220, 8);
  // These counts tell a reader how many records follow. Commands come first and pins second,
  // although the pin count has the lower offset.
  r.I32(224, static_cast<int>(s.pins.size())).I32(232, static_cast<int>(s.commands.size())).I32(432, 1);
  // The marks here and at 696 use the same emptiness tests as the counted texts below; a mark
  // without its text would shift everything read after it.
  r.I32(680, s.netlist.empty() ? 0 : 0x1000);
  r.I32(696, s.symbolFile.empty() ? 0 : 0x2000);
  Sink out;
  out.Raw(r.bytes);
  for (const Command& c : s.commands) out.Raw(Command88(c));
  for (const Pin& p : s.pins) out.Raw(Pin40(p));
  if (!s.netlist.empty()) out.Counted(s.netlist);
  if (!s.symbolFile.empty()) out.Counted(s.symbolFile);
  return out.data;
}

struct Part85 {
  std::string reference = "R1";
  std::string value = "1k";
  std::string symbolName = "RES";
  int symbolKey = 7;
  int x = 96, y = 96;
  // One entry per pin. A 3 refers to the label that MakeSheet85 writes with index 3.
  std::vector<int> pinLabels = {-1, -1};
  struct Option {
    int ival;
    double dval;
    std::string name;
  };
  std::vector<Option> options;
  std::string syntax;
};

inline std::string Part280(const Part85& p) {
  Record r(280);
  r.Text(4, p.symbolName).Text(36, p.reference).Text(68, p.value).Text(164, p.reference.substr(0, 1));
  r.I32(168, -16).I32(172, -8).I32(176, 16).I32(180, 8).I32(184, p.x).I32(188, p.y);
  r.F32(244, 1.0f);
  // The option count and the syntax mark describe data that PartEntry85 appends, so this record is
  // incomplete without it.
  r.I32(252, static_cast<int>(p.options.size())).I32(260, p.syntax.empty() ? 0 : 1);
  return r.bytes;
}

// The order is fixed: record, symbol key, four empty texts, pin labels, options, optional syntax
// and two closing integers.
inline std::string PartEntry85(const Part85& p) {
  Sink s;
  s.Raw(Part280(p)).I32(p.symbolKey);
  s.Counted("").Counted("").Counted("").Counted("");
  s.I32(static_cast<int>(p.pinLabels.size()));
  for (int label : p.pinLabels) s.I32(label);
  for (const auto& o : p.options) {
    // The double sits at offset 8, leaving a four-byte gap after the integer, and each record is
    // followed at once by its name.
    Record r(24);
    r.I32(0, o.ival).F64(8, o.dval);
    s.Raw(r.bytes).Counted(o.name);
  }
  if (!p.syntax.empty()) s.Counted(p.syntax);
  s.I32(-1).I32(0);  // no model link, owner block 0
  return s.data;
}

inline std::string Label72(int index, const std::string& name, int x, int y) {
  Record r(72);
  r.I32(0, index).Text(4, name).I32(36, 24).I32(44, x).I32(48, y).I32(52, 77);
  return r.bytes;
}

inline std::string Wire60(int x1, int y1, int x2, int y2) {
  Record r(60);
  // The first field is 1 when both ends share a y and 2 otherwise. The wire from 112,96 to 152,96
  // stores 1, then its ends, then the differences 40 and 0.
  r.I32(0, y1 == y2 ? 1 : 2).I32(4, x1).I32(8, y1).I32(12, x2).I32(16, y2).I32(20, x2 - x1).I32(24, y2 - y1);
  r.I32(28, 77).I32(44, -1);
  return r.bytes;
}

inline std::string Junction48(int x, int y) {
  Record r(48);
  // The point is followed by a box two units around it: 152,96 gives 150,94 to 154,98.
  r.I32(0, x).I32(4, y).I32(8, x - 2).I32(12, y - 2).I32(16, x + 2).I32(20, y + 2).I32(24, 77);
  return r.bytes;
}

inline std::string Text372(const std::string& text, int x, int y) {
  Record r(372);
  r.Text(0, text).I32(268, x).I32(272, y).I32(280, -12).I32(284, 40).F32(300, 1.0f).I32(304, 10).I32(352, 4);
  return r.bytes;
}

inline std::string Graphic172(int type, int x, int y) {
  Record r(172);
  // The position is stored twice, then the opposite corner 40 across and 20 along y, so 60,200
  // ends at 100,220.
  r.I32(0, type).I32(76, x).I32(80, y).I32(84, x).I32(88, y).I32(92, x + 40).I32(96, y + 20).I32(100, 1).I32(108, 5);
  return r.bytes;
}

inline std::string GraphicTail28(int size) {
  Record r(28);
  r.I32(16, size).I32(20, 3);
  return r.bytes;
}

inline std::string Picture612(const std::string& path, int x, int y) {
  Record r(612);
  // The far corner and the size are separate fields, so a change to the 50 by 30 size has to be
  // made in both.
  r.I32(0, 0).I32(4, 1).Text(8, path).I32(520, 1).I32(528, x).I32(532, y).I32(536, x + 50).I32(540, y + 30);
  r.I32(544, 50).I32(548, 30).I32(560, 100);
  return r.bytes;
}

// Every field filled, as the editor that wrote the file kept them.
inline std::string TitleBlock608(const std::string& title, const std::string& drawnBy) {
  Record r(608);
  // Captions such as "Page: " are part of the stored text, not added on display.
  r.Text(0, title).Text(128, "Sub").Text(256, "File: old").Text(384, "Page: 1 of 2").Text(416, "No: 7");
  r.Text(448, "Rev: 3").Text(464, drawnBy).Text(528, "Created: 01-Jan-2001").Text(560, "Revised: 02-Jan-2001");
  r.Text(592, "Size: A");
  return r.bytes;
}

// The parts of one sheet, each already in its file form; the tests damage them as they need.
struct Sheet85 {
  std::string viewAndTitle;
  std::string blocks;
  std::string labels;
  std::string parts;
  std::string wires;
  std::string junctions;
  std::string texts;
  std::string graphics;
  std::string unsupported;
  std::string pictures;
  // This order is the file order. The unsupported string carries two sections, bus and port, each
  // with a count of 0.
  std::string Bytes() const {
    return viewAndTitle + blocks + labels + parts + wires + junctions + texts + graphics + unsupported + pictures;
  }
};

inline std::string Block252(int index, const std::string& name, int firstNode = 1) {
  Record r(252);
  r.I32(0, index).Text(8, name).I32(208, 1).I32(212, firstNode);
  return r.bytes;
}

// Without objects the section markers are still written, with counts of 0; parts and the single
// block record do not depend on the flag.
inline Sheet85 MakeSheet85(const std::vector<Part85>& parts, bool withObjects, const std::string& title,
                           int firstNode = 1) {
  Sheet85 s;
  Sink v;
  // The firstNode value goes into the sheet header here and into the block record below, so both
  // agree.
  v.Marker(">SHEET START<").Zero(15 * 4).I32(400).I32(300).I32(96).I32(112).I32(firstNode).I32(4);
  v.I32(1).I32(1).I32(1).I32(0).I32(1).I32(0);
  v.Raw(TitleBlock608(title, "Ann"));
  s.viewAndTitle = v.data;
  s.blocks = Sink().Marker(">SUBCKT BLOCK<").I32(1).Raw(Block252(0, "top", firstNode)).data;
  Sink labels;
  labels.Marker(">LABEL BLOCK<").I32(withObjects ? 1 : 0);
  if (withObjects) labels.Raw(Label72(3, "OUT", 184, 96)).I32(0);
  s.labels = labels.data;
  Sink p;
  p.Marker(">PART BLOCK<").I32(static_cast<int>(parts.size()));
  for (const Part85& part : parts) p.Raw(PartEntry85(part));
  s.parts = p.data;
  Sink w;
  w.Marker(">WIRE BLOCK<").I32(withObjects ? 2 : 0);
  if (withObjects) {
    // The two wires meet at 152,96, where the junction is placed. The second ends at 184,96, the
    // position of label OUT, and names that label by its index 3.
    w.Raw(Wire60(112, 96, 152, 96)).I32(-1).I32(0);
    w.Raw(Wire60(152, 96, 184, 96)).I32(3).I32(0);
  }
  s.wires = w.data;
  Sink j;
  j.Marker(">DOT BLOCK<").I32(withObjects ? 1 : 0);
  if (withObjects) j.Raw(Junction48(152, 96)).I32(0);
  s.junctions = j.data;
  Sink t;
  t.Marker(">TEXT BLOCK<").I32(withObjects ? 2 : 0);
  if (withObjects) {
    t.Raw(Text372("Hello", 120, 160)).I32(0).I32(0);
    // The second text leaves the record's own text empty, sets the field at 260 and puts its two
    // lines in a long string behind the record.
    Record box(372);
    box.bytes = Text372("", 120, 200);
    box.I32(260, 1);
    t.Raw(box.bytes).Long("line one\nline two").I32(0);
  }
  s.texts = t.data;
  Sink g;
  g.Marker(">GRAPHICS BLOCK<").I32(withObjects ? 1 : 0);
  if (withObjects) g.Raw(Graphic172(2, 60, 200)).Raw(GraphicTail28(2));
  s.graphics = g.data;
  s.unsupported = Sink().Marker(">BUS BLOCK<").I32(0).Marker(">PORT BLOCK<").I32(0).data;
  Sink f;
  f.Marker(">FILEOBJ BLOCK<").I32(withObjects ? 1 : 0);
  if (withObjects) f.Raw(Picture612("logo.png", 300, 40)).Counted("Logo");
  s.pictures = f.data;
  return s;
}

struct Doc85 {
  std::string version = "8.50";
  int format = 85;
  // A value above 0 makes Body85 write an AMPBLK symbol right after this number.
  int blockHeader = 0;  // H
  std::vector<std::string> links = {"models.lib"};
  std::vector<Symbol85> symbols;
  std::vector<Sheet85> sheets;
  // May be shorter than the sheet list; sheets without an entry get an empty description.
  std::vector<std::string> descriptions;
  int currentPage = 1;
  std::string simset;  // appended after the sheets
  std::string linkBlockOverride;  // replaces the link count and records when set
};

inline std::string LinkRecord28(int index, int kind) {
  Record r(28);
  r.I32(0, index).I32(4, kind).I32(8, 0x3000).I32(12, 0);
  return r.bytes;
}

inline int VersionNumber(const std::string& version) {
  // Adding 0.5 rounds to the nearest whole number, so "8.50" gives 850 and a product just below
  // 709 still gives 709. The text must begin with a number, or std::stod throws.
  return static_cast<int>(std::stod(version.substr(0, 4)) * 100 + 0.5);
}

inline std::string Body85(const Doc85& d) {
  const int number = VersionNumber(d.version);
  Sink s;
  s.I32(d.blockHeader);
  if (d.blockHeader > 0) {
    Symbol85 block;
    block.index = 1;
    block.name = "AMPBLK";
    block.prefix = "X";
    s.Text("AMPBLK", 64).Raw(SymbolBody85(block));
  }
  s.Zero(14 * 4).I32(0).I32(1);  // power, voltage
  // Version 7.05 lacks this field yet has the symbol table kind below, because the two limits
  // differ: 7.09 here and 7.01 there.
  if (number > 709) s.I32(0);      // current
  s.I32(0);
  if (!d.linkBlockOverride.empty()) {
    s.Raw(d.linkBlockOverride);
  } else {
    s.I32(static_cast<int>(d.links.size()));
    for (size_t i = 0; i < d.links.size(); i++) s.Raw(LinkRecord28(static_cast<int>(i), 1)).Counted(d.links[i]);
  }
  s.I32(0).I32(0);
  s.Marker(">SYMBOL BLOCK<").I32(static_cast<int>(d.symbols.size()));
  for (const Symbol85& symbol : d.symbols) {
    s.Text(symbol.name, 32).Raw(SymbolBody85(symbol));
    if (number > 701) s.I32(symbol.tableKind);
  }
  s.Marker(">PAGE BLOCK<");
  Record header(1608);
  header.I32(0, static_cast<int>(d.sheets.size())).I32(4, d.currentPage);
  // The header has room for exactly 100 slots of 16 bytes after its first 8. Their first fields
  // run 1, 101, 201 and so on; the second sheet of SmallCircuit85 starts at 101 to match.
  for (int i = 0; i < 100; i++) header.I32(8 + 16 * i, 1 + 100 * i).I32(12 + 16 * i, -1).I32(16 + 16 * i, 1);
  s.Raw(header.bytes);
  for (size_t i = 0; i < d.sheets.size(); i++) {
    const std::string text = i < d.descriptions.size() ? d.descriptions[i] : "";
    // The stored length includes the closing zero byte, so "Main" writes 5 and five bytes. An
    // empty description is a bare 0.
    if (text.empty()) s.I32(0);
    else s.I32(static_cast<int>(text.size()) + 1).Raw(text).Zero(1);
  }
  // Sheets start only after the descriptions of the whole document.
  for (const Sheet85& sheet : d.sheets) s.Raw(sheet.Bytes());
  s.Raw(d.simset);
  return s.data;
}

inline std::vector<Symbol85> CircuitSymbols() {
  Symbol85 resistor;
  Symbol85 capacitor;
  // The key 9 must match the symbolKey of C1 in MainParts.
  capacitor.index = 9;
  capacitor.name = "CAP";
  capacitor.prefix = "C";
  capacitor.spice = "C";
  capacitor.commands = {{'L', {-10, 0, -2, 0, 0, 0}, ""}, {'L', {2, 0, 10, 0, 0, 0}, ""}};
  capacitor.netlist = "%r %1 %2 %v";
  return {resistor, capacitor};
}

inline std::vector<Part85> MainParts() {
  Part85 r1;
  Part85 c1;
  c1.reference = "C1";
  c1.value = "10n";
  c1.symbolName = "CAP";
  c1.symbolKey = 9;
  c1.x = 200;
  // The first pin of C1 refers to label OUT, so these parts belong on a sheet built with objects.
  c1.pinLabels = {3, -1};
  return {r1, c1};
}

inline std::vector<Part85> SecondParts() {
  Part85 r2;
  r2.reference = "R2";
  r2.value = "2k2";
  r2.x = 304;
  r2.y = 304;
  return {r2};
}

// Declared early because SmallCircuit85 calls it. The default argument stands here alone, as C++
// does not allow the definition to repeat it.
inline std::string Simset(int version, int graphs = 1);

// The small circuit in format 85 (or 80 with version "8.00").
inline Doc85 SmallCircuit85(const std::string& version = "8.50", int format = 85) {
  Doc85 d;
  d.version = version;
  d.format = format;
  d.symbols = CircuitSymbols();
  d.sheets = {MakeSheet85(MainParts(), true, "Demo"), MakeSheet85(SecondParts(), false, "Second", 101)};
  d.descriptions = {"Main", ""};
  // Version 409 takes in each version-dependent section of Simset except the one written for 403
  // alone.
  d.simset = Simset(409);
  return d;
}

inline std::string File85(const Doc85& d) { return Header("ORVSCH", d.version, d.format) + Body85(d); }

// ---- the simulation setup block group ----

inline std::string VarList(const std::string& tag, const std::vector<std::string>& names, bool wide = true) {
  Sink s;
  s.Marker(tag);
  // The width applies to the count and the name lengths alike, and must be the one the reader is
  // called with.
  if (wide) s.I32(static_cast<int>(names.size()));
  else s.I16(static_cast<int>(names.size()));
  for (const std::string& name : names) s.Long(name, wide);
  return s.data;
}

inline std::string ValueList(const std::string& tag, const std::vector<double>& values, bool wide = true) {
  Sink s;
  s.Marker(tag);
  // Only the count changes width; the values are doubles in both forms.
  if (wide) s.I32(static_cast<int>(values.size()));
  else s.I16(static_cast<int>(values.size()));
  for (double v : values) s.F64(v);
  return s.data;
}

// Transient 1u to 1m on, temperatures 27 and 50, saved V(OUT), one graph of one plot of V(OUT).
inline std::string Simset(int version, int graphs) {
  Sink s;
  s.Marker(">SIMSET BLOCK<").I32(version).I32(0);
  Record r(1656);
  r.I32(0, 1);
  r.I32(616, 1).F64(624, 1e-6).F64(632, 1e-3).F64(640, 9.99e299).F64(648, 0).I32(656, 0);
  r.I32(696, 1);
  r.I32(352, 0).I32(520, 1);  // AC off, distortion asked for
  r.I32(1216, 1).I32(1220, 1);
  r.I32(1388, 1).I32(1392, 2);
  for (int i = 0; i < 5; i++) r.I32(1264 + 20 * i, i);
  s.Raw(r.bytes);
  s.Raw(VarList("OPVARSTART", {})).Raw(VarList("FOURVARSTART", {"V(OUT)"}));
  s.Raw(ValueList("TEMPVALSTART", {27, 50})).Raw(ValueList("STEPVALSTART", {}));
  // The empty second name still counts as an entry, so this list has two.
  s.Raw(VarList("SAVEVARSTART", {"V(OUT)", ""}));
  // Five lists carry the same tag, so only their order tells them apart; the empty ones cannot be
  // left out.
  s.Raw(VarList("PRINTVARSTART", {})).Raw(VarList("PRINTVARSTART", {})).Raw(VarList("PRINTVARSTART", {}));
  s.Raw(VarList("PRINTVARSTART", {"INOISE", "ONOISE"}));
  s.Raw(VarList("PRINTVARSTART", {"HD2", "HD3", "SIM2", "DIM2", "DIM3"}));
  s.Marker(">RUNOPT BLOCK<").I32(3);
  s.Marker(">PLOT BLOCK<").I32(1).I32(0).I32(graphs);
  // Each graph is followed by one plot and that plot's variables, so a count of 0 ends the group
  // here.
  for (int g = 0; g < graphs; g++) {
    Record graph(680);
    graph.I32(0, 1).Text(4, "Output").I32(136, 2).Text(208, "TIME").I32(664, 1);
    s.Raw(graph.bytes);
    Record plot(192);
    plot.I32(0, 1).Text(4, "V(OUT)").I32(72, 1);
    s.Raw(plot.bytes).Raw(VarList("PLOTVARSTART", {"V(OUT)"}));
  }
  s.Marker(">POST BLOCK<").I32(0).I32(0).I32(2);
  if (version > 400) s.I32(6).I32(1).Text("out.txt", 512);
  if (version > 401) s.F64(1e-5);
  // Version 403 has a shorter record with numbers behind it. Later versions use a longer one with
  // texts such as "1k,0.5" under the same tag, so a reader has to choose by version.
  if (version == 403) {
    Record fra(152);
    fra.I32(0, 1).Text(4, "VIN");
    s.Raw(fra.bytes).Raw(ValueList("FRAVALSTART", {1000, 0.5}));
  }
  if (version > 403) {
    Record fra(296);
    fra.I32(0, 1).Text(4, "VIN").I32(68, 2).Text(228, "OUT");
    s.Raw(fra.bytes).Raw(VarList("FRAVALSTART", {"1k,0.5"}));
  }
  // Version 404 ends before this section, while 405 and later continue with the two DC value lists
  // and the second step.
  if (version >= 405) {
    Record dc(36);
    dc.I32(0, 3).I32(4, 10);
    s.Raw(dc.bytes).Raw(ValueList("DCSETVAL1START", {1, 2})).Raw(ValueList("DCSETVAL2START", {}));
    Record step(184);
    step.I32(0, 1).Text(72, "RLOAD").I32(136, 3);
    s.Raw(step.bytes).Raw(ValueList("STEP2VALSTART", {1e3, 2e3}));
  }
  return s.data;
}

}  // namespace legacybytes
