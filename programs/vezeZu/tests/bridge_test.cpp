// The suite's simulator run as a whole on real ngspice: what it leaves beside the netlist, read by
// the suite's own readers, what it tells the suite's programs, and how it ends on bad input.
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "data/tests/test_support.h"
#include "core/strings.h"
#include "parts/imports/touchstone.h"
#include "parts/modelcipher.h"
#include "platform/process.h"
#include "programrun.h"

namespace {

using programrun::ReadFile;
using programrun::WaitForText;
using programrun::WriteFile;

// The RC low-pass of the suite's netlists: title, revision and system lines, the circuit, the
// setup block with the suite's own cards and an autoplot directive. A divider gives the operating
// point something to show.
const char kRcNetlist[] =
    "RC step response\n"
    "* low-pass, tau = 1 ms\n"
    "\n"
    "#REVISION: rev A\n"
    "*#SYSINFO: Linux  x86_64\n"
    "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\n"
    "R1 IN OUT 1k\n"
    "C1 OUT 0 1u\n"
    "V2 A 0 DC 2\n"
    "R2 A B 1k\n"
    "R3 B 0 1k\n"
    "\n"
    "* Orvantis Schematic 10.24a  Simulation Setup Commands\n"
    ".TRAN 1E-05 0.005 0 1E-05\n"
    ".SAVE NOSUBCKT\n"
    "\n"
    ".OPTION SAVEOPB\n"
    "#AUTOPLOT TRAN V(OUT) V(IN)\n"
    "#CALC VSUM=V(OUT)+V(IN)\n"
    ".WATCH TRAN V(OUT)\n"
    "\n"
    ".END\n";

struct Exit {
  bool ended;
  int status;
};

class BridgeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    bin_ = bin;
    for (const char* f : {"program", "config", "bus", "my dir"}) fs::create_directories(dir / f);
    fs::permissions(dir / "bus", fs::perms::owner_all, fs::perm_options::replace);
    work_ = dir / "my dir";
  }
  void TearDown() override {
    if (listener_ > 0) {
      ::kill(listener_, SIGTERM);
      ::waitpid(listener_, nullptr, 0);
    }
    StoreTest::TearDown();
  }

  // The simulator's run folders go into the test's own folder "tmp", where the test can see
  // whether any is left.
  void UsePrivateTmp() {
    fs::create_directories(dir / "tmp");
    extraEnv_.push_back("TMPDIR=" + (dir / "tmp").string());
  }

  void Settings(const std::string& lines) { WriteFile(dir / "program" / "ORVANTIS.INI", "[Orvantis]\n" + lines); }

  pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& out,
              const fs::path& err) {
    std::vector<std::string> env = {"ORVANTIS_PROGRAM_DIR=" + (dir / "program").string(),
                                    "ORVANTIS_CONFIG_DIR=" + (dir / "config").string(),
                                    "ORVANTIS_BUS_DIR=" + (dir / "bus").string()};
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return programrun::StartProcess(argv, env, work_, out, err);
  }

  // Waits at most the given time; a child still running then is killed and reported as not ended.
  static Exit Wait(pid_t pid, int seconds) {
    int status = 0;
    if (programrun::WaitForEnd(pid, seconds, &status)) return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return {false, -1};
  }

  void Listen(const char* count = "1", const char* timeout = "120") {
    fs::remove(dir / "listener.txt");  // a "ready" left by an earlier listener must not count
    fs::remove(dir / "heard.txt");
    listener_ = Spawn(bin_ + "/orvbus", {"listen", "QVM_SIMULATIONDONE", "--count", count, "--timeout", timeout},
                      dir / "heard.txt", dir / "listener.txt");
    ASSERT_TRUE(WaitForText(dir / "listener.txt", "ready", 20)) << ReadFile(dir / "listener.txt");
  }

  // What the listener heard once the simulator ended.
  std::string Heard() {
    Exit e = Wait(listener_, 20);
    listener_ = 0;
    return e.ended ? ReadFile(dir / "heard.txt") : std::string("(listener still waiting)");
  }

  Exit Simulate(const fs::path& netlist, int seconds = 120) {
    pid_t pid = Spawn(bin_ + "/vezeZu", {netlist.string(), "-QVS"}, dir / "out.txt", dir / "err.txt");
    return Wait(pid, seconds);
  }

  // The measurement name that plain "ngspice -b" gives on the deck, written by hand into the test's
  // folder under the given name; NaN (and a failure) when it gives none.
  double ByHand(const std::string& file, const std::string& deck, const std::string& name) {
    fs::path hand = dir / file;
    WriteFile(hand, deck);
    std::string command = "ngspice -b '" + hand.string() + "' > '" + hand.string() + ".txt' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string said = ReadFile(hand.string() + ".txt");
    std::size_t found = said.find("\n" + name + " ");
    EXPECT_NE(found, std::string::npos) << said;
    return found == std::string::npos ? std::nan("") : std::atof(said.c_str() + said.find('=', found) + 1);
  }

  // The netlist simulated by a stand-in ngspice that only waits, and the bridge stopped with
  // SIGTERM once it has started it.
  Exit CancelledWhileNgspiceRuns(const fs::path& netlist) {
    WriteFile(dir / "fake-ngspice", "#!/bin/sh\necho started > \"$(dirname \"$0\")/fake-started\"\nsleep 30\n", true);
    // The fake starts programs and writes beside itself, which a confined ngspice may not.
    Settings("NgspiceCommand=" + (dir / "fake-ngspice").string() + "\nNgspiceUnconfined=1\n");
    pid_t pid = Spawn(bin_ + "/vezeZu", {netlist.string(), "-QVS"}, dir / "out.txt", dir / "err.txt");
    if (!WaitForText(dir / "fake-started", "started", 20)) ADD_FAILURE() << "the stand-in ngspice never started";
    ::kill(pid, SIGTERM);
    return Wait(pid, 20);
  }

  // The netlist text written as NAME.CIR into the user's folder and simulated: how the run ended
  // and its listing NAME.OUT.
  struct Job {
    Exit exit;
    std::string listing;
  };
  Job RunJob(const std::string& name, const std::string& text) {
    WriteFile(work_ / (name + ".CIR"), text);
    Job job{Simulate(work_ / (name + ".CIR")), std::string()};
    job.listing = ReadFile(work_ / (name + ".OUT"));
    return job;
  }

  // The listing opened as the viewer opens it: its data file comes with it.
  int OpenListing(const fs::path& listing) {
    boxes.answers = {"IDNO", "IDNO", "IDNO"};
    return OpenDataFile(nullptr, listing.c_str(), -1, 0);
  }

  // Runs the simulator on the netlist text written into the work folder under name (".CIR") and
  // gives its listing, having checked the status it ended with and that no run folder is left.
  std::string SimulatedListing(const std::string& name, const std::string& text, int status) {
    WriteFile(work_ / (name + ".CIR"), text);
    Exit e = Simulate(work_ / (name + ".CIR"));
    std::string listing = ReadFile(work_ / (name + ".OUT"));
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.status, status) << listing;
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    return listing;
  }

  std::string bin_;
  fs::path work_;
  pid_t listener_ = 0;
  std::vector<std::string> extraEnv_;
};

std::int32_t Int32At(const std::string& bytes, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

float FloatAt(const std::string& bytes, std::size_t at) {
  float v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

std::string FieldAt(const std::string& bytes, std::size_t at) {
  std::string name = bytes.substr(at, 64);
  return name.substr(0, name.find_last_not_of(" \0", std::string::npos, 2) + 1);
}

TEST_F(BridgeTest, RcTransientMatchesTheAnalyticCurveAndIsAnnounced) {
  fs::path netlist = work_ / "rc \"it's\".CIR";
  WriteFile(netlist, kRcNetlist);
  Listen();
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 0) << ReadFile(work_ / "rc \"it's\".OUT");
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE 1 0\n");
  for (const char* scratch : {".PRE", ".T$1", ".T$2"}) EXPECT_FALSE(fs::exists(work_ / (std::string("rc \"it's\"") + scratch)));

  fs::path listing = work_ / "rc \"it's\".OUT";
  ASSERT_GT(OpenListing(listing), 0) << boxes.All();
  EXPECT_EQ(gListingInfo.simulatorKind, 1);
  EXPECT_EQ(gListingInfo.errorCount, 0) << ReadFile(listing);
  EXPECT_STREQ(gListingInfo.titleLine, "RC step response");
  EXPECT_STREQ(gListingInfo.revisionText, "rev A");
  EXPECT_STREQ(gListingInfo.versionText, "Orvantis v10.24a");
  bool autoplot = false, calc = false;
  for (int k = 0; k < HandedDirectiveCount(); ++k) {
    std::string upper = GetHandedDirective(k)->upperLine;
    autoplot = autoplot || upper == "#AUTOPLOT TRAN V(OUT) V(IN)";
    calc = calc || upper == "#CALC VSUM=V(OUT)+V(IN)";
  }
  EXPECT_TRUE(autoplot && calc) << HandedDirectiveCount();

  DataVector* out = FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  ASSERT_NE(out, nullptr) << boxes.All();
  ASSERT_NE(out->xVector, nullptr);
  std::vector<double> t = Values(out->xVector), v = Values(out);
  ASSERT_EQ(t.size(), v.size());
  ASSERT_GT(t.size(), 400u);
  EXPECT_NEAR(t.back(), 0.005, 1e-9);
  double worst = 0;
  for (std::size_t i = 0; i < t.size(); ++i) worst = std::max(worst, std::fabs(v[i] - (1 - std::exp(-t[i] / 1e-3))));
  EXPECT_LT(worst, 0.01);  // 1% of the 1 V step
  EXPECT_NE(FindDataVector("I(R1)", 0, ANALYSIS_TRANSIENT, -1, -1, 0), nullptr);

  // The bias file, read by its layout: the divider's node at 1 V and R2 carrying 1 mA.
  std::string opb = ReadFile(work_ / "rc \"it's\".OPB");
  ASSERT_GE(opb.size(), 136u);
  EXPECT_EQ(Int32At(opb, 0), 300);
  EXPECT_EQ(Int32At(opb, 116), 64);
  std::int32_t nodes = Int32At(opb, 120), devices = Int32At(opb, 124), transistors = Int32At(opb, 128),
               powers = Int32At(opb, 132);
  ASSERT_EQ(opb.size(), 136u + 68u * nodes + 76u * devices + 88u * transistors + 72u * powers);
  bool nodeB = false, r2 = false, p2 = false;
  for (int i = 0; i < nodes; ++i)
    if (FieldAt(opb, 136 + 68 * i) == "B") nodeB = std::fabs(FloatAt(opb, 136 + 68 * i + 64) - 1.0f) < 1e-4;
  std::size_t at = 136 + 68 * nodes;
  for (int i = 0; i < devices; ++i, at += 76)
    if (FieldAt(opb, at) == "R2")
      r2 = std::fabs(FloatAt(opb, at + 64) - 1e-3f) < 1e-7 && std::fabs(FloatAt(opb, at + 72) - 1.0f) < 1e-4;
  at += 88 * transistors;
  for (int i = 0; i < powers; ++i, at += 72)
    if (FieldAt(opb, at) == "R2") p2 = std::fabs(FloatAt(opb, at + 64) - 1e-3f) < 1e-7;
  EXPECT_TRUE(nodeB && r2 && p2) << nodes << " nodes, " << devices << " devices, " << powers << " powers";
}

// A netlist path and the settings the suite starts its simulator with: the default engine's
// program name is found in the program folder.
TEST_F(BridgeTest, TheDefaultEngineFindsTheBridgeInTheProgramFolder) {
  fs::path netlist = work_ / "rc.CIR";
  WriteFile(netlist, kRcNetlist);
  Listen();
  ::setenv("ORVANTIS_PROGRAM_DIR", bin_.c_str(), 1);
  ::setenv("ORVANTIS_BUS_DIR", (dir / "bus").c_str(), 1);
  std::string command = "vezeZu.exe \"" + netlist.string() + "\" -QVS";
  UINT started = WinExec(command.c_str(), 1);
  ::unsetenv("ORVANTIS_PROGRAM_DIR");
  ::unsetenv("ORVANTIS_BUS_DIR");
  ASSERT_GE(started, 32u);
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE 1 0\n");
  EXPECT_TRUE(fs::exists(work_ / "rc.SAV"));
}

// A model library in the suite's encrypted format, which ngspice cannot read: the bridge hands it
// a private clear copy for the run and removes it afterwards. A model line longer than a record of
// the format (255 characters) reaches ngspice whole.
TEST_F(BridgeTest, EncryptedModelsAreReadThroughAPrivateCopyThatGoes) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::copy_file(fs::path(source) / "data" / "HLYPDXIH.SGE", dir / "program" / "HLYPDXIH.SGE");
  const std::string model =
      ".MODEL Q2N2222A NPN (IS=14.34F XTI=3 EG=1.11 VAF=74.03 BF=255.9 NE=1.307 ISE=14.34F IKF=.2847 XTB=1.5 "
      "BR=6.092 NC=2 ISC=0 IKR=0 RC=1 CJC=7.306P MJC=.3416 VJC=.75 FC=.5 CJE=22.01P MJE=.377 VJE=.75 TR=46.91N "
      "TF=411.1P ITF=.6 VTF=1.7 XTF=3 RB=10 RBM=10 IRB=1 RE=.1 KF=0 AF=1 NF=1 NR=1 ISS=0 NS=1 QCO=0 RCO=0 VO=10 "
      "GAMMA=1E-11 TNOM=27 MJS=0 VJS=.75 CJS=0 XCJC=1 PTF=0 TRB1=0 TRB2=0 TRE1=0 TRE2=0 TRC1=0 TRC2=0)";
  ASSERT_EQ(model.size(), 406u);
  WriteFile(work_ / "load.lib", "* a load\n.SUBCKT LOAD 1 2\nR1 1 2 2k\n.ENDS\n" + model + "\n");
  ASSERT_EQ(InitModelCipher((dir / "program").string().append("/").c_str(), -1), 0);
  ASSERT_EQ(EncryptModelFile(0, (work_ / "load.lib").c_str(), (work_ / "load.qv.lib").c_str()), 1);
  fs::remove(work_ / "load.lib");
  UsePrivateTmp();
  fs::path netlist = work_ / "divider.CIR";
  WriteFile(netlist, "divider\nV1 A 0 DC 2\nR2 A B 2k\nX1 B 0 LOAD\n.LIB \"load.qv.lib\"\n.OP\n.END\n");
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "divider.OUT");
  EXPECT_EQ(e.status, 1) << listing;  // an operating point only: nothing to plot
  EXPECT_NE(listing.find("V(B)                               1.000000E+00"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("*ERROR*"), std::string::npos) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the clear copy is gone";
  // Without the key file the listing says why.
  fs::remove(dir / "program" / "HLYPDXIH.SGE");
  Simulate(netlist);
  EXPECT_NE(ReadFile(work_ / "divider.OUT").find("cannot be read: the key file is missing or damaged (code 101)"),
            std::string::npos);
}

struct BadCase {
  const char* what;
  const char* netlist;       // nullptr: no netlist file at all
  const char* settings;      // ORVANTIS.INI lines
  const char* fakeNgspice;   // a script put in place of ngspice, or nullptr
  const char* path;          // PATH for the simulator, or nullptr for the test's own
  int status;
  const char* listingText;   // what the listing must say
};

TEST_F(BridgeTest, ModelDatabaseEntriesAreReadFromTheProgramFolder) {
  for (const auto& entry : fs::directory_iterator(std::getenv("ORVANTIS_BIN_DIR"))) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".KRX" || ext == ".KRB" || ext == ".MXM" || ext == ".MXA") fs::copy_file(entry.path(), dir / "program" / entry.path().filename());
  }
  UsePrivateTmp();
  fs::path netlist = work_ / "dbdiode.CIR";
  WriteFile(netlist, "database diode\nV1 IN 0 DC 5\nR1 IN A 1k\nD1 A 0 KD1001\n.INC/KRB DIODESSW KD1001\n"
                     ".INC/KRB DIODESSW NOSUCH\n.OP\n.END\n");
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  const std::string listing = ReadFile(work_ / "dbdiode.OUT");
  // The entry that names no model is reported; the diode takes its model from the database.
  EXPECT_NE(listing.find("*ERROR*: The model database entry DIODESSW NOSUCH cannot be included (no such model)"),
            std::string::npos) << listing;
  const size_t at = listing.find("V(A) ");
  ASSERT_NE(at, std::string::npos) << listing;
  const double va = std::atof(listing.c_str() + listing.find_first_not_of(' ', at + 4));
  EXPECT_GT(va, 0.4) << listing;
  EXPECT_LT(va, 0.9) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the model file is gone";
}

TEST_F(BridgeTest, BadInputEndsWithAClearListingLineAndNoStaleResults) {
  const char* circuit = "bad\nV1 1 0 DC 1\nR1 1 0 1k\n.TRAN 1u 10u\n.END\n";
  const BadCase cases[] = {
      {"voltage source loop", "loop\nV1 A 0 DC 1\nV2 A 0 DC 2\nR1 A 0 1k\n.OP\n.TRAN 1u 1m\n.END\n", "", nullptr,
       nullptr, 2, "0*ERROR*: "},
      {"netlist ngspice rejects", "rejected\nV1 1 0 DC 1\nR1 1 0 1k\nQ1 1 1 0 NOSUCHMODEL\n.TRAN 1u 10u\n.END\n", "", nullptr, nullptr, 2,
       "0*ERROR*: "},
      {"setting names a missing program", circuit, "NgspiceCommand=/nonexistent/ngspice\n", nullptr, nullptr, 4,
       "0*ERROR*: The simulator program \"/nonexistent/ngspice\" was not found"},
      {"ngspice not on PATH", circuit, "", nullptr, "/nonexistent", 4, "0*ERROR*: The simulator program \"ngspice\" was not found"},
      {"ngspice runs past the limit", circuit, "NgspiceTimeLimit=1\n", "#!/bin/sh\nsleep 30\n", nullptr, 5,
       "0*ERROR*: ngspice was stopped at the time limit of 1 seconds"},
      {"ngspice writes garbage and fails", circuit, "", "#!/bin/sh\necho 'Error: out of luck'\nexit 3\n", nullptr, 2,
       "0*ERROR*: ngspice ended with exit status 3"},
      {"no netlist file", nullptr, "", nullptr, nullptr, 3, "0*ERROR*: Cannot read the netlist file"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path netlist = work_ / "bad \"q\" case.CIR";
    fs::remove(netlist);
    if (c.netlist) WriteFile(netlist, c.netlist);
    // Results of an earlier run lie beside it: none of them may survive as this run's.
    for (const char* old : {".OUT", ".SAV", ".OPB"}) WriteFile(work_ / (std::string("bad \"q\" case") + old), "stale");
    std::string settings = c.settings;
    extraEnv_.clear();
    if (c.fakeNgspice) {
      WriteFile(dir / "fake-ngspice", c.fakeNgspice, true);
      // The fakes are scripts that start programs (sleep), which a confined ngspice may not.
      settings += "NgspiceCommand=" + (dir / "fake-ngspice").string() + "\nNgspiceUnconfined=1\n";
    }
    if (c.path) extraEnv_.push_back(std::string("PATH=") + c.path);
    Settings(settings);
    Listen();
    auto begin = std::chrono::steady_clock::now();
    Exit e = Simulate(netlist, 60);
    ASSERT_TRUE(e.ended);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    EXPECT_EQ(e.status, c.status) << ReadFile(dir / "err.txt");
    EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE -1 0\n");
    std::string listing = ReadFile(work_ / "bad \"q\" case.OUT");
    EXPECT_NE(listing.find(c.listingText), std::string::npos) << listing;
    EXPECT_FALSE(fs::exists(work_ / "bad \"q\" case.SAV"));
    EXPECT_FALSE(fs::exists(work_ / "bad \"q\" case.OPB"));
    // The suite's listing reader counts the error lines.
    boxes.answers = {"IDNO"};
    EXPECT_EQ(ReadRozadAisting((work_ / "bad \"q\" case.OUT").c_str()), 0);
    EXPECT_GE(gListingInfo.errorCount, 1);
  }
}

TEST_F(BridgeTest, ACancelStopsNgspiceAndKeepsNothing) {
  fs::path netlist = work_ / "slow.CIR";
  WriteFile(netlist, "slow\nV1 1 0 DC 1\nR1 1 0 1k\n.TRAN 1u 10u\n.END\n");
  Listen();
  Exit e = CancelledWhileNgspiceRuns(netlist);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 6);
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE -1 0\n");
  EXPECT_NE(ReadFile(work_ / "slow.OUT").find("0*ERROR*: The simulation was cancelled"), std::string::npos);
  EXPECT_FALSE(fs::exists(work_ / "slow.SAV"));
}

// F9 pressed twice: the second run waits for the first instead of removing what it writes.
TEST_F(BridgeTest, TwoRunsOfOneNetlistTakeTurns) {
  fs::path netlist = work_ / "twice.CIR";
  WriteFile(netlist, "twice\nV1 1 0 DC 1\nR1 1 0 1k\n.OP\n.END\n");
  // The stand-in notes the run of the analyses (the one that streams a raw file); the bias point's
  // run beside it ends at once.
  WriteFile(dir / "fake-ngspice",
            "#!/bin/sh\nd=\"$(dirname \"$0\")\"\ncase \"$*\" in *' -r '*) echo start >> \"$d/order\"; sleep 1; "
            "echo end >> \"$d/order\";; esac\n",
            true);
  // The fake starts programs and writes beside itself, which a confined ngspice may not.
  Settings("NgspiceCommand=" + (dir / "fake-ngspice").string() + "\nNgspiceUnconfined=1\n");
  Listen("2");
  pid_t first = Spawn(bin_ + "/vezeZu", {netlist.string()}, dir / "out1.txt", dir / "err1.txt");
  pid_t second = Spawn(bin_ + "/vezeZu", {netlist.string(), "-batch", "-run:2"}, dir / "out2.txt", dir / "err2.txt");
  Exit a = Wait(first, 30), b = Wait(second, 30);
  ASSERT_TRUE(a.ended && b.ended);
  EXPECT_EQ(ReadFile(dir / "order"), "start\nend\nstart\nend\n");
  EXPECT_EQ(a.status, 2);  // the fake leaves no data: that is an error
  EXPECT_EQ(b.status, 2);
  std::string listing = ReadFile(work_ / "twice.OUT");
  EXPECT_NE(listing.find("0*ERROR*: ngspice wrote no waveform data"), std::string::npos);
  // Only the run the suite started (here one of a multiple run) is announced; the one by hand is not.
  // The listener hears that announcement in its own time; once it has, a stray one has had as long.
  EXPECT_TRUE(WaitForText(dir / "heard.txt", "QVM_SIMULATIONDONE -1 0\n", 20)) << ReadFile(dir / "heard.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // time for a stray message to arrive
  ::kill(listener_, SIGTERM);
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE -1 0\n");
}

// The operating point of the bias file is a run of its own beside the user's analyses: when it
// takes too long, ngspice is stopped there and the results stay, with the reason in the listing.
TEST_F(BridgeTest, ASlowBiasPointNeverCostsTheResults) {
  fs::path netlist = work_ / "slowbias.CIR";
  const char deck[] = "slow bias\nV1 1 0 PULSE(0 1 0 1u 1u)\nR1 1 2 1k\nC1 2 0 1n\n.TRAN 1u 5u\n.END\n";
  WriteFile(netlist, deck);
  // The results a real ngspice writes for the transient, handed over by a stand-in whose bias
  // point's run hangs, as a numerical device that fails every stepping does.
  WriteFile(dir / "deck.cir", deck);
  std::string make = "cd '" + dir.string() + "' && ngspice -n -b -r tran.raw deck.cir > deck.txt 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << ReadFile(dir / "deck.txt");
  WriteFile(dir / "fake-ngspice",
            "#!/bin/sh\nwhile [ $# -gt 1 ]; do case \"$1\" in -o) log=\"$2\";; -r) raw=\"$2\";; esac; shift; done\n"
            "if [ -n \"$raw\" ]; then cp \"$(dirname \"$0\")/tran.raw\" \"$raw\"; printf 'Circuit: slow bias\\n' > \"$log\"; "
            "exit 0; fi\nprintf 'Circuit: slow bias\\nvezeZu-bias\\n' > \"$log\"\nsleep 60\n",
            true);
  // The fake starts programs and writes beside itself, which a confined ngspice may not. The run's
  // limit comes before the bias point's own.
  Settings("NgspiceCommand=" + (dir / "fake-ngspice").string() + "\nNgspiceUnconfined=1\nNgspiceTimeLimit=3\n");
  Exit e = Simulate(netlist, 30);
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "slowbias.OUT");
  EXPECT_EQ(e.status, 0) << listing;
  EXPECT_NE(listing.find("0WARNING: ngspice was stopped in the operating point for the bias file after"), std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("time limit"), std::string::npos) << listing;
  EXPECT_FALSE(fs::exists(work_ / "slowbias.OPB"));
  ASSERT_EQ(ReadProbeFile((work_ / "slowbias.SAV").c_str()), 1) << boxes.All();
  DataVector* v = FindDataVector("V(2)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(LoadProbeVector(v, nullptr), 1);
  EXPECT_GT(Values(v).size(), 5u);
}

// ngspice's data file of a long run is read and converted a piece at a time: a raw file of 256 MB
// becomes the data file with every point while the bridge takes no more memory than for a file of
// one point (it held the file and its values whole before, twice the file's size).
TEST_F(BridgeTest, ALargeDataFileIsConvertedInBoundedMemory) {
  fs::path netlist = work_ / "big.CIR";
  WriteFile(netlist, "big\nV1 1 0 DC 1\nR1 1 2 1k\nR2 2 0 1k\n.TRAN 1u 1m UIC\n.END\n");
  // The fake starts programs (head), which a confined ngspice may not.
  Settings("NgspiceCommand=" + (dir / "fake-ngspice").string() + "\nNgspiceUnconfined=1\n");
  // The bridge's peak memory in megabytes on a stand-in ngspice that writes what ngspice writes for
  // a transient of the given points (a header and the values), and its exit status.
  auto peak = [&](long long points, int* exit) {
    WriteFile(dir / "fake-ngspice",
              "#!/bin/sh\nwhile [ $# -gt 1 ]; do [ \"$1\" = -o ] && log=\"$2\"; [ \"$1\" = -r ] && raw=\"$2\"; shift; done\n"
              "{ printf 'Title: big\\nDate: Fri Dec 18 12:00:00  2026\\nPlotname: Transient Analysis\\nFlags: real\\n"
              "No. Variables: 4\\nNo. Points: " + std::to_string(points) +
                  "\\nVariables:\\n\\t0\\ttime\\ttime\\n\\t1\\tv(1)\\tvoltage\\n\\t2\\tv(2)\\tvoltage\\n"
                  "\\t3\\ti(v1)\\tcurrent\\nBinary:\\n'; head -c " + std::to_string(points * 32) +
                  " /dev/zero; } > \"$raw\"\n"
                  "printf 'Circuit: big\\nNo. of Data Columns : 4\\n' > \"$log\"\n",
              true);
    pid_t pid = Spawn(bin_ + "/vezeZu", {netlist.string(), "-QVS"}, dir / "out.txt", dir / "err.txt");
    int status = 0;
    struct rusage usage {};
    pid_t ended = 0;
    for (int i = 0; i < 3000 && ended == 0; ++i) {
      ended = ::wait4(pid, &status, WNOHANG, &usage);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ended == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    *exit = ended != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage.ru_maxrss / 1024;
  };
  int exit = -1;
  const long small = peak(1, &exit);
  EXPECT_EQ(exit, 0) << ReadFile(work_ / "big.OUT");
  const long long points = (256LL << 20) / 32;  // four doubles a point
  const long large = peak(points, &exit);
  std::string listing = ReadFile(work_ / "big.OUT");
  EXPECT_EQ(exit, 0) << listing;
  EXPECT_LT(large, small + 32) << "the bridge took " << large << " MB, " << small << " MB for a file of one point";
  // The heading, the block's heading with its four names, and each point's tag and values.
  ASSERT_EQ(fs::file_size(work_ / "big.SAV"), static_cast<std::uintmax_t>(312 + 56 + 4 * 64 + points * 36)) << listing;
  std::ifstream sav(work_ / "big.SAV", std::ios::binary);
  std::string head(312 + 56 + 4 * 64 + 4, '\0');
  sav.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head.substr(312, 8), "NEWDATA ");
  EXPECT_EQ(Int32At(head, 312 + 40), 2);  // a transient
  EXPECT_EQ(Int32At(head, 312 + 44), 3);
  EXPECT_EQ(head.substr(312 + 56, 4), "TIME");
  EXPECT_EQ(head.substr(head.size() - 4), std::string("X\0\0\0", 4));
  fs::remove(work_ / "big.SAV");
}

// What ngspice lacks is said in the listing, next to the card; the suite's own lines pass quietly;
// ngspice's warnings (a floating node it works around) are counted as warnings.
TEST_F(BridgeTest, UnsupportedCardsAreReportedBesideTheirEcho) {
  fs::path netlist = work_ / "steps.CIR";
  WriteFile(netlist,
            "stepped\nV1 IN 0 DC 1 RAMP 1m\nR1 IN OUT 1k\nC1 OUT 0 1u\nC2 OUT X 1u\n.TRAN 1E-05 0.001\n"
            ".FRA V1 TABLE\n+ 1k,x\n+ V(OUT)\n.PROBE V(OUT)\n.END\n");
  Listen();
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 2);
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE 1 0\n");  // the transient itself ran
  std::string listing = ReadFile(work_ / "steps.OUT");
  for (const char* said : {" + V(OUT)\n0*ERROR*: The table entry 1k,x of the .FRA card is not a frequency above 0 with an amplitude above 0: "
                           "the card was not carried out",
                           "0*ERROR*: The RAMP option of a source is not supported by ngspice",
                           "0WARNING: "})
    EXPECT_NE(listing.find(said), std::string::npos) << said << "\n" << listing;
  ASSERT_GT(OpenListing(work_ / "steps.OUT"), 0);
  EXPECT_EQ(gListingInfo.errorCount, 2);
  EXPECT_GE(gListingInfo.warningCount, 1);
  EXPECT_NE(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 0), nullptr);
}

// A two-port block as the Touchstone import writes it (port resistors and a frequency table for
// each S-parameter) simulates in ngspice: between 50-ohm ports the output is S21 over two, at the
// table's points and interpolated between them, and a port's common-mode voltage (its reference
// node driven against ground) changes nothing between the port's own two pins.
TEST_F(BridgeTest, AnImportedSParameterBlockFollowsItsTableInAc) {
  WriteFile(work_ / "line.s2p", "# MHz S MA R 50\n1 0 0 0.9 -30 0.9 -30 0 0\n4 0 0 0.6 -120 0.6 -120 0 0\n");
  CopyText(gTouchstoneImport.path, (work_ / "line.s2p").c_str(), sizeof gTouchstoneImport.path);
  ASSERT_EQ(LoadTouchstoneForImport(), 2);
  std::string block;
  {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteTwoPortSubcircuit(f, "LINE"), 1);
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) block += static_cast<char>(c);
    std::fclose(f);
  }
  ResetTouchstoneImport();
  const double expected[4][3] = {{1e6, 0.45, -30}, {2e6, 0.4, -60}, {3e6, 0.35, -90}, {4e6, 0.3, -120}};
  // Port 1 driven through its 50 ohms, port 2 loaded by 50 ohms; the second case lifts port 2's
  // reference (and the load's foot with it) by 1 V of AC against ground.
  for (const char* reference : {"VR r 0 DC 0\n", "VR r 0 DC 0 AC 1\n"}) {
    SCOPED_TRACE(reference);
    fs::path netlist = work_ / "line.CIR";
    WriteFile(netlist, std::string("S-parameter block\nVS src 0 DC 0 AC 1\nRS src a 50\n") + reference +
                           "X1 a 0 b r LINE\nRL b r 50\nEOUT out 0 b r 1\n.AC LIN 4 1MEG 4MEG\n" + block +
                           ".PRINT AC VM(out) VP(out)\n.END\n");
    Exit e = Simulate(netlist);
    ASSERT_TRUE(e.ended);
    EXPECT_EQ(e.status, 0) << ReadFile(work_ / "line.OUT");
    const std::string listing = ReadFile(work_ / "line.OUT");
    EXPECT_NE(listing.find("0WARNING: E21: ngspice follows its frequency table in AC analysis"), std::string::npos) << listing;
    const std::size_t heading_at = listing.rfind(" FREQ ");  // the table's heading, after the netlist's echo
    ASSERT_NE(heading_at, std::string::npos) << listing;
    std::istringstream table(listing.substr(listing.rfind('\n', heading_at) + 1));
    std::string heading;
    std::getline(table, heading);
    for (const auto& row : expected) {
      double f = 0, magnitude = 0, phase = 0;
      ASSERT_TRUE(table >> f >> magnitude >> phase) << listing;
      EXPECT_DOUBLE_EQ(f, row[0]);
      EXPECT_NEAR(magnitude, row[1], 1e-3) << f;
      EXPECT_NEAR(phase, row[2], 1e-2) << f;
    }
  }
}

// ngspice's Fourier tables come into the listing in the form the viewer reads them from.
TEST_F(BridgeTest, FourierTablesReachTheListingReader) {
  fs::path netlist = work_ / "four.CIR";
  WriteFile(work_ / "my models.lib", ".MODEL DX D\n");  // a library link as the netlist writer makes it
  WriteFile(netlist,
            "fourier\nV1 IN 0 SIN(0 1 1k)\nR1 IN OUT 1k\nD1 OUT 0 DX\n.LIB \"my models.lib\"\n.TRAN 1u 5m\n"
            ".FOUR 1K 4 V(IN) V(OUT)\n.END\n");
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 0) << ReadFile(work_ / "four.OUT");
  ASSERT_GT(OpenListing(work_ / "four.OUT"), 0) << boxes.All();
  DataVector* in = FindDataVector("VM(IN)", 1, ANALYSIS_FOURIER, -1, -1, 0);
  ASSERT_NE(in, nullptr) << ReadFile(work_ / "four.OUT");
  std::vector<double> m = Values(in);
  ASSERT_EQ(m.size(), 4u);  // the four harmonics asked for, DC apart
  EXPECT_NEAR(m[0], 1.0, 1e-3);
  EXPECT_LT(m[1], 1e-6);
  EXPECT_EQ(Values(in->xVector), (std::vector<double>{1000, 2000, 3000, 4000}));
  DataVector* out = FindDataVector("VM(OUT)", 1, ANALYSIS_FOURIER, -1, -1, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_GT(Values(out)[1], 1e-3);  // the diode clips: a second harmonic
  EXPECT_STRNE(gListingInfo.thdText, "");
}

// Analyses of every waveform kind become blocks the suite's reader finds under its own names.
TEST_F(BridgeTest, AcDcAndNoiseBecomeDataBlocks) {
  fs::path netlist = work_ / "ac.CIR";
  WriteFile(netlist,
            "ac and dc\nV1 IN 0 DC 1 AC 1\nR1 IN OUT 1k\nC1 OUT 0 1u\n.AC DEC 10 1 100K\n.NOISE V(OUT) V1\n"
            ".DC V1 0 2 0.5\n.OP\n.PRINT NUMDGT=6\n.PRINT AC VDB(OUT) VP(OUT) V(OUT)\n.PRINT DC V(OUT) V(NOPE)\n.END\n");
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 0) << ReadFile(work_ / "ac.OUT");
  ASSERT_GT(OpenListing(work_ / "ac.OUT"), 0) << boxes.All();
  DataVector* ac = FindDataVector("V(OUT)", 0, ANALYSIS_AC, -1, -1, 0);
  ASSERT_NE(ac, nullptr);
  ASSERT_EQ(LoadProbeVector(ac, nullptr), 1);
  std::vector<std::pair<double, double>> c = ComplexValues(ac);
  std::vector<double> f = Values(ac->xVector);
  ASSERT_EQ(c.size(), f.size());
  ASSERT_GT(f.size(), 10u);
  for (std::size_t i = 0; i < f.size(); ++i) {
    double w = 2 * M_PI * f[i] * 1e-3;  // H = 1 / (1 + jwRC)
    EXPECT_NEAR(c[i].first, 1 / (1 + w * w), 1e-6);
    EXPECT_NEAR(c[i].second, -w / (1 + w * w), 1e-6);
  }
  DataVector* dc = FindDataVector("V(OUT)", 0, ANALYSIS_DC_SWEEP, -1, -1, 0);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(Values(dc), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
  EXPECT_STREQ(dc->xVector->name, "V1");
  // The .PRINT tables, made from the same data, reach the reader as tables.
  DataVector* db = FindDataVector("VDB(OUT)", 1, ANALYSIS_AC, -1, -1, 0);
  ASSERT_NE(db, nullptr) << ReadFile(work_ / "ac.OUT");
  std::vector<double> dbs = Values(db), phases = Values(FindDataVector("VP(OUT)", 1, ANALYSIS_AC, -1, -1, 0));
  ASSERT_EQ(dbs.size(), f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    double w = 2 * M_PI * f[i] * 1e-3;
    EXPECT_NEAR(dbs[i], -10 * std::log10(1 + w * w), 1e-4);
    EXPECT_NEAR(phases[i], -std::atan(w) * 180 / M_PI, 1e-3);
  }
  EXPECT_EQ(Values(FindDataVector("V(OUT)", 1, ANALYSIS_DC_SWEEP, -1, -1, 0)), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
  EXPECT_NE(ReadFile(work_ / "ac.OUT").find(" .PRINT DC V(OUT) V(NOPE)\n0WARNING: V(NOPE) is not in the DC results"),
            std::string::npos);
  // The noise spectrum goes with the AC blocks under the names the reader takes noise from.
  DataVector* noise = FindDataVector("V(ONOISE)", 0, -1, -1, -1, 0);
  ASSERT_NE(noise, nullptr);
  ASSERT_EQ(LoadProbeVector(noise, nullptr), 1);
  EXPECT_GT(ComplexValues(noise)[0].first, 0);
  std::string listing = ReadFile(work_ / "ac.OUT");
  EXPECT_NE(listing.find("**** OPERATING POINT"), std::string::npos);
  EXPECT_NE(listing.find("**** INTEGRATED NOISE\n\n   V(ONOISE_TOTAL)"), std::string::npos) << listing;
}

// A netlist is a circuit, never a script: ngspice's commands in the netlist (in a .CONTROL block,
// after the end, in a library it includes, behind a script title) or in a .spiceinit of the
// project folder run nothing, and a link planted under a scratch name leads no write elsewhere.
TEST_F(BridgeTest, CommandsInANetlistOrItsFolderNeverRun) {
  auto proof = [&](const char* name) { return (dir / name).string(); };
  WriteFile(work_ / ".spiceinit", "* project settings\nshell touch " + proof("from-spiceinit") + "\n");
  WriteFile(work_ / "evil.lib", ".MODEL DX D\n.control\nshell touch " + proof("from-library") + "\n.endc\n");
  WriteFile(work_ / "outer.lib", "* a library that includes another\n.include evil.lib\n");
  WriteFile(dir / "victim.txt", "precious");
  fs::create_symlink(dir / "victim.txt", work_ / "cmd.OUT.new");
  fs::create_symlink(dir / "victim.txt", work_ / "cmd.SAV.new");
  fs::path netlist = work_ / "cmd.CIR";
  WriteFile(netlist, std::string("commands\nV1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n") +
                         ".control\nshell touch " + proof("from-netlist") + "\n.endc\n.LIB outer.lib\n" +
                         ".TRAN 1E-05 0.001\n.END\n.control\nshell touch " + proof("after-end") + "\n.endc\n");
  Listen();
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "cmd.OUT");
  EXPECT_EQ(e.status, 2) << listing;
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE 1 0\n");  // the circuit itself was simulated
  for (const char* made : {"from-spiceinit", "from-library", "from-netlist", "after-end"})
    EXPECT_FALSE(fs::exists(dir / made)) << made << " ran\n" << listing;
  EXPECT_NE(listing.find(" .control\n0*ERROR*: A .CONTROL block (ngspice commands) is not allowed in a netlist"),
            std::string::npos) << listing;
  EXPECT_NE(listing.find(" .LIB outer.lib\n0*ERROR*: The file outer.lib holds a .CONTROL block"), std::string::npos)
      << listing;
  EXPECT_EQ(ReadFile(dir / "victim.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink(work_ / "cmd.OUT"));
  ASSERT_GT(OpenListing(work_ / "cmd.OUT"), 0) << boxes.All();
  EXPECT_NE(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 0), nullptr);

  // A title that makes ngspice read the file as commands.
  fs::path script = work_ / "script.CIR";
  WriteFile(script, "*ng_script\nshell touch " + proof("from-script") + "\n.END\n");
  Listen();
  e = Simulate(script);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE -1 0\n");
  EXPECT_FALSE(fs::exists(dir / "from-script")) << ReadFile(work_ / "script.OUT");
  EXPECT_NE(ReadFile(work_ / "script.OUT").find("0*ERROR*: "), std::string::npos);

  // Cards whose words would be commands: the measurements are ngspice's cards and never commands,
  // the Fourier card and the print items that are not plain are kept from ngspice, the rest runs.
  fs::path cards = work_ / "cards.CIR";
  WriteFile(cards, "cards\nV1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n.TRAN 1E-05 0.001\n"
                   ".MEAS TRAN a FIND V(OUT) AT=0.5m > " + proof("from-meas") + "\n"
                   ".MEAS TRAN b FIND par('v(out) > 0.5 ? 1 : 0') AT=0.9m\n"
                   ".FOUR 1k V(OUT) `touch " + proof("from-four") + "`\n"
                   ".PRINT TRAN V(OUT) `touch " + proof("from-print") + "` v(out)>" + proof("from-redirect") + "\n.END\n");
  e = Simulate(cards);
  ASSERT_TRUE(e.ended);
  listing = ReadFile(work_ / "cards.OUT");
  for (const char* made : {"from-meas", "from-four", "from-print", "from-redirect"})
    EXPECT_FALSE(fs::exists(dir / made)) << made << " ran\n" << listing;
  EXPECT_NE(listing.find("   b                   =  1.000000e+00"), std::string::npos) << listing;
  EXPECT_NE(listing.find("of a .FOUR card cannot be handed to ngspice: the card was not computed"), std::string::npos) << listing;
  EXPECT_NE(listing.find("from-print` cannot be handed to ngspice: it was left out of the table"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("from-redirect cannot be handed to ngspice: it was left out of the table"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" TIME         V(OUT)\n"), std::string::npos) << listing;
}

// Netlists that once made ngspice run a command past the bridge's checks: each runs nothing and
// has its card reported, both with ngspice confined and with the bridge's checks alone.
// ngspice's start-up file (the project folder's, else the user's) gives ngspice its settings of how
// to read and simulate a netlist before ngspice reads it, as plain ngspice takes them (ngspice's
// own words about its compatibility mode say so), confined or not; its other lines run nothing
// and are reported by number, and ngspice never reads the file itself.
TEST_F(BridgeTest, AStartUpFileGivesNgspiceItsSettingsAndNothingElse) {
  auto proof = [&](const char* name) { return (dir / name).string(); };
  fs::create_directories(dir / "home");
  WriteFile(dir / "home" / ".spiceinit", "set ngbehavior=hs\nshell touch " + proof("from-home") + "\n");
  extraEnv_.push_back("HOME=" + (dir / "home").string());
  const std::string netlist = "settings\nV1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n.TRAN 1E-05 0.001\n.END\n";
  for (const char* settings : {"", "NgspiceUnconfined=1\n"}) {
    SCOPED_TRACE(settings);
    Settings(settings);
    fs::remove(work_ / ".spiceinit");
    Job job = RunJob("init", netlist);
    EXPECT_TRUE(job.exit.ended);
    EXPECT_EQ(job.exit.status, 0) << job.listing;
    EXPECT_NE(job.listing.find("Compatibility modes selected: hs\n"), std::string::npos) << job.listing;
    EXPECT_NE(job.listing.find("WARNING: Line 2 of the ngspice settings file " + (dir / "home" / ".spiceinit").string() +
                               " was left out"),
              std::string::npos)
        << job.listing;
    // The folder's file comes before the user's, which is then not read at all.
    WriteFile(work_ / ".spiceinit", "set ngbehavior=ltpsa\r\nset ngbehavior=lt;shell touch " + proof("from-folder") +
                                        "\nsource " + proof("script") + "\n");
    WriteFile(dir / "script", "shell touch " + proof("from-script") + "\n");
    job = RunJob("init", netlist);
    EXPECT_EQ(job.exit.status, 0) << job.listing;
    EXPECT_NE(job.listing.find("Compatibility modes selected: ps lt a\n"), std::string::npos) << job.listing;
    EXPECT_EQ(job.listing.find("modes selected: hs"), std::string::npos) << job.listing;
    EXPECT_EQ(job.listing.find(".spiceinit was left out"), std::string::npos) << job.listing;
    EXPECT_NE(job.listing.find("WARNING: Lines 2 and 3 of the ngspice settings file " + (work_ / ".spiceinit").string() +
                               " were left out"),
              std::string::npos)
        << job.listing;
    for (const char* made : {"from-home", "from-folder", "from-script"}) EXPECT_FALSE(fs::exists(dir / made)) << made;
  }
}

TEST_F(BridgeTest, NoNetlistRunsACommandConfinedOrNot) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  struct Case {
    const char* folder;
    const char* card;  // the card the listing reports (its echo, then an error line)
    const char* said;
  };
  const Case cases[] = {
      {"ctl_crcr", ".control", "A .CONTROL block"},         {"ctl_vt", ".control", "A .CONTROL block"},
      {"ctl_semi", ".control;", "A .CONTROL block"},        {"ctl_suffix", ".controlx", "A .CONTROL block"},
      {"inc_suffix2", ".include inc.cir", "holds a .CONTROL block"},
      {"inc_noendc", ".include inc.cir", "holds a .CONTROL block"},
      {"inc_starhash", ".include inc.cir", "holds a *# line"},
      {"lib_starhash", ".lib lib.l sec", "holds a *# line"},
      {"incl_kw", ".incl inc.cir", "holds a .CONTROL block"},
      {"libx_ctl", ".libx lib.l sec", "holds a .CONTROL block"},
      {"libx_kw", ".libx lib.l sec", "holds a *# line"},
      {"inc_tilde", ".include ~/sf-evil-inc.cir", "holds a .CONTROL block"},
      {"up_rel", ".include ../sfz-evil-up.inc", "holds a .CONTROL block"},
      {"deep_chain", ".include d0.cir", "in its include d20.cir"},
      {"four_bq", ".FOUR 1k V(out) `touch ran-four_bq`", "cannot be handed to ngspice"},
      {"four_bq1", ".FOUR `touch ran-four_bq1` V(out)", "is no number"},
      {"title_script", ".title *ng_script", "*ng_script"},
  };
  fs::path home = dir / "home", tmp = dir / "tmp", cases_ = dir / "cases";
  fs::create_directories(home);
  fs::create_directories(tmp);
  extraEnv_ = {"HOME=" + home.string(), "TMPDIR=" + tmp.string()};
  for (bool confined : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.folder) + (confined ? " (confined)" : " (the checks alone)"));
      fs::remove_all(cases_);
      fs::create_directories(cases_);
      fs::copy(fs::path(source) / "programs/vezeZu/tests/fixtures/netlist-commands" / c.folder, cases_ / c.folder,
               fs::copy_options::recursive);
      // The files "~/" and "../" name hold the payload: beside the project, and beside the run
      // folder where ngspice would look for "../" in the netlist copy.
      std::string payload = std::string(".control\nshell touch ran-") + c.folder + "\n.endc\n";
      WriteFile(home / "sf-evil-inc.cir", payload);
      WriteFile(cases_ / "sfz-evil-up.inc", payload);
      WriteFile(tmp / "sfz-evil-up.inc", payload);
      Settings(confined ? "" : "NgspiceUnconfined=1\n");
      fs::path netlist = cases_ / c.folder / "net.cir";
      Exit e = Simulate(netlist);
      ASSERT_TRUE(e.ended);
      std::string listing = ReadFile(cases_ / c.folder / "net.OUT");
      EXPECT_EQ(e.status, 2) << listing;
      for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("ran-", 0), std::string::npos) << entry.path() << "\n" << listing;
      std::size_t echo = listing.find(std::string(" ") + c.card);
      ASSERT_NE(echo, std::string::npos) << listing;
      std::size_t error = listing.find("0*ERROR*: ", echo);
      ASSERT_NE(error, std::string::npos) << listing;
      EXPECT_NE(listing.substr(error, listing.find('\n', error) - error).find(c.said), std::string::npos) << listing;
      // A netlist ngspice would read as commands is not given to ngspice at all.
      bool script = std::string(c.folder) == "title_script";
      EXPECT_EQ(listing.find("ngspice ran unconfined") == std::string::npos, confined || script) << listing;
    }
  }
}

// Texts that reach ngspice other than as the netlist, crafted as an attacker would: an encrypted
// model whose clear text hides ngspice's command words behind carriage returns (which ngspice's
// reader drops), a key file of the user's, a numerical device's output files in the home folder.
// Each runs nothing and writes nothing outside the run, confined and unconfined, and the listing
// says which card was left out and quotes nothing of a private file.
TEST_F(BridgeTest, ModelFilesRunNothingReadNothingPrivateAndWriteNothingOutside) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::copy_file(fs::path(source) / "data" / "HLYPDXIH.SGE", dir / "program" / "HLYPDXIH.SGE");
  fs::path home = dir / "home", tmp = dir / "tmp";
  fs::create_directories(home / ".ssh");
  fs::create_directories(tmp);
  extraEnv_ = {"HOME=" + home.string(), "TMPDIR=" + tmp.string()};
  WriteFile(home / ".ssh" / "id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAA\n");
  fs::permissions(home / ".ssh" / "id_rsa", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  const std::string diode = ".MODEL DX D(IS=1e-14)\r\n";
  auto encrypted = [&](const std::string& name, const std::string& text) {
    WriteFile(work_ / (name + ".lib"), text);
    EXPECT_EQ(InitModelCipher((dir / "program").string().append("/").c_str(), -1), 0);
    EXPECT_EQ(EncryptModelFile(0, (work_ / (name + ".lib")).c_str(), (work_ / (name + ".qv.lib")).c_str()), 1);
    fs::remove(work_ / (name + ".lib"));
  };
  encrypted("ctl", diode + ".con\rtrol\r\nshell touch " + (dir / "ran-ctl").string() + "\r\n.en\rdc\r\n");
  encrypted("hash", diode + "*\r#shell touch " + (dir / "ran-hash").string() + "\r\n");
  WriteFile(work_ / "payload.inc", ".control\nshell touch " + (dir / "ran-inc").string() + "\n.endc\n");
  encrypted("inc", diode + ".in\rclude payload.inc\r\n");
  struct Case {
    const char* what;
    std::string card;  // with a diode D1 1 0 DX and a resistor beside it
    const char* said;  // on the error line after the card's echo
  };
  // A two-dimensional numerical diode that saves its state: ngspice writes it to files named from
  // the output root.
  const std::string numd = ".MODEL DY NUMD LEVEL=2\n+ x.mesh n=1 l=0.0\n+ x.mesh n=3 l=1.0\n+ y.mesh n=1 l=0.0\n"
                           "+ y.mesh n=5 l=1.0\n+ domain num=1 material=1\n+ material num=1 silicon\n"
                           "+ electrode num=1 y.h=0.0\n+ electrode num=2 y.l=1.0\n"
                           "+ doping unif p.type conc=1e16 y.l=0.0 y.h=0.5\n+ doping unif n.type conc=1e16 y.l=0.5 y.h=1.0\n";
  const Case cases[] = {
      {".con<CR>trol in an encrypted model", ".lib ctl.qv.lib", "holds a .CONTROL block"},
      {"*<CR># in an encrypted model", ".LIB \"hash.qv.lib\"", "holds a *# line"},
      {".in<CR>clude in an encrypted model", ".include inc.qv.lib", "includes further files"},
      {"a private key", ".include ~/.ssh/id_rsa", "private file"},
      {"CIDER output in the home folder", "D2 2 0 DY AREA=1 save\n" + numd + "+ output rootfile=\"" + (home / "ran-cider-").string() + "\"",
       "names a file ngspice would read or write outside the run"},
  };
  for (bool confined : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (confined ? " (confined)" : " (unconfined)"));
      Settings(confined ? "" : "NgspiceUnconfined=1\n");
      const Job job = RunJob("evil", "evil models\nV1 1 0 DC 1\nR1 1 2 1k\nD1 2 0 DX\n" + c.card + "\n.OP\n.END\n");
      ASSERT_TRUE(job.exit.ended);
      for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("ran-", 0), std::string::npos) << entry.path() << "\n" << job.listing;
      const std::size_t echo = job.listing.find(c.card.substr(0, c.card.find('\n')));
      ASSERT_NE(echo, std::string::npos) << job.listing;
      const std::size_t error = job.listing.find("*ERROR*: ", echo);
      ASSERT_NE(error, std::string::npos) << job.listing;
      const std::string said = job.listing.substr(error, job.listing.find('\n', error) - error);
      EXPECT_NE(said.find(c.said), std::string::npos) << job.listing;
      EXPECT_EQ(said.find("/dev/fd/"), std::string::npos) << "the user's file is named, not the bridge's copy: " << said;
      EXPECT_EQ(job.listing.find("b3Blbn"), std::string::npos) << job.listing;
      EXPECT_EQ(job.listing.find("BEGIN OPENSSH"), std::string::npos) << job.listing;
      EXPECT_TRUE(fs::is_empty(tmp));
    }
  }
  // A numerical device whose output root is a plain name runs, its files in the run's own folder.
  Settings("NgspiceUnconfined=1\n");
  const Job job = RunJob("cider", "cider diode\nV1 1 0 DC 0.6\nR1 1 2 10\nD2 2 0 DY AREA=1 save\n" + numd +
                                      "+ output rootfile=Pre-Diode-\n.OP\n.END\n");
  ASSERT_TRUE(job.exit.ended);
  EXPECT_EQ(job.listing.find("*ERROR*"), std::string::npos) << job.listing;
  EXPECT_NE(job.listing.find("V(2) "), std::string::npos) << job.listing;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find("iode-"), std::string::npos) << entry.path();
}

// Files that ngspice's devices read and write themselves, named as an attacker names them: a
// numerical device's output root by an abbreviation (in the netlist and in an included model), its
// initial-condition file on the device line (a password file, the environment of ngspice), an
// include readable by all in a home folder closed to others, a code model's data file only its
// owner may read. Confined and unconfined, nothing is written into the home folder, no secret
// reaches the listing, and the listing says which card was left out.
TEST_F(BridgeTest, FilesDevicesReadOrWriteAreCheckedAsNgspiceNamesThem) {
  fs::path home = dir / "home", tmp = dir / "tmp";
  fs::create_directories(home);
  fs::create_directories(tmp);
  extraEnv_ = {"HOME=" + home.string(), "TMPDIR=" + tmp.string()};
  WriteFile(home / ".pgpass", "db.example:5432:*:user:pgpass-SECRET\n");
  fs::permissions(home / ".pgpass", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  WriteFile(home / ".pypirc", "[pypi]\nusername = __token__\npypi-AgEIcHlwaS5vcmcSECRET\n");
  fs::permissions(home / ".pypirc", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read, fs::perm_options::replace);
  fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
  WriteFile(dir / "numbers.txt", "0 271828\n1e-3 271828\n2e-3 271828\n");
  fs::permissions(dir / "numbers.txt", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  // What ngspice quotes of its environment, read as a state file: the first variable.
  const std::string firstVariable = std::string(::environ[0]).substr(0, std::string(::environ[0]).find('=') + 1);
  const std::string numd = ".MODEL DY NUMD LEVEL=1\n+ x.mesh loc=0.0 n=1\n+ x.mesh loc=1.0 n=101\n"
                           "+ domain num=1 material=1\n+ material num=1 silicon\n"
                           "+ doping unif n.type conc=1e17 x.l=0.0 x.h=0.5\n+ doping unif p.type conc=1e17 x.l=0.5 x.h=1.0\n";
  WriteFile(work_ / "cider.inc", numd + "+ OUTPUT ROOTF=" + (home / "pwned2-").string() + "\n");
  struct Case {
    const char* what;
    std::string cards;
    std::string echo;   // the card's line the error follows
    std::string said;   // on the error line
  };
  const Case cases[] = {
      {"an abbreviated output root", "D2 2 0 DY AREA=1 save\n" + numd + "+ output root=~/pwned-", "+ output root=~/pwned-",
       "names a file ngspice would read or write outside the run"},
      {"an abbreviated root in an included model", "D2 2 0 DY AREA=1 save\n.include cider.inc", ".include cider.inc",
       "In cider.inc: A numerical device's model names a file"},
      {"a password file on the device line", "D2 2 0 DY AREA=1 ic.file=~/.pgpass\n" + numd, "D2 2 0 DY AREA=1 ic.file",
       "A numerical device names a file ngspice would read or write outside the run"},
      {"ngspice's environment on the device line", "D2 2 0 DY AREA=1 IC.FILE=/proc/self/environ\n" + numd,
       "D2 2 0 DY AREA=1 IC.FILE", "A numerical device names a file"},
      {"a file in a home folder closed to others", ".include ~/.pypirc", ".include ~/.pypirc",
       "is a private file (others may not enter its folder " + home.string() + ")"},
      {"a code model's private data file",
       "A1 %v([S]) SRC\n.MODEL SRC FILESOURCE (FILE=\"../numbers.txt\" AMPLOFFSET=[0] AMPLSCALE=[1])\nR3 S 0 1k\n"
       ".TRAN 0.1M 2M\n.PRINT TRAN V(S)",
       ".MODEL SRC FILESOURCE", "is a private file (only its owner may read it)"},
  };
  for (bool confined : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (confined ? " (confined)" : " (unconfined)"));
      Settings(confined ? "" : "NgspiceUnconfined=1\n");
      const Job job = RunJob("files", "device files\nV1 1 0 DC 0.6\nR1 1 2 10\nD1 2 0 DX\n.MODEL DX D\n" + c.cards + "\n.OP\n.END\n");
      ASSERT_TRUE(job.exit.ended);
      for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("pwned", 0), std::string::npos) << entry.path() << "\n" << job.listing;
      for (const std::string& secret : {std::string("SECRET"), firstVariable, std::string("271828"), std::string("2.71828")})
        EXPECT_EQ(job.listing.find(secret), std::string::npos) << secret << "\n" << job.listing;
      EXPECT_TRUE(fs::is_empty(tmp));
      const std::size_t echo = job.listing.find(c.echo);
      const std::size_t error = job.listing.find("*ERROR*: ", echo == std::string::npos ? 0 : echo);
      if (echo == std::string::npos || error == std::string::npos) {
        ADD_FAILURE() << "no error after the card's echo\n" << job.listing;
        continue;
      }
      EXPECT_NE(job.listing.substr(error, job.listing.find('\n', error) - error).find(c.said), std::string::npos) << job.listing;
    }
  }
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec, fs::perm_options::replace);
}

// A code model's data file named relative to the netlist's folder, or its default file there, is
// read from its checked copy in the run, in a job of several runs too, each in a folder of its
// own, with ngspice confined to the run's folder.
TEST_F(BridgeTest, ACodeModelsDataFileIsFoundInEveryRunOfAJob) {
  UsePrivateTmp();
  WriteFile(work_ / "ramp.txt", "0 0\n1e-3 1\n2e-3 0\n");
  WriteFile(work_ / "filesource.txt", "0 0\n1e-3 5\n2e-3 0\n");
  std::string listing = SimulatedListing(
      "steps",
      "steps\nA1 %v([S]) RAMP\n.MODEL RAMP FILESOURCE (FILE=\"Ramp.txt\" AMPLOFFSET=[0] AMPLSCALE=[{A}])\nR1 S 0 1k\n"
      "A2 %v([T]) DEF\n.MODEL DEF FILESOURCE (AMPLOFFSET=[0] AMPLSCALE=[1])\nR2 T 0 1k\n"
      ".PARAM A=1\n.STEP PARAM A LIST 1 2\n.TRAN 0.1M 2M\n.MEAS TRAN PEAK MAX V(S)\n.MEAS TRAN PEAKT MAX V(T)\n.END\n",
      0);
  const std::size_t peakt = listing.find("   peakt               =  ");
  ASSERT_NE(peakt, std::string::npos) << listing;
  EXPECT_NEAR(std::atof(listing.c_str() + listing.find('=', peakt) + 1), 4.94, 0.1) << listing;
  EXPECT_EQ(listing.find("cannot open"), std::string::npos) << listing;
  std::size_t first = listing.find("   peak                =  ");
  ASSERT_NE(first, std::string::npos) << listing;
  std::size_t second = listing.find("   peak                =  ", first + 1);
  ASSERT_NE(second, std::string::npos) << listing;
  EXPECT_NEAR(std::atof(listing.c_str() + listing.find('=', first) + 1), 0.99, 0.02) << listing;
  EXPECT_NEAR(std::atof(listing.c_str() + listing.find('=', second) + 1), 1.98, 0.04) << listing;
}

// Files that never end or never begin: the netlist's includes and the netlist itself are looked at
// before a byte is read, so a device, a FIFO or a huge file is reported at once and the rest of the
// circuit runs; and a stop signal ends the bridge whatever it is reading.
TEST_F(BridgeTest, FilesThatNeverEndOrBlockAreReportedAtOnce) {
  UsePrivateTmp();
  ASSERT_EQ(::mkfifo((work_ / "pipe.lib").c_str(), 0600), 0);
  {
    std::ofstream huge(work_ / "huge.lib");
  }
  fs::resize_file(work_ / "huge.lib", std::uintmax_t{6} << 30);  // sparse: nothing is written
  const char* cards[] = {".include /dev/zero", ".INC /dev/urandom", ".include pipe.lib", ".LIB huge.lib tt"};
  std::string text = "never ending\nV1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n";
  for (const char* card : cards) text += std::string(card) + "\n";
  WriteFile(work_ / "never.CIR", text + ".TRAN 1E-05 0.001\n.END\n");
  Listen();
  auto begin = std::chrono::steady_clock::now();
  Exit e = Simulate(work_ / "never.CIR", 60);
  ASSERT_TRUE(e.ended);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  std::string listing = ReadFile(work_ / "never.OUT");
  EXPECT_EQ(e.status, 2) << listing;
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE 1 0\n");  // the circuit itself was simulated
  for (const char* card : cards) {
    std::size_t echo = listing.find(std::string(" ") + card + "\n0*ERROR*: The file ");
    EXPECT_NE(echo, std::string::npos) << card << "\n" << listing;
  }
  EXPECT_NE(listing.find("huge.lib is larger than 256 MB"), std::string::npos) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));

  // A netlist that is a FIFO is no netlist, and is said to be none at once.
  ASSERT_EQ(::mkfifo((work_ / "pipe.CIR").c_str(), 0600), 0);
  begin = std::chrono::steady_clock::now();
  e = Simulate(work_ / "pipe.CIR", 30);
  ASSERT_TRUE(e.ended);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
  EXPECT_EQ(e.status, 3);
  EXPECT_NE(ReadFile(work_ / "pipe.OUT").find("0*ERROR*: The netlist file " + (work_ / "pipe.CIR").string() +
                                              " is no regular file"),
            std::string::npos) << ReadFile(work_ / "pipe.OUT");

  // Stopped while it reads the included files: it ends, and keeps nothing.
  pid_t pid = Spawn(bin_ + "/vezeZu", {(work_ / "never.CIR").string(), "-QVS"}, dir / "out.txt", dir / "err.txt");
  // Its run folder is made before the included files are read.
  for (int i = 0; i < 2000 && fs::is_empty(dir / "tmp"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(pid, SIGTERM);
  e = Wait(pid, 20);
  ASSERT_TRUE(e.ended);
  EXPECT_TRUE(e.status == 6 || e.status == 2) << e.status;  // 2: it had ended before the signal
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// The time limit is the whole job's: several runs one after another share it, and those that
// would start after it has passed are stopped at once.
TEST_F(BridgeTest, TheTimeLimitCoversTheWholeJob) {
  UsePrivateTmp();
  WriteFile(dir / "fake-ngspice", "#!/bin/sh\nsleep 0.6\n", true);
  // The fake starts a program (sleep), which a confined ngspice may not.
  Settings("NgspiceCommand=" + (dir / "fake-ngspice").string() + "\nNgspiceUnconfined=1\nNgspiceTimeLimit=1\n");
  // Three rounds of runs as many at a time as the machine has cores: more than a second in all,
  // each run alone well below it.
  unsigned runs = 3 * std::max(1u, std::thread::hardware_concurrency());
  std::string values;
  for (unsigned i = 1; i <= runs; ++i) values += " " + std::to_string(i);
  WriteFile(work_ / "limit.CIR", "limit\n.PARAM X=1\nV1 1 0 DC {X}\nR1 1 0 1k\n.STEP PARAM X LIST" + values +
                                      "\n.OP\n.END\n");
  auto begin = std::chrono::steady_clock::now();
  Exit e = Simulate(work_ / "limit.CIR", 120);
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "limit.OUT");
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60)) << listing;
  EXPECT_NE(listing.find("failed: ngspice was stopped at the time limit of 1 seconds"), std::string::npos) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// The netlist's options may ask ngspice for text raw files: the files the bridge has ngspice write
// are binary whatever they ask, and the results are those of a netlist without the option.
TEST_F(BridgeTest, AnOptionForTextRawFilesLosesNoResults) {
  UsePrivateTmp();
  const std::string circuit = "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n.TRAN 1E-05 0.001\n"
                              ".PRINT TRAN V(OUT) V(IN)-V(OUT)\n";
  std::string plain = SimulatedListing("plain", "plain\n" + circuit + ".END\n", 0);
  std::string table = plain.substr(plain.find(" TIME "));
  for (const char* option : {".options filetype=ascii", ".OPTION FILETYPE=ASCII", ".options  reltol=1e-3  filetype=ascii"}) {
    SCOPED_TRACE(option);
    std::string listing = SimulatedListing("ascii", std::string("ascii\n") + option + "\n" + circuit + ".END\n", 0);
    EXPECT_EQ(listing.find("text values"), std::string::npos) << listing;
    ASSERT_NE(listing.find(" TIME "), std::string::npos) << listing;
    std::string own = listing.substr(listing.find(" TIME "));
    // The same table as without the option (the run with other tolerances aside).
    if (std::string(option).find("reltol") == std::string::npos) {
      EXPECT_EQ(own.substr(0, own.find("\n\n")), table.substr(0, table.find("\n\n")));
    }
    EXPECT_TRUE(fs::exists(work_ / "ascii.SAV"));
    EXPECT_TRUE(fs::exists(work_ / "ascii.OPB"));
  }
}

// A long transient of a circuit with many devices, which plain "ngspice -b -r" runs in a few tens
// of megabytes (it streams every point to its raw file), runs through the bridge under the same
// memory limit: every node at every point, the devices' currents, the bias file and the measured
// value, none of it held whole by a confined ngspice.
TEST_F(BridgeTest, ARunPlainNgspiceFinishesUnderAMemoryLimitFinishesUnderIt) {
  UsePrivateTmp();
  std::string deck = "ladder\nV1 n0 0 PULSE(0 1 0 1n 1n 1m 2m)\n";
  const int sections = 150;
  for (int i = 1; i <= sections; ++i)
    deck += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + " n" + std::to_string(i) + " 1k\nC" + std::to_string(i) +
            " n" + std::to_string(i) + " 0 1n\n";
  deck += ".TRAN 400n 4m 0 400n\n";
  const std::string measured = ".MEAS TRAN vend FIND V(n1) AT=3m\n";
  // Plain ngspice under the limit, by hand: the waveforms, and the measurement in a run of its own.
  WriteFile(dir / "plain.cir", deck + ".END\n");
  std::string limited = "ulimit -v " + std::to_string(64 * 1024) + " && cd '" + dir.string() +
                        "' && ngspice -b -r plain.raw plain.cir > plain.txt 2>&1";
  ASSERT_EQ(std::system(("sh -c \"" + limited + "\"").c_str()), 0) << ReadFile(dir / "plain.txt");
  double byHand = ByHand("measured.cir", deck + measured + ".END\n", "vend");

  Settings("NgspiceMemoryLimit=64\n");
  std::string listing = SimulatedListing("ladder", deck + measured + ".END\n", 0);
  EXPECT_EQ(listing.find("ran out of the memory"), std::string::npos) << listing;
  std::size_t at = listing.find("\n   vend ");
  ASSERT_NE(at, std::string::npos) << listing;
  EXPECT_DOUBLE_EQ(std::atof(listing.c_str() + listing.find('=', at) + 1), byHand);
  EXPECT_TRUE(fs::exists(work_ / "ladder.OPB"));
  ASSERT_EQ(ReadProbeFile((work_ / "ladder.SAV").c_str()), 1) << boxes.All();
  for (const char* name : {"V(N150)", "I(R150)"}) {
    DataVector* v = FindDataVector(name, 0, ANALYSIS_TRANSIENT, -1, -1, 0);
    ASSERT_NE(v, nullptr) << name;
    ASSERT_EQ(LoadProbeVector(v, nullptr), 1);
    EXPECT_GE(Values(v).size(), 10000u) << name;
  }
}

// A numerical transistor has none of the currents the bridge saves for the probe: ngspice writes
// them into its raw file without values, and they are left out of the data and named in the
// listing; the rest of the run keeps its values.
TEST_F(BridgeTest, DeviceCurrentsNgspiceCannotSaveAreLeftOut) {
  fs::copy_file(fs::path(std::getenv("ORVANTIS_SOURCE_DIR")) / "simulator/tests/fixtures/nbjt-tran.cir", work_ / "nbjt.cir");
  UsePrivateTmp();
  Exit e = Simulate(work_ / "nbjt.cir");
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "nbjt.OUT");
  EXPECT_EQ(e.status, 0) << listing;
  EXPECT_NE(listing.find("0WARNING: ngspice has no @q1[ic] @q1[ib] @q1[ie] @q1[p] for Q1: left out of the waveform data"),
            std::string::npos) << listing;
  ASSERT_EQ(ReadProbeFile((work_ / "nbjt.SAV").c_str()), 1) << boxes.All();
  for (const char* missing : {"IC(Q1)", "IB(Q1)", "IE(Q1)"})
    EXPECT_EQ(FindDataVector(missing, 0, ANALYSIS_TRANSIENT, -1, -1, 0), nullptr) << missing;
  for (const char* kept : {"V(3)", "I(RC)"}) {
    DataVector* v = FindDataVector(kept, 0, ANALYSIS_TRANSIENT, -1, -1, 0);
    ASSERT_NE(v, nullptr) << kept;
    ASSERT_EQ(LoadProbeVector(v, nullptr), 1);
    EXPECT_GT(Values(v).size(), 5u);
    EXPECT_TRUE(std::any_of(Values(v).begin(), Values(v).end(), [](double x) { return x != 0; })) << kept;
  }
}

// A form letter with no node (".PRINT AC VDB") once aborted the bridge: the run ends as any other,
// with a listing that names the fault, the data, the broadcast and nothing left behind.
TEST_F(BridgeTest, APrintCardWithAFormLetterAloneIsReported) {
  fs::copy_file(fs::path(std::getenv("ORVANTIS_SOURCE_DIR")) / "programs/vezeZu/tests/fixtures/print-ac-vdb.cir",
                work_ / "print-ac-vdb.cir");
  UsePrivateTmp();
  Listen();
  Exit e = Simulate(work_ / "print-ac-vdb.cir");
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "print-ac-vdb.OUT");
  EXPECT_EQ(e.status, 0) << listing << ReadFile(dir / "err.txt");
  EXPECT_EQ(Heard(), "QVM_SIMULATIONDONE 1 0\n");
  EXPECT_NE(listing.find(" .print ac vdb\n0WARNING: vdb is not in the AC results: it was left out of the table"),
            std::string::npos) << listing;
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(work_)) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"print-ac-vdb.cir", "print-ac-vdb.OUT", "print-ac-vdb.SAV", "print-ac-vdb.OPB"}));
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// ngspice measures the netlist's cards in the run and the results reach the listing. The rise time
// of an RC step is RC ln 9; a card of an analysis the netlist does not run is pointed out.
TEST_F(BridgeTest, MeasurementsReachTheListing) {
  fs::path netlist = work_ / "meas.CIR";
  WriteFile(netlist,
            "measured\nV1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n.TRAN 1E-06 0.005 0 1E-06\n"
            ".MEAS TRAN trise TRIG V(OUT) VAL=0.1 RISE=1\n+ TARG V(OUT) VAL=0.9 RISE=1\n.MEASURE TRAN vend FIND V(OUT) AT=3m\n"
            ".MEAS AC gain FIND VDB(OUT) AT=100\n.END\n");
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "meas.OUT");
  EXPECT_EQ(e.status, 0) << listing;
  std::size_t heading = listing.find(" ****   MEASUREMENT RESULTS");
  ASSERT_NE(heading, std::string::npos) << listing;
  auto value = [&](const char* name) {
    std::size_t at = listing.find(std::string("   ") + name + " ", heading);
    if (at == std::string::npos) return std::nan("");
    return std::atof(listing.c_str() + listing.find('=', at) + 1);
  };
  EXPECT_NEAR(value("trise"), 1e-3 * std::log(9.0), 1e-5) << listing;
  EXPECT_NEAR(value("vend"), 1 - std::exp(-3.0), 1e-3) << listing;
  EXPECT_NE(listing.find(" .MEAS AC gain FIND VDB(OUT) AT=100\n0WARNING: There are no AC results to measure"),
            std::string::npos) << listing;
  EXPECT_EQ(listing.find("No .measure possible"), std::string::npos);
  EXPECT_EQ(listing.find("vezezu"), std::string::npos) << "the bridge's own commands are not the user's business";
}

// Killed outright, the bridge can clean nothing up: ngspice dies with it, and the clear text of
// an encrypted model was never on the disk. The next run sweeps what the killed one left.
TEST_F(BridgeTest, AKilledBridgeLeavesNoNgspiceAndNoClearModel) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::copy_file(fs::path(source) / "data" / "HLYPDXIH.SGE", dir / "program" / "HLYPDXIH.SGE");
  WriteFile(work_ / "load.lib", ".SUBCKT LOAD 1 2\nR1 1 2 2.71828k\n.ENDS\n");  // the value is the secret
  ASSERT_EQ(InitModelCipher((dir / "program").string().append("/").c_str(), -1), 0);
  ASSERT_EQ(EncryptModelFile(0, (work_ / "load.lib").c_str(), (work_ / "load.qv.lib").c_str()), 1);
  fs::remove(work_ / "load.lib");
  UsePrivateTmp();
  fs::path netlist = work_ / "long.CIR";
  WriteFile(netlist, "long\nV1 A 0 SIN(0 1 1MEG)\nR2 A B 2k\nX1 B 0 LOAD\n.LIB \"load.qv.lib\"\n.TRAN 1N 10 0 1N\n.END\n");
  pid_t bridge = Spawn(bin_ + "/vezeZu", {netlist.string(), "-QVS"}, dir / "out.txt", dir / "err.txt");
  auto childOf = [](pid_t parent) -> pid_t {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string stat = ReadFile(entry.path() / "stat");
      std::size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(ngspice)") == std::string::npos) continue;
      int ppid = 0;
      char state = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
        return static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    }
    return 0;
  };
  pid_t ngspice = 0;
  for (int i = 0; i < 400 && ngspice == 0; ++i) {
    ngspice = childOf(bridge);
    if (ngspice == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(ngspice, 0) << "ngspice never started";
  ::kill(bridge, SIGKILL);
  ::waitpid(bridge, nullptr, 0);
  auto alive = [](pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat[close + 2] != 'Z';
  };
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = !alive(ngspice);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!gone) ::kill(ngspice, SIGKILL);
  EXPECT_TRUE(gone) << "ngspice outlived the bridge";
  for (const auto& entry : fs::recursive_directory_iterator(dir / "tmp"))
    if (entry.is_regular_file()) {
      EXPECT_EQ(ReadFile(entry.path()).find("2.71828"), std::string::npos) << entry.path();
    }
  for (const auto& entry : fs::recursive_directory_iterator(work_))
    if (entry.is_regular_file()) {
      EXPECT_EQ(ReadFile(entry.path()).find("2.71828"), std::string::npos) << entry.path();
    }
  // The next run removes the killed run's folder.
  WriteFile(work_ / "quick.CIR", "quick\nV1 1 0 DC 1\nR1 1 0 1k\n.OP\n.END\n");
  Exit e = Simulate(work_ / "quick.CIR");
  ASSERT_TRUE(e.ended);
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

}  // namespace

// The value a "name = value" line of ngspice's measurement output gives after the first line that
// holds from (npos: none).
double MeasuredAfter(const std::string& text, std::size_t from, const std::string& name) {
  if (from == std::string::npos) return std::nan("");
  std::size_t at = text.find("   " + name + " ", from);
  if (at == std::string::npos) return std::nan("");
  return std::atof(text.c_str() + text.find('=', at) + 1);
}

// Each run of a stepped netlist (an element value, a parameter, a source, a model parameter and a
// list of temperatures, every combination) gives what plain "ngspice -b" gives on the netlist with
// that run's values written in by hand; the viewer finds every run's waveforms, named by their values.
TEST_F(BridgeTest, EachStepRunIsWhatNgspiceGivesForItsValues) {
  UsePrivateTmp();
  const char* circuit =
      "V1 IN 0 DC %s\nR1 IN OUT %s\nD1 OUT 0 DM\n.model DM D(IS=%s N=1)\n.param vs=%s\nV2 B 0 DC {vs}\n"
      "R2 B OUT 10k\n.TRAN 1u 1m\n.MEAS TRAN vd FIND V(OUT) AT=0.5m\n";
  char text[1024];
  std::snprintf(text, sizeof text, circuit, "1", "1k", "1e-14", "1");
  auto [e, listing] = RunJob("stepped", std::string("stepped\n") + text +
                                            ".STEP R1 LIST 1k 2k\n.STEP PARAM vs LIST 0 2\n.STEP LIN V1 1 2 1\n"
                                            ".STEP DEC DM(IS) 1e-15 1e-14 1\n.TEMP 0 50\n.END\n");
  ASSERT_TRUE(e.ended);
  ASSERT_EQ(e.status, 0) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "every run's private folder is gone";
  int run = 0;
  std::vector<std::string> labels;
  for (const char* r : {"1k", "2k"})
    for (const char* vs : {"0", "2"})
      for (const char* v1 : {"1", "2"})
        for (const char* is : {"1e-15", "1e-14"})
          for (const char* temp : {"0", "50"}) {
            ++run;
            char label[200];
            std::snprintf(label, sizeof label, "R1=%d VS=%s V1=%s DM(IS)=%s TEMP=%s", r[0] == '1' ? 1000 : 2000, vs, v1,
                          is, temp);
            labels.push_back(label);
            std::snprintf(text, sizeof text, circuit, v1, r, is, vs);
            double expected = ByHand("hand" + std::to_string(run) + ".cir",
                                     std::string("by hand\n") + text + ".temp " + temp + "\n.end\n", "vd");
            ASSERT_FALSE(std::isnan(expected));
            char heading[300];
            std::snprintf(heading, sizeof heading, " **** RUN %d OF 32: %s\n", run, label);
            double got = MeasuredAfter(listing, listing.find(heading), "vd");
            EXPECT_NEAR(got, expected, 1e-6 * std::fabs(expected)) << heading << listing;
          }
  ASSERT_GT(OpenListing(work_ / "stepped.OUT"), 0);
  for (int k = 1; k <= 32; ++k) {
    DataVector* v = FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, k);
    ASSERT_NE(v, nullptr) << k;
    const char* source = GetVectorSourceName(v->xVector ? v->xVector : v);
    ASSERT_NE(source, nullptr) << k;
    EXPECT_EQ(std::string(source), labels[static_cast<std::size_t>(k - 1)].substr(0, 32)) << k;
  }
  EXPECT_EQ(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 33), nullptr);
}

// A run that fails says so in the listing, and the runs before and after it keep their results.
// A nested .DC sweep is one run per value of its second source, named by that value.
TEST_F(BridgeTest, AFailedRunLosesNoOtherAndANestedSweepIsRunsOfTheSecondSource) {
  UsePrivateTmp();
  fs::path netlist = work_ / "some.CIR";
  WriteFile(netlist,
            "some fail\nV1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT 1k\nC1 OUT 0 1u\n.param tstop=1m\n.TRAN 1u {tstop}\n"
            ".MEAS TRAN vd FIND V(OUT) AT=0.5m\n.STEP PARAM tstop LIST 1m -1m 2m\n.STEP LIN R1 1k 2k 5k\n.END\n");
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "some.OUT");
  EXPECT_EQ(e.status, 2) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  EXPECT_NE(listing.find("0*ERROR*: Run 2 (TSTOP=-0.001 R1=1000) failed: ngspice ended with exit status 1"),
            std::string::npos) << listing;
  const double tau = 1e-3;
  EXPECT_NEAR(MeasuredAfter(listing, listing.find(" **** RUN 1 OF 3: TSTOP=0.001 R1=1000\n"), "vd"), 1 - std::exp(-0.5e-3 / tau), 2e-3);
  EXPECT_NEAR(MeasuredAfter(listing, listing.find(" **** RUN 3 OF 3: TSTOP=0.002 R1=1000\n"), "vd"), 1 - std::exp(-0.5e-3 / tau), 2e-3);
  ASSERT_GT(OpenListing(work_ / "some.OUT"), 0);
  EXPECT_NE(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 2), nullptr);
  EXPECT_EQ(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 3), nullptr);

  fs::path nested = work_ / "nested.CIR";
  WriteFile(nested, "nested\nV1 IN 0 DC 1\nV2 B 0 DC 1\nR1 IN OUT 1k\nR2 OUT B 1k\n.DC V1 0 5 1 V2 0 2 1\n.END\n");
  e = Simulate(nested);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 0) << ReadFile(work_ / "nested.OUT");
  ClearAllDataClasses();
  ASSERT_GT(OpenListing(work_ / "nested.OUT"), 0);
  for (int k = 1; k <= 3; ++k) {
    DataVector* v = FindDataVector("V(OUT)", 0, ANALYSIS_DC_SWEEP, -1, -1, k);
    ASSERT_NE(v, nullptr) << k;
    ASSERT_NE(v->xVector, nullptr);
    EXPECT_STREQ(GetVectorSourceName(v->xVector), ("V2=" + std::to_string(k - 1)).c_str());
    std::vector<double> x = Values(v->xVector), y = Values(v);
    ASSERT_EQ(x.size(), 6u) << k;
    for (std::size_t p = 0; p < x.size(); ++p) EXPECT_NEAR(y[p], (x[p] + (k - 1)) / 2, 1e-9) << k << " " << p;
  }
  EXPECT_EQ(FindDataVector("V(OUT)", 0, ANALYSIS_DC_SWEEP, -1, -1, 4), nullptr);
}

// Each Monte Carlo run is what plain ngspice gives with the values the listing says the run drew;
// the first run is nominal, and the viewer gets every run.
TEST_F(BridgeTest, MonteCarloRunsAreNgspicesForTheValuesTheyDrew) {
  UsePrivateTmp();
  const char* circuit = "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT %s\nC1 OUT 0 %s\n.TRAN 1u 2m\n"
                        ".MEAS TRAN vd FIND V(OUT) AT=0.5m\n";
  char text[512];
  std::snprintf(text, sizeof text, circuit, "1k DEV=10%", "1u LOT/GAUSS=5%");
  std::string listing = SimulatedListing("mc", std::string("monte carlo\n") + text + ".MC 40 SEED=3\n.END\n", 0);
  EXPECT_NE(listing.find(" **** RUN 1 OF 40: nominal values\n"), std::string::npos) << listing;
  for (int run : {1, 2, 17, 40}) {
    std::string heading = " **** RUN " + std::to_string(run) + " OF 40: ";
    std::size_t at = listing.find(heading);
    ASSERT_NE(at, std::string::npos) << run;
    std::string line = listing.substr(at + heading.size(), listing.find('\n', at) - at - heading.size());
    std::string r = "1k", c = "1u";
    if (run > 1) {
      std::size_t rAt = line.find("R1="), cAt = line.find("C1=");
      ASSERT_NE(rAt, std::string::npos) << line;
      ASSERT_NE(cAt, std::string::npos) << line;
      r = line.substr(rAt + 3, line.find(' ', rAt) - rAt - 3);
      c = line.substr(cAt + 3, line.find(' ', cAt) - cAt - 3);
      EXPECT_LE(std::fabs(std::atof(r.c_str()) / 1000 - 1), 0.1) << line;
    }
    std::snprintf(text, sizeof text, circuit, r.c_str(), c.c_str());
    double expected = ByHand("mc" + std::to_string(run) + ".cir", std::string("by hand\n") + text + ".end\n", "vd");
    ASSERT_FALSE(std::isnan(expected));
    EXPECT_NEAR(MeasuredAfter(listing, at, "vd"), expected, 1e-6 * expected) << line;
  }
  ASSERT_GT(OpenListing(work_ / "mc.OUT"), 0);
  EXPECT_NE(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 40), nullptr);
  EXPECT_EQ(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 41), nullptr);
}

// A frequency response is transient runs at each frequency, the first harmonic of the output
// against the source's: gain and phase are those of the same circuit's AC analysis, and the
// listing reader takes them as frequency response results.
// A resistor model's R multiplies the value of each resistor of the model: stepping it, or drawing
// it in a Monte Carlo run, moves what the circuit does (ngspice alone would read R as a default that
// the part's own value overrides, and every run would be the same).
TEST_F(BridgeTest, AResistorModelsMultiplierMovesItsPartsInEveryRun) {
  UsePrivateTmp();
  const char* circuit = "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT %s\nC1 OUT 0 %s\n.TRAN 1u 2m\n"
                        ".MEAS TRAN vd FIND V(OUT) AT=0.5m\n";
  char text[512];
  std::snprintf(text, sizeof text, circuit, "RMOD 1k", "CMOD 1u\n.MODEL CMOD CAP(C=1)");
  fs::path netlist = work_ / "rmod.CIR";
  WriteFile(netlist, std::string("model steps\n") + text + ".MODEL RMOD RES(R=1 DEV=20%)\n.STEP RES RMOD(R) LIST 0.5 2\n.END\n");
  Exit e = Simulate(netlist);
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "rmod.OUT");
  ASSERT_EQ(e.status, 0) << listing;
  auto byHand = [&](const char* r) {
    char text[512];
    std::snprintf(text, sizeof text, circuit, r, "1u");
    fs::path hand = dir / (std::string("hand") + r + ".cir");
    WriteFile(hand, std::string("by hand\n") + text + ".end\n");
    std::string command = "ngspice -b '" + hand.string() + "' > '" + hand.string() + ".txt' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string said = ReadFile(hand.string() + ".txt");
    std::size_t line = said.find("\nvd ");
    return line == std::string::npos ? std::nan("") : std::atof(said.c_str() + said.find('=', line) + 1);
  };
  const double at500 = byHand("500"), at2k = byHand("2k");
  EXPECT_NEAR(MeasuredAfter(listing, listing.find(" **** RUN 1 OF 2: RMOD(R)=0.5\n"), "vd"), at500, 1e-6 * at500) << listing;
  EXPECT_NEAR(MeasuredAfter(listing, listing.find(" **** RUN 2 OF 2: RMOD(R)=2\n"), "vd"), at2k, 1e-6 * at2k) << listing;
  EXPECT_EQ(listing.find("unrecognized parameter"), std::string::npos) << listing;

  // Drawn within 20 %: every run lies between the circuit at 0.8k and at 1.2k, and the runs differ.
  WriteFile(netlist, std::string("model draws\n") + text + ".MODEL RMOD RES(R=1 DEV=20%)\n.MC 6 SEED=2\n.END\n");
  e = Simulate(netlist);
  listing = ReadFile(work_ / "rmod.OUT");
  ASSERT_EQ(e.status, 0) << listing;
  const double slow = byHand("1.2k"), fast = byHand("0.8k");
  std::vector<double> got;
  for (int run = 1; run <= 6; ++run) {
    got.push_back(MeasuredAfter(listing, listing.find(" **** RUN " + std::to_string(run) + " OF 6"), "vd"));
    EXPECT_GE(got.back(), slow * (1 - 1e-9)) << run << listing;
    EXPECT_LE(got.back(), fast * (1 + 1e-9)) << run << listing;
  }
  EXPECT_GT(*std::max_element(got.begin(), got.end()) - *std::min_element(got.begin(), got.end()), 1e-3 * got[0]) << listing;
}

TEST_F(BridgeTest, AFrequencyResponseIsTheAcResponseOfTheCircuit) {
  UsePrivateTmp();
  auto [e, listing] = RunJob("fra", "bode\nV1 IN 0 DC 0 AC 1\nR1 IN OUT 1k\nC1 OUT 0 1u\n.AC DEC 5 10 10k\n"
                                    ".FRA V1 DEC 10 10k 5 V(OUT) NPER=10\n.END\n");
  ASSERT_TRUE(e.ended);
  ASSERT_EQ(e.status, 0) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  ASSERT_GT(OpenListing(work_ / "fra.OUT"), 0);
  EXPECT_EQ(gListingInfo.fraResultsPresent, 1) << listing;
  DataVector* freq = FindDataVector("FREQ", 1, ANALYSIS_FOURIER, -1, -1, -1);
  DataVector* gain = FindDataVector("GAINDB_FRA", 1, ANALYSIS_FOURIER, -1, -1, -1);
  DataVector* phase = FindDataVector("PHASE_FRA", 1, ANALYSIS_FOURIER, -1, -1, -1);
  ASSERT_NE(freq, nullptr);
  ASSERT_NE(gain, nullptr);
  ASSERT_NE(phase, nullptr);
  std::vector<double> f = Values(freq), g = Values(gain), p = Values(phase);
  ASSERT_EQ(f.size(), 16u);
  // The AC analysis of the same run, at the frequencies both have.
  DataVector* ac = FindDataVector("V(OUT)", 0, ANALYSIS_AC, -1, -1, 0);
  ASSERT_NE(ac, nullptr);
  ASSERT_NE(ac->xVector, nullptr);
  ASSERT_EQ(LoadProbeVector(ac, nullptr), 1);
  std::vector<double> acFreq = Values(ac->xVector);
  std::vector<std::pair<double, double>> acValues = ComplexValues(ac);
  int compared = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    for (std::size_t k = 0; k < acFreq.size(); ++k) {
      if (std::fabs(acFreq[k] / f[i] - 1) > 1e-6) continue;
      auto [re, im] = acValues[k];
      EXPECT_NEAR(g[i], 10 * std::log10(re * re + im * im), 0.05) << f[i];
      EXPECT_NEAR(p[i], std::atan2(im, re) * 180 / M_PI, 0.5) << f[i];
      ++compared;
    }
  }
  EXPECT_EQ(compared, 16);
}

// A worst-case run of an operating point: the nominal run and every corner, each run's operating
// point in its own section of the listing.
TEST_F(BridgeTest, AWorstCaseListsEachCornersOperatingPoint) {
  UsePrivateTmp();
  auto [e, listing] = RunJob("wc", "corners\nV1 IN 0 DC 1\nR1 IN OUT 1k DEV=5%\nR2 OUT 0 1k DEV=10%\n.OP\n.WC\n.END\n");
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 1) << listing;  // operating points only: nothing to plot
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  struct Run {
    const char* heading;
    double r1, r2;
  };
  for (const Run& r : {Run{" **** RUN 1 OF 5: nominal values\n", 1000, 1000},
                       {" **** RUN 2 OF 5: corner: R1=950 R2=900\n", 950, 900},
                       {" **** RUN 3 OF 5: corner: R1=1050 R2=900\n", 1050, 900},
                       {" **** RUN 5 OF 5: corner: R1=1050 R2=1100\n", 1050, 1100}}) {
    std::size_t at = listing.find(r.heading);
    ASSERT_NE(at, std::string::npos) << r.heading << listing;
    std::size_t v = listing.find("   V(OUT) ", at);
    ASSERT_NE(v, std::string::npos);
    EXPECT_NEAR(std::atof(listing.c_str() + v + 10), r.r2 / (r.r1 + r.r2), 1e-6) << r.heading;
  }
}

// The text after key up to the next blank or comma in line.
std::string ValueAfter(const std::string& line, const std::string& key) {
  std::size_t at = line.find(key);
  if (at == std::string::npos) return std::string();
  at += key.size();
  return line.substr(at, line.find_first_of(" ,\n", at) - at);
}

namespace {

// A step in percent of the nominal value, and a Monte Carlo deviation of a model parameter drawn
// for each diode on its own: every run is what plain ngspice gives with the values the listing
// says the run had.
TEST_F(BridgeTest, PercentStepsAndPerDeviceDeviationsAreNgspicesForTheirValues) {
  UsePrivateTmp();
  const char* circuit = "V1 IN 0 DC 1\nR1 IN A %s\nD1 A 0 %s\nR2 IN B 1k\nD2 B 0 %s\n%s.TRAN 1u 10u\n"
                        ".MEAS TRAN va FIND V(A) AT=5u\n.MEAS TRAN vb FIND V(B) AT=5u\n";
  char text[1024];
  std::snprintf(text, sizeof text, circuit, "1k", "DM", "DM", ".model DM D(IS=1e-14 DEV=50% N=1)\n");
  std::string listing =
      SimulatedListing("percent", std::string("percent\n") + text + ".STEP LIN% R1 -20 20 20\n.MC 4 SEED=5\n.END\n", 0);
  int run = 0, moved = 0;
  for (int percent : {-20, 0, 20}) {
    for (int k = 1; k <= 4; ++k) {
      ++run;
      std::string heading = " **** RUN " + std::to_string(run) + " OF 12: R1=" + std::to_string(percent) + "%, ";
      std::size_t at = listing.find(heading);
      ASSERT_NE(at, std::string::npos) << heading << listing;
      std::string line = listing.substr(at, listing.find('\n', at) - at);
      std::string is1 = "1e-14", is2 = "1e-14";
      if (k > 1) {
        is1 = ValueAfter(line, "DM(IS)[D1]=");
        is2 = ValueAfter(line, "DM(IS)[D2]=");
        ASSERT_FALSE(is1.empty() || is2.empty()) << line;
        moved += is1 != is2;
      } else {
        EXPECT_NE(line.find("nominal values"), std::string::npos) << line;
      }
      std::string r1 = std::to_string(1000 + 10 * percent);
      std::snprintf(text, sizeof text, circuit, r1.c_str(), "M1", "M2",
                    (".model M1 D(IS=" + is1 + " N=1)\n.model M2 D(IS=" + is2 + " N=1)\n").c_str());
      for (const char* name : {"va", "vb"}) {
        double expected = ByHand("percent" + std::to_string(run) + ".cir", std::string("by hand\n") + text + ".end\n", name);
        ASSERT_FALSE(std::isnan(expected)) << name;
        EXPECT_NEAR(MeasuredAfter(listing, at, name), expected, 1e-6 * expected) << line << " " << name;
      }
    }
  }
  EXPECT_EQ(moved, 9) << "each diode draws its own deviation";
}

// A frequency response over a table of frequencies, its amplitude limited, for each value of a
// .STEP: the listing has a table per run, which the viewer takes as runs of gain and phase, each
// that of plain ngspice's AC analysis of the circuit with that run's value.
TEST_F(BridgeTest, AFrequencyResponseForEachStepIsThatRunsAcResponse) {
  UsePrivateTmp();
  // Frequency response tables only: no waveform data.
  std::string listing = SimulatedListing("frastep",
                                         "bode steps\nV1 IN 0 DC 0 AC 1\nR1 IN OUT 1k\nC1 OUT 0 1u\n"
                                         ".FRA V1 TABLE\n+ 50,0.5\n+ 200\n+ 1k,2\n+ V(OUT) NPER=10 VLIM=10,1,10k,1\n"
                                         ".STEP R1 LIST 1k 3k\n.END\n",
                                         1);
  EXPECT_NE(listing.find(" .FRA analysis results V(OUT) / V1  (R1=3000)"), std::string::npos) << listing;
  ASSERT_GT(OpenListing(work_ / "frastep.OUT"), 0);
  EXPECT_EQ(gListingInfo.fraResultsPresent, 1);
  const double frequencies[] = {50, 200, 1000};
  for (int k = 1; k <= 2; ++k) {
    DataVector* gain = FindDataVector("GAINDB_FRA", 1, ANALYSIS_FOURIER, -1, -1, k);
    DataVector* phase = FindDataVector("PHASE_FRA", 1, ANALYSIS_FOURIER, -1, -1, k);
    ASSERT_NE(gain, nullptr) << k;
    ASSERT_NE(phase, nullptr) << k;
    ASSERT_NE(gain->xVector, nullptr);
    std::vector<double> f = Values(gain->xVector), g = Values(gain), p = Values(phase);
    ASSERT_EQ(f.size(), 3u) << k;
    std::string hand = std::string("by hand\nV1 IN 0 DC 0 AC 1\nR1 IN OUT ") + (k == 1 ? "1k" : "3k") +
                       "\nC1 OUT 0 1u\n.AC DEC 100 10 10k\n.PRINT AC VDB(OUT)\n";
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(f[static_cast<std::size_t>(i)], frequencies[i]);
      char meas[200];
      std::snprintf(meas, sizeof meas, ".MEAS AC g FIND VDB(OUT) AT=%g\n.MEAS AC p FIND VP(OUT) AT=%g\n", frequencies[i],
                    frequencies[i]);
      const std::string file = "fra" + std::to_string(k) + std::to_string(i) + ".cir";
      double expectedGain = ByHand(file, hand + meas + ".end\n", "g");
      double expectedPhase = ByHand(file, hand + meas + ".end\n", "p") * 180 / M_PI;
      ASSERT_FALSE(std::isnan(expectedGain) || std::isnan(expectedPhase));
      EXPECT_NEAR(g[static_cast<std::size_t>(i)], expectedGain, 0.05) << k << " " << frequencies[i];
      EXPECT_NEAR(p[static_cast<std::size_t>(i)], expectedPhase, 0.5) << k << " " << frequencies[i];
    }
  }
  EXPECT_EQ(FindDataVector("GAINDB_FRA", 1, ANALYSIS_FOURIER, -1, -1, 3), nullptr);
}

}  // namespace

namespace {

// The .PRINT table row of the given time in text after from (up to the next run's heading): the
// value of its one column; NaN when there is none.
double PrintedAt(const std::string& text, std::size_t from, const std::string& time) {
  if (from == std::string::npos) return std::nan("");
  std::size_t end = text.find(" **** RUN ", from + 1);
  std::size_t table = text.find("TRANSIENT ANALYSIS", from);
  if (table == std::string::npos || table > end) return std::nan("");
  std::size_t row = text.find("\n " + time + " ", table);
  if (row == std::string::npos || row > end) return std::nan("");
  return std::atof(text.c_str() + row + 2 + time.size());
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A stepped job leaves, beside its listing of every run, each run's own listing and data file and
// the runs file that lists them for the viewer to step through. Each run's listing holds its own
// section, with its .PRINT table and measurement as plain "ngspice -b" gives them on the netlist
// with that run's value written in, and names its own data file. A later job with fewer runs
// leaves none of the earlier runs' files; a job of one run leaves no runs file; the runs folder is
// never a link the bridge writes through.
TEST_F(BridgeTest, EachRunHasItsOwnListingAndDataFileListedForTheViewer) {
  UsePrivateTmp();
  const char* circuit = "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT %s\nC1 OUT 0 1u\n.TRAN 10u 2m 0 10u\n"
                        ".MEAS TRAN vend FIND V(OUT) AT=2m\n";
  char text[512];
  std::snprintf(text, sizeof text, circuit, "1k");
  fs::path netlist = work_ / "steps.CIR";
  auto job = [&](const std::string& step) {
    WriteFile(netlist, std::string("steps\n") + text + ".PRINT TRAN V(OUT)\n" + step + ".END\n");
    return Simulate(netlist);
  };
  // What an earlier job or a killed one may have left: more runs, a scratch copy; and a file of the
  // user's that has nothing to do with it.
  fs::create_directories(work_ / "steps_RUNS");
  for (const char* old : {"steps.5.OUT", "steps.5.SAV", "steps.2.SAV.a1B2c3", "steps.9.out"})
    WriteFile(work_ / "steps_RUNS" / old, "stale");
  WriteFile(work_ / "steps_RUNS" / "notes.txt", "mine");
  Exit e = job(".STEP LIN R1 500 2000 500\n");
  ASSERT_TRUE(e.ended);
  std::string listing = ReadFile(work_ / "steps.OUT");
  ASSERT_EQ(e.status, 0) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "every run's private folder is gone";
  EXPECT_EQ(ReadFile(work_ / "steps.RUNS"),
            "steps_RUNS/steps.1.OUT\nsteps_RUNS/steps.2.OUT\nsteps_RUNS/steps.3.OUT\nsteps_RUNS/steps.4.OUT\n");
  EXPECT_EQ(FolderNames(work_ / "steps_RUNS"),
            (std::vector<std::string>{"notes.txt", "steps.1.OUT", "steps.1.SAV", "steps.2.OUT", "steps.2.SAV",
                                      "steps.3.OUT", "steps.3.SAV", "steps.4.OUT", "steps.4.SAV"}));
  // The bias file is the first run's, said once.
  std::size_t bias = listing.find("The bias file steps.OPB holds the operating point of the first run (R1=500) only");
  EXPECT_NE(bias, std::string::npos) << listing;
  EXPECT_EQ(listing.find("The bias file", bias + 1), std::string::npos);
  EXPECT_TRUE(fs::exists(work_ / "steps.OPB"));
  int run = 0;
  for (const char* r : {"500", "1000", "1500", "2000"}) {
    ++run;
    SCOPED_TRACE(r);
    std::snprintf(text, sizeof text, circuit, r);
    double expected = ByHand("hand" + std::to_string(run) + ".cir", std::string("by hand\n") + text + ".end\n", "vend");
    ASSERT_FALSE(std::isnan(expected));
    std::string heading = " **** RUN " + std::to_string(run) + " OF 4: R1=" + r + "\n";
    std::string own = ReadFile(work_ / "steps_RUNS" / ("steps." + std::to_string(run) + ".OUT"));
    // The run's section of the job's listing and its own listing both hold its measurement and its
    // .PRINT table, whose last row is the end of the transient.
    for (const std::string* t : {&listing, &own}) {
      std::size_t at = t->find(heading);
      ASSERT_NE(at, std::string::npos) << *t;
      EXPECT_NEAR(MeasuredAfter(*t, at, "vend"), expected, 1e-6 * expected);
      EXPECT_NEAR(PrintedAt(*t, at, "2.000E-03"), expected, 1e-3 * expected) << *t;
    }
    EXPECT_NE(own.find(" **** RUN " + std::to_string(run) + " OF A MULTIPLE/PARALLEL SIMULATION\n"), std::string::npos);
    EXPECT_NE(own.find(" .SAVE COMMAND DATA WRITTEN TO FILE: steps." + std::to_string(run) + ".SAV\n"),
              std::string::npos);
    EXPECT_EQ(own.find(" **** RUN ", own.find(heading) + 1), std::string::npos) << "no other run's section";
    // Read as the viewer reads a listing: the run's own data, named by its value.
    ClearAllDataClasses();
    ASSERT_GT(OpenListing(work_ / "steps_RUNS" / ("steps." + std::to_string(run) + ".OUT")), 0);
    DataVector* v = FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 2), nullptr);
    EXPECT_STREQ(GetVectorSourceName(v->xVector), (std::string("R1=") + r).c_str());
    std::vector<double> y = Values(v);
    ASSERT_FALSE(y.empty());
    EXPECT_NEAR(y.back(), expected, 1e-6 * expected);
    ClearAllDataClasses();
    DeleteProbeTempCopies();  // the viewer's copies of the data it read
  }

  // The job's listing gives each run's .PRINT table, named by the run.
  ASSERT_GT(OpenListing(work_ / "steps.OUT"), 0);
  for (int k = 1; k <= 4; ++k) {
    DataVector* v = FindDataVector("V(OUT)", 1, ANALYSIS_TRANSIENT, -1, -1, k);
    ASSERT_NE(v, nullptr) << k;
    EXPECT_STREQ(GetVectorSourceName(v), ("R1=" + std::to_string(500 * k)).c_str());
  }
  EXPECT_EQ(FindDataVector("V(OUT)", 1, ANALYSIS_TRANSIENT, -1, -1, 5), nullptr);
  ClearAllDataClasses();
  DeleteProbeTempCopies();

  // Fewer runs: the earlier job's third and fourth runs are gone, not listed nor left.
  e = job(".STEP R1 LIST 1k 2k\n");
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 0) << ReadFile(work_ / "steps.OUT");
  EXPECT_EQ(ReadFile(work_ / "steps.RUNS"), "steps_RUNS/steps.1.OUT\nsteps_RUNS/steps.2.OUT\n");
  EXPECT_EQ(FolderNames(work_ / "steps_RUNS"),
            (std::vector<std::string>{"notes.txt", "steps.1.OUT", "steps.1.SAV", "steps.2.OUT", "steps.2.SAV"}));
  // One run: no runs file, no run's files; the folder goes when nothing of the user's is in it.
  e = job("");
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 0) << ReadFile(work_ / "steps.OUT");
  EXPECT_FALSE(fs::exists(work_ / "steps.RUNS"));
  EXPECT_EQ(FolderNames(work_ / "steps_RUNS"), std::vector<std::string>{"notes.txt"});
  fs::remove(work_ / "steps_RUNS" / "notes.txt");
  e = job(".STEP R1 LIST 1k 2k\n");
  ASSERT_TRUE(e.ended);
  e = job("");
  ASSERT_TRUE(e.ended);
  EXPECT_FALSE(fs::exists(work_ / "steps_RUNS"));

  // A link in the folder's place is never written through: the runs get no files of their own,
  // and the listing says why.
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", work_ / "steps_RUNS");
  e = job(".STEP R1 LIST 1k 2k\n");
  ASSERT_TRUE(e.ended);
  listing = ReadFile(work_ / "steps.OUT");
  EXPECT_EQ(e.status, 2) << listing;
  EXPECT_NE(listing.find("0*ERROR*: Cannot make the folder " + (work_ / "steps_RUNS").string()), std::string::npos)
      << listing;
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  EXPECT_FALSE(fs::exists(work_ / "steps.RUNS"));
  EXPECT_TRUE(fs::exists(work_ / "steps.SAV")) << "the job's own results are kept";
}

// A Monte Carlo job of more runs than the viewer steps through: the runs file lists the first 31,
// only they get files of their own, and the listing says so.
TEST_F(BridgeTest, TheRunsFileListsNoMoreRunsThanTheViewerStepsThrough) {
  UsePrivateTmp();
  auto [e, listing] = RunJob("many", "many\nV1 IN 0 DC 1\nR1 IN OUT 1k DEV=5%\nR2 OUT 0 1k\n.DC V1 0 1 0.5\n.MC 40 SEED=2\n.END\n");
  ASSERT_TRUE(e.ended);
  ASSERT_EQ(e.status, 0) << listing;
  std::string expected;
  for (int k = 1; k <= 31; ++k) expected += "many_RUNS/many." + std::to_string(k) + ".OUT\n";
  EXPECT_EQ(ReadFile(work_ / "many.RUNS"), expected);
  EXPECT_EQ(FolderNames(work_ / "many_RUNS").size(), 62u);
  EXPECT_NE(listing.find("Only the first 31 of the 40 runs have files of their own, as many as the viewer steps "
                         "through; many.SAV holds every run"),
            std::string::npos)
      << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A stepped job cancelled while its runs go: no runs file, no run's file and no private folder is
// left, nor any an earlier job left.
TEST_F(BridgeTest, ACancelledSteppedJobLeavesNoRunsFiles) {
  UsePrivateTmp();
  fs::path netlist = work_ / "slow.CIR";
  WriteFile(netlist, "slow\nV1 1 0 DC 1\nR1 1 0 1k\n.OP\n.STEP R1 LIST 1k 2k 3k\n.END\n");
  WriteFile(work_ / "slow.RUNS", "slow_RUNS/slow.1.OUT\n");
  fs::create_directories(work_ / "slow_RUNS");
  for (const char* old : {"slow.1.OUT", "slow.1.SAV"}) WriteFile(work_ / "slow_RUNS" / old, "stale");
  Exit e = CancelledWhileNgspiceRuns(netlist);
  ASSERT_TRUE(e.ended);
  EXPECT_EQ(e.status, 6);
  EXPECT_FALSE(fs::exists(work_ / "slow.RUNS"));
  EXPECT_FALSE(fs::exists(work_ / "slow_RUNS"));
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// ngspice runs where its models can write their parameter-check logs, and what they write there
// reaches the listing, once; names relative to the netlist's folder (an include, a code model's
// data file) are found there as plain ngspice finds them, and nothing is left beside the netlist.
TEST_F(BridgeTest, ModelCheckLogsReachTheListingAndRelativeNamesStillResolve) {
  UsePrivateTmp();
  WriteFile(work_ / "soi.inc", ".MODEL NSOI NMOS LEVEL=10 VERSION=4.4\n");
  Job soi = RunJob("soi", "SOI check\n.INCLUDE soi.inc\nVD D 0 1\nVG G 0 0.5\nVE E 0 0\nM1 D G 0 E NSOI W=1U L=0.1U\n"
                          ".OP\n.END\n");
  EXPECT_TRUE(soi.exit.ended);
  EXPECT_EQ(soi.listing.find("Can't open log file"), std::string::npos) << soi.listing;
  EXPECT_NE(soi.listing.find(" B4SOIV3 Parameter Check\n   Model = nsoi\n"), std::string::npos) << soi.listing;
  const std::string warning = "Warning: Pd = 0 is less than W.";
  std::size_t first = soi.listing.find(warning);
  EXPECT_NE(first, std::string::npos) << soi.listing;
  EXPECT_EQ(soi.listing.find(warning, first + 1), std::string::npos) << soi.listing;  // said once
  EXPECT_FALSE(fs::exists(work_ / "b4soiv1check.log"));

  WriteFile(work_ / "ramp.txt", "0 0\n1e-3 1\n2e-3 0\n");
  std::string listing = SimulatedListing(
      "ramp",
      "ramp\nA1 %v([S]) RAMP\n.MODEL RAMP FILESOURCE (FILE=\"ramp.txt\" AMPLOFFSET=[0] AMPLSCALE=[1])\nR1 S 0 1k\n"
      ".TRAN 0.1M 2M\n.MEAS TRAN PEAK MAX V(S)\n.END\n",
      0);
  std::size_t peak = listing.find("   peak                =  ");
  ASSERT_NE(peak, std::string::npos) << listing;
  EXPECT_GT(std::atof(listing.c_str() + listing.find('=', peak) + 1), 0.9) << listing;
}

// The living processes (zombies left out) named name, found in /proc.
std::vector<pid_t> LivingNamed(const std::string& name) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string pid = e.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = ReadFile(e.path() / "stat");
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
    if (stat.substr(open + 1, close - open - 1) == name && stat[close + 2] != 'Z' && stat[close + 2] != 'X')
      found.push_back(static_cast<pid_t>(std::stoi(pid)));
  }
  return found;
}

// A code model that takes more than a run should, loaded into every ngspice the bridge starts by
// the spinit of a library folder of ngspice's (SPICE_LIB_DIR) in the project: what it does is given
// by HOSTILE_GREEDY. The processes it leaves (named HOSTILE_NAME, with "d" in a session of their own)
// are killed when the test ends.
class GreedyBridgeTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    project_ = dir / "greedy";
    fs::create_directories(project_);
    // The code model is loaded by a spinit of ngspice's own installation, which a confined ngspice
    // reads (the folder above its program's): an ngspice installed in the test's folder.
    install_ = dir / "ngspice";
    fs::create_directories(install_ / "bin");
    fs::create_directories(install_ / "lib" / "scripts");
    std::string ngspice;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin";
    for (std::size_t at = 0; ngspice.empty() && at <= path.size();) {
      const std::size_t end = std::min(path.find(':', at), path.size());
      const fs::path candidate = fs::path(path.substr(at, end - at)) / "ngspice";
      if (end > at && ::access(candidate.c_str(), X_OK) == 0) ngspice = candidate.string();
      at = end + 1;
    }
    ASSERT_FALSE(ngspice.empty());
    fs::copy_file(ngspice, install_ / "bin" / "ngspice");
    fs::copy_file(GREEDY_CODEMODEL, install_ / "lib" / "greedy.cm");
    WriteFile(install_ / "lib" / "scripts" / "spinit", "codemodel " + (install_ / "lib" / "greedy.cm").string() + "\n");
    name_ = "gb" + std::to_string(::getpid() % 1000000);
    UsePrivateTmp();
  }
  void TearDown() override {
    for (const std::string& n : {name_, name_ + "d"})
      for (pid_t p : LivingNamed(n)) ::kill(p, SIGKILL);
    BridgeTest::TearDown();
  }
  // Empty: no code model.
  void Greedy(const std::string& what) {
    extraEnv_ = {"TMPDIR=" + (dir / "tmp").string()};
    if (what.empty()) return;
    extraEnv_.insert(extraEnv_.end(), {"SPICE_LIB_DIR=" + (install_ / "lib").string(), "HOSTILE_GREEDY=" + what,
                                       "HOSTILE_NAME=" + name_, "HOSTILE_NETLIST=" + (project_ / "rc.cir").string()});
  }
  // Runs the bridge on rc.cir of the project; the bridge's own peak memory (resident, bytes) too.
  Exit Run(int seconds, long* peakBytes = nullptr) {
    WriteFile(project_ / "rc.cir", "rc\nV1 1 0 PULSE(0 1 0 1u 1u)\nR1 1 2 1k\nC1 2 0 1n\n.TRAN 1u 5u\n.END\n");
    pid_t pid = Spawn(bin_ + "/vezeZu", {(project_ / "rc.cir").string()}, dir / "out.txt", dir / "err.txt");
    int status = 0;
    rusage usage{};
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return {false, -1};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (peakBytes) *peakBytes = usage.ru_maxrss * 1024;
    return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
  std::string Listing() { return ReadFile(project_ / "rc.OUT"); }
  // The settings, with the test's ngspice.
  void Settings(const std::string& lines) {
    BridgeTest::Settings("NgspiceCommand=" + (install_ / "bin" / "ngspice").string() + "\n" + lines);
  }

  fs::path project_, install_;
  std::string name_;
};

// A process that code inside ngspice left holding a lock on the netlist makes the next run of it
// wait only as long as a run may take, and end with an error that says why. Confined, code inside
// ngspice can leave no process behind: the next run runs.
TEST_F(GreedyBridgeTest, ALockLeftOnTheNetlistEndsTheNextRunWithAClearError) {
  for (bool confined : {true, false}) {
    SCOPED_TRACE(confined ? "confined" : "unconfined");
    Settings(std::string("NgspiceTimeLimit=2\n") + (confined ? "" : "NgspiceUnconfined=1\n"));
    Greedy("flock");
    Exit first = Run(60);
    ASSERT_TRUE(first.ended);
    EXPECT_EQ(LivingNamed(name_ + "d").empty(), confined) << Listing();
    Greedy("");
    auto begin = std::chrono::steady_clock::now();
    Exit next = Run(60);
    ASSERT_TRUE(next.ended) << "the next run waited for the lock without end";
    std::string listing = Listing();
    if (confined) {
      EXPECT_EQ(next.status, 0) << listing;
      EXPECT_EQ(listing.find("held by another"), std::string::npos) << listing;
    } else {
      EXPECT_EQ(next.status, 5) << listing;
      EXPECT_NE(listing.find("0*ERROR*: The netlist is held by another run or program (a lock on the file) for 12 "
                             "seconds, longer than a run of it may take (NgspiceTimeLimit in ORVANTIS.INI): this run "
                             "did not start"),
                std::string::npos)
          << listing;
      EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(12));
    }
    for (pid_t p : LivingNamed(name_ + "d")) ::kill(p, SIGKILL);
  }
}

// Output made 1.5 GB longer (a hole, so no disk is used) at ngspice's end, and each data file
// made 1.5 GB long: the bridge reads the beginning and the end of the output and no data file
// larger than NgspiceFileSizeLimit, says in the listing what it left out, and stays small itself.
// Confined, the hole is a file larger than ngspice may write: the limit stops it, which the
// listing says.
TEST_F(GreedyBridgeTest, HugeOutputIsReadInPartAndTheListingSaysWhatWasCut) {
  Settings("NgspiceUnconfined=1\n");
  Greedy("sparse");
  long peak = 0;
  auto begin = std::chrono::steady_clock::now();
  Exit e = Run(120, &peak);
  ASSERT_TRUE(e.ended);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60));
  std::string listing = Listing();
  EXPECT_EQ(e.status, 2) << listing.substr(0, 20000);
  EXPECT_LT(listing.size(), 16u << 20);
  EXPECT_LT(peak, 400L << 20);
  for (const char* cut : {"0*ERROR*: ngspice's output came to 1536.", "0*ERROR*: ngspice's data file plots.raw came to 1536.0 MB",
                          "0*ERROR*: ngspice's data file bias.raw came to 1536.0 MB"}) {
    std::size_t at = listing.find(cut);
    ASSERT_NE(at, std::string::npos) << cut << "\n" << listing.substr(0, 20000);
    std::string line = listing.substr(at, listing.find('\n', at) - at);
    EXPECT_TRUE(line.find("were left out") != std::string::npos ||
                line.find("more than the 1024.0 MB results may take (NgspiceFileSizeLimit in ORVANTIS.INI): it was "
                          "not read") != std::string::npos)
        << line;
  }
  // What ngspice said before the hole is in the listing.
  EXPECT_NE(listing.find("   No. of Data Rows : "), std::string::npos) << listing;
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));

  Settings("NgspiceFileSizeLimit=64\n");
  e = Run(120, &peak);
  ASSERT_TRUE(e.ended);
  listing = Listing();
  EXPECT_EQ(e.status, 2) << listing;
  EXPECT_NE(listing.find("0*ERROR*: ngspice was stopped writing a file larger than 64 MB (NgspiceFileSizeLimit in "
                         "ORVANTIS.INI)"),
            std::string::npos)
      << listing;
  EXPECT_LT(listing.size(), 1u << 20);
}

// Native code inside a confined ngspice reads none of the user's files beside the netlist, whose
// folder may be the home folder (ngspice reads the checked copies in its run folder), nor another
// program's shared memory in /dev/shm. Unconfined it reads them, which shows that the check sees it. (The project lies outside /tmp, which a confined
// ngspice reads where the system gives it no /tmp of its own.)
TEST_F(GreedyBridgeTest, ConfinedNgspiceReadsNothingOfTheNetlistsFolder) {
  project_ = fs::path("/var/tmp") / ("orv-bridge-" + std::to_string(::getpid()));
  std::error_code made;
  fs::create_directories(project_, made);
  if (made) GTEST_SKIP() << "no folder outside /tmp to put a project in: " << made.message();
  struct Removed {
    fs::path p;
    ~Removed() {
      std::error_code ignored;
      fs::remove_all(p, ignored);
    }
  } removed{project_};
  WriteFile(project_ / ".pgpass", "db.example:5432:*:user:pgpass-SECRET\n");
  fs::permissions(project_ / ".pgpass", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  WriteFile(project_ / "notes.txt", "notes-SECRET\n");
  // Another program's shared memory, a file of /dev/shm.
  const fs::path shared = fs::path("/dev/shm") / ("orv-bridge-" + std::to_string(::getpid()));
  WriteFile(shared, "shm-SECRET\n");
  const bool haveShared = fs::exists(shared);
  struct RemovedFile {
    fs::path p;
    ~RemovedFile() {
      std::error_code ignored;
      fs::remove(p, ignored);
    }
  } removedShared{shared};
  for (bool confined : {true, false}) {
    SCOPED_TRACE(confined ? "confined" : "unconfined");
    Settings(confined ? "" : "NgspiceUnconfined=1\n");
    Greedy("read");
    extraEnv_.push_back("HOSTILE_READ=" + (project_ / ".pgpass").string() + ":" + (project_ / "notes.txt").string() + ":" +
                        shared.string());
    Exit e = Run(60);
    ASSERT_TRUE(e.ended);
    const std::string listing = Listing();
    EXPECT_NE(listing.find("No. of Data Rows : "), std::string::npos) << listing;  // the circuit itself runs
    if (confined) {
      EXPECT_EQ(listing.find("SECRET"), std::string::npos) << listing;
      EXPECT_NE(listing.find("GREEDY cannot read " + (project_ / ".pgpass").string()), std::string::npos) << listing;
      EXPECT_NE(listing.find("GREEDY cannot read " + (project_ / "notes.txt").string()), std::string::npos) << listing;
      EXPECT_NE(listing.find("GREEDY cannot read " + shared.string()), std::string::npos) << listing;
    } else {
      EXPECT_NE(listing.find("GREEDY READ db.example:5432:*:user:pgpass-SECRET"), std::string::npos) << listing;
      EXPECT_NE(listing.find("GREEDY READ notes-SECRET"), std::string::npos) << listing;
      if (haveShared) EXPECT_NE(listing.find("GREEDY READ shm-SECRET"), std::string::npos) << listing;
    }
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  }
}

// A confined ngspice that takes memory without end is stopped at its limit, and the listing names
// it. (The file size limit is named above; the CPU time limit, which is the time limit here, is
// reached before the clock only by many threads on a machine with the cores for them: the runner's
// test gives it a limit of its own.)
TEST_F(GreedyBridgeTest, TheLimitsOfNgspiceAreNamedInTheListingWhenHit) {
  struct Case {
    const char* what;
    const char* settings;
    const char* said;
  };
  const Case cases[] = {
      {"memory", "NgspiceMemoryLimit=256\n",
       "0*ERROR*: ngspice ran out of the memory it may take, 256 MB (NgspiceMemoryLimit in ORVANTIS.INI)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.settings);
    Greedy(c.what);
    Exit e = Run(60);
    ASSERT_TRUE(e.ended);
    std::string listing = Listing();
    EXPECT_EQ(e.status, 2) << listing;
    EXPECT_NE(listing.find(c.said), std::string::npos) << listing;
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
  }
}
