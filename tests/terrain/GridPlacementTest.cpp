// Grids placed where their files place them, against GDAL as the peer: generated grids of random corners
// and cells, in metres (whole and fractional corners, northings past what millimetres hold in 32 bits)
// and in degrees (whole-degree corners, cells of 1/1200 and 1/3600 of a degree, scanned-map pixels of
// 2.2e-5 degree), each written by GDAL as a BIL and a GeoTIFF. The DEM and the image of each land on
// GDAL's edges, every device pixel drawn shows the cell GDAL has under its centre, and what the library
// saves GDAL reads at the same placement. Contours of two files that differ only in the last digits of
// their cell size trace the same lines. Skipped where GDAL's command-line tools are not installed.
#include "terrain/GeoDEM.h"
#include "terrain/GeoClassificationParameter.h"

#include "core/GeoVectorLayer.h"
#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"
#include "terrain/GeoDEMLayer.h"
#include "vector/GeoPLine.h"
#include "support/TempDir.h"

#include <afx/Dc.h>
#include <afx/WinApp.h>
#include <ostrel/Units.h>
#include <win32/gdirecord.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

bool HaveGdal() { return std::system("gdalinfo --version > /dev/null 2>&1") == 0; }

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// GDAL's geotransform of a file: the north-west corner and the pixel size (height positive).
struct Geo {
    double west = 0, north = 0, px = 0, py = 0;
    bool ok = false;
};

Geo GdalGeo(const std::string& path)
{
    const std::string info = Shell("gdalinfo " + path);
    Geo g;
    const size_t o = info.find("Origin = ("), s = info.find("Pixel Size = (");
    if (o == std::string::npos || s == std::string::npos) return g;
    g.ok = std::sscanf(info.c_str() + o, "Origin = (%lf,%lf)", &g.west, &g.north) == 2 &&
           std::sscanf(info.c_str() + s, "Pixel Size = (%lf,%lf)", &g.px, &g.py) == 2;
    g.py = -g.py;
    return g;
}

// Node values in hundreds, 100 .. 900 with the maximum at the north-west node (0 is a BIL's no-data when
// its header names none): neighbouring cells always differ, in value and in elevation class.
int Value(int c, int r) { return c == 0 && r == 0 ? 900 : ((3 * c + 5 * r) % 8 + 1) * 100; }

const COLORREF kClass[10] = {RGB(0x00, 0x75, 0x21), RGB(0x02, 0xAE, 0x4A), RGB(0x49, 0xC4, 0x2E),
                             RGB(0xBC, 0xDF, 0x07), RGB(0xD5, 0xBA, 0x09), RGB(0xAD, 0x5A, 0x18),
                             RGB(0xAE, 0x69, 0x6C), RGB(0xBC, 0xBA, 0xBD), RGB(0xFF, 0xFF, 0xFF),
                             RGB(0xFF, 0xFF, 0xFF)};

struct ImageDC {
    ImageDC(int w, int h) { dc.Attach(win32::CreateImageDC(w, h)); }
    COLORREF At(int x, int y) { return ::GetPixel(dc.GetSafeHdc(), x, y); }
    CDC dc;
};

struct Grid {
    std::string what;
    int w, h;
    double xll, yll, cell;
    bool degrees;
};

std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The grids: six shapes, three random grids of each.
std::vector<Grid> Grids()
{
    std::mt19937_64 rng(90);
    const auto uni = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const auto whole = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    std::vector<Grid> out;
    for (int i = 0; i < 18; ++i) {
        Grid g;
        g.w = whole(17, 70);
        g.h = whole(13, 60);
        g.degrees = false;
        double north = 0;
        switch (i % 6) {
        case 0:  // whole-metre north-west corner, cells that do not add up to whole metres
            g.what = "metres, whole corner";
            g.cell = i == 0 ? 0.3 : i == 6 ? 0.1043 : uni(0.1, 1.2);
            g.xll = whole(-5000, 900000);
            north = whole(-5000, 2000000);
            g.yll = north - g.h * g.cell;
            break;
        case 1:  // a LiDAR tile north of 2 147 483.647 m (UTM north of 19.4 degrees, southern false northings)
            g.what = "metres, far north";
            g.cell = uni(0.1, 1.2);
            g.xll = uni(160000, 840000);
            g.yll = uni(2147484, 9990000);
            break;
        case 2:  // fractional corners of coarse cells, on either side of 0
            g.what = "metres, coarse cells";
            g.cell = uni(5, 50);
            g.xll = uni(-300000, 300000);
            g.yll = uni(-300000, 3000000);
            break;
        case 3:  // whole-degree corners: 0.03 degree, SRTM's 1/1200
            g.what = "degrees, whole corner";
            g.degrees = true;
            g.cell = i % 12 == 3 ? 0.03 : 1.0 / 1200;
            g.xll = whole(-179, 170);
            north = whole(-80, 85);
            g.yll = north - g.h * g.cell;
            break;
        case 4:  // fractional corners of 1/1200 and 1/3600 degree cells
            g.what = "degrees, fine cells";
            g.degrees = true;
            g.cell = i % 12 == 4 ? 1.0 / 1200 : 1.0 / 3600;
            g.xll = uni(-179, 170);
            g.yll = uni(-80, 80);
            break;
        default:  // a scanned map's pixels
            g.what = "degrees, scanned map";
            g.degrees = true;
            g.cell = i % 12 == 5 ? 2.2e-5 : uni(1e-5, 5e-5);
            g.xll = uni(-179, 170);
            g.yll = uni(-80, 80);
            break;
        }
        out.push_back(g);
    }
    return out;
}

std::string AsciiGrid(const Grid& g)
{
    std::string text = "ncols " + std::to_string(g.w) + "\nnrows " + std::to_string(g.h) + "\nxllcorner " + Num(g.xll) +
                       "\nyllcorner " + Num(g.yll) + "\ncellsize " + Num(g.cell) + "\n";
    for (int r = 0; r < g.h; ++r) {
        for (int c = 0; c < g.w; ++c) text += std::to_string(Value(c, r)) + " ";
        text += "\n";
    }
    return text;
}

// Where a raster layer draws things: the object coordinate (object unit, relative to its origin) of a
// device position, with the device origin and scale of a draw.
struct View {
    UINT scale;
    CPoint origin;
    // The ground position (metres, object origin added) of device (X, Y).
    void Ground(double X, double Y, int unit, double ox, double oy, double& gx, double& gy) const
    {
        const double mmx = X * scale / 10.0 - origin.x, mmy = -Y * scale / 10.0 - origin.y;
        gx = ox + ::ChangeUnit(3, 6, mmx);
        gy = oy + ::ChangeUnit(3, 6, mmy);
        (void)unit;
    }
};

// A view of about `perCell` device pixels a cell (at least scale 1) whose device (dx, dy) shows the
// ground point (gx, gy), for objects at origin (ox, oy).
View ViewAt(double cellMetres, double perCell, double gx, double gy, double ox, double oy, double dx, double dy)
{
    View v;
    const double scale = std::max(1.0, std::round(cellMetres * 1000.0 * 10.0 / perCell));
    v.scale = static_cast<UINT>(scale);
    const double mmx = (gx - ox) * 1000.0, mmy = (gy - oy) * 1000.0;
    v.origin = CPoint(static_cast<LONG>(std::lround(dx * scale / 10.0 - mmx)),
                      static_cast<LONG>(std::lround(-dy * scale / 10.0 - mmy)));
    return v;
}

// Device pixels of a draw whose colour is not that of GDAL's cell under their centre (white outside the
// grid); pixels whose centre lies within a millionth of a cell of a cell edge are not judged. skip: a
// colour not judged (an image's red boundary).
int WrongPixels(ImageDC& img, int W, int H, const View& v, const Geo& g, int cols, int rows, double ox, double oy,
                const std::function<COLORREF(int, int)>& colour, COLORREF skip, std::string& first)
{
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double gx, gy;
            v.Ground(x + 0.5, y + 0.5, 3, ox, oy, gx, gy);
            const double fc = (gx - g.west) / g.px, fr = (g.north - gy) / g.py;
            const auto nearEdge = [](double f) { return std::fabs(f - std::round(f)) < 1e-6; };
            if (nearEdge(fc) || nearEdge(fr)) continue;
            const int c = static_cast<int>(std::floor(fc)), r = static_cast<int>(std::floor(fr));
            const bool inside = c >= 0 && c < cols && r >= 0 && r < rows;
            const COLORREF want = inside ? colour(c, r) : RGB(0xFF, 0xFF, 0xFF);
            const COLORREF got = img.At(x, y);
            if (got == skip) continue;
            if (got != want && wrong++ == 0) {
                std::ostringstream s;
                s << "device " << x << "," << y << " cell " << fc << "," << fr << std::hex << " shows " << got << ", GDAL's cell " << want << std::dec;
                first = s.str();
            }
        }
    return wrong;
}

}  // namespace

// Every generated grid: the DEM read from GDAL's BIL and the image read from GDAL's GeoTIFF lie on
// GDAL's edges (corner + count x cell, to the rounding of doubles), the DEM's whole-unit bounds hold all
// its cells, millimetres are kept whenever an edge is not whole metres (from an origin of whole thousands
// of kilometres where the ground's coordinates would not fit), every device pixel of a draw near the
// north-west and the south-east corners shows GDAL's cell, and GDAL reads the BIL and the GeoTIFF the
// library saves at the placement it read.
TEST(GridPlacement, GeneratedGridsLandAndSaveWhereGdalPlacesThem)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    int index = 0;
    for (const Grid& grid : Grids()) {
        const std::string n = std::to_string(index++);
        SCOPED_TRACE(grid.what + " #" + n + ": " + std::to_string(grid.w) + " x " + std::to_string(grid.h) +
                     " cells of " + Num(grid.cell) + " from (" + Num(grid.xll) + ", " + Num(grid.yll) + ")");
        WriteFileBytes(dir("g" + n + ".asc"), AsciiGrid(grid));
        const std::string srs = grid.degrees ? "-a_srs EPSG:4326 " : "";
        const std::string bil = dir("d" + n + ".bil"), tif = dir("i" + n + ".tif");
        Shell("gdal_translate -q -of EHdr -ot Int16 " + srs + dir("g" + n + ".asc") + " " + bil);
        Shell("gdal_translate -q -of GTiff -ot Byte -scale 0 900 0 225 " + srs + dir("g" + n + ".asc") + " " + tif);
        // Heights in metres, as GDAL wrote them (the classes then break every 100 m).
        WriteFileBytes(dir("d" + n + ".hdr"), ReadFileBytes(dir("d" + n + ".hdr")) + "HZOOM 1\n");
        const Geo gb = GdalGeo(bil), gt = GdalGeo(tif);
        ASSERT_TRUE(gb.ok && gt.ok);
        const double gEast = gb.west + grid.w * gb.px, gSouth = gb.north - grid.h * gb.py;
        const double tol = 1e-7 * gb.px;

        // The DEM.
        auto* dem = new CGeoDEM;
        ASSERT_EQ(dem->LoadRasterFile(CString(bil.c_str())), 1);
        double w, s, e, nn;
        dem->GetPlacedGroundEdges(w, s, e, nn);
        EXPECT_NEAR(w, gb.west, tol);
        EXPECT_NEAR(nn, gb.north, tol);
        EXPECT_NEAR(e, gEast, tol);
        EXPECT_NEAR(s, gSouth, tol);
        EXPECT_NEAR(::ChangeUnit(dem->GetUnit(), 6, dem->GetCellSize()), gb.px, 1e-9 * gb.px);
        {
            // The bounds hold every cell: whole units outward of the placed edges, less than one away.
            double pw, ps, pe, pn;
            dem->GetPlacedEdges(pw, ps, pe, pn);
            const CRect b = dem->GetBounds();
            EXPECT_LE(b.left, pw + 1e-9);
            EXPECT_LE(b.top, ps + 1e-9);
            EXPECT_GE(b.right, pe - 1e-9);
            EXPECT_GE(b.bottom, pn - 1e-9);
            EXPECT_LT(pe - b.right, 1.0);
            EXPECT_LT(pw - b.left, 1.0);
            const bool wholeMetres = w == std::round(w) && e == std::round(e) && s == std::round(s) &&
                                     nn == std::round(nn);
            EXPECT_EQ(dem->GetUnit(), wholeMetres ? 6 : 3);
        }
        // The image.
        auto* image = new CGeoImage;
        ASSERT_EQ(image->LoadRasterFile(tif.c_str()), 1);
        {
            double iw, is, ie, in;
            image->GetPixelExtent(iw, is, ie, in);
            double ox, oy;
            image->GetOrigin(ox, oy);
            EXPECT_NEAR(ox + ::ChangeUnit(image->GetUnit(), 6, iw), gt.west, tol);
            EXPECT_NEAR(oy + ::ChangeUnit(image->GetUnit(), 6, in), gt.north, tol);
            EXPECT_NEAR(ox + ::ChangeUnit(image->GetUnit(), 6, ie), gt.west + grid.w * gt.px, tol);
            EXPECT_NEAR(oy + ::ChangeUnit(image->GetUnit(), 6, is), gt.north - grid.h * gt.py, tol);
        }

        // Drawn in their layers, near either corner, at about 1 to 3.5 device pixels a cell (a degree
        // scanned map's pixels are smaller than a device pixel at scale 1).
        CGeoDEMLayer demLayer;
        ASSERT_EQ(demLayer.Add(dem), 1);
        dem->LevelShow(1);
        const CGeoClassificationParameter classes = dem->GetShowParameter();
        CGeoImageLayer imageLayer;
        ASSERT_EQ(imageLayer.Add(image), 1);
        double dox, doy, iox, ioy;
        dem->GetOrigin(dox, doy);
        image->GetOrigin(iox, ioy);
        const double perCell = 1.0 + 2.5 * ((index * 37) % 11) / 10.0;
        const int VW = 90, VH = 70;
        struct Corner {
            double gx, gy, dx, dy;
        } const corners[] = {{gb.west, gb.north, 20.3, 15.6}, {gEast, gSouth, 70.2, 55.7}};
        for (const Corner& c : corners) {
            std::string first;
            // Zoomed out past a cell a device pixel, the DEM classes a bitmap of device resolution first
            // (GeoDEMDraw.cpp), which may take a neighbouring node: judged from a cell a device pixel.
            if (const View v = ViewAt(gb.px, perCell, c.gx, c.gy, dox, doy, c.dx, c.dy); gb.px * 1e4 / v.scale >= 1.0) {
                ImageDC img(VW, VH);
                RECT all{0, 0, VW, VH};
                demLayer.Draw(&img.dc, &all, v.scale, v.origin, CPoint(0, 0));
                const int wrong = WrongPixels(img, VW, VH, v, gb, grid.w, grid.h, dox, doy,
                                              [&classes](int col, int row) { return kClass[classes.GetClssification(Value(col, row))]; },
                                              CLR_INVALID, first);
                EXPECT_EQ(wrong, 0) << "DEM at scale " << v.scale << ", first " << first;
            }
            {
                const View v = ViewAt(gt.px, perCell, c.gx, c.gy, iox, ioy, c.dx, c.dy);
                ImageDC img(VW, VH);
                RECT all{0, 0, VW, VH};
                imageLayer.Draw(&img.dc, &all, v.scale, v.origin);
                const auto grey = [](int col, int row) {
                    const int g = Value(col, row) / 4;
                    return RGB(g, g, g);
                };
                const int wrong = WrongPixels(img, VW, VH, v, gt, grid.w, grid.h, iox, ioy, grey, RGB(255, 0, 0), first);
                EXPECT_EQ(wrong, 0) << "image at scale " << v.scale << ", first " << first;
            }
        }

        // Saved: GDAL reads the copies where it read the sources.
        ASSERT_EQ(dem->SaveAsBil(CString(dir("s" + n + ".bil").c_str()), 16), 1);
        const Geo sb = GdalGeo(dir("s" + n + ".bil"));
        EXPECT_NEAR(sb.west, gb.west, tol);
        EXPECT_NEAR(sb.north, gb.north, tol);
        EXPECT_NEAR(sb.px, gb.px, 1e-9 * gb.px);
        ASSERT_EQ(image->SaveRasterFile(dir("s" + n + ".tif").c_str()), 1);
        const Geo st = GdalGeo(dir("s" + n + ".tif"));
        EXPECT_NEAR(st.west, gt.west, tol);
        EXPECT_NEAR(st.north, gt.north, tol);
        EXPECT_NEAR(st.px, gt.px, 1e-9 * gt.px);
        // The library reads its own BIL back at the same placement.
        CGeoDEM back;
        ASSERT_EQ(back.LoadRasterFile(CString(dir("s" + n + ".bil").c_str())), 1);
        double bw, bs, be, bn;
        back.GetPlacedGroundEdges(bw, bs, be, bn);
        EXPECT_NEAR(bw, gb.west, tol);
        EXPECT_NEAR(be, gEast, tol);
        EXPECT_NEAR(bs, gSouth, tol);
    }
}

namespace {

// The lines of a contour layer by level: each line's vertices.
std::map<long, std::vector<std::vector<CPoint>>> LinesByLevel(CGeoVectorLayer& layer)
{
    std::map<long, std::vector<std::vector<CPoint>>> out;
    for (int id = 1; id <= layer.GetMaxID(); ++id) {
        auto* line = static_cast<CGeoPLine*>(layer.FindObj(static_cast<UINT>(id)));
        if (!line) continue;
        std::vector<CPoint> pts;
        for (int i = 0; i < line->GetPoints(); ++i) pts.push_back(line->GetPoint(i));
        out[std::lround(line->GetZ())].push_back(pts);
    }
    return out;
}

std::string AllMessages()
{
    std::string all;
    for (const auto& m : AfxGetMessageLog()) all += std::string(m.text) + "\n";
    return all;
}

}  // namespace

// Two BILs of the same nodes and the same corner whose cell sizes differ in the twelfth digit (as GDAL
// writes one, and as fewer digits round it) trace the same lines, line for line, and nothing is said:
// every line is traced whole. Heights on the levels themselves put crossings on nodes, where the
// interpolated positions of neighbouring edges meet to the last digit of the cell size: on a surface of
// hills in whole metres (as many lines at each level as GDAL traces from either file), and on heights
// of 0, 10 and 20 m at random, saddles everywhere (there a line followed by positions turned back into
// the saddle it left, and was lost, in different cells for the two sizes).
TEST(GridPlacement, ContoursDoNotDependOnTheLastDigitsOfTheCellSize)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    std::mt19937_64 rng(4);
    const int W = 140, H = 110;
    struct Hill {
        double x, y, r, z;
    };
    std::vector<Hill> hills;
    for (int i = 0; i < 14; ++i)
        hills.push_back({std::uniform_real_distribution<double>(0, W)(rng), std::uniform_real_distribution<double>(0, H)(rng),
                         std::uniform_real_distribution<double>(4, 25)(rng),
                         std::uniform_real_distribution<double>(-25, 35)(rng)});
    std::string hillData, levelData;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            double z = 20;
            for (const Hill& h : hills) z += h.z * std::exp(-((c - h.x) * (c - h.x) + (r - h.y) * (r - h.y)) / (h.r * h.r));
            // Whole metres: where the surface passes a level, nodes on it.
            const long v = std::lround(z);
            hillData.push_back(static_cast<char>(v & 0xFF));
            hillData.push_back(static_cast<char>((v >> 8) & 0xFF));
            // Heights of 0, 10 or 20 m at random: nodes on the levels, and saddles, everywhere.
            levelData.push_back(static_cast<char>(10 * std::uniform_int_distribution<int>(0, 2)(rng)));
            levelData.push_back(0);
        }
    const auto trace = [&](const std::string& name, const std::string& data, bool withGdal) {
        const char* cells[2] = {"30.709549771389", "30.7095497714"};
        std::map<long, std::vector<std::vector<CPoint>>> lines[2];
        for (int k = 0; k < 2; ++k) {
            const std::string base = dir(name + std::to_string(k));
            WriteFileBytes(base + ".hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS " + std::to_string(H) + "\nNCOLS " + std::to_string(W) +
                                              "\nNBITS 16\nPIXELTYPE SIGNEDINT\nHZOOM 1\nNODATA -9999\n");
            // The same north-west corner to the millimetre: the first cell's centre half a cell in.
            const double cell = std::atof(cells[k]);
            WriteFileBytes(base + ".blw", std::string(cells[k]) + "\n0\n0\n-" + cells[k] + "\n" + Num(626800.25 + cell / 2) +
                                              "\n" + Num(1011000.5 - cell / 2) + "\n");
            WriteFileBytes(base + ".bil", data);
            if (!withGdal) {
                CGeoDEM dem;
                ASSERT_EQ(dem.LoadRasterFile(CString((base + ".bil").c_str())), 1);
                CGeoVectorLayer layer;
                layer.SetUnit(3);
                AfxClearMessageLog();
                ASSERT_GT(dem.CreateContour(layer, 10.0), 0);
                EXPECT_EQ(AllMessages(), "") << cells[k];
                lines[k] = LinesByLevel(layer);
                continue;
            }
            CGeoDEM dem;
            ASSERT_EQ(dem.LoadRasterFile(CString((base + ".bil").c_str())), 1);
            CGeoVectorLayer layer;
            layer.SetUnit(3);
            AfxClearMessageLog();
            ASSERT_GT(dem.CreateContour(layer, 10.0), 0);
            EXPECT_EQ(AllMessages(), "") << cells[k];
            lines[k] = LinesByLevel(layer);

            // GDAL's count of lines at each level from the same file.
            Shell("gdal_contour -q -i 10 -a elev -f CSV -lco GEOMETRY=AS_WKT " + base + ".bil " + base + ".csv");
            std::istringstream in(ReadFileBytes(base + ".csv"));
            std::string row;
            std::getline(in, row);
            std::map<long, size_t> theirs;
            while (std::getline(in, row)) ++theirs[std::lround(std::atof(row.c_str() + row.rfind(',') + 1))];
            ASSERT_FALSE(theirs.empty());
            // A level at the lowest or highest height meets nodes without crossing them, which GDAL and
            // the library count differently: the levels between are compared.
            for (const auto& [level, count] : theirs)
                if (level > dem.GetMinElevation() && level < dem.GetMaxElevation()) {
                    EXPECT_EQ(lines[k][level].size(), count) << cells[k] << " level " << level;
                }
        }
        ASSERT_EQ(lines[0].size(), lines[1].size());
        for (const auto& [level, mine] : lines[0]) {
            const auto& other = lines[1][level];
            ASSERT_EQ(mine.size(), other.size()) << "level " << level;
            for (size_t i = 0; i < mine.size(); ++i) {
                ASSERT_EQ(mine[i].size(), other[i].size()) << "level " << level << " line " << i;
                for (size_t j = 0; j < mine[i].size(); ++j) {
                    EXPECT_LE(std::abs(mine[i][j].x - other[i][j].x), 1) << "level " << level << " line " << i;
                    EXPECT_LE(std::abs(mine[i][j].y - other[i][j].y), 1) << "level " << level << " line " << i;
                }
            }
        }
    };
    trace("hills", hillData, true);
    // Against each other only: where every cell may be a saddle, GDAL resolves some differently.
    trace("levels", levelData, false);
}
