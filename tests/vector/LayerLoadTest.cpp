// A vector layer's load: records read straight from the load buffer or value by value as they lie across
// its end, the bounds index made while the objects resolve, and a failed load leaving the layer as it was.
#include "LineTestSupport.h"
#include "core/GeoVectorLayer.h"
#include "support/LayerBytes.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace linetest;

namespace {

// Two rows of squares on shared arcs (one arc of two points, kept inside the object), each polygon with
// a label point in a style of its own; a point with a name too long for the short form; user IDs, Z
// values and names of several lengths.
struct Counties {
    CGeoVectorLayer layer{CRect(0, 0, 1000, 1000)};
    CGeoPLine* Arc(const Pts& pts) {
        CGeoPLine* line = MakeLine(pts);
        EXPECT_TRUE(layer.Add(line));
        return line;
    }
    Counties() {
        // Horizontal arcs h[row][col], vertical arcs v[row][col], cells of 100 units.
        CGeoPLine* h[3][3];
        CGeoPLine* v[2][4];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                h[r][c] = c == 1 ? Arc({{c * 100, r * 100}, {c * 100 + 100, r * 100}})
                                 : Arc({{c * 100, r * 100}, {c * 100 + 50, r * 100 + 3}, {c * 100 + 100, r * 100}});
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) v[r][c] = Arc({{c * 100, r * 100}, {c * 100 - 4, r * 100 + 50}, {c * 100, r * 100 + 100}});
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                CGeoPolygon* polygon = new CGeoPolygon;
                EXPECT_TRUE(layer.Add(polygon));
                CGeoKeyString keys;
                for (LONG k : {static_cast<LONG>(h[r][c]->GetID()), static_cast<LONG>(v[r][c + 1]->GetID()),
                               -static_cast<LONG>(h[r + 1][c]->GetID()), -static_cast<LONG>(v[r][c]->GetID())})
                    keys.Add(k);
                keys.Add(POLYGON_RING_END);
                polygon->SetKeyString(keys);
                CGeoLabelPoint* label = new CGeoLabelPoint(CPoint(c * 100 + 50, r * 100 + 50));
                EXPECT_TRUE(layer.Add(label));
                GEOVIEW view = label->GetGeoView();
                view.m_crFillColor = RGB(40 * r, 60 * c, 200);
                label->SetGeoView(view);
                label->SetUserID(100 + r * 3 + c);
                label->SetObjectName(std::string(static_cast<size_t>(r * 7 + c), 'n').c_str());
                polygon->SetLabelPoint(label);
            }
        CGeoPoint* far = new CGeoPoint(CPoint(900, 900));
        EXPECT_TRUE(layer.Add(far));
        far->SetObjectName(std::string(300, 'x').c_str());
        far->SetZ(12.5);
        far->SetUserID(7);
    }
};

}  // namespace

// Whatever the buffer's size, so that every value of every record lies once across its end, the objects
// read are stored again byte for byte as they were, and the bounds index finds what a walk finds.
TEST(LayerLoad, EveryBufferSizeReadsTheSameObjects) {
    Counties counties;
    const std::vector<BYTE> bytes = testsupport::StoreLayerBytes(counties.layer);
    std::vector<int> sizes{1 << 16};
    for (int n = 512; n < 512 + 400; ++n) sizes.push_back(n);
    for (int size : sizes) {
        CGeoVectorLayer loaded(CRect(0, 0, 1000, 1000));
        testsupport::LoadLayerBytes(loaded, bytes, size);
        ASSERT_EQ(loaded.GetObjectCount(), counties.layer.GetObjectCount()) << size;
        ASSERT_EQ(testsupport::StoreLayerBytes(loaded), bytes) << "buffer of " << size;
        const CRect area(150, 20, 260, 130);
        std::vector<CGeoVectorObject*> found, walked;
        ASSERT_TRUE(loaded.FindByBounds(area, found));
        for (POSITION p = loaded.m_ObjList.GetHeadPosition(); p;) {
            auto* pObject = static_cast<CGeoVectorObject*>(loaded.m_ObjList.GetNext(p));
            const CRect b = pObject->GetBounds();
            if (b.left <= area.right && area.left <= b.right && b.top <= area.bottom && area.top <= b.bottom)
                walked.push_back(pObject);
        }
        EXPECT_EQ(found, walked) << size;
    }
}

// A polygon that cannot be resolved (its arc is missing) leaves the layer while it loads: the index made
// on the way never finds it, and finds every object that stays.
TEST(LayerLoad, TheBoundsIndexHoldsWhatStaysAfterResolving) {
    Counties counties;
    CGeoVectorObject* arc = static_cast<CGeoVectorObject*>(counties.layer.m_ObjList.GetHead());
    ASSERT_TRUE(counties.layer.Delete(arc, 0));
    delete arc;
    const std::vector<BYTE> bytes = testsupport::StoreLayerBytes(counties.layer);
    CGeoVectorLayer loaded(CRect(0, 0, 1000, 1000));
    testsupport::LoadLayerBytes(loaded, bytes, 4096);
    EXPECT_EQ(loaded.GetObjectCount(), counties.layer.GetObjectCount() - 1) << "the first polygon is dropped";
    std::vector<CGeoVectorObject*> found, listed;
    ASSERT_TRUE(loaded.FindByBounds(CRect(-1000, -1000, 2000, 2000), found));
    for (POSITION p = loaded.m_ObjList.GetHeadPosition(); p;)
        listed.push_back(static_cast<CGeoVectorObject*>(loaded.m_ObjList.GetNext(p)));
    EXPECT_EQ(found, listed);
}

// A load that fails part way, after some objects were read (or in the layer's style part after them),
// leaves the layer as it was: a fresh layer empty, a layer with objects holding those alone, each
// found by its ID and by its bounds.
TEST(LayerLoad, AFailedLoadLeavesTheLayerAsItWas) {
    Counties counties;
    const std::vector<BYTE> bytes = testsupport::StoreLayerBytes(counties.layer);
    for (size_t cut = bytes.size() / 4; cut < bytes.size(); cut += bytes.size() / 9) {
        const std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        CGeoVectorLayer fresh(CRect(0, 0, 1000, 1000));
        EXPECT_THROW(testsupport::LoadLayerBytes(fresh, part, 4096), CArchiveException) << cut;
        EXPECT_EQ(fresh.GetObjectCount(), 0) << cut;

        CGeoVectorLayer held(CRect(0, 0, 1000, 1000));
        CGeoPLine* a = MakeLine({{1, 1}, {5, 5}});
        CGeoPLine* b = MakeLine({{10, 10}, {20, 20}});
        ASSERT_TRUE(held.Add(a));
        ASSERT_TRUE(held.Add(b));
        std::vector<CGeoVectorObject*> before;
        ASSERT_TRUE(held.FindByBounds(CRect(0, 0, 30, 30), before));  // the index is built before the load
        CMemFile file(const_cast<BYTE*>(part.data()), static_cast<UINT>(part.size()));
        CArchive ar(&file, CArchive::load, 4096);
        EXPECT_THROW(held.Serialize(ar), CArchiveException) << cut;
        ASSERT_EQ(held.GetObjectCount(), 2) << cut;
        EXPECT_EQ(held.m_ObjList.GetHead(), a);
        EXPECT_EQ(held.m_ObjList.GetTail(), b);
        EXPECT_EQ(held.FindObj(a->GetID()), a);
        EXPECT_EQ(held.FindObj(b->GetID()), b);
        std::vector<CGeoVectorObject*> found;
        ASSERT_TRUE(held.FindByBounds(CRect(-1000, -1000, 2000, 2000), found));
        EXPECT_EQ(found, (std::vector<CGeoVectorObject*>{a, b})) << cut;
    }
}
