#include "core/LayerFileMark.h"

#include <afx/File.h>
#include <afx/FileReplacement.h>
#include <tamsel/GeoAttributeDatabase.h>
#include <win32/codepage.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const char* const kAttribute = "user.corvane.generation";

// One save at a time per thread: the mark handed over by the layer's record, and whether a save is on.
thread_local int t_depth = 0;
thread_local CString t_handed;
thread_local CString t_kept;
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

CString CLayerFileMark::NewMark() { return CFileReplacement::NewToken(); }

BOOL CLayerFileMark::Write(const CString& path, const CString& mark) {
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    const bool ok = ::fsetxattr(fd, kAttribute, mark.str().data(), mark.str().size(), 0) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

CString CLayerFileMark::Read(const CString& path) {
    char value[64];
    ssize_t n = ::getxattr(Native(path).c_str(), kAttribute, value, sizeof value);
    // A mark names a file beside the database (GenerationPath): anything but a mark this library writes
    // (a file from elsewhere may carry any text) is no mark.
    if (n <= 0 || !IsMark(std::string(value, static_cast<size_t>(n)))) return CString();
    return CString(value, static_cast<int>(n));
}

BOOL CLayerFileMark::Write(CFile* pFile, const CString& mark) {
    const int fd = pFile ? pFile->GetDescriptor() : -1;
    if (fd < 0 || ::fsetxattr(fd, kAttribute, mark.str().data(), mark.str().size(), 0) != 0) return FALSE;
    return ::fsync(fd) == 0;
}

void CLayerFileMark::Remove(const CString& path) { ::removexattr(Native(path).c_str(), kAttribute); }

CString CLayerFileMark::GenerationPath(const CString& dbPath, const CString& mark) {
    return afx::PathFolder(dbPath) + "~" + afx::PathFileName(dbPath) + "." + mark;
}

BOOL CLayerFileMark::KeepGeneration(const CString& layerPath, const CString& dbPath, CString& rKept) {
    rKept.Empty();
    CString mark = Read(layerPath);
    struct stat st;
    if (mark.IsEmpty() && ::stat(Native(layerPath).c_str(), &st) == 0) {
        // The pair on disk was loaded together without a check: the layer file takes the mark its
        // database committed, so that this save can keep that generation; a fresh one when the database
        // has none, so that a database committed without its layer file is said at the next load.
        mark = CGeoAttributeDatabase::ReadPairMark(dbPath);
        if (!IsMark(mark.str())) mark = NewMark();
        if (!Write(layerPath, mark)) mark.Empty();
    }
    if (mark.IsEmpty()) {
        DropGenerations(dbPath);
        return TRUE;
    }
    const CString kept = GenerationPath(dbPath, mark);
    DropGenerations(dbPath, kept);
    // A save cut off after its database was committed left the generation the layer file names here;
    // the database file holds a later one now.
    if (::stat(Native(kept).c_str(), &st) == 0) {
        rKept = kept;
        return TRUE;
    }
    BOOL writeFailed = FALSE;
    if (CGeoAttributeDatabase::CopyCommitted(dbPath, kept, mark, &writeFailed)) rKept = kept;
    return !writeFailed;
}

CLayerFileMark::Settled CLayerFileMark::SettleDatabase(const CString& dbPath, const CString& fileMark) {
    if (fileMark.IsEmpty()) {
        // Kept generations exist only while a save is on or after one was cut off, and only where the
        // file system keeps marks; a layer file without one beside them has lost it (a folder copied
        // or unpacked without extended attributes). It may be the file of the kept generation or of the
        // database: nothing is put back or dropped, and the load says that the pair may disagree.
        const std::string folder = Native(afx::PathFolder(dbPath));
        const std::string prefix = "~" + Native(afx::PathFileName(dbPath)) + ".";
        const std::string dbMark = CGeoAttributeDatabase::ReadPairMark(dbPath).str();
        bool other = false;
        if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
            while (dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name.size() == prefix.size() + kMarkDigits && IsKeptFile(name, prefix) &&
                    name.compare(prefix.size(), kMarkDigits, dbMark) != 0)
                    other = true;
            }
            ::closedir(dir);
        }
        return other ? kUnmarked : kNothing;
    }
    const CString kept = GenerationPath(dbPath, fileMark);
    struct stat st;
    Settled settled = kNothing;
    // A kept generation is a file of its own that a save copied: a link (or a second name of another
    // file) found there is no copy of the library's and never becomes the database, which would then
    // write into the file it leads to.
    if (::lstat(Native(kept).c_str(), &st) == 0 && CGeoAttributeDatabase::ReadPairMark(dbPath) != fileMark) {
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
            DropGenerations(dbPath);
            return kKeptUnsound;
        }
        // Only a copy read whole and found sound replaces the database: outside damage (a cut or emptied
        // copy) must not destroy records that are readable.
        if (CGeoAttributeDatabase::CheckCopy(kept, fileMark))
            settled = CGeoAttributeDatabase::PutInPlace(kept, dbPath) ? kPutBack : kNothing;
        else
            settled = kKeptUnsound;
    }
    DropGenerations(dbPath);
    return settled;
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
    if (t_depth++ == 0) {
        t_handed.Empty();
        t_kept.Empty();
        t_refused = false;
    }
}

CLayerFileMark::Publishing::~Publishing() {
    if (--t_depth == 0) {
        t_handed.Empty();
        t_kept.Empty();
        t_refused = false;
    }
}

CString CLayerFileMark::Publishing::TakeKept() {
    CString kept = t_kept;
    t_kept.Empty();
    return kept;
}

CString CLayerFileMark::Publishing::Take() {
    CString mark = t_handed;
    t_handed.Empty();
    return mark;
}

bool CLayerFileMark::Publishing::Refused() const { return t_refused; }

bool CLayerFileMark::IsPublishing() { return t_depth > 0; }

void CLayerFileMark::Refuse() {
    if (t_depth > 0) t_refused = true;
}

void CLayerFileMark::Hand(const CString& mark, const CString& kept) {
    t_handed = mark;
    t_kept = kept;
}
