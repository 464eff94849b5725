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
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "simulator/commands.h"
#include "simulator/results.h"
#include "simulator/text.h"

namespace sim {
namespace {

// A size as the listing says it: in megabytes, or in kilobytes or bytes below a tenth of one.
std::string Megabytes(unsigned long long bytes) {
  char text[32];
  if (bytes >= (1 << 20) / 10)
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  else if (bytes >= 1024)
    std::snprintf(text, sizeof text, "%llu KB", bytes / 1024);
  else
    std::snprintf(text, sizeof text, "%llu bytes", bytes);
  return text;
}

// Opens a file ngspice wrote for reading: a plain file only, reached through no link, and never
// waited on. -1 when it is not there or no plain file; size gets its length.
int OpenWritten(const std::string& path, unsigned long long* size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  *size = static_cast<unsigned long long>(st.st_size);
  return fd;
}

// Reads size bytes at offset into out, a chunk at a time; false when the deadline passed first
// (what was read is kept). A file that is shorter than it said ends the reading early.
bool ReadRange(int fd, unsigned long long offset, unsigned long long size, std::string* out, double deadline) {
  constexpr std::size_t kChunk = 8 << 20;
  std::size_t start = out->size();
  out->resize(start + static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < size) {
    if (Now() > deadline) {
      out->resize(start + done);
      return false;
    }
    std::size_t want = std::min<std::size_t>(kChunk, static_cast<std::size_t>(size) - done);
    ssize_t n = ::pread(fd, out->data() + start + done, want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out->resize(start + done);
  return true;
}

// What ngspice said into a file: whole when it is at most kHeadBytes + kTailBytes long, else its
// beginning and its end (where the bridge's own marks are), each cut at a line's end, with a note
// in *cut of what was left out. false when the deadline passed.
constexpr unsigned long long kHeadBytes = 4 << 20, kTailBytes = 1 << 20;

bool ReadSaid(const std::string& path, const char* what, std::string* out, std::vector<std::string>* cut,
              double deadline) {
  unsigned long long size = 0;
  int fd = OpenWritten(path, &size);
  if (fd < 0) return true;
  bool inTime;
  if (size <= kHeadBytes + kTailBytes) {
    inTime = ReadRange(fd, 0, size, out, deadline);
  } else {
    std::string head, tail;
    inTime = ReadRange(fd, 0, kHeadBytes, &head, deadline) && ReadRange(fd, size - kTailBytes, kTailBytes, &tail, deadline);
    std::size_t lineEnd = head.rfind('\n');
    head.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    std::size_t lineStart = tail.find('\n');
    tail.erase(0, lineStart == std::string::npos ? tail.size() : lineStart + 1);
    unsigned long long left = size - head.size() - tail.size();
    *out += head;
    *out += tail;
    cut->push_back(std::string(what) + " came to " + Megabytes(size) + ": only its first " + Megabytes(head.size()) +
                   " and its last " + Megabytes(tail.size()) + " were read; the " + Megabytes(left) +
                   " between them were left out");
  }
  ::close(fd);
  return inTime;
}

// The plots of a small raw file (a print column, the bias point) read whole; none when it is
// missing. A file larger than mostBytes is not read, as none ngspice may write is that large; error gets what could not be read. false when the deadline
// passed while it was read.
bool ReadPlots(const std::string& path, unsigned long long mostBytes, double deadline, std::vector<RawPlot>* plots,
               bool* there, std::string* error, std::vector<std::string>* cut) {
  unsigned long long size = 0;
  int fd = OpenWritten(path, &size);
  *there = fd >= 0;
  if (fd < 0) return true;
  if (mostBytes > 0 && size > mostBytes) {
    ::close(fd);
    cut->push_back("ngspice's data file " + path.substr(path.rfind('/') + 1) + " came to " + Megabytes(size) +
                   ", more than the " + Megabytes(mostBytes) +
                   " results may take (NgspiceFileSizeLimit in ORVANTIS.INI): it was not read");
    return true;
  }
  std::string data;
  bool inTime = ReadRange(fd, 0, size, &data, deadline);
  ::close(fd);
  if (!inTime) return false;
  std::string rawError;
  *plots = ParseRawFile(data, &rawError);
  if (error && error->empty()) *error = rawError;
  return Now() <= deadline;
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
          // Far behind a log that grew by megabytes at once (filled by the netlist's own doing),
          // it looks only at the end, where the mark would be.
          struct stat st;
          if (::fstat(::fileno(f), &st) == 0 && st.st_size - offset > static_cast<off_t>(kTailBytes)) {
            offset = static_cast<long>(st.st_size - static_cast<off_t>(kTailBytes));
            tail.clear();
          }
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
std::string ModelCheckLogs(const std::string& folder, const std::string& said, std::vector<std::string>* cut) {
  constexpr off_t kMostBytes = 1 << 20;  // of all the logs together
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
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      off_t room = kMostBytes - static_cast<off_t>(added.size());
      if (st.st_size > room)
        cut->push_back("ngspice's model check log " + name + " came to " + Megabytes(static_cast<unsigned long long>(st.st_size)) +
                       (room > 0 ? ": only its first " + Megabytes(static_cast<unsigned long long>(room)) + " were read"
                                 : ": it was not read, as the logs before it filled the room for them"));
      text.resize(static_cast<std::size_t>(std::max<off_t>(0, std::min(st.st_size, room))));
      ssize_t n = text.empty() ? 0 : ::pread(fd, text.data(), text.size(), 0);
      text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      // A line cut by the end of the room is left out whole.
      if (static_cast<off_t>(text.size()) < st.st_size) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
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

NgspiceRun RunNetlist(const std::string& program, const PreparedNetlist& netlist, const RunFolder& runFolder,
                      const std::string& workFolder, double limitSeconds, volatile std::sig_atomic_t* cancel,
                      const Confinement& confinement, unsigned long long mostDataBytes) {
  NgspiceRun run;
  // The time limit covers the reading of what ngspice left as well.
  const double deadline = Now() + limitSeconds;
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
  auto timedOut = [&run] {
    run.result = {RunResult::kTimedOut, 0};
    return run;
  };
  if (!ReadSaid(console, "ngspice's console output", &said, &run.cut, deadline) ||
      !ReadSaid(log, "ngspice's output", &more, &run.cut, deadline))
    return timedOut();
  said += more;
  std::string().swap(more);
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
  said += ModelCheckLogs(runFolder.Path(), said, &run.cut);
  run.log = std::move(said);
  // A run that failed for want of memory says so: what it could not allocate is told by ngspice
  // only, if at all, and the kernel refuses no more than the one allocation.
  if (run.result.limit == RunResult::kNoLimit && confinement.confine && confinement.memoryBytes > 0 &&
      (run.result.kind == RunResult::kSignalled || (run.result.kind == RunResult::kExited && run.result.code != 0)) &&
      (run.log.find("can't allocate") != std::string::npos || run.log.find("ut of memory") != std::string::npos ||
       run.log.find("ut of Memory") != std::string::npos))
    run.result.limit = RunResult::kMemoryLimit;
  if (run.result.kind != RunResult::kExited && run.result.kind != RunResult::kSignalled) return run;
  // The plots' files are read by their consumer, a point at a time.
  for (const std::string& plot : written) run.plotFiles.push_back(PlotFile(files.folder, plot));
  run.deadline = deadline;
  run.plotCutsAt = run.cut.size();
  for (std::size_t r = 0; r < netlist.prints.size(); ++r) {
    run.printColumns.emplace_back();
    for (std::size_t i = 0; i < netlist.prints[r].items.size(); ++i) {
      bool there = false;
      std::vector<RawPlot> column;
      if (!ReadPlots(PrintColumnFile(files.folder, r, i), mostDataBytes, deadline, &column, &there, nullptr, &run.cut))
        return timedOut();
      run.printColumns.back().push_back(column.size() == 1 ? std::move(column[0]) : RawPlot());
    }
  }
  bool there = false;
  if (netlist.wantsBias && !ReadPlots(files.bias, mostDataBytes, deadline, &run.bias, &there, nullptr, &run.cut))
    return timedOut();
  return run;
}

void KeepPoints(RawPlot& plot, RawReader& reader) {
  const std::size_t n = plot.names.size();
  std::vector<double> re(n), im(n);
  while (reader.NextPoint(re.data(), im.data())) {
    plot.values.insert(plot.values.end(), re.begin(), re.end());
    if (plot.complex) plot.imag.insert(plot.imag.end(), im.begin(), im.end());
  }
}

bool StreamPlots(NgspiceRun* run, unsigned long long mostDataBytes, const TakePlot& take) {
  for (const std::string& path : run->plotFiles) {
    unsigned long long size = 0;
    int fd = OpenWritten(path, &size);
    if (fd < 0) continue;
    run->haveData = true;
    if (mostDataBytes > 0 && size > mostDataBytes) {
      ::close(fd);
      const std::string said = "ngspice's data file " + path.substr(path.rfind('/') + 1) + " came to " +
                               Megabytes(size) + ", more than the " + Megabytes(mostDataBytes) +
                               " results may take (NgspiceFileSizeLimit in ORVANTIS.INI): it was not read";
      run->cut.insert(run->cut.begin() + static_cast<std::ptrdiff_t>(run->plotCutsAt++), said);
      continue;
    }
    RawReader reader(fd, size, run->deadline);
    RawPlot plot;
    while (reader.NextPlot(&plot)) {
      if (Lower(plot.name) == "constants") continue;
      take(plot, reader);
      run->plots.push_back(std::move(plot));
    }
    ::close(fd);
    if (reader.TimedOut() || (run->deadline > 0 && Now() > run->deadline)) {
      run->result = {RunResult::kTimedOut, 0};
      return false;
    }
    if (run->dataError.empty()) run->dataError = reader.error();
  }
  return true;
}

}  // namespace sim
