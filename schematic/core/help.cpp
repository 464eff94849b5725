// The Help menu, the program's version, the banner of generated files and system information.
#include "core/help.h"

#include <locale.h>
#include <sys/utsname.h>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/autosave.h"
#include "core/documents.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/helpdocs.h"
#include "platform/process.h"
#include "platform/winuser.h"

char gSystemInfoOs[64];
char gSystemInfoCpu[64];

namespace {

bool ShellOpened(HINSTANCE result) { return reinterpret_cast<std::intptr_t>(result) > 32; }

// Where each command of the Help menu leads: a help document of the program folder and the
// topic in it.
constexpr plat::HelpTopic kHelpTopics[] = {
    {IDM_HELP_SCHEMATIC, "DRELMOEDX.html", "contents"},
    {IDM_HELP_USERS_GUIDE, "ORVANTIS.html", "users-guide"},
    {IDM_HELP_SIMULATOR_REFERENCE, "ORVANTIS.html", "simulator-reference"},
    {IDM_HELP_POSTPROCESSOR, "PRAVIKX.html", "contents"},
    {IDM_HELP_SUPPORT, "ORVANTIS.html", "support"},
};

void OpenHelpTopic(const plat::HelpTopic& topic) {
  const std::string problem = plat::OpenHelpDocument(gProgramFolder, topic.file, topic.anchor);
  if (!problem.empty()) ShowErrorMessage(0, "%s", problem.c_str());
}

void OpenExample(HWND window) {
  if (QuerySaveDocument(window) == -1) return;
  char file[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = "Schematic files(*.qvc)\0*.qvc\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = gExamplesFolder[0] != '\0' ? gExamplesFolder : nullptr;  // opens in the examples folder
  ofn.lpstrTitle = "Open Example Schematic File";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  ofn.lpstrDefExt = "QVC";
  if (!GetOpenFileName(&ofn)) {
    DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  // An example where the user cannot write (a system install) could not be simulated there: its
  // netlist is written beside it. It opens from the user's own copy.
  char opened[512];
  const DWORD length = GetWritableExamplePath(file, opened, sizeof opened);
  if (length == 0 || length >= sizeof opened) {
    ShowErrorMessage(0, "The example %s is in a folder you cannot write, and no copy of it could be made in your settings folder.", file);
    return;
  }
  AddRecentDocument();
  if (OpenSchematicPath(opened, 0)) RestartAutoSaveTimer(window);
}

void FormatToday(char* out, size_t size, const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  size_t n = c != static_cast<locale_t>(0) ? strftime_l(out, size, format, &local, c)
                                           : std::strftime(out, size, format, &local);
  if (c != static_cast<locale_t>(0)) freelocale(c);
  if (n == 0 && size > 0) out[0] = '\0';
}

}  // namespace

void HandleHelpCommand(HWND window, int commandId) {
  for (const plat::HelpTopic& topic : kHelpTopics)
    if (topic.command == commandId) return OpenHelpTopic(topic);
  switch (commandId) {
    case IDM_HELP_EXAMPLES: OpenExample(window); break;
    case IDM_HELP_ORDERING:
      if (!ShellOpened(ShellExecute(window, "open", ORDERING_PAGE_ADDRESS, nullptr, nullptr, SW_SHOWNORMAL)))
        ShowErrorMessage(0, "Cannot open default system browser for link:\n\n%s", ORDERING_PAGE_ADDRESS);
      break;
    default: break;
  }
}

int GetProgramVersionNumber(char* out, size_t size) {
  CopyText(out, PROGRAM_VERSION_TEXT, size);
  // The number is formed from the first four characters of the text: "10.2" gives 1020.
  double value = 0;
  std::from_chars(PROGRAM_VERSION_TEXT, PROGRAM_VERSION_TEXT + 4, value);
  return static_cast<int>(value * 100 + 0.5);
}

void FormatEditorBanner(char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  char date[32];
  FormatToday(date, sizeof date, "%d-%b-%Y");
  std::snprintf(out, size, "Orvantis Schematic Editor %s  %s", PROGRAM_VERSION_TEXT, date);
}

void GetCpuBrandString(char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
#if defined(__i386__) || defined(__x86_64__)
  unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
  if (highest < 0x80000004u) return;
  char brand[49] = {};
  for (unsigned int i = 0; i < 3; ++i) {
    unsigned int regs[4] = {0, 0, 0, 0};
    __get_cpuid(0x80000002u + i, &regs[0], &regs[1], &regs[2], &regs[3]);
    std::memcpy(brand + 16 * i, regs, sizeof regs);
  }
  brand[48] = '\0';
  CopyText(out, brand, size);
#endif
}

// There is no Windows version to ask for here: the text names the running system and its
// release instead ("X" when they cannot be asked).
void GetWindowsVersionText(char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  CopyText(out, "X", size);
  struct utsname name {};
  if (uname(&name) != 0) return;
  std::snprintf(out, size, "%s %s", name.sysname, name.release);
}
