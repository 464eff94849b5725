#include "simulator/results.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
void PutFloat(std::string* out, double v) {
  float f = std::isfinite(v) && std::fabs(v) > FLT_MAX ? std::copysign(HUGE_VALF, static_cast<float>(v > 0 ? 1 : -1))
                                                        : static_cast<float>(v);
  PutBytes(out, &f, sizeof f);
}
void PutDouble(std::string* out, double v) { PutBytes(out, &v, sizeof v); }

// A text field of exactly width bytes, cut or padded with blanks.
void PutField(std::string* out, const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  out->append(field);
}

}  // namespace

namespace {

// The PROBE data file into out; flush is called whenever out has grown past a chunk's worth and
// may write and empty it, or stop the writing by returning false.
template <class Flush>
bool AppendProbeFile(const std::vector<DataBlock>& blocks, bool singlePrecision, const std::string& date,
                     const std::string& time, const std::string& title, std::string* out, Flush flush) {
  PutField(out, "ORVANTIS PROBE DATA", 24);
  PutInt16(out, 300);
  PutInt16(out, 64);
  PutInt32(out, singlePrecision ? 4 : 8);
  PutField(out, date, 12);
  PutField(out, time, 12);
  PutField(out, title, 256);
  auto put = [&](double v) { singlePrecision ? PutFloat(out, v) : PutDouble(out, v); };
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const DataBlock& block = blocks[b];
    std::int32_t analog = static_cast<std::int32_t>(block.names.size()) - 1;
    bool complex = block.analysisType == 3;
    out->append("NEWDATA ", 8);
    // A block without a name is named by the viewer after the run it loads.
    PutField(out, block.name, 32);
    PutInt32(out, block.analysisType);
    PutInt32(out, analog);
    PutInt32(out, 0);
    PutInt32(out, 0);
    for (const std::string& name : block.names) PutField(out, name, 64);
    for (std::size_t p = 0; p < block.Points(); ++p) {
      out->append("X\0\0\0", 4);
      put(block.At(p, 0));
      for (std::size_t v = 1; v < block.names.size(); ++v) {
        put(block.At(p, v));
        if (complex) put(block.ImagAt(p, v));
      }
      if (!flush(out)) return false;
    }
    // The record loop of a block ends at a tag word that is neither an analog nor a digital record.
    if (b + 1 < blocks.size()) out->append("END\0", 4);
  }
  return true;
}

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

}  // namespace

std::string BuildProbeFile(const std::vector<DataBlock>& blocks, bool singlePrecision, const std::string& date,
                           const std::string& time, const std::string& title) {
  std::string out;
  AppendProbeFile(blocks, singlePrecision, date, time, title, &out, [](std::string*) { return true; });
  return out;
}

bool WriteProbeFile(const std::string& path, const std::vector<DataBlock>& blocks, bool singlePrecision,
                    const std::string& date, const std::string& time, const std::string& title, std::string* error) {
  // Through one buffer of a chunk's size: the whole file is never held, nor copied as it grows.
  constexpr std::size_t kChunk = 1 << 20;
  FileBeside file(path);
  std::string buffer;
  buffer.reserve(kChunk + 4096);
  auto flush = [&](std::string* out) {
    if (out->size() < kChunk) return true;
    bool ok = file.Write(out->data(), out->size());
    out->clear();
    return ok;
  };
  if (AppendProbeFile(blocks, singlePrecision, date, time, title, &buffer, flush)) file.Write(buffer.data(), buffer.size());
  return file.Finish(error);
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
