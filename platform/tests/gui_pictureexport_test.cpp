// The export steps the programs share: the placeable Windows metafile file put together from a
// recording (whole or not at all, the recording always removed), the recording's temporary file,
// the clipboard's .BMP image of a DIB, the DIB of an options type and the DIB error texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pictureexport.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The placeable header of a 3000 × 2000 picture, written out by hand: key, handle 0, the bounding
// box 0,0,3000,2000, 1000 units per inch, reserved 0, and the XOR of the ten words before it.
const std::vector<std::uint8_t> kHeader3000x2000 = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB8,
                                                     0x0B, 0xD0, 0x07, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x91, 0x58};

class ExportStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv-pictureexport-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(ExportStepsTest, APlaceableMetafileFileIsWrittenWholeOrNotAtAll) {
  const std::vector<std::uint8_t> body = {1, 0, 9, 0, 0, 3, 0x10, 0x20, 0x30};
  const fs::path recording = dir_ / "rec", target = dir_ / "plot.wmf";

  // Written: the header, then the recording's bytes; the recording is gone.
  WriteAll(recording, body);
  ASSERT_EQ(WritePlaceableMetafileFile(recording.c_str(), target.c_str(), 3000, 2000), PLACEABLE_WRITTEN);
  std::vector<std::uint8_t> expected = kHeader3000x2000;
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(ReadAll(target), expected);
  EXPECT_EQ(Names(), std::vector<std::string>{"plot.wmf"});

  // No recording: the target keeps its old content and nothing else is left.
  EXPECT_EQ(WritePlaceableMetafileFile(recording.c_str(), target.c_str(), 10, 10), PLACEABLE_RECORDING_NOT_OPENED);
  EXPECT_EQ(ReadAll(target), expected);
  EXPECT_EQ(Names(), std::vector<std::string>{"plot.wmf"});

  // A folder that does not exist: nothing is made and the recording is removed all the same.
  WriteAll(recording, body);
  const fs::path nowhere = dir_ / "missing" / "plot.wmf";
  EXPECT_EQ(WritePlaceableMetafileFile(recording.c_str(), nowhere.c_str(), 10, 10), PLACEABLE_TARGET_NOT_OPENED);
  EXPECT_EQ(Names(), std::vector<std::string>{"plot.wmf"});
}

TEST_F(ExportStepsTest, TheRecordingFileIsMadeNewInTheTemporaryFolder) {
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", dir_.c_str(), 1);
  std::string first, second;
  ASSERT_TRUE(MakeRecordingFile("kvw", &first));
  ASSERT_TRUE(MakeRecordingFile("kvw", &second));
  if (before) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(fs::path(path).parent_path(), dir_);
    EXPECT_EQ(fs::path(path).filename().string().rfind("kvw", 0), 0u) << path;
    EXPECT_EQ(fs::path(path).filename().string().size(), 9u) << path;
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
  }
}

TEST_F(ExportStepsTest, ClipboardImagesAndDibTypes) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Type 3 is the core header; the others an info header in their own compression.
  struct Case {
    int type, bits;
    std::uint32_t headerSize, compression;
  };
  for (const Case& c : {Case{0, 24, 40, 0}, Case{1, 8, 40, 1}, Case{2, 4, 40, 2}, Case{3, 8, 12, 0}}) {
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 5, 3);
    ASSERT_NE(bitmap, nullptr);
    PackedDib* dib = TakeBitmapAsDib(bitmap, c.type, c.bits);
    ASSERT_NE(dib, nullptr) << c.type;
    EXPECT_EQ((*dib)[0], c.headerSize) << c.type;
    if (c.headerSize == 40) {
      EXPECT_EQ((*dib)[16], c.compression) << c.type;
    }
    // The .BMP file image: "BM", the whole size, then the DIB unchanged.
    const std::vector<std::uint8_t> image = BmpFileImage(*dib);
    ASSERT_EQ(image.size(), dib->size() + 14);
    EXPECT_EQ(image[0], 'B');
    EXPECT_EQ(image[1], 'M');
    EXPECT_EQ(image[2] | image[3] << 8 | image[4] << 16 | image[5] << 24, static_cast<int>(image.size()));
    EXPECT_TRUE(std::equal(dib->begin(), dib->end(), image.begin() + 14));
    delete dib;
  }
  EXPECT_EQ(TakeBitmapAsDib(nullptr, 3, 8), nullptr);
  DeleteDC(dc);
}

TEST_F(ExportStepsTest, DibErrorTexts) {
  EXPECT_STREQ(DibErrorText(0), "No Error!");
  EXPECT_STREQ(DibErrorText(17), "Not a DIB file!");
  EXPECT_STREQ(DibErrorText(27), "Error writing DIB file!");
  EXPECT_STREQ(DibErrorText(28), "Undefined Error!");
  EXPECT_STREQ(DibErrorText(-1), "Undefined Error!");
}

}  // namespace
