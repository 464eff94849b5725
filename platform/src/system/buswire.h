// The wire form of the registered messages between the programs, shared by the sending side
// (bus.cpp) and the listening side (buslisten.cpp).
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <string>

#include "platform/bus.h"

namespace plat::bus::wire {

constexpr size_t kMaxName = 255;
constexpr size_t kMaxDatagram = 1024;
constexpr size_t kMaxQuestionText = 700;

bool ValidName(const std::string& name);
bool MakeAddress(const std::string& path, sockaddr_un* address);
bool AllDigits(const char* text);
// A decimal number with an optional minus sign and nothing else; 64 bits at most.
bool ParseNumber(const std::string& text, bool* negative, unsigned long long* magnitude);
// "name\nwparam\nlparam".
bool ParseDatagram(const char* data, size_t size, std::string* name, WPARAM* wParam, LPARAM* lParam);
// "?\nname\ntext": a question.
bool ParseQuestion(const char* data, size_t size, std::string* name, std::string* text);

// One waiting datagram, without blocking: its size (-1 when none or cut short), its sender's address
// and whether the sender is this user.
struct Received {
  ssize_t size = -1;
  sockaddr_un from{};
  socklen_t fromLength = 0;
  bool sameUser = false;
  bool interrupted = false;
};
Received ReceiveOne(int fd, char* data, size_t capacity);

}  // namespace plat::bus::wire
