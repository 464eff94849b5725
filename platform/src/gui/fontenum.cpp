// Font enumeration: the font families of the system's font database as faces with the character
// sets of their writing systems, and the sizes of bitmap faces.
#include <QFontDatabase>
#include <cstdio>
#include <cstring>
#include <set>
#include "gui/gui_internal.h"

namespace plat::gui {
namespace {

struct Script {
  QFontDatabase::WritingSystem system;
  BYTE charset;
  const char* name;
};

// The writing systems that have a character set of their own, with that set's script name.
constexpr Script kScripts[] = {
    {QFontDatabase::Latin, ANSI_CHARSET, "Western"},        {QFontDatabase::Greek, GREEK_CHARSET, "Greek"},
    {QFontDatabase::Cyrillic, RUSSIAN_CHARSET, "Cyrillic"}, {QFontDatabase::Hebrew, HEBREW_CHARSET, "Hebrew"},
    {QFontDatabase::Arabic, ARABIC_CHARSET, "Arabic"},      {QFontDatabase::Thai, THAI_CHARSET, "Thai"},
    {QFontDatabase::Vietnamese, VIETNAMESE_CHARSET, "Vietnamese"},
    {QFontDatabase::Japanese, SHIFTJIS_CHARSET, "Japanese"}, {QFontDatabase::Korean, HANGUL_CHARSET, "Hangul"},
    {QFontDatabase::SimplifiedChinese, GB2312_CHARSET, "CHINESE_GB2312"},
    {QFontDatabase::TraditionalChinese, CHINESEBIG5_CHARSET, "CHINESE_BIG5"},
    {QFontDatabase::Symbol, SYMBOL_CHARSET, "Symbol"}};

// The face name of a family in the program's code page; empty when the code page cannot hold it.
// A family that several foundries make comes as "Name [Foundry]": the face is the name.
std::string FaceOf(const QString& family) {
  QString name = family;
  if (const qsizetype bracket = name.lastIndexOf(QStringLiteral(" [")); bracket > 0 && name.endsWith(QLatin1Char(']')))
    name.truncate(bracket);
  const QByteArray bytes = name.toLatin1();
  if (bytes.isEmpty() || QString::fromLatin1(bytes) != name || bytes.size() >= LF_FACESIZE) return std::string();
  return bytes.toStdString();
}

}  // namespace
}  // namespace plat::gui

using namespace plat::gui;

int EnumFontFamiliesEx(HDC, const LOGFONT* which, FONTENUMPROC proc, LPARAM data, DWORD) {
  if (which == nullptr || proc == nullptr) return 0;
  EnsureApplication();
  const BYTE wantedSet = which->lfCharSet;
  char wantedFace[LF_FACESIZE];
  std::snprintf(wantedFace, sizeof wantedFace, "%.*s", LF_FACESIZE - 1, which->lfFaceName);
  std::set<std::string> done;
  int answer = 1;
  for (const QString& family : QFontDatabase::families()) {
    const std::string face = FaceOf(family);
    if (face.empty() || (wantedFace[0] != '\0' && face != wantedFace)) continue;
    if (!done.insert(face).second) continue;  // one foundry's family of a name stands for all
    const bool outline = QFontDatabase::isSmoothlyScalable(family);
    const bool fixed = QFontDatabase::isFixedPitch(family);
    ENUMLOGFONTEX font{};
    std::snprintf(font.elfLogFont.lfFaceName, sizeof font.elfLogFont.lfFaceName, "%s", face.c_str());
    std::snprintf(font.elfFullName, sizeof font.elfFullName, "%s", face.c_str());
    std::snprintf(font.elfStyle, sizeof font.elfStyle, "Regular");
    font.elfLogFont.lfWeight = FW_NORMAL;
    font.elfLogFont.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_DONTCARE;
    font.elfLogFont.lfQuality = PROOF_QUALITY;
    TEXTMETRIC metrics{};
    metrics.tmPitchAndFamily = font.elfLogFont.lfPitchAndFamily;
    metrics.tmWeight = FW_NORMAL;
    const DWORD type = outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    // A bitmap face asked for by name comes once for each of its sizes, as its cell height.
    QList<int> sizes;
    if (!outline && wantedFace[0] != '\0') sizes = QFontDatabase::pointSizes(family);
    for (const Script& script : kScripts) {
      if (!systems.contains(script.system)) continue;
      if (wantedSet != DEFAULT_CHARSET && wantedSet != script.charset) continue;
      font.elfLogFont.lfCharSet = script.charset;
      metrics.tmCharSet = script.charset;
      std::snprintf(font.elfScript, sizeof font.elfScript, "%s", script.name);
      if (sizes.isEmpty()) {
        answer = proc(&font.elfLogFont, &metrics, type, data);
        if (answer == 0) return 0;
        continue;
      }
      for (int points : sizes) {
        const int pixels = (points * 96 + 36) / 72;
        metrics.tmHeight = pixels;
        metrics.tmInternalLeading = 0;
        font.elfLogFont.lfHeight = pixels;
        answer = proc(&font.elfLogFont, &metrics, type, data);
        if (answer == 0) return 0;
      }
    }
  }
  return answer;
}
