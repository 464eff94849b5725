// ngspice's binary raw file: one plot after another, each a header of text lines and then its
// points, every value an IEEE double (a real and an imaginary one for complex plots).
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

// Reads every plot of the file text. A plot whose header is damaged ends the reading; a plot cut
// short keeps its complete points. error is set when something could not be read.
std::vector<RawPlot> ParseRawFile(const std::string& data, std::string* error);

}  // namespace sim
