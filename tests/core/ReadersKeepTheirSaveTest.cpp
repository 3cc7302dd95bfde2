// Readers of a layer that another program saves, as they meet it: a viewer keeping the layer open reads
// the save it loaded, record by record, however often the other program saves; a load while a saver is
// stopped after its commit record or in the middle of its patch gives that save whole, without waiting
// on the saver; a hard-linked backup of the folder keeps its save.
#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "core/LayerSaveSupport.h"
#include "support/Slept.h"
#include "support/TempDir.h"

#include <afx/FileReplacement.h>
#include <afx/FolderLock.h>
#include <afx/WinApp.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using savetest::Load;
using savetest::MessagesSince;
using savetest::RecordsSay;
using savetest::SetAll;

const int kRoads = 8;

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether a file keeps its device and inode when renamed in folder.
bool RenameKeepsIdentity(const std::string& folder) {
    // A file system through FUSE may keep a renamed file's number while the kernel caches it and give it
    // another later: a probe renaming a file just made cannot tell, so none is taken to keep it.
    struct statfs fs;
    if (::statfs(folder.c_str(), &fs) == 0 && fs.f_type == 0x65735546) return false;
    const std::string a = folder + "/rename-probe-a", b = folder + "/rename-probe-b";
    testsupport::WriteFileBytes(a, "x");
    const ino_t before = InodeOf(a);
    const bool kept = ::rename(a.c_str(), b.c_str()) == 0 && InodeOf(b) == before;
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    return kept;
}

bool ReadByte(int fd) {
    char c;
    return ::read(fd, &c, 1) == 1;
}
bool WriteByte(int fd) {
    const char c = 'x';
    return ::write(fd, &c, 1) == 1;
}

struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The child's exit code; -1 when it did not exit by itself.
    int Wait() {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, 0);
        pid = -1;
        return got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

// A viewer keeps the layer it loaded open and reads every record after each of the other program's
// saves: always the save it loaded, never a record of a later one; a load after the saves gives the last.
TEST(ReadersKeepTheirSave, AViewerReadsTheSaveItLoadedWhileAnotherProgramSavesAgainAndAgain) {
    savetest::SavedRoads saved("corvane-viewer", kRoads);
    CGeoMap viewerMap;
    std::unique_ptr<CGeoVectorLayer> viewer(Load(viewerMap, saved.lyr));
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(RecordsSay(viewer.get()), "旧");
    const int kSaves = 6;
    int savedOne[2], readIt[2];
    ASSERT_EQ(::pipe(savedOne), 0);
    ASSERT_EQ(::pipe(readIt), 0);
    Child saver;
    saver.pid = ::fork();
    ASSERT_GE(saver.pid, 0);
    if (saver.pid == 0) {
        CGeoMap map;
        CGeoVectorLayer* layer = Load(map, saved.lyr);
        if (!layer) ::_exit(10);
        for (int i = 1; i <= kSaves; ++i) {
            const std::string text = "第" + std::to_string(i) + "次";
            if (SetAll(layer, text.c_str()) != kRoads) ::_exit(11);
            if (map.SaveLayer(layer, saved.lyr.c_str()) != 1) ::_exit(12);
            if (!WriteByte(savedOne[1]) || !ReadByte(readIt[0])) ::_exit(13);
        }
        ::_exit(0);
    }
    const size_t before = AfxGetMessageLog().size();
    for (int i = 1; i <= kSaves; ++i) {
        ASSERT_TRUE(ReadByte(savedOne[0])) << "save " << i;
        EXPECT_EQ(RecordsSay(viewer.get()), "旧") << "after the other program's save " << i;
        ASSERT_TRUE(WriteByte(readIt[1]));
    }
    EXPECT_EQ(saver.Wait(), 0) << "10-11: the saver could not load or edit, 12: a save failed";
    EXPECT_EQ(RecordsSay(viewer.get()), "旧");
    EXPECT_EQ(MessagesSince(before), "");
    for (int fd : {savedOne[0], savedOne[1], readIt[0], readIt[1]}) ::close(fd);

    CGeoMap fresh;
    std::unique_ptr<CGeoVectorLayer> again(Load(fresh, saved.lyr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RecordsSay(again.get()), "第6次");
    // The viewer, now behind, cannot save over the newer save: refused and said, its edits kept.
    ASSERT_EQ(SetAll(viewer.get(), "旧的修改"), kRoads);
    int result = 1;
    try {
        result = viewerMap.SaveLayer(viewer.get(), saved.lyr.c_str());
    } catch (CFileException&) {
        result = 0;
    }
    EXPECT_EQ(result, 0);
    EXPECT_NE(MessagesSince(before).find("已被另一程序保存"), std::string::npos) << MessagesSince(before);
    EXPECT_EQ(RecordsSay(viewer.get()), "旧的修改");
}

namespace {

const char* g_stopAt = nullptr;

void StopAtStep(const char* step) {
    if (g_stopAt && std::strcmp(step, g_stopAt) == 0) ::raise(SIGSTOP);
}

}  // namespace

// A saver stopped (a debugger, a suspended laptop) after its commit record, or halfway through writing
// its patch into the database: a load neither waits on it past one short wait nor reads the previous
// records beside the new layer file. It reads the committed save whole, keeps reading it after the
// saver goes on and finishes, and saves its own edit over it.
TEST(ReadersKeepTheirSave, ALoadBesideAStoppedSaverReadsItsCommittedSaveWithoutWaitingOnIt) {
    const int readWait = CFolderLock::GetWait(CFolderLock::kRead);
    CFolderLock::SetWait(CFolderLock::kRead, 200);
    for (const char* step : {"record synced", "patching"}) {
        savetest::SavedRoads saved("corvane-stopped", kRoads);
        Child saver;
        saver.pid = ::fork();
        ASSERT_GE(saver.pid, 0);
        if (saver.pid == 0) {
            CGeoMap map;
            CGeoVectorLayer* layer = Load(map, saved.lyr);
            if (!layer || SetAll(layer, "新") != kRoads) ::_exit(10);
            g_stopAt = step;
            CFileReplacement::SetStepHook(StopAtStep);
            ::_exit(map.SaveLayer(layer, saved.lyr.c_str()) == 1 ? 0 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(saver.pid, &status, WUNTRACED), saver.pid) << step;
        ASSERT_TRUE(WIFSTOPPED(status)) << step << ": the saver ended before " << step;

        const testsupport::Slept slept;
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> reader(Load(map, saved.lyr));
        const auto asleep = slept.Since();
        ASSERT_NE(reader, nullptr) << step;
        EXPECT_EQ(RecordsSay(reader.get()), "新") << step;
        // One short wait for the saver's lock, never a wait for the saver itself (it is stopped for good
        // until told). The time the load slept is what is bounded: a loaded machine stretches its work,
        // not its waits.
        EXPECT_LT(asleep, std::chrono::seconds(30)) << step;

        ::kill(saver.pid, SIGCONT);
        EXPECT_EQ(saver.Wait(), 0) << step;
        EXPECT_EQ(RecordsSay(reader.get()), "新") << step << ", after the saver finished";
        {
            CGeoMap fresh;
            std::unique_ptr<CGeoVectorLayer> again(Load(fresh, saved.lyr));
            ASSERT_NE(again, nullptr) << step;
            EXPECT_EQ(RecordsSay(again.get()), "新") << step;
        }
        // The reader read that save: its own edit saves over it, without a word. Where a file's identity
        // does not survive its rename (vfat through FUSE numbers files by name), the layer file the
        // reader read under its temporary name is another file to it once renamed: its save is refused
        // as another program's, rightly cautious, and that part is not asked there.
        if (!RenameKeepsIdentity(saved.dir.Path())) continue;
        const size_t before = AfxGetMessageLog().size();
        ASSERT_EQ(SetAll(reader.get(), "再"), kRoads) << step;
        EXPECT_EQ(map.SaveLayer(reader.get(), saved.lyr.c_str()), 1) << step;
        EXPECT_EQ(MessagesSince(before), "") << step;
        EXPECT_EQ(RecordsSay(reader.get()), "再") << step << ", read back after its save";
        CGeoMap fresh;
        std::unique_ptr<CGeoVectorLayer> again(Load(fresh, saved.lyr));
        ASSERT_NE(again, nullptr) << step;
        EXPECT_EQ(RecordsSay(again.get()), "再") << step;
    }
    CFolderLock::SetWait(CFolderLock::kRead, readWait);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// A reader costs what it reads. Loaded beside a saver stopped in the middle of patching its database in
// place, it holds that save's patch (several MB here) to lay over the file; once the saver goes on and
// finishes, the reader's next read finds the file holding the patch and lets its copy go, reading on
// the same records.
TEST(ReadersKeepTheirSave, AReaderBesideAStoppedSaveHoldsItsPatchOnlyWhileTheSaveIsUnfinished) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the sanitizer runtime to count the heap";
#else
    // Every record rewritten longer: the patch is most of a database of some MB, a file of its own
    // rather than carried in the journal.
    const int kMany = 40000;
    const std::string text = "0123456789abcdef";
    savetest::SavedRoads saved("corvane-patch-cost", kMany);
    Child saver;
    saver.pid = ::fork();
    ASSERT_GE(saver.pid, 0);
    if (saver.pid == 0) {
        CGeoMap map;
        CGeoVectorLayer* layer = Load(map, saved.lyr);
        if (!layer || SetAll(layer, text.c_str()) != kMany) ::_exit(10);
        g_stopAt = "patching";
        CFileReplacement::SetStepHook(StopAtStep);
        ::_exit(map.SaveLayer(layer, saved.lyr.c_str()) == 1 ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver.pid, &status, WUNTRACED), saver.pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the saver ended before patching in place: " << WEXITSTATUS(status);
    const size_t start = __sanitizer_get_current_allocated_bytes();
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> reader(Load(map, saved.lyr));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(RecordsSay(reader.get()), text);
    const size_t beside = __sanitizer_get_current_allocated_bytes();
    ::kill(saver.pid, SIGCONT);
    ASSERT_EQ(saver.Wait(), 0);
    EXPECT_EQ(RecordsSay(reader.get()), text) << "after the saver finished";
    const size_t after = __sanitizer_get_current_allocated_bytes();
    struct stat st {};
    ASSERT_EQ(::stat(saved.mdb.c_str(), &st), 0);
    const size_t patch = static_cast<size_t>(st.st_size) / 2;  // at the least
    ASSERT_GT(beside, start + patch / 2) << "the reader held no patch: nothing to let go";
    EXPECT_LT(after + patch / 2, beside) << "the reader still holds the finished save's patch";
#endif
}

// A folder backed up with hard links (`cp -al`, as snapshot tools do): saving the layer leaves the
// backup's database and layer file as they were, and the backup loads as the save it was made of.
TEST(ReadersKeepTheirSave, AHardLinkedBackupKeepsItsSave) {
    savetest::SavedRoads saved("corvane-linked", kRoads);
    testsupport::TempDir backup("corvane-backup");
    ASSERT_EQ(::link(saved.lyr.c_str(), backup("roads.LYR").c_str()), 0);
    ASSERT_EQ(::link(saved.mdb.c_str(), backup("roads.mdb").c_str()), 0);
    const std::string mdbBefore = testsupport::ReadFileBytes(saved.mdb);
    {
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, saved.lyr));
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(SetAll(layer.get(), "新"), kRoads);
        ASSERT_EQ(map.SaveLayer(layer.get(), saved.lyr.c_str()), 1);
    }
    EXPECT_TRUE(testsupport::ReadFileBytes(backup("roads.mdb")) == mdbBefore);
    EXPECT_NE(InodeOf(saved.mdb), InodeOf(backup("roads.mdb")));
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> fromBackup(Load(map, backup("roads.LYR")));
    ASSERT_NE(fromBackup, nullptr);
    EXPECT_EQ(RecordsSay(fromBackup.get()), "旧");
    std::unique_ptr<CGeoVectorLayer> saved2(Load(map, saved.lyr));
    ASSERT_NE(saved2, nullptr);
    EXPECT_EQ(RecordsSay(saved2.get()), "新");
}
