// The model database writer of the builder and the benchmark.
#include "modeldbwriter.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Stored in the header of the main index, of both files of each library and of the index of all
// models.
constexpr int kVersion = 140;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// An append-only buffer in which the order of the calls is the layout of the file. Since nothing
// is inserted later, data.size() is also the file offset of whatever is appended next, which
// WriteModelDatabase uses to locate models.
class Bytes {
 public:
  void Int32(int32_t v) {
    // Low byte first whatever the host's byte order: 140 becomes 8C 00 00 00. The cast to unsigned
    // keeps the shift well defined for negative values.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void Int16(int16_t v) {
    data.push_back(static_cast<char>(v & 0xff));
    data.push_back(static_cast<char>((v >> 8) & 0xff));
  }
  void Field(const std::string& text, size_t width) {
    // One byte is kept back so that the field ends in a zero even when the text is cut: width 16
    // holds at most 15 characters. The width must be at least 1, or width - 1 wraps around.
    std::string f = text.substr(0, width - 1);
    f.resize(width, '\0');
    data += f;
  }
  // The zeros follow the reversed text: "ABC" in width 16 is stored as "CBA" and 13 zero bytes.
  void Reversed(const std::string& text, size_t width) { Field(std::string(text.rbegin(), text.rend()), width); }
  // A stored line: length, the text reversed and one more byte.
  void Line(const std::string& text) {
    // The cut comes before the length is written, so that length and text agree. "AB" is stored as
    // 02 00 00 00, "BA" and a zero byte; an empty line is the zero length alone, without the extra
    // byte.
    std::string t = text.substr(0, 256);
    Int32(static_cast<int32_t>(t.size()));
    if (t.empty()) return;
    data.append(t.rbegin(), t.rend());
    data.push_back('\0');
  }
  void List(const std::vector<std::string>& lines) {
    // The count has the same limit of 128 as the loop below; if they differed, a reader would lose
    // its place in the record.
    Int32(static_cast<int32_t>(std::min<size_t>(lines.size(), 128)));
    for (size_t i = 0; i < lines.size() && i < 128; ++i) Line(lines[i]);
  }
  std::string data;
};

// The numbers are stored in the files and also select one of the 14 type counters of the library
// index, so a new type must stay below 14. Type 0 is left to subcircuits, and -1 makes the caller
// refuse the statement.
int TypeOfKeyword(const std::string& keyword) {
  std::string k = Upper(keyword);
  if (k == "D") return 1;
  if (k == "NPN" || k == "PNP" || k == "LPNP") return 2;
  if (k == "NJF" || k == "PJF") return 3;
  if (k == "NMOS" || k == "PMOS") return 4;
  if (k == "RES" || k == "R") return 5;
  if (k == "SW") return 7;
  if (k == "CORE") return 11;
  if (k == "CAP" || k == "C") return 12;
  return -1;
}

// Parses the parameters of a .MODEL statement joined on one line: "NAME=VALUE" pairs up to ")".
bool ParseModelStatement(const std::string& statement, BuiltModel* m, std::string* error) {
  std::string s = statement;
  // With brackets and commas turned into blanks, ".MODEL X D(IS=1 N=2)" splits into plain words.
  // Blanks around "=" are not joined, so "IS = 1" is refused as a bad parameter.
  for (char& c : s)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  std::istringstream in(s);
  std::string dot, name, keyword;
  in >> dot >> name >> keyword;
  if (Upper(dot) != ".MODEL" || name.empty() || keyword.empty()) {
    *error = "not a .MODEL statement: " + statement;
    return false;
  }
  m->type = TypeOfKeyword(keyword);
  if (m->type < 1) {
    *error = "unknown model keyword " + keyword;
    return false;
  }
  // A name given earlier by a MODEL key keeps its spelling; the statement may differ from it only
  // in case. Without such a key the statement supplies the name.
  if (m->name.empty()) m->name = name;
  if (Upper(name) != Upper(m->name)) {
    *error = "model " + m->name + " has the statement of " + name;
    return false;
  }
  m->keyword = Upper(keyword);
  // The subtype shown beside the device letter is the statement's keyword unless the source names one.
  if (m->subtype.empty()) m->subtype = m->keyword;
  std::string pair;
  while (in >> pair) {
    size_t eq = pair.find('=');
    // The limit of 15 characters lets the name fit its 16-byte field uncut.
    if (eq == std::string::npos || eq == 0 || eq > 15) {
      *error = "bad parameter " + pair + " in " + name;
      return false;
    }
    char* end = nullptr;
    std::string valueText = pair.substr(eq + 1);
    double value = std::strtod(valueText.c_str(), &end);
    // The whole text must be a number, so a value with a scale suffix such as "10K" is refused,
    // not read as 10.
    if (valueText.empty() || *end != '\0') {
      *error = "bad parameter value " + pair + " in " + name;
      return false;
    }
    // The database keeps single precision and shows six digits: a value that does not come back
    // the same would make the model's text differ from its source.
    char shown[64], wanted[64];
    // For example 1.5 gives the same text both ways, but 1E-50 becomes zero in single precision,
    // shows as "0" and is refused.
    std::snprintf(shown, sizeof shown, "%G", static_cast<double>(static_cast<float>(value)));
    std::snprintf(wanted, sizeof wanted, "%G", value);
    if (std::strcmp(shown, wanted) != 0) {
      *error = "parameter " + pair + " of " + name + " is not kept exactly in single precision";
      return false;
    }
    m->parameters.push_back({Upper(pair.substr(0, eq)), static_cast<float>(value)});
  }
  if (m->parameters.size() > 512) {
    *error = "too many parameters in " + name;
    return false;
  }
  return true;
}

// Needs the .SUBCKT line as the first entry of lines. ".SUBCKT X1 1 2 3 PARAMS: A=1" gives the
// pins 1, 2 and 3; reading stops at the first word that belongs to the parameters.
void ReadSubcircuitPins(BuiltModel* m) {
  std::istringstream in(m->lines.front());
  std::string dot, name, pin;
  in >> dot >> name;
  if (m->name.empty()) m->name = name;
  while (in >> pin && pin.find('=') == std::string::npos && Upper(pin) != "PARAMS:") m->pins.push_back(pin);
}

}  // namespace

// Works line by line on one model in progress: keys fill current, then a statement or a subcircuit
// completes it, and it is pushed and reset so that nothing carries over to the next model. On
// failure, models completed earlier remain in *models.
bool ParseLibrarySource(const std::string& text, std::vector<BuiltModel>* models, std::string* error) {
  std::istringstream in(text);
  std::string line;
  BuiltModel current;
  bool inSubcircuit = false;
  std::string statement;
  int lineNumber = 0;
  // A .MODEL statement is known to be complete only when a line that does not continue it arrives,
  // or the text ends. With no statement pending this does nothing, so it can be called for every
  // such line.
  auto finishStatement = [&]() -> bool {
    if (statement.empty()) return true;
    current.source = statement;
    if (!ParseModelStatement(statement, &current, error)) return false;
    statement.clear();
    models->push_back(current);
    current = BuiltModel();
    return true;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // This test comes first so that comments, keys and .MODEL lines inside a subcircuit are kept
    // as its text and not interpreted.
    if (inSubcircuit) {
      current.lines.push_back(line);
      if (Upper(Trim(line)).rfind(".ENDS", 0) == 0) {
        inSubcircuit = false;
        ReadSubcircuitPins(&current);
        current.type = 0;
        models->push_back(current);
        current = BuiltModel();
      }
      continue;
    }
    std::string t = Trim(line);
    // Only a line directly after the statement or its previous continuation counts; a blank or
    // comment line ends the statement.
    if (!statement.empty() && !t.empty() && t[0] == '+') {
      statement += " " + t.substr(1);
      continue;
    }
    // Must run before the keys below are handled, because they already describe the next model and
    // would otherwise change the pending one.
    if (!finishStatement()) return false;
    if (t.rfind("*$", 0) == 0) {
      // For "*$PART X1" the blank is at 6, so the key is the 4 characters from 2, "PART", and the
      // value is "X1". A key without a blank, such as "*$NOLIST", has an empty value.
      std::string key = t.substr(2, t.find(' ') == std::string::npos ? std::string::npos : t.find(' ') - 2);
      std::string value = t.find(' ') == std::string::npos ? "" : Trim(t.substr(t.find(' ') + 1));
      key = Upper(key);
      if (key == "MODEL") current.name = value;
      else if (key == "PART") current.partNumber = value;
      else if (key == "SYMBOL") current.symbol = value;
      else if (key == "CLASS") current.deviceClass = value;
      else if (key == "SUBCLASS") current.subclass = value;
      else if (key == "SUBTYPE") current.subtype = value;
      else if (key == "DESC") current.description.push_back(value);
      else if (key == "SYNTAX") current.syntax.push_back(value);
      else if (key == "EXAMPLE") current.example.push_back(value);
      else if (key == "PROTECTED") current.isProtected = 1;
      else if (key == "NOLIST") current.listed = 0;
      else {
        *error = "line " + std::to_string(lineNumber) + ": unknown key " + key;
        return false;
      }
    } else if (Upper(t).rfind(".MODEL", 0) == 0) {
      statement = t;
    } else if (Upper(t).rfind(".SUBCKT", 0) == 0) {
      current.lines.push_back(line);
      inSubcircuit = true;
    } else if (!t.empty() && t[0] != '*') {
      *error = "line " + std::to_string(lineNumber) + ": text outside a model: " + t;
      return false;
    }
  }
  if (inSubcircuit) {
    *error = "subcircuit " + current.name + " has no .ENDS";
    return false;
  }
  // A statement on the last lines has no following line to complete it.
  return finishStatement();
}

bool ParseCatalog(const std::string& text, std::vector<BuiltItem>* items, std::string* version, std::string* error) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    // Tested before the comment check, since this line also starts with "*".
    if (t.rfind("* Library version:", 0) == 0) {
      *version = Trim(t.substr(18));
      continue;
    }
    if (t.empty() || t[0] == '*') continue;
    // In "2|Diodes|DIODE" a is 1 and b is 8, giving level 2, description "Diodes" and file
    // "DIODE". A line lacking either bar leaves b at npos.
    size_t a = t.find('|'), b = a == std::string::npos ? a : t.find('|', a + 1);
    if (b == std::string::npos) {
      *error = "bad catalog line: " + t;
      return false;
    }
    items->push_back({std::atoi(t.substr(0, a).c_str()), t.substr(a + 1, b - a - 1), t.substr(b + 1)});
  }
  return true;
}

// Builds each file in memory and saves it whole: the main index first, then the two files of each
// library, and the index of all models last, as it gathers entries from every library. A failure
// returns at once and leaves the files saved before it in the folder.
bool WriteModelDatabase(const std::string& folder, const std::vector<BuiltItem>& items,
                        const std::vector<BuiltLibrary>& libraries, const std::string& version,
                        const std::string& symbolLibrary, std::string* error) {
  auto save = [&](const std::string& name, const std::string& data) {
    std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // Closing is checked too, because buffered data may reach the disk only then.
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
      *error = "cannot write " + path;
      return false;
    }
    return true;
  };
  Bytes main;
  main.Field("Orvantis model database main index", 64);
  main.Int32(kVersion);
  main.Int32(static_cast<int32_t>(items.size()));
  for (const BuiltItem& item : items) {
    main.Field(item.description, 128);
    main.Field(item.file, 64);
    main.Int32(item.level);
    main.Int32(0);
  }
  main.Field(version, 16);
  if (!save("QUORVELL.MXM", main.data)) return false;

  Bytes all;
  size_t allCount = 0;
  Bytes allEntries;
  for (const BuiltLibrary& library : libraries) {
    // The position counts all catalog items, also those without a library, so it matches the order
    // of the records in the main index.
    int position = -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (Upper(items[i].file) == Upper(library.file)) position = static_cast<int>(i);
    if (position < 0) {
      *error = "library " + library.file + " is not in the catalog";
      return false;
    }
    if (library.models.empty() || library.models.size() > 2500) {
      *error = "library " + library.file + " must hold 1 to 2500 models";
      return false;
    }
    // The same two stamps go into the data file and the index file of the library. The mask keeps
    // the hash from being negative as an int32_t.
    const int32_t stampA = static_cast<int32_t>(std::hash<std::string>()(library.file) & 0x7fffffff);
    const int32_t stampB = static_cast<int32_t>(library.models.size());
    Bytes data;
    data.Field("Orvantis model database library data", 64);
    data.Int32(kVersion);
    data.Int32(0);
    data.Int32(stampA);
    data.Int32(stampB);
    std::vector<uint32_t> positions;
    std::map<std::string, int> names;
    for (const BuiltModel& m : library.models) {
      names[std::to_string(m.type) + Upper(m.name)]++;
      // Offset of the record from the start of the data file, taken before its marker is written.
      // The header is 64 + 4 * 4 bytes, so the first model is at 80.
      positions.push_back(static_cast<uint32_t>(data.data.size()));
      data.Field("#MODELSTARTS#", 16);
      data.Int32(1);
      data.Int32(m.isProtected);
      data.Int32(m.type);
      data.Reversed(m.name, 64);
      // The stored length is limited to what the field can hold, its width less the closing zero.
      data.Int32(static_cast<int32_t>(std::min<size_t>(m.name.size(), 63)));
      data.Reversed(m.partNumber, 32);
      data.Int32(static_cast<int32_t>(std::min<size_t>(m.partNumber.size(), 31)));
      data.Reversed(m.symbol, 32);
      data.Int32(static_cast<int32_t>(std::min<size_t>(m.symbol.size(), 31)));
      data.Field("", 64);
      data.Field("", 32);
      data.List(m.description);
      data.List(m.syntax);
      data.List(m.example);
      // The rest of the record depends on the type written above: parameters for a device model,
      // pins and text lines for a subcircuit.
      if (m.type >= 1) {
        data.Field(m.keyword, 16);
        data.Int32(static_cast<int32_t>(m.parameters.size()));
        for (const BuiltParameter& p : m.parameters) {
          data.Reversed(p.name, 16);
          uint32_t bits;
          // Copies the bit pattern without converting the value: 1.0f is 0x3F800000 and is stored
          // as 00 00 80 3F.
          std::memcpy(&bits, &p.value, 4);
          data.Int32(static_cast<int32_t>(bits));
          data.Int32(0);
          data.Int16(static_cast<int16_t>(std::min<size_t>(p.name.size(), 15)));
        }
      } else {
        data.Int32(static_cast<int32_t>(std::min<size_t>(m.pins.size(), 64)));
        data.Int32(0);
        data.Int32(static_cast<int32_t>(m.lines.size()));
        for (size_t i = 0; i < m.pins.size() && i < 64; ++i) {
          data.Int32(0);
          data.Field(m.pins[i], 20);
          data.Field("", 8);
        }
        for (const std::string& l : m.lines) data.Line(l);
      }
    }
    Bytes index;
    index.Field("Orvantis model database library index", 64);
    index.Int32(kVersion);
    index.Int32(stampA);
    index.Int32(stampB);
    index.Field(library.file, 64);
    index.Field("", 256);
    index.Int32(static_cast<int32_t>(library.models.size()));
    index.Int32(14);
    // One counter for each type from 0 to 13, zero for types no model has.
    for (int t = 0; t < 14; ++t)
      index.Int32(static_cast<int32_t>(std::count_if(library.models.begin(), library.models.end(),
                                                     [t](const BuiltModel& m) { return m.type == t; })));
    // A second pass over the models, because it needs the finished name counts and record offsets.
    // Each entry takes 308 bytes, in the order of the data file.
    for (size_t i = 0; i < library.models.size(); ++i) {
      const BuiltModel& m = library.models[i];
      index.Int32(m.listed);
      index.Int32(m.type);
      index.Int32(m.isProtected);
      index.Int32(m.type == 0 && !m.pins.empty() ? 1 : 0);
      index.Field(m.subtype, 16);
      index.Reversed(m.name, 64);
      index.Reversed(m.partNumber, 32);
      index.Reversed(m.symbol, 32);
      index.Field(m.deviceClass, 32);
      index.Field(m.subclass, 32);
      std::string description = m.description.empty() ? "" : m.description.front();
      index.Reversed(description, 64);
      index.Int32(static_cast<int32_t>(positions[i]));
      index.Int32(static_cast<int32_t>(std::min<size_t>(m.name.size(), 63)));
      index.Int32(static_cast<int32_t>(std::min<size_t>(m.partNumber.size(), 31)));
      index.Int32(static_cast<int32_t>(std::min<size_t>(m.symbol.size(), 31)));
      index.Int32(static_cast<int32_t>(std::min<size_t>(description.size(), 63)));
      allEntries.Field(Upper(m.name), 64);
      allEntries.Int32(position);
      allEntries.Int32(static_cast<int32_t>(i));
      // Stores 2 when the name was counted more than once in this library, otherwise 1; names in
      // other libraries do not matter.
      allEntries.Int32(names[std::to_string(m.type) + Upper(m.name)] > 1 ? 2 : 1);
      allCount++;
    }
    if (!save(library.file + ".KRX", index.data) || !save(library.file + ".KRB", data.data)) return false;
  }
  all.Field("Orvantis model database index of all models", 64);
  all.Int32(kVersion);
  all.Field(symbolLibrary, 64);
  // The count stands before the entries but is known only after all libraries, which is why the
  // entries were collected in a buffer of their own.
  all.Int32(static_cast<int32_t>(allCount));
  all.data += allEntries.data;
  return save("QUORVELL.MXA", all.data);
}
