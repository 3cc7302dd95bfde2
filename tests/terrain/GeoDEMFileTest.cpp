#include "terrain/GeoDEM.h"
#include <afx/FolderLock.h>

#include "DemFixtures.h"
#include "support/TempDir.h"

#include <afx/WinApp.h>
#include <ostrel/Units.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using demtest::MakeDem;
using demtest::MakeDemFn;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const LONG X = -99999;

// Records the progress messages the DEM sends to the host's main window.
class ProgressWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 1224) log.push_back("begin " + std::string(reinterpret_cast<const char*>(lParam)));
        else if (message == 1225) last = static_cast<int>(wParam), ++steps;
        else if (message == 1226) log.push_back("end " + std::to_string(last));
        return 0;
    }
    std::vector<std::string> log;
    int last = -1;
    int steps = 0;
};

struct AppWithWindow {
    AppWithWindow() { app.m_pMainWnd = &window; }
    ~AppWithWindow() { app.m_pMainWnd = nullptr; }
    CWinApp app;
    ProgressWindow window;
};

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}

// A BIL triple with a given header and data.
void WriteBil(const TempDir& dir, const std::string& base, const std::string& hdr, const std::string& data,
              const std::string& blw = "10\n0\n0\n-10\n105\n195\n")
{
    WriteFileBytes(dir(base + ".hdr"), hdr);
    WriteFileBytes(dir(base + ".blw"), blw);
    WriteFileBytes(dir(base + ".bil"), data);
}

std::string LastMessage()
{
    const auto& log = AfxGetMessageLog();
    return log.empty() ? std::string() : std::string(static_cast<LPCTSTR>(log.back().text));
}

}  // namespace

TEST(DemFiles, GrdWriteHasExactTextAndReadsBack)
{
    TempDir dir;
    // 12 columns: a line feed after the 10th value; the row ends with an extra one.
    auto dem = MakeDemFn(12, 2, [](int c, int r) { return r == 1 && c == 3 ? X : c * 10 - r; }, 1000, 2020, 10.0, 0.1);
    const std::string path = dir("a.grd");
    ASSERT_EQ(dem->SaveAsGrd(CString(path.c_str())), 1);
    const std::string expected =
        "DataMark: CNSDTF-DEM\nVersion: 1.0\nAlfa: 0.000\nUnit: M\nCompress: 0\nX0: 1000\nY0: 2020\nDX: 10.000\n"
        "DY: 10.000\nRow: 2\nCol: 12\nValuetype: Integer\nHzoom: 10\nMinV: -1\nMaxV: 110\n"
        "0 10 20 30 40 50 60 70 80 90\n100 110 \n"
        "-1 9 19 -99999 39 49 59 69 79 89\n99 109 \n";
    EXPECT_EQ(ReadFileBytes(path), expected);

    CGeoDEM back;
    ASSERT_EQ(back.LoadRasterFile(CString(path.c_str())), 1);
    EXPECT_EQ(back.GetWidth(), 12);
    EXPECT_EQ(back.GetHeight(), 2);
    EXPECT_DOUBLE_EQ(back.GetResZ(), 0.1);
    EXPECT_EQ(back.GetInvalidElevation(), -99999);
    EXPECT_EQ(back.GetPosition(), CRect(1000, 2000, 1120, 2020));
    EXPECT_EQ(back.GetUnit(), 6);
    EXPECT_EQ(back.GetMinElevation(), -1);
    EXPECT_EQ(back.GetMaxElevation(), 110);
    EXPECT_EQ(std::memcmp(back.GetNodes(), dem->GetNodes(), 12 * 2 * 4), 0);

    // Exactly ten values: the row ends in an empty line. CR LF files read the same.
    auto ten = MakeDemFn(10, 1, [](int c, int) { return c; });
    ASSERT_EQ(ten->SaveAsGrd(CString(dir("t.grd").c_str())), 1);
    const std::string text = ReadFileBytes(dir("t.grd"));
    EXPECT_EQ(text.substr(text.size() - 21), "0 1 2 3 4 5 6 7 8 9\n\n");
    std::string crlf;
    for (char ch : text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    WriteFileBytes(dir("crlf.grd"), crlf);
    CGeoDEM fromCrlf;
    ASSERT_EQ(fromCrlf.LoadRasterFile(CString(dir("crlf.grd").c_str())), 1);
    EXPECT_EQ(fromCrlf.GetNodes()[9], 9);
}

TEST(DemFiles, DemTextReadAndProgress)
{
    TempDir dir;
    AppWithWindow host;
    WriteFileBytes(dir("a.dem"),
                   "NSDTF-DEM x y 0.5 0 100.0 230.0 10.0 10.0 3 2 10\n"
                   "1 2\n3 -999990\n5 6\n");
    CGeoDEM dem;
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("a.dem").c_str())), 1);
    EXPECT_EQ(dem.GetInvalidElevation(), -999990);  // -99999 metres at Hzoom 10
    EXPECT_DOUBLE_EQ(dem.GetResZ(), 0.1);
    EXPECT_DOUBLE_EQ(dem.GetAlfa(), 0.5);
    EXPECT_EQ(dem.GetPosition(), CRect(100, 200, 120, 230));
    EXPECT_EQ(dem.GetMinElevation(), 1);
    EXPECT_EQ(dem.GetMaxElevation(), 6);
    double out = 0;
    ASSERT_EQ(dem.GetPixel(0L, 2L, out), 1);
    EXPECT_DOUBLE_EQ(out, 0.5);
    ASSERT_EQ(host.window.log.size(), 2u);
    EXPECT_EQ(host.window.log[0], "begin 正在读取DEM数据...");
    EXPECT_EQ(host.window.log[1], "end 100");
    EXPECT_EQ(host.window.steps, 3);

    // Refusals: another format mark, another extension, a truncated value list, an unsafe header.
    WriteFileBytes(dir("b.dem"), "NSDTF-DEMX x y 0 0 0 0 1 1 1 1 1\n5\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("b.dem").c_str())), 0);
    WriteFileBytes(dir("c.txt"), "NSDTF-DEM x y 0 0 0 0 1 1 1 1 1\n5\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("c.txt").c_str())), 0);
    AfxClearMessageLog();
    WriteFileBytes(dir("d.dem"), "NSDTF-DEM x y 0 0 0 0 1 1 2 2 1\n5 6    7\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("d.dem").c_str())), 0);
    EXPECT_EQ(dem.GetNodes(), nullptr);
    EXPECT_NE(LastMessage().find(dir("d.dem")), std::string::npos);
    EXPECT_EQ(host.window.log.back(), "end 50");  // the progress display is closed
    WriteFileBytes(dir("e.dem"), "NSDTF-DEM x y 0 0 0 0 1 1 -2 2 1\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("e.dem").c_str())), 0);
    WriteFileBytes(dir("f.dem"), "NSDTF-DEM x y 0 0 0 0 1 1 1 1 0\n5\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("f.dem").c_str())), 0);
    // A header asking for more values than the rest of the file can hold is short data before any
    // band is allocated (30000 x 30000 nodes would be 3.6 GB), in both text formats.
    const size_t steps = host.window.log.size();
    WriteFileBytes(dir("big.dem"), "NSDTF-DEM x y 0 0 0 0 1 1 30000 30000 1\n5\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("big.dem").c_str())), 0);
    EXPECT_EQ(LastMessage(), "DEM数据不完整: " + dir("big.dem"));
    WriteFileBytes(dir("big.grd"), "DataMark: CNSDTF-DEM\nVersion: 1.0\nAlfa: 0\nUnit: M\nCompress: 0\nX0: 0\n"
                                   "Y0: 0\nDX: 1\nDY: 1\nRow: 30000\nCol: 30000\nValuetype: Integer\nHzoom: 1\n"
                                   "MinV: 0\nMaxV: 0\n5\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("big.grd").c_str())), 0);
    EXPECT_EQ(LastMessage(), "DEM数据不完整: " + dir("big.grd"));
    EXPECT_EQ(host.window.log.size(), steps);  // no progress display was opened
    // Sides near the largest 32-bit number are refused as unsafe before their product is formed.
    WriteFileBytes(dir("wide.dem"), "NSDTF-DEM x y 0 0 0 0 1 1 2147483647 2147483647 1\n5\n");
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("wide.dem").c_str())), 0);
    AfxClearMessageLog();
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("missing.dem").c_str())), 0);
    EXPECT_EQ(LastMessage(), "can't open this file: " + dir("missing.dem"));
}

TEST(DemFiles, BilReadsWidthsByteOrdersAndHeaderKeys)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string hdr;
        std::string data;
        LONG expect;
    } cases[] = {
        {"m32", "byteorder M\nNROWS 1\nNCOLS 1\nNBITS 32\n", Bytes({0, 0, 1, 2}), 258},
        {"i32", "BYTEORDER I\nNROWS 1\nNCOLS 1\nNBITS 32\n", Bytes({0xFE, 0xFF, 0xFF, 0xFF}), -2},
        {"m16", "ByteOrder m\nnrows 1\nncols 1\nnbits 16\n", Bytes({0xFF, 0xFE}), 65534},
        {"i16", "nrows 1\nncols 1\nnbits 16\n", Bytes({0x02, 0x01}), 258},  // Intel by default
        {"lsb16", "BYTEORDER LSBFIRST\nNROWS 1\nNCOLS 1\nNBITS 16\n", Bytes({0x02, 0x01}), 258},
        {"l16", "BYTEORDER L\nNROWS 1\nNCOLS 1\nNBITS 16\n", Bytes({0x02, 0x01}), 258},
        {"msb16", "BYTEORDER MSBFIRST\nNROWS 1\nNCOLS 1\nNBITS 16\n", Bytes({0x01, 0x02}), 258},
        {"u8", "NROWS 1 NCOLS 1 NBITS 8 UNKNOWNKEY SIGNEDINT\n", Bytes({200}), 200},
        {"s8", "NROWS 1 NCOLS 1 NBITS 8 UNKNOWNKEY SIGNEDINT PIXELTYPE SIGNEDINT\n", Bytes({200}), -56},
        {"s16", "NROWS 1 NCOLS 1 NBITS 16 PIXELTYPE SignedInt\n", Bytes({0xFE, 0xFF}), -2},
    };
    for (const Case& c : cases) {
        WriteBil(dir, c.name, c.hdr, c.data);
        CGeoDEM dem;
        ASSERT_EQ(dem.LoadRasterFile(CString(dir(std::string(c.name) + ".bil").c_str())), 1) << c.name;
        EXPECT_EQ(dem.GetNodes()[0], c.expect) << c.name;
        // Without hzoom and invalidvalue: scale 0.1 and invalid 0.
        EXPECT_DOUBLE_EQ(dem.GetResZ(), 0.1) << c.name;
        EXPECT_EQ(dem.GetInvalidElevation(), 0) << c.name;
        EXPECT_EQ(dem.GetPosition(), CRect(100, 190, 110, 200)) << c.name;
    }

    // hzoom, invalidvalue and offset: the offset comes off valid values only.
    WriteBil(dir, "off", "NROWS 2\nNCOLS 2\nNBITS 16\nHZOOM 100\nINVALIDVALUE 9\nOFFSET 5\n",
             Bytes({10, 0, 9, 0, 20, 0, 30, 0}));
    CGeoDEM dem;
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("off.bil").c_str())), 1);
    EXPECT_DOUBLE_EQ(dem.GetResZ(), 0.01);
    EXPECT_EQ(dem.GetInvalidElevation(), 9);
    EXPECT_EQ(dem.GetElevationOffset(), 5);
    EXPECT_EQ(dem.GetNodes()[2], 5);  // north row (10, 9) is band row 1
    EXPECT_EQ(dem.GetNodes()[3], 9);
    EXPECT_EQ(dem.GetMinElevation(), 5);
    EXPECT_EQ(dem.GetMaxElevation(), 25);

    // 32-bit values of this machine's order are read a stretch of rows at a time and moved into the band
    // eight at a time where the processor can: rows of every stretch land reversed in the band, with the
    // offset and the range taken as for other widths, whatever lane an invalid or extreme value falls
    // in, whether a band row starts on a vector boundary or not, and when one row is more than a stretch.
    for (const auto& size : {std::pair<int, int>{150, 3}, {150, 37}, {150, 1031}, {3, 70001}}) {
        const int rows = size.first, cols = size.second;
        const int32_t invalid = 2147483600;  // above every valid value: counting it would show in the range
        std::vector<int32_t> grid(static_cast<size_t>(rows) * cols);
        uint32_t seed = 12345;
        for (int32_t& v : grid) {
            seed = seed * 1664525u + 1013904223u;
            v = seed % 17 == 0 ? invalid : static_cast<int32_t>(seed >> 12) - (1 << 19);
        }
        grid[static_cast<size_t>(cols) * (rows / 2) + cols / 2] = invalid;
        // The lowest value there is once the offset has taken 2 off, inside a row where it is long enough.
        grid[static_cast<size_t>(cols) * (2 * rows / 3) + cols / 3] = -2147483646;
        LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
        for (int32_t v : grid)
            if (v != invalid) lo = std::min<LONG>(lo, v - 2), hi = std::max<LONG>(hi, v - 2);
        ASSERT_EQ(lo, -2147483647 - 1);
        ASSERT_LT(hi, 1 << 19);
        const std::string data(reinterpret_cast<const char*>(grid.data()), grid.size() * 4);
        const std::string name = "wide" + std::to_string(cols);
        WriteBil(dir, name, "NROWS " + std::to_string(rows) + "\nNCOLS " + std::to_string(cols) +
                                "\nNBITS 32\nPIXELTYPE SIGNEDINT\nINVALIDVALUE 2147483600\nOFFSET 2\n",
                 data);
        CGeoDEM wide;
        ASSERT_EQ(wide.LoadRasterFile(CString(dir(name + ".bil").c_str())), 1) << cols;
        int wrong = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int32_t v = grid[static_cast<size_t>(r) * cols + c];
                wrong += wide.GetNodes()[static_cast<size_t>(rows - 1 - r) * cols + c] != (v == invalid ? v : v - 2);
            }
        EXPECT_EQ(wrong, 0) << cols;
        EXPECT_EQ(wide.GetMinElevation(), lo) << cols;
        EXPECT_EQ(wide.GetMaxElevation(), hi) << cols;
    }
    {
        const int rows = 150, cols = 3;
        std::string data(static_cast<size_t>(rows) * cols * 4, '\1');
        // Cut short: said, and nothing loaded.
        WriteBil(dir, "short", "NROWS 150\nNCOLS 3\nNBITS 32\n", data.substr(0, data.size() - 4));
        CGeoDEM cut;
        EXPECT_EQ(cut.LoadRasterFile(CString(dir("short.bil").c_str())), 0);
    }

    // Upper-case companions are found; a world file at projected coordinates keeps its edges.
    WriteFileBytes(dir("UP.HDR"), "NROWS 1\nNCOLS 2\nNBITS 8\n");
    WriteFileBytes(dir("UP.BLW"), "2\n0\n0\n-2\n17500001\n3400001\n");
    WriteFileBytes(dir("UP.bil"), Bytes({1, 2}));
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("UP.bil").c_str())), 1);
    EXPECT_EQ(dem.GetPosition(), CRect(17500000, 3400000, 17500004, 3400002));

    // Failures: bad nbits, short data, missing world file, unsafe size.
    AfxClearMessageLog();
    WriteBil(dir, "n12", "NROWS 1\nNCOLS 1\nNBITS 12\n", Bytes({1, 2}));
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("n12.bil").c_str())), 0);
    EXPECT_EQ(LastMessage(), "不支持非32、16或8位的BIL格式DEM！");
    WriteBil(dir, "short", "NROWS 2\nNCOLS 2\nNBITS 8\n", Bytes({1, 2, 3}));
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("short.bil").c_str())), 0);
    EXPECT_EQ(dem.GetNodes(), nullptr);
    WriteFileBytes(dir("noblw.hdr"), "NROWS 1\nNCOLS 1\nNBITS 8\n");
    WriteFileBytes(dir("noblw.bil"), Bytes({1}));
    AfxClearMessageLog();
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("noblw.bil").c_str())), 0);
    ASSERT_GE(AfxGetMessageLog().size(), 2u);
    EXPECT_EQ(std::string(AfxGetMessageLog()[0].text), "读取ARC/INFO BIL格式DEM时缺少:" + dir("noblw") + ".blw");
    EXPECT_EQ(LastMessage(), "读BIL信息文件失败！");
    WriteBil(dir, "tall", "NROWS 30000\nNCOLS 30000\nNBITS 8\n", Bytes({1, 2, 3}));  // 3.6 GB of band
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("tall.bil").c_str())), 0);
    EXPECT_EQ(LastMessage(), "DEM数据不完整: " + dir("tall.bil"));
    WriteBil(dir, "huge", "NROWS 70000\nNCOLS 70000\nNBITS 8\n", Bytes({1}));
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("huge.bil").c_str())), 0);
    WriteBil(dir, "hz0", "NROWS 1\nNCOLS 1\nNBITS 8\nHZOOM 0\n", Bytes({1}));
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("hz0.bil").c_str())), 0);
}

// Without a world file the header's ULXMAP, ULYMAP (north-west cell centre), XDIM and YDIM place the
// grid; a world file, when there is one, wins; a header missing any of the four places nothing.
TEST(DemFiles, BilPlacementFromTheHeaderWithoutAWorldFile)
{
    TempDir dir;
    const std::string grid = "NROWS 2\nNCOLS 3\nNBITS 8\n";
    struct Case {
        const char* what;
        std::string keys;
        bool withWorld;
        bool loads;
        double ground[4];  // west, south, east, north (metres)
    };
    const Case cases[] = {
        {"header keys", "ULXMAP 505\nULYMAP 1015\nXDIM 10\nYDIM 10\n", false, true, {500, 1000, 530, 1020}},
        {"lower case, other order", "xdim 2.5\nydim 2.5\nulymap 3400001.25\nulxmap 17500001.25\n", false, true,
         {17500000, 3399997.5, 17500007.5, 3400002.5}},
        {"the world file wins", "ULXMAP 505\nULYMAP 1015\nXDIM 10\nYDIM 10\n", true, true, {100, 180, 130, 200}},
        {"no YDIM", "ULXMAP 505\nULYMAP 1015\nXDIM 10\n", false, false, {}},
        {"no keys", "", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir("p.blw"));
        WriteFileBytes(dir("p.hdr"), grid + c.keys);
        WriteFileBytes(dir("p.bil"), Bytes({1, 2, 3, 4, 5, 6}));
        if (c.withWorld) WriteFileBytes(dir("p.blw"), "10\n0\n0\n-10\n105\n195\n");
        CGeoDEM dem;
        AfxClearMessageLog();
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0, dx = 0, dy = 0;
        const CString path(dir("p.bil").c_str());
        ASSERT_EQ(dem.LoadRasterFile(path), c.loads ? 1 : 0);
        EXPECT_EQ(GetBilRange(path, x1, y1, x2, y2), c.loads ? 1 : 0);
        EXPECT_EQ(GetBilResolution(path, dx, dy), c.loads ? 1 : 0);
        if (!c.loads) {
            ASSERT_FALSE(AfxGetMessageLog().empty());
            EXPECT_EQ(std::string(AfxGetMessageLog()[0].text), "读取ARC/INFO BIL格式DEM时缺少:" + dir("p") + ".blw");
            continue;
        }
        double placed[4];
        dem.GetPlacedGroundEdges(placed[0], placed[1], placed[2], placed[3]);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(placed[i], c.ground[i]) << i;
        EXPECT_EQ(dem.GetWidth(), 3);
        EXPECT_EQ(dem.GetHeight(), 2);
        EXPECT_EQ(x2 - x1, dx * 3);
        EXPECT_EQ(y1 - y2, dy * 2);
        // The range in whole metres: the corner rounded down.
        EXPECT_EQ(static_cast<LONG>(x1), static_cast<LONG>(std::floor(c.ground[0])));
        EXPECT_EQ(static_cast<LONG>(y1), static_cast<LONG>(std::floor(c.ground[3])));
    }
}

// Grids placed beyond the 32-bit coordinates of the bounds, and BIL values stored as floats, would load
// wrong (bounds clamped, floats taken for integers): each is refused and said.
TEST(DemFiles, GridsThatCannotBeHeldRightAreRefusedWithAMessage)
{
    TempDir dir;
    const std::string grd = "DataMark: CNSDTF-DEM\nVersion: 1.0\nAlfa: 0\nUnit: M\nCompress: 0\nX0: %s\n"
                            "Y0: 100\nDX: 10\nDY: 10\nRow: 1\nCol: 2\nValuetype: Integer\nHzoom: 1\n"
                            "MinV: 0\nMaxV: 0\n5 6\n";
    auto grdText = [&](const char* x0) {
        std::string t = grd;
        t.replace(t.find("%s"), 2, x0);
        return t;
    };
    WriteFileBytes(dir("far.dem"), "NSDTF-DEM x y 0 0 3000000000.0 230.0 10.0 10.0 1 2 1\n5 6\n");
    WriteFileBytes(dir("wide.dem"), "NSDTF-DEM x y 0 0 2147483000.0 230.0 10.0 10.0 1 100 1\n" + std::string(200, '5'));
    WriteFileBytes(dir("far.grd"), grdText("-3000000000"));
    WriteBil(dir, "far", "NROWS 1\nNCOLS 2\nNBITS 8\n", Bytes({1, 2}), "10\n0\n0\n-10\n5000000000\n195\n");
    WriteBil(dir, "north", "NROWS 1\nNCOLS 2\nNBITS 8\n", Bytes({1, 2}), "10\n0\n0\n-10\n105\n-2147483700\n");
    const float f[2] = {1.5f, -2.25f};
    WriteBil(dir, "float", "NROWS 1\nNCOLS 2\nNBITS 32\nPIXELTYPE FLOAT\n", std::string(reinterpret_cast<const char*>(f), 8));
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"far.dem", "DEM的范围超出坐标范围: "},   {"wide.dem", "DEM的范围超出坐标范围: "},
        {"far.grd", "DEM的范围超出坐标范围: "},   {"far.bil", "DEM的范围超出坐标范围: "},
        {"north.bil", "DEM的范围超出坐标范围: "}, {"float.bil", "不支持浮点型(PIXELTYPE FLOAT)的BIL格式DEM: "},
    };
    for (const auto& c : cases) {
        AfxClearMessageLog();
        CGeoDEM dem;
        EXPECT_EQ(dem.LoadRasterFile(CString(dir(c.file).c_str())), 0) << c.file;
        EXPECT_EQ(dem.GetNodes(), nullptr) << c.file;
        ASSERT_FALSE(AfxGetMessageLog().empty()) << c.file;
        EXPECT_EQ(std::string(static_cast<LPCTSTR>(AfxGetMessageLog()[0].text)), c.message + dir(c.file)) << c.file;
    }
    // The window reader refuses the float grid as well.
    CGeoDEM window;
    EXPECT_EQ(window.LoadBilBlock(CString(dir("float.bil").c_str()), CRect(100, 190, 120, 200), 0), 0);
    AfxClearMessageLog();
}

TEST(DemFiles, BilWriteTextPathsAndRoundTrip)
{
    TempDir dir;
    auto dem = MakeDemFn(3, 2, [](int c, int r) { return c == 1 && r == 0 ? X : -5 + c * 100 + r; }, 500, 1020, 10.0, 0.1);
    ASSERT_EQ(dem->SaveAsBil(CString(dir("a.BIL").c_str()), 32), 1);
    EXPECT_EQ(ReadFileBytes(dir("a.hdr")),
              "BYTEORDER      I\nLAYOUT       BIL\nNROWS         2\nNCOLS         3\nNBANDS        1\n"
              "NBITS         32\nBANDROWBYTES         12\nTOTALROWBYTES        12\nBANDGAPBYTES         0\n"
              "HZoom        10\nInvalidValue         -99999\nPIXELTYPE SIGNEDINT\nNODATA               -99999\n");
    EXPECT_EQ(ReadFileBytes(dir("a.blw")), "10.000000\n0.000000\n0.00000000000000\n-10.000000\n505.000000\n1015.000000\n");
    EXPECT_EQ(ReadFileBytes(dir("a.BIL")).size(), 24u);
    CGeoDEM back;
    ASSERT_EQ(back.LoadRasterFile(CString(dir("a.BIL").c_str())), 1);
    EXPECT_EQ(back.GetPosition(), dem->GetPosition());
    EXPECT_EQ(back.GetInvalidElevation(), X);
    EXPECT_DOUBLE_EQ(back.GetResZ(), 0.1);
    EXPECT_EQ(std::memcmp(back.GetNodes(), dem->GetNodes(), 24), 0);
    double x1, y1, x2, y2, dx, dy;
    ASSERT_EQ(GetBilRange(CString(dir("a.BIL").c_str()), x1, y1, x2, y2), 1);
    EXPECT_DOUBLE_EQ(x1, 500);
    EXPECT_DOUBLE_EQ(y1, 1020);  // north first
    EXPECT_DOUBLE_EQ(x2, 530);
    EXPECT_DOUBLE_EQ(y2, 1000);
    ASSERT_EQ(GetBilResolution(CString(dir("a.bil").c_str()), dx, dy), 1);
    EXPECT_DOUBLE_EQ(dx, 10);
    EXPECT_DOUBLE_EQ(dy, 10);
    EXPECT_EQ(GetBilRange(CString(dir("none.bil").c_str()), x1, y1, x2, y2), 0);

    // No extension: base.hdr, base.blw and base.bil; 16 bits have no PIXELTYPE line.
    auto positive = MakeDemFn(2, 1, [](int c, int) { return 65535 - c; });
    ASSERT_EQ(positive->SaveAsBil(CString(dir("plain").c_str()), 16), 1);
    EXPECT_EQ(ReadFileBytes(dir("plain.bil")), Bytes({0xFF, 0xFF, 0xFE, 0xFF}));
    EXPECT_EQ(ReadFileBytes(dir("plain.hdr")).find("PIXELTYPE"), std::string::npos);
    CGeoDEM narrow;
    ASSERT_EQ(narrow.LoadRasterFile(CString(dir("plain.bil").c_str())), 1);
    EXPECT_EQ(narrow.GetNodes()[1], 65534);

    // What an unsigned narrow file cannot hold is refused before any file is made, and said.
    struct Refusal {
        const char* name;
        int bits;
        std::vector<LONG> values;
        std::string said;
    } refusals[] = {
        {"neg16", 16, {-1, 7}, "DEM的存储高程值(-1 至 7)超出16位BIL的范围(0 至 65535)，未保存: "},
        {"big16", 16, {65536, 0}, "DEM的存储高程值(0 至 65536)超出16位BIL的范围(0 至 65535)，未保存: "},
        {"big8", 8, {256, X}, "DEM的存储高程值(256 至 256)超出8位BIL的范围(0 至 255)，未保存: "},
        {"inv8", 8, {X, 3}, "DEM的无效值(-99999)超出8位BIL的范围(0 至 255)，未保存: "},
        {"bits24", 24, {1, 2}, ""},
    };
    for (const Refusal& r : refusals) {
        const std::vector<LONG> values = r.values;
        auto d = MakeDemFn(2, 1, [&values](int c, int) { return values[static_cast<size_t>(c)]; });
        AfxClearMessageLog();
        EXPECT_EQ(d->SaveAsBil(CString(dir(r.name).c_str()), r.bits), 0) << r.name;
        EXPECT_FALSE(std::filesystem::exists(dir(std::string(r.name) + ".hdr"))) << r.name;
        EXPECT_EQ(LastMessage(), r.said.empty() ? "不支持非32、16或8位的BIL格式DEM！" : r.said + dir(r.name)) << r.name;
    }
}

// The values of a BIL start SKIPBYTES into its data file, for the whole grid and for a window. Rows that
// are not the packed values (BANDROWBYTES or TOTALROWBYTES other than a row's bytes), which programs
// read differently, are refused and named rather than read with their nodes moved.
TEST(DemFiles, BilValuesStartAfterSkipBytesAndUnpackedRowsAreRefused)
{
    TempDir dir;
    // 3 x 2 nodes of 16 bits, most significant byte first, after 5 bytes that are not values.
    const std::string data = "HEAD!" + Bytes({0, 1, 0, 2, 0, 3, 1, 4, 1, 5, 1, 6});
    const std::string grid = "BYTEORDER M\nNROWS 2\nNCOLS 3\nNBITS 16\n";
    const std::string packed = "skipbytes 5 LAYOUT BIL BANDROWBYTES 6 TOTALROWBYTES 6 BANDGAPBYTES 99\n";
    for (const std::string& keys : {std::string("SKIPBYTES 5\n"), packed}) {
        SCOPED_TRACE(keys);
        WriteBil(dir, "skip", grid + keys, data);
        CGeoDEM dem;
        ASSERT_EQ(dem.LoadRasterFile(CString(dir("skip.bil").c_str())), 1);
        const LONG want[] = {260, 261, 262, 1, 2, 3};  // band rows from the south
        for (int i = 0; i < 6; ++i) EXPECT_EQ(dem.GetNodes()[i], want[i]) << i;
        CGeoDEM window;
        ASSERT_EQ(window.LoadBilBlock(CString(dir("skip.bil").c_str()), CRect(110, 190, 130, 200), 0), 1);
        ASSERT_EQ(window.GetWidth(), 2);
        EXPECT_EQ(window.GetNodes()[0], 2);
        EXPECT_EQ(window.GetNodes()[1], 3);
    }
    const struct {
        const char* keys;
        const char* said;
    } refusals[] = {
        {"SKIPBYTES 5\nTOTALROWBYTES 8\n", "BIL文件头的数据排列不能读入(每行数据 6 字节, SKIPBYTES 5, TOTALROWBYTES 8): "},
        {"BANDROWBYTES 4\n", "BIL文件头的数据排列不能读入(每行数据 6 字节, SKIPBYTES 0, BANDROWBYTES 4): "},
        {"SKIPBYTES -2\n", "BIL文件头的数据排列不能读入(每行数据 6 字节, SKIPBYTES -2): "},
        {"SKIPBYTES 6\n", "DEM数据不完整: "},  // the last value would lie beyond the file
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.keys);
        WriteBil(dir, "bad", grid + r.keys, data);
        AfxClearMessageLog();
        CGeoDEM dem;
        EXPECT_EQ(dem.LoadRasterFile(CString(dir("bad.bil").c_str())), 0);
        EXPECT_EQ(dem.GetNodes(), nullptr);
        ASSERT_FALSE(AfxGetMessageLog().empty());
        EXPECT_EQ(std::string(static_cast<LPCTSTR>(AfxGetMessageLog()[0].text)), r.said + dir("bad.bil"));
        EXPECT_EQ(dem.LoadBilBlock(CString(dir("bad.bil").c_str()), CRect(100, 180, 130, 200), 0), 0);
    }
    AfxClearMessageLog();
}

// A world file's edges that were meant to be whole but were written a little off come back whole: within
// the precision the file wrote its numbers with, and the binary reading of them. Farther off, and from
// numbers that are exact as written, the edges are rounded down, below zero as above it. A grid whose
// north-west corner lies between whole metres keeps its edges to the millimetre, each snapped to the
// nearest whole millimetre within the same precision.
TEST(DemFiles, WorldFileEdgesWithinTheFilesPrecisionOfAWholeMetreAreWhole)
{
    TempDir dir;
    const struct {
        const char* what;
        int cols;
        const char* blw;
        int unit;        // 6 metres, 3 millimetres
        CRect position;  // west, south, east, north
    } cases[] = {
        // East and north edges between units are rounded up: the bounds hold every cell.
        {"west -179.99999995 from seven decimals", 1, "0.0083333\n0\n0\n-0.0083333\n-179.9958333\n60.0041667\n", 3,
         CRect(-180000, 60000, -179991, 60009)},
        {"west 179.99999995 from seven decimals", 1, "0.0083333\n0\n0\n-0.0083333\n180.0041666\n60.0041667\n", 3,
         CRect(180000, 60000, 180009, 60009)},
        {"east 9.99996 after 1200 such cells", 1200, "0.0083333\n0\n0\n-0.0083333\n0.0041667\n0.0041667\n", 3,
         CRect(0, 0, 10000, 9)},
        {"east 1099.999 after 3000 cells of %f", 3000, "0.333333\n0\n0\n-0.333333\n100.166667\n200.166667\n", 3,
         CRect(100000, 200000, 1099999, 200334)},
        {"2.05 - 0.05 read in binary", 1, "0.1\n0\n0\n-0.1\n2.05\n3.05\n", 3, CRect(2000, 3000, 2100, 3100)},
        {"beyond the precision", 1, "0.0083333\n0\n0\n-0.0083333\n180.0041333\n60.0041667\n", 3,
         CRect(179999, 60000, 180009, 60009)},
        {"beyond the precision below zero", 1, "0.0083333\n0\n0\n-0.0083333\n-179.9958000\n60.0041667\n", 3,
         CRect(-180000, 60000, -179991, 60009)},
        {"halves written in full", 3, "0.5\n0\n0\n-0.5\n100.75\n200.75\n", 3, CRect(100500, 200500, 102000, 201000)},
        {"whole metres on every edge stay metres", 3, "1\n0\n0\n-1\n100.5\n200.5\n", 6, CRect(100, 200, 103, 201)},
        // A whole-metre corner whose far edges are not whole metres: millimetres, not a column short.
        {"a whole-metre corner, edges between metres", 3, "0.5\n0\n0\n-0.5\n100.25\n200.75\n", 3,
         CRect(100000, 200500, 101500, 201000)},
        {"within the precision of a whole-metre corner", 1, "0.0083333\n0\n0\n-0.0083333\n-179.9958333\n59.9958333\n",
         3, CRect(-180000, 59991, -179991, 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBil(dir, "w", "NROWS 1\nNCOLS " + std::to_string(c.cols) + "\nNBITS 8\n",
                 std::string(static_cast<size_t>(c.cols), '\1'), c.blw);
        CGeoDEM dem;
        ASSERT_EQ(dem.LoadRasterFile(CString(dir("w.bil").c_str())), 1);
        EXPECT_EQ(dem.GetUnit(), c.unit);
        const CRect p = dem.GetPosition();
        EXPECT_EQ(p, c.position) << p.left << " " << p.top << " " << p.right << " " << p.bottom;
    }
    AfxClearMessageLog();
}

TEST(DemFiles, BilWindowEqualsTheSameBlockOfTheWholeGrid)
{
    TempDir dir;
    auto dem = MakeDemFn(6, 5, [](int c, int r) { return r == 2 && c == 2 ? X : 100 * r + c; }, 0, 50, 10.0, 0.1);
    ASSERT_EQ(dem->SaveAsBil(CString(dir("w.bil").c_str()), 32), 1);
    CGeoDEM window;
    ASSERT_EQ(window.LoadBilBlock(CString(dir("w.bil").c_str()), CRect(10, 10, 40, 40), 0), 1);
    ASSERT_EQ(window.GetWidth(), 3);
    ASSERT_EQ(window.GetHeight(), 3);
    std::unique_ptr<CGeoDEM> cut(dem->GetBlock(CRect(10, 10, 40, 40)));
    ASSERT_TRUE(cut);
    EXPECT_EQ(std::memcmp(window.GetNodes(), cut->GetNodes(), 36), 0);
    EXPECT_EQ(window.GetMinElevation(), 101);  // always updated, over valid values
    EXPECT_EQ(window.GetMaxElevation(), 303);
    EXPECT_EQ(window.GetPosition(), CRect(10, 10, 40, 40));
    // A window reaching outside the file is refused; a missing data file is a message, not a throw.
    EXPECT_EQ(window.LoadBilBlock(CString(dir("w.bil").c_str()), CRect(40, 10, 70, 40), 0), 0);
    std::filesystem::copy_file(dir("w.hdr"), dir("gone.hdr"));
    std::filesystem::copy_file(dir("w.blw"), dir("gone.blw"));
    AfxClearMessageLog();
    EXPECT_EQ(window.LoadBilBlock(CString(dir("gone.bil").c_str()), CRect(10, 10, 40, 40), 0), 0);
    EXPECT_EQ(LastMessage(), "无法打开: " + dir("gone.bil"));
}

TEST(DemFiles, HeaderEditorsChangeOneEntryAndKeepTheRest)
{
    TempDir dir;
    const std::string hdr = "BYTEORDER I\nNROWS 1\nNCOLS 1\nNBITS 8\nHZoom 10\nextra  keep me\n";
    WriteBil(dir, "e", hdr, Bytes({7}));
    ASSERT_EQ(SetBilHZoom(CString(dir("e.bil").c_str()), 100), 1);
    ASSERT_EQ(SetBilInvalidElevation(CString(dir("e.bil").c_str()), 7), 1);
    ASSERT_EQ(SetBilElevationOffset(CString(dir("e.xyz").c_str()), -3), 1);  // base up to the last '.'
    EXPECT_EQ(ReadFileBytes(dir("e.hdr")),
              "BYTEORDER I\nNROWS 1\nNCOLS 1\nNBITS 8\nHZoom   100\nextra  keep me\ninvalidvalue   7\noffset   -3\n");
    ASSERT_EQ(SetBilInvalidElevation(CString(dir("e").c_str()), 8), 1);  // no extension: the path itself
    EXPECT_NE(ReadFileBytes(dir("e.hdr")).find("invalidvalue   8\noffset"), std::string::npos);
    CGeoDEM dem;
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("e.bil").c_str())), 1);
    EXPECT_DOUBLE_EQ(dem.GetResZ(), 0.01);
    EXPECT_EQ(dem.GetInvalidElevation(), 8);
    AfxClearMessageLog();
    EXPECT_EQ(SetBilHZoom(CString(dir("nope.bil").c_str()), 1), 0);
    EXPECT_EQ(LastMessage(), "无法打开文件:" + dir("nope") + ".hdr");
}

TEST(DemFiles, RecordReloadsTheGridFileAndSkipsStoredBands)
{
    TempDir dir;
    auto dem = MakeDemFn(4, 3, [](int c, int r) { return c + 10 * r; }, 0, 30, 10.0, 0.1);
    const std::string grd = dir("g.grd");
    ASSERT_EQ(dem->SaveAsGrd(CString(grd.c_str())), 1);
    CGeoDEM fromFile;
    ASSERT_EQ(fromFile.LoadRasterFile(CString(grd.c_str())), 1);
    fromFile.ChangeUnit(3);  // the record stands in millimetres
    const CRect mmBounds = fromFile.GetPosition();

    const std::string doc = dir("doc.bin");
    ULONGLONG recordLength = 0;
    {
        CFile f(doc.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        fromFile.Serialize(ar);
        ar.Close();
        recordLength = f.GetPosition();
        fromFile.WriteHugeData(&f);
        const DWORD marker = 0xA5A5A5A5;
        f.Write(&marker, 4);
    }
    // The grid file grows: the document's band bytes must still be skipped by their stored length.
    auto bigger = MakeDemFn(5, 3, [](int c, int r) { return 7 + c + r; }, 0, 30, 10.0, 0.1);
    ASSERT_EQ(bigger->SaveAsGrd(CString(grd.c_str())), 1);
    CFile f(doc.c_str(), CFile::modeRead);
    CGeoDEM loaded;
    {
        CArchive ar(&f, CArchive::load);
        loaded.Serialize(ar);
        ar.Close();
    }
    f.Seek(static_cast<LONGLONG>(recordLength), CFile::begin);
    loaded.ReadHugeData(&f);
    DWORD marker = 0;
    ASSERT_EQ(f.Read(&marker, 4), 4u);
    EXPECT_EQ(marker, 0xA5A5A5A5u);
    EXPECT_EQ(loaded.GetWidth(), 5);
    EXPECT_EQ(loaded.GetUnit(), 3);
    EXPECT_EQ(loaded.GetPosition(), mmBounds);
    EXPECT_DOUBLE_EQ(loaded.GetCellSize(), 10000.0);
    double out = 0;
    ASSERT_EQ(loaded.GetPixel(0L, 0L, out), 1);
    EXPECT_DOUBLE_EQ(out, 0.7);
}

TEST(DemFiles, AFailedSaveSaysWhyAndLeavesThePreviousFiles)
{
    TempDir dir;
    auto first = MakeDemFn(4, 3, [](int c, int r) { return c + 10 * r; });
    auto second = MakeDemFn(3, 4, [](int c, int r) { return 50 + c + r; });
    ASSERT_EQ(first->SaveAsBil(CString(dir("a.bil").c_str()), 32), 1);
    ASSERT_EQ(first->SaveAsGrd(CString(dir("a.grd").c_str())), 1);
    const std::string files[] = {"a.bil", "a.hdr", "a.blw", "a.grd"};
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(testsupport::ReadFileBytes(dir(f)));

    // A read-only header stops the whole BIL save before any of its files changes.
    std::filesystem::permissions(dir("a.hdr"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
    AfxClearMessageLog();
    EXPECT_EQ(second->SaveAsBil(CString(dir("a.bil").c_str()), 32), 0);
    EXPECT_EQ(LastMessage(), "DEM数据保存失败: " + dir("a.hdr") + ": 拒绝访问。");
    std::filesystem::permissions(dir("a.grd"), std::filesystem::perms::owner_read);
    EXPECT_EQ(second->SaveAsGrd(CString(dir("a.grd").c_str())), 0);
    EXPECT_EQ(LastMessage(), "DEM数据保存失败: " + dir("a.grd") + ": 拒绝访问。");
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(testsupport::ReadFileBytes(dir(files[i])), before[i]) << files[i];

    EXPECT_EQ(second->SaveAsGrd(CString(dir("no/such/b.grd").c_str())), 0);
    EXPECT_EQ(LastMessage(), "DEM数据保存失败: " + dir("no/such/b.grd") + ": 找不到文件。");
    // The four files and the lock file the folder's saves share.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 5);
    EXPECT_TRUE(std::filesystem::exists(dir(CFolderLock::FileName())));
}

// A grid file of no bytes (what a save cut off by a power cut leaves) or cut inside its header is said,
// not taken silently for no grid.
TEST(DemFiles, EmptyAndCutGridFilesAreSaid)
{
    TempDir dir;
    auto dem = MakeDemFn(4, 3, [](int c, int r) { return c + 10 * r; }, 0, 30, 10.0, 0.1);
    ASSERT_EQ(dem->SaveAsGrd(CString(dir("whole.grd").c_str())), 1);
    const std::string grd = ReadFileBytes(dir("whole.grd"));
    const std::string demText = "NSDTF-DEM x y 0.5 0 100.0 230.0 10.0 10.0 3 2 10\n1 2\n3 4\n5 6\n";
    WriteFileBytes(dir("whole.dem"), demText);
    const struct {
        const char* file;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"empty.grd", "", "DEM文件为空: "},
        {"empty.dem", "", "DEM文件为空: "},
        {"cut.grd", grd.substr(0, 60), "DEM文件头不完整: "},
        {"cut.dem", demText.substr(0, 30), "DEM文件头不完整: "},
    };
    CGeoDEM whole;
    ASSERT_EQ(whole.LoadRasterFile(CString(dir("whole.dem").c_str())), 1) << "the uncut text grid reads";
    for (const auto& c : cases) {
        WriteFileBytes(dir(c.file), c.bytes);
        AfxClearMessageLog();
        CGeoDEM loaded;
        EXPECT_EQ(loaded.LoadRasterFile(CString(dir(c.file).c_str())), 0) << c.file;
        ASSERT_EQ(AfxGetMessageLog().size(), 1u) << c.file;
        EXPECT_EQ(AfxGetMessageLog()[0].text, CString(c.said) + dir(c.file).c_str()) << c.file;
    }
}

// A folder from someone else may hold a FIFO or a link to a device under a grid's companion names: the
// load neither blocks on it nor reads without end. Such a header is no header; such a world file none.
TEST(DemFiles, CompanionsThatAreNotPlainFilesAreNotRead)
{
    TempDir dir;
    // Placed by its header too, so that it loads without the world file.
    const std::string hdr = "NROWS 1\nNCOLS 1\nNBITS 16\nULXMAP 105\nULYMAP 195\nXDIM 10\nYDIM 10\n";
    const struct {
        const char* what;
        const char* companion;
        bool loads;
    } cases[] = {
        {"a FIFO world file", ".blw", true},
        {"a FIFO header", ".hdr", false},
    };
    for (const auto& c : cases) {
        const std::string base = std::string("f") + (c.loads ? "w" : "h");
        WriteBil(dir, base, hdr, Bytes({0x02, 0x01}));
        std::filesystem::remove(dir(base + c.companion));
        ASSERT_EQ(::mkfifo(dir(base + c.companion).c_str(), 0644), 0) << c.what;
        CGeoDEM dem;
        EXPECT_EQ(dem.LoadRasterFile(CString(dir(base + ".bil").c_str())), c.loads ? 1 : 0) << c.what;
    }
    // A world file that is a link to an endless device.
    WriteBil(dir, "z", hdr, Bytes({0x02, 0x01}));
    std::filesystem::remove(dir("z.blw"));
    std::filesystem::create_symlink("/dev/zero", dir("z.blw"));
    CGeoDEM dem;
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("z.bil").c_str())), 1);
    EXPECT_EQ(dem.GetNodes()[0], 258);
}

// The grid holds one cell size: a BIL whose rows are of another height than its columns' width (in the
// header's XDIM and YDIM or the world file's first and fourth numbers) is refused, naming both, and
// not placed with square cells short of its true south edge. Cells that differ only in the digits they
// were written with are square. GetBilRange gives the file's true extent either way.
TEST(DemFiles, BilCellsThatAreNotSquareAreRefusedNamingBoth)
{
    TempDir dir;
    const std::string grid = "NROWS 2\nNCOLS 3\nNBITS 8\n";
    const struct {
        const char* what;
        std::string keys;  // placement keys of the header
        const char* blw;   // "" for none
        const char* said;  // "" when it loads
        double x1, y1, x2, y2;
        double cell;  // of the loaded grid
    } cases[] = {
        {"1000 x 1200 m in the header", "ULXMAP 500\nULYMAP 1000\nXDIM 1000\nYDIM 1200\n", "",
         "不支持格网不是正方形的BIL格式DEM(格网宽 1000, 高 1200): ", 0, 1600, 3000, -800, 0},
        // What GMT's grdproject leaves: cells 2000.486 m wide and 2000.121 m tall.
        {"2000.486 x 2000.121 m in a world file", "", "2000.486\n0\n0\n-2000.121\n401000.243\n4399999.9395\n",
         "不支持格网不是正方形的BIL格式DEM(格网宽 2000.486, 高 2000.121): ", 400000, 4401000, 406001.458, 4396999.758, 0},
        {"the same size written to other digits", "", "0.0083333\n0\n0\n-0.00833333333\n1000.00416665\n0.00416665\n",
         "", 1000, 0.0083333, 1000.0249999, -0.0083333, 0.0083333},
        {"square", "ULXMAP 505\nULYMAP 1015\nXDIM 10\nYDIM 10.000000\n", "", "", 500, 1020, 530, 1000, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir("n.blw"));
        WriteFileBytes(dir("n.hdr"), grid + c.keys);
        WriteFileBytes(dir("n.bil"), Bytes({1, 2, 3, 4, 5, 6}));
        if (*c.blw) WriteFileBytes(dir("n.blw"), c.blw);
        const CString path(dir("n.bil").c_str());
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(GetBilRange(path, x1, y1, x2, y2), 1);
        EXPECT_NEAR(x1, c.x1, 1e-6);
        EXPECT_NEAR(y1, c.y1, 1e-6);
        EXPECT_NEAR(x2, c.x2, 1e-6);
        EXPECT_NEAR(y2, c.y2, 1e-6);
        AfxClearMessageLog();
        CGeoDEM dem;
        CGeoDEM window;
        if (!*c.said) {
            ASSERT_EQ(dem.LoadRasterFile(path), 1);
            EXPECT_EQ(LastMessage(), "");
            EXPECT_DOUBLE_EQ(::ChangeUnit(dem.GetUnit(), 6, dem.GetCellSize()), c.cell);
            continue;
        }
        EXPECT_EQ(dem.LoadRasterFile(path), 0);
        EXPECT_EQ(dem.GetNodes(), nullptr);
        ASSERT_EQ(AfxGetMessageLog().size(), 2u);
        EXPECT_EQ(std::string(AfxGetMessageLog()[0].text), c.said + dir("n.bil"));
        EXPECT_EQ(LastMessage(), "读BIL信息文件失败！");
        AfxClearMessageLog();
        EXPECT_EQ(window.LoadBilBlock(path, CRect(static_cast<LONG>(c.x1), static_cast<LONG>(c.y2),
                                                  static_cast<LONG>(c.x2), static_cast<LONG>(c.y1)), 0),
                  0);
        EXPECT_EQ(LastMessage(), c.said + dir("n.bil"));
    }
    AfxClearMessageLog();
}

// A header is read line by line: a line's first word is its key, '#' starts a remark to the end of the
// line, and a line that cannot be read (a key without its value, a number key with another word) is
// refused, naming the line, never taken as 0.
TEST(DemFiles, BilHeaderLineThatCannotBeReadIsNamed)
{
    TempDir dir;
    const struct {
        const char* hdr;
        const char* said;  // "" when it loads
    } cases[] = {
        {"NROWS 1\nNCOLS\nNBITS 8\n", "BIL文件头的第2行不能读入(NCOLS): "},
        {"NROWS 1\r\nNCOLS 1\r\nNBITS 8\r\nNODATA none\r\n", "BIL文件头的第4行不能读入(NODATA none): "},
        {"NROWS 1\nNCOLS 1\nNBITS 8\n\nHZOOM 10x\n", "BIL文件头的第5行不能读入(HZOOM 10x): "},
        {"NROWS 1 NCOLS 1\nNBITS 8 INVALIDVALUE\n", "BIL文件头的第2行不能读入(NBITS 8 INVALIDVALUE): "},
        // Remarks, blank lines and a lone word that is no key read.
        {"NROWS 1\n  # NCOLS as counted\n\nNCOLS 1 # was 2\nNBITS 8\nHZOOM 10#0\nremarks\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hdr);
        WriteBil(dir, "l", c.hdr, Bytes({7}));
        AfxClearMessageLog();
        CGeoDEM dem;
        EXPECT_EQ(dem.LoadRasterFile(CString(dir("l.bil").c_str())), *c.said ? 0 : 1);
        if (!*c.said) {
            EXPECT_EQ(LastMessage(), "");
            EXPECT_DOUBLE_EQ(dem.GetResZ(), 0.1);
            continue;
        }
        ASSERT_EQ(AfxGetMessageLog().size(), 2u);
        EXPECT_EQ(std::string(AfxGetMessageLog()[0].text), c.said + dir("l.hdr"));
        EXPECT_EQ(LastMessage(), "读BIL信息文件失败！");
    }
    AfxClearMessageLog();
}

// A header that says its coordinates are longitudes and latitudes (PROJECTION GEOGRAPHIC, any case)
// loads with the user told they are degrees, as with a geographic ".prj", whatever the cell (5 minutes
// of arc here, too coarse to tell by). A ".prj" beside it decides.
TEST(DemFiles, BilHeaderSayingGeographicIsSaidToBeInDegrees)
{
    TempDir dir;
    const std::string grid = "NROWS 12\nNCOLS 24\nNBITS 8\n";
    const std::string blw = "0.0833333333\n0\n0\n-0.0833333333\n10.04166666667\n50.95833333333\n";
    const std::string said = "DEM的坐标是经纬度(度), 不是米: 请先将格网投影: ";
    const struct {
        const char* what;
        const char* keys;
        const char* prj;  // "" none
        bool said;
    } cases[] = {
        {"PROJECTION GEOGRAPHIC", "PROJECTION GEOGRAPHIC\n", "", true},
        {"lower case, CR LF", "projection geographic\r\n", "", true},
        {"no key", "", "", false},
        {"a projected .prj", "PROJECTION GEOGRAPHIC\n",
         "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\"],PROJECTION[\"Transverse_Mercator\"]]", false},
        {"a projection named", "PROJECTION UTM\n", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBil(dir, "d", grid + c.keys, std::string(12 * 24, '\5'), blw);
        std::filesystem::remove(dir("d.prj"));
        if (*c.prj) WriteFileBytes(dir("d.prj"), c.prj);
        AfxClearMessageLog();
        CGeoDEM dem;
        ASSERT_EQ(dem.LoadRasterFile(CString(dir("d.bil").c_str())), 1);
        EXPECT_EQ(LastMessage(), c.said ? said + dir("d.bil") : std::string());
        AfxClearMessageLog();
        CGeoDEM window;
        ASSERT_EQ(window.LoadBilBlock(CString(dir("d.bil").c_str()), dem.GetPosition(), 0), 1);
        EXPECT_EQ(LastMessage(), c.said ? said + dir("d.bil") : std::string());
    }
    AfxClearMessageLog();
}

// A grid read again into the same DEM holds the file read last, its nodes and its range, whether that
// file has the same size as the grid held (whose memory is used again), another size, or values of
// another width and byte order; a read that fails leaves no grid, and the next one reads again.
TEST(DemFiles, AGridReadAgainHoldsTheFileReadLast)
{
    TempDir dir;
    const auto made = [](int w, int h, int seed) {
        return MakeDemFn(w, h, [=](int c, int r) { return (c * 7 + r * 13 + seed) % 50 + seed; }, 100, 500, 10.0, 1.0,
                         9999);
    };
    struct File {
        const char* name;
        int w, h, seed, bits;
        bool bigEndian;  // the header's byte order rewritten to M, the values swapped to match
    } const files[] = {
        {"a", 6, 4, 1, 16, false}, {"b", 6, 4, 20, 16, false}, {"c", 6, 4, 30, 16, true},
        {"d", 9, 3, 40, 8, false}, {"e", 6, 4, 50, 32, false}, {"f", 6, 4, 60, 32, true},
    };
    CGeoDEM dem;
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        auto want = made(f.w, f.h, f.seed);
        const std::string path = dir(std::string(f.name) + ".bil");
        ASSERT_EQ(want->SaveAsBil(CString(path.c_str()), f.bits), 1);
        if (f.bigEndian) {
            std::string hdr = testsupport::ReadFileBytes(dir(std::string(f.name) + ".hdr"));
            hdr.replace(hdr.find("BYTEORDER      I"), 16, "BYTEORDER      M");
            WriteFileBytes(dir(std::string(f.name) + ".hdr"), hdr);
            std::string data = testsupport::ReadFileBytes(path);
            const size_t n = static_cast<size_t>(f.bits / 8);
            for (size_t i = 0; i + n <= data.size(); i += n) std::reverse(data.begin() + i, data.begin() + i + n);
            WriteFileBytes(path, data);
        }
        ASSERT_EQ(dem.LoadRasterFile(CString(path.c_str())), 1);
        ASSERT_EQ(dem.GetWidth(), f.w);
        ASSERT_EQ(dem.GetHeight(), f.h);
        ASSERT_NE(dem.GetNodes(), nullptr);
        EXPECT_TRUE(std::equal(dem.GetNodes(), dem.GetNodes() + f.w * f.h, want->GetNodes()));
        EXPECT_EQ(dem.GetMinElevation(), want->GetMinElevation());
        EXPECT_EQ(dem.GetMaxElevation(), want->GetMaxElevation());
    }
    // Cut short: no grid, and nothing of the grid before.
    std::string data = testsupport::ReadFileBytes(dir("a.bil"));
    WriteFileBytes(dir("a.bil"), data.substr(0, data.size() - 2));
    AfxClearMessageLog();
    EXPECT_EQ(dem.LoadRasterFile(CString(dir("a.bil").c_str())), 0);
    EXPECT_EQ(dem.GetNodes(), nullptr);
    EXPECT_EQ(LastMessage(), "DEM数据不完整: " + dir("a.bil"));
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("b.bil").c_str())), 1);
    EXPECT_TRUE(std::equal(dem.GetNodes(), dem.GetNodes() + 24, made(6, 4, 20)->GetNodes()));
    AfxClearMessageLog();
}

// A grid whose corner lies between whole metres (here a grid in degrees, 0.03 degree cells from 7.355 E,
// 46.81 N) keeps that corner to the millimetre, as an image does, and the grid files it writes bring it
// back the same: unit, bounds, cell and nodes.
TEST(DemFiles, ACornerBetweenWholeMetresIsKeptAndWrittenBack)
{
    TempDir dir;
    std::string data;
    for (int i = 0; i < 5 * 4; ++i) data += Bytes({i * 3 + 1, 0});
    WriteBil(dir, "deg", "NROWS 4\nNCOLS 5\nNBITS 16\nHZOOM 1\n", data, "0.030000\n0\n0\n-0.030000\n7.370000\n46.795000\n");
    CGeoDEM dem;
    ASSERT_EQ(dem.LoadRasterFile(CString(dir("deg.bil").c_str())), 1);
    EXPECT_EQ(dem.GetUnit(), 3);
    EXPECT_EQ(dem.GetPosition(), CRect(7355, 46690, 7505, 46810));
    EXPECT_DOUBLE_EQ(dem.GetCellSize(), 30.0);
    for (const char* name : {"back.bil", "back.grd"}) {
        SCOPED_TRACE(name);
        const CString path(dir(name).c_str());
        ASSERT_EQ(std::string(name) == "back.bil" ? dem.SaveAsBil(path, 16) : dem.SaveAsGrd(path), 1);
        CGeoDEM back;
        ASSERT_EQ(back.LoadRasterFile(path), 1);
        EXPECT_EQ(back.GetUnit(), 3);
        EXPECT_EQ(back.GetPosition(), dem.GetPosition());
        EXPECT_DOUBLE_EQ(back.GetCellSize(), 30.0);
        ASSERT_NE(back.GetNodes(), nullptr);
        EXPECT_TRUE(std::equal(back.GetNodes(), back.GetNodes() + 20, dem.GetNodes()));
    }
    AfxClearMessageLog();
}
