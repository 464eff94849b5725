#include "simulator/runner.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace sim {
namespace {

void Pause(long milliseconds) {
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  ::nanosleep(&t, nullptr);  // a signal ends it early, which is what a cancel wants
}

bool Runnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Waits for the child; true when it ended (status set).
bool Reap(pid_t child, int* status, bool block) {
  for (;;) {
    pid_t r = ::waitpid(child, status, block ? 0 : WNOHANG);
    if (r == child) return true;
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

// Asks the whole group to end, and forces it after two seconds.
void StopGroup(pid_t child, int* status) {
  ::kill(-child, SIGTERM);
  double until = Now() + 2.0;
  while (Now() < until) {
    if (Reap(child, status, false)) {
      ::kill(-child, SIGKILL);  // whatever the child left behind in its group
      return;
    }
    Pause(20);
  }
  ::kill(-child, SIGKILL);
  Reap(child, status, true);
}

// Landlock's interface, spelled out here so that an older kernel header does not limit what a
// newer kernel offers; which parts the kernel knows is asked at run time.
constexpr unsigned kLandlockVersion = 1U << 0;  // LANDLOCK_CREATE_RULESET_VERSION
constexpr int kLandlockPathBeneath = 1;         // LANDLOCK_RULE_PATH_BENEATH
constexpr std::uint64_t kExecute = 1ULL << 0, kWriteFile = 1ULL << 1, kReadFile = 1ULL << 2, kReadDir = 1ULL << 3,
                        kRemoveDir = 1ULL << 4, kRemoveFile = 1ULL << 5, kMakeDir = 1ULL << 7, kMakeReg = 1ULL << 8,
                        kRefer = 1ULL << 13, kTruncate = 1ULL << 14;

struct LandlockRuleset {
  std::uint64_t fs;
  std::uint64_t net;     // ABI 4 on
  std::uint64_t scoped;  // ABI 6 on
};

struct __attribute__((packed)) LandlockPathBeneath {
  std::uint64_t allowed;
  std::int32_t parent;
};

// Every file system access the ABI can restrict: what is not allowed below is denied.
std::uint64_t HandledAccess(int abi) {
  std::uint64_t all = (1ULL << 13) - 1;  // ABI 1: execute .. make symlink
  if (abi >= 2) all |= kRefer;
  if (abi >= 3) all |= kTruncate;
  if (abi >= 5) all |= 1ULL << 15;  // ioctl on devices
  return all;
}

// Adds a rule for path (a folder, or a file when only file rights are asked); a path that does not
// exist is left out, as nothing can be read from it either.
bool AddPathRule(int ruleset, const std::string& path, std::uint64_t access, std::uint64_t handled) {
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
  struct stat st;
  if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) access &= kExecute | kWriteFile | kReadFile | kTruncate;
  LandlockPathBeneath rule{access & handled, fd};
  long r = ::syscall(SYS_landlock_add_rule, ruleset, kLandlockPathBeneath, &rule, 0);
  int e = errno;
  ::close(fd);
  errno = e;
  return r == 0;
}

std::string FolderOfPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file the kernel loads to run the program at path: the dynamic loader an ELF program names,
// or the interpreter of a "#!" script. Empty when there is none or it cannot be read.
std::string Interpreter(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string found;
  char head[256] = {};
  ssize_t n = ::pread(fd, head, sizeof head - 1, 0);
  if (n > 2 && head[0] == '#' && head[1] == '!') {
    std::string line(head + 2, static_cast<std::size_t>(n - 2));
    std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos) found = line.substr(start, line.find_first_of(" \t\n", start) - start);
  } else if (n >= static_cast<ssize_t>(sizeof(Elf64_Ehdr)) && std::memcmp(head, ELFMAG, SELFMAG) == 0 &&
             head[EI_CLASS] == ELFCLASS64) {
    Elf64_Ehdr e;
    std::memcpy(&e, head, sizeof e);
    for (int i = 0; i < e.e_phnum && i < 64; ++i) {
      Elf64_Phdr ph;
      if (::pread(fd, &ph, sizeof ph, static_cast<off_t>(e.e_phoff + static_cast<Elf64_Off>(i) * e.e_phentsize)) !=
          static_cast<ssize_t>(sizeof ph))
        break;
      if (ph.p_type != PT_INTERP || ph.p_filesz == 0 || ph.p_filesz > 4096) continue;
      std::string name(ph.p_filesz, '\0');
      if (::pread(fd, name.data(), name.size(), static_cast<off_t>(ph.p_offset)) == static_cast<ssize_t>(name.size()))
        found = name.c_str();
      break;
    }
  }
  ::close(fd);
  return found;
}

// The Landlock domain for the program at path: returns the ruleset's descriptor, -1 with errno set
// when it cannot be made, or -2 when the kernel has no Landlock.
int MakeRuleset(const std::string& path, const Confinement& c) {
  int abi = LandlockAbi();
  if (abi < 3) return -2;  // before ABI 3 a file that may be written may also be truncated
  LandlockRuleset attr{HandledAccess(abi), 0, 0};
  std::size_t size = sizeof attr.fs;
  if (abi >= 4) {
    attr.net = 3;  // TCP bind and connect: ngspice needs no network
    size = offsetof(LandlockRuleset, scoped);
  }
  if (abi >= 6) {
    attr.scoped = 3;  // abstract Unix sockets and signals of processes outside the domain
    size = sizeof attr;
  }
  int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0));
  if (ruleset < 0) return -1;
  const std::uint64_t read = kReadFile | kReadDir;
  const std::uint64_t write = read | kWriteFile | kRemoveDir | kRemoveFile | kMakeDir | kMakeReg | kRefer | kTruncate;
  std::string programFolder = FolderOfPath(path);
  std::string prefix = FolderOfPath(programFolder);  // where its scripts and code models are
  std::vector<std::pair<std::string, std::uint64_t>> rules = {
      {"/usr", read},  {"/lib", read},  {"/lib64", read}, {"/lib32", read},      {"/libx32", read},
      {"/bin", read},  {"/sbin", read}, {"/etc", read},   {"/proc", read},       {"/sys/devices/system/cpu", read},
      {"/dev", read},  {"/dev/null", read | kWriteFile | kTruncate},           {programFolder, read},
      {path, read | kExecute},  // the one program that may be executed: the one started here
  };
  // ngspice keeps the netlist it reads in an unnamed temporary file of /tmp, where the C library
  // always makes them (O_TMPFILE). That needs the file rights there; it can neither create, truncate
  // nor remove a named file in /tmp (Landlock), nor append to or rewrite one (the seccomp filter
  // lets an open for writing through only when it truncates, makes a new or an unnamed file).
  rules.push_back({"/tmp", kReadFile | kWriteFile});
  // What the kernel executes to start it: a script's interpreter, and the dynamic loader of that.
  std::string interpreter = path;
  for (int level = 0; level < 3; ++level) {
    interpreter = Interpreter(interpreter);
    if (interpreter.empty() || interpreter[0] != '/') break;
    rules.push_back({interpreter, read | kExecute});
  }
  if (prefix != "/") rules.push_back({prefix, read});
  for (const std::string& r : c.readable) rules.push_back({r, read});
  if (!c.writable.empty()) rules.push_back({c.writable, write});
  for (const auto& [p, access] : rules) {
    if (!AddPathRule(ruleset, p, access, attr.fs)) {
      int e = errno;
      ::close(ruleset);
      errno = e;
      return -1;
    }
  }
  return ruleset;
}

// A seccomp filter that lets through the one execve the child makes to start the program (its
// three arguments are those exact pointers, which nothing the program reads can choose), and
// refuses every other execve and execveat, from any thread or child of the program, and ptrace.
struct SeccompFilter {
  std::vector<sock_filter> code;
  bool Supported() const { return !code.empty(); }
};

SeccompFilter MakeSeccompFilter(const void* path, const void* argv, const void* envp) {
  SeccompFilter f;
#if defined(__x86_64__)
  const std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  const std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
  return f;
#endif
  const std::uint32_t deny = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
  auto& c = f.code;
  auto load = [&](std::uint32_t offset) { c.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); };
  auto ret = [&](std::uint32_t value) { c.push_back(BPF_STMT(BPF_RET | BPF_K, value)); };
  load(offsetof(seccomp_data, arch));
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0));
  ret(SECCOMP_RET_KILL_PROCESS);  // a system call of another architecture's table
  load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 0, 1));  // the x32 table
  ret(SECCOMP_RET_KILL_PROCESS);
#endif
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execveat, 0, 1));
  ret(deny);
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ptrace, 0, 1));
  ret(deny);
  // An open for writing must make a new file, a truncated one or an unnamed one: appending to or
  // rewriting an existing file in place is refused, and where a file may be made or truncated is
  // Landlock's to decide. openat2 hides its flags from the filter and is not offered.
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat2, 0, 1));
  ret(SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA));
  auto openCheck = [&](std::uint32_t nr, int flagsArgument) {
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 6));
    load(static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * flagsArgument));
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_ACCMODE, 0, 2));
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_APPEND, 2, 0));
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TRUNC | O_EXCL | (O_TMPFILE & ~O_DIRECTORY), 0, 1));
    ret(SECCOMP_RET_ALLOW);
    ret(deny);
  };
  openCheck(__NR_openat, 2);
#if defined(__NR_open)
  load(offsetof(seccomp_data, nr));
  openCheck(__NR_open, 1);
#endif
  load(offsetof(seccomp_data, nr));
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 1, 0));
  ret(SECCOMP_RET_ALLOW);
  // execve: each argument's two halves must be the expected pointer's.
  const std::uint64_t expected[3] = {reinterpret_cast<std::uintptr_t>(path), reinterpret_cast<std::uintptr_t>(argv),
                                     reinterpret_cast<std::uintptr_t>(envp)};
  for (int a = 0; a < 3; ++a) {
    for (int half = 0; half < 2; ++half) {
      load(static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * a + 4 * half));
      std::uint32_t want = static_cast<std::uint32_t>(half == 0 ? expected[a] : expected[a] >> 32);
      c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, want, 1, 0));
      ret(deny);
    }
  }
  ret(SECCOMP_RET_ALLOW);
  return f;
}

// What the child reports through its pipe when it cannot go on.
struct ChildFailure {
  int confining;  // 1: setting up the confinement failed; 0: starting the program failed
  int error;
};

// What the child needs to start the program, all made before it exists: it shares the caller's
// memory until it executes the program, so it reads only this and writes only its own stack.
struct ChildSetup {
  pid_t parent;
  const char* folder;
  const char* logPath;
  bool confine;
  int ruleset;  // -2: no Landlock
  const sock_fprog* filter;
  const char* path;
  char* const* argv;
  char* const* envp;
  int report;  // the pipe's end for a ChildFailure
};

// A system call without the C library: no errno (the caller's thread's) is written. Returns the
// kernel's result, a negative errno on failure. Every argument register is set, as a call such
// as prctl refuses what it does not use unless zero.
__attribute__((always_inline)) inline long Raw(long nr, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
#if defined(__x86_64__)
  long result;
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  register long r9 __asm__("r9") = 0;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(nr), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                   : "rcx", "r11", "memory");
  return result;
#elif defined(__aarch64__)
  register long x8 __asm__("x8") = nr;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  register long x4 __asm__("x4") = e;
  register long x5 __asm__("x5") = 0;
  __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5) : "memory");
  return x0;
#else
#error "raw system calls are written for x86-64 and AArch64 only"
#endif
}

__attribute__((always_inline)) inline long RawDup2(int from, int to) {
  if (from == to) return Raw(SYS_fcntl, from, F_GETFD) < 0 ? -EBADF : to;
  return Raw(SYS_dup3, from, to, 0);
}

__attribute__((always_inline)) inline long RawOpen(const char* path, int flags, int mode = 0) {
  return Raw(SYS_openat, AT_FDCWD, reinterpret_cast<long>(path), flags, mode);
}

// The kernel's sigaction, which the C library's wraps.
struct KernelSigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  std::uint64_t mask;
};

// The child, from its start by clone to the program's start: only raw system calls, on its own
// stack, with every signal blocked until each handler of the caller's is reset (a handler would
// run on the caller's memory).
__attribute__((no_sanitize("address", "undefined"), no_stack_protector)) int ChildMain(void* argument) {
  const ChildSetup& s = *static_cast<const ChildSetup*>(argument);
  ChildFailure failure{0, 0};
  long r = 0;
  Raw(SYS_setpgid, 0, 0);
  // The program must not outlive its caller: killed outright, the caller can stop nothing, so
  // the kernel ends the program with it. A caller that ended before this line ran is seen here.
  if (Raw(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL) != 0 || Raw(SYS_getppid) != s.parent) Raw(SYS_exit, 127);
  // The program starts with every signal at its default action but those the caller ignores, as a
  // program started from it would; the ones a stop and a pipe use are always at their default.
  for (int sig = 1; sig < _NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    KernelSigaction now{};
    if (Raw(SYS_rt_sigaction, sig, 0, reinterpret_cast<long>(&now), sizeof now.mask) != 0) continue;
    bool standard = sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGPIPE || sig == SIGCHLD;
    if (now.handler == SIG_DFL || (now.handler == SIG_IGN && !standard)) continue;
    KernelSigaction plain{};
    plain.handler = SIG_DFL;
    Raw(SYS_rt_sigaction, sig, reinterpret_cast<long>(&plain), 0, sizeof plain.mask);
  }
  std::uint64_t none = 0;
  Raw(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&none), 0, sizeof none);
  long in = RawOpen("/dev/null", O_RDONLY);
  long log = in < 0 ? in : RawOpen(s.logPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (in < 0 || log < 0 || (r = RawDup2(static_cast<int>(in), 0)) < 0 || (r = RawDup2(static_cast<int>(log), 1)) < 0 ||
      (r = RawDup2(static_cast<int>(log), 2)) < 0 || (r = Raw(SYS_chdir, reinterpret_cast<long>(s.folder))) < 0) {
    failure.error = static_cast<int>(-(in < 0 ? in : log < 0 ? log : r));
  } else if (s.confine && ((r = Raw(SYS_prctl, PR_SET_NO_NEW_PRIVS, 1, 0, 0)) != 0 ||
                           (s.ruleset >= 0 && (r = Raw(SYS_landlock_restrict_self, s.ruleset, 0)) != 0) ||
                           (r = Raw(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, reinterpret_cast<long>(s.filter))) != 0)) {
    failure = {1, static_cast<int>(-r)};
  } else {
    // The very pointers the filter lets through.
    r = Raw(SYS_execve, reinterpret_cast<long>(s.path), reinterpret_cast<long>(s.argv), reinterpret_cast<long>(s.envp));
    failure.error = static_cast<int>(-r);
  }
  Raw(SYS_write, s.report, reinterpret_cast<long>(&failure), sizeof failure);
  Raw(SYS_exit, 127);
  return 127;
}

// Starts the child without copying the caller's memory: it runs on a stack of its own in the
// caller's address space, and the calling thread waits until it has started the program or ended.
// A fork of this many-threaded process would copy its page tables and make each of its threads
// take a copy-on-write fault, with a TLB flush on every core, on its next write to each page.
// Returns the child's process id, or a negative errno.
pid_t StartChild(ChildSetup* setup) {
  const std::size_t stackSize = 64 * 1024;
  void* stack = ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -errno;
  // No signal handler may run in the child before it has reset them all.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t child = ::clone(ChildMain, static_cast<char*>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, setup);
  int e = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::munmap(stack, stackSize);
  return child < 0 ? -e : child;
}

}  // namespace

int LandlockAbi() {
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kLandlockVersion);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

double Now() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string FindProgramOnPath(const std::string& program) {
  if (program.empty()) return std::string();
  if (program.find('/') != std::string::npos) return Runnable(program) ? program : std::string();
  const char* variable = std::getenv("PATH");
  std::string list = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = end > start ? list.substr(start, end - start) : std::string(".");  // "" is the current folder
    start = end + 1;
    std::string candidate = folder + "/" + program;
    if (Runnable(candidate)) return candidate;
  }
  return std::string();
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                     const std::string& logPath, double limitSeconds, volatile std::sig_atomic_t* cancel,
                     const Confinement& confinement) {
  std::string path = FindProgramOnPath(program);
  if (path.empty()) {
    // A path that names a file which cannot be run says so, rather than "not found".
    if (program.find('/') != std::string::npos && ::access(program.c_str(), F_OK) == 0)
      return {RunResult::kCannotStart, EACCES};
    return {RunResult::kNotFound, ENOENT};
  }
  if (path[0] != '/') {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return {RunResult::kCannotStart, errno};
    path = std::string(cwd) + "/" + path;
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  char** envp = environ;
  // The confinement is made before the child exists: the child only switches it on.
  int ruleset = -2;
  SeccompFilter filter;
  if (confinement.confine) {
    ruleset = MakeRuleset(path, confinement);
    if (ruleset == -1) return {RunResult::kNotConfined, errno};
    filter = MakeSeccompFilter(path.c_str(), argv.data(), envp);
    if (!filter.Supported()) {
      if (ruleset >= 0) ::close(ruleset);
      return {RunResult::kNotConfined, ENOSYS};
    }
  }
  sock_fprog prog{static_cast<unsigned short>(filter.code.size()), filter.code.data()};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    int e = errno;
    if (ruleset >= 0) ::close(ruleset);
    return {RunResult::kCannotStart, e};
  }
  ChildSetup setup{};
  setup.parent = ::getpid();
  setup.folder = folder.c_str();
  setup.logPath = logPath.c_str();
  setup.confine = confinement.confine;
  setup.ruleset = ruleset;
  setup.filter = &prog;
  setup.path = path.c_str();
  setup.argv = argv.data();
  setup.envp = envp;
  setup.report = report[1];
  pid_t child = StartChild(&setup);
  if (child < 0) {
    int e = -child;
    ::close(report[0]);
    ::close(report[1]);
    if (ruleset >= 0) ::close(ruleset);
    return {RunResult::kCannotStart, e};
  }
  ::setpgid(child, child);  // also here, so that a stop before the child ran still finds the group
  ::close(report[1]);
  if (ruleset >= 0) ::close(ruleset);
  ChildFailure failure{0, 0};
  ssize_t n;
  do {
    n = ::read(report[0], &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  if (n == static_cast<ssize_t>(sizeof failure)) {
    Reap(child, &status, true);
    if (failure.confining) return {RunResult::kNotConfined, failure.error};
    return {failure.error == ENOENT ? RunResult::kNotFound : RunResult::kCannotStart, failure.error};
  }
  // Woken the moment the child ends; the naps between looks only serve the cancel and the limit.
  struct PidFd {
    int fd;
    ~PidFd() {
      if (fd >= 0) ::close(fd);
    }
  } ended{static_cast<int>(::syscall(SYS_pidfd_open, child, 0))};
  double until = Now() + limitSeconds;
  for (;;) {
    if (Reap(child, &status, false)) break;
    if (cancel && *cancel) {
      StopGroup(child, &status);
      return {RunResult::kCancelled, 0};
    }
    if (Now() >= until) {
      StopGroup(child, &status);
      return {RunResult::kTimedOut, 0};
    }
    if (ended.fd >= 0) {
      pollfd wait{ended.fd, POLLIN, 0};
      ::poll(&wait, 1, 20);  // a signal ends it early, which is what a cancel wants
    } else {
      Pause(20);
    }
  }
  if (WIFSIGNALED(status)) return {RunResult::kSignalled, WTERMSIG(status)};
  return {RunResult::kExited, WEXITSTATUS(status)};
}

}  // namespace sim
