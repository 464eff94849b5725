// Builds the shipped model database from its SPICE source texts:
//   makemodeldb <sources folder> <output folder>
// The sources folder holds CATALOG.TXT (the main index) and one <LIBRARY>.LIB text per library.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "modeldbwriter.h"

namespace {

// Binary mode keeps carriage returns in the text; the parsers strip them. When the file does not
// open, *text and the caller's error stay untouched.
bool ReadWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makemodeldb <sources folder> <output folder>\n");
    return 2;
  }
  std::string sources = argv[1], output = argv[2], text, error, version;
  std::vector<BuiltItem> items;
  // ReadWhole sets no message, so an empty error after a failure means the file could not be read,
  // while a parser's failure brings its own text.
  if (!ReadWhole(sources + "/CATALOG.TXT", &text) || !ParseCatalog(text, &items, &version, &error)) {
    std::fprintf(stderr, "makemodeldb: CATALOG.TXT: %s\n", error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  std::vector<BuiltLibrary> libraries;
  size_t total = 0;
  for (const BuiltItem& item : items) {
    // A catalog line with nothing after its second bar has no library to read, but it stays in
    // items and is still written to the main index.
    if (item.file.empty()) continue;
    BuiltLibrary library{item.file, {}};
    // The first bad library ends the run here, before WriteModelDatabase has created any output
    // file.
    if (!ReadWhole(sources + "/" + item.file + ".LIB", &text) || !ParseLibrarySource(text, &library.models, &error)) {
      std::fprintf(stderr, "makemodeldb: %s.LIB: %s\n", item.file.c_str(), error.empty() ? "cannot read" : error.c_str());
      return 1;
    }
    total += library.models.size();
    libraries.push_back(std::move(library));
  }
  if (!WriteModelDatabase(output, items, libraries, version, "QUORVELL.SYM", &error)) {
    std::fprintf(stderr, "makemodeldb: %s\n", error.c_str());
    return 1;
  }
  std::printf("makemodeldb: %zu libraries, %zu models\n", libraries.size(), total);
  return 0;
}
