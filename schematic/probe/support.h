// Support routines of probing: substitution in sized texts and the outside picture converter.
#pragma once
#include <cstddef>
#include "platform/process.h"  // RunPictureConverter

// Replaces every occurrence of find in text (capacity bytes of room), scanning on after each
// inserted replacement so a replacement holding find cannot loop. text when something was
// replaced; null when nothing was, or when the result would not fit (text is then unchanged).
char* ReplaceAllSubstrings(char* text, std::size_t capacity, const char* find, const char* replacement);

// Turns the bitmap into the chosen PDF (pdf 1) or JPEG file with the configured converter, waits
// for it, reports the outcome and deletes the bitmap in every case. 1 when the file was made.
int ConvertSavedBitmap(const char* bitmapPath, const char* chosenPath, int pdf);
