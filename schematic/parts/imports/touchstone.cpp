/*
 * Turns a one- or two-port Touchstone data file into a SPICE subcircuit and saves it as a user
 * part. The import runs from the file dialog through the loader to a subcircuit writer, and all of
 * them share one global record that holds the path, the options and the value columns. The loader
 * fills one column per value on a data line and converts Y and Z data to S parameters in place, so
 * the writers deal with S parameters only. The writers get their rows as hertz, linear magnitude
 * and degrees, whatever format the file used. Loading has to succeed before the writers or the
 * table row function are used, since they index the columns directly.
 */
#include "parts/imports/touchstone.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"
#include "parts/commands.h"
#include "parts/imports/complex.h"
#include "parts/imports/importparts.h"
#include "parts/imports/importtext.h"
#include "platform/commdlg.h"
#include "waveform/data/complexmath.h"

// Column 0 holds the frequencies as written in the file, still without the multiplier; each
// parameter then takes two columns. A point therefore has 3 values for one port and 9 for two
// ports.
TouchstoneImportData gTouchstoneImport = {};

namespace {

constexpr int kLineSize = 1024;
constexpr int kWordSize = 64;

// The words of a line split at the delimiters, at most max of them (of kWordSize characters).
struct LineWords {
  char text[10][kWordSize];
  // These point into this object's own text array, so a plain copy of the struct would still refer
  // to the words of the source object.
  char* words[10];
  int count = 0;
  LineWords() {
    for (int i = 0; i < 10; i++) words[i] = text[i];
  }
  // The cap of 10 matches the arrays. It is just enough for the loader, which asks for one word
  // more than the 9 values of a two-port point in order to notice lines that are too long.
  int Split(char* line, const char* delimiters, int max) {
    count = SplitString(line, delimiters, words, kWordSize, max > 10 ? 10 : max);
    return count;
  }
};

// The next line that is not empty and not a '!' comment, with its leading blanks removed and cut
// at its first '!'. 0 at the end of the file.
int ReadTouchstoneLine(std::FILE* file, char* line) {
  while (ReadTextLine(file, line, kLineSize) >= 0) {
    int skip = 0;
    while (line[skip] == ' ' || line[skip] == '\t') skip++;
    DeleteLeadingChars(line, skip);
    if (line[0] == '\0' || line[0] == '!') continue;
    // Cutting here lets a data line carry a trailing remark without the remark counting as extra
    // words.
    if (char* mark = std::strchr(line, '!')) *mark = '\0';
    return 1;
  }
  return 0;
}

// The '#' has to stand as a word of its own with at least three words after it; otherwise the line
// changes nothing. The format and type words are handed back even when they are not recognised, so
// that the loader can name them in its messages. A unit that matches none of the three, such as
// HZ, leaves the multiplier as it was, which is 1 after a reset.
void ReadOptionLine(char* line, char* formatWord, char* typeWord) {
  LineWords w;
  w.Split(line, " \t", 9);
  if (w.count < 4 || std::strcmp(w.words[0], "#") != 0) return;
  const char* unit = w.words[1];
  if (strcasecmp(unit, "KHZ") == 0) gTouchstoneImport.frequencyMultiplier = 1e3;
  else if (strcasecmp(unit, "MHZ") == 0) gTouchstoneImport.frequencyMultiplier = 1e6;
  else if (strcasecmp(unit, "GHZ") == 0) gTouchstoneImport.frequencyMultiplier = 1e9;
  CopyText(typeWord, w.words[2], kWordSize);
  if (strcasecmp(typeWord, "S") == 0) gTouchstoneImport.parameterType = TOUCHSTONE_TYPE_S;
  else if (strcasecmp(typeWord, "Y") == 0) gTouchstoneImport.parameterType = TOUCHSTONE_TYPE_Y;
  else if (strcasecmp(typeWord, "Z") == 0) gTouchstoneImport.parameterType = TOUCHSTONE_TYPE_Z;
  CopyText(formatWord, w.words[3], kWordSize);
  if (strcasecmp(formatWord, "RI") == 0) gTouchstoneImport.dataFormat = TOUCHSTONE_FORMAT_RI;
  else if (strcasecmp(formatWord, "MA") == 0) gTouchstoneImport.dataFormat = TOUCHSTONE_FORMAT_MA;
  else if (strcasecmp(formatWord, "DB") == 0) gTouchstoneImport.dataFormat = TOUCHSTONE_FORMAT_DB;
  // The impedance is read only from the fifth and sixth words, as in "# GHZ S MA R 50". Without it
  // the value stays 0 from the reset and the loader puts in 50.
  if (w.count >= 6 && strcasecmp(w.words[4], "R") == 0) {
    double r = 0;
    if (ParseEngineeringNumber(w.words[5], &r, 1) > 0) gTouchstoneImport.referenceImpedance = r;
  }
}

// Stores the words of one data line as the next point; 0 when a word is not a number.
int StorePoint(LineWords* w) {
  TouchstoneImportData& t = gTouchstoneImport;
  double values[9];
  for (int i = 0; i < t.valuesPerPoint; i++)
    if (ParseEngineeringNumber(w->words[i], &values[i], 1) <= 0 || !std::isfinite(values[i])) return 0;
  // Storing starts only after every word has parsed, so a rejected line leaves no partly written
  // point. The caller keeps pointCount below the allocated size.
  for (int i = 0; i < t.valuesPerPoint; i++) t.columns[i][t.pointCount] = values[i];
  t.pointCount++;
  return 1;
}

// Parameter 0 is in columns 1 and 2, parameter 3 in columns 7 and 8. The result is always real and
// imaginary: a DB magnitude of 20 becomes 10 before the angle is applied.
ComplexPair PairAt(int point, int parameter) {
  const TouchstoneImportData& t = gTouchstoneImport;
  const double a = t.columns[1 + 2 * parameter][point];
  const double b = t.columns[2 + 2 * parameter][point];
  double out[2];
  switch (t.dataFormat) {
    case TOUCHSTONE_FORMAT_MA: ComplexFromPolarDegrees(a, b, out); break;
    case TOUCHSTONE_FORMAT_DB: ComplexFromPolarDegrees(std::pow(10.0, a / 20), b, out); break;
    default: MakeComplex(a, b, out); break;
  }
  return {out[0], out[1]};
}

// Writes real and imaginary parts while dataFormat may still name the file's format, so a pair
// must not be read again through PairAt after it is stored. The converters read all the pairs of a
// point before they store the first.
void StorePair(int point, int parameter, ComplexPair value) {
  gTouchstoneImport.columns[1 + 2 * parameter][point] = value.re;
  gTouchstoneImport.columns[2 + 2 * parameter][point] = value.im;
}

ComplexPair Op(ComplexPair a, char op, ComplexPair b) {
  ComplexPair out{};
  ApplyComplexOperator(op, &a, &b, &out);
  return out;
}

// Uses S = (1 - y) / (1 + y) with y = Y * Z0, or S = (Z - Z0) / (Z + Z0). With Z0 = 50, an
// admittance of 0.02 gives y = 1 and S = 0, and an impedance of 100 gives 50 / 150 = 0.333.
void ConvertOnePortToS(int point) {
  const ComplexPair one{1, 0}, z0{gTouchstoneImport.referenceImpedance, 0};
  const ComplexPair p = PairAt(point, 0);
  if (gTouchstoneImport.parameterType == TOUCHSTONE_TYPE_Y) {
    const ComplexPair y = Op(p, '*', z0);
    StorePair(point, 0, Op(Op(one, '-', y), '/', Op(one, '+', y)));
  } else {
    StorePair(point, 0, Op(Op(p, '-', z0), '/', Op(p, '+', z0)));
  }
}

// Touchstone order of the pairs: 11, 21, 12, 22.
void ConvertTwoPortYToS(int point) {
  // The admittances are first scaled by Z0 to make them dimensionless, which is why the formulas
  // below use 1 where the impedance version uses Z0.
  const ComplexPair one{1, 0}, two{2, 0}, z0{gTouchstoneImport.referenceImpedance, 0};
  const ComplexPair y11 = Op(PairAt(point, 0), '*', z0), y21 = Op(PairAt(point, 1), '*', z0);
  const ComplexPair y12 = Op(PairAt(point, 2), '*', z0), y22 = Op(PairAt(point, 3), '*', z0);
  const ComplexPair cross = Op(y12, '*', y21);
  const ComplexPair delta = Op(Op(Op(one, '+', y11), '*', Op(one, '+', y22)), '-', cross);
  const ComplexPair s11 = Op(Op(Op(Op(one, '-', y11), '*', Op(one, '+', y22)), '+', cross), '/', delta);
  const ComplexPair s22 = Op(Op(Op(Op(one, '+', y11), '*', Op(one, '-', y22)), '+', cross), '/', delta);
  const ComplexPair zero{0, 0};
  // The transfer terms carry a minus sign, built as zero minus the product; the impedance version
  // has none.
  const ComplexPair s12 = Op(Op(zero, '-', Op(two, '*', y12)), '/', delta);
  const ComplexPair s21 = Op(Op(zero, '-', Op(two, '*', y21)), '/', delta);
  StorePair(point, 0, s11);
  StorePair(point, 1, s21);
  StorePair(point, 2, s12);
  StorePair(point, 3, s22);
}

// The same pair order as for Y. With Z0 = 50, z11 = 100, z22 = 50 and no coupling, delta is 150 *
// 100 = 15000, s11 is 50 * 100 / 15000 = 0.333 and s22 is 0.
void ConvertTwoPortZToS(int point) {
  const ComplexPair two{2, 0}, z0{gTouchstoneImport.referenceImpedance, 0};
  const ComplexPair z11 = PairAt(point, 0), z21 = PairAt(point, 1), z12 = PairAt(point, 2), z22 = PairAt(point, 3);
  const ComplexPair cross = Op(z12, '*', z21);
  const ComplexPair delta = Op(Op(Op(z11, '+', z0), '*', Op(z22, '+', z0)), '-', cross);
  const ComplexPair s11 = Op(Op(Op(Op(z11, '-', z0), '*', Op(z22, '+', z0)), '-', cross), '/', delta);
  const ComplexPair s22 = Op(Op(Op(Op(z11, '+', z0), '*', Op(z22, '-', z0)), '-', cross), '/', delta);
  const ComplexPair twoZ0 = Op(two, '*', z0);
  StorePair(point, 0, s11);
  StorePair(point, 1, Op(Op(twoZ0, '*', z21), '/', delta));
  StorePair(point, 2, Op(Op(twoZ0, '*', z12), '/', delta));
  StorePair(point, 3, s22);
}

// Common exit for failures after the file is open: it closes the file, frees whatever columns were
// allocated and returns the loader's failure value. The reset leaves the path alone.
int NoDataEnding(std::FILE* file) {
  std::fclose(file);
  ShowWarningMessage("No data found in Touchstone file:\n%s", gTouchstoneImport.path);
  ResetTouchstoneImport();
  return 0;
}

// The port resistors model the incident and reflected waves of the file's reference impedance.
void WritePortResistors(std::FILE* out, int port, const char* plus, const char* node, const char* minus) {
  const double z0 = gTouchstoneImport.referenceImpedance > 0 ? gTouchstoneImport.referenceImpedance : 50;
  std::fprintf(out, "R%dN %s %s %.8G\n", port, plus, node, -z0);
  std::fprintf(out, "R%dP %s %s %.8G\n", port, node, minus, 2 * z0);
}

// The rows begin with '+' because they continue the source statement, so this must be called right
// after that statement is written.
void WriteTableBlock(std::FILE* out, int parameter) {
  std::fputs("* FREQ  MAG  PHASE\n", out);
  for (int i = 0; i < gTouchstoneImport.pointCount; i++) {
    double f = 0, m = 0, p = 0;
    GetTouchstoneTableRow(i, parameter, &f, &m, &p);
    std::fprintf(out, "+ %.8E  %.8G  %.8G\n", f, m, p);
  }
}

}  // namespace

// Frees the columns and restores the option defaults; it can be repeated, as the pointers are
// cleared. The path and valuesPerPoint are kept, and the loader relies on that because it sets
// valuesPerPoint before calling this.
void ResetTouchstoneImport() {
  TouchstoneImportData& t = gTouchstoneImport;
  for (double*& column : t.columns) {
    std::free(column);
    column = nullptr;
  }
  t.frequencyMultiplier = 1;
  t.dataFormat = TOUCHSTONE_FORMAT_NONE;
  t.parameterType = TOUCHSTONE_TYPE_NONE;
  t.referenceImpedance = 0;
  t.pointCount = 0;
}

// Returns the number of points, or 0 after telling the user what went wrong. The port count comes
// from the extension in the path, compared in upper case, and not from the data.
int LoadTouchstoneForImport() {
  TouchstoneImportData& t = gTouchstoneImport;
  char upper[sizeof t.path];
  CopyText(upper, t.path, sizeof upper);
  UpperCaseText(upper);
  if (std::strstr(upper, ".S2P")) t.valuesPerPoint = 9;
  else if (std::strstr(upper, ".S1P")) t.valuesPerPoint = 3;
  else {
    ShowInfoMessage("Not supported number of ports for Touchstone file:\n%s", t.path);
    return 0;
  }
  std::FILE* file = std::fopen(t.path, "r");
  if (file == nullptr) {
    ShowErrorMessage(0, "Cannot open Touchstone s-parameter file:\n%s", t.path);
    return 0;
  }
  ResetTouchstoneImport();

  char line[kLineSize];
  char formatWord[kWordSize] = "", typeWord[kWordSize] = "";
  bool haveData = false;
  while (ReadTouchstoneLine(file, line)) {
    // Bracketed keyword lines ahead of the data are skipped.
    if (line[0] == '[') continue;
    if (line[0] == '#') {
      ReadOptionLine(line, formatWord, typeWord);
      continue;
    }
    // The first data line stays in the buffer and is split further down, once the options have
    // been checked.
    haveData = true;
    break;
  }
  if (t.dataFormat == TOUCHSTONE_FORMAT_NONE) {
    ShowInfoMessage("Unknown data format %s in Touchstone file:\n%s", formatWord, t.path);
    return NoDataEnding(file);
  }
  if (t.parameterType == TOUCHSTONE_TYPE_NONE) {
    ShowInfoMessage("Unsupported data type %s in Touchstone file:\n%s", typeWord, t.path);
    return NoDataEnding(file);
  }
  if (t.referenceImpedance <= 0) t.referenceImpedance = 50;
  LineWords w;
  // Asking for one word more than needed makes a line with too many values fail the comparison as
  // well as one with too few.
  if (!haveData || w.Split(line, " \t", t.valuesPerPoint + 1) != t.valuesPerPoint) return NoDataEnding(file);
  for (int i = 0; i < t.valuesPerPoint; i++) {
    t.columns[i] = AllocateValueArray(TOUCHSTONE_MAX_POINTS);
    if (t.columns[i] == nullptr) return NoDataEnding(file);
  }
  if (StorePoint(&w)) {
    // Reading ends quietly at the first line that has another word count or a word that is not a
    // number, and the points before it are kept. A five-word noise line after two-port data ends
    // the points this way.
    while (t.pointCount < TOUCHSTONE_MAX_POINTS && ReadTouchstoneLine(file, line)) {
      if (w.Split(line, " ,\t", t.valuesPerPoint + 1) != t.valuesPerPoint || !StorePoint(&w)) break;
    }
  }
  if (t.pointCount == 0) return NoDataEnding(file);
  std::fclose(file);
  if (t.parameterType != TOUCHSTONE_TYPE_S) {
    for (int i = 0; i < t.pointCount; i++) {
      if (t.valuesPerPoint == 3) ConvertOnePortToS(i);
      else if (t.parameterType == TOUCHSTONE_TYPE_Y) ConvertTwoPortYToS(i);
      else ConvertTwoPortZToS(i);
    }
    // Set only after the loop, because PairAt still needs the file's format to read each point
    // that is not yet converted.
    t.dataFormat = TOUCHSTONE_FORMAT_RI;
  }
  return t.pointCount;
}

// Magnitude and angle as the file gives them for MA and DB data; real and imaginary pairs become
// magnitude and angle, in degrees like the others (a zero magnitude has the angle 0).
void GetTouchstoneTableRow(int point, int parameter, double* frequency, double* magnitude, double* phase) {
  // Converted Y and Z data takes the default branch, since the loader marks it as real and
  // imaginary. For example, 3 and 4 give magnitude 5 and about 53.13 degrees, while a DB value of
  // -20 gives 0.1.
  const TouchstoneImportData& t = gTouchstoneImport;
  *frequency = t.columns[0][point] * t.frequencyMultiplier;
  const double a = t.columns[1 + 2 * parameter][point];
  const double b = t.columns[2 + 2 * parameter][point];
  switch (t.dataFormat) {
    case TOUCHSTONE_FORMAT_MA:
      *magnitude = a;
      *phase = b;
      break;
    case TOUCHSTONE_FORMAT_DB:
      *magnitude = std::pow(10.0, a / 20);
      *phase = b;
      break;
    default:
      *magnitude = std::sqrt(a * a + b * b);
      *phase = *magnitude < 1e-20 ? 0 : std::atan2(b, a) * 180 / 3.141592653589793;
      break;
  }
}

// The single source sets node 7 against p1b to S11 times the voltage of node 5 against p1b, which
// closes the loop through the two port resistors.
int WriteOnePortSubcircuit(std::FILE* out, const char* name) {
  std::fprintf(out, "\n.SUBCKT %s p1a p1b\n", name);
  WritePortResistors(out, 1, "p1a", "5", "7");
  std::fputs("* S11\n", out);
  std::fputs("E11 7 p1b FREQ {V(5,p1b)}= SPARAM\n", out);
  WriteTableBlock(out, 0);
  std::fputs("*\n.ENDS\n\n", out);
  return 1;
}

// The sources of each port are in series: E11 and E12 meet at node 9, E21 and E22 at node 8. Node
// 7 thus carries S11 times the first port's wave plus S12 times the second's, and node 6 the S21
// and S22 terms. The parameter numbers follow the file's pair order 11, 21, 12, 22.
int WriteTwoPortSubcircuit(std::FILE* out, const char* name) {
  static const struct {
    int parameter;
    const char* title;
    const char* source;
  } kBlocks[] = {
      {0, "* S11\n", "E11 7 9 FREQ {V(5,p1b)}= SPARAM\n"},
      // Each source follows the wave that comes in at its column's port, measured from that port's
      // own reference: a port's common-mode voltage is no signal of the block.
      {1, "* S21\n", "E21 6 8 FREQ {V(5,p1b)}= SPARAM\n"},
      {2, "* S12\n", "E12 9 p1b FREQ {V(4,p2b)}= SPARAM\n"},
      {3, "* S22\n", "E22 8 p2b FREQ {V(4,p2b)}= SPARAM\n"},
  };
  std::fprintf(out, "\n.SUBCKT %s p1a p1b p2a p2b\n", name);
  WritePortResistors(out, 1, "p1a", "5", "7");
  WritePortResistors(out, 2, "p2a", "4", "6");
  for (const auto& block : kBlocks) {
    std::fputs(block.title, out);
    std::fputs(block.source, out);
    WriteTableBlock(out, block.parameter);
    std::fputs("*\n", out);
  }
  std::fputs(".ENDS\n\n", out);
  return 1;
}

void ImportSParameterFile(HWND owner) {
  TouchstoneImportData& t = gTouchstoneImport;
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter =
      "S parameter 2-port data files (*.s2p)\0*.s2p\0S parameter 1-port data files (*.s1p)\0*.s1p\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  // The dialog writes straight into the shared path, which is where the loader reads it.
  ofn.lpstrFile = t.path;
  ofn.nMaxFile = sizeof t.path;
  ofn.lpstrTitle = "Open S Parameter Data File";
  ofn.lpstrDefExt = "S2P";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    // An error code of 0 means the user cancelled, which needs no message.
    const DWORD error = CommDlgExtendedError();
    if (error != 0) ShowErrorMessage(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    return;
  }
  // The loader has already shown its own message in this case.
  if (LoadTouchstoneForImport() <= 0) return;
  UserPart part;
  InitUserPart(&part);
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  const char* symbolName = t.valuesPerPoint == 3 ? "XSPARAM1P" : "XSPARAM2P";
  const int found = LoadModelDatabaseSymbol(symbolName, &symbol);
  if (found == 0) ShowErrorMessage(0, "Cannot find s-parameter part symbol %s", symbolName);
  if (found == 1) {
    char model[64];
    GetFileBaseName(t.path, model, sizeof model);
    // The name becomes a word of the .SUBCKT line, where a blank would end it, so it is cut at the
    // first one: "amp v2" becomes "amp". The part file takes the same shortened name.
    model[std::strcspn(model, " ")] = '\0';
    // The data file's folder and name with the user part extension (amp.s2p gives amp.qvp).
    char path[sizeof part.filePath];
    CopyText(path, t.path, sizeof path);
    ReplaceFileName(path, model, sizeof path);
    ReplaceFileExtension(path, "qvp", sizeof path);
    CopyText(part.filePath, path, sizeof part.filePath);
    auto writer = t.valuesPerPoint == 3 ? WriteOnePortSubcircuit : WriteTwoPortSubcircuit;
    const int saved = SaveImportedSubcircuitPart(
        owner, &part, model, &symbol,
        [writer](const char* name) {
          int written = 0;
          return WrittenText(writer, name, &written);
        },
        true);
    // A result of 0 shows no message here; only negative and positive results are reported.
    if (saved < 0)
      ShowInfoMessage("Cannot open user part file:\n%s\n\nfor importing s-parameters file model", part.filePath);
    else if (saved > 0)
      ShowInfoMessage("S-parameters file successfully imported as user part:\n%s", part.filePath);
  }
  // Both records are released on every path after their initialisation, including a missing
  // symbol, so no early return should be added above. The loaded columns stay in the global record
  // until the next reset.
  FreeUserPart(&part);
  ClearSymbolRecord(&symbol);
}
