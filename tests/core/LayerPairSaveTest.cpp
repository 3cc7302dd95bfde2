// A layer file and its attribute database as a pair on disk: a save whose records cannot commit fails,
// says why and leaves the previous pair; closing the layer after it does not make the pair disagree
// unsaid; a load never puts an unreadable kept generation in place of a sound database; a refusal of
// the disk is said once, not once per record.
#include "core/GeoGClass.h"
#include "core/GeoMap.h"
#include "core/GeoTheme.h"
#include "core/GeoVectorLayer.h"
#include "core/LayerFileMark.h"
#include "support/FileSizeLimit.h"
#include "support/RoadsWithRecords.h"
#include "support/TempDir.h"
#include "vector/GeoPLine.h"

#include <afx/Document.h>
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

using testsupport::TempDir;

const int kLines = 60;

// A layer of kLines roads in class 1, each with the record NAME = text, in a map of its own.
CGeoVectorLayer* MakeRoads(CGeoMap& map, const char* text) {
    return testsupport::MakeRoadsWithRecords(map, kLines, text);
}

// Every record of the layer set to text: the number of writes that went through.
int RenameAll(CGeoVectorLayer* layer, const char* text) {
    int written = 0;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        CGeoValueList values;
        COleVariant v(text);
        values.AddTail(v);
        written += layer->SetAttribute(object, &values);
    }
    return written;
}

// The text every record of the layer holds (its objects of a class); "" when they differ or one cannot be
// read.
std::string RecordsSay(CGeoVectorLayer* layer) {
    std::string all;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        if (object->GetObjectClassID() == 0) continue;  // an object without a class has no record
        CGeoValueList values;
        if (!layer->GetAttribute(object, &values) || values.GetHead().vt != VT_BSTR) return "";
        const std::string text = values.GetHead().strVal.str();
        if (!all.empty() && all != text) return "";
        all = text;
    }
    return all;
}

// The messages logged since `from`, one per line.
std::string MessagesSince(size_t from) {
    std::string text;
    for (size_t i = from; i < AfxGetMessageLog().size(); ++i) text += AfxGetMessageLog()[i].text.str() + "\n";
    return text;
}

CGeoVectorLayer* Load(CGeoMap& map, const std::string& path) {
    return dynamic_cast<CGeoVectorLayer*>(map.LoadLayer(path.c_str()));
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
struct SavedPair {
    TempDir dir{"corvane-pair"};
    const std::string lyr = dir("roads.LYR"), mdb = dir("roads.mdb");
    SavedPair() {
        AfxSetUserDriver(nullptr);
        CGeoMap map;
        CGeoVectorLayer* layer = MakeRoads(map, "旧");
        EXPECT_NE(layer, nullptr);  // a constructor cannot stop the test
        if (layer) {
            EXPECT_EQ(map.SaveLayer(layer, lyr.c_str()), 1);
        }
    }
    bool Marked() const { return !CLayerFileMark::Read(lyr.c_str()).IsEmpty(); }
};

}  // namespace

// Three ways a host meets a database that cannot commit while its layer is saved: another program
// reading it (SQLITE_BUSY after the wait), the file deleted since the load, a disk that fills up. In
// each, SaveLayer returns 0 after a message naming the database, the layer file is not replaced, and
// once the layer is closed (its pending records committed as a close does) the next load finds the
// previous pair, or says that the pair disagrees; never the old layer file with the new records unsaid.
TEST(LayerPairSave, ADatabaseThatCannotCommitFailsTheSaveAndKeepsThePreviousPair) {
    struct Case {
        const char* name;
        // Done after the records were changed, before the save; undone (where it can be) after it.
        std::function<void(SavedPair&, sqlite3*&)> fault;
        std::function<void(sqlite3*&)> clear;
        bool databaseGone;
    };
    const Case cases[] = {
        {"a reader holds the database",
         [](SavedPair& p, sqlite3*& reader) {
             ASSERT_EQ(sqlite3_open(p.mdb.c_str(), &reader), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [](sqlite3*& reader) {
             sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
             sqlite3_close(reader);
             reader = nullptr;
         },
         false},
        {"the database deleted since the load", [](SavedPair& p, sqlite3*&) { std::remove(p.mdb.c_str()); },
         [](sqlite3*&) {}, true},
    };
    for (const Case& c : cases) {
        SavedPair pair;
        const std::string layerFile = testsupport::ReadFileBytes(pair.lyr);
        {
            CGeoMap map;
            std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
            ASSERT_NE(layer, nullptr) << c.name;
            ASSERT_EQ(RenameAll(layer.get(), "新"), kLines) << c.name;
            const POINT pts[2] = {{1, 1}, {2, 2}};
            layer->Add(new CGeoPLine(2, pts, FALSE));
            sqlite3* reader = nullptr;
            ASSERT_NO_FATAL_FAILURE(c.fault(pair, reader)) << c.name;

            const size_t before = AfxGetMessageLog().size();
            EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 0) << c.name;
            const std::string said = MessagesSince(before);
            EXPECT_NE(said.find("roads.mdb"), std::string::npos) << c.name << ": " << said;
            EXPECT_NE(said.find("保存未完成"), std::string::npos) << c.name << ": " << said;
            EXPECT_EQ(testsupport::ReadFileBytes(pair.lyr), layerFile) << c.name << ": a layer file was published";
            c.clear(reader);
        }  // closed here: the database commits what it still holds

        const size_t before = AfxGetMessageLog().size();
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> again(Load(map, pair.lyr));
        ASSERT_NE(again, nullptr) << c.name;
        EXPECT_EQ(again->GetObjectCount(), kLines) << c.name;
        const std::string said = MessagesSince(before);
        if (c.databaseGone) {
            EXPECT_NE(said.find("无法打开"), std::string::npos) << c.name << ": " << said;
            continue;
        }
        // The previous pair, or a word that the records are not the layer file's.
        const std::string records = RecordsSay(again.get());
        if (records == "新") {
            EXPECT_NE(said.find("不是同一次保存"), std::string::npos) << c.name << ": the pair disagrees unsaid";
        } else {
            EXPECT_EQ(records, "旧") << c.name;
        }
        if (pair.Marked()) {
            EXPECT_EQ(records, "旧") << c.name << ": the kept generation comes back";
            EXPECT_TRUE(said.empty()) << c.name << ": " << said;
        }
    }
}

// The disk fills up while the records are written: once the records are changed and 2,000 more added,
// a child process may grow no file beyond the database's present size (as on a full disk, a write past
// it fails), so the commit cannot add its pages.
TEST(LayerPairSave, AFullDiskFailsTheSaveWithAMessageAndKeepsThePreviousPair) {
    SavedPair pair;
    const std::string layerFile = testsupport::ReadFileBytes(pair.lyr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CGeoMap map;
        CGeoVectorLayer* layer = Load(map, pair.lyr);
        if (!layer || RenameAll(layer, "新") != kLines) _exit(5);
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
// disk fills while the objects are written, before the records' turn. SaveLayer fails and says why, and
// the layer file stays; the close commits what the edits left pending, yet the next load gives the
// previous pair, or says that the layer file and its records are not of one save: never the old layer
// file with the new records unsaid.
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
            ASSERT_EQ(RenameAll(layer.get(), "新"), kLines) << c.name;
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
        const std::string records = RecordsSay(again.get()), said = MessagesSince(before);
        if (records == "新") {
            EXPECT_NE(said.find("不是同一次保存"), std::string::npos) << c.name << ": the pair disagrees unsaid";
        } else {
            EXPECT_EQ(records, "旧") << c.name;
        }
        if (pair.Marked()) {
            EXPECT_EQ(records, "旧") << c.name << ": the kept generation comes back";
            EXPECT_EQ(said, "") << c.name;
        }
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
    ASSERT_EQ(RenameAll(layer.get(), "新"), kLines);
    ASSERT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
    expectOnlyOursDropped("save");
}

// After a failed save, a layer file without a mark (a copy dropped it) still cannot silently meet
// records newer than itself: the save marks it before the database commits anything.
TEST(LayerPairSave, AFailedSaveOfAnUnmarkedLayerFileLeavesAPairThatLoadsAsOne) {
    SavedPair pair;
    if (!pair.Marked()) GTEST_SKIP() << "this file system keeps no extended attributes";
    CLayerFileMark::Remove(pair.lyr.c_str());
    {
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
        ASSERT_EQ(RenameAll(layer.get(), "新"), kLines);
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open(pair.mdb.c_str(), &reader), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 0);
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    }
    ExpectThePreviousPairUnsaid(pair.lyr);
}

// A kept generation that is not what it claims (emptied, cut short) beside a sound later database
// whose layer file names it: the load keeps the sound database and says both what it found and that
// the pair disagrees. A sound kept copy is put back without a word.
TEST(LayerPairSave, AnUnsoundKeptCopyNeverReplacesASoundDatabase) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& copy)> keptBytes;
        bool putBack;
        bool link = false;  // the kept copy's name is a link to a sound copy in another folder
    };
    const Case cases[] = {
        {"empty", [](const std::string&) { return std::string(); }, false},
        {"cut", [](const std::string& copy) { return copy.substr(0, copy.size() / 2); }, false},
        {"sound", [](const std::string& copy) { return copy; }, true},
        {"a link to a sound copy elsewhere", [](const std::string& copy) { return copy; }, false, true},
    };
    testsupport::TempDir elsewhere;
    for (const Case& c : cases) {
        SavedPair pair;
        if (!pair.Marked()) GTEST_SKIP() << "this file system keeps no extended attributes";
        const CString firstMark = CLayerFileMark::Read(pair.lyr.c_str());
        const std::string oldLayerFile = testsupport::ReadFileBytes(pair.lyr);
        const std::string oldDatabase = testsupport::ReadFileBytes(pair.mdb);
        {
            CGeoMap map;
            std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
            ASSERT_EQ(RenameAll(layer.get(), "新"), kLines);
            ASSERT_EQ(map.SaveLayer(layer.get(), pair.lyr.c_str()), 1);
        }
        // A save cut off before its layer file's rename leaves the old layer file and the kept copy.
        testsupport::WriteFileBytes(pair.lyr, oldLayerFile);
        ASSERT_TRUE(CLayerFileMark::Write(pair.lyr.c_str(), firstMark));
        const std::string kept = pair.dir("~roads.mdb." + firstMark.str());
        const std::string theirs = elsewhere("theirs.mdb");
        if (c.link) {
            // Written into, it would be someone's file outside the folder that the database turned into.
            testsupport::WriteFileBytes(theirs, c.keptBytes(oldDatabase));
            ASSERT_EQ(::symlink(theirs.c_str(), kept.c_str()), 0);
        } else {
            testsupport::WriteFileBytes(kept, c.keptBytes(oldDatabase));
        }
        const std::string newDatabase = testsupport::ReadFileBytes(pair.mdb);

        const size_t before = AfxGetMessageLog().size();
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> again(Load(map, pair.lyr));
        ASSERT_NE(again, nullptr) << c.name;
        ASSERT_NE(again->GetAttributeDatabase(), nullptr) << c.name;
        const std::string said = MessagesSince(before);
        if (c.putBack) {
            EXPECT_EQ(RecordsSay(again.get()), "旧") << c.name;
            EXPECT_EQ(said, "") << c.name;
        } else {
            EXPECT_EQ(RecordsSay(again.get()), "新") << c.name << ": the sound database was replaced";
            EXPECT_EQ(AfxGetMessageLog().size(), before + 1) << c.name << ": " << said;
            EXPECT_NE(said.find("不是同一次保存"), std::string::npos) << c.name << ": " << said;
            EXPECT_NE(said.find("副本已损坏"), std::string::npos) << c.name << ": " << said;
        }
        again.reset();
        if (!c.putBack) {
            EXPECT_EQ(testsupport::ReadFileBytes(pair.mdb), newDatabase) << c.name;
        }
        if (c.link) {
            EXPECT_EQ(testsupport::ReadFileBytes(theirs), oldDatabase) << c.name;
            struct stat st;
            EXPECT_TRUE(::lstat(pair.mdb.c_str(), &st) == 0 && S_ISREG(st.st_mode)) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(kept)) << c.name;
    }
}

// A layer in a folder that refuses the database's writes: sixty edits, one message.
TEST(LayerPairSave, ARefusedFolderIsSaidOnceForARunOfEdits) {
    SavedPair pair;
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, pair.lyr));
    ASSERT_NE(layer, nullptr);
    // The folder is made read-only; a folder in the journal's place refuses it even to root.
    std::filesystem::create_directory(pair.mdb + "-journal");
    ASSERT_EQ(::chmod(pair.dir.Path().c_str(), 0555), 0);
    const size_t before = AfxGetMessageLog().size();
    const int written = RenameAll(layer.get(), "新");
    const std::string said = MessagesSince(before);
    ::chmod(pair.dir.Path().c_str(), 0755);
    EXPECT_EQ(written, 0);
    ASSERT_EQ(AfxGetMessageLog().size(), before + 1) << said;
    EXPECT_EQ(said.rfind("属性数据库不能写入，修改未完成: ", 0), 0u) << said;

    // Once the folder takes writes again, the edits go through.
    std::filesystem::remove(pair.mdb + "-journal");
    EXPECT_EQ(RenameAll(layer.get(), "新"), kLines);
    EXPECT_EQ(RecordsSay(layer.get()), "新");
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
    ASSERT_EQ(RenameAll(layer.get(), "新"), kLines);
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
