// Fine detail zoomed out: a line or a polygon whose points lie many to a device pixel is drawn from the
// first point of each run inside one pixel only, and covers exactly the pixels that drawing every mapped
// point covers (the picture before runs were left out), for each kind of pen and fill a plain painter
// makes.
#include "LineTestSupport.h"

#include "core/GeoHelpers.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPolygon.h"
#include "vector/ShapePainter.h"

#include <afx/Dc.h>
#include <caddox/FillShape.h>
#include <win32/gdirecord.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace linetest;

namespace {

// 100 units to a pixel (scale 1000); y = 20000 is the top of the 200 x 200 bitmap.
const UINT kScale = 1000;
const CPoint kOrigin(0, -20000);
const int kSize = 200;

// A closed ring of n points round (cx, cy) at radius r, each point up to `noise` units off it: some ten
// points to a pixel along it.
Pts Ring(int cx, int cy, int r, int n, int noise) {
    Pts pts;
    std::srand(5);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const int d = r + std::rand() % (2 * noise + 1) - noise;
        pts.push_back(POINT{cx + (LONG)std::lround(d * std::cos(a)), cy + (LONG)std::lround(d * std::sin(a))});
    }
    pts.push_back(pts.front());
    return pts;
}

struct Canvas {
    CDC dc;
    Canvas() {
        dc.Attach(win32::CreateImageDC(kSize, kSize));
        dc.FillSolidRect(0, 0, kSize, kSize, RGB(255, 255, 255));
    }
    ~Canvas() { ::DeleteDC(dc.Detach()); }
};

// The number of pixels that differ between the two canvases.
int Differing(Canvas& a, Canvas& b) {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) n += ::GetPixel(a.dc.m_hDC, x, y) != ::GetPixel(b.dc.m_hDC, x, y);
    return n;
}

std::vector<POINT> EveryPointMapped(const CGeoObject& o, const POINT* pts, int n) {
    std::vector<POINT> d((size_t)n);
    o.RPtoLP(kScale, kOrigin, CPoint(0, 0), pts, d.data(), n);
    return d;
}

TEST(FineDetailDraw, ALineCoversThePixelsOfEveryPoint) {
    // A ring reaching past the bitmap's left and bottom edges, as an open line.
    const Pts pts = Ring(9000, 9000, 10000, 6000, 40);
    std::unique_ptr<CGeoPLine> line(MakeLine(pts));
    RECT view{0, 0, kSize, kSize};
    struct Case {
        const char* what;
        float width;  // device width at scale2 == scale
        int lineShape;
        int xorMode;
        RECT* clip;
    } cases[] = {
        {"thin, clipped to the view", 0.0f, PS_SOLID, 0, &view},
        {"thin XOR, clipped", 1.0f, PS_SOLID, 1, &view},
        {"wide, round ends and joins", 3.0f, PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 0, nullptr},
        {"wide, flat ends, mitred", 4.0f, PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 0, nullptr},
        {"wide dashes", 3.0f, PS_DASH | PS_ENDCAP_FLAT, 0, nullptr},
    };
    for (const Case& c : cases) {
        GEOVIEW view;
        view.m_crLineColor = RGB(200, 30, 30);
        view.m_fLineWidth = c.width;
        view.m_nLineShape = c.lineShape;
        Canvas drawn, every;
        line->OnDrawWithoutSymbolization(&drawn.dc, kScale, kScale, kOrigin, CPoint(0, 0), view, c.clip, c.xorMode, 0, 1);
        // What the painter drew before runs were left out: every mapped point, with the same pen.
        const std::vector<POINT> d = EveryPointMapped(*line, pts.data(), (int)pts.size());
        CShapePainter painter(&every.dc);
        painter.SelectLinePen(view, GetDevicePenWidth(view, kScale, kScale, 1), TRUE);
        painter.SelectStockObject(NULL_BRUSH);
        painter.SetXorMode(c.xorMode);
        ::PolyLine(every.dc.m_hDC, const_cast<POINT*>(d.data()), (int)d.size(), c.clip);
        painter.Restore();
        EXPECT_EQ(Differing(drawn, every), 0) << c.what;
    }
}

TEST(FineDetailDraw, APolygonWithAHoleFillsThePixelsOfEveryPoint) {
    struct UseData {
        int saved = GetUseData();
        UseData() { SetUseData(1); }  // the polygon keeps its ring data, which GetPolyData then lends
        ~UseData() { SetUseData(saved); }
    } useData;
    CGeoVectorLayer layer(CRect(-20000, -20000, 40000, 40000));
    const Pts outer = Ring(9000, 9000, 10000, 6000, 40), hole = Ring(9500, 8000, 4000, 3000, 30);
    CGeoPLine* a = MakeLine(outer);
    CGeoPLine* h = MakeLine(hole);
    ASSERT_TRUE(layer.Add(a));
    ASSERT_TRUE(layer.Add(h));
    CGeoPolygon* polygon = new CGeoPolygon;
    ASSERT_TRUE(layer.Add(polygon));
    CGeoKeyString keys;
    for (LONG v : {(LONG)a->GetID(), (LONG)POLYGON_RING_END, (LONG)h->GetID(), (LONG)POLYGON_RING_END}) keys.Add(v);
    polygon->SetKeyString(keys);

    struct Case {
        const char* what;
        int fillShape;
        int transparent, xorMode;
    } cases[] = {{"solid, opaque", 0, 0, 0}, {"hatched, transparent", 5, 1, 0}, {"solid XOR", 0, 0, 1}};
    for (const Case& c : cases) {
        GEOVIEW view;
        view.m_crFillColor = RGB(40, 120, 200);
        view.m_nFillShape = c.fillShape;
        view.m_bTransparent = c.transparent;
        Canvas drawn, every;
        polygon->OnDrawWithoutSymbolization(&drawn.dc, kScale, kScale, kOrigin, CPoint(0, 0), view, nullptr, c.xorMode, 0, 1);
        POINT* rings = nullptr;
        int* sizes = nullptr;
        int count = 0;
        polygon->GetPolyData(&rings, &sizes, count);  // the polygon's cache: not ours to free
        ASSERT_EQ(count, 2);
        const std::vector<POINT> d = EveryPointMapped(*polygon, rings, sizes[0] + sizes[1]);
        CShapePainter painter(&every.dc);
        painter.SelectStockObject(NULL_PEN);
        painter.SelectFillBrush(GetFillShape(c.fillShape), view.m_crFillColor);
        painter.SetROP2(c.xorMode ? R2_NOTXORPEN : c.transparent ? R2_MASKPEN : R2_COPYPEN);
        painter.SetBkMode(c.transparent ? TRANSPARENT : OPAQUE);
        ::PolyPolygon(every.dc.m_hDC, d.data(), sizes, count);
        painter.Restore();
        EXPECT_EQ(Differing(drawn, every), 0) << c.what;
    }
}

}  // namespace
