// The vector layer: IDs and the object index, its record with the attribute database beside the layer
// file, older layer types, copies and destruction.
#include "core/GeoVectorLayer.h"

#include "core/GeoSettings.h"
#include "core/TestShape.h"
#include "ObjectBytes.h"

#include <tamsel/GeoAttributeDatabase.h>
#include <win32/codepage.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Builds one field description for the schemas below. The size of 0 and the empty default are for
// fields that need neither, such as the double fields H and DEPTH.
CDaoFieldInfo Field(const char* name, short type, LONG size = 0, const char* defaultValue = "") {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    f.m_strDefaultValue = defaultValue;
    return f;
}

// Common fields NAME (text, default "未知") and H (double); class 1 "道路" with WIDTH (long, default
// "7"), class 2 "河流" with DEPTH (double).
CGeoTheme MakeTheme() {
    CGeoTheme theme;
    theme.AddField(Field("NAME", dbText, 20, "未知"), -2);
    theme.AddField(Field("H", dbDouble), -2);
    CGeoGClass road, river;
    road.SetGCID(1);
    road.SetGCName("道路");
    road.AddField(Field("WIDTH", dbLong, 0, "7"), -2);
    river.SetGCID(2);
    river.SetGCName("河流");
    river.AddField(Field("DEPTH", dbDouble), -2);
    theme.AddGC(road, -2);
    theme.AddGC(river, -2);
    return theme;
}

// Appends the variants in the order given and returns the caller's list, so it can be passed
// inline to SetAttribute. The order must follow the schema: common fields NAME and H first, then
// the class's own field. FillLayer gives three values per object for this reason.
CGeoValueList* Values(std::initializer_list<COleVariant> vs, CGeoValueList& out) {
    for (COleVariant v : vs) out.AddTail(v);
    return &out;
}

// Sets the class before Add, so the layer sees it as the object goes in. The shape is 10 by 10 and
// starts at x. Shapes keep the auto-remove flag, so the layer deletes them with itself, as the
// destruction test expects.
CTestShape* Shape(CGeoVectorLayer& layer, UINT nClass, int x = 0) {
    CTestShape* s = new CTestShape(CRect(x, 0, x + 10, 10));
    s->SetObjectClassID(nClass);
    EXPECT_TRUE(layer.Add(s));
    return s;
}

// A fresh folder under the test output folder (GBK name given, created through its native form).
CString TestDir(const char* name) {
    // Each test wipes and recreates its own folder. Files left from an earlier run then cannot
    // make Exists pass or change what a load finds.
    CString dir = CString(CORVANE_TEST_OUTPUT_DIR) + "/vlayer-" + name;
    std::string native = win32::GbkPathToNative(dir.str());
    // The shell gets the native form of the path. The GBK CString is what is returned and passed
    // to the library.
    EXPECT_EQ(std::system(("rm -rf '" + native + "' && mkdir -p '" + native + "'").c_str()), 0);
    return dir;
}

// True when stat succeeds on the native path. Because stat follows links, a link whose target is
// missing counts as absent.
bool Exists(const CString& gbkPath) {
    struct stat sb;
    return ::stat(win32::GbkPathToNative(gbkPath.str()).c_str(), &sb) == 0;
}

// Reads in binary mode, so the byte-for-byte comparison in the round trip sees exactly what was
// written.
std::string Slurp(const CString& gbkPath) {
    std::ifstream in(win32::GbkPathToNative(gbkPath.str()), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Uses a file archive, so the layer learns the file's path. The round-trip test shows the layer
// then writes its database beside that file, under the file's title with .mdb. The archive is
// closed before the file so its buffered bytes reach the file.
void StoreLayer(CGeoVectorLayer& layer, const CString& path) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    layer.Serialize(ar);
    ar.Close();
    file.Close();
}

// Nothing is closed explicitly: the archive and the file go out of scope when the function
// returns.
void LoadLayer(CGeoVectorLayer& layer, const CString& path) {
    CFile file(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    layer.Serialize(ar);
}

// The layer with three shapes of classes 1, 2, 1, their records, and display conditions.
void FillLayer(CGeoVectorLayer& layer) {
    // The theme comes first, so that classes 1 and 2 and the attribute writes below find their
    // fields.
    layer.m_Theme = MakeTheme();
    layer.SetObjectName("道路图层");
    CTestShape* a = Shape(layer, 1, 0);
    CTestShape* b = Shape(layer, 2, 20);
    CTestShape* c = Shape(layer, 1, 40);
    c->SetZ(12.5);
    CGeoValueList va, vb, vc;
    // The values are NAME, H, then the class field: WIDTH for class 1 (a and c) and DEPTH for
    // class 2 (b). Shape a's WIDTH is 30 and c's is 8.
    ASSERT_TRUE(layer.SetAttribute(a, Values({COleVariant("一环路"), COleVariant(1.5), COleVariant(LONG(30))}, va)));
    ASSERT_TRUE(layer.SetAttribute(b, Values({COleVariant("清河"), COleVariant(0.5), COleVariant(3.25)}, vb)));
    ASSERT_TRUE(layer.SetAttribute(c, Values({COleVariant("Road"), COleVariant(2.0), COleVariant(LONG(8))}, vc)));
    GEOVIEW wide;
    wide.m_fLineWidth = 2.0f;
    // StoredLoadedAndStoredAgain reads this class-1 rule back by the same name and condition after
    // a reload, and expects the line width of 2.
    layer.GetAttriDispParam().SetGeoView(1, "宽路", "%WIDTH%=[20,*)", wide);
    layer.GetAttriDispParam().AddCondition(0, "all", "%H%>1");
}

// Runs the sqlite3 tool on the database file and returns stdout and stderr together. An error
// therefore shows up as text in the comparison. Output is read in 256-byte chunks until fread
// returns 0. If popen fails, the result is empty.
std::string RunSqlite(const CString& gbkPath, const char* sql) {
    std::string cmd = "sqlite3 '" + win32::GbkPathToNative(gbkPath.str()) + "' \"" + sql + "\" 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Sets the global index switch for one scope and puts back the saved value in the destructor. This
// holds even when an ASSERT returns early, so no test leaves the switch changed for later tests.
struct AvlPermit {
    explicit AvlPermit(int on) : saved(IsAvlPermit()) { SetAvlPermit(on); }
    ~AvlPermit() { SetAvlPermit(saved); }
    int saved;
};

}  // namespace

// Two objects of one ID: the index finds the first listed. Replacing the second leaves that so;
// replacing the first hands its place in the index to the new object.
TEST(GeoVectorLayerObjects, ReplacingObjectsThatShareAnIDKeepsTheFirstListedFound) {
    AvlPermit guard(1);
    CGeoVectorLayer layer;
    CTestShape* first = Shape(layer, 1);
    CTestShape* second = Shape(layer, 1, 20);
    second->SetID(first->GetID());
    const UINT id = first->GetID();
    // The list now holds two objects with one ID. The lookup that builds the index must return the
    // first listed.
    EXPECT_EQ(layer.FindObj(id), first);  // builds the index
    CTestShape* later = new CTestShape(CRect(30, 0, 40, 10));
    // Replace puts later in second's place and unlinks second, but does not free it, so the test
    // deletes it.
    layer.Replace(later, second);
    delete second;
    EXPECT_EQ(layer.FindObj(id), first);
    CTestShape* earlier = new CTestShape(CRect(50, 0, 60, 10));
    // Here earlier takes over first's ID and position. The index entry for the ID must now point
    // at the new object.
    layer.Replace(earlier, first);
    delete first;
    EXPECT_EQ(layer.FindObj(id), earlier);
    ASSERT_TRUE(layer.Delete(earlier, 0));
    delete earlier;
    // Only the address is compared; the freed object is never touched.
    EXPECT_NE(layer.FindObj(id), earlier);
}

TEST(GeoVectorLayerObjects, IdsIndexAndReplaceWithTheIndexOnAndOff) {
    // Every check runs with the index on and then off, so both lookup paths must give the same
    // answers.
    for (int permit : {1, 0}) {
        SCOPED_TRACE(permit ? "index on" : "index off");
        AvlPermit guard(permit);
        CGeoVectorLayer layer;
        CTestShape* a = new CTestShape(CRect(0, 0, 5, 5));
        ASSERT_TRUE(layer.Add(a));
        // In an empty layer, IDs start at 1 and the user ID follows the ID.
        EXPECT_EQ(a->GetID(), 1u);
        EXPECT_EQ(a->GetUserID(), 1u);
        EXPECT_EQ(a->GetLayer(), &layer);
        EXPECT_EQ(layer.FindObj(1), a);
        // ID 0 is never handed out, so looking it up finds nothing.
        EXPECT_EQ(layer.FindObj(0), nullptr);
        // Removal clears the layer link and the list position. It leaves the former layer in the
        // user data pointer.
        ASSERT_TRUE(layer.Delete(a, 1));
        EXPECT_EQ(a->GetLayer(), nullptr);
        EXPECT_EQ(a->GetObjectDataPtr(), &layer) << "the former layer is kept in the user pointer";
        EXPECT_EQ(a->GetPosInLayer(), nullptr);
        EXPECT_EQ(layer.FindObj(1), nullptr);
        delete a;

        // IDs are not reused. ID 1 was freed, yet b gets 2 and c gets 3, so GetMaxID reports 3.
        CTestShape* b = Shape(layer, 1);
        EXPECT_EQ(b->GetID(), 2u);
        CTestShape* c = Shape(layer, 2);
        EXPECT_EQ(layer.GetMaxID(), 3);
        EXPECT_EQ(layer.FindObj(3), c);

        // The new object takes the old one's place, IDs, class, name and view.
        GEOVIEW v;
        v.m_crLineColor = 0x123456;
        b->SetGeoView(v);
        b->SetObjectName("旧");
        CTestShape* n = new CTestShape(CRect(1, 1, 2, 2));
        // The new object is the first argument and the one it replaces is the second.
        layer.Replace(n, b);
        EXPECT_EQ(n->GetID(), 2u);
        EXPECT_EQ(n->GetUserID(), 2u);
        EXPECT_EQ(n->GetObjectClassID(), 1u);
        EXPECT_EQ(n->GetObjectName(), "旧");
        EXPECT_EQ(n->GetGeoView().m_crLineColor, 0x123456u);
        EXPECT_EQ(n->GetLayer(), &layer);
        // Object n is at the head because b was the first listed once a was deleted.
        EXPECT_EQ(layer.m_ObjList.GetHead(), n);
        EXPECT_EQ(b->GetPosInLayer(), nullptr);
        EXPECT_EQ(b->GetLayer(), &layer) << "the old object keeps its link";
        EXPECT_EQ(layer.FindObj(2), n);
        // Deleting the replaced object leaves the new one in the list and in the index.
        EXPECT_TRUE(layer.Delete(b, 0));
        delete b;
        EXPECT_EQ(layer.FindObj(2), n);
        // The two remaining objects are n and c.
        EXPECT_EQ(layer.GetObjectCount(), 2);

        // A layer that is not editable refuses both ways.
        layer.Editable(0);
        // extra lives on the stack, so the refused Add must not take it in.
        CTestShape extra;
        EXPECT_FALSE(layer.Add(&extra));
        EXPECT_FALSE(layer.Delete(n, 0));
        EXPECT_EQ(layer.GetObjectCount(), 2);
        layer.Editable(1);
        // A non-vector object is refused even though the layer is editable again.
        CGeoAccessorialObject notVector;
        EXPECT_FALSE(layer.Add(&notVector));
    }
}

// A deletion made while the switch is off must still make the built index stale. Otherwise, once
// the switch is back on, ID 1 would resolve to the freed object.
TEST(GeoVectorLayerObjects, IndexNeverOutlivesChangesMadeWhileSwitchedOff) {
    AvlPermit guard(1);
    CGeoVectorLayer layer;
    CTestShape* a = Shape(layer, 0);
    Shape(layer, 0);
    EXPECT_EQ(layer.FindObj(1), a);  // builds the index
    // The switch is flipped directly here; the guard still restores the value the test started
    // with.
    SetAvlPermit(0);
    ASSERT_TRUE(layer.Delete(a, 0));
    delete a;
    SetAvlPermit(1);
    EXPECT_EQ(layer.FindObj(1), nullptr);
    EXPECT_NE(layer.FindObj(2), nullptr);
}

// The layer's destructor frees objects that have the auto-remove flag. It only unlinks the others,
// and does so whether or not the layer is editable. Here kept is freed by the test.
TEST(GeoVectorLayerObjects, DestructionDeletesOwnedAndUnlinksTheRest) {
    for (int editable : {1, 0}) {
        CTestShape* kept = new CTestShape(CRect(0, 0, 1, 1));
        kept->SetAutoRemoveByLayer(0);
        {
            CGeoVectorLayer layer;
            Shape(layer, 1);  // owned: deleted with the layer
            ASSERT_TRUE(layer.Add(kept));
            Shape(layer, 1);
            // Editing is locked last, so destruction must also work on a locked layer.
            layer.Editable(editable);
        }
        EXPECT_EQ(kept->GetLayer(), nullptr) << "editable " << editable;
        EXPECT_EQ(kept->GetPosInLayer(), nullptr);
        delete kept;
    }
}

TEST(GeoVectorLayerObjects, DestructionKeepsRecordsStillShared) {
    CString dir = TestDir("shared");
    CTestShape* kept = new CTestShape(CRect(0, 0, 1, 1));
    kept->SetAutoRemoveByLayer(0);
    kept->SetObjectClassID(1);
    CTestShape* lone = new CTestShape(CRect(0, 0, 1, 1));
    lone->SetAutoRemoveByLayer(0);
    lone->SetObjectClassID(1);
    {
        CGeoVectorLayer layer;
        layer.m_Theme = MakeTheme();
        // owned is listed before kept, which will share its record. lone gets a record of its own.
        CTestShape* owned = Shape(layer, 1);  // listed before the object that shares its record
        ASSERT_TRUE(layer.Add(kept));
        ASSERT_TRUE(layer.Add(lone));
        // Giving kept owned's user ID makes the two objects point at one attribute record.
        kept->SetUserID(owned->GetUserID());
        CGeoValueList va, vb;
        ASSERT_TRUE(layer.SetAttribute(owned, Values({COleVariant("a"), COleVariant(1.0), COleVariant(LONG(1))}, va)));
        ASSERT_TRUE(layer.SetAttribute(lone, Values({COleVariant("b"), COleVariant(2.0), COleVariant(LONG(2))}, vb)));
        // The store writes s.mdb beside s.LYR. The database is then reopened after the layer is
        // gone.
        StoreLayer(layer, dir + "/s.LYR");
    }
    // What the destruction removed is a change no save took: the file keeps what was stored.
    CGeoAttributeDatabase db(GetDAOEngine(), dir + "/s.mdb", 0);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.IsExistID(kept->GetUserID(), 1)) << "shared with the owned object, which keeps it";
    EXPECT_TRUE(db.IsExistID(lone->GetUserID(), 1)) << "dropped with the unsaved changes";
    delete kept;
    delete lone;
}

TEST(GeoVectorLayerObjects, CopiesTakeSchemaAndRulesButNoObjects) {
    CGeoVectorLayer layer(CRect(10, 20, 110, 220));
    layer.m_Theme = MakeTheme();
    layer.SetObjectName("源");
    layer.SetLayerOrigin(3.0, 4.0);
    layer.GetAttriDispParam().AddCondition(1, "s", "%H%>1");
    Shape(layer, 1);
    // The copy comes back as a CGeoObject. The test casts it to a vector layer and owns it, hence
    // the delete below.
    CGeoObject* dup = layer.Duplicate(0, 0);
    ASSERT_NE(dup, nullptr);
    CGeoVectorLayer* copy = static_cast<CGeoVectorLayer*>(dup);
    EXPECT_EQ(copy->GetObjectCount(), 0);
    EXPECT_EQ(copy->GetObjectName(), "源");
    EXPECT_EQ(copy->GetPosition(), CRect(10, 20, 110, 220));
    EXPECT_EQ(copy->m_Theme.GetGCCount(), 2);
    EXPECT_NE(copy->GetAttriDispParam().GetCondition(1, "s"), nullptr);
    double x = 0, y = 0;
    copy->GetLayerOrigin(x, y);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 4.0);
    delete dup;

    // The copy is gone. The layer now lists shapes of classes 1, 2, 1 and 0.
    CUIntArray ids, counts;
    Shape(layer, 2);
    Shape(layer, 1);
    Shape(layer, 0);
    // Class 0 is left out. Class 1 is counted twice and class 2 once, and ids and counts are
    // parallel arrays.
    layer.GetUsedGCID(ids, &counts);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(ids[1], 2u);
    // This gives the theme's two classes, whether or not any object uses them.
    layer.GetAllGCID(ids);
    EXPECT_EQ(ids.GetSize(), 2);
    EXPECT_TRUE(layer.HasField());
    // User ID 2 belongs to the class-2 shape, so the lookup with class 1 fails. With 0 as the
    // class, the test expects the lookup to succeed.
    EXPECT_TRUE(layer.IsExistUserID(2, 2));
    EXPECT_FALSE(layer.IsExistUserID(2, 1));
    EXPECT_TRUE(layer.IsExistUserID(2, 0));

    CGeoTheme theme = MakeTheme();
    // The name and the file name are trimmed of their surrounding spaces. The new layer gets the
    // bounds checked below and starts editable.
    CGeoVectorLayer* made = CreateVectorLayer(nullptr, &theme, "  新层 ", " a.LYR ", 0);
    EXPECT_EQ(made->GetPosition(), CRect(0, 0, 5000000, 5000000));
    EXPECT_EQ(made->GetObjectName(), "新层");
    EXPECT_EQ(made->GetFileName(), "a.LYR");
    EXPECT_EQ(made->m_Theme.GetGCCount(), 2);
    EXPECT_TRUE(made->CanBeEdited());
    delete made;
}

TEST(GeoVectorLayerRecord, StoredLoadedAndStoredAgainWithItsDatabase) {
    CString dir1 = TestDir("round1"), dir2 = TestDir("round2");
    CString path1 = dir1 + "/道路.LYR", path2 = dir2 + "/道路.LYR";
    {
        CGeoVectorLayer layer;
        FillLayer(layer);
        StoreLayer(layer, path1);
        // After a store, attribute work goes to the database beside the saved file.
        EXPECT_EQ(layer.GetAttributeDatabase()->GetPathName(), dir1 + "/道路.mdb")
            << "the layer works on the saved file from now on";
    }
    ASSERT_TRUE(Exists(dir1 + "/道路.mdb"));
    // Only class 1 has table GC_1, so its rows come from a and c, with user IDs 1 and 3. Rows are
    // ordered by UserID, with fields separated by "|" and one row per line.
    EXPECT_EQ(RunSqlite(dir1 + "/道路.mdb", "SELECT UserID, NAME, WIDTH FROM GC_1 ORDER BY UserID;"),
              "1|\xe4\xb8\x80\xe7\x8e\xaf\xe8\xb7\xaf|30\n3|Road|8\n");

    CGeoVectorLayer loaded;
    LoadLayer(loaded, path1);
    ASSERT_EQ(loaded.GetObjectCount(), 3);
    ASSERT_NE(loaded.GetAttributeDatabase(), nullptr);
    EXPECT_FALSE(loaded.GetAttributeDatabase()->IsReadOnly());
    EXPECT_TRUE(loaded.CanBeEdited());
    EXPECT_EQ(loaded.GetObjectName(), "道路图层");
    CGeoVectorObject* first = static_cast<CGeoVectorObject*>(loaded.m_ObjList.GetHead());
    EXPECT_EQ(first->GetLayer(), &loaded);
    EXPECT_EQ(first->GetPosInLayer(), loaded.m_ObjList.GetHeadPosition());
    // The tail object is c, which got ID 3 when it was added.
    EXPECT_EQ(loaded.FindObj(3), loaded.m_ObjList.GetTail());
    CGeoValueList values;
    // The arguments are user ID 2, the list, and class 2; success returns 1. Values come back as
    // NAME, H, DEPTH, so the head is b's name and the tail is its depth of 3.25.
    EXPECT_EQ(loaded.GetAttribute(2, &values, 2), 1);
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values.GetHead().strVal, "清河");
    EXPECT_EQ(values.GetTail().dblVal, 3.25);
    GEOVIEW got;
    EXPECT_EQ(loaded.GetAttriDispParam().GetGeoView(1, "宽路", "%WIDTH%=[20,*)", got), 1);
    EXPECT_EQ(got.m_fLineWidth, 2.0f);

    StoreLayer(loaded, path2);
    // Storing the loaded layer again must reproduce the first file exactly, so loading must
    // rebuild every stored field.
    EXPECT_EQ(Slurp(path2), Slurp(path1)) << "stored again byte for byte";
    EXPECT_TRUE(Exists(dir2 + "/道路.mdb"));
}

TEST(GeoVectorLayerRecord, ReadOnlyMissingAndUnnamedDatabases) {
    CString dir = TestDir("files");
    CString path = dir + "/roads.LYR", db = dir + "/roads.mdb";
    {
        CGeoVectorLayer layer;
        FillLayer(layer);
        StoreLayer(layer, path);
    }
    // The database is made read-only on disk before the load.
    ASSERT_EQ(::chmod(win32::GbkPathToNative(db.str()).c_str(), 0444), 0);
    // The log is cleared so that only this load's messages are counted.
    AfxClearMessageLog();
    {
        CGeoVectorLayer layer;
        LoadLayer(layer, path);
        // The load warns exactly once, with an exclamation icon and OK. The database is opened
        // read-only and the layer is locked against editing.
        ASSERT_EQ(AfxGetMessageLog().size(), 1u);
        EXPECT_EQ(AfxGetMessageLog()[0].text,
                  "数据库[" + db + "]只能以只读方式打开!\n所有对此属性库的操作都将被禁止!");
        EXPECT_EQ(AfxGetMessageLog()[0].nType, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
        ASSERT_NE(layer.GetAttributeDatabase(), nullptr);
        EXPECT_TRUE(layer.GetAttributeDatabase()->IsReadOnly());
        EXPECT_FALSE(layer.CanBeEdited());
        EXPECT_TRUE(layer.IsLockEditable());
        CTestShape shape;
        EXPECT_FALSE(layer.Add(&shape));
        CGeoValueList values;
        // Reading records still works on the read-only database.
        EXPECT_EQ(layer.GetAttribute(1, &values, 1), 1) << "records still read";
    }
    ::chmod(win32::GbkPathToNative(db.str()).c_str(), 0644);

    // Without its database file the layer loads without one and says so once, keeping the binding
    // (GeoVectorLayerAttributesTest shows what follows from it).
    ::unlink(win32::GbkPathToNative(db.str()).c_str());
    AfxClearMessageLog();
    {
        CGeoVectorLayer layer;
        LoadLayer(layer, path);
        EXPECT_EQ(layer.GetAttributeDatabase(), nullptr);
        ASSERT_EQ(AfxGetMessageLog().size(), 1u);
        // The single message names the missing database's path.
        EXPECT_NE(AfxGetMessageLog()[0].text.Find(db), -1);
        // The objects still load without their records.
        EXPECT_EQ(layer.GetObjectCount(), 3);
    }

    // A layer file whose title is empty keeps its database as ".mdb" beside it.
    CString unnamed = dir + "/.LYR";
    {
        CGeoVectorLayer layer;
        FillLayer(layer);
        StoreLayer(layer, unnamed);
    }
    // With an empty title, the database is named just ".mdb" in the same folder.
    EXPECT_TRUE(Exists(dir + "/.mdb"));
    CGeoVectorLayer layer;
    LoadLayer(layer, unnamed);
    EXPECT_NE(layer.GetAttributeDatabase(), nullptr);
}

// A layer file from elsewhere naming its database in another folder ("../x", an absolute path, a name
// with a backslash): the load refuses the name, says so once and loads the layer without records; nothing
// in another folder is opened, changed or deleted, by the load, by attribute writes or by a save, which
// keeps the binding as it was.
TEST(GeoVectorLayerRecord, ADatabaseNamedOutsideTheLayersFolderIsRefused) {
    const CString root = TestDir("outside");
    const CString in = root + "/in", out = root + "/out";
    // Folder in/a sits under the layer's folder, while out is a sibling of it.
    ASSERT_EQ(std::system(("mkdir -p '" + win32::GbkPathToNative(in.str()) + "/a' '" +
                           win32::GbkPathToNative(out.str()) + "'").c_str()),
              0);
    // Someone's database, its kept generation and notes, in another folder and in a folder under the
    // layer's.
    {
        CGeoVectorLayer theirs;
        FillLayer(theirs);
        StoreLayer(theirs, out + "/x.LYR");
    }
    ASSERT_EQ(std::system(("cp '" + win32::GbkPathToNative((out + "/x.mdb").str()) + "' '" +
                           win32::GbkPathToNative((in + "/a/b.mdb").str()) + "'").c_str()),
              0);
    // Files beside both foreign databases, so the snapshots also catch writes next to them.
    for (const CString& folder : {out + "/~x.mdb.", in + "/a/~b.mdb."})
        for (const char* tail : {"0123456789abcdef", "notes.txt"}) {
            std::ofstream(win32::GbkPathToNative((folder + tail).str()), std::ios::binary) << "theirs";
        }
    // Maps each file name in one folder, without descending, to its contents and last write time.
    // Comparing before and after catches any created, deleted, rewritten or touched file.
    auto snapshot = [](const CString& folder) {
        std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
        for (const auto& e : std::filesystem::directory_iterator(win32::GbkPathToNative(folder.str())))
            files[e.path().filename().string()] = {Slurp(CString(e.path().string().c_str())), e.last_write_time()};
        return files;
    };
    const auto outBefore = snapshot(out), underBefore = snapshot(in + "/a");

    // The layer file, its stored database name replaced.
    {
        CGeoVectorLayer layer;
        FillLayer(layer);
        StoreLayer(layer, in + "/pairdb.LYR");
    }
    const std::string bytes = Slurp(in + "/pairdb.LYR");
    // The stored name is a length byte followed by the characters: 6 is the length of "pairdb",
    // the layer file's title. The two ASSERTs require exactly one match, so the patch below hits
    // the right place.
    const std::string storedName = std::string(1, '\x06') + "pairdb";
    ASSERT_EQ(bytes.find(storedName), bytes.rfind(storedName));
    ASSERT_NE(bytes.find(storedName), std::string::npos);
    // Beside the layer, a link to their database and a link to a file not there yet: as far out of the
    // folder as a stored path.
    ASSERT_EQ(::symlink(win32::GbkPathToNative((out + "/x.mdb").str()).c_str(),
                        win32::GbkPathToNative((in + "/lnk.mdb").str()).c_str()),
              0);
    // Through the dangling link, creating a database would make new.mdb inside out, which the
    // snapshot would show.
    ASSERT_EQ(::symlink(win32::GbkPathToNative((out + "/new.mdb").str()).c_str(),
                        win32::GbkPathToNative((in + "/dangling.mdb").str()).c_str()),
              0);
    // Five cases: a relative escape, an absolute path, a backslash name, and two links beside the
    // layer that lead outside it.
    const CString names[] = {"../out/x", out + "/x", "a\\b", "lnk", "dangling"};
    for (const CString& name : names) {
        SCOPED_TRACE(name.str());
        std::string patched = bytes;
        // The length byte is rewritten with the new name's length, so the rest of the record still
        // reads in step.
        patched.replace(patched.find(storedName), storedName.size(),
                        std::string(1, static_cast<char>(name.GetLength())) + name.str());
        const CString path = in + "/L.LYR";
        // Every case overwrites the same L.LYR, truncated first.
        std::ofstream(win32::GbkPathToNative(path.str()), std::ios::binary | std::ios::trunc) << patched;
        AfxClearMessageLog();
        {
            CGeoVectorLayer layer;
            LoadLayer(layer, path);
            EXPECT_EQ(layer.GetObjectCount(), 3);
            EXPECT_EQ(layer.GetAttributeDatabase(), nullptr);
            EXPECT_TRUE(layer.HasUnopenedDatabase());
            ASSERT_EQ(AfxGetMessageLog().size(), 1u);
            EXPECT_NE(AfxGetMessageLog()[0].text.Find("不在图层文件旁"), -1) << AfxGetMessageLog()[0].text.str();
            EXPECT_NE(AfxGetMessageLog()[0].text.Find(name), -1);
            CGeoValueList values;
            Values({COleVariant("x"), COleVariant(1.0), COleVariant(LONG(2))}, values);
            // Writing a record with no database open fails with 0 and must not add a second
            // message.
            EXPECT_EQ(layer.SetAttribute(layer.GetMaxID(), 1, &values), 0);
            EXPECT_EQ(AfxGetMessageLog().size(), 1u) << "said once";
            // Saving back must neither create nor write a database anywhere, yet the stored name
            // must stay.
            StoreLayer(layer, path);
        }
        EXPECT_NE(Slurp(path).find(std::string(1, static_cast<char>(name.GetLength())) + name.str()), std::string::npos)
            << "the binding is kept";
        EXPECT_EQ(snapshot(out), outBefore);
        EXPECT_EQ(snapshot(in + "/a"), underBefore);
    }
}

TEST(GeoVectorLayerRecord, AnArchiveInMemoryWritesNoDatabaseFile) {
    CString dir = TestDir("memory");
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    // The working folder is switched to the empty test folder, so any database built from an empty
    // or relative name would land where the checks below look.
    ASSERT_EQ(::chdir(win32::GbkPathToNative(dir.str()).c_str()), 0);
    std::vector<BYTE> bytes;
    {
        CGeoVectorLayer layer;
        FillLayer(layer);
        // objbytes stores without a file path. The reload below then finds no database to open.
        bytes = objbytes::Store(layer);
    }
    CGeoVectorLayer loaded;
    EXPECT_EQ(objbytes::Load(loaded, bytes), 0u);
    EXPECT_EQ(loaded.GetAttributeDatabase(), nullptr);
    EXPECT_EQ(loaded.GetObjectCount(), 3);
    // The working folder is restored before the checks, so later tests run where they started.
    EXPECT_EQ(::chdir(saved), 0);
    EXPECT_FALSE(Exists(dir + "/.mdb"));
    EXPECT_FALSE(Exists(CString("/.mdb")));
}

TEST(GeoVectorLayerRecord, OlderLayerTypesConvert) {
    // A layer record as this library writes it, then made older: the version float of the object part
    // lowered and the fields that version lacks cut from the tail.
    struct Case {
        // The version float written into the object part of the record.
        float version;
        // The layer type set before storing.
        DWORD storedType;
        // The type the load must report. For example, {1.35f, 1, 6}: 1.35 is below 1.38, so the
        // rules are cut, but not below 1.31, so the last 4 bytes stay. The load must then give
        // type 6 and no rules for class 3.
        int expected;
    } cases[] = {
        {1.38f, 4, 5}, {1.37f, 4, 5}, {1.37f, 2, 2}, {1.37f, 9, 9}, {1.35f, 1, 6}, {1.35f, 4, 1}, {1.30f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CGeoVectorLayer layer;
        layer.SetObjectName("L");
        layer.SetLayerType(static_cast<int>(c.storedType));
        layer.GetAttriDispParam().AddCondition(3, "s", "%A%==1");
        std::vector<BYTE> bytes = objbytes::Store(layer);
        const size_t rules = objbytes::Store(layer.GetAttriDispParam()).size();
        // Offset 22: 16 bytes of bounds, 2 bytes for the name "L" (length byte and character),
        // then the 4-byte unit word. The version follows.
        const size_t versionAt = 16 + 2 + 4;  // bounds, the name "L", the unit word
        std::memcpy(&bytes[versionAt], &c.version, 4);
        // The display rules are the tail of the record. Their size is found by storing the rule
        // set alone.
        if (c.version < 1.38f) bytes.resize(bytes.size() - rules);
        // Below 1.31 the record also loses one more 4-byte field at its end.
        if (c.version < 1.31f) bytes.resize(bytes.size() - 4);
        CGeoVectorLayer loaded;
        EXPECT_EQ(objbytes::Load(loaded, bytes), 0u);
        EXPECT_EQ(loaded.GetLayerType(), c.expected);
        EXPECT_EQ(loaded.GetAttriDispParam().GetConditionList(3) != nullptr, c.version >= 1.38f);
    }
}

TEST(GeoVectorLayerRecord, CorruptObjectListsRaiseAndLeakNothing) {
    CGeoVectorLayer layer;
    layer.SetObjectName("L");
    Shape(layer, 1);
    Shape(layer, 2);
    std::vector<BYTE> bytes = objbytes::Store(layer);
    // Every seventh prefix, including the empty one, must raise CArchiveException. Each partly
    // loaded layer is destroyed each time round, so any object it leaked would be reported.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + n);
        CGeoVectorLayer loaded;
        EXPECT_THROW(objbytes::Load(loaded, cut), CArchiveException) << "cut at " << n;
    }

    // An object list holding something other than vector objects, or one object twice.
    CGeoVectorLayer empty;
    empty.SetObjectName("L");
    std::vector<BYTE> head = objbytes::Store(empty);
    CMemFile base;
    {
        CArchive ar(&base, CArchive::store);
        // Only the base part is stored, giving the offset where the vector layer's object list
        // begins.
        empty.CGeoLayer::Serialize(ar);
        ar.Close();
    }
    const size_t listAt = base.Data().size();
    CMemFile wrong;
    {
        CArchive ar(&wrong, CArchive::store);
        CObList list;
        CGeoAccessorialObject notVector;
        list.AddTail(&notVector);
        list.Serialize(ar);
        ar.Close();
    }
    CMemFile twice;
    {
        CArchive ar(&twice, CArchive::store);
        CObList list;
        // One object listed twice: the load must refuse it rather than hold the same object twice.
        CTestShape shape;
        list.AddTail(&shape);
        list.AddTail(&shape);
        list.Serialize(ar);
        ar.Close();
    }
    for (CMemFile* list : {&wrong, &twice}) {
        std::vector<BYTE> bad(head.begin(), head.begin() + listAt);
        bad.insert(bad.end(), list->Data().begin(), list->Data().end());
        // The spliced list takes the place of the empty list's 2-byte count, and the rest of the
        // record follows it unchanged.
        bad.insert(bad.end(), head.begin() + listAt + 2, head.end());  // the empty list's count
        CGeoVectorLayer loaded;
        EXPECT_THROW(objbytes::Load(loaded, bad), CArchiveException);
        // After the throw the layer holds nothing: anything read before the failure has been
        // dropped.
        EXPECT_EQ(loaded.GetObjectCount(), 0);
    }
}

// Objects stored with the auto-remove flag 0 have no other owner once loaded: the loading layer frees
// them (LeakSanitizer would report them otherwise), and one taken out of the layer is the taker's.
TEST(GeoVectorLayerObjects, LoadedObjectsWithoutTheAutoRemoveFlagAreFreedByTheLayer) {
    CGeoVectorLayer source;
    Shape(source, 1);
    CTestShape* kept = new CTestShape(CRect(0, 0, 1, 1));
    kept->SetAutoRemoveByLayer(0);
    ASSERT_TRUE(source.Add(kept));
    CTestShape* taken = new CTestShape(CRect(2, 2, 3, 3));
    taken->SetAutoRemoveByLayer(0);
    ASSERT_TRUE(source.Add(taken));
    const std::vector<BYTE> bytes = objbytes::Store(source);
    {
        CGeoVectorLayer back;
        // All three objects load. The two stored with the flag at 0 are freed by back's
        // destructor.
        objbytes::Load(back, bytes);
        ASSERT_EQ(back.GetObjectCount(), 3);
        // IDs come back as stored, so ID 3 is taken, the last one added.
        auto* out = static_cast<CGeoVectorObject*>(back.FindObj(3u));
        EXPECT_EQ(out->CanAutoRemoveByLayer(), 0) << "the stored flag is kept";
        // Once removed, the object belongs to the test, which frees it.
        ASSERT_TRUE(back.Delete(out, 0));
        delete out;
    }
    // kept and taken are removed before they are freed, because source outlives them and would
    // otherwise still list them when its destructor runs.
    source.Delete(kept, 0);
    source.Delete(taken, 0);
    delete kept;
    delete taken;
}
