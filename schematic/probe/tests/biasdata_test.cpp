// The DC bias file reader on files laid out byte by byte from the format's table: a good file,
// damaged files (each with its report and empty tables) and a brief mutation run.
#include "probe/biasdata.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/documents.h"
#include "core/strings.h"
#include "platform/testkit.h"

namespace {

// Little-endian fields of the bias file.
struct Bytes {
  // A std::string keeps the NUL bytes that binary fields contain.
  std::string data;
  // The shift works on the unsigned value, low byte first: 300 is stored as 2C 01 00 00.
  Bytes& Int(std::int32_t v) {
    for (int i = 0; i < 4; i++) data += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  // Copies the bit pattern, since a cast to int would convert the value.
  Bytes& Float(float f) {
    std::int32_t bits;
    std::memcpy(&bits, &f, 4);
    return Int(bits);
  }
  // Writes exactly n bytes, cutting a longer text and padding a shorter one: OUT in 64 becomes
  // three letters and 61 blanks.
  Bytes& Field(const std::string& text, size_t n, char pad = ' ') {
    std::string f = text.substr(0, n);
    f.resize(n, pad);
    data += f;
    return *this;
  }
};

// The header takes 136 bytes: 116 for the version and texts, the name length at offset 116, then
// the four counts at 120, 124, 128 and 132. The mutation test relies on offset 120.
Bytes Header(int version, int nameLength, int nodes, int devices, int transistors, int powers) {
  Bytes b;
  b.Int(version).Field("BIAS", 24).Field("14-Dec-2026", 16).Field("12:00", 8).Field("amplifier", 64);
  b.Int(nameLength).Int(nodes).Int(devices).Int(transistors).Int(powers);
  return b;
}

// Two nodes, a resistor and a source, one BJT and two power entries.
std::string GoodFile() {
  // The counts must match the records below. Records take 68 bytes for a node, 76 for a device, 88
  // for a transistor and 72 for a power entry, so the file has 656 bytes.
  Bytes b = Header(300, 64, 2, 2, 1, 2);
  b.Field("OUT", 64).Float(6.125f);
  b.Field("base", 64, '\0').Float(0.6875f);
  b.Field("R1", 64).Float(1.5e-3f).Int(0).Float(3.0f);
  b.Field("VCC", 64).Float(-2.25e-3f).Int(1).Float(12.0f);
  b.Field("Q1", 64).Float(2.0e-3f).Float(1.25e-5f).Float(-2.0125e-3f).Int(0).Float(5.5f).Float(0.65f);
  b.Field("Q1", 64).Float(1.1e-2f).Int(0);
  b.Field("R1", 64).Float(4.5e-3f).Int(1);
  return b.data;
}

// Gives each test its own folder and fresh bias tables. Message boxes are answered with IDOK and
// their texts kept, so tests can check what was reported.
class BiasDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/biasdataXXXXXX";
    folder_ = mkdtemp(folder);
    path_ = folder_ + "/amp.OPB";
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "box") return std::nullopt;
      boxes_.push_back(r.text);
      return "IDOK";
    });
    InitBiasData();
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it is removed before the fixture goes away.
    plat::testkit::SetHook({});
    FreeBiasData();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);  // whatever a test renamed its file to
  }
  // Replaces the whole file; binary mode keeps the bytes as laid out.
  void Write(const std::string& data) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  static int Entries() {
    return gBiasData.nodes.count + gBiasData.devices.count + gBiasData.transistors.count + gBiasData.powers.count;
  }
  std::string folder_, path_;
  std::vector<std::string> boxes_;
};

TEST_F(BiasDataTest, ReadsEveryTableWithTrimmedNamesAndLooksUpWithoutCase) {
  Write(GoodFile());
  ASSERT_EQ(LoadBiasFileFrom(path_.c_str()), 1);
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(gBiasData.nodes.count, 2);
  EXPECT_STREQ(gBiasData.nodes.entries[0].name, "OUT");
  EXPECT_STREQ(gBiasData.nodes.entries[1].name, "base");  // NUL-padded
  ASSERT_NE(FindBiasNode("out"), nullptr);
  EXPECT_FLOAT_EQ(FindBiasNode("BASE")->voltage, 0.6875f);
  const BiasDeviceEntry* v = FindBiasDevice("vcc");
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v->current, -2.25e-3f);
  EXPECT_FLOAT_EQ(v->voltage, 12.0f);
  EXPECT_EQ(v->flag, 1);
  const BiasTransistorEntry* q = FindBiasTransistor("Q1");
  ASSERT_NE(q, nullptr);
  EXPECT_FLOAT_EQ(q->current[1], 1.25e-5f);
  EXPECT_FLOAT_EQ(q->voltage1, 5.5f);
  EXPECT_FLOAT_EQ(q->voltage2, 0.65f);
  EXPECT_FLOAT_EQ(FindBiasPower("r1")->power, 4.5e-3f);
  EXPECT_EQ(FindBiasPower("R1")->flag, 1);
  // R1 is a device and a power entry but no node, so each lookup must stay within its own table.
  EXPECT_EQ(FindBiasNode("R1"), nullptr);
}

TEST_F(BiasDataTest, DamagedFilesAreReportedAndLeaveEveryTableEmpty) {
  const std::string good = GoodFile();
  struct Case {
    const char* what;
    std::string data;
  };
  // Names may be padded with blanks or NULs, so an empty name is tried in both forms.
  Bytes blankName = Header(300, 64, 1, 0, 0, 0);
  blankName.Field("", 64).Float(1.0f);
  Bytes nulName = Header(300, 64, 1, 0, 0, 0);
  nulName.Field("", 64, '\0').Float(1.0f);
  // Cutting 10 bytes leaves 646, which ends 62 bytes into the last 72-byte power record. The
  // 60-byte file stops within the 136-byte header.
  const Case cases[] = {
      {"ends inside the power records", good.substr(0, good.size() - 10)},
      {"ends inside the header", good.substr(0, 60)},
      {"all counts 0", Header(300, 64, 0, 0, 0, 0).data},
      {"name length 63", Header(300, 63, 1, 0, 0, 0).Field("N1", 64).Float(1.0f).data},
      {"a negative count", Header(300, 64, 2, -1, 0, 0).Field("A", 64).Float(1).Field("B", 64).Float(2).data},
      {"counts beyond the file", Header(300, 64, 1, 0, 0, 0x7FFFFFFF).Field("A", 64).Float(1).data},
      {"counts summing to 0 by overflow", Header(300, 64, 0x7FFFFFFF, 1, 0, 0).data},
      {"a blank name", blankName.data},
      {"a name of NULs", nulName.data},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A good load first fills the tables, so finding them empty afterwards proves that the failed
    // load cleared them.
    Write(good);
    ASSERT_EQ(LoadBiasFileFrom(path_.c_str()), 1);
    boxes_.clear();
    Write(c.data);
    EXPECT_EQ(LoadBiasFileFrom(path_.c_str()), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Error reading bias data file " + path_);
    EXPECT_EQ(Entries(), 0);
    // Capacity 0 shows that the storage was given up as well, unlike a smaller good file, which
    // keeps it.
    EXPECT_EQ(gBiasData.nodes.capacity + gBiasData.devices.capacity + gBiasData.powers.capacity, 0);
  }
}

TEST_F(BiasDataTest, OutdatedVersionIsReportedAndKeepsTheTables) {
  Write(GoodFile());
  ASSERT_EQ(LoadBiasFileFrom(path_.c_str()), 1);
  std::string old = GoodFile();
  // 299 is 0x012B, so the two low bytes become 2B and 01; the upper two are already 0.
  old[0] = static_cast<char>(299 & 0xFF);
  old[1] = static_cast<char>(299 >> 8);
  Write(old);
  EXPECT_EQ(LoadBiasFileFrom(path_.c_str()), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Outdated format DC bias data file\n\nPlease rerun simulation");
  // An outdated file is refused without touching the tables, so the nodes of the earlier load
  // remain.
  EXPECT_EQ(gBiasData.nodes.count, 2);
}

TEST_F(BiasDataTest, MissingFileIsSilentAndSmallerFilesReuseTheTables) {
  EXPECT_EQ(LoadBiasFileFrom((folder_ + "/none.OPB").c_str()), 0);
  EXPECT_TRUE(boxes_.empty());
  Write(GoodFile());
  ASSERT_EQ(LoadBiasFileFrom(path_.c_str()), 1);
  const BiasNodeEntry* before = gBiasData.nodes.entries;
  Write(Header(300, 64, 1, 0, 0, 0).Field("N1", 64).Float(2.5f).data);
  ASSERT_EQ(LoadBiasFileFrom(path_.c_str()), 1);
  // The same address and a capacity still at 2 show that the one-node file was read into the
  // existing storage.
  EXPECT_EQ(gBiasData.nodes.entries, before);
  EXPECT_EQ(gBiasData.nodes.capacity, 2);
  EXPECT_EQ(gBiasData.nodes.count, 1);
  EXPECT_EQ(gBiasData.devices.count, 0);
  // R1 came from the earlier file; with the count at 0 the lookup must not reach its old entry.
  EXPECT_EQ(FindBiasDevice("R1"), nullptr);
}

TEST_F(BiasDataTest, TheCircuitsFileIsTheNetlistsNameWithOpbAndIsDeleted) {
  CopyText(gCompanionNames.netlist, (folder_ + "/amp.CIR").c_str(), sizeof gCompanionNames.netlist);
  char path[600];
  GetBiasFilePath(path, sizeof path);
  EXPECT_EQ(std::string(path), path_);
  Write(GoodFile());
  EXPECT_EQ(LoadBiasFile(), 1);
  DeleteBiasDataFile();
  EXPECT_NE(access(path_.c_str(), F_OK), 0);
  // Without a netlist name the load returns 0 and shows no message. This also resets the global
  // for later tests.
  gCompanionNames.netlist[0] = '\0';
  EXPECT_EQ(LoadBiasFile(), 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(BiasDataTest, ABiasFileNamedInAnotherCaseIsFound) {
  CopyText(gCompanionNames.netlist, (folder_ + "/amp.cir").c_str(), sizeof gCompanionNames.netlist);
  // The simulator wrote amp.OPB for amp.cir; the name asked for is amp.OPB too, but written
  // by another engine it may be amp.opb.
  const std::string lower = folder_ + "/amp.opb";
  Write(GoodFile());
  // After the rename only the lower-case name exists, so on a case-sensitive file system the path
  // must come from a search that ignores case.
  std::rename(path_.c_str(), lower.c_str());
  char path[600];
  GetBiasFilePath(path, sizeof path);
  EXPECT_EQ(std::string(path), lower);
  EXPECT_EQ(LoadBiasFile(), 1);
  EXPECT_TRUE(boxes_.empty());
}

// Random byte changes, cuts and count edits of a good file: every load ends with 1 and filled
// tables or 0 and a report; never a crash (run under the sanitizers).
TEST_F(BiasDataTest, MutatedFilesNeverCrash) {
  const std::string good = GoodFile();
  // The fixed seed repeats the same edits on every run, so a failing round can be reproduced.
  std::mt19937 random(19);
  for (int round = 0; round < 1500; round++) {
    std::string data = good;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; e++) {
      const size_t at = random() % data.size();
      switch (random() % 3) {
        case 0: data[at] = static_cast<char>(random()); break;
        case 1: data.resize(at); break;
        default: data[120 + (random() % 16)] = static_cast<char>(random()); break;  // the counts
      }
      // A cut at position 0 empties the data, and a further edit would then take a remainder by
      // zero.
      if (data.empty()) break;
    }
    Write(data);
    boxes_.clear();
    const int result = LoadBiasFileFrom(path_.c_str());
    if (result == 1) {
      // A file whose counts are all 0 is refused, so a successful load must have produced at least
      // one entry.
      EXPECT_GT(Entries(), 0);
    } else {
      // Damage and an outdated version show different texts, but either must raise exactly one
      // box.
      EXPECT_EQ(boxes_.size(), 1u);
    }
  }
}

}  // namespace
