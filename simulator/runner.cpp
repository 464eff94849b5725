#include "simulator/runner.h"

#include <dirent.h>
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
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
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

// True when the child has ended; it is left to be reaped, so that its process id, which names its
// group, stays its own until the group is ended.
bool Ended(pid_t child) {
  siginfo_t info{};
  for (;;) {
    int r = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r == 0) return info.si_pid == child;
    if (errno != EINTR) return errno == ECHILD;
  }
}

// Whether a process of the group other than a zombie is left, by a look through /proc.
bool GroupHasLiving(pid_t group) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (struct dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    char path[300], text[512];
    std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) continue;
    text[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
    const char* close = std::strrchr(text, ')');
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (close && std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == group && state != 'Z' &&
        state != 'X') {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// Ends the child's whole group once the child has ended or is being stopped: whatever the program
// started and left in it is killed, the child is reaped, and the group is checked to be empty
// (killed again while any process of it lives, for a second at most).
void EndGroup(pid_t child, int* status, rusage* usage = nullptr) {
  ::kill(-child, SIGKILL);
  rusage ignored;
  while (::wait4(child, status, 0, usage ? usage : &ignored) < 0 && errno == EINTR) {
  }
  // Nothing answers: the group is gone. Something does: a process still dying, or a zombie of the
  // group that another parent has not reaped yet.
  double until = Now() + 1.0;
  while (::kill(-child, 0) == 0 && GroupHasLiving(child) && Now() < until) {
    ::kill(-child, SIGKILL);
    Pause(5);
  }
}

// Asks the whole group to end, and forces it after two seconds.
void StopGroup(pid_t child, int* status) {
  ::kill(-child, SIGTERM);
  double until = Now() + 2.0;
  while (Now() < until && !Ended(child)) Pause(20);
  EndGroup(child, status);
}

// Landlock's interface, spelled out here so that an older kernel header does not limit what a
// newer kernel offers; which parts the kernel knows is asked at run time.
constexpr unsigned kLandlockVersion = 1U << 0;  // LANDLOCK_CREATE_RULESET_VERSION
constexpr int kLandlockPathBeneath = 1;         // LANDLOCK_RULE_PATH_BENEATH
constexpr std::uint64_t kExecute = 1ULL << 0, kWriteFile = 1ULL << 1, kReadFile = 1ULL << 2, kReadDir = 1ULL << 3,
                        kRemoveDir = 1ULL << 4, kRemoveFile = 1ULL << 5, kMakeDir = 1ULL << 7, kMakeReg = 1ULL << 8,
                        kRefer = 1ULL << 13, kTruncate = 1ULL << 14;

// How many folders of /tmp a program with a /tmp of its own may be shown.
constexpr int kMostTmpFolders = 8;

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

// The paths the program at path may reach and how: the system's folders (/usr, /etc, /lib...,
// where ngspice's spinit and code models are), its own installation, c.readable and c.writable. Of
// /dev only the devices that hold nothing of anyone's: not the terminal, nor the files of /dev/shm.
// (A memory file the program inherited, /dev/fd/N, is no file of a folder: Landlock lets it be
// opened.)
std::vector<std::pair<std::string, std::uint64_t>> ConfinementPaths(const std::string& path, const Confinement& c) {
  const std::uint64_t read = kReadFile | kReadDir;
  const std::uint64_t write = read | kWriteFile | kRemoveDir | kRemoveFile | kMakeDir | kMakeReg | kRefer | kTruncate;
  std::string programFolder = FolderOfPath(path);
  std::string prefix = FolderOfPath(programFolder);  // where its scripts and code models are
  std::vector<std::pair<std::string, std::uint64_t>> rules = {
      {"/usr", read},       {"/lib", read},          {"/lib64", read},   {"/lib32", read},
      {"/libx32", read},    {"/bin", read},          {"/sbin", read},    {"/etc", read},
      {"/proc", read},      {"/sys/devices/system/cpu", read},           {"/dev/zero", read},
      {"/dev/full", read},  {"/dev/random", read},   {"/dev/urandom", read},
      {"/dev/null", read | kWriteFile | kTruncate},  {programFolder, read},
      {path, read | kExecute},  // the one program that may be executed: the one started here
  };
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
  return rules;
}

// The Landlock domain of the paths' rules (ConfinementPaths): returns the ruleset's descriptor, -1
// with errno set when it cannot be made, or -2 when the kernel has no Landlock. The right to the
// files of /tmp is added by the child, as its /tmp may be its own.
int MakeRuleset(const std::vector<std::pair<std::string, std::uint64_t>>& rules) {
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

// The folders of /tmp a program with a /tmp of its own must still find at their paths: those of
// the paths in /tmp (a file's folder for a file), outermost first, any inside another left out;
// and the folders to make in the empty tmpfs for them, in order. false when that cannot be done
// (a path reached through a link, /tmp itself or a file right in it, too many folders).
bool TmpFolders(const std::vector<std::string>& paths, std::vector<std::string>* folders,
                std::vector<std::string>* parents) {
  struct stat st;
  if (::lstat("/tmp", &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::vector<std::string> found;
  for (std::string p : paths) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    char real[PATH_MAX];
    if (p.empty() || !::realpath(p.c_str(), real)) continue;  // nothing there to show
    std::string r = real;
    bool named = p == "/tmp" || p.rfind("/tmp/", 0) == 0, in = r == "/tmp" || r.rfind("/tmp/", 0) == 0;
    if (!named && !in) continue;
    if (r != p || r == "/tmp") return false;
    if (::stat(r.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) r = FolderOfPath(r);
    if (r == "/tmp") return false;
    found.push_back(r);
  }
  std::sort(found.begin(), found.end());
  for (const std::string& f : found) {
    bool inside = false;
    for (const std::string& kept : *folders) inside = inside || f == kept || f.rfind(kept + "/", 0) == 0;
    if (inside) continue;
    folders->push_back(f);
    for (std::size_t slash = f.find('/', 5); ; slash = f.find('/', slash + 1)) {
      std::string parent = f.substr(0, slash);
      if (std::find(parents->begin(), parents->end(), parent) == parents->end()) parents->push_back(parent);
      if (slash == std::string::npos) break;
    }
  }
  return folders->size() <= static_cast<std::size_t>(kMostTmpFolders);
}

// System calls a confined program is refused (EPERM): each reaches other processes (sockets of any
// family, System V and POSIX message queues and shared memory, ptrace, another process's memory or
// descriptors), opens or changes files past the open rule and Landlock (io_uring, file handles,
// modes, owners, times and extended attributes, which Landlock does not cover), or changes what the
// program sees of the system (mounts, namespaces, keys, BPF, performance counters, fault handlers).
// The program's own setup is done before the filter is set, so it needs none of them.
constexpr long kRefusedCalls[] = {
    __NR_socket, __NR_socketpair, __NR_ptrace, __NR_process_vm_readv, __NR_process_vm_writev, __NR_kcmp,
    __NR_io_uring_setup, __NR_io_uring_enter, __NR_io_uring_register, __NR_name_to_handle_at,
    __NR_open_by_handle_at, __NR_userfaultfd, __NR_bpf, __NR_perf_event_open, __NR_keyctl, __NR_add_key,
    __NR_request_key, __NR_mount, __NR_umount2, __NR_pivot_root, __NR_chroot, __NR_unshare, __NR_setns,
    __NR_open_tree, __NR_move_mount, __NR_fsopen, __NR_fsconfig, __NR_fsmount, __NR_fspick, __NR_fanotify_init,
    __NR_fanotify_mark, __NR_fchmod, __NR_fchmodat, __NR_fchown, __NR_fchownat, __NR_setxattr, __NR_lsetxattr,
    __NR_fsetxattr, __NR_removexattr, __NR_lremovexattr, __NR_fremovexattr, __NR_utimensat, __NR_shmget,
    __NR_shmat, __NR_shmctl, __NR_semget, __NR_semop, __NR_semtimedop, __NR_semctl, __NR_msgget, __NR_msgsnd,
    __NR_msgrcv, __NR_msgctl, __NR_mq_open, __NR_mq_unlink, __NR_mq_timedsend, __NR_mq_timedreceive,
    __NR_mq_notify, __NR_mq_getsetattr, __NR_kexec_load, __NR_init_module, __NR_finit_module,
    __NR_delete_module, __NR_quotactl, __NR_swapon, __NR_swapoff, __NR_acct, __NR_vhangup,
#if defined(__NR_chmod)  // the calls only the older tables have
    __NR_chmod, __NR_chown, __NR_lchown, __NR_utime, __NR_utimes, __NR_futimesat, __NR_iopl, __NR_ioperm,
#endif
#if defined(__NR_pidfd_getfd)
    __NR_pidfd_getfd,
#endif
#if defined(__NR_mount_setattr)
    __NR_mount_setattr,
#endif
#if defined(__NR_fchmodat2)
    __NR_fchmodat2,
#endif
#if defined(__NR_open_tree_attr)
    __NR_open_tree_attr,
#endif
#if defined(__NR_setxattrat)
    __NR_setxattrat, __NR_removexattrat,
#endif
};

// The flags of clone that would make namespaces of the program's own, where it is all-powerful.
constexpr std::uint32_t kNamespaceFlags =
    CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;

// A seccomp filter that lets through the one execve the child makes to start the program (its
// three arguments are those exact pointers, which nothing the program reads can choose), and
// refuses every other execve and execveat, from any thread of the program, the calls above, a
// clone of anything but a thread (and fork and vfork), and an open for writing that makes no new,
// truncated or unnamed file.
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
  const std::uint32_t absent = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
  auto& c = f.code;
  auto load = [&](std::uint32_t offset) { c.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); };
  auto loadArgument = [&](int argument, int half) {
    load(static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * argument + 4 * half));
  };
  auto ret = [&](std::uint32_t value) { c.push_back(BPF_STMT(BPF_RET | BPF_K, value)); };
  // The call number nr gets the answer value; others go on to what follows.
  auto answer = [&](long nr, std::uint32_t value) {
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0, 1));
    ret(value);
  };
  load(offsetof(seccomp_data, arch));
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0));
  ret(SECCOMP_RET_KILL_PROCESS);  // a system call of another architecture's table
  load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 0, 1));  // the x32 table
  ret(SECCOMP_RET_KILL_PROCESS);
#endif
  answer(__NR_execveat, deny);
  for (long nr : kRefusedCalls) answer(nr, deny);
  // openat2 and clone3 hide their flags from the filter in a structure: refused as missing, so
  // that the C library falls back to openat and clone, whose flags are seen.
  answer(__NR_openat2, absent);
#if defined(__NR_clone3)
  answer(__NR_clone3, absent);
#endif
#if defined(__NR_fork)
  answer(__NR_fork, deny);
  answer(__NR_vfork, deny);
#endif
  // clone makes threads only: a process it started could outlive it (in a session of its own,
  // out of its group's reach), and a program it could not start it has no use for.
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 4));
  loadArgument(0, 0);
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kNamespaceFlags, 1, 0));
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0));
  ret(deny);
  load(offsetof(seccomp_data, nr));
  // Typing into the terminal and the console's selection pasting, whatever descriptor names them.
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 4));
  loadArgument(1, 0);
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TIOCSTI, 1, 0));
  c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TIOCLINUX, 0, 1));
  ret(deny);
  load(offsetof(seccomp_data, nr));
  // An open for writing must truncate, make a new file (O_CREAT and O_EXCL together: O_EXCL alone
  // opens an existing file) or an unnamed one: appending to or rewriting an existing file in place
  // is refused, and where a file may be made or truncated is Landlock's to decide.
  auto openCheck = [&](std::uint32_t nr, int flagsArgument) {
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 8));
    loadArgument(flagsArgument, 0);
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_ACCMODE, 0, 4));
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_APPEND, 4, 0));
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TRUNC | (O_TMPFILE & ~O_DIRECTORY), 2, 0));
    c.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_CREAT | O_EXCL));
    c.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_CREAT | O_EXCL, 0, 1));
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
      loadArgument(a, half);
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
  // 1: setting up the confinement failed; 2: a /tmp of its own could not be made after the
  // namespaces were (start again without); 0: starting the program failed
  int confining;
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
  // A /tmp of the program's own, in user and mount namespaces of its own: an empty tmpfs in place
  // of the system's, showing only tmpFolders (null-ended, outermost first) at their own paths,
  // whose parents (tmpParents, null-ended, in the order to make them) are made in the tmpfs first.
  bool privateTmp;
  const char* uidMap;  // the user's own ids, the only ones the namespace maps
  const char* gidMap;
  const char* const* tmpFolders;
  const char* const* tmpParents;
  // Resource limits set before the program starts (confined only); 0: none.
  unsigned long long memoryBytes;
  unsigned long long fileBytes;
  unsigned long long cpuSeconds;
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

// Writes a short text to a file that exists, such as the maps of a user namespace.
__attribute__((always_inline)) inline long WriteSmall(const char* path, const char* text) {
  long fd = RawOpen(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return fd;
  long n = 0;
  while (text[n]) ++n;
  long r = Raw(SYS_write, fd, reinterpret_cast<long>(text), n);
  Raw(SYS_close, fd);
  return r < 0 ? r : r == n ? 0 : -EIO;
}

// Puts the child into user and mount namespaces of its own and a tmpfs on /tmp that shows only
// the folders of /tmp it is told of. Returns 1 when done, 0 when the system allows no user
// namespace (nothing changed), a negative errno when one was made but /tmp could not be replaced.
__attribute__((no_sanitize("address", "undefined"), no_stack_protector, noinline)) long MakePrivateTmp(
    const ChildSetup& s) {
  if (Raw(SYS_unshare, CLONE_NEWUSER | CLONE_NEWNS) != 0) return 0;
  long r;
  if ((r = WriteSmall("/proc/self/setgroups", "deny")) < 0 || (r = WriteSmall("/proc/self/uid_map", s.uidMap)) < 0 ||
      (r = WriteSmall("/proc/self/gid_map", s.gidMap)) < 0)
    return r;
  // Nothing mounted here is seen outside.
  if ((r = Raw(SYS_mount, 0, reinterpret_cast<long>("/"), 0, MS_REC | MS_PRIVATE, 0)) < 0) return r;
  // Each folder to show is taken while the system's /tmp is still in sight.
  int trees[kMostTmpFolders];
  int n = 0;
  for (; r >= 0 && n < kMostTmpFolders && s.tmpFolders[n]; ++n) {
    r = Raw(SYS_open_tree, AT_FDCWD, reinterpret_cast<long>(s.tmpFolders[n]),
            OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE);
    trees[n] = static_cast<int>(r);
  }
  if (r >= 0)
    r = Raw(SYS_mount, reinterpret_cast<long>("tmpfs"), reinterpret_cast<long>("/tmp"), reinterpret_cast<long>("tmpfs"),
            MS_NOSUID | MS_NODEV, reinterpret_cast<long>("mode=1777"));
  for (int i = 0; r >= 0 && s.tmpParents[i]; ++i) {
    r = Raw(SYS_mkdirat, AT_FDCWD, reinterpret_cast<long>(s.tmpParents[i]), 0700);
    if (r == -EEXIST) r = 0;
  }
  for (int i = 0; r >= 0 && i < n; ++i)
    r = Raw(SYS_move_mount, trees[i], reinterpret_cast<long>(""), AT_FDCWD, reinterpret_cast<long>(s.tmpFolders[i]),
            MOVE_MOUNT_F_EMPTY_PATH);
  for (int i = 0; i < n; ++i)
    if (trees[i] >= 0) Raw(SYS_close, trees[i]);
  return r < 0 ? r : 1;
}

// Sets one resource limit of the child, soft and hard alike but for the CPU time, whose soft limit
// (SIGXCPU) comes a little before the hard one (SIGKILL). 0 when done or not asked.
__attribute__((always_inline)) inline long LimitResource(int resource, unsigned long long value) {
  if (value == 0) return 0;
  struct {
    unsigned long long soft, hard;
  } limit{value, resource == RLIMIT_CPU ? value + 5 : value};
  return Raw(SYS_prlimit64, 0, resource, reinterpret_cast<long>(&limit), 0);
}

// Lets the program write the files it opens in /tmp, its own or the system's: what the C library
// needs for the unnamed temporary file ngspice keeps its netlist in (O_TMPFILE, which /tmp always
// holds). It can make, truncate and remove no named file there (Landlock), nor open one for
// writing without truncating it (the seccomp filter).
__attribute__((always_inline)) inline long AllowTmpFiles(int ruleset) {
  long fd = RawOpen("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;  // no /tmp: nothing to allow
  LandlockPathBeneath rule{kReadFile | kWriteFile, static_cast<std::int32_t>(fd)};
  long r = Raw(SYS_landlock_add_rule, ruleset, kLandlockPathBeneath, reinterpret_cast<long>(&rule), 0);
  Raw(SYS_close, fd);
  return r;
}

// Closes every socket the child inherited without close-on-exec (from the bridge's own caller,
// say): a confined program may make no socket, and must not be handed one either. Found through
// /proc/self/fd; keep is the child's own report pipe. Other descriptors stay: the model copies
// the program reads are inherited on purpose.
__attribute__((no_sanitize("address", "undefined"), no_stack_protector, noinline)) void CloseInheritedSockets(int keep) {
  long dir = RawOpen("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char buffer[1024];
  // Closing may move the listing under the walk: it is walked again until a walk closes nothing.
  for (bool closed = true; closed;) {
    closed = false;
    Raw(SYS_lseek, dir, 0, SEEK_SET);
    for (;;) {
    long n = Raw(SYS_getdents64, dir, reinterpret_cast<long>(buffer), sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
      unsigned short length;
      __builtin_memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      at += length;
      long fd = 0;
      bool number = *name != '\0';
      for (const char* c = name; *c && number; ++c) {
        number = *c >= '0' && *c <= '9';
        fd = fd * 10 + (*c - '0');
      }
      if (!number || fd < 3 || fd == dir || fd == keep) continue;
      struct stat st;
      if (Raw(SYS_fstat, fd, reinterpret_cast<long>(&st)) == 0 && S_ISSOCK(st.st_mode) && Raw(SYS_close, fd) == 0)
        closed = true;
    }
    }
  }
  Raw(SYS_close, dir);
}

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
    // SIGXFSZ too: the file-size limit ends ngspice, which the bridge tells from a failed run.
    bool standard = sig == SIGTERM || sig == SIGINT || sig == SIGHUP || sig == SIGPIPE || sig == SIGCHLD || sig == SIGXFSZ;
    if (now.handler == SIG_DFL || (now.handler == SIG_IGN && !standard)) continue;
    KernelSigaction plain{};
    plain.handler = SIG_DFL;
    Raw(SYS_rt_sigaction, sig, reinterpret_cast<long>(&plain), 0, sizeof plain.mask);
  }
  std::uint64_t none = 0;
  Raw(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&none), 0, sizeof none);
  if (s.confine) CloseInheritedSockets(s.report);
  long in = RawOpen("/dev/null", O_RDONLY);
  long log = in < 0 ? in : RawOpen(s.logPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  long privateTmp = 0;
  if (in < 0 || log < 0 || (r = RawDup2(static_cast<int>(in), 0)) < 0 || (r = RawDup2(static_cast<int>(log), 1)) < 0 ||
      (r = RawDup2(static_cast<int>(log), 2)) < 0) {
    failure.error = static_cast<int>(-(in < 0 ? in : log < 0 ? log : r));
  } else if (s.confine && s.privateTmp && (privateTmp = MakePrivateTmp(s)) < 0) {
    failure = {2, static_cast<int>(-privateTmp)};
  } else if ((r = Raw(SYS_chdir, reinterpret_cast<long>(s.folder))) < 0) {
    failure.error = static_cast<int>(-r);
  } else if (s.confine && ((r = LimitResource(RLIMIT_AS, s.memoryBytes)) != 0 ||
                           (r = LimitResource(RLIMIT_FSIZE, s.fileBytes)) != 0 ||
                           (r = LimitResource(RLIMIT_CPU, s.cpuSeconds)) != 0 ||
                           (s.ruleset >= 0 && (r = AllowTmpFiles(s.ruleset)) != 0) ||
                           (r = Raw(SYS_prctl, PR_SET_NO_NEW_PRIVS, 1, 0, 0)) != 0 ||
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

// Set once a user namespace could be made but not used for a /tmp of the program's own.
std::atomic<bool> gNoPrivateTmp{false};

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
                     const Confinement& confinement, const std::vector<std::string>& environment) {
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
  // The caller's environment, with the variables of environment in place of its own of those names.
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const char* equals = std::strchr(*e, '=');
    std::size_t nameLength = equals ? static_cast<std::size_t>(equals - *e) + 1 : 0;
    bool replaced = false;
    for (const std::string& v : environment) replaced = replaced || (nameLength && v.compare(0, nameLength, *e, nameLength) == 0);
    if (!replaced) env.push_back(*e);
  }
  for (const std::string& v : environment) env.push_back(const_cast<char*>(v.c_str()));
  env.push_back(nullptr);
  char** envp = env.data();
  // The confinement is made before the child exists: the child only switches it on.
  int ruleset = -2;
  SeccompFilter filter;
  std::vector<std::string> tmpFolders, tmpParents;
  bool privateTmp = false;
  if (confinement.confine) {
    // (The paths are found once: finding them reads the headers of the program's interpreters.)
    const std::vector<std::pair<std::string, std::uint64_t>> rules = ConfinementPaths(path, confinement);
    ruleset = MakeRuleset(rules);
    if (ruleset == -1) return {RunResult::kNotConfined, errno};
    filter = MakeSeccompFilter(path.c_str(), argv.data(), envp);
    if (!filter.Supported()) {
      if (ruleset >= 0) ::close(ruleset);
      return {RunResult::kNotConfined, ENOSYS};
    }
    std::vector<std::string> seen = {folder};
    for (const auto& rule : rules) seen.push_back(rule.first);
    privateTmp = confinement.privateTmp && !gNoPrivateTmp.load() && TmpFolders(seen, &tmpFolders, &tmpParents);
  }
  std::vector<const char*> folders, parents;
  for (const std::string& f : tmpFolders) folders.push_back(f.c_str());
  for (const std::string& f : tmpParents) parents.push_back(f.c_str());
  folders.push_back(nullptr);
  parents.push_back(nullptr);
  char uidMap[48], gidMap[48];
  std::snprintf(uidMap, sizeof uidMap, "%u %u 1", static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::geteuid()));
  std::snprintf(gidMap, sizeof gidMap, "%u %u 1", static_cast<unsigned>(::getegid()), static_cast<unsigned>(::getegid()));
  sock_fprog prog{static_cast<unsigned short>(filter.code.size()), filter.code.data()};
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
  setup.privateTmp = privateTmp;
  setup.uidMap = uidMap;
  setup.gidMap = gidMap;
  setup.tmpFolders = folders.data();
  setup.tmpParents = parents.data();
  if (confinement.confine) {
    setup.memoryBytes = confinement.memoryBytes;
    setup.fileBytes = confinement.fileBytes;
    // Its CPU time is the time limit: more threads than one do not stretch the limit.
    double cpu = confinement.cpuSeconds > 0 ? confinement.cpuSeconds : limitSeconds;
    setup.cpuSeconds = cpu > 0 ? static_cast<unsigned long long>(std::ceil(cpu)) : 0;
  }
  pid_t child = -1;
  int status = 0;
  for (;;) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
      int e = errno;
      if (ruleset >= 0) ::close(ruleset);
      return {RunResult::kCannotStart, e};
    }
    setup.report = report[1];
    child = StartChild(&setup);
    if (child < 0) {
      int e = -child;
      ::close(report[0]);
      ::close(report[1]);
      if (ruleset >= 0) ::close(ruleset);
      return {RunResult::kCannotStart, e};
    }
    ::setpgid(child, child);  // also here, so that a stop before the child ran still finds the group
    ::close(report[1]);
    ChildFailure failure{0, 0};
    ssize_t n;
    do {
      n = ::read(report[0], &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n != static_cast<ssize_t>(sizeof failure)) break;
    Reap(child, &status, true);
    // The system lets user namespaces be made but not used (a mount refused in them): this run and
    // the later ones keep the system's /tmp.
    if (failure.confining == 2 && setup.privateTmp) {
      gNoPrivateTmp.store(true);
      setup.privateTmp = false;
      continue;
    }
    if (ruleset >= 0) ::close(ruleset);
    if (failure.confining) return {RunResult::kNotConfined, failure.error};
    return {failure.error == ENOENT ? RunResult::kNotFound : RunResult::kCannotStart, failure.error};
  }
  if (ruleset >= 0) ::close(ruleset);
  // Woken the moment the child ends; the naps between looks only serve the cancel and the limit.
  struct PidFd {
    int fd;
    ~PidFd() {
      if (fd >= 0) ::close(fd);
    }
  } ended{static_cast<int>(::syscall(SYS_pidfd_open, child, 0))};
  // Confined, how much memory it took is watched, so that a run that failed for want of more can
  // say so: the kernel only refuses the allocation that would pass the limit.
  struct ProcFile {
    int fd;
    ~ProcFile() {
      if (fd >= 0) ::close(fd);
    }
  } status_{-1};
  if (confinement.confine && confinement.memoryBytes > 0) {
    char name[48];
    std::snprintf(name, sizeof name, "/proc/%d/status", static_cast<int>(child));
    status_.fd = ::open(name, O_RDONLY | O_CLOEXEC);
  }
  unsigned long long peak = 0;
  rusage usage{};
  auto watchMemory = [&] {
    if (status_.fd < 0) return;
    char text[2048];
    ssize_t n = ::pread(status_.fd, text, sizeof text - 1, 0);
    if (n <= 0) return;
    text[n] = '\0';
    const char* at = std::strstr(text, "\nVmPeak:");
    unsigned long long kilobytes = 0;
    if (at && std::sscanf(at + 8, " %llu", &kilobytes) == 1) peak = std::max(peak, kilobytes * 1024);
  };
  double until = Now() + limitSeconds;
  for (;;) {
    watchMemory();
    if (Ended(child)) {
      EndGroup(child, &status, &usage);
      break;
    }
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
  RunResult result{RunResult::kExited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) result = {RunResult::kSignalled, WTERMSIG(status)};
  result.peakMemory = peak;
  if (confinement.confine) {
    bool failed = result.kind == RunResult::kSignalled || result.code != 0;
    if (result.kind == RunResult::kSignalled && result.code == SIGXFSZ && confinement.fileBytes > 0)
      result.limit = RunResult::kFileSizeLimit;
    // SIGXCPU at the soft limit; SIGKILL at the hard one, when it ignored that.
    else if (result.kind == RunResult::kSignalled && setup.cpuSeconds > 0 &&
             (result.code == SIGXCPU ||
              (result.code == SIGKILL && static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6 >=
                                             static_cast<double>(setup.cpuSeconds))))
      result.limit = RunResult::kCpuLimit;
    // A program that ends in a failure having come near its memory limit ran out of it: what it
    // asked for last, and was refused, is not seen.
    else if (failed && confinement.memoryBytes > 0 && peak >= confinement.memoryBytes / 4 * 3)
      result.limit = RunResult::kMemoryLimit;
  }
  return result;
}

}  // namespace sim
