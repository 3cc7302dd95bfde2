#include "core/LayerFileMark.h"

#include <afx/File.h>
#include <win32/codepage.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const char* const kAttribute = "user.corvane.generation";

std::string Native(const CString& path) { return win32::GbkPathToNative(path.str()); }

const size_t kMarkDigits = 16;

// Whether the text is a mark as NewMark writes it: 16 lowercase hexadecimal digits.
bool IsMark(const std::string& text) {
    return text.size() == kMarkDigits && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Whether the name (in the database's folder) is one of the files the library keeps for the database whose
// kept generations are named prefix + mark: a kept generation ("~<database>.<mark>"), or, left by a copy
// cut off in a process that is gone (or this one, whose copies are never left open between calls), the
// temporary it was written under ("~<database>.<mark>.<pid>.<n>.tmp") or that temporary's journal.
// Nothing else: a user's "~<database>.notes.txt" beside it is not the library's to delete.
bool IsKeptFile(const std::string& name, const std::string& prefix) {
    if (name.size() < prefix.size() + kMarkDigits || name.compare(0, prefix.size(), prefix) != 0) return false;
    if (!IsMark(name.substr(prefix.size(), kMarkDigits))) return false;
    std::string rest = name.substr(prefix.size() + kMarkDigits);
    if (rest.empty()) return true;
    const std::string journal = "-journal";
    if (rest.size() > journal.size() && rest.compare(rest.size() - journal.size(), journal.size(), journal) == 0)
        rest.resize(rest.size() - journal.size());
    // What is left: ".<pid>.<n>.tmp", both decimal.
    const std::string tail = ".tmp";
    if (rest.size() < 1 + 1 + 1 + 1 + tail.size() || rest[0] != '.' ||
        rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string middle = rest.substr(1, rest.size() - 1 - tail.size());
    const size_t dot = middle.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 9 || dot + 1 == middle.size() ||
        middle.find('.', dot + 1) != std::string::npos || middle.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    const long pid = std::strtol(middle.substr(0, dot).c_str(), nullptr, 10);
    if (pid <= 0) return false;
    return pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH);
}

}  // namespace

namespace {

// Four lanes of 64-bit multiply-and-rotate over 8-byte words, folded with the length: a fingerprint that
// tells one save's file from another's at the speed the file is read from memory. Fed in pieces of any
// size, it gives what one piece of the whole would.
class Digester {
public:
    void Update(const unsigned char* p, size_t n) {
        size_t i = 0;
        m_total += n;
        // Bytes left over from the last piece complete a word first.
        while (m_tailLen > 0 && m_tailLen < 8 && i < n) m_tail[m_tailLen++] = p[i++];
        if (m_tailLen == 8) {
            Word(m_tail);
            m_tailLen = 0;
        }
        // Whole words up to the next first lane, then four words at a time with the lanes held in
        // registers: each lane's chain is then the only wait, and the four run side by side.
        for (; m_lanePos != 0 && i + 8 <= n; i += 8) Word(p + i);
        if (i + 32 <= n) {
            uint64_t a = m_lane[0], b = m_lane[1], c = m_lane[2], d = m_lane[3];
            for (; i + 32 <= n; i += 32) {
                a = Lane(a, Load(p + i));
                b = Lane(b, Load(p + i + 8));
                c = Lane(c, Load(p + i + 16));
                d = Lane(d, Load(p + i + 24));
            }
            m_lane[0] = a;
            m_lane[1] = b;
            m_lane[2] = c;
            m_lane[3] = d;
        }
        for (; i + 8 <= n; i += 8) Word(p + i);
        while (i < n) m_tail[m_tailLen++] = p[i++];
    }
    CString Text() const {
        uint64_t h = Rotl(m_lane[0], 1) + Rotl(m_lane[1], 7) + Rotl(m_lane[2], 12) + Rotl(m_lane[3], 18) + m_total;
        for (size_t i = 0; i < m_tailLen; ++i) h = Rotl(h ^ (m_tail[i] * kPrime1), 11) * kPrime2;
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        h *= 0x165667B19E3779F9ull;
        h ^= h >> 32;
        char text[18];
        std::snprintf(text, sizeof text, "d%016llx", static_cast<unsigned long long>(h));
        return CString(text);
    }
    uint64_t Total() const { return m_total; }

private:
    static constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
    static uint64_t Rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
    static uint64_t Load(const unsigned char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static uint64_t Lane(uint64_t lane, uint64_t w) { return Rotl(lane + w * kPrime2, 31) * kPrime1; }
    void Word(const unsigned char* p) {
        m_lane[m_lanePos] = Lane(m_lane[m_lanePos], Load(p));
        m_lanePos = (m_lanePos + 1) & 3;
    }
    uint64_t m_lane[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    size_t m_lanePos = 0;
    uint64_t m_total = 0;
    unsigned char m_tail[8];
    size_t m_tailLen = 0;
};

}  // namespace

CString CLayerFileMark::Digest(CFile* pFile) {
    const int fd = pFile ? pFile->GetDescriptor() : -1;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return CString();
    Digester digest;
    std::vector<unsigned char> buf(1 << 20);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The whole file, as long as it says it is: a read that ends short (some file systems answer less
    // than was asked, then nothing) is a failed read, never the end of the file.
    while (digest.Total() < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - digest.Total()));
        const ssize_t n = ::pread(fd, buf.data(), want, static_cast<off_t>(digest.Total()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CString();
        digest.Update(buf.data(), static_cast<size_t>(n));
    }
    return digest.Text();
}

struct CLayerFileMark::WrittenFile::State {
    Digester digest;
    bool sequential = true;
};

CLayerFileMark::WrittenFile::WrittenFile(CFile* pFile) : m_pFile(pFile), m_state(new State) {}
CLayerFileMark::WrittenFile::~WrittenFile() = default;

void CLayerFileMark::WrittenFile::Write(const void* lpBuf, UINT nCount) {
    m_pFile->Write(lpBuf, nCount);
    if (m_state->sequential) m_state->digest.Update(static_cast<const unsigned char*>(lpBuf), nCount);
}

LONGLONG CLayerFileMark::WrittenFile::Seek(LONGLONG lOff, UINT nFrom) {
    const LONGLONG at = m_pFile->Seek(lOff, nFrom);
    // Bytes written anywhere but at the end are not the bytes in order: the digest is read back instead.
    if (static_cast<uint64_t>(at) != m_state->digest.Total()) m_state->sequential = false;
    return at;
}

CString CLayerFileMark::WrittenFile::WrittenDigest() const {
    return m_state->sequential && m_state->digest.Total() == m_pFile->GetLength() ? m_state->digest.Text()
                                                                                     : Digest(m_pFile);
}

CString CLayerFileMark::WrittenDigest(CFile* pFile) {
    if (const auto* written = dynamic_cast<const WrittenFile*>(pFile)) return written->WrittenDigest();
    return Digest(pFile);
}

BOOL CLayerFileMark::IsMark(const CString& text) { return ::IsMark(text.str()); }

BOOL CLayerFileMark::IsDigest(const CString& text) {
    const std::string& s = text.str();
    return s.size() == 1 + kMarkDigits && s[0] == 'd' && ::IsMark(s.substr(1));
}

CString CLayerFileMark::Read(const CString& path) {
    char value[64];
    ssize_t n = ::getxattr(Native(path).c_str(), kAttribute, value, sizeof value);
    // Older versions named a kept copy of the database after the mark ("~<database>.<mark>"): anything
    // but a mark as they wrote it (a file from elsewhere may carry any text) is no mark.
    if (n <= 0 || !::IsMark(std::string(value, static_cast<size_t>(n)))) return CString();
    return CString(value, static_cast<int>(n));
}

void CLayerFileMark::DropGenerations(const CString& dbPath) {
    const std::string folder = Native(afx::PathFolder(dbPath));
    const std::string prefix = "~" + Native(afx::PathFileName(dbPath)) + ".";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> drop;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (IsKeptFile(name, prefix)) drop.push_back(folder + name);
    }
    ::closedir(dir);
    for (const std::string& path : drop) ::unlink(path.c_str());
}

CFile* CLayerFileMark::SaveFile(CFile* pFile) {
    if (auto* written = dynamic_cast<WrittenFile*>(pFile)) return written->Wrapped();
    return pFile;
}

bool CLayerFileMark::IsPublishing(const CArchive& ar) { return dynamic_cast<const Publishing*>(ar.m_pDocument) != nullptr; }

void CLayerFileMark::Refuse(CArchive& ar) {
    if (auto* publishing = dynamic_cast<Publishing*>(ar.m_pDocument)) publishing->m_bRefused = true;
}
