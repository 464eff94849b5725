#include "simulator/results.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sim {
namespace {

void PutBytes(std::string* out, const void* data, std::size_t size) {
  out->append(static_cast<const char*>(data), size);
}

// Integers and floats are written little-endian, as the readers expect on every machine we build for.
void PutInt16(std::string* out, std::int16_t v) { PutBytes(out, &v, sizeof v); }
void PutInt32(std::string* out, std::int32_t v) { PutBytes(out, &v, sizeof v); }
// A double beyond the range of a float becomes an infinity of its sign (a plain conversion is
// undefined there).
float ToFloat(double v) {
  return std::isfinite(v) && std::fabs(v) > FLT_MAX ? std::copysign(HUGE_VALF, static_cast<float>(v > 0 ? 1 : -1))
                                                    : static_cast<float>(v);
}
void PutFloat(std::string* out, double v) {
  float f = ToFloat(v);
  PutBytes(out, &f, sizeof f);
}

// A text field of exactly width bytes, cut or padded with blanks.
void PutField(std::string* out, const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  out->append(field);
}

}  // namespace

namespace {

// The heading of the PROBE data file.
std::string ProbeHeading(bool singlePrecision, const std::string& date, const std::string& time,
                         const std::string& title) {
  std::string out;
  PutField(&out, "ORVANTIS PROBE DATA", 24);
  PutInt16(&out, 300);
  PutInt16(&out, 64);
  PutInt32(&out, singlePrecision ? 4 : 8);
  PutField(&out, date, 12);
  PutField(&out, time, 12);
  PutField(&out, title, 256);
  return out;
}

// The record loop of a block ends at a tag word that is neither an analog nor a digital record:
// it stands between blocks.
constexpr char kBlockEnd[4] = {'E', 'N', 'D', '\0'};

// What is written at a time.
constexpr std::size_t kChunk = 1 << 20;

}  // namespace

// A file written under a scratch name beside its target and renamed over it when complete.
class FileBeside {
 public:
  explicit FileBeside(const std::string& path) : path_(path) {
    fd_ = CreateScratchBeside(path.c_str(), scratch_, sizeof scratch_);
    if (fd_ < 0) error_ = errno ? errno : ENAMETOOLONG;
  }
  ~FileBeside() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(scratch_);
    }
  }
  bool Write(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (fd_ >= 0 && error_ == 0 && done < size) {
      ssize_t n = ::write(fd_, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error_ = n < 0 ? errno : EIO;
      else done += static_cast<std::size_t>(n);
    }
    return fd_ >= 0 && error_ == 0;
  }
  // Gives the file its place; false (with errno's text in error) when any step failed.
  bool Finish(std::string* error) {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0) {
      // The mode a plain creation would give (0644 less the umask); the scratch file starts private.
      mode_t mask = ::umask(0);
      ::umask(mask);
      if (error_ == 0 && ::fchmod(fd, 0644 & ~mask) != 0) error_ = errno;
      if (::close(fd) != 0 && error_ == 0) error_ = errno;
      if (error_ == 0 && std::rename(scratch_, path_.c_str()) != 0) error_ = errno;
      if (error_ != 0) ::unlink(scratch_);
    }
    if (error_ != 0 && error) *error = std::strerror(error_);
    return error_ == 0;
  }

 private:
  std::string path_;
  char scratch_[PATH_MAX];
  int fd_ = -1;
  int error_ = 0;
};

ProbeWriter::ProbeWriter(const std::string& path, bool singlePrecision, const std::string& date,
                         const std::string& time, const std::string& title)
    : path_(path), single_(singlePrecision), heading_(ProbeHeading(singlePrecision, date, time, title)) {}

ProbeWriter::ProbeWriter(const std::string& path, bool singlePrecision, const std::string& label)
    : path_(path), single_(singlePrecision), label_(label) {}

ProbeWriter::ProbeWriter(std::string* out, bool singlePrecision, const std::string& date, const std::string& time,
                         const std::string& title)
    : memory_(out), single_(singlePrecision) {
  out->append(ProbeHeading(singlePrecision, date, time, title));
}

ProbeWriter::~ProbeWriter() = default;

// Room for size more bytes at the end of the buffer, which is written out once a chunk is full.
char* ProbeWriter::Room(std::size_t size) {
  if (used_ + size > capacity_) {
    Flush(false);
    if (used_ + size > capacity_) {
      std::size_t capacity = std::max(kChunk, used_ + size);
      std::unique_ptr<char[]> bigger(new char[capacity]);
      if (used_) std::memcpy(bigger.get(), buffer_.get(), used_);
      buffer_ = std::move(bigger);
      capacity_ = capacity;
    }
  }
  char* at = buffer_.get() + used_;
  used_ += size;
  return at;
}

void ProbeWriter::Flush(bool all) {
  if (used_ == 0 || (!all && used_ < kChunk / 2)) return;
  if (memory_) {
    memory_->append(buffer_.get(), used_);
  } else {
    if (!file_) file_ = std::make_unique<FileBeside>(path_);
    file_->Write(buffer_.get(), used_);
  }
  used_ = 0;
}


void ProbeWriter::Begin(const DataBlock& block) {
  std::string head;
  if (blocks_ == 0) head = heading_;
  else head.append(kBlockEnd, 4);
  head.append("NEWDATA ", 8);
  // A block without a name is named by the viewer after the run it loads.
  PutField(&head, label_.empty() ? block.name : label_ + (block.name.empty() ? "" : " " + block.name), 32);
  PutInt32(&head, block.analysisType);
  PutInt32(&head, static_cast<std::int32_t>(block.names.size()) - 1);
  PutInt32(&head, 0);
  PutInt32(&head, 0);
  for (const std::string& name : block.names) PutField(&head, name, 64);
  std::memcpy(Room(head.size()), head.data(), head.size());
  ++blocks_;
  width_ = block.names.size();
  complex_ = block.analysisType == 3;
}

void ProbeWriter::Point(const double* values, const double* imag) {
  const std::size_t each = single_ ? 4 : 8;
  char* at = Room(4 + (complex_ && width_ > 0 ? 2 * width_ - 1 : width_) * each);
  std::memcpy(at, "X\0\0\0", 4);
  at += 4;
  auto put = [&](double v) {
    if (single_) {
      float f = ToFloat(v);
      std::memcpy(at, &f, 4);
    } else {
      std::memcpy(at, &v, 8);
    }
    at += each;
  };
  put(values[0]);
  for (std::size_t v = 1; v < width_; ++v) {
    put(values[v]);
    if (complex_) put(imag[v]);
  }
}

void ProbeWriter::PointBytes(const char* raw) {
  // The layout of Point's doubles: the tag, X, then each variable's value and imaginary part.
  if (!complex_) {
    char* at = Room(4 + 8 * width_);
    std::memcpy(at, "X\0\0\0", 4);
    std::memcpy(at + 4, raw, 8 * width_);
  } else {
    char* at = Room(4 + 8 + 16 * (width_ - 1));
    std::memcpy(at, "X\0\0\0", 4);
    std::memcpy(at + 4, raw, 8);
    std::memcpy(at + 12, raw + 16, 16 * (width_ - 1));
  }
}

bool ProbeWriter::Finish(std::string* error) {
  if (memory_) {
    Flush(true);
    return true;
  }
  if (blocks_ == 0 && !heading_.empty()) std::memcpy(Room(heading_.size()), heading_.data(), heading_.size());
  Flush(true);
  // A file of no blocks at all is made too, empty.
  if (!file_) file_ = std::make_unique<FileBeside>(path_);
  bool ok = file_->Finish(error);
  file_.reset();
  return ok;
}

bool AssembleProbeFile(const std::string& path, const std::vector<std::string>& parts, bool singlePrecision,
                       const std::string& date, const std::string& time, const std::string& title, std::string* error) {
  FileBeside file(path);
  std::string heading = ProbeHeading(singlePrecision, date, time, title);
  bool ok = file.Write(heading.data(), heading.size());
  std::unique_ptr<char[]> buffer(new char[kChunk]);
  bool first = true;
  for (const std::string& part : parts) {
    int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = part + ": " + std::strerror(errno);
      return false;
    }
    for (;;) {
      ssize_t n = ::read(fd, buffer.get(), kChunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (error) *error = part + ": " + std::strerror(errno);
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      if (!first) ok = ok && file.Write(kBlockEnd, 4);
      first = false;
      ok = ok && file.Write(buffer.get(), static_cast<std::size_t>(n));
      // Only a part's beginning follows another's end.
      while (ok) {
        n = ::read(fd, buffer.get(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ok = file.Write(buffer.get(), static_cast<std::size_t>(n));
      }
      if (n < 0) {
        if (error) *error = part + ": " + std::strerror(errno);
        ::close(fd);
        return false;
      }
      break;
    }
    ::close(fd);
  }
  return file.Finish(error);
}

namespace {

template <class Writer>
void PutBlocks(Writer* writer, const std::vector<DataBlock>& blocks) {
  for (const DataBlock& block : blocks) {
    writer->Begin(block);
    const bool complex = block.analysisType == 3;
    for (std::size_t p = 0; p < block.Points(); ++p)
      writer->Point(&block.values[p * block.names.size()], complex ? &block.imag[p * block.names.size()] : nullptr);
  }
}

}  // namespace

std::string BuildProbeFile(const std::vector<DataBlock>& blocks, bool singlePrecision, const std::string& date,
                           const std::string& time, const std::string& title) {
  std::string out;
  ProbeWriter writer(&out, singlePrecision, date, time, title);
  PutBlocks(&writer, blocks);
  writer.Finish(nullptr);
  return out;
}

bool WriteProbeFile(const std::string& path, const std::vector<DataBlock>& blocks, bool singlePrecision,
                    const std::string& date, const std::string& time, const std::string& title, std::string* error) {
  ProbeWriter writer(path, singlePrecision, date, time, title);
  PutBlocks(&writer, blocks);
  return writer.Finish(error);
}

std::string BuildBiasFile(const BiasTables& tables, const std::string& date, const std::string& time,
                          const std::string& title) {
  std::string out;
  PutInt32(&out, 300);
  PutField(&out, "ORVANTIS DC BIAS DATA", 24);
  PutField(&out, date, 16);
  PutField(&out, time, 8);
  PutField(&out, title, 64);
  PutInt32(&out, 64);
  PutInt32(&out, static_cast<std::int32_t>(tables.nodes.size()));
  PutInt32(&out, static_cast<std::int32_t>(tables.devices.size()));
  PutInt32(&out, static_cast<std::int32_t>(tables.transistors.size()));
  PutInt32(&out, static_cast<std::int32_t>(tables.powers.size()));
  for (const BiasNode& n : tables.nodes) {
    PutField(&out, n.name, 64);
    PutFloat(&out, n.voltage);
  }
  for (const BiasDeviceValue& d : tables.devices) {
    PutField(&out, d.name, 64);
    PutFloat(&out, d.current);
    PutInt32(&out, 0);
    PutFloat(&out, d.voltage);
  }
  for (const BiasTransistor& t : tables.transistors) {
    PutField(&out, t.name, 64);
    for (double c : t.current) PutFloat(&out, c);
    PutInt32(&out, 0);
    for (double v : t.voltage) PutFloat(&out, v);
  }
  for (const BiasPower& p : tables.powers) {
    PutField(&out, p.name, 64);
    PutFloat(&out, p.power);
    PutInt32(&out, 0);
  }
  return out;
}

bool WriteFileWhole(const std::string& path, const std::string& data, std::string* error) {
  FileBeside file(path);
  file.Write(data.data(), data.size());
  return file.Finish(error);
}

}  // namespace sim
