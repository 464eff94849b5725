// Text of the layer: its narrow strings (window and dialog texts, control contents, settings,
// messages, the clipboard's text) are UTF-8, as on a system whose process code page is UTF-8. A
// byte that begins no well-formed UTF-8 character (text kept from before, in Windows-1252) stands
// for its Windows-1252 character, so that nothing written before is lost. A file format held in a
// code page converts at its reader and writer with the helpers below.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include "platform/wintypes.h"

// How many characters of an edit control's (or box's) text Windows-1252 has no byte for (what a
// file in that code page cannot hold).
int CountWindowTextOutsideCodePage(HWND hwnd);

namespace plat::text {

// True when the bytes are well-formed UTF-8 (plain ASCII is).
bool IsUtf8(std::string_view bytes);
// The character at bytes[*at] (moving *at past it): a well-formed UTF-8 character, else the byte's
// Windows-1252 character (one byte).
char32_t NextCharacter(std::string_view bytes, size_t* at);
// The character as UTF-8 (a surrogate or a number past U+10FFFF as U+FFFD).
void AppendUtf8(char32_t character, std::string* out);
// The text as well-formed UTF-8: UTF-8 characters kept, every other byte as its Windows-1252 character.
std::string Utf8(std::string_view bytes);
// Windows-1252 bytes as UTF-8, each byte its character.
std::string Utf8FromWindows1252(std::string_view bytes);
// The character a Windows-1252 byte stands for (the five bytes the code page leaves unused stand
// for the control characters of their numbers).
char32_t Windows1252Character(unsigned char byte);
// The Windows-1252 byte of a character; -1 when the code page has none.
int Windows1252Byte(char32_t character);
// The text (read as Utf8 reads it) in Windows-1252; a character the code page lacks becomes '?',
// counted in *lost when given.
std::string Windows1252FromUtf8(std::string_view text, int* lost = nullptr);
// The longest start of the text, at most room bytes, that ends between characters (a UTF-8
// character is never cut; a stray byte is a character of its own).
size_t CutBetweenCharacters(std::string_view text, size_t room);
// Copies text into a buffer of size bytes, cut between characters and always terminated (size > 0);
// the bytes copied.
size_t CopyBounded(char* buffer, size_t size, std::string_view text);

}  // namespace plat::text
