// The model-file cipher: key file checks, fitness of sources, the encrypted format read from
// files built by hand, round trips, limits and the files left behind.
#include "parts/modelcipher.h"

#include <gtest/gtest.h>

#include <random>

#include "testsupport.h"

namespace {

using namespace testsupport;

// A small cipher of the tests' own: 24-byte first key block, 200-byte key file.
ModelCipherParams TestParams() {
  // Several tests hard-code sizes that follow from these values. The 200 bytes of the key file are
  // marker 4, first block 24, marker 4, second block 164, marker 4, so the middle marker lies at
  // 28 and the end marker at 196.
  ModelCipherParams p;
  p.checkConstant = 0xC0DE1234u;
  p.keyBlockLength = 24;
  p.nominalSize = 200;
  p.sizeTolerance = 0;
  // The folding has to leave 'A' at 65 (65 % 127 = 65), because the files written by hand below
  // use 65 as the mask for every character. Other values here would make their data pairs decode
  // to different text.
  p.foldModulus = 127;
  p.foldLow = 32;
  p.foldRaise = 32;
  // Sixteen letters stand for the values 0 to 15, from G = 0 to V = 15. None of them is a hex
  // digit, so the first character of a length pair alone tells a plain length ("02") from a
  // continued one ("G2").
  std::snprintf(p.alphabet, sizeof p.alphabet, "%s", "GHIJKLMNOPQRSTUV");
  // The offset in a file's header must lie in this range. The upper end stays below the block
  // length of 24, so the key stream starts inside the first key block.
  p.offsetMin = 4;
  p.offsetMax = 20;
  std::snprintf(p.keyFileName, sizeof p.keyFileName, "%s", "TEST.KEY");
  return p;
}

// The bytes go out lowest first, whatever the byte order of the machine: 0xC0DE1234 becomes 34 12
// DE C0. In the header of an encrypted file the same constant is written as the hex text C0DE1234,
// highest digit first.
std::string Marker(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                     static_cast<char>((v >> 24) & 0xFF)};
}

// Gives each test its own folder with its own key file and swaps the global cipher parameters for
// the small test set. The usual order in a test is to write a key, call Init, then make one
// encrypt or decrypt call. A test that needs other parameters changes gCipherParams before it
// writes the key, since the helpers take the marker from there.
class CipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCipherParams = TestParams();
    // The closing slash matters: file names are appended to this string directly, and it is passed
    // as the key folder in the same form.
    folder_ = dir_.path.string() + "/";
  }
  void TearDown() override {
    // The open key, the line list and the parameters are global state that outlives the fixture,
    // so all three are reset here. Otherwise a later test would start with this test's key or
    // lines.
    CloseModelCipher();
    ClearCipherOutputLines();
    gCipherParams = ModelCipherParams();
  }
  // The key file: markers around key blocks whose bytes are all `fill`, or given data.
  void WriteKey(const std::string& data) { WriteFile(folder_ + "TEST.KEY", data); }
  void WriteUniformKey(char fill, long size = 200) {
    std::string key = Marker(gCipherParams.checkConstant) + std::string(24, fill) + Marker(gCipherParams.checkConstant);
    // After the first statement the key holds 4 + 24 + 4 = 32 bytes, so a size of 200 needs 200 -
    // 4 - 32 = 164 fill bytes before the last marker. A size below 36 would make the count
    // negative and the cast turn it into a huge length.
    key += std::string(static_cast<size_t>(size - 4 - static_cast<long>(key.size())), fill) + Marker(gCipherParams.checkConstant);
    WriteKey(key);
  }
  void WriteRandomKey(long size, unsigned seed) {
    // The nominal size must be set before the key is made and checked, as the tolerance is 0. The
    // raw data is 12 bytes shorter because the three 4-byte markers are added to it. The fixed
    // seed gives the same key on every run.
    gCipherParams.nominalSize = size;
    std::mt19937 random(seed);
    std::string data;
    for (long i = 0; i < size - 12; ++i) data += static_cast<char>(random() & 0xFF);
    WriteFile(folder_ + "TEST.KEY.DAT", data);
    // A failed ASSERT in a helper leaves only the helper, so the calling test would go on and fail
    // at its next Init.
    ASSERT_EQ(MakeModelKeyFile(folder_.c_str(), 0), 1);
  }
  // The second argument 1 turns the message boxes on. Tests of silent mode call InitModelCipher
  // with 0 themselves.
  int Init() { return InitModelCipher(folder_.c_str(), 1); }

  TempDir dir_;
  std::string folder_;
  Boxes boxes_;
};

TEST_F(CipherTest, EachDamageOfTheKeyFileHasItsOwnCode) {
  const std::uint32_t c = gCipherParams.checkConstant;
  const std::string good = Marker(c) + std::string(24, 'k') + Marker(c) + std::string(200 - 36, 'k') + Marker(c);
  struct Case { const char* what; std::string data; long tolerance; int code; };
  // The tolerance lets the shortened files past the size check so that the later checks are
  // reached. With 26 bytes the difference is 174 of 200 allowed, and the first block ends early
  // (106). With 190 the second block is 6 bytes short (108). With 198 the block is complete but
  // only 2 of 4 marker bytes follow, which counts as a wrong marker (109).
  const Case cases[] = {
      {"wrong size", good + "x", 0, 102},
      {"start marker", "XXXX" + good.substr(4), 0, 105},
      {"middle marker", good.substr(0, 28) + "XXXX" + good.substr(32), 0, 107},
      {"end marker", good.substr(0, 196) + "XXXX", 0, 109},
      {"cut before the middle marker", good.substr(0, 26), 200, 106},
      {"cut before the end marker", good.substr(0, 190), 20, 108},
      {"end marker cut short", good.substr(0, 198), 20, 109},
  };
  for (const Case& k : cases) {
    gCipherParams.sizeTolerance = k.tolerance;
    WriteKey(k.data);
    boxes_.texts.clear();
    EXPECT_EQ(Init(), k.code) << k.what;
    ASSERT_EQ(boxes_.texts.size(), 1u) << k.what;
    EXPECT_EQ(boxes_.texts[0], "ERROR: encrypt/decrypt function intialization error code=" + std::to_string(k.code) +
                                   "\nContact Tervik Development support");
  }
  fs::remove(folder_ + "TEST.KEY");
  EXPECT_EQ(Init(), 101);
  // A directory under the key file's name exists but cannot be read as a file. The size reported
  // for a directory depends on the file system, so the huge tolerance keeps the size check from
  // answering first with 102.
  fs::create_directory(folder_ + "TEST.KEY");
  gCipherParams.sizeTolerance = 1 << 30;
  EXPECT_EQ(Init(), 103);
  fs::remove(folder_ + "TEST.KEY");
  gCipherParams.sizeTolerance = 0;
  WriteKey(good);
  EXPECT_EQ(Init(), 0);
  // The initialisation errors are shown even in silent mode.
  WriteKey(good + "x");
  boxes_.texts.clear();
  EXPECT_EQ(InitModelCipher(folder_.c_str(), 0), 102);
  EXPECT_EQ(boxes_.texts.size(), 1u);
}

// An encrypted file written by hand from the format's rules: every key byte is 'A' (65), whose
// mask is 65 % 127 = 65; "AB" enciphers to 0x00 0x03, written "G0" "G3" with alphabet letter 0 = G.
TEST_F(CipherTest, AFileBuiltByHandDecrypts) {
  WriteUniformKey('A');
  // The header is 24 characters. Its last eight are the offset, here 8, which leaves 16 bytes of
  // the 24-byte key block. The three lines that hold characters need only 2 + 3 + 1 = 6 of them.
  std::string header = "0064C0DE1234" "1F3A" "00000008";
  // The line break between two records must be skipped, and "ZX" ends the data: the digits after
  // it must not show up in the output. The comment line ahead of .ENCRYPTED is passed over as
  // well.
  std::string text = "* Orvantis encrypted model file\r\n.ENCRYPTED\r\n" + header + "02G0G3" + "00" +
                     "03" "J1G0J0" "\r\n" "01G2ZX0102030405\r\n.ENDENCRYPTED\r\n\r\n";
  // "03": 'p' ^ 65 = 0x31 -> "J1" (letter 3), 'A' ^ 65 = 0 -> "G0", 'q' ^ 65 = 0x30 -> "J0";
  // "01": 'C' ^ 65 = 2 -> "G2".
  WriteFile(folder_ + "hand.lib", text);
  ASSERT_EQ(Init(), 0);
  char error[200] = "";
  ASSERT_EQ(DecryptModelFile(0, (folder_ + "hand.lib").c_str(), (folder_ + "out.lib").c_str(), error, sizeof error), 1);
  EXPECT_EQ(ReadFile(folder_ + "out.lib"), "AB\n\npAq\nC\n");
  EXPECT_TRUE(boxes_.Saw("Decrypted model written to:\n" + folder_ + "out.lib"));

  // An encrypt or decrypt call uses up the initialisation, so every further call needs a new Init.
  // Mode 1 puts the text into the line list instead of a file and takes no output name.
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(DecryptModelFile(1, (folder_ + "hand.lib").c_str(), nullptr, error, sizeof error), 1);
  std::vector<std::string> lines;
  char line[300];
  while (GetNextCipherOutputLine(line, sizeof line) == 1) lines.push_back(line);
  // Unlike the output file, the list keeps the two frame lines around the text. The reader returns
  // 1 for a line, -1 when it is past the last line and 0 when there is no list.
  EXPECT_EQ(lines, (std::vector<std::string>{".ENCRYPTED", "AB", "", "pAq", "C", ".ENDENCRYPTED"}));
  EXPECT_EQ(GetNextCipherOutputLine(line, sizeof line), -1);
  EXPECT_EQ(StepBackCipherOutputLine(), 1);
  EXPECT_EQ(GetNextCipherOutputLine(line, sizeof line), 1);
  EXPECT_STREQ(line, ".ENDENCRYPTED");
  EXPECT_EQ(RewindCipherOutputLines(), 1);
  EXPECT_EQ(GetNextCipherOutputLine(line, sizeof line), 1);
  EXPECT_STREQ(line, ".ENCRYPTED");
  ClearCipherOutputLines();
  EXPECT_EQ(GetNextCipherOutputLine(line, sizeof line), 0);
}

TEST_F(CipherTest, ASimulatorGetsAPrivateClearCopy) {
  WriteRandomKey(2000, 5);
  WriteFile(folder_ + "m.lib", ".MODEL D1 D(IS=1n)\n");
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(EncryptModelFile(0, (folder_ + "m.lib").c_str(), (folder_ + "m.qv.lib").c_str()), 1);
  fs::create_directory(folder_ + "run");
  ASSERT_EQ(InitModelCipher(folder_.c_str(), 0), 0);
  char path[512], error[256] = "";
  ASSERT_EQ(DecryptModelFileToPrivateCopy((folder_ + "m.qv.lib").c_str(), (folder_ + "run").c_str(), path, sizeof path,
                                          error, sizeof error), 1) << error;
  EXPECT_EQ(ReadFile(path), ".MODEL D1 D(IS=1n)\n");
  // Only the owner may read or write the clear copy. Masking with perms::all compares the nine
  // access bits and leaves out special bits such as set-group-ID.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A file that is not encrypted leaves nothing behind.
  ASSERT_EQ(InitModelCipher(folder_.c_str(), 0), 0);
  EXPECT_EQ(DecryptModelFileToPrivateCopy((folder_ + "m.lib").c_str(), (folder_ + "run").c_str(), path, sizeof path,
                                          error, sizeof error), 0);
  EXPECT_STREQ(error, "This is not an encrypted model file");
  size_t files = 0;
  for (auto it = fs::directory_iterator(folder_ + "run"); it != fs::directory_iterator(); ++it) ++files;
  // The one file is the copy made by the successful call above, so the refused call added none.
  EXPECT_EQ(files, 1u);
}

TEST_F(CipherTest, DamagedHeadersAreRefusedWithTheirMessages) {
  WriteUniformKey('A');
  struct Case { std::string header; const char* message; };
  // Each header breaks one rule: a lone data character instead of a pair, 0065 for 0064, a check
  // constant off by one, and an offset of 0x18 = 24 where 20 is the highest allowed. The last one
  // has a sound header and fails only in its data, so just the general failure message is
  // expected.
  const Case cases[] = {
      {"0064C0DE12341F3A00000008G", "Invalid encrypted model file:"},
      {"0065C0DE12341F3A0000000802G0G3ZX", "Invalid format encrypted model file:"},
      {"0064C0DE12351F3A0000000802G0G3ZX", "Invalid check encrypted model file:"},
      {"0064C0DE12341F3A0000001802G0G3ZX", "Invalid coding encrypted model file:"},
      {"0064C0DE12341F3A0000000802X0G3ZX", nullptr},  // 'X' is neither a hex digit nor a letter of the alphabet
  };
  for (const Case& k : cases) {
    WriteFile(folder_ + "bad.lib", ".ENCRYPTED\n" + k.header + "\n.ENDENCRYPTED\n");
    ASSERT_EQ(Init(), 0);
    boxes_.texts.clear();
    char error[300] = "";
    EXPECT_EQ(DecryptModelFile(0, (folder_ + "bad.lib").c_str(), (folder_ + "out.lib").c_str(), error, sizeof error), 0)
        << k.header;
    if (k.message) {
      EXPECT_TRUE(boxes_.Saw(k.message)) << k.header;
    }
    EXPECT_TRUE(boxes_.Saw("Open encrypted model file failed")) << k.header;
    EXPECT_EQ(std::string(error), "Failed open encrypted model file: " + folder_ + "bad.lib");
    EXPECT_FALSE(fs::exists(folder_ + "out.lib")) << "no partly decrypted text is left";
  }
  WriteFile(folder_ + "plain.lib", ".MODEL D1 D\n");
  ASSERT_EQ(Init(), 0);
  char error[300] = "";
  EXPECT_EQ(DecryptModelFile(1, (folder_ + "plain.lib").c_str(), nullptr, error, sizeof error), 0);
  EXPECT_STREQ(error, "This is not an encrypted model file");
  // The refused call above already ended the session, so the same call without a new Init reports
  // code 301 instead of looking at the file again.
  EXPECT_EQ(DecryptModelFile(1, (folder_ + "plain.lib").c_str(), nullptr, error, sizeof error), 0);
  EXPECT_EQ(std::string(error), "decrypt function initialization error code=301 - contact Tervik Development support");
}

// Random printable lines up to the longest the format holds give back the text exactly, with
// leading blanks and empty lines kept and trailing blanks removed.
TEST_F(CipherTest, EncryptingAndDecryptingGivesBackTheText) {
  // Six rounds with one key file must each have enough key bytes. The largest source is 13
  // characters of .MODEL line and 120 lines of 255, together 30613, well below 200000.
  WriteRandomKey(200000, 7);
  gCipherParams.offsetMax = 20;
  std::mt19937 random(11);
  for (int round = 0; round < 6; ++round) {
    std::string source, expected;
    int lines = 1 + static_cast<int>(random() % 120);
    for (int i = 0; i < lines; ++i) {
      // A quarter of the lines get exactly 255 characters, the most one record can hold, so that
      // this edge is met in practically every run. The next statement then empties about one line
      // in nine.
      int length = static_cast<int>(random() % 4 == 0 ? 255 : random() % 256);
      if (random() % 9 == 0) length = 0;
      std::string line;
      for (int j = 0; j < length; ++j) line += static_cast<char>(' ' + random() % 95);
      // The source mixes CR LF and LF at random, while the expected text has LF throughout: the
      // kind of line end is not kept. A line of blanks alone is expected back as an empty line.
      source += line + (random() % 2 ? "\r\n" : "\n");
      while (!line.empty() && line.back() == ' ') line.pop_back();
      expected += line + "\n";
    }
    WriteFile(folder_ + "src.lib", ".MODEL Q1 NPN\n" + source);
    expected = ".MODEL Q1 NPN\n" + expected;
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(EncryptModelFile(0, (folder_ + "src.lib").c_str(), (folder_ + "enc.lib").c_str()), 1) << round;
    std::string encrypted = ReadFile(folder_ + "enc.lib");
    // The name cannot turn up by chance. Data pairs are a letter from G to V followed by a hex
    // digit, so 'M' and 'O' can never stand side by side in them.
    EXPECT_EQ(encrypted.find("MODEL"), std::string::npos);
    EXPECT_EQ(IsEncryptedModelFile((folder_ + "enc.lib").c_str()), 1);
    ASSERT_EQ(Init(), 0);
    char error[300] = "";
    ASSERT_EQ(DecryptModelFile(0, (folder_ + "enc.lib").c_str(), (folder_ + "dec.lib").c_str(), error, sizeof error), 1)
        << error;
    EXPECT_EQ(ReadFile(folder_ + "dec.lib"), expected) << round;
  }
  EXPECT_TRUE(boxes_.Saw("Encrypted model ["));
}

TEST_F(CipherTest, TheWrittenFormatKeepsItsLinesAndColumns) {
  WriteRandomKey(4000, 3);
  WriteFile(folder_ + "src.mod", ".SUBCKT X1 1 2\n\n" + std::string(255, 'r') + "\n" + std::string(300, 's') + "\n");
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(EncryptModelFile(0, (folder_ + "src.mod").c_str(), (folder_ + "enc.mod").c_str()), 1);
  std::string text = ReadFile(folder_ + "enc.mod");
  std::vector<std::string> lines;
  // Cuts the file at each CR LF. The file ends with .ENDENCRYPTED and two line ends, so the last
  // entry is empty, the one before it is the end line, and the last data line is third from the
  // end.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "* Orvantis encrypted model file");
  EXPECT_EQ(lines[1], ".ENCRYPTED");
  EXPECT_EQ(lines[2].substr(0, 12), "0064C0DE1234");
  int offset = std::stoi(lines[2].substr(16, 8), nullptr, 16);
  EXPECT_TRUE(offset >= 4 && offset <= 20 && offset % 2 == 0) << offset;
  // Header (24, counted as 20) + the length pair and 14 pairs of ".SUBCKT X1 1 2" + "00" + the
  // length pair "FF" and 37 pairs make 54 pairs, 132 characters: the break follows the pair that
  // took the count past 127.
  EXPECT_EQ(lines[2].size(), 132u);
  EXPECT_EQ(lines[2].substr(24, 2), "0E");
  EXPECT_EQ(lines[2].substr(54, 4), "00FF");
  for (size_t i = 58; i < lines[2].size(); i += 2) {
    EXPECT_NE(std::string("GHIJKLMNOPQRSTUV").find(lines[2][i]), std::string::npos) << i;
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(lines[2][i + 1])));
  }
  EXPECT_EQ(lines[lines.size() - 2], ".ENDENCRYPTED");
  EXPECT_EQ(lines.back(), "");
  const std::string& last = lines[lines.size() - 3];
  ASSERT_NE(last.find("ZX"), std::string::npos);
  // The last data line is filled up after "ZX" to at least 128 characters, so its length does not
  // show where the data ends.
  EXPECT_GE(last.size(), 128u);
  // Covers only the data lines between the first, which also carries the header, and the last,
  // which was checked above.
  for (size_t i = 3; i + 3 < lines.size(); ++i) EXPECT_LE(lines[i].size(), 130u);
  // The 300-character line is two records: 255 characters whose length pair "FF" has its first
  // digit through the alphabet ("VF": the line goes on), then 45 ("2D").
  std::string data;
  for (size_t i = 2; i + 2 < lines.size(); ++i) data += lines[i];
  const size_t continued = 24 + 2 + 14 * 2 + 2 + 2 + 255 * 2;
  // substr throws when it starts past the end, so the size is made certain first. The "2D" pair
  // lies at 568 + 2 + 510 = 1080 and "ZX" at 1080 + 2 + 90 = 1172.
  ASSERT_GT(data.size(), continued + 2 + 255 * 2 + 2 + 45 * 2 + 2);
  EXPECT_EQ(data.substr(continued, 2), "VF");
  EXPECT_EQ(data.substr(continued + 2 + 255 * 2, 2), "2D");
  EXPECT_EQ(data.substr(continued + 2 + 255 * 2 + 2 + 45 * 2, 2), "ZX");
  ASSERT_EQ(Init(), 0);
  char error[300];
  ASSERT_EQ(DecryptModelFile(1, (folder_ + "enc.mod").c_str(), nullptr, error, sizeof error), 1);
  char line[400];
  std::vector<std::string> out;
  while (GetNextCipherOutputLine(line, sizeof line) == 1) out.push_back(line);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[2], "");
  EXPECT_EQ(out[3], std::string(255, 'r'));
  EXPECT_EQ(out[4], std::string(300, 's'));
}

// A model line longer than a record (255 characters) keeps its length through encryption and
// decryption, into a file and into the line list: a real 406-character .MODEL line, lines just
// past one and two records, and trailing blanks that lie past the first record.
TEST_F(CipherTest, LinesLongerThanARecordComeBackWhole) {
  WriteRandomKey(20000, 13);
  const std::string model =
      ".MODEL Q2N2222A NPN (IS=14.34F XTI=3 EG=1.11 VAF=74.03 BF=255.9 NE=1.307 ISE=14.34F IKF=.2847 XTB=1.5 "
      "BR=6.092 NC=2 ISC=0 IKR=0 RC=1 CJC=7.306P MJC=.3416 VJC=.75 FC=.5 CJE=22.01P MJE=.377 VJE=.75 TR=46.91N "
      "TF=411.1P ITF=.6 VTF=1.7 XTF=3 RB=10 RBM=10 IRB=1 RE=.1 KF=0 AF=1 NF=1 NR=1 ISS=0 NS=1 QCO=0 RCO=0 VO=10 "
      "GAMMA=1E-11 TNOM=27 MJS=0 VJS=.75 CJS=0 XCJC=1 PTF=0 TRB1=0 TRB2=0 TRE1=0 TRE2=0 TRC1=0 TRC2=0)";
  ASSERT_EQ(model.size(), 406u);
  // 510 characters are exactly two records of 255 with nothing left over, and the next line has
  // 512, which leaves 2 for a third. These are the lengths at which a wrong split or join would
  // show.
  const std::string twoRecords = "*" + std::string(509, 'w');
  const std::string pastTwo = "+" + std::string(511, 'x');
  // These 302 characters get 40 blanks in the file, 342 in all. The blanks begin behind the 255th
  // character, so trimming has to look at the whole line and not only at its first record.
  const std::string blanks = "* " + std::string(300, 'y');
  WriteFile(folder_ + "long.lib", "* a vendor's model\r\n" + model + "\r\n" + twoRecords + "\n" + pastTwo + "\n" + blanks +
                                      std::string(40, ' ') + "\r\n\n.END\n");
  const std::vector<std::string> expected = {"* a vendor's model", model, twoRecords, pastTwo, blanks, "", ".END"};
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(EncryptModelFile(0, (folder_ + "long.lib").c_str(), (folder_ + "long.qv.lib").c_str()), 1);
  EXPECT_TRUE(boxes_.Saw("Encrypted model [7 lines]"));
  EXPECT_EQ(ReadFile(folder_ + "long.qv.lib").find("Q2N2222A"), std::string::npos);

  ASSERT_EQ(Init(), 0);
  char error[300] = "";
  ASSERT_EQ(DecryptModelFile(0, (folder_ + "long.qv.lib").c_str(), (folder_ + "clear.lib").c_str(), error, sizeof error), 1)
      << error;
  std::string joined;
  for (const std::string& l : expected) joined += l + "\n";
  EXPECT_EQ(ReadFile(folder_ + "clear.lib"), joined);

  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(DecryptModelFile(1, (folder_ + "long.qv.lib").c_str(), nullptr, error, sizeof error), 1) << error;
  std::vector<std::string> listed;
  // The buffer must hold the longest line, 512 characters and the terminating zero.
  char line[1024];
  while (GetNextCipherOutputLine(line, sizeof line) == 1) listed.push_back(line);
  std::vector<std::string> framed = expected;
  framed.insert(framed.begin(), ".ENCRYPTED");
  framed.push_back(".ENDENCRYPTED");
  EXPECT_EQ(listed, framed);
}

// Continued records written by hand, with a key of 'A's (mask 65): "G2" is the length 2 with its
// first digit through the alphabet, so "pA" goes on in the next record "qC" (plain length "02"); a
// continued record of no characters adds none, and one cut short by "ZX" ends the data with what
// was read. A file of the earlier encryptor, which wrote a 300-character line as plain records of
// 255 and 45, still gives them as two lines.
TEST_F(CipherTest, ContinuedRecordsBuiltByHandJoin) {
  // A first key block long enough for 300 characters from offset 8, all of it 'A'.
  gCipherParams.keyBlockLength = 400;
  // 4 + 400 + 4 + 8 + 4 = 420, the exact size of the key written below. From offset 8 the first
  // block still has 392 bytes, more than the 300 that the last part of this test uses.
  gCipherParams.nominalSize = 420;
  const std::string marker = Marker(gCipherParams.checkConstant);
  WriteKey(marker + std::string(400, 'A') + marker + std::string(8, 'A') + marker);
  const std::string header = "0064C0DE1234" "1F3A" "00000008";
  struct Case {
    std::string data;
    std::vector<std::string> lines;
  };
  // In the second case "G2" brings "pA", "G0" adds nothing and "G1" adds 'q'. The plain "00" then
  // closes the line without adding a character, and the next "00" is a line of its own. The last
  // "G1" is still open when "ZX" ends the data, so "C" is kept as a line. "G0" is a length or an
  // enciphered 'A' depending only on its position.
  const Case cases[] = {
      {"G2J1G0" "02J0G2" "01G0" "ZX01", {"pAqC", "A"}},
      {"G2J1G0" "G0" "G1J0" "00" "00" "G1G2" "ZX", {"pAq", "", "C"}},
      {"01G0" "G3J1G0J0" "ZX", {"A", "pAq"}},
  };
  for (const Case& k : cases) {
    WriteFile(folder_ + "hand.lib", ".ENCRYPTED\r\n" + header + k.data + "\r\n.ENDENCRYPTED\r\n\r\n");
    ASSERT_EQ(Init(), 0);
    char error[200] = "";
    ASSERT_EQ(DecryptModelFile(1, (folder_ + "hand.lib").c_str(), nullptr, error, sizeof error), 1) << k.data;
    std::vector<std::string> lines;
    char line[600];
    while (GetNextCipherOutputLine(line, sizeof line) == 1) lines.push_back(line);
    std::vector<std::string> expected = k.lines;
    expected.insert(expected.begin(), ".ENCRYPTED");
    expected.push_back(".ENDENCRYPTED");
    EXPECT_EQ(lines, expected) << k.data;
  }
  // Both lengths are plain, so each record ends its line. "G1" is 1 ^ 65 = 64, which is '@', so
  // the two lines can be told apart in the output.
  std::string old = "FF";
  for (int i = 0; i < 255; ++i) old += "G0";
  old += "2D";
  for (int i = 0; i < 45; ++i) old += "G1";
  std::string wrapped;
  // The data is 2 + 510 + 2 + 90 = 604 characters. Cutting at 128, an even number, never splits a
  // pair.
  for (size_t at = 0; at < old.size(); at += 128) wrapped += old.substr(at, 128) + "\r\n";
  WriteFile(folder_ + "old.lib", ".ENCRYPTED\r\n" + header + wrapped + "ZX\r\n.ENDENCRYPTED\r\n\r\n");
  ASSERT_EQ(Init(), 0);
  char error[200] = "";
  ASSERT_EQ(DecryptModelFile(0, (folder_ + "old.lib").c_str(), (folder_ + "old.out").c_str(), error, sizeof error), 1);
  EXPECT_EQ(ReadFile(folder_ + "old.out"), std::string(255, 'A') + "\n" + std::string(45, '@') + "\n");
}

TEST_F(CipherTest, SourcesUnfitForEncryptionAreRefused) {
  WriteUniformKey('A');
  struct Case { std::string text; int result; const char* message; };
  // The markers count even behind leading blanks, but not inside a comment line. Model statements
  // are found in lower case and indented too.
  const Case cases[] = {
      {"* lib\n   .ENCRYPTED\n", 0, "This model file is already encrypted"},
      {".MODEL D1 D\n$CDNENCSTART\n", 0, "This file contains PSpice encrypted models"},
      {".MODEL D1 D\n<Binary File>\n", 0, "This is an encrypted binary model file"},
      {"* LTspice Encrypted File\n.MODEL D1 D\n", 0, "This is a LTspice encrypted model file"},
      {".prot FREELIB\n", 0, "This file contains HSPICE encrypted models"},
      {".MODEL D1 D\n* $CDNENCSTART inside a comment\n", 1, nullptr},
      {"  .subckt x 1 2\n.ends\n", 1, nullptr},
  };
  for (const Case& k : cases) {
    WriteFile(folder_ + "m.lib", k.text);
    ASSERT_EQ(Init(), 0);
    boxes_.texts.clear();
    EXPECT_EQ(CheckModelFileForEncryption((folder_ + "m.lib").c_str()), k.result) << k.text;
    if (k.message) {
      EXPECT_TRUE(boxes_.Saw(k.message)) << k.text;
      // The closing sentence is expected with each refusal except that of a file which is already
      // encrypted. The search is case-sensitive, so "LTspice Encrypted File" does not match it.
      EXPECT_EQ(boxes_.Saw("This model file cannot be encrypted"), k.text.find("ENCRYPTED\n") == std::string::npos) << k.text;
    } else {
      EXPECT_TRUE(boxes_.texts.empty()) << k.text;
    }
  }
  // Without models the user is asked; silent mode refuses without asking.
  WriteFile(folder_ + "m.lib", "* nothing here\nR1 1 2 1k\n");
  ASSERT_EQ(Init(), 0);
  boxes_.texts.clear();
  // Boxes takes the user's reply from this list, so it has to be filled before the call that asks.
  boxes_.answers = {"IDYES"};
  EXPECT_EQ(CheckModelFileForEncryption((folder_ + "m.lib").c_str()), 1);
  EXPECT_TRUE(boxes_.Saw("This file does not contain any SPICE models.\n\nDo you want to continue?"));
  boxes_.answers = {"IDNO"};
  EXPECT_EQ(CheckModelFileForEncryption((folder_ + "m.lib").c_str()), 0);
  ASSERT_EQ(InitModelCipher(folder_.c_str(), 0), 0);
  boxes_.texts.clear();
  EXPECT_EQ(CheckModelFileForEncryption((folder_ + "m.lib").c_str()), 0);
  EXPECT_TRUE(boxes_.texts.empty());
  EXPECT_EQ(EncryptModelFile(0, (folder_ + "m.lib").c_str(), (folder_ + "x.lib").c_str()), 0) << "the key file was closed";
}

TEST_F(CipherTest, FailuresLeaveNoOutputAndLoseNoSource) {
  WriteUniformKey('A');
  // The key stream runs out in the middle of the model: the encryption fails.
  WriteFile(folder_ + "long.lib", ".MODEL D1 D\n" + std::string(250, 'x') + "\n");
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(EncryptModelFile(0, (folder_ + "long.lib").c_str(), (folder_ + "out.lib").c_str()), 0);
  EXPECT_TRUE(boxes_.Saw("Encrypt model file failed"));
  EXPECT_FALSE(fs::exists(folder_ + "out.lib"));
  // The output may not be the source itself.
  WriteFile(folder_ + "d.lib", ".MODEL D1 D\n");
  ASSERT_EQ(Init(), 0);
  // The path differs from the source's as text but names the same file, so comparing the two
  // strings would not be enough to protect the source.
  EXPECT_EQ(EncryptModelFile(0, (folder_ + "d.lib").c_str(), (folder_ + "./d.lib").c_str()), 0);
  EXPECT_EQ(ReadFile(folder_ + "d.lib"), ".MODEL D1 D\n");
  // Without initialisation nothing is written.
  boxes_.texts.clear();
  // The refused call before this one ended the session, and no Init follows it, which is why code
  // 201 is expected.
  EXPECT_EQ(EncryptModelFile(0, (folder_ + "d.lib").c_str(), (folder_ + "out.lib").c_str()), 0);
  EXPECT_TRUE(boxes_.Saw("ERROR: encrypt model error code=201\nContact Tervik Development support"));
  EXPECT_FALSE(fs::exists(folder_ + "out.lib"));
  // The folder holds nothing but what the test wrote: no temporary copy and no key bytes.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path)) names.push_back(entry.path().filename().string());
  // Directory entries come in no fixed order, so they are sorted before the comparison. Capitals
  // sort ahead of small letters, which puts TEST.KEY first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TEST.KEY", "d.lib", "long.lib"}));
  for (const std::string& text : boxes_.texts) EXPECT_EQ(text.find("xxxx"), std::string::npos);
}

TEST_F(CipherTest, TheLineLimitHolds) {
  WriteUniformKey('A');
  std::string lines = ".MODEL D1 D";
  // The loop adds one line end fewer than the limit and the file gets one more, so the file has
  // exactly the permitted number of lines. All but the first are empty and take no key bytes,
  // which is why the 200-byte key is enough.
  for (int i = 1; i < CIPHER_MAX_SOURCE_LINES; ++i) lines += "\n";
  WriteFile(folder_ + "max.lib", lines + "\n");
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(EncryptModelFile(0, (folder_ + "max.lib").c_str(), (folder_ + "max.enc").c_str()), 1);
  EXPECT_TRUE(boxes_.Saw("Encrypted model [63999 lines]"));
  WriteFile(folder_ + "over.lib", lines + "\n\n");
  ASSERT_EQ(InitModelCipher(folder_.c_str(), 0), 0);
  boxes_.texts.clear();
  EXPECT_EQ(EncryptModelFile(0, (folder_ + "over.lib").c_str(), (folder_ + "over.enc").c_str()), 0);
  // The session is silent, yet this one message is still shown, and nothing else.
  EXPECT_EQ(boxes_.texts, std::vector<std::string>{"Model file size exceeds encrypt function limit"});
  EXPECT_FALSE(fs::exists(folder_ + "over.enc"));
}

TEST_F(CipherTest, NamesAndParametersOfTheCipher) {
  struct Case { const char* source; const char* proposed; };
  // A .lib or .mod name gets ".qv" before its ending, .sub becomes .qv.lib, and .txt becomes .mod
  // without ".qv". The dot in the folder name x.LIB must not be taken for the file's ending.
  const Case cases[] = {
      {"/m/opamps.lib", "/m/opamps.qv.lib"},
      {"/m/diode.mod", "/m/diode.qv.mod"},
      {"/m/bjt.txt", "/m/bjt.mod"},
      {"/m/x.LIB/part.sub", "/m/x.LIB/part.qv.lib"},
      {"C:\\M\\opamps.lib", "C:\\M\\opamps.qv.lib"},
  };
  for (const Case& k : cases) {
    char out[260];
    ProposeEncryptedModelName(k.source, out, sizeof out);
    EXPECT_STREQ(out, k.proposed);
  }
  // Parameters come from a settings section; an unusable record keeps the compiled-in values.
  WriteFile(folder_ + "o.ini", "[ModelCipher]\nCheckConstant=0BADF00D\nKeyBlockLength=100\nNominalSize=500\n"
                               "OffsetMax=90\nAlphabet=HIJKLMNOPQRSTUVW\nKeyFileName=K.BIN\n");
  EXPECT_EQ(ReadModelCipherParams((folder_ + "o.ini").c_str()), 0);
  EXPECT_EQ(gCipherParams.checkConstant, 0x0BADF00Du);
  EXPECT_EQ(gCipherParams.keyBlockLength, 100);
  EXPECT_STREQ(gCipherParams.alphabet, "HIJKLMNOPQRSTUVW");
  EXPECT_STREQ(gCipherParams.keyFileName, "K.BIN");
  // The first alphabet contains the hex digits A to F, so continued and plain lengths could not be
  // told apart. The second has 17 letters where 16 are needed.
  for (const char* alphabet : {"ABCDEFGHIJKLMNOP", "HIJKLMNOPQRSTUVWY"}) {
    WriteFile(folder_ + "o.ini", std::string("[ModelCipher]\nAlphabet=") + alphabet + "\n");
    EXPECT_EQ(ReadModelCipherParams((folder_ + "o.ini").c_str()), 1) << alphabet;
    // Compared with fresh parameters and not with the values read above: a refused record goes
    // back to the compiled-in alphabet, not to the one read last.
    EXPECT_STREQ(gCipherParams.alphabet, ModelCipherParams().alphabet);
  }
  // The shipped key file passes the compiled-in checks.
  gCipherParams = ModelCipherParams();
  ASSERT_EQ(InitModelCipher((SourceDir() + "/data/").c_str(), 0), 0);
  CloseModelCipher();
}

}  // namespace
