// The shared steps of the programs' picture exports: options dialog rules, the save dialog, DIB
// error texts, placeable metafiles and the repaint before a capture.
#include "platform/pictureexport.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"

namespace {

// Types 1, 2 and 3 have their own buttons; 0 and any unknown type fall to the RGB button.
int TypeButton(const DibRadioIds& ids, int type) {
  return type == 1 ? ids.rle8 : type == 2 ? ids.rle4 : type == 3 ? ids.os2 : ids.rgb;
}

// The two compressed types fix the depth: type 1 to 8 bits, type 2 to 4 bits, and the four depth
// buttons then stay disabled. With type 2 and bits 24, the pick starts as bits24, is replaced by
// bits4, and nothing is enabled again.
void SetBitsButtons(HWND dialog, const DibRadioIds& ids, int type, int bits) {
  const int all[4] = {ids.bits1, ids.bits4, ids.bits8, ids.bits24};
  for (int id : all) EnableWindow(GetDlgItem(dialog, id), FALSE);
  // A depth other than 1, 8 or 24 is shown as 4 bits.
  int pick = bits == 1 ? ids.bits1 : bits == 8 ? ids.bits8 : bits == 24 ? ids.bits24 : ids.bits4;
  if (type == 2) pick = ids.bits4;
  else if (type == 1) pick = ids.bits8;
  else
    for (int id : all) EnableWindow(GetDlgItem(dialog, id), TRUE);
  // CheckRadioButton clears a whole range of ids, so bits4 and bits8 must be numbered between
  // bits1 and bits24.
  CheckRadioButton(dialog, ids.bits1, ids.bits24, pick);
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

// The RLE ids must lie between rgb and os2 for the same reason: one call checks the type and
// clears the others.
void ShowDibTypeAndBits(HWND dialog, const DibRadioIds& ids, int type, int bits) {
  CheckRadioButton(dialog, ids.rgb, ids.os2, TypeButton(ids, type));
  SetBitsButtons(dialog, ids, type, bits);
}

// With no button checked the results are type 3 and 24 bits, the last choice of each chain.
// Disabled depth buttons are read too, which is how the depth fixed by an RLE type gets back to
// the caller.
void ReadDibTypeAndBits(HWND dialog, const DibRadioIds& ids, int* type, int* bits) {
  *type = Checked(dialog, ids.rgb) ? 0 : Checked(dialog, ids.rle4) ? 2 : Checked(dialog, ids.rle8) ? 1 : 3;
  *bits = Checked(dialog, ids.bits1) ? 1 : Checked(dialog, ids.bits4) ? 4 : Checked(dialog, ids.bits8) ? 8 : 24;
}

// TRUE tells the caller that the id was one of the four type buttons. The depth passed in does not
// change the outcome, since both RLE types override it.
BOOL DibTypeClicked(HWND dialog, const DibRadioIds& ids, int id, int bits) {
  if (id == ids.rle4 || id == ids.rle8) {
    SetBitsButtons(dialog, ids, id == ids.rle4 ? 2 : 1, bits);
    return TRUE;
  }
  return id == ids.rgb || id == ids.os2 ? TRUE : FALSE;
}

// Takes over the bitmap: it is deleted whether or not the conversion gives a DIB, so the caller
// must not use the handle afterwards.
PackedDib* TakeBitmapAsDib(HBITMAP bitmap, int dibType, int bits) {
  if (bitmap == nullptr) return nullptr;
  PackedDib* dib = dibType == 3 ? BitmapToCoreDib(bitmap, bits) : BitmapToDib(bitmap, dibType, bits);
  DeleteObject(bitmap);
  return dib;
}

// The code is the index into the table, so the order of the texts matters. The text is static and
// must not be freed.
const char* DibErrorText(int code) {
  static const char* const kTexts[28] = {
      "No Error!",                 "Invalid Bitmap Handle!",     "Invalid Device Context!",
      "Error allocating memory!",  "Error locking memory!",      "Error creating palette!",
      "Error getting a DC!",       "Error creating bitmap!",     "Error in StretchBlt!",
      "Error getting bits!",       "Error setting bits!",        "Error getting DIB palette!",
      "Error selecting palette!",  "Error realizing palette!",   "Error opening file!",
      "Error reading file!",       "Error reading file header!", "Not a DIB file!",
      "Error reading DIB header!", "Invalid DIB file!",          "Error reading colour table!",
      "Error reading DIB bits!",   "Error creating DIB!",        "Error in SetDIBits!",
      "Error in GetDIBits!",       "Error in GDI call!",         "Error initialising!",
      "Error writing DIB file!"};
  // The bound 27 is the last index of the table and has to move with its size.
  return code < 0 || code > 27 ? "Undefined Error!" : kTexts[code];
}

std::vector<std::uint8_t> BmpFileImage(const PackedDib& dib) {
  std::vector<std::uint8_t> bytes = BmpFileHeader(dib);
  bytes.insert(bytes.end(), dib.begin(), dib.end());
  return bytes;
}

// Gives 1 only if the dialog ended with 1. A dialog that could not be created (-1) is reported
// through the callback, if there is one, and then gives 0 just like a cancel.
int RunModalOptionsDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, int (*reportFailure)()) {
  const INT_PTR result = DialogBoxParam(instance, templateName, owner, proc, 0);
  if (result == -1) {
    if (reportFailure) reportFailure();
    return 0;
  }
  return result == 1 ? 1 : 0;
}

// A dialog procedure can call this first and stop on TRUE. The 0 passed to EndDialog is what
// RunModalOptionsDialog returns as "not accepted".
BOOL EndOptionsDialogOnCancel(HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

// A result of 0 has two meanings, told apart by *error: 0 when the user cancelled, otherwise the
// common dialog's error code. The size counts the closing null and must be at least 1.
int AskExportFileName(HWND owner, LPCSTR title, LPCSTR filter, LPCSTR defaultExtension, LPSTR name, int size,
                      unsigned long* error) {
  // The dialog takes the buffer's first contents as the proposed name, so it must hold a valid
  // string beforehand.
  name[0] = '\0';
  *error = 0;
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defaultExtension;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (GetSaveFileName(&ofn)) return 1;
  *error = static_cast<unsigned long>(CommDlgExtendedError());
  return 0;
}

// The 22 bytes are the placeable header, filled in place before the metafile's own bytes are
// appended.
std::vector<std::uint8_t> PlaceableMetafileBytes(HMETAFILE metafile, int width, int height) {
  std::vector<std::uint8_t> bytes(22);
  FillPlaceableHeader(bytes.data(), width, height);
  std::vector<std::uint8_t> body = MetafileBytes(metafile);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return bytes;
}

// Returns the picture's rectangle in the units just set. In MM_HIENGLISH y grows upwards, so the
// bottom is negative: 3000 by 2000 gives {0, 0, 3000, -2000}.
RECT SetMetafilePictureMapping(HDC dc, int units, int width, int height) {
  if (units == 1) {
    SetMapMode(dc, MM_HIENGLISH);
    return RECT{0, 0, width, -height};
  }
  // The mode comes first, because the window extent can only be set in a scalable mode.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, width, height, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  return RECT{0, 0, width, height};
}

// Creates an empty file and leaves it on disk, which keeps the name taken until the recording is
// written; the caller has to remove it. Without a usable temporary folder the current folder is
// tried.
BOOL MakeRecordingFile(LPCSTR prefix, std::string* path) {
  const char* folder = std::getenv("TMPDIR");
  *path = std::string(folder && *folder ? folder : "/tmp") + "/" + prefix + "XXXXXX";
  // mkstemp writes the unique name over the X's, so the path is built anew before the second try.
  int fd = mkstemp(path->data());
  if (fd < 0) {
    *path = std::string("./") + prefix + "XXXXXX";
    fd = mkstemp(path->data());
  }
  if (fd < 0) return FALSE;
  close(fd);
  return TRUE;
}

// Uses up the recording: it is removed on every return, failures included. The target is replaced
// only by the final rename, so a failed write leaves an older file as it was.
int WritePlaceableMetafileFile(LPCSTR recording, LPCSTR target, int width, int height) {
  char scratch[4096] = "";
  std::FILE* out = OpenScratchBeside(target, scratch, sizeof scratch);  // new, under a unique name
  if (out == nullptr) {
    std::remove(recording);
    return PLACEABLE_TARGET_NOT_OPENED;
  }
  const std::string partial = scratch;
  std::FILE* in = std::fopen(recording, "rb");
  if (in == nullptr) {
    std::fclose(out);
    std::remove(partial.c_str());
    std::remove(recording);
    return PLACEABLE_RECORDING_NOT_OPENED;
  }
  std::uint8_t header[22];
  FillPlaceableHeader(header, width, height);
  bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  char buffer[2048];
  std::size_t n;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
  // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart, and
  // it must be asked before the stream is closed.
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  // Buffered bytes may reach the disk only now, so a full disk can first show here. The close
  // stands before the && so that it runs after an earlier failure too.
  ok = std::fclose(out) == 0 && ok;
  std::remove(recording);
  if (ok) ok = std::rename(partial.c_str(), target) == 0;
  if (!ok) std::remove(partial.c_str());
  return ok ? PLACEABLE_WRITTEN : PLACEABLE_NOT_WRITTEN;
}

// Dispatches everything waiting in the queue, so window procedures run inside this call. The pause
// that follows blocks the thread, and messages arriving during it stay queued.
void RepaintBeforeCapture() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}
