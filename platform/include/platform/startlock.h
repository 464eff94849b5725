// One start at a time for a program that hands a document to an instance already showing it: a
// start asks the running instances first, and an instance still starting could not yet answer for
// the file it is opening. The lock is a file in the bus folder held with flock, so it goes with the
// process whatever way the process ends.
#pragma once

namespace plat::startlock {

// Waits at most timeoutMs for the start lock of `program` and holds it. False when it cannot be had
// (no bus folder, or another start kept it past the time): the start then goes on without it.
bool Take(const char* program, int timeoutMs);

// Lets the next start go on; called once this instance answers for the documents it shows.
void Release();

}  // namespace plat::startlock
