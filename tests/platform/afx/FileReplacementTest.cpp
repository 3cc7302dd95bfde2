#include "afx/FileReplacement.h"
#include "afx/FolderLock.h"
#include "afx/Document.h"
#include "afx/File.h"
#include "afx/FilePatch.h"

#include "support/CommitSteps.h"
#include "support/PlantedLinks.h"
#include "support/TempDir.h"

#include <afx/WinApp.h>
#include <gtest/gtest.h>
#include <win32/filesync.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

int Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The files in the folder, but the lock file its saves share (which stays for good).
int Entries(const std::string& folder) {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it)
        if (it->path().filename() != CFolderLock::FileName()) ++n;
    return n;
}

}  // namespace

TEST(FileReplacement, TargetsChangeOnlyAtCommitAndAllTogether) {
    TempDir dir;
    WriteFileBytes(dir("a.hdr"), "old header");
    WriteFileBytes(dir("a.bil"), "old grid");
    ::chmod(dir("a.bil").c_str(), 0640);
    {
        CFileReplacement save;
        CString hdr, bil;
        ASSERT_TRUE(save.Add(dir("a.hdr").c_str(), hdr));
        ASSERT_TRUE(save.Add(dir("a.bil").c_str(), bil));
        EXPECT_EQ(afx::PathFolder(hdr), CString((dir.Path() + "/").c_str()));
        WriteFileBytes(hdr.str(), "new header");
        WriteFileBytes(bil.str(), "new grid");
        EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "old header");
        ASSERT_TRUE(save.Commit());
    }
    EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "new header");
    EXPECT_EQ(ReadFileBytes(dir("a.bil")), "new grid");
    EXPECT_EQ(Mode(dir("a.bil")), 0640);  // the new file keeps the old one's permissions
    EXPECT_EQ(Entries(dir.Path()), 2);     // no temporary and no journal left

    // Never committed: the targets stay and the temporaries go.
    {
        CFileReplacement save;
        CString hdr;
        ASSERT_TRUE(save.Add(dir("a.hdr").c_str(), hdr));
        WriteFileBytes(hdr.str(), "dropped");
    }
    EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "new header");
    EXPECT_EQ(Entries(dir.Path()), 2);

    // A temporary that is not there fails the commit before any target changes, naming the temporary.
    {
        CFileReplacement save;
        CString hdr, bil;
        ASSERT_TRUE(save.Add(dir("a.hdr").c_str(), hdr));
        ASSERT_TRUE(save.Add(dir("a.bil").c_str(), bil));
        WriteFileBytes(hdr.str(), "half");
        std::filesystem::remove(bil.str());
        CFileException e;
        EXPECT_FALSE(save.Commit(&e));
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_strFileName, bil);
    }
    EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "new header");
    EXPECT_EQ(Entries(dir.Path()), 2);
}

// Those told that a save is published read its files before another program may start a save of the
// folder: the folder's save lock is still held while they are told, and let go once they are.
TEST(FileReplacement, WhenDoneIsToldWhileTheFoldersSaveLockIsHeld) {
    TempDir dir;
    WriteFileBytes(dir("world.map"), "old");
    // Whether a save of another program would find the folder locked: another open file description of
    // the lock file asks for the whole file.
    const auto locked = [&] {
        const int fd = ::open(dir(CFolderLock::FileName()).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(fd);
        return held;
    };
    int toldWhileLocked = -1;
    {
        CFileReplacement save;
        CString temp;
        ASSERT_TRUE(save.Add(dir("world.map").c_str(), temp));
        WriteFileBytes(temp.str(), "new");
        save.WhenDone([&](bool committed) {
            if (committed) toldWhileLocked = locked() ? 1 : 0;
        });
        ASSERT_TRUE(save.Commit());
        EXPECT_FALSE(locked());
    }
    EXPECT_EQ(toldWhileLocked, 1);
    EXPECT_EQ(ReadFileBytes(dir("world.map")), "new");
}

TEST(FileReplacement, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    WriteFileBytes(dir("locked.LYR"), "kept");
    ::chmod(dir("locked.LYR").c_str(), 0444);
    CFileReplacement save;
    CString temp;
    CFileException e;
    EXPECT_FALSE(save.Add(dir("locked.LYR").c_str(), temp, &e));
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_EQ(CFileReplacement::FailureText("x", e), CString((dir("locked.LYR") + ": 拒绝访问。").c_str()));
    EXPECT_EQ(ReadFileBytes(dir("locked.LYR")), "kept");
    EXPECT_EQ(Mode(dir("locked.LYR")), 0444);
}

TEST(FileReplacement, ACommitStoppedBetweenItsRenamesIsFinishedByRecover) {
    TempDir dir;
    WriteFileBytes(dir("b.hdr"), "old header");
    // The grid's place is taken by a folder, so the second rename fails after the first was made:
    // the state a save killed between its renames leaves.
    std::filesystem::create_directory(dir("b.bil"));
    WriteFileBytes(dir("b.bil/x"), "");
    {
        CFileReplacement save;
        CString hdr, bil;
        ASSERT_TRUE(save.Add(dir("b.hdr").c_str(), hdr));
        ASSERT_TRUE(save.Add(dir("b.bil").c_str(), bil));
        WriteFileBytes(hdr.str(), "new header");
        WriteFileBytes(bil.str(), "new grid");
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_EQ(ReadFileBytes(dir("b.hdr")), "new header");
    EXPECT_TRUE(std::filesystem::exists(dir("~b.hdr.commit")));

    // Nothing to do while the obstacle stays: the journal waits.
    CFileReplacement::Recover(dir("b.hdr").c_str());
    EXPECT_TRUE(std::filesystem::exists(dir("~b.hdr.commit")));

    std::filesystem::remove_all(dir("b.bil"));
    CFileReplacement::Recover(dir("b.hdr").c_str());
    EXPECT_EQ(ReadFileBytes(dir("b.bil")), "new grid");
    EXPECT_EQ(ReadFileBytes(dir("b.hdr")), "new header");
    EXPECT_EQ(Entries(dir.Path()), 2);

    // No journal: nothing happens.
    CFileReplacement::Recover(dir("b.hdr").c_str());
    EXPECT_EQ(Entries(dir.Path()), 2);
}

namespace {

std::vector<std::string> g_steps;

void Record(win32::FileStep step, const std::string& path, const std::string& to, long long) {
    const char* names[] = {"synced ", "renamed ", "linked ", "folder synced "};
    g_steps.push_back(names[static_cast<int>(step)] + path + (to.empty() ? "" : " -> " + to));
}

}  // namespace

// The settings file is saved as every other file: its data synced, renamed over the old one, the folder
// synced; a power cut leaves the previous settings or the new ones.
TEST(FileReplacement, TheSettingsFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
    TempDir dir;
    CWinApp app("settings");
    app.m_strProfileFile = dir("app.ini").c_str();
    ASSERT_TRUE(app.WriteProfileString("View", "Scale", "500"));
    g_steps.clear();
    win32::SetFileStepTrace(Record);
    const BOOL saved = app.WriteProfileString("View", "Scale", "1000");
    win32::SetFileStepTrace(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_EQ(g_steps.size(), 3u);
    EXPECT_EQ(g_steps[0].rfind("synced " + dir("~app.ini."), 0), 0u) << g_steps[0];
    EXPECT_EQ(g_steps[1].rfind("renamed " + dir("~app.ini."), 0), 0u) << g_steps[1];
    const std::string published = " -> " + dir("app.ini");
    EXPECT_EQ(g_steps[1].substr(g_steps[1].size() - published.size()), published) << g_steps[1];
    EXPECT_EQ(g_steps[2], "folder synced " + dir.Path());
    EXPECT_EQ(app.GetProfileString("View", "Scale", ""), CString("1000"));
}

namespace {

// Every file under folder with its bytes, by its path inside folder.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().string().substr(folder.size())] = ReadFileBytes(e.path().string());
    return files;
}

// The files under folder whose names start with '~' (temporaries, journals, records).
int Leftovers(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.path().filename().string()[0] == '~') ++n;
    return n;
}

void SetAge(const std::string& path, int hours) {
    const time_t when = ::time(nullptr) - hours * 3600;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A process id that no process has any more.
pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// This machine's tag, as a temporary's name carries it ("~<name>.<pid>.<n>.<machine>.tmp").
std::string MachineTag(const std::string& folder) {
    CFileReplacement save;
    CString temp;
    save.Add((folder + "/probe").c_str(), temp);
    const std::string name = afx::PathFileName(temp).str();
    return name.size() > 12 ? name.substr(name.size() - 12, 8) : std::string();
}

const char kRefused[] = ": 提交日志不属于本次保存, 未执行";

}  // namespace

// A journal found beside the file being opened may only finish its own folder's replacements. One that
// names anything else (the first case is a map folder from a zip moving the user's notes away and
// putting its payload in place of ~/.profile) is refused whole: nothing anywhere is renamed or deleted,
// the file opens as it is, and the refusal is said once.
TEST(FileReplacement, AJournalThatIsNotItsFoldersOwnIsRefusedWholeAndSaidOnce) {
    const std::string record = "record\t~m.map.0123456789abcdef.committed\n";
    const std::string saver = "saver\t00000000\t77\n";
    const std::string own = "~m.map.77.0.tmp\tm.map\n";
    struct Case {
        const char* what;
        std::function<std::string(const std::string& maps, const std::string& home)> journal;
    };
    const Case cases[] = {
        {"older form, files of other folders",
         [](const std::string& maps, const std::string& home) {
             return home + "/notes.txt\t" + maps + "/../share/notes.txt\n" + maps + "/payload\t" + home + "/.profile\n";
         }},
        {"older form, a temporary of the folder over a file outside",
         [](const std::string& maps, const std::string& home) { return maps + "/~m.map.77.0.tmp\t" + home + "/.profile\n"; }},
        {"a target outside", [&](const std::string&, const std::string&) { return record + saver + own + "~.profile.77.1.tmp\t../home/.profile\n"; }},
        {"a temporary outside", [&](const std::string&, const std::string&) { return record + saver + own + "../home/~x.77.1.tmp\tx\n"; }},
        {"a target that is the folder above", [&](const std::string&, const std::string&) { return record + saver + own + "~...77.1.tmp\t..\n"; }},
        {"a temporary not named for its target", [&](const std::string&, const std::string&) { return record + saver + own + "payload\tnotes.txt\n"; }},
        {"a temporary of another target", [&](const std::string&, const std::string&) { return record + saver + "~notes.txt.77.0.tmp\tm.map\n"; }},
        {"an absolute record",
         [&](const std::string& maps, const std::string&) { return "record\t" + maps + "/~m.map.0123456789abcdef.committed\n" + saver + own; }},
        {"a record not named as one", [&](const std::string&, const std::string&) { return "record\t../home/.profile\n" + saver + own; }},
        {"no line for its own target", [&](const std::string&, const std::string&) { return record + saver + "~a.LYR.77.0.tmp\ta.LYR\n"; }},
        {"a line out of form", [&](const std::string&, const std::string&) { return record + saver + own + "rename\tx\ty\n"; }},
        {"a last line cut off", [&](const std::string&, const std::string&) { return record + saver + "~m.map.77.0.tmp\tm.map"; }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string maps = dir("maps"), home = dir("home");
        std::filesystem::create_directories(maps);
        std::filesystem::create_directories(home);
        WriteFileBytes(maps + "/m.map", "map");
        WriteFileBytes(maps + "/payload", "payload");
        WriteFileBytes(maps + "/~m.map.77.0.tmp", "planted map");
        WriteFileBytes(maps + "/~m.map.0123456789abcdef.committed", "~m.map.commit\n");
        WriteFileBytes(home + "/notes.txt", "notes");
        WriteFileBytes(home + "/.profile", "profile");
        WriteFileBytes(home + "/~.profile.77.1.tmp", "planted profile");
        WriteFileBytes(maps + "/~m.map.commit", c.journal(maps, home));
        const std::map<std::string, std::string> before = Snapshot(dir.Path());

        const size_t said = AfxGetMessageLog().size();
        CDocument doc;
        CFileException e;
        CFile* f = doc.GetFile((maps + "/m.map").c_str(), CFile::modeRead, &e);
        ASSERT_NE(f, nullptr) << c.what;
        char text[8] = {};
        EXPECT_EQ(f->Read(text, sizeof text), 3u) << c.what;
        EXPECT_STREQ(text, "map") << c.what;
        doc.ReleaseFile(f, FALSE);
        CFileReplacement::Recover((maps + "/m.map").c_str());

        EXPECT_EQ(Snapshot(dir.Path()), before) << c.what;
        ASSERT_EQ(AfxGetMessageLog().size(), said + 1) << c.what;
        EXPECT_EQ(AfxGetMessageLog().back().text, CString((maps + "/~m.map.commit" + kRefused).c_str())) << c.what;
    }
}

// A journal's name held by something that is not a file the library wrote (a FIFO, which would block
// the reader for ever; a link to an endless device; a link to a journal elsewhere) is not read: the file
// opens as it is, at once, and the refusal is said.
TEST(FileReplacement, AJournalThatIsNotAPlainFileIsNeitherReadNorFollowed) {
    TempDir other;
    WriteFileBytes(other("elsewhere"), "record\t~m.map.0123456789abcdef.committed\nsaver\t00000000\t77\n~m.map.77.0.tmp\tm.map\n");
    const struct {
        const char* what;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [](const std::string& at) { ASSERT_EQ(::symlink("/dev/zero", at.c_str()), 0); }},
        {"a link to a journal", [&](const std::string& at) { ASSERT_EQ(::symlink(other("elsewhere").c_str(), at.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        // A folder each: a refusal is said once per journal.
        TempDir dir;
        WriteFileBytes(dir("m.map"), "old");
        WriteFileBytes(dir("~m.map.77.0.tmp"), "planted");
        WriteFileBytes(dir("~m.map.0123456789abcdef.committed"), "~m.map.commit\n");
        const std::string journal = dir("~m.map.commit");
        c.plant(journal);
        const size_t said = AfxGetMessageLog().size();
        CFileReplacement::Recover(dir("m.map").c_str());
        EXPECT_EQ(ReadFileBytes(dir("m.map")), "old") << c.what;
        EXPECT_EQ(ReadFileBytes(dir("~m.map.77.0.tmp")), "planted") << c.what;
        ASSERT_EQ(AfxGetMessageLog().size(), said + 1) << c.what;
        EXPECT_EQ(AfxGetMessageLog().back().text, CString((journal + kRefused).c_str())) << c.what;
    }
}

// A journal of the form saves wrote before (paths, no record: it was written just before the renames)
// is still finished when its paths are those of its own folder.
TEST(FileReplacement, AJournalOfTheOlderFormIsFinishedInItsOwnFolder) {
    TempDir dir;
    WriteFileBytes(dir("b.hdr"), "old header");
    WriteFileBytes(dir("b.bil"), "new grid");  // renamed before the kill
    WriteFileBytes(dir("~b.hdr.55.0.tmp"), "new header");
    const std::string journal = dir("~b.bil.55.1.tmp") + "\t" + dir("b.bil") + "\n" + dir("~b.hdr.55.0.tmp") + "\t" + dir("b.hdr") + "\n";
    WriteFileBytes(dir("~b.bil.commit"), journal);
    WriteFileBytes(dir("~b.hdr.commit"), journal);
    CFileReplacement::Recover(dir("b.hdr").c_str());
    EXPECT_EQ(ReadFileBytes(dir("b.hdr")), "new header");
    EXPECT_EQ(ReadFileBytes(dir("b.bil")), "new grid");
    EXPECT_EQ(Entries(dir.Path()), 2);
}

namespace {

// One save of three files in two folders.
const char* const kSet[] = {"m.map", "a.LYR", "sub/b.LYR"};

bool SaveSet(const std::string& top, const std::string& save) {
    CFileReplacement replacement;
    for (const char* file : kSet) {
        CString temp;
        if (!replacement.Add((top + "/" + file).c_str(), temp)) return false;
        WriteFileBytes(temp.str(), save + " " + file);
    }
    return replacement.Commit() != FALSE;
}

// The save the set reads as when its files are opened (Recover, then read) in order; "" when two files
// come from different saves.
std::string ReadSet(const std::string& top, const std::vector<int>& order) {
    std::string seen;
    for (int i : order) {
        const std::string path = top + "/" + kSet[i];
        CFileReplacement::Recover(path.c_str());
        const std::string bytes = ReadFileBytes(path);
        const std::string save = bytes.substr(0, bytes.find(' '));
        if (bytes != save + " " + kSet[i] || (!seen.empty() && save != seen)) return "";
        seen = save;
    }
    return seen;
}

}  // namespace

// A save of several files stopped after any step of its commit (the process ends there, as when it is
// killed) reads as one save, the previous one up to its commit record and the new one from it, in
// whatever order its files are opened, and again after. The folder copied elsewhere reads the same
// there, and reading the copy leaves the original as it was. The next save clears what was left.
TEST(FileReplacement, ACommitStoppedAfterAnyStepReadsAsOneSaveInAnyOrderAndInACopy) {
    std::vector<std::string> steps;
    {
        TempDir dir;
        std::filesystem::create_directories(dir("top/sub"));
        ASSERT_TRUE(SaveSet(dir("top"), "old"));
        bool saved = false;
        steps = testsupport::CommitSteps([&] { return SaveSet(dir("top"), "new"); }, &saved);
        ASSERT_TRUE(saved);
    }
    const size_t commit = std::find(steps.begin(), steps.end(), "record") - steps.begin();
    ASSERT_LT(commit, steps.size());
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
    for (size_t k = 0; k < steps.size(); ++k) {
        TempDir dir;
        const std::string top = dir("top");
        std::filesystem::create_directories(top + "/sub");
        ASSERT_TRUE(SaveSet(top, "old"));
        ASSERT_TRUE(testsupport::StopAfterStep(k, [&] { return SaveSet(top, "new"); })) << steps[k];
        const std::map<std::string, std::string> stopped = Snapshot(top);
        const std::string want = k >= commit ? "new" : "old";
        for (size_t o = 0; o < orders.size(); ++o) {
            const std::string copy = dir("copy" + std::to_string(o));
            std::filesystem::copy(top, copy, std::filesystem::copy_options::recursive);
            EXPECT_EQ(ReadSet(copy, orders[o]), want) << "stopped after " << k << ": " << steps[k] << ", order " << o;
            EXPECT_EQ(ReadSet(copy, orders[o]), want) << "stopped after " << k << ": " << steps[k] << ", order " << o;
        }
        EXPECT_EQ(Snapshot(top), stopped) << "reading a copy changed the original; stopped after " << steps[k];
        EXPECT_EQ(ReadSet(top, orders[1]), want) << "stopped after " << k << ": " << steps[k];
        ASSERT_TRUE(SaveSet(top, "next"));
        EXPECT_EQ(ReadSet(top, orders[0]), "next");
        EXPECT_EQ(Leftovers(top), 0) << "stopped after " << k << ": " << steps[k];
    }
}

// A file changed in place by a patch beside a file replaced whole, the commit stopped after each of its
// steps: a small patch travels inside the folder's journal, one over 1 MB in a file of its own. Recover
// (a reader of either file) gives both files of the previous save before the record and both of the new
// one from it, whatever of the patch was applied before the stop; the next save leaves nothing behind.
TEST(FileReplacement, APatchInItsJournalOrInAFileOfItsOwnIsAppliedAfterAStopAtAnyStep) {
    const size_t kLength = 3u << 19;
    const struct {
        const char* what;
        size_t range;  // bytes of each of the patch's two ranges
        int patchFiles;  // the patch's own temporaries while the commit is stopped
    } cases[] = {{"carried in the journal", 4096, 0}, {"in a file of its own", 700u << 10, 1}};
    for (const auto& c : cases) {
        const std::string before(kLength, 'o');
        std::string after = before;
        after.replace(0, c.range, c.range, 'a');
        after.replace(kLength - c.range, c.range, c.range, 'z');
        auto save = [&](const std::string& folder) {
            CFileReplacement replacement;
            CString head, patch;
            if (!replacement.Add((folder + "/a.hdr").c_str(), head) ||
                !replacement.AddPatch((folder + "/a.db").c_str(), patch))
                return false;
            WriteFileBytes(head.str(), "new header");
            CFile file;
            if (!file.Open(patch, CFile::modeWrite)) return false;
            CFilePatchWriter writer(&file, kLength);
            writer.AddRange(0, after.data(), static_cast<uint32_t>(c.range));
            writer.AddRange(kLength - c.range, after.data() + kLength - c.range, static_cast<uint32_t>(c.range));
            writer.Finish();
            file.Close();
            return replacement.Commit() != FALSE;
        };
        auto fresh = [&](TempDir& dir) {
            WriteFileBytes(dir("a.hdr"), "old header");
            WriteFileBytes(dir("a.db"), before);
        };
        std::vector<std::string> steps;
        {
            TempDir dir;
            fresh(dir);
            bool saved = false;
            steps = testsupport::CommitSteps([&] { return save(dir.Path()); }, &saved);
            ASSERT_TRUE(saved) << c.what;
            EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "new header") << c.what;
            EXPECT_TRUE(ReadFileBytes(dir("a.db")) == after) << c.what;
            EXPECT_EQ(Entries(dir.Path()), 2) << c.what;
        }
        const size_t commit = std::find(steps.begin(), steps.end(), "record") - steps.begin();
        ASSERT_LT(commit, steps.size()) << c.what;
        for (size_t k = 0; k < steps.size(); ++k) {
            for (const char* first : {"a.db", "a.hdr"}) {
                const std::string at = std::string(c.what) + ", stopped after " + std::to_string(k) + " (" + steps[k] +
                                       "), " + first + " read first";
                TempDir dir;
                fresh(dir);
                ASSERT_TRUE(testsupport::StopAfterStep(k, [&] { return save(dir.Path()); })) << at;
                if (steps[k] == "record synced") {
                    int patchFiles = 0;
                    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
                        const std::string name = e.path().filename().string();
                        patchFiles += name.rfind("~a.db.", 0) == 0 && e.path().extension() == ".tmp" ? 1 : 0;
                    }
                    EXPECT_EQ(patchFiles, c.patchFiles) << at;
                }
                CFileReplacement::Recover(dir(first).c_str());
                CFileReplacement::Recover(dir("a.hdr").c_str());
                CFileReplacement::Recover(dir("a.db").c_str());
                const bool committed = k >= commit;
                EXPECT_EQ(ReadFileBytes(dir("a.hdr")), committed ? "new header" : "old header") << at;
                EXPECT_TRUE(ReadFileBytes(dir("a.db")) == (committed ? after : before)) << at;
                // What is left (a record no journal names, a dead saver's journal text) goes at the next save.
                ASSERT_TRUE(save(dir.Path())) << at;
                EXPECT_TRUE(ReadFileBytes(dir("a.db")) == after) << at;
                EXPECT_EQ(Entries(dir.Path()), 2) << at;
            }
        }
    }
}

// A power cut keeps of a commit's new names those whose folder was synced, and any part of the others.
// The journals of every target are synced before the record is named, so a cut that keeps the record
// keeps every journal: a cut that kept the record and the database's journal without the header's would
// give a reader the previous header, then the new database. Each part a cut may keep (made from a commit
// stopped at its record, the names it lost deleted) reads as one save whichever file is read first,
// each read whole before the other is opened; the next save leaves nothing behind.
TEST(FileReplacement, WhatAPowerCutKeepsOfACommitsNamesReadsAsOneSaveInEitherOrder) {
    auto save = [](const std::string& folder, const char* text) {
        CFileReplacement replacement;
        CString head, patch;
        if (!replacement.Add((folder + "/a.hdr").c_str(), head) || !replacement.AddPatch((folder + "/a.db").c_str(), patch))
            return false;
        WriteFileBytes(head.str(), std::string("header ") + text);
        CFile file;
        if (!file.Open(patch, CFile::modeWrite)) return false;
        CFilePatchWriter writer(&file, 8192);
        writer.AddRange(4096, std::string(4096, text[0]).data(), 4096);
        writer.Finish();
        file.Close();
        return replacement.Commit() != FALSE;
    };
    const std::string oldDb(8192, 'o');
    const std::string newDb = std::string(4096, 'o') + std::string(4096, 'n');
    const std::vector<std::string> steps = [&] {
        TempDir dir;
        WriteFileBytes(dir("a.hdr"), "header o");
        WriteFileBytes(dir("a.db"), oldDb);
        return testsupport::CommitSteps([&] { return save(dir.Path(), "n"); });
    }();
    const auto step = [&](const char* name) { return std::find(steps.begin(), steps.end(), name) - steps.begin(); };
    const size_t record = step("record");
    ASSERT_LT(record, steps.size());
    ASSERT_LT(step("journals synced"), record) << "the journals' folder is synced before the record is named";
    // Bits of kept: the journal beside a.hdr, the journal beside a.db, the record; the record only with
    // both journals, as the order of the syncs allows.
    for (int kept : {0, 1, 2, 3, 7}) {
        for (const std::string first : {"a.db", "a.hdr"}) {
            const std::string other = first == "a.db" ? "a.hdr" : "a.db";
            const std::string at = "kept " + std::to_string(kept) + ", " + first + " read first";
            TempDir dir;
            WriteFileBytes(dir("a.hdr"), "header o");
            WriteFileBytes(dir("a.db"), oldDb);
            ASSERT_TRUE(testsupport::StopAfterStep(record, [&] { return save(dir.Path(), "n"); })) << at;
            for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
                const std::string name = e.path().filename().string();
                const bool isRecord = name.size() > 10 && name.compare(name.size() - 10, 10, ".committed") == 0;
                if ((name == "~a.hdr.commit" && !(kept & 1)) || (name == "~a.db.commit" && !(kept & 2)) ||
                    (isRecord && !(kept & 4)))
                    std::filesystem::remove(e.path());
            }
            CFileReplacement::Recover(dir(first).c_str());
            std::map<std::string, std::string> read;
            read[first] = ReadFileBytes(dir(first));
            CFileReplacement::Recover(dir(other).c_str());
            read[other] = ReadFileBytes(dir(other));
            const bool committed = kept == 7;
            EXPECT_EQ(read["a.hdr"], committed ? "header n" : "header o") << at;
            EXPECT_TRUE(read["a.db"] == (committed ? newDb : oldDb)) << at;
            ASSERT_TRUE(save(dir.Path(), "x")) << at;
            EXPECT_EQ(ReadFileBytes(dir("a.hdr")), "header x") << at;
            EXPECT_EQ(Entries(dir.Path()), 2) << at;
        }
    }
}

// Two machines saving into one shared folder. Another machine's temporaries are left to it (its
// processes cannot be seen from here), as are temporaries named before names carried their machine
// unless they are old; and a save whose temporary another program removed says so, naming the
// temporary, not the target that is still there.
TEST(FileReplacement, TemporariesOfAnotherMachineAreLeftAndARemovedOneIsSaid) {
    TempDir dir;
    const std::string target = dir("m.map");
    WriteFileBytes(target, "old");
    const std::string tag = MachineTag(dir.Path());
    ASSERT_EQ(tag.size(), 8u);
    const std::string other = tag == "00000000" ? "00000001" : "00000000";
    const std::string gone = std::to_string(DeadPid()), live = std::to_string(::getppid());
    struct Case {
        std::string name;
        int hours;
        bool removed;
    };
    const Case cases[] = {
        {"~m.map." + gone + ".1." + tag + ".tmp", 0, true},     // this machine's, its process ended
        {"~m.map." + live + ".2." + tag + ".tmp", 30, false},   // this machine's, still running
        {"~m.map." + gone + ".3." + other + ".tmp", 2, false},  // another machine's: its pid says nothing here
        {"~m.map." + gone + ".4." + other + ".tmp", 30, true},  // ... unless a day old
        {"~m.map." + gone + ".5.tmp", 0, false},                // no machine: young, may be another's
        {"~m.map." + gone + ".6.tmp", 2, true},                 // no machine, old, no such process here
        {"~m.map." + live + ".7.tmp", 2, false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir(c.name), "half");
        SetAge(dir(c.name), c.hours);
    }
    {
        CFileReplacement save;
        CString temp;
        ASSERT_TRUE(save.Add(target.c_str(), temp));
    }
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir(c.name)), !c.removed) << c.name;

    // A save of one file and one of two, each losing a temporary before its commit.
    for (int files = 1; files <= 2; ++files) {
        CFileReplacement save;
        CString temp, layer;
        ASSERT_TRUE(save.Add(target.c_str(), temp));
        WriteFileBytes(temp.str(), "new");
        if (files == 2) {
            ASSERT_TRUE(save.Add(dir("m.LYR").c_str(), layer));
            WriteFileBytes(layer.str(), "new layer");
        }
        std::filesystem::remove(temp.str());
        CFileException e;
        EXPECT_FALSE(save.Commit(&e));
        EXPECT_EQ(e.m_strFileName, temp);
        EXPECT_EQ(CFileReplacement::FailureText(target.c_str(), e), temp + ": 临时文件已被其他程序删除。");
        EXPECT_EQ(ReadFileBytes(target), "old");
        EXPECT_FALSE(std::filesystem::exists(dir("m.LYR")));
    }
}

// A save onto this process's own temporary file reads no folder for leftovers, but is a save as Add's:
// the journal a dead saver left beside it is carried out first, and the commit replaces the file.
TEST(FileReplacement, ASaveOntoThisProcesssOwnTemporaryIsASaveAsAddsIs) {
    TempDir dir;
    std::string own;
    const int fd = win32::CreateTempBeside(dir("attr"), own);
    ASSERT_GE(fd, 0);
    ::close(fd);
    WriteFileBytes(own, "old");
    const std::string name = afx::PathFileName(own.c_str()).str();
    const std::string tag = MachineTag(dir.Path()), gone = std::to_string(DeadPid());
    const std::string left = "~" + name + "." + gone + ".0." + tag + ".tmp";
    WriteFileBytes(dir(left), "half");
    WriteFileBytes(dir("~" + name + ".commit"),
                   "record\t~" + name + ".00000000000000ff.committed\nsaver\t" + tag + "\t" + gone + "\n" + left + "\t" + name + "\n");
    CFileReplacement save;
    CString temp;
    ASSERT_TRUE(save.AddOwnTemporary(own.c_str(), temp));
    EXPECT_FALSE(std::filesystem::exists(dir("~" + name + ".commit")));
    EXPECT_FALSE(std::filesystem::exists(dir(left)));
    WriteFileBytes(temp.str(), "new");
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(ReadFileBytes(own), "new");
    EXPECT_EQ(Leftovers(dir.Path()), 0);
}

// A journal whose record does not exist belongs to a save that never committed: the previous files
// stand. Its journal and temporaries are deleted only when its saver is a process of this machine that
// has ended; a live saver, or one of another machine, may still commit.
TEST(FileReplacement, AnUncommittedJournalIsLeftToItsSaverUnlessItDied) {
    TempDir probe;
    const std::string tag = MachineTag(probe.Path());
    const std::string other = tag == "00000000" ? "00000001" : "00000000";
    const std::string gone = std::to_string(DeadPid()), live = std::to_string(::getppid());
    struct Case {
        const char* what;
        std::string machine, pid;
        bool cleared;
    };
    const Case cases[] = {
        {"this machine, ended", tag, gone, true},
        {"this machine, running", tag, live, false},
        {"another machine", other, gone, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir("m.map"), "old");
        const std::string temp = "~m.map." + c.pid + ".0." + c.machine + ".tmp";
        WriteFileBytes(dir(temp), "new");
        WriteFileBytes(dir("~m.map.commit"), "record\t~m.map.00000000000000ff.committed\nsaver\t" + c.machine + "\t" + c.pid +
                                                  "\n" + temp + "\tm.map\n");
        const size_t said = AfxGetMessageLog().size();
        CFileReplacement::Recover(dir("m.map").c_str());
        EXPECT_EQ(ReadFileBytes(dir("m.map")), "old") << c.what;
        EXPECT_EQ(std::filesystem::exists(dir(temp)), !c.cleared) << c.what;
        EXPECT_EQ(std::filesystem::exists(dir("~m.map.commit")), !c.cleared) << c.what;
        EXPECT_EQ(AfxGetMessageLog().size(), said) << c.what;
    }
}

// The temporary is made by Add, exclusively: a name that holds anything (a link to the user's file, a
// hard link to it, a link to a file not there yet, someone's file, a folder) is passed over, never
// written through, and the save goes on under the next free name.
TEST(FileReplacement, AddMakesItsTemporaryAndPassesOverEveryNameAlreadyTaken) {
    TempDir dir;
    testsupport::PlantedLinks links;
    WriteFileBytes(dir("map.wmp"), "previous");
    CString probe;
    {
        CFileReplacement first;
        ASSERT_TRUE(first.Add(dir("probe").c_str(), probe));
    }
    auto next = [&](int k) { return testsupport::PlantedLinks::NextTemporaryName(probe.str(), "probe", "map.wmp", k); };
    ASSERT_NE(next(1), "") << probe.str();
    for (int k = 1; k <= 3; ++k) links.PlantAt(next(k));
    ASSERT_EQ(links.Planted(), 3u);
    WriteFileBytes(next(4), "someone else's");
    std::filesystem::create_directory(next(5));
    const mode_t mask = ::umask(027);
    {
        CFileReplacement save;
        CString temp;
        ASSERT_TRUE(save.Add(dir("map.wmp").c_str(), temp));
        EXPECT_EQ(temp.str(), next(6));
        // An empty regular file of the save's own, made with the usual permissions.
        struct stat st;
        ASSERT_EQ(::lstat(temp.str().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        WriteFileBytes(temp.str(), "new");
        ASSERT_TRUE(save.Commit());
    }
    ::umask(mask);
    EXPECT_EQ(ReadFileBytes(dir("map.wmp")), "new");
    EXPECT_EQ(ReadFileBytes(next(4)), "someone else's");
    EXPECT_TRUE(links.NothingWrittenThrough());
    EXPECT_TRUE(links.SavedFilesAreTheirOwn(dir.Path()));
}

// The settings file too: links at its temporaries' names and at its own name are not written through;
// the settings land in a file of their own.
TEST(FileReplacement, TheSettingsFileIsNeverWrittenThroughALink) {
    TempDir dir;
    testsupport::PlantedLinks links;
    CString probe;
    {
        CFileReplacement first;
        ASSERT_TRUE(first.Add(dir("probe").c_str(), probe));
    }
    ASSERT_NO_FATAL_FAILURE(links.PlantAtNextTemporaries(probe.str(), "probe", {"app.ini"}, 40));
    ASSERT_EQ(::symlink(links.OwnFile().c_str(), dir("app.ini").c_str()), 0);
    CWinApp app("settings");
    app.m_strProfileFile = dir("app.ini").c_str();
    ASSERT_TRUE(app.WriteProfileString("View", "Scale", "1000"));
    EXPECT_EQ(ReadFileBytes(dir("app.ini")), "[View]\r\nScale=1000\r\n");
    EXPECT_TRUE(links.NothingWrittenThrough());
    EXPECT_TRUE(links.SavedFilesAreTheirOwn(dir.Path()));
}

// A process forked after its parent has drawn tokens (a host's worker, a test's stopped save) draws
// others: two savers of one folder must never name their commit records alike, or the second save fails
// on a name the first left taken.
TEST(FileReplacement, AForkedProcessDrawsOtherTokensThanItsParent) {
    const CString before = CFileReplacement::NewToken();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const CString token = CFileReplacement::NewToken();
        const bool written = ::write(fds[1], token.str().data(), token.str().size()) == static_cast<ssize_t>(token.str().size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    char text[32] = {};
    const ssize_t n = ::read(fds[0], text, sizeof text - 1);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(n, 16);
    const CString mine = CFileReplacement::NewToken();
    EXPECT_NE(std::string(text), mine.str());
    EXPECT_NE(std::string(text), before.str());
}

// Where the lock file cannot serve (a folder planted at its name), a saver holds the folder by its saving
// file, and takes one over only from a save that is over: a process of this machine that has ended (or
// whose id a later process has, or whose start the file does not give), one that says it holds the
// file's flock while nobody does, another machine's after a day. A live one's, or another machine's of
// today, keeps the save out, said with the folder and the saver it names; anything but a plain file at
// its name refuses the save, naming the folder. The saving file goes with the save.
TEST(FileReplacement, ASavingFileIsTakenOverOnlyFromASaveThatIsOver) {
    std::string machine;
    {
        TempDir probe;
        CFileReplacement save;
        CString temp;
        ASSERT_TRUE(save.Add(probe("a").c_str(), temp));
        const std::string name = afx::PathFileName(temp).str();  // "~a.<pid>.<n>.<machine>.tmp"
        machine = name.substr(name.size() - 12, 8);
    }
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const pid_t live = ::fork();
    if (live == 0) {
        for (;;) ::pause();
    }
    auto startOf = [](pid_t pid) {
        std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
        size_t at = stat.rfind(')');
        for (int field = 2; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
        return at == std::string::npos ? std::string("0") : stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
    };
    const std::string liveStart = startOf(live);
    std::string liveName = ReadFileBytes("/proc/" + std::to_string(live) + "/comm");
    if (!liveName.empty() && liveName.back() == '\n') liveName.pop_back();
    const std::string liveSaver = "进程 " + std::to_string(live) + " (" + liveName + "), 见 .corvane.saving";
    const std::string liveText = machine + "\t" + std::to_string(live) + "\t" + liveStart + "\n";
    struct Case {
        const char* what;
        std::string text;  // the saving file's, or "" for a folder at its name
        double age;        // seconds since its last change
        bool takenOver;
        std::string saver = "";     // who the refusal names as the saver, after the folder
        bool flockHeld = false;     // another open file holds the saving file's flock
    };
    const Case cases[] = {
        {"this machine's, its process gone", machine + "\t" + std::to_string(gone) + "\t1\n", 0, true},
        {"this machine's, its process alive", liveText, 0, false, liveSaver},
        {"this machine's, its id now another process's", machine + "\t" + std::to_string(live) + "\t1\n", 0, true},
        {"this machine's, no start, its id a live process's", machine + "\t" + std::to_string(live) + "\t0\n", 0, true},
        {"process 1, no start", machine + "\t1\t0\n", 0, true},
        {"flocked, the flock held", liveText + "flock\n", 0, false, liveSaver, true},
        {"flocked, the flock let go, its process alive", liveText + "flock\n", 0, true},
        {"another machine's, of today", "0badf00d\t" + std::to_string(live) + "\t1\n", 3600, false,
         "另一台计算机(0badf00d)的进程 " + std::to_string(live) + ", 见 .corvane.saving"},
        {"another machine's, two days old", "0badf00d\t" + std::to_string(live) + "\t1\n", 2 * 86400, true},
        {"cut short, of today", "", 60, false},
        {"a folder", "", 0, false},
    };
    const int saveWait = CFolderLock::GetWait(CFolderLock::kSave);
    CFolderLock::SetWait(CFolderLock::kSave, 200);
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(::mkdir(dir(CFolderLock::FileName()).c_str(), 0755), 0);
        const std::string saving = dir(CFolderLock::SavingName());
        const bool folder = std::string(c.what) == "a folder";
        if (folder) {
            ASSERT_EQ(::mkdir(saving.c_str(), 0755), 0);
        } else {
            WriteFileBytes(saving, c.text);
            const struct timespec times[2] = {{std::time(nullptr) - static_cast<time_t>(c.age), 0},
                                              {std::time(nullptr) - static_cast<time_t>(c.age), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, saving.c_str(), times, 0), 0);
        }
        const int flocked = c.flockHeld ? ::open(saving.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.flockHeld) {
            ASSERT_EQ(::flock(flocked, LOCK_EX | LOCK_NB), 0) << c.what;
        }
        WriteFileBytes(dir("a.bil"), "old");
        CFileReplacement save;
        CString temp;
        CFileException e;
        const BOOL added = save.Add(dir("a.bil").c_str(), temp, &e);
        if (flocked >= 0) ::close(flocked);
        EXPECT_EQ(added, c.takenOver ? TRUE : FALSE) << c.what;
        if (added) {
            EXPECT_NE(ReadFileBytes(saving), c.text) << c.what << ": not held by this save";
            WriteFileBytes(temp.str(), "new");
            EXPECT_TRUE(save.Commit()) << c.what;
            EXPECT_EQ(ReadFileBytes(dir("a.bil")), "new") << c.what;
            EXPECT_FALSE(std::filesystem::exists(saving)) << c.what << ": left behind";
            continue;
        }
        EXPECT_EQ(ReadFileBytes(dir("a.bil")), "old") << c.what;
        const std::string said = CFileReplacement::FailureText(dir("a.bil").c_str(), e).str();
        if (folder) {
            EXPECT_EQ(e.m_cause, CFileException::accessDenied) << said;
            EXPECT_NE(said.find(dir.Path()), std::string::npos) << said;
            EXPECT_NE(said.find(CFolderLock::SavingName()), std::string::npos) << said;
            EXPECT_TRUE(std::filesystem::is_directory(saving));
        } else {
            EXPECT_EQ(e.m_cause, CFileException::sharingViolation) << c.what << ": " << said;
            EXPECT_NE(said.find("正被另一程序保存: " + std::filesystem::canonical(dir.Path()).string() + "/"),
                      std::string::npos)
                << c.what << ": " << said;
            if (!c.saver.empty()) {
                EXPECT_NE(said.find("保存者: " + c.saver), std::string::npos) << c.what << ": " << said;
            } else {
                EXPECT_EQ(said.find("保存者"), std::string::npos) << c.what << ": " << said;
            }
            EXPECT_EQ(ReadFileBytes(saving), c.text) << c.what << ": taken from its save";
        }
    }
    CFolderLock::SetWait(CFolderLock::kSave, saveWait);
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
}

// A commit that fails after its record (a target's place taken by a folder, so its rename fails) has
// happened: it says the cause and that the save stands, those told of it learn that it was published,
// the folder's save lock is let go, a reader is given the file the save left under its temporary name,
// and the next save of the folder goes on from it once Recover can finish it.
TEST(FileReplacement, ACommitThatFailsAfterItsRecordIsPublishedAndLeftForRecover) {
    TempDir dir;
    WriteFileBytes(dir("c.hdr"), "old header");
    std::filesystem::create_directory(dir("c.bil"));
    WriteFileBytes(dir("c.bil/x"), "");
    CString hdr, bil;
    int told = -1;
    {
        CFileReplacement save;
        ASSERT_TRUE(save.Add(dir("c.hdr").c_str(), hdr));
        ASSERT_TRUE(save.Add(dir("c.bil").c_str(), bil));
        WriteFileBytes(hdr.str(), "new header");
        WriteFileBytes(bil.str(), "new grid");
        save.WhenDone([&](bool published) { told = published ? 1 : 0; });
        CFileException e;
        EXPECT_FALSE(save.Commit(&e));
        EXPECT_EQ(told, 1);
        const std::string said = CFileReplacement::FailureText(dir("c.bil").c_str(), e).str();
        EXPECT_NE(said.find(dir("c.bil")), std::string::npos) << said;
        EXPECT_NE(said.find("保存已生效"), std::string::npos) << said;
        // The save is over: another saver of the folder is not kept waiting.
        CFolderLock other;
        const pid_t child = ::fork();
        if (child == 0) ::_exit(other.Acquire(dir("c.hdr").c_str(), CFolderLock::kSave, 0) ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save lock is still held";
    }
    EXPECT_EQ(told, 1) << "told again when the save was dropped";
    EXPECT_EQ(ReadFileBytes(dir("c.hdr")), "new header");
    // The file the grid will be, until Recover can rename it.
    EXPECT_EQ(CFileReplacement::PathToRead(dir("c.bil").c_str()), bil);

    std::filesystem::remove_all(dir("c.bil"));
    CFileReplacement next;
    CString temp;
    ASSERT_TRUE(next.Add(dir("c.bil").c_str(), temp));
    EXPECT_EQ(ReadFileBytes(dir("c.bil")), "new grid");
    WriteFileBytes(temp.str(), "next grid");
    ASSERT_TRUE(next.Commit());
    EXPECT_EQ(ReadFileBytes(dir("c.bil")), "next grid");
    EXPECT_EQ(Leftovers(dir.Path()), 0);
}

namespace {

const char kNotFinished[] = ": 提交日志的保存已提交但无法完成, 文件保持原样";

// A save of a header replaced whole and a database of length bytes patched at its two ends, range bytes
// each (a patch of up to 1 MB travels in the folder's journal, a bigger one in a file of its own).
bool SaveHeaderAndPatch(const std::string& folder, size_t length, size_t range) {
    CFileReplacement replacement;
    CString head, patch;
    if (!replacement.Add((folder + "/a.hdr").c_str(), head) || !replacement.AddPatch((folder + "/a.db").c_str(), patch))
        return false;
    WriteFileBytes(head.str(), "new header");
    CFile file;
    if (!file.Open(patch, CFile::modeWrite)) return false;
    CFilePatchWriter writer(&file, length);
    const std::string bytes(range, 'n');
    writer.AddRange(0, bytes.data(), static_cast<uint32_t>(range));
    writer.AddRange(length - range, bytes.data(), static_cast<uint32_t>(range));
    writer.Finish();
    file.Close();
    return replacement.Commit() != FALSE;
}

// Cuts the file at path by bytes at its end.
void CutShort(const std::string& path, size_t bytes) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
}

// Calls damage once for each journal file of the save of a.hdr and a.db: one file under both names where
// the file system has hard links, two files where it has none.
void DamageJournals(TempDir& dir, const std::function<void(const std::string&)>& damage) {
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const char* name : {"~a.hdr.commit", "~a.db.commit"}) {
        struct stat st;
        ASSERT_EQ(::stat(dir(name).c_str(), &st), 0) << name;
        if (std::find(seen.begin(), seen.end(), std::make_pair(st.st_dev, st.st_ino)) != seen.end()) continue;
        seen.emplace_back(st.st_dev, st.st_ino);
        damage(dir(name));
    }
}

}  // namespace

// A committed save that Recover cannot roll forward (its patch damaged or cut short, a rename that
// fails) stays as it is: a damaged patch is not applied, the journal and the record stay, and it is said
// once per journal, naming the journal, however often its files are read.
TEST(FileReplacement, ACommittedSaveThatCannotBeFinishedIsLeftAndSaidOncePerJournal) {
    const size_t kLength = 3u << 19;
    const struct {
        const char* what;
        size_t range;
        bool patched;  // whether the database takes its patch all the same
        std::function<void(TempDir&)> damage;
    } cases[] = {
        {"a carried patch whose checksum differs", 4096, false,
         [](TempDir& dir) {
             // A journal ends with the checksum of the patch it carries.
             DamageJournals(dir, [](const std::string& journal) {
                 std::FILE* f = std::fopen(journal.c_str(), "r+b");
                 ASSERT_NE(f, nullptr);
                 std::fseek(f, -1, SEEK_END);
                 const int last = std::fgetc(f);
                 std::fseek(f, -1, SEEK_END);
                 std::fputc(last ^ 0x5a, f);
                 std::fclose(f);
             });
         }},
        {"a carried patch cut short", 4096, false,
         [](TempDir& dir) { DamageJournals(dir, [](const std::string& journal) { CutShort(journal, 8); }); }},
        {"a patch in a file of its own cut short", 700u << 10, false,
         [](TempDir& dir) {
             int cut = 0;
             for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
                 const std::string name = e.path().filename().string();
                 if (name.rfind("~a.db.", 0) == 0 && e.path().extension() == ".tmp") {
                     CutShort(e.path().string(), 1000);
                     ++cut;
                 }
             }
             ASSERT_EQ(cut, 1);
         }},
        {"a rename that fails", 4096, true,
         [](TempDir& dir) {
             std::filesystem::remove(dir("a.hdr"));
             std::filesystem::create_directory(dir("a.hdr"));
             WriteFileBytes(dir("a.hdr/x"), "");
         }},
    };
    const std::string before(kLength, 'o');
    auto fresh = [&](TempDir& dir) {
        WriteFileBytes(dir("a.hdr"), "old header");
        WriteFileBytes(dir("a.db"), before);
    };
    for (const auto& c : cases) {
        size_t synced = 0;
        {
            TempDir dir;
            fresh(dir);
            bool saved = false;
            const std::vector<std::string> steps =
                testsupport::CommitSteps([&] { return SaveHeaderAndPatch(dir.Path(), kLength, c.range); }, &saved);
            ASSERT_TRUE(saved) << c.what;
            synced = std::find(steps.begin(), steps.end(), "record synced") - steps.begin();
            ASSERT_LT(synced, steps.size()) << c.what;
        }
        TempDir dir;
        fresh(dir);
        ASSERT_TRUE(testsupport::StopAfterStep(synced, [&] { return SaveHeaderAndPatch(dir.Path(), kLength, c.range); }))
            << c.what;
        ASSERT_NO_FATAL_FAILURE(c.damage(dir)) << c.what;
        std::string record;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().extension() == ".committed") record = e.path().string();
        ASSERT_NE(record, "") << c.what;

        const size_t said = AfxGetMessageLog().size();
        for (int again = 0; again < 3; ++again) CFileReplacement::Recover(dir("a.hdr").c_str());
        EXPECT_EQ(ReadFileBytes(dir("a.db")) != before, c.patched) << c.what;
        EXPECT_TRUE(std::filesystem::exists(dir("~a.hdr.commit"))) << c.what;
        EXPECT_TRUE(std::filesystem::exists(record)) << c.what;
        ASSERT_EQ(AfxGetMessageLog().size(), said + 1) << c.what;
        EXPECT_EQ(AfxGetMessageLog().back().text, CString((dir("~a.hdr.commit") + kNotFinished).c_str())) << c.what;
        // The other journal of the save is said as well, once.
        CFileReplacement::Recover(dir("a.db").c_str());
        CFileReplacement::Recover(dir("a.db").c_str());
        ASSERT_EQ(AfxGetMessageLog().size(), said + 2) << c.what;
        EXPECT_EQ(AfxGetMessageLog().back().text, CString((dir("~a.db.commit") + kNotFinished).c_str())) << c.what;
    }
}
