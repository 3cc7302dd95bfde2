#include "afx/FolderLock.h"

#include "win32/codepage.h"

#include "ThisMachine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>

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
    dev_t savingDev = 0;
    ino_t savingIno = 0;
    pid_t savingPid = 0;
    int save = 0, commit = 0, read = 0;
};
std::mutex g_mutex;
std::map<std::pair<unsigned long long, unsigned long long>, Held> g_held;

void Nap() {
    static thread_local std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + jitter() % 20));
}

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

// What stands at the saving file's path: nothing, a save's in use, one left by a save that is over
// (its process of this machine ended, or another machine's older than a day), or anything but a plain
// file. A file that does not read as a save's (cut short by a power cut) counts as another machine's.
Saving LookAtSaving(const std::string& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Saving::kNone : Saving::kLive;
    if (!S_ISREG(st.st_mode)) return Saving::kNotAFile;
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        char buf[128];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) text.assign(buf, static_cast<size_t>(n));
        ::close(fd);
    }
    char machine[9] = {};
    long pid = 0;
    unsigned long long start = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%8[0-9a-f]\t%ld\t%llu%c", machine, &pid, &start, &end) == 4 && end == '\n' &&
        pid > 0 && machine == afx_machine::MachineTag()) {
        if (afx_machine::ProcessGone(pid)) return Saving::kLeft;
        const unsigned long long now = afx_machine::ProcessStart(pid);
        return start == 0 || now == 0 || now == start ? Saving::kLive : Saving::kLeft;
    }
    return std::difftime(std::time(nullptr), st.st_mtime) > kForeignStaleSeconds ? Saving::kLeft : Saving::kLive;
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
            const std::string text = afx_machine::MachineTag() + "\t" + std::to_string(::getpid()) + "\t" +
                                     std::to_string(afx_machine::ProcessStart(::getpid())) + "\n";
            // On the disk before the save's files: after a power cut, the file says whose it was.
            errno = 0;
            struct stat st;
            const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                              ::fdatasync(fd) == 0 && ::fstat(fd, &st) == 0;
            const int why = errno ? errno : EIO;
            ::close(fd);
            if (!done) {
                err = why;
                found = std::string(CFolderLock::SavingName()) + ": " + std::strerror(err);
                ::unlink(path.c_str());
                return Took::kNoLock;
            }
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

}  // namespace

void CFolderLock::SetWait(Kind kind, int waitMs) { g_waits[kind] = waitMs < 0 ? 0 : waitMs; }
int CFolderLock::GetWait(Kind kind) { return g_waits[kind]; }

BOOL CFolderLock::Acquire(const CString& path, Kind kind, int waitMs) {
    Release();
    m_error = 0;
    m_reason.Empty();
    if (waitMs < 0) waitMs = g_waits[kind];
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    const std::string native = win32::GbkPathToNative(path.str());
    const size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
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
    bool ok = true;
    if (kind == kSave) {
        if (h.save == 0) {
            Got got = Got::kRefused;
            if (h.fd >= 0) {
                if (h.writable) {
                    got = SetLock(h.fd, F_WRLCK, 0, deadline);
                } else {
                    // Shared at the save byte keeps out the savers that may write the lock file; the
                    // flock keeps out the others that may only read it.
                    got = SetLock(h.fd, F_RDLCK, 0, deadline);
                    if (got == Got::kHeld) {
                        const Got f = Flock(h.fd, deadline);
                        if (f == Got::kBusy) Unlock(h.fd, 0);
                        if (f == Got::kHeld) h.flocked = true;
                        else if (f == Got::kBusy) got = Got::kBusy;
                        else got = Got::kRefused;  // the saving file as well
                    }
                }
            }
            const std::string saving = folder + SavingName();
            if (got == Got::kBusy) {
                ok = false;
            } else if (got == Got::kRefused) {
                int err = 0;
                std::string found;
                switch (TakeSaving(h, saving, deadline, err, found)) {
                case Took::kHeld:
                case Took::kNowhere: break;
                case Took::kBusy: ok = false; break;
                case Took::kNoLock:
                    ok = false;
                    m_error = err;
                    m_reason = CString(win32::NativePathToGbk(LockFileTrouble(folder + FileName(), h) + ", " + found).c_str()) +
                               ": " + kNoLock;
                    break;
                }
                if (!ok) DropSave(h);
            } else {
                // A saver that could not lock the lock file holds the folder by the saving file.
                struct stat st;
                while (LookAtSaving(saving, st) == Saving::kLive) {
                    if (Clock::now() >= deadline) {
                        ok = false;
                        DropSave(h);
                        break;
                    }
                    Nap();
                }
            }
        }
        if (ok) ++h.save;
    } else if (kind == kCommit) {
        if (h.commit == 0 && h.fd >= 0) ok = SetLock(h.fd, F_WRLCK, 1, deadline) != Got::kBusy;
        if (ok) ++h.commit;
    } else {
        if (h.commit == 0 && h.read == 0) {
            const Got got = h.fd >= 0 ? SetLock(h.fd, F_RDLCK, 1, deadline) : Got::kRefused;
            ok = got != Got::kBusy;
            // Where no lock keeps a commit from the reader, a save under way (by the saving file) is
            // waited for all the same, as a commit would be; past the wait the reader goes on.
            struct stat st;
            while (got == Got::kRefused && h.save == 0 && LookAtSaving(folder + SavingName(), st) == Saving::kLive) {
                if (Clock::now() >= deadline) {
                    ok = false;
                    break;
                }
                Nap();
            }
        }
        if (ok) ++h.read;
    }
    if (!ok) {
        if (h.save == 0 && h.commit == 0 && h.read == 0) {
            if (h.fd >= 0) ::close(h.fd);
            g_held.erase(key);
        }
        return FALSE;
    }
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
