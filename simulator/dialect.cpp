#include "simulator/dialect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/strings.h"
#include "simulator/text.h"

namespace sim {
namespace {

bool IsComment(const std::string& trimmed) { return trimmed.empty() || trimmed[0] == '*'; }

// One card: its first line and its "+" lines, which may have comment lines between them.
struct Card {
  std::size_t first;
  std::size_t last;
  std::string text;  // the lines joined, continuation marks removed
};

std::vector<Card> Cards(const std::vector<std::string>& lines) {
  std::vector<Card> cards;
  // The first line is the title, never a card; nothing after the end is part of the circuit.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string trimmed = Trim(lines[i]);
    if (IsComment(trimmed)) continue;
    if (Upper(trimmed) == ".END" || StartsWith(Upper(trimmed), ".END ")) break;  // a comment may stand between a card and its "+" lines
    if (trimmed[0] == '+' && !cards.empty()) {
      cards.back().last = i;
      cards.back().text += ' ' + trimmed.substr(1);
    } else {
      cards.push_back({i, i, trimmed});
    }
  }
  return cards;
}

// Words of a card with the text in braces kept whole, and "=", "(", ")" and "," apart from the words
// they touch (outside braces), so "TABLE {V(1,2)}= 0,0" gives TABLE, {V(1,2)}, =, 0, ",", 0.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string word;
  int depth = 0;
  auto flush = [&] {
    if (!word.empty()) tokens.push_back(word);
    word.clear();
  };
  for (char c : text) {
    if (depth > 0) {
      word += c;
      if (c == '{') ++depth;
      if (c == '}') --depth;
    } else if (c == '{') {
      word += c;
      depth = 1;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      flush();
    } else if (c == '=' || c == '(' || c == ')' || c == ',') {
      flush();
      tokens.push_back(std::string(1, c));
    } else {
      word += c;
    }
  }
  flush();
  return tokens;
}

// The values of a table: every token that is not punctuation.
std::vector<std::string> Values(const std::vector<std::string>& tokens, std::size_t from) {
  std::vector<std::string> values;
  for (std::size_t i = from; i < tokens.size(); ++i)
    if (tokens[i] != "(" && tokens[i] != ")" && tokens[i] != "," && tokens[i] != "=") values.push_back(tokens[i]);
  return values;
}

bool Number(const std::string& text, double* value) {
  if (text.empty() || text[0] == '{') return false;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  const int used = ParseEngineeringNumber(buffer.data(), value, 1);
  return used > 0 && std::isfinite(*value);
}

std::string Format(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// A braced expression's inside; a plain word as it is.
std::string Unbraced(const std::string& text) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') return text.substr(1, text.size() - 2);
  return text;
}

// Joins words into continuation lines of reasonable length.
void AppendWrapped(std::vector<std::string>* out, const std::string& head, const std::vector<std::string>& words) {
  std::string line = head;
  for (const std::string& w : words) {
    if (line.size() + w.size() > 100) {
      out->push_back(line);
      line = "+";
    }
    line += ' ' + w;
  }
  out->push_back(line);
}

// A resistor, capacitor or inductor model of the suite's dialect ("RES", "CAP", "IND"): the parts
// that name it have their value multiplied by its R, C or L.
struct PassiveModel {
  char letter = 0;                // 'R', 'C' or 'L'; 0 for any other model
  std::string multiplier = "1";
  std::vector<std::string> kept;  // "tc1=0.001": what ngspice's model of the type reads alike
  std::vector<std::string> dropped;
};

bool ToleranceName(const std::string& upper) {
  return upper == "DEV" || upper == "LOT" || StartsWith(upper, "DEV/") || StartsWith(upper, "LOT/");
}

PassiveModel ReadPassiveModel(const std::vector<std::string>& tokens) {
  PassiveModel model;
  if (tokens.size() < 3 || Upper(tokens[0]) != ".MODEL") return model;
  const std::string type = Upper(tokens[2]);
  model.letter = type == "RES" ? 'R' : type == "CAP" ? 'C' : type == "IND" ? 'L' : 0;
  if (!model.letter) return model;
  for (std::size_t i = 3; i < tokens.size();) {
    if (i + 2 >= tokens.size() || tokens[i + 1] != "=") {
      ++i;
      continue;
    }
    const std::string name = Upper(tokens[i]), value = tokens[i + 2];
    i += 3;
    if (name.size() == 1 && name[0] == model.letter) model.multiplier = value;
    else if (name == "TC1" || name == "TC2" || (name == "TCE" && model.letter == 'R')) model.kept.push_back(name + "=" + value);
    else if (name == "T_MEASURED") model.kept.push_back("tnom=" + value);
    else if (!ToleranceName(name)) model.dropped.push_back(name);
  }
  return model;
}

// The card's first line becomes text; its continuation lines (read from in, which still holds them
// as written) become comments, so that line n still stands for line n of the netlist.
void ReplaceCard(const std::vector<std::string>& in, std::vector<std::string>* out, const Card& card,
                 const std::string& text) {
  (*out)[card.first] = text;
  for (std::size_t i = card.first + 1; i <= card.last; ++i)
    if (!IsComment(Trim(in[i]))) (*out)[i] = "* " + in[i];
}

// A card's tokens without its tolerance assignments ("DEV=5%", "LOT/GAUSS=1%"): ngspice knows none,
// and the runs that use them have drawn their values already.
std::vector<std::string> WithoutTolerances(const std::vector<std::string>& tokens) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i + 2 < tokens.size() && tokens[i + 1] == "=" && ToleranceName(Upper(tokens[i]))) i += 2;
    else kept.push_back(tokens[i]);
  }
  return kept;
}

// A card's tokens written out again, "=" joined to its neighbours.
std::string Joined(const std::vector<std::string>& tokens) {
  std::string text;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && tokens[i] != "=" && tokens[i - 1] != "=") text += ' ';
    text += tokens[i];
  }
  return text;
}

class Translator {
 public:
  Translator(const std::vector<std::string>& lines, int firstNumber, bool psMode)
      : in_(lines), number_(firstNumber), psMode_(psMode) {
    out_.lines = lines;
  }

  DialectTranslation Run() {
    const std::vector<Card> cards = Cards(in_);
    if (!psMode_) DigitalModels(cards);
    for (const Card& card : cards) {
      const std::vector<std::string> tokens = Tokens(card.text);
      if (tokens.empty()) continue;
      const std::string key = Upper(tokens[0]);
      if (key == ".MODEL") {
        if (!psMode_) SwitchModel(card, tokens);
        PassiveModelNotes(card, tokens);
      } else if (key[0] == 'U') {
        if (!psMode_) DigitalGate(card, tokens);
      } else if ((key[0] == 'E' || key[0] == 'G') && tokens.size() > 3) {
        const std::string kind = Upper(tokens[3]);
        if (kind == "MULTIPLY") Multiply(card, tokens);
        else if (kind == "TABLE") Table(card, tokens);
        else if (kind == "FREQ") FrequencyTable(card, tokens);
      }
    }
    return out_;
  }

 private:
  void Replace(const Card& card, const std::string& text) { ReplaceCard(in_, &out_.lines, card, text); }

  void Note(const Card& card, bool error, const std::string& text) {
    out_.notices.push_back({static_cast<int>(card.last) + 1, error, text});
  }

  // A voltage (current) switch turns on at VON (ION) and off at VOFF (IOFF); ngspice's switch has a
  // threshold and a hysteresis around it, which give the same two points.
  void SwitchModel(const Card& card, const std::vector<std::string>& tokens) {
    if (tokens.size() < 3) return;
    const std::string type = Upper(tokens[2]);
    const bool voltage = type == "VSWITCH";
    if (!voltage && type != "ISWITCH") return;
    std::string ron = "1", roff = "1E6", on = voltage ? "1" : "1E-3", off = "0";
    for (std::size_t i = 3; i + 2 < tokens.size(); ++i) {
      if (tokens[i + 1] != "=") continue;
      const std::string name = Upper(tokens[i]);
      const std::string& value = tokens[i + 2];
      if (name == "RON") ron = value;
      else if (name == "ROFF") roff = value;
      else if (name == (voltage ? "VON" : "ION")) on = value;
      else if (name == (voltage ? "VOFF" : "IOFF")) off = value;
    }
    std::string threshold, hysteresis;
    double a = 0, b = 0;
    if (Number(on, &a) && Number(off, &b)) {
      // A switch that turns on below its off point: ngspice's turns on above, so the resistances swap.
      if (a < b) std::swap(ron, roff);
      threshold = Format((a + b) / 2);
      hysteresis = Format(std::fabs(a - b) / 2);
    } else {
      threshold = "{((" + Unbraced(on) + ")+(" + Unbraced(off) + "))/2}";
      hysteresis = "{abs((" + Unbraced(on) + ")-(" + Unbraced(off) + "))/2}";
    }
    const char* t = voltage ? "VT" : "IT";
    const char* h = voltage ? "VH" : "IH";
    Replace(card, ".model " + tokens[1] + (voltage ? " SW" : " CSW") + " (RON=" + ron + " ROFF=" + roff + " " + t + "=" +
                      threshold + " " + h + "=" + hysteresis + ")");
  }

  static std::string Quantity(const std::vector<std::string>& tokens) {
    return std::toupper(static_cast<unsigned char>(tokens[0][0])) == 'E' ? "V" : "I";
  }

  // A product of node-pair voltages: "E1 out 0 MULTIPLY a b c d".
  void Multiply(const Card& card, const std::vector<std::string>& tokens) {
    const std::vector<std::string> nodes = Values(tokens, 4);
    if (nodes.size() < 2 || nodes.size() % 2 != 0) {
      Note(card, true, tokens[0] + ": a MULTIPLY source takes pairs of nodes; it was not simulated");
      return Replace(card, "* " + card.text);
    }
    std::string product;
    for (std::size_t i = 0; i < nodes.size(); i += 2)
      product += (i ? "*V(" : "V(") + nodes[i] + "," + nodes[i + 1] + ")";
    Replace(card, "B" + tokens[0] + " " + tokens[1] + " " + tokens[2] + " " + Quantity(tokens) + "=" + product);
  }

  // ngspice takes a table of numbers as it is; one whose points are expressions becomes a
  // behavioural source. Outside its points a table holds its end values.
  void Table(const Card& card, const std::vector<std::string>& tokens) {
    if (tokens.size() < 7 || tokens[5] != "=") return;
    const std::vector<std::string> points = Values(tokens, 6);
    bool expressions = false;
    for (const std::string& p : points) expressions |= p[0] == '{';
    if (!expressions) return;
    if (points.size() < 2 || points.size() % 2 != 0) {
      Note(card, true, tokens[0] + ": its TABLE needs pairs of values; it was not simulated");
      return Replace(card, "* " + card.text);
    }
    std::string pwl = "pwl(min(max(" + Unbraced(tokens[4]) + "," + points.front() + ")," + points[points.size() - 2] + ")";
    for (const std::string& p : points) pwl += "," + p;
    Replace(card, "B" + tokens[0] + " " + tokens[1] + " " + tokens[2] + " " + Quantity(tokens) + "=" + pwl + ")");
  }

  // A frequency table: the source's gain at each frequency. ngspice's behavioural sources know the
  // analysis frequency: the real part of the gain acts directly, the imaginary part on the
  // controlling voltage turned by 90 degrees (an inductor's voltage for that current, over omega).
  // Outside AC analysis the gain is the table's at its lowest frequency.
  void FrequencyTable(const Card& card, const std::vector<std::string>& tokens) {
    static const std::regex kVoltage(R"(^\s*V\(\s*([^,\s()]+)\s*(?:,\s*([^,\s()]+)\s*)?\)\s*$)", std::regex::icase);
    std::smatch m;
    const std::string control = tokens.size() > 4 ? Unbraced(tokens[4]) : std::string();
    if (!std::regex_match(control, m, kVoltage)) {
      Note(card, true, tokens[0] + ": ngspice can follow a frequency table (FREQ) only of a node voltage; it was not simulated");
      return Replace(card, "* " + card.text);
    }
    bool db = true, radians = false, realImaginary = false;
    std::vector<double> values;
    for (std::size_t i = 5; i < tokens.size(); ++i) {
      const std::string u = Upper(tokens[i]);
      if (u == "(" || u == ")" || u == "," || u == "=") continue;
      if (u == "SPARAM" || u == "MAG") db = false;
      else if (u == "DB") db = true;
      else if (u == "DEG") radians = false;
      else if (u == "RAD") radians = true;
      else if (u == "R_I") realImaginary = true;
      else if (u.compare(0, 5, "DELAY") == 0) {
        Note(card, true, tokens[0] + ": the DELAY of a frequency table is not supported: the table was simulated without it");
        if (u == "DELAY" && i + 2 < tokens.size() && tokens[i + 1] == "=") i += 2;
      } else {
        double v = 0;
        if (!Number(tokens[i], &v)) {
          Note(card, true, tokens[0] + ": '" + tokens[i] + "' is not a number of its frequency table; it was not simulated");
          return Replace(card, "* " + card.text);
        }
        values.push_back(v);
      }
    }
    if (values.size() < 3 || values.size() % 3 != 0) {
      Note(card, true, tokens[0] + ": a frequency table needs rows of frequency, magnitude and phase; it was not simulated");
      return Replace(card, "* " + card.text);
    }
    // Magnitude and phase (unwrapped, so that interpolation never runs the long way round), or the
    // real and imaginary parts, each interpolated over frequency.
    std::vector<std::string> frequency, first, second;
    double previousPhase = 0;
    for (std::size_t i = 0; i < values.size(); i += 3) {
      double a = values[i + 1], b = values[i + 2];
      if (!realImaginary) {
        if (db) a = std::pow(10.0, a / 20);
        if (!radians) b = b * M_PI / 180;
        if (i > 0) b -= 2 * M_PI * std::round((b - previousPhase) / (2 * M_PI));
        previousPhase = b;
      }
      frequency.push_back(Format(values[i]));
      first.push_back(Format(a));
      second.push_back(Format(b));
    }
    const std::string fc = "min(max(hertz," + frequency.front() + ")," + frequency.back() + ")";
    auto table = [&](const std::vector<std::string>& column) {
      std::vector<std::string> words{"pwl(" + fc};
      for (std::size_t i = 0; i < column.size(); ++i) words.push_back("," + frequency[i] + "," + column[i]);
      words.back() += ")";
      return words;
    };
    std::vector<std::string> realPart, imaginaryPart;
    if (realImaginary) {
      realPart = table(first);
      imaginaryPart = table(second);
    } else {
      realPart = table(first);
      realPart.push_back("*cos(");
      for (const std::string& w : table(second)) realPart.push_back(w);
      realPart.push_back(")");
      imaginaryPart = table(first);
      imaginaryPart.push_back("*sin(");
      for (const std::string& w : table(second)) imaginaryPart.push_back(w);
      imaginaryPart.push_back(")");
    }
    const bool voltage = Quantity(tokens) == "V";
    const std::string name = "orv_freq" + std::to_string(number_++);
    std::vector<std::string>& d = out_.definitions;
    d.push_back(".subckt " + name + " p m a b");
    realPart.insert(realPart.begin(), "V(a,b)*(");
    realPart.push_back(")");
    AppendWrapped(&d, voltage ? "Bre p i V=" : "Bre p m I=", realPart);
    d.push_back("Gq 0 q a b 1");
    d.push_back("Lq q 0 1");
    imaginaryPart.insert(imaginaryPart.begin(), "hertz>0 ? V(q)/(6.283185307179586*hertz)*(");
    imaginaryPart.push_back(") : 0");
    AppendWrapped(&d, voltage ? "Bim i m V=" : "Bim p m I=", imaginaryPart);
    d.push_back(".ends " + name);
    const std::string minus = m[2].matched ? m[2].str() : std::string("0");
    Replace(card, "X" + tokens[0] + " " + tokens[1] + " " + tokens[2] + " " + m[1].str() + " " + minus + " " + name);
    Note(card, false, tokens[0] + ": ngspice follows its frequency table in AC analysis; other analyses use its gain at " +
                          frequency.front() + " Hz, the lowest frequency of the table");
  }

  // The suite's resistor, capacitor and inductor models carry voltage and current coefficients and
  // temperatures of their own that ngspice's models of those types have no word for.
  void PassiveModelNotes(const Card& card, const std::vector<std::string>& tokens) {
    const PassiveModel model = ReadPassiveModel(tokens);
    if (!model.letter) return;
    for (const std::string& name : model.dropped)
      Note(card, false, tokens[1] + ": ngspice's " + std::string(1, model.letter) + " model has no " + name + "; it was left out");
  }

  // The digital devices' timing and interface models: ngspice knows neither type, so the cards go and
  // their values are carried into the rewritten gates.
  void DigitalModels(const std::vector<Card>& cards) {
    for (const Card& card : cards) {
      const std::vector<std::string> tokens = Tokens(card.text);
      if (tokens.size() < 3 || Upper(tokens[0]) != ".MODEL") {
        if (!tokens.empty() && (Upper(tokens[0]) == ".OPTIONS" || Upper(tokens[0]) == ".OPTION"))
          for (std::size_t i = 1; i + 2 < tokens.size(); ++i)
            if (Upper(tokens[i]) == "DIGVPWR" && tokens[i + 1] == "=") Number(tokens[i + 2], &digitalHigh_);
        continue;
      }
      const std::string type = Upper(tokens[2]);
      if (type != "UGATE" && type != "UIO") continue;
      std::vector<std::pair<std::string, double>>& values = digitalModels_[Upper(tokens[1])];
      for (std::size_t i = 3; i + 2 < tokens.size(); ++i) {
        double v = 0;
        if (tokens[i + 1] == "=" && Number(tokens[i + 2], &v)) values.push_back({Upper(tokens[i]), v});
      }
      Replace(card, "* " + card.text);
    }
  }

  double DigitalValue(const std::string& model, const char* name, double otherwise) const {
    const auto found = digitalModels_.find(Upper(model));
    if (found != digitalModels_.end())
      for (const auto& [key, value] : found->second)
        if (key == name) return value;
    return otherwise;
  }

  // A buffer or an inverter between analog nodes: "U1 BUF out in TIMING IO". ngspice's digital gates
  // work on digital nodes, so the input is read through the interface model's thresholds (between
  // them the state is unknown, and the output stands halfway) and the output driven between 0 and
  // the digital supply in the interface's switching times.
  void DigitalGate(const Card& card, const std::vector<std::string>& tokens) {
    const std::string primitive = tokens.size() > 1 ? Upper(tokens[1]) : std::string();
    if (tokens.size() != 6 || (primitive != "BUF" && primitive != "INV")) {
      Note(card, true, tokens[0] + ": ngspice has no digital primitive " + (primitive.empty() ? std::string("of this form") : primitive) +
                           " of the suite's simulator; it was not simulated");
      return Replace(card, "* " + card.text);
    }
    const std::string& timing = tokens[4];
    const std::string& io = tokens[5];
    const std::string name = "orv_gate" + std::to_string(number_++);
    const std::string rise = Format(std::max(DigitalValue(timing, "TPLH", 1e-12), 1e-12));
    const std::string fall = Format(std::max(DigitalValue(timing, "TPHL", 1e-12), 1e-12));
    const double low = DigitalValue(io, "VLMAX", 0.8), high = DigitalValue(io, "VHMIN", 2.0);
    std::vector<std::string>& d = out_.definitions;
    d.push_back(".subckt " + name + " o i");
    d.push_back("Aa [i] [di] " + name + "_in");
    d.push_back("Ab di do " + name + "_gate");
    d.push_back("Ac [do] [o] " + name + "_out");
    d.push_back(".model " + name + "_in adc_bridge (in_low=" + Format(low) + " in_high=" + Format(std::max(high, low)) + ")");
    d.push_back(".model " + name + "_gate " + (primitive == "BUF" ? "d_buffer" : "d_inverter") + " (rise_delay=" + rise +
                " fall_delay=" + fall + ")");
    d.push_back(".model " + name + "_out dac_bridge (out_low=0 out_high=" + Format(digitalHigh_) +
                " t_rise=" + Format(std::max(DigitalValue(io, "TSW1", 1e-9), 1e-12)) +
                " t_fall=" + Format(std::max(DigitalValue(io, "TSW0", 1e-9), 1e-12)) + ")");
    d.push_back(".ends " + name);
    Replace(card, "X" + tokens[0] + " " + tokens[2] + " " + tokens[3] + " " + name);
  }

  const std::vector<std::string>& in_;
  int number_;
  bool psMode_;  // ngspice translates the switch models and digital devices itself
  std::map<std::string, std::vector<std::pair<std::string, double>>> digitalModels_;
  double digitalHigh_ = 5;  // the digital supply; .OPTIONS DIGVPWR= sets it
  DialectTranslation out_;
};

}  // namespace

namespace {

void TranslatePassiveModelsOfLines(std::vector<std::string>* lines) {
  const std::vector<Card> cards = Cards(*lines);
  const std::vector<std::string> in = *lines;
  auto replace = [&](const Card& card, const std::string& text) { ReplaceCard(in, lines, card, text); };
  std::map<std::string, PassiveModel> models;
  for (const Card& card : cards) {
    const std::vector<std::string> tokens = Tokens(card.text);
    if (tokens.size() < 3 || Upper(tokens[0]) != ".MODEL") continue;
    PassiveModel model = ReadPassiveModel(tokens);
    if (model.letter) {
      std::string text = ".model " + tokens[1] + " " + model.letter + " (";
      for (std::size_t i = 0; i < model.kept.size(); ++i) text += (i ? " " : "") + model.kept[i];
      replace(card, text + ")");
      models[Upper(tokens[1])] = model;
      continue;
    }
    const std::vector<std::string> kept = WithoutTolerances(tokens);
    if (kept.size() != tokens.size()) replace(card, Joined(kept));
  }
  for (const Card& card : cards) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(card.text[0])));
    if (letter != 'R' && letter != 'C' && letter != 'L') continue;
    const std::vector<std::string> tokens = Tokens(card.text);
    // A part's tolerance words go whether or not a run draws from them: ngspice stops at them.
    std::vector<std::string> kept = WithoutTolerances(tokens);
    // "R1 A B RMOD 1k": the model stands before the value.
    const auto found = tokens.size() < 5 || tokens[4] == "=" ? models.end() : models.find(Upper(tokens[3]));
    if (found != models.end() && found->second.letter == letter) {
      double one = 0;
      const std::string& multiplier = found->second.multiplier;
      if (!Number(multiplier, &one) || one != 1) kept.insert(kept.end(), {"scale", "=", multiplier});
    }
    if (kept.size() != tokens.size()) replace(card, Joined(kept));
  }
}

}  // namespace

void TranslatePassiveModels(std::vector<std::string>* lines) {
  // A run's copy of a model for one device is added to the model's last line after a line break,
  // so that the netlist's lines keep their numbers; each such line is a line of its own here.
  std::vector<std::string> flat;
  std::vector<std::size_t> count;
  for (const std::string& line : *lines) {
    std::size_t start = 0, n = 0;
    for (std::size_t end; (end = line.find('\n', start)) != std::string::npos; start = end + 1, ++n)
      flat.push_back(line.substr(start, end - start));
    flat.push_back(line.substr(start));
    count.push_back(n + 1);
  }
  TranslatePassiveModelsOfLines(&flat);
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    std::string joined = flat[at++];
    for (std::size_t k = 1; k < count[i]; ++k) joined += "\n" + flat[at++];
    (*lines)[i] = joined;
  }
}

DialectTranslation TranslateDialect(const std::vector<std::string>& lines, int firstNumber, bool psMode) {
  return Translator(lines, firstNumber, psMode).Run();
}

}  // namespace sim
