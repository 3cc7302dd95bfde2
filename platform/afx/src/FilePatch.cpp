#include "afx/FilePatch.h"

#include "afx/FileAccess.h"
#include "afx/ReaderMark.h"
#include "win32/filesync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const char kMagic[8] = {'C', 'V', 'P', 'A', 'T', 'C', 'H', '1'};
const uint64_t kEnd = ~0ull;
const uint64_t kFnvBasis = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

uint64_t Fnv(uint64_t h, const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

void PutLe(unsigned char* out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t GetLe(const unsigned char* in, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
    return v;
}

// Reads the patch sequentially, keeping its checksum.
class PatchReader {
public:
    explicit PatchReader(int fd) : m_fd(fd) {}
    bool Get(void* out, size_t n) {
        unsigned char* p = static_cast<unsigned char*>(out);
        while (n > 0) {
            if (m_at == m_len) {
                const ssize_t got = ::read(m_fd, m_buf, sizeof m_buf);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                m_len = static_cast<size_t>(got);
                m_at = 0;
            }
            const size_t take = std::min(n, m_len - m_at);
            std::memcpy(p, m_buf + m_at, take);
            m_sum = Fnv(m_sum, m_buf + m_at, take);
            m_at += take;
            p += take;
            n -= take;
        }
        return true;
    }
    uint64_t Sum() const { return m_sum; }
    // Whether nothing follows.
    bool AtEnd() {
        if (m_at < m_len) return false;
        unsigned char c;
        ssize_t got;
        while ((got = ::read(m_fd, &c, 1)) < 0 && errno == EINTR) {
        }
        return got == 0;
    }

private:
    int m_fd;
    unsigned char m_buf[1 << 16];
    size_t m_at = 0, m_len = 0;
    uint64_t m_sum = kFnvBasis;
};

// Reads a patch held in memory, as PatchReader reads one from a file.
class BytesReader {
public:
    BytesReader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    bool Get(void* out, size_t n) {
        if (n > m_size - m_at) return false;
        std::memcpy(out, m_data + m_at, n);
        m_sum = Fnv(m_sum, m_data + m_at, n);
        m_at += n;
        return true;
    }
    uint64_t Sum() const { return m_sum; }
    bool AtEnd() { return m_at == m_size; }

private:
    const unsigned char* m_data;
    size_t m_size, m_at = 0;
    uint64_t m_sum = kFnvBasis;
};

// Walks the patch from its start: fn(offset, bytes, length) per range. False when it is not whole.
template <class Reader, class Fn>
bool WalkWith(Reader& r, uint64_t& newLength, Fn fn) {
    unsigned char head[16];
    if (!r.Get(head, 16) || std::memcmp(head, kMagic, 8) != 0) return false;
    newLength = GetLe(head + 8, 8);
    std::vector<unsigned char> bytes;
    for (;;) {
        unsigned char range[12];
        if (!r.Get(range, 12)) return false;
        const uint64_t offset = GetLe(range, 8);
        const uint32_t length = static_cast<uint32_t>(GetLe(range + 8, 4));
        if (offset == kEnd && length == 0) break;
        if (length == 0 || length > (1u << 30) || offset > newLength || length > newLength - offset) return false;
        bytes.resize(length);
        if (!r.Get(bytes.data(), length)) return false;
        if (!fn(offset, bytes.data(), length)) return false;
    }
    const uint64_t sum = r.Sum();
    unsigned char tail[8];
    return r.Get(tail, 8) && GetLe(tail, 8) == sum && r.AtEnd();
}

// The patch in the file fd, from its start.
template <class Fn>
bool Walk(int fd, uint64_t& newLength, Fn fn) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    PatchReader r(fd);
    return WalkWith(r, newLength, fn);
}

bool WriteAll(int fd, const unsigned char* p, size_t n, uint64_t offset) {
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        p += put;
        n -= static_cast<size_t>(put);
        offset += static_cast<uint64_t>(put);
    }
    return true;
}

// Makes the file newLength bytes long. Only a length that differs is set: some file systems refuse to
// set a file's length to what it is (fusefat's vfat says EPERM), and a patch that keeps the length (a
// database whose pages changed in place) must not fail there after its save's commit point.
bool SetLength(int fd, uint64_t newLength) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    return static_cast<uint64_t>(st.st_size) == newLength || ::ftruncate(fd, static_cast<off_t>(newLength)) == 0;
}

// Locks every byte of fd below the readers' marks (afx/ReaderMark.h) as type, waiting up to waitMs for
// the locks of others. True also where the file system keeps no locks: there is nothing to wait for.
bool LockData(int fd, short type, int waitMs) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = static_cast<off_t>(CReaderMark::kReadersByte);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return true;  // no locks kept here
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

CFilePatchWriter::CFilePatchWriter(CFile* pFile, uint64_t newLength) : m_pFile(pFile), m_sum(kFnvBasis) {
    unsigned char head[16];
    std::memcpy(head, kMagic, 8);
    PutLe(head + 8, newLength, 8);
    Put(head, 16);
}

void CFilePatchWriter::Put(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    m_sum = Fnv(m_sum, p, length);
    // Gathered into whole blocks: a page's 12-byte head and its bytes are one write, not two.
    if (m_buffer.size() + length > kBlock) Flush();
    if (length >= kBlock) m_pFile->Write(p, static_cast<UINT>(length));
    else m_buffer.insert(m_buffer.end(), p, p + length);
}

void CFilePatchWriter::Flush() {
    if (m_buffer.empty()) return;
    m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    m_buffer.clear();
}

void CFilePatchWriter::AddRange(uint64_t offset, const void* data, uint32_t length) {
    if (length == 0) return;
    unsigned char range[12];
    PutLe(range, offset, 8);
    PutLe(range + 8, length, 4);
    Put(range, 12);
    Put(data, length);
}

void CFilePatchWriter::Finish() {
    unsigned char range[12];
    PutLe(range, kEnd, 8);
    PutLe(range + 8, 0, 4);
    Put(range, 12);
    unsigned char tail[8];
    PutLe(tail, m_sum, 8);
    m_buffer.insert(m_buffer.end(), tail, tail + 8);
    Flush();
}

int OpenHoldingWritersOff(const std::string& targetPath, int waitMs) {
    const int target = ::open(targetPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (target < 0 || ::fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = target < 0 ? errno : EINVAL;
        if (target >= 0) ::close(target);
        errno = err;
        return -1;
    }
    // Shared, on every byte below the readers' marks: other writers' locks conflict with it, readers' do not.
    if (!LockData(target, F_RDLCK, waitMs)) {
        ::close(target);
        errno = EBUSY;
        return -1;
    }
    return target;
}

namespace {

// A new file beside targetPath for a patched copy, when the caller gives no way to make one.
int DefaultNewFile(const std::string& targetPath, std::string& rPath) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = targetPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : targetPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    for (int i = 0; i < 1000; ++i) {
        rPath = folder + "~" + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".patched.tmp";
        const int fd = ::open(rPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies the first length bytes of from into to (both from their start).
bool CopyPrefix(int from, int to, uint64_t length) {
    loff_t in = 0, out = 0;
    while (static_cast<uint64_t>(in) < length) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(length - static_cast<uint64_t>(in)), 0);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
        // A file system that copies nothing in the kernel: through a buffer.
        std::vector<unsigned char> buf(1 << 20);
        while (static_cast<uint64_t>(in) < length) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), length - static_cast<uint64_t>(in)));
            const ssize_t got = ::pread(from, buf.data(), want, in);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got == 0) errno = EIO;
                return false;
            }
            if (!WriteAll(to, buf.data(), static_cast<size_t>(got), static_cast<uint64_t>(in))) return false;
            in += got;
        }
        return true;
    }
    return true;
}

// Whether the file fd (size bytes long) holds the patch that walk(fn) walks already: its new length and
// every range's bytes. Such a file is what applying it would give.
template <class WalkFn>
bool HoldsPatch(WalkFn walk, int fd, uint64_t size) {
    uint64_t newLength = 0;
    std::vector<unsigned char> held;
    return walk(newLength, [&](uint64_t offset, const unsigned char* bytes, uint32_t n) {
               held.resize(n);
               for (uint32_t got = 0; got < n;) {
                   const ssize_t r = ::pread(fd, held.data() + got, n - got, static_cast<off_t>(offset + got));
                   if (r < 0 && errno == EINTR) continue;
                   if (r <= 0) return false;
                   got += static_cast<uint32_t>(r);
               }
               return std::memcmp(held.data(), bytes, n) == 0;
           }) &&
           newLength == size;
}

// Whether the file open at fd is on a network share. Its readers on other machines may hold locks this
// machine cannot see (a client mounted without the lock service keeps its locks to itself), so no mark
// tells that nobody reads it: such a file is never changed in place.
bool OnANetworkShare(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517b:      // SMB
    case 0xff534d42:  // CIFS
    case 0xfe534d42:  // SMB2
    case 0x5346414f:  // AFS
    case 0x00c36400:  // Ceph
    case 0x01021997:  // 9P
    case 0x73757245:  // Coda
    case 0x564c:      // NCP
        return true;
    default:
        return false;
    }
}

// The errno of a step that failed, EIO when it set none.
int Cause() { return errno ? errno : EIO; }

// One apply of a patch that walk(newLength, fn) walks: each step as ApplyFilePatch says, in order.
template <class WalkFn>
class Apply {
public:
    Apply(WalkFn walk, const std::string& targetPath, const FilePatchApply& how)
        : m_walk(walk), m_targetPath(targetPath), m_how(how), m_target(how.lockedFd) {}
    ~Apply() {
        if (m_target >= 0) ::close(m_target);  // releases the locks
    }

    bool Run() {
        uint64_t reach = 0;
        if (!CheckWhole(reach)) return Fail(EBADMSG);
        if (m_target < 0) m_target = OpenHoldingWritersOff(m_targetPath, m_how.waitMs);
        if (m_target < 0 || ::fstat(m_target, &m_st) != 0) return false;
        // A file grows by the pages a patch writes, never past them: any other length is no save's (a
        // crafted or damaged patch), and is refused before a byte is written.
        if (m_newLength > std::max<uint64_t>(static_cast<uint64_t>(m_st.st_size), reach)) return Fail(EBADMSG);
        // In place only where nobody else reads the file and it has no other name; then the ranges are
        // written under a write lock on its data (other programs' readers in a transaction are waited for
        // a little; past that, the save writes a new file).
        CSoleWriter sole;
        if (!OnANetworkShare(m_target) && sole.Take(m_target, m_how.ownMark) &&
            LockData(m_target, F_WRLCK, std::min(m_how.waitMs, 2000)))
            return InPlace();
        sole.Release();
        // Applied already (a recovery after the saver's apply, or the saver after a reader's recovery):
        // a copy would give every reader of the file a new one with the same bytes for no change.
        if (HoldsPatch(m_walk, m_target, static_cast<uint64_t>(m_st.st_size))) return true;
        return ToCopy();
    }

private:
    // Walks the patch through once, writing nothing: whether it is whole, its new length and how far
    // its ranges reach.
    bool CheckWhole(uint64_t& rReach) {
        return m_walk(m_newLength, [&](uint64_t offset, const unsigned char*, uint32_t n) {
            rReach = std::max(rReach, offset + n);
            return true;
        });
    }

    // Writes the ranges into fd, reporting the first (how.partway).
    bool WriteRanges(int fd) {
        bool first = true;
        uint64_t length = 0;
        return m_walk(length, [&](uint64_t offset, const unsigned char* bytes, uint32_t n) {
            if (!WriteAll(fd, bytes, n, offset)) return false;
            if (first && m_how.partway) m_how.partway();
            first = false;
            return true;
        });
    }

    // The target itself changes: its ranges, its length, then its data on the disk (all a reader needs:
    // the times need not reach the disk first).
    bool InPlace() {
        if (!WriteRanges(m_target) || !SetLength(m_target, m_newLength) || ::fdatasync(m_target) != 0)
            return Fail(Cause());
        return true;
    }

    // A new file: the target as it is, patched, renamed over it. Whoever reads the target keeps it
    // whole, and its other names keep it too. The target is read under this save's lock, which keeps
    // other writers out. The copy takes what the target gives its accounts (afx/FileAccess.h).
    bool ToCopy() {
        std::string temp;
        const int out = m_how.newFile ? m_how.newFile(m_targetPath, temp) : DefaultNewFile(m_targetPath, temp);
        if (out < 0) return Fail(Cause());
        CFileAccess access;
        access.ReadFrom(m_target);
        const uint64_t kept = std::min<uint64_t>(static_cast<uint64_t>(m_st.st_size), m_newLength);
        bool ok = CopyPrefix(m_target, out, kept) && WriteRanges(out) && SetLength(out, m_newLength);
        if (ok) access.KeepForOpen(out, m_targetPath);
        ok = ok && ::fdatasync(out) == 0;
        const int err = ok ? 0 : Cause();
        ::close(out);
        if (ok && !win32::RenameFile(temp, m_targetPath)) ok = false;
        if (!ok) {
            const int cause = err ? err : Cause();
            ::unlink(temp.c_str());
            return Fail(cause);
        }
        if (!win32::SyncFolderOf(m_targetPath)) return Fail(Cause());
        if (m_how.pRenamed) *m_how.pRenamed = true;
        return true;
    }

    bool Fail(int err) {
        errno = err;
        return false;
    }

    WalkFn m_walk;
    const std::string& m_targetPath;
    const FilePatchApply& m_how;
    int m_target;
    struct stat m_st = {};
    uint64_t m_newLength = 0;
};

template <class WalkFn>
bool ApplyWalked(WalkFn walk, const std::string& targetPath, const FilePatchApply& how) {
    bool ok;
    int err;
    {
        Apply<WalkFn> apply(walk, targetPath, how);
        ok = apply.Run();
        err = errno;
    }  // the target closed, its locks released
    errno = err;
    return ok;
}

}  // namespace

bool ApplyFilePatch(const std::string& patchPath, const std::string& targetPath, const FilePatchApply& how) {
    const int patch = ::open(patchPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (patch < 0) {
        const int err = errno;
        if (how.lockedFd >= 0) ::close(how.lockedFd);
        errno = err;
        return false;
    }
    const bool ok =
        ApplyWalked([&](uint64_t& newLength, auto fn) { return Walk(patch, newLength, fn); }, targetPath, how);
    const int err = errno;
    ::close(patch);
    errno = err;
    return ok;
}

bool ApplyFilePatchBytes(const std::string& patch, const std::string& targetPath, const FilePatchApply& how) {
    const auto* data = reinterpret_cast<const unsigned char*>(patch.data());
    return ApplyWalked(
        [&](uint64_t& newLength, auto fn) {
            BytesReader r(data, patch.size());
            return WalkWith(r, newLength, fn);
        },
        targetPath, how);
}

bool ApplyFilePatch(const std::string& patchPath, const std::string& targetPath, int lockedFd, int waitMs,
                    void (*partway)()) {
    FilePatchApply how;
    how.lockedFd = lockedFd;
    how.waitMs = waitMs;
    how.partway = partway;
    return ApplyFilePatch(patchPath, targetPath, how);
}

bool ReadFilePatch(const std::string& patch, uint64_t& rNewLength, std::vector<std::pair<uint64_t, std::string>>& rRanges) {
    rRanges.clear();
    BytesReader r(reinterpret_cast<const unsigned char*>(patch.data()), patch.size());
    const bool ok = WalkWith(r, rNewLength, [&](uint64_t offset, const unsigned char* bytes, uint32_t n) {
        rRanges.emplace_back(offset, std::string(reinterpret_cast<const char*>(bytes), n));
        return true;
    });
    if (!ok) rRanges.clear();
    return ok;
}
