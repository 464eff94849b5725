// The audio output is a module of its own, loaded with the first sound asked for: a program that
// never plays one never loads the sound libraries.
#include "platform/mmsystem.h"

#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool Loaded(const char* namePart) {
  struct Search {
    const char* part;
    bool found;
  } search{namePart, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

TEST(Sound, TheAudioLibrariesAreLoadedWithTheFirstSoundOnly) {
  EXPECT_FALSE(Loaded("libQt6Multimedia"));
  EXPECT_FALSE(Loaded("liborvantis_sound"));
  const BOOL available = SoundDeviceAvailable();
  // Built with the module (beside the program, as every program of the suite has it), the first
  // question loads it; without it there is no audio output.
  char exe[PATH_MAX + 1] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, PATH_MAX), 0);
  const bool module = std::filesystem::exists(std::filesystem::path(exe).parent_path() / "liborvantis_sound.so");
  EXPECT_EQ(Loaded("liborvantis_sound"), module);
  EXPECT_EQ(Loaded("libQt6Multimedia"), module);
  if (!module) {
    EXPECT_EQ(available, FALSE);
  }
  // Stopping always works; a file that is not there is never played.
  EXPECT_EQ(PlaySound(nullptr, nullptr, 0), TRUE);
  EXPECT_EQ(PlaySound("/nonexistent/none.wav", nullptr, SND_FILENAME | SND_ASYNC), FALSE);
  EXPECT_EQ(SoundDeviceAvailable(), available);
}

}  // namespace
