// A map a user would open, drawn at 1920 x 1080 against GDAL/OGR and Cairo drawing the same layers in the
// same order, and a big DEM opened from its file and drawn. Every round runs each side in a fresh process
// (this program started again as a child), the sides taking turns in going first, so a first frame is a
// first frame: nothing is warm, not the glyphs or the fonts of either text engine, not a class bitmap,
// not GDAL's block cache. The children report processor time (the whole process's) and wall time, and
// the parent measures each child whole from outside (start, open, both frames, exit); rows give the
// median of the rounds' ratios (library / peer).
//
// The map. This program writes its files once per run (fixed seeds), as a user's project holds them, a
// map of 19.2 x 10.8 km drawn whole at 1:100,000 (a pixel 10 m):
//   - an RGB image of 1920 x 1080 pixels of 10 m, a GeoTIFF;
//   - a DEM of 1200 x 700 nodes of hills, 10 m apart, over the middle of the map, a 32-bit BIL, drawn in
//     nine classes;
//   - 3,600 cells of 80 x 45 covering the map, whose 7,325 arcs of six points are shared by the cells on
//     either side, filled transparently in the default polygon style (set to yellow) over the layers
//     below, arcs in black;
//   - 1,000 distinct Chinese names of 2 to 4 characters as annotations 140 m (14 pixels) high.
// The library's side is a map file saved as a host saves its document (CDocument), naming a layer file
// for each of the four layers; the image layer's file names the GeoTIFF and the DEM layer's the BIL.
// The peer's side is the same GeoTIFF and BIL, and the cells, arcs and names in FlatGeobuf files written
// with OGR (coordinates in metres; a name a point with its text).
//
// Each side opens the files in its child (timed on its own, and with the first frame): the library opens
// the map document, which loads the layer files, the image and the grid; the peer opens both rasters
// with GDAL, finds the grid's range (for its classes), and reads every feature and name with OGR, keeping
// them, as a viewer does. The library has read the image's pixels at open; the peer reads (and, the
// GeoTIFF being compressed, decodes) those it shows when it draws them.
// The map is drawn whole, zoomed in 10x and at 1:500 (200x: a 14 px name 2,800 px high) around a name over
// the DEM, each a first frame and then a pan of 160 x 90 pixels; and at 1:526 (a node 190.1 pixels, so
// that both sides sample the grid into the view rather than stretch it by whole pixels) with the DEM
// drawn before the image ("demfirst"): the DEM's is then the process's first drawing after the clearing. The peer draws as a viewer does: the
// image's visible window read through GDAL at the size it is shown (never more cells than the view has
// pixels) into a Cairo surface and painted; the grid's visible window read the same way, classified and
// kept, so that a pan within what it classed repaints it; each cell and arc whose envelope meets the
// view filled with Cairo's multiply operator (which, for a colour whose channels are 0 or 255, is the
// AND of a transparent fill) or stroked; each name whose box meets the view shown with cairo_show_text,
// its font found by fontconfig and opened when the first name is drawn, unhinted. Each frame starts by
// clearing the view, the library's with FillRect and the white stock brush as a host clears its view,
// the peer's with cairo_paint; a frame's time is the clearing and the four layers.
//
// The big DEM: 4000 x 4000 nodes of hills in a 32-bit BIL file, opened and drawn into the 1080 pixels of
// the view's height, then panned. The library loads the file (LoadRasterFile) and draws its DEM layer;
// the peer opens the file with GDAL and reads it with RasterIO at the size it is shown, finds the range
// of what it read, classes those cells into the same nine colours and paints them with Cairo.
//
// Fails when more than 1 % of the library's pixels differ by more than 64 levels in a channel from the
// peer's pixel there and from each of its eight neighbours (edges of fills, lines and stretched pixels
// may fall a pixel apart, and text is antialiased by two rasterisers), or when a frame of the map shows
// no ink on either side; never fails on time.
#include "BenchUtil.h"
#include "CellLayer.h"

#include "annotation/GeoAnno.h"
#include "core/DisplayState.h"
#include "core/GeoMap.h"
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
#include <afx/Document.h>
#include <win32/codepage.h>
#include <win32/gdirecord.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gdal.h>
#include <ogr_api.h>

#include <sys/resource.h>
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
// Map units are millimetres; the whole map is drawn at 1:100,000, where a pixel (0.1 mm of paper) is
// 10 m, so 200x closer (1:500) still has 50 units to the pixel.
const int kPx = 10000;           // millimetres to a pixel of the whole view
const UINT kWholeScale = 100000;
const int kCellsX = 80, kCellsY = 45;
const int kDemW = 1200, kDemH = 700, kDemX = 360, kDemY = 190;  // nodes, and the north-west corner (pixels)
const int kNames = 1000, kNameSize = 14;
const COLORREF kFill = RGB(255, 255, 0);
const int kPanX = 160, kPanY = 90;

// The nine default classes' colours (0x00BBGGRR), as the library gives a DEM without stored classes.
const DWORD kNineColours[9] = {0x217500, 0x4AAE02, 0x2EC449, 0x07DFBC, 0x09BAD5, 0x185AAD, 0x6C69AE, 0xBDBABC, 0xFFFFFF};

void Fail(const char* what) {
    std::printf("wrong: %s\n", what);
    std::exit(1);
}

// ---- the data ------------------------------------------------------------------------------------------

// The arcs in millimetres, y up, their inner points up to 3 pixels off the straight line, the border
// straight.
bench::CellGrid MakeCells() {
    return bench::MakeCellGrid(kCellsX, kCellsY, kW * kPx / kCellsX, kH * kPx / kCellsY, 3 * kPx, 45, true);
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

// Hills in decimetres, south row first as the library keeps them; metres, a node 10 m.
std::unique_ptr<CGeoDEM> MakeDem() {
    tagRasterParameter p = GetBuiltinRasterParameter();
    p.m_dPixelSize = kPx / 1000.0;
    auto dem = std::make_unique<CGeoDEM>(kDemW, kDemH, 32, kDemX * kPx / 1000, (kH - kDemY) * kPx / 1000, p, 0.1);
    dem->SetUnit(6);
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
    return dem;
}

struct Name {
    std::string gbk, utf8;
    int x, y;  // the anchor in pixels of the whole view, y down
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

// ---- the files -----------------------------------------------------------------------------------------

std::string InDir(const std::string& dir, const char* file) { return dir + "/" + file; }

// The map saved as a host saves its document: through CDocument, the map's record writing each layer's
// file and publishing them with the map file.
void SaveMapDocument(CGeoMap& map, const std::string& path) {
    CDocument doc;
    CFileException fe;
    CFile* file = doc.GetFile(path.c_str(), CFile::modeCreate | CFile::modeReadWrite, &fe);
    if (!file) Fail("the map file could not be created");
    try {
        CArchive ar(file, CArchive::store | CArchive::bNoFlushOnDelete);
        map.Serialize(ar);
        ar.Close();
        doc.ReleaseFile(file, FALSE);
    } catch (CException&) {
        doc.ReleaseFile(file, TRUE);
        Fail("the map could not be saved");
    }
}

// The library's files: the image as a GeoTIFF, the DEM as a BIL, the cells and the names as layer files,
// all four layers in one map file.
void WriteLibraryFiles(const std::string& dir, const bench::CellGrid& cells, const std::vector<Name>& names) {
    const size_t messages = AfxGetMessageLog().size();
    CGeoMap map;
    tagRasterParameter rp = GetBuiltinRasterParameter();
    rp.m_nScale = kWholeScale;
    rp.m_dXResolution = rp.m_dYResolution = 254;  // 0.1 mm a pixel on paper
    rp.m_dPixelSize = kPx;
    auto* image = new CGeoImage(kW, kH, 24, 0, kH * kPx, rp);
    PaintImage(*image->GetDIB());
    if (!image->SaveRasterFile(CString(InDir(dir, "image.tif").c_str()))) Fail("the image could not be saved");
    CGeoImageLayer* images = CreateImageLayer(nullptr, "image", "", 1, 0);
    if (!images->Add(image)) Fail("the image could not be placed in its layer");
    images->SetFileName(InDir(dir, "image.LYR").c_str());
    map.AddLayer(images, -1);

    // The grid is written as a BIL and the map's DEM read from it, as a host adds a grid file to a map
    // (the map names the file).
    if (!MakeDem()->SaveAsBil(CString(InDir(dir, "dem.bil").c_str()), 32)) Fail("the DEM could not be saved");
    auto dem = std::make_unique<CGeoDEM>(nullptr, CString(""));
    if (!dem->LoadRasterFile(CString(InDir(dir, "dem.bil").c_str()))) Fail("the DEM could not be read back");
    CGeoDEMLayer* dems = CreateDemLayer(CRect(0, 0, 0, 0), "dem", "", 1, 0);
    dems->SetUnit(6);
    if (!dems->Add(dem.release())) Fail("the DEM could not be placed in its layer");
    dems->SetFileName(InDir(dir, "dem.LYR").c_str());
    map.AddLayer(dems, -1);

    const CRect bounds(0, 0, kW * kPx, kH * kPx);
    CGeoVectorLayer* polygons = CreateVectorLayer(&bounds, nullptr, "cells", "", 0);
    GEOVIEW style = GetDefaultGEOVIEW();
    style.m_crLineColor = RGB(0, 0, 0);
    style.m_fLineWidth = 0.0f;
    style.m_crFillColor = kFill;
    style.m_nFillShape = 0;
    style.m_bTransparent = 1;
    polygons->SetGeoView(style);
    bench::AddCellPolygons(polygons, cells);
    polygons->SetFileName(InDir(dir, "cells.LYR").c_str());
    map.AddLayer(polygons, -1);

    CGeoVectorLayer* labels = CreateVectorLayer(&bounds, nullptr, "names", "", 0);
    GEOVIEW text = GetDefaultGEOVIEW();
    text.m_dwTextFlags = GEOVIEW_TEXT_TRANSPARENT;
    text.m_crAnnoColor = RGB(0, 0, 0);
    text.m_nBufferWidth = 0;
    labels->SetGeoView(text);
    for (const Name& n : names)
        labels->Add(new CGeoAnno(CString(n.gbk.c_str()), CPoint(n.x * kPx, (kH - n.y) * kPx), kNameSize * kPx,
                                 kNameSize * kPx, 0.0f, 0.0f, 0, 0, 1, 0, 0, 0, 0));
    labels->SetFileName(InDir(dir, "names.LYR").c_str());
    map.AddLayer(labels, -1);

    SaveMapDocument(map, InDir(dir, "map.map"));
    if (AfxGetMessageLog().size() != messages) Fail("saving the map said something");
}

// The peer's vector files: FlatGeobuf written by OGR, coordinates in metres.
void WritePeerFiles(const std::string& dir, const bench::CellGrid& c, const std::vector<Name>& names) {
    GDALDriverH driver = GDALGetDriverByName("FlatGeobuf");
    if (!driver) Fail("GDAL has no FlatGeobuf driver");
    auto create = [&](const char* file, OGRwkbGeometryType type, GDALDatasetH& ds) {
        ds = GDALCreate(driver, InDir(dir, file).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = ds ? GDALDatasetCreateLayer(ds, file, nullptr, type, nullptr) : nullptr;
        if (!layer) Fail("OGR could not create a FlatGeobuf file");
        return layer;
    };
    auto add = [](OGRLayerH layer, OGRFeatureH f) {
        if (OGR_L_CreateFeature(layer, f) != OGRERR_NONE) Fail("OGR could not write a feature");
        OGR_F_Destroy(f);
    };
    const double m = 1000.0;  // millimetres to metres
    GDALDatasetH cellsDs = nullptr, arcsDs = nullptr, namesDs = nullptr;
    OGRLayerH cells = create("cells.fgb", wkbPolygon, cellsDs);
    for (int j = 0; j < kCellsY; ++j)
        for (int i = 0; i < kCellsX; ++i) {
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(cells));
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon), ring = OGR_G_CreateGeometry(wkbLinearRing);
            for (const POINT& q : c.Ring(i, j)) OGR_G_AddPoint_2D(ring, q.x / m, q.y / m);
            OGR_G_AddGeometryDirectly(polygon, ring);
            OGR_F_SetGeometryDirectly(f, polygon);
            add(cells, f);
        }
    OGRLayerH arcs = create("arcs.fgb", wkbLineString, arcsDs);
    for (const auto* list : {&c.horizontal, &c.vertical})
        for (const auto& arc : *list) {
            OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(arcs));
            OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
            for (const POINT& q : arc) OGR_G_AddPoint_2D(line, q.x / m, q.y / m);
            OGR_F_SetGeometryDirectly(f, line);
            add(arcs, f);
        }
    OGRLayerH labels = create("names.fgb", wkbPoint, namesDs);
    OGRFieldDefnH field = OGR_Fld_Create("name", OFTString);
    if (OGR_L_CreateField(labels, field, TRUE) != OGRERR_NONE) Fail("OGR could not make the name field");
    OGR_Fld_Destroy(field);
    for (const Name& n : names) {
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(labels));
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, n.x * kPx / m, (kH - n.y) * kPx / m);
        OGR_F_SetGeometryDirectly(f, point);
        OGR_F_SetFieldString(f, 0, n.utf8.c_str());
        add(labels, f);
    }
    for (GDALDatasetH ds : {cellsDs, arcsDs, namesDs}) GDALClose(ds);
}

// ---- what a frame shows --------------------------------------------------------------------------------

// The view's north-west corner in map millimetres (x east, north up) and the scale (1:scale; a pixel is
// scale / 10 mm).
struct View {
    LONG west = 0, north = kH * kPx;
    UINT scale = kWholeScale;
};

// The view `zoom` times closer than the whole map, its centre on the middle of the second character of
// the first name that lies over the DEM.
View CloseView(const std::vector<Name>& names, int zoom) {
    View v;
    v.scale = kWholeScale / static_cast<UINT>(zoom);
    for (const Name& n : names)
        if (n.x > kDemX + 100 && n.x < kDemX + kDemW - 200 && n.y > kDemY + 100 && n.y < kDemY + kDemH - 100) {
            const LONG cx = (n.x + kNameSize * 3 / 2) * kPx, cy = (kH - n.y + kNameSize / 2) * kPx;
            v.west = cx - static_cast<LONG>(kW / 2 * v.scale / 10);
            v.north = cy + static_cast<LONG>(kH / 2 * v.scale / 10);
            return v;
        }
    Fail("no name lies over the DEM");
    return v;
}

View Panned(View v) {
    v.west += static_cast<LONG>(kPanX * v.scale / 10);
    v.north -= static_cast<LONG>(kPanY * v.scale / 10);
    return v;
}

// Whether a frame draws the DEM before the image (the scene "demfirst"): the DEM's first drawing is then
// the first drawing of anything in the process after the clearing, as in a map whose image does not
// reach the view.
bool g_demFirst = false;

// Processor and wall time of each layer of one frame, and of clearing the view before them (the last):
// a frame is the clearing and the four layers.
const int kParts = 5;
struct Frame {
    double cpu[kParts] = {}, wall[kParts] = {};
    double Cpu() const { return cpu[0] + cpu[1] + cpu[2] + cpu[3] + cpu[4]; }
    double Wall() const { return wall[0] + wall[1] + wall[2] + wall[3] + wall[4]; }
    bench::Times Total() const { return bench::Times{Wall(), Cpu()}; }
};
const char* const kLayers[kParts] = {"image", "DEM in nine classes", "polygons of shared arcs", "1,000 names",
                                     "clearing the view (FillRect; cairo_paint)"};

template <class F>
void Time(Frame& frame, int layer, F f) {
    const double c = bench::CpuNow(), w = bench::Now();
    f();
    frame.cpu[layer] += bench::CpuNow() - c;
    frame.wall[layer] += bench::Now() - w;
}

// ---- the library's side --------------------------------------------------------------------------------

struct Ours {
    CGeoMap map;
    CGeoImageLayer* images = nullptr;
    CGeoDEMLayer* dems = nullptr;
    CGeoVectorLayer* cells = nullptr;
    CGeoVectorLayer* names = nullptr;
};

// Opens the map document as a host does and makes its DEMs show their classes (which a map does not
// store); the polygons without a label point take the default fill, a setting of the host's.
void OpenOurs(Ours& o, const std::string& dir) {
    const size_t messages = AfxGetMessageLog().size();
    CDocument doc;
    CFileException fe;
    CFile* file = doc.GetFile(InDir(dir, "map.map").c_str(), CFile::modeRead, &fe);
    if (!file) Fail("the library could not open the map file");
    try {
        CArchive ar(file, CArchive::load);
        o.map.Serialize(ar);
        ar.Close();
        doc.ReleaseFile(file, FALSE);
    } catch (CException&) {
        doc.ReleaseFile(file, TRUE);
        Fail("the library could not read the map");
    }
    if (o.map.GetLayerCount() != 4 || AfxGetMessageLog().size() != messages) Fail("the map did not open whole");
    o.images = dynamic_cast<CGeoImageLayer*>(o.map.FindLayer(0));
    o.dems = dynamic_cast<CGeoDEMLayer*>(o.map.FindLayer(1));
    o.cells = dynamic_cast<CGeoVectorLayer*>(o.map.FindLayer(2));
    o.names = dynamic_cast<CGeoVectorLayer*>(o.map.FindLayer(3));
    if (!o.images || !o.dems || !o.cells || !o.names) Fail("the map's layers are not what was saved");
    const CObList& grids = o.dems->GetObjectList();
    for (POSITION pos = grids.GetHeadPosition(); pos;) static_cast<CGeoDEM*>(grids.GetNext(pos))->LevelShow(1);
    SetDefaultPolygonFillColor(kFill);
}

Frame DrawOurs(Ours& o, CDC& dc, const View& v) {
    Frame f;
    RECT view{0, 0, kW, kH};
    // A host clears its view with its background brush before the layers.
    Time(f, 4, [&] { ::FillRect(dc.m_hDC, &view, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))); });
    const CPoint origin(-v.west, -v.north);
    tagDisplayState ds{};
    ds.m_nDisplayAttr = DISPLAYATTR_LAYER;
    ds.m_nShowMode = VISIBLE_ALL;
    auto image = [&] { o.images->Draw(&dc, &view, v.scale, origin); };
    auto dem = [&] { o.dems->Draw(&dc, &view, v.scale, origin, CPoint(0, 0)); };
    if (g_demFirst) {
        bench::Profile(true);  // a profiler given BENCH_PERF_CTL records the DEM's drawing alone
        Time(f, 1, dem);
        bench::Profile(false);
        Time(f, 0, image);
    } else {
        Time(f, 0, image);
        Time(f, 1, dem);
    }
    Time(f, 2, [&] { o.cells->Draw(&dc, &view, v.scale, v.scale, origin, ds, 0, nullptr); });
    Time(f, 3, [&] { o.names->Draw(&dc, &view, v.scale, v.scale, origin, ds, 0, nullptr); });
    return f;
}

// ---- the peer's side -----------------------------------------------------------------------------------

// A raster GDAL has opened, with its placement (metres).
struct Raster {
    GDALDatasetH ds = nullptr;
    double gt[6] = {0, 1, 0, 0, 0, -1};
    int w = 0, h = 0;
};

// The cells of a raster that a view shows, [c0, c1) x [r0, r1), north row first; where the first lies on
// the device, the device size of a cell, and the size they are read at (never more than the view has
// pixels for them).
struct Window {
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    double x = 0, y = 0, cell = 0;
    int bw = 0, bh = 0;
    bool Empty() const { return c1 <= c0 || r1 <= r0; }
};

Window Shown(const Raster& r, const View& v) {
    Window out;
    const double k = 10.0 / v.scale;  // pixels to the millimetre
    const double west = r.gt[0] * 1000, north = r.gt[3] * 1000, cell = r.gt[1] * 1000;
    const double vw = v.west, ve = v.west + kW / k, vn = v.north, vs = v.north - kH / k;
    out.c0 = std::max(0, static_cast<int>(std::floor((vw - west) / cell)));
    out.c1 = std::min(r.w, static_cast<int>(std::ceil((ve - west) / cell)));
    out.r0 = std::max(0, static_cast<int>(std::floor((north - vn) / cell)));
    out.r1 = std::min(r.h, static_cast<int>(std::ceil((north - vs) / cell)));
    out.cell = cell * k;
    out.x = (west + out.c0 * cell - vw) * k;
    out.y = (vn - (north - out.r0 * cell)) * k;
    out.bw = std::min(out.c1 - out.c0, std::max(1, static_cast<int>(std::lround((out.c1 - out.c0) * out.cell))));
    out.bh = std::min(out.r1 - out.r0, std::max(1, static_cast<int>(std::lround((out.r1 - out.r0) * out.cell))));
    return out;
}

// Paints a surface read for the window onto its place.
void PaintWindow(cairo_t* cr, cairo_surface_t* surface, const Window& w) {
    cairo_save(cr);
    cairo_translate(cr, w.x, w.y);
    cairo_scale(cr, (w.c1 - w.c0) * w.cell / w.bw, (w.r1 - w.r0) * w.cell / w.bh);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, w.bw, w.bh);
    cairo_fill(cr);
    cairo_restore(cr);
}

struct Feature {
    OGRFeatureH feature = nullptr;
    OGREnvelope box{};
};

struct PeerName {
    double x = 0, y = 0;  // the anchor, metres
    std::string utf8;
    int chars = 0;
};

struct Peer {
    Raster image, grid;
    double range[2] = {0, 0};  // the grid's range
    std::vector<Feature> cells, arcs;
    std::vector<PeerName> names;
    // The font, found and opened when the first name is drawn.
    std::string family, expectedFile;
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    double ascentShare = 0.88;  // the typographic ascender over the ascender less the descender
    ~Peer() {
        for (auto* list : {&cells, &arcs})
            for (Feature& f : *list) OGR_F_Destroy(f.feature);
        for (GDALDatasetH ds : {image.ds, grid.ds})
            if (ds) GDALClose(ds);
        if (cairoFace) cairo_font_face_destroy(cairoFace);
        if (face) FT_Done_Face(face);
        if (ft) FT_Done_FreeType(ft);
    }
};

Raster OpenRaster(const std::string& path) {
    Raster r;
    r.ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!r.ds || GDALGetGeoTransform(r.ds, r.gt) != CE_None) Fail("GDAL could not open a raster with its placement");
    r.w = GDALGetRasterXSize(r.ds);
    r.h = GDALGetRasterYSize(r.ds);
    return r;
}

void ReadFeatures(const std::string& path, std::vector<Feature>& out) {
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) Fail("OGR could not open a vector file");
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        Feature kept;
        kept.feature = f;
        OGR_G_GetEnvelope(OGR_F_GetGeometryRef(f), &kept.box);
        out.push_back(kept);
    }
    GDALClose(ds);
}

void OpenPeer(Peer& p, const std::string& dir) {
    p.image = OpenRaster(InDir(dir, "image.tif"));
    if (GDALGetRasterCount(p.image.ds) != 3) Fail("the GeoTIFF is not RGB");
    p.grid = OpenRaster(InDir(dir, "dem.bil"));
    if (GDALComputeRasterMinMax(GDALGetRasterBand(p.grid.ds, 1), FALSE, p.range) != CE_None)
        Fail("GDAL could not find the grid's range");
    ReadFeatures(InDir(dir, "cells.fgb"), p.cells);
    ReadFeatures(InDir(dir, "arcs.fgb"), p.arcs);
    GDALDatasetH ds = GDALOpenEx(InDir(dir, "names.fgb").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr,
                                 nullptr);
    if (!ds) Fail("OGR could not open the names");
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        PeerName n;
        n.x = OGR_G_GetX(g, 0);
        n.y = OGR_G_GetY(g, 0);
        n.utf8 = OGR_F_GetFieldAsString(f, 0);
        for (unsigned char ch : n.utf8) n.chars += (ch & 0xC0) != 0x80;
        p.names.push_back(std::move(n));
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    if (p.cells.size() != static_cast<size_t>(kCellsX) * kCellsY || p.names.size() != static_cast<size_t>(kNames))
        Fail("the peer's files do not hold the map");
}

// Finds the annotation face through fontconfig, opens it with FreeType and gives it to Cairo, unhinted,
// as a viewer does when it first draws text.
void OpenPeerFont(Peer& p, cairo_t* cr) {
    if (!FcInit()) Fail("fontconfig could not start");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(p.family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || p.expectedFile != reinterpret_cast<char*>(file))
        Fail("fontconfig finds another file for the annotation face than the library");
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (FT_Init_FreeType(&p.ft) != 0 || FT_New_Face(p.ft, reinterpret_cast<char*>(file), index, &p.face) != 0)
        Fail("FreeType could not open the annotation face");
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    p.cairoFace = cairo_ft_font_face_create_for_ft_face(p.face, FT_LOAD_NO_BITMAP);
    cairo_set_font_face(cr, p.cairoFace);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // The em split by the face's typographic ascender and descender (the OS/2 table's, else the face's
    // own): the names' baseline lies above their anchor, the bottom of the character cell, by the rest.
    double ascender = p.face->ascender, descender = p.face->descender;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(p.face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0)
        ascender = os2->sTypoAscender, descender = os2->sTypoDescender;
    p.ascentShare = ascender / (ascender - descender);
}

// The grid's window that the peer classified last, kept for the frames that show no more of it.
struct KeptClasses {
    cairo_surface_t* surface = nullptr;
    Window window;
    UINT scale = 0;
    ~KeptClasses() {
        if (surface) cairo_surface_destroy(surface);
    }
};

Frame DrawPeer(Peer& p, cairo_t* cr, cairo_surface_t* screen, KeptClasses& kept, const View& v) {
    Frame f;
    const double k = 10.0 / v.scale;  // pixels to the millimetre
    cairo_identity_matrix(cr);
    Time(f, 4, [&] {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    });
    auto image = [&] {
        // The visible window, blue, green and red into the bytes of Cairo's 0x00RRGGBB pixels.
        const Window w = Shown(p.image, v);
        if (w.Empty()) return;
        cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.bw, w.bh);
        const int stride = cairo_image_surface_get_stride(window);
        int bands[3] = {3, 2, 1};
        if (GDALDatasetRasterIO(p.image.ds, GF_Read, w.c0, w.r0, w.c1 - w.c0, w.r1 - w.r0,
                                cairo_image_surface_get_data(window), w.bw, w.bh, GDT_Byte, 3, bands, 4, stride,
                                1) != CE_None)
            Fail("the image could not be read through GDAL");
        cairo_surface_mark_dirty(window);
        PaintWindow(cr, window, w);
        cairo_surface_destroy(window);
    };
    auto dem = [&] {
        // The nodes shown; read, classed and kept unless kept already.
        const Window w = Shown(p.grid, v);
        if (w.Empty()) return;
        const Window& kw = kept.window;
        if (!kept.surface || kept.scale != v.scale || w.c0 < kw.c0 || w.r0 < kw.r0 || w.c1 > kw.c1 || w.r1 > kw.r1) {
            std::vector<int32_t> grid(static_cast<size_t>(w.bw) * w.bh);
            if (GDALRasterIO(GDALGetRasterBand(p.grid.ds, 1), GF_Read, w.c0, w.r0, w.c1 - w.c0, w.r1 - w.r0, grid.data(),
                             w.bw, w.bh, GDT_Int32, 0, 0) != CE_None)
                Fail("the grid could not be read through GDAL");
            // Nine classes of equal height over the grid's range, in decimetres.
            const double lo = p.range[0] * 0.1, hi = p.range[1] * 0.1;
            double breaks[10];
            breaks[0] = lo;
            for (int i = 1; i < 9; ++i) breaks[i] = lo + i * (hi - lo) / 9;
            breaks[9] = hi;
            uint32_t rgb[9];
            for (int i = 0; i < 9; ++i) {
                const DWORD c = kNineColours[i];
                rgb[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            }
            if (kept.surface) cairo_surface_destroy(kept.surface);
            kept.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.bw, w.bh);
            unsigned char* data = cairo_image_surface_get_data(kept.surface);
            const int stride = cairo_image_surface_get_stride(kept.surface);
            for (int r = 0; r < w.bh; ++r) {
                uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(r) * stride);
                for (int c = 0; c < w.bw; ++c) {
                    const int32_t value = grid[static_cast<size_t>(r) * w.bw + c];
                    if (value == -99999) {
                        out[c] = 0xFFFFFF;
                        continue;
                    }
                    const float e = static_cast<float>(value * 0.1);
                    const int cls = static_cast<int>(std::upper_bound(breaks, breaks + 10, static_cast<double>(e)) - breaks) - 1;
                    out[c] = rgb[std::min(std::max(cls, 0), 8)];
                }
            }
            cairo_surface_mark_dirty(kept.surface);
            kept.window = w;
            kept.scale = v.scale;
        }
        // The kept window, placed for this view.
        Window at = kept.window;
        at.x = w.x + (at.c0 - w.c0) * w.cell;
        at.y = w.y + (at.r0 - w.r0) * w.cell;
        PaintWindow(cr, kept.surface, at);
    };
    if (g_demFirst) {
        Time(f, 1, dem);
        Time(f, 0, image);
    } else {
        Time(f, 0, image);
        Time(f, 1, dem);
    }
    // Map metres to device pixels, pixel centres at .5.
    auto at = [&](double x, double y) {
        return std::make_pair((x * 1000 - v.west) * k + 0.5, (v.north - y * 1000) * k + 0.5);
    };
    auto shown = [&](const OGREnvelope& b) {
        const auto lo = at(b.MinX, b.MaxY), hi = at(b.MaxX, b.MinY);
        return hi.first >= -1 && lo.first <= kW + 1 && hi.second >= -1 && lo.second <= kH + 1;
    };
    Time(f, 2, [&] {
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, GetRValue(kFill) / 255.0, GetGValue(kFill) / 255.0, GetBValue(kFill) / 255.0);
        for (const Feature& cell : p.cells) {
            if (!shown(cell.box)) continue;
            OGRGeometryH ring = OGR_G_GetGeometryRef(OGR_F_GetGeometryRef(cell.feature), 0);
            const int count = OGR_G_GetPointCount(ring);
            for (int i = 0; i < count; ++i) {
                const auto q = at(OGR_G_GetX(ring, i), OGR_G_GetY(ring, i));
                i == 0 ? cairo_move_to(cr, q.first, q.second) : cairo_line_to(cr, q.first, q.second);
            }
            cairo_fill(cr);
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1.0);
        for (const Feature& arc : p.arcs) {
            if (!shown(arc.box)) continue;
            OGRGeometryH line = OGR_F_GetGeometryRef(arc.feature);
            const int count = OGR_G_GetPointCount(line);
            for (int i = 0; i < count; ++i) {
                const auto q = at(OGR_G_GetX(line, i), OGR_G_GetY(line, i));
                i == 0 ? cairo_move_to(cr, q.first, q.second) : cairo_line_to(cr, q.first, q.second);
            }
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    });
    Time(f, 3, [&] {
        if (!p.cairoFace) OpenPeerFont(p, cr);
        const double size = kNameSize * kPx * k;
        const double descent = size - static_cast<int>(std::lround(size * p.ascentShare));
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_font_size(cr, size);
        for (const PeerName& n : p.names) {
            // A name's ink lies within its cells: chars x size wide, size high above the anchor.
            const double x = (n.x * 1000 - v.west) * k, y = (v.north - n.y * 1000) * k;
            if (x > kW + size || x + (n.chars + 1) * size < 0 || y + size < 0 || y - 2 * size > kH) continue;
            cairo_move_to(cr, x, y - descent);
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

// What a child reports: open, first frame and pan, each processor and wall seconds; the layers of the
// first frame and of the pan (the map only).
struct Report {
    bench::Times open, first, pan;
    Frame layers, panLayers;
    bench::Times process;  // the whole child, as its parent sees it (not printed by the child)
};

void PrintReport(const Report& r) {
    std::printf("report %.9f %.9f %.9f %.9f %.9f %.9f", r.open.cpu, r.open.wall, r.first.cpu, r.first.wall, r.pan.cpu,
                r.pan.wall);
    for (const Frame* f : {&r.layers, &r.panLayers})
        for (int k = 0; k < kParts; ++k) std::printf(" %.9f %.9f", f->cpu[k], f->wall[k]);
    std::printf("\n");
}

bool ParseReport(const std::string& line, Report& r) {
    const char* at = line.c_str();
    if (std::strncmp(at, "report", 6) != 0) return false;
    at += 6;
    double* fields[6 + 4 * kParts] = {&r.open.cpu, &r.open.wall, &r.first.cpu, &r.first.wall, &r.pan.cpu, &r.pan.wall};
    int n = 6;
    for (Frame* f : {&r.layers, &r.panLayers})
        for (int k = 0; k < kParts; ++k) fields[n++] = &f->cpu[k], fields[n++] = &f->wall[k];
    for (double* field : fields) {
        char* end = nullptr;
        *field = std::strtod(at, &end);
        if (end == at) return false;
        at = end;
    }
    return true;
}

// The map opened and drawn by one side in this process: a first frame and a pan of the scene's view
// ("map" whole, "zoom" 10x closer, "close" at 1:500).
int MapChild(bool library, const std::string& scene, const std::string& dir, const std::string& pictures,
             const std::string& family, const std::string& fontFile) {
    CWinApp app("bench");
    GDALAllRegister();
    const View view = scene == "map" ? View{} : CloseView(MakeNames(), scene == "zoom" ? 10 : scene == "demfirst" ? 190 : 200);
    Report report;
    Picture first, pan;
    if (library) {
        Ours ours;
        report.open = bench::Measure([&] { OpenOurs(ours, dir); });
        CDC dc;
        dc.Attach(win32::CreateImageDC(kW, kH));
        report.layers = DrawOurs(ours, dc, view);
        report.first = report.layers.Total();
        if (!pictures.empty()) first = PictureOf(dc.m_hDC);
        report.panLayers = DrawOurs(ours, dc, Panned(view));
        report.pan = report.panLayers.Total();
        if (!pictures.empty()) pan = PictureOf(dc.m_hDC);
        ::DeleteDC(dc.Detach());
    } else {
        Peer peer;
        peer.family = family;
        peer.expectedFile = fontFile;
        report.open = bench::Measure([&] { OpenPeer(peer, dir); });
        cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
        cairo_t* cr = cairo_create(screen);
        {
            KeptClasses kept;
            report.layers = DrawPeer(peer, cr, screen, kept, view);
            report.first = report.layers.Total();
            if (!pictures.empty()) first = PictureOf(screen);
            report.panLayers = DrawPeer(peer, cr, screen, kept, Panned(view));
            report.pan = report.panLayers.Total();
            if (!pictures.empty()) pan = PictureOf(screen);
        }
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

// ---- the big DEM ---------------------------------------------------------------------------------------

const int kBigDem = 4000;
// Drawn into the view's height: a node of 1 m, 4000 m into 1080 pixels, the grid 420 pixels from the
// left; the pan moves it 160 x 90 pixels.
const UINT kBigScale = 37040;
const int kBigLeft = 420;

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

// Processor seconds of the children waited for so far.
double ChildrenCpu() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    auto tv = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return tv(ru.ru_utime) + tv(ru.ru_stime);
}

Report RunChild(const std::string& args) {
    const std::string command = "'" + Self() + "' " + args;
    const double cpu = ChildrenCpu(), wall = bench::Now();
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) Fail("a child could not be started");
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    const int status = ::pclose(out);
    Report r;
    r.process = bench::Times{bench::Now() - wall, ChildrenCpu() - cpu};
    const size_t at = text.rfind("report ");
    if (status != 0 || at == std::string::npos || !ParseReport(text.substr(at), r)) {
        std::printf("%s", text.c_str());
        Fail(("the child " + args + " failed").c_str());
    }
    return r;
}

// The share of a picture's pixels dark in every channel: text and lines (no fill of the map is).
double Inked(const Picture& p) {
    long long dark = 0;
    for (uint32_t c : p) dark += (c & 0xFF) < 96 && (c >> 8 & 0xFF) < 96 && (c >> 16 & 0xFF) < 96;
    return static_cast<double>(dark) / static_cast<double>(p.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "child") {
        const std::string scene = argv[2];
        const bool library = std::string(argv[3]) == "library";
        const std::string pictures = argc >= 5 && std::string(argv[4]) != "-" ? argv[4] : "";
        g_demFirst = scene == "demfirst";
        if ((scene == "map" || scene == "zoom" || scene == "close" || scene == "demfirst") && argc >= 8)
            return MapChild(library, scene, argv[5], pictures, argv[6], argv[7]);
        if (scene == "dem" && argc >= 6) return BigDemChild(library, argv[5], pictures);
        return 2;
    }
    CWinApp app("bench");
    GDALAllRegister();
    const int kScenes = 5, kBig = 4;  // the scenes; the last is the big DEM
    const char* const scenes[kScenes] = {"map", "zoom", "close", "demfirst", "dem"};
    const char* const titles[kScenes] = {"real map, whole view 1920 x 1080 (1:100,000)", "real map, zoomed in 10x (1:10,000)",
                                         "real map at 1:500 (200x, 2,800 px names)",
                                         "real map at 1:526, the DEM drawn first (a node 190.1 px)",
                                         "DEM 4000 x 4000 from a BIL into 1080 px"};
    // Scenes named on the command line run alone ("map", "zoom", "close", "demfirst", "dem"); none: all.
    bool run[kScenes] = {argc < 2, argc < 2, argc < 2, argc < 2, argc < 2};
    for (int i = 1; i < argc; ++i)
        for (int k = 0; k < kScenes; ++k) run[k] = run[k] || std::string(argv[i]) == scenes[k];

    char folder[] = "/tmp/realmap-XXXXXX";
    if (!::mkdtemp(folder)) Fail("no temporary folder");
    const std::string dir = folder, bil = dir + "/big.bil";
    if (run[kBig]) WriteBigDem(bil);
    // The map's files, each side's, written once.
    {
        const bench::CellGrid cells = MakeCells();
        const std::vector<Name> names = MakeNames();
        WriteLibraryFiles(dir, cells, names);
        WritePeerFiles(dir, cells, names);
    }
    // The annotation face as the library finds it, and its family, for the peer to find through fontconfig.
    const std::string fontFile = win32::ResolveFaceFile("\xCB\xCE\xCC\xE5");  // the default annotation face
    std::string family;
    {
        FT_Library ft = nullptr;
        FT_Face face = nullptr;
        if (fontFile.empty() || FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, fontFile.c_str(), 0, &face) != 0)
            Fail("no font file for the annotation face");
        family = face->family_name ? face->family_name : "";
        FT_Done_Face(face);
        FT_Done_FreeType(ft);
    }

    const int kRounds = 7;
    // Per scene: open + first frame, first frame, pan, open, the whole child process (rounds that take
    // no pictures); and the map's layers of the first frame and the pan.
    bench::Paired rows[kScenes][5], layers[kBig][2][kParts];
    double differing[kScenes][2] = {}, inked[kBig][2][2] = {};  // inked: scene, frame, side (library, peer)
    for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < kScenes; ++k) {
            if (!run[k]) continue;
            const bool check = round == kRounds - 1;
            auto args = [&](const char* side) {
                const std::string pictures = check ? dir + "/" + scenes[k] + "-" + side : "-";
                return std::string("child ") + scenes[k] + " " + side + " '" + pictures + "' " +
                       (k == kBig ? "'" + bil + "'" : "'" + dir + "' '" + family + "' '" + fontFile + "'");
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
            bench::AddRound(rows[k][3], ours.open, peer.open);
            if (!check) bench::AddRound(rows[k][4], ours.process, peer.process);
            if (k < kBig)
                for (int f = 0; f < 2; ++f) {
                    const Frame& o = f ? ours.panLayers : ours.layers;
                    const Frame& q = f ? peer.panLayers : peer.layers;
                    for (int l = 0; l < kParts; ++l)
                        bench::AddRound(layers[k][f][l], bench::Times{o.wall[l], o.cpu[l]}, bench::Times{q.wall[l], q.cpu[l]});
                }
            if (check)
                for (int f = 0; f < 2; ++f) {
                    const char* which = f ? "-pan.raw" : "-first.raw";
                    const Picture a = LoadPicture(dir + "/" + scenes[k] + "-library" + which);
                    const Picture b = LoadPicture(dir + "/" + scenes[k] + "-peer" + which);
                    differing[k][f] = Differing(a, b);
                    if (k < kBig) inked[k][f][0] = Inked(a), inked[k][f][1] = Inked(b);
                }
        }
    bench::Header();
    for (int k = 0; k < kScenes; ++k) {
        if (!run[k]) continue;
        const std::string what = titles[k];
        for (int r = 0; r < 5; ++r) bench::Finish(rows[k][r]);
        bench::Row(what + (k == kBig ? ", open and first frame (GDAL RasterIO at view size + Cairo)"
                                  : ", open and first frame (GDAL/OGR + Cairo)"),
                   rows[k][0]);
        bench::Row("  the open alone", rows[k][3]);
        bench::Row("  the whole child process, from outside", rows[k][4]);
        for (int f = 0; f < 2; ++f) {
            bench::Row(what + (f ? ", a pan of 160 x 90 pixels after it" : ", first frame"), rows[k][1 + f]);
            if (k < kBig)
                for (int l = 0; l < kParts; ++l) {
                    bench::Finish(layers[k][f][l]);
                    bench::Row(std::string("  ") + kLayers[l], layers[k][f][l]);
                }
        }
    }
    bool ok = true;
    for (int k = 0; k < kScenes; ++k) {
        if (!run[k]) continue;
        const bool good = differing[k][0] <= 0.01 && differing[k][1] <= 0.01;
        ok = ok && good;
        std::printf("%s%s: %.2f %% / %.2f %% of the pixels of the first frame / the pan differ from the peer's and its "
                    "neighbours' by more than 64 levels\n",
                    good ? "" : "wrong: ", titles[k], differing[k][0] * 100, differing[k][1] * 100);
        if (k < kBig)
            for (int f = 0; f < 2; ++f)
                if (inked[k][f][0] <= 0 || inked[k][f][1] <= 0) {
                    ok = false;
                    std::printf("wrong: %s: the %s shows no text or lines (library %.3f %%, peer %.3f %% dark)\n", titles[k],
                                f ? "pan" : "first frame", inked[k][f][0] * 100, inked[k][f][1] * 100);
                }
    }
    if (!std::getenv("BENCH_PICTURES")) std::filesystem::remove_all(dir);
    else std::printf("pictures (raw 0x00RRGGBB, 1920 x 1080) kept in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
