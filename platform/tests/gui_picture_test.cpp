// Picture files: sizes read from headers, the ten-pixel limit, scaled and clipped drawing with its
// frame, and bitmaps saved as GIF (exact palette up to 256 colours, a fixed palette beyond) and
// the other kinds by MIME type, read back by the same readers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include "platform/winpicture.h"
#include "platform/wingdi.h"

namespace {

namespace fs = std::filesystem;

// A white memory bitmap to draw on. The member order matters: the initialisers of bitmap and old
// use dc, and old uses bitmap, so dc has to stay first and old last.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) : bitmap(CreateCompatibleBitmap(dc, w, h)), old(SelectObject(dc, bitmap)) {
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // GDI does not delete a bitmap that is still selected into a device context, so the previous
    // one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Each test gets a folder named by the process id and loses it with all its files afterwards, so
// no test can read a picture saved by another.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orv-picture-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(PictureTest, GifKeepsFewColoursExactlyAndMapsManyToItsPalette) {
  Canvas few(40, 20);
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 20; ++y) SetPixel(few.dc, x, y, x < 20 ? RGB(12, 34, 56) : RGB(250, 128, 3));
  ASSERT_TRUE(SaveBitmapAsPictureFile(few.bitmap, Path("few.gif").c_str(), "image/gif"));
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPictureFileSize(Path("few.gif").c_str(), &w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 20);
  Canvas back(40, 20);
  RECT clip{0, 0, 40, 20};
  // The result 1 means drawn. At scale 1.0 and origin 0, 0 the pixels of the file and of the
  // canvas coincide, so the colours can be compared exactly.
  ASSERT_EQ(DrawPictureFileScaled(back.dc, Path("few.gif").c_str(), 0, 0, 1.0, 1.0, clip, FALSE), 1);
  EXPECT_EQ(GetPixel(back.dc, 5, 5), RGB(12, 34, 56));
  EXPECT_EQ(GetPixel(back.dc, 30, 5), RGB(250, 128, 3));

  // 300 shades: more than a palette holds; each comes back near its own colour.
  Canvas many(300, 12);
  // Red and green both repeat after 256 columns, and each of the 12 rows has its own blue, which
  // makes 256 × 12 = 3072 different colours.
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < 12; ++y) SetPixel(many.dc, x, y, RGB(x % 256, (x * 7) % 256, y * 20));
  ASSERT_TRUE(SaveBitmapAsPictureFile(many.bitmap, Path("many.gif").c_str(), "image/gif"));
  Canvas shown(300, 12);
  RECT all{0, 0, 300, 12};
  ASSERT_EQ(DrawPictureFileScaled(shown.dc, Path("many.gif").c_str(), 0, 0, 1.0, 1.0, all, FALSE), 1);
  // Row 6 has blue 6 × 20 = 120. At x = 296 the red drawn was 296 - 256 = 40, so anything from 14
  // to 66 passes.
  for (int x = 0; x < 300; x += 37) {
    COLORREF c = GetPixel(shown.dc, x, 6);
    EXPECT_LE(std::abs(static_cast<int>(GetRValue(c)) - x % 256), 26) << x;
    EXPECT_LE(std::abs(static_cast<int>(GetBValue(c)) - 120), 26) << x;
  }
}

// Every kind is written with the user's usual permissions (the process's umask), GIF as well.
TEST_F(PictureTest, EveryKindGetsTheUsersDefaultPermissions) {
  Canvas c(8, 8);
  // The umask belongs to the whole process, so it is set to a known value here and put back at the
  // end. With 022, a file created with mode 0666 ends as 0644, while one created private with 0600
  // would fail the test.
  const mode_t previous = ::umask(022);
  for (const char* mime : {"image/gif", "image/png", "image/jpeg", "image/tiff"}) {
    // Adding 6 skips "image/", so "image/png" gives the name "mode.png".
    const std::string path = Path(std::string("mode.") + (mime + 6));
    ASSERT_TRUE(SaveBitmapAsPictureFile(c.bitmap, path.c_str(), mime)) << mime;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << mime;
    EXPECT_EQ(info.st_mode & 0777, 0644u) << mime;
  }
  ::umask(previous);
}

TEST_F(PictureTest, EncodersByMimeTypeAndRefusals) {
  Canvas c(16, 16);
  for (const char* mime : {"image/jpeg", "image/png", "image/tiff"}) {
    EXPECT_TRUE(HasPictureEncoder(mime)) << mime;
    std::string path = Path(std::string("c.") + (mime + 6));
    ASSERT_TRUE(SaveBitmapAsPictureFile(c.bitmap, path.c_str(), mime)) << mime;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPictureFileSize(path.c_str(), &w, &h)) << mime;
    EXPECT_EQ(w, 16);
  }
  EXPECT_FALSE(HasPictureEncoder("image/x-unknown"));
  // Three separate refusals: a type without an encoder, a folder that does not exist and a null
  // bitmap, the last with a type and a path that would otherwise do.
  EXPECT_FALSE(SaveBitmapAsPictureFile(c.bitmap, Path("c.x").c_str(), "image/x-unknown"));
  EXPECT_FALSE(SaveBitmapAsPictureFile(c.bitmap, (Path("no such folder") + "/c.png").c_str(), "image/png"));
  EXPECT_FALSE(SaveBitmapAsPictureFile(nullptr, Path("null.png").c_str(), "image/png"));
}

// The 20 pixel square drawn at 10, 10 with scale 2 covers 10 to 49 in both directions, and the
// clip keeps only columns 0 to 29. The point 40, 20 therefore lies inside the picture and is white
// only because of the clip.
TEST_F(PictureTest, DrawingIsScaledClippedAndFramedAndSmallPicturesRefused) {
  Canvas red(20, 20);
  RECT whole{0, 0, 20, 20};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(red.dc, &whole, brush);
  DeleteObject(brush);
  ASSERT_TRUE(SaveBitmapAsPictureFile(red.bitmap, Path("red.png").c_str(), "image/png"));

  Canvas out(100, 100);
  RECT clip{0, 0, 30, 100};  // x, y, width, height: the right part is cut off
  ASSERT_EQ(DrawPictureFileScaled(out.dc, Path("red.png").c_str(), 10, 10, 2.0, 2.0, clip, TRUE), 1);
  EXPECT_EQ(GetPixel(out.dc, 10, 10), RGB(0, 0, 0));    // the frame's corner
  EXPECT_EQ(GetPixel(out.dc, 20, 20), RGB(255, 0, 0));  // scaled image
  EXPECT_EQ(GetPixel(out.dc, 40, 20), RGB(255, 255, 255));  // beyond the clip
  EXPECT_EQ(GetPixel(out.dc, 55, 55), RGB(255, 255, 255));  // beyond the scaled picture

  // One short side is enough for refusal: a width of exactly 10 gives -1 although the height is
  // 200.
  Canvas tiny(10, 200);
  ASSERT_TRUE(SaveBitmapAsPictureFile(tiny.bitmap, Path("tiny.png").c_str(), "image/png"));
  EXPECT_EQ(DrawPictureFileScaled(out.dc, Path("tiny.png").c_str(), 0, 0, 1.0, 1.0, clip, FALSE), -1);
  EXPECT_EQ(DrawPictureFileScaled(out.dc, Path("missing.png").c_str(), 0, 0, 1.0, 1.0, clip, FALSE), -1);
  // Both start at 7 so that the zero checked below must have been written by the failing call.
  int w = 7, h = 7;
  EXPECT_FALSE(ReadPictureFileSize(Path("missing.png").c_str(), &w, &h));
  EXPECT_EQ(w, 0);
  // Without a device context the result is 0 and not -1, even though the file itself can be drawn.
  EXPECT_EQ(DrawPictureFileScaled(nullptr, Path("red.png").c_str(), 0, 0, 1.0, 1.0, clip, FALSE), 0);
}

}  // namespace
