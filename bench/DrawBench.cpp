// Drawing against Cairo alone, each layer drawn into an image through the layer's Draw (2000 x 2000 for
// the lines and counties: the layer spans 20000 mm drawn at 1:100, 0.1 mm a pixel), against Cairo
// drawing the same device points into an image surface of the same size:
// - lines, stroked one pixel wide unsmoothed: 100,000 polylines of 10 to 50 points; 500,000 two-point
//   lines reaching a little past the layer's edges; 500,000 and 5,000,000 two-point lines wholly in view;
// - polygons of a counties-like layer: a grid of 4,900 cells whose wobbly sides are arcs shared by the
//   two cells either side (9,940 arcs, 21-point rings), each cell filled in one of six colours of its
//   label point's style, transparent (the arcs are left out of the drawing by their feature class, the
//   label points are hidden),
//   against Cairo filling the same rings unsmoothed; the same layer (and one of 484 cells) stored as its
//   file holds it, loaded again before each round and drawn once zoomed in (its first drawing: nothing
//   looked up yet), against Cairo testing each ring's envelope in turn and filling those in view; and
//   the same layer file opened and drawn once zoomed in, against OGR reading the same rings from
//   FlatGeobuf and Cairo filling those in view;
// - fine detail zoomed out: a world of countries on shared coastline-like arcs and islands, 500,000
//   points drawn into 800 x 600 pixels (some ten to a pixel), filled opaquely in their label points'
//   colours and then every arc stroked one pixel wide, against Cairo filling the same rings and
//   stroking the same arcs; 1,000,000 small polygons with a square hole each (both rings closed arcs
//   of 5 points) filling 1920 x 1080 pixels, 99,856 of 10 and 10,000 of 100 times the area, against
//   Cairo filling the same rings (even-odd), each size on a layer just built (its first drawing) and drawn
//   again, and in a fresh process a side (the layer or the peer's rings built there and drawn once), filled
//   and its arcs drawn one pixel wide against Cairo's even-odd fill and stroke, and filled alone;
// - clearing a 1920 x 1080 view with FillRect and a solid brush, and a part of it, plain and clipped,
//   against cairo_paint and Cairo filling the same rectangle.
// Prints the library's time against Cairo's, in wall and processor time (fixed seeds; the median of the
// rounds' own ratios for processor time). Never passes or fails on time, but fails when a tenth of the
// pixels drawn in either line picture are not drawn in the other (the two rasterisers may end a line a
// pixel apart, which on lines a dozen pixels long is several per cent), or when more than 3 % of a
// polygon picture's pixels differ in colour (the rasterisers may take a pixel on a ring's edge apart).
#include "BenchUtil.h"
#include "CellLayer.h"

#include "core/DisplayState.h"
#include "core/GeoMap.h"
#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"
#include "core/GeoView.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPolygon.h"
#include "win32/gdirecord.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#ifdef BENCH_HAVE_GDAL
#include <gdal.h>
#include <ogr_api.h>
#endif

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
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    long long either = 0, one = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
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
    explicit Canvas(int w = kSize, int h = kSize) {
        dc.Attach(win32::CreateImageDC(w, h));
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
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
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    long long differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = ::GetPixel(hdc, x, y);
            const unsigned char* p = data + static_cast<size_t>(y) * stride + 4 * x;
            differ += RGB(p[2], p[1], p[0]) != c;
        }
    return static_cast<double>(differ) / (static_cast<double>(w) * h);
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

#ifdef BENCH_HAVE_GDAL
// The cells' rings as FlatGeobuf polygons, each with its fill colour in an integer field.
void OgrWriteCells(const bench::CellGrid& c, const std::string& path) {
    GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
    VSIUnlink(path.c_str());
    GDALDatasetH ds = GDALCreate(drv, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "counties", nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("fill", OFTInteger);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i) {
            const std::vector<POINT> r = c.Ring(i, j);
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            OGR_G_SetPointCount(ring, static_cast<int>(r.size()));
            for (size_t n = 0; n < r.size(); ++n) OGR_G_SetPoint_2D(ring, static_cast<int>(n), r[n].x, r[n].y);
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometryDirectly(polygon, ring);
            OGRFeatureH feat = OGR_F_Create(defn);
            OGR_F_SetFieldInteger(feat, 0, static_cast<int>(Fill(i, j)));
            OGR_F_SetGeometryDirectly(feat, polygon);
            if (OGR_L_CreateFeature(layer, feat) != OGRERR_NONE) std::fprintf(stderr, "OGR refused a feature\n");
            OGR_F_Destroy(feat);
        }
    GDALClose(ds);
}

// A feature OGR read, kept with its envelope and fill as a viewer keeps them.
struct OgrCell {
    OGRFeatureH feature;
    OGREnvelope box;
    COLORREF fill;
};

std::vector<OgrCell> OgrReadCells(const std::string& path) {
    std::vector<OgrCell> cells;
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) return cells;
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        OgrCell cell{f, OGREnvelope(), static_cast<COLORREF>(OGR_F_GetFieldAsInteger(f, 0))};
        OGR_G_GetEnvelope(OGR_F_GetGeometryRef(f), &cell.box);
        cells.push_back(cell);
    }
    GDALClose(ds);
    return cells;
}
#endif

// A county layer's first drawing zoomed in: the layer of FillRow stored as its file holds it and loaded
// again before each round (nothing looked up yet: no bounds index, no ID index), then drawn once into
// 1920 x 1080 pixels at `scale` (1:100 draws the whole layer into 2000 pixels) around the layer's middle.
// The peer keeps each ring with its envelope, as a reader gives them, and tests every envelope against
// the view in turn, filling the rings that meet it.
// With `dir`, a second row times the open with the drawing: the layer file saved in `dir` opened through
// the map (CGeoMap::LoadLayer) and drawn, against OGR reading the same rings from a FlatGeobuf file in
// `dir` (each feature kept with its envelope and fill) and Cairo filling those in view from OGR's points.
bool FirstZoomedRow(const char* what, const char* openWhat, const std::string& dir, int k, UINT scale, int rounds) {
    const int width = 1920, height = 1080;
    const bench::CellGrid cells = MakeCells(k);
    std::vector<BYTE> stored;
    {
        CGeoVectorLayer* layer = BuildCellLayer(cells);
        // The label points' own styles are stored when the layer draws symbolised, with what their view
        // type carries: the polygons' fills.
        layer->SetLayerType(layer->GetLayerType() | 4);
        for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;)
            if (auto* label = dynamic_cast<CGeoLabelPoint*>(layer->m_ObjList.GetNext(p))) {
                GEOVIEW view = label->GetGeoView();
                view.m_nViewType = GEOVIEW_ALL;
                label->SetGeoView(view);
            }
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        layer->Serialize(ar);
        ar.Close();
        const ULONGLONG size = file.GetLength();
        stored.resize(static_cast<size_t>(size));
        file.SeekToBegin();
        file.Read(stored.data(), static_cast<UINT>(size));
        if (!dir.empty()) CGeoMap().SaveLayer(layer, CString((dir + "/counties.LYR").c_str()));
        delete layer;
    }
    auto load = [&] {
        CGeoVectorLayer* layer = new CGeoVectorLayer(CRect(0, 0, kSpan, kSpan));
        CMemFile file(stored.data(), static_cast<UINT>(stored.size()));
        CArchive ar(&file, CArchive::load);
        layer->Serialize(ar);
        ar.Close();
        return layer;
    };
    struct Ring {
        std::vector<POINT> pts;
        RECT box;
        COLORREF fill;
    };
    std::vector<Ring> rings;
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            Ring r{cells.Ring(i, j), RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, Fill(i, j)};
            for (const POINT& q : r.pts) {
                r.box.left = std::min(r.box.left, q.x), r.box.right = std::max(r.box.right, q.x);
                r.box.top = std::min(r.box.top, q.y), r.box.bottom = std::max(r.box.bottom, q.y);
            }
            rings.push_back(std::move(r));
        }
    // The view: its north-west corner in layer units, on whole pixels (a pixel is scale / 10 units).
    const LONG unit = static_cast<LONG>(scale / 10);
    const LONG west = (kSpan / 2 - width / 2 * unit) / unit * unit, north = (kSpan / 2 + height / 2 * unit) / unit * unit;
    const LONG east = west + width * unit, south = north - height * unit;

    Canvas c(width, height);
    const tagDisplayState ds = OwnStyles();
    RECT clip{0, 0, width, height};
    CDWordArray arcs;
    arcs.Add(kArcClass);
    SetLabelPointShowType(LABEL_HIDE);
    auto clear = [&] {
        c.dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
        cairo_set_source_rgb(c.cr, 1, 1, 1);
        cairo_paint(c.cr);
    };
    auto peer = [&] {
        cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
        for (const Ring& r : rings) {
            if (r.box.right < west || r.box.left > east || r.box.bottom < south || r.box.top > north) continue;
            cairo_set_source_rgb(c.cr, GetRValue(r.fill) / 255.0, GetGValue(r.fill) / 255.0, GetBValue(r.fill) / 255.0);
            auto x = [&](const POINT& q) { return static_cast<double>((q.x - west) / unit) + 0.5; };
            auto y = [&](const POINT& q) { return static_cast<double>((north - q.y) / unit) + 0.5; };
            cairo_move_to(c.cr, x(r.pts[0]), y(r.pts[0]));
            for (size_t n = 1; n < r.pts.size(); ++n) cairo_line_to(c.cr, x(r.pts[n]), y(r.pts[n]));
            cairo_close_path(c.cr);
            cairo_fill(c.cr);
        }
        cairo_surface_flush(c.surface);
    };
    bench::Paired row;
    for (int round = 0; round < rounds; ++round) {
        clear();
        CGeoVectorLayer* layer = load();
        const bench::Times o = bench::Measure(
            [&] { layer->Draw(&c.dc, &clip, scale, scale, CPoint(-west, -north), ds, 3, &arcs); });
        delete layer;
        bench::AddRound(row, o, bench::Measure(peer));
    }
    bench::Finish(row);
    bench::Row(what, row);

    clear();
    CGeoVectorLayer* layer = load();
    layer->Draw(&c.dc, &clip, scale, scale, CPoint(-west, -north), ds, 3, &arcs);
    peer();
    c.Pictures(what);
    const double differing = DifferingColours(c.dc.m_hDC, c.surface);
    // A view with nothing filled would compare two white pictures.
    const bool filled = ::GetPixel(c.dc.m_hDC, width / 2, height / 2) != RGB(255, 255, 255);
    const bool ok = differing < 0.03 && filled;
    std::printf("    %d objects, %.2f %% of the pixels differ in colour from Cairo's\n", layer->GetObjectCount(),
                differing * 100);
    if (!ok) std::printf("wrong: more than 3 %% of the pixels differ in colour, or nothing was filled\n");
    const int objects = layer->GetObjectCount();
    delete layer;
    if (dir.empty()) return ok;
#ifdef BENCH_HAVE_GDAL
    const std::string ourFile = dir + "/counties.LYR", peerFile = dir + "/counties.fgb";
    OgrWriteCells(cells, peerFile);
    CGeoMap map;
    CGeoLayer* opened = nullptr;
    std::vector<OgrCell> read;
    auto ourOpen = [&] {
        opened = map.LoadLayer(CString(ourFile.c_str()));
        static_cast<CGeoVectorLayer*>(opened)->Draw(&c.dc, &clip, scale, scale, CPoint(-west, -north), ds, 3, &arcs);
    };
    auto peerOpen = [&] {
        read = OgrReadCells(peerFile);
        cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
        auto x = [&](double v) { return static_cast<double>((static_cast<LONG>(v) - west) / unit) + 0.5; };
        auto y = [&](double v) { return static_cast<double>((north - static_cast<LONG>(v)) / unit) + 0.5; };
        for (const OgrCell& r : read) {
            if (r.box.MaxX < west || r.box.MinX > east || r.box.MaxY < south || r.box.MinY > north) continue;
            cairo_set_source_rgb(c.cr, GetRValue(r.fill) / 255.0, GetGValue(r.fill) / 255.0, GetBValue(r.fill) / 255.0);
            OGRGeometryH ring = OGR_G_GetGeometryRef(OGR_F_GetGeometryRef(r.feature), 0);
            const int count = OGR_G_GetPointCount(ring);
            for (int n = 0; n < count; ++n)
                n == 0 ? cairo_move_to(c.cr, x(OGR_G_GetX(ring, n)), y(OGR_G_GetY(ring, n)))
                       : cairo_line_to(c.cr, x(OGR_G_GetX(ring, n)), y(OGR_G_GetY(ring, n)));
            cairo_close_path(c.cr);
            cairo_fill(c.cr);
        }
        cairo_surface_flush(c.surface);
    };
    auto let = [&] {
        delete opened;
        opened = nullptr;
        for (const OgrCell& r : read) OGR_F_Destroy(r.feature);
        read.clear();
    };
    bench::Paired both;
    for (int round = 0; round < rounds; ++round) {
        clear();
        const bench::Times o = bench::Measure(ourOpen);
        const bench::Times p = bench::Measure(peerOpen);
        bench::AddRound(both, o, p);
        if (round + 1 < rounds) let();
    }
    bench::Finish(both);
    bench::Row(openWhat, both);
    c.Pictures(openWhat);
    const double openDiffering = DifferingColours(c.dc.m_hDC, c.surface);
    const bool openFilled = ::GetPixel(c.dc.m_hDC, width / 2, height / 2) != RGB(255, 255, 255);
    const int openObjects = opened ? static_cast<CGeoVectorLayer*>(opened)->GetObjectCount() : 0;
    const bool openOk = openDiffering < 0.03 && openFilled && openObjects == objects &&
                        read.size() == static_cast<size_t>(k) * k;
    std::printf("    %d objects opened, OGR read %zu rings, %.2f %% of the pixels differ in colour from Cairo's\n",
                openObjects, read.size(), openDiffering * 100);
    if (!openOk)
        std::printf("wrong: more than 3 %% of the pixels differ in colour, nothing was filled, or a side did not read "
                    "the whole layer\n");
    let();
    std::remove(ourFile.c_str());
    std::remove(peerFile.c_str());
    return ok && openOk;
#else
    (void)objects;
    std::printf("%s: built without GDAL, no peer\n", openWhat);
    std::remove((dir + "/counties.LYR").c_str());
    return ok;
#endif
}

// ---- fine detail zoomed out ----

// The device point of an object point drawn at `scale` with the layer's top edge at `top`: the library's
// truncation, then Cairo's pixel centre.
struct Mapping {
    int scale;  // object units a device pixel is scale / 10 of
    int top;
    double X(const POINT& p) const { return static_cast<double>(static_cast<long long>(p.x) * 10 / scale) + 0.5; }
    double Y(const POINT& p) const {
        return static_cast<double>((static_cast<long long>(top) - p.y) * 10 / scale) + 0.5;
    }
};

void AddRing(cairo_t* cr, const Mapping& m, const std::vector<POINT>& ring) {
    cairo_move_to(cr, m.X(ring[0]), m.Y(ring[0]));
    for (size_t n = 1; n < ring.size(); ++n) cairo_line_to(cr, m.X(ring[n]), m.Y(ring[n]));
    cairo_close_path(cr);
}

// A coastline-like line from a to b: 2^levels segments by midpoint displacement, each new point moved
// off its segment's middle, square to it, by up to `rough` of the segment's length; kept inside the box.
std::vector<POINT> FractalArc(POINT a, POINT b, int levels, double rough, std::mt19937& rng, const RECT& box) {
    const size_t n = size_t(1) << levels;
    std::vector<double> x(n + 1), y(n + 1);
    x[0] = a.x, y[0] = a.y, x[n] = b.x, y[n] = b.y;
    std::uniform_real_distribution<double> u(-rough, rough);
    for (size_t step = n / 2; step >= 1; step /= 2)
        for (size_t i = step; i < n; i += 2 * step) {
            const double dx = x[i + step] - x[i - step], dy = y[i + step] - y[i - step], k = u(rng);
            x[i] = (x[i - step] + x[i + step]) / 2 - dy * k;
            y[i] = (y[i - step] + y[i + step]) / 2 + dx * k;
        }
    std::vector<POINT> pts(n + 1);
    for (size_t i = 0; i <= n; ++i)
        pts[i] = POINT{std::max<LONG>(box.left, std::min<LONG>(box.right, std::lround(x[i]))),
                       std::max<LONG>(box.top, std::min<LONG>(box.bottom, std::lround(y[i])))};
    pts.front() = a;
    pts.back() = b;
    return pts;
}

// The world's countries at fine detail, as a layer of shared arcs: a 16 x 12 grid of countries whose
// corners are moved off the grid and whose every side (a shared border, or a coast on the grid's edge) is
// one coastline-like arc of 1,025 points; around them 600 islands, each one closed arc of 129 points.
// 500,000 points over 4000 x 3000 km drawn into 800 x 600 pixels: some ten points to a pixel.
struct World {
    static const int kW = 4000000, kH = 3000000;  // units (mm), drawn at 1:50,000 (5 km a pixel)
    bench::CellGrid grid;
    std::vector<std::vector<POINT>> islands;
    size_t Points() const {
        size_t n = 0;
        for (const auto* arcs : {&grid.horizontal, &grid.vertical, &islands})
            for (const auto& a : *arcs) n += a.size();
        return n;
    }
};

World MakeWorld() {
    World w;
    const int nx = 16, ny = 12, side = 200000, x0 = 400000, y0 = 300000, jitter = 40000;
    const RECT box{0, 0, World::kW, World::kH};
    std::mt19937 rng(1959);
    std::uniform_int_distribution<int> off(-jitter, jitter);
    std::vector<POINT> corner(static_cast<size_t>(nx + 1) * (ny + 1));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) corner[static_cast<size_t>(j) * (nx + 1) + i] = {x0 + i * side + off(rng), y0 + j * side + off(rng)};
    auto at = [&](int i, int j) { return corner[static_cast<size_t>(j) * (nx + 1) + i]; };
    w.grid.nx = nx;
    w.grid.ny = ny;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i) w.grid.horizontal.push_back(FractalArc(at(i, j), at(i + 1, j), 10, 0.2, rng, box));
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j < ny; ++j) w.grid.vertical.push_back(FractalArc(at(i, j), at(i, j + 1), 10, 0.2, rng, box));
    // Islands in the sea round the countries, 2 to 12 pixels across.
    std::uniform_int_distribution<int> px(0, World::kW), py(0, World::kH), radius(5000, 30000);
    std::uniform_real_distribution<double> turn(0, 1.5707963);
    while (w.islands.size() < 600) {
        const int r = radius(rng), cx = px(rng), cy = py(rng);
        const int reach = r + 120000;  // clear of the coasts
        if (cx - r < 10000 || cy - r < 10000 || cx + r > World::kW - 10000 || cy + r > World::kH - 10000) continue;
        if (cx > x0 - reach && cx < x0 + nx * side + reach && cy > y0 - reach && cy < y0 + ny * side + reach) continue;
        const double a = turn(rng);
        POINT c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = {cx + static_cast<LONG>(r * std::cos(a + k * 1.5707963)), cy + static_cast<LONG>(r * std::sin(a + k * 1.5707963))};
        std::vector<POINT> ring;
        for (int k = 0; k < 4; ++k) {
            std::vector<POINT> side4 = FractalArc(c[k], c[(k + 1) % 4], 5, 0.2, rng, box);
            ring.insert(ring.end(), side4.begin(), side4.end() - 1);
        }
        ring.push_back(ring.front());
        w.islands.push_back(ring);
    }
    return w;
}

const COLORREF kIslandFill = RGB(200, 230, 180);

// A polygon styled by a new label point of the given colour (opaque), the arcs' class left out.
void Label(CGeoVectorLayer* layer, CGeoPolygon* polygon, POINT at, COLORREF fill) {
    CGeoLabelPoint* label = new CGeoLabelPoint(CPoint(at));
    layer->Add(label);
    label->SetObjectClassID(kCountyClass);
    GEOVIEW view = label->GetGeoView();
    view.m_crFillColor = fill;
    view.m_bTransparent = 0;
    label->SetGeoView(view);
    polygon->SetLabelPoint(label);
}

CGeoVectorLayer* BuildWorldLayer(const World& w) {
    CRect bounds(0, 0, World::kW, World::kH);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, nullptr, "world", "", 0);
    bench::AddCellPolygons(layer, w.grid, kArcClass, [&](CGeoPolygon* polygon, int i, int j) {
        Label(layer, polygon, w.grid.H(i, j)[512], Fill(i, j));
    });
    for (const std::vector<POINT>& island : w.islands) {
        CGeoPLine* arc = new CGeoPLine(static_cast<int>(island.size()), island.data(), FALSE);
        layer->Add(arc);
        arc->SetObjectClassID(kArcClass);
        CGeoPolygon* polygon = new CGeoPolygon;
        layer->Add(polygon);
        CGeoKeyString keys;
        keys.Add(static_cast<LONG>(arc->GetID()));
        keys.Add(POLYGON_RING_END);
        polygon->SetKeyString(keys);
        Label(layer, polygon, island[0], kIslandFill);
    }
    return layer;
}

// Fills the countries and islands, then draws every arc (borders and coasts) one pixel wide, both ways.
bool WorldRow(const char* what, int rounds) {
    const World w = MakeWorld();
    CGeoVectorLayer* layer = BuildWorldLayer(w);
    const int width = 800, height = 600, scale = 50000;
    const Mapping m{scale, World::kH};
    std::vector<std::vector<POINT>> rings;
    std::vector<COLORREF> fills;
    for (int j = 0; j < w.grid.ny; ++j)
        for (int i = 0; i < w.grid.nx; ++i) {
            rings.push_back(w.grid.Ring(i, j));
            fills.push_back(Fill(i, j));
        }
    for (const auto& island : w.islands) {
        rings.push_back(island);
        fills.push_back(kIslandFill);
    }

    Canvas c(width, height);
    const tagDisplayState ds = OwnStyles();
    RECT clip{0, 0, width, height};
    CDWordArray arcs;
    arcs.Add(kArcClass);
    SetLabelPointShowType(LABEL_HIDE);
    auto clear = [&] {
        c.dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
        cairo_set_source_rgb(c.cr, 1, 1, 1);
        cairo_paint(c.cr);
    };
    auto ours = [&] {
        layer->Draw(&c.dc, &clip, scale, scale, CPoint(0, -World::kH), ds, 3, &arcs);
        layer->Draw(&c.dc, &clip, scale, scale, CPoint(0, -World::kH), ds, 2, &arcs);
    };
    auto peer = [&] {
        cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (size_t r = 0; r < rings.size(); ++r) {
            cairo_set_source_rgb(c.cr, GetRValue(fills[r]) / 255.0, GetGValue(fills[r]) / 255.0, GetBValue(fills[r]) / 255.0);
            AddRing(c.cr, m, rings[r]);
            cairo_fill(c.cr);
        }
        cairo_set_source_rgb(c.cr, 0, 0, 0);
        cairo_set_line_width(c.cr, 1.0);
        for (const auto* set : {&w.grid.horizontal, &w.grid.vertical, &w.islands})
            for (const std::vector<POINT>& arc : *set) {
                cairo_move_to(c.cr, m.X(arc[0]), m.Y(arc[0]));
                for (size_t n = 1; n < arc.size(); ++n) cairo_line_to(c.cr, m.X(arc[n]), m.Y(arc[n]));
                cairo_stroke(c.cr);
            }
        cairo_surface_flush(c.surface);
    };
    clear();
    ours();  // the polygons' ring data is made on their first drawing
    bench::Row(what, bench::Alternate(rounds, ours, peer));
    std::printf("    %zu points, %zu polygons\n", w.Points(), rings.size());

    clear();
    ours();
    peer();
    c.Pictures(what);
    const double differing = DifferingColours(c.dc.m_hDC, c.surface);
    const bool ok = differing < 0.03;
    std::printf("    %.2f %% of the pixels differ in colour from Cairo's\n", differing * 100);
    if (!ok) std::printf("wrong: more than 3 %% of the pixels differ in colour\n");
    delete layer;
    return ok;
}

// n x n small polygons, each a square ring with a square hole (each ring one closed arc of 5 points), over
// 1920 x 1080 pixels: a cell is 1920 x 1080 units, drawn at 1:10,000 (a pixel is 1,000 units). Timed on a
// layer just built (its first drawing) and drawn again.
bool HolesRow(const char* what, int n, int rounds) {
    const int width = 1920, height = 1080, scale = 10000;
    const int cw = width * 1000 / n, ch = height * 1000 / n;
    const Mapping m{scale, height * 1000};
    CRect bounds(0, 0, width * 1000, height * 1000);
    std::vector<std::vector<POINT>> outer, inner;
    // The layer as a program builds it, each polygon after its two arcs, naming them; the peer's copy of
    // each ring made beside them, as a reader makes its features one after another among its other
    // objects (the peer's rings made in a block of their own fill some twice as fast).
    auto build = [&] {
        outer.clear();
        inner.clear();
        outer.reserve(static_cast<size_t>(n) * n);
        inner.reserve(static_cast<size_t>(n) * n);
        CGeoVectorLayer* built = CreateVectorLayer(&bounds, nullptr, "holes", "", 0);
        std::mt19937 rng(59);
        std::uniform_int_distribution<int> wobble(0, cw / 10);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int l = i * cw + wobble(rng), b = j * ch + wobble(rng), r = (i + 1) * cw - wobble(rng), t = (j + 1) * ch - wobble(rng);
                const int hl = l + (r - l) / 3, hr = r - (r - l) / 3, hb = b + (t - b) / 3, ht = t - (t - b) / 3;
                outer.push_back({{l, b}, {r, b}, {r, t}, {l, t}, {l, b}});
                inner.push_back({{hl, hb}, {hl, ht}, {hr, ht}, {hr, hb}, {hl, hb}});
                CGeoPLine* a = new CGeoPLine(5, outer.back().data(), FALSE);
                built->Add(a);
                a->SetObjectClassID(kArcClass);
                CGeoPLine* h = new CGeoPLine(5, inner.back().data(), FALSE);
                built->Add(h);
                h->SetObjectClassID(kArcClass);
                CGeoPolygon* polygon = new CGeoPolygon;
                built->Add(polygon);
                CGeoKeyString keys;
                keys.Add(static_cast<LONG>(a->GetID()));
                keys.Add(POLYGON_RING_END);
                keys.Add(static_cast<LONG>(h->GetID()));
                keys.Add(POLYGON_RING_END);
                polygon->SetKeyString(keys);
            }
        return built;
    };

    Canvas c(width, height);
    const tagDisplayState ds = OwnStyles();
    RECT clip{0, 0, width, height};
    CDWordArray arcs;
    arcs.Add(kArcClass);
    // Polygons without a label point take the default style: a solid fill, opaque.
    SetDefaultPolygonFillShape(0);
    SetDefaultPolygonFillColor(RGB(70, 130, 180));
    SetDefaultPolygonTransparent(0);
    CGeoVectorLayer* layer = nullptr;
    auto ours = [&] { layer->Draw(&c.dc, &clip, scale, scale, CPoint(0, -height * 1000), ds, 3, &arcs); };
    auto peer = [&] {
        cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_source_rgb(c.cr, 70 / 255.0, 130 / 255.0, 180 / 255.0);
        for (size_t k = 0; k < outer.size(); ++k) {
            AddRing(c.cr, m, outer[k]);
            AddRing(c.cr, m, inner[k]);
            cairo_fill(c.cr);
        }
        cairo_surface_flush(c.surface);
    };
    c.dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    cairo_set_source_rgb(c.cr, 1, 1, 1);
    cairo_paint(c.cr);
    // The first drawing of a layer just built, which makes each polygon's ring data from its arcs (the
    // build is not timed), against the peer's drawing of its rings just made; a few rounds, each anew.
    bench::Paired first;
    for (int r = 0; r < std::max(1, rounds / 2); ++r) {
        delete layer;
        layer = build();
        const bench::Times o = bench::Measure(ours);
        bench::AddRound(first, o, bench::Measure(peer));
    }
    bench::Finish(first);
    bench::Row(std::string(what) + ", first drawing", first);
    bench::Row(what, bench::Alternate(rounds, ours, peer));

    c.Pictures(what);
    const double differing = DifferingColours(c.dc.m_hDC, c.surface);
    const bool ok = differing < 0.03;
    std::printf("    %.2f %% of the pixels differ in colour from Cairo's\n", differing * 100);
    if (!ok) std::printf("wrong: more than 3 %% of the pixels differ in colour\n");
    delete layer;
    return ok;
}

// ---- the holes' first drawing as a program started for it draws it ----

// The n x n polygons with a hole of HolesRow drawn once by a process of their own (this program started
// again, nothing of it warm: no ring block, no slab, no scratch buffer, no page of the view touched by a
// drawing), a layer built in it and drawn whole once: each polygon filled, then its two arcs drawn one
// pixel wide (`stroke`), or the fill alone; the peer's process builds the same rings and fills each
// polygon (even-odd), then strokes its two rings. The build is not timed. Prints "report CPU WALL" and,
// given a path, writes its picture there (0x00RRGGBB, rows from the top).
int HolesChild(bool library, int n, bool stroke, const std::string& picture) {
    const int width = 1920, height = 1080, scale = 10000;
    const int cw = width * 1000 / n, ch = height * 1000 / n;
    const Mapping m{scale, height * 1000};
    std::vector<std::vector<POINT>> outer, inner;
    outer.reserve(static_cast<size_t>(n) * n);
    inner.reserve(static_cast<size_t>(n) * n);
    std::mt19937 rng(59);
    std::uniform_int_distribution<int> wobble(0, cw / 10);
    auto ring = [&](int i, int j) {
        const int l = i * cw + wobble(rng), b = j * ch + wobble(rng), r = (i + 1) * cw - wobble(rng), t = (j + 1) * ch - wobble(rng);
        const int hl = l + (r - l) / 3, hr = r - (r - l) / 3, hb = b + (t - b) / 3, ht = t - (t - b) / 3;
        outer.push_back({{l, b}, {r, b}, {r, t}, {l, t}, {l, b}});
        inner.push_back({{hl, hb}, {hl, ht}, {hr, ht}, {hr, hb}, {hl, hb}});
    };
    const COLORREF fill = RGB(70, 130, 180);
    std::vector<uint32_t> pixels;
    bench::Times t;
    if (library) {
        CRect bounds(0, 0, width * 1000, height * 1000);
        CGeoVectorLayer* layer = CreateVectorLayer(&bounds, nullptr, "holes", "", 0);
        COLORREF line = 0;
        // Each polygon before its two arcs, so that the layer's walk fills it and then draws its arcs.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                ring(i, j);
                CGeoPolygon* polygon = new CGeoPolygon;
                layer->Add(polygon);
                CGeoPLine* a = new CGeoPLine(5, outer.back().data(), FALSE);
                layer->Add(a);
                a->SetObjectClassID(kArcClass);
                CGeoPLine* h = new CGeoPLine(5, inner.back().data(), FALSE);
                layer->Add(h);
                h->SetObjectClassID(kArcClass);
                CGeoKeyString keys;
                keys.Add(static_cast<LONG>(a->GetID()));
                keys.Add(POLYGON_RING_END);
                keys.Add(static_cast<LONG>(h->GetID()));
                keys.Add(POLYGON_RING_END);
                polygon->SetKeyString(keys);
                line = a->GetGeoView().m_crLineColor;
            }
        SetDefaultPolygonFillShape(0);
        SetDefaultPolygonFillColor(fill);
        SetDefaultPolygonTransparent(0);
        CDC dc;
        dc.Attach(win32::CreateImageDC(width, height));
        ::PatBlt(dc.m_hDC, 0, 0, width, height, WHITENESS);
        const tagDisplayState ds = OwnStyles();
        RECT clip{0, 0, width, height};
        CDWordArray arcs;
        arcs.Add(kArcClass);
        bench::Profile(true);
        t = bench::Measure([&] { layer->Draw(&dc, &clip, scale, scale, CPoint(0, -height * 1000), ds, stroke ? 0 : 3, &arcs); });
        bench::Profile(false);
        std::printf("line %u\n", static_cast<unsigned>(line));
        if (!picture.empty())
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const COLORREF c = ::GetPixel(dc.m_hDC, x, y);
                    pixels.push_back(static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
                }
        ::DeleteDC(dc.Detach());
        delete layer;
    } else {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) ring(i, j);
        // The arcs' colour as the library's default line style gives it (the parent passes it on).
        const char* lineText = std::getenv("HOLES_LINE");
        const COLORREF line = lineText ? static_cast<COLORREF>(std::strtoul(lineText, nullptr, 10)) : 0;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_surface_flush(surface);
        t = bench::Measure([&] {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_set_line_width(cr, 1.0);
            for (size_t k = 0; k < outer.size(); ++k) {
                cairo_set_source_rgb(cr, GetRValue(fill) / 255.0, GetGValue(fill) / 255.0, GetBValue(fill) / 255.0);
                AddRing(cr, m, outer[k]);
                AddRing(cr, m, inner[k]);
                cairo_fill(cr);
                if (!stroke) continue;
                cairo_set_source_rgb(cr, GetRValue(line) / 255.0, GetGValue(line) / 255.0, GetBValue(line) / 255.0);
                for (const std::vector<POINT>* r : {&outer[k], &inner[k]}) {
                    cairo_move_to(cr, m.X((*r)[0]), m.Y((*r)[0]));
                    for (size_t q = 1; q < r->size(); ++q) cairo_line_to(cr, m.X((*r)[q]), m.Y((*r)[q]));
                    cairo_stroke(cr);
                }
            }
            cairo_surface_flush(surface);
        });
        if (!picture.empty()) {
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.push_back(*reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x) & 0xFFFFFF);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    if (!picture.empty()) {
        FILE* f = std::fopen(picture.c_str(), "wb");
        if (!f || std::fwrite(pixels.data(), 4, pixels.size(), f) != pixels.size()) return 1;
        std::fclose(f);
    }
    std::printf("report %.9f %.9f\n", t.cpu, t.wall);
    return 0;
}

std::string Self() {
    char buf[4096];
    const ssize_t k = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return k > 0 ? std::string(buf, static_cast<size_t>(k)) : std::string();
}

// Runs this program as `args` (with `env` before it) and reads its report; the line colour it printed,
// if any, goes to `line`.
bool RunHolesChild(const std::string& env, const std::string& args, bench::Times& t, unsigned* line) {
    FILE* out = ::popen((env + " '" + Self() + "' " + args).c_str(), "r");
    if (!out) return false;
    std::string text;
    char buf[4096];
    size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, k);
    const bool exited = ::pclose(out) == 0;
    const size_t l = text.find("line ");
    if (line && l != std::string::npos) *line = static_cast<unsigned>(std::strtoul(text.c_str() + l + 5, nullptr, 10));
    const size_t at = text.rfind("report ");
    return exited && at != std::string::npos && std::sscanf(text.c_str() + at, "report %lf %lf", &t.cpu, &t.wall) == 2;
}

// The fresh-process rounds of HolesChild, the sides taking turns in going first; the last round's
// pictures compared (fails when more than 3 % of the pixels differ in colour).
bool HolesFreshRow(const char* what, int n, bool stroke, int rounds) {
    char folder[] = "/tmp/drawbench-holes-XXXXXX";
    if (!::mkdtemp(folder)) return false;
    const std::string dir = folder;
    const std::string shape = " " + std::to_string(n) + (stroke ? " stroke" : " fill");
    unsigned line = 0;
    bench::Paired result;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        const bool last = round == rounds - 1;
        const std::string ours = "holes-child library" + shape + (last ? " '" + dir + "/library.raw'" : ""),
                          peer = "holes-child peer" + shape + (last ? " '" + dir + "/peer.raw'" : "");
        bench::Times a, b;
        // The library's first run tells the arcs' colour, for the peer to stroke them in.
        if (round == 0) ok = RunHolesChild("", ours, a, &line);
        const std::string env = "HOLES_LINE=" + std::to_string(line);
        if (round == 0)
            ok = ok && RunHolesChild(env, peer, b, nullptr);
        else if (round % 2)
            ok = RunHolesChild(env, peer, b, nullptr) && RunHolesChild("", ours, a, nullptr);
        else
            ok = RunHolesChild("", ours, a, nullptr) && RunHolesChild(env, peer, b, nullptr);
        if (ok) bench::AddRound(result, a, b);
    }
    if (!ok) std::printf("wrong: a process of the fresh holes row failed\n");
    bench::Finish(result);
    bench::Row(what, result);
    if (ok) {
        std::vector<uint32_t> x(static_cast<size_t>(1920) * 1080), y(x.size());
        FILE* fa = std::fopen((dir + "/library.raw").c_str(), "rb");
        FILE* fb = std::fopen((dir + "/peer.raw").c_str(), "rb");
        ok = fa && fb && std::fread(x.data(), 4, x.size(), fa) == x.size() && std::fread(y.data(), 4, y.size(), fb) == y.size();
        if (fa) std::fclose(fa);
        if (fb) std::fclose(fb);
        size_t differ = 0;
        for (size_t i = 0; ok && i < x.size(); ++i) differ += x[i] != y[i];
        const double share = static_cast<double>(differ) / static_cast<double>(x.size());
        std::printf("    %.2f %% of the pixels differ in colour from Cairo's\n", share * 100);
        if (!ok || share > 0.03) {
            std::printf("wrong: more than 3 %% of the pixels differ in colour\n");
            ok = false;
        }
    }
    std::remove((dir + "/library.raw").c_str());
    std::remove((dir + "/peer.raw").c_str());
    ::rmdir(dir.c_str());
    return ok;
}

// Clearing a view as a host does before it draws its layers: FillRect with a solid brush over the whole
// 1920 x 1080 view (and over a part of it not on whole 4-pixel columns, under a clip rectangle), each
// `reps` times a round, against Cairo painting the whole surface, and filling the same rectangle
// (an opaque colour over whole pixels, which Cairo fills as a plain copy). Fails when a pixel's colour
// differs from Cairo's.
bool ClearRow(const char* what, const RECT& box, bool clipped, int reps, int rounds) {
    const int width = 1920, height = 1080;
    Canvas c(width, height);
    const COLORREF colours[2] = {RGB(255, 255, 255), RGB(30, 144, 255)};
    HBRUSH brushes[2] = {::CreateSolidBrush(colours[0]), ::CreateSolidBrush(colours[1])};
    const RECT clip{box.left + 3, box.top + 2, box.right - 5, box.bottom - 1};
    const bool whole = box.left == 0 && box.top == 0 && box.right == width && box.bottom == height && !clipped;
    auto ours = [&] {
        for (int k = 0; k < reps; ++k) ::FillRect(c.dc.m_hDC, &box, brushes[k & 1]);
    };
    auto peer = [&] {
        cairo_save(c.cr);
        if (clipped) {
            cairo_rectangle(c.cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
            cairo_clip(c.cr);
        }
        for (int k = 0; k < reps; ++k) {
            const COLORREF col = colours[k & 1];
            cairo_set_source_rgb(c.cr, GetRValue(col) / 255.0, GetGValue(col) / 255.0, GetBValue(col) / 255.0);
            if (whole) {
                cairo_paint(c.cr);
            } else {
                cairo_rectangle(c.cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
                cairo_fill(c.cr);
            }
        }
        cairo_restore(c.cr);
        cairo_surface_flush(c.surface);
    };
    // Both pictures start alike, so that what lies outside the box agrees too.
    c.dc.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
    cairo_set_source_rgb(c.cr, 0, 0, 0);
    cairo_paint(c.cr);
    if (clipped) ::IntersectClipRect(c.dc.m_hDC, clip.left, clip.top, clip.right, clip.bottom);
    ours();
    peer();
    bench::Row(what, bench::PerItem(bench::Alternate(rounds, ours, peer), reps));
    ::SelectClipRgn(c.dc.m_hDC, nullptr);  // GetPixel reads only inside the clip
    const double differing = DifferingColours(c.dc.m_hDC, c.surface);
    for (HBRUSH b : brushes) ::DeleteObject(b);
    std::printf("    %.4f %% of the pixels differ in colour from Cairo's\n", differing * 100);
    if (differing > 0) std::printf("wrong: the cleared pictures differ\n");
    return differing == 0;
}

bool ClearRows(int rounds) {
    bool ok = ClearRow("clear a 1920 x 1080 view with FillRect (cairo_paint), per clear", RECT{0, 0, 1920, 1080}, false, 20, rounds);
    ok &= ClearRow("FillRect of 1,001 x 601 pixels at (13, 7) (Cairo filling it)", RECT{13, 7, 1014, 608}, false, 40, rounds);
    ok &= ClearRow("the same under a clip rectangle (Cairo clipped alike)", RECT{13, 7, 1014, 608}, true, 40, rounds);
    return ok;
}

const char* const kWorldRow = "world of 500,000 points at 800 x 600 (Cairo fill, stroke)";
const char* const kFirstRow = "4,900 counties loaded, first drawing zoomed 10x (Cairo fill)";
const char* const kFirstSmallRow = "484 counties loaded, first drawing zoomed 5x";
const char* const kOpenRow = "4,900 counties, open + first drawing zoomed 10x (OGR FlatGeobuf + Cairo)";
const char* const kOpenSmallRow = "484 counties, open + first drawing zoomed 5x";

// A folder for the layer files of the open rows, removed again by its owner (with the lock file a save
// leaves in its folder).
struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/drawbench-XXXXXX";
        if (::mkdtemp(name)) path = name;
    }
    ~Folder() {
        if (path.empty()) return;
        std::remove((path + "/.corvane.lock").c_str());
        ::rmdir(path.c_str());
    }
};
const char* const kHolesRow = "1,000,000 polygons with a hole at 1920 x 1080 (Cairo fill)";
const char* const kHolesFreshRow =
    "1,000,000 polygons with a hole, filled and their arcs drawn, first drawing in a fresh process (Cairo fill, stroke)";
const char* const kHolesFreshFillRow = "the same, filled only, first drawing in a fresh process (Cairo fill)";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "holes-child")  // one side of HolesFreshRow, in a process of its own
        return HolesChild(std::string(argv[2]) == "library", std::atoi(argv[3]), std::string(argv[4]) == "stroke",
                          argc > 5 ? argv[5] : "");
    bench::Header();
#ifdef BENCH_HAVE_GDAL
    GDALAllRegister();
#endif
    if (argc > 1 && std::string(argv[1]) == "fill") {  // "fill [ROUNDS [both]]": the first polygon row alone (for a profiler), or both
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
        bool ok = FillRow("fill 4,900 polygons of shared arcs, transparent (Cairo fill)", 70, rounds);
        if (argc > 3 && std::string(argv[3]) == "both") ok &= FillRow("the same, 484 polygons of 10x the area", 22, rounds);
        return ok ? 0 : 1;
    }
    if (argc > 1 && std::string(argv[1]) == "first") {  // "first [ROUNDS]": the first drawings zoomed in alone, and with the open
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
        const Folder folder;
        bool ok = FirstZoomedRow(kFirstRow, kOpenRow, folder.path, 70, 10, rounds);
        ok &= FirstZoomedRow(kFirstSmallRow, kOpenSmallRow, folder.path, 22, 20, rounds);
        return ok ? 0 : 1;
    }
    if (argc > 1 && std::string(argv[1]) == "fresh") {  // "fresh [ROUNDS]": the holes' first drawing, a process a side
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
        bool ok = HolesFreshRow(kHolesFreshRow, 1000, true, rounds);
        ok &= HolesFreshRow(kHolesFreshFillRow, 1000, false, rounds);
        return ok ? 0 : 1;
    }
    if (argc > 1 && std::string(argv[1]) == "clear")  // "clear [ROUNDS]": the clearing rows alone
        return ClearRows(argc > 2 ? std::atoi(argv[2]) : 15) ? 0 : 1;
    if (argc > 1 && std::string(argv[1]) == "fine") {  // "fine [ROUNDS [world|holes]]": the fine-detail rows alone (for a profiler)
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
        const std::string which = argc > 3 ? argv[3] : "";
        bool ok = true;
        if (which != "holes") ok &= WorldRow(kWorldRow, rounds);
        if (which != "world") {
            ok &= HolesRow(kHolesRow, 1000, rounds);
            if (which == "holes") {  // "fine ROUNDS holes": every size of hole
                ok &= HolesRow("the same, 99,856 polygons of 10x the area", 316, rounds);
                ok &= HolesRow("the same, 10,000 polygons of 100x the area", 100, rounds);
            }
        }
        return ok ? 0 : 1;
    }
    bool ok = DrawRow("draw 100,000 polylines (Cairo stroking the same points)", MakeLines(100000, 10, 50, false), 3);
    ok &= DrawRow("draw 500,000 two-point lines (Cairo stroking the same points)", MakeLines(500000, 2, 2, false), 3);
    ok &= DrawRow("500,000 two-point lines wholly in view", MakeLines(500000, 2, 2, true), 5);
    ok &= DrawRow("5,000,000 two-point lines wholly in view", MakeLines(5000000, 2, 2, true), 3);
    ok &= FillRow("fill 4,900 polygons of shared arcs, transparent (Cairo fill)", 70, 9);
    ok &= FillRow("the same, 484 polygons of 10x the area", 22, 9);
    {
        const Folder folder;
        ok &= FirstZoomedRow(kFirstRow, kOpenRow, folder.path, 70, 10, 15);
        ok &= FirstZoomedRow(kFirstSmallRow, kOpenSmallRow, folder.path, 22, 20, 15);
    }
    ok &= WorldRow(kWorldRow, 9);
    ok &= ClearRows(15);
    ok &= HolesRow(kHolesRow, 1000, 5);
    ok &= HolesRow("the same, 99,856 polygons of 10x the area", 316, 7);
    ok &= HolesRow("the same, 10,000 polygons of 100x the area", 100, 9);
    ok &= HolesFreshRow(kHolesFreshRow, 1000, true, 7);
    ok &= HolesFreshRow(kHolesFreshFillRow, 1000, false, 7);
    return ok ? 0 : 1;
}
