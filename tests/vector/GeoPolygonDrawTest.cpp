// Topological polygons on screen and under the mouse: style borrowed from the label point, filling
// without outline, symbol drawing with the label point's attributes, handles over all rings, dragging
// a shared vertex through every arc and polygon, moving and selection by rectangle.
#include "vector/GeoPolygon.h"

#include "LineTestSupport.h"
#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"
#include "core/VMSymbolLibIO.h"
#include "platform/quenby/SampleSymbolLib.h"
#include "vector/GeoLabelPoint.h"

#include <ostrel/PointBuffer.h>
#include <quenby/SymbolOutputer.h>
#include <win32/gdirecord.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace linetest;

namespace {

using Records = std::vector<win32::GdiRecord>;

// Saves the global use-data setting when constructed and puts it back when destroyed, so a test
// that calls SetUseData cannot pass its setting on to later tests.
struct UseDataGuard {
    int saved = GetUseData();
    ~UseDataGuard() { SetUseData(saved); }
};

// Two squares sharing arc S (ID 1), which has an inner vertex at (100,50); L (2) closes the left one,
// R (3) the right one; H (4) is a hole in the left square; T (5) is a line of no polygon that passes
// through the node (100,100).
struct Squares {
    CGeoVectorLayer layer{CRect(0, 0, 1000, 1000)};
    // Members initialise in declaration order, so the five arcs are added, and receive the IDs
    // named in the comment above, before the polygons whose key strings refer to those IDs;
    // reordering these lines would change which arcs the keys point to.
    CGeoPLine* S = Arc({{100, 0}, {100, 50}, {100, 100}});
    CGeoPLine* L = Arc({{100, 100}, {0, 100}, {0, 0}, {100, 0}});
    CGeoPLine* R = Arc({{100, 0}, {200, 0}, {200, 100}, {100, 100}});
    CGeoPLine* H = Arc({{20, 20}, {40, 20}, {40, 40}, {20, 40}, {20, 20}});
    CGeoPLine* T = Arc({{50, 150}, {100, 100}, {150, 150}});
    // Left polygon: the outer ring runs S then L, and a second ring, the hole H, follows after the
    // first POLYGON_RING_END.
    CGeoPolygon* left = Polygon({1, 2, POLYGON_RING_END, 4, POLYGON_RING_END});
    // A negative key runs the arc backwards, so the right ring goes along R from (100,0) to
    // (100,100) and then down S from (100,100) through (100,50) to (100,0).
    CGeoPolygon* right = Polygon({3, -1, POLYGON_RING_END});

    // Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in
    // functions that return void, and this helper returns a pointer.
    CGeoPLine* Arc(const Pts& pts) {
        CGeoPLine* line = MakeLine(pts);
        EXPECT_TRUE(layer.Add(line));
        return line;
    }
    // Adds the empty polygon to the layer first and then gives it its ring keys, in the order they
    // are passed.
    CGeoPolygon* Polygon(std::initializer_list<LONG> keys) {
        CGeoPolygon* polygon = new CGeoPolygon;
        EXPECT_TRUE(layer.Add(polygon));
        CGeoKeyString k;
        for (LONG v : keys) k.Add(v);
        polygon->SetKeyString(k);
        return polygon;
    }
    // Adds a label point at the given position and links it to the polygon; the tests below show
    // that the polygon then reads its style, class and symbol attributes from this point.
    CGeoLabelPoint* Label(CGeoPolygon* polygon, POINT at) {
        CGeoLabelPoint* label = new CGeoLabelPoint(at);
        EXPECT_TRUE(layer.Add(label));
        polygon->SetLabelPoint(label);
        return label;
    }
};

// Handles are numbered from 1 to GetHandleCount inclusive; outside that range (handle 0 or
// count+1) GetHandle returns (0,0).
Pts HandlesOf(const CGeoPolygon& polygon) {
    Pts out;
    for (int i = 1; i <= polygon.GetHandleCount(); ++i) out.push_back(polygon.GetHandle(i));
    return out;
}

}  // namespace

TEST(GeoPolygonStyle, ViewComesFromTheLabelPointOrTheDefaults) {
    Squares m;
    GEOVIEW view = GetDefaultGEOVIEW();
    // This is a marker value: the polygon must fill in only its own fields and leave this one
    // unchanged.
    view.m_crPointColor = 0x111111;
    tagDisplayState ds{};
    // With no label point, the call returns 0 and writes the polygon defaults for fill, border and
    // transparency.
    EXPECT_EQ(m.left->OnGetGeoViewBegin(view, ds), 0);
    EXPECT_EQ(view.m_nFillShape, GetDefaultPolygonFillShape());
    EXPECT_EQ(view.m_crFillColor, GetDefaultPolygonFillColor());
    EXPECT_EQ(view.m_nLineShape, GetDefaultPolygonBorderLineShape());
    EXPECT_EQ(view.m_crLineColor, GetDefaultPolygonBorderLineColor());
    EXPECT_EQ(view.m_bTransparent, IsDefaultPolygonTransparent());
    EXPECT_EQ(view.m_crPointColor, 0x111111u) << "the rest of the view stays";

    CGeoLabelPoint* label = m.Label(m.left, POINT{50, 50});
    GEOVIEW own = GetDefaultGEOVIEW();
    own.m_crFillColor = 0x00ABCD;
    label->SetGeoView(own);
    GEOVIEW layerView = GetDefaultGEOVIEW();
    layerView.m_crFillColor = 0x0000EE;
    m.layer.SetGeoView(layerView);
    // m_nDisplayAttr chooses the source of the fill. In these cases, 0 gives the layer's colour, 2
    // and 3 give the label point's own colour, 4 returns -1 and leaves the view unchanged, and 9
    // returns 0 and also leaves it unchanged.
    struct Case {
        int attr;
        int result;
        COLORREF fill;
    } cases[] = {{0, 0, 0x0000EE}, {2, 0, 0x00ABCD}, {3, 0, 0x00ABCD}, {4, -1, 0x777777}, {9, 0, 0x777777}};
    for (const Case& c : cases) {
        GEOVIEW v = GetDefaultGEOVIEW();
        // Each case starts from 0x777777, so a case that keeps this colour shows that the call did
        // not write the fill.
        v.m_crFillColor = 0x777777;
        ds.m_nDisplayAttr = c.attr;
        EXPECT_EQ(m.left->OnGetGeoViewBegin(v, ds), c.result) << c.attr;
        EXPECT_EQ(v.m_crFillColor, c.fill) << c.attr;
    }
    EXPECT_TRUE(m.left->IsADInitilized()) << "the attribute style is cached in the polygon";

    // The class and symbol attributes are the label point's too.
    label->SetObjectClassID(8);
    // The polygon's own setting is ignored: the class ID is read back from the label point, which
    // gives 8.
    m.left->SetObjectClassID(2);
    EXPECT_EQ(m.left->GetObjectClassID(), 8u);
    // Setting a mark on the polygon changes the label point's mask (here to 0x04). The null
    // pointer is cast so that the overload taking a CSymbolLibIO pointer is chosen.
    m.left->SetSymbolAttributeMark(4, 1);
    EXPECT_EQ(label->GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr)).GetAttribMask(), 0x04);

    // A label-point ID whose point is gone: the general resolution goes on.
    m.layer.Delete(label, 0);
    delete label;
    GEOVIEW v;
    // Since the polygon no longer has a label point, resolution falls back to the defaults and
    // returns 0 instead of failing.
    EXPECT_EQ(m.left->OnGetGeoViewBegin(v, ds), 0) << "Delete unlinked the polygon: defaults again";
}

TEST(GeoPolygonStyle, ShowStatesAdjustFillAndLine) {
    struct Case {
        SHOWSTATE state;
        int fillShape;
        COLORREF fill, line;
        float width;
    } cases[] = {
        {SHOWSTATE_0, 0, 0x123456, 0, 0.0f},
        {SHOWSTATE_1, 0, 0x123456, 0x0000FF, 5.0f},
        {SHOWSTATE_2, 4, 0, 0xABCDEF, 2.0f},
        {SHOWSTATE_3, 4, 0x00FF00, 0xABCDEF, 2.0f},
    };
    CGeoPolygon polygon;
    for (const Case& c : cases) {
        GEOVIEW v = GetDefaultGEOVIEW();
        v.m_nFillShape = 9;
        v.m_crFillColor = 0x123456;
        v.m_crLineColor = 0xABCDEF;
        v.m_fLineWidth = 2.0f;
        polygon.OnPrepareGeoView(v, c.state);
        EXPECT_EQ(v.m_nFillShape, c.fillShape) << c.state;
        EXPECT_EQ(v.m_crFillColor, c.fill) << c.state;
        EXPECT_EQ(v.m_crLineColor, c.line) << c.state;
        EXPECT_EQ(v.m_fLineWidth, c.width) << c.state;
    }
}

class GeoPolygonDraw : public ::testing::Test {
protected:
    // The recording DC records each GDI call together with the pen, brush, ROP2 and background
    // mode that were in effect, so the tests can inspect the calls after drawing. The fill is
    // solid green and opaque, and symbol 21 comes from the sample symbols.
    void SetUp() override {
        m_dc.Attach(win32::CreateRecordingDC(400, 400));
        m_view.m_crFillColor = 0x00FF00;
        m_view.m_nFillShape = 0;
        m_view.m_bTransparent = 0;
        m_lib.reset(new CVMSymbolLibIO);
        quenbytest::AddSampleSymbols(*m_lib);
    }
    // Each draw must release every point buffer it took; a depth other than 0 means a buffer was
    // left held.
    void TearDown() override { EXPECT_EQ(GetFXPointBufferDepth(), 0); }
    Records All() const { return win32::GetRecording(m_dc.m_hDC); }

    CDC m_dc;
    GEOVIEW m_view = GetDefaultGEOVIEW();
    std::unique_ptr<CSymbolLibIO> m_lib;
    UseDataGuard m_guard;
};

TEST_F(GeoPolygonDraw, RingsFillWithoutOutlineInOneCall) {
    // Runs the same drawing with use-data on and then off; both paths must produce identical
    // records.
    for (int flag : {1, 0}) {
        SetUseData(flag);
        Squares m;
        win32::ClearRecording(m_dc.m_hDC);
        m.left->OnDrawWithoutSymbolization(&m_dc, 10, 10, CPoint(0, -300), CPoint(0, 0), m_view, nullptr, 0, 0, 1);
        m.right->OnDrawWithoutSymbolization(&m_dc, 10, 10, CPoint(0, -300), CPoint(0, 0), m_view, nullptr, 1, 0, 1);
        Records all = All();
        ASSERT_EQ(all.size(), 2u) << flag;
        EXPECT_EQ(all[0].call, "PolyPolygon");
        // The ring data gives the node between S and L twice (7 points); a device point repeated is drawn
        // once.
        EXPECT_EQ(all[0].counts, (std::vector<int>{6, 5})) << "the hole is a second polygon";
        EXPECT_EQ(all[0].polyFillMode, ALTERNATE);
        EXPECT_EQ(all[0].pen.lopnStyle, static_cast<UINT>(PS_NULL));
        EXPECT_EQ(all[0].brush.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(all[0].brush.lbColor, 0x00FF00u);
        EXPECT_EQ(all[0].rop2, R2_COPYPEN);
        // With only one ring, the right polygon is drawn with Polygon rather than PolyPolygon. R
        // contributes 4 points and the reversed S contributes 3, and the repeated node is dropped,
        // leaving 6 points. Ring point (200,0) is expected at device (200,300).
        EXPECT_EQ(all[1].call, "Polygon");
        EXPECT_EQ(all[1].points.size(), 6u);
        EXPECT_EQ(all[1].points[1].x, 200);
        EXPECT_EQ(all[1].points[1].y, 300);
        EXPECT_EQ(all[1].rop2, R2_NOTXORPEN);
        EXPECT_EQ(m_dc.GetROP2(), R2_COPYPEN);
    }
    // Transparent: masked and on a transparent background.
    Squares m;
    // The same right polygon, now drawn transparent, is expected to use R2_MASKPEN with a
    // TRANSPARENT background.
    m_view.m_bTransparent = 1;
    win32::ClearRecording(m_dc.m_hDC);
    m.right->OnDrawWithoutSymbolization(&m_dc, 10, 10, CPoint(0, -300), CPoint(0, 0), m_view, nullptr, 0, 0, 1);
    Records all = All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].rop2, R2_MASKPEN);
    EXPECT_EQ(all[0].bkMode, TRANSPARENT);
}

// A polygon of a layer just built draws from its arcs without a ring cache; with the cache made (a loaded
// layer's polygons have it) it draws the very same device points, as it does without caching at all. Generated polygons: rings of one to four arcs, each
// stored either way round, with and without holes, at scales that merge points into one pixel.
TEST_F(GeoPolygonDraw, DrawingFromTheArcsGivesTheCachesDevicePoints) {
    SetUseData(1);
    // The seed is fixed so that a failing trial can be reproduced by its number.
    std::mt19937 rng(91);
    std::uniform_int_distribution<int> corners(3, 12), arcs(1, 4), turn(0, 1), scales(0, 2);
    std::uniform_real_distribution<double> radius(0.5, 1.0);
    // At scale 50000, a ring of radius 80000 covers only a few pixels, so many of its points
    // collapse onto the same device point.
    const UINT scaleOf[3] = {10, 1000, 50000};
    for (int trial = 0; trial < 60; ++trial) {
        CGeoVectorLayer layer(CRect(0, 0, 200000, 200000));
        std::vector<LONG> keys;
        // A ring of n corners round (cx, cy) of size r, cut into k arcs that share their end points.
        auto ring = [&](LONG cx, LONG cy, double r) {
            // The number of arcs is capped at the number of corners, so each arc spans at least
            // one segment.
            const int n = corners(rng), k = std::min(n, arcs(rng));
            Pts pts;
            for (int i = 0; i < n; ++i) {
                const double a = 6.283185307 * i / n, d = r * radius(rng);
                pts.push_back({cx + static_cast<LONG>(d * std::cos(a)), cy + static_cast<LONG>(d * std::sin(a))});
            }
            pts.push_back(pts.front());
            for (int j = 0; j < k; ++j) {
                // For example, with n=5 and k=2, arc 0 takes indices 0..2 and arc 1 takes indices
                // 2..5. The closing copy of the first point is index 5, and the +1 makes each arc
                // include the end point it shares with the next arc.
                const size_t from = static_cast<size_t>(j) * n / k, to = static_cast<size_t>(j + 1) * n / k;
                Pts part(pts.begin() + static_cast<long>(from), pts.begin() + static_cast<long>(to) + 1);
                const bool reversed = turn(rng) != 0;
                // A reversed arc is stored backwards and given a negative key, so the ring still
                // traverses the corners in their original order.
                if (reversed) std::reverse(part.begin(), part.end());
                CGeoPLine* arc = MakeLine(part);
                ASSERT_TRUE(layer.Add(arc));
                keys.push_back(reversed ? -static_cast<LONG>(arc->GetID()) : static_cast<LONG>(arc->GetID()));
            }
            keys.push_back(POLYGON_RING_END);
        };
        ring(100000, 100000, 80000);
        // On odd trials a hole is added. Its radius is at most 20000, while the outer ring's
        // radius is at least 40000, so the two rings never cross.
        if (trial % 2) ring(100000, 100000, 20000);
        CGeoPolygon* polygon = new CGeoPolygon;
        ASSERT_TRUE(layer.Add(polygon));
        CGeoKeyString k;
        for (LONG v : keys) k.Add(v);
        polygon->SetKeyString(k);
        const UINT scale = scaleOf[scales(rng)];
        auto draw = [&] {
            win32::ClearRecording(m_dc.m_hDC);
            polygon->OnDrawWithoutSymbolization(&m_dc, scale, scale, CPoint(0, -200000), CPoint(0, 0), m_view, nullptr, 0, 0, 1);
            Records all = All();
            EXPECT_EQ(all.size(), 1u) << trial;
            // If nothing was recorded, an empty record is returned so the comparisons below still
            // run and report the trial.
            return all.empty() ? win32::GdiRecord{} : all[0];
        };
        const win32::GdiRecord fromArcs = draw();
        // A second draw from the arcs checks that the first draw left nothing behind that changes
        // the output.
        const win32::GdiRecord again = draw();
        int rings = 0;
        // Passing null buffers here only counts the rings, which is 2 on odd trials and 1 on even
        // ones.
        polygon->GetPolyData(nullptr, nullptr, rings);  // makes the cache, as a loaded layer's polygons have it
        ASSERT_EQ(rings, trial % 2 ? 2 : 1);
        const win32::GdiRecord fromCache = draw();
        // With use-data off, the copy path must give exactly the same points as the cached path.
        SetUseData(0);
        const win32::GdiRecord fromCopy = draw();
        SetUseData(1);
        for (const win32::GdiRecord* r : {&again, &fromCache, &fromCopy}) {
            EXPECT_EQ(r->call, fromArcs.call) << trial;
            EXPECT_EQ(r->counts, fromArcs.counts) << trial;
            ASSERT_EQ(r->points.size(), fromArcs.points.size()) << trial;
            for (size_t i = 0; i < r->points.size(); ++i)
                EXPECT_TRUE(r->points[i].x == fromArcs.points[i].x && r->points[i].y == fromArcs.points[i].y) << trial << " " << i;
        }
    }
}

TEST_F(GeoPolygonDraw, SymbolDrawsWithTheLabelPointsAttributesAndLeavesItsMask) {
    Squares m;
    CGeoLabelPoint* label = m.Label(m.right, POINT{150, 50});
    label->SetSymbolAttributeMark(4, 1);
    // The label point's mask before drawing, which the symbol drawing must leave unchanged.
    const WORD mask = label->GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr)).GetAttribMask();
    m_view.SetSymbol(SYMBOL_FILL, 21);  // a hatch with a border
    m_view.m_crFillColor = 0x123456;
    m.right->OnDrawWithSymbolization(&m_dc, 10, 10, CPoint(0, -300), CPoint(0, 0), m_view, nullptr, 0, 0, m_lib.get(), 0);
    Records all = All();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].call, "PolyPolygon");
    EXPECT_EQ(all[0].brush.lbColor, 0x123456u) << "the symbol takes the style's fill colour";
    EXPECT_EQ(label->GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr)).GetAttribMask(), mask);
    // Calling the base-class accessor shows that the polygon's own attributes still have mask 0,
    // so the drawing used the label point's attributes without copying them onto the polygon.
    EXPECT_EQ(m.right->CGeoVectorObject::GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr)).GetAttribMask(), 0);

    // An unknown symbol falls back to filling.
    m_view.SetSymbol(SYMBOL_FILL, 99);
    win32::ClearRecording(m_dc.m_hDC);
    m.right->OnDrawWithSymbolization(&m_dc, 10, 10, CPoint(0, -300), CPoint(0, 0), m_view, nullptr, 0, 0, m_lib.get(), 0);
    all = All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].call, "Polygon");
    EXPECT_EQ(all[0].pen.lopnStyle, static_cast<UINT>(PS_NULL));
}

TEST_F(GeoPolygonDraw, OutputGoesThroughTheFillSymbolInMillimetres) {
    // Collects every point passed to either output call so the test can check the coordinates the
    // symbol writes.
    class CKeep : public CSymbolOutputer {
    public:
        LONG OutputPolyLine(const POINT* p, LONG n, DWORD, DWORD, DWORD, BYTE, const RECT*, void*) override {
            for (LONG i = 0; i < n; ++i) pts.push_back(p[i]);
            return 0;
        }
        LONG OutputPolygon(const POINT* p, LONG n, DWORD, DWORD, DWORD, DWORD, BYTE, BYTE, const RECT*, void*) override {
            for (LONG i = 0; i < n; ++i) pts.push_back(p[i]);
            return 0;
        }
        Pts pts;
    } out;
    Squares m;
    m.right->SetUnit(4);  // centimetres: every output point is ten times the ring point
    CGeoLabelPoint* label = m.Label(m.right, POINT{150, 50});
    const WORD mask = label->GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr)).GetAttribMask();
    GEOVIEW view = GetDefaultGEOVIEW();
    CCoordsConverter converter(1000, 1000, 0);
    // With the default view there is no fill symbol, so nothing is output and the call returns 0;
    // a null outputer also returns 0.
    EXPECT_EQ(m.right->OnSymbolizeOutput(m_lib.get(), &out, &converter, &view), 0) << "no fill symbol";
    EXPECT_EQ(m.right->OnSymbolizeOutput(m_lib.get(), nullptr, &converter, &view), 0);
    view.SetSymbol(SYMBOL_FILL, 21);
    // Symbol 21 is output and the call returns 1.
    EXPECT_EQ(m.right->OnSymbolizeOutput(m_lib.get(), &out, &converter, &view), 1);
    ASSERT_FALSE(out.pts.empty());
    bool corner = false;
    for (const POINT& p : out.pts) {
        // The right square spans x from 100 to 200 and y from 0 to 100. Multiplied by ten, every
        // point must lie within 1000..2000 by 0..1000, and the corner (200,100) must appear as
        // (2000,1000).
        EXPECT_TRUE(p.x >= 1000 && p.x <= 2000 && p.y >= 0 && p.y <= 1000) << p.x << "," << p.y;
        corner |= p.x == 2000 && p.y == 1000;
    }
    EXPECT_TRUE(corner);
    EXPECT_EQ(label->GetSymbolAttribute(static_cast<CSymbolLibIO*>(nullptr)).GetAttribMask(), mask);
}

TEST(GeoPolygonEdit, HandlesAreTheRingPointsOfEveryRing) {
    UseDataGuard guard;
    SetUseData(1);
    Squares m;
    // Left handles: S (3 points) plus L (4 points) in the outer ring, plus the 5 points of hole H,
    // give 12. A node shared by two arcs therefore appears as two handles.
    EXPECT_EQ(m.left->GetHandleCount(), 12);
    EXPECT_TRUE(SamePoints(HandlesOf(*m.right),
                           {{100, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 100}, {100, 50}, {100, 0}}));
    // The right ring has 7 handles, so both 0 and 8 are out of range and return (0,0).
    EXPECT_EQ(m.right->GetHandle(0), CPoint(0, 0));
    EXPECT_EQ(m.right->GetHandle(8), CPoint(0, 0));
    // Handles can be moved, but the polygon refuses to delete or add one.
    EXPECT_EQ(m.right->CanMoveHandle(1), 1);
    EXPECT_EQ(m.right->CanDeleteHandle(1), 0);
    EXPECT_EQ(m.right->CanAddHandle(1), 0);
}

TEST(GeoPolygonEdit, DraggingANodeMovesItInEveryArcAndPolygon) {
    UseDataGuard guard;
    for (int flag : {1, 0}) {
        SetUseData(flag);
        Squares m;
        // Handle 4 of the right polygon is the node (100,100) where S, L, R and the loose line T meet.
        ASSERT_EQ(m.right->GetHandle(4), CPoint(100, 100));
        // Every arc with a point at the node follows the move. This includes T, which belongs to
        // no polygon and only passes through the node.
        m.right->MoveHandleTo(4, CPoint(120, 130));
        EXPECT_TRUE(SamePoints(PointsOf(*m.S), {{100, 0}, {100, 50}, {120, 130}})) << flag;
        EXPECT_TRUE(SamePoints(PointsOf(*m.L), {{120, 130}, {0, 100}, {0, 0}, {100, 0}})) << flag;
        EXPECT_TRUE(SamePoints(PointsOf(*m.R), {{100, 0}, {200, 0}, {200, 100}, {120, 130}})) << flag;
        EXPECT_TRUE(SamePoints(PointsOf(*m.T), {{50, 150}, {120, 130}, {150, 150}})) << flag;
        // The bounds of both polygons grow to include (120,130).
        EXPECT_EQ(m.left->GetBounds(), CRect(0, 0, 120, 130)) << flag;
        EXPECT_EQ(m.right->GetBounds(), CRect(100, 0, 200, 130)) << flag;
        // The polygons draw from their rings at once.
        EXPECT_EQ(m.left->GetHandle(1), CPoint(100, 0));
        // Left handles 3 and 4 are the end of S and the start of L; both are now the moved node.
        EXPECT_EQ(m.left->GetHandle(3), CPoint(120, 130)) << flag;
        EXPECT_EQ(m.left->GetHandle(4), CPoint(120, 130)) << flag;
    }
}

TEST(GeoPolygonEdit, DraggingAnInnerVertexMovesItOnceInItsArc) {
    UseDataGuard guard;
    SetUseData(0);
    Squares m;
    // Handle 2 of the left ring is S's inner vertex, which is not a node, so moving it changes
    // only S.
    ASSERT_EQ(m.left->GetHandle(2), CPoint(100, 50));
    m.left->MoveHandleTo(2, CPoint(130, 50));
    EXPECT_TRUE(SamePoints(PointsOf(*m.S), {{100, 0}, {130, 50}, {100, 100}}));
    EXPECT_EQ(m.left->GetBounds(), CRect(0, 0, 130, 100));
    EXPECT_EQ(m.right->GetBounds(), CRect(100, 0, 200, 100));
    // In the right ring, S runs backwards after R's 4 points, which makes its inner vertex handle
    // 6. The right polygon sees the new position without being moved itself, although its bounds
    // stay 100..200 because x=130 lies inside them.
    EXPECT_EQ(m.right->GetHandle(6), CPoint(130, 50));

    // Not editable: nothing moves.
    m.layer.Editable(0);
    m.left->MoveHandleTo(2, CPoint(150, 50));
    EXPECT_EQ(m.S->GetPoint(1), CPoint(130, 50));
}

TEST(GeoPolygonEdit, MoveShiftsOnlyTheCachedRingsAndBounds) {
    UseDataGuard guard;
    SetUseData(1);
    Squares m;
    // With use-data on, Move shifts only the polygon's cached ring points and bounds: handle 2
    // moves from (200,0) to (205,7), while arc R keeps its points.
    m.right->Move(CSize(5, 7));
    EXPECT_EQ(m.right->GetBounds(), CRect(105, 7, 205, 107));
    EXPECT_EQ(m.right->GetHandle(2), CPoint(205, 7));
    EXPECT_EQ(m.R->GetPoint(1), CPoint(200, 0)) << "arcs move as objects of the layer";

    // With use-data off the left polygon has no cache, so its Move changes nothing.
    SetUseData(0);
    m.left->Move(CSize(5, 7));
    EXPECT_EQ(m.left->GetBounds(), CRect(0, 0, 100, 100)) << "nothing moves without a cache";
}

TEST(GeoPolygonEdit, RectangleSelectionRespectsHoles) {
    UseDataGuard guard;
    SetUseData(1);
    Squares m;
    struct Case {
        CRect rect;
        SELOBJMODE mode;
        int hit;
    } cases[] = {
        {CRect(60, -10, 70, 120), SELOBJ_MEET, 1},  // spans the whole height
        {CRect(60, 60, 70, 70), SELOBJ_MEET, 1},    // inside the outer ring
        {CRect(25, 25, 35, 35), SELOBJ_MEET, 0},    // inside the hole
        {CRect(30, 30, 50, 50), SELOBJ_MEET, 1},    // partly in the hole, partly on the filled ring
        {CRect(10, 10, 50, 50), SELOBJ_MEET, 1},    // the hole and filled area all round it
        {CRect(20, 20, 40, 40), SELOBJ_MEET, 1},    // exactly the hole: its edges are filled boundary
        {CRect(300, 300, 310, 310), SELOBJ_MEET, 0},
        {CRect(-1, -1, 101, 101), SELOBJ_INSIDE, 1},
        {CRect(10, 10, 90, 90), SELOBJ_INSIDE, 0},
    };
    // With SELOBJ_MEET, a rectangle lying entirely inside the hole misses the polygon, but any
    // rectangle touching the filled area or the hole's edge hits it. With SELOBJ_INSIDE, the
    // rectangle must contain the whole polygon, so (10,10,90,90) fails.
    for (const Case& c : cases) EXPECT_EQ(m.left->Intersects(c.rect, c.mode), c.hit) << c.rect.left << "," << c.rect.top;
}
