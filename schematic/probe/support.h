// Support routines of probing: substitution in sized texts and the outside picture converter.
#pragma once
#include <cstddef>

// Replaces every occurrence of find in text (capacity bytes of room), scanning on after each
// inserted replacement so a replacement holding find cannot loop. text when something was
// replaced; null when nothing was, or when the result would not fit (text is then unchanged).
char* ReplaceAllSubstrings(char* text, std::size_t capacity, const char* find, const char* replacement);

// Runs the converter command (a program and its first arguments, split as a command line, started
// without a shell) with the bitmap path and the target path as its last two arguments, and waits
// for it at most timeoutMs. 1 when it ran and exited with 0; 0 when it could not be started; -1
// when it failed or did not finish in time (it is then stopped). exitCode gets its exit status.
int RunPictureConverter(const char* command, const char* bitmapPath, const char* targetPath, int timeoutMs,
                        int* exitCode);

// Turns the bitmap into the chosen PDF (pdf 1) or JPEG file with the configured converter, waits
// for it, reports the outcome and deletes the bitmap in every case. 1 when the file was made.
int ConvertSavedBitmap(const char* bitmapPath, const char* chosenPath, int pdf);
