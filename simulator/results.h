// The files the suite's readers take from its simulator: the binary waveform data (PROBE layout),
// written a point at a time, and the DC bias file, built in memory and written whole.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace sim {

// One block of waveform data: the X (sweep) vector and the variables over it.
struct DataBlock {
  int analysisType = 0;                     // 1 DC sweep, 2 transient, 3 AC (complex values)
  bool noise = false;                       // an AC block of noise spectra
  std::string name;                         // the run the block is of; empty for a single run
  std::vector<std::string> names;           // the X name first
  // The points one after another, the X value first in each: real parts in values, imaginary
  // parts in imag (AC blocks only).
  std::vector<double> values;
  std::vector<double> imag;
  std::size_t Points() const { return names.empty() ? 0 : values.size() / names.size(); }
  double At(std::size_t point, std::size_t variable) const { return values[point * names.size() + variable]; }
  double ImagAt(std::size_t point, std::size_t variable) const { return imag[point * names.size() + variable]; }
};

class FileBeside;

// Where waveform blocks go as they are made, a point at a time.
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // A block begins: its type, noise flag, name and names (its values are not looked at).
  virtual void Begin(const DataBlock& block) = 0;
  // A point of the block begun last: a value per name, the X value first, and for AC blocks the
  // imaginary parts in imag likewise (else imag is null).
  virtual void Point(const double* values, const double* imag) = 0;
  // True when the sink takes a point as a binary raw file holds it (PointBytes).
  virtual bool TakesPointBytes() const { return false; }
  // A point of the block begun last as a binary raw file holds it: 8 bytes a value (the X value
  // first), for AC blocks each imaginary part after its real one, the X value's too.
  virtual void PointBytes(const char*) {}
};

// The PROBE data file written as its blocks and points come, through a buffer of bounded size:
// under a scratch name beside path (made with the first block) and renamed over path by Finish,
// so that path is never a part of a file. Values as doubles, or as floats when singlePrecision is
// set. Unless finished, nothing is left behind.
class ProbeWriter : public BlockSink {
 public:
  // The whole file: its heading, then the blocks.
  ProbeWriter(const std::string& path, bool singlePrecision, const std::string& date, const std::string& time,
              const std::string& title);
  // The blocks only, to be put together with others by AssembleProbeFile; each block's name is
  // label, followed by its own after a blank where it has one (the run a block is of).
  ProbeWriter(const std::string& path, bool singlePrecision, const std::string& label);
  // Into memory: the whole file appended to *out.
  ProbeWriter(std::string* out, bool singlePrecision, const std::string& date, const std::string& time,
              const std::string& title);
  ~ProbeWriter() override;
  ProbeWriter(const ProbeWriter&) = delete;
  ProbeWriter& operator=(const ProbeWriter&) = delete;

  void Begin(const DataBlock& block) override;
  void Point(const double* values, const double* imag) override;
  // Points of doubles are copied as they come.
  bool TakesPointBytes() const override { return !single_; }
  void PointBytes(const char* raw) override;
  std::size_t Blocks() const { return blocks_; }
  // Writes what is left and gives the file its place; false (with errno's text in error) when any
  // step failed, the file then gone.
  bool Finish(std::string* error);

 private:
  char* Room(std::size_t size);
  void Flush(bool all);

  std::string path_;
  std::string* memory_ = nullptr;
  std::unique_ptr<FileBeside> file_;
  bool single_;
  std::string heading_;  // the file's heading, written before the first block; empty for blocks only
  std::string label_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0, capacity_ = 0;
  std::size_t blocks_ = 0, width_ = 0;
  bool complex_ = false;
};

// The PROBE data file at path from the heading and the blocks of each of parts (files of
// ProbeWriter's blocks only, in order), copied a chunk at a time. false (with the reason in error)
// when it could not be written.
bool AssembleProbeFile(const std::string& path, const std::vector<std::string>& parts, bool singlePrecision,
                       const std::string& date, const std::string& time, const std::string& title, std::string* error);

// The PROBE data file: values as doubles, or as floats when singlePrecision is set.
std::string BuildProbeFile(const std::vector<DataBlock>& blocks, bool singlePrecision, const std::string& date,
                           const std::string& time, const std::string& title);

// Writes the PROBE data file to path as WriteFileWhole writes data, without holding it whole.
bool WriteProbeFile(const std::string& path, const std::vector<DataBlock>& blocks, bool singlePrecision,
                    const std::string& date, const std::string& time, const std::string& title, std::string* error);

struct BiasNode { std::string name; double voltage; };
struct BiasDeviceValue { std::string name; double current; double voltage; };
struct BiasTransistor { std::string name; double current[3]; double voltage[2]; };
struct BiasPower { std::string name; double power; };
struct BiasTables {
  std::vector<BiasNode> nodes;
  std::vector<BiasDeviceValue> devices;
  std::vector<BiasTransistor> transistors;
  std::vector<BiasPower> powers;
};

std::string BuildBiasFile(const BiasTables& tables, const std::string& date, const std::string& time,
                          const std::string& title);

// Writes data under a scratch name beside path and renames it over path, so that path is never a
// part of a file. false (with errno's text in error) when that failed.
bool WriteFileWhole(const std::string& path, const std::string& data, std::string* error);

}  // namespace sim
