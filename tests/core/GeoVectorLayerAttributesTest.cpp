// Attribute records of a vector layer's objects, and copying and comparing them between objects.
#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "core/LayerFileMark.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPolygon.h"

#include "core/TestShape.h"
#include "support/TempDir.h"

#include <afx/FolderLock.h>
#include <afx/WinApp.h>
#include <tamsel/GeoAttributeDatabase.h>
#include <win32/filesync.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

CDaoFieldInfo Field(const char* name, short type, LONG size = 0, const char* defaultValue = "") {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    f.m_strDefaultValue = defaultValue;
    return f;
}

// Common fields NAME (text, default "未知") and H (double); class 1 with WIDTH (long, default "7"),
// class 2 with DEPTH (double).
void SetUpTheme(CGeoVectorLayer& layer) {
    layer.m_Theme.AddField(Field("NAME", dbText, 20, "未知"), -2);
    layer.m_Theme.AddField(Field("H", dbDouble), -2);
    CGeoGClass road, river;
    road.SetGCID(1);
    road.AddField(Field("WIDTH", dbLong, 0, "7"), -2);
    river.SetGCID(2);
    river.AddField(Field("DEPTH", dbDouble), -2);
    layer.m_Theme.AddGC(road, -2);
    layer.m_Theme.AddGC(river, -2);
}

CGeoValueList* Values(std::initializer_list<COleVariant> vs, CGeoValueList& out) {
    for (COleVariant v : vs) out.AddTail(v);
    return &out;
}

std::vector<COleVariant> ToVector(CGeoValueList& l) {
    std::vector<COleVariant> r;
    for (POSITION p = l.GetHeadPosition(); p;) r.push_back(l.GetNext(p));
    return r;
}

CTestShape* Shape(CGeoVectorLayer& layer, UINT nClass) {
    CTestShape* s = new CTestShape(CRect(0, 0, 10, 10));
    s->SetObjectClassID(nClass);
    EXPECT_TRUE(layer.Add(s));
    return s;
}

class MainWindow : public CWnd {
public:
    struct Message {
        UINT id;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Message> seen;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        seen.push_back({m, w, l});
        return 0;
    }
};

// An application whose main window records what it is sent.
struct Host {
    CWinApp app{"test"};
    MainWindow wnd;
    Host() { app.m_pMainWnd = &wnd; }
    ~Host() { app.m_pMainWnd = nullptr; }
};

}  // namespace

TEST(GeoVectorLayerAttributes, WithoutADatabaseValuesAreDefaults) {
    CGeoVectorLayer layer;
    SetUpTheme(layer);
    CTestShape* a = Shape(layer, 1);
    EXPECT_EQ(layer.HasAttribute(a), 0);
    EXPECT_EQ(layer.RemoveAttribute(a, 0), 1);
    CGeoValueList values;
    EXPECT_EQ(layer.GetAttribute(a, &values), 0);
    std::vector<COleVariant> v = ToVector(values);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].vt, VT_BSTR);
    EXPECT_EQ(v[0].strVal, "未知");
    EXPECT_EQ(v[1].vt, VT_EMPTY) << "no default";
    EXPECT_EQ(v[2].vt, VT_I4);
    EXPECT_EQ(v[2].lVal, 7);
    CGeoValueList unknownClass;
    EXPECT_EQ(layer.GetAttribute(1, &unknownClass, 9), 0);
    EXPECT_EQ(unknownClass.GetCount(), 2) << "the common fields only";
}

TEST(GeoVectorLayerAttributes, FirstWriteCreatesTheDatabaseAndTellsTheHost) {
    Host host;
    CGeoVectorLayer layer;
    SetUpTheme(layer);
    CTestShape* a = Shape(layer, 1);
    CTestShape* none = Shape(layer, 0);

    CGeoValueList tooMany;
    Values({COleVariant("x"), COleVariant(1.0), COleVariant(LONG(2)), COleVariant(LONG(3))}, tooMany);
    EXPECT_EQ(layer.SetAttribute(a, &tooMany), 0);
    EXPECT_EQ(layer.GetAttributeDatabase(), nullptr) << "nothing written, nothing created";
    EXPECT_TRUE(host.wnd.seen.empty());
    CGeoValueList three;
    Values({COleVariant("一环路"), COleVariant(1.5), COleVariant(LONG(30))}, three);
    EXPECT_EQ(layer.SetAttribute(none, &three), 0) << "no feature class";
    EXPECT_EQ(layer.SetAttribute(a, nullptr), 0);
    CTestShape stranger;
    stranger.SetObjectClassID(1);
    EXPECT_EQ(layer.SetAttribute(&stranger, &three), 0) << "not in this layer";

    a->InitilizeAD(1);
    ASSERT_EQ(layer.SetAttribute(a, &three), 1);
    ASSERT_NE(layer.GetAttributeDatabase(), nullptr);
    EXPECT_TRUE(layer.GetAttributeDatabase()->IsExistGC(1));
    EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistGC(2));
    EXPECT_EQ(a->IsADInitilized(), 0) << "the attribute-display style is stale";
    ASSERT_EQ(host.wnd.seen.size(), 1u);
    EXPECT_EQ(host.wnd.seen[0].id, 9832u);
    EXPECT_EQ(host.wnd.seen[0].w, 0u);
    EXPECT_EQ(host.wnd.seen[0].l, reinterpret_cast<LPARAM>(a));
    EXPECT_EQ(layer.HasAttribute(a), 1);

    // A second write replaces the record; NULL values read back as their defaults.
    CGeoValueList again;
    COleVariant null;
    null.vt = VT_NULL;
    Values({null, COleVariant(2.5), COleVariant("12")}, again);
    ASSERT_EQ(layer.SetAttribute(a, &again), 1);
    EXPECT_EQ(host.wnd.seen.size(), 2u);
    CGeoValueList got;
    EXPECT_EQ(layer.GetAttribute(a, &got), 1);
    std::vector<COleVariant> v = ToVector(got);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].strVal, "未知");
    EXPECT_EQ(v[1].dblVal, 2.5);
    EXPECT_EQ(v[2].lVal, 12);

    // The user-ID form checks the class and the count, and tells nobody.
    CGeoValueList river;
    Values({COleVariant("清河"), COleVariant(0.5), COleVariant(3.0)}, river);
    EXPECT_EQ(layer.SetAttribute(77, 9, &river), 0);
    EXPECT_EQ(layer.SetAttribute(77, 2, &river), 1);
    EXPECT_TRUE(layer.GetAttributeDatabase()->IsExistID(77, 2));
    EXPECT_EQ(host.wnd.seen.size(), 2u);
}

TEST(GeoVectorLayerAttributes, SharedUserIdsAndTheLastRecordOfAClass) {
    CGeoVectorLayer layer;
    SetUpTheme(layer);
    CTestShape* a = Shape(layer, 2);
    CTestShape* b = Shape(layer, 2);
    CGeoValueList va;
    ASSERT_TRUE(layer.SetAttribute(a, Values({COleVariant("a"), COleVariant(1.0), COleVariant(1.0)}, va)));
    b->SetUserID(a->GetUserID());
    EXPECT_EQ(layer.RemoveAttribute(a, 0), 0) << "b shares the record";
    EXPECT_TRUE(layer.GetAttributeDatabase()->IsExistID(a->GetUserID(), 2));
    EXPECT_EQ(layer.RemoveAttribute(a, 1), 1);
    EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistID(a->GetUserID(), 0));
    EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistGC(2)) << "the table goes with its last record";
    EXPECT_EQ(layer.RemoveAttribute(a, 0), 1) << "no record left: nothing to do";

    // Deleting with the record keeps a shared record and removes a lone one.
    CGeoValueList vb;
    ASSERT_TRUE(layer.SetAttribute(b, Values({COleVariant("b"), COleVariant(1.0), COleVariant(1.0)}, vb)));
    ASSERT_TRUE(layer.Delete(a, 1));
    EXPECT_TRUE(layer.GetAttributeDatabase()->IsExistID(b->GetUserID(), 2));
    ASSERT_TRUE(layer.Delete(b, 1));
    EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistID(b->GetUserID(), 0));
    delete a;
    delete b;
}

TEST(GeoVectorLayerAttributes, FieldsThatCannotBeMadeLeaveNoTable) {
    CGeoVectorLayer layer;
    SetUpTheme(layer);
    CGeoGClass bad;
    bad.SetGCID(3);
    bad.AddField(Field("X", 11), -2);  // not a field type
    layer.m_Theme.AddGC(bad, -2);
    CTestShape* a = Shape(layer, 3);
    CGeoValueList v;
    EXPECT_EQ(layer.SetAttribute(a, Values({COleVariant("a"), COleVariant(1.0), COleVariant(1.0)}, v)), 0);
    ASSERT_NE(layer.GetAttributeDatabase(), nullptr) << "the common fields were fine";
    EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistGC(3));

    CGeoVectorLayer badCommon;
    badCommon.m_Theme.AddField(Field("Y", 0), -2);
    CGeoGClass c;
    c.SetGCID(1);
    badCommon.m_Theme.AddGC(c, -2);
    CTestShape* b = Shape(badCommon, 1);
    CGeoValueList w;
    EXPECT_EQ(badCommon.SetAttribute(b, Values({COleVariant(LONG(1))}, w)), 0);
    EXPECT_EQ(badCommon.GetAttributeDatabase(), nullptr);
}

TEST(GeoVectorLayerAttributes, BatchWritesClassByClassAndEmptiesTheLists) {
    CGeoVectorLayer layer;
    SetUpTheme(layer);
    CTypedPtrList<CObList, CGeoVectorObject*> objects;
    CList<CGeoValueList*, CGeoValueList*> lists;
    CGeoValueList v1, v2, v3;
    CTestShape* a = Shape(layer, 1);
    CTestShape* b = Shape(layer, 2);
    CTestShape* c = Shape(layer, 1);
    objects.AddTail(a);
    objects.AddTail(b);
    objects.AddTail(c);
    lists.AddTail(Values({COleVariant("a"), COleVariant(1.0), COleVariant(LONG(10))}, v1));
    lists.AddTail(Values({COleVariant("b"), COleVariant(2.0), COleVariant(0.5)}, v2));
    lists.AddTail(Values({COleVariant("c"), COleVariant(3.0), COleVariant(LONG(30))}, v3));
    EXPECT_EQ(layer.SetAttribute(&objects, &lists), 1);
    EXPECT_TRUE(objects.IsEmpty());
    EXPECT_TRUE(lists.IsEmpty());
    EXPECT_EQ(v1.GetHead().dblVal, 1.0) << "each list got its object's user ID at its head";
    CGeoAttributeDatabase* db = layer.GetAttributeDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->IsExistID(a->GetUserID(), 1));
    EXPECT_TRUE(db->IsExistID(b->GetUserID(), 2));
    EXPECT_TRUE(db->IsExistID(c->GetUserID(), 1));
    COleVariant width;
    EXPECT_TRUE(db->GetFieldValue(c->GetUserID(), "WIDTH", width, 1));
    EXPECT_EQ(width.lVal, 30);

    EXPECT_EQ(layer.SetAttribute(nullptr, &lists), 0);
    CTestShape* none = Shape(layer, 0);
    CGeoValueList v4;
    objects.AddTail(none);
    lists.AddTail(Values({COleVariant("d"), COleVariant(1.0)}, v4));
    EXPECT_EQ(layer.SetAttribute(&objects, &lists), 0) << "an object without a class has no table";
}

// A text longer than its field (NAME holds 20 bytes) writes no record and says which field and how long
// it is and the value was, in GBK bytes, through every form of SetAttribute; a text that fills the field
// exactly is written.
TEST(GeoVectorLayerAttributes, ATextLongerThanItsFieldIsRefusedAndSaid) {
    Host host;
    AfxSetUserDriver(nullptr);
    CGeoVectorLayer layer;
    SetUpTheme(layer);
    CTestShape* a = Shape(layer, 1);
    CGeoValueList first;
    ASSERT_EQ(layer.SetAttribute(a, Values({COleVariant("京沪线"), COleVariant(1.0), COleVariant(LONG(6))}, first)), 1);

    struct Case {
        const char* name;
        const char* text;
        int written;
        const char* said;  // the lengths the message gives, "" for no message
    };
    const Case cases[] = {
        {"twenty ASCII bytes fill the field", "abcdefghijklmnopqrst", 1, ""},
        {"twenty-one ASCII bytes", "abcdefghijklmnopqrstu", 0, "字段[NAME]的长度为20字节, 值的长度为21字节"},
        {"ten double-byte characters fill it", "一二三四五六七八九十", 1, ""},
        {"eleven double-byte characters", "一二三四五六七八九十百", 0, "字段[NAME]的长度为20字节, 值的长度为22字节"},
    };
    for (const Case& c : cases) {
        // By object over an existing record, by user ID as a new record, and in a batch of new records.
        CTestShape* fresh = Shape(layer, 1);
        CGeoValueList byObject, byID, batch;
        CTypedPtrList<CObList, CGeoVectorObject*> objects;
        CList<CGeoValueList*, CGeoValueList*> lists;
        objects.AddTail(fresh);
        lists.AddTail(Values({COleVariant(c.text), COleVariant(3.0), COleVariant(LONG(9))}, batch));
        const UINT freeID = 9000 + static_cast<UINT>(&c - cases);
        CGeoValueList before;
        ASSERT_EQ(layer.GetAttribute(a, &before), 1);
        AfxClearMessageLog();
        const int results[] = {
            layer.SetAttribute(a, Values({COleVariant(c.text), COleVariant(2.0), COleVariant(LONG(8))}, byObject)),
            layer.SetAttribute(freeID, 1, Values({COleVariant(c.text), COleVariant(2.0), COleVariant(LONG(8))}, byID)),
            layer.SetAttribute(&objects, &lists)};
        for (int r : results) EXPECT_EQ(r, c.written) << c.name;
        const std::vector<AfxMessageRecord>& log = AfxGetMessageLog();
        if (c.written) {
            EXPECT_TRUE(log.empty()) << c.name;
            CGeoValueList back;
            ASSERT_EQ(layer.GetAttribute(a, &back), 1);
            EXPECT_EQ(ToVector(back)[0].strVal, c.text) << c.name;
            continue;
        }
        ASSERT_EQ(log.size(), 3u) << c.name << ": one message per refused write";
        for (const AfxMessageRecord& m : log) EXPECT_NE(m.text.Find(c.said), -1) << c.name << ": " << m.text.str();
        CGeoValueList back;
        ASSERT_EQ(layer.GetAttribute(a, &back), 1);
        EXPECT_TRUE(ToVector(back) == ToVector(before)) << c.name << ": the record there stays whole";
        EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistID(freeID, 0)) << c.name;
        EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistID(fresh->GetUserID(), 0)) << c.name;
    }
}

TEST(GeoVectorObjectRecords, SameRecordsCompareEqual) {
    CGeoVectorLayer layer, other;
    SetUpTheme(layer);
    CTestShape* a = Shape(layer, 1);
    CTestShape* b = Shape(layer, 1);
    CTestShape* c = Shape(layer, 2);
    CTestShape* elsewhere = Shape(other, 1);
    EXPECT_EQ(a->HasSameDBAttribute(*b), 1) << "no database";
    EXPECT_EQ(a->HasSameDBAttribute(*c), 0) << "other class";
    EXPECT_EQ(a->HasSameDBAttribute(*elsewhere), 0) << "other layer";
    CTestShape free;
    EXPECT_EQ(free.HasSameDBAttribute(*a), 0);

    CGeoValueList va, vb;
    ASSERT_TRUE(layer.SetAttribute(a, Values({COleVariant("x"), COleVariant(1.0), COleVariant(LONG(5))}, va)));
    EXPECT_EQ(a->HasSameDBAttribute(*b), 0) << "only one has a record";
    ASSERT_TRUE(layer.SetAttribute(b, Values({COleVariant("x"), COleVariant(1.0), COleVariant(LONG(5))}, vb)));
    EXPECT_EQ(a->HasSameDBAttribute(*b), 1);
    CGeoValueList vb2;
    ASSERT_TRUE(layer.SetAttribute(b, Values({COleVariant("x"), COleVariant(1.0), COleVariant(LONG(6))}, vb2)));
    EXPECT_EQ(a->HasSameDBAttribute(*b), 0);
}

TEST(GeoVectorObjectRecords, CopyAttributeMovesTheObjectWithItsNewRecord) {
    CGeoVectorLayer source, target;
    SetUpTheme(source);
    SetUpTheme(target);
    CTestShape* src = Shape(source, 1);
    GEOVIEW red;
    red.m_crLineColor = 0xFF;
    src->SetGeoView(red);
    CGeoValueList vs;
    ASSERT_TRUE(source.SetAttribute(src, Values({COleVariant("源"), COleVariant(1.0), COleVariant(LONG(5))}, vs)));
    Shape(source, 1);  // source's max ID is now 2
    CTestShape* obj = Shape(target, 2);
    CGeoValueList vo;
    ASSERT_TRUE(target.SetAttribute(obj, Values({COleVariant("旧"), COleVariant(9.0), COleVariant(9.0)}, vo)));
    const UINT oldUserID = obj->GetUserID();

    ASSERT_EQ(obj->CopyAttribute(*src, 1), 1);
    EXPECT_EQ(obj->GetLayer(), &source);
    EXPECT_EQ(obj->GetUserID(), 3u);
    EXPECT_EQ(obj->GetObjectClassID(), 1u);
    EXPECT_EQ(obj->GetGeoView().m_crLineColor, 0xFFu);
    CGeoValueList got;
    EXPECT_EQ(source.GetAttribute(obj, &got), 1);
    EXPECT_EQ(got.GetHead().strVal, "源");
    EXPECT_FALSE(target.GetAttributeDatabase()->IsExistID(oldUserID, 0)) << "the record left with the object";
    EXPECT_EQ(target.GetObjectCount(), 0);

    // Within one layer the record already there takes the source's values.
    CTestShape* sibling = Shape(source, 1);
    CGeoValueList vsib;
    ASSERT_TRUE(source.SetAttribute(sibling, Values({COleVariant("兄"), COleVariant(2.0), COleVariant(LONG(2))}, vsib)));
    ASSERT_EQ(sibling->CopyAttribute(*src, 1), 1);
    EXPECT_EQ(sibling->HasSameDBAttribute(*src), 1);
    EXPECT_EQ(sibling->GetLayer(), &source);
}

TEST(GeoVectorObjectRecords, AFailedCopyKeepsTheFormerRecord) {
    CGeoVectorLayer source, target;
    SetUpTheme(source);
    SetUpTheme(target);
    CTestShape* src = Shape(source, 1);
    CGeoValueList vs;
    ASSERT_TRUE(source.SetAttribute(src, Values({COleVariant("源"), COleVariant(1.0), COleVariant(LONG(5))}, vs)));
    src->SetObjectClassID(2);  // its record stays in class 1's table: reading it as class 2 fails
    CTestShape* obj = Shape(target, 1);
    GEOVIEW own = obj->GetGeoView();
    CGeoValueList vo;
    ASSERT_TRUE(target.SetAttribute(obj, Values({COleVariant("旧"), COleVariant(9.0), COleVariant(LONG(9))}, vo)));
    const UINT oldUserID = obj->GetUserID();

    EXPECT_EQ(obj->CopyAttribute(*src, 1), 0);
    EXPECT_EQ(obj->GetLayer(), &target);
    EXPECT_EQ(obj->GetUserID(), oldUserID);
    EXPECT_EQ(obj->GetObjectClassID(), 1u);
    EXPECT_EQ(obj->GetGeoView().m_crLineColor, own.m_crLineColor);
    CGeoValueList got;
    EXPECT_EQ(target.GetAttribute(obj, &got), 1) << "its record is still there";
    EXPECT_EQ(got.GetHead().strVal, "旧");
    EXPECT_EQ(source.GetObjectCount(), 1);

    CTestShape free;
    EXPECT_EQ(free.CopyAttribute(CTestShape(), 1), 0) << "a source outside any vector layer";
}

// A database that cannot be opened (missing, empty, foreign) keeps the layer's binding: the layer says
// so once, refuses attribute writes, stores the binding again, and never touches the file, so putting
// the right file back brings every value back.
TEST(GeoVectorLayerAttributes, UnreadableDatabaseKeepsItsBindingAndIsNeverOverwritten) {
    Host host;
    AfxSetUserDriver(nullptr);
    testsupport::TempDir dir{"corvane-attr"};
    const CString lyr(dir("roads.LYR").c_str()), mdb(dir("roads.mdb").c_str());
    {
        CGeoMap map;
        auto* layer = new CGeoVectorLayer(CRect(0, 0, 100, 100));
        map.AddLayer(layer, -1);
        SetUpTheme(*layer);
        CTestShape* a = Shape(*layer, 1);
        CGeoValueList v;
        ASSERT_EQ(layer->SetAttribute(a, Values({COleVariant("京沪线"), COleVariant(1.5), COleVariant(static_cast<LONG>(6))}, v)), 1);
        ASSERT_EQ(map.SaveLayer(layer, lyr), 1);
    }
    const std::string good = testsupport::ReadFileBytes(dir("roads.mdb"));
    struct Case {
        const char* name;
        bool present;
        std::string bytes;
    };
    const Case cases[] = {{"missing", false, ""}, {"empty", true, ""}, {"foreign", true, "PK\x03\x04 not a database"},
                          {"truncated", true, good.substr(0, good.size() / 3)}};
    for (const Case& c : cases) {
        std::remove(dir("roads.mdb").c_str());
        if (c.present) testsupport::WriteFileBytes(dir("roads.mdb"), c.bytes);
        AfxClearMessageLog();
        CGeoMap map;
        std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(lyr));
        auto* layer = static_cast<CGeoVectorLayer*>(loaded.get());
        ASSERT_NE(layer, nullptr) << c.name;
        EXPECT_EQ(layer->GetAttributeDatabase(), nullptr) << c.name;
        ASSERT_EQ(AfxGetMessageLog().size(), 1u) << c.name;
        EXPECT_NE(AfxGetMessageLog()[0].text.Find("roads.mdb"), -1) << c.name;

        // One edit is refused, said once, and creates nothing.
        auto* a = static_cast<CGeoVectorObject*>(layer->FindObj(1u));
        CGeoValueList v;
        EXPECT_EQ(layer->SetAttribute(a, Values({COleVariant("改"), COleVariant(2.0), COleVariant(static_cast<LONG>(7))}, v)), 0);
        EXPECT_EQ(layer->SetAttribute(a, Values({COleVariant("再改")}, v)), 0);
        EXPECT_EQ(layer->GetAttributeDatabase(), nullptr) << c.name;
        EXPECT_EQ(AfxGetMessageLog().size(), 2u) << c.name;

        // Saving keeps the binding and leaves the file as it is.
        CGeoMap saver;
        ASSERT_EQ(saver.SaveLayer(layer, lyr), 1) << c.name;
        EXPECT_EQ(testsupport::ReadFileBytes(dir("roads.mdb")).size(), c.bytes.size()) << c.name;
        if (c.present) {
            EXPECT_EQ(testsupport::ReadFileBytes(dir("roads.mdb")), c.bytes) << c.name;
        }
    }

    // The right file back: the values are there again.
    testsupport::WriteFileBytes(dir("roads.mdb"), good);
    AfxClearMessageLog();
    CGeoMap map;
    std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(lyr));
    auto* layer = static_cast<CGeoVectorLayer*>(loaded.get());
    ASSERT_NE(layer->GetAttributeDatabase(), nullptr);
    CGeoValueList back;
    ASSERT_EQ(layer->GetAttribute(static_cast<CGeoVectorObject*>(layer->FindObj(1u)), &back), 1);
    EXPECT_EQ(ToVector(back)[0], COleVariant("京沪线"));
    EXPECT_TRUE(AfxGetMessageLog().empty());
}

namespace {

// The layer file and database pair of the save tests: a map with one layer of one road (class 1) in
// dir, bound to no file yet.
struct RoadsPair {
    Host host;
    testsupport::TempDir dir;
    const CString lyr;
    CGeoMap map;
    CGeoVectorLayer* layer = new CGeoVectorLayer(CRect(0, 0, 100, 100));
    CTestShape* road = nullptr;
    explicit RoadsPair(const char* dirName) : dir{dirName}, lyr(dir("roads.LYR").c_str()) {
        AfxSetUserDriver(nullptr);
        map.AddLayer(layer, -1);
        SetUpTheme(*layer);
        road = Shape(*layer, 1);
    }
    // Gives the road the record (name, n, n): SetAttribute's answer.
    int Name(const char* name, int n) {
        CGeoValueList v;
        return layer->SetAttribute(road, Values({COleVariant(name), COleVariant(static_cast<double>(n)),
                                                  COleVariant(static_cast<LONG>(n))}, v));
    }
};

}  // namespace

// A layer file beside a database of another save (an older layer file copied back, say): the load says
// so. Files of one save, and a layer file written through an archive of the host's own, load without a
// word.
TEST(GeoVectorLayerAttributes, LayerFileAndDatabaseOfDifferentSavesAreToldApart) {
    RoadsPair pair{"corvane-mark"};
    CGeoMap& map = pair.map;
    CGeoVectorLayer* layer = pair.layer;
    const CString& lyr = pair.lyr;
    ASSERT_EQ(pair.Name("旧", 1), 1);
    ASSERT_EQ(map.SaveLayer(layer, lyr), 1);
    EXPECT_TRUE(CLayerFileMark::IsDigest(layer->GetAttributeDatabase()->GetPairMark()));
    const std::string oldLayerFile = testsupport::ReadFileBytes(pair.dir("roads.LYR"));

    ASSERT_EQ(pair.Name("新", 2), 1);
    Shape(*layer, 1);
    ASSERT_EQ(map.SaveLayer(layer, lyr), 1);

    AfxClearMessageLog();
    std::unique_ptr<CGeoLayer>(map.LoadLayer(lyr));
    EXPECT_TRUE(AfxGetMessageLog().empty()) << "one save: no word";

    // The old layer file back beside the new database.
    testsupport::WriteFileBytes(pair.dir("roads.LYR"), oldLayerFile);
    AfxClearMessageLog();
    std::unique_ptr<CGeoLayer> mixed(map.LoadLayer(lyr));
    ASSERT_NE(mixed, nullptr);
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_NE(AfxGetMessageLog()[0].text.Find("不是同一次保存"), -1);
    EXPECT_NE(static_cast<CGeoVectorLayer*>(mixed.get())->GetAttributeDatabase(), nullptr) << "the layer still loads";

    // Written in place through an archive of the host's own: the database records no digest, nothing is
    // checked.
    {
        CFile file(lyr, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << CString("CGeoVectorLayer");
        layer->Serialize(ar);
        ar.Close();
    }
    EXPECT_TRUE(layer->GetAttributeDatabase()->GetPairMark().IsEmpty());
    AfxClearMessageLog();
    std::unique_ptr<CGeoLayer>(map.LoadLayer(lyr));
    EXPECT_TRUE(AfxGetMessageLog().empty());

    // A mark that is there but neither a digest nor an older mark was damaged or made elsewhere: said as
    // a mismatch, never taken for no mark.
    for (const char* mark : {"D0123456789ABCDEF", "d0123456789abcd", "d0123456789abcdefg", "x"}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(pair.dir("roads.mdb").c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("CREATE TABLE IF NOT EXISTS TamselMeta(Key TEXT PRIMARY KEY, Value TEXT);"
                                            "INSERT OR REPLACE INTO TamselMeta VALUES('PairMark','") + mark + "')";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        AfxClearMessageLog();
        std::unique_ptr<CGeoLayer>(map.LoadLayer(lyr));
        ASSERT_EQ(AfxGetMessageLog().size(), 1u) << mark;
        EXPECT_NE(AfxGetMessageLog()[0].text.Find("不是同一次保存"), -1) << mark;
    }
}

namespace {

// Where the child's save is cut off: 1 with the layer file's data synced, before anything is published;
// 2 just after the layer file's rename, before its database's.
int g_cutAt = 0;

void CutSave(win32::FileStep step, const std::string& path, const std::string& to, long long) {
    if (g_cutAt == 1 && step == win32::FileStep::DataSynced && path.find("/~roads.LYR.") != std::string::npos) _exit(0);
    if (g_cutAt == 2 && step == win32::FileStep::Renamed && to.size() >= 10 && to.compare(to.size() - 10, 10, "/roads.LYR") == 0)
        _exit(0);
}

}  // namespace

// A save cut off at either side of the layer file's rename: the layer and its records load as one
// save, the previous (cut before) or the new (cut after), without a word, and the kept database
// generation is gone after the load.
TEST(GeoVectorLayerAttributes, ASaveCutBetweenDatabaseAndLayerFileLoadsAsOneSave) {
    for (int cut : {1, 2}) {
        RoadsPair pair{"corvane-pair"};
        CGeoMap& map = pair.map;
        CGeoVectorLayer* layer = pair.layer;
        const CString& lyr = pair.lyr;
        ASSERT_EQ(pair.Name("旧", 1), 1);
        ASSERT_EQ(map.SaveLayer(layer, lyr), 1);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            pair.Name("新", 2);
            Shape(*layer, 1);
            g_cutAt = cut;
            // A machine under heavy load (a FUSE file system's daemon starved of the processor) must not
            // turn a wait into a refused save before the cut: the waits are the save's, not the test's.
            for (CFolderLock::Kind kind : {CFolderLock::kSave, CFolderLock::kCommit, CFolderLock::kRead})
                CFolderLock::SetWait(kind, 600000);
            win32::SetFileStepTrace(CutSave);
            const int saved = map.SaveLayer(layer, lyr);
            // The cut never came: why, for the parent's report.
            std::fprintf(stderr, "cut %d: the save answered %d without reaching its cut\n", cut, saved);
            for (const auto& m : AfxGetMessageLog()) std::fprintf(stderr, "  said: %s\n", m.text.str().c_str());
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cut " << cut << ": status " << status;

        AfxClearMessageLog();
        std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(lyr));
        auto* again = dynamic_cast<CGeoVectorLayer*>(loaded.get());
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(AfxGetMessageLog().empty()) << "cut " << cut << ": " << AfxGetMessageLog()[0].text;
        EXPECT_EQ(again->GetObjectCount(), cut == 1 ? 1 : 2) << "cut " << cut;
        CGeoValueList values;
        ASSERT_TRUE(again->GetAttribute(static_cast<CGeoVectorObject*>(again->m_ObjList.GetHead()), &values));
        EXPECT_EQ(values.GetHead().strVal, CString(cut == 1 ? "旧" : "新")) << "cut " << cut;
        // The next save clears what the cut-off one left.
        ASSERT_EQ(map.SaveLayer(again, lyr), 1) << "cut " << cut;
        int left = 0;
        for (const auto& e : std::filesystem::directory_iterator(pair.dir.Path()))
            if (e.path().filename().string()[0] == '~') ++left;
        EXPECT_EQ(left, 0) << "cut " << cut;
    }
}

// A host builds a record from temporaries, and a topological polygon's record lives on its label
// point: written through the polygon (1), read back through the label point; the polygon itself has
// none.
TEST(GeoVectorLayerAttributes, PolygonRecordLivesOnItsLabelPoint) {
    testsupport::TempDir dir;
    CGeoVectorLayer layer;
    SetUpTheme(layer);
    layer.SetFileName(dir("poly.LYR").c_str());
    POINT ring[] = {{0, 0}, {100, 0}, {100, 100}, {0, 0}};
    auto* arc = new CGeoPLine(4, ring, FALSE);
    ASSERT_TRUE(layer.Add(arc));
    auto* polygon = new CGeoPolygon;
    ASSERT_TRUE(layer.Add(polygon));
    CGeoKeyString keys;
    keys.Add(static_cast<LONG>(arc->GetID()));
    keys.Add(POLYGON_RING_END);
    polygon->SetKeyString(keys);
    auto* label = new CGeoLabelPoint(CPoint(70, 30));
    label->SetObjectClassID(2);
    ASSERT_TRUE(layer.Add(label));
    polygon->SetLabelPoint(label);
    ASSERT_EQ(polygon->GetObjectClassID(), 2u);

    CGeoValueList values;
    values.AddTail(COleVariant("湖"));
    values.AddTail(COleVariant(12.5));
    values.AddTail(COleVariant(3.0));
    ASSERT_EQ(layer.SetAttribute(polygon, &values), 1);
    CGeoValueList fromLabel;
    EXPECT_EQ(layer.GetAttribute(polygon->GetLabelPoint(), &fromLabel), 1);
    const std::vector<COleVariant> v = ToVector(fromLabel);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].strVal, "湖");
    EXPECT_EQ(v[1].dblVal, 12.5);
    CGeoValueList fromPolygon;
    EXPECT_EQ(layer.GetAttribute(polygon, &fromPolygon), 0);
    for (const COleVariant& e : ToVector(fromPolygon)) EXPECT_NE(e.vt == VT_BSTR ? e.strVal : CString(), "湖");
}

// The digest a save records is of the bytes it wrote, in whatever pieces they went (pieces of every
// length, so that words and four-word blocks are split every way), and equals the digest of the same
// file read back whole; bytes written out of order are read back instead.
TEST(GeoVectorLayerAttributes, TheDigestIsOfTheBytesWritten) {
    testsupport::TempDir dir("corvane-digest");
    std::string bytes;
    for (int i = 0; i < 100003; ++i) bytes.push_back(static_cast<char>((i * 131) ^ (i >> 7)));
    CFile file(dir("a.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite);
    {
        CLayerFileMark::WrittenFile written(&file);
        for (size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 997 + 1)
            written.Write(bytes.data() + at, static_cast<UINT>(std::min(piece, bytes.size() - at)));
        const CString digest = CLayerFileMark::WrittenDigest(&written);
        EXPECT_TRUE(CLayerFileMark::IsDigest(digest));
        EXPECT_EQ(digest, CLayerFileMark::Digest(&file));
        // Databases saved earlier hold digests of this function: it never changes.
        EXPECT_EQ(digest, "dad4e702c01bd13a4");
        written.Seek(10, CFile::begin);
        written.Write("x", 1);
        EXPECT_NE(CLayerFileMark::WrittenDigest(&written), digest) << "read back after a write out of order";
        EXPECT_EQ(CLayerFileMark::WrittenDigest(&written), CLayerFileMark::Digest(&file));
    }
}
