// A selection copied in one editor process is pasted by a second one through the system
// clipboard: two DrelmoEdX processes on one X server (Xvfb), the first holding the copy while the
// second pastes it into a new document and saves it. The pasted page holds the source page's
// parts, wires, labels and subcircuit at the same places relative to each other.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "programrun.h"

namespace fs = std::filesystem;

namespace {

using programrun::Finish;
using programrun::ReadFile;
using programrun::WaitUntil;

// The editors, their standard error dropped.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& workDir) {
  return programrun::StartProcess(argv, env, workDir, {}, "/dev/null");
}

// The objects of a saved page as text: parts (reference, value and position), wires (both ends),
// labels (name and position) and subcircuits (name), every position relative to the first part.
std::vector<std::string> Objects(const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(file);
  std::string line, kind, name;
  const std::regex pos(R"(<POS value2=(-?\d+),(-?\d+)>)"), end(R"(<END value2=(-?\d+),(-?\d+)>)");
  // The origin: the first part's position (the labels come before the parts in the file).
  int ox = 0, oy = 0;
  std::smatch first;
  const size_t partAt = file.find("<PART>");
  const std::string afterPart = partAt != std::string::npos ? file.substr(partAt) : "";
  if (std::regex_search(afterPart, first, std::regex(R"(<POS value2=(-?\d+),(-?\d+)>)")))
    ox = std::stoi(first[1]), oy = std::stoi(first[2]);
  const std::regex text(R"re(<(?:REF|NAME) text="?([^">]*)"?>)re");
  std::string current;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::smatch m;
    if (line == "<PART>" || line == "<WIRE>" || line == "<LABEL>" || line == "<SUBCKT>") {
      kind = line.substr(1, line.size() - 2);
      current = kind;
    } else if (line == "</PART>" || line == "</WIRE>" || line == "</LABEL>" || line == "</SUBCKT>") {
      if (kind != "SUBCKT" || current.find(' ') != std::string::npos) out.push_back(current);
      kind.clear();
    } else if (!kind.empty() && std::regex_match(line, m, text)) {
      if (kind != "SUBCKT" || current == "SUBCKT") current += " " + m[1].str();
    } else if (!kind.empty() && kind != "SUBCKT" && (std::regex_match(line, m, pos) || std::regex_match(line, m, end))) {
      const int x = std::stoi(m[1]), y = std::stoi(m[2]);
      current += " @" + std::to_string(x - ox) + "," + std::to_string(y - oy);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ClipboardProcessTest, ASelectionCopiedInOneEditorIsPastedInAnother) {
  const char* bin = std::getenv("ORVANTIS_BIN_DIR");
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(bin, nullptr);
  ASSERT_NE(source, nullptr);
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps.sh installs it)";
  char folder[] = "/tmp/orv-clipXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const fs::path root = folder;
  for (const char* f : {"a/program", "a/config", "a/bus", "b/program", "b/config", "b/bus", "work"})
    fs::create_directories(root / f);
  for (const char* f : {"a/bus", "b/bus"}) fs::permissions(root / f, fs::perms::owner_all, fs::perm_options::replace);

  // An X server of our own, on a display no other test uses.
  pid_t server = -1;
  const std::string display = programrun::StartOwnXServer("/usr/bin/Xvfb", root, &server);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";

  auto environment = [&](const std::string& who) {
    return std::vector<std::string>{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                    "ORVANTIS_PROGRAM_DIR=" + (root / who / "program").string(),
                                    "ORVANTIS_CONFIG_DIR=" + (root / who / "config").string(),
                                    "ORVANTIS_BUS_DIR=" + (root / who / "bus").string(),
                                    "ORVANTIS_TEST_SCRIPT=" + (root / (who + ".script")).string(),
                                    "ORVANTIS_TEST_TRANSCRIPT=" + (root / (who + ".transcript")).string()};
  };
  const fs::path fixture = fs::path(source) / "schematic/editing/tests/fixtures/editops.qvc";
  const fs::path copied = root / "a.png", pasted = root / "work/pasted.qvc";
  // The first editor selects everything, copies it and stays open: the copy is its to give.
  std::ofstream(root / "a.script") << "idle\ncommand DRELMOED 225\ncommand DRELMOED 228\nidle\ngrab ONET_SHEET_CHILD "
                                   << copied.string() << "\n";
  const pid_t first = Spawn({(fs::path(bin) / "DrelmoEdX").string(), fixture.string()}, environment("a"), root / "work");
  const bool copiedInTime = WaitUntil([&] { return fs::exists(copied); }, 60);
  // The second pastes the clipboard into its new document and saves it.
  std::ofstream(root / "b.script") << "answer file " << pasted.string() << "\nidle\ncommand DRELMOED 244\nidle\n"
                                   << "click ONET_SHEET_CHILD 400 300\nidle\ncommand DRELMOED 104\nidle\nclose DRELMOED\n";
  int second = -1;
  if (copiedInTime)
    second = Finish(Spawn({(fs::path(bin) / "DrelmoEdX").string()}, environment("b"), root / "work"), 60);
  kill(first, SIGKILL);
  Finish(first, 10);
  kill(server, SIGTERM);
  Finish(server, 10);

  ASSERT_TRUE(copiedInTime) << ReadFile(root / "a.transcript");
  EXPECT_EQ(second, 0) << ReadFile(root / "b.transcript");
  const std::string transcript = ReadFile(root / "b.transcript");
  EXPECT_EQ(transcript.find("Cannot retrieve"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("script|"), std::string::npos) << transcript;
  const std::vector<std::string> expected = Objects(ReadFile(fixture));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Objects(ReadFile(pasted)), expected);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
