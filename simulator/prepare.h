// Turning a netlist of the suite's dialect into the copy that ngspice reads: the suite's own lines
// become comments, what ngspice lacks is taken out and noted, and the cards that make ngspice
// report the operating point of every device are added.
#pragma once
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
  std::string analysis;            // "TRAN", "DC" or "AC"
  std::vector<std::string> names;  // as written
};

// A .MEAS (.MEASURE) card: ngspice computes it on the waveform data after the run, as the
// command of its own language that the card spells.
struct Measurement {
  int line;              // 1-based last line of the card
  std::string analysis;  // "TRAN", "AC" or "DC"
  std::string command;   // "meas tran ..."; only words the command language takes as they are
};

struct PreparedNetlist {
  std::vector<std::string> lines;  // the copy for ngspice; line n is line n of the netlist
  std::vector<Notice> notices;
  std::string title;
  std::string dcSweepName;         // the first swept variable of the .DC card, upper case
  bool hasOperatingPoint = false;  // an operating point is computed (asked for, or added here)
  bool singlePrecision = false;    // .SAVE REAL4DATA
  std::vector<PrintRequest> prints;
  std::vector<Measurement> measurements;
  int printDigits = 4;             // .PRINT NUMDGT=
  double temperature = 27;         // the (first) .TEMP value
  std::vector<BiasDevice> devices;
  std::vector<std::string> addedVectors;  // the device vectors added here ("@r1[i]")
};

PreparedNetlist PrepareNetlist(const std::vector<std::string>& netlist);

// What ngspice makes of a line of a netlist or of a file it includes, whatever the bridge thinks
// the line means: ngspice compares only the start of the line, without regard to case, so any word
// beginning ".control" opens a block of commands (closed by any word beginning ".endc", or by the
// end of the file), and a line beginning "*#" is a command.
enum class CommandLine { kNone, kControlStart, kControlEnd, kStarHash };
CommandLine NgspiceCommandLine(const std::string& line);

// True when a word of a netlist card can be handed to ngspice's command language as it is: a
// number, a node or device name, or V(..)/I(..) of such names.
bool PlainOutputWord(const std::string& word);
bool PlainNumber(const std::string& word);

// Splits text into lines, without their line ends (LF or CR LF).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace sim
