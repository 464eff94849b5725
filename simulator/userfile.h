// Files a netlist names (and the netlist itself) are the user's, or whoever handed the project over:
// each is checked for what it is before a byte of it is read. Opening never waits (a FIFO would
// hold the run), only a regular file is read (a device such as /dev/zero never ends), and no more
// is read than a limit, however large the file is or grows while it is read.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The most the bridge reads of a netlist, and of all the files it includes together.
constexpr std::uint64_t kMaxUserFileBytes = std::uint64_t{256} << 20;

// "is larger than 256 MB": what the listing says of a file beyond maxBytes.
std::string TooLarge(std::uint64_t maxBytes);

// True when the open file is a regular file of at most maxBytes (its status in *info, if given);
// else what is wrong in *error.
bool CheckUserFile(int fd, std::uint64_t maxBytes, std::string* error, struct stat* info = nullptr);

// Opens path for reading without waiting (O_NONBLOCK): the descriptor (close-on-exec) of a
// regular file of at most maxBytes, else -1 with what is wrong in *error ("is no regular file", TooLarge, or the system's reason).
int OpenUserFile(const std::string& path, std::uint64_t maxBytes, std::string* error);

// Reads the open file to its end, at most maxBytes; false with the reason in *error when it holds
// more or cannot be read.
bool ReadUserFile(int fd, std::uint64_t maxBytes, std::string* text, std::string* error);

// Both: the text of the regular file path of at most maxBytes.
bool ReadUserFile(const std::string& path, std::uint64_t maxBytes, std::string* text, std::string* error);

}  // namespace sim
