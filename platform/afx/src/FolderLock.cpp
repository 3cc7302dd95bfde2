#include "afx/FolderLock.h"

#include "win32/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace {

std::atomic<int> g_waits[3] = {{10000}, {30000}, {30000}};

// The lock file of one folder as this process holds it: one descriptor, and how many holders of each
// kind. Byte 0 is the save lock, byte 1 the commit lock.
struct Held {
    int fd = -1;
    int save = 0, commit = 0, read = 0;
};
std::mutex g_mutex;
std::map<std::pair<unsigned long long, unsigned long long>, Held> g_held;

// Sets the lock on byte at of fd to type, waiting up to waitMs. Errors that say the file system keeps
// no locks count as success (there is nothing to wait for); true when set.
bool SetLock(int fd, short type, off_t at, int waitMs, bool* pKept = nullptr) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    static thread_local std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
    if (pKept) *pKept = true;
    for (;;) {
        struct flock fl = {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = at;
        fl.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            if (pKept) *pKept = false;
            return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + jitter() % 20));
    }
}

// The commit byte's state for the counts.
short CommitType(const Held& h) { return h.commit ? F_WRLCK : h.read ? F_RDLCK : F_UNLCK; }

}  // namespace

void CFolderLock::SetWait(Kind kind, int waitMs) { g_waits[kind] = waitMs < 0 ? 0 : waitMs; }
int CFolderLock::GetWait(Kind kind) { return g_waits[kind]; }

BOOL CFolderLock::Acquire(const CString& path, Kind kind, int waitMs) {
    Release();
    if (waitMs < 0) waitMs = g_waits[kind];
    std::string native = win32::GbkPathToNative(path.str());
    const size_t slash = native.rfind('/');
    const std::string lockPath = (slash == std::string::npos ? std::string() : native.substr(0, slash + 1)) + FileName();
    // Never through a link, never blocking on a FIFO planted at the name. Savers make the file; a reader
    // leaves a folder as it found it (one never saved to has no save to wait for), and in a folder it
    // may not write it opens the lock file for reading.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(lockPath.c_str(), O_RDWR | flags | (kind == kRead ? 0 : O_CREAT), 0666);
    if (fd < 0 && kind == kRead && errno != ENOENT) fd = ::open(lockPath.c_str(), O_RDONLY | flags);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        // No lock to take here: go on as where locks are not kept.
        m_held = true;
        m_kind = kind;
        m_dev = m_ino = 0;
        return TRUE;
    }
    std::unique_lock<std::mutex> hold(g_mutex);
    const auto key = std::make_pair(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    Held& h = g_held[key];
    if (h.fd < 0) h.fd = fd;
    else ::close(fd);
    bool ok = true;
    if (kind == kSave) {
        if (h.save == 0) ok = SetLock(h.fd, F_WRLCK, 0, waitMs);
        if (ok) ++h.save;
    } else if (kind == kCommit) {
        if (h.commit == 0) ok = SetLock(h.fd, F_WRLCK, 1, waitMs);
        if (ok) ++h.commit;
    } else {
        if (h.commit == 0 && h.read == 0) ok = SetLock(h.fd, F_RDLCK, 1, waitMs);
        if (ok) ++h.read;
    }
    if (!ok) {
        if (h.save == 0 && h.commit == 0 && h.read == 0) {
            ::close(h.fd);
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
        if (--h.save == 0) SetLock(h.fd, F_UNLCK, 0, 0);
    } else {
        const short before = CommitType(h);
        if (m_kind == kCommit) --h.commit;
        else --h.read;
        // From exclusive to shared is a downgrade the system grants at once.
        if (CommitType(h) != before) SetLock(h.fd, CommitType(h), 1, 0);
    }
    if (h.save == 0 && h.commit == 0 && h.read == 0) {
        ::close(h.fd);
        g_held.erase(it);
    }
}
