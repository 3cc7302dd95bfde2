#include "afx/FileReplacement.h"

#include "afx/File.h"
#include "afx/FileAccess.h"
#include "afx/FilePatch.h"
#include "afx/WinApp.h"
#include "win32/codepage.h"
#include "win32/filesync.h"

#include "ThisMachine.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace {

// What Recover says, after the journal's name, of a committed save it could not finish.
const char* const kNotFinished = ": 提交日志的保存已提交但无法完成, 文件保持原样";
// What a save whose temporary file disappeared before its rename says, after the temporary's name.
const char* const kTempRemoved = "临时文件已被其他程序删除。";
// What Recover says, after the journal's name, of a journal it will not carry out.
const char* const kNotThisSave = ": 提交日志不属于本次保存, 未执行";
// What a save says when another process saves the same folder all the time it waits.
const char* const kFolderBusy = "文件所在的文件夹正被另一程序保存";
// ... and when readers keep reading its folders all the time it waits to publish.
const char* const kFolderRead = "文件所在的文件夹正被另一程序读取, 保存未完成";
// ... and when another program keeps writing a file that the save patches (readers never stop it).
const char* const kFileWritten = "文件正被另一程序写入, 保存未完成";
const char* const kChangedSinceRead = "文件在本程序读入后已被另一程序保存, 保存未完成(请重新打开以读入那次保存, 或另存为其他文件)";
// What a save says, after the cause, when a step after its commit record failed: the save stands.
const char* const kUnfinished = "保存已生效, 未完成的步骤将在下次打开或保存时完成。";
// ... and when the folder of a save of one file would not sync after its rename.
const char* const kNotSynced = "文件已保存, 但未能确认已写入磁盘。";
// What Recover says, after a temporary's name, when the file there is not one a save wrote.
const char* const kNotSavesFile = ": 不是保存写下的文件, 提交日志未执行";

// Temporaries whose name does not say which machine made them (older saves) are taken for stale only
// this long after their last write; another machine's only after a day (a save never takes that long).
const double kUntaggedStaleSeconds = 3600;
const double kForeignStaleSeconds = 86400;

std::atomic<CFileReplacement::StepHook> g_stepHook{nullptr};

void Step(const char* name) {
    if (CFileReplacement::StepHook hook = g_stepHook.load(std::memory_order_relaxed)) hook(name);
}

std::string Native(const CString& gbk) { return win32::GbkPathToNative(gbk.str()); }

// A native path's folder with its '/' ("" for a bare name), and the name after it.
std::string FolderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string NamePart(const std::string& path) { return path.substr(FolderPart(path).size()); }

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1) parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

bool IsDecimal(const std::string& s) {
    return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos;
}
bool IsLowerHex(const std::string& s, size_t digits) {
    return s.size() == digits && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A file name inside a folder: no folder part, nothing that leaves the folder.
bool IsBareName(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

// The text of the file at path (native); false when it cannot be read (*pOpened false when not even
// opened). Journals and records are small files the library writes itself: one found under such a name
// that is anything else (a link, a FIFO that would block the reader, a device, something huge) is not
// read; it counts as found, so that its journal is refused and said rather than ignored.
// The text is the whole file, or, in a journal that carries patches, what comes before the empty line
// that ends its lines (the text keeps that last line's '\n'); *pDataAt is then where the patches begin,
// else std::string::npos.
const off_t kMaxJournalBytes = 16 << 20;
// The patches a folder's journal carries, at most (more are left in files of their own).
const size_t kMaxCarriedBytes = 1 << 20;

bool ReadText(const std::string& path, std::string& text, bool* pOpened = nullptr, size_t* pDataAt = nullptr) {
    if (pDataAt) *pDataAt = std::string::npos;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (pOpened) *pOpened = fd >= 0 || errno == ELOOP;
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxJournalBytes + static_cast<off_t>(kMaxCarriedBytes)) {
        ::close(fd);
        return false;
    }
    text.clear();
    char buf[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            const size_t from = text.empty() ? 0 : text.size() - 1;
            text.append(buf, static_cast<size_t>(n));
            const size_t end = text.find("\n\n", from);
            if (end != std::string::npos) {
                text.resize(end + 1);
                if (pDataAt) *pDataAt = end + 2;
                break;
            }
            if (text.size() > static_cast<size_t>(kMaxJournalBytes)) {
                ok = false;
                break;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// The lines of text, each ended by '\n'; false when the last one is not (a file not written whole).
bool Lines(const std::string& text, std::vector<std::string>& lines) {
    if (text.empty() || text.back() != '\n') return false;
    lines = Split(text.substr(0, text.size() - 1), '\n');
    return true;
}

// ---- who made a file ----

// This machine, as the names of its temporaries say it (ThisMachine.h).
using afx_machine::MachineTag;
using afx_machine::ProcessGone;

int NextTempNumber() {
    static std::atomic<int> counter{0};
    return counter++;
}

CString TempNameFor(const CString& target) {
    CString name;
    name.Format("%s~%s.%d.%d.%s.tmp", static_cast<LPCTSTR>(afx::PathFolder(target)),
                static_cast<LPCTSTR>(afx::PathFileName(target)), static_cast<int>(::getpid()), NextTempNumber(),
                MachineTag().c_str());
    return name;
}

CString JournalFor(const CString& target) {
    return afx::PathFolder(target) + "~" + afx::PathFileName(target) + ".commit";
}

// A temporary for a native path: those of the save's own journals and commit record.
std::string NativeTempFor(const std::string& path) {
    return FolderPart(path) + "~" + NamePart(path) + "." + std::to_string(::getpid()) + "." +
           std::to_string(NextTempNumber()) + "." + MachineTag() + ".tmp";
}

// A temporary of owner as a writer names it, "~<owner>.<pid>.<n>.<machine>.tmp", or "~<owner>.<pid>.<n>.tmp"
// from saves made before names carried their machine (machine is "" then). False for any other name.
bool ParseTempName(const std::string& name, const std::string& owner, long& pid, std::string& machine) {
    const std::string head = "~" + owner + ".";
    if (name.size() <= head.size() + 4 || !StartsWith(name, head) || !EndsWith(name, ".tmp")) return false;
    const std::vector<std::string> fields = Split(name.substr(head.size(), name.size() - head.size() - 4), '.');
    if (fields.size() == 3 && IsLowerHex(fields[2], 8)) machine = fields[2];
    else if (fields.size() == 2) machine.clear();
    else return false;
    if (!IsDecimal(fields[0]) || !IsDecimal(fields[1])) return false;
    pid = std::strtol(fields[0].c_str(), nullptr, 10);
    return pid > 0;
}

// Whether the temporary at path (named for pid on machine) belongs to a save that will never finish it:
// one of this machine whose process has ended. A name without a machine may come from another machine
// too, so it must also be old; another machine's processes cannot be seen, so only age tells there.
bool Stale(const std::string& path, long pid, const std::string& machine) {
    if (machine == MachineTag()) return ProcessGone(pid);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    const double age = std::difftime(std::time(nullptr), st.st_mtime);
    if (machine.empty()) return ProcessGone(pid) && age > kUntaggedStaleSeconds;
    return age > kForeignStaleSeconds;
}

// ---- the commit record ----

// "~<first target's name>.<16 hexadecimal digits>.committed"; first is the target's name.
bool IsRecordName(const std::string& name, std::string* first = nullptr) {
    static const std::string tail = ".committed";
    if (name.size() < 1 + 1 + 17 + tail.size() || name[0] != '~' || !EndsWith(name, tail)) return false;
    const std::string stem = name.substr(1, name.size() - 1 - tail.size());
    if (stem[stem.size() - 17] != '.' || !IsLowerHex(stem.substr(stem.size() - 16), 16)) return false;
    if (first) *first = stem.substr(0, stem.size() - 17);
    return true;
}

std::string NewRecordName(const std::string& firstTarget) {
    return "~" + NamePart(firstTarget) + "." + CFileReplacement::NewToken().str() + ".committed";
}

// A path relative to a folder: not absolute, no empty step.
bool IsRelativePath(const std::string& s) {
    if (s.empty() || s[0] == '/' || s.find('\0') != std::string::npos) return false;
    for (const std::string& step : Split(s, '/'))
        if (step.empty()) return false;
    return true;
}

// The folder's real path (links resolved), ending in '/'; "" when it cannot be had.
std::string RealFolder(const std::string& folder) {
    char buf[PATH_MAX];
    if (!::realpath(folder.empty() ? "." : folder.c_str(), buf)) return std::string();
    std::string real = buf;
    if (real.back() != '/') real += '/';
    return real;
}

// How to reach the folder to from the folder from (both real, ending in '/'): "" when they are one,
// else "../" steps and names, ending in '/'.
std::string RelativeFolder(const std::string& from, const std::string& to) {
    std::vector<std::string> a, b;
    for (const std::string& s : Split(from, '/'))
        if (!s.empty()) a.push_back(s);
    for (const std::string& s : Split(to, '/'))
        if (!s.empty()) b.push_back(s);
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    std::string rel;
    for (size_t i = common; i < a.size(); ++i) rel += "../";
    for (size_t i = common; i < b.size(); ++i) rel += b[i] + "/";
    return rel;
}

// ---- journals ----

// A journal "~<target's name>.commit" lists, by bare names, the temporaries of one save and the targets
// they replace in the journal's folder, one "<temporary>\t<target>" line each, with the save's commit
// record ("record\t<path relative to the journal's folder>") and the process that saved
// ("saver\t<machine>\t<pid>"). Names are native (the file system's own bytes). A journal of the older
// form has pair lines only, of GBK paths, and was complete when present.
// A patch in a file of its own is a line "patch\t<temporary>\t<target>"; one the journal carries is a
// line "patched\t<target>\t<start>\t<length>", its bytes after the empty line that ends the lines (start
// counted from there). Versions that know no carried patch refuse such a journal whole.
struct Journal {
    struct Carried {
        std::string target;
        unsigned long long start = 0, length = 0;
    };
    std::vector<std::pair<std::string, std::string>> pairs;  // temporary, target: bare names
    std::set<std::string> patches;                           // the temporaries that are patches
    std::vector<Carried> carried;                            // the patches the journal carries
    size_t dataAt = std::string::npos;                       // where the carried patches begin
    std::string record;                                      // "" in the older form
    std::string machine;
    long pid = 0;
};

enum class JournalRead { kMissing, kRefused, kRead };

bool SameFolder(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.empty() ? "." : a.c_str(), &sa) == 0 && ::stat(b.empty() ? "." : b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Reads the journal at path (native) whole and checks that it can only finish a save of files of its
// own folder: any line out of form, any name with a folder, a temporary not named for its target as a
// writer names it, a record not named as a record, a journal that does not list its own target: kRefused.
JournalRead ReadJournal(const std::string& path, Journal& j, std::string& text) {
    // One that cannot be opened (none there, or its folder unreadable) leaves nothing to carry out.
    bool opened = false;
    if (!ReadText(path, text, &opened, &j.dataAt)) return opened ? JournalRead::kRefused : JournalRead::kMissing;
    const std::string name = NamePart(path);
    std::vector<std::string> lines;
    if (name.size() <= 8 || name[0] != '~' || !EndsWith(name, ".commit") || !Lines(text, lines)) return JournalRead::kRefused;
    const std::string folder = FolderPart(path);
    bool saver = false;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Split(line, '\t');
        if (f[0] == "record") {
            if (f.size() != 2 || !j.record.empty() || !IsRelativePath(f[1]) || !IsRecordName(NamePart(f[1])))
                return JournalRead::kRefused;
            j.record = f[1];
        } else if (f[0] == "saver") {
            if (f.size() != 3 || saver || !IsLowerHex(f[1], 8) || !IsDecimal(f[2])) return JournalRead::kRefused;
            saver = true;
            j.machine = f[1];
            j.pid = std::strtol(f[2].c_str(), nullptr, 10);
        } else if (f.size() == 2) {
            j.pairs.emplace_back(f[0], f[1]);
        } else if (f.size() == 3 && f[0] == "patch") {
            j.pairs.emplace_back(f[1], f[2]);
            j.patches.insert(f[1]);
        } else if (f.size() == 4 && f[0] == "patched") {
            if (!IsBareName(f[1]) || !IsDecimal(f[2]) || !IsDecimal(f[3])) return JournalRead::kRefused;
            Journal::Carried c;
            c.target = f[1];
            c.start = std::strtoull(f[2].c_str(), nullptr, 10);
            c.length = std::strtoull(f[3].c_str(), nullptr, 10);
            if (c.length == 0 || c.length > kMaxCarriedBytes || c.start > kMaxCarriedBytes - c.length)
                return JournalRead::kRefused;
            j.carried.push_back(c);
        } else {
            return JournalRead::kRefused;
        }
    }
    if (saver != !j.record.empty() || (j.pairs.empty() && j.carried.empty()) ||
        (j.record.empty() && (!j.patches.empty() || !j.carried.empty())) ||
        j.carried.empty() != (j.dataAt == std::string::npos))
        return JournalRead::kRefused;
    if (j.record.empty()) {
        // The older form named its files by the paths the saver gave: only files of this folder are
        // taken, by their names.
        for (auto& p : j.pairs) {
            const std::string temp = win32::GbkPathToNative(p.first), target = win32::GbkPathToNative(p.second);
            if (FolderPart(temp) != FolderPart(target) || !SameFolder(FolderPart(target), folder))
                return JournalRead::kRefused;
            p = {NamePart(temp), NamePart(target)};
        }
    }
    const std::string own = name.substr(1, name.size() - 1 - 7);  // "~" <own> ".commit"
    std::set<std::string> targets;
    for (const auto& p : j.pairs) {
        long pid;
        std::string machine;
        if (!IsBareName(p.first) || !IsBareName(p.second) || !ParseTempName(p.first, p.second, pid, machine) ||
            !targets.insert(p.second).second)
            return JournalRead::kRefused;
    }
    for (const Journal::Carried& c : j.carried)
        if (!targets.insert(c.target).second) return JournalRead::kRefused;
    return targets.count(own) ? JournalRead::kRead : JournalRead::kRefused;
}

// The journals a commit record commits, by paths relative to the record's folder. The record of a save
// of several folders lists them, one a line; that of a save of one folder is a further name of the
// folder's journal (its first line "record\t..."), whose journals are those beside its targets. False
// when the record cannot be read whole.
bool RecordJournals(const std::string& record, std::vector<std::string>& rels) {
    std::string text;
    std::vector<std::string> lines;
    if (!ReadText(record, text) || !Lines(text, lines)) return false;
    if (!StartsWith(lines.front(), "record\t")) {
        rels = lines;
        return true;
    }
    rels.clear();
    for (const std::string& line : lines) {
        const std::vector<std::string> f = Split(line, '\t');
        if (f.size() == 2 && f[0] != "record") rels.push_back("~" + f[1] + ".commit");
        else if (f.size() == 3 && f[0] == "patch") rels.push_back("~" + f[2] + ".commit");
        else if (f.size() == 4 && f[0] == "patched") rels.push_back("~" + f[1] + ".commit");
    }
    return true;
}

// Says text after the journal's name, once per journal and text in this process: a journal left for
// the user is found again by every reader of its files.
void SayOnce(const CString& journal, const char* text) {
    static std::mutex lock;
    static std::set<std::pair<std::string, std::string>> said;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!said.insert({journal.str(), text}).second) return;
    }
    AfxMessageBox(journal + text, MB_OK | MB_ICONEXCLAMATION);
}

void SayRefused(const CString& journal) { SayOnce(journal, kNotThisSave); }

// Whether every temporary still there of the save the journal (in folder) belongs to is a file a save
// made: a regular file with no other name (a save creates its temporaries exclusively and never links
// them). Anything else at a temporary's name (a symbolic link out of the folder, a hard link to someone's
// file, a FIFO) was planted, and renaming it into place would make a target of it. The save is looked at
// whole: this journal's temporaries and those of every journal its commit record lists (a map's layers
// in another folder), so that no folder of it moves while another cannot. False, the file said once
// per process, when one is planted; false unsaid when one cannot be looked at.
bool TemporariesAreTheSaves(const std::string& folder, const Journal& j) {
    std::vector<std::pair<std::string, Journal>> journals{{folder, j}};
    std::vector<std::string> rels;
    const std::string record = j.record.empty() ? std::string() : folder + j.record;
    if (!record.empty() && RecordJournals(record, rels)) {
        for (const std::string& rel : rels) {
            Journal other;
            std::string text;
            const std::string path = FolderPart(record) + rel;
            if (IsRelativePath(rel) && ReadJournal(path, other, text) == JournalRead::kRead &&
                NamePart(other.record) == NamePart(j.record))
                journals.emplace_back(FolderPart(path), other);
        }
    }
    for (const auto& f : journals) {
        for (const auto& p : f.second.pairs) {
            const std::string temp = f.first + p.first;
            struct stat st;
            if (::lstat(temp.c_str(), &st) != 0) {
                if (errno == ENOENT) continue;  // renamed already
                return false;                   // cannot tell: the journal stays for a later call
            }
            if (S_ISREG(st.st_mode) && st.st_nlink == 1) continue;
            const std::string real = RealFolder(f.first);
            const std::string named = (real.empty() ? f.first : real) + p.first;
            static std::mutex lock;
            static std::set<std::string> said;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (!said.insert(named).second) return false;
            }
            AfxMessageBox(CString(win32::NativePathToGbk(named).c_str()) + kNotSavesFile, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

// The patch the journal at path (whose text, as read, is text) carries: false when the file there now
// is another journal or not whole.
bool ReadCarried(const std::string& path, const std::string& text, const Journal& j, const Journal::Carried& c,
                 std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // The text again from the same open file: the patch read is the one the journal read lists.
    const size_t at = j.dataAt + static_cast<size_t>(c.start);
    std::string again(text.size() + 1, '\0');
    bytes.assign(static_cast<size_t>(c.length), '\0');
    bool ok = ::pread(fd, &again[0], again.size(), 0) == static_cast<ssize_t>(again.size()) &&
              again.compare(0, text.size(), text) == 0 && again.back() == '\n' &&
              ::pread(fd, &bytes[0], bytes.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

int NewFileFor(const std::string& target, std::string& rPath);

// How a recovery applies a committed patch of journal j: every reader mark counts, this process's own
// too, but where the save is this process's own (a save of it that failed after its commit record):
// its one mark is then the saving database's, which reads the patch in its held pages already.
FilePatchApply RecoveryApply(const Journal& j) {
    FilePatchApply how;
    how.newFile = NewFileFor;
    how.ownMark = j.pid == ::getpid() && j.machine == MachineTag();
    return how;
}

// Renames every temporary of the journal that is still there over its target and applies the patches
// (applying again what a cut-off commit applied changes nothing), then syncs the folder. False when a
// temporary is not one a save made (nothing is renamed then), or when a rename, an apply or the sync
// fails (the journal must stay).
bool RollForward(const std::string& folder, const Journal& j, const std::string& journal, const std::string& text) {
    if (!TemporariesAreTheSaves(folder, j)) return false;
    bool done = true;
    for (const auto& p : j.pairs) {
        if (j.patches.count(p.first)) {
            // Applied, then deleted: a patch still there may be applied again.
            struct stat st;
            if (::lstat((folder + p.first).c_str(), &st) != 0) continue;
            if (ApplyFilePatch(folder + p.first, folder + p.second, RecoveryApply(j))) ::unlink((folder + p.first).c_str());
            else done = false;
        } else if (!win32::RenameFile(folder + p.first, folder + p.second) && errno != ENOENT) {
            done = false;
        }
    }
    for (const Journal::Carried& c : j.carried) {
        std::string bytes;
        if (!ReadCarried(journal, text, j, c, bytes) || !ApplyFilePatchBytes(bytes, folder + c.target, RecoveryApply(j)))
            done = false;
    }
    return done && win32::SyncFolderOf(journal);
}

// Deletes the journal and the journals of its other targets that belong to the same save (a save leaves
// the same text beside each target of a folder).
void RemoveJournals(const std::string& folder, const Journal& j, const std::string& journal, const std::string& text) {
    std::vector<std::string> targets;
    for (const auto& p : j.pairs) targets.push_back(p.second);
    for (const Journal::Carried& c : j.carried) targets.push_back(c.target);
    for (const std::string& target : targets) {
        const std::string other = folder + "~" + target + ".commit";
        std::string otherText;
        if (other != journal && ReadText(other, otherText) && otherText == text) ::unlink(other.c_str());
    }
    ::unlink(journal.c_str());
}

// Deletes the commit record at path once no journal it lists still names it: the save it committed is
// finished everywhere.
void DropRecordIfDone(const std::string& record) {
    std::vector<std::string> lines;
    if (!IsRecordName(NamePart(record)) || !RecordJournals(record, lines)) return;
    for (const std::string& rel : lines) {
        if (!IsRelativePath(rel)) return;
        const std::string path = FolderPart(record) + rel;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            return;  // cannot tell: the record stays
        }
        Journal j;
        std::string journalText;
        if (ReadJournal(path, j, journalText) != JournalRead::kRead || NamePart(j.record) == NamePart(record)) return;
    }
    ::unlink(record.c_str());
}

// The names in folder (native, "" or ending in '/') that begin with '~', where every leftover of a save
// is; false when the folder cannot be read.
bool TildeNames(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (dirent* e = ::readdir(dir))
        if (e->d_name[0] == '~') names.push_back(e->d_name);
    ::closedir(dir);
    return true;
}

// Removes what saves of target (GBK) and of its journal left behind when their processes died:
// temporaries no live save will finish (Stale) and, target being a save's first, commit records no
// journal names any more. Files of live processes, this one included, are theirs to finish. Both live
// in target's folder, whose names beginning with '~' are tildeNames (read once for the two, and for
// every target of a save in that folder: a large folder costs a save its reading).
void RemoveStaleTempFiles(const CString& target, const std::vector<std::string>& tildeNames) {
    const std::string native = Native(target);
    const std::string folder = FolderPart(native);
    const std::string names[2] = {NamePart(native), NamePart(Native(JournalFor(target)))};
    std::vector<std::string> stale, records;
    for (const std::string& entry : tildeNames) {
        for (const std::string& name : names) {
            long pid;
            std::string machine, first, owner = name;
            // A commit record's temporary is named for the record: "~" <record's name> ".<pid>.<n>.<machine>.tmp".
            const size_t recordEnd = entry.find(".committed.");
            if (recordEnd != std::string::npos) {
                const std::string record = entry.substr(1, recordEnd + 9);
                if (IsRecordName(record, &first) && first == name) owner = record;
            }
            if (ParseTempName(entry, owner, pid, machine)) {
                if (Stale(folder + entry, pid, machine)) stale.push_back(folder + entry);
            } else if (IsRecordName(entry, &first) && first == name) {
                records.push_back(folder + entry);
            }
        }
    }
    for (const std::string& path : stale) ::unlink(path.c_str());
    for (const std::string& path : records) DropRecordIfDone(path);
}

// Writes text into a new file for path under a temporary name of its own (created exclusively) and syncs
// it: the temporary's path, or "" with errno set (nothing left behind).
std::string WriteNewFile(const std::string& path, const std::string& text) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = NativeTempFor(path);
        const int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::string();
        }
        int err = 0;
        for (size_t done = 0; !err && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n > 0) done += static_cast<size_t>(n);
            else if (n == 0) err = EIO;
            else if (errno != EINTR) err = errno;
        }
        if (!err && !win32::SyncFileData(fd, temp)) err = errno ? errno : EIO;
        if (::close(fd) != 0 && !err) err = errno;
        if (!err) return temp;
        ::unlink(temp.c_str());
        errno = err;
        return std::string();
    }
    errno = EEXIST;
    return std::string();
}

void SetError(CFileException* pError, int err, const CString& name) {
    if (!pError) return;
    pError->m_cause = CFileException::OsErrorToException(err);
    pError->m_lOsError = err;
    pError->m_strFileName = name;
    pError->m_strReason.Empty();
}

void SetTempRemoved(CFileException* pError, const CString& temp) {
    SetError(pError, ENOENT, temp);
    if (pError) pError->m_strReason = kTempRemoved;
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

// A new file beside target for a patch applied to a copy (afx/FilePatch.h): named and made as a save's
// temporary, so that one a killed save leaves is found and deleted as theirs are.
int NewFileFor(const std::string& target, std::string& rPath) {
    CString temp;
    int err = 0;
    if (!CreateTempFor(CString(win32::NativePathToGbk(target).c_str()), temp, err)) {
        errno = err;
        return -1;
    }
    rPath = Native(temp);
    const int fd = ::open(rPath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        ::unlink(rPath.c_str());
        errno = e;
    }
    return fd;
}

}  // namespace

BOOL CFileReplacement::Add(const CString& target, CString& rTemp, CFileException* pError) {
    return AddEntry(target, rTemp, pError, false);
}

BOOL CFileReplacement::AddPatch(const CString& target, CString& rTemp, CFileException* pError, PatchGuard guard) {
    if (!AddEntry(target, rTemp, pError, true)) return FALSE;
    m_entries.back().guard = std::move(guard);
    return TRUE;
}

BOOL CFileReplacement::AddOwnTemporary(const CString& target, CString& rTemp, CFileException* pError) {
    return AddEntry(target, rTemp, pError, false, false);
}

bool CFileReplacement::Journaled() const {
    return m_entries.size() > 1 || std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.patch; });
}

BOOL CFileReplacement::AddEntry(const CString& target, CString& rTemp, CFileException* pError, bool patch,
                                bool leftovers) {
    const std::string native = Native(target);
    const std::string real = RealFolder(FolderPart(native));
    if (!real.empty() && std::none_of(m_saveLocks.begin(), m_saveLocks.end(),
                                      [&](const auto& l) { return l.first == real; })) {
        std::unique_ptr<CFolderLock> lock(new CFolderLock);
        if (!lock->Acquire(target, CFolderLock::kSave)) {
            if (lock->GetError()) {
                // No means of keeping a second saver out: refused, naming the folder and why.
                SetError(pError, lock->GetError(), CString(win32::NativePathToGbk(real).c_str()));
                if (pError) pError->m_strReason = lock->GetReason();
                return FALSE;
            }
            // Said with the folder and who holds it, so that the user can tell a save of their own still
            // running (or hung) from another program's.
            SetError(pError, EBUSY, target);
            if (pError) {
                pError->m_strReason = CString(kFolderBusy) + ": " + CString(win32::NativePathToGbk(real).c_str());
                if (!lock->GetHolder().IsEmpty()) pError->m_strReason += CString(", 保存者: ") + lock->GetHolder();
            }
            return FALSE;
        }
        m_saveLocks.emplace_back(real, std::move(lock));
    }
    Recover(target);
    // The folder is read at its first target of this save only: while the save holds the folder's save
    // lock no other save leaves anything there. A save onto this process's own temporary has no
    // leftovers to look for (AddOwnTemporary).
    if (leftovers) {
        auto listed = std::find_if(m_tildeNames.begin(), m_tildeNames.end(), [&](const auto& l) { return l.first == real; });
        if (real.empty() || listed == m_tildeNames.end()) {
            std::vector<std::string> names;
            if (TildeNames(FolderPart(native), names)) {
                RemoveStaleTempFiles(target, names);
                if (!real.empty()) m_tildeNames.emplace_back(real, std::move(names));
            }
        } else {
            RemoveStaleTempFiles(target, listed->second);
        }
    }
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) {
        // A file the user marked read-only is not replaced behind the mark's back, even where the
        // folder would allow the rename.
        SetError(pError, EACCES, target);
        return FALSE;
    }
    if (patch && (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
        SetError(pError, ENOENT, target);
        return FALSE;
    }
    CString temp;
    int err = 0;
    if (!CreateTempFor(target, temp, err)) {
        SetError(pError, err, target);
        return FALSE;
    }
    rTemp = temp;
    Entry entry;
    entry.target = target;
    entry.temp = rTemp;
    entry.patch = patch;
    m_entries.push_back(std::move(entry));
    return TRUE;
}

namespace {

// A link(2) refused because the file system keeps one name per file (vfat, some FUSE file systems).
bool NoHardLinks(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK; }

// The journals of one folder of a save: the folder's real path, the journal's pair lines, and the
// native paths of the save's targets there.
struct JournalFolder {
    std::string real;
    std::string pairs;
    std::string carried;  // the bytes of the patches the journal carries
    std::vector<std::string> targets;
};

// The journal's name beside a target (native).
std::string JournalOf(const std::string& target) { return FolderPart(target) + "~" + NamePart(target) + ".commit"; }

// Puts the journal text of one folder beside each of its targets. The text is written and synced once,
// under a temporary name, and given each journal's name as a hard link: one file to sync however many
// targets the folder holds. Where the file system has no hard links, each journal is written and renamed
// into place on its own. A journal an earlier save left (one Recover would not carry out) is replaced,
// as a rename would. Appends each name given to placed; rShared is the temporary still holding the text
// (for the commit record to be linked to), "" when there is none. False with errno set.
bool PlaceJournals(const JournalFolder& f, const std::string& text, std::vector<std::string>& placed,
                   std::string& rShared) {
    rShared.clear();
    for (const std::string& target : f.targets) {
        const std::string journal = JournalOf(target);
        if (rShared.empty()) {
            rShared = WriteNewFile(journal, text);
            if (rShared.empty()) return false;
        }
        bool named = win32::LinkFile(rShared, journal);
        if (!named && errno == EEXIST && ::unlink(journal.c_str()) == 0) named = win32::LinkFile(rShared, journal);
        if (!named && NoHardLinks(errno) && win32::RenameFile(rShared, journal)) {
            named = true;
            rShared.clear();  // the next journal writes its own
        }
        if (!named) {
            const int err = errno;
            if (!rShared.empty()) ::unlink(rShared.c_str());
            rShared.clear();
            errno = err;
            return false;
        }
        placed.push_back(journal);
        Step("journal");
    }
    return true;
}

// Puts the commit record at record (its name new and random): the save's commit point, whole or not at
// all. A save of one folder gives the record as a further name of that folder's journal text (shared,
// synced already); a save of several, or a file system without hard links, writes the listing of its
// journals, synced under a temporary name, then linked (or, without hard links, renamed) to its own name.
// Fails with EEXIST when the name is taken: a record is never replaced. False with errno set.
bool PlaceRecord(const std::string& record, const std::string& shared, const std::string& listing) {
    if (!shared.empty()) {
        if (win32::LinkFile(shared, record)) return true;
        if (!NoHardLinks(errno)) return false;
    }
    const std::string temp = WriteNewFile(record, listing);
    if (temp.empty()) return false;
    bool placed = win32::LinkFile(temp, record);
    if (!placed && NoHardLinks(errno)) {
        struct stat st;
        if (::lstat(record.c_str(), &st) == 0) errno = EEXIST;
        else placed = win32::RenameFile(temp, record);
    }
    const int err = errno;
    ::unlink(temp.c_str());
    errno = err;
    return placed;
}

}  // namespace

namespace {

// Puts the journal of each folder beside its targets (PlaceJournals), each naming the record (recordName,
// in the first folder) by its path from there, and synced with its folder. rListing gets every journal
// by its path from the record's folder (the record's text in a save of several folders); rShared the one
// folder's synced journal text that the record of a save of one folder is (else ""). False with errno
// set and the journal that failed in rFailed; rJournals lists those placed.
bool PlaceEveryJournal(const std::vector<JournalFolder>& folders, const std::string& recordName, const std::string& saver,
                       std::vector<std::string>& rJournals, std::string& rListing, std::string& rShared,
                       std::string& rFailed) {
    const std::string& recordFolder = folders.front().real;
    for (const JournalFolder& f : folders) {
        std::string text = "record\t" + RelativeFolder(f.real, recordFolder) + recordName + "\n" + saver + f.pairs;
        if (!f.carried.empty()) text += "\n" + f.carried;
        const size_t before = rJournals.size();
        if (!PlaceJournals(f, text, rJournals, rShared)) {
            rFailed = JournalOf(f.targets[rJournals.size() - before]);
            return false;
        }
        for (const std::string& target : f.targets)
            rListing += RelativeFolder(recordFolder, f.real) + NamePart(JournalOf(target)) + "\n";
        if (folders.size() > 1 && !rShared.empty()) {
            ::unlink(rShared.c_str());
            rShared.clear();
        }
    }
    // Every journal is on the disk, under its name, before the record commits them.
    for (const JournalFolder& f : folders) {
        if (!win32::SyncFolderOf(f.targets.front())) {
            rFailed = JournalOf(f.targets.front());
            return false;
        }
    }
    return true;
}

// Takes a target (native) into the journal of its folder, found by its real path so that two spellings
// of one folder are one: its pair line (temp: its temporary; patch: the temporary is a patch), or, for a
// patch the journal carries (temp ""), its line and bytes. False with errno set when the folder cannot
// be resolved.
bool AddToJournalFolder(std::vector<JournalFolder>& rFolders, const std::string& target, const std::string& temp,
                        bool patch, const std::string& carried) {
    const std::string real = RealFolder(FolderPart(target));
    if (real.empty()) return false;
    auto at = std::find_if(rFolders.begin(), rFolders.end(), [&](const JournalFolder& f) { return f.real == real; });
    if (at == rFolders.end()) at = rFolders.insert(rFolders.end(), JournalFolder{real, std::string(), std::string(), {}});
    if (temp.empty()) {
        at->pairs += "patched\t" + NamePart(target) + "\t" + std::to_string(at->carried.size()) + "\t" +
                     std::to_string(carried.size()) + "\n";
        at->carried += carried;
    } else {
        at->pairs += (patch ? "patch\t" : "") + NamePart(temp) + "\t" + NamePart(target) + "\n";
    }
    at->targets.push_back(target);
    return true;
}

// Deletes what a commit that failed before its record was on the disk placed: its journals, the shared
// journal text and the record (when placed).
void UndoJournals(std::vector<std::string>& rJournals, const std::string& shared, const std::string& record) {
    if (!shared.empty()) ::unlink(shared.c_str());
    if (!record.empty()) ::unlink(record.c_str());
    for (const std::string& j : rJournals) ::unlink(j.c_str());
    rJournals.clear();
}

}  // namespace

bool CFileReplacement::WriteJournals(std::vector<std::string>& rJournals, std::string& rRecord,
                                     const std::function<bool(CFileException*)>& beforeRecord, CFileException* pError) {
    // Each journal lists the pairs of its own folder.
    std::vector<JournalFolder> folders;
    for (const Entry& e : m_entries) {
        if (!AddToJournalFolder(folders, Native(e.target), e.carried ? std::string() : Native(e.temp), e.patch, e.bytes)) {
            SetError(pError, errno ? errno : ENOENT, e.target);
            return false;
        }
    }
    const std::string first = Native(m_entries.front().target);
    const std::string recordName = NewRecordName(first);
    const std::string saver = "saver\t" + MachineTag() + "\t" + std::to_string(::getpid()) + "\n";
    std::string listing, shared, failed;
    bool placed = false;
    if (PlaceEveryJournal(folders, recordName, saver, rJournals, listing, shared, failed)) {
        Step("journals synced");
        if (!beforeRecord(pError)) {
            UndoJournals(rJournals, shared, std::string());
            rRecord.clear();
            return false;
        }
        rRecord = FolderPart(first) + recordName;
        placed = PlaceRecord(rRecord, shared, listing);
        const int err = errno;
        if (!shared.empty()) ::unlink(shared.c_str());
        shared.clear();
        if (placed) {
            Step("record");
            // The record is on the disk before the first target changes.
            if (win32::SyncFolderOf(rRecord)) {
                Step("record synced");
                return true;
            }
        } else {
            errno = err;
        }
        failed = rRecord;
    }
    const int cause = errno ? errno : EIO;
    // A record not placed is not this save's to delete: another file may stand at its name.
    UndoJournals(rJournals, shared, placed ? rRecord : std::string());
    rRecord.clear();
    SetError(pError, cause, CString(win32::NativePathToGbk(failed).c_str()));
    return false;
}

bool CFileReplacement::CarrySmallPatches(CFileException* pError) {
    size_t carried = 0;
    for (Entry& e : m_entries) {
        if (!e.patch) continue;
        const std::string temp = Native(e.temp);
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) ::close(fd);
            SetTempRemoved(pError, e.temp);
            return false;
        }
        const size_t size = static_cast<size_t>(st.st_size);
        if (size == 0 || size > kMaxCarriedBytes - carried) {
            ::close(fd);
            continue;  // a file of its own
        }
        std::string bytes(size, '\0');
        const bool read = ::pread(fd, &bytes[0], size, 0) == static_cast<ssize_t>(size);
        ::close(fd);
        if (!read) {
            SetError(pError, errno ? errno : EIO, e.target);
            return false;
        }
        // Nothing will name the temporary: it goes before its data ever reaches the disk.
        ::unlink(temp.c_str());
        e.bytes.swap(bytes);
        e.carried = true;
        carried += size;
    }
    return true;
}

bool CFileReplacement::NoteTemporaries(CFileException* pError) {
    for (Entry& e : m_entries) {
        if (e.carried) continue;
        // Each temporary as it stands now: a rename that finds it gone later tells a reader's Recover
        // (the target is this file) from another program's deletion.
        struct stat st;
        if (::lstat(Native(e.temp).c_str(), &st) != 0) {
            SetTempRemoved(pError, e.temp);
            return false;
        }
        e.made = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
        if (!e.patch) CFileAccess::KeepFor(Native(e.temp), Native(e.target));
    }
    return true;
}

bool CFileReplacement::SyncTemporaries(const std::vector<Entry>& entries, CFileException* pError) {
    // Every new file's data is on the disk before any rename publishes it: a file system may write a
    // rename ahead of the data it names, and a power cut in between would leave an empty target.
    for (const Entry& e : entries) {
        if (e.carried) continue;
        if (!win32::SyncFileData(Native(e.temp))) {
            SetError(pError, errno ? errno : EIO, e.target);
            return false;
        }
    }
    return true;
}

void CFileReplacement::StartWritingTemporaries(const std::vector<Entry>& entries) {
    // Under journals the temporaries need only be on the disk before the record: the disk starts
    // writing them now, while the journals are written and synced, and they are synced after those.
    for (const Entry& e : entries) {
        if (e.carried) continue;
        const int fd = ::open(Native(e.temp).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            ::close(fd);
        }
    }
}

bool CFileReplacement::TakeCommitLocks(std::vector<std::unique_ptr<CFolderLock>>& rLocks, CFileException* pError) const {
    // All of the folders' commit locks or none, so that a reader holding one folder while it asks for
    // another never waits on a saver that waits on it.
    std::vector<CString> folders;
    for (const Entry& e : m_entries)
        if (std::find(folders.begin(), folders.end(), afx::PathFolder(e.target)) == folders.end())
            folders.push_back(afx::PathFolder(e.target));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CFolderLock::GetWait(CFolderLock::kCommit));
    for (bool looked = false;; looked = true) {
        CString busy;
        for (const CString& folder : folders) {
            std::unique_ptr<CFolderLock> lock(new CFolderLock);
            if (!lock->Acquire(folder + CFolderLock::FileName(), CFolderLock::kCommit, 0)) {
                busy = folder + CFolderLock::FileName();
                break;
            }
            rLocks.push_back(std::move(lock));
        }
        if (busy.IsEmpty()) return true;
        rLocks.clear();
        // Who reads is looked up once, when the save first meets a reader, and again when it gives up: a
        // reader whose process is stopped lets go only once it runs again, and is not waited for.
        bool stopped = false;
        const bool late = std::chrono::steady_clock::now() >= deadline;
        const CString reader = !looked || late ? CFolderLock::CommitLockHolder(busy, &stopped) : CString();
        if (late || stopped) {
            SetError(pError, EBUSY, m_entries.front().target);
            if (pError) pError->m_strReason = reader.IsEmpty() ? CString(kFolderRead) : kFolderRead + CString(", 读取者: ") + reader;
            return false;
        }
        CFolderLock::PauseBeforeRetry();
    }
}

bool CFileReplacement::LockPatchTargets(std::vector<int>& rLocks, CFileException* pError) const {
    rLocks.assign(m_entries.size(), -1);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].patch) continue;
        rLocks[i] = OpenHoldingWritersOff(Native(m_entries[i].target), CFolderLock::GetWait(CFolderLock::kCommit));
        if (rLocks[i] < 0) {
            const int err = errno;
            SetError(pError, err, m_entries[i].target);
            if (pError && err == EBUSY) pError->m_strReason = kFileWritten;
            return false;
        }
        // Under the lock nobody else changes the file until the patch is applied: what the patch was
        // made against is checked here, after any other program's commit that came before the lock.
        if (m_entries[i].guard && !m_entries[i].guard(rLocks[i])) {
            SetError(pError, EBUSY, m_entries[i].target);
            if (pError) {
                pError->m_cause = CFileException::sharingViolation;
                pError->m_strReason = kChangedSinceRead;
            }
            return false;
        }
    }
    return true;
}

namespace {

// How a save applies its own patch: the lock taken before its commit point, its database's reader mark
// its own, a patched copy made as its temporaries are.
FilePatchApply SaversApply(int locked) {
    FilePatchApply how;
    how.lockedFd = locked;
    how.partway = [] { Step("patching"); };
    how.ownMark = true;
    how.newFile = NewFileFor;
    return how;
}

}  // namespace

bool CFileReplacement::Publish(const std::vector<Entry>& entries, std::vector<int>& rPatchLocks, bool journaled,
                               CFileException* pError) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        struct stat st;
        if (e.carried) {
            const int locked = rPatchLocks[i];
            rPatchLocks[i] = -1;  // the apply closes it
            // Applying it again after a reader's Recover changes nothing.
            if (!ApplyFilePatchBytes(e.bytes, Native(e.target), SaversApply(locked))) {
                SetError(pError, errno ? errno : EIO, e.target);
                return false;
            }
            Step("patched");
            continue;
        }
        if (e.patch) {
            const int locked = rPatchLocks[i];
            rPatchLocks[i] = -1;  // the apply closes it
            // A reader's Recover may have applied it already (and deleted it).
            if (::lstat(Native(e.temp).c_str(), &st) != 0 && errno == ENOENT) {
                if (locked >= 0) ::close(locked);
                continue;
            }
            if (!ApplyFilePatch(Native(e.temp), Native(e.target), SaversApply(locked))) {
                SetError(pError, errno ? errno : EIO, e.target);
                return false;
            }
            ::unlink(Native(e.temp).c_str());
            Step("patched");
            continue;
        }
        if (!win32::RenameFile(Native(e.temp), Native(e.target))) {
            const int err = errno;
            // A reader's Recover may have finished this rename already.
            if (journaled && err == ENOENT && ::stat(Native(e.target).c_str(), &st) == 0 &&
                static_cast<unsigned long long>(st.st_dev) == e.made.first &&
                static_cast<unsigned long long>(st.st_ino) == e.made.second)
                continue;
            if (!journaled) ::unlink(Native(e.temp).c_str());
            if (err == ENOENT) SetTempRemoved(pError, e.temp);
            else SetError(pError, err, e.target);
            return false;
        }
        Step("renamed");
    }
    return true;
}

bool CFileReplacement::SyncTargetFolders(const std::vector<Entry>& entries, CFileException* pError) {
    std::vector<std::string> synced;
    for (const Entry& e : entries) {
        const std::string target = Native(e.target);
        const std::string folder = FolderPart(target);
        if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
        synced.push_back(folder);
        if (!win32::SyncFolderOf(target)) {
            SetError(pError, errno ? errno : EIO, e.target);
            return false;
        }
    }
    return true;
}

BOOL CFileReplacement::Commit(CFileException* pError) {
    // 1. Every new file whole on the disk before anything names it; small patches go into the journals
    //    (which are synced before the record names them).
    if (!CarrySmallPatches(pError) || !NoteTemporaries(pError)) return FALSE;
    const bool journaled = Journaled();
    if (!journaled && !SyncTemporaries(m_entries, pError)) return FALSE;
    if (journaled) StartWritingTemporaries(m_entries);
    // 2. A file a patch changes is locked against other writers before the commit point (readers are
    //    never kept out, nor do they stop it): one that keeps writing it past the wait fails the save
    //    while nothing has changed yet, and what the patch was made against is checked under the lock.
    std::vector<int> patchLocks;
    struct CloseLeft {
        std::vector<int>& fds;
        ~CloseLeft() {
            for (int fd : fds)
                if (fd >= 0) ::close(fd);
        }
    } closeLeft{patchLocks};
    if (!LockPatchTargets(patchLocks, pError)) return FALSE;
    // 3. The commit point: the journals, then the record. Readers of the save's folders wait while its
    //    files are published, and the save waits while they read: the commit locks are taken once the
    //    journals are on the disk, just before the record, so that a saver stopped before its record
    //    holds nothing a reader waits for.
    std::vector<std::unique_ptr<CFolderLock>> commitLocks;
    std::vector<std::string> journals;
    std::string record;
    if (journaled && !WriteJournals(journals, record,
                                    [&](CFileException* pLockError) {
                                        return SyncTemporaries(m_entries, pLockError) &&
                                               TakeCommitLocks(commitLocks, pLockError);
                                    },
                                    pError))
        return FALSE;
    // 4. The targets change. From here the journals name the temporaries: they are left for Recover
    //    when a step fails.
    std::vector<Entry> entries;
    entries.swap(m_entries);
    if (!Publish(entries, patchLocks, journaled, pError)) {
        // A save of one file whose rename failed published nothing. Past a commit record the save has
        // happened all the same: what is left of it Recover finishes.
        if (!journaled) return FALSE;
        commitLocks.clear();
        return FailPublished(pError, kUnfinished);
    }
    // 5. The renames are on the disk before the save is reported done (and before the journals go,
    //    which Recover would otherwise need). The new files are in place already: a folder that will
    //    not sync fails the save, but they stay published.
    if (!SyncTargetFolders(entries, pError)) {
        DoRemovals();
        commitLocks.clear();
        // A save of one file keeps no journal: nothing is left to finish.
        return FailPublished(pError, journaled ? kUnfinished : kNotSynced);
    }
    Step("folders synced");
    // 6. Done: what only a killed save needs goes, the record last.
    for (const std::string& j : journals) {
        ::unlink(j.c_str());
        Step("journal removed");
    }
    if (journaled) {
        ::unlink(record.c_str());
        Step("record removed");
    }
    DoRemovals();
    commitLocks.clear();
    // Those told the save is published may record the files as it left them (to tell, at their next
    // save, whether another program saved since): no other save of these folders starts before they have.
    Finish(true);
    m_saveLocks.clear();
    m_tildeNames.clear();
    return TRUE;
}

void CFileReplacement::DoRemovals() {
    std::vector<CString> removals;
    removals.swap(m_removals);
    for (const CString& path : removals) ::unlink(Native(path).c_str());
}

BOOL CFileReplacement::FailPublished(CFileException* pError, const char* stands) {
    // The save is over and has happened: those who wrote its files learn so, and record them as they are
    // or as Recover will leave them (PathToRead), so that their next save does not take this one for
    // another program's. The failure is said as what it is, and that the save stands.
    if (pError && pError->m_strReason.IsEmpty()) {
        CFileException cause(*pError);
        cause.m_strFileName.Empty();
        pError->m_strReason = cause.GetErrorText() + stands;
    }
    m_removals.clear();
    Finish(true);
    m_saveLocks.clear();
    m_tildeNames.clear();
    return FALSE;
}

void CFileReplacement::Abort() {
    for (const Entry& e : m_entries) ::unlink(Native(e.temp).c_str());
    m_entries.clear();
    m_removals.clear();
    m_saveLocks.clear();
    m_tildeNames.clear();
    Finish(false);
}

void CFileReplacement::WhenDone(std::function<void(bool)> fn) { m_whenDone.push_back(std::move(fn)); }

void CFileReplacement::Finish(bool committed) {
    std::vector<std::function<void(bool)>> calls;
    calls.swap(m_whenDone);
    for (auto& fn : calls) fn(committed);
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

void CFileReplacement::Recover(const CString& path) {
    const std::string native = Native(path);
    const std::string folder = FolderPart(native);
    const std::string journal = folder + "~" + NamePart(native) + ".commit";
    Journal j;
    std::string text;
    switch (ReadJournal(journal, j, text)) {
    case JournalRead::kMissing: return;
    case JournalRead::kRefused: SayRefused(JournalFor(path)); return;
    case JournalRead::kRead: break;
    }
    // A saver of this machine that still runs finishes its own save (or drops it): nothing of it is
    // rolled forward, rolled back or deleted under it.
    if (!j.record.empty() && j.machine == MachineTag() && j.pid != ::getpid() && !ProcessGone(j.pid)) return;
    // A committed save that cannot be rolled forward (a rename or a patch fails, a patch is damaged)
    // stays as it is, its journal and record with it, and is said: the files are not the save that was
    // committed, and may be one save's only in part. A temporary that is not a save's own was said
    // already, and one that could not be looked at is left for a later call unsaid.
    const auto rollForward = [&] {
        if (RollForward(folder, j, journal, text)) return true;
        if (TemporariesAreTheSaves(folder, j)) SayOnce(JournalFor(path), kNotFinished);
        return false;
    };
    if (j.record.empty()) {
        // The older form: present only once its save had committed.
        if (rollForward()) RemoveJournals(folder, j, journal, text);
        return;
    }
    const std::string record = folder + j.record;
    struct stat st;
    if (::lstat(record.c_str(), &st) == 0) {
        if (!rollForward()) return;
        RemoveJournals(folder, j, journal, text);
        DropRecordIfDone(record);
        return;
    }
    if (errno != ENOENT) return;
    // Never committed: the previous files stand. A saver of this machine that has died leaves its
    // temporaries to nobody; a live one, or one of another machine, may still commit.
    if (j.machine != MachineTag() || j.pid == ::getpid() || !ProcessGone(j.pid)) return;
    for (const auto& p : j.pairs) {
        long pid;
        std::string machine;
        if (ParseTempName(p.first, p.second, pid, machine) && pid == j.pid && machine == j.machine)
            ::unlink((folder + p.first).c_str());
    }
    RemoveJournals(folder, j, journal, text);
}

void CFileReplacement::RemoveLeftovers(const CString& target) {
    std::vector<std::string> names;
    if (TildeNames(FolderPart(Native(target)), names)) RemoveStaleTempFiles(target, names);
}

namespace {

// The journal beside the file at native (its path, its text as read) when it passes Recover's check and
// its save has committed: its record exists, or it is of the older form, which was only ever present
// once its save had committed. False otherwise.
bool ReadCommittedJournal(const std::string& native, std::string& rJournal, Journal& j, std::string& text) {
    rJournal = FolderPart(native) + "~" + NamePart(native) + ".commit";
    if (ReadJournal(rJournal, j, text) != JournalRead::kRead) return false;
    struct stat st;
    return j.record.empty() || ::lstat((FolderPart(native) + j.record).c_str(), &st) == 0;
}

}  // namespace

CString CFileReplacement::PathToRead(const CString& path) {
    const std::string native = Native(path);
    const std::string folder = FolderPart(native);
    std::string journal, text;
    Journal j;
    if (!ReadCommittedJournal(native, journal, j, text)) return path;
    struct stat st;
    // Committed, and this file not yet renamed: its saver is still at it, or it cannot be rolled forward
    // here (a folder this process may not write, a read-only disk) whether its saver lives or not. The
    // committed file is read where it is, when every file of the save still to be renamed is one a save
    // made (else the previous files stand, as for Recover).
    for (const auto& p : j.pairs) {
        // A patch is no file to read: until it is applied the target holds the previous save.
        if (p.second != NamePart(native) || j.patches.count(p.first)) continue;
        if (::lstat((folder + p.first).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
            TemporariesAreTheSaves(folder, j))
            return CString(win32::NativePathToGbk(folder + p.first).c_str());
    }
    return path;
}

bool CFileReplacement::PatchToRead(const CString& path, std::string& rPatch) {
    rPatch.clear();
    const std::string native = Native(path);
    const std::string folder = FolderPart(native);
    std::string journal, text;
    Journal j;
    if (!ReadCommittedJournal(native, journal, j, text) || !TemporariesAreTheSaves(folder, j)) return false;
    for (const Journal::Carried& c : j.carried)
        if (c.target == NamePart(native)) return ReadCarried(journal, text, j, c, rPatch);
    for (const auto& p : j.pairs) {
        if (p.second != NamePart(native) || !j.patches.count(p.first)) continue;
        // Applied and deleted since: the file holds it.
        const int fd = ::open((folder + p.first).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        // A plain file, read to the length it had when opened: anything else at the patch's name (a
        // pipe, a file another program keeps writing) is no save's patch, and is not read without end.
        struct stat pst;
        if (::fstat(fd, &pst) != 0 || !S_ISREG(pst.st_mode) || pst.st_size <= 0) {
            ::close(fd);
            return false;
        }
        const size_t length = static_cast<size_t>(pst.st_size);
        try {
            rPatch.resize(length);
        } catch (const std::exception&) {
            ::close(fd);
            rPatch.clear();
            return false;
        }
        size_t got = 0;
        while (got < length) {
            const ssize_t n = ::read(fd, &rPatch[got], length - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ::close(fd);
        if (got != length) rPatch.clear();
        return got == length;
    }
    return false;
}

bool CFileReplacement::CommitPending(const CString& path) {
    std::string journal, text;
    Journal j;
    return ReadCommittedJournal(Native(path), journal, j, text);
}

CFileReplacement::StepHook CFileReplacement::SetStepHook(StepHook hook) { return g_stepHook.exchange(hook); }

CString CFileReplacement::FailureText(const CString& path, const CFileException& e) {
    CFileException named(e);
    if (named.m_strFileName.IsEmpty()) named.m_strFileName = path;
    return named.GetErrorText();
}

CString CFileReplacement::NewToken() {
    static std::atomic<unsigned long long> counter{0};
    static const unsigned long long seed =
        std::random_device{}() ^ (static_cast<unsigned long long>(::getpid()) << 32) ^
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    // A different value per call within the process, unlikely to repeat across processes. The process
    // id is taken at each call: a child forked after the seed was drawn inherits it and the counter,
    // and would otherwise name its next record as its parent names its own.
    unsigned long long v = (seed ^ static_cast<unsigned long long>(::getpid()) * 0xD6E8FEB86659FD93ull) +
                           0x9E3779B97F4A7C15ull * ++counter;
    v ^= v >> 31;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 29;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", v);
    return CString(text);
}
