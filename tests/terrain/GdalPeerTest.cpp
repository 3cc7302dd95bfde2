// GDAL as an outside reader and writer of the BIL and grid files the DEM writes and reads. Skipped
// where GDAL's command-line tools are not installed (scripts/install-deps installs gdal-bin).
#include "terrain/GeoDEM.h"

#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"
#include "terrain/GeoDEMLayer.h"
#include "vector/GeoPLine.h"
#include "DemFixtures.h"
#include "support/TempDir.h"

#include <afx/Dc.h>
#include <afx/WinApp.h>
#include <ostrel/Units.h>
#include <gtest/gtest.h>
#include <win32/gdirecord.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using demtest::MakeDemFn;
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

// An ESRI ASCII grid as GDAL prints it.
struct AsciiGrid {
    int ncols = 0, nrows = 0;
    double xll = 0, yll = 0, cell = 0, nodata = 0;
    std::vector<double> values;  // north row first
};

AsciiGrid ReadAscii(const std::string& path)
{
    std::istringstream in(ReadFileBytes(path));
    AsciiGrid g;
    std::string key;
    for (int i = 0; i < 6 && in >> key; ++i) {
        // A grid without no-data has five keys: the sixth token is the first value.
        if (!std::isalpha(static_cast<unsigned char>(key[0]))) {
            g.values.push_back(std::atof(key.c_str()));
            break;
        }
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "ncols") in >> g.ncols;
        else if (key == "nrows") in >> g.nrows;
        else if (key == "xllcorner") in >> g.xll;
        else if (key == "yllcorner") in >> g.yll;
        else if (key == "cellsize") in >> g.cell;
        else if (key == "nodata_value") in >> g.nodata;
    }
    double v;
    while (in >> v) g.values.push_back(v);
    return g;
}

// Heights below and above zero, with no-data nodes.
std::unique_ptr<CGeoDEM> SignedDem()
{
    return MakeDemFn(
        40, 30, [](int c, int r) { return (c * 7 + r * 3) % 17 == 0 ? -99999 : (c - 20) * 37 + (r - 15) * 11; }, 2000,
        5300, 10.0, 0.1);
}

}  // namespace

TEST(GdalPeer, SignedBilOpensInGdalWithItsSignsAndNoData)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    auto dem = SignedDem();
    ASSERT_EQ(dem->SaveAsBil(CString(dir("s.bil").c_str()), 32), 1);
    const std::string info = Shell("gdalinfo " + dir("s.bil"));
    EXPECT_NE(info.find("Size is 40, 30"), std::string::npos) << info;
    EXPECT_NE(info.find("Type=Int32"), std::string::npos) << info;
    EXPECT_NE(info.find("Origin = (2000.000000000000000,5300.000000000000000)"), std::string::npos) << info;

    // The values as GDAL reads them, with the header's invalid value as no-data.
    Shell("gdal_translate -q -of AAIGrid -a_nodata -99999 " + dir("s.bil") + " " + dir("s.asc"));
    const AsciiGrid g = ReadAscii(dir("s.asc"));
    ASSERT_EQ(g.ncols, 40);
    ASSERT_EQ(g.nrows, 30);
    EXPECT_DOUBLE_EQ(g.xll, 2000);
    EXPECT_DOUBLE_EQ(g.yll, 5000);
    EXPECT_DOUBLE_EQ(g.cell, 10);
    ASSERT_EQ(g.values.size(), 1200u);
    int nodata = 0, expectedNodata = 0;
    double lo = 1e300, hi = -1e300;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            double stored = 0;
            ASSERT_EQ(dem->GetPixel(static_cast<LONG>(c), static_cast<LONG>(r), stored), 1);
            const LONG value = static_cast<LONG>(std::lround(stored / 0.1));
            const double seen = g.values[static_cast<size_t>(r) * 40 + c];
            EXPECT_EQ(seen, static_cast<double>(value)) << c << "," << r;
            if (value == -99999) ++expectedNodata;
            if (seen == g.nodata) ++nodata;
            else lo = std::min(lo, seen), hi = std::max(hi, seen);
        }
    EXPECT_EQ(nodata, expectedNodata);
    EXPECT_GT(nodata, 0);
    EXPECT_EQ(lo, dem->GetMinElevation());
    EXPECT_EQ(hi, dem->GetMaxElevation());
    EXPECT_LT(lo, 0);
}

TEST(GdalPeer, GdalWrittenBilAndAsciiGridsReadWithTheSameValues)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    auto dem = SignedDem();
    ASSERT_EQ(dem->SaveAsBil(CString(dir("s.bil").c_str()), 32), 1);
    // GDAL's EHdr writer puts the position into the header (ULXMAP...) and writes no world file.
    Shell("gdal_translate -q -of EHdr " + dir("s.bil") + " " + dir("g.bil"));
    const std::string hdr = ReadFileBytes(dir("g.hdr"));
    ASSERT_NE(hdr.find("PIXELTYPE"), std::string::npos) << hdr;
    ASSERT_NE(hdr.find("ULXMAP"), std::string::npos) << hdr;
    ASSERT_FALSE(std::filesystem::exists(dir("g.blw")));
    CGeoDEM back;
    ASSERT_EQ(back.LoadRasterFile(CString(dir("g.bil").c_str())), 1);
    EXPECT_EQ(back.GetPosition(), dem->GetPosition());
    ASSERT_EQ(back.GetWidth(), 40);
    ASSERT_EQ(back.GetHeight(), 30);
    EXPECT_EQ(std::memcmp(back.GetNodes(), dem->GetNodes(), 40 * 30 * 4), 0);

    // The ".grd" text: same size, corner and values through GDAL's ASCII grid.
    ASSERT_EQ(dem->SaveAsGrd(CString(dir("s.grd").c_str())), 1);
    CGeoDEM fromGrd;
    ASSERT_EQ(fromGrd.LoadRasterFile(CString(dir("s.grd").c_str())), 1);
    EXPECT_EQ(std::memcmp(fromGrd.GetNodes(), dem->GetNodes(), 40 * 30 * 4), 0);
}

// A BIL whose values start after bytes of another program's (SKIPBYTES) reads node for node as GDAL reads
// it.
TEST(GdalPeer, BilWithSkipBytesReadsAsGdalReadsIt)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    const int w = 5, h = 4;
    std::string data = "7 bytes";
    for (int i = 0; i < w * h; ++i) {
        const int v = i == 6 ? -9999 : (i * 37 % 23 - 11) * 3 + (i << 8);  // big-endian 16 bits
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
        data.push_back(static_cast<char>(v & 0xFF));
    }
    WriteFileBytes(dir("k.hdr"), "BYTEORDER M\nLAYOUT BIL\nNROWS 4\nNCOLS 5\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
                                 "SKIPBYTES 7\nNODATA -9999\n");
    WriteFileBytes(dir("k.blw"), "30\n0\n0\n-30\n500015\n3000105\n");
    WriteFileBytes(dir("k.bil"), data);
    Shell("gdal_translate -q -of AAIGrid " + dir("k.bil") + " " + dir("k.asc"));
    const AsciiGrid g = ReadAscii(dir("k.asc"));
    ASSERT_EQ(g.values.size(), static_cast<size_t>(w * h));
    EXPECT_DOUBLE_EQ(g.xll, 500000);
    EXPECT_DOUBLE_EQ(g.yll, 3000000);
    CGeoDEM dem;
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("k.bil").c_str())), 1);
    EXPECT_EQ(dem.GetPosition(), CRect(500000, 3000000, 500150, 3000120));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            EXPECT_EQ(dem.GetNodes()[(h - 1 - r) * w + c], g.values[static_cast<size_t>(r * w + c)]) << c << "," << r;
    EXPECT_EQ(dem.GetInvalidElevation(), -9999);
}

// A BIL that GDAL made from a grid of its own reading lands where gdalinfo places it.
TEST(GdalPeer, GdalWrittenBilLandsAtGdalsPlacement)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    std::string asc = "ncols 4\nnrows 3\nxllcorner 517250\nyllcorner 3401870\ncellsize 30\n";
    for (int r = 0; r < 3; ++r) asc += std::to_string(100 + r) + " 200 300 " + std::to_string(400 - r) + "\n";
    WriteFileBytes(dir("a.asc"), asc);
    Shell("gdal_translate -q -of EHdr -ot Int32 " + dir("a.asc") + " " + dir("g.bil"));
    const std::string info = Shell("gdalinfo " + dir("g.bil"));
    ASSERT_NE(info.find("Origin = (517250.000000000000000,3401960.000000000000000)"), std::string::npos) << info;
    ASSERT_NE(info.find("Pixel Size = (30.000000000000000,-30.000000000000000)"), std::string::npos) << info;
    ASSERT_FALSE(std::filesystem::exists(dir("g.blw")));
    CGeoDEM dem;
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("g.bil").c_str())), 1);
    EXPECT_EQ(dem.GetPosition(), CRect(517250, 3401870, 517370, 3401960));
    EXPECT_EQ(dem.GetCellSize(), 30.0);
    ASSERT_EQ(dem.GetWidth(), 4);
    ASSERT_EQ(dem.GetHeight(), 3);
    double v = 0;  // stored values times the default elevation scale, 0.1
    ASSERT_EQ(dem.GetPixel(0L, 0L, v), 1);  // the north row's first node
    EXPECT_DOUBLE_EQ(v, 10.0);
    ASSERT_EQ(dem.GetPixel(3L, 2L, v), 1);
    EXPECT_DOUBLE_EQ(v, 39.8);
}

TEST(GdalPeer, ContoursMatchGdalContourOnAGaussianHill)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    // A hill of 80 x 60 nodes, 10 m apart, heights stored in decimetres.
    auto dem = MakeDemFn(
        80, 60,
        [](int c, int r) {
            const double d2 = (c - 40.3) * (c - 40.3) + (r - 29.6) * (r - 29.6);
            return static_cast<LONG>(std::lround(10 * (20 + 500 * std::exp(-d2 / 300.0))));
        },
        0, 600, 10.0, 0.1);
    ASSERT_EQ(dem->SaveAsBil(CString(dir("h.bil").c_str()), 32), 1);
    CGeoVectorLayer layer;
    layer.SetUnit(6);
    ASSERT_GT(dem->CreateContour(layer, 100.0), 0);
    std::map<int, std::vector<std::vector<CPoint>>> ours;
    for (int id = 1; id <= layer.GetMaxID(); ++id) {
        auto* line = static_cast<CGeoPLine*>(layer.FindObj(static_cast<UINT>(id)));
        std::vector<CPoint> pts;
        for (int i = 0; i < line->GetPoints(); ++i) pts.push_back(line->GetPoint(i));
        ours[static_cast<int>(std::lround(line->GetZ()))].push_back(pts);
    }
    // GDAL places values at cell centres: the same nodes, half a cell east and south of ours. Its
    // elevations are the stored decimetres, so its interval is 1000.
    Shell("gdal_contour -q -i 1000 -a elev -f CSV -lco GEOMETRY=AS_WKT " + dir("h.bil") + " " + dir("c.csv"));
    const std::string csv = ReadFileBytes(dir("c.csv"));
    std::map<int, std::vector<std::vector<std::pair<double, double>>>> theirs;
    std::istringstream in(csv);
    std::string row;
    std::getline(in, row);  // header
    while (std::getline(in, row)) {
        const size_t open = row.find("((") != std::string::npos ? row.find("((") + 2 : row.find('(') + 1;
        const size_t close = row.find(')');
        const size_t comma = row.rfind(',');
        const int elev = static_cast<int>(std::lround(std::atof(row.c_str() + comma + 1) / 10));
        std::vector<std::pair<double, double>> pts;
        std::istringstream coords(row.substr(open, close - open));
        double x, y;
        char sep;
        while (coords >> x >> y) {
            pts.push_back({x - 5.0, y + 5.0});
            coords >> sep;
        }
        theirs[elev].push_back(pts);
    }
    ASSERT_FALSE(theirs.empty()) << csv.substr(0, 500);
    for (const auto& [elev, lines] : theirs) {
        ASSERT_EQ(ours[elev].size(), lines.size()) << "level " << elev;
        // Every vertex of ours lies within one cell of GDAL's line of the same level.
        for (const auto& line : ours[elev])
            for (const CPoint& p : line) {
                double best = 1e300;
                for (const auto& g : lines)
                    for (const auto& q : g) best = std::min(best, std::hypot(p.x - q.first, p.y - q.second));
                EXPECT_LT(best, 10.0) << "level " << elev << " at " << p.x << "," << p.y;
            }
    }
}

namespace {

// A signed grid of 5 x 4 at UTM (500000, 9000000) written by GDAL's ASCII grid reader: -1 marks
// no-data in the source, and the other values reach below zero.
const char kSignedAsc[] =
    "ncols 5\nnrows 4\nxllcorner 500000\nyllcorner 9000000\ncellsize 30\nNODATA_value -1\n"
    "-1 5 -7 300 -32768\n2 -1 40 -200 7\n0 1 2 3 4\n-5 -6 -1 8 9\n";

std::string WithoutLine(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) != 0) out += line + "\n";
    return out;
}

std::string LastMessage()
{
    const auto& log = AfxGetMessageLog();
    return log.empty() ? std::string() : std::string(log.back().text);
}

}  // namespace

// BILs as GDAL's EHdr driver writes them (Int16 / Int32, with and without NODATA and PIXELTYPE) load with
// GDAL's values, no-data and placement; a header saying neither keeps the unsigned default.
TEST(GdalPeer, GdalWrittenBilsKeepSignsNoDataAndPlacement)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    WriteFileBytes(dir("s.asc"), kSignedAsc);
    struct Case {
        const char* name;
        const char* type;
        const char* drop[2];   // header lines taken out after GDAL wrote it ("" none)
        const char* add;       // a line added ("" none)
        bool gdalNoData;       // GDAL's reading has no-data -1 too
        LONG invalid;          // the DEM's invalid value
        LONG minusOne;         // how the source's -1 reads
        LONG minus7;           // how -7 reads
    } cases[] = {
        {"i16", "Int16", {"", ""}, "", true, -1, -1, -7},
        {"i16nonodata", "Int16", {"NODATA", ""}, "", false, 0, -1, -7},
        {"i16nopixeltype", "Int16", {"PIXELTYPE", ""}, "", true, -1, -1, -7},  // a negative NODATA: signed
        {"i16neither", "Int16", {"PIXELTYPE", "NODATA"}, "", false, 0, 65535, 65529},  // unsigned by default
        {"i32", "Int32", {"", ""}, "", true, -1, -1, -7},
        {"i32nonodata", "Int32", {"NODATA", ""}, "", false, 0, -1, -7},
        {"i16both", "Int16", {"", ""}, "InvalidValue 5\n", true, 5, -1, -7},  // the library's own key wins
    };
    for (const Case& c : cases) {
        const std::string bil = dir(std::string(c.name) + ".bil"), hdr = dir(std::string(c.name) + ".hdr");
        Shell("gdal_translate -q -of EHdr -ot " + std::string(c.type) + " " + dir("s.asc") + " " + bil);
        std::string header = ReadFileBytes(hdr);
        ASSERT_NE(header.find("ULYMAP"), std::string::npos) << c.name << header;
        for (const char* key : c.drop)
            if (*key) header = WithoutLine(header, key);
        WriteFileBytes(hdr, header + c.add);
        std::remove((bil + ".aux.xml").c_str());
        // GDAL's own reading of the file as it now is.
        Shell("gdal_translate -q -of AAIGrid " + bil + " " + dir("g.asc"));
        const AsciiGrid g = ReadAscii(dir("g.asc"));
        ASSERT_EQ(g.values.size(), 20u) << c.name;
        CGeoDEM dem;
        ASSERT_EQ(dem.LoadRasterFile(CString(bil.c_str())), 1) << c.name;
        EXPECT_EQ(dem.GetPosition(), CRect(500000, 9000000, 500150, 9000120)) << c.name;
        EXPECT_EQ(dem.GetPosition().left, g.xll) << c.name;
        EXPECT_EQ(dem.GetPosition().top, g.yll) << c.name;
        EXPECT_EQ(dem.GetInvalidElevation(), c.invalid) << c.name;
        const LONG* v = dem.GetNodes();
        // Node (column c, row r from the north) is band row H - 1 - r.
        EXPECT_EQ(v[3 * 5 + 0], c.minusOne) << c.name;
        EXPECT_EQ(v[3 * 5 + 2], c.minus7) << c.name;
        int ours = 0, theirs = 0;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 5; ++col) {
                const LONG stored = v[(3 - r) * 5 + col];
                const double seen = g.values[static_cast<size_t>(r) * 5 + col];
                ours += stored == dem.GetInvalidElevation();
                theirs += c.gdalNoData && seen == g.nodata;
                if (stored != dem.GetInvalidElevation()) {
                    EXPECT_EQ(static_cast<double>(stored), seen) << c.name;
                }
            }
        if (c.gdalNoData && c.invalid == -1) {
            EXPECT_EQ(ours, theirs) << c.name;
        }
        // The range leaves no-data out: -32768 is the lowest height GDAL reads in every signed case.
        if (c.minusOne == -1) {
            EXPECT_EQ(dem.GetMinElevation(), -32768) << c.name;
        }
    }
}

// A DEM moved to a layer's origin writes ground coordinates in metres, whatever unit its bounds are kept
// in: GDAL places its BIL where the map has it, and the library reads both files back at the same ground
// position.
TEST(GdalPeer, DemFilesCarryTheOrigin)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    auto value = [](int c, int r) { return c * 10 + r; };
    // The same ground grid: kept in metres and moved to an origin 9,000 km north; kept in millimetres
    // from an origin at its south-west corner.
    auto metres = MakeDemFn(6, 4, value, 500000, 9001200, 30.0, 0.1);
    ASSERT_EQ(metres->MoveOrigin(0.0, 9000000.0), 1);
    EXPECT_EQ(metres->GetPosition(), CRect(500000, 1080, 500180, 1200));
    auto millimetres = MakeDemFn(6, 4, value, 0, 120000, 30000.0, 0.1);
    millimetres->SetUnit(3);
    millimetres->SetOrigin(500000.0, 9001080.0);
    for (CGeoDEM* dem : {metres.get(), millimetres.get()}) {
        const std::string unit = std::to_string(dem->GetUnit());
        ASSERT_EQ(dem->SaveAsBil(CString(dir("o" + unit + ".bil").c_str()), 32), 1);
        const std::string info = Shell("gdalinfo " + dir("o" + unit + ".bil"));
        EXPECT_NE(info.find("Origin = (500000.000000000000000,9001200.000000000000000)"), std::string::npos) << info;
        EXPECT_NE(info.find("Pixel Size = (30.000000000000000,-30.000000000000000)"), std::string::npos) << info;
        ASSERT_EQ(dem->SaveAsGrd(CString(dir("o" + unit + ".grd").c_str())), 1);
        for (const char* ext : {".bil", ".grd"}) {
            CGeoDEM back;
            ASSERT_EQ(back.LoadRasterFile(CString(dir("o" + unit + ext).c_str())), 1) << unit << ext;
            EXPECT_EQ(back.GetPosition(), CRect(500000, 9001080, 500180, 9001200)) << unit << ext;
            EXPECT_DOUBLE_EQ(back.GetCellSize(), 30.0) << unit << ext;
            EXPECT_EQ(std::memcmp(back.GetNodes(), dem->GetNodes(), 6 * 4 * 4), 0) << unit << ext;
        }
    }
}

// Grids of other programs under the DEM's extensions are refused with a message naming them.
TEST(GdalPeer, SurferGridsAreRefusedAndNamed)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    WriteFileBytes(dir("s.asc"), kSignedAsc);
    struct Case {
        const char* format;
        const char* file;
        const char* said;
    } cases[] = {
        {"GSAG", "a.grd", "不支持Surfer文本格式(DSAA)的DEM文件: "},
        {"GSBG", "b.grd", "不支持Surfer 6二进制格式(DSBB)的DEM文件: "},
        {"GTiff", "t.tif", "不支持的DEM文件格式: "},
    };
    for (const Case& c : cases) {
        Shell("gdal_translate -q -of " + std::string(c.format) + " " + dir("s.asc") + " " + dir(c.file));
        AfxClearMessageLog();
        CGeoDEM dem;
        EXPECT_EQ(dem.LoadRasterFile(CString(dir(c.file).c_str())), 0) << c.format;
        EXPECT_EQ(LastMessage(), c.said + dir(c.file)) << c.format;
    }
    // A BIL of two bands would read the second band's rows as more rows of the first.
    Shell("gdal_translate -q -of EHdr -ot Int16 -b 1 -b 1 " + dir("s.asc") + " " + dir("two.bil"));
    AfxClearMessageLog();
    CGeoDEM dem;
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("two.bil").c_str())), 0);
    ASSERT_GE(AfxGetMessageLog().size(), 1u);
    EXPECT_EQ(std::string(AfxGetMessageLog()[0].text), "不支持多波段的BIL格式DEM(NBANDS 2): " + dir("two.bil"));
}

namespace {

// gdalinfo -stats of a one-band file: "Minimum=..., Maximum=...", the no-data value and the share of
// valid cells as printed.
struct GdalStats {
    std::string minMax, noData, validPercent;
};

GdalStats StatsOf(const std::string& path)
{
    const std::string info = Shell("gdalinfo -stats " + path);
    auto lineAfter = [&](const std::string& key) {
        const size_t at = info.find(key);
        return at == std::string::npos ? std::string() : info.substr(at + key.size(), info.find('\n', at) - at - key.size());
    };
    GdalStats s;
    const std::string range = lineAfter("Minimum=");
    s.minMax = range.substr(0, range.find(", Mean"));
    s.noData = lineAfter("NoData Value=");
    s.validPercent = lineAfter("STATISTICS_VALID_PERCENT=");
    return s;
}

}  // namespace

// A BIL the library writes names its no-data for GDAL too (NODATA beside InvalidValue): GDAL leaves
// those nodes out of its statistics. A narrow file whose invalid value it cannot hold has none. The
// library reads its new files, and one written before (no NODATA), alike.
TEST(GdalPeer, WrittenBilNamesItsNoDataForGdal)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    struct Case {
        const char* name;
        int bits;
        LONG invalid;
        bool holes;             // every fifth node invalid
        const char* noData;     // GDAL's no-data ("" none)
        const char* validPercent;
    } cases[] = {
        {"i32", 32, -32768, true, "-32768", "80"},
        {"u16", 16, 65535, true, "65535", "80"},
        {"u8", 8, 0, true, "0", "80"},
        {"u16far", 16, -99999, false, "", ""},  // the invalid value does not fit 16 unsigned bits
    };
    for (const Case& c : cases) {
        const bool holes = c.holes;
        const LONG invalid = c.invalid;
        auto dem = MakeDemFn(5, 4, [&](int col, int r) { return holes && (col + r * 5) % 5 == 2 ? invalid : 10 + col * 7 + r * 3; },
                             181000, 333000, 40.0, 1.0, c.invalid);
        const std::string bil = dir(std::string(c.name) + ".bil");
        ASSERT_EQ(dem->SaveAsBil(CString(bil.c_str()), c.bits), 1) << c.name;
        const GdalStats s = StatsOf(bil);
        EXPECT_EQ(s.noData, c.noData) << c.name;
        // GDAL's range is that of the valid heights: the no-data nodes are not taken for heights.
        EXPECT_EQ(s.minMax, "10.000, Maximum=47.000") << c.name;
        if (*c.validPercent) {
            EXPECT_EQ(s.validPercent, c.validPercent) << c.name;
        }
        std::remove((bil + ".aux.xml").c_str());

        // The new file and the same file without NODATA (as written before) load the same grid.
        const std::string hdr = dir(std::string(c.name) + ".hdr");
        const std::string header = ReadFileBytes(hdr);
        EXPECT_EQ(header.find("NODATA") != std::string::npos, *c.noData != 0) << c.name << header;
        for (const std::string& text : {header, WithoutLine(header, "NODATA")}) {
            WriteFileBytes(hdr, text);
            CGeoDEM back;
            ASSERT_EQ(back.LoadRasterFile(CString(bil.c_str())), 1) << c.name;
            EXPECT_EQ(back.GetInvalidElevation(), c.invalid) << c.name;
            EXPECT_EQ(back.GetPosition(), dem->GetPosition()) << c.name;
            EXPECT_EQ(std::memcmp(back.GetNodes(), dem->GetNodes(), 5 * 4 * 4), 0) << c.name;
        }
    }
}

// A grid in longitude and latitude loads, and the user is told to project it: by the ".prj" GDAL
// writes beside it, or without one by a cell far below a metre within longitudes and latitudes. A
// projected ".prj" and a grid in metres say nothing.
TEST(GdalPeer, GridInDegreesIsSaid)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    // terra's elev grid in small: 0.00833 degree cells at (5.74, 49.44).
    WriteFileBytes(dir("deg.asc"), "ncols 4\nnrows 3\nxllcorner 5.741666666\nyllcorner 49.441666666\n"
                                   "cellsize 0.008333333\nNODATA_value -32768\n"
                                   "300 310 320 330\n305 315 -32768 335\n301 311 321 331\n");
    WriteFileBytes(dir("m.asc"), kSignedAsc);
    // Whole-degree cells: only a ".prj" can tell these from metres.
    WriteFileBytes(dir("deg1.asc"), "ncols 4\nnrows 3\nxllcorner 5\nyllcorner 49\ncellsize 1\n"
                                    "300 310 320 330\n305 315 325 335\n301 311 321 331\n");
    struct Case {
        const char* source;
        const char* file;
        const char* srs;   // -a_srs ("" none: no .prj)
        bool said;
    } cases[] = {
        {"deg.asc", "geo.bil", "EPSG:4326", true},
        {"deg.asc", "bare.bil", "", true},          // no .prj: the cell tells
        {"deg.asc", "proj.bil", "EPSG:32631", false},  // the .prj says metres whatever the cell
        {"m.asc", "utm.bil", "EPSG:32631", false},
        {"m.asc", "utmbare.bil", "", false},
        {"deg1.asc", "coarse.bil", "EPSG:4326", true},
        {"deg1.asc", "coarsebare.bil", "", false},
    };
    const std::string said = "DEM的坐标是经纬度(度), 不是米: 请先将格网投影: ";
    for (const Case& c : cases) {
        Shell("gdal_translate -q -of EHdr -ot Int16 " + (*c.srs ? "-a_srs " + std::string(c.srs) + " " : std::string()) +
              dir(c.source) + " " + dir(c.file));
        const std::string prj = dir(std::string(c.file).substr(0, std::strlen(c.file) - 4) + ".prj");
        ASSERT_EQ(std::filesystem::exists(prj), *c.srs != 0) << c.file;
        AfxClearMessageLog();
        CGeoDEM dem;
        ASSERT_EQ(dem.LoadRasterFile(CString(dir(c.file).c_str())), 1) << c.file;
        EXPECT_EQ(LastMessage(), c.said ? said + dir(c.file) : std::string()) << c.file;
        // The window reader says the same.
        AfxClearMessageLog();
        CGeoDEM window;
        // The window reader takes whole metres.
        CRect all = dem.GetPosition();
        ::ChangeUnit(dem.GetUnit(), 6, static_cast<RECT&>(all));
        if (all.Width() > 0 && all.Height() > 0) {
            ASSERT_EQ(window.LoadBilBlock(CString(dir(c.file).c_str()), all, 0), 1) << c.file;
            EXPECT_EQ(LastMessage(), c.said ? said + dir(c.file) : std::string()) << c.file;
        }
    }
    // A ".grd" with a geographic ".prj" beside it is said too.
    CGeoDEM geo;
    ASSERT_EQ(geo.LoadRasterFile(CString(dir("utmbare.bil").c_str())), 1);
    ASSERT_EQ(geo.SaveAsGrd(CString(dir("g.grd").c_str())), 1);
    std::filesystem::copy_file(dir("geo.prj"), dir("g.prj"));
    AfxClearMessageLog();
    CGeoDEM grd;
    ASSERT_EQ(grd.LoadRasterFile(CString(dir("g.grd").c_str())), 1);
    EXPECT_EQ(LastMessage(), said + dir("g.grd"));
}

namespace {

std::string OnlyMessages()
{
    std::string all;
    for (const auto& m : AfxGetMessageLog()) all += std::string(m.text) + "\n";
    return all;
}

// The first object of a raster layer.
template <class T>
T* First(CGeoLayer* layer)
{
    auto* raster = dynamic_cast<CGeoRasterLayer*>(layer);
    return raster && raster->GetObjectCount() > 0 ? dynamic_cast<T*>(raster->GetObjectList().GetHead()) : nullptr;
}

}  // namespace

// A host run in its project folder names its files relative to it: the DEM and the image of d/ in
// layers saved as d/dem.LYR and d/img.LYR of the map d/m.map. Opened again from the same folder (or the
// layer file from anywhere), both layers find their rasters by the same rule, and names are written with
// '/'. A layer file whose record names the grid relative to the current folder, not its own, does not
// find it: a name in a file is taken from that file's folder only.
TEST(GdalPeer, RasterLayersSavedInARelativeFolderFindTheirFilesAgain)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    struct Back {
        std::string to;
        ~Back() { EXPECT_EQ(chdir(to.c_str()), 0); }
    } back{here};
    std::filesystem::create_directories("d");
    WriteFileBytes("d/s.asc", kSignedAsc);
    Shell("gdal_translate -q -of EHdr -ot Int16 d/s.asc d/dem.bil");
    Shell("gdal_translate -q -of GTiff -ot Byte -scale d/s.asc d/img.tif");

    {
        auto* dem = new CGeoDEM;
        ASSERT_EQ(dem->LoadRasterFile("d/dem.bil"), 1);
        CGeoDEMLayer* demLayer = CreateDemLayer(CRect(), "dem", "", 1, 0);
        ASSERT_EQ(demLayer->Add(dem), 1);
        auto* image = new CGeoImage;
        ASSERT_EQ(image->LoadRasterFile("d/img.tif"), 1);
        CGeoImageLayer* imageLayer = CreateImageLayer(nullptr, "img", "", 1, 0);
        ASSERT_EQ(imageLayer->Add(image), 1);
        CGeoMap map;
        map.AddLayer(demLayer, -1);
        map.AddLayer(imageLayer, -1);
        demLayer->SetFileName("d/dem.LYR");
        imageLayer->SetFileName("d/img.LYR");
        CFile file("d/m.map", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        map.Serialize(ar);
        ar.Close();
        // The same DEM layer with its grid named relative to the project folder, the current one.
        CMemFile mem;
        CArchive old(&mem, CArchive::store);
        old << CString("CGeoDEMLayer");
        demLayer->Serialize(old);
        old.Close();
        WriteFileBytes("d/old.LYR", std::string(mem.Data().begin(), mem.Data().end()));
    }

    AfxClearMessageLog();
    CGeoMap loaded;
    {
        CFile file("d/m.map", CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    EXPECT_EQ(OnlyMessages(), "");
    ASSERT_EQ(loaded.GetLayerCount(), 2);
    auto* dem = First<CGeoDEM>(loaded.FindLayer(0));
    auto* image = First<CGeoImage>(loaded.FindLayer(1));
    ASSERT_NE(dem, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(dem->GetNodes(), nullptr);
    // The map names its layer files relative to its folder and opens them from there.
    EXPECT_EQ(loaded.FindLayer(0)->GetFileName(), CString(dir("d/dem.LYR").c_str()));
    EXPECT_EQ(dem->GetFileName(), CString(dir("d/dem.bil").c_str()));
    EXPECT_TRUE(image->GetDIB()->Ready());
    EXPECT_EQ(image->GetFileName(), CString(dir("d/img.tif").c_str()));

    // The layer file alone, from another folder: the grid beside it.
    ASSERT_EQ(chdir(here.c_str()), 0);
    CGeoLayer* far = loaded.LoadLayer(dir("d/dem.LYR").c_str());
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    ASSERT_NE(First<CGeoDEM>(far), nullptr);
    EXPECT_NE(First<CGeoDEM>(far)->GetNodes(), nullptr);
    EXPECT_EQ(First<CGeoDEM>(far)->GetFileName(), CString(dir("d/dem.bil").c_str()));
    delete far;

    // That layer file, from the project folder: its grid is looked for beside it only.
    AfxClearMessageLog();
    CGeoLayer* before = loaded.LoadLayer("d/old.LYR");
    ASSERT_NE(First<CGeoDEM>(before), nullptr);
    EXPECT_EQ(First<CGeoDEM>(before)->GetNodes(), nullptr);
    EXPECT_EQ(First<CGeoDEM>(before)->GetFileName(), CString("d/d/dem.bil"));
    EXPECT_EQ(OnlyMessages(), "DEM文件不存在: d/d/dem.bil\n");
    delete before;

    // The grid gone: the message names it with the platform's separator.
    std::filesystem::rename("d/dem.bil", "away.bil");
    AfxClearMessageLog();
    CGeoLayer* missing = loaded.LoadLayer("d/dem.LYR");
    EXPECT_EQ(OnlyMessages(), "DEM文件不存在: d/dem.bil\n");
    delete missing;
}

namespace {

// The numbers after "key": in gdalinfo -json output: an array's first count numbers, or one number.
std::vector<double> JsonNumbers(const std::string& json, const std::string& key, size_t count)
{
    std::vector<double> out;
    size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return out;
    at += key.size() + 3;
    while (at < json.size() && out.size() < count) {
        const char ch = json[at];
        if (ch == ']' || ch == '}') break;
        if (ch == '[' || ch == ',' || std::isspace(static_cast<unsigned char>(ch))) {
            ++at;
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(json.c_str() + at, &end);
        if (end == json.c_str() + at) break;
        out.push_back(v);
        at = static_cast<size_t>(end - json.c_str());
    }
    return out;
}

}  // namespace

// Remarks in a BIL header ('#' lines, and words after a value) are not read as keys: the grid's size,
// placement, cell and no-data are those gdalinfo reads from the same header, and a header that says
// PROJECTION GEOGRAPHIC is said to be in degrees exactly when GDAL reads it as a geographic system.
TEST(GdalPeer, BilHeaderRemarksReadAsGdalReadsThem)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    const std::string keys = "BYTEORDER I\nLAYOUT BIL\nNROWS 3\nNCOLS 4\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
                             "ULXMAP 505\nULYMAP 1025\nXDIM 10\nYDIM 10\nNODATA -32768\n";
    std::string crlf;
    for (char ch : "byteorder i\nnrows 3\nncols 4\nnbits 16\npixeltype signedint\n# ncols 9\nulxmap 505\n"
                   "ulymap 1025\nxdim 10\nydim 10\nnodata -32768\n# nodata 0\n") {
        if (ch == '\n') crlf += '\r';
        if (ch) crlf += ch;
    }
    const struct {
        const char* what;
        std::string hdr;
    } cases[] = {
        {"keys alone", keys},
        {"a remark naming XDIM", keys + "# xdim 30 in the source survey\n"},
        {"a remark naming NODATA", keys + "# nodata was -9999 in the old file\n"},
        {"a remark naming NCOLS", keys + "# ncols as counted by hand\n"},
        {"remarks first", "# ncols 7 nrows 9 xdim 2\n#\n" + keys},
        {"lower case keys, CR LF", crlf},
        {"words after values", WithoutLine(keys, "NODATA") + "NODATA -32768 # was -9999\nXDIM 10 metres\n"},
        {"PROJECTION GEOGRAPHIC", keys + "PROJECTION GEOGRAPHIC\n"},
    };
    std::string data;
    for (int i = 0; i < 12; ++i) {
        const int v = i == 5 ? -32768 : 100 * i - 300;
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    const std::string degrees = "DEM的坐标是经纬度(度), 不是米: 请先将格网投影: ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir("r.hdr"), c.hdr);
        WriteFileBytes(dir("r.bil"), data);
        std::remove(dir("r.bil.aux.xml").c_str());
        const std::string info = Shell("gdalinfo -json " + dir("r.bil"));
        const std::vector<double> size = JsonNumbers(info, "size", 2);
        const std::vector<double> gt = JsonNumbers(info, "geoTransform", 6);
        const std::vector<double> noData = JsonNumbers(info, "noDataValue", 1);
        ASSERT_EQ(size.size(), 2u) << info;
        ASSERT_EQ(gt.size(), 6u) << info;
        ASSERT_EQ(noData.size(), 1u) << info;
        const bool gdalGeographic = info.find("GEOGCRS") != std::string::npos;
        AfxClearMessageLog();
        CGeoDEM dem;
        ASSERT_EQ(dem.LoadRasterFile(CString(dir("r.bil").c_str())), 1) << OnlyMessages();
        EXPECT_EQ(dem.GetWidth(), size[0]);
        EXPECT_EQ(dem.GetHeight(), size[1]);
        EXPECT_EQ(dem.GetPosition().left, gt[0]);
        EXPECT_EQ(dem.GetPosition().bottom, gt[3]);  // the north edge
        EXPECT_EQ(dem.GetCellSize(), gt[1]);
        EXPECT_EQ(-dem.GetCellSize(), gt[5]);
        EXPECT_EQ(dem.GetInvalidElevation(), noData[0]);
        EXPECT_EQ(dem.GetNodes()[(3 - 1 - 1) * 4 + 1], -32768);  // the no-data node, not a height
        EXPECT_EQ(dem.GetMinElevation(), -300);
        EXPECT_EQ(OnlyMessages(), gdalGeographic ? degrees + dir("r.bil") + "\n" : std::string());
    }
}

// Cells of another height than width: GetBilRange gives the corners gdalinfo gives, and the grid, which
// holds one cell size, is refused rather than placed with square cells.
TEST(GdalPeer, NonSquareBilCellsAreRefusedWhereGdalPlacesTheirTrueEdges)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    const struct {
        const char* what;
        const char* hdrKeys;
        const char* blw;  // "" none
    } cases[] = {
        {"1000 x 1200 m", "ULXMAP 500\nULYMAP 1000\nXDIM 1000\nYDIM 1200\n", ""},
        {"GMT's 2000.486 x 2000.121 m", "", "2000.486\n0\n0\n-2000.121\n401000.243\n4399999.9395\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir("q.blw"));
        WriteFileBytes(dir("q.hdr"), std::string("NROWS 200\nNCOLS 3\nNBITS 8\n") + c.hdrKeys);
        WriteFileBytes(dir("q.bil"), std::string(600, '\1'));
        if (*c.blw) WriteFileBytes(dir("q.blw"), c.blw);
        const std::string info = Shell("gdalinfo -json " + dir("q.bil"));
        const std::vector<double> upperLeft = JsonNumbers(info, "upperLeft", 2);
        const std::vector<double> lowerRight = JsonNumbers(info, "lowerRight", 2);
        ASSERT_EQ(upperLeft.size(), 2u) << info;
        ASSERT_EQ(lowerRight.size(), 2u) << info;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(GetBilRange(CString(dir("q.bil").c_str()), x1, y1, x2, y2), 1);
        EXPECT_NEAR(x1, upperLeft[0], 1e-6);
        EXPECT_NEAR(y1, upperLeft[1], 1e-6);
        EXPECT_NEAR(x2, lowerRight[0], 1e-6);
        EXPECT_NEAR(y2, lowerRight[1], 1e-6);
        AfxClearMessageLog();
        CGeoDEM dem;
        EXPECT_EQ(dem.LoadRasterFile(CString(dir("q.bil").c_str())), 0);
        EXPECT_NE(OnlyMessages().find("不支持格网不是正方形的BIL格式DEM"), std::string::npos) << OnlyMessages();
    }
}

namespace {

// The class colours of stored values 0..900 in hundreds under the default classes (0 .. 900 present):
// a value takes the colour of its hundreds; 800 and the maximum are white, as no data is.
const COLORREF kHundredsColours[10] = {RGB(0x00, 0x75, 0x21), RGB(0x02, 0xAE, 0x4A), RGB(0x49, 0xC4, 0x2E),
                                       RGB(0xBC, 0xDF, 0x07), RGB(0xD5, 0xBA, 0x09), RGB(0xAD, 0x5A, 0x18),
                                       RGB(0xAE, 0x69, 0x6C), RGB(0xBC, 0xBA, 0xBD), RGB(0xFF, 0xFF, 0xFF),
                                       RGB(0xFF, 0xFF, 0xFF)};

struct Canvas {
    Canvas(int w, int h) { dc.Attach(win32::CreateImageDC(w, h)); }
    ~Canvas() { ::DeleteDC(dc.Detach()); }
    COLORREF At(int x, int y) { return ::GetPixel(dc.GetSafeHdc(), x, y); }
    CDC dc;
};

}  // namespace

// A GeoTIFF image and a BIL DEM of one grid, both written by GDAL, drawn from one drawing origin show
// each device pixel what GDAL's nearest resampling of that grid onto the device grid shows, at one device
// pixel a cell and zoomed 2x and 3x, with the grid's corner off the device pixels' edges: so they line
// up with each other. The image was drawn a row south at 1:1 (its bounds end a pixel short of its north
// edge), and both were squeezed or cut short by a pixel when zoomed. A grid in degrees whose corner lies
// between whole degrees was placed two ways: the image kept its corner to the thousandth, the DEM took
// whole units and was drawn 12 columns and 27 rows off.
TEST(GdalPeer, ImageAndDemOfOneGridMatchGdalsNearestResamplingAtEveryZoom)
{
    if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    const auto value = [](int c, int r) { return c == 0 && r == 0 ? 900 : (c + 3 * r) % 8 * 100; };
    const auto grey = [](int v) { return 20 + v / 100 * 25; };
    struct Grid {
        const char* what;
        int cols, rows;
        LONGLONG west, south, cell;  // thousandths of the grid's unit (millimetres for metres)
        const char* srs;
    } const grids[] = {
        {"north-east of the origin", 9, 7, 512340000, 871230000, 30000, "EPSG:32650"},
        {"across both axes", 8, 6, -120000, -90000, 30000, "EPSG:32650"},
        {"south-west of the origin", 7, 5, -60030000, -45060000, 30000, "EPSG:32650"},
        {"degrees, the corner between whole degrees", 9, 7, 7355, 46602, 30, "EPSG:4326"},
    };
    const auto decimal = [](LONGLONG thousandths) {
        char text[40];
        std::snprintf(text, sizeof text, "%.3f", thousandths / 1000.0);
        return std::string(text);
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.what);
        std::string head = "ncols " + std::to_string(g.cols) + "\nnrows " + std::to_string(g.rows) + "\nxllcorner " +
                           decimal(g.west) + "\nyllcorner " + decimal(g.south) + "\ncellsize " + decimal(g.cell) + "\n";
        std::string dem = head + "NODATA_value -9999\n", img = head;
        for (int r = 0; r < g.rows; ++r) {
            for (int c = 0; c < g.cols; ++c) {
                dem += std::to_string(value(c, r)) + " ";
                img += std::to_string(grey(value(c, r))) + " ";
            }
            dem += "\n";
            img += "\n";
        }
        WriteFileBytes(dir("dem.asc"), dem);
        WriteFileBytes(dir("img.asc"), img);
        Shell("gdal_translate -q -of GTiff -ot Byte -a_srs " + std::string(g.srs) + " " + dir("img.asc") + " " +
              dir("img.tif"));
        Shell("gdal_translate -q -of EHdr -ot Int16 -a_srs " + std::string(g.srs) + " " + dir("dem.asc") + " " +
              dir("dem.bil"));
        auto* image = new CGeoImage;
        ASSERT_EQ(image->LoadRasterFile(CString(dir("img.tif").c_str())), 1);
        image->GetGeoBoundary()->Clear();  // no red outline over the edge pixels
        CGeoImageLayer imageLayer;
        ASSERT_EQ(imageLayer.Add(image), 1);
        auto* grid = new CGeoDEM;
        ASSERT_EQ(grid->LoadRasterFile(CString(dir("dem.bil").c_str())), 1);
        grid->LevelShow(1);
        CGeoDEMLayer demLayer;
        ASSERT_EQ(demLayer.Add(grid), 1);
        for (const int zoom : {1, 2, 3}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom));
            const LONG device = static_cast<LONG>(g.cell / zoom);  // millimetres a device pixel
            const UINT scale = static_cast<UINT>(device * 10);
            // The grid's north-west corner at device (1.37, 1.61).
            const LONGLONG viewWest = g.west - LONGLONG(1.37 * device);
            const LONGLONG viewNorth = g.south + g.cell * g.rows + LONGLONG(1.61 * device);
            const int cw = g.cols * zoom + 4, ch = g.rows * zoom + 4;
            const CPoint origin(static_cast<LONG>(-viewWest), static_cast<LONG>(-viewNorth));
            Canvas imageCanvas(cw, ch), demCanvas(cw, ch);
            RECT view{0, 0, cw, ch};
            imageLayer.Draw(&imageCanvas.dc, &view, scale, origin);
            demLayer.Draw(&demCanvas.dc, &view, scale, origin, CPoint(0, 0));
            char te[200];
            std::snprintf(te, sizeof te, "-te %.3f %.3f %.3f %.3f -ts %d %d", viewWest / 1000.0,
                          (viewNorth - LONGLONG(ch) * device) / 1000.0, (viewWest + LONGLONG(cw) * device) / 1000.0,
                          viewNorth / 1000.0, cw, ch);
            Shell("gdalwarp -q -overwrite -r near " + std::string(te) + " -dstnodata 255 " + dir("img.tif") + " " +
                  dir("wi.tif") + " && gdal_translate -q -of AAIGrid " + dir("wi.tif") + " " + dir("wi.asc"));
            Shell("gdalwarp -q -overwrite -r near " + std::string(te) + " -dstnodata -32768 " + dir("dem.bil") + " " +
                  dir("wd.tif") + " && gdal_translate -q -of AAIGrid " + dir("wd.tif") + " " + dir("wd.asc"));
            const AsciiGrid wi = ReadAscii(dir("wi.asc")), wd = ReadAscii(dir("wd.asc"));
            ASSERT_EQ(wi.values.size(), size_t(cw) * ch);
            ASSERT_EQ(wd.values.size(), size_t(cw) * ch);
            int wrongImage = 0, wrongDem = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    const int i = static_cast<int>(wi.values[size_t(y) * cw + x]);
                    const int d = static_cast<int>(wd.values[size_t(y) * cw + x]);
                    const COLORREF wantImage = RGB(i, i, i);  // 255: outside, white
                    const COLORREF wantDem = d == -32768 ? RGB(255, 255, 255) : kHundredsColours[d / 100];
                    if (imageCanvas.At(x, y) != wantImage && ++wrongImage <= 3)
                        ADD_FAILURE() << "image at device " << x << "," << y << ": GDAL " << i;
                    if (demCanvas.At(x, y) != wantDem && ++wrongDem <= 3)
                        ADD_FAILURE() << "DEM at device " << x << "," << y << ": GDAL " << d;
                }
            EXPECT_EQ(wrongImage, 0);
            EXPECT_EQ(wrongDem, 0);
        }
    }
}
