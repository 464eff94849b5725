// Substitution in sized texts and the outside picture converter, run for real.
#include "probe/support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/strings.h"
#include "platform/files.h"
#include "platform/testkit.h"

namespace {

TEST(ReplaceAllSubstrings, ReplacesEveryOccurrenceOnceAndRefusesWhatWouldNotFit) {
  char text[64] = "X%m A %m B";
  EXPECT_EQ(ReplaceAllSubstrings(text, sizeof text, "%m", "2N2222"), text);
  EXPECT_STREQ(text, "X2N2222 A 2N2222 B");
  char grows[64] = "aa";
  EXPECT_EQ(ReplaceAllSubstrings(grows, sizeof grows, "a", "aa"), grows);  // no loop on its own output
  EXPECT_STREQ(grows, "aaaa");
  char none[16] = "abc";
  EXPECT_EQ(ReplaceAllSubstrings(none, sizeof none, "x", "y"), nullptr);
  char tight[8] = "%m%m";
  EXPECT_EQ(ReplaceAllSubstrings(tight, sizeof tight, "%m", "ABCD"), nullptr);
  EXPECT_STREQ(tight, "%m%m");
}

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/converterXXXXXX";
    folder_ = mkdtemp(folder);
    bitmap_ = folder_ + "/plot one.bmp";
    // A 4 x 4 red picture laid out by hand: file header, information header, rows of 12 bytes.
    std::string bmp = "BM";
    auto put = [&bmp](std::uint32_t v, int n) {
      for (int i = 0; i < n; i++) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(54 + 48, 4), put(0, 4), put(54, 4);                   // size, reserved, pixel offset
    put(40, 4), put(4, 4), put(4, 4), put(1, 2), put(24, 2);  // header size, width, height, planes, bits
    put(0, 4), put(48, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    for (int p = 0; p < 16; p++) put(0xFF0000, 3);            // blue, green, red
    std::ofstream(bitmap_, std::ios::binary) << bmp;
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "box") return std::nullopt;
      boxes_.push_back(r.text);
      return "IDOK";
    });
    CopyText(saved_, gPictureConverterCommand, sizeof saved_);
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    CopyText(gPictureConverterCommand, saved_, sizeof gPictureConverterCommand);
    for (const char* name : {"/plot one.bmp", "/out \"q\".pdf", "/out.jpg", "/x.pdf"}) std::remove((folder_ + name).c_str());
    rmdir(folder_.c_str());
  }
  static std::string Head(const std::string& path, size_t n) {
    std::string s(n, '\0');
    std::ifstream(path, std::ios::binary).read(s.data(), static_cast<std::streamsize>(n));
    return s;
  }
  std::string folder_, bitmap_;
  std::vector<std::string> boxes_;
  char saved_[256];
};

TEST_F(ConverterTest, TheDefaultConverterMakesPdfAndJpegAndTheBitmapGoesAfterwards) {
  const std::string pdf = folder_ + "/out \"q\".pdf";
  ASSERT_EQ(ConvertSavedBitmap(bitmap_.c_str(), pdf.c_str(), 1), 1);
  EXPECT_EQ(Head(pdf, 5), "%PDF-");
  // The converter titles the PDF after the file it wrote: the picture's own name, no scratch one.
  std::stringstream text;
  text << std::ifstream(pdf, std::ios::binary).rdbuf();
  const std::string all = text.str();
  const size_t title = all.find("/Title (");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(all.substr(title + 8, all.find(')', title) - title - 8), "out \"q\"");
  // Nothing of the conversion is left in the program's temporary folder.
  char temp[PATH_MAX];
  ASSERT_GT(GetPrivateTempPath(sizeof temp, temp), 0u);
  for (const auto& entry : std::filesystem::directory_iterator(temp))
    EXPECT_NE(entry.path().filename().string().rfind("picture.", 0), 0u) << entry.path();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], pdf + "\nPDF file saved");
  EXPECT_NE(access(bitmap_.c_str(), F_OK), 0);
}

// The converter's picture replaces a link planted under the chosen name; the file the link points
// to keeps its text.
TEST_F(ConverterTest, APlantedLinkUnderTheChosenNameIsReplaced) {
  const std::string pdf = folder_ + "/x.pdf", victim = folder_ + "/out.jpg";
  std::ofstream(victim, std::ios::binary) << "precious";
  ASSERT_EQ(symlink(victim.c_str(), pdf.c_str()), 0);
  ASSERT_EQ(ConvertSavedBitmap(bitmap_.c_str(), pdf.c_str(), 1), 1);
  EXPECT_EQ(Head(victim, 8), "precious");
  EXPECT_EQ(Head(pdf, 5), "%PDF-");
  struct stat st;
  ASSERT_EQ(lstat(pdf.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(ConverterTest, JpegOutput) {
  const std::string jpg = folder_ + "/out.jpg";
  ASSERT_EQ(ConvertSavedBitmap(bitmap_.c_str(), jpg.c_str(), 0), 1);
  EXPECT_EQ(Head(jpg, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(boxes_.at(0), jpg + "\nJPEG file saved");
}

TEST_F(ConverterTest, AMissingOrFailingConverterIsReportedAndTheBitmapDeleted) {
  const std::string pdf = folder_ + "/x.pdf";
  CopyText(gPictureConverterCommand, "no-such-converter-program", sizeof gPictureConverterCommand);
  EXPECT_EQ(ConvertSavedBitmap(bitmap_.c_str(), pdf.c_str(), 1), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Command: no-such-converter-program \"" + bitmap_ + "\" \"" + pdf + "\" failed.\nError code 2");
  EXPECT_EQ(boxes_[1], "Error creating PDF file:\n" + pdf);
  EXPECT_NE(access(bitmap_.c_str(), F_OK), 0);
  EXPECT_NE(access(pdf.c_str(), F_OK), 0);

  int code = 0;
  EXPECT_EQ(RunPictureConverter("false", "a", "b", 5000, &code), -1);
  EXPECT_EQ(code, 1);
  // A converter that does not finish in time is stopped, with what it started (sh runs "sleep 30"
  // in a child of its own, with the two paths as its $0 and $1): nothing of it is left behind.
  const std::string marker = folder_ + "/started";
  EXPECT_EQ(RunPictureConverter(("sh -c \"sleep 30 & echo $! > '" + marker + "'; wait\"").c_str(), "a", "b", 1000, &code), -1);
  std::ifstream started(marker);
  long sleeper = 0;
  ASSERT_TRUE(started >> sleeper);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    // Gone, or a zombie that its new parent has not reaped yet.
    std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
    std::string pid, name, state;
    gone = !(stat >> pid >> name >> state) || state == "Z";
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone) << "the converter's own child outlived the stop";
}

}  // namespace
