// ngspice's raw file: one plot after another, each a header of text lines and then its points,
// binary (every value an IEEE double, a real and an imaginary one for complex plots) or text (a
// line per value after the point's number, "re,im" for complex plots).
#pragma once
#include <string>
#include <vector>

namespace sim {

struct RawPlot {
  std::string name;                // "Transient Analysis", "AC Analysis", "Operating Point", ...
  bool complex = false;
  std::vector<std::string> names;  // as ngspice wrote them ("time", "v(out)", "i(v1)")
  std::vector<std::string> kinds;  // "time", "voltage", "current", ...
  // The points one after another, variables in order: real parts in values, imaginary parts in
  // imag (complex plots only).
  std::vector<double> values;
  std::vector<double> imag;
  std::size_t Points() const { return names.empty() ? 0 : values.size() / names.size(); }
  double At(std::size_t point, std::size_t variable) const { return values[point * names.size() + variable]; }
  double ImagAt(std::size_t point, std::size_t variable) const { return imag[point * names.size() + variable]; }
};

// Reads a raw file a plot and a point at a time, from bytes in memory or from a file through a
// buffer of bounded size (a point's width at least), so that a file of any length is read without
// holding it. A plot whose header is damaged ends the reading; a plot cut short keeps its complete
// points. A plot that says it holds no points but is followed by values is one ngspice was writing
// when it was stopped (it counts the points when the analysis ends): its whole points are read up
// to the file's end.
class RawReader {
 public:
  // The bytes stay the caller's and must outlive the reader.
  RawReader(const char* data, std::size_t size);
  // A file open for reading of size bytes, read from its start; the descriptor stays the caller's.
  // Reading stops, as at the file's end, once Now() passes deadline (0: never). chunk: what is read
  // at a time (0: a megabyte).
  RawReader(int fd, unsigned long long size, double deadline = 0, std::size_t chunk = 0);
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;

  // The next plot's header (name, flags, names and kinds; no values) into plot, skipping what is
  // left of the points of the one before. false at the end of the file or where the header is
  // damaged (error() says which).
  bool NextPlot(RawPlot* plot);
  // How many points the plot read last holds: exact for binary values, the header's count for text
  // values (-1 when it says none); never more than the file has room for.
  long long Points() const { return points_; }
  // The next point of the plot: re gets a value per variable and, for complex plots, im the
  // imaginary parts (either may be null to skip the values). false at the plot's end.
  bool NextPoint(double* re, double* im);
  // The next point of a binary plot as the file holds it (8 bytes a value, each imaginary part
  // after its real one in a complex plot), valid until the reader is next used; null at the plot's
  // end. Binary plots only.
  const char* NextPointBytes();
  // The plot read last holds binary values.
  bool Binary() const { return binary_; }
  // Up to the next plot, a point holds only these variables of the plot read last (indexes in the
  // header's order, ascending), as if the file held no others: NextPoint gives a value per kept
  // variable and NextPointBytes their bytes alone.
  void KeepOnly(std::vector<std::size_t> variables);

  // What could not be read; empty when nothing went wrong.
  const std::string& error() const { return error_; }
  // The deadline passed while the file was read.
  bool TimedOut() const { return timedOut_; }

 private:
  bool Fill(std::size_t want);
  const char* WholePointBytes();
  bool WholePoint(double* re, double* im);
  bool NextLine(const char** begin, const char** end);
  bool NextTextPoint(double* re, double* im);
  void SetError(const char* text) {
    if (error_.empty()) error_ = text;
  }

  // The bytes at [start_, start_ + size_) of the buffer are those of the file from offset_ on.
  const char* data_ = nullptr;
  std::size_t start_ = 0, size_ = 0;
  unsigned long long offset_ = 0;
  std::vector<char> buffer_;
  int fd_ = -1;
  unsigned long long fileSize_ = 0;
  double deadline_ = 0;
  bool atEnd_ = false, timedOut_ = false, lineEnded_ = false;

  std::size_t variables_ = 0;
  bool complex_ = false, binary_ = false, stopped_ = false;
  long long points_ = 0, left_ = 0;  // the plot's points, and those not yet read (-1: up to the end)
  long long read_ = 0;               // the text points read of the plot
  std::string error_;
  std::vector<std::size_t> kept_;  // KeepOnly's variables; empty: all
  std::vector<char> gathered_;
  std::vector<double> wholeRe_, wholeIm_;
};

// Reads every plot of the file text, as RawReader reads them. error is set when something could
// not be read.
std::vector<RawPlot> ParseRawFile(const std::string& data, std::string* error);

}  // namespace sim
