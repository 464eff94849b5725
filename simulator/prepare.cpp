#include "simulator/prepare.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "simulator/commands.h"
#include "simulator/dialect.h"
#include "simulator/runs.h"
#include "simulator/text.h"

namespace sim {
namespace {

std::string TrimLeft(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  return i == std::string::npos ? std::string() : text.substr(i);
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string Join(const std::vector<std::string>& words, std::size_t from = 0) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (!text.empty()) text += ' ';
    text += words[i];
  }
  return text;
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// True when the upper-cased word is the keyword, alone or directly followed by "(".
bool IsKeyword(const std::string& upperWord, const char* keyword) {
  std::string k = keyword;
  return upperWord == k || upperWord.compare(0, k.size() + 1, k + "(") == 0;
}

// One card: its first line and the continuation lines ("+") that follow it.
struct Card {
  std::size_t first;
  std::size_t last;
  std::string text;  // the lines joined, continuation marks removed
};

std::vector<Card> SplitCards(const std::vector<std::string>& lines) {
  std::vector<Card> cards;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string trimmed = TrimLeft(lines[i]);
    if (i > 0 && !trimmed.empty() && trimmed[0] == '+' && !cards.empty() && cards.back().text[0] != '*') {
      cards.back().last = i;
      cards.back().text += ' ' + trimmed.substr(1);
      continue;
    }
    cards.push_back({i, i, trimmed.empty() ? std::string(" ") : trimmed});
  }
  return cards;
}

bool IsOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == '^'; }

// The columns of a .PRINT line as ngspice reads them: a comma outside parentheses separates like
// a blank, and a word joins the one before it while a parenthesis is open or an operator links
// them ("v(out) -v(in)" is one difference, as ngspice prints it).
std::vector<std::string> PrintItems(const std::string& text) {
  std::string plain = text;
  int depth = 0;
  for (char& c : plain) {
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == '\t' || (c == ',' && depth == 0)) c = ' ';
  }
  std::vector<std::string> items;
  depth = 0;
  for (const std::string& word : Words(plain)) {
    bool joins = !items.empty() && (depth > 0 || IsOperator(items.back().back()) || IsOperator(word[0]));
    if (joins) items.back() += ' ' + word;
    else items.push_back(word);
    for (char c : word) depth += c == '(' ? 1 : c == ')' && depth > 0 ? -1 : 0;
  }
  return items;
}

// Which lines of a netlist ngspice reads as commands, and where it stops reading, found as ngspice
// finds them from each line as it is, whatever the bridge thinks the line means.
struct Layout {
  std::vector<bool> commands;  // per line: part of a block of commands or a command line
  std::size_t end = 0;         // the .END card's line, or the line where ngspice stops reading
  bool stop = false;           // the end is a line beginning "@": ngspice reads nothing from it on
  bool script = false;         // ngspice would read every line as a command
  std::vector<Notice> notices;
};

const char* const kScriptTitle =
    "ngspice reads a netlist whose title begins *ng_script as a file of commands: the netlist was not given to ngspice";

Layout ReadLayout(const std::vector<std::string>& lines) {
  Layout layout;
  layout.commands.assign(lines.size(), false);
  layout.end = lines.size();
  if (lines.empty()) return layout;
  auto note = [&](const Card& card, bool error, const std::string& text) {
    layout.notices.push_back({static_cast<int>(card.last) + 1, error, text});
  };
  auto keep = [&](const Card& card) {
    for (std::size_t i = card.first; i <= card.last; ++i) layout.commands[i] = true;
  };
  // The first line is the title: a file beginning "*ng_script" is a file of commands, and so is
  // one whose last .title card names such a title (any .title card counts here, so that no reading
  // of which is the last one lets it through).
  if (StartsWith(Lower(TrimLeft(lines[0])), "*ng_script") || NgspiceCommandLine(lines[0]) == CommandLine::kScriptTitle) {
    layout.script = true;
    layout.notices.push_back({1, true, kScriptTitle});
  }
  std::vector<Card> cards = SplitCards(lines);
  const Card* control = nullptr;  // the open .CONTROL block
  // ngspice reads on after the .END card, so the blocks there are looked for too.
  for (std::size_t c = 1; c < cards.size(); ++c) {
    const Card& card = cards[c];
    CommandLine kind = NgspiceCommandLine(lines[card.first]);
    // ngspice takes the title from a .title card wherever it stands, in a block of commands too.
    if (kind == CommandLine::kScriptTitle) {
      if (!layout.script) note(card, true, kScriptTitle);
      layout.script = true;
      keep(card);
      continue;
    }
    if (kind == CommandLine::kControlStart && !control) {
      control = &card;
      note(card, true, "A .CONTROL block (ngspice commands) is not allowed in a netlist: it was not given to ngspice");
    }
    if (control) {
      keep(card);
      if (kind == CommandLine::kControlEnd) control = nullptr;
      continue;
    }
    if (kind == CommandLine::kControlEnd) {
      keep(card);
      continue;
    }
    // "*#" starts a command of ngspice's own control language: the suite's own "*#SYSINFO" line
    // stays a comment quietly, any other is reported.
    if (kind == CommandLine::kStarHash) {
      if (Upper(card.text).compare(0, 9, "*#SYSINFO") != 0)
        note(card, true, "A *# line (an ngspice command) is not allowed in a netlist: it was not given to ngspice");
      keep(card);
      continue;
    }
    if (layout.end < lines.size()) continue;
    if (card.text[0] == '@') {
      layout.end = card.first;
      layout.stop = true;
      note(card, false, "ngspice reads nothing from a line beginning with @ on: the rest of the netlist was left out");
    } else if (strncasecmp(card.text.c_str(), ".end", 4) == 0 &&
               (card.text.size() == 4 || std::isspace(static_cast<unsigned char>(card.text[4])))) {
      layout.end = card.first;
    }
  }
  return layout;
}

class Preparer {
 public:
  Preparer(const DialectTranslation& netlist, const Layout& layout)
      : in_(netlist.lines), definitions_(netlist.definitions), layout_(layout) {
    out_.notices = layout.notices;
    out_.notices.insert(out_.notices.end(), netlist.notices.begin(), netlist.notices.end());
  }

  PreparedNetlist Run() {
    out_.lines = in_;
    if (in_.empty()) return out_;
    out_.title = in_[0];
    out_.script = layout_.script;
    std::vector<Card> cards = SplitCards(in_);
    Survey(cards);
    // ngspice takes a title starting "*ng_script" as the mark of a file of commands.
    if (StartsWith(Lower(TrimLeft(in_[0])), "*ng_script")) out_.lines[0] = "title " + in_[0];
    // ngspice reads the rest of a longer first line as a line of its own.
    if (out_.lines[0].size() > kTitleBytes) {
      out_.lines[0].resize(kTitleBytes);
      out_.notices.push_back({1, false, "The title line is longer than the " + std::to_string(kTitleBytes) +
                                            " characters ngspice takes for a title: the rest of it was left out"});
    }
    // The blocks of commands hold commands of ngspice's own language, which can run any program
    // and write any file: a netlist is a circuit, never a script, so no block reaches ngspice.
    // What follows the end is no part of the circuit; ngspice is not given it either.
    const std::size_t endLine = layout_.end;
    for (std::size_t i = 1; i < in_.size(); ++i)
      if (layout_.commands[i] || i > endLine || (i == endLine && layout_.stop)) out_.lines[i] = "* " + in_[i];
    int depth = 0;
    for (std::size_t c = 1; c < cards.size(); ++c) {
      const Card& card = cards[c];
      if (card.first >= endLine) break;
      if (layout_.commands[card.first]) continue;
      char first = card.text[0];
      if (first == '*' || first == ' ') continue;
      if (first == '#' || first == ';') {
        Comment(card);
        continue;
      }
      std::vector<std::string> words = Words(card.text);
      std::string key = Upper(words[0]);
      if (first == '.') {
        if (key == ".SUBCKT") ++depth;
        if (key == ".ENDS" && depth > 0) --depth;
        DotCard(card, key, words);
      } else {
        Element(card, words, depth == 0);
      }
    }
    AddCards(endLine);
    // A carriage return inside a line might end it for ngspice and start another the bridge never
    // looked at: ngspice is given none.
    for (std::string& line : out_.lines) std::replace(line.begin(), line.end(), '\r', ' ');
    return out_;
  }

 private:
  void Note(const Card& card, bool error, const std::string& text) {
    out_.notices.push_back({static_cast<int>(card.last) + 1, error, text});
  }

  void Comment(const Card& card) {
    for (std::size_t i = card.first; i <= card.last; ++i) out_.lines[i] = "* " + in_[i];
  }

  // The card becomes one line; its continuation lines become comments.
  void Replace(const Card& card, const std::string& text) {
    out_.lines[card.first] = text;
    for (std::size_t i = card.first + 1; i <= card.last; ++i) out_.lines[i] = "* " + in_[i];
  }

  // What the other cards decide: whether saving is limited to named vectors and the AC sweep that
  // a noise analysis runs on.
  void Survey(const std::vector<Card>& cards) {
    for (std::size_t c = 1; c < cards.size() && cards[c].first < layout_.end; ++c) {
      if (layout_.commands[cards[c].first]) continue;
      std::vector<std::string> words = Words(cards[c].text);
      if (words.empty()) continue;
      std::string key = Upper(words[0]);
      if (key == ".SAVE") {
        for (std::size_t i = 1; i < words.size(); ++i)
          if (!IsSaveOption(Upper(words[i]))) limitedSave_ = true;
      } else if (key == ".AC" && words.size() >= 5) {
        acSweep_ = Join(words, 1);
      } else if (key == ".MC" || key == ".WC") {
        multipleRuns_ = true;
      }
    }
  }

  static bool IsSaveOption(const std::string& upperWord) {
    return upperWord == "VONLY" || upperWord == "NOSUBCKT" || upperWord == "REAL4DATA" ||
           upperWord.compare(0, 9, "TSAVEMIN=") == 0 || upperWord == "ALL";
  }

  void Unsupported(const Card& card, const std::string& what) {
    Note(card, true, what + " is not supported by ngspice: the card was not simulated");
    Comment(card);
  }

  void DotCard(const Card& card, const std::string& key, const std::vector<std::string>& words) {
    // Runs are carried out by the bridge, one ngspice run per value (see runs.h).
    if (key == ".STEP" || key == ".MC" || key == ".WC" || key == ".FRA") return Comment(card);
    if (key == ".DISTO") return Unsupported(card, ".DISTO (distortion analysis with a load resistor)");
    if (key == ".WATCH") return Comment(card);  // the viewer reads it from the listing
    if (key == ".LIB") return LibraryCard(card);
    if ((key == ".INC" || key == ".INCLUDE") && multipleRuns_ && Upper(card.text).find("STATSDEFAULT.TXT") != std::string::npos) {
      // The statistics of a Monte Carlo or worst-case run, which ngspice does not make.
      return Comment(card);
    }
    if (key == ".PRINT") return PrintCard(card, words);
    // .MEAS cards stay in the copy: ngspice measures them in the run, with the netlist's
    // parameters and earlier measurements at hand, and reports the ones it refuses itself.
    if ((key == ".MEAS" || key == ".MEASURE") && words.size() > 1)
      out_.measurements.push_back({static_cast<int>(card.last) + 1, Upper(words[1])});
    if (key == ".PLOT") {
      Note(card, false, ".PLOT line printer plots are not made; the values are in the waveform data file");
      return Comment(card);
    }
    if (key == ".OP") {
      hasOp_ = true;
    } else if (key == ".TRAN") {
      hasTran_ = true;
      for (std::size_t i = 1; i < words.size(); ++i)
        if (Upper(words[i]) == "UIC") tranUic_ = true;
    } else if (key == ".AC") {
      hasAc_ = true;
    } else if (key == ".DC") {
      DcCard(card, words);
    } else if (key == ".SAVE") {
      SaveCard(card, words);
    } else if (key == ".PROBE" && SuiteProbeCard(card.text, words)) {
      // Saving is limited only where a .SAVE names vectors; otherwise ngspice saves everything.
      if (limitedSave_ && words.size() > 1) Replace(card, ".save " + Join(words, 1));
      else Comment(card);
    } else if (key == ".OPTION" || key == ".OPTIONS" || key == ".OPT") {
      OptionCard(card, words);
    } else if (key == ".TEMP") {
      if (words.size() > 1) out_.temperature = std::atof(words[1].c_str());
      // A list of temperatures is one run each (see runs.h); each run's copy names its own.
      if (words.size() > 2) Replace(card, ".temp " + words[1]);
    } else if (key == ".NOISE") {
      NoiseCard(card, words);
    } else if (key == ".FOUR") {
      FourierCard(card, words);
    } else if (key == ".SENS") {
      if (words.size() > 2) {
        Note(card, true, "ngspice computes the sensitivity of one output: only " + words[1] + " was simulated");
        Replace(card, ".sens " + words[1]);
      }
    }
  }

  // The suite's own .PROBE card names the variables its plots use, upper case, each a voltage or
  // a current ("V(OUT)", "I(R1)", "IC(Q1)"). Any other (".probe vd(R2) p(R1)", ".probe alli") is
  // ngspice's, which adds vectors to the results: it is left to ngspice.
  static bool SuiteProbeCard(const std::string& text, const std::vector<std::string>& words) {
    if (words.size() > 1 && text != Upper(text)) return false;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      std::size_t open = w.find('(');
      if (open == std::string::npos || w.back() != ')') return false;
      std::string head = w.substr(0, open);
      static const char* const kHeads[] = {"V", "I", "D", "B", "H", "I1", "I2", "I3", "I4",
                                           "IC", "IB", "IE", "ID", "IG", "IS"};
      if (std::none_of(std::begin(kHeads), std::end(kHeads), [&](const char* h) { return head == h; })) return false;
    }
    return true;
  }

  // ngspice ignores .FOUR when it writes a raw file; its "fourier" command does the same work on
  // the transient's plot once the analyses have run. The suite's harmonic count leaves out DC,
  // ngspice's "nfreqs" counts it.
  void FourierCard(const Card& card, const std::vector<std::string>& words) {
    Comment(card);
    if (words.size() < 3) return;
    std::size_t first = 2;
    std::string harmonics = "10";
    if (AllDigits(words[2])) {
      harmonics = std::to_string(std::stol(words[2].substr(0, 6)) + 1);
      first = 3;
    }
    if (first >= words.size()) return;
    // The command is built from words checked one by one, never from the card's text: the
    // command language would run a backquoted word as a program.
    if (!PlainNumber(words[1])) {
      Note(card, true, "The frequency " + words[1] + " of a .FOUR card is no number: the card was not computed");
      return;
    }
    for (std::size_t i = first; i < words.size(); ++i) {
      if (!PlainOutputWord(words[i])) {
        Note(card, true, "The output " + words[i] + " of a .FOUR card cannot be handed to ngspice: the card was not computed");
        return;
      }
    }
    out_.fourier.push_back("set nfreqs=" + harmonics);
    out_.fourier.push_back("fourier " + words[1] + " " + Join(words, first));
    fourierCard_ = card;
  }

  // ngspice prints no tables in the run the bridge gives it: the bridge makes them from the data,
  // and has ngspice work out the columns that are expressions of its own.
  void PrintCard(const Card& card, const std::vector<std::string>& words) {
    Comment(card);
    if (words.size() < 2) return;
    std::string first = Upper(words[1]);
    if (first.compare(0, 7, "NUMDGT=") == 0) {
      int digits = std::atoi(first.c_str() + 7);
      if (digits >= 1 && digits <= 15) out_.printDigits = digits;
      return;
    }
    if (first == "FILE") {
      Note(card, false, ".PRINT FILE is not supported: the tables are written into the listing");
      return;
    }
    if (first == "TRAN/ALL") first = "TRAN";
    // The pole-zero results are listed whole, each root with its real and imaginary parts.
    if (first == "PZ") return;
    if (first != "TRAN" && first != "DC" && first != "AC" && first != "NOISE") {
      Note(card, false, ".PRINT " + first + " tables are not made; the values are in the waveform data file");
      return;
    }
    // The items as written after the analysis word, continuation lines joined.
    std::size_t at = card.text.find_first_of(" \t");
    at = card.text.find_first_not_of(" \t", at);
    at = at == std::string::npos ? card.text.size() : card.text.find_first_of(" \t", at);
    std::vector<std::string> items = PrintItems(at == std::string::npos ? std::string() : card.text.substr(at));
    if (!items.empty()) out_.prints.push_back({static_cast<int>(card.last) + 1, first, items});
  }

  // A library named alone is read whole, which ngspice calls an include; ngspice's .lib wants a
  // section name after the file.
  void LibraryCard(const Card& card) {
    std::string rest = Trim(card.text.substr(4));
    bool single = !rest.empty() && (rest[0] == '"' ? rest.find('"', 1) == rest.size() - 1
                                                   : rest.find_first_of(" \t") == std::string::npos);
    if (single) Replace(card, ".include " + rest);
  }

  void DcCard(const Card& card, const std::vector<std::string>& words) {
    std::string upper = Upper(card.text);
    if (words.size() > 1 && Upper(words[1]) == "DEC")
      return Unsupported(card, "A logarithmic .DC sweep");
    for (const std::string& w : words)
      if (Upper(w) == "LIST") return Unsupported(card, "A .DC sweep over a list of values");
    if (words.size() > 1) out_.dcSweepName = Upper(words[1]);
    // A nested sweep: ngspice repeats the first sweep for each value of the second.
    if (words.size() >= 9) {
      double v[3];
      bool numbers = true;
      for (int i = 0; i < 3; ++i) numbers = numbers && ParseSpiceNumber(words[6 + i], &v[i]);
      std::string error;
      if (numbers) out_.dcSecondValues = SweepValues("LIN", v[0], v[1], v[2], 100000, &error);
      if (!out_.dcSecondValues.empty()) out_.dcSecondName = Upper(words[5]);
    }
  }

  void SaveCard(const Card& card, const std::vector<std::string>& words) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::string u = Upper(words[i]);
      if (u == "REAL4DATA") {
        out_.singlePrecision = true;
      } else if (u.compare(0, 9, "TSAVEMIN=") == 0) {
        Note(card, false, "TSAVEMIN is not supported by ngspice: every time point was saved");
      } else if (!IsSaveOption(u)) {
        names.push_back(words[i]);
      }
    }
    if (names.empty()) Comment(card);
    else Replace(card, ".save " + Join(names));
  }

  void OptionCard(const Card& card, const std::vector<std::string>& words) {
    std::vector<std::string> kept;
    for (std::size_t i = 1; i < words.size(); ++i)
      if (Upper(words[i]) != "SAVEOPB") kept.push_back(words[i]);
    if (kept.size() + 1 == words.size()) return;
    if (kept.empty()) Comment(card);
    else Replace(card, ".options " + Join(kept));
  }

  void NoiseCard(const Card& card, const std::vector<std::string>& words) {
    if (words.size() < 3) return;
    // ngspice's own form names its sweep on the card.
    std::string sweep = words.size() >= 7 ? Upper(words[3]) : std::string();
    if (sweep == "DEC" || sweep == "OCT" || sweep == "LIN") return;
    if (acSweep_.empty()) return Unsupported(card, "A .NOISE analysis without an .AC sweep");
    std::string text = ".noise " + words[1] + " " + words[2] + " " + acSweep_;
    if (words.size() > 3) text += " " + words[3];
    Replace(card, text);
  }

  void Element(const Card& card, std::vector<std::string> words, bool topLevel) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0][0])));
    if ((letter == 'V' || letter == 'I') && words.size() > 3) {
      if (SourceOptions(card, &words)) Replace(card, Join(words));
    }
    if (topLevel) RegisterDevice(letter, words);
  }

  // Takes the source options ngspice lacks out of the words; true when any were taken.
  bool SourceOptions(const Card& card, std::vector<std::string>* words) {
    static const char* const kStops[] = {"DC", "AC", "EXP", "PULSE", "PWL", "SFFM", "SIN", "AM", "FILE", "RANDOM", "SFAM"};
    auto isStop = [](const std::string& upperWord) {
      for (const char* k : kStops)
        if (IsKeyword(upperWord, k)) return true;
      return false;
    };
    bool changed = false;
    std::vector<std::string>& w = *words;
    for (std::size_t i = 3; i < w.size();) {
      std::string u = Upper(w[i]);
      if (u == "RAMP") {
        Note(card, true, "The RAMP option of a source is not supported by ngspice: the source was simulated without it");
        w.erase(w.begin() + static_cast<std::ptrdiff_t>(i), w.begin() + static_cast<std::ptrdiff_t>(std::min(i + 2, w.size())));
        changed = true;
      } else if (u == "NOISE") {
        Note(card, true, "Noise options of a source are not supported by ngspice: the source was simulated without noise");
        std::size_t end = i + 1;
        while (end < w.size() && !isStop(Upper(w[end]))) ++end;
        w.erase(w.begin() + static_cast<std::ptrdiff_t>(i), w.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
      } else if (IsKeyword(u, "FILE") || IsKeyword(u, "RANDOM") || IsKeyword(u, "SFAM") ||
                 (IsKeyword(u, "PWL") && HasSuitePwlOptions(w, i))) {
        std::string name = u.substr(0, u.find('('));
        Note(card, true, "The " + name + " function of a source is not supported by ngspice: the source was simulated without it");
        w.erase(w.begin() + static_cast<std::ptrdiff_t>(i), w.end());
        changed = true;
      } else {
        ++i;
      }
    }
    return changed;
  }

  static bool HasSuitePwlOptions(const std::vector<std::string>& w, std::size_t from) {
    for (std::size_t i = from; i < w.size(); ++i) {
      std::string u = Upper(w[i]);
      for (const char* option : {"TD=", "TS=", "TPER=", "VOFF=", "VS="})
        if (u.compare(0, std::char_traits<char>::length(option), option) == 0) return true;
    }
    return false;
  }

  void RegisterDevice(char letter, const std::vector<std::string>& words) {
    std::size_t terminals = 0;
    std::vector<const char*> vectors;
    switch (letter) {
      case 'R': terminals = 2; vectors = {"i", "p"}; break;
      case 'D': terminals = 2; vectors = {"id", "p"}; break;
      case 'V': terminals = 2; vectors = {"p"}; break;
      case 'E': case 'H': terminals = 2; break;
      case 'Q': terminals = 3; vectors = {"ic", "ib", "ie", "p"}; break;
      case 'M': case 'J': terminals = 3; vectors = {"id", "ig", "is", "p"}; break;
      default: return;
    }
    // ngspice names device vectors "@name[...]": names it could not parse back are left out.
    std::string name = Lower(words[0]);
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return;
    if (words.size() < terminals + 1) return;
    BiasDevice device{letter, name, {}};
    for (std::size_t i = 1; i <= terminals; ++i) device.nodes.push_back(Lower(words[i]));
    out_.devices.push_back(device);
    for (const char* v : vectors) out_.addedVectors.push_back("@" + name + "[" + v + "]");
  }

  // Nothing is added to the user's circuit or analyses: an added .OP changes ngspice's transient
  // time steps. The bias point is computed by the bridge's commands after the user's analyses.
  void AddCards(std::size_t endLine) {
    out_.wantsBias = hasOp_ || (hasTran_ && !tranUic_) || hasAc_;
    if (!out_.wantsBias) out_.addedVectors.clear();
    out_.limitedSave = limitedSave_;
    if (!out_.fourier.empty() && !hasTran_) {
      Note(fourierCard_, true, "A .FOUR analysis needs a .TRAN analysis: it was not computed");
      out_.fourier.clear();
    }
    // The subcircuits that rewritten devices use stand at the top level, before the end.
    out_.lines.insert(out_.lines.begin() + static_cast<std::ptrdiff_t>(endLine), definitions_.begin(), definitions_.end());
    out_.commandsAt = endLine + definitions_.size();
    if (endLine == in_.size() || layout_.stop) out_.lines.push_back(".end");
  }

  const std::vector<std::string>& in_;
  const std::vector<std::string>& definitions_;  // the subcircuits the rewritten devices use
  const Layout& layout_;
  PreparedNetlist out_;
  bool limitedSave_ = false;
  bool multipleRuns_ = false;
  bool hasTran_ = false;
  bool tranUic_ = false;
  bool hasAc_ = false;
  bool hasOp_ = false;
  std::string acSweep_;
  Card fourierCard_{0, 0, ""};
};

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

PreparedNetlist PrepareNetlist(const std::vector<std::string>& netlist, bool psMode) {
  const Layout layout = ReadLayout(netlist);
  // The commands and what follows the end are no cards: the rewriting of the suite's devices never
  // reads them (it would take "unset" for a digital part).
  std::vector<std::string> circuit = netlist;
  for (std::size_t i = 1; i < circuit.size(); ++i)
    if (layout.commands[i] || i >= layout.end) circuit[i] = "*";
  DialectTranslation translated = TranslateDialect(circuit, 1, psMode);
  for (std::size_t i = 1; i < circuit.size() && i < translated.lines.size(); ++i)
    if (layout.commands[i] || i >= layout.end) translated.lines[i] = netlist[i];
  PreparedNetlist prepared = Preparer(translated, layout).Run();
  prepared.circuit = std::move(circuit);
  return prepared;
}

CommandLine NgspiceCommandLine(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  auto startsNoCase = [&](const char* prefix) {
    std::size_t n = std::strlen(prefix);
    return line.size() - i >= n && strncasecmp(line.c_str() + i, prefix, n) == 0;
  };
  if (startsNoCase(".control")) return CommandLine::kControlStart;
  if (startsNoCase(".endc")) return CommandLine::kControlEnd;
  if (startsNoCase("*#")) return CommandLine::kStarHash;
  if (startsNoCase(".title")) {
    // The title is the text after the card's first word and the blanks that follow it.
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (startsNoCase("*ng_script")) return CommandLine::kScriptTitle;
  }
  return CommandLine::kNone;
}

namespace {

// A name of a node or device as the command language takes it as it is.
bool PlainName(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("_.:+-#[]", c)) return false;
  return true;
}

}  // namespace

bool PlainNumber(const std::string& word) {
  // Digits with an optional sign, point and exponent, then letters of a scale or unit ("1k", "2.5MEG").
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < word.size() && (std::isdigit(static_cast<unsigned char>(word[i])) || word[i] == '.')) {
    digits += word[i] != '.';
    ++i;
  }
  if (digits == 0) return false;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E') && i + 1 < word.size() &&
      (std::isdigit(static_cast<unsigned char>(word[i + 1])) || word[i + 1] == '+' || word[i + 1] == '-')) {
    i += 2;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
  }
  while (i < word.size() && std::isalpha(static_cast<unsigned char>(word[i]))) ++i;
  return i == word.size();
}

bool PlainOutputWord(const std::string& word) {
  std::size_t open = word.find('(');
  if (open == std::string::npos) return PlainName(word);
  // V(a), V(a,b), VM(a), I(V1) and the like: a few letters, then one or two names in parentheses.
  if (open == 0 || open > 3 || word.back() != ')') return false;
  for (std::size_t i = 0; i < open; ++i)
    if (!std::isalpha(static_cast<unsigned char>(word[i]))) return false;
  std::string inside = word.substr(open + 1, word.size() - open - 2);
  std::size_t comma = inside.find(',');
  if (comma == std::string::npos) return PlainName(inside);
  return PlainName(inside.substr(0, comma)) && PlainName(inside.substr(comma + 1));
}

}  // namespace sim
