// Reads the tables ngspice prints with its "print" command: under each "Index ..." header,
// rows of an index and numbers (a complex value prints as "re, im"). Pages repeat the header.
#pragma once
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Rows by the header's column names after "Index" (joined with blanks), numbers after the index.
inline std::map<std::string, std::vector<std::vector<double>>> ReadNgspicePrintout(const std::string& path) {
  std::map<std::string, std::vector<std::vector<double>>> tables;
  std::ifstream in(path);
  std::string line, key;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first == "Index") {
      key.clear();
      std::string w;
      while (words >> w) key += (key.empty() ? "" : " ") + w;
      continue;
    }
    if (key.empty() || first.find_first_not_of("0123456789") != std::string::npos) continue;
    std::vector<double> row;
    std::string w;
    while (words >> w) {
      if (!w.empty() && w.back() == ',') w.pop_back();
      row.push_back(std::strtod(w.c_str(), nullptr));
    }
    tables[key].push_back(row);
  }
  return tables;
}

inline std::string FixturePath(const std::string& name) {
  return std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/waveform/data/tests/fixtures/" + name;
}
