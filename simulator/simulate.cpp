#include "simulator/simulate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "simulator/commands.h"
#include "simulator/results.h"
#include "simulator/text.h"

namespace sim {
namespace {

// The plots of a raw file; none when it is missing. error gets what could not be read.
std::vector<RawPlot> ReadPlots(const std::string& path, bool* there, std::string* error) {
  std::string data;
  *there = ReadWhole(path, &data, nullptr);
  if (!*there) return {};
  std::string rawError;
  std::vector<RawPlot> plots = ParseRawFile(data, &rawError);
  if (error) *error = rawError;
  return plots;
}

// Watches ngspice's log while it runs: once ngspice says it starts on the bias point, the bias
// point gets BiasTimeLimit of the time the user's analyses took, and ngspice is stopped when it
// takes longer (or when the whole run's limit comes first), so the results written before stay.
// The flag it gives RunProgram also carries the caller's cancel.
class BiasWatch {
 public:
  BiasWatch(const std::string& log, double limitSeconds, volatile std::sig_atomic_t* cancel)
      : log_(log), cancel_(cancel), started_(Now()), limit_(limitSeconds) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~BiasWatch() { Stop(); }
  // Ends the watching at once (ngspice has ended: its run waits for nothing more).
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  volatile std::sig_atomic_t* Flag() { return &stop_; }
  // Above 0: ngspice was stopped in the bias point after this many seconds of it.
  double StoppedAfter() const { return stoppedAfter_; }

 private:
  void Watch() {
    const std::string mark = std::string("\n") + kBiasMark + "\n";
    std::string tail;  // the end of what was read, so that a mark split between reads is found
    long offset = 0;
    double biasBegan = -1, deadline = 0;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
      }
      if (cancel_ && *cancel_) {
        __atomic_store_n(&stop_, 1, __ATOMIC_SEQ_CST);
        return;
      }
      double now = Now();
      if (biasBegan < 0) {
        if (std::FILE* f = std::fopen(log_.c_str(), "rb")) {
          char buffer[65536];
          if (std::fseek(f, offset, SEEK_SET) == 0) {
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && biasBegan < 0) {
              offset += static_cast<long>(n);
              tail.append(buffer, n);
              if (tail.find(mark) != std::string::npos) biasBegan = now;
              if (tail.size() > mark.size()) tail.erase(0, tail.size() - mark.size());
            }
          }
          std::fclose(f);
        }
        if (biasBegan >= 0) {
          // The run's own limit stops ngspice as a failure: the bias point ends a little before.
          deadline = std::min(biasBegan + BiasTimeLimit(biasBegan - started_), started_ + limit_ - 0.5);
        }
      } else if (now >= deadline) {
        stoppedAfter_ = std::max(now - biasBegan, 0.001);
        __atomic_store_n(&stop_, 1, __ATOMIC_SEQ_CST);
        return;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      woken_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
    }
  }

  std::string log_;
  volatile std::sig_atomic_t* cancel_;
  volatile std::sig_atomic_t stop_ = 0;
  double started_, limit_;
  double stoppedAfter_ = 0;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  std::thread thread_;
};

// The lines of ngspice's model parameter-check logs (b4soiv1check.log and the like, which its
// BSIM3, BSIM3SOI and B4SOI models write into the folder it runs in) that its output does not
// already hold, file by file in name order. ngspice writes these files, so each is read only when
// it is a plain file of a sane size, through no link.
std::string ModelCheckLogs(const std::string& folder, const std::string& said) {
  constexpr off_t kMostBytes = 1 << 20;
  std::set<std::string> known;
  std::istringstream saidLines(said);
  for (std::string line; std::getline(saidLines, line);) known.insert(Trim(line));
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return std::string();
  std::vector<std::string> names = NamesInFolder(dirFd, "");
  std::sort(names.begin(), names.end());
  std::string added;
  for (const std::string& name : names) {
    if (name.size() <= 9 || name.compare(name.size() - 9, 9, "check.log") != 0) continue;
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) continue;
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMostBytes) {
      text.resize(static_cast<std::size_t>(st.st_size));
      ssize_t n = ::pread(fd, text.data(), text.size(), 0);
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::close(fd);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::string trimmed = Trim(line);
      if (trimmed.empty() || known.count(trimmed)) continue;
      added += trimmed + "\n";
    }
  }
  ::close(dirFd);
  return added;
}

}  // namespace

double BiasTimeLimit(double analysisSeconds) { return std::max(10.0, 2 * analysisSeconds); }

bool ReadWhole(const std::string& path, std::string* out, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::streamoff size = in.tellg();
  if (size < 0) {
    if (error) *error = "cannot tell its size";
    return false;
  }
  out->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(out->data(), size)) {
    if (error) *error = "cannot read it whole";
    return false;
  }
  return true;
}

NgspiceRun RunNetlist(const std::string& program, const PreparedNetlist& netlist, const RunFolder& runFolder,
                      const std::string& workFolder, double limitSeconds, volatile std::sig_atomic_t* cancel,
                      const Confinement& confinement) {
  NgspiceRun run;
  CommandFiles files{runFolder.File("bias.raw"), runFolder.Path()};
  const std::string copy = NetlistCopy(netlist, files);
  std::string path = runFolder.File("netlist.cir"), log = runFolder.File("ngspice.log"),
              console = runFolder.File("console.log");
  if (!WriteFileWhole(path, copy, &run.error)) {
    run.error = "Cannot write the netlist copy for ngspice " + path + ": " + run.error;
    return run;
  }
  run.written = true;
  // -n: no .spiceinit is read, neither the user's nor one lying in the netlist's folder, whose
  // commands would run with the user's rights; what the bridge took of it comes as -D settings,
  // which ngspice sets before it reads the netlist. -b: the circuit runs as in a batch run of its own;
  // the copy's control section ends with quit, so the analyses run once. -o: its output and its
  // messages go into one file in the order they were said (its standard output to a file is
  // buffered apart from its errors); what it says before it opens that file goes to the console.
  // It runs in the run folder, where its models can write their parameter-check logs. A file the
  // netlist names without a folder (a code model's data file) it looks for beside the netlist it
  // reads (the copy, in the run folder), then in the folder it runs in, then in NGSPICE_INPUT_DIR:
  // the netlist's own folder, where plain ngspice finds it.
  {
    BiasWatch watch(log, limitSeconds, cancel);
    std::vector<std::string> args = {program, "-n", "-b"};
    for (const std::string& setting : netlist.settings) args.insert(args.end(), {"-D", setting});
    args.insert(args.end(), {"-o", log, path});
    run.result = RunProgram(program, args, runFolder.Path(), console, limitSeconds, watch.Flag(), confinement,
                            {"NGSPICE_INPUT_DIR=" + workFolder});
    watch.Stop();
    if (run.result.kind == RunResult::kCancelled && !(cancel && *cancel) && watch.StoppedAfter() > 0) {
      // Stopped in the bias point: the user's analyses ended well before.
      run.biasStoppedAfter = watch.StoppedAfter();
      run.result = {RunResult::kExited, 0};
    }
  }
  std::string said, more;
  ReadWhole(console, &said, nullptr);
  ReadWhole(log, &more, nullptr);
  said += more;
  // The last line that is the mark alone: whatever the netlist makes ngspice say comes before it.
  std::string markLine = std::string("\n") + kResultsMark + "\n";
  std::size_t mark = ("\n" + said).rfind(markLine);
  std::vector<std::string> written;  // the plots ngspice wrote, in its order
  if (mark != std::string::npos) {
    const std::string biasLine = std::string("\n") + kBiasMark + "\n";
    std::size_t bias = said.find(biasLine, mark);
    if (bias != std::string::npos) run.biasLog = said.substr(bias + biasLine.size());
    std::istringstream after(said.substr(mark + markLine.size() - 1));
    const std::string word = std::string(kPlotMark) + " ";
    for (std::string line; std::getline(after, line);)
      if (line.rfind(word, 0) == 0 && PlainCommandWord(line.substr(word.size()))) written.push_back(line.substr(word.size()));
    said.resize(mark);
  }
  said += ModelCheckLogs(runFolder.Path(), said);
  run.log = std::move(said);
  if (run.result.kind != RunResult::kExited && run.result.kind != RunResult::kSignalled) return run;
  for (const std::string& plot : written) {
    bool there = false;
    std::vector<RawPlot> plots = ReadPlots(PlotFile(files.folder, plot), &there, run.dataError.empty() ? &run.dataError : nullptr);
    run.haveData |= there;
    for (RawPlot& p : plots) run.plots.push_back(std::move(p));
  }
  // The constants every ngspice session holds are no result of the user's.
  for (std::size_t i = run.plots.size(); i-- > 0;)
    if (Lower(run.plots[i].name) == "constants") run.plots.erase(run.plots.begin() + static_cast<std::ptrdiff_t>(i));
  for (std::size_t r = 0; r < netlist.prints.size(); ++r) {
    run.printColumns.emplace_back();
    for (std::size_t i = 0; i < netlist.prints[r].items.size(); ++i) {
      bool there = false;
      std::vector<RawPlot> column = ReadPlots(PrintColumnFile(files.folder, r, i), &there, nullptr);
      run.printColumns.back().push_back(column.size() == 1 ? std::move(column[0]) : RawPlot());
    }
  }
  bool there = false;
  if (netlist.wantsBias) run.bias = ReadPlots(files.bias, &there, nullptr);
  return run;
}

}  // namespace sim
