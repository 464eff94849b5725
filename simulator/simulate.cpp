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
#include <memory>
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

// Stops the bias point's run when it takes longer than the user's analyses may give it:
// BiasTimeLimit of the time the analyses take (both runs start together, and while the analyses
// run the bias point may go on), or when the whole run's limit comes first, so the results stay.
// The flag it gives RunProgram also carries the caller's cancel.
class BiasWatch {
 public:
  BiasWatch(double limitSeconds, volatile std::sig_atomic_t* cancel)
      : cancel_(cancel), started_(Now()), limit_(limitSeconds) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~BiasWatch() { Stop(); }
  // The analyses have ended: from now the bias point's time is counted against theirs.
  void AnalysesEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (analysesEnded_ < 0) analysesEnded_ = Now();
  }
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
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (done_) return;
      if (cancel_ && *cancel_) {
        __atomic_store_n(&stop_, 1, __ATOMIC_SEQ_CST);
        return;
      }
      double now = Now();
      double analyses = (analysesEnded_ < 0 ? now : analysesEnded_) - started_;
      // The run's own limit stops ngspice as a failure: the bias point ends a little before.
      double deadline = std::min(started_ + BiasTimeLimit(analyses), started_ + limit_ - 0.5);
      if (now >= deadline) {
        stoppedAfter_ = std::max(now - started_, 0.001);
        __atomic_store_n(&stop_, 1, __ATOMIC_SEQ_CST);
        return;
      }
      woken_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
    }
  }

  volatile std::sig_atomic_t* cancel_;
  volatile std::sig_atomic_t stop_ = 0;
  double started_, limit_;
  double analysesEnded_ = -1;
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

namespace {

// The lines a batch run that streams its plots into a raw file adds to what a run of the analyses
// says (the columns of each plot, its notes on the cards it leaves to another run, its accounting):
// no message of the user's netlist.
bool StreamingNote(const std::string& line) {
  static const char* const kNotes[] = {"No. of Data Columns :", "No .measure possible in batch mode",
                                       "Remove rawfile and use .print or .plot or",
                                       "select interactive mode (optionally with .control section) instead.",
                                       ".print line ignored since rawfile was produced.",
                                       ".plot line ignored since rawfile was produced.",
                                       ".fourier line ignored since rawfile was produced.",
                                       ".options: no listing, rawfile was generated.", "OP information in rawfile.",
                                       "TF information in rawfile.", "Total analysis time (seconds) =",
                                       "Total elapsed time (seconds) ="};
  for (const char* n : kNotes)
    if (StartsWith(line, n)) return true;
  return false;
}

// What the streaming run said, without its notes; and, plot by plot in the raw file, the vectors
// ngspice could not save ("unrecognized variable"), which it writes as zeros.
std::string StreamingLog(const std::string& said, std::vector<std::vector<std::string>>* unsaved) {
  std::string log;
  std::istringstream lines(said);
  const std::string warning = "Warning: unrecognized variable - ";
  for (std::string line; std::getline(lines, line);) {
    if (StartsWith(line, "No. of Data Columns :")) unsaved->emplace_back();
    if (StartsWith(line, warning.c_str()) && !unsaved->empty())
      unsaved->back().push_back(Lower(Trim(line.substr(warning.size()))));
    if (StreamingNote(line)) continue;
    log += line + "\n";
  }
  return log;
}

// The device vector a raw file's name stands for ("i(@r1[i])" and "@r1[p]"), lower case; else the
// name in lower case.
std::string VectorOf(const std::string& rawName) {
  std::string name = Lower(rawName);
  if (StartsWith(name, "i(@") && name.back() == ')') return name.substr(2, name.size() - 3);
  return name;
}

// A run that failed for want of memory says so: what it could not allocate is told by ngspice
// only, if at all, and the kernel refuses no more than the one allocation.
void NoteMemoryLimit(const Confinement& confinement, const std::string& said, RunResult* result) {
  if (result->limit == RunResult::kNoLimit && confinement.confine && confinement.memoryBytes > 0 &&
      (result->kind == RunResult::kSignalled || (result->kind == RunResult::kExited && result->code != 0)) &&
      (said.find("can't allocate") != std::string::npos || said.find("ut of memory") != std::string::npos ||
       said.find("ut of Memory") != std::string::npos))
    result->limit = RunResult::kMemoryLimit;
}

bool EndedWell(const RunResult& r) { return r.kind == RunResult::kExited && r.code == 0; }

// One ngspice process of a run: its copy of the netlist, its output and the folder it runs in.
struct Process {
  std::string copy, log, console, folder;
  std::string raw;  // the raw file it streams its plots into, when it does
  RunResult result{RunResult::kNotFound, 0};
};

}  // namespace

bool KeptVector(const NgspiceRun& run, const PreparedNetlist& netlist, std::size_t plot, const std::string& scale,
                const std::string& name) {
  std::string vector = VectorOf(name);
  if (plot < run.unsaved.size() &&
      std::find(run.unsaved[plot].begin(), run.unsaved[plot].end(), vector) != run.unsaved[plot].end())
    return false;
  // The devices' currents and powers are the probe's in large-signal plots; in a small-signal
  // plot (its scale is the frequency) they are no result.
  if (Lower(scale) == "frequency" &&
      std::find(netlist.addedVectors.begin(), netlist.addedVectors.end(), vector) != netlist.addedVectors.end())
    return false;
  return true;
}

NgspiceRun RunNetlist(const std::string& program, const PreparedNetlist& netlist, const RunFolder& runFolder,
                      const std::string& workFolder, double limitSeconds, volatile std::sig_atomic_t* cancel,
                      const Confinement& confinement, unsigned long long mostDataBytes) {
  NgspiceRun run;
  // The time limit covers the reading of what ngspice left as well.
  const double deadline = Now() + limitSeconds;
  // The bias point's file and the print columns are written where their runs run.
  CommandFiles files{runFolder.File("bias") + "/bias.raw", runFolder.File("cards")};
  const bool cards = WantsCards(netlist), bias = netlist.wantsBias;
  // The plots stream into a raw file in a batch run of the analyses; the cards' and the bias
  // point's runs, when the netlist needs them, run beside it, each in a folder of its own (a
  // model's parameter-check log is written into the folder ngspice runs in), their copies beside
  // the plots' one, where a file the netlist names without a folder is looked for.
  Process plots{MainCopy(netlist), runFolder.File("ngspice.log"), runFolder.File("console.log"), runFolder.Path(),
                PlotsFile(runFolder.Path())};
  Process cardsRun{cards ? NetlistCopy(netlist, files) : std::string(), runFolder.File("cards.log"),
                   runFolder.File("cards-console.log"), runFolder.File("cards"), std::string()};
  Process biasRun{bias ? BiasCopy(netlist, files) : std::string(), runFolder.File("bias.log"),
                  runFolder.File("bias-console.log"), runFolder.File("bias"), std::string()};
  struct Written {
    Process* process;
    const char* name;
    bool wanted;
  };
  std::string paths[3];
  const Written copies[] = {{&plots, "netlist.cir", true}, {&cardsRun, "cards.cir", cards}, {&biasRun, "bias.cir", bias}};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!copies[i].wanted) continue;
    paths[i] = runFolder.File(copies[i].name);
    if (!WriteFileWhole(paths[i], copies[i].process->copy, &run.error)) {
      run.error = "Cannot write the netlist copy for ngspice " + paths[i] + ": " + run.error;
      return run;
    }
    std::string().swap(copies[i].process->copy);
    if (i > 0 && ::mkdir(copies[i].process->folder.c_str(), 0700) != 0) {
      run.error = "Cannot make the folder " + copies[i].process->folder + " for ngspice: " + std::strerror(errno);
      return run;
    }
  }
  run.written = true;
  // -n: no .spiceinit is read, neither the user's nor one lying in the netlist's folder, whose
  // commands would run with the user's rights; what the bridge took of it comes as -D settings,
  // which ngspice sets before it reads the netlist. -b: the circuit runs as in a batch run of its
  // own; -r: every vector goes to the raw file as it is computed, binary whatever ".options
  // filetype" the netlist sets (the format changes none of the results); the copies with commands
  // end them with quit, so their analyses run once. -o: its output and its messages go into one
  // file in the order they were said (its standard output to a file is buffered apart from its
  // errors); what it says before it opens that file goes to the console. A file the netlist names
  // without a folder (a code model's data file) it looks for beside the netlist it reads (the
  // copy, in the run folder), then in the folder it runs in, then in NGSPICE_INPUT_DIR: workFolder,
  // the folder of the checked copies of the files the netlist names (never the netlist's own
  // folder, where a file could be swapped after it was checked), which stand where plain ngspice
  // finds them beside the netlist.
  auto start = [&](Process* p, const std::string& path, volatile std::sig_atomic_t* flag) {
    std::vector<std::string> args = {program, "-n", "-b"};
    for (const std::string& setting : netlist.settings) args.insert(args.end(), {"-D", setting});
    if (!p->raw.empty()) args.insert(args.end(), {"-D", "filetype=binary", "-r", p->raw});
    args.insert(args.end(), {"-o", p->log, path});
    p->result = RunProgram(program, args, p->folder, p->console, limitSeconds, flag, confinement,
                           {"NGSPICE_INPUT_DIR=" + workFolder});
  };
  {
    std::unique_ptr<BiasWatch> watch;
    std::thread cardsThread, biasThread;
    if (cards) cardsThread = std::thread([&] { start(&cardsRun, paths[1], cancel); });
    if (bias) {
      watch = std::make_unique<BiasWatch>(limitSeconds, cancel);
      biasThread = std::thread([&] { start(&biasRun, paths[2], watch->Flag()); });
    }
    start(&plots, paths[0], cancel);
    if (cardsThread.joinable()) cardsThread.join();
    if (watch) {
      watch->AnalysesEnded();
      biasThread.join();
      watch->Stop();
      // Stopped in the bias point: the user's analyses are no worse for it.
      if (biasRun.result.kind == RunResult::kCancelled && !(cancel && *cancel) && watch->StoppedAfter() > 0)
        run.biasStoppedAfter = watch->StoppedAfter();
    }
  }
  auto timedOut = [&run] {
    run.result = {RunResult::kTimedOut, 0};
    return run;
  };
  auto readSaid = [&](const Process& p, std::string* said) {
    std::string more;
    if (!ReadSaid(p.console, "ngspice's console output", said, &run.cut, deadline) ||
        !ReadSaid(p.log, "ngspice's output", &more, &run.cut, deadline))
      return false;
    *said += more;
    return true;
  };
  std::string plotsSaid, cardsSaid, biasSaid;
  if (!readSaid(plots, &plotsSaid) || (cards && !readSaid(cardsRun, &cardsSaid)) || (bias && !readSaid(biasRun, &biasSaid)))
    return timedOut();
  NoteMemoryLimit(confinement, plotsSaid, &plots.result);
  NoteMemoryLimit(confinement, cardsSaid, &cardsRun.result);
  std::string plotsLog = StreamingLog(plotsSaid, &run.unsaved);
  std::string().swap(plotsSaid);
  if (bias) {
    const std::string biasLine = std::string("\n") + kBiasMark + "\n";
    std::size_t at = biasSaid.rfind(biasLine);
    if (at != std::string::npos) run.biasLog = biasSaid.substr(at + biasLine.size());
  }
  // What the user's netlist and analyses made ngspice say: the cards' run, where there is one,
  // says it as a run of the analyses with the cards does (up to the bridge's own commands after the
  // mark); else the plots' run.
  run.result = plots.result;
  if (cards) {
    std::string markLine = std::string("\n") + kResultsMark + "\n";
    std::size_t mark = ("\n" + cardsSaid).rfind(markLine);
    if (mark != std::string::npos) cardsSaid.resize(mark);
    run.log = std::move(cardsSaid);
    if (EndedWell(plots.result) && !EndedWell(cardsRun.result)) {
      run.result = cardsRun.result;
    } else if (!EndedWell(plots.result)) {
      // What the plots' run said about its end that the cards' run did not say.
      std::set<std::string> known;
      std::istringstream saidLines(run.log);
      for (std::string line; std::getline(saidLines, line);) known.insert(Trim(line));
      std::istringstream lines(plotsLog);
      for (std::string line; std::getline(lines, line);)
        if (!known.count(Trim(line))) run.log += line + "\n";
    }
  } else {
    run.log = std::move(plotsLog);
  }
  run.log += ModelCheckLogs(runFolder.Path(), run.log, &run.cut);
  if (run.result.kind != RunResult::kExited && run.result.kind != RunResult::kSignalled) return run;
  // The user's plots are read by their consumer, a point at a time, from the one raw file their
  // run streamed them into.
  run.plotFiles.push_back(plots.raw);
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
  if (bias && !ReadPlots(files.bias, mostDataBytes, deadline, &run.bias, &there, nullptr, &run.cut)) return timedOut();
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

bool StreamPlots(NgspiceRun* run, const PreparedNetlist& netlist, unsigned long long mostDataBytes,
                 const TakePlot& take) {
  std::size_t index = 0;  // the plot's place among those ngspice wrote, as run.unsaved counts them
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
      // What is no result leaves the plot before anyone sees it: its values never leave the reader.
      std::vector<std::size_t> keep;
      for (std::size_t v = 0; v < plot.names.size(); ++v)
        if (v == 0 || KeptVector(*run, netlist, index, plot.names[0], plot.names[v])) keep.push_back(v);
      ++index;
      if (keep.size() < plot.names.size()) {
        RawPlot kept;
        kept.name = plot.name;
        kept.complex = plot.complex;
        for (std::size_t v : keep) {
          kept.names.push_back(plot.names[v]);
          kept.kinds.push_back(v < plot.kinds.size() ? plot.kinds[v] : std::string());
        }
        plot = std::move(kept);
        reader.KeepOnly(keep);
      }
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
