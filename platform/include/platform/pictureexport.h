// What every program's picture exports share beyond the byte layouts: the type and depth radio
// buttons of the bitmap options dialogs, the run and the Cancel ending of an options dialog, the
// save dialog of an export, the DIB error texts, the placeable Windows metafile put together from
// a recording, and the pause that lets covered windows paint again before a screen capture.
// Messages stay with the programs: these helpers tell what failed and each program says it in
// its own boxes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/dib.h"
#include "platform/winexport.h"
#include "platform/wintypes.h"

// The ids of one program's DIB type radio buttons (RGB, RLE4, RLE8 and OS/2, one group with RGB
// first and OS/2 last) and of its four bits-per-pixel buttons (1, 4, 8 and 24, one group).
struct DibRadioIds {
  int rgb, rle4, rle8, os2;
  int bits1, bits4, bits8, bits24;
};

// Types as the options keep them: 0 RGB, 1 RLE8, 2 RLE4, 3 OS/2 (a core header).
// Checks the type's button and sets the bits buttons by the type's rule: a run-length type checks
// its own depth with all four disabled; RGB and OS/2 check the depth given and enable all four.
void ShowDibTypeAndBits(HWND dialog, const DibRadioIds& ids, int type, int bits);
// The type and depth the buttons show (OS/2 and 24 bits when none of the others is checked).
void ReadDibTypeAndBits(HWND dialog, const DibRadioIds& ids, int* type, int* bits);
// A click on a type button: a run-length type applies its rule at once, RGB and OS/2 leave the
// bits buttons as they are. TRUE when id is one of the type buttons.
BOOL DibTypeClicked(HWND dialog, const DibRadioIds& ids, int id, int bits);

// The packed DIB of a bitmap in an options type (3: the core header); null as BitmapToDib. The
// bitmap is deleted.
PackedDib* TakeBitmapAsDib(HBITMAP bitmap, int dibType, int bits);
// The text of a DIB error code (0 "No Error!" to 27 "Error writing DIB file!"); "Undefined Error!"
// for any other code.
const char* DibErrorText(int code);
// The .BMP file image of a packed DIB (file header and DIB), as the clipboard carries a DIB.
std::vector<std::uint8_t> BmpFileImage(const PackedDib& dib);

// Runs a modal options dialog from a template: 1 when it ended with OK (EndDialog 1), 0 for
// anything else; when the dialog cannot be shown, reportFailure is called and 0 returned.
int RunModalOptionsDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, int (*reportFailure)());
// The Cancel button and the close box of an options dialog end it with 0. TRUE when the message
// was one of them (the dialog procedure returns TRUE), FALSE for every other message.
BOOL EndOptionsDialogOnCancel(HWND dialog, UINT message, WPARAM wParam);

// The save dialog of an export: the first filter, the default extension, an overwrite prompt, an
// existing folder. 1 with the chosen name in name (size bytes); 0 when cancelled (*error 0) or
// when the dialog failed (*error its extended error code, for the program to report).
int AskExportFileName(HWND owner, LPCSTR title, LPCSTR filter, LPCSTR defaultExtension, LPSTR name, int size,
                      unsigned long* error);

// A Windows metafile recording behind the 22-byte placeable header of a width × height picture.
std::vector<std::uint8_t> PlaceableMetafileBytes(HMETAFILE metafile, int width, int height);
// The mapping of a Windows metafile picture of width × height: units 1 in 0.001 inch (y up),
// else the picture's own units stretched to the frame. The rectangle to draw the picture into.
RECT SetMetafilePictureMapping(HDC dc, int units, int width, int height);
// A new empty file for a metafile recording, named prefix and six unique characters, in the
// temporary folder ($TMPDIR, else /tmp) or, when none can be made there, the current folder.
// FALSE when no file could be made; path gets the name.
BOOL MakeRecordingFile(LPCSTR prefix, std::string* path);

// The outcomes of WritePlaceableMetafileFile.
enum PlaceableWriteResult {
  PLACEABLE_NOT_WRITTEN = 0,        // a write, the close or the rename failed
  PLACEABLE_WRITTEN = 1,
  PLACEABLE_TARGET_NOT_OPENED = -1,  // no new file could be made beside the target
  PLACEABLE_RECORDING_NOT_OPENED = -2,
};
// The placeable Windows metafile file: the header of a width × height picture, then the bytes of
// the recording file, put together in a new file beside the target and renamed into place only
// when whole (nothing partial is ever left under the target's name). The recording file is
// removed in every case.
int WritePlaceableMetafileFile(LPCSTR recording, LPCSTR target, int width, int height);

// What a closed dialog covered paints again before the screen is copied: the pending messages
// are dispatched, then half a second is given.
void RepaintBeforeCapture();
