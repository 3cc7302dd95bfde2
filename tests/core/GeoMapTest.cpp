// Maps and layer files: the layer list, the ".LYR" rules, failures reported or raised, and the map
// record with its marker path.
#include "core/GeoMap.h"

#include "core/GeoLayer.h"
#include "core/GeoVectorLayer.h"
#include "tests/core/TestShape.h"
#include "support/MapDocument.h"
#include "support/TempDir.h"

#include <afx/FolderLock.h>
#include <gtest/gtest.h>
#include <win32/codepage.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A GBK file path in a fresh folder.
class TempDir {
public:
    CString operator()(const char* gbkName) const { return CString(m_dir(gbkName).c_str()); }

private:
    testsupport::TempDir m_dir{"corvane-map"};
};

bool Exists(const CString& path) {
    struct stat st;
    return ::stat(win32::GbkPathToNative(path.str()).c_str(), &st) == 0;
}

std::string Slurp(const CString& path) { return testsupport::ReadFileBytes(win32::GbkPathToNative(path.str())); }

void WriteBytes(const CString& path, const std::string& bytes) {
    testsupport::WriteFileBytes(win32::GbkPathToNative(path.str()), bytes);
}

// Answers the save dialog with a path, or cancels it; every message box takes its default.
class ScriptedUser : public CUserDriver {
public:
    CString path;
    std::vector<CString> titles;
    int OnMessageBox(const CString&, UINT, UINT) override { return IDOK; }
    int OnFileDialog(CFileDialog& dlg, CString& rPath) override {
        titles.push_back(dlg.GetTitle());
        if (path.IsEmpty()) return IDCANCEL;
        rPath = path;
        return IDOK;
    }
};

struct DriverScope {
    explicit DriverScope(CUserDriver* d) {
        AfxSetUserDriver(d);
        AfxClearMessageLog();
    }
    ~DriverScope() { AfxSetUserDriver(nullptr); }
};

// A layer whose record fails halfway, to show a failed save keeps the old file.
class CThrowingTestLayer : public CGeoLayer {
    DECLARE_SERIAL(CThrowingTestLayer)
public:
    void Serialize(CArchive& ar) override {
        CGeoLayer::Serialize(ar);
        if (ar.IsStoring()) AfxThrowArchiveException(CArchiveException::genericException);
    }
};
IMPLEMENT_SERIAL(CThrowingTestLayer, CGeoLayer, 0)

CGeoVectorLayer* VectorLayerWithBoxes(const char* name, int n) {
    auto* layer = new CGeoVectorLayer(CRect(0, 0, 1000, 1000));
    layer->SetObjectName(name);
    for (int i = 0; i < n; ++i) layer->Add(new CTestShape(CRect(10 * i, 10 * i, 10 * i + 5, 10 * i + 5)));
    return layer;
}

std::vector<CString> Names(const CGeoMap& map) {
    std::vector<CString> names;
    for (int i = 0; i < map.GetLayerCount(); ++i) names.push_back(map.FindLayer(i)->GetObjectName());
    return names;
}

// Runs in another current folder while it lives (a GBK path).
class CurrentFolder {
public:
    explicit CurrentFolder(const CString& folder) : m_back(std::filesystem::current_path()) {
        std::filesystem::current_path(win32::GbkPathToNative(folder.str()));
    }
    ~CurrentFolder() { std::filesystem::current_path(m_back); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path m_back;
};

// The map written to, or read from, the file at path as a host does (the path as it is given).
void SaveMap(CGeoMap& map, const CString& path) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    map.Serialize(ar);
    ar.Close();
}

void LoadMap(CGeoMap& map, const CString& path) {
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    map.Serialize(ar);
}

std::vector<CString> FileNames(const CGeoMap& map) {
    std::vector<CString> names;
    for (int i = 0; i < map.GetLayerCount(); ++i) names.push_back(map.FindLayer(i)->GetFileName());
    return names;
}

// Every file of the folder with its bytes, but the lock file its saves share (which stays for good).
std::map<std::string, std::string> FolderBytes(const CString& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(win32::GbkPathToNative(folder.str())))
        if (e.path().filename() != CFolderLock::FileName())
            files[e.path().filename().string()] = testsupport::ReadFileBytes(e.path().string());
    return files;
}

CString MapSavedElsewhere(const CString& path) {
    return "地图文件[" + path +
           "]在本程序读入后已被另一程序保存, 保存将覆盖其修改, 保存未完成。"
           "请重新打开该地图以读入那次保存(本程序未保存的修改随之放弃), 或将地图另存为其他文件。";
}

// A string as the archive holds it (a length byte, under 255 bytes).
std::string Stored(const CString& text) { return std::string(1, static_cast<char>(text.GetLength())) + text.str(); }

// A map of layers named A, B, C... from the head.
void Fill(CGeoMap& map, const char* names) {
    for (const char* p = names; *p; ++p) {
        auto* layer = new CGeoLayer;
        layer->SetObjectName(CString(*p));
        map.AddLayer(layer, -1);
    }
}

}  // namespace

TEST(GeoMap, FirstMapOfAProcessIsNamedOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whatever ran before
    auto firstTwoMaps = [] {
        CGeoMap a;
        CGeoMap b;
        std::exit(a.GetObjectName() == "图 1" && b.GetObjectName() == "图 2" ? 0 : 1);
    };
    EXPECT_EXIT(firstTwoMaps(), ::testing::ExitedWithCode(0), "");
}

TEST(GeoMap, AddLayerPositions) {
    struct Case { int position; int result; const char* order; };
    const Case cases[] = {
        {-2, 1, "XABCDE"}, {-1, 1, "ABCDEX"}, {0, 1, "AXBCDE"}, {4, 1, "ABCDEX"},
        {5, 0, "ABCDE"},   {-3, 0, "ABCDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CGeoMap map;
        Fill(map, "ABCDE");
        auto* x = new CGeoLayer;
        x->SetObjectName("X");
        EXPECT_EQ(map.AddLayer(x, c.position), c.result);
        if (!c.result) delete x;
        std::string order;
        for (const CString& n : Names(map)) order += n.str();
        EXPECT_EQ(order, c.order);
    }
    CGeoMap map;
    Fill(map, "A");
    EXPECT_EQ(map.AddLayer(map.FindLayer(0), -1), 0);  // already in the map
    EXPECT_EQ(map.AddLayer(nullptr, -1), 0);
}

TEST(GeoMap, MoveLayerAndRefusals) {
    struct Case { int index; int how; int result; const char* order; };
    const Case cases[] = {
        {0, 1, 0, "ABCD"}, {0, 3, 0, "ABCD"}, {3, 0, 0, "ABCD"}, {3, 2, 0, "ABCD"}, {1, 7, 0, "ABCD"},
        {1, -1, 0, "ABCD"}, {1, 1, 1, "BACD"}, {1, 0, 1, "ACBD"}, {1, 2, 1, "ACDB"}, {2, 3, 1, "CABD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.how);
        CGeoMap map;
        Fill(map, "ABCD");
        EXPECT_EQ(map.MoveLayer(map.FindLayer(c.index), c.how), c.result);
        std::string order;
        for (const CString& n : Names(map)) order += n.str();
        EXPECT_EQ(order, c.order);
    }
    CGeoMap map;
    CGeoLayer stranger;
    EXPECT_EQ(map.MoveLayer(&stranger, 0), 0);
    EXPECT_EQ(map.DelLayer(&stranger), 0);
}

TEST(GeoMap, FindLayerByIndexNameAndPointer) {
    CGeoMap map;
    Fill(map, "aAb");
    EXPECT_EQ(map.FindLayer(CString("A")), map.FindLayer(1));
    EXPECT_EQ(map.FindLayer(CString("B")), nullptr);
    EXPECT_EQ(map.FindLayer(-1), nullptr);
    EXPECT_EQ(map.FindLayer(3), nullptr);
    EXPECT_EQ(map.FindLayer(map.FindLayer(2)), 2);
    EXPECT_EQ(map.DelLayer(map.FindLayer(0)), 1);
    EXPECT_EQ(map.GetLayerCount(), 2);
    map.ClearMap();
    EXPECT_EQ(map.GetLayerCount(), 0);
}

TEST(GeoMap, SaveLayerAppendsLyrUnlessPresent) {
    TempDir dir;
    struct Case { const char* given; const char* saved; };
    const Case cases[] = {
        {"roads", "roads.LYR"}, {"roads.lyr", "roads.lyr"}, {"roads.LyR", "roads.LyR"},
        {"图层.LYR", "图层.LYR"}, {"abc", "abc.LYR"}, {"x.LYR.txt", "x.LYR.txt.LYR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CGeoMap map;
        CGeoLayer* layer = VectorLayerWithBoxes("L", 1);
        map.AddLayer(layer, -1);
        EXPECT_EQ(map.SaveLayer(layer, dir(c.given)), 1);
        EXPECT_EQ(layer->GetFileName(), dir(c.saved));
        EXPECT_TRUE(Exists(dir(c.saved)));
    }
    // A path of four characters or fewer always gets the suffix, even ".LYR" itself.
    CGeoMap map;
    CGeoLayer* layer = VectorLayerWithBoxes("L", 0);
    map.AddLayer(layer, -1);
    TempDir cwd;
    std::string old = std::getenv("PWD") ? std::getenv("PWD") : ".";
    ASSERT_EQ(chdir(win32::GbkPathToNative(cwd("").str()).c_str()), 0);
    EXPECT_EQ(map.SaveLayer(layer, ".LYR"), 1);
    EXPECT_EQ(layer->GetFileName(), ".LYR.LYR");
    ASSERT_EQ(chdir(old.c_str()), 0);
}

TEST(GeoMap, SaveLayerAsksWhenThereIsNoPath) {
    TempDir dir;
    ScriptedUser user;
    DriverScope scope(&user);
    CGeoMap map;
    CGeoLayer* layer = VectorLayerWithBoxes("图层甲", 1);
    map.AddLayer(layer, -1);
    EXPECT_EQ(map.SaveLayer(layer, ""), 0);  // cancelled
    ASSERT_EQ(user.titles.size(), 1u);
    EXPECT_EQ(user.titles[0], "保存图层");
    user.path = dir("chosen");
    EXPECT_EQ(map.SaveLayer(layer, ""), 1);
    EXPECT_EQ(layer->GetFileName(), dir("chosen.LYR"));
    EXPECT_EQ(map.SaveLayer(layer, ""), 1);  // the layer's own file name now, no dialog
    EXPECT_EQ(user.titles.size(), 2u);
}

TEST(GeoMap, UnopenablePathsAreReported) {
    TempDir dir;
    ScriptedUser user;
    DriverScope scope(&user);
    CGeoMap map;
    CGeoLayer* layer = VectorLayerWithBoxes("L", 1);
    map.AddLayer(layer, -1);
    EXPECT_EQ(map.SaveLayer(layer, dir("no/such/folder/a")), 0);
    EXPECT_EQ(map.LoadLayer(dir("missing.LYR")), nullptr);
    ASSERT_EQ(AfxGetMessageLog().size(), 2u);
    EXPECT_EQ(AfxGetMessageLog()[0].nIDHelp, 0xF100u);
    EXPECT_EQ(AfxGetMessageLog()[1].nIDHelp, 0xF101u);
    EXPECT_EQ(layer->GetFileName(), "");
}

TEST(GeoMap, EmptyFilesAndUnknownClassesLoadAsNothingSilently) {
    TempDir dir;
    DriverScope scope(nullptr);
    CGeoMap map;
    WriteBytes(dir("empty.LYR"), "");
    EXPECT_EQ(map.LoadLayer(dir("empty.LYR")), nullptr);
    auto* plain = new CGeoLayer;  // a layer class a layer file may not name
    map.AddLayer(plain, -1);
    ASSERT_EQ(map.SaveLayer(plain, dir("plain")), 1);
    EXPECT_EQ(map.LoadLayer(dir("plain.LYR")), nullptr);
    // A layer class a file may name but this process does not hold loads as nothing too.
    for (const char* name : {"CGeoImageLayer", "CGeoDEMLayer"}) {
        if (CRuntimeClass::FromName(name)) continue;
        WriteBytes(dir("missing.LYR"), std::string(1, static_cast<char>(std::strlen(name))) + name);
        EXPECT_EQ(map.LoadLayer(dir("missing.LYR")), nullptr) << name;
    }
    EXPECT_TRUE(AfxGetMessageLog().empty());
}

TEST(GeoMap, LayerFileRoundTripAndTruncation) {
    TempDir dir;
    CGeoMap map;
    CGeoVectorLayer* layer = VectorLayerWithBoxes("道路", 3);
    map.AddLayer(layer, -1);
    ASSERT_EQ(map.SaveLayer(layer, dir("roads")), 1);
    std::string bytes = Slurp(dir("roads.LYR"));
    ASSERT_EQ(bytes.substr(0, 16), std::string("\x0F") + "CGeoVectorLayer");

    CGeoLayer* back = map.LoadLayer(dir("roads.LYR"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer)));
    EXPECT_EQ(back->GetObjectName(), "道路");
    EXPECT_EQ(back->GetFileName(), dir("roads.LYR"));
    EXPECT_EQ(static_cast<CGeoVectorLayer*>(back)->GetObjectCount(), 3);
    delete back;

    // Every cut of the layer record reaches the caller as an archive exception; the half-read layer is
    // freed (the leak checker sees nothing) and the file is released.
    for (size_t cut = 17; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE(cut);
        WriteBytes(dir("cut.LYR"), bytes.substr(0, cut));
        EXPECT_THROW(map.LoadLayer(dir("cut.LYR")), CArchiveException);
    }
}

TEST(GeoMap, FailedSaveKeepsTheOldLayerFile) {
    TempDir dir;
    CGeoMap map;
    auto* layer = new CThrowingTestLayer;
    map.AddLayer(layer, -1);
    WriteBytes(dir("keep.LYR"), "previous");
    EXPECT_THROW(map.SaveLayer(layer, dir("keep.LYR")), CArchiveException);
    EXPECT_EQ(Slurp(dir("keep.LYR")), "previous");
    EXPECT_EQ(layer->GetFileName(), "");
}

TEST(GeoMap, MapRecordWithMarkerPathAppendsOnLoad) {
    TempDir dir;
    ScriptedUser user;  // cancels the dialog asked for the layer that has no file name
    DriverScope scope(&user);
    CMemFile record;
    {
        CGeoMap map;
        CGeoVectorLayer* a = VectorLayerWithBoxes("A", 1);
        CGeoVectorLayer* b = VectorLayerWithBoxes("B", 2);
        CGeoVectorLayer* c = VectorLayerWithBoxes("C", 3);
        map.AddLayer(a, -1);
        map.AddLayer(b, -1);
        map.AddLayer(c, -1);
        a->SetFileName(dir("a.LYR"));
        c->SetFileName(dir("c.LYR"));
        CArchive ar(&record, CArchive::store);
        map.Serialize(ar);
        ar.Close();
    }
    // After the object part: count 3, the paths of a and c, and the marker for b.
    std::string bytes(record.Data().begin(), record.Data().end());
    CString markerInRecord = CString("\x03") + "\\\\\\";
    EXPECT_NE(bytes.find(markerInRecord.str()), std::string::npos);

    CGeoMap loaded;
    Fill(loaded, "X");
    record.SeekToBegin();
    CArchive ar(&record, CArchive::load);
    loaded.Serialize(ar);
    EXPECT_EQ(Names(loaded), (std::vector<CString>{"X", "A", "C"}));
    EXPECT_EQ(loaded.FindLayer(2)->GetFileName(), dir("c.LYR"));
}

TEST(GeoMap, LayerLeftOutForWantOfADriverIsLogged) {
    TempDir dir;
    DriverScope scope(nullptr);
    AfxClearMessageLog();
    CGeoMap map;
    CGeoVectorLayer* named = VectorLayerWithBoxes("A", 1);
    map.AddLayer(named, -1);
    map.AddLayer(VectorLayerWithBoxes("无名", 2), -1);
    named->SetFileName(dir("a.LYR"));
    CMemFile record;
    CArchive ar(&record, CArchive::store);
    map.Serialize(ar);
    ar.Close();
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_TRUE(AfxGetMessageLog()[0].bFileDialog);
    EXPECT_EQ(AfxGetMessageLog()[0].text, "保存图层 无名");
}

// A layer that cannot be saved stops the map's save: the map's record throws CUserException after naming
// the layer and why, with the words that the map was not saved; the layer's file stays as it was. (Saved
// through a document, nothing of the map's save is published then: see the shared-folder save tests.)
TEST(GeoMap, ALayerThatCannotBeSavedStopsTheMapsSaveAndIsNamed) {
    TempDir dir;
    DriverScope scope(nullptr);
    CGeoMap map;
    CGeoVectorLayer* a = VectorLayerWithBoxes("A", 1);
    CGeoVectorLayer* b = VectorLayerWithBoxes("B", 2);
    auto* c = new CThrowingTestLayer;
    c->SetObjectName("C");
    map.AddLayer(a, -1);
    map.AddLayer(b, -1);
    map.AddLayer(c, -1);
    a->SetFileName(dir("a.LYR"));
    ASSERT_EQ(map.SaveLayer(b, dir("b.LYR")), 1);
    c->SetFileName(dir("c.LYR"));
    WriteBytes(dir("c.LYR"), "previous");
    // A layer file marked read-only is not replaced, though its folder would allow it.
    ASSERT_EQ(::chmod(win32::GbkPathToNative(dir("b.LYR").str()).c_str(), 0444), 0);
    const std::string before = Slurp(dir("b.LYR"));
    b->Add(new CTestShape(CRect(500, 500, 510, 510)));
    for (int round = 0; round < 2; ++round) {
        AfxClearMessageLog();
        CMemFile record;
        CArchive ar(&record, CArchive::store);
        EXPECT_THROW(map.Serialize(ar), CUserException) << round;
        ar.Abort();
        const auto& log = AfxGetMessageLog();
        if (round == 0) {
            EXPECT_EQ(Slurp(dir("b.LYR")), before);
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0].text, dir("b.LYR") + ": 拒绝访问。");
            EXPECT_EQ(log[1].text, "图层未保存: B (" + dir("b.LYR") + ")\n地图未保存。");
            ::chmod(win32::GbkPathToNative(dir("b.LYR").str()).c_str(), 0644);
        } else {
            // The layer's own failure, as its exception tells it.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].text.Left(log[0].text.Find('\n')), "图层未保存: C (" + dir("c.LYR") + ")");
            EXPECT_NE(log[0].text.Find("地图未保存。"), -1);
        }
        EXPECT_EQ(Slurp(dir("c.LYR")), "previous");
        EXPECT_EQ(c->GetFileName(), dir("c.LYR"));
    }
}

TEST(GeoMap, LoadingGoesOnPastEveryLayerFileThatCannotBeRead) {
    TempDir dir;
    DriverScope scope(nullptr);
    CMemFile record;
    const char* files[] = {"empty.LYR", "cut.LYR", "missing.LYR", "good.LYR"};
    {
        CGeoMap map;
        for (const char* file : files) {
            CGeoVectorLayer* layer = VectorLayerWithBoxes(file, 3);
            layer->SetFileName(dir(file));
            map.AddLayer(layer, -1);
        }
        CArchive ar(&record, CArchive::store);
        map.Serialize(ar);
        ar.Close();
    }
    WriteBytes(dir("empty.LYR"), "");
    const std::string whole = Slurp(dir("cut.LYR"));
    WriteBytes(dir("cut.LYR"), whole.substr(0, whole.size() / 2));
    ASSERT_EQ(std::remove(win32::GbkPathToNative(dir("missing.LYR").str()).c_str()), 0);

    AfxClearMessageLog();
    CGeoMap loaded;
    record.SeekToBegin();
    CArchive ar(&record, CArchive::load);
    loaded.Serialize(ar);
    EXPECT_EQ(Names(loaded), (std::vector<CString>{"good.LYR"}));
    const auto& log = AfxGetMessageLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].text, "图层文件无法读取: " + dir("empty.LYR"));
    EXPECT_EQ(log[1].text.Left(log[1].text.Find('\n')), "图层文件无法读取: " + dir("cut.LYR"));
    EXPECT_EQ(log[2].text, dir("missing.LYR") + ": 找不到文件。");
}

// A host run in its project folder names its layer files relative to it ("a.LYR", "sub/图层.LYR"), and
// one of them outside it. The map keeps the names inside its folder relative to the folder, the others
// absolute, and opened from any current folder finds the project's layers, not a file of the same name
// in the current folder.
TEST(GeoMap, RelativeLayerNamesAreTakenFromTheMapsFolderNotTheCurrentOne) {
    TempDir dir;
    DriverScope scope(nullptr);
    std::filesystem::create_directories(win32::GbkPathToNative(dir("proj/sub").str()));
    std::filesystem::create_directories(win32::GbkPathToNative(dir("other").str()));
    {
        CurrentFolder here(dir("proj"));
        CGeoMap map;
        const char* given[] = {"a.LYR", "./sub/图层.LYR", "../other/c.LYR"};
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            CGeoVectorLayer* layer = VectorLayerWithBoxes(names[i], i + 1);
            layer->SetFileName(given[i]);
            map.AddLayer(layer, -1);
        }
        SaveMap(map, "m.map");
    }
    const std::string record = Slurp(dir("proj/m.map"));
    EXPECT_NE(record.find(Stored("a.LYR")), std::string::npos);
    EXPECT_NE(record.find(Stored("sub/图层.LYR")), std::string::npos);
    EXPECT_NE(record.find(Stored(dir("other/c.LYR"))), std::string::npos);

    // Another current folder holding a layer file of the same name as the project's first.
    CGeoMap decoy;
    CGeoVectorLayer* stranger = VectorLayerWithBoxes("别处", 1);
    decoy.AddLayer(stranger, -1);
    ASSERT_EQ(decoy.SaveLayer(stranger, dir("other/a.LYR")), 1);
    CurrentFolder there(dir("other"));
    AfxClearMessageLog();
    CGeoMap loaded;
    LoadMap(loaded, dir("proj/m.map"));
    EXPECT_TRUE(AfxGetMessageLog().empty()) << AfxGetMessageLog()[0].text.str();
    EXPECT_EQ(Names(loaded), (std::vector<CString>{"A", "B", "C"}));
    EXPECT_EQ(FileNames(loaded),
              (std::vector<CString>{dir("proj/a.LYR"), dir("proj/sub/图层.LYR"), dir("other/c.LYR")}));
}

// A project folder copied (or moved) elsewhere: its map loads the copy's layers, whatever became of the
// original folder. A map written before, naming its layers absolutely, is read as written; its next save
// names the layers inside its folder relative to it.
TEST(GeoMap, ACopiedMapFolderLoadsItsOwnLayersAndOldAbsoluteNamesStillLoad) {
    TempDir dir;
    DriverScope scope(nullptr);
    const std::string orig = win32::GbkPathToNative(dir("orig").str());
    const std::string copy = win32::GbkPathToNative(dir("copy").str());
    std::filesystem::create_directories(orig + "/sub");
    CMemFile before;
    {
        CGeoMap map;
        for (const char* name : {"a.LYR", "sub/b.LYR"}) {
            CGeoVectorLayer* layer = VectorLayerWithBoxes(name, 2);
            map.AddLayer(layer, -1);
            ASSERT_EQ(map.SaveLayer(layer, dir((std::string("orig/") + name).c_str())), 1);
        }
        SaveMap(map, dir("orig/m.map"));
        // The same map as a record of before: every layer named by its absolute path.
        CArchive ar(&before, CArchive::store);
        map.Serialize(ar);
        ar.Close();
    }
    WriteBytes(dir("orig/old.map"), std::string(before.Data().begin(), before.Data().end()));
    std::filesystem::copy(orig, copy, std::filesystem::copy_options::recursive);
    // The original layers change after the copy.
    {
        CGeoMap map;
        CGeoVectorLayer* changed = VectorLayerWithBoxes("原处", 1);
        map.AddLayer(changed, -1);
        ASSERT_EQ(map.SaveLayer(changed, dir("orig/a.LYR")), 1);
    }

    CGeoMap loaded;
    LoadMap(loaded, dir("copy/m.map"));
    EXPECT_EQ(Names(loaded), (std::vector<CString>{"a.LYR", "sub/b.LYR"}));
    EXPECT_EQ(FileNames(loaded), (std::vector<CString>{dir("copy/a.LYR"), dir("copy/sub/b.LYR")}));

    // The record of before names the original folder's files: an absolute name is absolute.
    CGeoMap old;
    LoadMap(old, dir("copy/old.map"));
    EXPECT_EQ(Names(old), (std::vector<CString>{"原处", "sub/b.LYR"}));
    EXPECT_EQ(FileNames(old), (std::vector<CString>{dir("orig/a.LYR"), dir("orig/sub/b.LYR")}));
    // Saved again beside its layers, it names them relative to its folder; moved, it still finds them.
    CGeoMap resaved;
    LoadMap(resaved, dir("orig/old.map"));
    SaveMap(resaved, dir("orig/old.map"));
    EXPECT_NE(Slurp(dir("orig/old.map")).find(Stored("sub/b.LYR")), std::string::npos);
    const std::string moved = win32::GbkPathToNative(dir("moved").str());
    std::filesystem::rename(orig, moved);
    AfxClearMessageLog();
    CGeoMap again;
    LoadMap(again, dir("moved/old.map"));
    EXPECT_TRUE(AfxGetMessageLog().empty());
    EXPECT_EQ(Names(again), (std::vector<CString>{"原处", "sub/b.LYR"}));
    EXPECT_EQ(FileNames(again), (std::vector<CString>{dir("moved/a.LYR"), dir("moved/sub/b.LYR")}));
}

// Two programs with one map file (two maps, each kept as its own program keeps it). B saves after both
// opened it: A's save onto the file is refused, said, and writes nothing, however often it is tried. A
// may save it elsewhere, and onto the file again once it has opened B's save. A program whose view is
// stale writes a file deleted since.
TEST(GeoMap, TwoProgramsSavingOneMapFileNeverSilentlyUndoEachOther) {
    using testsupport::LoadMapDocument;
    using testsupport::SaveMapDocument;
    TempDir dir;
    DriverScope scope(nullptr);
    const std::string path = dir("world.map").str(), copy = dir("copy.map").str();
    {
        CGeoMap first;
        first.SetObjectName("first");
        ASSERT_TRUE(SaveMapDocument(first, path));
    }
    CGeoMap a, b;
    ASSERT_TRUE(LoadMapDocument(a, path));
    ASSERT_TRUE(LoadMapDocument(b, path));
    b.SetObjectName("B");
    ASSERT_TRUE(SaveMapDocument(b, path));
    const auto bSaved = FolderBytes(dir(""));

    a.SetObjectName("A");
    for (int attempt = 0; attempt < 2; ++attempt) {
        AfxClearMessageLog();
        EXPECT_FALSE(SaveMapDocument(a, path)) << attempt;
        ASSERT_EQ(AfxGetMessageLog().size(), 1u) << attempt;
        EXPECT_EQ(AfxGetMessageLog()[0].text, MapSavedElsewhere(dir("world.map"))) << attempt;
        EXPECT_EQ(FolderBytes(dir("")), bSaved) << attempt;  // nothing written, no temporary left
    }
    EXPECT_EQ(a.GetObjectName(), "A");  // A keeps its unsaved change

    // Save As is not checked against the file A read; the copy is A's own file from then on.
    EXPECT_TRUE(SaveMapDocument(a, copy));
    EXPECT_TRUE(SaveMapDocument(a, copy));
    CGeoMap onDisk;
    ASSERT_TRUE(LoadMapDocument(onDisk, path));
    EXPECT_EQ(onDisk.GetObjectName(), "B");

    // Opened again, A saves onto the file, and again onto its own save.
    ASSERT_TRUE(LoadMapDocument(a, path));
    a.SetObjectName("A again");
    EXPECT_TRUE(SaveMapDocument(a, path));
    EXPECT_TRUE(SaveMapDocument(a, path));
    ASSERT_TRUE(LoadMapDocument(onDisk, path));
    EXPECT_EQ(onDisk.GetObjectName(), "A again");

    // B's view is stale now, but the file is gone: nothing of another program's is lost by writing it.
    ASSERT_TRUE(std::filesystem::remove(path));
    EXPECT_TRUE(SaveMapDocument(b, path));
    ASSERT_TRUE(LoadMapDocument(onDisk, path));
    EXPECT_EQ(onDisk.GetObjectName(), "B");
}

// A map's refused save is refused before its layers are saved: no layer file is written, only the map
// file is named, and the layers keep their unsaved changes.
TEST(GeoMap, ARefusedMapSaveWritesNoLayerFileAndItsLayersStayModified) {
    using testsupport::LoadMapDocument;
    using testsupport::SaveMapDocument;
    TempDir dir;
    DriverScope scope(nullptr);
    const std::string path = dir("world.map").str();
    {
        CGeoMap first;
        CGeoVectorLayer* roads = VectorLayerWithBoxes("roads", 2);
        first.AddLayer(roads, -1);
        roads->SetFileName(dir("roads.LYR"));
        ASSERT_TRUE(SaveMapDocument(first, path));
    }
    CGeoMap a, b;
    ASSERT_TRUE(LoadMapDocument(a, path));
    ASSERT_TRUE(LoadMapDocument(b, path));
    ASSERT_EQ(a.GetLayerCount(), 1);
    ASSERT_EQ(b.GetLayerCount(), 1);
    static_cast<CGeoVectorLayer*>(b.FindLayer(0))->Add(new CTestShape(CRect(100, 100, 110, 110)));
    ASSERT_TRUE(SaveMapDocument(b, path));
    const auto bSaved = FolderBytes(dir(""));

    auto* roads = static_cast<CGeoVectorLayer*>(a.FindLayer(0));
    roads->Add(new CTestShape(CRect(200, 200, 210, 210)));
    roads->Add(new CTestShape(CRect(300, 300, 310, 310)));
    ASSERT_TRUE(roads->IsModified());
    AfxClearMessageLog();
    EXPECT_FALSE(SaveMapDocument(a, path));
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageLog()[0].text, MapSavedElsewhere(dir("world.map")));
    EXPECT_EQ(FolderBytes(dir("")), bSaved);
    EXPECT_TRUE(roads->IsModified());
    EXPECT_EQ(roads->GetObjectCount(), 4);
}
