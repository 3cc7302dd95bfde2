#include "core/LayerFileMark.h"

#include <afx/File.h>
#include <win32/codepage.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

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

// One save at a time per thread: whether a save is on, and whether the layer's record refused it.
thread_local int t_depth = 0;
thread_local bool t_refused = false;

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

CString CLayerFileMark::Digest(CFile* pFile) {
    const int fd = pFile ? pFile->GetDescriptor() : -1;
    if (fd < 0) return CString();
    // Four lanes of 64-bit multiply-and-rotate over 8-byte words, folded with the length: a fingerprint
    // that tells one save's file from another's at the speed the file is read from memory.
    const uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t lane[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    auto rotl = [](uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
    auto round = [&](uint64_t acc, uint64_t word) { return rotl(acc + word * kPrime2, 31) * kPrime1; };
    std::vector<unsigned char> buf(1 << 20);
    uint64_t total = 0;
    size_t lanePos = 0;
    unsigned char tail[8];
    size_t tailLen = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return CString();
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        size_t i = 0;
        // Bytes left over from the last block complete a word first.
        while (tailLen > 0 && tailLen < 8 && i < static_cast<size_t>(n)) tail[tailLen++] = buf[i++];
        if (tailLen == 8) {
            uint64_t w;
            std::memcpy(&w, tail, 8);
            lane[lanePos] = round(lane[lanePos], w);
            lanePos = (lanePos + 1) & 3;
            tailLen = 0;
        }
        for (; i + 8 <= static_cast<size_t>(n); i += 8) {
            uint64_t w;
            std::memcpy(&w, buf.data() + i, 8);
            lane[lanePos] = round(lane[lanePos], w);
            lanePos = (lanePos + 1) & 3;
        }
        while (i < static_cast<size_t>(n)) tail[tailLen++] = buf[i++];
    }
    uint64_t h = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18) + total;
    for (size_t i = 0; i < tailLen; ++i) h = rotl(h ^ (tail[i] * kPrime1), 11) * kPrime2;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= 0x165667B19E3779F9ull;
    h ^= h >> 32;
    char text[18];
    std::snprintf(text, sizeof text, "d%016llx", static_cast<unsigned long long>(h));
    return CString(text);
}

BOOL CLayerFileMark::IsDigest(const CString& text) {
    const std::string& s = text.str();
    return s.size() == 1 + kMarkDigits && s[0] == 'd' && IsMark(s.substr(1));
}

CString CLayerFileMark::Read(const CString& path) {
    char value[64];
    ssize_t n = ::getxattr(Native(path).c_str(), kAttribute, value, sizeof value);
    // A mark names a file beside the database (GenerationPath): anything but a mark this library writes
    // (a file from elsewhere may carry any text) is no mark.
    if (n <= 0 || !IsMark(std::string(value, static_cast<size_t>(n)))) return CString();
    return CString(value, static_cast<int>(n));
}

void CLayerFileMark::DropGenerations(const CString& dbPath, const CString& keep) {
    const std::string folder = Native(afx::PathFolder(dbPath));
    const std::string prefix = "~" + Native(afx::PathFileName(dbPath)) + ".";
    const std::string keepName = keep.IsEmpty() ? std::string() : Native(afx::PathFileName(keep));
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> drop;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != keepName && IsKeptFile(name, prefix)) drop.push_back(folder + name);
    }
    ::closedir(dir);
    for (const std::string& path : drop) ::unlink(path.c_str());
}

CLayerFileMark::Publishing::Publishing() {
    if (t_depth++ == 0) t_refused = false;
}

CLayerFileMark::Publishing::~Publishing() {
    if (--t_depth == 0) t_refused = false;
}

bool CLayerFileMark::Publishing::Refused() const { return t_refused; }

bool CLayerFileMark::IsPublishing() { return t_depth > 0; }

void CLayerFileMark::Refuse() {
    if (t_depth > 0) t_refused = true;
}
