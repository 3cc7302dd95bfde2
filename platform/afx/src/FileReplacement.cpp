#include "afx/FileReplacement.h"

#include "afx/File.h"
#include "win32/codepage.h"
#include "win32/filesync.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Native(const CString& gbk) { return win32::GbkPathToNative(gbk.str()); }

CString TempNameFor(const CString& target) {
    static std::atomic<int> counter{0};
    CString name;
    name.Format("%s~%s.%d.%d.tmp", static_cast<LPCTSTR>(afx::PathFolder(target)),
                static_cast<LPCTSTR>(afx::PathFileName(target)), static_cast<int>(::getpid()), counter++);
    return name;
}

CString JournalFor(const CString& firstTarget) {
    return afx::PathFolder(firstTarget) + "~" + afx::PathFileName(firstTarget) + ".commit";
}

bool Exists(const CString& path) {
    struct stat st;
    return ::stat(Native(path).c_str(), &st) == 0;
}

void SetError(CFileException* pError, int err, const CString& name) {
    if (!pError) return;
    pError->m_cause = CFileException::OsErrorToException(err);
    pError->m_lOsError = err;
    pError->m_strFileName = name;
}

// Removes the temporary files a save of target left behind when its process died before it could
// commit or drop them ("~<name>.<pid>.<n>.tmp" of a process that no longer exists). Files of live
// processes, this one included, are theirs to finish.
void RemoveStaleTempFiles(const CString& target) {
    const std::string folder = Native(afx::PathFolder(target));
    const std::string prefix = "~" + Native(afx::PathFileName(target)) + ".";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        // What lies between is "<pid>.<counter>", both decimal.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const size_t dot = middle.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == middle.size() ||
            middle.find_first_not_of("0123456789.") != std::string::npos || middle.find('.', dot + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(middle.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) stale.push_back(folder + name);
    }
    ::closedir(dir);
    for (const std::string& path : stale) ::unlink(path.c_str());
}

// The journal's lines: "<temporary>\t<target>\n" per file (GBK paths hold neither byte).
bool ReadJournal(const std::string& native, std::vector<std::pair<CString, CString>>& pairs) {
    FILE* fp = std::fopen(native.c_str(), "rb");
    if (!fp) return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    std::fclose(fp);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) break;
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        pairs.emplace_back(CString(line.substr(0, tab).c_str()), CString(line.substr(tab + 1).c_str()));
    }
    return true;
}

}  // namespace

CFileReplacement::~CFileReplacement() { Abort(); }

namespace {

// Makes target's temporary: a new empty file under the first of its temporary names that nothing holds
// yet. Exclusive creation refuses every name already taken (a file, a symbolic or hard link planted there
// by whoever gave us the folder), so a save never writes through one; it takes the next name instead.
bool CreateTempFor(const CString& target, CString& rTemp, int& err) {
    // The counter never goes back, so a name found taken is passed once; the bound only stops a save in a
    // folder crowded beyond reason.
    const int kNamesTried = 1 << 16;
    for (int i = 0; i < kNamesTried; ++i) {
        const CString name = TempNameFor(target);
        const int fd = ::open(Native(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            rTemp = name;
            return true;
        }
        if (errno != EEXIST) {
            err = errno;
            return false;
        }
    }
    err = EEXIST;
    return false;
}

}  // namespace

BOOL CFileReplacement::Add(const CString& target, CString& rTemp, CFileException* pError) {
    const std::string native = Native(target);
    Recover(target);
    RemoveStaleTempFiles(target);
    RemoveStaleTempFiles(JournalFor(target));
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        // A file the user marked read-only is not replaced behind the mark's back, even where the
        // folder would allow the rename.
        SetError(pError, EACCES, target);
        return FALSE;
    }
    CString temp;
    int err = 0;
    if (!CreateTempFor(target, temp, err)) {
        SetError(pError, err, target);
        return FALSE;
    }
    rTemp = temp;
    m_entries.push_back({target, rTemp});
    return TRUE;
}

BOOL CFileReplacement::Commit(CFileException* pError) {
    for (const Entry& e : m_entries) {
        if (!Exists(e.temp)) {
            SetError(pError, ENOENT, e.target);
            return FALSE;
        }
    }
    for (const Entry& e : m_entries) {
        struct stat st;
        if (::stat(Native(e.target).c_str(), &st) == 0) ::chmod(Native(e.temp).c_str(), st.st_mode & 07777);
    }
    // Every new file's data is on the disk before any rename publishes it: a file system may write a
    // rename ahead of the data it names, and a power cut in between would leave an empty target.
    for (const Entry& e : m_entries) {
        if (!win32::SyncFileData(Native(e.temp))) {
            SetError(pError, errno ? errno : EIO, e.target);
            return FALSE;
        }
    }
    // A save of several files leaves the same journal beside each of its targets, so that a reader of
    // any one of them finishes the whole save (Recover) before it reads.
    std::vector<std::string> journals;
    if (m_entries.size() > 1) {
        std::string text;
        for (const Entry& e : m_entries) text += e.temp.str() + "\t" + e.target.str() + "\n";
        std::vector<std::string> folders;
        bool ok = true;
        int err = 0;
        CString failed;
        for (const Entry& e : m_entries) {
            const CString journalName = JournalFor(e.target);
            const std::string native = Native(journalName);
            if (std::find(journals.begin(), journals.end(), native) != journals.end()) continue;
            const CString journalTemp = TempNameFor(journalName);
            const std::string nativeTemp = Native(journalTemp);
            FILE* fp = std::fopen(nativeTemp.c_str(), "wb");
            ok = fp != nullptr;
            if (ok) {
                ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size() && std::fflush(fp) == 0 &&
                     win32::SyncFileData(::fileno(fp), nativeTemp);
                if (!ok) err = errno;
                if (std::fclose(fp) != 0 && ok) {
                    ok = false;
                    err = errno;
                }
            } else {
                err = errno;
            }
            if (ok && !win32::RenameFile(nativeTemp, native)) {
                ok = false;
                err = errno;
            }
            if (!ok) {
                ::unlink(nativeTemp.c_str());
                failed = journalName;
                break;
            }
            journals.push_back(native);
            const std::string folder = native.substr(0, native.rfind('/') + 1);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        // Every journal is on the disk, under its name, before the first target changes.
        for (size_t i = 0; ok && i < journals.size(); ++i) {
            const std::string folder = journals[i].substr(0, journals[i].rfind('/') + 1);
            auto at = std::find(folders.begin(), folders.end(), folder);
            if (at == folders.end()) continue;
            folders.erase(at);
            if (!win32::SyncFolderOf(journals[i])) {
                ok = false;
                err = errno;
                failed = CString(win32::NativePathToGbk(journals[i]).c_str());
            }
        }
        if (!ok) {
            for (const std::string& j : journals) ::unlink(j.c_str());
            SetError(pError, err ? err : EIO, failed);
            return FALSE;
        }
    }
    const bool journaled = !journals.empty();
    // From here the journal names the temporaries: they are left for Recover when a rename fails.
    std::vector<Entry> entries;
    entries.swap(m_entries);
    for (const Entry& e : entries) {
        if (!win32::RenameFile(Native(e.temp), Native(e.target))) {
            const int err = errno;
            // A reader's Recover may have finished this rename already.
            if (journaled && err == ENOENT && Exists(e.target)) continue;
            if (!journaled) ::unlink(Native(e.temp).c_str());
            SetError(pError, err, e.target);
            return FALSE;
        }
    }
    // The renames are on the disk before the save is reported done (and before the journal goes, which
    // Recover would otherwise need).
    std::vector<std::string> synced;
    for (const Entry& e : entries) {
        const std::string target = Native(e.target);
        const std::string folder = target.substr(0, target.rfind('/') + 1);
        if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
        synced.push_back(folder);
        if (!win32::SyncFolderOf(target)) {
            SetError(pError, errno ? errno : EIO, e.target);
            return FALSE;
        }
    }
    for (const std::string& j : journals) ::unlink(j.c_str());
    std::vector<CString> removals;
    removals.swap(m_removals);
    for (const CString& path : removals) ::unlink(Native(path).c_str());
    return TRUE;
}

void CFileReplacement::Abort() {
    for (const Entry& e : m_entries) ::unlink(Native(e.temp).c_str());
    m_entries.clear();
    m_removals.clear();
}

void CFileReplacement::Drop(const CString& temp) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->temp != temp) continue;
        ::unlink(Native(it->temp).c_str());
        m_entries.erase(it);
        return;
    }
}

void CFileReplacement::RemoveWhenCommitted(const CString& path) { m_removals.push_back(path); }

void CFileReplacement::Recover(const CString& firstTarget) {
    const std::string journal = Native(JournalFor(firstTarget));
    std::vector<std::pair<CString, CString>> pairs;
    if (!ReadJournal(journal, pairs)) return;
    bool done = true;
    for (const auto& p : pairs) {
        if (!win32::RenameFile(Native(p.first), Native(p.second)) && errno != ENOENT) done = false;
    }
    // The journals go only once the renames they finished are on the disk: every target's copy, the
    // one found last.
    if (done) {
        for (const auto& p : pairs)
            if (!win32::SyncFolderOf(Native(p.second))) done = false;
    }
    if (!done) return;
    for (const auto& p : pairs) {
        const std::string other = Native(JournalFor(p.second));
        if (other != journal) ::unlink(other.c_str());
    }
    ::unlink(journal.c_str());
}

CString CFileReplacement::FailureText(const CString& path, const CFileException& e) {
    CFileException named(e.m_cause, e.m_lOsError, e.m_strFileName.IsEmpty() ? static_cast<LPCTSTR>(path)
                                                                              : static_cast<LPCTSTR>(e.m_strFileName));
    return named.GetErrorText();
}
