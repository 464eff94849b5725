// The schematic clipboard block: sizes and byte images against blocks written by hand from the
// format's tables (fuzz/corpus/schematic_clipboard), what survives a pack and an unpack, the
// refusal of damaged blocks, a short seeded fuzz run, and copy and paste through the platform
// clipboard.
#include <fstream>
#include <iterator>
#include "core/filelinks_data.h"
#include "core/strings.h"
#include "parts/symbols/symboldefinition.h"
#include "edit_ops_support.h"
#include "editing/schclipboard.h"
#include "platform/clipboard.h"

namespace {

// Turns clipboard blocks into the global paste buffer and back, and checks sizes, bytes and
// refusals. Seed loads a block from the corpus, UnpackClipboardBlock fills gPasteBuffer and
// returns the bytes it read, with 0 for a refusal, and Pack writes that same buffer out again. The
// fixture's two helpers move raw bytes to and from the platform clipboard, where the copy and
// paste commands meet them. Because the buffer is shared, what a test sees depends on the last
// unpack, copy or free before it.
std::vector<std::uint8_t> Seed(const char* name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  // A stream that failed to open yields no bytes, so a missing seed comes back as an empty vector.
  // Without the environment variable the path starts at the working directory.
  std::ifstream in(std::string(dir != nullptr ? dir : ".") + "/fuzz/corpus/schematic_clipboard/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> Pack() {
  std::vector<std::uint8_t> block(ClipboardBlockSize());
  // Size 0 means the buffer holds nothing that can be written, so there is no block to pack.
  if (block.empty()) return block;
  // Shrunk to what was really written, so a size that promises more than the pack delivers shows
  // up when the bytes are compared.
  block.resize(PackClipboardBlock(block.data(), block.size()));
  return block;
}

class ClipboardTest : public EditOpsTest {
 protected:
  std::vector<std::uint8_t> OnClipboard() {
    // A clipboard that cannot be opened looks the same to the caller as one without this format.
    if (!OpenClipboard(nullptr)) return {};
    std::vector<std::uint8_t> bytes = GetClipboardBytes(gClipboardFormat);
    CloseClipboard();
    return bytes;
  }
  void PutOnClipboard(const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardBytes(gClipboardFormat, bytes.data(), bytes.size());
    CloseClipboard();
  }
};

TEST_F(ClipboardTest, HandWrittenBlocksReadAndWriteAgainByteForByte) {
  // Only blocks of a single object are compared byte for byte; subcircuit.bin comes back shorter,
  // as the next test measures.
  for (const char* name : {"wire.bin", "label.bin", "text.bin", "part.bin"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> seed = Seed(name);
    ASSERT_FALSE(seed.empty());
    // A result equal to the size means that no bytes were left unread at the end. It must also
    // come before Pack, which reads the buffer filled here.
    ASSERT_EQ(UnpackClipboardBlock(seed.data(), seed.size()), seed.size());
    EXPECT_EQ(ClipboardBlockSize(), seed.size());
    EXPECT_EQ(Pack(), seed);
  }
  // What the single blocks hold.
  std::vector<std::uint8_t> part = Seed("part.bin");
  ASSERT_NE(UnpackClipboardBlock(part.data(), part.size()), 0u);
  EXPECT_EQ(gPasteBuffer.kind, PASTE_PART);
  EXPECT_STREQ(gPasteBuffer.part.reference, "R1");
  EXPECT_EQ(gPasteBuffer.part.symbol, nullptr);  // joined again by the paste
  // The symbol travels beside the part in the buffer, not through the part's own pointer.
  ASSERT_NE(gPasteBuffer.symbol, nullptr);
  EXPECT_STREQ(gPasteBuffer.symbol->name, "RES");
  EXPECT_EQ(gPasteBuffer.symbol->commandCount, 2);
  EXPECT_STREQ(gPasteBuffer.symbol->pins[1].name, "B");
  ASSERT_NE(gPasteBuffer.part.pins, nullptr);
  EXPECT_EQ(gPasteBuffer.part.pins[1].node, -1);
  // ASSERT, as the lines below index into the array.
  ASSERT_EQ(gPasteBuffer.part.optionCount, 21);
  EXPECT_STREQ(gPasteBuffer.part.options[0].name, "TC");
  EXPECT_EQ(gPasteBuffer.part.options[0].dval, 1.5);
  EXPECT_STREQ(gPasteBuffer.part.syntax, "R%r %1 %2");
  ASSERT_NE(gPasteBuffer.link, nullptr);
  EXPECT_STREQ(gPasteBuffer.link->path, "models/res.lib");
  EXPECT_EQ(gPasteBuffer.link->origin, 2);
}

TEST_F(ClipboardTest, AGroupWithASubcircuitComesBackWhole) {
  const std::vector<std::uint8_t> seed = Seed("subcircuit.bin");
  ASSERT_EQ(UnpackClipboardBlock(seed.data(), seed.size()), seed.size());
  const PasteBuffer& b = gPasteBuffer;
  EXPECT_EQ(b.block.index, 1);
  EXPECT_STREQ(b.block.name, "FILTER");
  EXPECT_STREQ(b.block.description, "RC low-pass");
  ASSERT_EQ(b.block.parameterCount, 2);
  EXPECT_STREQ(b.block.parameters[0].description, "series resistance");
  EXPECT_EQ(b.block.parameters[1].description, nullptr);
  ASSERT_NE(b.block.symbolDefinition, nullptr);
  EXPECT_STREQ(b.block.symbolDefinition->name, "XFILTER");
  EXPECT_EQ(b.block.symbolDefinition->pinCount, 0);  // kept without its pins
  ASSERT_NE(b.block.blockSymbol, nullptr);
  EXPECT_STREQ(b.block.blockSymbol->name, "FILTER_SYM");
  EXPECT_EQ(b.block.ioPinCount, 0);
  std::vector<int> kinds;
  for (PasteEntry* e = b.first; e != nullptr; e = e->next) kinds.push_back(e->kind);
  EXPECT_EQ(kinds, (std::vector<int>{1, 3, 4, 5, 2}));  // the picture entry carries nothing
  // The entries follow the kinds listed above: the first (kind 1) holds the part, the third (kind
  // 4) the label, the fourth (kind 5) the text.
  EXPECT_STREQ(b.first->part->reference, "R3");
  EXPECT_STREQ(b.first->next->next->label->name, "N1");
  EXPECT_STREQ(b.first->next->next->next->text->text, "inside");
  // Written again, the block loses the entry that carried nothing and the definition's two pins.
  const std::vector<std::uint8_t> again = Pack();
  // The 4 bytes are the kind word of the dropped picture entry.
  EXPECT_EQ(again.size(), seed.size() - 4 - 2 * CLIP_DEFINITION_PIN_SIZE);
  ASSERT_EQ(UnpackClipboardBlock(again.data(), again.size()), again.size());
  EXPECT_EQ(gPasteBuffer.entryCount, 5);
}

TEST_F(ClipboardTest, SizesOfSingleBlocks) {
  Open();
  Click(128, 64);  // a wire
  Command(228);
  EXPECT_EQ(ClipboardBlockSize(), 96u);
  EXPECT_EQ(OnClipboard().size(), 96u);
  FreePasteBuffer();
  gPasteBuffer.kind = PASTE_LABEL;
  EXPECT_EQ(ClipboardBlockSize(), 104u);
  gPasteBuffer.kind = PASTE_TEXT;
  InitTextObject(&gPasteBuffer.text);
  // The size grows with the text: empty it is 928, and the five characters of "hello" add ten
  // bytes to make 938.
  EXPECT_EQ(ClipboardBlockSize(), 928u);
  std::snprintf(gPasteBuffer.text.text, sizeof gPasteBuffer.text.text, "hello");
  EXPECT_EQ(ClipboardBlockSize(), 938u);
  // Kinds that are not put on the clipboard, and an empty group.
  for (int kind : {PASTE_JUNCTION, PASTE_GRAPHIC_SINGLE, PASTE_PICTURE_SINGLE, 0}) {
    gPasteBuffer.kind = kind;
    EXPECT_EQ(ClipboardBlockSize(), 0u);
  }
  std::uint8_t block[64] = {};
  // The loop ended on kind 0, so nothing is written although the array has room.
  EXPECT_EQ(PackClipboardBlock(block, sizeof block), 0u);
  gPasteBuffer.kind = 0;
  FreePasteBuffer();
}

TEST_F(ClipboardTest, LongTextsAreCutTo511Characters) {
  Open();
  PartRecord* r1 = PartNamed("R1");
  const std::string longText(600, 'x');
  // The part keeps a bare pointer, so it gets a copy of its own instead of longText's memory.
  r1->syntax = DuplicateString(longText.c_str());
  r1->modelLink = FindOrAddFileLink("lib/models.lib", FILE_LINK_LIBRARY, 2);
  Click(64, 64);
  Command(228);
  const std::vector<std::uint8_t> block = Pack();
  ASSERT_FALSE(block.empty());
  ASSERT_EQ(UnpackClipboardBlock(block.data(), block.size()), block.size());
  ASSERT_NE(gPasteBuffer.part.syntax, nullptr);
  // Of the 600 characters 511 are left and 89 are lost.
  EXPECT_EQ(std::string(gPasteBuffer.part.syntax), std::string(511, 'x'));
  // The link coming through intact shows that the cut text did not upset the rest of the block.
  ASSERT_NE(gPasteBuffer.link, nullptr);
  EXPECT_EQ(gPasteBuffer.link->kind, FILE_LINK_LIBRARY);
}

TEST_F(ClipboardTest, DamagedBlocksAreRefusedAndLeaveTheBufferEmpty) {
  const std::vector<std::uint8_t> group = Seed("subcircuit.bin");
  // Every block cut short of its end.
  for (size_t n = 0; n < group.size(); n += (n < 400 ? 1 : 7)) {
    // Lengths run from 0 to just below the full size, one by one up to 400 and then in steps of 7,
    // so the empty block is among them.
    std::vector<std::uint8_t> cut(group.begin(), group.begin() + static_cast<long>(n));
    EXPECT_EQ(UnpackClipboardBlock(cut.data(), cut.size()), 0u) << n;
    EXPECT_EQ(PasteBufferHasContent(), 0) << n;
  }
  auto patched = [&](size_t offset, std::int32_t value) {
    std::vector<std::uint8_t> b = group;
    // Copied bytewise, because the offset into the byte vector need not suit an int. The 24 in the
    // offsets below skips the header.
    std::memcpy(&b[offset], &value, 4);
    return b;
  };
  // A group of no entries; a description longer than 512; a parameter count beyond the block; a
  // negative count.
  for (const auto& b : {patched(4, 0), patched(24 + 296, 513), patched(24 + 96, 100000), patched(24 + 96, -1)}) {
    EXPECT_EQ(UnpackClipboardBlock(b.data(), b.size()), 0u);
    EXPECT_EQ(PasteBufferHasContent(), 0);
  }
  // A kind this editor never writes: taken without anything after the header.
  std::vector<std::uint8_t> odd = Seed("wire.bin");
  odd[0] = 7;
  // 24 is the length of the header. The result is not 0, so the block counts as read and not as
  // refused.
  EXPECT_EQ(UnpackClipboardBlock(odd.data(), odd.size()), 24u);
  FreePasteBuffer();
}

TEST_F(ClipboardTest, AShortSeededFuzzRunFindsNothing) {
  // A fixed start gives the same damage on each run. It must not be zero, since this xorshift
  // generator would then return zero forever.
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  int taken = 0;
  for (const char* name : {"wire.bin", "label.bin", "text.bin", "part.bin", "subcircuit.bin", "group.bin"}) {
    const std::vector<std::uint8_t> seed = Seed(name);
    for (int round = 0; round < 300; round++) {
      // Each round damages a fresh copy, so changes do not pile up from one round to the next.
      std::vector<std::uint8_t> b = seed;
      const int flips = 1 + static_cast<int>(next() % 4);
      for (int i = 0; i < flips; i++) {
        const size_t at = next() % b.size();
        switch (next() % 3) {
          case 0: b[at] = static_cast<std::uint8_t>(next()); break;
          case 1: b[at] ^= static_cast<std::uint8_t>(1u << (next() % 8)); break;
          // The new length is below the old one, so this only ever shortens the block, possibly to
          // nothing.
          default: b.resize(at); break;
        }
        // An empty block would make the next round of the loop take a remainder by zero.
        if (b.empty()) break;
      }
      const size_t read = UnpackClipboardBlock(b.data(), b.size());
      ASSERT_LE(read, b.size());
      if (read != 0) {
        taken++;
        std::vector<std::uint8_t> again(ClipboardBlockSize());
        // Size 0 is allowed, as some kinds are not put on the clipboard; otherwise the pack has to
        // fit the size it was promised.
        if (!again.empty()) {
          ASSERT_LE(PackClipboardBlock(again.data(), again.size()), again.size());
        }
      } else {
        ASSERT_EQ(PasteBufferHasContent(), 0);
      }
      FreePasteBuffer();
    }
  }
  // Without this the run would also pass if each damaged block were refused and the packing above
  // never tried.
  EXPECT_GT(taken, 0);
}

TEST_F(ClipboardTest, CopyAndPasteClipboardIntoAnotherDocument) {
  ASSERT_NE(gClipboardFormat, 0u);
  Open();
  Command(225);
  Command(228);
  EXPECT_TRUE(IsSchematicClipboardAvailable());
  const std::vector<std::uint8_t> block = OnClipboard();
  EXPECT_EQ(block.size(), ClipboardBlockSize());
  // A dot copied alone leaves the clipboard as it was.
  Click(112, 64);
  ASSERT_NE(gSelectedObjects.junction, nullptr);
  Command(228);
  // Buffer and clipboard differ from here on: the buffer holds the dot, the clipboard still the
  // earlier group.
  EXPECT_EQ(gPasteBuffer.kind, PASTE_JUNCTION);
  EXPECT_EQ(OnClipboard(), block);
  // Another document, with an empty paste buffer: Paste reads the clipboard.
  ASSERT_EQ(OpenSchematicFile((std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/schematic/core/tests/fixtures/schfile/empty.qvc").c_str(), 0), 1);
  Command(181);
  // The dot is still in the buffer; freed, it cannot be pasted in place of the clipboard's block.
  FreePasteBuffer();
  Command(229);
  // The paste now waits to be placed; the move and the click below set it down.
  ASSERT_EQ(gEditState, 20);
  Mouse(WM_MOUSEMOVE, 240, 240);
  Mouse(WM_LBUTTONDOWN, 240, 240);
  EXPECT_EQ(gPartList.count, 3);
  EXPECT_EQ(gBlockCount, 2);
  EXPECT_EQ(gWireList.count, 5);
  EXPECT_EQ(gLabelList.count, 2);
  EXPECT_EQ(gTextList.count, 2);
  EXPECT_EQ(gGraphicsList.count, 0);  // shapes travel as their kind word alone
}

TEST_F(ClipboardTest, ADamagedClipboardBlockIsRefusedWithAMessageAndChangesNothing) {
  Open();
  // Whole saved documents are compared, which also catches changes that no list count would show.
  const std::string before = Save("before.qvc");
  std::vector<std::uint8_t> damaged = Seed("subcircuit.bin");
  damaged.resize(damaged.size() - 10);
  PutOnClipboard(damaged);
  seen_.clear();
  Command(244);
  EXPECT_EQ(BoxesWith("Cannot retrieve clipboard paste data"), 1);
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(PasteBufferHasContent(), 0);
  EXPECT_EQ(Save("after.qvc"), before);
  // A busy clipboard says so too.
  plat::testkit::SetClipboardBusy(true);
  seen_.clear();
  Command(244);
  // Switched off before the check, so the flag does not stay on for later tests.
  plat::testkit::SetClipboardBusy(false);
  EXPECT_EQ(BoxesWith("Cannot retrieve clipboard paste data"), 1);
}

}  // namespace
