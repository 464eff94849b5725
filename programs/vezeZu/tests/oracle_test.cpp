// Netlists of ngspice's own kind run through the suite's simulator give what plain "ngspice -b"
// gives on the same file: the results of the .MEAS cards (names, numbers and ngspice's messages
// about the cards it refuses) and the .PRINT tables (points and values), read back from the listing
// and compared numerically with ngspice's own output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "programrun.h"

namespace {

namespace fs = std::filesystem;
using programrun::ReadFile;

std::string Trimmed(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  return text.substr(a, text.find_last_not_of(" \t\r") - a + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every number in the text after the first "=" ("trise = 1e-3 targ= 2e-3 trig= 1e-4").
std::vector<double> NumbersAfterEquals(const std::string& text) {
  std::vector<double> numbers;
  std::size_t at = text.find('=');
  while (at != std::string::npos && at < text.size()) {
    const char* start = text.c_str() + at + 1;
    char* end = nullptr;
    double v = std::strtod(start, &end);
    if (end != start) numbers.push_back(v);
    at = text.find('=', at + 1);
  }
  return numbers;
}

// The measurement results of ngspice's output: "name   =  value ..." lines.
std::map<std::string, std::vector<double>> Measurements(const std::vector<std::string>& lines) {
  std::map<std::string, std::vector<double>> results;
  for (const std::string& raw : lines) {
    std::string line = Trimmed(raw);
    std::size_t space = line.find_first_of(" \t");
    if (space == std::string::npos || line.find('=') == std::string::npos) continue;
    std::string rest = Trimmed(line.substr(space));
    if (rest.empty() || rest[0] != '=') continue;
    std::string name = line.substr(0, space);
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) continue;
    results[name] = NumbersAfterEquals(line);
  }
  return results;
}

// One table of numbers: the X value and the printed values of each row (a complex value as its
// real and imaginary parts).
struct Table {
  std::vector<std::vector<double>> rows;
};

// ngspice's .PRINT tables: rows "index<TAB>x<TAB>value..." (a complex value "re,<TAB>im"); an index
// of 0 begins a table, the page headings between rows are passed over.
std::vector<Table> NgspiceTables(const std::vector<std::string>& lines) {
  std::vector<Table> tables;
  for (const std::string& line : lines) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || line.find('\t') == std::string::npos) continue;
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');)
      if (!Trimmed(f).empty()) fields.push_back(Trimmed(f));
    if (fields.size() < 3) continue;
    std::vector<double> row;
    for (std::size_t i = 1; i < fields.size(); ++i) row.push_back(std::strtod(fields[i].c_str(), nullptr));
    if (fields[0] == "0") tables.emplace_back();
    if (!tables.empty()) tables.back().rows.push_back(row);
  }
  return tables;
}

// The listing's tables: under a " ****   ... ANALYSIS" heading, a blank line, the column names, a
// blank line and the rows up to the next blank line.
std::vector<Table> ListingTables(const std::vector<std::string>& lines) {
  std::vector<Table> tables;
  for (std::size_t i = 0; i + 4 < lines.size(); ++i) {
    if (lines[i].rfind(" ****   ", 0) != 0 || lines[i].find("TEMPERATURE =") == std::string::npos) continue;
    Table t;
    for (std::size_t r = i + 4; r < lines.size() && !Trimmed(lines[r]).empty(); ++r) {
      std::vector<double> row;
      std::istringstream in(lines[r]);
      for (double v; in >> v;) row.push_back(v);
      t.rows.push_back(row);
    }
    tables.push_back(t);
  }
  return tables;
}

bool Near(double a, double b, double relative) {
  return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b)) + 1e-30;
}

// The listing's tables are ngspice's (count of them given): the same points, the same values to
// the four digits the listing prints.
void ExpectSameTables(const std::vector<std::string>& plain, const std::vector<std::string>& listing,
                      std::size_t count) {
  std::string text;
  for (const std::string& l : listing) text += l + "\n";
  std::vector<Table> ours = ListingTables(listing), theirs = NgspiceTables(plain);
  ASSERT_EQ(theirs.size(), count);
  ASSERT_EQ(ours.size(), theirs.size()) << text;
  for (std::size_t t = 0; t < theirs.size(); ++t) {
    SCOPED_TRACE("table " + std::to_string(t));
    ASSERT_EQ(ours[t].rows.size(), theirs[t].rows.size());
    for (std::size_t r = 0; r < theirs[t].rows.size(); ++r) {
      ASSERT_EQ(ours[t].rows[r].size(), theirs[t].rows[r].size()) << "row " << r;
      for (std::size_t c = 0; c < theirs[t].rows[r].size(); ++c)
        EXPECT_TRUE(Near(ours[t].rows[r][c], theirs[t].rows[r][c], 6e-4))
            << "row " << r << " column " << c << ": " << ours[t].rows[r][c] << " against " << theirs[t].rows[r][c];
    }
  }
}

std::string FindNgspice() {
  const char* path = std::getenv("PATH");
  std::istringstream in(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(in, folder, ':');)
    if (!folder.empty() && ::access((folder + "/ngspice").c_str(), X_OK) == 0) return folder + "/ngspice";
  return std::string();
}

class OracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(bin, nullptr);
    ASSERT_NE(source, nullptr);
    bin_ = bin;
    fixtures_ = fs::path(source) / "simulator" / "tests" / "fixtures";
    dir_ = fs::temp_directory_path() / ("oracle-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* f : {"plain", "tmp", "config", "program"}) fs::create_directories(dir_ / f);
    ngspice_ = FindNgspice();
    ASSERT_FALSE(ngspice_.empty()) << "ngspice is not installed";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // What plain ngspice says on the deck, standard output and errors together; with startUp, it
  // reads the start-up file of the folder the deck is in (given here), and none of the user's; it
  // ends with the given status.
  std::vector<std::string> Plain(const std::string& deck, const char* startUp = nullptr, int status = 0) {
    fs::copy_file(fixtures_ / deck, dir_ / "plain" / deck, fs::copy_options::overwrite_existing);
    if (startUp) WriteText(dir_ / "plain" / ".spiceinit", startUp);
    std::vector<std::string> argv = {ngspice_, "-n", "-b", deck};
    if (startUp) argv.erase(argv.begin() + 1);
    pid_t pid = programrun::StartProcess(argv, {"HOME=" + (dir_ / "config").string()}, dir_ / "plain",
                                         dir_ / "plain.txt", dir_ / "plain.txt");
    EXPECT_EQ(programrun::Finish(pid, 120), status) << deck;
    return Lines(ReadFile(dir_ / "plain.txt"));
  }

  static void WriteText(const fs::path& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  // The listing the bridge writes for the deck; its exit status in status. With startUp, the deck's
  // folder holds that start-up file.
  std::vector<std::string> Bridge(const std::string& deck, int* status, const char* startUp = nullptr) {
    std::string base = deck.substr(0, deck.rfind('.'));
    fs::path work = dir_ / ("bridge-" + base);
    fs::create_directories(work);
    fs::copy_file(fixtures_ / deck, work / deck, fs::copy_options::overwrite_existing);
    if (startUp) WriteText(work / ".spiceinit", startUp);
    pid_t pid = programrun::StartProcess({bin_ + "/vezeZu", deck},
                                         {"ORVANTIS_PROGRAM_DIR=" + (dir_ / "program").string(),
                                          "ORVANTIS_CONFIG_DIR=" + (dir_ / "config").string(),
                                          "TMPDIR=" + (dir_ / "tmp").string(), "HOME=" + (dir_ / "config").string()},
                                         work, dir_ / "bridge.txt", dir_ / "bridge.txt");
    *status = programrun::Finish(pid, 120);
    std::vector<std::string> listing = Lines(ReadFile(work / (base + ".OUT")));
    // Nothing is left of the run but its results beside the netlist.
    for (const auto& entry : fs::directory_iterator(work)) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == deck || name == base + ".OUT" || name == base + ".SAV" || name == base + ".OPB" ||
                  (startUp && name == ".spiceinit"))
          << name;
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    return listing;
  }

  std::string bin_, ngspice_;
  fs::path fixtures_, dir_;
};

// The lines of ngspice's messages about the .MEAS cards it could not compute.
std::vector<std::string> MeasureMessages(const std::vector<std::string>& lines) {
  std::vector<std::string> said;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = Trimmed(lines[i]);
    if (line.rfind("Error: measure", 0) == 0 || line.rfind("Error: no such vector", 0) == 0 ||
        (line.rfind(".meas", 0) == 0 && line.find("failed!") != std::string::npos) ||
        (!lines[i].empty() && lines[i][0] == '\t' && i > 0 && Trimmed(lines[i - 1]).rfind("Error: measure", 0) == 0))
      said.push_back(line);
  }
  return said;
}

struct Deck {
  const char* file;
  int status;                // the bridge's exit status: 2 where ngspice refused a card
  std::size_t measurements;  // how many results ngspice gives
  std::size_t tables;        // how many .PRINT tables ngspice prints
  std::size_t refusals;      // how many lines ngspice says about the cards it refused
};

TEST_F(OracleTest, MeasurementsAndTablesAreNgspicesOwn) {
  const Deck decks[] = {
      {"meas-tran.cir", 2, 16, 5, 5},
      {"meas-ac.cir", 2, 5, 6, 2},
      {"meas-dc.cir", 0, 4, 3, 0},
      {"noise.cir", 0, 0, 1, 0},
      {"schmitt.cir", 0, 2, 1, 0},
      // Transistors without the device currents saved for the probe keep every waveform.
      {"nbjt-tran.cir", 0, 0, 1, 0},
      {"soi-tran.cir", 0, 0, 1, 0},
      // A nested sweep: one table of every value of both sources, with the columns ngspice works out.
      {"nested-dc.cir", 0, 0, 1, 0},
      // Device values (a MOSFET's, a diode's) at every point, alone and in an expression.
      {"device-print.cir", 0, 0, 2, 0},
      // The sweep as a column: among all the vectors in its place by name, where a card names it
      // after another, not again where it names it first.
      {"print-sweep.cir", 0, 0, 3, 0},
      {"print-dc-sweep.cir", 0, 0, 1, 0},
  };
  for (const Deck& d : decks) {
    SCOPED_TRACE(d.file);
    std::vector<std::string> plain = Plain(d.file);
    int status = -1;
    std::vector<std::string> listing = Bridge(d.file, &status);
    std::string text;
    for (const std::string& l : listing) text += l + "\n";
    EXPECT_EQ(status, d.status) << text;

    // The same results under the same names, with the same numbers.
    std::map<std::string, std::vector<double>> expected = Measurements(plain);
    std::size_t heading = 0;
    while (heading < listing.size() && listing[heading] != " ****   MEASUREMENT RESULTS") ++heading;
    if (d.measurements > 0) {
      ASSERT_LT(heading, listing.size()) << text;
    }
    std::map<std::string, std::vector<double>> got =
        Measurements(std::vector<std::string>(listing.begin() + static_cast<std::ptrdiff_t>(heading), listing.end()));
    EXPECT_EQ(expected.size(), d.measurements);
    for (const auto& [name, numbers] : expected) {
      ASSERT_EQ(got.count(name), 1u) << name << "\n" << text;
      ASSERT_EQ(got[name].size(), numbers.size()) << name;
      for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_DOUBLE_EQ(got[name][i], numbers[i]) << name;
    }
    EXPECT_EQ(got.size(), expected.size()) << text;

    // ngspice's own words about the cards it refused.
    std::vector<std::string> refusals = MeasureMessages(plain);
    EXPECT_EQ(refusals.size(), d.refusals);
    for (const std::string& r : refusals) EXPECT_NE(text.find(r), std::string::npos) << r << "\n" << text;

    ExpectSameTables(plain, listing, d.tables);
  }
}

// ngspice's example folders hold a start-up file with the compatibility mode their models need:
// the deck gives the table plain ngspice gives in that folder (and, without the file, none).
TEST_F(OracleTest, AFoldersStartUpSettingsAreNgspicesOwn) {
  const char* startUp = "* as ngspice's example folders have it\nset ngbehavior=psa\nset auto_bridge=2\n";
  std::vector<std::string> plain = Plain("logic-ps.cir", startUp);
  int status = -1;
  std::vector<std::string> listing = Bridge("logic-ps.cir", &status, startUp);
  std::string text;
  for (const std::string& l : listing) text += l + "\n";
  EXPECT_EQ(status, 0) << text;
  ExpectSameTables(plain, listing, 1);
  fs::remove(dir_ / "plain" / ".spiceinit");
  EXPECT_TRUE(NgspiceTables(Plain("logic-ps.cir", nullptr, 1)).empty());
}

}  // namespace
