// The clipboard: registered formats carry exactly the bytes put under them, as their own MIME
// type; the clipboard must be open to be changed or read, and a busy clipboard refuses.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstdint>
#include <vector>
#include "platform/clipboard.h"
#include "platform/winexport.h"

namespace {

TEST(ClipboardTest, RegisteredFormatsCarryTheirBytesUnderTheirOwnType) {
  const UINT format = RegisterClipboardFormat("Orvantis Schematic");
  EXPECT_GE(format, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("ORVANTIS SCHEMATIC"), format);  // the name, case ignored
  EXPECT_NE(RegisterClipboardFormat("Another Format"), format);
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  EXPECT_EQ(ClipboardFormatMimeType(format), "application/x-orvantis-schematic");

  const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xff, 0, 7};
  EXPECT_FALSE(SetClipboardBytes(format, bytes.data(), bytes.size()));  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));                                  // already open
  EXPECT_FALSE(SetClipboardBytes(format, bytes.data(), bytes.size()));  // not emptied
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardBytes(format, bytes.data(), bytes.size()));
  EXPECT_FALSE(SetClipboardBytes(0xC999, bytes.data(), bytes.size()));  // never registered
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(format));
  EXPECT_FALSE(IsClipboardFormatAvailable(RegisterClipboardFormat("Another Format")));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray raw = data->data("application/x-orvantis-schematic");
  EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.end()), bytes);
  EXPECT_TRUE(GetClipboardBytes(format).empty());  // reading wants the clipboard open too
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardBytes(format), bytes);
  CloseClipboard();

  // A picture put afterwards replaces what the clipboard held.
  ASSERT_TRUE(PutPictureOnClipboard(nullptr, CF_DIB, {1, 2, 3}));
  EXPECT_FALSE(IsClipboardFormatAvailable(format));
}

TEST(ClipboardTest, ABusyClipboardCannotBeOpened) {
  plat::testkit::SetClipboardBusy(true);
  EXPECT_FALSE(OpenClipboard(nullptr));
  plat::testkit::SetClipboardBusy(false);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
}

TEST(ClipboardTest, ACopysFormatsGoAtOnceUnderTheTypesOtherProgramsRead) {
  const UINT rtf = RegisterClipboardFormat("Rich Text Format");
  const UINT png = RegisterClipboardFormat("png");
  EXPECT_EQ(ClipboardFormatMimeType(rtf), "text/rtf");
  EXPECT_EQ(ClipboardFormatMimeType(png), "image/png");
  ASSERT_TRUE(PutDataOnClipboard({{CF_TEXT, "caf\xe9 \x80"}, {rtf, "{\\rtf1 caf\\'e9}"}, {png, std::string("\x89PNG\0x", 6)}}));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QString::fromUtf8("caf\u00e9 \u20ac"));  // older Windows-1252 bytes as their characters
  EXPECT_EQ(data->data("text/rtf"), QByteArray("{\\rtf1 caf\\'e9}"));
  EXPECT_EQ(data->data("image/png"), QByteArray("\x89PNG\0x", 6));
  EXPECT_EQ(TextOnClipboard(), "caf\xc3\xa9 \xe2\x82\xac");  // and read back as the program's text, UTF-8
  ASSERT_TRUE(PutTextOnClipboard(nullptr, "\x93quoted\x94"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u201cquoted\u201d"));
  plat::testkit::SetClipboardBusy(true);
  EXPECT_FALSE(PutDataOnClipboard({{CF_TEXT, "x"}}));
  plat::testkit::SetClipboardBusy(false);
}

}  // namespace
