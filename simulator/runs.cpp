#include "simulator/runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "simulator/text.h"

namespace sim {
namespace {

// Most runs one netlist may ask for: each is an ngspice run of its own.
constexpr std::size_t kMaxRuns = 1000;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != ',') ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

struct Card {
  std::size_t first, last;
  std::string text;  // continuation lines joined
  int depth;         // subcircuit nesting
};

std::vector<Card> Cards(const std::vector<std::string>& lines) {
  std::vector<Card> cards;
  int depth = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string t = Trim(lines[i]);
    // Empty lines and comments are no cards; a "+" line after a comment continues the card before.
    if (t.empty() || t[0] == '*') continue;
    if (t[0] == '+' && !cards.empty()) {
      cards.back().last = i;
      cards.back().text += " " + Trim(t.substr(1));
      continue;
    }
    std::string key = Upper(t.substr(0, t.find_first_of(" \t")));
    if (key == ".END") break;
    if (key == ".ENDS" && depth > 0) --depth;
    cards.push_back({i, i, t, depth});
    if (key == ".SUBCKT") ++depth;
  }
  return cards;
}

std::string Key(const Card& card) { return Upper(card.text.substr(0, card.text.find_first_of(" \t"))); }

// "%g" with enough digits to give the value back.
std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

// Replaces a whole card of lines by one line.
void PutCard(std::vector<std::string>* lines, const Card& card, const std::string& text) {
  (*lines)[card.first] = text;
  for (std::size_t i = card.first + 1; i <= card.last; ++i) (*lines)[i] = "* " + (*lines)[i];
}

// The card of lines starting at line first, as it stands now.
Card CardAt(const std::vector<std::string>& lines, std::size_t first) {
  Card c{first, first, Trim(lines[first]), 0};
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    std::string t = Trim(lines[i]);
    if (t.empty() || t[0] == '*') continue;  // a comment may stand between a card and its "+" lines
    if (t[0] != '+') break;
    c.last = i;
    c.text += " " + Trim(t.substr(1));
  }
  return c;
}

// Finds "name = value" in text (case aside) and gives where the value starts and ends: the value
// runs to the next blank, comma or closing parenthesis outside braces.
bool FindAssignment(const std::string& text, const std::string& name, std::size_t* from, std::size_t* to) {
  std::string upper = Upper(text), key = Upper(name);
  for (std::size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, at + 1)) {
    bool startOk = at == 0 || std::strchr(" \t(,", upper[at - 1]);
    std::size_t e = at + key.size();
    while (e < text.size() && (text[e] == ' ' || text[e] == '\t')) ++e;
    if (!startOk || e >= text.size() || text[e] != '=') continue;
    ++e;
    while (e < text.size() && (text[e] == ' ' || text[e] == '\t')) ++e;
    std::size_t end = e;
    int braces = 0;
    while (end < text.size()) {
      char c = text[end];
      if (c == '{') ++braces;
      if (c == '}' && braces > 0) --braces;
      if (braces == 0 && (c == ' ' || c == '\t' || c == ',' || c == ')')) break;
      ++end;
    }
    *from = e;
    *to = end;
    return true;
  }
  return false;
}

// A value moved from its nominal value as written: by a factor and an offset. A number is written
// as one; an expression is multiplied inside braces, so ngspice works it out with the run's values.
std::string ScaledValue(const std::string& nominal, double factor, double offset) {
  double x;
  if (ParseSpiceNumber(nominal, &x)) return Number(x * factor + offset);
  std::string inner = nominal;
  if (inner.size() > 1 && inner.front() == '{' && inner.back() == '}') inner = inner.substr(1, inner.size() - 2);
  return "{(" + inner + ")*" + Number(factor) + "+" + Number(offset) + "}";
}

// What a .STEP card or a .TEMP list varies.
struct Variable {
  enum Kind { kParam, kElement, kModel, kTemp } kind = kParam;
  std::string name;   // parameter, element or model name
  std::string param;  // model parameter
  std::size_t stepLine = 0;  // the card's own line, free for a line of the run's own
  std::vector<double> values;
  // LIN%, DEC%, OCT%, LIST%: the values are deviations in percent of the nominal value, the value
  // the netlist gives the stepped thing.
  bool percent = false;
  std::string Label() const {
    if (kind == kTemp) return "TEMP";
    if (kind == kModel) return Upper(name) + "(" + Upper(param) + ")";
    return Upper(name);
  }
  std::string ValueLabel(double value) const { return Label() + "=" + Number(value) + (percent ? "%" : ""); }
};

// Writes value into lines for the variable (for a percentage, the nominal value it finds there
// moved by that many percent); false with the reason in error when its target is not in the netlist.
bool Apply(const Variable& v, double value, const std::vector<Card>& cards, std::vector<std::string>* lines,
           std::string* error) {
  auto text = [&](const std::string& nominal) {
    return v.percent ? ScaledValue(nominal, 1 + value / 100, 0) : Number(value);
  };
  switch (v.kind) {
    case Variable::kTemp: {
      std::string nominal = "27";  // ngspice's own when the netlist names none
      for (const Card& c : cards) {
        if (Key(c) != ".TEMP" || c.first == v.stepLine) continue;
        std::vector<std::string> w = Words(CardAt(*lines, c.first).text);
        if (w.size() > 1 && Upper(w[0]) == ".TEMP") nominal = w[1];
        PutCard(lines, CardAt(*lines, c.first), "* " + c.text);
      }
      (*lines)[v.stepLine] = ".temp " + text(nominal);
      return true;
    }
    case Variable::kParam:
      for (const Card& c : cards) {
        if (c.depth != 0 || (Key(c) != ".PARAM" && Key(c) != ".PARAMS")) continue;
        Card now = CardAt(*lines, c.first);
        std::size_t from, to;
        if (FindAssignment(now.text.substr(6), v.name, &from, &to)) {
          std::string nominal = now.text.substr(from + 6, to - from);
          PutCard(lines, now, now.text.substr(0, from + 6) + text(nominal) + now.text.substr(to + 6));
          return true;
        }
      }
      if (v.percent) {
        *error = "The parameter " + v.name + " has no value in the netlist's top level to step in percent of";
        return false;
      }
      (*lines)[v.stepLine] = ".param " + v.name + "=" + text("");
      return true;
    case Variable::kElement:
      for (const Card& c : cards) {
        std::vector<std::string> w = Words(c.text);
        if (c.depth != 0 || w.empty() || Upper(w[0]) != Upper(v.name)) continue;
        Card now = CardAt(*lines, c.first);
        w = Words(now.text);
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0][0])));
        if (w.size() < 3) break;
        if (letter == 'V' || letter == 'I') {
          if (w.size() > 4 && Upper(w[3]) == "DC") w[4] = text(w[4]);
          else if (w.size() > 3 && (ParseSpiceNumber(w[3], nullptr) || w[3][0] == '{')) w[3] = text(w[3]);
          else w.insert(w.begin() + 3, {"DC", text("0")});
        } else if (w.size() > 3) {
          w[3] = text(w[3]);
        } else {
          break;
        }
        PutCard(lines, now, Join(w));
        return true;
      }
      *error = "The element " + v.name + " is not in the netlist's top level";
      return false;
    case Variable::kModel:
      for (const Card& c : cards) {
        std::vector<std::string> w = Words(c.text);
        if (Key(c) != ".MODEL" || w.size() < 3 || Upper(w[1]) != Upper(v.name)) continue;
        Card now = CardAt(*lines, c.first);
        std::size_t from, to;
        std::string body = now.text;
        if (FindAssignment(body, v.param, &from, &to)) {
          body = body.substr(0, from) + text(body.substr(from, to - from)) + body.substr(to);
        } else if (v.percent) {
          *error = "The model " + v.name + " gives " + v.param + " no value to step in percent of";
          return false;
        } else {
          std::size_t close = body.rfind(')');
          if (close != std::string::npos) body.insert(close, " " + v.param + "=" + text(""));
          else body += " " + v.param + "=" + text("");
        }
        PutCard(lines, now, body);
        return true;
      }
      *error = "The model " + v.name + " is not in the netlist itself";
      return false;
  }
  return false;
}

bool IsSweepWord(const std::string& upper) {
  return upper == "LIN" || upper == "DEC" || upper == "OCT" || upper == "LIST";
}

// Reads a .STEP card; false with the reason in error.
bool ParseStep(const Card& card, Variable* v, std::string* error) {
  std::vector<std::string> w = Words(card.text);
  std::string type;
  std::vector<std::string> names;
  std::vector<double> numbers;
  for (std::size_t i = 1; i < w.size(); ++i) {
    std::string u = Upper(w[i]);
    if (IsSweepWord(u) && type.empty()) {
      type = u;
      continue;
    }
    if (u.size() > 1 && u.back() == '%' && IsSweepWord(u.substr(0, u.size() - 1)) && type.empty()) {
      type = u.substr(0, u.size() - 1);
      v->percent = true;
      continue;
    }
    double x;
    if (numbers.empty() && !ParseSpiceNumber(w[i], &x)) {
      names.push_back(w[i]);
      continue;
    }
    if (!ParseSpiceNumber(w[i], &x)) {
      *error = "The value " + w[i] + " of the .STEP card is no number";
      return false;
    }
    numbers.push_back(x);
  }
  if (type.empty()) type = "LIN";
  v->stepLine = card.first;
  if (names.size() == 2 && Upper(names[0]) == "PARAM") {
    v->kind = Variable::kParam;
    v->name = names[1];
  } else if (names.size() == 1 && Upper(names[0]) == "TEMP") {
    v->kind = Variable::kTemp;
  } else if (!names.empty() && names.size() <= 2 && names.back().find('(') != std::string::npos &&
             names.back().back() == ')') {
    const std::string& m = names.back();
    std::size_t open = m.find('(');
    v->kind = Variable::kModel;
    v->name = m.substr(0, open);
    v->param = m.substr(open + 1, m.size() - open - 2);
    if (v->name.empty() || v->param.empty()) {
      *error = "The model parameter " + m + " of the .STEP card is not of the form MODEL(PARAMETER)";
      return false;
    }
  } else if (names.size() == 1 && std::strchr("RCLVIrclvi", names[0][0])) {
    v->kind = Variable::kElement;
    v->name = names[0];
  } else {
    *error = "The .STEP card names no parameter, source, element value, model parameter or TEMP it can step";
    return false;
  }
  if (type == "LIST") {
    v->values = numbers;
    if (v->values.empty()) *error = "The .STEP card lists no values";
  } else if (numbers.size() != 3) {
    *error = "A " + type + " .STEP needs a start, a stop and " + (type == "LIN" ? "a step" : "a number of points");
  } else {
    v->values = SweepValues(type, numbers[0], numbers[1], numbers[2], kMaxRuns, error);
  }
  return error->empty();
}

// One part value or model parameter with a tolerance, for .MC and .WC.
struct Tolerance {
  std::size_t cardFirst;  // the card in the prepared lines
  bool model;             // a .model parameter, else the value of an element
  std::string name;       // element or model name, upper case
  std::string param;      // model parameter
  std::string nominal;    // as written
  double dev = 0, lot = 0;          // relative (percent given) or absolute
  bool devRelative = true, lotRelative = true;
  bool devGauss = false, lotGauss = false;
  std::string Label() const { return model ? name + "(" + Upper(param) + ")" : name; }
};

// Reads "DEV=5%", "DEV/GAUSS=1%", "LOT/UNIFORM=0.1" into the tolerance; false for other words.
bool ToleranceWord(const std::string& word, Tolerance* t) {
  std::string u = Upper(word);
  bool isDev = StartsWith(u, "DEV"), isLot = StartsWith(u, "LOT");
  if (!isDev && !isLot) return false;
  std::size_t eq = u.find('=');
  if (eq == std::string::npos) return false;
  std::string head = u.substr(0, eq), value = u.substr(eq + 1);
  bool gauss = head == "DEV/GAUSS" || head == "LOT/GAUSS";
  if (head.size() > 3 && !gauss && head != "DEV/UNIFORM" && head != "LOT/UNIFORM") return false;
  bool relative = !value.empty() && value.back() == '%';
  if (relative) value.pop_back();
  double x;
  if (!ParseSpiceNumber(value, &x) || x < 0) return false;
  if (relative) x /= 100;
  (isDev ? t->dev : t->lot) = x;
  (isDev ? t->devRelative : t->lotRelative) = relative;
  (isDev ? t->devGauss : t->lotGauss) = gauss;
  return true;
}

// Takes the tolerances out of the prepared lines (ngspice knows no DEV or LOT) and lists them.
std::vector<Tolerance> TakeTolerances(std::vector<std::string>* lines) {
  std::vector<Tolerance> found;
  for (const Card& card : Cards(*lines)) {
    std::string key = Key(card);
    if (key == ".MODEL") {
      std::string text = card.text;
      // "R = 1" is read as "R=1"; parentheses stand apart.
      for (std::size_t at; (at = text.find(" =")) != std::string::npos;) text.erase(at, 1);
      for (std::size_t at; (at = text.find("= ")) != std::string::npos;) text.erase(at + 1, 1);
      for (char& c : text)
        if (c == '(' || c == ')') c = ' ';
      std::vector<std::string> w = Words(text);
      if (w.size() < 3) continue;
      std::vector<std::string> kept(w.begin(), w.begin() + 3);
      bool any = false;
      for (std::size_t i = 3; i < w.size(); ++i) {
        Tolerance t{card.first, true, Upper(w[1]), "", "", 0, 0};
        if (ToleranceWord(w[i], &t)) {
          any = true;
          std::size_t eq = kept.back().find('=');
          if (kept.size() <= 3 || eq == std::string::npos) continue;
          t.param = kept.back().substr(0, eq);
          t.nominal = kept.back().substr(eq + 1);
          // DEV and LOT of one parameter are one tolerance.
          if (!found.empty() && found.back().cardFirst == card.first && Upper(found.back().param) == Upper(t.param)) {
            Tolerance& b = found.back();
            if (StartsWith(Upper(w[i]), "DEV")) b.dev = t.dev, b.devRelative = t.devRelative, b.devGauss = t.devGauss;
            else b.lot = t.lot, b.lotRelative = t.lotRelative, b.lotGauss = t.lotGauss;
          } else {
            found.push_back(t);
          }
          continue;
        }
        kept.push_back(w[i]);
      }
      if (!any) continue;
      std::string body = kept[0] + " " + kept[1] + " " + kept[2] + " (";
      for (std::size_t i = 3; i < kept.size(); ++i) body += (i > 3 ? " " : "") + kept[i];
      PutCard(lines, card, body + ")");
    } else if (std::strchr("RCLrcl", card.text[0])) {
      std::vector<std::string> w = Words(card.text);
      if (w.size() < 5) continue;
      Tolerance t{card.first, false, Upper(w[0]), "", w[3], 0, 0};
      std::vector<std::string> kept(w.begin(), w.begin() + 4);
      bool any = false;
      for (std::size_t i = 4; i < w.size(); ++i) {
        if (ToleranceWord(w[i], &t)) any = true;
        else kept.push_back(w[i]);
      }
      if (!any) continue;
      found.push_back(t);
      PutCard(lines, card, Join(kept));
    }
  }
  return found;
}

// The value of a tolerance moved by the relative and absolute amounts: a number is written as
// one, an expression is multiplied inside braces.
std::string Moved(const Tolerance& t, double devDraw, double lotDraw) {
  double factor = 1, offset = 0;
  if (t.devRelative) factor += t.dev * devDraw;
  else offset += t.dev * devDraw;
  if (t.lotRelative) factor += t.lot * lotDraw;
  else offset += t.lot * lotDraw;
  return ScaledValue(t.nominal, factor, offset);
}

// Writes a tolerance's value for one run into lines.
void PutTolerance(const Tolerance& t, const std::string& value, std::vector<std::string>* lines) {
  Card now = CardAt(*lines, t.cardFirst);
  if (t.model) {
    std::size_t from, to;
    if (FindAssignment(now.text, t.param, &from, &to)) PutCard(lines, now, now.text.substr(0, from) + value + now.text.substr(to));
  } else {
    std::vector<std::string> w = Words(now.text);
    if (w.size() > 3) w[3] = value;
    PutCard(lines, now, Join(w));
  }
}

// A draw of the generator: uniform in [-1, 1), or gaussian with the tolerance as three sigma.
// Built on the generator's raw output only, so that every library gives the same values.
double Draw(std::mt19937_64& gen, bool gauss) {
  auto unit = [&] { return static_cast<double>(gen() >> 11) * 0x1.0p-53; };
  if (!gauss) return 2 * unit() - 1;
  double u1 = unit(), u2 = unit();
  if (u1 < 1e-300) u1 = 1e-300;
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2) / 3;
}

std::vector<RunEdit> Diff(const std::vector<std::string>& base, const std::vector<std::string>& now) {
  std::vector<RunEdit> edits;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (base[i] != now[i]) edits.push_back({i, now[i]});
  return edits;
}


std::vector<std::string> Patched(std::vector<std::string> lines, const std::vector<RunEdit>& edits) {
  for (const RunEdit& e : edits) lines[e.line] = e.text;
  return lines;
}

// One device's own copy of a model in a Monte Carlo run, with the values drawn for it.
struct DeviceModel {
  std::size_t modelFirst = 0, deviceFirst = 0;  // the .model card and the device's card
  std::string model, device, copy;              // the model's name, the device's, the copy's
  std::vector<std::pair<std::string, std::string>> values;  // parameter, value
};

// The blank-separated words of a device line: its model name sits among them.
std::vector<std::string> BlankWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while ((i = text.find_first_not_of(" \t", i)) != std::string::npos) {
    std::size_t end = std::min(text.find_first_of(" \t", i), text.size());
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// The devices whose line names the tolerance's model, each with a copy of the model named for it.
// A device inside a subcircuit has one copy for every call of the subcircuit, which the listing says.
std::vector<DeviceModel> DevicesOf(const Tolerance& t, const std::vector<Card>& cards, std::vector<Notice>* notices,
                                   int noticeLine) {
  std::vector<DeviceModel> users;
  std::set<std::string> names;
  for (const Card& c : cards) names.insert(Upper(BlankWords(c.text)[0]));
  bool inside = false;
  for (const Card& c : cards) {
    std::vector<std::string> w = BlankWords(c.text);
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0][0])));
    if (!std::isalpha(static_cast<unsigned char>(letter)) || letter == 'X') continue;
    bool uses = false;
    for (std::size_t i = 1; i < w.size(); ++i) uses = uses || Upper(w[i]) == t.name;
    if (!uses) continue;
    inside = inside || c.depth > 0;
    DeviceModel d;
    d.modelFirst = t.cardFirst;
    d.deviceFirst = c.first;
    d.model = t.name;
    d.device = Upper(w[0]);
    d.copy = t.name + "_" + d.device;
    while (!names.insert(d.copy).second) d.copy += "_";
    users.push_back(d);
  }
  if (inside)
    notices->push_back({noticeLine, false, "A device inside a subcircuit that uses the model " + t.name +
                                               " draws its DEV once for all calls of the subcircuit"});
  return users;
}

// Writes each device's copy of its model after the model's card and has the device use it. The
// copy is made of the model's card as the run has it, so a stepped parameter stays stepped.
void PutModelCopies(const std::vector<DeviceModel>& copies, std::vector<std::string>* lines) {
  std::vector<std::pair<std::size_t, std::string>> cards;  // the line after which, the copy's card
  for (const DeviceModel& d : copies) {
    Card device = CardAt(*lines, d.deviceFirst);
    std::vector<std::string> w = BlankWords(device.text);
    for (std::size_t i = 1; i < w.size(); ++i)
      if (Upper(w[i]) == d.model) w[i] = d.copy;
    PutCard(lines, device, Join(w));
    Card model = CardAt(*lines, d.modelFirst);
    std::string text = model.text;
    std::size_t name = text.find_first_not_of(" \t", std::min(text.find_first_of(" \t"), text.size()));
    if (name == std::string::npos) continue;
    std::size_t nameEnd = std::min(text.find_first_of(" \t(", name), text.size());
    text = text.substr(0, name) + d.copy + text.substr(nameEnd);
    for (const auto& [param, value] : d.values) {
      std::size_t from, to;
      if (FindAssignment(text, param, &from, &to)) text = text.substr(0, from) + value + text.substr(to);
    }
    cards.push_back({model.last, text});
  }
  for (const auto& [line, text] : cards) (*lines)[line] += "\n" + text;
}

// A .FRA card as read.
struct FraCard {
  std::size_t line = 0;  // its first line
  std::string source;
  std::vector<double> frequencies;
  std::vector<double> amplitudes;  // per frequency; 0: the source's own AC magnitude
  std::vector<std::pair<double, double>> limits;  // VLIM: frequency, amplitude; frequencies increasing
  double settle = 0, periods = 10, maxStep = 0;
};

// The words of a .FRA card: separated by blanks; a blank beside a comma joins ("100, 1" is the
// table entry "100,1") and a word that opens a parenthesis runs on to its close ("V(OUT, REF)").
std::vector<std::string> FraWords(const std::string& text) {
  std::string t;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i] == '\t' ? ' ' : text[i];
    if (c == ' ' && ((!t.empty() && t.back() == ',') || text.find_first_not_of(" \t", i) == text.find(',', i))) continue;
    t += c;
  }
  std::vector<std::string> words;
  int depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ' && depth == 0) continue;
    if (i == 0 || (t[i - 1] == ' ' && depth == 0)) words.emplace_back();
    if (t[i] == ' ') continue;
    if (t[i] == '(') ++depth;
    if (t[i] == ')' && depth > 0) --depth;
    words.back() += t[i];
  }
  return words;
}

// Reads a .FRA card; returns why it cannot be carried out, empty when it can. Options it does
// not know become warnings.
std::string ReadFra(const Card& card, RunPlan* plan, FraCard* fra) {
  std::vector<std::string> w = FraWords(card.text);
  const int noticeLine = static_cast<int>(card.last) + 1;
  if (w.size() < 3) return "The .FRA card names no source and no sweep";
  fra->line = card.first;
  fra->source = w[1];
  std::string type = Upper(w[2]);
  std::size_t at;
  if (type == "TABLE") {
    // One frequency per entry, with the source's amplitude there after a comma.
    for (at = 3; at < w.size() && (std::isdigit(static_cast<unsigned char>(w[at][0])) || w[at][0] == '.'); ++at) {
      std::string entry = w[at];
      std::size_t comma = entry.find(',');
      double f, amplitude = 0;
      if (!ParseSpiceNumber(entry.substr(0, comma), &f) || f <= 0 ||
          (comma != std::string::npos && (!ParseSpiceNumber(entry.substr(comma + 1), &amplitude) || amplitude <= 0)))
        return "The table entry " + entry + " of the .FRA card is not a frequency above 0 with an amplitude above 0";
      if (fra->frequencies.size() >= kMaxRuns) return "The table of the .FRA card has more than " + std::to_string(kMaxRuns) + " frequencies";
      fra->frequencies.push_back(f);
      fra->amplitudes.push_back(amplitude);
    }
    if (fra->frequencies.empty()) return "The table of the .FRA card holds no frequency";
    if (at >= w.size()) return "The .FRA card needs an output after its table";
  } else {
    at = type == "DEC" || type == "OCT" || type == "LIN" ? 3 : 2;
    if (at == 2) type = "LIN";
    if (w.size() < at + 4)
      return "The .FRA card needs a start, a stop, a " + std::string(type == "LIN" ? "step" : "number of points") + " and an output";
    double start, stop, step;
    if (!ParseSpiceNumber(w[at], &start) || !ParseSpiceNumber(w[at + 1], &stop) || !ParseSpiceNumber(w[at + 2], &step))
      return "The sweep of the .FRA card is not three numbers";
    std::string error;
    fra->frequencies = SweepValues(type, start, stop, step, kMaxRuns, &error);
    if (fra->frequencies.empty()) return error;
    if (fra->frequencies.front() <= 0) return "The frequencies of the .FRA card must be above 0";
    fra->amplitudes.assign(fra->frequencies.size(), 0);
    at += 3;
  }
  std::string output = w[at];
  if (!PlainOutputWord(output) || Upper(output).compare(0, 2, "V(") != 0) return "The output " + output + " of the .FRA card is not a node voltage V(..)";
  std::string inside = Lower(output.substr(2, output.size() - 3));
  std::size_t comma = inside.find(',');
  plan->fraOutput[0] = "v(" + inside.substr(0, comma) + ")";
  plan->fraOutput[1].clear();
  if (comma != std::string::npos && inside.substr(comma + 1) != "0") plan->fraOutput[1] = "v(" + inside.substr(comma + 1) + ")";
  if (plan->fraOutput[0] == "v(0)") return "The output " + output + " of the .FRA card is ground";
  plan->fraCaption = Upper(output) + " / " + Upper(w[1]);
  for (std::size_t i = at + 1; i < w.size(); ++i) {
    std::string u = Upper(w[i]);
    double x;
    std::size_t eq = u.find('=');
    std::string name = eq == std::string::npos ? u : u.substr(0, eq);
    if (name == "NOSAVETS") continue;
    if (name == "VLIM" && eq != std::string::npos) {
      // Frequency, amplitude pairs, frequencies increasing: the source's amplitude at most.
      std::vector<double> v;
      std::string rest = u.substr(eq + 1);
      bool ok = !rest.empty();
      for (std::size_t from = 0; ok && from <= rest.size();) {
        std::size_t to = std::min(rest.find(',', from), rest.size());
        ok = ParseSpiceNumber(rest.substr(from, to - from), &x) && x > 0;
        v.push_back(x);
        from = to + 1;
      }
      for (std::size_t k = 2; ok && k < v.size(); k += 2) ok = v[k] > v[k - 2];
      if (!ok || v.size() % 2 != 0) {
        plan->notices.push_back({noticeLine, false, "The .FRA option " + w[i] +
                                                        " is not frequency, amplitude pairs above 0 with the frequencies "
                                                        "increasing: the amplitude was not limited"});
        continue;
      }
      fra->limits.clear();
      for (std::size_t k = 0; k + 1 < v.size(); k += 2) fra->limits.push_back({v[k], v[k + 1]});
      continue;
    }
    if (eq == std::string::npos || !ParseSpiceNumber(u.substr(eq + 1), &x)) {
      plan->notices.push_back({noticeLine, false, "The .FRA option " + w[i] + " is not supported and was left out"});
      continue;
    }
    if (name == "TSS") fra->settle = std::max(0.0, x);
    else if (name == "NPER") fra->periods = std::max(1.0, std::floor(x));
    else if (name == "TDMAX" || name == "TRMAX") fra->maxStep = x > 0 ? x : 0;
    else plan->notices.push_back({noticeLine, false, "The .FRA option " + w[i] + " is not supported and was left out"});
  }
  return std::string();
}

// The amplitude limit of a .FRA card at a frequency: its points joined by straight lines over the
// logarithm of the frequency, the first and the last held beyond them.
double AmplitudeLimit(const std::vector<std::pair<double, double>>& limits, double f) {
  if (f <= limits.front().first) return limits.front().second;
  for (std::size_t k = 1; k < limits.size(); ++k) {
    if (f > limits[k].first) continue;
    double w = std::log(f / limits[k - 1].first) / std::log(limits[k].first / limits[k - 1].first);
    return limits[k - 1].second + w * (limits[k].second - limits[k - 1].second);
  }
  return limits.back().second;
}

// The runs of a .FRA card over the lines of one run of the netlist: per frequency, the card's
// source becomes a sine of that frequency and the netlist's analyses give way to a transient of
// the card's settling time and periods. Their edits are given as full lines over lines0 (turned
// into edits of the prepared lines by the caller). set and setName say which run of the netlist
// they belong to. Returns why the card cannot be carried out, empty when it can.
std::string FraRuns(const FraCard& fra, const std::vector<std::string>& lines0, std::size_t set,
                    const std::string& setName, RunPlan* plan, std::vector<RunSpec>* runs) {
  // The source, at the top level: its nodes, its DC value and its AC magnitude (1 without one).
  const std::vector<Card> cards = Cards(lines0);
  const Card* source = nullptr;
  for (const Card& c : cards)
    if (c.depth == 0 && Upper(BlankWords(c.text)[0]) == Upper(fra.source)) source = &c;
  if (!source || std::toupper(static_cast<unsigned char>(fra.source[0])) != 'V')
    return "The source " + fra.source + " of the .FRA card is not a voltage source of the netlist's top level";
  std::vector<std::string> s = Words(source->text);
  if (s.size() < 3) return "The source " + fra.source + " has no nodes";
  double dc = 0, sourceAmplitude = 1;
  for (std::size_t i = 3; i < s.size(); ++i) {
    std::string u = Upper(s[i]);
    if (u == "DC" && i + 1 < s.size()) ParseSpiceNumber(s[i + 1], &dc);
    else if (i == 3) ParseSpiceNumber(s[i], &dc);
    if (u == "AC" && i + 1 < s.size() && ParseSpiceNumber(s[i + 1], &sourceAmplitude) && sourceAmplitude == 0) sourceAmplitude = 1;
  }
  if (!PlainOutputWord("v(" + s[1] + ")") || !PlainOutputWord("v(" + s[2] + ")"))
    return "The nodes of the source " + fra.source + " cannot be handed to ngspice";
  plan->fraInput[0] = "v(" + Lower(s[1]) + ")";
  plan->fraInput[1] = s[2] != "0" ? "v(" + Lower(s[2]) + ")" : std::string();
  if (plan->fraInput[0] == "v(0)") return "The source " + fra.source + " of the .FRA card has its positive node at ground";
  std::vector<std::string> quiet = lines0;
  for (const Card& c : cards) {
    std::string key = Key(c);
    for (const char* analysis : {".TRAN", ".AC", ".DC", ".OP", ".NOISE", ".TF", ".SENS", ".PZ", ".DISTO", ".MEAS",
                                 ".MEASURE", ".SAVE", ".FOUR", ".PRINT", ".PROBE"})
      if (key == analysis) PutCard(&quiet, c, "* " + c.text);
  }
  for (std::size_t k = 0; k < fra.frequencies.size(); ++k) {
    const double f = fra.frequencies[k];
    double amplitude = fra.amplitudes[k] > 0 ? fra.amplitudes[k] : sourceAmplitude;
    if (!fra.limits.empty()) amplitude = std::min(amplitude, AmplitudeLimit(fra.limits, f));
    std::vector<std::string> lines = quiet;
    PutCard(&lines, *source, Join({s[0], s[1], s[2], "DC", Number(dc), "SIN(" + Number(dc) + " " + Number(amplitude) + " " + Number(f) + ")"}));
    double period = 1 / f, step = fra.maxStep > 0 ? std::min(fra.maxStep, period / 400) : period / 400;
    lines[fra.line] = ".tran " + Number(step) + " " + Number(fra.settle + fra.periods * period) + " 0 " + Number(step);
    RunSpec run;
    run.fraFrequency = f;
    char text[96];
    std::snprintf(text, sizeof text, "frequency response at %g Hz", f);
    run.label = setName.empty() ? text : setName + " " + text;
    run.detail = setName.empty() ? text : text + (" (" + setName + ")");
    run.fraSet = set;
    run.fraSetName = setName;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] != lines0[i]) run.edits.push_back({i, lines[i]});
    runs->push_back(run);
  }
  return std::string();
}

}  // namespace

bool ParseSpiceNumber(const std::string& word, double* value) {
  if (word.empty()) return false;
  const char* start = word.c_str();
  char* end = nullptr;
  double v = std::strtod(start, &end);
  if (end == start || !std::isfinite(v)) return false;
  // strtod reads "inf", "nan" and hex: a netlist number has digits first.
  char c0 = word[0] == '+' || word[0] == '-' ? word.size() > 1 ? word[1] : ' ' : word[0];
  if (!std::isdigit(static_cast<unsigned char>(c0)) && c0 != '.') return false;
  if (word.find_first_of("xX") != std::string::npos && word.find("0x") != std::string::npos) return false;
  std::string rest = Upper(end);
  double scale = 1;
  if (StartsWith(rest, "MEG")) scale = 1e6;
  else if (StartsWith(rest, "MIL")) scale = 25.4e-6;
  else if (!rest.empty()) {
    switch (rest[0]) {
      case 'T': scale = 1e12; break;
      case 'G': scale = 1e9; break;
      case 'K': scale = 1e3; break;
      case 'M': scale = 1e-3; break;
      case 'U': scale = 1e-6; break;
      case 'N': scale = 1e-9; break;
      case 'P': scale = 1e-12; break;
      case 'F': scale = 1e-15; break;
      default: break;
    }
  }
  for (char c : rest)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  if (value) *value = v * scale;
  return true;
}

std::vector<double> SweepValues(const std::string& type, double start, double stop, double step, std::size_t limit,
                                std::string* error) {
  std::vector<double> values;
  std::string u = Upper(type);
  if (u == "LIN") {
    if (step == 0 || (stop - start) / step < 0) {
      *error = "The step " + Number(step) + " does not lead from " + Number(start) + " to " + Number(stop);
      return {};
    }
    double n = std::floor((stop - start) / step + 1e-9);
    if (n + 1 > static_cast<double>(limit)) {
      *error = "The sweep has more than " + std::to_string(limit) + " values";
      return {};
    }
    for (int i = 0; i <= static_cast<int>(n); ++i) values.push_back(start + i * step);
  } else if (u == "DEC" || u == "OCT") {
    double base = u == "DEC" ? 10 : 2;
    if (start <= 0 || stop < start || step < 1) {
      *error = "A " + u + " sweep needs 0 < start <= stop and at least one point per " + (u == "DEC" ? "decade" : "octave");
      return {};
    }
    double n = std::floor(std::log(stop / start) / std::log(base) * std::floor(step) + 1e-9);
    if (n + 1 > static_cast<double>(limit)) {
      *error = "The sweep has more than " + std::to_string(limit) + " values";
      return {};
    }
    for (int i = 0; i <= static_cast<int>(n); ++i) values.push_back(start * std::pow(base, i / std::floor(step)));
  } else {
    *error = "The sweep type " + type + " is not known";
  }
  return values;
}

RunPlan PlanRuns(const std::vector<std::string>& netlist, const std::vector<std::string>& prepared) {
  RunPlan plan;
  std::vector<Card> cards = Cards(netlist);
  std::vector<Variable> variables;
  const Card* mc = nullptr;
  const Card* wc = nullptr;
  const Card* fra = nullptr;
  for (const Card& card : cards) {
    std::string key = Key(card);
    int line = static_cast<int>(card.last) + 1;
    if (key == ".STEP") {
      Variable v;
      std::string error;
      if (ParseStep(card, &v, &error)) variables.push_back(v);
      else plan.notices.push_back({line, true, error + ": the card was not carried out"});
    } else if (key == ".TEMP") {
      std::vector<std::string> w = Words(card.text);
      if (w.size() <= 2) continue;
      Variable v;
      v.kind = Variable::kTemp;
      v.stepLine = card.first;
      bool ok = true;
      for (std::size_t i = 1; i < w.size(); ++i) {
        double x;
        ok = ok && ParseSpiceNumber(w[i], &x);
        if (ok) v.values.push_back(x);
      }
      if (ok) variables.push_back(v);
      else plan.notices.push_back({line, true, "A .TEMP value is no number: only the first temperature was simulated"});
    } else if (key == ".FRA") {
      fra = &card;
    } else if (key == ".MC") {
      mc = &card;
    } else if (key == ".WC") {
      wc = &card;
    }
  }
  if (variables.empty() && !mc && !wc && !fra) return plan;

  std::vector<std::string> base = prepared;
  std::vector<Tolerance> tolerances;
  if (mc || wc) tolerances = TakeTolerances(&base);
  std::vector<Card> baseCards = Cards(base);

  // A card whose target is not in the netlist is left out, and the other cards' runs go on.
  for (auto it = variables.begin(); it != variables.end();) {
    std::vector<std::string> trial = base;
    std::string error;
    if (Apply(*it, it->values.front(), baseCards, &trial, &error)) {
      ++it;
      continue;
    }
    plan.notices.push_back({static_cast<int>(it->stepLine) + 1, true, error + ": the card was not carried out"});
    it = variables.erase(it);
  }
  if (variables.empty() && !mc && !wc && !fra) return plan;

  // The variables' values, every combination (the last card varies fastest).
  std::vector<std::vector<double>> combos{{}};
  for (const Variable& v : variables) {
    std::vector<std::vector<double>> next;
    for (const auto& c : combos)
      for (double x : v.values) {
        next.push_back(c);
        next.back().push_back(x);
      }
    combos.swap(next);
    if (combos.size() > kMaxRuns) {
      plan.notices.push_back({0, true, "The .STEP and .TEMP cards ask for more than " + std::to_string(kMaxRuns) +
                                           " runs: none was carried out"});
      return plan;
    }
  }

  // The tolerance runs: each a value per tolerance ("" for the nominal value) and its label.
  struct Variation {
    std::string label, detail;
    std::vector<std::string> values;
    std::vector<DeviceModel> copies;
  };
  std::vector<Variation> variations{{"", "", std::vector<std::string>(tolerances.size()), {}}};
  if (mc) {
    plan.monteCarlo = true;
    std::vector<std::string> w = Words(mc->text);
    long cases = w.size() > 1 ? std::strtol(w[1].c_str(), nullptr, 10) : 0;
    unsigned long long seed = 1;
    for (std::size_t i = 2; i < w.size(); ++i)
      if (StartsWith(Upper(w[i]), "SEED=")) seed = std::strtoull(w[i].c_str() + 5, nullptr, 10);
    if (cases < 1 || cases * combos.size() > kMaxRuns) {
      plan.notices.push_back({static_cast<int>(mc->last) + 1, true,
                              "The .MC card needs a number of cases from 1 to " + std::to_string(kMaxRuns) +
                                  ": the netlist was run once"});
      cases = 1;
    }
    if (tolerances.empty())
      plan.notices.push_back({static_cast<int>(mc->last) + 1, false,
                              "No part value or model parameter carries a DEV or LOT tolerance: every run is nominal"});
    // A model whose parameter deviates per device: each device using it gets a copy of its own.
    std::vector<DeviceModel> copies;
    std::map<std::string, std::size_t> firstCopy;  // model name → its first device's copy
    std::map<std::string, std::size_t> copyCount;
    for (const Tolerance& t : tolerances) {
      if (!t.model || t.dev == 0 || firstCopy.count(t.name)) continue;
      std::vector<DeviceModel> users = DevicesOf(t, baseCards, &plan.notices, static_cast<int>(mc->last) + 1);
      firstCopy[t.name] = copies.size();
      copyCount[t.name] = users.size();
      copies.insert(copies.end(), users.begin(), users.end());
    }
    std::mt19937_64 gen(seed);
    variations[0].label = "NOMINAL";
    variations[0].detail = "nominal values";
    for (long k = 1; k < cases; ++k) {
      Variation var{"MC " + std::to_string(k + 1), "", {}, copies};
      double elementLot = Draw(gen, false);  // one lot of all part values
      std::map<std::string, double> modelLots;
      auto modelLot = [&](const Tolerance& t) {
        return modelLots.count(t.name) ? modelLots[t.name] : (modelLots[t.name] = Draw(gen, t.lotGauss));
      };
      for (const Tolerance& t : tolerances) {
        if (t.model && copyCount.count(t.name) && copyCount[t.name] > 0) {
          // LOT once for the model, DEV once for each device.
          double lot = modelLot(t);
          for (std::size_t d = 0; d < copyCount[t.name]; ++d) {
            DeviceModel& copy = var.copies[firstCopy[t.name] + d];
            std::string value = Moved(t, Draw(gen, t.devGauss), lot);
            copy.values.push_back({t.param, value});
            var.detail += (var.detail.empty() ? "" : " ") + t.Label() + "[" + copy.device + "]=" + value;
          }
          var.values.push_back("");
          continue;
        }
        double dev = Draw(gen, t.devGauss);
        double lot = t.model ? modelLot(t) : (t.lotGauss ? Draw(gen, true) : elementLot);
        std::string value = Moved(t, dev, lot);
        var.values.push_back(value);
        var.detail += (var.detail.empty() ? "" : " ") + t.Label() + "=" + value;
      }
      variations.push_back(var);
    }
  } else if (wc) {
    plan.monteCarlo = true;
    std::vector<std::string> w = Words(wc->text);
    // .WC alone runs the nominal values and the corners; CORNERS the corners only; NOCORNER the
    // nominal values and one run per tolerance at its upper limit.
    bool corners = true, sensitivity = false, nominal = true;
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (Upper(w[i]) == "CORNERS") nominal = false;
      if (Upper(w[i]) == "NOCORNER") corners = false, sensitivity = true;
    }
    variations[0].label = "NOMINAL";
    variations[0].detail = "nominal values";
    auto limit = [&](const Tolerance& t, int sign) { return Moved(t, sign, sign); };
    if (sensitivity) {
      for (std::size_t i = 0; i < tolerances.size(); ++i) {
        Variation var{"SENS " + tolerances[i].Label(), "", std::vector<std::string>(tolerances.size()), {}};
        var.values[i] = limit(tolerances[i], 1);
        var.detail = "sensitivity: " + tolerances[i].Label() + "=" + var.values[i];
        variations.push_back(var);
      }
    }
    if (corners && !tolerances.empty()) {
      if (tolerances.size() > 8) {
        plan.notices.push_back({static_cast<int>(wc->last) + 1, true,
                                "More than 8 tolerances make more than 256 corners: no corner was run"});
      } else {
        for (std::size_t mask = 0; mask < (std::size_t{1} << tolerances.size()); ++mask) {
          Variation var{"CORNER " + std::to_string(mask + 1), "corner:", {}, {}};
          for (std::size_t i = 0; i < tolerances.size(); ++i) {
            int sign = (mask >> i) & 1 ? 1 : -1;
            var.values.push_back(limit(tolerances[i], sign));
            var.detail += " " + tolerances[i].Label() + "=" + var.values.back();
          }
          variations.push_back(var);
        }
      }
    }
    if (tolerances.empty())
      plan.notices.push_back({static_cast<int>(wc->last) + 1, false,
                              "No part value or model parameter carries a DEV or LOT tolerance: every run is nominal"});
    else if (!nominal && variations.size() > 1)
      variations.erase(variations.begin());
  }

  if (combos.size() * variations.size() > kMaxRuns) {
    plan.notices.push_back({0, true, "The netlist asks for more than " + std::to_string(kMaxRuns) + " runs: none was carried out"});
    return plan;
  }
  // A frequency response is carried out for every run of the netlist, with that run's values.
  FraCard fraCard;
  bool fraOk = false;
  if (fra) {
    const int fraLine = static_cast<int>(fra->last) + 1;
    std::vector<RunSpec> trial;
    std::string error = ReadFra(*fra, &plan, &fraCard);
    if (error.empty()) error = FraRuns(fraCard, base, 0, "", &plan, &trial);
    std::size_t variants = combos.size() * variations.size();
    if (!error.empty()) {
      plan.notices.push_back({fraLine, true, error + ": the card was not carried out"});
    } else if (variants * (fraCard.frequencies.size() + 1) > kMaxRuns) {
      plan.notices.push_back({fraLine, true, "The .FRA card asks for more than " + std::to_string(kMaxRuns) +
                                                 " runs: it was not carried out"});
    } else {
      fraOk = true;
    }
    if (!fraOk && variables.empty() && !mc && !wc) return plan;
  }
  // Beside a frequency response, the netlist's own analyses, when it has any, run as written.
  bool analyses = !fraOk;
  for (const Card& c : baseCards)
    for (const char* a : {".TRAN", ".AC", ".DC", ".OP", ".NOISE", ".TF"}) analyses = analyses || Key(c) == a;
  std::vector<RunSpec> fraRuns;
  std::size_t set = 0;
  for (const auto& combo : combos) {
    for (const Variation& var : variations) {
      std::vector<std::string> lines = base;
      RunSpec run;
      std::string error;
      for (std::size_t i = 0; i < variables.size(); ++i) {
        if (!Apply(variables[i], combo[i], baseCards, &lines, &error)) break;
        run.label += (run.label.empty() ? "" : " ") + variables[i].ValueLabel(combo[i]);
      }
      if (!error.empty()) {
        plan.notices.push_back({static_cast<int>(variables.front().stepLine) + 1, true, error + ": no run was carried out"});
        plan.runs.clear();
        return plan;
      }
      for (std::size_t i = 0; i < tolerances.size(); ++i)
        if (!var.values.empty() && !var.values[i].empty()) PutTolerance(tolerances[i], var.values[i], &lines);
      PutModelCopies(var.copies, &lines);
      std::string detail = run.label;
      if (!var.label.empty()) {
        run.label += (run.label.empty() ? "" : " ") + var.label;
        detail += (detail.empty() ? "" : ", ") + var.detail;
      }
      run.edits = Diff(prepared, lines);
      run.detail = detail;
      if (analyses) plan.runs.push_back(run);
      if (fraOk) {
        std::vector<RunSpec> runs;
        std::string why = FraRuns(fraCard, lines, set++, detail, &plan, &runs);
        if (!why.empty()) {
          plan.notices.push_back({static_cast<int>(fra->last) + 1, true, why + " in the run " + detail});
          continue;
        }
        for (RunSpec& r : runs) r.edits = Diff(prepared, Patched(lines, r.edits));
        fraRuns.insert(fraRuns.end(), runs.begin(), runs.end());
      }
    }
  }
  plan.runs.insert(plan.runs.end(), fraRuns.begin(), fraRuns.end());
  return plan;
}

PreparedNetlist RunNetlistOf(const PreparedNetlist& prepared, const RunSpec& run) {
  PreparedNetlist copy = prepared;
  for (const RunEdit& e : run.edits)
    if (e.line < copy.lines.size()) copy.lines[e.line] = e.text;
  if (run.fraFrequency > 0) {
    copy.prints.clear();
    copy.measurements.clear();
    copy.wantsBias = false;
    copy.addedVectors.clear();
    copy.limitedSave = false;
    copy.fourier.clear();
  }
  return copy;
}

bool FirstHarmonic(const RawPlot& transient, const std::string nodes[2], double frequency, Harmonic* out) {
  std::size_t column[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    if (nodes[n].empty()) continue;
    for (std::size_t v = 1; v < transient.names.size(); ++v)
      if (Lower(transient.names[v]) == nodes[n]) column[n] = v;
    if (column[n] == 0) return false;
  }
  std::size_t points = transient.Points();
  if (points < 2 || column[0] == 0) return false;
  auto value = [&](std::size_t p) {
    return transient.At(p, column[0]) - (column[1] ? transient.At(p, column[1]) : 0.0);
  };
  double end = transient.At(points - 1, 0), period = 1 / frequency, start = end - period;
  if (start < transient.At(0, 0)) return false;
  // The last period sampled evenly (linear interpolation between ngspice's time points).
  const int kSamples = 512;
  std::vector<double> y(kSamples + 1);
  std::size_t p = 0;
  for (int k = 0; k <= kSamples; ++k) {
    double t = start + period * k / kSamples;
    while (p + 2 < points && transient.At(p + 1, 0) < t) ++p;
    double t0 = transient.At(p, 0), t1 = transient.At(p + 1, 0);
    double w = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : 0.0;
    y[k] = value(p) + w * (value(p + 1) - value(p));
  }
  double re = 0, im = 0;
  for (int k = 0; k < kSamples; ++k) {
    double v = y[k] - (y[kSamples] - y[0]) * k / kSamples;
    re += v * std::cos(2 * M_PI * k / kSamples);
    im -= v * std::sin(2 * M_PI * k / kSamples);
  }
  out->magnitude = 2 * std::hypot(re, im) / kSamples;
  out->phase = std::atan2(im, re) * 180 / M_PI;
  return std::isfinite(out->magnitude) && out->magnitude > 0;
}

}  // namespace sim
