// The files the suite's readers take from its simulator: the binary waveform data (PROBE layout)
// and the DC bias file, built in memory and written whole.
#pragma once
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
