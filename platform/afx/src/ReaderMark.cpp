#include "afx/ReaderMark.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

// The process's marks, one entry per file: a second descriptor of the file with its own lock would be
// a second reader to every save of this process, its own database's included.
struct Entry {
    int fd = -1;
    int count = 0;
    CReaderMark::State state = CReaderMark::kNone;
    int flags = O_RDONLY;  // as fd was opened
    std::string path;      // the name it was opened by (native)
};
typedef std::pair<dev_t, ino_t> Key;
std::mutex g_mutex;
std::map<Key, Entry>& Entries() {
    static std::map<Key, Entry> entries;
    return entries;
}

enum LockResult { kLocked, kBusy, kUnsupported };

// A lock of type on the one byte at `at`.
struct flock OneByte(short type, int64_t at) {
    struct flock l;
    std::memset(&l, 0, sizeof l);
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = static_cast<off_t>(at);
    l.l_len = 1;
    return l;
}

LockResult SetLock(int fd, short type, int64_t at) {
    struct flock l = OneByte(type, at);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &l) == 0) return kLocked;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EACCES ? kBusy : kUnsupported;
    }
}

// Whether another description holds any lock on the byte at `at`.
bool Taken(int fd, int64_t at) {
    struct flock l = OneByte(F_WRLCK, at);
    if (::fcntl(fd, F_OFD_GETLK, &l) != 0) return true;  // cannot tell: taken
    return l.l_type != F_UNLCK;
}

// A new description of the file that fd is open on (the file key names), opened as flags say: through
// /proc, else by the name it was opened by when that still names the file; -1 when neither does.
// Called in a child just forked: it allocates nothing.
int OpenAgain(int fd, int flags, const std::string& path, const Key& key) {
    char proc[32] = "/proc/self/fd/";
    char digits[12];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(fd); n == 0 || v != 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = std::strlen(proc);
    while (n > 0) proc[at++] = digits[--n];
    proc[at] = '\0';
    for (const char* name : {static_cast<const char*>(proc), path.c_str()}) {
        const int again = ::open(name, flags | O_CLOEXEC);
        if (again < 0) continue;
        struct stat st;
        if (::fstat(again, &st) == 0 && st.st_dev == key.first && st.st_ino == key.second) return again;
        ::close(again);
    }
    return -1;
}

// The fork handlers: no mark is being taken or let go while the process forks, and the child takes
// each mark again on a description of its own (see afx/ReaderMark.h), as Hold would without waiting:
// the readers' byte, or where a saver holds it right now the latecomers' byte.
void BeforeFork() { g_mutex.lock(); }
void InParent() { g_mutex.unlock(); }
void InChild() {
    for (auto& entry : Entries()) {
        Entry& e = entry.second;
        if (e.state != CReaderMark::kHeld && e.state != CReaderMark::kLatecomer) continue;
        const int own = OpenAgain(e.fd, e.flags, e.path, entry.first);
        if (own < 0) continue;
        LockResult r = e.state == CReaderMark::kHeld ? SetLock(own, F_RDLCK, CReaderMark::kReadersByte) : kBusy;
        if (r == kBusy) {
            r = SetLock(own, F_RDLCK, CReaderMark::kLatecomersByte);
            if (r == kLocked) e.state = CReaderMark::kLatecomer;
        }
        if (r != kLocked) {
            ::close(own);
            continue;
        }
        // The inherited descriptor goes: the parent's lock lives on in the parent's own.
        ::close(e.fd);
        e.fd = own;
    }
    g_mutex.unlock();
}

std::once_flag g_forkHandlers;

}  // namespace

CReaderMark::State CReaderMark::Hold(const std::string& path, int waitMs) {
    Release();
    std::call_once(g_forkHandlers, [] { ::pthread_atfork(BeforeFork, InParent, InChild); });
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kNone;
    std::lock_guard<std::mutex> guard(g_mutex);
    auto found = Entries().find(Key(st.st_dev, st.st_ino));
    if (found == Entries().end()) {
        // A descriptor of its own, opened only when the process has none on the file: closing one would
        // drop the record locks a database engine of this process holds on it.
        // For writing where it may be: a save of this process converts this descriptor's lock to an
        // exclusive one (CSoleWriter), which only a descriptor open for writing can hold. A file this
        // process may not write is never changed in place by it anyway.
        int flags = O_RDWR;
        int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        if (fd < 0) fd = ::open(path.c_str(), (flags = O_RDONLY) | O_CLOEXEC);
        if (fd < 0) return kNone;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return kNone;
        }
        found = Entries().find(Key(st.st_dev, st.st_ino));
        if (found != Entries().end()) {
            ::close(fd);
        } else {
            Entry e;
            e.fd = fd;
            e.flags = flags;
            e.path = path;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
            for (;;) {
                const LockResult r = SetLock(fd, F_RDLCK, kReadersByte);
                if (r == kLocked) {
                    e.state = kHeld;
                    break;
                }
                if (r == kUnsupported) {
                    e.state = kNoLocks;
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    // A saver holds the file (stopped, perhaps): read on, and keep later saves off it.
                    const LockResult late = SetLock(fd, F_RDLCK, kLatecomersByte);
                    e.state = late == kUnsupported ? kNoLocks : kLatecomer;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            found = Entries().emplace(Key(st.st_dev, st.st_ino), e).first;
        }
    }
    ++found->second.count;
    m_dev = found->first.first;
    m_ino = found->first.second;
    m_holding = true;
    return found->second.state;
}

bool CReaderMark::TryAgain() {
    if (!m_holding) return true;
    std::lock_guard<std::mutex> guard(g_mutex);
    auto found = Entries().find(Key(m_dev, m_ino));
    if (found == Entries().end() || found->second.state != kLatecomer) return true;
    if (SetLock(found->second.fd, F_RDLCK, kReadersByte) != kLocked) return false;
    // The latecomers' byte stays held: it keeps saves off the file no less than the readers' byte.
    found->second.state = kHeld;
    return true;
}

void CReaderMark::Release() {
    if (!m_holding) return;
    m_holding = false;
    std::lock_guard<std::mutex> guard(g_mutex);
    auto found = Entries().find(Key(m_dev, m_ino));
    if (found != Entries().end() && --found->second.count == 0) {
        ::close(found->second.fd);
        Entries().erase(found);
    }
    m_dev = 0;
    m_ino = 0;
}

bool CSoleWriter::Take(int fd, bool ownMark) {
    Release();
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    std::lock_guard<std::mutex> guard(g_mutex);
    auto found = Entries().find(Key(st.st_dev, st.st_ino));
    int lockFd = fd;
    if (found != Entries().end()) {
        if (!ownMark || found->second.count != 1 || found->second.state != CReaderMark::kHeld) return false;
        lockFd = found->second.fd;
    }
    if (SetLock(lockFd, F_WRLCK, CReaderMark::kReadersByte) != kLocked) return false;
    if (Taken(lockFd, CReaderMark::kLatecomersByte)) {
        SetLock(lockFd, lockFd == fd ? F_UNLCK : F_RDLCK, CReaderMark::kReadersByte);
        return false;
    }
    m_fd = lockFd;
    m_converted = lockFd != fd;
    return true;
}

void CSoleWriter::Release() {
    if (m_fd < 0) return;
    SetLock(m_fd, m_converted ? F_RDLCK : F_UNLCK, CReaderMark::kReadersByte);
    m_fd = -1;
    m_converted = false;
}
