#include "afx/FilePatch.h"

#include "afx/ReaderMark.h"
#include "win32/filesync.h"

#include <fcntl.h>
#include <sys/stat.h>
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

int LockFileForPatch(const std::string& targetPath, int waitMs) {
    const int target = ::open(targetPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (target < 0 || ::fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = target < 0 ? errno : EINVAL;
        if (target >= 0) ::close(target);
        errno = err;
        return -1;
    }
    // Every byte below the readers' marks: other writers' locks conflict with it, readers' do not.
    if (!LockData(target, F_RDLCK, waitMs)) {
        ::close(target);
        errno = EBUSY;
        return -1;
    }
    return target;
}

namespace {

// The copy takes the permission bits of the file it replaces, where the file system keeps any (vfat
// through FUSE refuses to set them: there is nothing to keep).
bool KeepMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode & 07777) == 0 || errno == ENOSYS || errno == EPERM || errno == EOPNOTSUPP;
}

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

// Applies the patch that walk(fn) walks (checked whole first) to targetPath, as ApplyFilePatch says.
template <class WalkFn>
bool ApplyWalked(WalkFn walk, const std::string& targetPath, const FilePatchApply& how) {
    uint64_t newLength = 0, end = 0;
    if (!walk(newLength, [&](uint64_t offset, const unsigned char*, uint32_t n) {
            end = std::max(end, offset + n);
            return true;
        })) {
        if (how.lockedFd >= 0) ::close(how.lockedFd);
        errno = EBADMSG;
        return false;
    }
    const int target = how.lockedFd >= 0 ? how.lockedFd : LockFileForPatch(targetPath, how.waitMs);
    if (target < 0) return false;
    struct stat st;
    if (::fstat(target, &st) != 0) {
        const int err = errno;
        ::close(target);
        errno = err;
        return false;
    }
    // A file grows by the pages a patch writes, never past them: any other length is no save's (a crafted
    // or damaged patch), and is refused before a byte is written.
    if (newLength > std::max<uint64_t>(static_cast<uint64_t>(st.st_size), end)) {
        ::close(target);
        errno = EBADMSG;
        return false;
    }
    uint64_t length = 0;
    bool first = true;
    int err = 0;
    bool ok;
    // In place only where nobody else reads the file and it has no other name; then the ranges are
    // written under a write lock on its data (other programs' readers in a transaction are waited for a
    // little; past that, the save writes a new file as below).
    CSoleWriter sole;
    const bool inPlace = sole.Take(target, how.ownMark) && LockData(target, F_WRLCK, std::min(how.waitMs, 2000));
    if (!inPlace) sole.Release();
    if (inPlace) {
        ok = walk(length, [&](uint64_t offset, const unsigned char* bytes, uint32_t n) {
            if (!WriteAll(target, bytes, n, offset)) return false;
            if (first && how.partway) how.partway();
            first = false;
            return true;
        });
        err = ok ? 0 : (errno ? errno : EIO);
        if (ok && !SetLength(target, newLength)) {
            ok = false;
            err = errno ? errno : EIO;
        }
        // The data and the length, which is all a reader needs: the times need not reach the disk first.
        if (ok && ::fdatasync(target) != 0) {
            ok = false;
            err = errno;
        }
    } else if (HoldsPatch(walk, target, static_cast<uint64_t>(st.st_size))) {
        // Applied already (a recovery after the saver's apply, or the saver after a reader's recovery):
        // a copy would give every reader of the file a new one with the same bytes for no change.
        ok = true;
    } else {
        // A new file: the target as it is, patched, renamed over it. Whoever reads the target keeps it
        // whole, and its other names keep it too. The target is read under this save's lock, which keeps
        // other writers out.
        std::string temp;
        const int out = how.newFile ? how.newFile(targetPath, temp) : DefaultNewFile(targetPath, temp);
        ok = out >= 0 && CopyPrefix(target, out, std::min<uint64_t>(static_cast<uint64_t>(st.st_size), newLength)) &&
             walk(length, [&](uint64_t offset, const unsigned char* bytes, uint32_t n) {
                 if (!WriteAll(out, bytes, n, offset)) return false;
                 if (first && how.partway) how.partway();
                 first = false;
                 return true;
             }) &&
             SetLength(out, newLength) && KeepMode(out, st.st_mode) && ::fdatasync(out) == 0;
        err = ok ? 0 : (errno ? errno : EIO);
        if (out >= 0) ::close(out);
        if (ok && !win32::RenameFile(temp, targetPath)) {
            ok = false;
            err = errno ? errno : EIO;
        }
        if (!ok && !temp.empty()) ::unlink(temp.c_str());
        if (ok && !win32::SyncFolderOf(targetPath)) {
            ok = false;
            err = errno ? errno : EIO;
        }
        if (ok && how.pRenamed) *how.pRenamed = true;
    }
    sole.Release();
    ::close(target);  // releases the locks
    if (!ok) errno = err;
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

namespace {

FilePatchApply Settings(int lockedFd, int waitMs, void (*partway)()) {
    FilePatchApply how;
    how.lockedFd = lockedFd;
    how.waitMs = waitMs;
    how.partway = partway;
    return how;
}

}  // namespace

bool ApplyFilePatch(const std::string& patchPath, const std::string& targetPath, int lockedFd, int waitMs,
                    void (*partway)()) {
    return ApplyFilePatch(patchPath, targetPath, Settings(lockedFd, waitMs, partway));
}

bool ApplyFilePatchBytes(const std::string& patch, const std::string& targetPath, int lockedFd, int waitMs,
                         void (*partway)()) {
    return ApplyFilePatchBytes(patch, targetPath, Settings(lockedFd, waitMs, partway));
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
