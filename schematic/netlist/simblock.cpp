// Reading and writing the SIMULATION block. Every section is described by a table of its lines
// (tag, kind, field, error codes, when it is written), so that the reader and the writer agree.
#include "netlist/simblock.h"

#include <cstddef>
#include <cstring>
#include <functional>

#include "core/messages.h"
#include "core/strings.h"
#include "core/tagfile.h"
#include "netlist/setup.h"

namespace {

// Saves the simulation setup as nested tag lines and loads it back, driven by tables whose rows
// bind a tag to a place in a record or global. Writing walks a table in order and leaves out
// values that are unset, empty or equal to a default. Reading takes lines in whatever order they
// come, looks the tag up in the table of the open section and stores the value through the same
// row. Sections that nest, repeat or carry a count add a handler that sees each line before the
// table. All readers share the current tag line in gTagSlots, so a handler must use its values
// before it reads on.
enum class Kind { Int, Double, Word, Quoted, ValueList, VarList, Indexed };
// Tells the writer when a line may be left out. Only NotDefault and Set change what WriteField
// does, and only for single numbers; texts, lists and indexed rows are skipped by their own
// content, so Always, Text and List merely describe the row there. The reader does not look at
// this at all.
enum class When { Always, NotDefault, Set, Text, List };

// One table row, used in both directions. The place of the value is either offset within the
// record passed as base, or absolute when that is not null. The C++ type behind that place must
// match kind, since both directions cast the address without a check: Int needs an int, Double a
// double, and Indexed an array of at least size doubles.
struct Field {
  const char* tag;
  Kind kind;
  size_t offset;    // within the section record
  void* absolute;   // or a field of its own global
  size_t size;      // texts: buffer size; indexed: number of entries
  int wrong;        // wrong kind (indexed: value not a double)
  int missing;      // missing value (indexed: fewer than three slots)
  When when;
  double fallback;  // the default a NotDefault line is compared with
  int badIndex;     // indexed: index out of range
  int notInteger;   // indexed: index not an integer
};

// Makes a row for a member of a section record, so the table needs a real base when it is used.
// Word and Quoted rows must also pass size, because the reader hands it to CopyText as the room of
// the destination.
Field F(const char* tag, Kind kind, size_t offset, int wrong, int missing, When when, double fallback = 0,
        size_t size = 0) {
  return Field{tag, kind, offset, nullptr, size, wrong, missing, when, fallback, 0, 0};
}
// Makes a row bound to a global. Such a row ignores base, which is why tables built only from G
// are read and written with a null base.
Field G(const char* tag, Kind kind, void* absolute, int wrong, int missing, When when, double fallback = 0,
        size_t size = 0) {
  return Field{tag, kind, 0, absolute, size, wrong, missing, when, fallback, 0, 0};
}
// Makes a row for an array of doubles that takes one line per element, with the index as first
// value and the number as second. The count ends up in size and is the upper limit for the index;
// the extra codes tell a bad index from a bad number.
Field Indexed(const char* tag, size_t offset, size_t count, int notDouble, int badIndex, int notInteger, int fewSlots) {
  return Field{tag, Kind::Indexed, offset, nullptr, count, notDouble, fewSlots, When::Set, 0, badIndex, notInteger};
}

// The absolute address wins, so a null base is only acceptable for rows that have one; for others
// the offset would be added to null.
void* Address(void* base, const Field& field) {
  if (field.absolute != nullptr) return field.absolute;
  return static_cast<char*>(base) + field.offset;
}

// offsetof is only dependable for standard-layout types, so the setup records must stay plain
// structs without virtual functions or the like.
#define OFF(type, member) offsetof(type, member)
#define TXT(type, member) offsetof(type, member), sizeof(type::member)

// ---- writing ----

void WriteDoubleLine(const char* tag, double value) {
  char number[64];
  FormatDouble(number, sizeof number, value);
  PutLine("<%s fvalue=%s>", tag, number);
}

// Writes one row as a tag line, or nothing when the value can be left out. A left-out line is not
// stored in any other way: after loading, the field holds whatever the reset before the read gave
// it. A row's fallback therefore has to agree with that reset default, and changing one without
// the other alters what saved files mean.
void WriteField(void* base, const Field& field) {
  void* at = Address(base, field);
  switch (field.kind) {
    case Kind::Int: {
      const int value = *static_cast<int*>(at);
      // The fallback is kept as a double for both number kinds and is cut to int here. With a
      // fallback of 9, a value of 9 writes nothing and a value of 5 gives a line with value=5.
      if (field.when == When::NotDefault && value == static_cast<int>(field.fallback)) return;
      PutLine("<%s value=%d>", field.tag, value);
      return;
    }
    case Kind::Double: {
      const double value = *static_cast<double*>(at);
      if (field.when == When::NotDefault && value == field.fallback) return;
      // For Set rows zero is a real value and is written; only UNSET_VALUE stands for a field the
      // user left empty.
      if (field.when == When::Set && value == UNSET_VALUE) return;
      WriteDoubleLine(field.tag, value);
      return;
    }
    case Kind::Word: {
      const char* text = static_cast<const char*>(at);
      if (text[0] == '\0') return;
      PutWordLine(field.tag, text);
      return;
    }
    case Kind::Quoted: {
      const char* text = static_cast<const char*>(at);
      if (text[0] == '\0') return;
      PutTextLine(field.tag, text);
      return;
    }
    // The list writers put out the row's tag themselves, because an empty list must not leave a
    // lone tag behind: the reader would take the line after it for the start of the list.
    case Kind::ValueList:
      WriteSetupValueList(static_cast<SetupValueList*>(at), field.tag);
      return;
    case Kind::VarList:
      WriteSetupVarList(static_cast<SetupVarList*>(at), field.tag);
      return;
    case Kind::Indexed: {
      const double* values = static_cast<const double*>(at);
      for (size_t i = 0; i < field.size; i++) {
        // Unset elements leave a gap, which is why the index is written with each number. An array
        // holding 1, unset and 3 gives lines for the indexes 0 and 2, and element 1 keeps its
        // reset value on loading.
        if (values[i] == UNSET_VALUE) continue;
        char number[64];
        FormatDouble(number, sizeof number, values[i]);
        PutLine("<%s value=%d fvalue=%s>", field.tag, static_cast<int>(i), number);
      }
      return;
    }
  }
}

// Writes the rows from first up to but not including last, in table order. The range lets a caller
// put other lines between two parts of one table, as WriteGraph does; the check against N keeps a
// last that is too large within the table.
template <size_t N>
void WriteFields(void* base, const Field (&fields)[N], size_t first = 0, size_t last = N) {
  for (size_t i = first; i < last && i < N; i++) WriteField(base, fields[i]);
}

// ---- reading ----

// Stores the value of the current tag line into the field; a negative result is the end of the file.
int ReadField(void* base, const Field& field) {
  void* at = Address(base, field);
  // Slot 0 holds the tag and the values start at slot 1, so the count is checked before a slot is
  // looked at. On a missing value or wrong kind the field is left as it was and only an error code
  // is set, so one bad line does not stop the section.
  const int values = TagValueCount();
  switch (field.kind) {
    case Kind::Int:
      if (values < 1) SetLineErrorCode(field.missing);
      else if (gTagSlots[1].kind != TAG_INTEGER) SetLineErrorCode(field.wrong);
      else *static_cast<int*>(at) = gTagSlots[1].ivalue;
      return 0;
    case Kind::Double:
      // Only a slot of the float kind is accepted; an integer slot sets the wrong-kind code
      // instead of being converted.
      if (values < 1) SetLineErrorCode(field.missing);
      else if (gTagSlots[1].kind != TAG_FLOAT) SetLineErrorCode(field.wrong);
      else *static_cast<double*>(at) = gTagSlots[1].fvalue;
      return 0;
    case Kind::Word:
      // A name holding a blank, comma, '=' or '<' is written quoted; both forms read back.
      if (values < 1) SetLineErrorCode(field.missing);
      else if (gTagSlots[1].kind == TAG_TEXT) CopyText(static_cast<char*>(at), gTagText, field.size);
      else if (gTagSlots[1].kind != TAG_WORD) SetLineErrorCode(field.wrong);
      else CopyText(static_cast<char*>(at), gTagSlots[1].word, field.size);
      return 0;
    // Quoted text is taken from gTagText rather than from the slot, and is cut to the size of the
    // buffer. A value of another kind leaves the field unchanged.
    case Kind::Quoted:
      if (values < 1) SetLineErrorCode(field.missing);
      else if (gTagSlots[1].kind == TAG_TEXT) CopyText(static_cast<char*>(at), gTagText, field.size);
      return 0;
    case Kind::ValueList:
      // The list follows on the lines after this tag, so the list reader moves the shared tag line
      // forward. It may also return a positive code for a refused list; that becomes 0 here, since
      // only a negative result ends the reading of the section.
      return ReadSetupValueList(static_cast<SetupValueList*>(at)) < 0 ? -1 : 0;
    case Kind::VarList:
      return ReadSetupVarList(static_cast<SetupVarList*>(at)) < 0 ? -1 : 0;
    case Kind::Indexed: {
      // Both the index and the number are needed. The index is checked in full before it is used,
      // and the number's kind before the store, so a faulty line changes no element.
      if (values < 2) {
        SetLineErrorCode(field.missing);
        return 0;
      }
      if (gTagSlots[1].kind != TAG_INTEGER) {
        SetLineErrorCode(field.notInteger);
        return 0;
      }
      const int index = gTagSlots[1].ivalue;
      // Negative indexes are refused as well as those past the array.
      if (index < 0 || index >= static_cast<int>(field.size)) {
        SetLineErrorCode(field.badIndex);
        return 0;
      }
      if (gTagSlots[2].kind != TAG_FLOAT) {
        SetLineErrorCode(field.wrong);
        return 0;
      }
      static_cast<double*>(at)[index] = gTagSlots[2].fvalue;
      // While the section is being read, vlimsCount is the highest index seen plus one, so the
      // lines may come in any order. The indexes 3, 0, 1 and 2 leave it at 4. The row is
      // recognised by its tag and the count goes straight into gFraSetup, so another table must
      // not use the tag VLIMS for something else.
      if (std::strcmp(field.tag, "VLIMS") == 0 && gFraSetup.vlimsCount < index + 1) gFraSetup.vlimsCount = index + 1;
      return 0;
    }
  }
  return 0;
}

// Extra handler of a section: returns 1 when it took the line, 0 when not, negative at the end.
using Extra = std::function<int()>;

// Reads lines up to "/closeTag". Returns 0, or negative when the file ended inside the section.
template <size_t N>
int ReadSection(void* base, const Field (&fields)[N], const char* closeTag, const char* message, int code,
                const Extra& extra = nullptr, const std::function<void()>& atEnd = nullptr) {
  // Starts the section without an error code. A section passes through three stages: lines up to
  // the closing tag, then atEnd, then the report. Leaving the loop by a break instead of a return
  // makes the last two run even when the file ends early.
  SetLineErrorCode(0);
  int result = 0;
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) {
      result = r;
      break;
    }
    // Lines that give a positive result or hold no slots are passed over, so the tag in slot 0 can
    // be used below without another check.
    if (r != 0 || gTagSlotCount == 0) continue;
    if (gTagSlots[0].word[0] == '/' && std::strcmp(gTagSlots[0].word + 1, closeTag) == 0) break;
    if (extra) {
      // The handler comes before the table, so it can take a tag the table also knows. It may read
      // a whole nested section, after which gTagSlots no longer holds the line it was called for;
      // a positive result therefore has to skip the lookup below.
      const int taken = extra();
      if (taken < 0) {
        result = taken;
        break;
      }
      if (taken > 0) continue;
    }
    bool known = false;
    // The first row with the tag is used, so tags must be unique within a table. The same tag may
    // come twice in the file: the later number or text overwrites the earlier one, and a later
    // list replaces the earlier list.
    for (const Field& field : fields) {
      if (std::strcmp(field.tag, gTagSlots[0].word) != 0) continue;
      known = true;
      if (ReadField(base, field) < 0) result = -1;
      break;
    }
    if (result < 0) break;
    if (!known) CountUnknownTag();
  }
  // Runs before the check for invalid data, so that an error found only at the end, such as a
  // count that does not match, is set before the report is decided.
  if (atEnd) atEnd();
  if (gReaderState.invalidDataCount != 0) ReportReadError(message, code, 1);
  return result;
}

// Skips every line up to "/closeTag"; negative at the end of the file.
int SkipSection(const char* closeTag) {
  // Drops a section that cannot be stored. Its lines must not be left to the enclosing reader: a
  // plot and a graph both have a STATUS line, for example, so the lines of a dropped plot would
  // overwrite settings of its graph. Nested closing tags are passed over because only the full
  // name matches.
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) return r;
    if (r == 0 && gTagSlotCount > 0 && gTagSlots[0].word[0] == '/' && std::strcmp(gTagSlots[0].word + 1, closeTag) == 0)
      return 0;
  }
}

// ---- section tables ----

const Field kOpFields[] = {
    F("STATUS", Kind::Int, OFF(OpSetup, STATUS), 1181, 1182, When::Always),
    F("OP", Kind::Int, OFF(OpSetup, OP), 1183, 1184, When::NotDefault),
    F("TF", Kind::Int, OFF(OpSetup, TF), 1185, 1186, When::NotDefault),
    F("TFOUTVAR", Kind::Word, OFF(OpSetup, TFOUTVAR), 1187, 1188, When::Text, 0, sizeof(OpSetup::TFOUTVAR)),
    F("TFINVAR", Kind::Word, OFF(OpSetup, TFINVAR), 1189, 1190, When::Text, 0, sizeof(OpSetup::TFINVAR)),
    F("SENS", Kind::Int, OFF(OpSetup, SENS), 1191, 1192, When::NotDefault),
    F("OPSENSVARLIST", Kind::VarList, OFF(OpSetup, OPSENSVARLIST), 0, 0, When::List),
};

// FILENAME is a Quoted row, so unlike the names in other tables it is read only from quoted text.
// VALUE is left out when it is 0, the fallback of a row that names none.
const Field kBiasFields[] = {
    F("STATUS", Kind::Int, OFF(BiasSetup, STATUS), 1161, 1162, When::Always),
    F("SAVELOAD", Kind::Int, OFF(BiasSetup, SAVELOAD), 1163, 1164, When::NotDefault),
    F("ANLYS", Kind::Int, OFF(BiasSetup, ANLYS), 1165, 1166, When::NotDefault),
    F("NOSUBCKT", Kind::Int, OFF(BiasSetup, NOSUBCKT), 1167, 1168, When::NotDefault),
    F("VALUE", Kind::Double, OFF(BiasSetup, VALUE), 1169, 1170, When::NotDefault),
    F("FILENAME", Kind::Quoted, OFF(BiasSetup, FILENAME), 0, 1171, When::Text, 0, sizeof(BiasSetup::FILENAME)),
};

// The six sweep numbers are written even when they are 0 or unset, while the integer options
// appear only when they are not 0. The two value lists come last, each as a list of its own after
// its tag.
const Field kDcFields[] = {
    F("STATUS", Kind::Int, OFF(DcSetup, STATUS), 1131, 1132, When::Always),
    F("SWEEP", Kind::Int, OFF(DcSetup, SWEEP), 1133, 1134, When::NotDefault),
    F("VAR1", Kind::Word, OFF(DcSetup, VAR1), 1035, 1036, When::Text, 0, sizeof(DcSetup::VAR1)),
    F("VALUE10", Kind::Double, OFF(DcSetup, VALUE10), 1137, 1138, When::Always),
    F("VALUE11", Kind::Double, OFF(DcSetup, VALUE11), 1139, 1140, When::Always),
    F("VALUE12", Kind::Double, OFF(DcSetup, VALUE12), 1141, 1142, When::Always),
    F("NESTED", Kind::Int, OFF(DcSetup, NESTED), 1143, 1106, When::NotDefault),
    F("VAR2", Kind::Word, OFF(DcSetup, VAR2), 1044, 1045, When::Text, 0, sizeof(DcSetup::VAR2)),
    F("VALUE20", Kind::Double, OFF(DcSetup, VALUE20), 1146, 1147, When::Always),
    F("VALUE21", Kind::Double, OFF(DcSetup, VALUE21), 1148, 1149, When::Always),
    F("VALUE22", Kind::Double, OFF(DcSetup, VALUE22), 1150, 1151, When::Always),
    F("SWEEP2", Kind::Int, OFF(DcSetup, SWEEP2), 1152, 1153, When::NotDefault),
    F("NPTSDEC", Kind::Int, OFF(DcSetup, NPTSDEC), 1154, 1155, When::NotDefault),
    F("NPTSDEC2", Kind::Int, OFF(DcSetup, NPTSDEC2), 1156, 1157, When::NotDefault),
    F("DCOTHERDATA1LIST", Kind::ValueList, OFF(DcSetup, DCOTHERDATA1LIST), 0, 0, When::List),
    F("DCOTHERDATA2LIST", Kind::ValueList, OFF(DcSetup, DCOTHERDATA2LIST), 0, 0, When::List),
};

// VALUE2 and DELAY are optional: an empty field is UNSET_VALUE and gives no line, while an entered
// 0 is kept. VALUE0 and VALUE1 are written in either case.
const Field kTranFields[] = {
    F("STATUS", Kind::Int, OFF(TranSetup, STATUS), 1111, 1112, When::Always),
    F("VALUE0", Kind::Double, OFF(TranSetup, VALUE0), 1113, 1114, When::Always),
    F("VALUE1", Kind::Double, OFF(TranSetup, VALUE1), 1115, 1116, When::Always),
    F("VALUE2", Kind::Double, OFF(TranSetup, VALUE2), 1117, 1118, When::Set),
    F("DELAY", Kind::Double, OFF(TranSetup, DELAY), 1119, 1120, When::Set),
    F("UIC", Kind::Int, OFF(TranSetup, UIC), 1121, 1122, When::NotDefault),
};

// NHARM has a fallback of 9, so 9 gives no line, while 0 is written like other values that differ
// from it.
const Field kFourFields[] = {
    F("STATUS", Kind::Int, OFF(FourSetup, STATUS), 1101, 1102, When::Always),
    F("FREQ", Kind::Double, OFF(FourSetup, FREQ), 1103, 1104, When::Set),
    F("NHARM", Kind::Int, OFF(FourSetup, NHARM), 1105, 1106, When::NotDefault, 9),
    F("FOURVARLIST", Kind::VarList, OFF(FourSetup, FOURVARLIST), 0, 0, When::List),
};

// Members of AcSetup without a row, such as DISTO and RLOAD, are not carried by this section. A
// member that should be saved needs a row here, which then serves both directions.
const Field kAcFields[] = {
    F("STATUS", Kind::Int, OFF(AcSetup, STATUS), 1261, 1262, When::Always),
    F("SWEEP", Kind::Int, OFF(AcSetup, SWEEP), 1263, 1264, When::NotDefault),
    F("NPTS", Kind::Int, OFF(AcSetup, NPTS), 1265, 1266, When::NotDefault, 10),
    F("FVALUE0", Kind::Double, OFF(AcSetup, FVALUE0), 1267, 1268, When::Set),
    F("FVALUE1", Kind::Double, OFF(AcSetup, FVALUE1), 1269, 1270, When::Set),
    F("NOISE", Kind::Int, OFF(AcSetup, NOISE), 1271, 1272, When::NotDefault),
    F("NINT", Kind::Int, OFF(AcSetup, NINT), 1273, 1274, When::NotDefault),
    F("NOUTVAR", Kind::Word, OFF(AcSetup, NOUTVAR), 1275, 1276, When::Text, 0, sizeof(AcSetup::NOUTVAR)),
    F("NINSRC", Kind::Word, OFF(AcSetup, NINSRC), 1277, 1278, When::Text, 0, sizeof(AcSetup::NINSRC)),
};

const Field kTempFields[] = {
    F("STATUS", Kind::Int, OFF(TempSetup, STATUS), 1091, 1092, When::Always),
    F("TEMPVALUESLIST", Kind::ValueList, OFF(TempSetup, TEMPVALUESLIST), 0, 0, When::List),
};

// Describes two steps in one record, the second with tags ending in 2. The first step's three
// sweep numbers are always written; those of the second are left out when they are 0, so an unused
// second step adds little to the block.
const Field kStepFields[] = {
    F("STATUS", Kind::Int, OFF(StepSetup, STATUS), 1061, 1062, When::Always),
    F("VARTYPE", Kind::Word, OFF(StepSetup, VARTYPE), 1063, 1064, When::Text, 0, sizeof(StepSetup::VARTYPE)),
    F("VAR", Kind::Word, OFF(StepSetup, VAR), 1065, 1066, When::Text, 0, sizeof(StepSetup::VAR)),
    F("TYPE", Kind::Int, OFF(StepSetup, TYPE), 1067, 1044, When::NotDefault),
    F("NPTS", Kind::Int, OFF(StepSetup, NPTS), 1068, 1069, When::NotDefault, 1),
    F("VSWEEP0", Kind::Double, OFF(StepSetup, VSWEEP0), 1070, 1071, When::Always),
    F("VSWEEP1", Kind::Double, OFF(StepSetup, VSWEEP1), 1072, 1073, When::Always),
    F("VSWEEP2", Kind::Double, OFF(StepSetup, VSWEEP2), 1074, 1075, When::Always),
    F("STEPVALUESLIST", Kind::ValueList, OFF(StepSetup, STEPVALUESLIST), 0, 0, When::List),
    F("STATUS2", Kind::Int, OFF(StepSetup, STATUS2), 1076, 1077, When::Always),
    F("VARTYPE2", Kind::Word, OFF(StepSetup, VARTYPE2), 1078, 1079, When::Text, 0, sizeof(StepSetup::VARTYPE2)),
    F("VAR2", Kind::Word, OFF(StepSetup, VAR2), 1080, 1081, When::Text, 0, sizeof(StepSetup::VAR2)),
    F("TYPE2", Kind::Int, OFF(StepSetup, TYPE2), 1082, 1083, When::NotDefault),
    F("NPTS2", Kind::Int, OFF(StepSetup, NPTS2), 1084, 1085, When::NotDefault, 1),
    F("VSWEEP20", Kind::Double, OFF(StepSetup, VSWEEP20), 1086, 1087, When::NotDefault),
    F("VSWEEP21", Kind::Double, OFF(StepSetup, VSWEEP21), 1088, 1089, When::NotDefault),
    F("VSWEEP22", Kind::Double, OFF(StepSetup, VSWEEP22), 1090, 1091, When::NotDefault),
    F("STEP2VALUESLIST", Kind::ValueList, OFF(StepSetup, STEP2VALUESLIST), 0, 0, When::List),
};

const Field kMcFields[] = {
    F("STATUS", Kind::Int, OFF(McSetup, STATUS), 1051, 1052, When::Always),
    F("CASES", Kind::Int, OFF(McSetup, CASES), 1053, 1054, When::NotDefault),
    F("SEED", Kind::Int, OFF(McSetup, SEED), 1055, 1056, When::NotDefault),
    F("NSTAT", Kind::Int, OFF(McSetup, NSTAT), 1057, 1058, When::NotDefault),
    F("SIZE", Kind::Int, OFF(McSetup, SIZE), 1059, 1050, When::NotDefault),
};

// STATUS is left out when 0, unlike in most analysis tables. This fits the writer, which opens
// this section only when STATUS or IOPT is not 0.
const Field kWcFields[] = {
    F("STATUS", Kind::Int, OFF(WcSetup, STATUS), 1041, 1042, When::NotDefault),
    F("IOPT", Kind::Int, OFF(WcSetup, IOPT), 1043, 1044, When::NotDefault),
};

// The counts given to the Indexed rows are typed by hand and must match the array sizes in
// FraSetup. A larger count would let a line from the file write past the array, because the index
// is checked against the count and not against the real size.
const Field kFraFields[] = {
    F("STATUS", Kind::Int, OFF(FraSetup, STATUS), 1211, 1212, When::Always),
    F("VNAME", Kind::Word, OFF(FraSetup, VNAME), 1213, 1214, When::Text, 0, sizeof(FraSetup::VNAME)),
    F("TYPE", Kind::Int, OFF(FraSetup, TYPE), 1215, 1216, When::NotDefault),
    F("NPTS", Kind::Int, OFF(FraSetup, NPTS), 1217, 1218, When::NotDefault, 1),
    F("NOSAVETS", Kind::Int, OFF(FraSetup, NOSAVETS), 1232, 1233, When::NotDefault),
    F("VSWEEP0", Kind::Double, OFF(FraSetup, VSWEEP0), 1219, 1220, When::NotDefault),
    F("VSWEEP1", Kind::Double, OFF(FraSetup, VSWEEP1), 1221, 1222, When::NotDefault),
    F("VSWEEP2", Kind::Double, OFF(FraSetup, VSWEEP2), 1223, 1224, When::NotDefault),
    Indexed("VOPTS", OFF(FraSetup, VOPTS), 6, 1225, 1226, 1226, 1227),
    F("FRATABLEVARLIST", Kind::VarList, OFF(FraSetup, FRATABLEVARLIST), 0, 0, When::List),
    F("NODE1", Kind::Word, OFF(FraSetup, NODE1), 1228, 1229, When::Text, 0, sizeof(FraSetup::NODE1)),
    F("NODE2", Kind::Word, OFF(FraSetup, NODE2), 1230, 1231, When::Text, 0, sizeof(FraSetup::NODE2)),
    Indexed("AXISDB", OFF(FraSetup, AXISDB), 3, 1234, 1235, 1235, 1236),
    Indexed("AXISPHASE", OFF(FraSetup, AXISPHASE), 3, 1237, 1238, 1239, 1239),
    Indexed("VLIMS", OFF(FraSetup, VLIMS), 8, 1240, 1241, 1242, 1243),
};

// NOSUBCKT has a fallback of 1, so here it is the 0 that must be written out; a missing line means
// 1 after the reset.
const Field kSaveFields[] = {
    F("STATUS", Kind::Int, OFF(SaveSetup, STATUS), 951, 952, When::Always),
    F("MODE", Kind::Int, OFF(SaveSetup, MODE), 953, 954, When::NotDefault),
    F("VONLY", Kind::Int, OFF(SaveSetup, VONLY), 955, 956, When::NotDefault),
    F("NOSUBCKT", Kind::Int, OFF(SaveSetup, NOSUBCKT), 957, 958, When::NotDefault, 1),
    F("COMMAND", Kind::Int, OFF(SaveSetup, COMMAND), 959, 960, When::NotDefault),
    F("FMT", Kind::Int, OFF(SaveSetup, FMT), 961, 962, When::NotDefault),
    F("SAVEVARLIST", Kind::VarList, OFF(SaveSetup, SAVEVARLIST), 0, 0, When::List),
    F("TSAVEMIN", Kind::Double, OFF(SaveSetup, TSAVEMIN), 963, 964, When::NotDefault),
};

// One table serves all entries of gPrintSetups. Which entry is meant is not a row but the value on
// the opening PRINTSETUP line, so the base differs from call to call.
const Field kPrintFields[] = {
    F("STATUS", Kind::Int, OFF(PrintSetup, STATUS), 943, 944, When::Always),
    F("ANLYS", Kind::Int, OFF(PrintSetup, ANLYS), 945, 946, When::NotDefault),
    F("PRINTVARLIST", Kind::VarList, OFF(PrintSetup, PRINTVARLIST), 0, 0, When::List),
};

// These rows gather fields of two globals in one section and are bound to them directly.
// PRINTSTATUS is left out at -1, so a 0 there is written.
const Field kDataOutFields[] = {
    G("PRINTSTATUS", Kind::Int, &gPrintSetups.PRINTSTATUS, 931, 932, When::NotDefault, -1),
    G("PRINTSEL", Kind::Int, &gPrintSetups.PRINTSEL, 933, 934, When::NotDefault),
    G("NUMDGT", Kind::Int, &gDataOutOptions.NUMDGT, 933, 934, When::NotDefault),
    G("MAXCOL", Kind::Int, &gDataOutOptions.MAXCOL, 933, 934, When::NotDefault),
    G("USERFILE", Kind::Int, &gDataOutOptions.USERFILE, 933, 934, When::NotDefault),
    G("FILENAME", Kind::Quoted, gDataOutOptions.FILENAME, 0, 889, When::Text, 0, sizeof(DataOutOptions::FILENAME)),
};

const Field kRunOptFields[] = {
    G("NOPT", Kind::Int, &gRunOptSetup.NOPT, 921, 922, When::Always),
    G("SEL", Kind::Int, &gRunOptSetup.SEL, 923, 924, When::NotDefault),
};

// The analysis and autoplot readers pass this table too, because ReadSection needs one. Their
// handlers never return 0, so the lookup is not reached and a STATUS line there cannot end up in
// gAlterSetup.
const Field kAlterFields[] = {
    G("STATUS", Kind::Int, &gAlterSetup.STATUS, 981, 982, When::Always),
};

const Field kPostFields[] = {
    G("STATUS", Kind::Int, &gPostSetup.STATUS, 911, 912, When::Always),
    G("SEL", Kind::Int, &gPostSetup.SEL, 913, 914, When::NotDefault),
    G("NCOMM", Kind::Int, &gPostSetup.NCOMM, 915, 916, When::NotDefault),
};

// Graph lines before NPLOT, then the texts after the plots.
const Field kGraphFields[] = {
    F("STATUS", Kind::Int, OFF(GraphSetup, STATUS), 831, 832, When::NotDefault, 1),
    F("TYPE", Kind::Int, OFF(GraphSetup, TYPE), 833, 834, When::NotDefault),
    F("ANLYS", Kind::Int, OFF(GraphSetup, ANLYS), 835, 836, When::NotDefault),
    F("LOG", Kind::Int, OFF(GraphSetup, LOG), 837, 838, When::NotDefault),
    F("XSCALE", Kind::Int, OFF(GraphSetup, XSCALE), 839, 840, When::NotDefault),
    F("XMIN", Kind::Double, OFF(GraphSetup, XMIN), 847, 848, When::Set),
    F("XMAX", Kind::Double, OFF(GraphSetup, XMAX), 849, 850, When::Set),
    F("XTICK", Kind::Double, OFF(GraphSetup, XTICK), 851, 852, When::Set),
    F("YSCALE", Kind::Int, OFF(GraphSetup, YSCALE), 841, 842, When::NotDefault),
    F("YMIN", Kind::Double, OFF(GraphSetup, YMIN), 853, 854, When::Set),
    F("YMAX", Kind::Double, OFF(GraphSetup, YMAX), 855, 856, When::Set),
    F("YTICK", Kind::Double, OFF(GraphSetup, YTICK), 857, 858, When::Set),
    F("OPT1", Kind::Int, OFF(GraphSetup, OPT1), 843, 844, When::NotDefault),
    F("OPT2", Kind::Int, OFF(GraphSetup, OPT2), 845, 846, When::NotDefault),
    F("DESCR", Kind::Quoted, OFF(GraphSetup, DESCR), 0, 861, When::Text, 0, sizeof(GraphSetup::DESCR)),
    F("XVAR", Kind::Quoted, OFF(GraphSetup, XVAR), 0, 862, When::Text, 0, sizeof(GraphSetup::XVAR)),
    F("XLABEL", Kind::Quoted, OFF(GraphSetup, XLABEL), 0, 863, When::Text, 0, sizeof(GraphSetup::XLABEL)),
    F("YLABEL", Kind::Quoted, OFF(GraphSetup, YLABEL), 0, 864, When::Text, 0, sizeof(GraphSetup::YLABEL)),
    F("TITLE", Kind::Quoted, OFF(GraphSetup, TITLE), 0, 865, When::Text, 0, sizeof(GraphSetup::TITLE)),
    F("SUBTITLE", Kind::Quoted, OFF(GraphSetup, SUBTITLE), 0, 866, When::Text, 0, sizeof(GraphSetup::SUBTITLE)),
};
// Index of DESCR, the first text row: fourteen number rows take the indexes 0 to 13. A number row
// added before DESCR must raise this value, or that many number rows move behind the plots when a
// graph is written.
constexpr size_t kGraphTextsFirst = 14;

// Used once per plot. STATUS has a fallback of 1, so a plot with that status gives no STATUS line
// and relies on ClearPlotSetup for the value on loading.
const Field kPlotFields[] = {
    F("STATUS", Kind::Int, OFF(PlotSetup, STATUS), 871, 872, When::NotDefault, 1),
    F("IDESCR", Kind::Int, OFF(PlotSetup, IDESCR), 873, 874, When::NotDefault),
    F("PLOT", Kind::Int, OFF(PlotSetup, PLOT), 875, 876, When::NotDefault),
    F("YRIGHT", Kind::Int, OFF(PlotSetup, YRIGHT), 877, 878, When::NotDefault),
    F("YSCALE", Kind::Int, OFF(PlotSetup, YSCALE), 879, 880, When::NotDefault),
    F("YLOG", Kind::Int, OFF(PlotSetup, YLOG), 881, 882, When::NotDefault),
    F("YMIN", Kind::Double, OFF(PlotSetup, YMIN), 883, 884, When::Set),
    F("YMAX", Kind::Double, OFF(PlotSetup, YMAX), 885, 886, When::Set),
    F("YTICK", Kind::Double, OFF(PlotSetup, YTICK), 887, 888, When::Set),
    F("DESCR", Kind::Quoted, OFF(PlotSetup, DESCR), 0, 889, When::Text, 0, sizeof(PlotSetup::DESCR)),
    F("YLABEL", Kind::Quoted, OFF(PlotSetup, YLABEL), 0, 890, When::Text, 0, sizeof(PlotSetup::YLABEL)),
    F("PLOTVARLIST", Kind::VarList, OFF(PlotSetup, PLOTVARLIST), 0, 0, When::List),
};

// A plot array never grows past this many plots; the writer never produces more.
constexpr int MAX_GRAPH_PLOTS = 1000;

// ---- section readers ----

bool IsTag(const char* name) { return gTagSlotCount > 0 && std::strcmp(gTagSlots[0].word, name) == 0; }

// The caller clears the plot first, since lines missing from the section leave its fields alone.
int ReadPlotSection(PlotSetup* plot) {
  return ReadSection(plot, kPlotFields, "PLOTSETUP", "Invalid plot setup block data found", 870);
}

// Reads one graph and appends its plots as they come. NPLOT in the record counts the plots really
// read; the number stated in the file is held apart in declared and only compared at the end, so a
// wrong count in the file cannot make the record claim plots it does not have.
int ReadGraphSection(GraphSetup* graph) {
  int declared = -1;
  int result = ReadSection(
      graph, kGraphFields, "GRAPHSETUP", "Invalid autoplot setup block data found", 830,
      [&]() -> int {
        if (IsTag("NPLOT")) {
          if (TagValueCount() < 1) SetLineErrorCode(860);
          else if (gTagSlots[1].kind != TAG_INTEGER) SetLineErrorCode(859);
          else declared = gTagSlots[1].ivalue;
          return 1;
        }
        if (!IsTag("PLOTSETUP")) return 0;
        // The array grows by one place before each plot. When the limit is reached or memory
        // fails, error 867 is set, the plot is skipped up to its closing tag and the graph goes on
        // with its next line.
        if (graph->NPLOT >= MAX_GRAPH_PLOTS || !ReserveGraphPlots(graph, graph->NPLOT + 1)) {
          SetLineErrorCode(867);
          return SkipSection("PLOTSETUP") < 0 ? -1 : 1;
        }
        // Taken only after the reserve call, because growing an array can move it and leave an
        // earlier pointer dangling.
        PlotSetup* plot = &graph->plots[graph->NPLOT];
        ClearPlotSetup(plot);
        const int r = ReadPlotSection(plot);
        // Counted even when the file ended inside the plot, so what was read so far, including its
        // variable list, belongs to the graph.
        graph->NPLOT++;
        return r < 0 ? r : 1;
      },
      [&]() {
        // Without an NPLOT line declared stays -1 and nothing is compared. With a stated count of
        // 3 and two plots read, error 867 is set.
        if (declared >= 0 && declared != graph->NPLOT) SetLineErrorCode(867);
      });
  return result;
}

// Takes the entry's index from the opening line before anything else is read, because the next
// line replaces the slots. Valid indexes are 0 to 4.
int ReadPrintSection() {
  int index = -1;
  if (TagValueCount() < 1 || gTagSlots[1].kind != TAG_INTEGER) {
    SetLineErrorCode(941);
  } else if (gTagSlots[1].ivalue < 0 || gTagSlots[1].ivalue >= PRINT_SETUP_COUNT) {
    SetLineErrorCode(942);
  } else {
    index = gTagSlots[1].ivalue;
  }
  // Without a usable index there is no record to fill, so the section is skipped and reported
  // here; otherwise ReadSection makes the report.
  if (index < 0) {
    const int r = SkipSection("PRINTSETUP");
    ReportReadError("Invalid print setup block data found", 940, 1);
    return r;
  }
  return ReadSection(&gPrintSetups.entries[index], kPrintFields, "PRINTSETUP", "Invalid print setup block data found",
                     940);
}

// Handles each line in the handler: STATUS is the status of all analyses together, and other known
// tags open a section that is read up to its own closing tag. The base may be null because no
// table row is used.
int ReadAnalysisSection() {
  return ReadSection(
      nullptr, kAlterFields /* unused: STATUS handled below */, "ANALYSISSETUP",
      "Invalid simulation setup block data found", 1001, [&]() -> int {
        struct Sub {
          const char* tag;
          std::function<int()> read;
        };
        if (IsTag("STATUS")) {
          if (TagValueCount() < 1) SetLineErrorCode(1003);
          else if (gTagSlots[1].kind != TAG_INTEGER) SetLineErrorCode(1002);
          else gAnalysisStatus = gTagSlots[1].ivalue;
          return 1;
        }
        // Binds each opening tag to its record, table, closing tag and message. A new analysis
        // needs an entry here and a matching call in WriteSimulationBlock, or its section is
        // either not written or counted as an unknown tag.
        const Sub subs[] = {
            {"OPSETUP", [] { return ReadSection(&gOpSetup, kOpFields, "OPSETUP", "Invalid operating point setup block data found", 1180); }},
            {"BIASSETUP", [] { return ReadSection(&gBiasSetup, kBiasFields, "BIASSETUP", "Invalid bias point setup block data found", 1160); }},
            {"DCSETUP", [] { return ReadSection(&gDcSetup, kDcFields, "DCSETUP", "Invalid DC sweep setup block data found", 1130); }},
            {"TRANSETUP", [] { return ReadSection(&gTranSetup, kTranFields, "TRANSETUP", "Invalid transient setup block data found", 1110); }},
            {"FOURSETUP", [] { return ReadSection(&gFourSetup, kFourFields, "FOURSETUP", "Invalid Fourier setup block data found", 1100); }},
            {"ACSETUP", [] { return ReadSection(&gAcSetup, kAcFields, "ACSETUP", "Invalid AC sweep setup block data found", 1290); }},
            {"TEMPSETUP", [] { return ReadSection(&gTempSetup, kTempFields, "TEMPSETUP", "Invalid temperature setup block data found", 1090); }},
            {"STEPSETUP", [] { return ReadSection(&gStepSetup, kStepFields, "STEPSETUP", "Invalid parameter step setup block data found", 1060); }},
            {"MCSETUP", [] { return ReadSection(&gMcSetup, kMcFields, "MCSETUP", "Invalid Monte Carlo setup block data found", 1049); }},
            {"WCSETUP", [] { return ReadSection(&gWcSetup, kWcFields, "WCSETUP", "Invalid worst case setup block data found", 1040); }},
            {"FRASETUP",
             [] {
               // Start from zero, since reading only ever raises the count. At the end the number
               // of single limits becomes a number of pairs: 4 gives 2, while an odd 3 gives 0,
               // because the last pair would lack its second limit.
               gFraSetup.vlimsCount = 0;
               return ReadSection(&gFraSetup, kFraFields, "FRASETUP", "Invalid FRA setup block data found", 1210, nullptr,
                                  [] { gFraSetup.vlimsCount = gFraSetup.vlimsCount % 2 == 0 ? gFraSetup.vlimsCount / 2 : 0; });
             }},
        };
        for (const Sub& sub : subs) {
          if (!IsTag(sub.tag)) continue;
          const int r = sub.read();
          // Return at once: the section just read has replaced the tag line, so comparing the
          // remaining entries would look at a different line.
          return r < 0 ? r : 1;
        }
        CountUnknownTag();
        return 1;
      });
}

// Nested save and print sections are read by the handler; other tags get 0 from it and are looked
// up in the table, which also counts the unknown ones.
int ReadDataOutSection() {
  return ReadSection(nullptr, kDataOutFields, "DATAOUTSETUP", "Invalid output setup block data found", 930, []() -> int {
    if (IsTag("SAVESETUP")) {
      const int r = ReadSection(&gSaveSetup, kSaveFields, "SAVESETUP", "Invalid save setup block data found", 950);
      return r < 0 ? r : 1;
    }
    if (IsTag("PRINTSETUP")) {
      const int r = ReadPrintSection();
      return r < 0 ? r : 1;
    }
    return 0;
  });
}

// Follows the same scheme as a graph with its plots: graphs are appended in file order and counted
// in NGRAPH, while the stated number goes to a local variable and is compared when the section
// ends.
int ReadAutoplotSection() {
  int declared = -1;
  return ReadSection(
      nullptr, kAlterFields /* unused */, "AUTOPLOTSETUP", "Invalid autoplot setup block data found", 820,
      [&]() -> int {
        struct IntLine {
          const char* tag;
          int* field;
          int wrong, missing;
        };
        // The NGRAPH line fills declared and not gAutoplotSetup.NGRAPH, which is the index of the
        // next free graph and must only move when a graph has been read.
        const IntLine lines[] = {{"STATUS", &gAutoplotSetup.STATUS, 821, 822},
                                 {"SEL", &gAutoplotSetup.SEL, 823, 824},
                                 {"NGRAPH", &declared, 825, 826}};
        for (const IntLine& line : lines) {
          if (!IsTag(line.tag)) continue;
          if (TagValueCount() < 1) SetLineErrorCode(line.missing);
          else if (gTagSlots[1].kind != TAG_INTEGER) SetLineErrorCode(line.wrong);
          else *line.field = gTagSlots[1].ivalue;
          return 1;
        }
        if (IsTag("GRAPHSETUP")) {
          // At most MAX_AUTOPLOT_GRAPHS graphs exist: further sections are skipped and counted.
          if (gAutoplotSetup.NGRAPH >= MAX_AUTOPLOT_GRAPHS) {
            SetLineErrorCode(827);
            return SkipSection("GRAPHSETUP") < 0 ? -1 : 1;
          }
          GraphSetup* graph = &gAutoplotSetup.graphs[gAutoplotSetup.NGRAPH];
          // Gives the slot its defaults before reading, because the writer leaves default values
          // out and the slot may hold an earlier graph.
          ResetGraphSetup(graph);
          const int r = ReadGraphSection(graph);
          gAutoplotSetup.NGRAPH++;
          return r < 0 ? r : 1;
        }
        CountUnknownTag();
        return 1;
      },
      [&]() {
        if (declared >= 0 && declared != gAutoplotSetup.NGRAPH) SetLineErrorCode(827);
      });
}

// ---- section writers ----

void WriteGraph(GraphSetup* graph) {
  // Writes the numbers, then the plots, then the texts. The reader does not depend on this order,
  // as it finds each line by its tag.
  PutLine("<GRAPHSETUP>");
  WriteFields(graph, kGraphFields, 0, kGraphTextsFirst);
  if (graph->NPLOT != 0 && graph->plots != nullptr) {
    PutLine("<NPLOT value=%d>", graph->NPLOT);
    // Bounded by the capacity as well, so a count larger than the array cannot lead to reading
    // past it.
    for (int i = 0; i < graph->NPLOT && i < graph->plotCapacity; i++) {
      PutLine("<PLOTSETUP>");
      WriteFields(&graph->plots[i], kPlotFields);
      PutLine("</PLOTSETUP>");
    }
  }
  WriteFields(graph, kGraphFields, kGraphTextsFirst);
  PutLine("</GRAPHSETUP>");
}

// Suits sections whose opening tag has no value and whose lines all come from one table. Print
// entries, graphs and the outer sections write their own tags for that reason.
template <size_t N>
void WriteSection(const char* tag, void* base, const Field (&fields)[N]) {
  PutLine("<%s>", tag);
  WriteFields(base, fields);
  PutLine("</%s>", tag);
}

}  // namespace

// Replaces the list with the one that starts on the next line. The old entries are released first,
// so a failure leaves an empty or partly filled list and not the old one. A negative result means
// the end of the file.
int ReadSetupValueList(SetupValueList* list) {
  FreeSetupValueList(list);
  bool errors = false;
  int r = ReadTagLine(0);
  if (r < 0) return r;
  if (!IsTag("SIMSETVALUELIST")) {
    SetLineErrorCode(801);
    ReportReadError("Invalid values list data found", 800, 1);
    return r;
  }
  // A missing or non-integer count becomes 0 and is refused by the same check as a bad number.
  // Accepted counts are 1 to 999, which also bounds the memory a damaged file can ask for.
  const int n = TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER ? gTagSlots[1].ivalue : 0;
  if (n <= 0 || n >= 1000) {
    SetLineErrorCode(802);
    return 802;
  }
  list->items = static_cast<double*>(AllocateMemory(static_cast<int>(sizeof(double)) * n, 0));
  if (list->items == nullptr) {
    list->capacity = 0;
    return 802;
  }
  list->capacity = n;
  bool overflow = false;
  for (;;) {
    r = ReadTagLine(0);
    if (r < 0 || r == 1) break;
    if (gTagSlotCount == 0) continue;
    if (IsTag("/SIMSETVALUELIST")) break;
    if (!IsTag("VALUE")) {
      CountUnknownTag();
      continue;
    }
    if (TagValueCount() < 1) {
      SetLineErrorCode(804);
      errors = true;
    } else if (gTagSlots[1].kind != TAG_FLOAT) {
      SetLineErrorCode(803);
      errors = true;
    } else if (list->count < n) {
      // The stated count is also the room allocated, so extra values are read but not stored. With
      // a count of 2 and three values, the first two are kept and error 805 is set after the loop.
      list->items[list->count++] = gTagSlots[1].fvalue;
    } else {
      overflow = true;
    }
  }
  if (overflow) {
    SetLineErrorCode(805);
    errors = true;
  }
  // Catches a list that ended early, and also one in which a faulty line stored nothing: a count
  // of 3 with one bad value leaves 2 entries and sets 806 besides the error of that line.
  if (list->count != n) {
    SetLineErrorCode(806);
    errors = true;
  }
  if (errors) ReportReadError("Invalid values list data found", 800, 1);
  return r;
}

// Works like the value list, but the entries are whole lines of free text, so after the opening
// tag the lines are read raw and not split into slots.
int ReadSetupVarList(SetupVarList* list) {
  FreeSetupVarList(list);
  bool errors = false;
  int r = ReadTagLine(0);
  if (r < 0) return r;
  if (!IsTag("SIMSETVARLIST")) {
    SetLineErrorCode(811);
    ReportReadError("Invalid variable name list data found", 810, 1);
    return r;
  }
  const int n = TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER ? gTagSlots[1].ivalue : 0;
  if (n <= 0 || n >= 1000) {
    SetLineErrorCode(802);
    return 802;
  }
  list->items = static_cast<char**>(AllocateMemory(static_cast<int>(sizeof(char*)) * n, 0));
  if (list->items == nullptr) {
    list->capacity = 0;
    return 802;
  }
  // Slots that are never filled, because the list ends early, stay null instead of holding stray
  // pointers.
  for (int i = 0; i < n; i++) list->items[i] = nullptr;
  list->capacity = n;
  // Static, so this line buffer is shared between calls and takes no stack; each entry must be
  // copied out before the next line is read.
  static char line[TAG_LINE_SIZE];
  r = 0;
  for (;;) {
    if (ReadRawLine(line, sizeof line) < 0) {
      r = -1;
      break;
    }
    // Compared as a whole line, so text that merely contains the closing tag is still an entry.
    if (std::strcmp(line, "</SIMSETVARLIST>") == 0) break;
    if (list->count >= n) {
      SetLineErrorCode(815);
      errors = true;
      break;
    }
    // An empty line counts as an entry and is stored as null. A count of 3 with the lines V(out),
    // nothing and I(R1) gives three entries, the middle one null, and the writer turns that back
    // into an empty line.
    list->items[list->count++] = line[0] != '\0' ? DuplicateString(line) : nullptr;
  }
  if (list->count != n) {
    SetLineErrorCode(816);
    errors = true;
  }
  if (errors) ReportReadError("Invalid variable name list data found", 810, 1);
  return r;
}

// Writes the field's tag and then the list with its count, which the reader needs up front to
// allocate. An empty list gives no lines at all, since the reader refuses a count of 0.
void WriteSetupValueList(const SetupValueList* list, const char* tag) {
  if (list->capacity <= 0 || list->items == nullptr || list->count <= 0) return;
  PutLine("<%s>", tag);
  PutLine("<SIMSETVALUELIST value=%d>", list->count);
  for (int i = 0; i < list->count; i++) WriteDoubleLine("VALUE", list->items[i]);
  PutLine("</SIMSETVALUELIST>");
}

void WriteSetupVarList(const SetupVarList* list, const char* tag) {
  if (list->capacity <= 0 || list->items == nullptr || list->count <= 0) return;
  PutLine("<%s>", tag);
  PutLine("<SIMSETVARLIST value=%d>", list->count);
  // Passed as an argument to %s and not as the format, because an entry may itself hold a percent
  // sign. A null entry still needs its line, or the number of lines would not match the count.
  for (int i = 0; i < list->count; i++) PutLine("%s", list->items[i] != nullptr ? list->items[i] : "");
  PutLine("</SIMSETVARLIST>");
}

// Expects the opening SIMULATION line to have been read already and works up to its closing line,
// which is the only way to a result of 0. Faulty lines and unknown tags do not end it; a negative
// result does, and then a warning is shown.
int ReadSimulationBlock() {
  // Must come before the first line, because the writer leaves out defaults and whole unused
  // sections. Without it those fields would keep the values of the setup loaded before.
  ResetSimulationSetup();
  SetLineErrorCode(0);
  int result = 0;
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) {
      result = r;
      break;
    }
    if (r != 0 || gTagSlotCount == 0) continue;
    if (IsTag("/SIMULATION")) return 0;
    int sectionResult = 0;
    if (IsTag("ANALYSISSETUP")) sectionResult = ReadAnalysisSection();
    else if (IsTag("DATAOUTSETUP")) sectionResult = ReadDataOutSection();
    else if (IsTag("RUNOPTSETUP"))
      sectionResult = ReadSection(nullptr, kRunOptFields, "RUNOPTSETUP", "Invalid run options setup block data found", 920);
    else if (IsTag("AUTOPLOTSETUP")) sectionResult = ReadAutoplotSection();
    else if (IsTag("ALTERSETUP"))
      sectionResult = ReadSection(nullptr, kAlterFields, "ALTERSETUP", "Invalid ALTER setup block data found", 980);
    else if (IsTag("POSTSETUP"))
      sectionResult = ReadSection(nullptr, kPostFields, "POSTSETUP", "Invalid postprocessor setup block data found", 910);
    else CountUnknownTag();
    if (sectionResult < 0) {
      result = sectionResult;
      break;
    }
  }
  ShowWarningMessage("Error %d reading simulation setup", result);
  return result;
}

// Writes the block in a fixed order. A section whose STATUS is -1 is left out, so on loading it
// stays as the reset made it; a STATUS of 0 is still written together with its values, which keeps
// the settings of an analysis that is switched off.
int WriteSimulationBlock() {
  if (PutLine("<SIMULATION>") != 0) return 1;
  PutLine("<ANALYSISSETUP>");
  if (gAnalysisStatus != 0) PutLine("<STATUS value=%d>", gAnalysisStatus);
  if (gOpSetup.STATUS != -1) WriteSection("OPSETUP", &gOpSetup, kOpFields);
  if (gBiasSetup.STATUS != -1) WriteSection("BIASSETUP", &gBiasSetup, kBiasFields);
  if (gDcSetup.STATUS != -1) WriteSection("DCSETUP", &gDcSetup, kDcFields);
  if (gTranSetup.STATUS != -1) WriteSection("TRANSETUP", &gTranSetup, kTranFields);
  if (gFourSetup.STATUS != -1) WriteSection("FOURSETUP", &gFourSetup, kFourFields);
  if (gAcSetup.STATUS != -1) WriteSection("ACSETUP", &gAcSetup, kAcFields);
  if (gTempSetup.STATUS != -1) WriteSection("TEMPSETUP", &gTempSetup, kTempFields);
  if (gStepSetup.STATUS != -1) WriteSection("STEPSETUP", &gStepSetup, kStepFields);
  if (gMcSetup.STATUS != -1) WriteSection("MCSETUP", &gMcSetup, kMcFields);
  // Tested by its values and not against -1, in line with its table, where both rows are left out
  // at 0.
  if (gWcSetup.STATUS != 0 || gWcSetup.IOPT != 0) WriteSection("WCSETUP", &gWcSetup, kWcFields);
  if (gFraSetup.STATUS != -1) WriteSection("FRASETUP", &gFraSetup, kFraFields);
  PutLine("</ANALYSISSETUP>");

  PutLine("<DATAOUTSETUP>");
  if (gSaveSetup.STATUS != -1) WriteSection("SAVESETUP", &gSaveSetup, kSaveFields);
  for (int i = 0; i < PRINT_SETUP_COUNT; i++) {
    PrintSetup& entry = gPrintSetups.entries[i];
    if (entry.STATUS == -1) continue;
    // The index is written because unused entries are passed over. With only entries 0 and 3 in
    // use, the reader must still put the second section into entry 3.
    PutLine("<PRINTSETUP value=%d>", i);
    WriteFields(&entry, kPrintFields);
    PutLine("</PRINTSETUP>");
  }
  // These lines stand directly in the section after the nested ones; the null base is fine as each
  // row has its own address.
  WriteFields(nullptr, kDataOutFields);
  PutLine("</DATAOUTSETUP>");

  if (gRunOptSetup.NOPT != 0) WriteSection("RUNOPTSETUP", nullptr, kRunOptFields);
  if (gAutoplotSetup.STATUS != -1) {
    PutLine("<AUTOPLOTSETUP>");
    PutLine("<STATUS value=%d>", gAutoplotSetup.STATUS);
    if (gAutoplotSetup.SEL != 0) PutLine("<SEL value=%d>", gAutoplotSetup.SEL);
    if (gAutoplotSetup.NGRAPH != 0) {
      PutLine("<NGRAPH value=%d>", gAutoplotSetup.NGRAPH);
      // The loop stops at the size of the graph array even when NGRAPH is larger.
      for (int g = 0; g < gAutoplotSetup.NGRAPH && g < MAX_AUTOPLOT_GRAPHS; g++) WriteGraph(&gAutoplotSetup.graphs[g]);
    }
    PutLine("</AUTOPLOTSETUP>");
  }
  if (gAlterSetup.STATUS != -1) WriteSection("ALTERSETUP", nullptr, kAlterFields);
  if (gPostSetup.STATUS != -1) WriteSection("POSTSETUP", nullptr, kPostFields);
  PutLine("</SIMULATION>");
  return 0;
}
