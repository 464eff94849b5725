// Damaged libraries and indexes: fixtures mutated deterministically thousands of times must give
// reports or fewer symbols, never a crash, an overrun or a huge allocation (run under the
// sanitizer build).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Feeds randomly damaged files to the symbol library readers and checks that whatever they accept
// stays within its limits. Mutate applies one to eight edits to its own copy of the data, while
// the generator is passed by reference so that successive rounds differ. Fixed seeds let a failing
// round be repeated with the same build. One test reads damaged library texts, the other opens a
// library beside a damaged index and loads each symbol it reports.
std::string Mutate(std::string data, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 8);
  // Truncating at position 0 or deleting a run can empty the data, and the modulo below needs a
  // size above zero.
  for (int e = 0; e < edits && !data.empty(); e++) {
    const size_t at = random() % data.size();
    switch (random() % 7) {
      case 0:  // flip a byte
        data[at] = static_cast<char>(random());
        break;
      case 1:  // insert bytes
        data.insert(at, std::string(1 + random() % 4, static_cast<char>(random())));
        break;
      case 2:  // delete a run
        data.erase(at, 1 + random() % 16);
        break;
      case 3:  // truncate
        data.resize(at);
        break;
      case 4: {  // duplicate a run
        const std::string run = data.substr(at, 1 + random() % 64);
        data.insert(random() % data.size(), run);
        break;
      }
      case 5:  // a structural character
        // The literal has 13 characters; the fourteenth choice is its terminator, so a zero byte
        // can be written too.
        data[at] = "[]();,\n\r0-9\"%"[random() % 14];
        break;
      default: {  // a large or negative number written over four bytes
        const int values[] = {-1, 0x7fffffff, 2001, 513, -100000, 0x10000};
        const int v = values[random() % 6];
        // Copied bytewise because the position may be unaligned, and skipped when fewer than four
        // bytes remain.
        if (at + 4 <= data.size()) std::memcpy(data.data() + at, &v, 4);
        break;
      }
    }
  }
  return data;
}

TEST(Fuzz, LibraryTextReader) {
  testsupport::Boxes boxes;
  boxes.fallback = "IDNO";
  testsupport::TempDir dir;
  const std::vector<std::string> seeds = {ReadFile(testsupport::Fixture("basic.sym")),
                                          ReadFile(testsupport::Fixture("odd.sym")),
                                          ReadFile(testsupport::ShippedFile("app.sym"))};
  std::mt19937 random(20261214);
  const std::string path = dir / "lib.sym";
  for (int i = 0; i < 3000; i++) {
    // Each of the three seeds gets 1000 rounds and is damaged afresh, so edits do not pile up.
    WriteFile(path, Mutate(seeds[i % seeds.size()], random));
    SymbolLibraryText library;
    ReadSymbolLibraryText(path.c_str(), &library);
    for (int r = 0; r < library.count; r++) {
      const SymbolRecord* s = library.records[r];
      ASSERT_LE(s->commandCount, MAX_DRAW_COMMANDS);
      ASSERT_LE(s->pinCount, 256);
      ASSERT_LT(std::strlen(s->name), sizeof(s->name));
      for (int c = 0; c < s->commandCount; c++) ASSERT_LE(s->commands[c].count, 16);
    }
    FreeSymbolLibraryText(&library);
    // The single-symbol loader gets the same damaged file. Its result is ignored; it only has to
    // survive.
    SymbolRecord single;
    InitSymbolRecord(&single);
    LoadSymbolFromFile(path.c_str(), &single);
    ClearSymbolRecord(&single);
    boxes.texts.clear();
  }
}

TEST(Fuzz, IndexReaderAndLibraryOpen) {
  testsupport::Boxes boxes;
  testsupport::TempDir dir;
  const std::string library = dir / "basic.sym";
  const std::string index = dir / "basic.IDX";
  std::filesystem::copy_file(testsupport::Fixture("basic.sym"), library);
  ResetSymbolLibraryState();
  SetSymbolLibraryPath(library.c_str(), nullptr);
  // Opening the intact library once leaves the index file that is read below as the pattern for
  // damage.
  ASSERT_EQ(OpenSymbolLibrary(), 1);
  CloseSymbolLibrary();
  const std::string good = ReadFile(index);
  const std::string text = ReadFile(library);
  std::mt19937 random(1214);
  for (int i = 0; i < 3000; i++) {
    // Mostly damaged indexes; every fourth round a damaged library under a good index as well.
    WriteFile(index, Mutate(good, random));
    if (i % 4 == 3) WriteFile(library, Mutate(text, random));
    // Three and four share no factor, so damaged libraries meet both answers: round 3 says yes,
    // round 7 says no.
    boxes.fallback = i % 3 == 0 ? "IDYES" : "IDNO";
    SetSymbolLibraryPath(library.c_str(), nullptr);
    // Refusing to open is a valid outcome; only an opened library must have a sane count and
    // index.
    if (OpenSymbolLibrary()) {
      ASSERT_GE(gSymbolLibrary.symbolCount, 0);
      ASSERT_LE(gSymbolLibrary.symbolCount, MAX_LIBRARY_SYMBOLS);
      ASSERT_TRUE(gSymbolLibrary.symbolCount == 0 || gSymbolLibraryIndex != nullptr);
      for (int n = 0; n < gSymbolLibrary.symbolCount; n++) {
        ASSERT_LT(std::strlen(gSymbolLibraryIndex[n].name), 32u);
        LoadLibrarySymbol(n, nullptr);
      }
    }
    CloseSymbolLibrary();
    // Restored after closing, so the next rounds start from the intact library again.
    if (i % 4 == 3) WriteFile(library, text);
    boxes.texts.clear();
  }
}

}  // namespace
