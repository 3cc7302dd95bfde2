// A map a user would open, drawn at 1920 x 1080 against GDAL/OGR and Cairo drawing the same layers in the
// same order. The bench builds its own data (fixed seeds), in the shapes of such a map:
//   - an RGB image covering the view (an image layer of 1920 x 1080 24-bit pixels, one a screen pixel);
//   - a DEM of 1200 x 700 nodes of hills over the middle of the view, drawn in nine classes;
//   - a polygon layer of 80 x 45 cells covering the view, whose 7,325 arcs of six points are shared by the
//     cells on either side, filled transparently in the default polygon style (set to yellow) over the
//     layers below, arcs in black;
//   - 1,000 distinct Chinese names of 2 to 4 characters as 14-pixel annotations.
// The peer holds the same data where GDAL/OGR would hold it when it opens such files (the image and the
// grid in GDAL in-memory datasets, the cells and arcs in OGR in-memory layers) and draws each frame from
// there: the image's visible window read through GDAL into a Cairo surface and painted, the grid read
// through GDAL and classified into a surface that is painted over the same rectangle, each polygon filled with Cairo's multiply operator
// (which, for a colour whose channels are 0 or 255, is the AND of a transparent fill) and each arc
// stroked, and the names shown with cairo_show_text from the same font file, unhinted.
// Each round draws a whole first frame both ways and then a pan (the map moved by 160 x 90 pixels), the
// sides taking turns in going first, in the thread's processor time and in wall time. A first frame
// classifies the DEM afresh; the pan draws whatever each side kept (the library keeps the DEM's classes,
// the peer reads and classifies the grid again), and both sides keep what they learnt of the glyphs from
// earlier rounds. Rows give each layer of the first frame, the whole first frame and the pan: the
// median of the rounds' ratios (library / peer). Fails when more than 1 % of the library's
// pixels differ by more than 64 levels in a channel from the peer's pixel there and from each of its
// eight neighbours (edges of fills, lines and stretched pixels may fall a pixel apart, and text is
// antialiased by two rasterisers); never fails on time.
#include "BenchUtil.h"
#include "CellLayer.h"

#include "annotation/GeoAnno.h"
#include "core/DisplayState.h"
#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"
#include "core/GeoView.h"
#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"
#include "terrain/GeoClassificationParameter.h"
#include "terrain/GeoDEM.h"
#include "terrain/GeoDEMLayer.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPolygon.h"

#include <afx/Dc.h>
#include <win32/codepage.h>
#include <win32/gdirecord.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const int kW = 1920, kH = 1080;
// The vector layer: record units of a tenth of a pixel (drawn at 1:100).
const int kUnit = 10;
const int kCellsX = 80, kCellsY = 45;
const int kDemW = 1200, kDemH = 700, kDemX = 360, kDemY = 190;  // nodes, and the north-west corner (pixels)
const int kNames = 1000, kNameSize = 14;
const COLORREF kFill = RGB(255, 255, 0);

double Cpu() { return bench::ThreadCpuNow(); }

void Fail(const char* what) {
    std::printf("wrong: %s\n", what);
    std::exit(1);
}

// ---- the data ------------------------------------------------------------------------------------------

// The arcs in record units, y up, their inner points up to 30 units off the straight line, the border
// straight.
bench::CellGrid MakeCells() {
    return bench::MakeCellGrid(kCellsX, kCellsY, kW * kUnit / kCellsX, kH * kUnit / kCellsY, 30, 45, true);
}

CGeoVectorLayer* BuildCellLayer(const bench::CellGrid& c) {
    CRect bounds(0, 0, kW * kUnit, kH * kUnit);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, nullptr, "cells", "", 0);
    GEOVIEW style = GetDefaultGEOVIEW();
    style.m_crLineColor = RGB(0, 0, 0);
    style.m_fLineWidth = 0.0f;
    style.m_crFillColor = kFill;
    style.m_nFillShape = 0;
    style.m_bTransparent = 1;
    layer->SetGeoView(style);
    SetDefaultPolygonFillColor(kFill);  // a polygon without a label point takes the default style
    bench::AddCellPolygons(layer, c);
    return layer;
}

// The image: a pattern that shows pixels taken from the wrong place.
void PaintImage(CNewDIB& dib) {
    BYTE* data = dib.GetDIBBits();
    const DWORD stride = dib.GetBytesPerLine();
    for (int y = 0; y < kH; ++y) {
        BYTE* row = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < kW; ++x) {
            row[3 * x] = static_cast<BYTE>(96 + ((x * 7 ^ y) & 127));
            row[3 * x + 1] = static_cast<BYTE>(96 + (((x * y) >> 5) & 127));
            row[3 * x + 2] = static_cast<BYTE>(96 + ((x + 3 * y) & 127));
        }
    }
}

// The image as GDAL holds an opened RGB file: three bands, north row first.
GDALDatasetH ImageDataset(const CNewDIB& dib) {
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", kW, kH, 3, GDT_Byte, nullptr);
    std::vector<BYTE> rgb(static_cast<size_t>(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t c = dib.GetPixelRGB(x, kH - 1 - y);  // 0x00BBGGRR
            BYTE* px = &rgb[(static_cast<size_t>(y) * kW + x) * 3];
            px[0] = static_cast<BYTE>(c & 0xFF);
            px[1] = static_cast<BYTE>(c >> 8 & 0xFF);
            px[2] = static_cast<BYTE>(c >> 16 & 0xFF);
        }
    if (GDALDatasetRasterIO(ds, GF_Write, 0, 0, kW, kH, rgb.data(), kW, kH, GDT_Byte, 3, nullptr, 3, 3 * kW, 1) !=
        CE_None)
        Fail("the image could not be written to GDAL");
    return ds;
}

// Hills in decimetres, south row first as the library keeps them.
std::unique_ptr<CGeoDEM> MakeDem() {
    tagRasterParameter p{};
    p.m_nScale = 10;
    p.m_dXResolution = p.m_dYResolution = 25.4;
    p.m_dPixelSize = 1.0;
    auto dem = std::make_unique<CGeoDEM>(kDemW, kDemH, 32, kDemX, kH - kDemY, p, 0.1);
    dem->SetInvalidElevation(-99999);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0, 1);
    double hills[30][4];
    for (auto& h : hills)
        h[0] = u(rng) * kDemW, h[1] = u(rng) * kDemH, h[2] = (0.04 + 0.1 * u(rng)) * kDemW, h[3] = 100 + 900 * u(rng);
    LONG* v = dem->GetNodes();
    for (int r = 0; r < kDemH; ++r)
        for (int c = 0; c < kDemW; ++c) {
            double z = 0;
            for (const auto& h : hills) {
                const double d2 = (c - h[0]) * (c - h[0]) + (r - h[1]) * (r - h[1]);
                z += h[3] * std::exp(-d2 / (2 * h[2] * h[2]));
            }
            v[static_cast<size_t>(r) * kDemW + c] = static_cast<LONG>(std::lround(z * 10));
        }
    dem->RecalcMinMax();
    dem->LevelShow(1);
    return dem;
}

struct Name {
    std::string gbk, utf8;
    int x, y;  // the anchor in pixels, y down
};

std::vector<Name> MakeNames() {
    std::mt19937 rng(1000);
    std::uniform_int_distribution<int> len(2, 4), pick(0, 999), px(10, kW - 80), py(10, kH - 30);
    std::set<std::string> seen;
    std::vector<Name> out;
    while (static_cast<int>(out.size()) < kNames) {
        Name n;
        for (int k = len(rng); k > 0; --k) {
            const int c = pick(rng);  // GBK's first level of Chinese characters
            n.gbk += static_cast<char>(0xB0 + c / 94);
            n.gbk += static_cast<char>(0xA1 + c % 94);
        }
        if (!seen.insert(n.gbk).second) continue;
        n.utf8 = win32::GbkToUtf8(n.gbk);
        n.x = px(rng);
        n.y = py(rng);
        out.push_back(n);
    }
    return out;
}

// ---- the peer's data -----------------------------------------------------------------------------------

struct Peer {
    GDALDatasetH grid = nullptr;
    GDALDatasetH vectors = nullptr;
    OGRLayerH cells = nullptr, arcs = nullptr;
    GDALDatasetH image = nullptr;
    std::vector<DWORD> colours;  // the nine classes' colours (0x00BBGGRR)
};

Peer MakePeer(const bench::CellGrid& c, CGeoDEM& dem, const CNewDIB& dib) {
    Peer p;
    p.image = ImageDataset(dib);
    // The grid north row first, as GDAL keeps it.
    p.grid = GDALCreate(GDALGetDriverByName("MEM"), "", kDemW, kDemH, 1, GDT_Int32, nullptr);
    std::vector<int32_t> rows(static_cast<size_t>(kDemW) * kDemH);
    const LONG* v = dem.GetNodes();
    for (int r = 0; r < kDemH; ++r)
        std::copy(v + static_cast<size_t>(kDemH - 1 - r) * kDemW, v + static_cast<size_t>(kDemH - r) * kDemW,
                  rows.begin() + static_cast<size_t>(r) * kDemW);
    if (GDALRasterIO(GDALGetRasterBand(p.grid, 1), GF_Write, 0, 0, kDemW, kDemH, rows.data(), kDemW, kDemH, GDT_Int32, 0,
                     0) != CE_None)
        Fail("the grid could not be written to GDAL");
    CArray<DWORD, DWORD> colours;
    dem.GetShowParameter().GetColorArray(colours);
    for (int i = 0; i < colours.GetSize(); ++i) p.colours.push_back(colours[i]);
    // The cells and arcs.
    p.vectors = GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr);
    p.cells = GDALDatasetCreateLayer(p.vectors, "cells", nullptr, wkbPolygon, nullptr);
    p.arcs = GDALDatasetCreateLayer(p.vectors, "arcs", nullptr, wkbLineString, nullptr);
    for (int j = 0; j < kCellsY; ++j)
        for (int i = 0; i < kCellsX; ++i) {
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(p.cells));
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon), ring = OGR_G_CreateGeometry(wkbLinearRing);
            for (const POINT& q : c.Ring(i, j)) OGR_G_AddPoint_2D(ring, q.x, q.y);
            OGR_G_AddGeometryDirectly(polygon, ring);
            OGR_F_SetGeometryDirectly(f, polygon);
            if (OGR_L_CreateFeature(p.cells, f) != OGRERR_NONE) Fail("a cell could not be written to OGR");
            OGR_F_Destroy(f);
        }
    for (const auto* arcs : {&c.horizontal, &c.vertical})
        for (const auto& arc : *arcs) {
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(p.arcs));
            OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
            for (const POINT& q : arc) OGR_G_AddPoint_2D(line, q.x, q.y);
            OGR_F_SetGeometryDirectly(f, line);
            if (OGR_L_CreateFeature(p.arcs, f) != OGRERR_NONE) Fail("an arc could not be written to OGR");
            OGR_F_Destroy(f);
        }
    return p;
}

// ---- drawing -------------------------------------------------------------------------------------------

// Processor and wall time of each layer of one frame.
struct Frame {
    double cpu[4] = {0, 0, 0, 0}, wall[4] = {0, 0, 0, 0};
    double Cpu() const { return cpu[0] + cpu[1] + cpu[2] + cpu[3]; }
    double Wall() const { return wall[0] + wall[1] + wall[2] + wall[3]; }
};
const char* const kLayers[4] = {"image", "DEM in nine classes", "polygons of shared arcs", "1,000 names"};

template <class F>
void Time(Frame& frame, int layer, F f) {
    const double c = Cpu(), w = bench::Now();
    f();
    frame.cpu[layer] += Cpu() - c;
    frame.wall[layer] += bench::Now() - w;
}

// The DEM's device rectangle and the bitmap rectangle the layer stretches onto it, from a recording.
struct Stretch {
    POINT d1{0, 0}, d2{0, 0};
    double sx = 0, sy = 0, sw = 0, sh = 0;
    bool found = false;
};

struct Ours {
    CGeoImageLayer images;
    CGeoDEMLayer* dems = nullptr;
    CGeoDEM* dem = nullptr;
    CGeoVectorLayer* cells = nullptr;
    std::vector<std::unique_ptr<CGeoAnno>> names;
};

// A frame with the map moved left by dx and up by dy pixels; a first frame classifies the DEM afresh.
Frame DrawOurs(Ours& o, CDC& dc, int dx, int dy, bool first) {
    Frame f;
    RECT view{0, 0, kW, kH};
    ::PatBlt(dc.m_hDC, 0, 0, kW, kH, WHITENESS);
    const CPoint origin(-dx, -kH + dy);
    Time(f, 0, [&] { o.images.Draw(&dc, &view, 10, origin); });
    if (first) {
        o.dem->LevelShow(0);
        o.dem->LevelShow(1);
    }
    Time(f, 1, [&] { o.dems->Draw(&dc, &view, 10, origin, CPoint(0, 0)); });
    tagDisplayState ds{};
    ds.m_nDisplayAttr = DISPLAYATTR_LAYER;
    ds.m_nShowMode = VISIBLE_ALL;
    Time(f, 2, [&] { o.cells->Draw(&dc, &view, 100, 100, CPoint(-dx * kUnit, (-kH + dy) * kUnit), ds, 0, nullptr); });
    GEOVIEW text = GetDefaultGEOVIEW();
    text.m_dwTextFlags = GEOVIEW_TEXT_TRANSPARENT;
    text.m_crAnnoColor = RGB(0, 0, 0);
    text.m_nBufferWidth = 0;
    Time(f, 3, [&] {
        for (auto& a : o.names)
            a->OnDrawWithoutSymbolization(&dc, 10, 10, CPoint(-dx, dy), CPoint(0, 0), text, nullptr, 0, 0, 1);
    });
    return f;
}

// The names' baseline lies above their anchor, the bottom of the character cell, by the font's descent
// (the cell splits the em by the face's ascender and descender).
Frame DrawPeer(Peer& p, cairo_t* cr, cairo_surface_t* screen, const Stretch& s, const std::vector<Name>& names,
               int descent, int dx, int dy) {
    Frame f;
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    Time(f, 0, [&] {
        // The visible window, blue, green and red into the bytes of Cairo's 0x00RRGGBB pixels.
        const int w = kW - dx, h = kH - dy;
        cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        const int stride = cairo_image_surface_get_stride(window);
        int bands[3] = {3, 2, 1};
        if (GDALDatasetRasterIO(p.image, GF_Read, dx, dy, w, h, cairo_image_surface_get_data(window), w, h, GDT_Byte, 3,
                                bands, 4, stride, 1) != CE_None)
            Fail("the image could not be read through GDAL");
        cairo_surface_mark_dirty(window);
        cairo_set_source_surface(cr, window, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_surface_destroy(window);
    });
    cairo_translate(cr, -dx, -dy);
    Time(f, 1, [&] {
        // Read the grid, find its range, classify it into nine equal classes, paint it.
        std::vector<int32_t> grid(static_cast<size_t>(kDemW) * kDemH);
        if (GDALRasterIO(GDALGetRasterBand(p.grid, 1), GF_Read, 0, 0, kDemW, kDemH, grid.data(), kDemW, kDemH, GDT_Int32,
                         0, 0) != CE_None)
            Fail("the grid could not be read through GDAL");
        double range[2];
        GDALComputeRasterMinMax(GDALGetRasterBand(p.grid, 1), FALSE, range);
        const double lo = range[0] * 0.1, hi = range[1] * 0.1;
        const int n = static_cast<int>(p.colours.size());
        std::vector<double> breaks(static_cast<size_t>(n) + 1);
        breaks[0] = lo;
        for (int i = 1; i < n; ++i) breaks[static_cast<size_t>(i)] = lo + i * (hi - lo) / 9;
        breaks[static_cast<size_t>(n)] = hi;
        std::vector<uint32_t> rgb(static_cast<size_t>(n) + 1, 0xFFFFFF);
        for (int i = 0; i < n; ++i) {
            const DWORD c = p.colours[static_cast<size_t>(i)];
            rgb[static_cast<size_t>(i)] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
        cairo_surface_t* classes = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kDemW, kDemH);
        unsigned char* data = cairo_image_surface_get_data(classes);
        const int stride = cairo_image_surface_get_stride(classes);
        for (int r = 0; r < kDemH; ++r) {
            uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(r) * stride);
            for (int c = 0; c < kDemW; ++c) {
                const float v = static_cast<float>(grid[static_cast<size_t>(r) * kDemW + c] * 0.1);
                const int k = static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), static_cast<double>(v)) -
                                               breaks.begin()) - 1;
                out[c] = rgb[static_cast<size_t>(std::max(k, 0))];
            }
        }
        cairo_surface_mark_dirty(classes);
        cairo_save(cr);
        cairo_rectangle(cr, s.d1.x, s.d1.y, s.d2.x - s.d1.x, s.d2.y - s.d1.y);
        cairo_clip(cr);
        cairo_translate(cr, s.d1.x, s.d1.y);
        cairo_scale(cr, (s.d2.x - s.d1.x) / s.sw, (s.d2.y - s.d1.y) / s.sh);
        cairo_translate(cr, -s.sx, -s.sy);
        cairo_set_source_surface(cr, classes, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(classes);
    });
    Time(f, 2, [&] {
        // Record units to pixels: x / 10, y flipped from the top edge; pixel centres at .5.
        auto at = [](double x, double y) { return std::make_pair(x / kUnit + 0.5, (kH * kUnit - y) / kUnit + 0.5); };
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, GetRValue(kFill) / 255.0, GetGValue(kFill) / 255.0, GetBValue(kFill) / 255.0);
        OGR_L_ResetReading(p.cells);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(p.cells)) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(OGR_F_GetGeometryRef(feature), 0);
            const int count = OGR_G_GetPointCount(ring);
            for (int k = 0; k < count; ++k) {
                const auto q = at(OGR_G_GetX(ring, k), OGR_G_GetY(ring, k));
                k == 0 ? cairo_move_to(cr, q.first, q.second) : cairo_line_to(cr, q.first, q.second);
            }
            cairo_fill(cr);
            OGR_F_Destroy(feature);
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1.0);
        OGR_L_ResetReading(p.arcs);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(p.arcs)) {
            OGRGeometryH line = OGR_F_GetGeometryRef(feature);
            const int count = OGR_G_GetPointCount(line);
            for (int k = 0; k < count; ++k) {
                const auto q = at(OGR_G_GetX(line, k), OGR_G_GetY(line, k));
                k == 0 ? cairo_move_to(cr, q.first, q.second) : cairo_line_to(cr, q.first, q.second);
            }
            cairo_stroke(cr);
            OGR_F_Destroy(feature);
        }
        cairo_restore(cr);
    });
    Time(f, 3, [&] {
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const Name& n : names) {
            cairo_move_to(cr, n.x, n.y - descent);
            cairo_show_text(cr, n.utf8.c_str());
        }
    });
    cairo_identity_matrix(cr);
    cairo_surface_flush(screen);
    return f;
}

// The share of pixels whose colour differs by more than 64 levels in a channel from the peer's colour
// there and at each of its eight neighbours: fills, lines, stretched pixels and text edges of the two
// rasterisers may fall a pixel apart.
double Differing(HDC hdc, cairo_surface_t* screen) {
    cairo_surface_flush(screen);
    const unsigned char* data = cairo_image_surface_get_data(screen);
    const int stride = cairo_image_surface_get_stride(screen);
    auto peerAt = [&](int x, int y) {
        uint32_t q;
        std::memcpy(&q, data + static_cast<size_t>(y) * stride + 4 * x, 4);
        return q;
    };
    long long apart = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const COLORREF c = ::GetPixel(hdc, x, y);
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    if (x + dx < 0 || y + dy < 0 || x + dx >= kW || y + dy >= kH) continue;
                    const uint32_t q = peerAt(x + dx, y + dy);
                    near = std::abs(static_cast<int>(GetRValue(c)) - static_cast<int>(q >> 16 & 0xFF)) <= 64 &&
                           std::abs(static_cast<int>(GetGValue(c)) - static_cast<int>(q >> 8 & 0xFF)) <= 64 &&
                           std::abs(static_cast<int>(GetBValue(c)) - static_cast<int>(q & 0xFF)) <= 64;
                }
            apart += !near;
        }
    return static_cast<double>(apart) / (static_cast<double>(kW) * kH);
}

}  // namespace

int main() {
    CWinApp app("bench");
    GDALAllRegister();
    const std::string file = win32::ResolveFaceFile("\xCB\xCE\xCC\xE5");  // the default annotation face
    FT_Library ft = nullptr;
    FT_Face ftFace = nullptr;
    if (file.empty() || FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, file.c_str(), 0, &ftFace) != 0) {
        std::fprintf(stderr, "no font file for the annotation face\n");
        return 1;
    }

    // The library's map.
    Ours ours;
    tagRasterParameter rp{};
    rp.m_nScale = 10;
    rp.m_dXResolution = rp.m_dYResolution = 25.4;
    rp.m_dPixelSize = 1.0;
    auto* image = new CGeoImage(kW, kH, 24, 0, kH, rp);
    PaintImage(*image->GetDIB());
    ours.images.Add(image);
    std::unique_ptr<CGeoDEM> dem = MakeDem();
    ours.dem = dem.get();
    ours.dems = CreateDemLayer(CRect(0, 0, 0, 0), "dem", "", 1, 0);
    ours.dems->Add(dem.release());
    const bench::CellGrid cells = MakeCells();
    ours.cells = BuildCellLayer(cells);
    const std::vector<Name> names = MakeNames();
    for (const Name& n : names)
        ours.names.emplace_back(new CGeoAnno(CString(n.gbk.c_str()), CPoint(n.x, -n.y), kNameSize, kNameSize, 0.0f,
                                             0.0f, 0, 0, 1, 0, 0, 0, 0));
    CDC dc;
    dc.Attach(win32::CreateImageDC(kW, kH));

    // Where the library stretches the DEM's classes: the peer paints its own onto the same rectangle.
    Stretch s;
    win32::StartRecording(dc.m_hDC);
    DrawOurs(ours, dc, 0, 0, true);
    win32::StopRecording(dc.m_hDC);
    for (const win32::GdiRecord& r : win32::GetRecording(dc.m_hDC)) {
        if (r.call != "StretchDIBits") continue;
        const double sh = r.points[3].y - r.points[2].y;
        if (sh <= 0 || r.points[3].x - r.points[2].x <= 0) continue;
        if (r.points[1].x - r.points[0].x == kW && r.points[1].y - r.points[0].y >= kH) continue;  // the image
        s.d1 = r.points[0];
        s.d2 = r.points[1];
        s.sx = r.points[2].x;
        s.sw = r.points[3].x - s.sx;
        s.sh = sh;
        s.sy = kDemH - r.points[3].y;  // the call counts rows from the bottom
        s.found = true;
    }
    win32::ClearRecording(dc.m_hDC);
    if (!s.found) {
        std::printf("wrong: the DEM layer painted no classes\n");
        return 1;
    }

    // The peer's.
    Peer peer = MakePeer(cells, *ours.dem, *image->GetDIB());
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(screen);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_BITMAP);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, kNameSize);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    const int descent = kNameSize - static_cast<int>(std::lround(kNameSize * static_cast<double>(ftFace->ascender) /
                                                                 (ftFace->ascender - ftFace->descender)));
    // Rows 0-3 the layers of the first frame, 4 the first frame, 5 the pan that follows it.
    const int kRounds = 9, kPanX = 160, kPanY = 90;
    std::vector<double> cpuRatio[6], wallRatio[6];
    bench::Paired cpuBest[6], wallBest[6];
    for (int k = 0; k < 6; ++k) cpuBest[k] = wallBest[k] = bench::Paired{1e300, 1e300, 0};
    DrawPeer(peer, cr, screen, s, names, descent, 0, 0);  // both sides have drawn once: the glyphs are known to both
    double differing[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round) {
        Frame a, b, pa, pb;
        if (round % 2) {
            b = DrawPeer(peer, cr, screen, s, names, descent, 0, 0);
            a = DrawOurs(ours, dc, 0, 0, true);
        } else {
            a = DrawOurs(ours, dc, 0, 0, true);
            b = DrawPeer(peer, cr, screen, s, names, descent, 0, 0);
        }
        if (round == kRounds - 1) differing[0] = Differing(dc.m_hDC, screen);
        if (round % 2) {
            pb = DrawPeer(peer, cr, screen, s, names, descent, kPanX, kPanY);
            pa = DrawOurs(ours, dc, kPanX, kPanY, false);
        } else {
            pa = DrawOurs(ours, dc, kPanX, kPanY, false);
            pb = DrawPeer(peer, cr, screen, s, names, descent, kPanX, kPanY);
        }
        if (round == kRounds - 1) differing[1] = Differing(dc.m_hDC, screen);
        for (int k = 0; k < 4; ++k) {
            bench::AddRound(cpuBest[k], cpuRatio[k], a.cpu[k], b.cpu[k]);
            bench::AddRound(wallBest[k], wallRatio[k], a.wall[k], b.wall[k]);
        }
        bench::AddRound(cpuBest[4], cpuRatio[4], a.Cpu(), b.Cpu());
        bench::AddRound(wallBest[4], wallRatio[4], a.Wall(), b.Wall());
        bench::AddRound(cpuBest[5], cpuRatio[5], pa.Cpu(), pb.Cpu());
        bench::AddRound(wallBest[5], wallRatio[5], pa.Wall(), pb.Wall());
    }
    bench::Header();
    for (int k = 0; k < 6; ++k) {
        cpuBest[k].ratio = bench::Median(cpuRatio[k]);
        wallBest[k].ratio = bench::Median(wallRatio[k]);
        const std::string what = k == 4   ? "real map, first frame 1920 x 1080 (GDAL/OGR + Cairo)"
                                 : k == 5 ? "real map, a pan of 160 x 90 pixels after it"
                                          : std::string("  ") + kLayers[k];
        bench::Row(what + ", processor", cpuBest[k]);
        bench::Row(what + ", wall", wallBest[k]);
    }
    if (std::getenv("BENCH_PICTURES")) {
        win32::WriteDCToPNG(dc.m_hDC, "realmap-library.png");
        cairo_surface_write_to_png(screen, "realmap-peer.png");
    }
    const bool ok = differing[0] <= 0.01 && differing[1] <= 0.01;
    std::printf("%s%.2f %% / %.2f %% of the pixels of the first frame / the pan differ from the peer's and its "
                "neighbours' by more than 64 levels\n",
                ok ? "" : "wrong: ", differing[0] * 100, differing[1] * 100);
    cairo_destroy(cr);
    cairo_surface_destroy(screen);
    GDALClose(peer.image);
    cairo_font_face_destroy(face);
    GDALClose(peer.grid);
    GDALClose(peer.vectors);
    FT_Done_Face(ftFace);
    FT_Done_FreeType(ft);
    ::DeleteDC(dc.Detach());
    delete ours.cells;
    delete ours.dems;
    return ok ? 0 : 1;
}
