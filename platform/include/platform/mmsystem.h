// Sound: playing a wave file on the default audio output.
#pragma once
#include "platform/wintypes.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_NOWAIT 0x2000
#define SND_FILENAME 0x00020000

// Plays the wave file named by sound (SND_FILENAME) without waiting (SND_ASYNC); a null sound
// stops what is playing. FALSE when the file cannot be played, or when the machine has no audio
// output (SoundDeviceAvailable tells which).
BOOL PlaySound(LPCSTR sound, HINSTANCE module, DWORD flags);
BOOL SoundDeviceAvailable();
