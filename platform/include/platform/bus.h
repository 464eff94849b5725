// Registered messages between the suite's running programs of one user. Each program keeps a
// datagram socket in a user-only runtime folder; a broadcast sends the message's name and both
// parameters to every such socket but its own.
#pragma once
#include <functional>
#include <string>
#include "platform/wintypes.h"

namespace plat::bus {

// The folder of the sockets: $ORVANTIS_BUS_DIR, else $XDG_RUNTIME_DIR/orvantis-bus, else
// /tmp/orvantis-bus-<uid>; created with mode 0700 and refused when another user owns it.
std::string BusFolder();
// The words telling the user that the bus folder was refused (empty when it was not): which folder,
// and that ORVANTIS_BUS_DIR moves it.
std::string BusFolderRefusal();

// Sends to every other listening program; returns how many sockets took the datagram.
int Broadcast(const std::string& name, WPARAM wParam, LPARAM lParam);

// Opens this process's socket. Each datagram that arrives calls onMessage on the GUI thread, from
// the event loop. Returns false when the socket cannot be made (the program then runs without
// hearing broadcasts).
using Receiver = std::function<void(const std::string& name, WPARAM wParam, LPARAM lParam)>;
bool StartListening(Receiver onMessage);
void StopListening();

// A question with a text to the other listening programs, one after the other: each answers with a
// number, or counts as answering 0 when it does not answer within timeoutMs. True as soon as one
// answers non-zero; the rest are not asked.
bool Ask(const std::string& name, const std::string& text, int timeoutMs);
// How this program answers questions while it listens (without an answerer it answers 0).
using Answerer = std::function<long(const std::string& name, const std::string& text)>;
void SetAnswerer(Answerer answerer);

}  // namespace plat::bus
