#include "simulator/bridge.h"

#include <fcntl.h>
#include <signal.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "simulator/convert.h"
#include "simulator/databasemodels.h"
#include "simulator/encrypted.h"
#include "simulator/includes.h"
#include "simulator/listing.h"
#include "simulator/ngspicetext.h"
#include "simulator/prepare.h"
#include "simulator/printtables.h"
#include "simulator/rawfile.h"
#include "simulator/text.h"
#include "simulator/results.h"
#include "simulator/runfolder.h"
#include "simulator/runner.h"
#include "simulator/runs.h"
#include "simulator/simulate.h"
#include "simulator/spiceinit.h"
#include "simulator/userfile.h"

namespace sim {
namespace {

volatile std::sig_atomic_t gCancel = 0;

void OnStopSignal(int) { gCancel = 1; }

struct Options {
  std::string netlist;
  bool suite = false;  // -QVS: an interactive run of the suite's programs
  bool batch = false;  // -batch: one of a multiple/parallel run
  int run = 0;
  std::vector<std::string> ignored;
};

bool EqualNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 1 && a[0] == '-') {
      if (EqualNoCase(a, "-QVS")) {
        o.suite = true;
      } else if (EqualNoCase(a, "-batch")) {
        o.batch = true;
      } else if (strncasecmp(a.c_str(), "-run:", 5) == 0) {
        char* end = nullptr;
        long n = std::strtol(a.c_str() + 5, &end, 10);
        if (*end == '\0' && end != a.c_str() + 5 && n > 0 && n < 100000) o.run = static_cast<int>(n);
        else o.ignored.push_back(a);
      } else {
        o.ignored.push_back(a);
      }
    } else if (o.netlist.empty()) {
      o.netlist = a;
    } else {
      o.ignored.push_back(a);
    }
  }
  return o;
}

// Where ngspice is and how long it may run: ORVANTIS.INI of the program folder, else of the
// user's configuration folder, section Orvantis.
struct Settings {
  std::string ngspice = "ngspice";
  double limitSeconds = 3600;
  bool unconfined = false;  // NgspiceUnconfined=1: ngspice runs with the user's rights
  // NgspiceMemoryLimit (MB): the memory the job's ngspice runs may take together; by default half
  // the machine's, so that the desktop stays usable whatever a netlist makes ngspice do.
  unsigned long long memoryBytes = 0;
  // NgspiceFileSizeLimit (MB): the largest file ngspice may write, and so the largest data file of
  // its that the bridge reads.
  unsigned long long fileBytes = 1024ULL << 20;
};

// Half of the machine's memory; 0 when it cannot be told.
unsigned long long HalfTheMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size) / 2 : 0;
}

Settings ReadSettings() {
  Settings s;
  char module[PATH_MAX];
  std::string ini;
  if (GetModuleFileName(nullptr, module, sizeof module) > 0) {
    std::string folder = module;
    folder = folder.substr(0, folder.rfind('/') + 1);
    char found[PATH_MAX];
    FindFileNoCase((folder + "ORVANTIS.INI").c_str(), found, sizeof found);
    if (::access(found, R_OK) == 0) ini = found;
  }
  if (ini.empty()) {
    char folder[PATH_MAX];
    UINT n = GetWindowsDirectory(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder) return s;
    char found[PATH_MAX];
    FindFileNoCase((std::string(folder) + "/ORVANTIS.INI").c_str(), found, sizeof found);
    ini = found;
  }
  char buffer[PATH_MAX];
  GetPrivateProfileString("Orvantis", "NgspiceCommand", "ngspice", buffer, sizeof buffer, ini.c_str());
  if (buffer[0]) s.ngspice = buffer;
  int limit = static_cast<int>(GetPrivateProfileInt("Orvantis", "NgspiceTimeLimit", 3600, ini.c_str()));
  if (limit > 0) s.limitSeconds = limit;
  s.unconfined = GetPrivateProfileInt("Orvantis", "NgspiceUnconfined", 0, ini.c_str()) != 0;
  s.memoryBytes = HalfTheMemory();
  int memory = static_cast<int>(GetPrivateProfileInt("Orvantis", "NgspiceMemoryLimit", 0, ini.c_str()));
  if (memory > 0) s.memoryBytes = static_cast<unsigned long long>(memory) << 20;
  int fileSize = static_cast<int>(GetPrivateProfileInt("Orvantis", "NgspiceFileSizeLimit", 0, ini.c_str()));
  if (fileSize > 0) s.fileBytes = static_cast<unsigned long long>(fileSize) << 20;
  return s;
}

std::string FormatTemperature(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", t);
  return text;
}

// Removes a file; false when it is there and cannot be removed.
bool Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The viewer steps through at most this many runs of a runs file, and tells the user at every step
// when there are more: a runs file lists no more, and only these runs get files of their own.
constexpr std::size_t kSteppedRuns = 31;

// True for the name of a run's own result file of the netlist named base ("RC.3.OUT", "RC.12.SAV",
// any case) or of a scratch copy of one that a killed run left behind ("RC.3.OUT.a1B2c3").
bool IsRunFileName(const std::string& name, const std::string& base) {
  if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
    return false;
  std::size_t at = base.size() + 1, digits = at;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  if (digits == at || digits + 4 > name.size()) return false;
  std::string extension = name.substr(digits, 4);
  if (!EqualNoCase(extension, ".OUT") && !EqualNoCase(extension, ".SAV")) return false;
  return digits + 4 == name.size() || (name[digits + 4] == '.' && name.size() == digits + 4 + 7);
}

// The bridge's own folder, where the key file of encrypted models is installed.
std::string ProgramFolder() {
  char module[PATH_MAX];
  if (GetModuleFileName(nullptr, module, sizeof module) == 0) return {};
  std::string folder = module;
  return folder.substr(0, folder.rfind('/') + 1);
}

class Bridge {
 public:
  explicit Bridge(const Options& options) : options_(options) {}

  int Run() {
    started_ = Now();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%m/%d/%y", &local);
    parts_.date = text;
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    parts_.time = text;
    parts_.run = options_.run;
    for (const std::string& o : options_.ignored) General(false, "The option " + o + " is not known and was ignored");

    if (options_.netlist.empty()) {
      std::fprintf(stderr, "usage: vezeZu NETLIST [-QVS] [-batch] [-run:N]\n");
      return Finish(kBadInput, false);
    }
    if (!MakePaths()) return Finish(kBadInput, false);
    settings_ = ReadSettings();
    switch (LockNetlist()) {
      case kLockCancelled:
        return Cancelled();
      case kLockHeld: {
        ::close(lock_);
        lock_ = -1;
        char t[400];
        std::snprintf(t, sizeof t,
                      "The netlist is held by another run or program (a lock on the file) for %.0f seconds, longer "
                      "than a run of it may take (NgspiceTimeLimit in ORVANTIS.INI): this run did not start. End "
                      "the program that holds it, and run the netlist again",
                      LockWaitSeconds());
        General(true, t);
        // Nothing is removed or written beside the netlist but this listing: the holder may be a
        // run writing its results.
        return Finish(kTimeLimit, true, true);
      }
      case kLocked:
        break;
    }
    // The time limit covers the whole job once it is this run's turn: reading the netlist's files
    // and every ngspice run.
    deadline_ = Now() + settings_.limitSeconds;
    // Results of an earlier run must never pass for this run's: they go before anything else.
    for (const std::string& p : {out_, sav_, opb_, runsFile_}) {
      if (!Remove(p)) {
        General(true, "The earlier result file " + p + " cannot be removed: " + std::strerror(errno));
        return Finish(kCannotWrite, true);
      }
    }
    RemoveRunFiles();
    std::string netlistText, error;
    // Only a regular file of a bounded size is read: a FIFO or a device would never end.
    if (!ReadUserFile(netlistPath_, kMaxUserFileBytes, &netlistText, &error)) {
      General(true, error.rfind("is ", 0) == 0 ? "The netlist file " + netlistPath_ + " " + error
                                               : "Cannot read the netlist file " + netlistPath_ + ": " + error);
      return Finish(kBadInput, true);
    }
    // As ngspice reads it: what the bridge checks of the netlist is what ngspice is given.
    parts_.netlist = NgspiceLines(netlistText);
    if (parts_.netlist.empty()) {
      General(true, "The netlist file " + netlistPath_ + " is empty");
      return Finish(kBadInput, true);
    }
    // ngspice's files go into a folder of this run that nobody else can enter: its netlist copy
    // cannot be swapped before ngspice reads it, nor its output files be links to other files.
    if (!runFolder_.Create(std::string(), &error)) {
      General(true, "Cannot make a private folder for ngspice's files in " + RunFolder::DefaultParent() + ": " + error);
      return Finish(kCannotWrite, true);
    }
    // The settings of ngspice's start-up file that plain ngspice would run before the netlist: its
    // compatibility mode decides what of the other simulator's dialect ngspice translates itself.
    SpiceInit init = ReadSpiceInit(folder_);
    const PsMode psMode = PsModeOf(init.settings);
    prepared_ = PrepareNetlist(parts_.netlist, psMode.netlist);
    prepared_.settings = init.settings;
    prepared_.threads = Threads(init);
    prepared_.notices.insert(prepared_.notices.end(), init.notices.begin(), init.notices.end());
    decrypted_ = UseDecryptedModels(&prepared_.lines, folder_, ProgramFolder(), &prepared_.notices, runFolder_.Path());
    for (const ModelCopy& copy : UseDatabaseModels(&prepared_.lines, ProgramFolder(), &prepared_.notices, runFolder_.Path()))
      decrypted_.push_back(copy);
    std::vector<std::string> ownCopies;
    for (const ModelCopy& c : decrypted_) ownCopies.push_back(c.includePath);
    CopyCheckedIncludes(&prepared_.lines, folder_, runFolder_.Path(), ownCopies, &prepared_.notices,
                        [this] { return gCancel != 0 || Now() > deadline_; }, psMode.includedFiles);
    // What is said of a model copy is said of the file or entry the user named.
    for (Notice& n : prepared_.notices)
      for (const ModelCopy& c : decrypted_) {
        if (c.source.empty()) continue;
        for (std::size_t at = 0; (at = n.text.find(c.includePath, at)) != std::string::npos;) {
          const std::size_t end = at + c.includePath.size();
          if (end < n.text.size() && std::isdigit(static_cast<unsigned char>(n.text[end]))) {
            at = end;  // another descriptor's name
            continue;
          }
          std::string said = c.source;
          std::size_t from = at;
          if (at >= 9 && n.text.compare(at - 9, 9, "The file ") == 0) {
            from = at - 9;
            said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
          }
          n.text.replace(from, end - from, said);
          at = from + said.size();
        }
      }
    if (gCancel) return Cancelled();
    if (Now() > deadline_) return TimedOut();
    parts_.notices.insert(parts_.notices.end(), prepared_.notices.begin(), prepared_.notices.end());
    // ngspice would run every line as a command: nothing of it is given to ngspice (the listing says why).
    if (prepared_.script) return Finish(kFinishedWithErrors, true);

    RunPlan plan = PlanRuns(prepared_.circuit, prepared_.lines);
    parts_.notices.insert(parts_.notices.end(), plan.notices.begin(), plan.notices.end());
    if (!plan.runs.empty()) return RunMany(plan);
    run_ = RunNetlist(settings_.ngspice, prepared_, runFolder_, runFolder_.Path(), TimeLeft(), &gCancel, NgspiceConfinement(1),
                      settings_.fileBytes);
    if (!run_.written) {
      General(true, run_.error);
      return Finish(kCannotWrite, true);
    }
    // The plots go into the data file as they are read, never whole in memory; what is cut of them
    // is said with the rest of ngspice's files.
    data_ = std::make_unique<ProbeWriter>(sav_, prepared_.singlePrecision, parts_.date, parts_.time, prepared_.title);
    converter_ = std::make_unique<PlotConverter>(prepared_, data_.get(), true);
    StreamPlots(&run_, prepared_, settings_.fileBytes, [this](RawPlot& plot, RawReader& reader) {
      converter_->Take(plot, reader);
    });
    const RunResult& r = run_.result;
    int ngspiceErrors = 0;
    parts_.messages = ListSimulatorOutput(run_.log, prepared_.addedVectors, &ngspiceErrors, &parts_.simulatorBanner);
    for (const std::string& cut : run_.cut) General(true, cut);
    if (CannotStartSimulator(r)) return Finish(kSimulatorMissing, true);
    switch (r.kind) {
      case RunResult::kTimedOut:
        return TimedOut();
      case RunResult::kCancelled:
        return Cancelled();
      case RunResult::kSignalled:
        General(true, "ngspice ended on signal " + std::to_string(r.code) + " (" + strsignal(r.code) + ")");
        break;
      case RunResult::kExited:
        if (r.code != 0) General(true, "ngspice ended with exit status " + std::to_string(r.code));
        break;
      default:  // could not start: told above
        break;
    }
    if (!LimitHit(r).empty()) General(true, LimitHit(r));
    bool failed = r.kind != RunResult::kExited || r.code != 0 || ngspiceErrors > 0;
    return Collect(failed);
  }

 private:
  void General(bool error, const std::string& text) {
    parts_.notices.push_back({0, error, text});
    if (error) hasErrors_ = true;
  }

  // The threads the start-up file asks of ngspice, at most as many as the machine has cores (the
  // listing says when fewer).
  int Threads(const SpiceInit& init) {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (init.threads <= 0 || cores <= 0 || init.threads <= cores) return init.threads;
    General(false, "ngspice was given " + std::to_string(cores) + " threads, as many as the machine has cores, not the " +
                       std::to_string(init.threads) + " of num_threads in " + init.path);
    return static_cast<int>(cores);
  }

  bool MakePaths() {
    std::string path = options_.netlist;
    if (path[0] != '/') {
      char cwd[PATH_MAX];
      if (!::getcwd(cwd, sizeof cwd)) return false;
      path = std::string(cwd) + "/" + path;
    }
    netlistPath_ = path;
    std::size_t slash = path.rfind('/');
    folder_ = slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    std::string base = path.substr(0, dot == std::string::npos || dot == 0 ? path.size() : slash + 1 + dot);
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (const char* own : {".OUT", ".SAV", ".OPB", ".RUNS", ".PRE", ".T$1", ".T$2"}) {
      if (EqualNoCase(extension, own)) {
        std::fprintf(stderr, "vezeZu: %s is named like a result file; a netlist must have another extension\n",
                     path.c_str());
        return false;
      }
    }
    out_ = base + ".OUT";
    sav_ = base + ".SAV";
    opb_ = base + ".OPB";
    runsFile_ = base + ".RUNS";
    runsFolder_ = base + "_RUNS";
    runBase_ = FileName(base);
    return true;
  }

  // The files of each run of a multiple run: NAME.k.OUT and NAME.k.SAV in the folder NAME_RUNS
  // beside the netlist, listed by NAME.RUNS. The listing of run k names its data file as the main
  // listing names the main one, so the viewer reads either the same way.
  std::string RunListing(std::size_t run) const {
    return runsFolder_ + "/" + runBase_ + "." + std::to_string(run) + ".OUT";
  }
  std::string RunData(std::size_t run) const {
    return runsFolder_ + "/" + runBase_ + "." + std::to_string(run) + ".SAV";
  }

  // Removes the runs file and every run's own file (of any earlier job, however many runs it had),
  // and the runs folder when nothing else is in it. A folder under that name that is a link, or
  // not the user's, is left alone.
  void RemoveRunFiles() {
    Remove(runsFile_);
    int fd = ::open(runsFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
      for (const std::string& n : NamesInFolder(fd, ""))
        if (IsRunFileName(n, runBase_)) ::unlinkat(fd, n.c_str(), 0);
      ::rmdir(runsFolder_.c_str());
    }
    ::close(fd);
  }

  // Makes the runs folder, or takes the one there when it is a folder of the user's (not a link).
  bool MakeRunsFolder(std::string* error) {
    if (::mkdir(runsFolder_.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) {
      *error = std::strerror(errno);
      return false;
    }
    int fd = ::open(runsFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    bool ours = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    if (fd >= 0) ::close(fd);
    if (!ours) *error = "a file, a link or another user's folder has that name";
    return ours;
  }

  // The seconds left of the job's time limit (none left: ngspice is stopped at once).
  double TimeLeft() const { return std::max(0.0, deadline_ - Now()); }

  enum LockOutcome { kLocked, kLockCancelled, kLockHeld };

  // One run of a netlist at a time: a second run (F9 pressed again) waits for the first to end
  // instead of removing the files the first is writing. A run ends within the time limit, and
  // its results are written soon after; a lock held longer than that is no run's (another
  // program's), and is waited for no longer.
  LockOutcome LockNetlist() {
    lock_ = ::open(netlistPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (lock_ < 0) return kLocked;  // reading it fails later, with the reason in the listing
    const double until = Now() + LockWaitSeconds();
    while (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return kLocked;
      if (gCancel) return kLockCancelled;
      if (Now() >= until) return kLockHeld;
      timespec pause{0, 50000000L};
      ::nanosleep(&pause, nullptr);
    }
    return kLocked;
  }

  // The time limit and as long again as writing a run's results may take after it.
  double LockWaitSeconds() const { return settings_.limitSeconds + kWritingSeconds; }
  static constexpr double kWritingSeconds = 10;

  // Every ngspice the bridge starts is started confined: whatever the netlist makes it do, it can
  // start no program and write only into the run's folder. Of the user's files it reads only what
  // the run needs, the checked copies in the run's folder: not the netlist's folder, which may be
  // the home folder, so that a file a parameter names past the checks stays out of its reach.
  // Only NgspiceUnconfined=1 lifts that. Of the memory the job's runs may take, each of `together`
  // runs at a time gets its share.
  Confinement NgspiceConfinement(std::size_t together) {
    Confinement confinement;
    confinement.confine = !settings_.unconfined;
    confinement.writable = runFolder_.Path();
    confinement.memoryBytes = memoryShare_ = settings_.memoryBytes / std::max<std::size_t>(1, together);
    confinement.fileBytes = settings_.fileBytes;
    if (confinement.confine && LandlockAbi() < 3 && !warnedLandlock_) {
      warnedLandlock_ = true;
      General(false, "The system offers no Landlock file rules (kernel ABI 3 or later): ngspice was kept from starting "
                     "programs, but not from writing files");
    }
    if (!confinement.confine && !warnedUnconfined_) {
      warnedUnconfined_ = true;
      General(false, "ngspice ran unconfined (NgspiceUnconfined in ORVANTIS.INI): commands a netlist carries past the "
                     "bridge's checks run with your rights");
    }
    return confinement;
  }

  // Says in the listing why ngspice could not be started at all; false when it could.
  bool CannotStartSimulator(const RunResult& r) {
    switch (r.kind) {
      case RunResult::kNotFound:
        General(true, "The simulator program \"" + settings_.ngspice +
                          "\" was not found: install ngspice, or name the program with NgspiceCommand in ORVANTIS.INI");
        return true;
      case RunResult::kCannotStart:
        General(true, "The simulator program \"" + settings_.ngspice + "\" cannot be started: " + std::strerror(r.code));
        return true;
      case RunResult::kNotConfined:
        General(true, NotConfined(r));
        return true;
      default:
        return false;
    }
  }

  std::string NotConfined(const RunResult& r) {
    return "ngspice was not started: it cannot be confined on this system (" + std::string(std::strerror(r.code)) +
           "), and unconfined a netlist's commands would run with your rights. To run it anyway, set "
           "NgspiceUnconfined=1 in ORVANTIS.INI";
  }

  // What the listing says of a limit of the confinement that ngspice ran into; empty for none.
  std::string LimitHit(const RunResult& r) const {
    char text[320];
    switch (r.limit) {
      case RunResult::kMemoryLimit:
        std::snprintf(text, sizeof text,
                      "ngspice ran out of the memory it may take, %.0f MB (NgspiceMemoryLimit in ORVANTIS.INI)",
                      static_cast<double>(memoryShare_) / (1 << 20));
        return text;
      case RunResult::kFileSizeLimit:
        std::snprintf(text, sizeof text,
                      "ngspice was stopped writing a file larger than %.0f MB (NgspiceFileSizeLimit in ORVANTIS.INI)",
                      static_cast<double>(settings_.fileBytes) / (1 << 20));
        return text;
      case RunResult::kCpuLimit:
        std::snprintf(text, sizeof text,
                      "ngspice was stopped at its CPU time limit, the time limit of the job (NgspiceTimeLimit in "
                      "ORVANTIS.INI)");
        return text;
      default:
        return std::string();
    }
  }

  int Cancelled() {
    General(true, "The simulation was cancelled: no results were kept");
    return Finish(kCancelled, true);
  }

  int TimedOut() {
    char t[160];
    std::snprintf(t, sizeof t,
                  "ngspice was stopped at the time limit of %.0f seconds (NgspiceTimeLimit in ORVANTIS.INI): "
                  "no results were kept", settings_.limitSeconds);
    General(true, t);
    return Finish(kTimeLimit, true);
  }

  // What one run of several left, taken in its worker: the plots become data blocks at once, in a
  // file of the run's blocks (data) in the bridge's private folder.
  struct Outcome {
    std::string folderError;  // its private folder could not be made: not run
    NgspiceRun run;
    Converted converted;      // the tables, and the blocks the .PRINT tables are made from
    std::string data;
    std::string dataError;    // the run's blocks could not be written
    std::vector<std::string> messages;
    std::string banner;
    int errors = 0;
    bool harmonics = false;  // a frequency response run found both first harmonics
    Harmonic output{0, 0}, input{0, 0};
    std::vector<std::string> unsaved;  // device vectors ngspice does not have (the first run's)
  };

  // Carries out each run of the plan as an ngspice run of its own, in its own private folder inside
  // the bridge's, as many at a time as the machine has cores; then writes all runs' results as the
  // named blocks of one data file and a listing section per run.
  int RunMany(const RunPlan& plan) {
    const std::size_t count = plan.runs.size();
    std::vector<Outcome> outcomes(count);
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t together = std::min<std::size_t>(cores, count);
    const Confinement base = NgspiceConfinement(together);
    std::vector<PreparedNetlist> netlists;
    for (const RunSpec& spec : plan.runs) {
      netlists.push_back(RunNetlistOf(prepared_, spec));
      // The bias file is the first run's: the others compute no operating point of their own.
      if (netlists.size() > 1) netlists.back().wantsBias = false;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next++) < count;) {
        Outcome& o = outcomes[i];
        if (gCancel) continue;
        RunFolder folder;
        if (!folder.Create(runFolder_.Path(), &o.folderError)) continue;
        Confinement confinement = base;
        confinement.writable = folder.Path();
        confinement.readable.push_back(runFolder_.Path());  // the checked copies of included files
        // A relative name that ngspice does not find beside its netlist it looks for in the folder
        // of the checked copies.
        o.run = RunNetlist(settings_.ngspice, netlists[i], folder, runFolder_.Path(), TimeLeft(), &gCancel, confinement,
                           settings_.fileBytes);
        o.messages = ListSimulatorOutput(o.run.log, netlists[i].addedVectors, &o.errors, &o.banner);
        double f = plan.runs[i].fraFrequency;
        if (f > 0) {
          // A frequency response takes its harmonics from the transient's points.
          StreamPlots(&o.run, netlists[i], settings_.fileBytes, KeepPoints);
        } else {
          o.data = runFolder_.File(("run-" + std::to_string(i + 1) + ".blocks").c_str());
          ProbeWriter writer(o.data, prepared_.singlePrecision, plan.runs[i].label);
          PlotConverter converter(netlists[i], &writer, true);
          StreamPlots(&o.run, netlists[i], settings_.fileBytes, [&converter](RawPlot& plot, RawReader& reader) {
            converter.Take(plot, reader);
          });
          if (o.run.haveData) o.converted = std::move(converter.result());
          if (o.converted.count > 0 && !writer.Finish(&o.dataError)) o.converted.count = 0;
        }
        for (const RawPlot& p : o.run.plots)
          if (f > 0 && !o.harmonics && AnalysisOf(p) == "TRAN")
            o.harmonics = FirstHarmonic(p, plan.fraOutput, f, &o.output) && FirstHarmonic(p, plan.fraInput, f, &o.input);
        if (i == 0) o.unsaved = UnsavedVectors(o.run.plots, o.run.bias, netlists[i]);
        std::vector<RawPlot>().swap(o.run.plots);
        std::string().swap(o.run.log);
      }
    };
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < together; ++w) workers.emplace_back(work);
    for (std::thread& t : workers) t.join();
    if (gCancel) return Cancelled();

    std::vector<std::string> blocks;  // the files of the runs' blocks, in the runs' order
    bool anyFailed = false, anyGood = false, biasDone = false;
    char text[256];
    std::size_t resultRuns = 0;
    for (const RunSpec& spec : plan.runs) resultRuns += spec.fraFrequency > 0 ? 0 : 1;
    // Each run of the netlist has a frequency response table of its own.
    std::map<std::size_t, std::pair<std::string, std::vector<std::string>>> fraTables;
    // Runs of results get files of their own as well, for the viewer to step through.
    bool runFiles = resultRuns > 1;
    if (runFiles && runsFolder_.find('\n') != std::string::npos) {
      runFiles = false;
      General(false, "A runs file cannot name files whose names hold a line break: the runs were not written one by one");
    }
    std::string error;
    if (runFiles && !MakeRunsFolder(&error)) {
      runFiles = false;
      General(true, "Cannot make the folder " + runsFolder_ + " for each run's own results: " + error);
    }
    bool runFilesWritten = runFiles;
    std::vector<std::size_t> stepped;  // the runs that got files of their own
    const std::vector<Notice> jobNotices = parts_.notices;  // about the netlist: every run's listing has them
    const std::size_t sectionsStart = parts_.messages.size();
    for (std::size_t i = 0; i < count; ++i) {
      Outcome& o = outcomes[i];
      const RunSpec& spec = plan.runs[i];
      // The run's section of the listing, which is also the body of the run's own listing.
      std::vector<std::string> section;
      if (spec.fraFrequency <= 0 && resultRuns > 1) {
        std::snprintf(text, sizeof text, " **** RUN %zu OF %zu: ", i + 1, resultRuns);
        // The run-information line names the run's .PRINT tables for the listing readers as the
        // data file's block names name its waveforms.
        section.insert(section.end(), {"", text + spec.detail, " **RunInfo: " + spec.label, ""});
      }
      std::string failure;
      const RunResult& r = o.run.result;
      if (!o.folderError.empty()) {
        failure = "no private folder could be made for it: " + o.folderError;
      } else if (!o.run.written) {
        failure = o.run.error;
      } else {
        if (CannotStartSimulator(r)) return Finish(kSimulatorMissing, true);
        switch (r.kind) {
          case RunResult::kCancelled:
            return Cancelled();
          case RunResult::kTimedOut:
            std::snprintf(text, sizeof text, "ngspice was stopped at the time limit of %.0f seconds", settings_.limitSeconds);
            failure = text;
            break;
          case RunResult::kSignalled:
            failure = "ngspice ended on signal " + std::to_string(r.code) + " (" + strsignal(r.code) + ")";
            break;
          case RunResult::kExited:
            if (r.code != 0) failure = "ngspice ended with exit status " + std::to_string(r.code);
            break;
          default:  // could not start: told above
            break;
        }
        if (!LimitHit(r).empty()) failure = LimitHit(r);
      }
      if (parts_.simulatorBanner.empty()) parts_.simulatorBanner = o.banner;
      if (spec.fraFrequency > 0) {
        // Only what went wrong in a frequency response run is the user's business.
        if (failure.empty() && o.errors > 0) failure = "ngspice reported errors";
        if (failure.empty() && !o.harmonics) failure = "ngspice gave no whole period of " + plan.fraCaption;
        if (!failure.empty()) {
          anyFailed = true;
          for (const std::string& m : o.messages)
            if (StartsWith(m, "0*ERROR*")) parts_.messages.push_back(m);
          parts_.messages.push_back(ErrorLine("The " + spec.detail + " failed: " + failure));
          continue;
        }
        double gain = 20 * std::log10(o.output.magnitude / o.input.magnitude);
        double phase = std::remainder(o.output.phase - o.input.phase, 360.0);
        std::snprintf(text, sizeof text, "   %13.6E %13.6E %13.6E", spec.fraFrequency, gain, phase);
        fraTables[spec.fraSet].first = spec.fraSetName;
        fraTables[spec.fraSet].second.push_back(text);
        continue;
      }
      section.insert(section.end(), o.messages.begin(), o.messages.end());
      for (const std::string& cut : o.run.cut) section.push_back(ErrorLine(cut));
      // Each run's single-point results (an operating point, say) and .PRINT tables in its own section.
      for (const ResultTable& table : o.converted.tables)
        for (const std::string& l : TableLines(table)) section.push_back(l);
      std::vector<Notice> printNotices;
      if (o.converted.count > 0) {
        std::vector<std::string> tables = BuildPrintTables(netlists[i], o.converted.blocks, o.run.printColumns, &printNotices);
        section.insert(section.end(), tables.begin(), tables.end());
      }
      // What a card asks for that the results lack is told once, after the card's echo.
      for (const Notice& n : printNotices) {
        bool told = false;
        for (const Notice& m : parts_.notices) told = told || (m.line == n.line && m.text == n.text);
        if (!told) parts_.notices.push_back(n);
      }
      if (failure.empty() && o.errors > 0) failure = "ngspice reported errors";
      if (failure.empty() && o.converted.count == 0 && o.converted.tables.empty())
        failure = "ngspice wrote no results";
      if (!failure.empty()) {
        anyFailed = true;
        section.push_back(ErrorLine("Run " + std::to_string(i + 1) + " (" + spec.detail + ") failed: " + failure));
      }
      if (!o.run.dataError.empty())
        section.push_back(ErrorLine("ngspice's waveform data of run " + std::to_string(i + 1) +
                                    " could not be read completely: " + o.run.dataError));
      if (!o.dataError.empty())
        General(true, "Cannot write the waveform data of run " + std::to_string(i + 1) + ": " + o.dataError);
      parts_.messages.insert(parts_.messages.end(), section.begin(), section.end());
      if (!biasDone) {
        BiasTables bias;
        if (ConvertBias(o.run.bias, netlists[i], &bias)) {
          biasDone = true;
          std::string bytes = BuildBiasFile(bias, parts_.date, parts_.time, prepared_.title);
          if (!WriteFileWhole(opb_, bytes, &error)) General(true, "Cannot write the bias file " + opb_ + ": " + error);
        }
      }
      if (!o.converted.tables.empty()) anyGood = true;
      anyGood = anyGood || o.converted.count > 0;
      // The blocks are named by the run (a nested sweep inside a run keeps the value of its second
      // variable in the name after it) as they were written.
      const std::string runBlocks = o.converted.count > 0 ? o.data : std::string();
      if (runFilesWritten && spec.fraFrequency <= 0 && stepped.size() < kSteppedRuns) {
        std::vector<Notice> notices = jobNotices;
        notices.insert(notices.end(), printNotices.begin(), printNotices.end());
        runFilesWritten = WriteRunFiles(i + 1, section, notices, runBlocks, o.banner);
        stepped.push_back(i + 1);
      }
      if (!runBlocks.empty()) blocks.push_back(runBlocks);
      o.converted = Converted();
    }
    ReportUnsavedVectors(outcomes[0].unsaved);
    // As for a single run: a run that failed says so already; one that ended well says why it left
    // no bias file.
    const NgspiceRun& first = outcomes[0].run;
    bool firstWell = first.result.kind == RunResult::kExited && first.result.code == 0 && outcomes[0].errors == 0;
    if (!biasDone && netlists[0].wantsBias && first.written && (firstWell || first.biasStoppedAfter > 0))
      General(false, BiasFailure(first));
    // What the runs have in common is said once, before the first run's section.
    std::vector<std::string> common;
    if (biasDone && resultRuns > 1)
      common.push_back("   The bias file " + FileName(opb_) + " holds the operating point of the first run (" +
                       plan.runs[0].detail + ") only");
    if (runFiles && runFilesWritten) {
      // Named from the runs file's folder, so that the job's files can move together.
      std::string list;
      for (std::size_t k : stepped) list += FileName(runsFolder_) + "/" + FileName(RunListing(k)) + "\n";
      if (WriteFileWhole(runsFile_, list, &error)) {
        common.push_back("   Each run's own listing and data file are in " + FileName(runsFolder_) + ", listed by " +
                         FileName(runsFile_));
        if (resultRuns > kSteppedRuns)
          common.push_back("   Only the first " + std::to_string(kSteppedRuns) + " of the " + std::to_string(resultRuns) +
                           " runs have files of their own, as many as the viewer steps through; " + FileName(sav_) +
                           " holds every run");
      } else {
        General(true, "Cannot write the runs file " + runsFile_ + ": " + error);
        runFilesWritten = false;
      }
    }
    if (runFiles && !runFilesWritten) RemoveRunFiles();
    if (!common.empty()) {
      common.insert(common.begin(), "");
      parts_.messages.insert(parts_.messages.begin() + static_cast<std::ptrdiff_t>(sectionsStart), common.begin(),
                             common.end());
    }
    for (const auto& [set, table] : fraTables) {
      // The table the listing readers take as frequency response results; the viewer takes the
      // tables of several runs as runs of its gain and phase.
      std::string caption = " .FRA analysis results " + plan.fraCaption + (table.first.empty() ? "" : "  (" + table.first + ")");
      std::vector<std::string> heading = {"", " ****   FREQUENCY RESPONSE ANALYSIS     TEMPERATURE =   " + FormatTemperature(prepared_.temperature) + " DEG C", "",
                                          caption, "", "   FREQ          GAINDB        PHASE"};
      parts_.printTables.insert(parts_.printTables.end(), heading.begin(), heading.end());
      parts_.printTables.insert(parts_.printTables.end(), table.second.begin(), table.second.end());
      parts_.printTables.push_back("");
    }
    if (!blocks.empty()) {
      if (AssembleProbeFile(sav_, blocks, prepared_.singlePrecision, parts_.date, parts_.time, prepared_.title, &error)) {
        parts_.dataFileName = FileName(sav_);
        hasData_ = true;
      } else {
        General(true, "Cannot write the waveform data file " + sav_ + ": " + error);
      }
    }
    if (!anyGood && fraTables.empty()) General(true, "No run gave results");
    for (const Notice& n : parts_.notices) hasErrors_ = hasErrors_ || n.error;
    int status = anyFailed || hasErrors_ ? kFinishedWithErrors : hasData_ ? kFinishedWithData : kFinishedNoData;
    return Finish(status, true);
  }

  // Writes the data file (from the file of the run's blocks, none when empty) and the listing of
  // one run of several; false (with the reason in the listing) when either cannot be written.
  bool WriteRunFiles(std::size_t run, const std::vector<std::string>& section, const std::vector<Notice>& notices,
                     const std::string& blocks, const std::string& banner) {
    ListingParts own;
    own.date = parts_.date;
    own.time = parts_.time;
    own.simulatorBanner = banner.empty() ? parts_.simulatorBanner : banner;
    own.run = static_cast<int>(run);
    own.netlist = parts_.netlist;
    own.notices = notices;
    own.messages = section;
    std::string error;
    if (!blocks.empty()) {
      if (!AssembleProbeFile(RunData(run), {blocks}, prepared_.singlePrecision, parts_.date, parts_.time, prepared_.title,
                             &error)) {
        General(true, "Cannot write the data file " + RunData(run) + " of run " + std::to_string(run) + ": " + error);
        return false;
      }
      own.dataFileName = FileName(RunData(run));
    }
    own.seconds = Now() - started_;
    if (!WriteFileWhole(RunListing(run), BuildListing(own), &error)) {
      General(true, "Cannot write the listing " + RunListing(run) + " of run " + std::to_string(run) + ": " + error);
      return false;
    }
    return true;
  }

  // Why there is no bias file, where ngspice was asked for its operating point.
  static std::string BiasFailure(const NgspiceRun& run) {
    char text[320];
    if (run.biasStoppedAfter > 0) {
      std::snprintf(text, sizeof text,
                    "ngspice was stopped in the operating point for the bias file after %.0f seconds, longer than the "
                    "analyses may give it: no bias file was written; the analyses' results are complete",
                    std::ceil(run.biasStoppedAfter));
      return text;
    }
    std::string why;
    for (const std::string& line : SplitLines(run.biasLog)) {
      std::string lower = Lower(Trim(line));
      if (lower.find("error") == std::string::npos && lower.find("fail") == std::string::npos) continue;
      if (why.size() > 300) break;
      why += (why.empty() ? " (" : "; ") + Trim(line);
    }
    return "ngspice computed no operating point for the bias file" + why + (why.empty() ? "" : ")") +
           ": no bias file was written";
  }

  // The device vectors the probe and the bias file ask for that ngspice does not have for the
  // device (numerical and silicon-on-insulator transistors, say) are left out, which the listing says.
  static std::vector<std::string> UnsavedVectors(const std::vector<RawPlot>& plots, const std::vector<RawPlot>& bias,
                                                 const PreparedNetlist& netlist) {
    // The devices' powers are saved for the bias file alone: the analyses' plots lack them.
    std::vector<std::string> missing;
    for (const std::string& v : UnsavedDeviceVectors(plots, netlist))
      if (v.find("[p]") == std::string::npos) missing.push_back(v);
    for (const std::string& v : UnsavedDeviceVectors(bias, netlist))
      if (std::find(missing.begin(), missing.end(), v) == missing.end()) missing.push_back(v);
    return missing;
  }

  void ReportUnsavedVectors(const std::vector<std::string>& missing) {
    std::map<std::string, std::string> byDevice;  // device name -> its vectors
    std::vector<std::string> order;
    for (const std::string& v : missing) {
      std::string device = v.substr(1, v.find('[') - 1);
      if (!byDevice.count(device)) order.push_back(device);
      byDevice[device] += (byDevice[device].empty() ? "" : " ") + v;
    }
    for (const std::string& d : order)
      General(false, "ngspice has no " + byDevice[d] + " for " + Upper(d) +
                         ": left out of the waveform data and the bias file");
  }

  // Takes what ngspice left and writes the data and bias files.
  int Collect(bool failed) {
    std::string error;
    Converted& converted = converter_->result();
    if (run_.haveData) {
      if (!run_.dataError.empty()) General(true, "ngspice's waveform data could not be read completely: " + run_.dataError);
      // ngspice passes over a measurement of an analysis the netlist does not run without a word.
      for (const MeasureCard& m : prepared_.measurements) {
        bool measured = false;
        for (const RawPlot& plot : run_.plots) measured = measured || AnalysisOf(plot) == m.analysis;
        if (!measured) parts_.notices.push_back({m.line, false, "There are no " + m.analysis + " results to measure"});
      }
      ReportUnsavedVectors(UnsavedVectors(run_.plots, run_.bias, prepared_));
    } else if (!failed) {
      General(true, "ngspice wrote no waveform data");
    }
    parts_.tables = converted.tables;
    parts_.printTables = BuildPrintTables(prepared_, converted.blocks, run_.printColumns, &parts_.notices);
    if (converted.count > 0) {
      if (data_->Finish(&error)) {
        parts_.dataFileName = FileName(sav_);
        hasData_ = true;
      } else {
        General(true, "Cannot write the waveform data file " + sav_ + ": " + error);
      }
    }
    BiasTables bias;
    if (ConvertBias(run_.bias, prepared_, &bias)) {
      std::string bytes = BuildBiasFile(bias, parts_.date, parts_.time, prepared_.title);
      if (!WriteFileWhole(opb_, bytes, &error)) General(true, "Cannot write the bias file " + opb_ + ": " + error);
    } else if (prepared_.wantsBias && (!failed || run_.biasStoppedAfter > 0)) {
      General(false, BiasFailure(run_));
    }
    for (const Notice& n : parts_.notices) hasErrors_ = hasErrors_ || n.error;
    int status = failed || hasErrors_ ? kFinishedWithErrors : hasData_ ? kFinishedWithData : kFinishedNoData;
    return Finish(status, true);
  }

  // Writes the listing (when there is a netlist to name it after), removes the scratch files and
  // tells the suite's programs.
  // leaveResults: the results beside the netlist are another run's, and stay as they are.
  int Finish(int status, bool writeListing, bool leaveResults = false) {
    if (status != kFinishedWithData && status != kFinishedWithErrors && status != kFinishedNoData && !leaveResults) {
      // Nothing ngspice may have left is presented as this run's.
      hasData_ = false;
      parts_.dataFileName.clear();
      if (!sav_.empty()) Remove(sav_);
      if (!opb_.empty()) Remove(opb_);
      if (!runsFile_.empty()) RemoveRunFiles();
      parts_.tables.clear();
      parts_.printTables.clear();
    }
    if (writeListing) {
      parts_.seconds = Now() - started_;
      std::string error;
      if (!WriteFileWhole(out_, BuildListing(parts_), &error)) {
        std::fprintf(stderr, "vezeZu: cannot write the listing %s: %s\n", out_.c_str(), error.c_str());
        // A run that went wrong keeps the status that says why; one that went right failed here.
        if (status <= kFinishedWithErrors) status = kCannotWrite;
        hasData_ = false;
        Remove(sav_);
        Remove(opb_);
        RemoveRunFiles();
      }
    }
    runFolder_.Remove();
    RemoveModelCopies(&decrypted_);
    // The suite starts its simulator with -QVS or -batch and waits to hear the end; a run by hand
    // without either disturbs no open program.
    if (options_.suite || options_.batch) plat::bus::Broadcast("QVM_SIMULATIONDONE", hasData_ ? 1 : static_cast<WPARAM>(-1), 0);
    if (lock_ >= 0) ::close(lock_);
    return status;
  }

  Options options_;
  ListingParts parts_;
  PreparedNetlist prepared_;
  std::vector<ModelCopy> decrypted_;  // clear copies of encrypted and database models, removed at the end
  RunFolder runFolder_;
  Settings settings_;
  NgspiceRun run_;
  // The data file the single run's plots are written into as they are read, and what makes blocks
  // and tables of them.
  std::unique_ptr<ProbeWriter> data_;
  std::unique_ptr<PlotConverter> converter_;
  std::string netlistPath_, folder_, out_, sav_, opb_, runsFile_, runsFolder_, runBase_;
  int lock_ = -1;
  unsigned long long memoryShare_ = 0;  // the memory each ngspice run may take
  double started_ = 0;
  double deadline_ = 0;  // the end of the job's time limit, on the clock of Now()
  bool hasData_ = false;
  bool hasErrors_ = false;
  bool warnedLandlock_ = false;
  bool warnedUnconfined_ = false;
};

}  // namespace

int RunBridge(int argc, char** argv) {
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &stop, nullptr);
  // Results past the user's file-size limit are "not writable" (status 7), never a killed bridge
  // that broadcasts nothing.
  FailWritesPastTheFileSizeLimit();
  return Bridge(ParseOptions(argc, argv)).Run();
}

}  // namespace sim
