// Attribute edits as a host meets them: every edit is an unsaved change the modified flag tells, a layer
// closed without a save leaves its files as they were saved, a read-only database saves elsewhere whole,
// two programs editing one layer never silently undo each other, a save writes only the database that
// changed (in place), and a save killed after its commit loads whole.
#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "support/MapDocument.h"
#include "support/RoadsWithRecords.h"
#include "support/TempDir.h"
#include "vector/GeoPLine.h"

#include <afx/FileReplacement.h>
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using testsupport::TempDir;

const int kRoads = 8;

std::string MessagesSince(size_t from) {
    std::string text;
    for (size_t i = from; i < AfxGetMessageLog().size(); ++i) text += AfxGetMessageLog()[i].text.str() + "\n";
    return text;
}

CGeoVectorLayer* Load(CGeoMap& map, const std::string& path) {
    return dynamic_cast<CGeoVectorLayer*>(map.LoadLayer(path.c_str()));
}

// Every record of the layer set to text: the number of writes that went through.
int SetAll(CGeoVectorLayer* layer, const char* text) {
    int written = 0;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        CGeoValueList values;
        values.AddTail(COleVariant(text));
        written += layer->SetAttribute(object, &values);
    }
    return written;
}

// The text every record of the layer holds; "" when they differ, one is missing or cannot be read.
std::string RecordsSay(CGeoVectorLayer* layer) {
    std::string all;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;) {
        auto* object = static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p));
        CGeoValueList values;
        if (!layer->GetAttribute(object, &values) || values.GetHead().vt != VT_BSTR) return "";
        const std::string text = values.GetHead().strVal.str();
        if (!all.empty() && all != text) return "";
        all = text;
    }
    return all;
}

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
struct SavedRoads {
    TempDir dir{"corvane-edits"};
    const std::string lyr = dir("roads.LYR"), mdb = dir("roads.mdb");
    SavedRoads() {
        AfxSetUserDriver(nullptr);
        CGeoMap map;
        CGeoVectorLayer* layer = testsupport::MakeRoadsWithRecords(map, kRoads, "旧");
        EXPECT_NE(layer, nullptr);
        if (layer) {
            EXPECT_EQ(map.SaveLayer(layer, lyr.c_str()), 1);
        }
    }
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
