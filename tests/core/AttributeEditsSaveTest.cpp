// Attribute edits as a host meets them: every edit is an unsaved change the modified flag tells, a layer
// closed without a save leaves its files as they were saved, a read-only database saves elsewhere whole,
// two programs editing one layer never silently undo each other, a save writes only the database that
// changed (in place) with memory for what it writes, not for the table, and a save killed after its
// commit loads whole.
#include "core/GeoGClass.h"
#include "core/GeoMap.h"
#include "core/GeoTheme.h"
#include "core/GeoVectorLayer.h"
#include "core/LayerSaveSupport.h"
#include "support/AllocationWatch.h"
#include "support/MapDocument.h"
#include "support/RoadsWithRecords.h"
#include "support/TempDir.h"
#include "vector/GeoPLine.h"

#include <afx/Document.h>
#include <afx/FileReplacement.h>
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using savetest::Load;
using savetest::MessagesSince;
using savetest::RecordsSay;
using savetest::SetAll;
using testsupport::TempDir;

const int kRoads = 8;

// A new road of class 1 added to the layer (its ID the next one).
CGeoVectorObject* AddRoad(CGeoVectorLayer* layer) {
    const POINT pts[2] = {{500, 500}, {600, 700}};
    auto* line = new CGeoPLine(2, pts, FALSE);
    line->SetObjectClassID(1);
    if (!layer->Add(line)) {
        delete line;
        return nullptr;
    }
    return line;
}

// The files the saves left beside their targets ("~..."), counted.
int Leftovers(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string()[0] == '~') ++n;
    return n;
}

struct FileState {
    ino_t inode = 0;
    timespec mtime{};
    std::string bytes;
};

FileState StateOf(const std::string& path) {
    FileState s;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        s.inode = st.st_ino;
        s.mtime = st.st_mtim;
    }
    s.bytes = testsupport::ReadFileBytes(path);
    return s;
}

// A layer of kRoads roads saved once with every record "旧", in a folder of its own.
struct SavedRoads : savetest::SavedRoads {
    SavedRoads() : savetest::SavedRoads("corvane-edits", kRoads) {}
};

}  // namespace

// A host asks "save changes?" of the layers whose IsModified() is set: an attribute-only edit, however
// it is made, sets it, or the host would drop it at close unasked.
TEST(AttributeEditsSave, EveryAttributeOnlyEditMarksTheLayerModified) {
    struct Case {
        const char* name;
        std::function<int(CGeoVectorLayer*, CGeoVectorObject*)> edit;
    } cases[] = {
        {"SetAttribute",
         [](CGeoVectorLayer* layer, CGeoVectorObject* road) {
             CGeoValueList values;
             values.AddTail(COleVariant("新"));
             return layer->SetAttribute(road, &values);
         }},
        {"RemoveAttribute", [](CGeoVectorLayer* layer, CGeoVectorObject* road) { return layer->RemoveAttribute(road, 1); }},
        {"database written directly, as the value dialog does",
         [](CGeoVectorLayer* layer, CGeoVectorObject* road) {
             CGeoAttributeDatabase::CValueList values;
             values.AddTail(COleVariant("新"));
             return static_cast<int>(
                 layer->GetAttributeDatabase()->SetIDValue(road->GetUserID(), &values, road->GetObjectClassID(), "NAME"));
         }},
    };
    SavedRoads saved;
    for (const Case& c : cases) {
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, saved.lyr));
        ASSERT_NE(layer, nullptr) << c.name;
        ASSERT_NE(layer->GetAttributeDatabase(), nullptr) << c.name;
        layer->Modified(0);
        auto* road = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetHead());
        ASSERT_EQ(c.edit(layer.get(), road), 1) << c.name;
        EXPECT_EQ(layer->IsModified(), 1) << c.name;
    }
}

// A layer stored through the host's own file and archive holds its later writes like any other: closed
// unsaved, the database on the disk is the one the store wrote, and an object that never reached a save
// leaves no record for the next object given its ID.
TEST(AttributeEditsSave, ALayerStoredByTheHostsArchiveDropsItsUnsavedEditsAtClose) {
    TempDir dir{"corvane-hoststore"};
    const std::string lyr = dir("roads.LYR"), mdb = dir("roads.mdb");
    AfxSetUserDriver(nullptr);
    UINT goneID = 0;
    std::string stored;
    {
        CGeoMap map;
        CGeoVectorLayer* layer = testsupport::MakeRoadsWithRecords(map, kRoads, "旧");
        ASSERT_NE(layer, nullptr);
        {
            CFile file(lyr.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar << CString(layer->GetRuntimeClass()->m_lpszClassName);
            layer->Serialize(ar);
            ar.Close();
            file.Close();
        }
        stored = testsupport::ReadFileBytes(mdb);
        ASSERT_FALSE(stored.empty()) << "the store wrote the database beside the layer file";

        ASSERT_EQ(SetAll(layer, "新"), kRoads);
        CGeoVectorObject* road = AddRoad(layer);
        ASSERT_NE(road, nullptr);
        CGeoValueList values;
        values.AddTail(COleVariant("未存"));
        ASSERT_EQ(layer->SetAttribute(road, &values), 1);
        goneID = road->GetUserID();
        ASSERT_EQ(layer->Delete(road, 0), 1);
        delete road;
        EXPECT_EQ(layer->IsModified(), 1);
    }  // closed without a save
    EXPECT_TRUE(testsupport::ReadFileBytes(mdb) == stored) << "a write after the store reached the file";

    const size_t before = AfxGetMessageLog().size();
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> again(Load(map, lyr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(MessagesSince(before), "");
    EXPECT_EQ(again->GetObjectCount(), kRoads);
    EXPECT_EQ(RecordsSay(again.get()), "旧");
    CGeoVectorObject* reused = AddRoad(again.get());
    ASSERT_NE(reused, nullptr);
    ASSERT_EQ(reused->GetUserID(), goneID) << "the fixture needs the ID given again";
    EXPECT_EQ(again->HasAttribute(reused), 0);
}

// A layer loaded with a database it may only read, saved into a writable folder: the database is saved
// there whole and the layer goes on with that copy, so the next load there has every record (with the
// edits saved after) without a word, and the read-only file is untouched.
TEST(AttributeEditsSave, SaveAsOfAReadOnlyDatabaseWritesItWholeIntoTheNewFolder) {
    SavedRoads saved;
    TempDir to{"corvane-saveas"};
    ASSERT_EQ(::chmod(saved.mdb.c_str(), 0444), 0);
    const std::string source = testsupport::ReadFileBytes(saved.mdb);
    {
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, saved.lyr));
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->GetAttributeDatabase(), nullptr);
        ASSERT_TRUE(layer->GetAttributeDatabase()->IsReadOnly());
        const size_t before = AfxGetMessageLog().size();
        EXPECT_EQ(map.SaveLayer(layer.get(), to("roads.LYR").c_str()), 1);
        EXPECT_EQ(MessagesSince(before), "");
        // From then on the layer works on its copy: edits there save there.
        ASSERT_EQ(SetAll(layer.get(), "新"), kRoads);
        EXPECT_EQ(map.SaveLayer(layer.get(), to("roads.LYR").c_str()), 1);
        EXPECT_EQ(MessagesSince(before), "");
    }
    EXPECT_TRUE(std::filesystem::exists(to("roads.mdb")));
    const size_t before = AfxGetMessageLog().size();
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> copy(Load(map, to("roads.LYR")));
    ASSERT_NE(copy, nullptr);
    const std::string said = MessagesSince(before);
    EXPECT_EQ(said.find("无法打开"), std::string::npos) << said;
    EXPECT_EQ(copy->GetObjectCount(), kRoads);
    EXPECT_EQ(RecordsSay(copy.get()), "新");
    EXPECT_TRUE(testsupport::ReadFileBytes(saved.mdb) == source);
    ::chmod(saved.mdb.c_str(), 0644);
}

// Two programs edit one layer. B's edits go through at once while A holds unsaved ones; A saves; B's save
// is then refused, said with the database's name, and A's values stay on the disk.
TEST(AttributeEditsSave, TwoEditorsOfOneLayerNeverSilentlyUndoEachOther) {
    SavedRoads saved;
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> a(Load(map, saved.lyr));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(SetAll(a.get(), "甲"), kRoads);

    int edited[2], saidSaved[2];
    ASSERT_EQ(::pipe(edited), 0);
    ASSERT_EQ(::pipe(saidSaved), 0);
    const pid_t b = ::fork();
    ASSERT_GE(b, 0);
    if (b == 0) {
        CGeoMap bMap;
        CGeoVectorLayer* layer = Load(bMap, saved.lyr);
        if (!layer) ::_exit(10);
        size_t before = AfxGetMessageLog().size();
        if (SetAll(layer, "乙") != kRoads) ::_exit(11);
        if (AfxGetMessageLog().size() != before) ::_exit(12);  // kept waiting, or refused
        char c = 'e';
        if (::write(edited[1], &c, 1) != 1) ::_exit(13);
        if (::read(saidSaved[0], &c, 1) != 1) ::_exit(14);
        before = AfxGetMessageLog().size();
        int result = 1;
        try {
            result = bMap.SaveLayer(layer, saved.lyr.c_str());
        } catch (CFileException&) {
            result = 0;
        } catch (...) {
            ::_exit(15);
        }
        if (result != 0) ::_exit(16);
        const std::string said = MessagesSince(before);
        // The layer file is checked first (it is written first); either refusal names its file.
        if (said.find("已被另一程序保存") == std::string::npos) ::_exit(17);
        if (said.find("roads.mdb") == std::string::npos && said.find("roads.LYR") == std::string::npos) ::_exit(18);
        // Refused, B still has its edits, unsaved.
        if (!layer->IsModified() || RecordsSay(layer) != "乙") ::_exit(19);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(edited[0], &c, 1), 1);
    const size_t before = AfxGetMessageLog().size();
    EXPECT_EQ(map.SaveLayer(a.get(), saved.lyr.c_str()), 1);
    EXPECT_EQ(MessagesSince(before), "");
    ASSERT_EQ(::write(saidSaved[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(b, &status, 0), b);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10-11: B could not load or edit, 12: B's edit waited or was refused, "
                                         "16: B's save went through, 17-18: its refusal was not said, "
                                         "19: B lost its edits or its modified mark";
    for (int fd : {edited[0], edited[1], saidSaved[0], saidSaved[1]}) ::close(fd);

    CGeoMap fresh;
    std::unique_ptr<CGeoVectorLayer> onDisk(Load(fresh, saved.lyr));
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(RecordsSay(onDisk.get()), "甲");
}

// A map saved with one layer's records changed: the other layer's database is not written at all, and
// the changed one is patched in place.
TEST(AttributeEditsSave, AMapSaveWritesOnlyTheDatabaseThatChangedInPlace) {
    TempDir dir{"corvane-mapsave"};
    AfxSetUserDriver(nullptr);
    const std::string doc = dir("world.map");
    {
        CGeoMap map;
        for (const char* name : {"roads.LYR", "rivers.LYR"}) {
            CGeoVectorLayer* layer = testsupport::MakeRoadsWithRecords(map, kRoads, "旧");
            ASSERT_NE(layer, nullptr);
            layer->SetFileName(dir(name).c_str());
        }
        ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));
    }
    CGeoMap map;
    ASSERT_TRUE(testsupport::LoadMapDocument(map, doc));
    ASSERT_EQ(map.GetLayerCount(), 2);
    CGeoVectorLayer* roads = nullptr;
    for (int i = 0; i < 2; ++i) {
        auto* layer = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(i));
        ASSERT_NE(layer, nullptr);
        if (std::string(layer->GetFileName().str()) == dir("roads.LYR")) roads = layer;
    }
    ASSERT_NE(roads, nullptr);
    const FileState roadsBefore = StateOf(dir("roads.mdb")), riversBefore = StateOf(dir("rivers.mdb"));
    ASSERT_EQ(SetAll(roads, "新"), kRoads);
    ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));

    const FileState roadsAfter = StateOf(dir("roads.mdb")), riversAfter = StateOf(dir("rivers.mdb"));
    EXPECT_EQ(riversAfter.inode, riversBefore.inode);
    EXPECT_TRUE(riversAfter.bytes == riversBefore.bytes);
    EXPECT_EQ(riversAfter.mtime.tv_sec, riversBefore.mtime.tv_sec);
    EXPECT_EQ(riversAfter.mtime.tv_nsec, riversBefore.mtime.tv_nsec);
    EXPECT_EQ(roadsAfter.inode, roadsBefore.inode) << "the changed database was replaced, not patched";
    EXPECT_FALSE(roadsAfter.bytes == roadsBefore.bytes);

    CGeoMap again;
    ASSERT_TRUE(testsupport::LoadMapDocument(again, doc));
    for (int i = 0; i < 2; ++i) {
        auto* layer = dynamic_cast<CGeoVectorLayer*>(again.FindLayer(i));
        ASSERT_NE(layer, nullptr);
        const bool isRoads = std::string(layer->GetFileName().str()) == dir("roads.LYR");
        EXPECT_EQ(RecordsSay(layer), isRoads ? "新" : "旧");
    }
}

namespace {

void EndAtRecordSynced(const char* step) {
    if (std::strcmp(step, "record synced") == 0) ::_exit(0);
}

}  // namespace

// A save whose database goes as a patch, killed just after its commit record is synced: the next load
// finishes it, giving the new records with the new layer file as one save and without a word, and the
// patch's temporary is gone after that load or the next save.
TEST(AttributeEditsSave, ASaveKilledAfterItsCommitRecordLoadsWithItsPatchApplied) {
    SavedRoads saved;
    const std::string previous = testsupport::ReadFileBytes(saved.mdb);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CGeoMap map;
        CGeoVectorLayer* layer = Load(map, saved.lyr);
        if (!layer) ::_exit(10);
        if (SetAll(layer, "新") != kRoads) ::_exit(11);
        CGeoVectorObject* road = AddRoad(layer);
        CGeoValueList values;
        values.AddTail(COleVariant("新"));
        if (!road || layer->SetAttribute(road, &values) != 1) ::_exit(12);
        if (layer->GetAttributeDatabase()->SaveKindFor(saved.mdb.c_str()) != CGeoAttributeDatabase::kSavePatch)
            ::_exit(13);
        CFileReplacement::SetStepHook(EndAtRecordSynced);
        map.SaveLayer(layer, saved.lyr.c_str());
        ::_exit(14);  // the kill never came
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
    // Killed before the patch was applied: the load has to apply it.
    ASSERT_TRUE(testsupport::ReadFileBytes(saved.mdb) == previous);
    ASSERT_GT(Leftovers(saved.dir.Path()), 0);

    const size_t before = AfxGetMessageLog().size();
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> again(Load(map, saved.lyr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(MessagesSince(before), "");
    EXPECT_EQ(again->GetObjectCount(), kRoads + 1);
    EXPECT_EQ(RecordsSay(again.get()), "新");
    if (Leftovers(saved.dir.Path()) != 0) {
        ASSERT_EQ(map.SaveLayer(again.get(), saved.lyr.c_str()), 1);
        EXPECT_EQ(Leftovers(saved.dir.Path()), 0);
    }
}

namespace {

// The length past which no file of this process may grow once a save's commit record is synced: a disk
// that fills up just then.
rlim_t g_fullAt = 0;

void FillTheDiskAtRecordSynced(const char* step) {
    if (std::strcmp(step, "record synced") != 0) return;
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = g_fullAt;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

// A save whose database patch cannot be written after its commit record (the disk full: the database
// cannot grow, or its patched copy cannot be written while a viewer keeps the file open) has happened all
// the same. It fails said, with the cause and that the save stands; the layer and its database take it
// for their own, so the next edit and save go through (neither refused as another program's save, the
// viewer gone or still reading), and a load gives both edits.
TEST(AttributeEditsSave, ASaveThatFailsAfterItsCommitRecordStandsAndTheNextSaveGoesOn) {
    enum Viewer { kNone, kClosedBeforeTheNextSave, kKeptThroughTheNextSave };
    for (const Viewer viewer : {kNone, kClosedBeforeTheNextSave, kKeptThroughTheNextSave}) {
        const std::string at = "viewer " + std::to_string(viewer);
        const int kGrown = 400;  // new roads, whose records make the database grow
        SavedRoads saved;
        const std::string previous = testsupport::ReadFileBytes(saved.mdb);
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, saved.lyr));
        ASSERT_NE(layer, nullptr) << at;
        ASSERT_EQ(SetAll(layer.get(), "新"), kRoads) << at;
        for (int i = 0; i < kGrown; ++i) {
            CGeoVectorObject* road = AddRoad(layer.get());
            CGeoValueList values;
            values.AddTail(COleVariant("新"));
            ASSERT_TRUE(road && layer->SetAttribute(road, &values) == 1) << at;
        }
        // Another program viewing the layer: its reader's mark sends the patch to a copy.
        int release[2] = {-1, -1}, ready[2] = {-1, -1};
        pid_t child = -1;
        if (viewer != kNone) {
            ASSERT_EQ(::pipe(release), 0);
            ASSERT_EQ(::pipe(ready), 0);
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                CGeoMap other;
                std::unique_ptr<CGeoVectorLayer> seen(Load(other, saved.lyr));
                char ch = seen && RecordsSay(seen.get()) == "旧" ? 'r' : 'x';
                if (::write(ready[1], &ch, 1) != 1 || ::read(release[0], &ch, 1) != 1) ::_exit(2);
                ::_exit(0);
            }
            char ch = 0;
            ASSERT_EQ(::read(ready[0], &ch, 1), 1) << at;
            ASSERT_EQ(ch, 'r') << at;
        }
        const auto closeViewer = [&] {
            if (child <= 0) return;
            char ch = 'q';
            ASSERT_EQ(::write(release[1], &ch, 1), 1);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            child = -1;
            for (int fd : {release[0], release[1], ready[0], ready[1]}) ::close(fd);
        };

        g_fullAt = previous.size();
        struct rlimit unlimited;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        void (*onTooBig)(int) = std::signal(SIGXFSZ, SIG_IGN);
        CFileReplacement::SetStepHook(FillTheDiskAtRecordSynced);
        CString said;
        try {
            map.SaveLayer(layer.get(), saved.lyr.c_str());
        } catch (CFileException& e) {
            said = e.GetErrorText();
        }
        CFileReplacement::SetStepHook(nullptr);
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, onTooBig);
        EXPECT_NE(said.str().find("磁盘已满"), std::string::npos) << at << ": " << said.str();
        EXPECT_NE(said.str().find("保存已生效"), std::string::npos) << at << ": " << said.str();
        ASSERT_EQ(std::filesystem::file_size(saved.mdb), previous.size()) << at << ": the database grew: nothing failed";

        if (viewer == kClosedBeforeTheNextSave) closeViewer();
        CGeoVectorObject* road = AddRoad(layer.get());
        CGeoValueList values;
        values.AddTail(COleVariant("新"));
        ASSERT_TRUE(road && layer->SetAttribute(road, &values) == 1) << at;
        const size_t before = AfxGetMessageLog().size();
        EXPECT_EQ(map.SaveLayer(layer.get(), saved.lyr.c_str()), 1) << at;
        EXPECT_EQ(MessagesSince(before), "") << at;
        // And the one after it.
        ASSERT_EQ(SetAll(layer.get(), "再"), kRoads + kGrown + 1) << at;
        EXPECT_EQ(map.SaveLayer(layer.get(), saved.lyr.c_str()), 1) << at;
        EXPECT_EQ(MessagesSince(before), "") << at;
        closeViewer();
        EXPECT_EQ(Leftovers(saved.dir.Path()), 0) << at;

        CGeoMap again;
        std::unique_ptr<CGeoVectorLayer> loaded(Load(again, saved.lyr));
        ASSERT_NE(loaded, nullptr) << at;
        EXPECT_EQ(loaded->GetObjectCount(), kRoads + kGrown + 1) << at;
        EXPECT_EQ(RecordsSay(loaded.get()), "再") << at;
    }
}

namespace {

// Roads whose records carry a name and a long note each: a database of some 36 MB, many times what a
// save may need (kSaveBound), made quickly (few objects, big records).
const int kNotedRoads = 4000;
const size_t kNoteBytes = 9000;
const size_t kSaveBound = 8u << 20;

CGeoVectorLayer* MakeNotedRoads(CGeoMap& map) {
    CGeoTheme theme;
    CDaoFieldInfo name, note;
    name.m_strName = "NAME";
    name.m_nType = dbText;
    name.m_lSize = 16;
    note.m_strName = "NOTE";
    note.m_nType = dbMemo;
    theme.AddField(name, -2);
    theme.AddField(note, -2);
    CGeoGClass road;
    road.SetGCID(1);
    theme.AddGC(road, -2);
    CRect bounds(0, 0, 100000, 100000);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, &theme, "roads", "", 0);
    map.AddLayer(layer, -1);
    std::string text(kNoteBytes, ' ');
    for (int i = 0; i < kNotedRoads; ++i) {
        const POINT pts[2] = {{i * 10, 0}, {i * 10 + 5, 50}};
        auto* line = new CGeoPLine(2, pts, FALSE);
        line->SetObjectClassID(1);
        layer->Add(line);
        for (size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char>('a' + (i * 7 + k * 13) % 26);
        CGeoValueList values;
        values.AddTail(COleVariant("旧"));
        values.AddTail(COleVariant(text.c_str()));
        if (!layer->SetAttribute(line, &values)) return nullptr;
    }
    return layer;
}

}  // namespace

// A save needs memory for what it writes anew, never for the whole database: a new layer's database
// copied beside its layer file is streamed, and after one record is edited the save patches the pages
// that changed. The heap's peak during each save stays within kSaveBound of what it held before, whatever
// the table's size (a save that took the database into memory whole would need 36 MB more).
TEST(AttributeEditsSave, ASavesMemoryGrowsWithWhatItWritesNotWithTheTable) {
    if (!testsupport::AllocationWatch::Available()) GTEST_SKIP() << "no allocation hook in this build";
    TempDir dir{"corvane-bigsave"};
    const std::string lyr = dir("roads.LYR"), mdb = dir("roads.mdb");
    AfxSetUserDriver(nullptr);
    {
        CGeoMap map;
        CGeoVectorLayer* layer = MakeNotedRoads(map);
        ASSERT_NE(layer, nullptr);
        int saved = 0;
        const size_t peak = testsupport::AllocationWatch::PeakGrowthDuring([&] { saved = map.SaveLayer(layer, lyr.c_str()); });
        ASSERT_EQ(saved, 1);
        ASSERT_GT(std::filesystem::file_size(mdb), 4 * kSaveBound) << "the fixture needs a database many times the bound";
        EXPECT_LT(peak, kSaveBound) << "the first save, a copy of the whole database";
    }
    CGeoMap map;
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, lyr));
    ASSERT_NE(layer, nullptr);
    auto* road = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetTail());
    CGeoAttributeDatabase::CValueList value;
    value.AddTail(COleVariant("edited"));
    ASSERT_TRUE(layer->GetAttributeDatabase()->SetIDValue(road->GetUserID(), &value, 1, "NAME"));
    const size_t before = AfxGetMessageLog().size();
    int saved = 0;
    const size_t peak = testsupport::AllocationWatch::PeakGrowthDuring([&] { saved = map.SaveLayer(layer.get(), lyr.c_str()); });
    ASSERT_EQ(saved, 1);
    EXPECT_EQ(MessagesSince(before), "");
    EXPECT_LT(peak, kSaveBound) << "the save of one edited record";
    EXPECT_EQ(savetest::ValueInFile(mdb, "NAME", road->GetUserID()), "edited");
}

// A host asks "save changes?" by the modified flags: a save that wrote a layer's changes clears its flag
// once it is published, alone or inside a map's save; a layer edited after its save was written (while
// the map's save was still on) stays modified, and a map save aborted clears nothing.
TEST(AttributeEditsSave, ASavedLayerIsNoLongerModifiedUnlessItChangedAfterItsSaveWasWritten) {
    {
        SavedRoads saved;
        CGeoMap map;
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, saved.lyr));
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(SetAll(layer.get(), "新"), kRoads);
        ASSERT_TRUE(layer->IsModified());
        ASSERT_EQ(map.SaveLayer(layer.get(), saved.lyr.c_str()), 1);
        EXPECT_FALSE(layer->IsModified()) << "saved alone";
        ASSERT_EQ(SetAll(layer.get(), "再"), kRoads);
        EXPECT_TRUE(layer->IsModified()) << "edited after the save";
    }
    const struct {
        const char* what;
        bool lateEdit, publish;
        bool roadsModified, riversModified;
    } cases[] = {
        {"published", false, true, false, false},
        {"rivers edited after its save was written", true, true, false, true},
        {"aborted", false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir{"corvane-savedflags"};
        AfxSetUserDriver(nullptr);
        const std::string doc = dir("world.map");
        CGeoMap map;
        CGeoVectorLayer* layers[2];
        const char* names[2] = {"roads.LYR", "rivers.LYR"};
        for (int i = 0; i < 2; ++i) {
            layers[i] = testsupport::MakeRoadsWithRecords(map, kRoads, "旧");
            ASSERT_NE(layers[i], nullptr);
            layers[i]->SetFileName(dir(names[i]).c_str());
        }
        ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));
        for (CGeoVectorLayer* layer : layers) {
            ASSERT_EQ(SetAll(layer, "新"), kRoads);
            ASSERT_TRUE(layer->IsModified());
        }
        CDocument document;
        CFileException fe;
        CFile* file = document.GetFile(doc.c_str(), CFile::modeCreate | CFile::modeReadWrite, &fe);
        ASSERT_NE(file, nullptr);
        {
            CArchive ar(file, CArchive::store | CArchive::bNoFlushOnDelete);
            map.Serialize(ar);
            ar.Close();
        }
        if (c.lateEdit) {
            ASSERT_EQ(SetAll(layers[1], "晚"), kRoads);
        }
        document.ReleaseFile(file, c.publish ? FALSE : TRUE);
        EXPECT_EQ(layers[0]->IsModified() != 0, c.roadsModified);
        EXPECT_EQ(layers[1]->IsModified() != 0, c.riversModified);
    }
}

// A layer whose database another program left in write-ahead-log mode loads with what its log holds and
// saves its edits; where it cannot be turned back (no write permission), the load says so and why.
TEST(AttributeEditsSave, ADatabaseLeftInWalModeLoadsWithItsLogOrIsSaidToBeInWalMode) {
    SavedRoads saved;
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(saved.mdb.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        const bool inLog = sqlite3_exec(other, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
                           sqlite3_exec(other, "UPDATE GC_1 SET NAME = 'wal'", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(other);
        // A log's index is memory shared through a file every program that opens it maps; a file system
        // that maps no files (a FUSE vfat) holds no database in WAL mode to begin with.
        if (!inLog) GTEST_SKIP() << "no write-ahead log on this file system";
    }
    ASSERT_EQ(::chmod(saved.mdb.c_str(), 0444), 0);
    {
        CGeoMap map;
        const size_t before = AfxGetMessageLog().size();
        std::unique_ptr<CGeoVectorLayer> layer(Load(map, saved.lyr));
        ::chmod(saved.mdb.c_str(), 0644);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetAttributeDatabase(), nullptr);
        const std::string said = MessagesSince(before);
        EXPECT_NE(said.find("无法打开"), std::string::npos) << said;
        EXPECT_NE(said.find("WAL"), std::string::npos) << said;
        EXPECT_NE(said.find("检查点"), std::string::npos) << said;
    }
    CGeoMap map;
    const size_t before = AfxGetMessageLog().size();
    std::unique_ptr<CGeoVectorLayer> layer(Load(map, saved.lyr));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(MessagesSince(before), "");
    EXPECT_EQ(RecordsSay(layer.get()), "wal");
    auto* road = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetHead());
    CGeoValueList values;
    values.AddTail(COleVariant("edited"));
    ASSERT_EQ(layer->SetAttribute(road, &values), 1);
    ASSERT_EQ(map.SaveLayer(layer.get(), saved.lyr.c_str()), 1);
    EXPECT_EQ(savetest::ValueInFile(saved.mdb, "NAME", road->GetUserID()), "edited");
}

// A map holding one layer file twice (two layers opened from it, each with its own objects and
// database): a save writes the file and its database once, from the layer that changed, and every layer
// of that file reads that save afterwards, so that an edit in either one then saves, through the map or
// through SaveLayer, and the map loads with it. Two changed layers of one file cannot both be kept: the
// save is refused, said, nothing written.
TEST(AttributeEditsSave, AMapHoldingOneLayerFileTwiceSavesItOnceFromTheLayerThatChanged) {
    TempDir dir{"corvane-twice"};
    AfxSetUserDriver(nullptr);
    const std::string doc = dir("world.map");
    {
        CGeoMap map;
        CGeoVectorLayer* layer = testsupport::MakeRoadsWithRecords(map, kRoads, "旧");
        ASSERT_NE(layer, nullptr);
        layer->SetFileName(dir("roads.LYR").c_str());
        ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));
    }
    CGeoMap map;
    ASSERT_TRUE(testsupport::LoadMapDocument(map, doc));
    CGeoLayer* second = map.LoadLayer(dir("roads.LYR").c_str());
    ASSERT_NE(second, nullptr);
    map.AddLayer(second, -1);
    auto* one = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(0));
    auto* two = dynamic_cast<CGeoVectorLayer*>(map.FindLayer(1));
    ASSERT_TRUE(one && two);
    // What the map file and each of its layers hold: every road, each record saying `text`.
    const auto loadsWith = [&](int roads, const char* text) {
        CGeoMap again;
        ASSERT_TRUE(testsupport::LoadMapDocument(again, doc));
        ASSERT_EQ(again.GetLayerCount(), 2);
        for (int i = 0; i < 2; ++i) {
            auto* layer = dynamic_cast<CGeoVectorLayer*>(again.FindLayer(i));
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->m_ObjList.GetCount(), roads) << i;
            EXPECT_EQ(RecordsSay(layer), text) << i;
        }
    };
    const auto bothHold = [&](int roads, const char* text) {
        for (CGeoVectorLayer* layer : {one, two}) {
            EXPECT_EQ(layer->m_ObjList.GetCount(), roads);
            EXPECT_EQ(RecordsSay(layer), text);
            EXPECT_FALSE(layer->IsModified());
        }
    };
    // The second changes: more records than a page holds, so that two patches would not mix.
    for (int i = 0; i < 500; ++i) ASSERT_NE(AddRoad(two), nullptr);
    ASSERT_EQ(SetAll(two, "新"), kRoads + 500);
    size_t before = AfxGetMessageLog().size();
    ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));
    EXPECT_EQ(MessagesSince(before), "");
    loadsWith(kRoads + 500, "新");
    bothHold(kRoads + 500, "新");

    // The first, which did not write, edits what it read again; the map saves it and the second reads it.
    ASSERT_NE(AddRoad(one), nullptr);
    ASSERT_EQ(SetAll(one, "甲"), kRoads + 501);
    before = AfxGetMessageLog().size();
    ASSERT_TRUE(testsupport::SaveMapDocument(map, doc));
    EXPECT_EQ(MessagesSince(before), "");
    loadsWith(kRoads + 501, "甲");
    bothHold(kRoads + 501, "甲");

    // The same through SaveLayer, from the layer that did not write last.
    ASSERT_EQ(SetAll(two, "乙"), kRoads + 501);
    before = AfxGetMessageLog().size();
    ASSERT_EQ(map.SaveLayer(two, ""), 1);
    EXPECT_EQ(MessagesSince(before), "");
    bothHold(kRoads + 501, "乙");
    loadsWith(kRoads + 501, "乙");

    // Both change: one file cannot keep both, and nothing is written.
    const FileState saved = StateOf(dir("roads.mdb"));
    const FileState savedLayer = StateOf(dir("roads.LYR"));
    ASSERT_EQ(SetAll(one, "丙"), kRoads + 501);
    ASSERT_EQ(SetAll(two, "丁"), kRoads + 501);
    before = AfxGetMessageLog().size();
    EXPECT_FALSE(testsupport::SaveMapDocument(map, doc));
    const std::string said = MessagesSince(before);
    EXPECT_NE(said.find("多个图层打开"), std::string::npos) << said;
    EXPECT_NE(said.find("roads.LYR"), std::string::npos) << said;
    EXPECT_TRUE(StateOf(dir("roads.mdb")).bytes == saved.bytes);
    EXPECT_TRUE(StateOf(dir("roads.LYR")).bytes == savedLayer.bytes);
    loadsWith(kRoads + 501, "乙");
    // A layer with edits is not read again when the other saves: it keeps them, and its own save is
    // refused rather than written over the other's.
    ASSERT_EQ(map.SaveLayer(two, ""), 1);
    EXPECT_EQ(RecordsSay(one), "丙");
    EXPECT_TRUE(one->IsModified());
    before = AfxGetMessageLog().size();
    EXPECT_EQ(map.SaveLayer(one, ""), 0);
    EXPECT_NE(MessagesSince(before).find("本程序中打开同一文件的另一图层保存"), std::string::npos) << MessagesSince(before);
    loadsWith(kRoads + 501, "丁");
}
