// Turning a netlist of the suite's dialect into the copy that ngspice reads: the suite's own lines
// become comments and what ngspice lacks is taken out and noted. The circuit and its analyses
// stay as the user wrote them; what the bridge needs besides (tables, Fourier, bias) is asked of
// ngspice by the bridge's own commands after the run.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace sim {

// A note about one card of the netlist, written into the listing after the card's echo.
struct Notice {
  int line;  // 1-based last line of the card in the netlist; 0 for the whole netlist
  bool error;
  std::string text;
};

// A device of the top-level circuit whose bias the bias file reports.
struct BiasDevice {
  char letter;                     // upper-case device letter
  std::string name;                // as ngspice names it in its vectors, lower case
  std::vector<std::string> nodes;  // lower case, as many as the letter has terminals
};

// A .PRINT card: the table the listing gets for it, made from the waveform data.
struct PrintRequest {
  int line;                        // 1-based last line of the card
  std::string analysis;            // "TRAN", "DC", "AC" or "NOISE"
  // One column each, grouped as ngspice groups a .PRINT line: commas are blanks, and words joined
  // by an operator or an open parenthesis are one expression ("v(1) -v(2)"). Blanks as written.
  std::vector<std::string> items;
};

// A .MEAS (.MEASURE) card, which ngspice measures in the run: the analysis whose results it needs.
struct MeasureCard {
  int line;              // 1-based last line of the card
  std::string analysis;  // upper case as written: "TRAN", "AC", "DC", "NOISE", ...
};

struct PreparedNetlist {
  std::vector<std::string> lines;  // the copy for ngspice; line n is line n of the netlist
  std::vector<Notice> notices;
  std::string title;
  std::string dcSweepName;         // the first swept variable of the .DC card, upper case
  std::string dcSecondName;        // the second (nested) one, empty without
  std::vector<double> dcSecondValues;  // its values, in ngspice's order
  bool singlePrecision = false;    // .SAVE REAL4DATA
  std::vector<PrintRequest> prints;
  std::vector<MeasureCard> measurements;
  int printDigits = 4;             // .PRINT NUMDGT=
  double temperature = 27;         // the (first) .TEMP value
  std::vector<BiasDevice> devices;
  // The bias file comes from an operating point the bridge has ngspice compute after the user's
  // analyses, where they imply one (.OP, a transient without UIC, an AC sweep). The device
  // vectors ("@r1[i]") of the top level's devices are saved then, and in the user's analyses
  // beside what they save (saving changes none of ngspice's points or values).
  bool wantsBias = false;
  std::vector<std::string> addedVectors;
  bool limitedSave = false;          // a .SAVE card names the vectors to save
  std::vector<std::string> fourier;  // ngspice commands of the .FOUR cards, run on the transient
  std::size_t commandsAt = 0;        // the line before which the bridge's own commands go (the .END)
  // The netlist with its blocks of commands and what follows its end blanked out ("*"): its cards
  // as ngspice reads them, line n being line n of the netlist, for whatever else reads its cards.
  std::vector<std::string> circuit;
  // Settings of ngspice's start-up file that ngspice needs before it reads the netlist, "name=value"
  // or "name" each, checked, for its command line.
  std::vector<std::string> settings;
  // The threads of ngspice's device evaluation (num_threads of the start-up file), set by the
  // bridge's commands before the analyses run; -1 for ngspice's own default.
  int threads = -1;
  // ngspice would read the whole netlist as commands (its title begins "*ng_script"): it must not
  // be given to ngspice at all.
  bool script = false;
};

// With psMode ngspice reads the netlist in its compatibility mode for the other simulator's
// netlists, which translates what that mode covers itself (TranslateDialect).
PreparedNetlist PrepareNetlist(const std::vector<std::string>& netlist, bool psMode = false);

// ngspice reads at most this many bytes of a netlist's first line as its title: the rest of a
// longer line is read as a line of its own.
constexpr std::size_t kTitleBytes = 4000;

// What ngspice makes of a line of a netlist or of a file it includes, whatever the bridge thinks
// the line means: ngspice compares only the start of the line, without regard to case, so any word
// beginning ".control" opens a block of commands (closed by any word beginning ".endc", or by the
// end of the file), and a line beginning "*#" is a command. Any word beginning ".title" names the
// title line (the last one counts), and a title whose text begins "*ng_script" makes ngspice read
// every line of the file as a command.
enum class CommandLine { kNone, kControlStart, kControlEnd, kStarHash, kScriptTitle };
CommandLine NgspiceCommandLine(const std::string& line);

// True when a word of a netlist card can be handed to ngspice's command language as it is: a
// number, a node or device name, or V(..)/I(..) of such names.
bool PlainOutputWord(const std::string& word);
bool PlainNumber(const std::string& word);

// Splits text into lines, without their line ends (LF or CR LF).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace sim
