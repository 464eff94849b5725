// The programs' help documents: HTML files beside the program, opened at a topic's anchor with the
// desktop's handler.
#pragma once
#include <string>

namespace plat {

// A file path as a file:// address: bytes other than unreserved ones and '/' written as %XX.
std::string FileUrl(const std::string& path);

// A help command and where it leads: a help document of the program folder and the anchor of its
// topic there.
struct HelpTopic {
  int command;
  const char* file;
  const char* anchor;
};

// Opens the help document `fileName` of `folder` (found without regard to case) at `anchor` ("" for
// its start) with the desktop's handler. "" when it was handed over, else the sentence that tells
// the user why not: the file is missing, or no program on this system shows it.
std::string OpenHelpDocument(const std::string& folder, const std::string& fileName, const std::string& anchor);

}  // namespace plat
