// Drawing against Cairo alone, each layer drawn into a 2000 x 2000 image through the layer's Draw (the
// layer spans 20000 mm drawn at 1:100, 0.1 mm a pixel), against Cairo drawing the same device points
// into an image surface of the same size:
// - lines, stroked one pixel wide unsmoothed: 100,000 polylines of 10 to 50 points; 500,000 two-point
//   lines reaching a little past the layer's edges; 500,000 and 5,000,000 two-point lines wholly in view;
// - polygons of a counties-like layer: a grid of 4,900 cells whose wobbly sides are arcs shared by the
//   two cells either side (9,940 arcs, 21-point rings), each cell filled in one of six colours of its
//   label point's style, transparent (the arcs are left out of the drawing by their feature class, the
//   label points are hidden),
//   against Cairo filling the same rings unsmoothed.
// Prints the library's time against Cairo's, in wall and processor time (fixed seeds; the median of the
// rounds' own ratios for processor time). Never passes or fails on time, but fails when a tenth of the
// pixels drawn in either line picture are not drawn in the other (the two rasterisers may end a line a
// pixel apart, which on lines a dozen pixels long is several per cent), or when more than 3 % of the
// polygon picture's pixels differ in colour (the rasterisers may take a pixel on a ring's edge apart).
#include "BenchUtil.h"
#include "CellLayer.h"

#include "core/DisplayState.h"
#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"
#include "core/GeoView.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPolygon.h"
#include "win32/gdirecord.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const int kSize = 2000;  // pixels; the layer spans 20000 mm drawn at 1:100 (0.1 mm a pixel)
const int kSpan = 20000;

// Lines held flat: line i is points [start[i], start[i + 1]).
struct Lines {
    std::vector<POINT> pts;
    std::vector<size_t> start{0};
    size_t Count() const { return start.size() - 1; }
};

// `count` random walks of `shortest` to `longest` points, 200 units a step at most each way. Wholly
// inside: every point within the layer (and the view), else starting anywhere in it.
Lines MakeLines(int count, int shortest, int longest, bool whollyInside) {
    std::mt19937 rng(99);
    const int margin = whollyInside ? 200 * (longest - 1) : 0;
    std::uniform_int_distribution<int> len(shortest, longest), start(margin, kSpan - margin), step(-200, 200);
    Lines lines;
    lines.pts.reserve(static_cast<size_t>(count) * (shortest + longest) / 2);
    lines.start.reserve(static_cast<size_t>(count) + 1);
    for (int n = 0; n < count; ++n) {
        int k = len(rng);
        POINT p{start(rng), start(rng)};
        for (int i = 0; i < k; ++i) {
            lines.pts.push_back(p);
            p.x += step(rng);
            p.y += step(rng);
        }
        lines.start.push_back(lines.pts.size());
    }
    return lines;
}

// The same device point as the library's: x / 10, and y flipped from the top edge; Cairo's pixel
// centres are at half pixels.
double DevX(const POINT& p) { return p.x / 10 + 0.5; }
double DevY(const POINT& p) { return (kSpan - p.y) / 10 + 0.5; }

// The share of pixels that are drawn in one picture and not in the other, of those drawn in either;
// a pixel is drawn where it is darker than mid grey.
double Differing(HDC hdc, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    long long either = 0, one = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const COLORREF c = ::GetPixel(hdc, x, y);
            const bool ours = GetRValue(c) + GetGValue(c) + GetBValue(c) < 384;
            const unsigned char* p = data + static_cast<size_t>(y) * stride + 4 * x;
            const bool peer = p[3] > 127;  // Cairo drew black with this much cover
            either += ours || peer;
            one += ours != peer;
        }
    return either ? static_cast<double>(one) / either : 0.0;
}

struct Canvas {
    CDC dc;
    cairo_surface_t* surface;
    cairo_t* cr;
    Canvas() {
        dc.Attach(win32::CreateImageDC(kSize, kSize));
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
        cr = cairo_create(surface);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        ::DeleteDC(dc.Detach());
    }
    void Pictures(const char* what) {  // both pictures, to see that they draw the same
        if (!std::getenv("BENCH_PICTURES")) return;
        win32::WriteDCToPNG(dc.m_hDC, (std::string(what).substr(0, 16) + "-library.png").c_str());
        cairo_surface_write_to_png(surface, (std::string(what).substr(0, 16) + "-cairo.png").c_str());
    }
};

tagDisplayState OwnStyles() {
    tagDisplayState ds{};
    ds.m_nDisplayAttr = DISPLAYATTR_SELF;
    ds.m_nShowMode = VISIBLE_ALL;
    return ds;
}

// Draws the lines both ways, prints the row and checks the pictures; false when they differ too much.
bool DrawRow(const char* what, const Lines& lines, int rounds) {
    CRect bounds(0, 0, kSpan, kSpan);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, nullptr, "bench", "", 0);
    for (size_t i = 0; i < lines.Count(); ++i)
        layer->Add(new CGeoPLine(static_cast<int>(lines.start[i + 1] - lines.start[i]), &lines.pts[lines.start[i]], FALSE));

    Canvas c;
    const tagDisplayState ds = OwnStyles();
    RECT clip{0, 0, kSize, kSize};
    auto ours = [&] { layer->Draw(&c.dc, &clip, 100, 100, CPoint(0, -kSpan), ds, 0, nullptr); };
    auto peer = [&] {
        cairo_set_source_rgb(c.cr, 0, 0, 0);
        cairo_set_line_width(c.cr, 1.0);
        cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);  // GDI's lines are not smoothed either
        for (size_t i = 0; i < lines.Count(); ++i) {
            cairo_move_to(c.cr, DevX(lines.pts[lines.start[i]]), DevY(lines.pts[lines.start[i]]));
            for (size_t n = lines.start[i] + 1; n < lines.start[i + 1]; ++n)
                cairo_line_to(c.cr, DevX(lines.pts[n]), DevY(lines.pts[n]));
            cairo_stroke(c.cr);
        }
        cairo_surface_flush(c.surface);
    };
    bench::Row(what, bench::Alternate(rounds, ours, peer));

    c.Pictures(what);
    const double differing = Differing(c.dc.m_hDC, c.surface);
    const bool ok = differing < 0.1;
    if (!ok) std::printf("wrong: %.1f %% of the drawn pixels differ from Cairo's\n", differing * 100);
    delete layer;
    return ok;
}

// ---- polygons ----

const UINT kArcClass = 7;     // the arcs' feature class, left out of the drawing
const UINT kCountyClass = 8;  // the label points', and so the polygons', feature class

const COLORREF kFills[6] = {RGB(240, 200, 160), RGB(180, 220, 170), RGB(200, 190, 235),
                            RGB(250, 240, 150), RGB(170, 210, 230), RGB(230, 170, 190)};

// A k x k grid of cells over the layer, each side one arc of 6 points whose inner points wobble off the
// straight line by up to an eighth of a side (the same for both cells that share it), the layer's border
// straight: a cell's ring has 21 points walked once round.
bench::CellGrid MakeCells(int k) { return bench::MakeCellGrid(k, k, kSpan / k, kSpan / k, kSpan / k / 8, 4321, true); }

COLORREF Fill(int i, int j) { return kFills[(i * 7 + j * 3) % 6]; }

CGeoVectorLayer* BuildCellLayer(const bench::CellGrid& c) {
    CRect bounds(0, 0, kSpan, kSpan);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, nullptr, "counties", "", 0);
    const int side = kSpan / c.nx;
    bench::AddCellPolygons(layer, c, kArcClass, [&](CGeoPolygon* polygon, int i, int j) {
        // A polygon's style is its label point's, as each county's is.
        CGeoLabelPoint* label = new CGeoLabelPoint(CPoint(i * side + side / 2, j * side + side / 2));
        layer->Add(label);
        label->SetObjectClassID(kCountyClass);
        GEOVIEW view = label->GetGeoView();
        view.m_crFillColor = Fill(i, j);
        view.m_bTransparent = 1;
        label->SetGeoView(view);
        polygon->SetLabelPoint(label);
    });
    return layer;
}

// The share of pixels whose colours differ between the two pictures.
double DifferingColours(HDC hdc, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    long long differ = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const COLORREF c = ::GetPixel(hdc, x, y);
            const unsigned char* p = data + static_cast<size_t>(y) * stride + 4 * x;
            differ += RGB(p[2], p[1], p[0]) != c;
        }
    return static_cast<double>(differ) / (static_cast<double>(kSize) * kSize);
}

bool FillRow(const char* what, int k, int rounds) {
    const bench::CellGrid cells = MakeCells(k);
    CGeoVectorLayer* layer = BuildCellLayer(cells);
    std::vector<std::vector<POINT>> rings;
    std::vector<COLORREF> fills;
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            rings.push_back(cells.Ring(i, j));
            fills.push_back(Fill(i, j));
        }

    Canvas c;
    cairo_set_source_rgb(c.cr, 1, 1, 1);
    cairo_paint(c.cr);
    const tagDisplayState ds = OwnStyles();
    RECT clip{0, 0, kSize, kSize};
    CDWordArray arcs;
    arcs.Add(kArcClass);
    SetLabelPointShowType(LABEL_HIDE);
    auto ours = [&] { layer->Draw(&c.dc, &clip, 100, 100, CPoint(0, -kSpan), ds, 3, &arcs); };
    auto peer = [&] {
        cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
        for (size_t r = 0; r < rings.size(); ++r) {
            cairo_set_source_rgb(c.cr, GetRValue(fills[r]) / 255.0, GetGValue(fills[r]) / 255.0, GetBValue(fills[r]) / 255.0);
            const std::vector<POINT>& ring = rings[r];
            cairo_move_to(c.cr, DevX(ring[0]), DevY(ring[0]));
            for (size_t n = 1; n < ring.size(); ++n) cairo_line_to(c.cr, DevX(ring[n]), DevY(ring[n]));
            cairo_close_path(c.cr);
            cairo_fill(c.cr);
        }
        cairo_surface_flush(c.surface);
    };
    bench::Row(what, bench::Alternate(rounds, ours, peer));

    c.Pictures(what);
    const double differing = DifferingColours(c.dc.m_hDC, c.surface);
    const bool ok = differing < 0.03;
    std::printf("    %.2f %% of the pixels differ in colour from Cairo's\n", differing * 100);
    if (!ok) std::printf("wrong: more than 3 %% of the pixels differ in colour\n");
    delete layer;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bench::Header();
    if (argc > 1 && std::string(argv[1]) == "fill") {  // "fill [ROUNDS [both]]": the first polygon row alone (for a profiler), or both
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
        bool ok = FillRow("fill 4,900 polygons of shared arcs, transparent (Cairo fill)", 70, rounds);
        if (argc > 3 && std::string(argv[3]) == "both") ok &= FillRow("the same, 484 polygons of 10x the area", 22, rounds);
        return ok ? 0 : 1;
    }
    bool ok = DrawRow("draw 100,000 polylines (Cairo stroking the same points)", MakeLines(100000, 10, 50, false), 3);
    ok &= DrawRow("draw 500,000 two-point lines (Cairo stroking the same points)", MakeLines(500000, 2, 2, false), 3);
    ok &= DrawRow("500,000 two-point lines wholly in view", MakeLines(500000, 2, 2, true), 5);
    ok &= DrawRow("5,000,000 two-point lines wholly in view", MakeLines(5000000, 2, 2, true), 3);
    ok &= FillRow("fill 4,900 polygons of shared arcs, transparent (Cairo fill)", 70, 9);
    ok &= FillRow("the same, 484 polygons of 10x the area", 22, 9);
    return ok ? 0 : 1;
}
