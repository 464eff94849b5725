/*
 * Reads model text line by line into fixed buffers and upper-cases it by plain ASCII arithmetic,
 * independent of the locale.
 */
#include "parts/imports/importtext.h"

int ReadTextLine(std::FILE* stream, char* buffer, int size) {
  if (size < 1) return -1;
  buffer[0] = '\0';
  if (stream == nullptr) return -1;
  int c = std::fgetc(stream);
  if (c == EOF) return -1;
  int length = 0;
  // Runs to the line end even when the buffer is full, so the next call starts on a new line.
  while (c != EOF && c != '\n') {
    if (length < size - 1) buffer[length++] = static_cast<char>(c);
    c = std::fgetc(stream);
  }
  while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\t' || buffer[length - 1] == '\r')) length--;
  buffer[length] = '\0';
  return length;
}

void UpperCaseText(char* text) {
  for (; *text != '\0'; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}
