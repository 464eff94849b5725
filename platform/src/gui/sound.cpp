#include "platform/mmsystem.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <QFileInfo>
#include "gui/gui_internal.h"

namespace {

// The audio output lives in a module beside the program (platform/sound), loaded when a sound
// is first asked for; without it (a build without Qt Multimedia, or a program run from elsewhere)
// there is no audio output.
struct SoundOutput {
  int (*outputs)() = nullptr;
  void (*play)(const char* absolutePath, int stopFirst) = nullptr;
  void (*stop)() = nullptr;
};

const SoundOutput& Output() {
  static const SoundOutput output = [] {
    SoundOutput o;
#ifdef ORVANTIS_SOUND_MODULE
    char exe[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
    if (n <= 0) return o;
    std::string path(exe, static_cast<std::size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + ORVANTIS_SOUND_MODULE;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return o;
    SoundOutput found;
    found.outputs = reinterpret_cast<int (*)()>(::dlsym(module, "OrvantisSoundOutputs"));
    found.play = reinterpret_cast<void (*)(const char*, int)>(::dlsym(module, "OrvantisPlaySound"));
    found.stop = reinterpret_cast<void (*)()>(::dlsym(module, "OrvantisStopSound"));
    if (found.outputs && found.play && found.stop) o = found;  // (the module stays loaded)
#endif
    return o;
  }();
  return output;
}

}  // namespace

BOOL SoundDeviceAvailable() {
  const SoundOutput& o = Output();
  return o.outputs && o.outputs() ? TRUE : FALSE;
}

BOOL PlaySound(LPCSTR sound, HINSTANCE, DWORD flags) {
  if (!sound) {
    if (Output().stop) Output().stop();
    return TRUE;
  }
  if (!(flags & SND_FILENAME) || !QFileInfo(plat::gui::ToQ(sound)).isFile()) return FALSE;
  if (!SoundDeviceAvailable()) return FALSE;
  Output().play(plat::gui::FromQ(QFileInfo(plat::gui::ToQ(sound)).absoluteFilePath()).c_str(),
                (flags & SND_NOWAIT) != 0);
  return TRUE;
}
