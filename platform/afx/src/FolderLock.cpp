#include "afx/FolderLock.h"

#include "win32/codepage.h"

#include "ThisMachine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<int> g_waits[3] = {{10000}, {30000}, {2000}};

// Another machine's saving file is taken for left over only this long after its last change: as long as
// another machine's temporaries (CFileReplacement), since a save never takes that long.
const double kForeignStaleSeconds = 86400;

// What a saver says when it can hold the folder by no means, after what it found.
const char* const kNoLock = "文件夹无法加锁, 为免与另一程序同时保存, 保存未进行";

using Clock = std::chrono::steady_clock;

// The lock file of one folder as this process holds it: one descriptor (opened for writing where it
// may), and how many holders of each kind. Byte 0 is the save lock, byte 1 the commit lock. A saver
// that may only read the lock file holds byte 0 shared and the file's flock; one that cannot lock it at
// all holds the folder's saving file instead.
struct Held {
    int fd = -1;
    bool writable = false;
    bool flocked = false;
    std::string saving;  // the saving file this process made, while it holds it
    int savingFd = -1;   // open on it, holding its flock, where the file system keeps flocks
    dev_t savingDev = 0;
    ino_t savingIno = 0;
    pid_t savingPid = 0;
    int save = 0, commit = 0, read = 0;
};
std::mutex g_mutex;
std::map<std::pair<unsigned long long, unsigned long long>, Held> g_held;

void Nap() { CFolderLock::PauseBeforeRetry(); }

enum class Got { kHeld, kBusy, kRefused };  // refused: no such lock is kept here

// Whether the error of a lock call says another process holds it (rather than that no lock is kept:
// ENOLCK, EINVAL, EOPNOTSUPP of a file system without locks; EBADF of a file not open for writing).
bool HeldByAnother(int err) { return err == EAGAIN || err == EACCES || err == EWOULDBLOCK || err == EINTR; }

// Sets the lock on byte at of fd to type, trying until deadline.
Got SetLock(int fd, short type, off_t at, Clock::time_point deadline) {
    for (;;) {
        struct flock fl = {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return Got::kHeld;
        if (!HeldByAnother(errno)) return Got::kRefused;
        if (Clock::now() >= deadline) return Got::kBusy;
        Nap();
    }
}

void Unlock(int fd, off_t at) {
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

// The file's flock, exclusive, trying until deadline.
Got Flock(int fd, Clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Got::kHeld;
        if (!HeldByAnother(errno)) return Got::kRefused;
        if (Clock::now() >= deadline) return Got::kBusy;
        Nap();
    }
}

// The commit byte's state for the counts.
short CommitType(const Held& h) { return h.commit ? F_WRLCK : h.read ? F_RDLCK : F_UNLCK; }

// Opens the folder's lock file into h: never through a link, never blocking on a FIFO planted at the
// name; for writing where it may, else for reading. A saver makes it (readable and writable by every
// account, whatever the umask) and opens it up so when it is its own; a reader leaves the folder as
// it found it. Nothing when it cannot be had or is not a plain file.
void OpenLockFile(Held& h, const std::string& path, bool saver) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDWR | flags | (saver ? O_CREAT : 0), 0666);
    bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | flags);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) return;
    if (saver && writable && st.st_uid == ::geteuid() && (st.st_mode & 0666) != 0666)
        ::fchmod(fd, (st.st_mode & 07777) | 0666);
    h.fd = fd;
    h.writable = writable;
}

// ---- the saving file ----

enum class Saving { kNone, kLive, kLeft, kNotAFile };

// A saving file holds "<machine>\t<pid>\t<start>\n": the saver's machine (MachineTag), process id and
// start (afx_machine::ProcessStart). A saver that holds the file's flock too, as long as it saves, says
// so in a second line (kFlocked); older versions read the first line alone.
const char* const kFlocked = "flock\n";

// A process of this machine, as said to the user (GBK): its id, and the program it runs when that can be
// read.
std::string ProcessNamed(long pid) {
    const std::string who = "进程 " + std::to_string(pid);
    const std::string name = afx_machine::ProcessName(pid);
    return name.empty() ? who : who + " (" + win32::NativePathToGbk(name) + ")";
}

// Who a saving file names, as said to the user (GBK).
std::string SaverNamed(const std::string& machine, long pid) {
    if (machine != afx_machine::MachineTag()) return "另一台计算机(" + machine + ")的进程 " + std::to_string(pid);
    return ProcessNamed(pid);
}

// What stands at the saving file's path: nothing, a save's in use, one left by a save that is over, or
// anything but a plain file. This machine's is held only by a live saver: one that says it holds the
// file's flock holds it while the flock is held (a saver that died, or a process that has the id now,
// holds none); one that does not (older versions, a file system without flocks) while its process runs
// with the start written (a process given the id since, or a start of 0 that no check can confirm, is
// no saver; where no process's start can be read, the running process is trusted). Another machine's
// is left only after a day (its processes cannot be seen from here). A file that does not read as a
// save's (cut short by a power cut) counts as another machine's. *pWho, when given, names the saver a
// file names (GBK; "" for none).
Saving LookAtSaving(const std::string& path, struct stat& st, std::string* pWho = nullptr) {
    if (pWho) pWho->clear();
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Saving::kNone : Saving::kLive;
    if (!S_ISREG(st.st_mode)) return Saving::kNotAFile;
    std::string text;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened;
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
        // Another saver's file since the look: it is looked at again.
        ::close(fd);
        return Saving::kLive;
    }
    if (fd >= 0) {
        char buf[128];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) text.assign(buf, static_cast<size_t>(n));
    }
    char machine[9] = {};
    long pid = 0;
    unsigned long long start = 0;
    char end = 0;
    const bool parsed = std::sscanf(text.c_str(), "%8[0-9a-f]\t%ld\t%llu%c", machine, &pid, &start, &end) == 4 &&
                        end == '\n' && pid > 0;
    if (parsed && pWho) *pWho = SaverNamed(machine, pid);
    if (!parsed || machine != afx_machine::MachineTag()) {
        if (fd >= 0) ::close(fd);
        return std::difftime(std::time(nullptr), st.st_mtime) > kForeignStaleSeconds ? Saving::kLeft : Saving::kLive;
    }
    const size_t line = text.find('\n');
    if (fd >= 0 && text.compare(line + 1, std::strlen(kFlocked), kFlocked) == 0) {
        // Its saver holds the flock as long as it saves; a flock this look can take is nobody's.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::close(fd);
            return Saving::kLeft;
        }
        const bool held = errno == EWOULDBLOCK || errno == EINTR;
        ::close(fd);
        fd = -1;
        if (held) return Saving::kLive;
        // No flock to be had here: the process says.
    }
    if (fd >= 0) ::close(fd);
    if (afx_machine::ProcessGone(pid)) return Saving::kLeft;
    unsigned long long now = 0;
    if (!afx_machine::ReadProcessStart(pid, now)) return Saving::kLive;
    return start != 0 && now == start ? Saving::kLive : Saving::kLeft;
}

// Takes away the saving file left at path, found as st: moved aside under a name of this process, and
// deleted when it is still that file; a file another saver put there since is put back.
void TakeAwayLeft(const std::string& path, const struct stat& st) {
    static std::atomic<int> counter{0};
    const std::string aside = path + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
                              afx_machine::MachineTag() + ".left";
    if (::rename(path.c_str(), aside.c_str()) != 0) return;
    struct stat moved;
    if (::lstat(aside.c_str(), &moved) == 0 && (moved.st_dev != st.st_dev || moved.st_ino != st.st_ino))
        if (::link(aside.c_str(), path.c_str()) != 0) ::rename(aside.c_str(), path.c_str());
    ::unlink(aside.c_str());
}

enum class Took { kHeld, kBusy, kNoLock, kNowhere };  // nowhere: the folder takes no new file

// Holds the folder by its saving file, trying until deadline.
Took TakeSaving(Held& h, const std::string& path, Clock::time_point deadline, int& err, std::string& found) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Flocked before anything is written: a file that says it is flocked always is, while its
            // saver lives and saves.
            const bool flocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const std::string text = afx_machine::MachineTag() + "\t" + std::to_string(::getpid()) + "\t" +
                                     std::to_string(afx_machine::ProcessStart(::getpid())) + "\n" +
                                     (flocked ? kFlocked : "");
            // On the disk before the save's files: after a power cut, the file says whose it was.
            errno = 0;
            struct stat st;
            const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                              ::fdatasync(fd) == 0 && ::fstat(fd, &st) == 0;
            const int why = errno ? errno : EIO;
            if (!done) {
                err = why;
                found = std::string(CFolderLock::SavingName()) + ": " + std::strerror(err);
                ::unlink(path.c_str());
                ::close(fd);
                return Took::kNoLock;
            }
            // Kept open while the save lasts: closing it would let the flock go.
            if (flocked) h.savingFd = fd;
            else ::close(fd);
            h.saving = path;
            h.savingDev = st.st_dev;
            h.savingIno = st.st_ino;
            h.savingPid = ::getpid();
            return Took::kHeld;
        }
        if (errno != EEXIST) {
            // A folder that takes no new file (missing, not writable, read-only) takes no file of a save.
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EPERM || errno == EROFS)
                return Took::kNowhere;
            err = errno;
            found = std::string(CFolderLock::SavingName()) + ": " + std::strerror(err);
            return Took::kNoLock;
        }
        struct stat st;
        switch (LookAtSaving(path, st)) {
        case Saving::kNone: continue;
        case Saving::kLeft: TakeAwayLeft(path, st); continue;
        case Saving::kNotAFile:
            err = EEXIST;
            found = std::string(CFolderLock::SavingName()) + " 不是普通文件";
            return Took::kNoLock;
        case Saving::kLive: break;
        }
        if (Clock::now() >= deadline) return Took::kBusy;
        Nap();
    }
}

void DropSaving(Held& h) {
    if (h.saving.empty()) return;
    struct stat st;
    // Only this process's own file: a process forked while it was held inherits the record of it.
    if (h.savingPid == ::getpid() && ::lstat(h.saving.c_str(), &st) == 0 && st.st_dev == h.savingDev &&
        st.st_ino == h.savingIno)
        ::unlink(h.saving.c_str());
    // Its flock goes after the name: no saver finds the file unheld while it is there.
    if (h.savingFd >= 0) ::close(h.savingFd);
    h.savingFd = -1;
    h.saving.clear();
}

// Lets the save lock of h go, whichever way it was held.
void DropSave(Held& h) {
    if (h.fd >= 0) Unlock(h.fd, 0);
    if (h.flocked) ::flock(h.fd, LOCK_UN);
    h.flocked = false;
    DropSaving(h);
}

// Why the lock file serves no lock, for a refusal.
std::string LockFileTrouble(const std::string& lockPath, const Held& h) {
    if (h.fd >= 0) return std::string(CFolderLock::FileName()) + " 不能加锁";
    struct stat st;
    if (::lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::string(CFolderLock::FileName()) + " 不是普通文件";
    return std::string(CFolderLock::FileName()) + " 不能打开";
}

// What the system says of an open file (/proc/<pid>/fdinfo/<fd>): the mount and inode of the file, and
// whether one of the locks it holds on the file covers byte 0 (the save lock: the byte's lock, shared or
// exclusive, or the file's flock) or byte 1 (the commit lock: a reader's or a committer's lock on the
// byte). Read from the system's own tables, never from the file's file system, which may be slow or hung.
struct OpenFileInfo {
    std::string mount, inode;
    bool holds[2] = {false, false};
};

OpenFileInfo ReadOpenFileInfo(const std::string& fdinfo) {
    OpenFileInfo info;
    std::istringstream text(afx_machine::ReadSmallFile(fdinfo.c_str()));
    for (std::string line; std::getline(text, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() == 2 && w[0] == "mnt_id:") info.mount = w[1];
        else if (w.size() == 2 && w[0] == "ino:") info.inode = w[1];
        // "lock:\t1: OFDLCK ADVISORY WRITE -1 <major>:<minor>:<inode> <start> <end>"; a lock waited for has
        // a "->" more.
        else if (w.size() == 9 && w[0] == "lock:") {
            if (w[7] == "0") info.holds[0] = true;
            if (w[2] == "OFDLCK" && std::strtoull(w[7].c_str(), nullptr, 10) <= 1 &&
                (w[8] == "EOF" || std::strtoull(w[8].c_str(), nullptr, 10) >= 1))
                info.holds[1] = true;
        }
    }
    return info;
}

// The process of this machine, other than this one, that holds the lock at byte (0 the save lock, 1 the
// commit lock) of the lock file open at fd: one with the file open (the same mount and inode) whose locks
// on it cover that byte. 0 when none can be seen: it runs in another container or on another machine, or
// its files are not this account's to look at. Reads through every process's open files: only for a
// lock refused after its wait.
long LockHolder(int fd, int byte) {
    const OpenFileInfo own = ReadOpenFileInfo("/proc/self/fdinfo/" + std::to_string(fd));
    struct stat lock;
    if (own.mount.empty() || ::fstat(fd, &lock) != 0) return 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    long holder = 0;
    while (!holder) {
        const dirent* p = ::readdir(proc);
        if (!p) break;
        if (!std::isdigit(static_cast<unsigned char>(p->d_name[0]))) continue;
        const long pid = std::strtol(p->d_name, nullptr, 10);
        if (pid == ::getpid()) continue;
        const std::string fdinfo = std::string("/proc/") + p->d_name + "/fdinfo/";
        DIR* dir = ::opendir(fdinfo.c_str());
        if (!dir) continue;
        while (const dirent* f = ::readdir(dir)) {
            if (f->d_name[0] == '.') continue;
            const OpenFileInfo info = ReadOpenFileInfo(fdinfo + f->d_name);
            if (!info.holds[byte] || info.mount != own.mount) continue;
            // Older systems do not give the inode: the file itself is looked at, for the few open files
            // that hold such a lock.
            struct stat st;
            if (own.inode.empty() ? ::stat((std::string("/proc/") + p->d_name + "/fd/" + f->d_name).c_str(), &st) == 0 &&
                                        st.st_dev == lock.st_dev && st.st_ino == lock.st_ino
                                  : info.inode == own.inode) {
                holder = pid;
                break;
            }
        }
        ::closedir(dir);
    }
    ::closedir(proc);
    return holder;
}

// Who holds the folder's save lock, as said to the user (GBK): the process holding the lock file's
// lock, else the saver its saving file names; "" when it cannot be told.
CString SaveLockHolder(const Held& h, const std::string& saving) {
    std::string who;
    if (h.fd >= 0) {
        if (const long pid = LockHolder(h.fd, 0)) who = ProcessNamed(pid);
    }
    if (who.empty()) {
        struct stat st;
        if (LookAtSaving(saving, st, &who) == Saving::kLive && !who.empty())
            who += std::string(", 见 ") + CFolderLock::SavingName();
        else
            who.clear();
    }
    return CString(who.c_str());
}

}  // namespace

void CFolderLock::PauseBeforeRetry() {
    // Seeded per thread with the process and thread: two processes (or a process forked while a thread
    // napped) do not nap in step.
    static thread_local std::minstd_rand jitter(
        static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + jitter() % 20));
}

void CFolderLock::SetWait(Kind kind, int waitMs) { g_waits[kind] = waitMs < 0 ? 0 : waitMs; }
int CFolderLock::GetWait(Kind kind) { return g_waits[kind]; }

namespace {

// How taking one lock came out: held, or not with why (the system's error and a reason when no lock
// could be had at all) and who held it (GBK).
struct Outcome {
    bool ok = true;
    int error = 0;
    CString reason;
    CString holder;
};

Outcome Busy(const Held& h, const std::string& saving) {
    Outcome o;
    o.ok = false;
    o.holder = SaveLockHolder(h, saving);
    return o;
}

// The save byte of the lock file: exclusive where the file may be written. Where it may only be read,
// shared at the save byte keeps out the savers that may write it, and the file's flock the others that
// may only read it. kRefused when the lock file serves no lock here.
Got LockTheLockFile(Held& h, Clock::time_point deadline) {
    if (h.fd < 0) return Got::kRefused;
    if (h.writable) return SetLock(h.fd, F_WRLCK, 0, deadline);
    Got got = SetLock(h.fd, F_RDLCK, 0, deadline);
    if (got != Got::kHeld) return got;
    got = Flock(h.fd, deadline);
    if (got == Got::kHeld) h.flocked = true;
    // Without a flock to be had the saver goes on to the saving file, keeping the shared byte.
    if (got == Got::kBusy) Unlock(h.fd, 0);
    return got;
}

// A saver holding the lock file still waits while another, which could not lock it, holds the folder
// by its saving file.
Outcome WaitOutSavingFile(Held& h, const std::string& saving, Clock::time_point deadline) {
    struct stat st;
    while (LookAtSaving(saving, st) == Saving::kLive) {
        if (Clock::now() >= deadline) {
            DropSave(h);
            return Busy(h, saving);
        }
        Nap();
    }
    return Outcome();
}

// Where the lock file serves no lock: the folder is held by its saving file (or there is nothing to hold:
// a folder that takes no new file takes no file of a save).
Outcome HoldBySavingFile(Held& h, const std::string& folder, Clock::time_point deadline) {
    const std::string saving = folder + CFolderLock::SavingName();
    int err = 0;
    std::string found;
    switch (TakeSaving(h, saving, deadline, err, found)) {
    case Took::kHeld:
    case Took::kNowhere: return Outcome();
    case Took::kBusy: {
        const Outcome o = Busy(h, saving);
        DropSave(h);
        return o;
    }
    case Took::kNoLock: break;
    }
    DropSave(h);
    Outcome o;
    o.ok = false;
    o.error = err;
    o.reason = CString(win32::NativePathToGbk(LockFileTrouble(folder + CFolderLock::FileName(), h) + ", " + found).c_str()) +
               ": " + kNoLock;
    return o;
}

// The folder's save lock, for the first saver of this process.
Outcome TakeSaveLock(Held& h, const std::string& folder, Clock::time_point deadline) {
    const std::string saving = folder + CFolderLock::SavingName();
    switch (LockTheLockFile(h, deadline)) {
    case Got::kHeld: return WaitOutSavingFile(h, saving, deadline);
    case Got::kBusy: return Busy(h, saving);
    case Got::kRefused: break;
    }
    return HoldBySavingFile(h, folder, deadline);
}

// The commit byte, exclusive, for the first committer of this process; nothing to hold where the lock
// file serves no lock.
Outcome TakeCommitLock(Held& h, Clock::time_point deadline) {
    Outcome o;
    if (h.commit == 0 && h.fd >= 0) o.ok = SetLock(h.fd, F_WRLCK, 1, deadline) != Got::kBusy;
    return o;
}

// The commit byte, shared, for the first reader of this process (a committer of it holds it already).
// Where no lock keeps a commit from the reader, a save under way (by the saving file) is waited for all
// the same, as a commit would be; past the wait the reader goes on.
Outcome TakeReadLock(Held& h, const std::string& folder, Clock::time_point deadline) {
    Outcome o;
    if (h.commit != 0 || h.read != 0) return o;
    const Got got = h.fd >= 0 ? SetLock(h.fd, F_RDLCK, 1, deadline) : Got::kRefused;
    o.ok = got != Got::kBusy;
    struct stat st;
    while (got == Got::kRefused && h.save == 0 && LookAtSaving(folder + CFolderLock::SavingName(), st) == Saving::kLive) {
        if (Clock::now() >= deadline) {
            o.ok = false;
            break;
        }
        Nap();
    }
    return o;
}

// The folder of the file at path (native), with its final '/'; "" for the working folder.
std::string FolderOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    return slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
}

}  // namespace

BOOL CFolderLock::Acquire(const CString& path, Kind kind, int waitMs) {
    Release();
    m_error = 0;
    m_reason.Empty();
    m_holder.Empty();
    if (waitMs < 0) waitMs = g_waits[kind];
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    const std::string folder = FolderOf(win32::GbkPathToNative(path.str()));
    struct stat fst;
    if (::stat(folder.empty() ? "." : folder.c_str(), &fst) != 0) {
        // No folder: nothing of it to read or to save.
        m_held = true;
        m_kind = kind;
        m_dev = m_ino = 0;
        return TRUE;
    }
    std::unique_lock<std::mutex> hold(g_mutex);
    const auto key = std::make_pair(static_cast<unsigned long long>(fst.st_dev), static_cast<unsigned long long>(fst.st_ino));
    Held& h = g_held[key];
    if (h.fd < 0) OpenLockFile(h, folder + FileName(), kind != kRead);
    Outcome o;
    if (kind == kSave && h.save == 0) o = TakeSaveLock(h, folder, deadline);
    else if (kind == kCommit) o = TakeCommitLock(h, deadline);
    else if (kind == kRead) o = TakeReadLock(h, folder, deadline);
    if (!o.ok) {
        m_error = o.error;
        m_reason = o.reason;
        m_holder = o.holder;
        if (h.save == 0 && h.commit == 0 && h.read == 0) {
            if (h.fd >= 0) ::close(h.fd);
            g_held.erase(key);
        }
        return FALSE;
    }
    ++(kind == kSave ? h.save : kind == kCommit ? h.commit : h.read);
    m_held = true;
    m_kind = kind;
    m_dev = key.first;
    m_ino = key.second;
    return TRUE;
}

void CFolderLock::Release() {
    if (!m_held) return;
    m_held = false;
    if (m_dev == 0 && m_ino == 0) return;
    std::lock_guard<std::mutex> hold(g_mutex);
    auto it = g_held.find(std::make_pair(m_dev, m_ino));
    if (it == g_held.end()) return;
    Held& h = it->second;
    if (m_kind == kSave) {
        if (--h.save == 0) DropSave(h);
    } else {
        const short before = CommitType(h);
        if (m_kind == kCommit) --h.commit;
        else --h.read;
        // From exclusive to shared is a downgrade the system grants at once.
        if (h.fd >= 0 && CommitType(h) != before) SetLock(h.fd, CommitType(h), 1, Clock::now());
    }
    if (h.save == 0 && h.commit == 0 && h.read == 0) {
        if (h.fd >= 0) ::close(h.fd);
        g_held.erase(it);
    }
}

CString CFolderLock::CommitLockHolder(const CString& path, bool* pStopped) {
    if (pStopped) *pStopped = false;
    const std::string lockPath = FolderOf(win32::GbkPathToNative(path.str())) + FileName();
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return CString();
    const long pid = LockHolder(fd, 1);
    ::close(fd);  // an open-file-description lock of this process is not dropped by it
    if (!pid) return CString();
    std::string who = ProcessNamed(pid);
    if (afx_machine::ProcessStopped(pid)) {
        who += ", 已暂停";
        if (pStopped) *pStopped = true;
    }
    return CString(who.c_str());
}
