/*
 * Copies a PROBE data file one record at a time, dropping records whose X has not yet reached a
 * moving threshold. DecimateProbeFile stores the X range and point count in gDecimateSetup, lets
 * the user edit the increment in a dialog, checks it and passes it on with the output name. The
 * dialog takes and returns its values through gDecimateSetup alone, so the range must be stored
 * before it opens. DecimateProbeFileWithIncrement then does the copying and commits or discards
 * the output.
 */
#include "data/decimate.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/openfile.h"
#include "data/streambuffer.h"
#include "platform/files.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/fields.h"
#include "viewer/messages.h"
#include "viewer/status.h"
#include "viewer/text.h"

using namespace wv;

DecimateSetup gDecimateSetup;

namespace {

// The data file read and the decimated file written: a new file beside its target, renamed into
// place only when complete (never written through a link under the target's name).
struct Files {
  // Declared first, so that they outlive the streams closed below.
  StreamBuffer inBuffer, outBuffer;
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  char scratch[PATH_MAX] = "";
  ~Files() {
    if (in) std::fclose(in);
    // Still set only when the function returned before the commit or discard near its end, so an
    // early return gives up the unfinished output here.
    if (out) DiscardReplacement(out, scratch);
  }
};

bool Copy(void* buffer, std::size_t n, Files& f) {
  return std::fread(buffer, 1, n, f.in) == n && std::fwrite(buffer, 1, n, f.out) == n;
}

NumberField gIncrementField{4114, 6, 0, 0, 0};
NumberField gWindowMinField{4115, 6, 0, 0, 0};
NumberField gWindowMaxField{4116, 6, 0, 0, 0};

void InitDecimateDialog(HWND dialog) {
  NumberField minimum{4111, 6, 0, 0, gDecimateSetup.xMinimum};
  NumberField maximum{4112, 6, 0, 0, gDecimateSetup.xMaximum};
  ShowDialogNumber(dialog, &minimum);
  ShowDialogNumber(dialog, &maximum);
  char text[32];
  std::snprintf(text, sizeof text, "%d", gDecimateSetup.points);
  SetDlgItemText(dialog, 4113, text);
  gIncrementField.value = gDecimateSetup.increment;
  gWindowMinField.value = gDecimateSetup.windowMinimum;
  gWindowMaxField.value = gDecimateSetup.windowMaximum;
  ShowDialogNumber(dialog, &gIncrementField);
  ShowDialogNumber(dialog, &gWindowMinField);
  ShowDialogNumber(dialog, &gWindowMaxField);
  EnableWindow(GetDlgItem(dialog, 4114), TRUE);
  // Goes with the FALSE returned for WM_INITDIALOG, which keeps the system from setting the focus
  // itself.
  SetFocus(GetDlgItem(dialog, 4114));
}

void ReadDecimateDialog(HWND dialog) {
  // An empty or unreadable field keeps its value.
  for (NumberField* field : {&gIncrementField, &gWindowMinField, &gWindowMaxField}) {
    // Saved because the call may overwrite it. A cleared increment falls back on the one shown at
    // opening, and blank window limits stay at UNSET_VALUE.
    double before = field->value;
    if (GetDialogNumber(dialog, field) != 1 || field->value == UNSET_VALUE) field->value = before;
  }
  gDecimateSetup.increment = gIncrementField.value;
  gDecimateSetup.windowMinimum = gWindowMinField.value;
  gDecimateSetup.windowMaximum = gWindowMaxField.value;
}

}  // namespace

INT_PTR DecimateDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    InitDecimateDialog(dialog);
    return FALSE;
  }
  if (message == WM_CLOSE) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      ReadDecimateDialog(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

int ShowDecimateDialog(HWND owner) {
  // Proposes a hundred-thousandth of the range: X from 0 to 0.001 gives 1e-8. The increment and
  // window of an earlier dialog are replaced.
  gDecimateSetup.increment = (gDecimateSetup.xMaximum - gDecimateSetup.xMinimum) / 100000;
  gDecimateSetup.windowMinimum = UNSET_VALUE;
  gDecimateSetup.windowMaximum = UNSET_VALUE;
  INT_PTR result = DialogBoxParam(gAppInstance, "KV_IDD_DECIMATE_SAVFILE", owner, DecimateDialogProc, 0);
  if (result == -1) {
    ShowDialogFailure();
    return 0;
  }
  return result == 1 ? 1 : 0;
}

int DecimateProbeFileWithIncrement(const char* fileName, const char* decimatedName, double xMinimum, double s,
                                   unsigned long* kept) {
  *kept = 0;
  Files f;
  f.in = std::fopen(fileName, "rb");
  if (!f.in) return -1;
  f.out = OpenReplacement(decimatedName, nullptr, f.scratch, sizeof f.scratch);
  if (!f.out) {
    ShowViewerInfo("Error opening file to save decimated data:\n%s", decimatedName);
    return -1;
  }
  f.inBuffer.Give(f.in, 1 << 22);
  f.outBuffer.Give(f.out, 1 << 20);
  struct stat st {};
  std::int64_t fileSize = fstat(fileno(f.in), &st) == 0 ? st.st_size : 0;
  // Header: text, version, name length, value size and the three texts.
  unsigned char header[24 + 2 + 2 + 4 + 12 + 12 + 256];
  if (!Copy(header, sizeof header, f)) return -1;
  std::int16_t nameLength;
  std::int32_t valueSizeField;
  // Offset 26 follows the 24-byte text and the 2-byte version. memcpy is used because a byte array
  // promises no alignment for wider types.
  std::memcpy(&nameLength, header + 26, 2);
  std::memcpy(&valueSizeField, header + 28, 4);
  int valueSize = valueSizeField == 8 ? 8 : 4;
  if (nameLength <= 0) return -1;
  int errorCode = 0;
  int blockNumber = 0;
  std::vector<unsigned char> record;
  for (;;) {
    char tag[8];
    std::size_t got = std::fread(tag, 1, 8, f.in);
    if (got) std::fwrite(tag, 1, got, f.out);
    // A short or different tag ends the copy. errorCode is 0 at this point, at the start as well
    // as after a block, so this is the normal end and the output is committed.
    if (got != 8 || std::memcmp(tag, "NEWDATA", 7) != 0) break;
    char blockName[32];
    std::int32_t fields[4];
    // Set before the reads it stands for, so that a break reports the stage reached: 4 for the
    // block header, 8 for the first name, 10 for the other names.
    errorCode = 4;
    if (!Copy(blockName, sizeof blockName, f) || !Copy(fields, sizeof fields, f)) break;
    long long nA = fields[1], nB = fields[2], nD = fields[3];
    long long names = nA + nB + nD;
    std::int64_t here = std::ftell(f.in);
    // The counts come from the file, so the names must fit in what is left of it: 10 names of 32
    // bytes need (10 + 1) * 32 = 352 bytes, the extra one being the name read first.
    if (nA < 0 || nB < 0 || nD < 0 || names <= 0 || (names + 1) * nameLength > fileSize - here) break;
    ++blockNumber;
    if (blockNumber == 1)
      ShowStatusTextSized(300, 0, "Decimating PROBE data file...\nData block %d  Vars=%d  ", blockNumber,
                          static_cast<int>(names + 1));
    else
      UpdateStatusText("Decimating PROBE data file...\nData block %d  Vars=%d  ", blockNumber, static_cast<int>(names + 1));
    std::vector<char> name(static_cast<std::size_t>(nameLength));
    errorCode = 8;
    if (!Copy(name.data(), name.size(), f)) break;
    errorCode = 10;
    bool namesOk = true;
    for (long long i = 0; i < names && namesOk; ++i) namesOk = Copy(name.data(), name.size(), f);
    if (!namesOk) break;
    // A first field of 3 doubles the analog values: 5 names of 4 bytes then take 40 bytes, not 20.
    // Digital names take one byte each.
    std::size_t analogBytes = static_cast<std::size_t>((nA + nB) * valueSize * (fields[0] == 3 ? 2 : 1));
    std::size_t digitalBytes = static_cast<std::size_t>(nD);
    record.resize(4 + static_cast<std::size_t>(valueSize) + std::max(analogBytes, digitalBytes));
    errorCode = 0;
    // Each block starts the threshold afresh, and its first record of each kind is kept whatever
    // its X.
    double t = xMinimum;
    bool firstAnalog = true, firstDigital = true;
    unsigned long keptHere = 0;
    for (;;) {
      unsigned char* r = record.data();
      if (std::fread(r, 1, 4, f.in) != 4) break;
      // Four bytes that start with neither letter close the block; they are copied so that the
      // output block ends as the input's does.
      if (r[0] != 'X' && r[0] != 'D') {
        std::fwrite(r, 1, 4, f.out);
        break;
      }
      bool analog = r[0] == 'X';
      std::size_t rest = static_cast<std::size_t>(valueSize) + (analog ? analogBytes : digitalBytes);
      if (std::fread(r + 4, 1, rest, f.in) != rest) break;
      double x;
      if (valueSize == 8) {
        std::memcpy(&x, r + 4, 8);
      } else {
        float v;
        std::memcpy(&v, r + 4, 4);
        x = v;
      }
      bool keep;
      if (analog) {
        keep = firstAnalog || x >= t;
        firstAnalog = false;
        if (keep) {
          // With an increment of 10, keeping X = 0 moves the threshold from 0 to 10. If the next X
          // is 37, that record is kept, the threshold of 20 is still below it, and trunc(3.7 + 1)
          // * 10 raises it to 40.
          t += s;
          // After a gap the threshold moves to the next multiple of the increment above X.
          if (x >= t) t = std::trunc(x / s + 1) * s;
          ++keptHere;
        }
      } else {
        // Digital records are tested against the threshold but do not move it; only a kept analog
        // record does.
        keep = firstDigital || x >= t;
        firstDigital = false;
      }
      if (keep && std::fwrite(r, 1, 4 + rest, f.out) != 4 + rest) break;
    }
    *kept = keptHere;
  }
  if (blockNumber > 0) EndStatusText();
  bool written = false;
  if (errorCode == 0) written = CommitReplacement(f.out, f.scratch, decimatedName) != FALSE;
  else DiscardReplacement(f.out, f.scratch);
  // The stream was given up above either way; left set, the Files destructor would discard it a
  // second time.
  f.out = nullptr;
  if (errorCode != 0) {
    ShowViewerError(0, "Error code: %d - decimating data file:\n%s", errorCode, fileName);
    return errorCode;
  }
  if (!written) {
    ShowViewerError(0, "Cannot write decimated data file:\n%s", decimatedName);
    return -1;
  }
  return 0;
}

int DecimateProbeFile(const char* fileName, double xMinimum, double xMaximum, long long points, char* nameOut,
                      std::size_t nameSize) {
  gDecimateSetup.xMinimum = xMinimum;
  gDecimateSetup.xMaximum = xMaximum;
  // Only shown in the dialog, from an int: 3000000000 points appear as 2147483647.
  gDecimateSetup.points = points > 0x7fffffffLL ? 0x7fffffff : static_cast<int>(points);
  if (!ShowDecimateDialog(gViewerWindow)) return -1;
  double s = gDecimateSetup.increment;
  // The threshold steps by the increment: one of zero or less (or not a number) never passes X.
  if (!(s > 0) || !std::isfinite(s)) {
    ShowViewerInfo("The decimation increment must be greater than zero");
    return -1;
  }
  char decimated[260];
  CopyText(decimated, sizeof decimated, fileName);
  ReplaceFileExtension(decimated, ".DEC.SAV", sizeof decimated);
  unsigned long kept = 0;
  int result = DecimateProbeFileWithIncrement(fileName, decimated, xMinimum, s, &kept);
  if (result != 0) return result;
  CopyText(nameOut, nameSize, decimated);
  ShowViewerInfo("Data decimation completed.\nNumber of data points per variable %lu", kept);
  return 0;
}
