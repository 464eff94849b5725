// The Model Utilities commands that work on model files: open one in the circuit text editor
// program, and encrypt one with the suite's cipher.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/folders.h"
#include "core/messages.h"
#include "core/settings.h"
#include "parts/commands.h"
#include "parts/modelcipher.h"
#include "platform/commdlg.h"
#include "platform/process.h"

namespace {

// Both path buffers are static, so each command hands its dialog the path left from its previous
// use, and the first call starts with an empty name. Their 512 bytes must match nMaxFile in
// ChooseModelFile.
char gOpenModelPath[512];
char gEncryptSourcePath[512];
int gEncryptNoticeShown = 0;

// The open or save dialog of a model file; 1 chosen, 0 cancelled or failed (reported).
int ChooseModelFile(HWND owner, bool save, const char* title, const char* filter, char* path, DWORD flags) {
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  // The buffer works both ways: its text on entry is the name the dialog proposes, and on success
  // it holds the chosen path.
  ofn.lpstrFile = path;
  // Only a pointer arrives here, so the size is fixed: a caller's buffer must hold at least 512
  // bytes.
  ofn.nMaxFile = 512;
  ofn.lpstrTitle = title;
  // Added when the user types a name without an extension, so "amp" becomes "amp.LIB".
  ofn.lpstrDefExt = "LIB";
  ofn.Flags = flags;
  BOOL ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (ok) return 1;
  // The dialog returns false for a cancel as well as for a failure; an extended error of 0 means
  // the user cancelled, which stays silent.
  DWORD error = CommDlgExtendedError();
  if (error != 0) ShowErrorMessage(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
  return 0;
}

}  // namespace

void OpenModelFileInTextEditor(HWND window) {
  if (!ChooseModelFile(window, false, "Open SPICE Model File",
                       "Model library files (*.lib)\0*.lib\0SPICE model files (*.txt,*.mod,*.sp,*.sub,*.inc)\0"
                       "*.txt;*.mod;*.sp;*.sub;*.inc\0All files (*.*)\0*.*\0\0",
                       gOpenModelPath, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY))
    return;
  // The path goes over as one argument whatever it holds.
  std::string command = std::string(gEditFileCommand) + " " + plat::QuoteArgument(gOpenModelPath);
  UINT result = WinExec(command.c_str(), SW_SHOWNORMAL);
  // WinExec returns a value above 31 on success; smaller values are error codes, such as 2 for a
  // program file that was not found.
  if (result < 32) ShowErrorMessage(0, "Command: %s failed.\nError code %d", command.c_str(), static_cast<int>(result));
}

void PromptEncryptModelFile(HWND window) {
  if (!gEncryptNoticeShown) {
    // Set before the question, so the notice appears at most once per run.
    gEncryptNoticeShown = 1;
    if (AskQuestion(10,
                    "Model encryption function notice:\n\nThere is no decryption function. An encrypted model file\n"
                    "cannot be converted back to a plain text version.\n\nWhen saving the encrypted model, you should "
                    "not overwrite the\noriginal model file. Always specify a different output filename.\nIt is the "
                    "user's responsibility to keep the original plain text version.\n\nUser assumes all risks in "
                    "distributing an encrypted model file.\n\nDo you want to continue?") != 1)
      return;
  }
  if (!ChooseModelFile(window, false, "Encrypt SPICE Model File",
                       "SPICE model files (*.txt,*.lib,*.mod,*.sp,*.sub,*.inc)\0*.txt;*.lib;*.mod;*.sp;*.sub;*.inc\0"
                       "All files (*.*)\0*.*\0\0",
                       gEncryptSourcePath, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY))
    return;
  // Success is 0 here but 1 in the check below, so the two tests are not interchangeable.
  if (InitModelCipher(gProgramFolder, 1) != 0) return;
  if (CheckModelFileForEncryption(gEncryptSourcePath) != 1) return;
  char output[512];
  // Fills the buffer before the save dialog shows it: "amp.lib" is proposed as "amp.qv.lib", which
  // keeps the proposal apart from the plain source.
  ProposeEncryptedModelName(gEncryptSourcePath, output, sizeof output);
  if (!ChooseModelFile(window, true, "Save Encrypted Model As",
                       "Orvantis encrypted model files (*.mod,*.lib)\0*.mod;*.lib\0All files (*.*)\0*.*\0\0", output,
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN)) {
    // The cipher was initialised before this dialog, so cancelling has to close it.
    CloseModelCipher();
    return;
  }
  EncryptModelFile(0, gEncryptSourcePath, output);
}
