#include "afx/FilePatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    const int target = ::open(targetPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (target < 0 || ::fstat(target, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = target < 0 ? errno : EINVAL;
        if (target >= 0) ::close(target);
        errno = err;
        return -1;
    }
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // from 0 to the end and beyond: every byte a reader may lock
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    for (;;) {
        if (::fcntl(target, F_OFD_SETLK, &lock) == 0) return target;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return target;  // no locks kept here
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(target);
            errno = EBUSY;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// Applies the patch that walk(fn) walks (checked whole first) to targetPath, as ApplyFilePatch says.
template <class WalkFn>
bool ApplyWalked(WalkFn walk, const std::string& targetPath, int lockedFd, int waitMs, void (*partway)()) {
    uint64_t newLength = 0;
    if (!walk(newLength, [](uint64_t, const unsigned char*, uint32_t) { return true; })) {
        if (lockedFd >= 0) ::close(lockedFd);
        errno = EBADMSG;
        return false;
    }
    const int target = lockedFd >= 0 ? lockedFd : LockFileForPatch(targetPath, waitMs);
    if (target < 0) return false;
    uint64_t length = 0;
    bool first = true;
    bool ok = walk(length, [&](uint64_t offset, const unsigned char* bytes, uint32_t n) {
        if (!WriteAll(target, bytes, n, offset)) return false;
        if (first && partway) partway();
        first = false;
        return true;
    });
    int err = ok ? 0 : (errno ? errno : EIO);
    if (ok && !SetLength(target, newLength)) {
        ok = false;
        err = errno ? errno : EIO;
    }
    // The data and the length, which is all a reader needs: the times need not reach the disk first.
    if (ok && ::fdatasync(target) != 0) {
        ok = false;
        err = errno;
    }
    ::close(target);  // releases the lock
    if (!ok) errno = err;
    return ok;
}

}  // namespace

bool ApplyFilePatch(const std::string& patchPath, const std::string& targetPath, int lockedFd, int waitMs,
                    void (*partway)()) {
    const int patch = ::open(patchPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (patch < 0) {
        const int err = errno;
        if (lockedFd >= 0) ::close(lockedFd);
        errno = err;
        return false;
    }
    const bool ok = ApplyWalked([&](uint64_t& newLength, auto fn) { return Walk(patch, newLength, fn); }, targetPath,
                                lockedFd, waitMs, partway);
    const int err = errno;
    ::close(patch);
    errno = err;
    return ok;
}

bool ApplyFilePatchBytes(const std::string& patch, const std::string& targetPath, int lockedFd, int waitMs,
                         void (*partway)()) {
    const auto* data = reinterpret_cast<const unsigned char*>(patch.data());
    return ApplyWalked(
        [&](uint64_t& newLength, auto fn) {
            BytesReader r(data, patch.size());
            return WalkWith(r, newLength, fn);
        },
        targetPath, lockedFd, waitMs, partway);
}
