// Writes PROBE data files of the three layouts for the tests, from the layouts' descriptions.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ProbeRecord {
  char kind;                         // 'X' analog, 'D' digital
  double x;
  std::vector<double> values;        // analog: one per variable, two (re, im) each in an AC block
  std::vector<signed char> states;   // digital
};

struct ProbeBlock {
  std::string name;
  int type = 2;
  std::string xName = "TIME";
  std::vector<std::string> analog;   // written as nA = all but the last, nB = 1 (when any)
  std::vector<std::string> digital;
  std::vector<ProbeRecord> records;
};

enum class ProbeLayout { V1, V2, V3 };

class ProbeWriter {
 public:
  explicit ProbeWriter(ProbeLayout layout, int valueSize = 8, std::string magic = "ORVANTIS", int nameLength = 64)
      : layout_(layout), valueSize_(layout == ProbeLayout::V3 ? valueSize : 4) {
    if (layout == ProbeLayout::V1) return;
    Text(magic + " PROBE DATA", 24);
    Put<std::int16_t>(layout == ProbeLayout::V3 ? 300 : 250);
    Put<std::int16_t>(static_cast<std::int16_t>(nameLength));
    if (layout == ProbeLayout::V3) {
      Put<std::int32_t>(valueSize_);
      Text("27.0", 12);
      Text("TEST", 12);
      Text("test circuit", 256);
    }
  }

  void Block(const ProbeBlock& b, bool last) {
    Text("NEWDATA", 8);
    if (layout_ != ProbeLayout::V1) Text(b.name, 32);
    long long nA = b.analog.empty() ? 0 : static_cast<long long>(b.analog.size()) - 1;
    long long nB = b.analog.empty() ? 0 : 1;
    long long counts[4] = {b.type, nA, nB, static_cast<long long>(b.digital.size())};
    for (long long c : counts) {
      if (layout_ == ProbeLayout::V3) Put<std::int32_t>(static_cast<std::int32_t>(c));
      else Put<std::int16_t>(static_cast<std::int16_t>(c));
    }
    Text(b.xName, layout_ == ProbeLayout::V3 ? 64 : 8);
    for (const auto& n : b.analog) Text(n, layout_ == ProbeLayout::V1 ? 20 : 64);
    for (const auto& n : b.digital) Text(n, layout_ == ProbeLayout::V1 ? 20 : 64);
    for (const ProbeRecord& r : b.records) {
      if (layout_ == ProbeLayout::V3) Put<std::int32_t>(r.kind);
      else Put<char>(r.kind);
      Value(r.x);
      if (r.kind == 'X') {
        for (double v : r.values) Value(v);
      } else {
        for (signed char s : r.states) Put<signed char>(s);
      }
    }
    if (!last) {
      if (layout_ == ProbeLayout::V3) Put<std::int32_t>(0);
      else Put<char>('E');
    }
  }

  // Raw bytes for fields a test wants to damage on purpose.
  template <typename T>
  void Put(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes_.append(b, sizeof(T));
  }
  void Text(const std::string& s, std::size_t width) {
    std::string f = s.substr(0, width);
    f.resize(width, ' ');
    bytes_ += f;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  void Value(double v) {
    if (valueSize_ == 8) Put<double>(v);
    else Put<float>(static_cast<float>(v));
  }
  ProbeLayout layout_;
  int valueSize_;
  std::string bytes_;
};

// A transient block of n analog records over two variables and a digital one, interleaved.
inline ProbeBlock TransientBlock(const std::string& name, int n, double scale) {
  ProbeBlock b;
  b.name = name;
  b.analog = {"V(IN)", "V(OUT)"};
  b.digital = {"D(Q)"};
  for (int i = 0; i < n; ++i) {
    b.records.push_back({'X', i * 1e-6, {scale * i, -scale * i * 0.5}, {}});
    if (i % 2 == 0) b.records.push_back({'D', i * 1e-6, {}, {static_cast<signed char>(i % 4 == 0 ? 1 : 0)}});
  }
  return b;
}
