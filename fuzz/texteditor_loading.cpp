// The circuit editor's loader and its netlist colouring. The input is opened as a file twice: read
// behind the first screen (in pieces between messages) and read at once; both must give the same
// text, lines, line end style and binary flag, and a text without carriage returns (or any binary
// one) must come back byte for byte. Then every line is coloured with the cookie the lines above
// it leave, as the view does: the blocks fit the room the view makes for them, start inside the
// line in order, and the cookie-only pass the view makes for lines passed by gives the same cookie.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/frameworktext.h"
#include "texteditor/syntax.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "texteditor_loading: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput(data, size);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteInput("input.cir", data, size);
  {
    CTextBuffer behind, atOnce;
    Check(behind.LoadFromFileInBackground(path.c_str()) == TRUE, "background read failed");
    while (behind.IsLoading()) behind.ContinueLoading(5);
    Check(atOnce.LoadFromFile(path.c_str()) == TRUE, "read failed");
    const std::string text = behind.GetText();
    Check(text == atOnce.GetText(), "the two reads differ");
    Check(behind.GetLineCount() == atOnce.GetLineCount(), "line counts differ");
    Check(behind.GetCRLFMode() == atOnce.GetCRLFMode(), "line end styles differ");
    Check(behind.IsBinary() == atOnce.IsBinary(), "binary flags differ");
    Check(!behind.IsModified() && !behind.CanUndo(), "a read made the document modified or undoable");
    if (behind.IsBinary() || input.find('\r') == std::string::npos) Check(text == input, "the text is not the file");

    const int keep = ved::gEndsSeen;
    DWORD cookie = 0;
    for (int line = 0; line < behind.GetLineCount(); ++line) {
      int length = 0;
      const char* chars = behind.GetLineChars(line, &length);
      const std::string copy(chars ? chars : "", static_cast<size_t>(chars ? length : 0));
      const size_t room = copy.size() * 2 + 16;
      std::unique_ptr<TEXTBLOCK[]> blocks(new TEXTBLOCK[room]);
      int count = 0, passed = 0;
      const DWORD next = ved::ParseSpiceLine(cookie, line, copy.data(), static_cast<int>(copy.size()), blocks.get(), count);
      const DWORD cookieOnly = ved::ParseSpiceLine(cookie, line, copy.data(), static_cast<int>(copy.size()), nullptr, passed);
      Check(next == cookieOnly, "the cookie-only pass gives another cookie");
      Check(count >= 0 && static_cast<size_t>(count) <= room, "more blocks than the view makes room for");
      int last = -1;
      for (int b = 0; b < count; ++b) {
        Check(blocks[b].m_nCharPos >= last && blocks[b].m_nCharPos <= static_cast<int>(copy.size()),
              "a block outside its line or out of order");
        last = blocks[b].m_nCharPos;
        ved::SpiceColor(blocks[b].m_nColorIndex);
      }
      cookie = next;
    }
    ved::gEndsSeen = keep;
  }
  fuzz::EndInput();
  return 0;
}
