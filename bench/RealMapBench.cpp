// A map a user would open, drawn at 1920 x 1080 against GDAL/OGR and Cairo drawing the same layers in the
// same order, and a big DEM opened from its file and drawn. Every round runs each side in a fresh process
// (this program started again as a child), the sides taking turns in going first, so a first frame is a
// first frame: nothing is warm, not the glyphs of either text engine, not a class bitmap, not GDAL's block
// cache. The children report processor time (the whole process's) and wall time; rows give the median
// of the rounds' ratios (library / peer).
//
// The map. The bench builds its own data (fixed seeds), in the shapes of such a map:
//   - an RGB image covering the view (an image layer of 1920 x 1080 24-bit pixels, one a screen pixel);
//   - a DEM of 1200 x 700 nodes of hills over the middle of the view, drawn in nine classes;
//   - a polygon layer of 80 x 45 cells covering the view, whose 7,325 arcs of six points are shared by the
//     cells on either side, filled transparently in the default polygon style (set to yellow) over the
//     layers below, arcs in black;
//   - 1,000 distinct Chinese names of 2 to 4 characters as 14-pixel annotations.
// It is drawn whole and zoomed in ten times around a name (what the map's units allow), each a first
// frame and then a pan of 160 x 90 pixels. The peer holds the same data where GDAL/OGR would hold it
// when it opens such files (the image and the grid in GDAL in-memory datasets, the cells and arcs in OGR
// in-memory layers) and draws as a viewer does: the image's visible window read through GDAL at the
// size it is shown into a Cairo surface and painted; the grid's visible window read at the size it is
// shown (never more cells than the view has pixels), classified and kept, so that a pan within what it
// classed repaints it; each polygon filled with Cairo's multiply operator (which, for a colour whose
// channels are 0 or 255, is the AND of a transparent fill) and each arc stroked; the names shown with
// cairo_show_text from the same font file, unhinted.
//
// The big DEM: 4000 x 4000 nodes of hills in a 32-bit BIL file, opened and drawn into the 1080 pixels of
// the view's height, then panned. The library loads the file (LoadRasterFile) and draws its DEM layer;
// the peer opens the file with GDAL and reads it with RasterIO at the size it is shown, finds the range
// of what it read, classes those cells into the same nine colours and paints them with Cairo.
//
// Fails when more than 1 % of the library's pixels differ by more than 64 levels in a channel from the
// peer's pixel there and from each of its eight neighbours (edges of fills, lines and stretched pixels
// may fall a pixel apart, and text is antialiased by two rasterisers); never fails on time.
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
#include FT_TRUETYPE_TABLES_H
#include <gdal.h>
#include <ogr_api.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    double range[2] = {0, 0};    // the grid's stored range, as a file's statistics give it
    // The features as read at open, kept for every frame.
    std::vector<OGRFeatureH> cellFeatures, arcFeatures;
    void Close() {
        for (auto* list : {&cellFeatures, &arcFeatures})
            for (OGRFeatureH f : *list) OGR_F_Destroy(f);
        GDALClose(image);
        GDALClose(grid);
        GDALClose(vectors);
    }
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
    GDALComputeRasterMinMax(GDALGetRasterBand(p.grid, 1), FALSE, p.range);
    for (auto layer : {std::make_pair(p.cells, &p.cellFeatures), std::make_pair(p.arcs, &p.arcFeatures)}) {
        OGR_L_ResetReading(layer.first);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer.first)) layer.second->push_back(f);
    }
    return p;
}

// ---- drawing the map -----------------------------------------------------------------------------------

// What a frame shows: the view's top-left corner in pixels of the whole map, and the zoom (1 or 10).
struct View {
    int x = 0, y = 0, zoom = 1;
};

// Processor and wall time of each layer of one frame.
struct Frame {
    double cpu[4] = {0, 0, 0, 0}, wall[4] = {0, 0, 0, 0};
    double Cpu() const { return cpu[0] + cpu[1] + cpu[2] + cpu[3]; }
    double Wall() const { return wall[0] + wall[1] + wall[2] + wall[3]; }
};
const char* const kLayers[4] = {"image", "DEM in nine classes", "polygons of shared arcs", "1,000 names"};

double Cpu() { return bench::CpuNow(); }

template <class F>
void Time(Frame& frame, int layer, F f) {
    const double c = Cpu(), w = bench::Now();
    f();
    frame.cpu[layer] += Cpu() - c;
    frame.wall[layer] += bench::Now() - w;
}

struct Ours {
    CGeoImageLayer images;
    CGeoDEMLayer* dems = nullptr;
    CGeoDEM* dem = nullptr;
    CGeoVectorLayer* cells = nullptr;
    std::vector<std::unique_ptr<CGeoAnno>> names;
};

Frame DrawOurs(Ours& o, CDC& dc, const View& v) {
    Frame f;
    RECT view{0, 0, kW, kH};
    ::PatBlt(dc.m_hDC, 0, 0, kW, kH, WHITENESS);
    const UINT scale = static_cast<UINT>(10 / v.zoom);
    const CPoint origin(-v.x, -(kH - v.y));
    Time(f, 0, [&] { o.images.Draw(&dc, &view, scale, origin); });
    Time(f, 1, [&] { o.dems->Draw(&dc, &view, scale, origin, CPoint(0, 0)); });
    tagDisplayState ds{};
    ds.m_nDisplayAttr = DISPLAYATTR_LAYER;
    ds.m_nShowMode = VISIBLE_ALL;
    Time(f, 2, [&] {
        o.cells->Draw(&dc, &view, scale * kUnit, scale * kUnit, CPoint(origin.x * kUnit, origin.y * kUnit), ds, 0, nullptr);
    });
    GEOVIEW text = GetDefaultGEOVIEW();
    text.m_dwTextFlags = GEOVIEW_TEXT_TRANSPARENT;
    text.m_crAnnoColor = RGB(0, 0, 0);
    text.m_nBufferWidth = 0;
    Time(f, 3, [&] {
        for (auto& a : o.names)
            a->OnDrawWithoutSymbolization(&dc, scale, scale, CPoint(-v.x, v.y), CPoint(0, 0), text, nullptr, 0, 0, 1);
    });
    return f;
}

// The grid's window that the peer classified last, kept for the frames that show no more of it.
struct KeptClasses {
    cairo_surface_t* surface = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, zoom = 0;  // nodes [x0, x1) x [y0, y1), north row first
    ~KeptClasses() {
        if (surface) cairo_surface_destroy(surface);
    }
};

// The names' baseline lies above their anchor, the bottom of the character cell, by the font's descent
// at the drawn size, in pixels.
Frame DrawPeer(Peer& p, cairo_t* cr, cairo_surface_t* screen, KeptClasses& kept, const std::vector<Name>& names,
               double descent, const View& v) {
    Frame f;
    const int z = v.zoom;
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The part of the map the view shows, in whole-map pixels.
    const int vx0 = v.x, vy0 = v.y, vx1 = v.x + (kW + z - 1) / z, vy1 = v.y + (kH + z - 1) / z;
    Time(f, 0, [&] {
        // The visible window, blue, green and red into the bytes of Cairo's 0x00RRGGBB pixels.
        const int x0 = std::max(vx0, 0), y0 = std::max(vy0, 0), x1 = std::min(vx1, kW), y1 = std::min(vy1, kH);
        if (x1 <= x0 || y1 <= y0) return;
        const int w = x1 - x0, h = y1 - y0;
        cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        const int stride = cairo_image_surface_get_stride(window);
        int bands[3] = {3, 2, 1};
        if (GDALDatasetRasterIO(p.image, GF_Read, x0, y0, w, h, cairo_image_surface_get_data(window), w, h, GDT_Byte, 3,
                                bands, 4, stride, 1) != CE_None)
            Fail("the image could not be read through GDAL");
        cairo_surface_mark_dirty(window);
        cairo_save(cr);
        cairo_scale(cr, z, z);
        cairo_set_source_surface(cr, window, x0 - vx0, y0 - vy0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(window);
    });
    Time(f, 1, [&] {
        // The nodes shown (one node a whole-map pixel); read, classed and kept unless kept already.
        const int x0 = std::max(vx0 - kDemX, 0), y0 = std::max(vy0 - kDemY, 0);
        const int x1 = std::min(vx1 - kDemX, kDemW), y1 = std::min(vy1 - kDemY, kDemH);
        if (x1 <= x0 || y1 <= y0) return;
        if (!kept.surface || kept.zoom != z || x0 < kept.x0 || y0 < kept.y0 || x1 > kept.x1 || y1 > kept.y1) {
            const int w = x1 - x0, h = y1 - y0;
            std::vector<int32_t> grid(static_cast<size_t>(w) * h);
            if (GDALRasterIO(GDALGetRasterBand(p.grid, 1), GF_Read, x0, y0, w, h, grid.data(), w, h, GDT_Int32, 0, 0) !=
                CE_None)
                Fail("the grid could not be read through GDAL");
            // The nine classes of the grid's range, as the file's statistics give it.
            const double lo = p.range[0] * 0.1, hi = p.range[1] * 0.1;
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
            if (kept.surface) cairo_surface_destroy(kept.surface);
            kept.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            unsigned char* data = cairo_image_surface_get_data(kept.surface);
            const int stride = cairo_image_surface_get_stride(kept.surface);
            for (int r = 0; r < h; ++r) {
                uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(r) * stride);
                for (int c = 0; c < w; ++c) {
                    const float e = static_cast<float>(grid[static_cast<size_t>(r) * w + c] * 0.1);
                    const int k = static_cast<int>(std::upper_bound(breaks.begin(), breaks.end(), static_cast<double>(e)) -
                                                   breaks.begin()) - 1;
                    out[c] = rgb[static_cast<size_t>(std::max(k, 0))];
                }
            }
            cairo_surface_mark_dirty(kept.surface);
            kept.x0 = x0, kept.y0 = y0, kept.x1 = x1, kept.y1 = y1, kept.zoom = z;
        }
        cairo_save(cr);
        cairo_scale(cr, z, z);
        cairo_set_source_surface(cr, kept.surface, kDemX + kept.x0 - vx0, kDemY + kept.y0 - vy0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, kDemX + x0 - vx0, kDemY + y0 - vy0, x1 - x0, y1 - y0);
        cairo_fill(cr);
        cairo_restore(cr);
    });
    Time(f, 2, [&] {
        // Record units to device pixels: x / 10, y flipped from the top edge, zoomed; pixel centres at .5.
        auto at = [&](double x, double y) {
            return std::make_pair((x / kUnit - vx0) * z + 0.5, ((kH * kUnit - y) / kUnit - vy0) * z + 0.5);
        };
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, GetRValue(kFill) / 255.0, GetGValue(kFill) / 255.0, GetBValue(kFill) / 255.0);
        for (OGRFeatureH feature : p.cellFeatures) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(OGR_F_GetGeometryRef(feature), 0);
            const int count = OGR_G_GetPointCount(ring);
            for (int k = 0; k < count; ++k) {
                const auto q = at(OGR_G_GetX(ring, k), OGR_G_GetY(ring, k));
                k == 0 ? cairo_move_to(cr, q.first, q.second) : cairo_line_to(cr, q.first, q.second);
            }
            cairo_fill(cr);
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1.0);
        for (OGRFeatureH feature : p.arcFeatures) {
            OGRGeometryH line = OGR_F_GetGeometryRef(feature);
            const int count = OGR_G_GetPointCount(line);
            for (int k = 0; k < count; ++k) {
                const auto q = at(OGR_G_GetX(line, k), OGR_G_GetY(line, k));
                k == 0 ? cairo_move_to(cr, q.first, q.second) : cairo_line_to(cr, q.first, q.second);
            }
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    });
    Time(f, 3, [&] {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_font_size(cr, kNameSize * z);
        for (const Name& n : names) {
            cairo_move_to(cr, (n.x - vx0) * z, (n.y - vy0) * z - descent);
            cairo_show_text(cr, n.utf8.c_str());
        }
    });
    cairo_identity_matrix(cr);
    cairo_surface_flush(screen);
    return f;
}

// ---- pictures ------------------------------------------------------------------------------------------

// A frame as 0x00RRGGBB pixels, rows from the top.
using Picture = std::vector<uint32_t>;

Picture PictureOf(HDC hdc) {
    Picture out(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const COLORREF c = ::GetPixel(hdc, x, y);
            out[static_cast<size_t>(y) * kW + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
        }
    return out;
}

Picture PictureOf(cairo_surface_t* screen) {
    cairo_surface_flush(screen);
    const unsigned char* data = cairo_image_surface_get_data(screen);
    const int stride = cairo_image_surface_get_stride(screen);
    Picture out(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t q;
            std::memcpy(&q, data + static_cast<size_t>(y) * stride + 4 * x, 4);
            out[static_cast<size_t>(y) * kW + x] = q & 0xFFFFFF;
        }
    return out;
}

void SavePicture(const Picture& p, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(p.data(), 4, p.size(), f) != p.size() || std::fclose(f) != 0) Fail("a picture could not be written");
}

Picture LoadPicture(const std::string& path) {
    Picture p(static_cast<size_t>(kW) * kH);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(p.data(), 4, p.size(), f) != p.size()) Fail("a child's picture is missing");
    std::fclose(f);
    return p;
}

// The share of pixels whose colour differs by more than 64 levels in a channel from the peer's colour
// there and at each of its eight neighbours: fills, lines, stretched pixels and text edges of the two
// rasterisers may fall a pixel apart.
double Differing(const Picture& ours, const Picture& peer) {
    long long apart = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t c = ours[static_cast<size_t>(y) * kW + x];
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    if (x + dx < 0 || y + dy < 0 || x + dx >= kW || y + dy >= kH) continue;
                    const uint32_t q = peer[static_cast<size_t>(y + dy) * kW + x + dx];
                    near = true;
                    for (int sh = 0; sh <= 16 && near; sh += 8)
                        near = std::abs(static_cast<int>(c >> sh & 0xFF) - static_cast<int>(q >> sh & 0xFF)) <= 64;
                }
            apart += !near;
        }
    return static_cast<double>(apart) / (static_cast<double>(kW) * kH);
}

// ---- the children --------------------------------------------------------------------------------------

// What a child reports: open, first frame and pan, each processor and wall seconds; the first frame's
// layers (the map only).
struct Report {
    bench::Times open, first, pan;
    Frame layers;
};

void PrintReport(const Report& r) {
    std::printf("report %.9f %.9f %.9f %.9f %.9f %.9f", r.open.cpu, r.open.wall, r.first.cpu, r.first.wall, r.pan.cpu,
                r.pan.wall);
    for (int k = 0; k < 4; ++k) std::printf(" %.9f %.9f", r.layers.cpu[k], r.layers.wall[k]);
    std::printf("\n");
}

bool ParseReport(const std::string& line, Report& r) {
    return std::sscanf(line.c_str(), "report %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &r.open.cpu,
                       &r.open.wall, &r.first.cpu, &r.first.wall, &r.pan.cpu, &r.pan.wall, &r.layers.cpu[0],
                       &r.layers.wall[0], &r.layers.cpu[1], &r.layers.wall[1], &r.layers.cpu[2], &r.layers.wall[2],
                       &r.layers.cpu[3], &r.layers.wall[3]) == 14;
}

const int kPanX = 160, kPanY = 90;

// The zoomed view: ten times, its centre on the middle of the first name that lies over the DEM.
View ZoomedView(const std::vector<Name>& names) {
    View v;
    v.zoom = 10;
    for (const Name& n : names)
        if (n.x > kDemX + 100 && n.x < kDemX + kDemW - 200 && n.y > kDemY + 100 && n.y < kDemY + kDemH - 100) {
            v.x = n.x + kNameSize - kW / 20;
            v.y = n.y - kNameSize / 2 - kH / 20;
            break;
        }
    return v;
}

View Panned(View v) {
    v.x += kPanX / v.zoom;
    v.y += kPanY / v.zoom;
    return v;
}

// The map drawn by one side in this process: whole or zoomed, a first frame and a pan.
int MapChild(bool library, bool zoomed, const std::string& pictures) {
    CWinApp app("bench");
    GDALAllRegister();
    const std::vector<Name> names = MakeNames();
    const View view = zoomed ? ZoomedView(names) : View{};
    const bench::CellGrid cells = MakeCells();
    tagRasterParameter rp{};
    rp.m_nScale = 10;
    rp.m_dXResolution = rp.m_dYResolution = 25.4;
    rp.m_dPixelSize = 1.0;
    auto* image = new CGeoImage(kW, kH, 24, 0, kH, rp);
    PaintImage(*image->GetDIB());
    std::unique_ptr<CGeoDEM> dem = MakeDem();
    Report report;
    Picture first, pan;
    if (library) {
        // Everything the map holds once it has been opened; the glyphs are not known yet.
        Ours ours;
        ours.images.Add(image);
        ours.dem = dem.get();
        ours.dems = CreateDemLayer(CRect(0, 0, 0, 0), "dem", "", 1, 0);
        ours.dems->Add(dem.release());
        ours.cells = BuildCellLayer(cells);
        for (const Name& n : names)
            ours.names.emplace_back(new CGeoAnno(CString(n.gbk.c_str()), CPoint(n.x, -n.y), kNameSize, kNameSize, 0.0f,
                                                 0.0f, 0, 0, 1, 0, 0, 0, 0));
        CDC dc;
        dc.Attach(win32::CreateImageDC(kW, kH));
        report.layers = DrawOurs(ours, dc, view);
        report.first = bench::Times{report.layers.Wall(), report.layers.Cpu()};
        if (!pictures.empty()) first = PictureOf(dc.m_hDC);
        const Frame p = DrawOurs(ours, dc, Panned(view));
        report.pan = bench::Times{p.Wall(), p.Cpu()};
        if (!pictures.empty()) pan = PictureOf(dc.m_hDC);
        ::DeleteDC(dc.Detach());
        delete ours.cells;
        delete ours.dems;
    } else {
        const std::string file = win32::ResolveFaceFile("\xCB\xCE\xCC\xE5");  // the default annotation face
        FT_Library ft = nullptr;
        FT_Face ftFace = nullptr;
        if (file.empty() || FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, file.c_str(), 0, &ftFace) != 0)
            Fail("no font file for the annotation face");
        Peer peer = MakePeer(cells, *dem, *image->GetDIB());
        delete image;
        dem.reset();
        cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
        cairo_t* cr = cairo_create(screen);
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_BITMAP);
        cairo_set_font_face(cr, face);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        // The em split by the face's typographic ascender and descender (the OS/2 table's, else the
        // face's own), rounded at the drawn size.
        double ascender = ftFace->ascender, descender = ftFace->descender;
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0)
            ascender = os2->sTypoAscender, descender = os2->sTypoDescender;
        const int size = kNameSize * view.zoom;
        const double descent = size - static_cast<int>(std::lround(size * ascender / (ascender - descender)));
        {
            KeptClasses kept;
            report.layers = DrawPeer(peer, cr, screen, kept, names, descent, view);
            report.first = bench::Times{report.layers.Wall(), report.layers.Cpu()};
            if (!pictures.empty()) first = PictureOf(screen);
            const Frame p = DrawPeer(peer, cr, screen, kept, names, descent, Panned(view));
            report.pan = bench::Times{p.Wall(), p.Cpu()};
            if (!pictures.empty()) pan = PictureOf(screen);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(screen);
        cairo_font_face_destroy(face);
        peer.Close();
        FT_Done_Face(ftFace);
        FT_Done_FreeType(ft);
    }
    if (!pictures.empty()) {
        SavePicture(first, pictures + "-first.raw");
        SavePicture(pan, pictures + "-pan.raw");
    }
    PrintReport(report);
    return 0;
}

// ---- the big DEM ---------------------------------------------------------------------------------------

const int kBigDem = 4000;
// Drawn into the view's height: a node of 1 m, 4000 m into 1080 pixels, the grid 420 pixels from the
// left; the pan moves it 160 x 90 pixels.
const UINT kBigScale = 37040;
const int kBigLeft = 420;

// The nine default classes' colours (0x00BBGGRR), as the library gives a DEM without stored classes.
const DWORD kNineColours[9] = {0x217500, 0x4AAE02, 0x2EC449, 0x07DFBC, 0x09BAD5, 0x185AAD, 0x6C69AE, 0xBDBABC, 0xFFFFFF};

void WriteBigDem(const std::string& path) {
    tagRasterParameter p = GetBuiltinRasterParameter();
    p.m_dPixelSize = 1.0;
    CGeoDEM dem(kBigDem, kBigDem, 32, 0, kBigDem, p, 0.1);
    dem.SetUnit(6);
    dem.SetInvalidElevation(-99999);
    std::mt19937 rng(40);
    std::uniform_real_distribution<double> u(0, 1);
    double hills[40][4];
    for (auto& h : hills)
        h[0] = u(rng) * kBigDem, h[1] = u(rng) * kBigDem, h[2] = (0.03 + 0.08 * u(rng)) * kBigDem, h[3] = 100 + 900 * u(rng);
    // Each hill adds to the nodes within four of its widths only.
    std::vector<double> z(static_cast<size_t>(kBigDem) * kBigDem, 0.0);
    for (const auto& h : hills) {
        const int r0 = std::max(0, static_cast<int>(h[1] - 4 * h[2])), r1 = std::min(kBigDem, static_cast<int>(h[1] + 4 * h[2]));
        const int c0 = std::max(0, static_cast<int>(h[0] - 4 * h[2])), c1 = std::min(kBigDem, static_cast<int>(h[0] + 4 * h[2]));
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) {
                const double d2 = (c - h[0]) * (c - h[0]) + (r - h[1]) * (r - h[1]);
                z[static_cast<size_t>(r) * kBigDem + c] += h[3] * std::exp(-d2 / (2 * h[2] * h[2]));
            }
    }
    LONG* v = dem.GetNodes();
    for (size_t i = 0; i < z.size(); ++i) v[i] = static_cast<LONG>(std::lround(z[i] * 10));
    dem.RecalcMinMax();
    if (!dem.SaveAsBil(CString(path.c_str()), 32)) Fail("the big DEM could not be saved");
}

// The big DEM opened and drawn by one side in this process: a first frame and a pan.
int BigDemChild(bool library, const std::string& path, const std::string& pictures) {
    CWinApp app("bench");
    GDALAllRegister();
    Report report;
    Picture first, pan;
    const double side = kBigDem * 1000.0 * 10 / kBigScale;  // pixels
    if (library) {
        CDC dc;
        dc.Attach(win32::CreateImageDC(kW, kH));
        ::PatBlt(dc.m_hDC, 0, 0, kW, kH, WHITENESS);
        CGeoDEMLayer* layer = CreateDemLayer(CRect(0, 0, 0, 0), "dem", "", 1, 0);
        layer->SetUnit(6);
        CGeoDEM* dem = nullptr;
        report.open = bench::Measure([&] {
            auto owned = std::make_unique<CGeoDEM>(nullptr, CString(""));
            if (!owned->LoadRasterFile(CString(path.c_str()))) Fail("the library could not open the big DEM");
            dem = owned.get();
            layer->Add(owned.release());
            dem->LevelShow(1);
        });
        RECT view{0, 0, kW, kH};
        const CPoint origin(static_cast<LONG>(kBigLeft * kBigScale / 10.0), -kBigDem * 1000);
        report.first = bench::Measure([&] { layer->Draw(&dc, &view, kBigScale, origin, CPoint(0, 0)); });
        if (!pictures.empty()) first = PictureOf(dc.m_hDC);
        ::PatBlt(dc.m_hDC, 0, 0, kW, kH, WHITENESS);
        const CPoint panned(origin.x - static_cast<LONG>(kPanX * kBigScale / 10.0),
                            origin.y + static_cast<LONG>(kPanY * kBigScale / 10.0));
        report.pan = bench::Measure([&] { layer->Draw(&dc, &view, kBigScale, panned, CPoint(0, 0)); });
        if (!pictures.empty()) pan = PictureOf(dc.m_hDC);
        ::DeleteDC(dc.Detach());
        delete layer;
    } else {
        cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
        cairo_t* cr = cairo_create(screen);
        GDALDatasetH ds = nullptr;
        report.open = bench::Measure([&] {
            ds = GDALOpen(path.c_str(), GA_ReadOnly);
            if (!ds) Fail("GDAL could not open the big DEM");
        });
        // Reads the nodes that the view shows at the size they are shown, finds their range, classes them
        // into the nine colours and paints them with the grid's corner at (left, top).
        auto frame = [&](double left, double top) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            // The grid's columns and rows in view, and their device size.
            const double c0 = std::max(0.0, -left) * kBigDem / side, c1 = std::min(side, kW - left) * kBigDem / side;
            const double r0 = std::max(0.0, -top) * kBigDem / side, r1 = std::min(side, kH - top) * kBigDem / side;
            const int x0 = static_cast<int>(c0), x1 = std::min(kBigDem, static_cast<int>(std::ceil(c1)));
            const int y0 = static_cast<int>(r0), y1 = std::min(kBigDem, static_cast<int>(std::ceil(r1)));
            const int bw = std::max(1, static_cast<int>(std::lround((x1 - x0) * side / kBigDem)));
            const int bh = std::max(1, static_cast<int>(std::lround((y1 - y0) * side / kBigDem)));
            std::vector<int32_t> cells(static_cast<size_t>(bw) * bh);
            if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, x0, y0, x1 - x0, y1 - y0, cells.data(), bw, bh, GDT_Int32,
                             0, 0) != CE_None)
                Fail("GDAL could not read the big DEM");
            int32_t lo = INT32_MAX, hi = INT32_MIN;
            for (int32_t c : cells)
                if (c != -99999) lo = std::min(lo, c), hi = std::max(hi, c);
            double breaks[10];
            for (int i = 0; i <= 9; ++i) breaks[i] = lo * 0.1 + i * (hi * 0.1 - lo * 0.1) / 9;
            uint32_t rgb[10];
            for (int i = 0; i < 9; ++i) {
                const DWORD c = kNineColours[i];
                rgb[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            }
            rgb[9] = 0xFFFFFF;
            cairo_surface_t* classes = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bw, bh);
            unsigned char* data = cairo_image_surface_get_data(classes);
            const int stride = cairo_image_surface_get_stride(classes);
            for (int r = 0; r < bh; ++r) {
                uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(r) * stride);
                const int32_t* in = cells.data() + static_cast<size_t>(r) * bw;
                for (int c = 0; c < bw; ++c) {
                    if (in[c] == -99999) {
                        out[c] = 0xFFFFFF;
                        continue;
                    }
                    const double e = static_cast<float>(in[c] * 0.1);
                    const int k = static_cast<int>(std::upper_bound(breaks, breaks + 10, e) - breaks) - 1;
                    out[c] = rgb[std::max(k, 0)];
                }
            }
            cairo_surface_mark_dirty(classes);
            cairo_set_source_surface(cr, classes, left + x0 * side / kBigDem, top + y0 * side / kBigDem);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_surface_destroy(classes);
            cairo_surface_flush(screen);
        };
        report.first = bench::Measure([&] { frame(kBigLeft, 0); });
        if (!pictures.empty()) first = PictureOf(screen);
        report.pan = bench::Measure([&] { frame(kBigLeft - kPanX, -kPanY); });
        if (!pictures.empty()) pan = PictureOf(screen);
        GDALClose(ds);
        cairo_destroy(cr);
        cairo_surface_destroy(screen);
    }
    if (!pictures.empty()) {
        SavePicture(first, pictures + "-first.raw");
        SavePicture(pan, pictures + "-pan.raw");
    }
    PrintReport(report);
    return 0;
}

// ---- the rounds ----------------------------------------------------------------------------------------

std::string Self() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) Fail("cannot find this program");
    return std::string(buf, static_cast<size_t>(n));
}

Report RunChild(const std::string& args) {
    const std::string command = "'" + Self() + "' " + args;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) Fail("a child could not be started");
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    const int status = ::pclose(out);
    Report r;
    const size_t at = text.rfind("report ");
    if (status != 0 || at == std::string::npos || !ParseReport(text.substr(at), r)) {
        std::printf("%s", text.c_str());
        Fail(("the child " + args + " failed").c_str());
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "child") {
        const std::string scene = argv[2];
        const bool library = std::string(argv[3]) == "library";
        const std::string pictures = argc >= 5 ? argv[4] : "";
        if (scene == "map" || scene == "zoom") return MapChild(library, scene == "zoom", pictures == "-" ? "" : pictures);
        if (scene == "dem" && argc >= 6) return BigDemChild(library, argv[5], pictures == "-" ? "" : pictures);
        return 2;
    }
    CWinApp app("bench");
    char folder[] = "/tmp/realmap-XXXXXX";
    if (!::mkdtemp(folder)) Fail("no temporary folder");
    const std::string dir = folder, bil = dir + "/big.bil";
    WriteBigDem(bil);

    const char* const scenes[3] = {"map", "zoom", "dem"};
    const char* const titles[3] = {"real map, whole view 1920 x 1080", "real map, zoomed in 10x",
                                   "DEM 4000 x 4000 from a BIL into 1080 px"};
    const int kRounds = 7;
    // Per scene: open + first frame, first frame, pan; and the map's layers of the first frame.
    bench::Paired rows[3][3], layers[2][4];
    double differing[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < 3; ++k) {
            const bool check = round == kRounds - 1;
            auto args = [&](const char* side) {
                const std::string pictures = check ? dir + "/" + scenes[k] + "-" + side : "-";
                return std::string("child ") + scenes[k] + " " + side + " '" + pictures + "'" +
                       (k == 2 ? " '" + bil + "'" : "");
            };
            Report ours, peer;
            if (round % 2) {
                peer = RunChild(args("peer"));
                ours = RunChild(args("library"));
            } else {
                ours = RunChild(args("library"));
                peer = RunChild(args("peer"));
            }
            auto sum = [](const bench::Times& a, const bench::Times& b) { return bench::Times{a.wall + b.wall, a.cpu + b.cpu}; };
            bench::AddRound(rows[k][0], sum(ours.open, ours.first), sum(peer.open, peer.first));
            bench::AddRound(rows[k][1], ours.first, peer.first);
            bench::AddRound(rows[k][2], ours.pan, peer.pan);
            if (k < 2)
                for (int l = 0; l < 4; ++l)
                    bench::AddRound(layers[k][l], bench::Times{ours.layers.wall[l], ours.layers.cpu[l]},
                                    bench::Times{peer.layers.wall[l], peer.layers.cpu[l]});
            if (check)
                for (int f = 0; f < 2; ++f) {
                    const char* which = f ? "-pan.raw" : "-first.raw";
                    differing[k][f] = Differing(LoadPicture(dir + "/" + scenes[k] + "-library" + which),
                                                LoadPicture(dir + "/" + scenes[k] + "-peer" + which));
                }
        }
    bench::Header();
    for (int k = 0; k < 3; ++k) {
        const std::string what = titles[k];
        for (int r = 0; r < 3; ++r) bench::Finish(rows[k][r]);
        if (k == 2) bench::Row(what + ", open and first frame (GDAL RasterIO at view size + Cairo)", rows[k][0]);
        bench::Row(what + (k == 2 ? ", first frame" : ", first frame (GDAL/OGR + Cairo)"), rows[k][1]);
        if (k < 2)
            for (int l = 0; l < 4; ++l) {
                bench::Finish(layers[k][l]);
                bench::Row(std::string("  ") + kLayers[l], layers[k][l]);
            }
        bench::Row(what + ", a pan of 160 x 90 pixels after it", rows[k][2]);
    }
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
        const bool good = differing[k][0] <= 0.01 && differing[k][1] <= 0.01;
        ok = ok && good;
        std::printf("%s%s: %.2f %% / %.2f %% of the pixels of the first frame / the pan differ from the peer's and its "
                    "neighbours' by more than 64 levels\n",
                    good ? "" : "wrong: ", titles[k], differing[k][0] * 100, differing[k][1] * 100);
    }
    if (!std::getenv("BENCH_PICTURES")) std::filesystem::remove_all(dir);
    else std::printf("pictures (raw 0x00RRGGBB, 1920 x 1080) kept in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
