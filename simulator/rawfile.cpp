#include "simulator/rawfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "simulator/runner.h"
#include "simulator/text.h"

namespace sim {
namespace {

// What is read of a file at a time, and the longest line taken: ngspice's header and value lines
// are short, and a longer one is no part of a raw file.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kLongestLine = 1 << 20;

constexpr const char* kCut = "the data file ends inside a plot";
constexpr const char* kDamaged = "the data file's plot header is damaged";
constexpr const char* kBadValue = "the data file's text values are damaged";

std::string After(const std::string& line, const char* prefix) {
  std::string rest = line.substr(std::strlen(prefix));
  std::size_t i = rest.find_first_not_of(" \t");
  rest = i == std::string::npos ? std::string() : rest.substr(i);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  return rest;
}

// A count of at most limit; false for anything else.
bool ReadCount(const std::string& text, long long limit, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || value < 0 || value > limit) return false;
  *out = value;
  return true;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A number of a text value, the whole of [begin, end).
bool ReadNumber(const char* begin, const char* end, double* out) {
  if (begin < end && *begin == '+') ++begin;
  auto [at, ec] = std::from_chars(begin, end, *out);
  return ec == std::errc() && at == end;
}

}  // namespace

RawReader::RawReader(const char* data, std::size_t size) : data_(data), size_(size), fileSize_(size), atEnd_(true) {}

RawReader::RawReader(int fd, unsigned long long size, double deadline, std::size_t chunk)
    : buffer_(chunk > 0 ? chunk : kChunk), fd_(fd), fileSize_(size), deadline_(deadline) {
  data_ = buffer_.data();
}

// Makes at least want bytes ready from the position on, as far as the file has them; false when it
// has fewer. The bytes before the position are let go.
bool RawReader::Fill(std::size_t want) {
  if (size_ >= want) return true;
  if (atEnd_) return false;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, size_);
    start_ = 0;
  }
  if (buffer_.size() < want) buffer_.resize(std::max(want, buffer_.size() * 2));
  data_ = buffer_.data();
  while (size_ < want && !atEnd_) {
    if (deadline_ > 0 && Now() > deadline_) {
      timedOut_ = atEnd_ = true;
      break;
    }
    unsigned long long at = offset_ + size_;
    if (at >= fileSize_) {
      atEnd_ = true;
      break;
    }
    std::size_t room = std::min<unsigned long long>(buffer_.size() - size_, fileSize_ - at);
    ssize_t n = ::pread(fd_, buffer_.data() + size_, room, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // A file that is shorter than it said ends here.
    if (n <= 0) atEnd_ = true;
    else size_ += static_cast<std::size_t>(n);
  }
  return size_ >= want;
}

// The next line from the position on, without its line end (and a carriage return before it),
// within the buffer; false at the end of the file or for a line too long to be one of a raw file.
bool RawReader::NextLine(const char** begin, const char** end) {
  std::size_t searched = 0;
  const char* newline = nullptr;
  for (;;) {
    newline = static_cast<const char*>(std::memchr(data_ + start_ + searched, '\n', size_ - searched));
    if (newline || size_ > kLongestLine) break;
    searched = size_;
    if (!Fill(size_ + 1)) break;  // nothing more: the last line has no line end
  }
  if (size_ == 0) return false;
  const char* from = data_ + start_;
  std::size_t length = newline ? static_cast<std::size_t>(newline - from) : size_;
  if (length > kLongestLine) return false;
  *begin = from;
  *end = from + length;
  if (*end > *begin && (*end)[-1] == '\r') --*end;
  lineEnded_ = newline != nullptr;
  // A last line without its line end leaves the position at the end, never past it: the values
  // that follow are counted from what is left.
  std::size_t used = newline ? length + 1 : length;
  start_ += used;
  size_ -= used;
  offset_ += used;
  return true;
}

bool RawReader::NextPlot(RawPlot* plot) {
  *plot = RawPlot();
  kept_.clear();
  if (stopped_) return false;
  // What is left of the plot before: binary points are passed over, text ones read.
  if (binary_ && left_ > 0) {
    const unsigned long long skip = static_cast<unsigned long long>(left_) * variables_ * (complex_ ? 16 : 8);
    left_ = 0;
    if (skip <= size_) {
      start_ += static_cast<std::size_t>(skip);
      size_ -= static_cast<std::size_t>(skip);
    } else {
      start_ = size_ = 0;  // what is read from the file again starts past them
    }
    offset_ += skip;
  } else {
    while (left_ != 0 && NextTextPoint(nullptr, nullptr)) {
    }
  }
  if (stopped_ || offset_ >= fileSize_ || !Fill(1)) return false;
  long long variables = -1, points = -1;
  bool binary = false, ended = false;
  const char *b, *e;
  while (NextLine(&b, &e)) {
    std::string line(b, e);
    if (StartsWith(line, "Plotname:")) {
      plot->name = After(line, "Plotname:");
    } else if (StartsWith(line, "Flags:")) {
      plot->complex = After(line, "Flags:").find("complex") != std::string::npos;
    } else if (StartsWith(line, "No. Variables:")) {
      if (!ReadCount(After(line, "No. Variables:"), 1000000, &variables)) break;
    } else if (StartsWith(line, "No. Points:")) {
      if (!ReadCount(After(line, "No. Points:"), 1LL << 40, &points)) break;
    } else if (StartsWith(line, "Variables:")) {
      if (variables < 1) break;
      for (long long v = 0; v < variables && NextLine(&b, &e); ++v) {
        // "\t<index>\t<name>\t<kind>[\t...]"
        std::vector<std::string> fields;
        for (const char* i = b; i < e && fields.size() < 3;) {
          while (i < e && (*i == ' ' || *i == '\t')) ++i;
          const char* start = i;
          while (i < e && *i != ' ' && *i != '\t') ++i;
          if (i > start) fields.emplace_back(start, i);
        }
        if (fields.size() < 3) break;
        plot->names.push_back(fields[1]);
        plot->kinds.push_back(fields[2]);
      }
      if (static_cast<long long>(plot->names.size()) != variables) break;
    } else if (line == "Binary:") {
      binary = ended = true;
      break;
    } else if (line == "Values:") {
      ended = true;
      break;
    }
  }
  if (!ended || points < 0 || plot->names.empty()) {
    SetError(kDamaged);
    stopped_ = true;
    *plot = RawPlot();
    return false;
  }
  variables_ = plot->names.size();
  complex_ = plot->complex;
  binary_ = binary;
  if (!binary) {
    // Text values are counted as they are read.
    points_ = points > 0 ? points : -1;
    left_ = points_;
    read_ = 0;
    return true;
  }
  const unsigned long long width = variables_ * (complex_ ? 16 : 8);
  const unsigned long long whole = (fileSize_ - offset_) / width;
  long long taken = points;
  bool cut = false;
  if (points == 0 && offset_ < fileSize_) {
    // Values after a plot of no points: ngspice was stopped while it wrote them, unless another
    // plot follows.
    Fill(9);
    bool another = (size_ >= 6 && std::memcmp(data_ + start_, "Title:", 6) == 0) ||
                   (size_ >= 9 && std::memcmp(data_ + start_, "Plotname:", 9) == 0);
    if (!another && !timedOut_) {
      taken = static_cast<long long>(whole);
      cut = true;
    }
  }
  if (static_cast<unsigned long long>(taken) > whole) {
    taken = static_cast<long long>(whole);
    cut = true;
  }
  if (cut) {
    SetError(kCut);
    stopped_ = true;
  }
  points_ = left_ = taken;
  return true;
}

const char* RawReader::WholePointBytes() {
  if (left_ == 0 || !binary_) return nullptr;
  const std::size_t width = variables_ * (complex_ ? 16 : 8);
  if (!Fill(width)) {
    // The file became shorter while it was read, or the time ran out.
    SetError(kCut);
    stopped_ = true;
    left_ = 0;
    return nullptr;
  }
  const char* at = data_ + start_;
  start_ += width;
  size_ -= width;
  offset_ += width;
  --left_;
  return at;
}

void RawReader::KeepOnly(std::vector<std::size_t> variables) {
  kept_.clear();
  for (std::size_t v : variables)
    if (v < variables_) kept_.push_back(v);
  if (kept_.empty() && variables_ > 0) kept_.push_back(0);  // the scale at least: a point is never empty
}

const char* RawReader::NextPointBytes() {
  const char* at = WholePointBytes();
  if (!at || kept_.empty()) return at;
  const std::size_t each = complex_ ? 16 : 8;
  gathered_.resize(kept_.size() * each);
  for (std::size_t k = 0; k < kept_.size(); ++k) std::memcpy(gathered_.data() + k * each, at + kept_[k] * each, each);
  return gathered_.data();
}

bool RawReader::NextPoint(double* re, double* im) {
  if (kept_.empty()) return WholePoint(re, im);
  wholeRe_.resize(variables_);
  wholeIm_.resize(variables_);
  if (!WholePoint(re ? wholeRe_.data() : nullptr, im ? wholeIm_.data() : nullptr)) return false;
  for (std::size_t k = 0; k < kept_.size(); ++k) {
    if (re) re[k] = wholeRe_[kept_[k]];
    if (im) im[k] = wholeIm_[kept_[k]];
  }
  return true;
}

bool RawReader::WholePoint(double* re, double* im) {
  if (left_ == 0) return false;
  if (!binary_) return NextTextPoint(re, im);
  const std::size_t width = variables_ * (complex_ ? 16 : 8);
  const char* at = WholePointBytes();
  if (!at) return false;
  if (!complex_) {
    if (re) std::memcpy(re, at, width);
  } else {
    for (std::size_t v = 0; v < variables_; ++v, at += 16) {
      if (re) std::memcpy(re + v, at, 8);
      if (im) std::memcpy(im + v, at + 8, 8);
    }
  }
  return true;
}

// A point of text values: its number, then a value per variable ("re,im" for complex plots), each
// after blanks or line ends. A line that begins no point ends the plot (the next plot's header).
bool RawReader::NextTextPoint(double* re, double* im) {
  const bool counted = points_ > 0;
  auto end = [&](const char* error) {
    if (error) {
      SetError(error);
      stopped_ = true;
    }
    left_ = 0;
    return false;
  };
  const char *b, *e;
  // The line the point begins on; a line of blanks before it is passed over.
  for (;;) {
    const unsigned long long offset = offset_;
    // The file's end: a plot cut short, but for one of no points that ends the file.
    if (!NextLine(&b, &e)) return end(counted || read_ > 0 || offset_ < fileSize_ ? kCut : nullptr);
    while (b < e && Blank(*b)) ++b;
    if (b == e) continue;
    if (*b < '0' || *b > '9') {
      // The next plot's header: the line stays for it (the buffer let go of nothing from the
      // line's start on).
      const std::size_t back = static_cast<std::size_t>(offset_ - offset);
      start_ -= back;
      size_ += back;
      offset_ = offset;
      return end(counted ? kCut : nullptr);
    }
    while (b < e && *b >= '0' && *b <= '9') ++b;
    if (b < e && !Blank(*b)) return end(kBadValue);
    break;
  }
  std::size_t v = 0;
  for (;;) {
    while (v < variables_) {
      while (b < e && Blank(*b)) ++b;
      if (b == e) break;
      const char* word = b;
      while (b < e && !Blank(*b)) ++b;
      // A line without its line end, the file's last, may have lost the rest of its last value.
      if (b == e && !lineEnded_) return end(kCut);
      double real = 0, imag = 0;
      const char* comma = complex_ ? static_cast<const char*>(std::memchr(word, ',', static_cast<std::size_t>(b - word))) : nullptr;
      if (complex_ ? !comma || !ReadNumber(word, comma, &real) || !ReadNumber(comma + 1, b, &imag)
                   : !ReadNumber(word, b, &real))
        return end(kBadValue);
      if (re) re[v] = real;
      if (im) im[v] = imag;
      ++v;
    }
    if (v == variables_) break;
    if (!NextLine(&b, &e)) return end(kCut);
  }
  if (left_ > 0) --left_;
  ++read_;
  return true;
}

std::vector<RawPlot> ParseRawFile(const std::string& data, std::string* error) {
  std::vector<RawPlot> plots;
  RawReader reader(data.data(), data.size());
  RawPlot plot;
  while (reader.NextPlot(&plot)) {
    const std::size_t n = plot.names.size();
    std::vector<double> re(n), im(n);
    if (reader.Points() > 0) {
      plot.values.reserve(static_cast<std::size_t>(reader.Points()) * n);
      if (plot.complex) plot.imag.reserve(static_cast<std::size_t>(reader.Points()) * n);
    }
    while (reader.NextPoint(re.data(), im.data())) {
      plot.values.insert(plot.values.end(), re.begin(), re.end());
      if (plot.complex) plot.imag.insert(plot.imag.end(), im.begin(), im.end());
    }
    plots.push_back(std::move(plot));
  }
  if (error && !reader.error().empty()) *error = reader.error();
  return plots;
}

}  // namespace sim
