// The output browser on a crafted listing: the file is opened as a document (a long one is shown
// after its first piece and read on behind it, a piece at a time) and its error and warning
// markers are walked as F9 and F10 do. A plain listing read in pieces shows the file's bytes with
// each line end made one '\n' (CR and LF included, a CR LF split between two pieces too) and the
// text that reading it whole gives, and each walk from the top selects exactly the marker, once
// for each one in the text, before it says there are no more. The first byte of the input makes
// the file long (the rest repeated past the first piece) and picks the walk.
//
// Every read is of a file of its own name. Opening the path of the document already open brings
// that document forward without reading the file again (one window per file), so a fixed name
// would compare and walk the text of an earlier input (or of the same input run again) in place of
// the one just written.
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "outputbrowser/browser.h"

namespace {

CBrowserApp* gApp = nullptr;
unsigned long long gReads = 0;    // the files written so far, each numbered
unsigned long long gRemoved = 0;  // the files up to this number are removed

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "listing_browser: %s\n", what);
  std::abort();
}

CBrowserDoc* Document() {
  auto& documents = gApp->Templates().front()->GetDocuments();
  return documents.empty() ? nullptr : static_cast<CBrowserDoc*>(documents.front());
}

size_t Count(const std::string& text, const std::string& marker) {
  size_t n = 0;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + marker.size())) ++n;
  return n;
}

const char* const kStems[] = {"input-", "whole-"};

std::string FileName(const char* stem, unsigned long long number) {
  return std::string(stem) + std::to_string(number) + ".out";
}

// Writes the file under a name no document has had: stem, a number, ".out".
std::string WriteFresh(const char* stem, const std::string& file) {
  return fuzz::WriteInput(FileName(stem, ++gReads), reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// The files of the input before go when the next one starts (the last stays for a look at it).
// Nothing but the numbers is kept from one input to the next.
void RemoveWritten() {
  for (; gRemoved < gReads; ++gRemoved)
    for (const char* stem : kStems) std::remove((fuzz::ScratchFolder() + "/" + FileName(stem, gRemoved + 1)).c_str());
}

// The text a plain listing shows: its bytes as they are, each line end (CR LF, a lone CR or LF)
// one '\n', wherever the pieces it is read in happen to end.
std::string ShownText(const std::string& file) {
  std::string text;
  text.reserve(file.size());
  for (size_t i = 0; i < file.size(); ++i) {
    if (file[i] != '\r') {
      text += file[i];
      continue;
    }
    text += '\n';
    if (i + 1 < file.size() && file[i + 1] == '\n') ++i;
  }
  return text;
}

// Each step of a walk scrolls its marker into view, measuring the marker's line up to it, so along
// a line of megabytes a step costs time in proportion to how far along it is, and thousands of
// them outlast the fuzzer's time limit. A walk stops once its steps together have measured this
// many characters (the rest of a long file repeats what came before it).
constexpr long kMostMeasured = 1 << 20;

// Walks one kind of marker from the top until the browser says there are no more.
void Walk(CBrowserView* view, bool errors, const std::string& text) {
  const std::string marker = errors ? "*ERROR*: " : "WARNING: ";
  const size_t expected = Count(text, marker);
  view->m_errorSearchActive = view->m_warningSearchActive = false;
  plat::testkit::ClearTranscript();
  size_t found = 0;
  long measured = 0;
  bool far = false;
  for (size_t step = 0; step <= expected + 1 && !far; ++step) {
    const size_t boxes = plat::testkit::Transcript().size();
    if (errors) view->FindNextErrorMessage();
    else view->FindNextWarningMessage();
    if (plat::testkit::Transcript().size() != boxes) break;  // "No more ... found"
    long start = 0, end = 0;
    view->GetSel(&start, &end);
    Check(start >= 0 && end - start == static_cast<long>(marker.size()), "the selection is not a marker's length");
    Check(view->GetSelText() == marker, "the selection is not the marker");
    ++found;
    const size_t newline = start > 0 ? text.rfind('\n', static_cast<size_t>(start - 1)) : std::string::npos;
    measured += start - (newline == std::string::npos ? 0 : static_cast<long>(newline) + 1);
    far = measured > kMostMeasured;
  }
  Check(far ? found <= expected : found == expected, "the walk does not meet every marker once");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  // A Write or Word document's first bytes hand the file to the office converter, seconds a time
  // where one is installed: a program that converts nothing stands for it on every machine.
  setenv("ORVANTIS_OFFICE_COMMAND", "/bin/true", 1);
  gApp = new CBrowserApp();
  if (!gApp->InitInstance()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::BeginInput(data, size);
  RemoveWritten();
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string file = rest;
  // A long file: the rest again and again until past the first piece the browser reads.
  // Its room is made once: growing it copy by copy cost more than the browser's reading.
  if ((data[0] & 1) != 0 && !rest.empty()) {
    file.reserve((1u << 20) + 2 * rest.size());
    while (file.size() <= (1u << 20)) file += rest;
  }
  const std::string path = WriteFresh("input-", file);
  if (gApp->OpenDocumentFile(path.c_str()) != nullptr) {
    CBrowserDoc* doc = Document();
    Check(doc != nullptr && doc->GetPathName() == path, "the document is not the file just opened");
    if (doc->GetView() != nullptr) {
      CBrowserView* view = doc->GetView();
      // Behind the first screen: a piece at a time, as the timer reads.
      while (doc->IsLoading()) doc->ContinueLoading(1 + (data[0] >> 1) * 4096u);
      const std::string inPieces = view->GetPlainText("\n");
      if (!doc->m_richText) {
        Check(inPieces == ShownText(file), "the text shown is not the file's");
        // Whole: the same file read at once.
        const std::string again = WriteFresh("whole-", file);
        Check(gApp->OpenDocumentFile(again.c_str()) != nullptr, "the second read failed");
        doc = Document();
        Check(doc != nullptr && doc->GetPathName() == again, "the document is not the file just opened");
        Check(doc->GetView() != nullptr, "no view after the second read");
        view = doc->GetView();
        doc->FinishLoading();
        Check(view->GetPlainText("\n") == inPieces, "reading in pieces gives another text");
      }
      Walk(view, (data[0] & 2) != 0, inPieces);
      Walk(view, (data[0] & 2) == 0, inPieces);
    }
  }
  fuzz::EndInput();
  return 0;
}
