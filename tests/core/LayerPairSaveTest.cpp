// A layer file and its attribute database as a pair on disk: a save whose records cannot be written
// fails, says why and leaves the previous pair; closing the layer after it lets no edit through to the
// files; another program holding or deleting the database does not stop a save.
#include "core/GeoGClass.h"
#include "core/GeoMap.h"
#include "core/GeoTheme.h"
#include "core/GeoVectorLayer.h"
#include "core/LayerFileMark.h"
#include "core/LayerSaveSupport.h"
#include "support/FileSizeLimit.h"
#include "support/RoadsWithRecords.h"
#include "support/TempDir.h"
#include "vector/GeoPLine.h"

#include <afx/Document.h>
#include <afx/FolderLock.h>
#include <afx/WinApp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using savetest::Load;
using savetest::MessagesSince;
using savetest::RecordsSay;
using savetest::SetAll;
using testsupport::TempDir;

const int kLines = 60;

// A layer of kLines roads in class 1, each with the record NAME = text, in a map of its own.
CGeoVectorLayer* MakeRoads(CGeoMap& map, const char* text) {
    return testsupport::MakeRoadsWithRecords(map, kLines, text);
}

// The layer file at lyr loads with the records of the previous save ("旧") and without a word.
void ExpectThePreviousPairUnsaid(const std::string& lyr) {
    const size_t before = AfxGetMessageLog().size();
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> again(Load(map, lyr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RecordsSay(again.get()), "旧");
    EXPECT_EQ(MessagesSince(before), "");
}

// A pair saved once with every record "旧", in a folder of its own.
struct SavedPair : savetest::SavedRoads {
    SavedPair() : savetest::SavedRoads("corvane-pair", kLines) {}
};

}  // namespace

// The database deleted since the load does not stop a save: the pair is written anew (whole, from what
// the layer holds), and the next load gives it without a word.
TEST(LayerPairSave, ADatabaseDeletedSinceTheLoadIsWrittenWholeAgain) {
    SavedPair pair;
    {
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(SetAll(layer.get(), "新"), kLines);
        std::remove(pair.mdb.c_str());
        const size_t before = AfxGetMessageLog().size();
        EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
        EXPECT_EQ(MessagesSince(before), "");
    }
    const size_t before = AfxGetMessageLog().size();
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> again(Load(map, pair.lyr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RecordsSay(again.get()), "新");
    EXPECT_EQ(MessagesSince(before), "");
}

// Another program that keeps a read transaction open on the database (a database browser) neither stops
// the save nor waits for it: the save publishes a new database beside the file the reader has open, the
// reader goes on reading the save it began with, whole, and every load after the save reads the new one.
TEST(LayerPairSave, AReaderKeepingTheDatabaseKeepsItsSaveWhileTheSaveGoesThrough) {
    SavedPair pair;
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(SetAll(layer.get(), "新"), kLines);
    int ready[2], saved[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(saved), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(pair.mdb.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(1);
        char c = 'r';
        if (write(ready[1], &c, 1) != 1 || read(saved[0], &c, 1) != 1) _exit(2);
        // Still inside the transaction it began before the save: every record of that save.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, u8"SELECT count(*), sum(NAME = '旧') FROM GC_1", -1, &st, nullptr) != SQLITE_OK ||
            sqlite3_step(st) != SQLITE_ROW)
            _exit(3);
        const bool whole = sqlite3_column_int(st, 0) == kLines && sqlite3_column_int(st, 1) == kLines;
        sqlite3_finalize(st);
        _exit(whole ? 0 : 4);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{reader};
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    const size_t before = AfxGetMessageLog().size();
    EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
    EXPECT_EQ(MessagesSince(before), "");
    ASSERT_EQ(write(saved[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    reaper.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader saw another save: " << status;
    for (int fd : {ready[0], ready[1], saved[0], saved[1]}) close(fd);
    CGeoMap after;
    std::unique_ptr<CGeoVectorLayer> again(Load(after, pair.lyr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RecordsSay(again.get()), "新");
}

// A process loads a layer and forks a worker that keeps it (and reads it through what it inherited),
// then saves every record edited: the worker's mark is its own, so the save replaces the database
// rather than patch it under the worker, which reads the save it loaded; once the worker is gone the
// next save patches in place again. Waits are on pipes, never on time.
TEST(LayerPairSave, AWorkerForkedAfterTheLoadKeepsItsSaveWhileItsParentSaves) {
    SavedPair pair;
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(RecordsSay(layer.get()), "旧");
    int ready[2], saved[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(saved), 0);
    const pid_t worker = fork();
    ASSERT_GE(worker, 0);
    if (worker == 0) {
        char c = 'r';
        if (write(ready[1], &c, 1) != 1 || read(saved[0], &c, 1) != 1) _exit(2);
        _exit(RecordsSay(layer.get()) == "旧" && layer->GetObjectCount() == kLines ? 0 : 3);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{worker};
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    struct stat st {};
    ASSERT_EQ(::stat(pair.mdb.c_str(), &st), 0);
    const ino_t loaded = st.st_ino;
    ASSERT_EQ(SetAll(layer.get(), "新"), kLines);
    const size_t before = AfxGetMessageLog().size();
    EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
    EXPECT_EQ(MessagesSince(before), "");
    ASSERT_EQ(::stat(pair.mdb.c_str(), &st), 0);
    EXPECT_NE(st.st_ino, loaded) << "patched in place under the worker";
    ASSERT_EQ(write(saved[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(worker, &status, 0), worker);
    reaper.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the worker saw another save: " << status;
    for (int fd : {ready[0], ready[1], saved[0], saved[1]}) close(fd);

    const ino_t replaced = st.st_ino;
    ASSERT_EQ(SetAll(layer.get(), "再"), kLines);
    EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
    EXPECT_EQ(MessagesSince(before), "");
    ASSERT_EQ(::stat(pair.mdb.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, replaced) << "the worker gone, nobody else reads the file";
    CGeoMap after;
    std::unique_ptr<CGeoVectorLayer> again(Load(after, pair.lyr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(RecordsSay(again.get()), "再");
}

TEST(LayerPairSave, AFullDiskFailsTheSaveWithAMessageAndKeepsThePreviousPair) {
    SavedPair pair;
    const std::string layerFile = testsupport::ReadFileBytes(pair.lyr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CGeoMap map;
        CGeoVectorLayer* layer = Load(map, pair.lyr);
        if (!layer || SetAll(layer, "新") != kLines) _exit(5);
        for (UINT id = 10000; id < 12000; ++id) {
            CGeoValueList values;
            COleVariant v("新的记录");
            values.AddTail(v);
            if (!layer->SetAttribute(id, 1u, &values)) _exit(6);
        }
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t size = static_cast<rlim_t>(std::filesystem::file_size(pair.mdb));
        const rlimit limit{size, size};
        setrlimit(RLIMIT_FSIZE, &limit);
        AfxClearMessageLog();
        int saved = 0;
        try {
            saved = map.SaveLayer(layer, pair.lyr.c_str());
        } catch (CException& e) {
            // A host shows what a save throws.
            AfxMessageBox(e.GetErrorText());
        } catch (...) {
            _exit(7);
        }
        const std::string said = MessagesSince(0);
        _exit(saved ? 3 : said.find("roads.mdb") == std::string::npos || said.find("保存未完成") == std::string::npos ? 4 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the failed save reported success; 4: it did not say that the database could "
                                         "not be saved; 5, 6: the records could not be changed; 7: it threw";
    EXPECT_EQ(testsupport::ReadFileBytes(pair.lyr), layerFile);
    ExpectThePreviousPairUnsaid(pair.lyr);
}

// The layer file itself cannot be written once the records were changed: it is marked read-only, or the
// disk fills while the objects are written, before the records' turn. SaveLayer fails and says why, the
// layer file stays, and closing the layer drops the edits no save took: the next load gives the previous
// pair without a word.
TEST(LayerPairSave, ALayerFileThatCannotBeWrittenLetsNoRecordEditThroughUnsaid) {
    struct Case {
        const char* name;
        std::function<int(SavedPair&, CGeoMap&, CGeoVectorLayer*)> save;
    };
    const Case cases[] = {
        {"the layer file read-only",
         [](SavedPair& p, CGeoMap& map, CGeoVectorLayer* layer) {
             ::chmod(p.lyr.c_str(), 0444);
             const int saved = map.SaveLayer(layer, p.lyr.c_str());
             ::chmod(p.lyr.c_str(), 0644);
             return saved;
         }},
        {"a full disk while the objects are written",
         [](SavedPair& p, CGeoMap& map, CGeoVectorLayer* layer) {
             // Objects beyond the archive's buffer, so that they reach the disk before the records do,
             // and no file may grow past 48 KB (the database and its copies stay below that).
             std::vector<POINT> pts(20000);
             for (size_t i = 0; i < pts.size(); ++i) pts[i] = {static_cast<LONG>(i), static_cast<LONG>(i % 7)};
             layer->Add(new CGeoPLine(static_cast<int>(pts.size()), pts.data(), FALSE));
             EXPECT_LT(std::filesystem::file_size(p.mdb), 48u * 1024);
             testsupport::FileSizeLimit full(48 * 1024);
             try {
                 return map.SaveLayer(layer, p.lyr.c_str());
             } catch (CException& e) {
                 AfxMessageBox(e.GetErrorText());  // a host shows what a save throws
                 return 0;
             }
         }},
    };
    for (const Case& c : cases) {
        SavedPair pair;
        const std::string layerFile = testsupport::ReadFileBytes(pair.lyr);
        {
            CGeoMap map;
            std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
            ASSERT_NE(layer, nullptr) << c.name;
            ASSERT_EQ(SetAll(layer.get(), "新"), kLines) << c.name;
            const size_t before = AfxGetMessageLog().size();
            EXPECT_EQ(c.save(pair, map, layer.get()), 0) << c.name;
            EXPECT_NE(MessagesSince(before), "") << c.name << ": the failure was not said";
            EXPECT_EQ(testsupport::ReadFileBytes(pair.lyr), layerFile) << c.name;
        }  // closed here: the database commits what it still holds

        const size_t before = AfxGetMessageLog().size();
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> again(Load(map, pair.lyr));
        ASSERT_NE(again, nullptr) << c.name;
        EXPECT_EQ(again->GetObjectCount(), kLines) << c.name;
        // The edits never reached the database's file: the previous pair, whole.
        EXPECT_EQ(RecordsSay(again.get()), "旧") << c.name;
        EXPECT_EQ(MessagesSince(before), "") << c.name;
    }
}

// Beside a layer's database lie files of the user's whose names begin as the library's kept
// generations do; loads and saves drop only the library's own: kept generations ("~roads.mdb." and 16
// hexadecimal digits) and what a copy of one cut off in a process that is gone left.
TEST(LayerPairSave, OnlyTheLibrarysKeptCopiesAreDroppedBesideADatabase) {
    SavedPair pair;
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string users[] = {"~roads.mdb.notes.txt", "~roads.mdb.0123456789ABCDEF",
                                 "~roads.mdb.0123456789abcdef.txt", "~roads.mdb.01234567", "~roads.mdb.7.1.tmp",
                                 "~roads.mdb.bak"};
    const std::string ours[] = {"~roads.mdb.0123456789abcdef",
                                "~roads.mdb.fedcba9876543210." + std::to_string(gone) + ".3.tmp",
                                "~roads.mdb.fedcba9876543210." + std::to_string(gone) + ".3.tmp-journal"};
    auto place = [&] {
        for (const std::string& name : users) testsupport::WriteFileBytes(pair.dir(name), "mine: " + name);
        for (const std::string& name : ours) testsupport::WriteFileBytes(pair.dir(name), "left over");
    };
    auto expectOnlyOursDropped = [&](const char* after) {
        for (const std::string& name : users)
            EXPECT_EQ(testsupport::ReadFileBytes(pair.dir(name)), "mine: " + name) << after << ": " << name;
        for (const std::string& name : ours)
            EXPECT_FALSE(std::filesystem::exists(pair.dir(name))) << after << ": " << name;
    };
    place();
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
    ASSERT_NE(layer, nullptr);
    expectOnlyOursDropped("load");
    place();
    ASSERT_EQ(SetAll(layer.get(), "新"), kLines);
    ASSERT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
    expectOnlyOursDropped("save");
}

// A layer in a folder that refuses writes: its edits are held until a save (the database's file is
// never written in place), the save fails aloud and keeps them, and once the folder takes writes again
// the next save publishes them.
TEST(LayerPairSave, ARefusedFolderFailsTheSaveAloudAndKeepsTheEdits) {
    SavedPair pair;
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(::chmod(pair.dir.Path().c_str(), 0555), 0);
    if (::access(pair.dir.Path().c_str(), W_OK) == 0) {
        ::chmod(pair.dir.Path().c_str(), 0755);
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    EXPECT_EQ(SetAll(layer.get(), "新"), kLines);
    const size_t before = AfxGetMessageLog().size();
    EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 0);
    const std::string said = MessagesSince(before);
    ::chmod(pair.dir.Path().c_str(), 0755);
    EXPECT_NE(said.find("roads.LYR"), std::string::npos) << said;
    EXPECT_EQ(RecordsSay(layer.get()), "新");
    ExpectThePreviousPairUnsaid(pair.lyr);
    EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
    CGeoMap again;
    std::unique_ptr<CGeoVectorLayer> reread(Load(again, pair.lyr));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(RecordsSay(reread.get()), "新");
}

// The layer files a map's record writes while the map's document is written are published with the map
// file: a map save the host aborts leaves every layer file as it was; committed, all of them change.
TEST(LayerPairSave, AMapsLayerFilesArePublishedWithTheMapFile) {
    AfxSetUserDriver(nullptr);
    TempDir dir{"corvane-mapsave"};
    CGeoMap map;
    for (const char* name : {"a.LYR", "b.LYR"}) {
        CGeoVectorLayer* layer = MakeRoads(map, "旧");
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(map.SaveLayer(layer, dir(name).c_str()), 1);
    }
    const std::string a = testsupport::ReadFileBytes(dir("a.LYR")), b = testsupport::ReadFileBytes(dir("b.LYR"));
    for (int i = 0; i < 2; ++i) {
        const POINT pts[2] = {{7, 7}, {9, 9}};
        map.FindLayer(i)->Add(new CGeoPLine(2, pts, FALSE));
    }
    for (BOOL abort : {TRUE, FALSE}) {
        CDocument doc;
        CFileException fe;
        CFile* file = doc.GetFile(dir("world.map").c_str(), CFile::modeCreate | CFile::modeReadWrite, &fe);
        ASSERT_NE(file, nullptr);
        CArchive ar(file, CArchive::store);
        map.Serialize(ar);
        ar.Close();
        // Written out, not yet published.
        EXPECT_EQ(testsupport::ReadFileBytes(dir("a.LYR")), a);
        EXPECT_EQ(testsupport::ReadFileBytes(dir("b.LYR")), b);
        doc.ReleaseFile(file, abort);
        EXPECT_EQ(testsupport::ReadFileBytes(dir("a.LYR")) == a, static_cast<bool>(abort));
        EXPECT_EQ(testsupport::ReadFileBytes(dir("b.LYR")) == b, static_cast<bool>(abort));
        EXPECT_EQ(std::filesystem::exists(dir("world.map")), !abort);
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(e.path().filename().string()[0], '~') << e.path();
}

// The same on a disk that is really full: a small tmpfs mounted for the test, filled up to a little
// more than the kept copy needs, so that the commit's new pages find no room. Needs root.
TEST(LayerPairSave, OnAMountedFullDiskTheSaveFailsAndThePreviousPairStays) {
    TempDir outer{"corvane-fulldisk"};
    const std::string mount = outer("m");
    std::filesystem::create_directory(mount);
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=2m tmpfs " + mount + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    struct Unmount {
        std::string path;
        ~Unmount() { std::system(("umount " + path + " >/dev/null 2>&1").c_str()); }
    } unmount{mount};
    AfxSetUserDriver(nullptr);
    const std::string lyr = mount + "/roads.LYR", mdb = mount + "/roads.mdb";
    {
        CGeoMap map;
        CGeoVectorLayer* layer = MakeRoads(map, "旧");
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(map.SaveLayer(layer, lyr.c_str()), 1);
    }
    const std::string layerFile = testsupport::ReadFileBytes(lyr);
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, lyr));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(SetAll(layer.get(), "新"), kLines);
    for (UINT id = 10000; id < 12000; ++id) {
        CGeoValueList values;
        COleVariant v("新的记录");
        values.AddTail(v);
        ASSERT_EQ(layer->SetAttribute(id, 1u, &values), 1);
    }
    // What is left: room for the kept copy and a little more.
    const auto space = std::filesystem::space(mount);
    const auto leave = std::filesystem::file_size(mdb) + 16384;
    ASSERT_GT(space.available, leave);
    testsupport::WriteFileBytes(mount + "/filler", std::string(space.available - leave, 'x'));

    const size_t before = AfxGetMessageLog().size();
    EXPECT_EQ(map.SaveLayer(layer.get(), lyr.c_str()), 0);
    const std::string said = MessagesSince(before);
    EXPECT_NE(said.find("roads.mdb"), std::string::npos) << said;
    EXPECT_EQ(testsupport::ReadFileBytes(lyr), layerFile);
    layer.reset();  // the close cannot commit either
    std::filesystem::remove(mount + "/filler");

    CGeoMap again;
    std::unique_ptr<CGeoVectorLayer> loaded(Load(again, lyr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetObjectCount(), kLines);
    const std::string records = RecordsSay(loaded.get());
    EXPECT_TRUE(records == "旧" || MessagesSince(before).find("不是同一次保存") != std::string::npos) << records;
}
