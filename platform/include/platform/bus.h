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

// Sends to every other listening program; returns how many sockets took the datagram.
int Broadcast(const std::string& name, WPARAM wParam, LPARAM lParam);

// Opens this process's socket. Each datagram that arrives calls onMessage on the GUI thread, from
// the event loop. Returns false when the socket cannot be made (the program then runs without
// hearing broadcasts).
using Receiver = std::function<void(const std::string& name, WPARAM wParam, LPARAM lParam)>;
bool StartListening(Receiver onMessage);
void StopListening();

}  // namespace plat::bus
