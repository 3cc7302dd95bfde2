// What a vector layer does for topological polygons: resolving them after a load (dropping those whose
// arcs are gone), unlinking polygons and label points on Delete, and writing a polygon's record
// through its label point.
#include "core/GeoVectorLayer.h"
#include "support/LayerBytes.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPoint.h"
#include "vector/GeoPolygon.h"

#include <tamsel/GeoAttributeDatabase.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Saves the global flag read by GetUseData when constructed and restores it in the destructor. A
// test that calls SetUseData therefore hands the next test the flag it found, even when an ASSERT
// leaves the test early.
struct UseDataGuard {
    int saved = GetUseData();
    ~UseDataGuard() { SetUseData(saved); }
};

// The points are taken by value so a brace list of POINTs can be passed in. The tests rely on an
// empty layer handing out IDs from 1 in the order objects are added, so the three arcs of
// TwoSquares are 1, 2 and 3.
CGeoPLine* Arc(CGeoVectorLayer& layer, std::vector<POINT> pts) {
    CGeoPLine* line = new CGeoPLine(static_cast<int>(pts.size()), pts.data(), TRUE);
    EXPECT_TRUE(layer.Add(line));
    return line;
}

// The polygon is added to the layer before its key string is set, so the layer already holds it
// when its arcs are named. A negative key walks that arc backwards: in {3, -1}, arc 3 ends at
// (100,100) and arc 1 reversed runs from (100,100) to (100,0), which closes the ring.
CGeoPolygon* Polygon(CGeoVectorLayer& layer, std::initializer_list<LONG> keys) {
    CGeoPolygon* polygon = new CGeoPolygon;
    EXPECT_TRUE(layer.Add(polygon));
    CGeoKeyString k;
    for (LONG v : keys) k.Add(v);
    polygon->SetKeyString(k);
    return polygon;
}

// Two squares sharing arc 1 (S); arc 2 (L) closes the left one, arc 3 (R) the right one.
void TwoSquares(CGeoVectorLayer& layer) {
    // Arc 1 (100,0)-(100,100) is the shared edge. Arc 2 runs from its top end round the left
    // square back to (100,0), so {1, 2} closes the left ring.
    Arc(layer, {{100, 0}, {100, 100}});
    Arc(layer, {{100, 100}, {0, 100}, {0, 0}, {100, 0}});
    Arc(layer, {{100, 0}, {200, 0}, {200, 100}, {100, 100}});
}

// Copies m_ObjList in list order. Tests compare these vectors element by element, and they index
// them, as in Objects(loaded)[1], so the order matters.
std::vector<CObject*> Objects(CGeoVectorLayer& layer) {
    std::vector<CObject*> out;
    for (POSITION p = layer.m_ObjList.GetHeadPosition(); p;) out.push_back(layer.m_ObjList.GetNext(p));
    return out;
}

// Counts by runtime class, so arcs and points in the list are not counted.
int CountPolygons(CGeoVectorLayer& layer) {
    int n = 0;
    for (CObject* o : Objects(layer)) n += o->IsKindOf(RUNTIME_CLASS(CGeoPolygon)) ? 1 : 0;
    return n;
}

// Only the name and the type are set; every other member of the field info keeps its default.
CDaoFieldInfo Field(const char* name, short type) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    return f;
}

}  // namespace

TEST(TopoPolygonLayer, LoadingResolvesPolygonsAndDropsThoseWithMissingArcs) {
    UseDataGuard guard;
    SetUseData(1);
    std::vector<BYTE> data;
    {
        CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
        TwoSquares(layer);
        // After the three arcs this polygon gets ID 4, then 5, then 6 for the broken one and 7 for
        // the last. FindObj(6) and FindObj(4) below depend on that order.
        Polygon(layer, {1, 2, POLYGON_RING_END});
        Polygon(layer, {3, -1, POLYGON_RING_END});
        Polygon(layer, {1, 2, POLYGON_RING_END, 9, POLYGON_RING_END});  // arc 9 does not exist
        Polygon(layer, {-1, 3, POLYGON_RING_END});
        // The bytes are taken inside the block, so the source layer is destroyed before the load.
        // The loaded layer can only find its arcs through what was stored.
        data = testsupport::StoreLayerBytes(layer);
    }
    CGeoVectorLayer loaded;
    testsupport::LoadLayerBytes(loaded, data);
    EXPECT_EQ(CountPolygons(loaded), 3) << "only the polygon with a missing arc is dropped";
    EXPECT_EQ(loaded.FindObj(6), nullptr);
    EXPECT_EQ(GetUseData(), 1) << "the flag tells of the last polygon resolved";

    CGeoPolygon* left = static_cast<CGeoPolygon*>(loaded.FindObj(4));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetBounds(), CRect(0, 0, 100, 100));
    // The ring data was read at load time and is cached: the cache answers handle queries.
    EXPECT_EQ(left->IsHandle(POINT{0, 100}), 4);
    // The left square is 100 by 100, so its area is 10000.
    EXPECT_DOUBLE_EQ(left->Area(), 10000.0);
}

// Arcs are found by ID however the IDs run: numbered from 1, far apart, or one ID on two arcs (the
// first listed is the arc). A polygon dropped while loading is not found as another polygon's "arc".
TEST(TopoPolygonLayer, LoadingFindsArcsByIDHoweverTheyAreNumbered) {
    UseDataGuard guard;
    struct Case {
        const char* what;
        UINT base;       // the arcs' IDs are base + 1 .. base + 4
        bool duplicate;  // the fourth arc, listed last, takes the second arc's ID
    } cases[] = {{"numbered from 1", 0, false}, {"far apart", 3000000, false}, {"one ID twice", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUseData(1);
        std::vector<BYTE> data;
        UINT droppedID = 0, lastID = 0;
        {
            CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
            TwoSquares(layer);
            // The decoy repeats arc 2's path but bends through (0,900). If it were taken for arc
            // 2, the left polygon's bounds would reach y=900 and the bounds check below would
            // fail.
            CGeoPLine* decoy = Arc(layer, {{100, 100}, {0, 900}, {0, 0}, {100, 0}});
            const std::vector<CObject*> arcs = Objects(layer);
            // At this point the list holds only the four arcs, so arc i gets ID base+1+i and the
            // decoy gets base+4.
            for (size_t i = 0; i < arcs.size(); ++i) static_cast<CGeoPLine*>(arcs[i])->SetID(c.base + 1 + static_cast<UINT>(i));
            // The decoy is listed after arc 2, so with the duplicate ID the load must pick the
            // earlier arc.
            if (c.duplicate) decoy->SetID(c.base + 2);
            const LONG s = static_cast<LONG>(c.base + 1), l = static_cast<LONG>(c.base + 2);
            Polygon(layer, {s, l, POLYGON_RING_END});
            // No arc has ID 9 in any case: the arcs run from base+1 to base+4, and base+9 is used
            // by nothing either.
            CGeoPolygon* broken = Polygon(layer, {s, 9, POLYGON_RING_END});
            broken->SetID(c.base + 50);
            droppedID = broken->GetID();
            // This polygon names the dropped polygon's ID as an arc. It must not resolve to that
            // polygon, so it is dropped as well and only one polygon survives.
            CGeoPolygon* last = Polygon(layer, {s, static_cast<LONG>(droppedID), POLYGON_RING_END});
            last->SetID(c.base + 60);
            lastID = last->GetID();
            data = testsupport::StoreLayerBytes(layer);
        }
        CGeoVectorLayer loaded;
        testsupport::LoadLayerBytes(loaded, data);
        EXPECT_EQ(CountPolygons(loaded), 1);
        EXPECT_EQ(loaded.FindObj(droppedID), nullptr);
        EXPECT_EQ(loaded.FindObj(lastID), nullptr);
        CGeoPolygon* left = nullptr;
        for (CObject* o : Objects(loaded))
            if (o->IsKindOf(RUNTIME_CLASS(CGeoPolygon))) left = static_cast<CGeoPolygon*>(o);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->GetBounds(), CRect(0, 0, 100, 100)) << "the first arc listed with the ID";
        EXPECT_DOUBLE_EQ(left->Area(), 10000.0);
        // Objects(loaded)[1] is the second arc in list order, which is arc L. In the duplicate
        // case FindObj must return that arc and not the decoy.
        EXPECT_EQ(loaded.FindObj(c.base + 2), Objects(loaded)[1]) << "and FindObj agrees after the load";
    }
}

TEST(TopoPolygonLayer, LoadEndingOnABrokenPolygonLeavesTheFlagOffAndLeaksNothing) {
    UseDataGuard guard;
    SetUseData(1);
    std::vector<BYTE> data;
    {
        CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
        TwoSquares(layer);
        Polygon(layer, {1, 2, POLYGON_RING_END});
        // Arc 8 does not exist and this polygon is resolved last, so the flag ends at 0.
        Polygon(layer, {3, -8, POLYGON_RING_END});
        data = testsupport::StoreLayerBytes(layer);
    }
    {
        CGeoVectorLayer loaded;
        testsupport::LoadLayerBytes(loaded, data);
        EXPECT_EQ(CountPolygons(loaded), 1);
        EXPECT_EQ(GetUseData(), 0);
        // The surviving polygon holds its cache from the load; with the flag now off it is still
        // freed with the polygon (the sanitizer's leak check would catch it otherwise).
        CGeoPolygon* left = static_cast<CGeoPolygon*>(loaded.FindObj(4));
        ASSERT_NE(left, nullptr);
        EXPECT_DOUBLE_EQ(left->Area(), 10000.0);
    }
}

TEST(TopoPolygonLayer, DeleteHandsTheLabelPointBackAsAPlainPoint) {
    CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
    TwoSquares(layer);
    CGeoPolygon* left = Polygon(layer, {1, 2, POLYGON_RING_END});
    CGeoLabelPoint* label = new CGeoLabelPoint(50, 50);
    layer.Add(label);
    // This class ID is checked on the plain point that replaces the label point after the Delete.
    label->SetObjectClassID(4);
    left->SetLabelPoint(label);
    const UINT labelID = label->GetID();

    // Delete returns 1 and takes the polygon out of the list without freeing it, so the test frees
    // it afterwards.
    ASSERT_EQ(layer.Delete(left, 0), 1);
    EXPECT_EQ(left->GetLabelPointID(), 0u);
    CGeoAccessorialObject* now = layer.FindObj(labelID);
    ASSERT_NE(now, nullptr);
    // The label point is swapped for a plain CGeoPoint that keeps its ID, its position and its
    // class ID.
    EXPECT_STREQ(now->GetRuntimeClass()->m_lpszClassName, "CGeoPoint");
    EXPECT_EQ(static_cast<CGeoPoint*>(now)->GetPoint(), CPoint(50, 50));
    EXPECT_EQ(static_cast<CGeoVectorObject*>(now)->GetObjectClassID(), 4u);
    EXPECT_EQ(CountPolygons(layer), 0);
    delete left;

    // Deleting a label point takes it from its polygon.
    CGeoPolygon* right = Polygon(layer, {3, -1, POLYGON_RING_END});
    CGeoLabelPoint* second = new CGeoLabelPoint(150, 50);
    layer.Add(second);
    right->SetLabelPoint(second);
    // The polygon loses both its label point ID and its pointer. The label point itself is still
    // owned by the test and is freed below.
    ASSERT_EQ(layer.Delete(second, 0), 1);
    EXPECT_EQ(right->GetLabelPointID(), 0u);
    EXPECT_EQ(right->GetLabelPoint(), nullptr);
    delete second;
}

TEST(TopoPolygonLayer, PolygonRecordIsItsLabelPointsRecord) {
    CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
    // The layer gets a text field NAME and class 3. A polygon of class 3 then has a record shape
    // to write into.
    layer.m_Theme.AddField(Field("NAME", dbText), -2);
    CGeoGClass lake;
    lake.SetGCID(3);
    layer.m_Theme.AddGC(lake, -2);
    TwoSquares(layer);
    CGeoPolygon* left = Polygon(layer, {1, 2, POLYGON_RING_END});
    left->SetObjectClassID(3);

    CGeoValueList values;
    COleVariant name("湖");
    values.AddTail(name);
    // With no label point there is nowhere to write, so SetAttribute returns 0.
    EXPECT_EQ(layer.SetAttribute(left, &values), 0) << "a polygon without a label point has no record";

    CGeoLabelPoint* label = new CGeoLabelPoint(50, 50);
    layer.Add(label);
    label->SetObjectClassID(3);
    left->SetLabelPoint(label);
    // The label point's attribute style is marked as set up here, so the check at the end can show
    // that writing the record clears the mark.
    label->InitilizeAD(1);
    ASSERT_EQ(layer.SetAttribute(left, &values), 1);
    ASSERT_NE(layer.GetAttributeDatabase(), nullptr);
    // The record is stored under the label point's user ID in class 3; the polygon's own user ID
    // has none.
    EXPECT_TRUE(layer.GetAttributeDatabase()->IsExistID(label->GetUserID(), 3));
    EXPECT_FALSE(layer.GetAttributeDatabase()->IsExistID(left->GetUserID(), 3));
    EXPECT_EQ(label->IsADInitilized(), 0) << "the label point's attribute style is stale";
}

TEST(TopoPolygonLayer, RectangleFindsLinesBeforeThePolygonsUnderThem) {
    UseDataGuard guard;
    SetUseData(1);
    CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
    TwoSquares(layer);
    CGeoPolygon* left = Polygon(layer, {1, 2, POLYGON_RING_END});
    CGeoPolygon* right = Polygon(layer, {3, -1, POLYGON_RING_END});
    const struct {
        CRect rect;
        CObject* found;
    } cases[] = {
        {CRect(98, 40, 102, 60), layer.FindObj(1)},  // on the shared arc, inside both squares
        {CRect(40, 40, 60, 60), left},
        {CRect(140, 40, 160, 60), right},
        {CRect(400, 400, 410, 410), nullptr},
    };
    // The failure message prints rect.left to tell which case failed.
    for (const auto& c : cases) EXPECT_EQ(layer.FindObj(c.rect, SELOBJ_MEET, 0), c.found) << c.rect.left;
}

TEST(TopoPolygonLayer, PolygonsAroundAnArcOrAPoint) {
    UseDataGuard guard;
    SetUseData(1);
    CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
    TwoSquares(layer);
    CGeoPolygon* left = Polygon(layer, {1, 2, POLYGON_RING_END});
    CGeoPolygon* right = Polygon(layer, {3, -1, POLYGON_RING_END});
    auto items = [](CGeoPolygonList& list) {
        std::vector<CGeoPolygon*> out;
        for (POSITION p = list.GetHeadPosition(); p;) out.push_back(list.GetNext(p));
        return out;
    };

    CGeoPolygonList shared, outer;
    // Holders come back in list order. Arc 1 is held by both squares, left first.
    EXPECT_TRUE(layer.IsPublicLine(static_cast<CGeoPLine*>(layer.FindObj(1)), shared));
    EXPECT_EQ(items(shared), (std::vector<CGeoPolygon*>{left, right}));
    // The outer arc 2 has a single holder, and the call still returns true.
    EXPECT_TRUE(layer.IsPublicLine(static_cast<CGeoPLine*>(layer.FindObj(2)), outer));
    EXPECT_EQ(items(outer), (std::vector<CGeoPolygon*>{left}));

    // Ring points and arc ends at a point: the later polygon comes first.
    CGeoPolygonList atNode, atCorner, nowhere;
    // (100,100) is an end of arcs 1, 2 and 3, so both squares hold it.
    EXPECT_TRUE(layer.GetNeighbourPolygonList(POINT{100, 100}, atNode));
    EXPECT_EQ(items(atNode), (std::vector<CGeoPolygon*>{right, left}));
    // (200,0) is an inner vertex of arc 3 only, so only the right square holds it.
    EXPECT_TRUE(layer.GetPolygonListShareSamePoint(POINT{200, 0}, atCorner));
    EXPECT_EQ(items(atCorner), (std::vector<CGeoPolygon*>{right}));
    // (150,50) lies inside the right square but on no ring point or arc end. Both calls return
    // false and leave the list empty.
    EXPECT_FALSE(layer.GetPolygonListShareSamePoint(POINT{150, 50}, nowhere));
    EXPECT_FALSE(layer.GetNeighbourPolygonList(POINT{150, 50}, nowhere));
    EXPECT_TRUE(nowhere.IsEmpty());
}

// Once asked, the layer keeps the polygons around each arc as borders change, polygons come and go, and
// a border names an arc twice: the answers stay those of reading every polygon, in list order.
TEST(TopoPolygonLayer, ArcHoldersFollowBorderEditsAndListChanges) {
    CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
    TwoSquares(layer);
    CGeoPolygon* left = Polygon(layer, {1, 2, POLYGON_RING_END});
    CGeoPolygon* right = Polygon(layer, {3, -1, POLYGON_RING_END});
    CGeoPLine* shared = static_cast<CGeoPLine*>(layer.FindObj(1));
    auto holders = [&]() {
        CGeoPolygonList list;
        layer.IsPublicLine(shared, list);
        std::vector<CGeoPolygon*> out;
        for (POSITION p = list.GetHeadPosition(); p;) out.push_back(list.GetNext(p));
        return out;
    };
    EXPECT_EQ(holders(), (std::vector<CGeoPolygon*>{left, right}));

    // The left polygon keeps only arc 2, so it stops holding arc 1 and must leave that arc's
    // holders.
    CGeoKeyString outer;
    outer.Add(2);
    outer.Add(POLYGON_RING_END);
    left->SetKeyString(outer);
    // This polygon names arc 1 twice, once each way, yet it appears once among the holders.
    CGeoPolygon* twice = Polygon(layer, {1, -1, POLYGON_RING_END});
    EXPECT_EQ(holders(), (std::vector<CGeoPolygon*>{right, twice}));
    EXPECT_EQ(right->GetNeighbourPolygon(shared), twice);

    // Delete only unlinks the polygon; the test frees it.
    ASSERT_TRUE(layer.Delete(right, 0));
    delete right;
    EXPECT_EQ(holders(), (std::vector<CGeoPolygon*>{twice}));

    CGeoKeyString back;
    for (LONG v : {1, 2, POLYGON_RING_END}) back.Add(v);
    // The left polygon was added before twice, so once it holds arc 1 again it is listed first.
    // Holders follow list order, not the order of edits.
    left->SetKeyString(back);
    EXPECT_EQ(holders(), (std::vector<CGeoPolygon*>{left, twice}));
    EXPECT_EQ(left->GetNeighbourPolygon(shared), twice);
}

// Many polygons over a few arcs, so that an arc has many holders, through random border edits, deletes,
// replacements and additions: the arcs' holders and each polygon's neighbour stay those of reading every
// polygon in list order.
TEST(TopoPolygonLayer, ArcHoldersMatchTheListWalkThroughManyEdits) {
    CGeoVectorLayer layer(CRect(0, 0, 1000, 1000));
    std::vector<CGeoPLine*> arcs;
    // Eight short, overlapping arcs, so each arc ends up with many holders and many bounds meet.
    for (int i = 0; i < 8; ++i) arcs.push_back(Arc(layer, {{i * 10, 0}, {i * 10 + 15, 20}}));
    // The fixed seed makes every run replay the same edits.
    std::mt19937 rng(7);
    auto keys = [&]() {
        CGeoKeyString k;
        const int n = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int i = 0; i < n; ++i) {
            // Arcs are drawn with replacement and given a random sign, so a ring may name one arc
            // twice or in both directions.
            const LONG id = static_cast<LONG>(arcs[std::uniform_int_distribution<size_t>(0, arcs.size() - 1)(rng)]->GetID());
            k.Add(rng() % 2 ? id : -id);
        }
        k.Add(POLYGON_RING_END);
        return k;
    };
    std::vector<CGeoPolygon*> polygons;
    auto add = [&]() {
        CGeoPolygon* polygon = new CGeoPolygon;
        EXPECT_TRUE(layer.Add(polygon));
        CGeoKeyString k = keys();
        polygon->SetKeyString(k);
        polygons.push_back(polygon);
    };
    auto listed = [&]() {
        std::vector<CGeoPolygon*> out;
        for (CObject* o : Objects(layer))
            if (o->IsKindOf(RUNTIME_CLASS(CGeoPolygon))) out.push_back(static_cast<CGeoPolygon*>(o));
        return out;
    };
    for (int i = 0; i < 30; ++i) add();
    for (int step = 0; step < 1500; ++step) {
        // The index is drawn before the choice of edit. Case 0 ignores it, and case 1 only uses it
        // while more than 5 polygons remain, so the list never empties.
        const size_t at = std::uniform_int_distribution<size_t>(0, polygons.size() - 1)(rng);
        // Cases 0, 1 and 2 each come up one time in six; the default, a border edit, comes up half
        // the time.
        switch (rng() % 6) {
        case 0:
            add();
            break;
        case 1:
            if (polygons.size() > 5) {
                ASSERT_TRUE(layer.Delete(polygons[at], 0));
                delete polygons[at];
                polygons.erase(polygons.begin() + static_cast<long>(at));
            }
            break;
        case 2: {
            CGeoPolygon* fresh = new CGeoPolygon;
            // The fresh polygon takes the old one's place in the list. Its keys are set only after
            // Replace, as with a newly added polygon.
            layer.Replace(fresh, polygons[at]);
            CGeoKeyString k = keys();
            fresh->SetKeyString(k);
            delete polygons[at];
            polygons[at] = fresh;
            break;
        }
        default: {
            CGeoKeyString k = keys();
            polygons[at]->SetKeyString(k);
        }
        }
        // The expected holders of each arc come from scanning the list in order and asking each
        // polygon IsPartOf.
        const std::vector<CGeoPolygon*> all = listed();
        for (CGeoPLine* arc : arcs) {
            std::vector<CGeoPolygon*> expected;
            for (CGeoPolygon* p : all)
                if (p->IsPartOf(arc)) expected.push_back(p);
            CGeoPolygonList list;
            layer.IsPublicLine(arc, list);
            std::vector<CGeoPolygon*> got;
            for (POSITION p = list.GetHeadPosition(); p;) got.push_back(list.GetNext(p));
            ASSERT_EQ(got, expected) << "step " << step;
        }
        // The expected neighbour is the first other polygon in list order that holds the arc and
        // whose bounds meet the asking polygon's. Touching counts, because every comparison is
        // inclusive.
        CGeoPolygon* asking = polygons[std::uniform_int_distribution<size_t>(0, polygons.size() - 1)(rng)];
        CGeoPLine* arc = arcs[rng() % arcs.size()];
        CGeoPolygon* neighbour = nullptr;
        const CRect b = asking->GetBounds();
        for (CGeoPolygon* p : all) {
            const CRect o = p->GetBounds();
            const bool meet = b.left <= o.right && o.left <= b.right && b.top <= o.bottom && o.top <= b.bottom;
            if (p != asking && meet && p->IsPartOf(arc)) {
                neighbour = p;
                break;
            }
        }
        ASSERT_EQ(asking->GetNeighbourPolygon(arc), neighbour) << "step " << step;
    }
}
