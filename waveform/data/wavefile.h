// Audio wave files: a mono PCM file read as a transient waveform (TIME and VAUDIO), the first
// plotted trace written as an 8-bit mono file, and either played on the system's sound output.
#pragma once
#include "platform/wintypes.h"

extern char gPlaySoundFile[260];

// Number of samples stored, 0 on failure.
int ReadWaveFile(const char* fileName);
// 0 when there is no trace or its data cannot be loaded (or the user declined a huge file), else 1.
int WriteTracesAsWaveFile(const char* fileName);
int SaveTracesAsWaveFile(HWND owner);
// source 0: the audio file read last; 1: the first plotted trace.
int PlayWaveFile(HWND owner, int source);
int RepeatWavePlayback();
void StopWavePlayback();
