// The line ends of a text read in pieces, as the text buffer tells the file's style and whether
// its line ends are mixed, and counts them to make room for its lines.
#pragma once
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "platform/frameworktext.h"

namespace plat::framework {

// The line ends of a text read in pieces (a CR LF pair may be split between two): the style of
// the first one, and which kinds occur.
struct LineEndCheck {
  int first = CRLF_STYLE_AUTOMATIC;  // not known yet
  bool crlf = false, loneCR = false, loneLF = false;
  bool pendingCR = false;  // the text so far ends in '\r'
  void Feed(const char* p, size_t n) {
    if (n == 0) return;
    const char* end = p + n;
    if (pendingCR) {
      if (first == CRLF_STYLE_AUTOMATIC) first = p[0] == '\n' ? CRLF_STYLE_DOS : CRLF_STYLE_MAC;
      if (p[0] != '\n') loneCR = true;
    }
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', n));
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', n));
    if (first == CRLF_STYLE_AUTOMATIC) {
      if (cr != nullptr && (lf == nullptr || cr < lf)) {
        if (cr + 1 < end) first = cr[1] == '\n' ? CRLF_STYLE_DOS : CRLF_STYLE_MAC;
      } else if (lf != nullptr) {
        first = CRLF_STYLE_UNIX;
      }
    }
    for (const char* q = lf; q != nullptr && !(crlf && loneLF);
         q = q + 1 < end ? static_cast<const char*>(std::memchr(q + 1, '\n', static_cast<size_t>(end - q - 1))) : nullptr) {
      if (q == p ? pendingCR : q[-1] == '\r') crlf = true;
      else loneLF = true;
    }
    for (const char* q = cr; q != nullptr && !loneCR && q + 1 < end;
         q = static_cast<const char*>(std::memchr(q + 1, '\r', static_cast<size_t>(end - q - 1)))) {
      if (q[1] != '\n') loneCR = true;
    }
    pendingCR = end[-1] == '\r';
  }
  // The end of the text: a last '\r' stands alone; a text without line ends takes DOS ones.
  void Finish() {
    if (pendingCR) {
      loneCR = true;
      if (first == CRLF_STYLE_AUTOMATIC) first = CRLF_STYLE_MAC;
    }
    pendingCR = false;
    if (first == CRLF_STYLE_AUTOMATIC) first = CRLF_STYLE_DOS;
  }
  // Whether a line end of another style than this one occurs.
  bool Mixed(int style) const {
    return style == CRLF_STYLE_UNIX ? crlf || loneCR : style == CRLF_STYLE_MAC ? crlf || loneLF : loneLF || loneCR;
  }
};

// The count of a text's line ends as the editor counts lines (a CR LF pair is one end), the text
// read in pieces that may split a pair.
struct LineEndCount {
  long ends = 0;
  bool pendingCR = false;  // the text so far ends in '\r'
  void Feed(const char* p, size_t n) {
    if (n == 0) return;
    const char* end = p + n;
    ends += static_cast<long>(std::count(p, end, '\n') + std::count(p, end, '\r'));
    if (pendingCR && p[0] == '\n') --ends;
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(end - q)))) != nullptr; ++q)
      if (q + 1 < end && q[1] == '\n') --ends;
    pendingCR = end[-1] == '\r';
  }
};

// The line ends of a file as the editor counts them, read beside the reading of its text without
// moving it, in pieces: a big file's count takes a good part of a second, which the window would
// otherwise not answer for. Each call counts on until `deadline` has passed (one piece at least)
// and says whether the count is done; `ends` is -1 when the file cannot be read.
struct FileLineEnds {
  static constexpr size_t kPiece = 64u << 10;  // bytes read at a time
  LineEndCount count;
  off_t at = 0;
  long ends = -1;
  bool done = false;
  bool CountOn(int fd, std::chrono::steady_clock::time_point deadline) {
    std::vector<char> buffer(kPiece);
    while (!done) {
      const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
      if (n < 0 && errno == EINTR) continue;
      done = n <= 0;
      if (n > 0) {
        count.Feed(buffer.data(), static_cast<size_t>(n));
        at += n;
      } else {
        ends = n == 0 ? count.ends : -1;
      }
      if (!done && std::chrono::steady_clock::now() >= deadline) break;
    }
    return done;
  }
};

}  // namespace plat::framework
