// The document's item: a range of its characters as rich text and as a picture laid out as the
// view shows it, and the formats a copy of the view's selection offers through it.
#include <algorithm>

#include "outputbrowser/browser.h"
#include "platform/richtext.h"
#include "platform/winexport.h"
#include "platform/winpicture.h"

namespace lsd {

namespace {

constexpr int kNoWrapTwips = 32767;
// What an empty range measures: a column of four inches, one line of ten points.
constexpr int kEmptyWidthTwips = 5760;
constexpr int kEmptyHeightTwips = 241;
// A copy of a long listing must not stall the program: the picture is made only for up to 64 Ki
// characters and 16 Mi pixels, the rich text for up to 16 Mi characters; a larger copy offers
// what stays within the limits (its text always).
constexpr long kMaxPictureChars = 64L << 10;
constexpr long long kMaxPicturePixels = 16LL << 20;
constexpr int kMaxPictureSide = 16384;
constexpr long kMaxRichTextChars = 16L << 20;

int HimetricOf(int twips) { return static_cast<int>(static_cast<long long>(twips) * 2540 / 1440); }

}  // namespace

CEmbeddedItem CBrowserDoc::GetEmbeddedItem() { return CEmbeddedItem(this, 0, -1); }

CBrowserView* CEmbeddedItem::GetView() const { return m_document != nullptr ? m_document->GetView() : nullptr; }

std::string CEmbeddedItem::Serialize() const {
  if (m_hasSource) return m_sourceData;
  CBrowserView* view = GetView();
  if (view == nullptr) return {};
  m_document->FinishLoading();
  return m_document->m_richText ? plat::rich::Write(view->GetRichText()) : view->GetPlainText("\r\n");
}

BOOL CEmbeddedItem::OnGetExtent(int aspect, SIZE* size) const {
  if (aspect != DVASPECT_CONTENT) return FALSE;
  return MeasureAndDraw(nullptr, size, false);
}

BOOL CEmbeddedItem::OnDraw(HDC dc, SIZE* size) const { return MeasureAndDraw(dc, size, true); }

BOOL CEmbeddedItem::MeasureAndDraw(HDC dc, SIZE* size, bool draw) const {
  CBrowserView* view = GetView();
  if (view == nullptr || size == nullptr) return FALSE;
  HDC display = GetDC(nullptr);
  const int dpi = std::max(1, display != nullptr ? GetDeviceCaps(display, LOGPIXELSX) : 96);
  if (display != nullptr) ReleaseDC(nullptr, display);
  RECT rect{0, 0, kNoWrapTwips, kNoWrapTwips};
  if (view->GetWordWrap() == WRAP_TO_WINDOW) {
    RECT client;
    view->GetClientRect(&client);
    rect.right = static_cast<int>(static_cast<long long>(client.right - client.left - 15) * 1440 / dpi);
  } else if (view->GetWordWrap() == WRAP_TO_RULER) {
    rect.right = kRulerPageTwips - view->m_margins.right - view->m_margins.left;
  }
  rect.right = std::max<LONG>(rect.right, 1);
  if (view->FormatRange(nullptr, m_start, m_end, &rect, false) == 0) {
    rect.right = kEmptyWidthTwips;
    rect.bottom = kEmptyHeightTwips;
  }
  rect.bottom += 3 * (1440 / dpi);  // three pixels below the text
  if (draw && dc != nullptr) view->FormatRange(dc, m_start, m_end, &rect, true);
  if (view->HasHorizontalScrollBar()) rect.bottom += 1;
  size->cx = HimetricOf(rect.right - rect.left);
  size->cy = HimetricOf(rect.bottom - rect.top);
  return TRUE;
}

std::vector<ClipboardData> CBrowserView::GetClipboardData() {
  long start = 0, end = 0;
  GetSel(&start, &end);
  if (start == end) return {};
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::vector<ClipboardData> formats;
  formats.push_back({CF_TEXT, GetSelText()});
  formats.push_back({CF_UNICODETEXT, GetSelTextUtf8()});  // the text in any script
  if (end - start > kMaxRichTextChars) {
    SetCursor(old);
    return formats;
  }
  // The item over the selection, with the view's rich text of it attached, adds its formats.
  CEmbeddedItem item(GetDocument(), start, end);
  item.AttachSourceData(plat::rich::Write(GetRichText(start, end)));
  formats.push_back({RegisterClipboardFormat("Rich Text Format"), item.Serialize()});
  SIZE size{0, 0};
  if (end - start <= kMaxPictureChars && item.OnGetExtent(DVASPECT_CONTENT, &size)) {
    // The picture at the screen's 96 pixels per inch, rounded to whole pixels.
    const long long width = std::max(1LL, (static_cast<long long>(size.cx) * 96 + 1270) / 2540);
    const long long height = std::max(1LL, (static_cast<long long>(size.cy) * 96 + 1270) / 2540);
    if (width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels) {
      HDC screen = GetDC(nullptr);
      HDC memory = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int>(width), static_cast<int>(height));
      if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        RECT all{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        item.OnDraw(memory, &size);
        SelectObject(memory, previous);
        std::vector<std::uint8_t> png = EncodeBitmap(bitmap, "image/png");
        if (!png.empty()) formats.push_back({RegisterClipboardFormat("PNG"), std::string(png.begin(), png.end())});
      }
      if (bitmap != nullptr) DeleteObject(bitmap);
      if (memory != nullptr) DeleteDC(memory);
      if (screen != nullptr) ReleaseDC(nullptr, screen);
    }
  }
  SetCursor(old);
  return formats;
}

}  // namespace lsd
