// Layer merge and clip: the common origin, carrying classes, fields and records, the clip-polygon
// conversion, the cut pieces and their identity, and the refusals.
#include "vector/LayerMergeClip.h"

#include "LineTestSupport.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoCircle.h"
#include "vector/GeoPoint.h"
#include "vector/GeoPolygonLine.h"

#include <tamsel/GeoAttributeDatabase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

using namespace linetest;

namespace {

CDaoFieldInfo Field(const char* name, short type, LONG size = 0) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    return f;
}

// Common field CODE (long); class 1 with NAME (text 20).
void SetUpTheme(CGeoVectorLayer& layer) {
    layer.m_Theme.AddField(Field("CODE", dbLong), -2);
    CGeoGClass gc;
    gc.SetGCID(1);
    gc.AddField(Field("NAME", dbText, 20), -2);
    layer.m_Theme.AddGC(gc, -2);
}

template <class T>
T* Put(CGeoVectorLayer& layer, T* obj, UINT gc = 1) {
    obj->SetObjectClassID(gc);
    EXPECT_TRUE(layer.Add(obj));
    return obj;
}

void Record(CGeoVectorLayer& layer, CGeoVectorObject* obj, LONG code, const char* name) {
    CGeoValueList values;
    COleVariant number(code);
    values.AddTail(number);
    COleVariant text(name);
    values.AddTail(text);
    ASSERT_TRUE(layer.SetAttribute(obj, &values));
}

std::vector<COleVariant> RecordOf(CGeoVectorLayer& layer, CGeoVectorObject* obj) {
    CGeoValueList values;
    layer.GetAttribute(obj, &values);
    std::vector<COleVariant> out;
    for (POSITION p = values.GetHeadPosition(); p;) out.push_back(values.GetNext(p));
    return out;
}

std::vector<CGeoVectorObject*> Objects(CGeoVectorLayer& layer) {
    std::vector<CGeoVectorObject*> out;
    for (POSITION p = layer.m_ObjList.GetHeadPosition(); p;)
        out.push_back(dynamic_cast<CGeoVectorObject*>(layer.m_ObjList.GetNext(p)));
    return out;
}

double Length(const CGeoVectorObject* obj) {
    double s = 0;
    for (int i = 0; i + 1 < obj->GetPoints(); ++i) {
        POINT a = obj->GetPoint(i), b = obj->GetPoint(i + 1);
        s += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    }
    return s;
}

// The clip polygon for a target whose millimetre bounds have right edge 0 and top 0, origin 0: a
// layer coordinate X is given as X * 1000.
std::vector<DPoint> Square(double l, double b, double r, double t) {
    return {{l * 1000, b * 1000}, {r * 1000, b * 1000}, {r * 1000, t * 1000}, {l * 1000, t * 1000}, {l * 1000, b * 1000}};
}

class MainWindow : public CWnd {
public:
    std::vector<WPARAM> progress;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM) override {
        if (m == WM_GEO_PROGRESS_STEP) progress.push_back(w);
        return 0;
    }
};

}  // namespace

TEST(LayerMergeClip, ClipPolygonFormulaStaysAsWritten) {
    struct Case {
        double x, y, ox, oy;
        CRect bounds;
        POINT want;
    } cases[] = {
        {12345.0, 999.4, 0, 0, CRect(0, 0, 0, 0), {12, 0}},
        {-1600.0, -400.0, 0, 0, CRect(0, 0, 0, 0), {-1, 0}},  // toward zero
        {5000.0, 7000.0, 2, 3, CRect(-50, 100, 100, 400), {2, 3}},
    };
    for (const Case& c : cases) {
        DPoint d{c.x, c.y};
        POINT out{};
        ClipPolygonToLayer(&d, 1, c.ox, c.oy, c.bounds, &out);
        EXPECT_EQ(out.x, c.want.x) << c.x;
        EXPECT_EQ(out.y, c.want.y) << c.y;
    }
}

TEST(LayerMergeClip, MergeKeepsMapPositionsClassesAndRecords) {
    CGeoVectorLayer a, b, target;
    SetUpTheme(a);
    SetUpTheme(b);
    b.SetLayerOrigin(1.0, 0.0);  // one metre east
    CGeoPoint* pa = Put(a, new CGeoPoint(100, 200));
    CGeoPoint* pb = Put(b, new CGeoPoint(100, 200));
    Record(a, pa, 7, "甲");
    Record(b, pb, 8, "乙");

    CGeoVectorLayerList list;
    list.AddTail(&a);
    list.AddTail(&b);
    ASSERT_EQ(LayerMerge(list, &target, 1), 1);
    std::vector<CGeoVectorObject*> got = Objects(target);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->GetPoint(0), CPoint(100, 200));
    EXPECT_EQ(got[1]->GetPoint(0), CPoint(1100, 200));  // same map position in the common origin
    EXPECT_EQ(target.m_Theme.FindGC(1), 0);
    EXPECT_EQ(target.m_Theme.FindField("CODE"), 0);
    std::vector<COleVariant> r = RecordOf(target, got[1]);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].lVal, 8);
    EXPECT_EQ(CString(r[1].strVal), CString("乙"));
    EXPECT_EQ(a.GetObjectCount(), 1);  // the sources keep their objects
}

TEST(LayerMergeClip, MergeLeavesOutCopiesThatWouldLeave32Bits) {
    // The source starts 2e9 units right of the target: a copy of a line at its own x 0 lands at 2e9,
    // one at its own x 2e8 would land past 2^31 - 1 and is left out rather than wrapped round.
    CGeoVectorLayer source(CRect(2000000000, 0, 2000000010, 10)), target(CRect(0, 0, 10, 10));
    Put(source, MakeLine({{0, 0}, {100, 100}}), 0);
    Put(source, MakeLine({{200000000, 0}, {200000100, 100}}), 0);
    CGeoVectorLayerList list;
    list.AddTail(&source);
    ASSERT_EQ(LayerMerge(list, &target, 0), 1);
    const std::vector<CGeoVectorObject*> copies = Objects(target);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(SamePoints({copies[0]->GetPoint(0), copies[0]->GetPoint(1)}, {{2000000000, 0}, {2000000100, 100}}));
}

TEST(LayerMergeClip, MergeWithoutAttributesDropsClasses) {
    CGeoVectorLayer a, target;
    SetUpTheme(a);
    Put(a, new CGeoPoint(1, 1));
    CGeoVectorLayerList list;
    list.AddTail(&a);
    ASSERT_EQ(LayerMerge(list, &target, 0), 1);
    ASSERT_EQ(target.GetObjectCount(), 1);
    EXPECT_EQ(Objects(target)[0]->GetObjectClassID(), 0u);
    EXPECT_EQ(target.GetAttributeDatabase(), nullptr);
}

TEST(LayerMergeClip, RefusalsChangeNothing) {
    CGeoVectorLayer a, target;
    SetUpTheme(a);
    Put(a, new CGeoPoint(1, 1));
    CGeoVectorLayerList list, empty;
    list.AddTail(&a);
    target.Editable(0);
    EXPECT_EQ(LayerMerge(list, &target, 0), 0);
    std::vector<DPoint> sq = Square(0, 0, 10, 10);
    EXPECT_EQ(LayerCut(list, sq.data(), 5, &target, 0), 0);
    target.Editable(1);
    EXPECT_EQ(LayerMerge(empty, &target, 0), 0);
    EXPECT_EQ(target.GetObjectCount(), 0);

    // An open clip polygon: one message, 0, and no origin moves.
    a.SetLayerOrigin(5, 5);
    AfxClearMessageLog();
    std::vector<DPoint> open = Square(0, 0, 10, 10);
    open.pop_back();
    EXPECT_EQ(LayerCut(list, open.data(), static_cast<LONG>(open.size()), &target, 0), 0);
    ASSERT_EQ(AfxGetMessageLog().size(), 1u);
    EXPECT_EQ(AfxGetMessageLog()[0].text, CString(CLIP_OPEN_POLYGON_MESSAGE));
    double x = 0, y = 0;
    target.GetLayerOrigin(x, y);
    EXPECT_EQ(x, 0);

    // Schemas that disagree, with attributes: 0 before anything is copied.
    CGeoVectorLayer other;
    other.m_Theme.AddField(Field("CODE", dbText, 10), -2);
    Put(other, new CGeoPoint(1, 1), 0);
    list.AddTail(&other);
    std::vector<DPoint> big = Square(-100000, -100000, 100000, 100000);
    EXPECT_EQ(LayerCut(list, big.data(), 5, &target, 1), 0);
    EXPECT_EQ(target.GetObjectCount(), 0);
}

TEST(LayerMergeClip, CutKeepsInsideObjectsAndPiecesWithTheirRecords) {
    CGeoVectorLayer a, target;
    SetUpTheme(a);
    CGeoPoint* in = Put(a, new CGeoPoint(5000, 5000));
    Put(a, new CGeoPoint(50000, 5000));  // outside
    CGeoPLine* road = Put(a, MakeLine({{-5000, 5000}, {5000, 6000}, {15000, 5000}}));  // in and out once
    CGeoPLine* lane = Put(a, MakeLine({{1000, 1000}, {2000, 2000}}));                   // wholly inside
    Put(a, new CGeoCircle(CPoint(10000, 0), 3000));                                      // cut by the edge
    Record(a, in, 1, "点");
    Record(a, road, 2, "路");
    (void)lane;

    CGeoVectorLayerList list;
    list.AddTail(&a);
    std::vector<DPoint> sq = Square(0, 0, 10000, 10000);
    ASSERT_EQ(LayerCut(list, sq.data(), 5, &target, 1), 1);
    std::vector<CGeoVectorObject*> got = Objects(target);
    ASSERT_EQ(got.size(), 4u);

    // the point, with its record
    EXPECT_EQ(got[0]->GetPoint(0), CPoint(5000, 5000));
    EXPECT_EQ(RecordOf(target, got[0])[0].lVal, 1);
    // the road's piece between its two crossings keeps the road's record
    ASSERT_TRUE(dynamic_cast<CGeoPLine*>(got[1]));
    EXPECT_EQ(got[1]->GetPoints(), 3);
    EXPECT_EQ(got[1]->GetPoint(0), CPoint(0, 5500));
    EXPECT_EQ(got[1]->GetPoint(2), CPoint(10000, 5500));
    std::vector<COleVariant> r = RecordOf(target, got[1]);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].lVal, 2);
    // the inside line whole
    EXPECT_NEAR(Length(got[2]), std::hypot(1000.0, 1000.0), 1e-9);
    // the circle comes out as a polyline arc inside the square
    ASSERT_TRUE(dynamic_cast<CGeoPLine*>(got[3]));
    for (int i = 0; i < got[3]->GetPoints(); ++i) {
        POINT p = got[3]->GetPoint(i);
        EXPECT_TRUE(p.x >= 0 && p.x <= 10000 && p.y >= 0 && p.y <= 10000) << p.x << "," << p.y;
    }
    // the sources are untouched
    EXPECT_EQ(a.GetObjectCount(), 5);
    EXPECT_EQ(road->GetPoints(), 3);
}

TEST(LayerMergeClip, ProgressStepWithManyLayers) {
    CWinApp app("test");
    MainWindow wnd;
    app.m_pMainWnd = &wnd;
    CGeoVectorLayer a, work;
    for (int i = 0; i < 30; ++i) Put(a, new CGeoPoint(10 * i, 10));
    CGeoVectorLayerList list;
    for (int i = 0; i < 150; ++i) list.AddTail(&a);  // 100 / 150 is below 1: the step is 10
    CGeoPolygonLine boundary;
    for (POINT p : {POINT{-10, -10}, POINT{1000, -10}, POINT{1000, 1000}, POINT{-10, 1000}, POINT{-10, -10}})
        boundary.AddPoint(p);
    CObList removed, pieces;
    ClipLayerObjects(list, &boundary, &a, removed, pieces, &work, 0, 0, 0);
    app.m_pMainWnd = nullptr;
    ASSERT_EQ(wnd.progress.size(), 30u);
    EXPECT_EQ(wnd.progress.front(), 0u);
    EXPECT_EQ(wnd.progress.back(), 10u);
    EXPECT_EQ(removed.GetCount(), 0);
}

TEST(LayerMergeClip, ShapeRingPoints) {
    int n = 0;
    CGeoPolygonLine pg;
    for (POINT p : {POINT{0, 0}, POINT{10, 0}, POINT{10, 10}}) pg.AddPoint(p);
    std::unique_ptr<POINT[]> a(GetShapeRingPoints(&pg, n));
    ASSERT_EQ(n, 4);
    EXPECT_TRUE(a[3].x == 0 && a[3].y == 0);  // closed
    std::unique_ptr<CGeoPLine> line(MakeLine({{0, 0}, {5, 5}}));
    std::unique_ptr<POINT[]> b(GetClipPoints(line.get(), n));
    EXPECT_EQ(n, 2);
    CGeoPoint point(1, 1);
    EXPECT_EQ(GetClipPoints(&point, n), nullptr);
    EXPECT_EQ(n, 0);
    CGeoCircle circle(CPoint(0, 0), 100);
    std::unique_ptr<POINT[]> c(GetClipPoints(&circle, n));
    ASSERT_GT(n, 8);
    EXPECT_TRUE(c[0].x == c[n - 1].x && c[0].y == c[n - 1].y);
}

namespace {

// A clip polygon given by its layer points (for a target with bounds 0 and origin 0; coordinates
// not below 0, where the conversion keeps them as they are).
std::vector<DPoint> ClipOf(const std::vector<POINT>& ring) {
    std::vector<DPoint> out;
    for (POINT p : ring) out.push_back({p.x * 1000.0, p.y * 1000.0});
    out.push_back(out.front());
    return out;
}

std::vector<POINT> RegularRing(int n, double cx, double cy, double r, double inner = 0) {
    std::vector<POINT> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, rr = inner > 0 && i % 2 ? inner : r;
        out.push_back({static_cast<LONG>(std::lround(cx + rr * std::cos(a))), static_cast<LONG>(std::lround(cy + rr * std::sin(a)))});
    }
    return out;
}

// The length of the horizontal segment y = c, x from a to b, inside the ring (even-odd), measured
// from the ring's own crossings of that line.
double InsideLength(const std::vector<POINT>& ring, double c, double a, double b) {
    std::vector<double> xs;
    for (size_t i = 0; i < ring.size(); ++i) {
        POINT p = ring[i], q = ring[(i + 1) % ring.size()];
        if ((p.y > c) != (q.y > c)) xs.push_back(p.x + (c - p.y) * (q.x - p.x) / double(q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    double s = 0;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) s += std::max(0.0, std::min(b, xs[i + 1]) - std::max(a, xs[i]));
    return s;
}

}  // namespace

TEST(LayerMergeClip, SlantedClipEdgesKeepEveryInsideStretch) {
    struct Case {
        const char* name;
        std::vector<POINT> ring;
    } cases[] = {
        {"1000-gon", RegularRing(1000, 50000, 50000, 40000)},
        {"40-point star", RegularRing(40, 50000, 50000, 40000, 15000)},
    };
    for (const Case& c : cases) {
        CGeoVectorLayer a, target;
        std::vector<double> ys;
        for (int k = 0; k < 40; ++k) {
            const LONG y = 10500 + 2003 * k;
            ys.push_back(y);
            // two vertices, so stretches between two crossings on one segment are tested too
            Put(a, MakeLine({{0, y}, {40001, y}, {100000, y}}), 0);
        }
        CGeoVectorLayerList list;
        list.AddTail(&a);
        std::vector<DPoint> clip = ClipOf(c.ring);
        ASSERT_EQ(LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0), 1) << c.name;
        std::vector<double> got(ys.size(), 0.0);
        std::vector<int> pieces(ys.size(), 0);
        for (CGeoVectorObject* obj : Objects(target)) {
            const LONG y = obj->GetPoint(0).y;
            const size_t k = std::find(ys.begin(), ys.end(), double(y)) - ys.begin();
            ASSERT_LT(k, ys.size()) << c.name;
            got[k] += Length(obj);
            ++pieces[k];
        }
        for (size_t k = 0; k < ys.size(); ++k) {
            const double want = InsideLength(c.ring, ys[k], 0, 100000);
            // every crossing is rounded to a whole unit
            EXPECT_NEAR(got[k], want, 1.0 * pieces[k] + 1) << c.name << " y " << ys[k];
            if (std::string(c.name) == "1000-gon") {
                EXPECT_EQ(pieces[k], 1) << "y " << ys[k];  // in and out once
            }
        }
    }
}

TEST(LayerMergeClip, LinesTouchingTheEdgeGiveNoEmptyPieces) {
    struct Case {
        const char* name;
        Pts line;
        double length;  // inside the square 0..10000
        int pieces;
    } cases[] = {
        {"ends on the edge", {{5000, 5000}, {10000, 5000}}, 5000, 1},
        {"ends on the edge from outside", {{15000, 5000}, {10000, 5000}}, 0, 0},
        {"starts on the edge", {{0, 3000}, {4000, 3000}, {4000, 6000}}, 7000, 1},
        {"ends at a corner", {{5000, 5000}, {10000, 10000}}, std::hypot(5000.0, 5000.0), 1},
        {"along an edge", {{0, 2000}, {0, 8000}}, 6000, 1},
        {"along an edge, in and out", {{-5000, 0}, {15000, 0}}, 10000, 1},
        {"touches the edge at a vertex", {{2000, 5000}, {10000, 6000}, {2000, 7000}}, 2 * std::hypot(8000.0, 1000.0), 2},
        {"crosses at a vertex", {{5000, 5000}, {10000, 5000}, {15000, 5000}}, 5000, 1},
    };
    for (const Case& c : cases) {
        CGeoVectorLayer a, target;
        Put(a, MakeLine(c.line), 0);
        CGeoVectorLayerList list;
        list.AddTail(&a);
        std::vector<DPoint> sq = Square(0, 0, 10000, 10000);
        ASSERT_EQ(LayerCut(list, sq.data(), 5, &target, 0), 1) << c.name;
        double total = 0;
        for (CGeoVectorObject* obj : Objects(target)) {
            EXPECT_GT(Length(obj), 0) << c.name;
            total += Length(obj);
        }
        EXPECT_EQ(target.GetObjectCount(), c.pieces) << c.name;
        EXPECT_NEAR(total, c.length, 1e-6) << c.name;
    }
}

// A square with a V notch from its top down to (5000, 4000). A line is judged by where it runs, not
// by its points: one crossing the notch between two points of the outline lies outside everywhere
// between them and is not copied, though its points all lie on the outline.
TEST(LayerMergeClip, LineAcrossANotchTouchingOnlyAtItsEndsIsNotCopied) {
    const Pts notched = {{0, 0}, {10000, 0}, {10000, 10000}, {5000, 4000}, {0, 10000}};
    const double side = std::hypot(5000.0, 6000.0);
    struct Case {
        const char* name;
        Pts line;
        double length;
        int pieces;
    } cases[] = {
        {"across the notch between its tips", {{10000, 10000}, {0, 10000}}, 0, 0},
        {"across the notch, back the other way", {{0, 10000}, {10000, 10000}}, 0, 0},
        {"across the notch from a tip to its side", {{10000, 10000}, {2500, 7000}}, 0, 0},
        {"across the notch and back through a vertex on its side", {{10000, 10000}, {2500, 7000}, {7500, 7000}}, 0, 0},
        {"inside, touching the outline at its ends", {{0, 2000}, {10000, 2000}}, 10000, 1},
        {"inside from the notch's tip to a corner", {{5000, 4000}, {10000, 0}}, std::hypot(5000.0, 4000.0), 1},
        {"along the notch's two sides", {{10000, 10000}, {5000, 4000}, {0, 10000}}, 2 * side, 2},
        {"along the right side", {{10000, 0}, {10000, 10000}}, 10000, 1},
        {"across the notch between its sides, in and out", {{0, 5000}, {10000, 5000}}, 10000 - 2 * (5000 - 25000.0 / 6), 2},
    };
    for (const Case& c : cases) {
        CGeoVectorLayer a, target;
        Put(a, MakeLine(c.line), 0);
        CGeoVectorLayerList list;
        list.AddTail(&a);
        std::vector<DPoint> clip = ClipOf(notched);
        ASSERT_EQ(LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0), 1) << c.name;
        double total = 0;
        for (CGeoVectorObject* obj : Objects(target)) total += Length(obj);
        EXPECT_EQ(target.GetObjectCount(), c.pieces) << c.name;
        EXPECT_NEAR(total, c.length, 1.0 * c.pieces + 1e-6) << c.name;  // crossings rounded to whole units
    }
}

TEST(LayerMergeClip, CutIntoLayersWhoseBoundsStartAnywhere) {
    // Lines and the clip square (0, 0)-(10000, 10000) in world coordinates (a layer's top-left
    // corner plus its own coordinates); the pieces expected there too.
    struct Want {
        POINT from, to;
    };
    const struct {
        Pts line;
        std::vector<Want> pieces;
    } lines[] = {
        {{{-5000, 5000}, {15000, 5000}}, {{{0, 5000}, {10000, 5000}}}},   // across
        {{{0, -3000}, {0, 12000}}, {{{0, 0}, {0, 10000}}}},               // along the left edge
        {{{2000, 10000}, {20000, 10000}}, {{{2000, 10000}, {10000, 10000}}}},  // along the top edge
        {{{1000, 1000}, {2000, 3000}}, {{{1000, 1000}, {2000, 3000}}}},   // inside
        {{{50000, 50000}, {60000, 61000}}, {}},                           // far away
    };
    const LONG X = 500000000, Y = -300000000;
    const struct {
        const char* name;
        CRect source, target;
    } layouts[] = {
        {"target off the origin", CRect(0, 0, 0, 0), CRect(1000, 2000, 5000, 6000)},
        {"both near (5e8, -3e8)", CRect(X, Y, X + 20000, Y + 20000), CRect(X + 1000, Y + 2000, X + 5000, Y + 6000)},
        {"source off the origin", CRect(-7000, 3000, 0, 9000), CRect(0, 0, 0, 0)},
        {"source and target apart", CRect(-X, -Y, -X + 10, -Y + 10), CRect(X, Y, X + 10, Y + 10)},
    };
    for (const auto& at : layouts)
        for (int compact = 0; compact < 2; ++compact) {
            const std::string name = std::string(at.name) + (compact ? ", source compacted" : "");
            CGeoVectorLayer source(at.source), target(at.target);
            for (const auto& l : lines) {
                Pts own;
                for (POINT p : l.line) own.push_back({p.x - at.source.left, p.y - at.source.top});
                Put(source, MakeLine(own), 0);
            }
            if (compact) source.AutoCompactBounds();
            CGeoVectorLayerList list;
            list.AddTail(&source);
            // the square in the target's coordinates, as DPoints that convert to exactly them
            std::vector<DPoint> clip;
            for (POINT p : {POINT{0, 0}, POINT{10000, 0}, POINT{10000, 10000}, POINT{0, 10000}, POINT{0, 0}}) {
                const double x = p.x - at.target.left, y = p.y - at.target.top;
                clip.push_back({x * 1000 + at.target.right - (x < 0 ? 0.75 : 0), y * 1000 + at.target.top - (y < 0 ? 0.75 : 0)});
            }
            ASSERT_EQ(LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0), 1) << name;
            const CRect tb = target.GetBoundsInMillimeter();
            std::vector<std::string> got, want;
            for (CGeoVectorObject* obj : Objects(target)) {
                const POINT a = obj->GetPoint(0), b = obj->GetPoint(obj->GetPoints() - 1);
                got.push_back(Show({{a.x + tb.left, a.y + tb.top}, {b.x + tb.left, b.y + tb.top}}));
            }
            for (const auto& l : lines)
                for (const Want& w : l.pieces) want.push_back(Show({w.from, w.to}));
            EXPECT_EQ(got, want) << name;
        }
}

TEST(LayerMergeClip, CutCopiesTheSameObjectsFoundByBoundsOrByWalking) {
    // Where no progress is sent, the cut takes the objects near the clip polygon from each layer's
    // bounds look-up and passes over a layer none of whose objects comes near; with a main window it
    // walks every layer. Both must give the same pieces: layers near the polygon and away from it,
    // sources starting anywhere (so far that copies would leave 32 bits), objects in another unit
    // (always copied), and a polygon with a NaN vertex (its box then comes from every point).
    const LONG far = 2000000000;
    const struct {
        const char* name;
        CRect source, target;
        bool nan;
    } cases[] = {
        {"at the origin", CRect(0, 0, 0, 0), CRect(0, 0, 0, 0), false},
        {"source off the target", CRect(-7000, 3000, 0, 9000), CRect(1000, 2000, 5000, 6000), false},
        {"copies would leave 32 bits", CRect(far, far, far + 10, far + 10), CRect(-far, -far, -far + 10, -far + 10), false},
        {"a NaN vertex", CRect(0, 0, 0, 0), CRect(0, 0, 0, 0), true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> results[2];
        std::vector<WPARAM> progress;
        for (int walk = 0; walk < 2; ++walk) {
            CWinApp app("test");
            MainWindow wnd;
            if (walk) app.m_pMainWnd = &wnd;
            CGeoVectorLayer near(c.source), away(c.source), target(c.target);
            for (const Pts& own : {Pts{{-5000, 5000}, {15000, 5000}}, Pts{{1000, 1000}, {2000, 3000}}, Pts{{50000, 50000}, {60000, 61000}},
                                   Pts{{0, -3000}, {0, 12000}}})
                Put(near, MakeLine(own), 0);
            Put(near, new CGeoPoint(3000, 4000), 0);
            CGeoPLine* other = Put(near, MakeLine({{100, 100}, {900, 900}}), 0);
            other->SetUnit(2);
            Put(away, MakeLine({{90000, 90000}, {95000, 99000}}), 0);
            Put(away, new CGeoPoint(-80000, 3000), 0);
            away.AutoCompactBounds();
            CGeoVectorLayerList list;
            list.AddTail(&near);
            list.AddTail(&away);
            std::vector<DPoint> clip = Square(0, 0, 10000, 10000);
            if (c.nan) clip[2].y = std::nan("");
            ASSERT_EQ(LayerCut(list, clip.data(), static_cast<LONG>(clip.size()), &target, 0), 1) << c.name;
            app.m_pMainWnd = nullptr;
            for (CGeoVectorObject* obj : Objects(target)) {
                Pts pts;
                for (int i = 0; i < obj->GetPoints(); ++i) pts.push_back(obj->GetPoint(i));
                results[walk].push_back(Show(pts) + " unit " + std::to_string(obj->GetUnit()));
            }
            if (walk) progress = wnd.progress;
        }
        // copies 4e9 units away cannot be placed: none is made (they once wrapped round)
        if (c.source.left == far)
            EXPECT_TRUE(results[1].empty()) << c.name;
        else
            EXPECT_FALSE(results[1].empty()) << c.name;
        EXPECT_EQ(results[0], results[1]) << c.name;
        EXPECT_FALSE(progress.empty()) << c.name << ": the walk sends progress";
    }
}
