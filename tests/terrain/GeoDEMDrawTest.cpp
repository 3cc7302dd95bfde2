#include "terrain/GeoClassificationParameter.h"
#include "terrain/GeoDEM.h"
#include "terrain/GeoDEMLayer.h"

#include "core/GeoMap.h"
#include "DemFixtures.h"
#include "support/TempDir.h"

#include <afx/Dc.h>
#include <ostrel/Units.h>
#include <win32/gdirecord.h>

#include <gtest/gtest.h>

#include <afx/WinApp.h>

#include <cmath>
#include <filesystem>
#include <vector>
#include <memory>

using demtest::MakeDem;
using demtest::MakeDemFn;

namespace {

const LONG X = -99999;

CArray<double, double> Doubles(std::initializer_list<double> v)
{
    CArray<double, double> a;
    for (double d : v) a.Add(d);
    return a;
}

// An image DC of w x h pixels held by a CDC.
struct ImageDC {
    ImageDC(int w, int h) { dc.Attach(win32::CreateImageDC(w, h)); }
    COLORREF At(int x, int y) { return ::GetPixel(dc.GetSafeHdc(), x, y); }
    CDC dc;
};

}  // namespace

TEST(ElevationClasses, ClassificationColoursAndRange)
{
    CGeoClassificationParameter p;
    EXPECT_EQ(p.SetArrange(5, 5), 0);
    EXPECT_EQ(p.GetLow(), 0.0);
    EXPECT_EQ(p.GetHigh(), 1.0);
    ASSERT_EQ(p.SetArrange(0, 100), 1);
    EXPECT_EQ(p.GetClssification(50), 0);  // no thresholds
    EXPECT_EQ(p.SetThresholdArray(CArray<double, double>()), 0);
    ASSERT_EQ(p.SetThresholdArray(Doubles({10, 20})), 1);
    CArray<DWORD, DWORD> colors;
    colors.Add(0x0000FF);
    colors.Add(0x00FF00);
    ASSERT_EQ(p.SetColorArray(colors), 1);
    struct Case {
        double v;
        int cls;
        COLORREF color;
    } cases[] = {{0, 0, 0x0000FF},  {10, 0, 0x0000FF}, {10.5, 1, 0x00FF00}, {20, 1, 0x00FF00},
                 {100, 2, 0x00FF00},  // a class past the last colour takes the last colour
                 {-1, -1, 0xC0C0C0}, {101, -1, 0xC0C0C0}, {NAN, -1, 0xC0C0C0}};
    for (const Case& c : cases) {
        EXPECT_EQ(p.GetClssification(c.v), c.cls) << c.v;
        EXPECT_EQ(p.GetColor(c.v), c.color) << c.v;
    }
    // The ranged forms map [lo, hi] onto [low, high] first.
    EXPECT_EQ(p.GetClssification(0.15, 0.0, 1.0), 1);
    EXPECT_EQ(p.GetClssification(5, 5, 5), -1);
    EXPECT_EQ(p.GetColor(2.0, 0.0, 1.0), 0xC0C0C0u);

    CGeoClassificationParameter q(p);  // keeps the source's name
    EXPECT_EQ(q.GetName(), p.GetName());
    EXPECT_EQ(q.GetThresholdCount(), 2);
}

TEST(ElevationClasses, DefaultAndShowParameters)
{
    auto dem = MakeDemFn(10, 1, [](int c, int) { return c * 100; });  // 0 .. 900
    CGeoClassificationParameter grey = dem->GetShowParameter();
    EXPECT_EQ(grey.GetColorCount(), 1);
    EXPECT_EQ(grey.GetColor(450), 0x606060u);
    dem->LevelShow(1);
    CGeoClassificationParameter nine = dem->GetShowParameter();
    CArray<double, double> t;
    nine.GetThresholdArray(t);
    ASSERT_EQ(t.GetSize(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(t[i], 100.0 * (i + 1), 1e-9);
    EXPECT_EQ(nine.GetColor(50), 0x217500u);
    EXPECT_EQ(nine.GetColor(850), 0xFFFFFFu);
    // A level dialog nobody answers (no user driver) is a cancel: the classes stay as they were.
    const int before = dem->GetLevelParameter().GetColorCount();
    EXPECT_EQ(dem->SetLevelParameter(), 0);
    EXPECT_EQ(dem->GetLevelParameter().GetColorCount(), before);
    const DemLevelDialogHook installed = SetDemLevelDialogHook([](CGeoClassificationParameter& p, const CString& unit, double lo, double hi) {
        EXPECT_EQ(std::string(unit), "米");
        EXPECT_EQ(lo, 0.0);
        EXPECT_EQ(hi, 900.0);
        CArray<DWORD, DWORD> one;
        one.Add(0x123456);
        p.SetColorArray(one);
        return IDOK;
    });
    EXPECT_EQ(dem->SetLevelParameter(), 1);
    SetDemLevelDialogHook(installed);
    EXPECT_EQ(dem->GetLevelParameter().GetColorCount(), 1);
    EXPECT_TRUE(dem->IsBitmapOutdated());
}

TEST(DemDrawing, WholeViewMapsEdgesOntoTheViewAndRebuildsOnlyWhenOutdated)
{
    // 4 x 3 nodes of 1 m; scale 1000 makes a node 10 x 10 pixels; the origin puts the north edge at 0.
    auto owned = MakeDem({{0, 100, 200, 300},  //
                          {400, 500, X, 700},
                          {800, 850, 880, 900}},
                         0, 3, 1.0, 1.0);
    CGeoDEM* dem = owned.get();
    CGeoDEMLayer layer;
    layer.SetUnit(6);
    ASSERT_EQ(layer.Add(owned.release()), 1);
    ImageDC img(40, 30);
    const CPoint origin(0, -3000);
    RECT view{0, 0, 40, 30};
    dem->LevelShow(1);
    layer.Draw(&img.dc, &view, 1000, origin, CPoint(0, 0));
    EXPECT_FALSE(dem->IsBitmapOutdated());
    // The classes of 0..900: 0x217500 up to 100, 0x4AAE02 above it, ...; the maximum is white.
    // A node takes the level whose break it has reached: 100 starts the second level.
    EXPECT_EQ(img.At(5, 5), RGB(0x00, 0x75, 0x21));    // 0
    EXPECT_EQ(img.At(15, 5), RGB(0x02, 0xAE, 0x4A));   // 100
    EXPECT_EQ(img.At(15, 15), RGB(0xAD, 0x5A, 0x18));  // 500
    EXPECT_EQ(img.At(25, 15), RGB(0xFF, 0xFF, 0xFF));  // invalid: background
    EXPECT_EQ(img.At(39, 0), RGB(0xBC, 0xDF, 0x07));   // 300, up to the east edge
    EXPECT_EQ(img.At(39, 15), RGB(0xBC, 0xBA, 0xBD));  // 700
    EXPECT_EQ(img.At(39, 29), RGB(0xFF, 0xFF, 0xFF));  // 900 = max: the last, white level
    EXPECT_EQ(img.At(0, 29), RGB(0xFF, 0xFF, 0xFF));   // 800: the ninth colour is white too

    // A redraw without a change does not rebuild the bitmap.
    const void* bits = dem->GetRenderer().m_pBits;
    layer.Draw(&img.dc, &view, 1000, origin, CPoint(0, 0));
    EXPECT_EQ(dem->GetRenderer().m_pBits, bits);
    // Level show off: one grey class from the minimum, white from the maximum.
    dem->LevelShow(0);
    EXPECT_TRUE(dem->IsBitmapOutdated());
    layer.Draw(&img.dc, &view, 1000, origin, CPoint(0, 0));
    EXPECT_EQ(dem->GetRenderer().m_nLevelCount, 2);
    EXPECT_EQ(img.At(5, 5), RGB(0x60, 0x60, 0x60));
    EXPECT_EQ(img.At(35, 25), RGB(0xFF, 0xFF, 0xFF));
}

TEST(DemDrawing, ZoomedCornerStaysRegisteredAndDrawsNothingOutsideTheClip)
{
    // 16 x 12 nodes; node (c, r) holds a distinct class so a one-pixel shift shows.
    auto owned = MakeDemFn(16, 12, [](int c, int r) { return (c + r) % 2 ? 900 : 0; }, 0, 12, 1.0, 1.0);
    CGeoDEM* dem = owned.get();
    CGeoDEMLayer layer;
    layer.SetUnit(6);
    ASSERT_EQ(layer.Add(owned.release()), 1);
    dem->LevelShow(0);
    // Scale 250: a node is 40 x 40 pixels; the view shows 60 x 50 pixels of the north-west corner.
    ImageDC img(100, 100);
    RECT view{0, 0, 60, 50};
    layer.Draw(&img.dc, &view, 250, CPoint(0, -12000), CPoint(0, 0));
    const COLORREF grey = RGB(0x60, 0x60, 0x60), white = RGB(0xFF, 0xFF, 0xFF);
    EXPECT_EQ(img.At(39, 39), grey);   // node (0, 0)
    EXPECT_EQ(img.At(40, 39), white);  // node (1, 0) starts exactly at 40
    EXPECT_EQ(img.At(39, 40), white);  // node (0, 1)
    EXPECT_EQ(img.At(59, 49), grey);   // node (1, 1) at the view's corner
    // Nothing beyond the clip (the image starts white: draw a DEM that would paint it grey).
    EXPECT_EQ(img.At(61, 10), white);
    EXPECT_EQ(img.At(10, 51), white);
    ImageDC other(100, 100);
    RECT away{500, 500, 600, 600};
    layer.Draw(&other.dc, &away, 250, CPoint(0, -12000), CPoint(0, 0));
    EXPECT_EQ(other.At(10, 10), white);
}

// Classes are found from the stored values, not from a float copy of the grid: at one pixel a node each,
// every node must take the colour the renderer gives the float grid, on both sides of each break, for
// the invalid value and for a valid value whose float is the renderer's no-data mark.
TEST(DemDrawing, ClassesAtOneToOneAreTheRenderersOfTheFloatGrid)
{
    // Real elevations 0.0 .. 90.0 (stored in tenths): the nine default breaks fall every 10 metres. With
    // a far low value the grid's range is too wide for a table of levels and each value is classed on
    // its own; without it the levels come from a table over the range.
    for (const bool farLow : {true, false}) {
        std::vector<LONG> values = {0, 900, -99999, 1, 899};
        if (farLow) values.push_back(-999990);
        for (int b = 1; b < 9; ++b)
            for (int d = -2; d <= 2; ++d) values.push_back(b * 100 + d);
        for (int k = 0; k < 60; ++k) values.push_back((k * 7919) % 901);
        const int w = static_cast<int>(values.size());
        auto owned = MakeDemFn(w, 2, [&](int c, int r) { return values[static_cast<size_t>(r ? w - 1 - c : c)]; }, 0, 2,
                               1.0, 0.1);
        CGeoDEM* dem = owned.get();
        CGeoDEMLayer layer;
        layer.SetUnit(6);
        ASSERT_EQ(layer.Add(owned.release()), 1);
        dem->LevelShow(1);
        ImageDC img(w, 2);
        RECT view{0, 0, w, 2};
        layer.Draw(&img.dc, &view, 10000, CPoint(0, -2000), CPoint(0, 0));  // a node a pixel
        const CLorrinDll& used = dem->GetRenderer();
        ASSERT_NE(used.m_pBitmapInfo, nullptr);
        CLorrinDll reference;
        reference.m_nLevelCount = used.m_nLevelCount;
        for (int i = 0; i < used.m_nLevelCount; ++i) {
            reference.m_dLevelBreak[i] = used.m_dLevelBreak[i];
            for (int k = 0; k < 3; ++k) reference.m_dLevelColor[i][k] = used.m_dLevelColor[i][k];
        }
        std::unique_ptr<float[]> grid(dem->GetBlock2(0, 0, 0, static_cast<DWORD>(w), 2));
        reference.m_pGrid = grid.get();
        reference.m_nGridWidth = w;
        reference.m_nGridHeight = 2;
        ASSERT_EQ(reference.DemtoBmp(), 1);
        const BYTE* bits = static_cast<const BYTE*>(reference.m_pBits);
        const RGBQUAD* pal = reference.m_pBitmapInfo->bmiColors;
        const int stride = (w + 3) / 4 * 4;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < w; ++c) {
                const RGBQUAD q = pal[bits[(1 - r) * stride + c]];  // bitmap rows bottom-up
                EXPECT_EQ(img.At(c, r), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue))
                    << "stored " << values[static_cast<size_t>(r ? w - 1 - c : c)] << (farLow ? " beside a far low value" : "");
            }
        CLorrinDll::FreeBitmap(reference.m_pBits, reference.m_pBitmapInfo);
    }
}

// At a node a device pixel, a DEM shows every node once whichever side of its layer's origin it lies
// on: map edges below zero rounded toward zero came a unit short, so the last row was squeezed out and
// drawn white. A grid 100 km wide shows every column too (its edges are whole metres: no shortfall).
TEST(DemDrawing, OneToOneShowsEveryNodeOnEitherSideOfTheOrigin)
{
    // Stored values in hundreds over 0 .. 900, so that the default classes break every 100: a node
    // takes the colour of its hundreds; node (0, 0) holds the maximum, the white last level.
    const COLORREF colours[10] = {RGB(0x00, 0x75, 0x21), RGB(0x02, 0xAE, 0x4A), RGB(0x49, 0xC4, 0x2E),
                                  RGB(0xBC, 0xDF, 0x07), RGB(0xD5, 0xBA, 0x09), RGB(0xAD, 0x5A, 0x18),
                                  RGB(0xAE, 0x69, 0x6C), RGB(0xBC, 0xBA, 0xBD), RGB(0xFF, 0xFF, 0xFF),
                                  RGB(0xFF, 0xFF, 0xFF)};
    const auto value = [](int c, int r) { return c == 0 && r == 0 ? 900 : (c + 3 * r) % 8 * 100; };
    struct Case {
        int w, h;
        double cell;  // metres
        int west, north;
    } const cases[] = {
        {5, 200, 3000.0, 0, 600000},        // north of the origin: the south edge on it
        {5, 200, 3000.0, 0, 0},             // south of it: the south edge at -600,000 m
        {5, 200, 3000.0, -9000, 300000},    // across both axes
        {500, 3, 200.0, -100000, -400},     // 100 km wide, west and south of the origin
    };
    for (const Case& k : cases) {
        auto owned = MakeDemFn(k.w, k.h, value, k.west, k.north, k.cell, 1.0);
        CGeoDEM* dem = owned.get();
        CGeoDEMLayer layer;
        layer.SetUnit(6);
        ASSERT_EQ(layer.Add(owned.release()), 1);
        dem->LevelShow(1);
        // A node a device pixel; the north-west corner at device (1, 1).
        const LONG node = static_cast<LONG>(k.cell * 1000);  // millimetres
        const UINT scale = static_cast<UINT>(node * 10);
        const CPoint origin(node - k.west * 1000, -node - k.north * 1000);
        ImageDC img(k.w + 2, k.h + 2);
        RECT view{0, 0, k.w + 2, k.h + 2};
        layer.Draw(&img.dc, &view, scale, origin, CPoint(0, 0));
        int wrong = 0;
        for (int y = 0; y < k.h + 2; ++y)
            for (int x = 0; x < k.w + 2; ++x) {
                const int c = x - 1, r = y - 1;
                const bool inside = c >= 0 && c < k.w && r >= 0 && r < k.h;
                const COLORREF want = inside ? colours[value(c, r) / 100] : RGB(0xFF, 0xFF, 0xFF);
                if (img.At(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << k.w << "x" << k.h << " at (" << k.west << ", " << k.north << "): device " << x
                                  << "," << y;
            }
        EXPECT_EQ(wrong, 0) << k.w << "x" << k.h << " at (" << k.west << ", " << k.north << ")";
    }
}

// A view fitted to a DEM layer's own bounds (their north-west corner at device (0, 0)) shows node (c, r)
// where its cell lies, up to the layer's edges: at a node a device pixel, a grid of half-metre cells and
// an odd node count (its whole-metre bounds half a cell short) lost a column or row to resampling; a grid
// read from a file whose fractional edges lie on both sides of 0 had both edges truncated toward zero, a
// metre narrower and lower than its cells, and lost its last column and row at any scale.
TEST(DemDrawing, AViewFittedToTheLayerShowsEveryNodeInItsCell)
{
    const COLORREF colours[10] = {RGB(0x00, 0x75, 0x21), RGB(0x02, 0xAE, 0x4A), RGB(0x49, 0xC4, 0x2E),
                                  RGB(0xBC, 0xDF, 0x07), RGB(0xD5, 0xBA, 0x09), RGB(0xAD, 0x5A, 0x18),
                                  RGB(0xAE, 0x69, 0x6C), RGB(0xBC, 0xBA, 0xBD), RGB(0xFF, 0xFF, 0xFF),
                                  RGB(0xFF, 0xFF, 0xFF)};
    const auto value = [](int c, int r) { return c == 0 && r == 0 ? 900 : (c + 3 * r) % 8 * 100; };
    testsupport::TempDir dir;
    // A BIL of 8 x 5 one-metre cells, west edge -3.65, north edge 2.35 (east 4.35, south -2.65).
    {
        std::string data;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 8; ++c) {
                const int v = value(c, r);
                data.push_back(static_cast<char>(v & 0xFF));
                data.push_back(static_cast<char>(v >> 8));
            }
        testsupport::WriteFileBytes(dir("across.hdr"), "BYTEORDER I\nNROWS 5\nNCOLS 8\nNBITS 16\nHZOOM 1\nINVALIDVALUE 9999\n");
        testsupport::WriteFileBytes(dir("across.blw"), "1\n0\n0\n-1\n-3.15\n1.85\n");
        testsupport::WriteFileBytes(dir("across.bil"), data);
    }
    struct Case {
        const char* what;
        const char* file;  // or a grid made in memory
        int w, h;
        double cell;        // metres
        int west, north;    // metres, of a grid made in memory
        int pixelsPerNode;
    } const cases[] = {
        {"half-metre cells, odd node counts", nullptr, 5, 7, 0.5, 100, 200, 1},
        {"half-metre cells south-west of the origin", nullptr, 7, 3, 0.5, -20, -10, 1},
        {"edges across 0, a node a pixel", "across.bil", 8, 5, 1.0, 0, 0, 1},
        {"edges across 0, two pixels a node", "across.bil", 8, 5, 1.0, 0, 0, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<CGeoDEM> owned;
        if (k.file) {
            owned = std::make_unique<CGeoDEM>();
            ASSERT_EQ(owned->LoadRasterFile(CString(dir(k.file).c_str())), 1);
        } else {
            owned = MakeDemFn(k.w, k.h, value, k.west, k.north, k.cell, 1.0);
        }
        CGeoDEM* dem = owned.get();
        ASSERT_EQ(dem->GetWidth(), k.w);
        ASSERT_EQ(dem->GetHeight(), k.h);
        CGeoDEMLayer layer;
        ASSERT_EQ(layer.Add(owned.release()), 1);
        dem->LevelShow(1);
        CRect b = layer.GetBounds();
        ::ChangeUnit(layer.GetUnit(), 3, static_cast<RECT&>(b));
        const UINT scale = static_cast<UINT>(k.cell * 10000 / k.pixelsPerNode);
        const int f = k.pixelsPerNode, cw = k.w * f + 1, ch = k.h * f + 1;
        // The layer draws its grids inside its own rectangle: whole metres, here as many device pixels
        // as the grid has or half a cell fewer.
        const LONG inX = b.Width() * 10 / static_cast<LONG>(scale), inY = b.Height() * 10 / static_cast<LONG>(scale);
        ASSERT_GE(inX, k.w * f - 1);
        ASSERT_GE(inY, k.h * f - 1);
        ImageDC img(cw, ch);
        RECT view{0, 0, cw, ch};
        layer.Draw(&img.dc, &view, scale, CPoint(-b.left, -b.bottom), CPoint(0, 0));
        int wrong = 0;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const int c = x / f, r = y / f;
                const bool shown = c < k.w && r < k.h && x < inX && y < inY;
                const COLORREF want = shown ? colours[value(c, r) / 100] : RGB(0xFF, 0xFF, 0xFF);
                if (img.At(x, y) != want && ++wrong <= 3) ADD_FAILURE() << "device " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Zoomed out, the bitmap has a pixel per device pixel, each the class of the node at its centre; a pan
// at the same scale keeps the bitmap and classes what comes into view.
TEST(DemDrawing, ZoomedOutClassesAtTheDrawnResolutionAndAPanKeepsThem)
{
    // Squares of 10 x 10 nodes in two classes: grey (0) and white (the maximum).
    auto square = [](int c, int r) { return (c / 10 + r / 10) % 2 ? 900 : 0; };
    auto owned = MakeDemFn(400, 300, square, 0, 300, 1.0, 1.0);
    CGeoDEM* dem = owned.get();
    CGeoDEMLayer layer;
    layer.SetUnit(6);
    ASSERT_EQ(layer.Add(owned.release()), 1);
    dem->LevelShow(0);
    const COLORREF grey = RGB(0x60, 0x60, 0x60), white = RGB(0xFF, 0xFF, 0xFF);
    {
        ImageDC img(40, 30);
        RECT view{0, 0, 40, 30};
        layer.Draw(&img.dc, &view, 100000, CPoint(0, -300000), CPoint(0, 0));  // ten nodes a pixel
        const BITMAPINFOHEADER& kept = dem->GetRenderer().m_pBitmapInfo->bmiHeader;
        EXPECT_EQ(kept.biWidth, 40);
        EXPECT_EQ(kept.biHeight, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(img.At(x, y), (x + y) % 2 ? white : grey) << x << "," << y;
    }
    // A node a pixel: the view shows 200 x 100 of the north-west corner, then the south-east one.
    ImageDC img(200, 100);
    RECT view{0, 0, 200, 100};
    layer.Draw(&img.dc, &view, 10000, CPoint(0, -300000), CPoint(0, 0));
    const void* bits = dem->GetRenderer().m_pBits;
    EXPECT_EQ(dem->GetRenderer().m_pBitmapInfo->bmiHeader.biWidth, 400);
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3) ASSERT_EQ(img.At(x, y), square(x, y) ? white : grey) << x << "," << y;
    layer.Draw(&img.dc, &view, 10000, CPoint(-200000, -100000), CPoint(0, 0));
    EXPECT_EQ(dem->GetRenderer().m_pBits, bits);
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3)
            ASSERT_EQ(img.At(x, y), square(200 + x, 200 + y) ? white : grey) << x << "," << y;
}


TEST(DemLayer, AcceptsOnlyDemsAndLoadsByClassName)
{
    CGeoDEMLayer layer;
    CGeoRasterObject notDem;
    EXPECT_EQ(layer.ObjectIsValid(&notDem), 0);
    EXPECT_EQ(layer.EditProperties(0, 0, nullptr), 0);

    std::unique_ptr<CGeoDEMLayer> made(CreateDemLayer(CRect(0, 0, 10, 10), CString("  地形  "), CString(" a.lyr "), 0, 0));
    EXPECT_EQ(std::string(made->GetObjectName()), "地形");
    EXPECT_EQ(std::string(made->GetFileName()), "a.lyr");
    EXPECT_EQ(made->GetBounds(), CRect(0, 0, 10, 10));
    std::unique_ptr<CGeoDEMLayer> blank(CreateDemLayer(CRect(), CString("   "), CString(""), 1, 0));
    EXPECT_FALSE(blank->GetObjectName().IsEmpty());
    EXPECT_TRUE(blank->IsAutoSize());

    testsupport::TempDir dir;
    auto dem = MakeDemFn(3, 2, [](int c, int r) { return c + r; }, 0, 20, 10.0, 0.1);
    const std::string grd = dir("terrain.grd");
    ASSERT_EQ(dem->SaveAsGrd(CString(grd.c_str())), 1);
    auto owned = std::make_unique<CGeoDEM>(nullptr, CString(""));
    ASSERT_EQ(owned->LoadRasterFile(CString(grd.c_str())), 1);
    CGeoDEMLayer* stored = CreateDemLayer(CRect(), CString("dem"), CString(""), 1, 0);
    stored->SetUnit(6);
    ASSERT_EQ(stored->Add(owned.release()), 1);
    CGeoMap map;
    const std::string lyr = dir("dem.LYR");
    ASSERT_EQ(map.SaveLayer(stored, CString(lyr.c_str())), 1);
    delete stored;
    std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(CString(lyr.c_str())));
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CGeoDEMLayer)));
    auto* demLayer = static_cast<CGeoDEMLayer*>(loaded.get());
    ASSERT_EQ(demLayer->GetObjectCount(), 1);
    auto* back = static_cast<CGeoDEM*>(demLayer->GetObjectList().GetHead());
    double out = 0;
    ASSERT_EQ(back->GetPixel(2L, 1L, out), 1);  // the grid came back from its file
    EXPECT_DOUBLE_EQ(out, 0.3);
}

// A layer file holds no grid bytes: a grid made in memory is written to the grid file the user names
// when its layer file is saved, and comes back from it; without one the layer file is not saved.
TEST(DemLayer, AGridMadeInMemoryIsWrittenToAGridFileWhenItsLayerIsSaved)
{
    struct Driver : CUserDriver {
        CString answer;
        int dialogs = 0;
        int OnMessageBox(const CString&, UINT, UINT) override { return IDOK; }
        int OnFileDialog(CFileDialog&, CString& out) override
        {
            ++dialogs;
            out = answer;
            return answer.IsEmpty() ? IDCANCEL : IDOK;
        }
    } driver;
    AfxSetUserDriver(&driver);
    testsupport::TempDir dir;
    auto value = [](int c, int r) { return c * 7 - r * 3; };
    const struct {
        const char* answer;  // "" cancels
        const char* file;    // the grid file the record names, "" for no save
        int unit;            // the DEM's unit: 6 metres, 3 millimetres
    } cases[] = {
        {"grid.bil", "grid.bil", 6},
        {"grid2.GRD", "grid2.GRD", 6},
        {"grid3", "grid3.bil", 6},
        {"grid4.bil", "grid4.bil", 3},
        {"", "", 6},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CGeoDEMLayer> layer(CreateDemLayer(CRect(), CString("dem"), CString(""), 1, 0));
        layer->SetUnit(6);
        auto dem = MakeDemFn(5, 4, value, 0, 40, 10.0, 0.1);
        dem->SetUnit(c.unit);
        ASSERT_EQ(layer->Add(dem.release()), 1);
        driver.answer = *c.answer ? CString(dir(c.answer).c_str()) : CString();
        driver.dialogs = 0;
        const std::string lyr = dir(std::string("dem-") + c.file + ".LYR");
        CGeoMap map;
        const int saved = map.SaveLayer(layer.get(), CString(lyr.c_str()));
        EXPECT_EQ(driver.dialogs, 1) << c.answer;
        if (!*c.file) {
            EXPECT_EQ(saved, 0);
            EXPECT_FALSE(std::filesystem::exists(lyr));
            continue;
        }
        ASSERT_EQ(saved, 1) << c.answer;
        auto* made = static_cast<CGeoDEM*>(layer->GetObjectList().GetHead());
        EXPECT_EQ(std::string(made->GetFileName()), dir(c.file));
        // Saved again, the grid has its file: nothing is asked.
        ASSERT_EQ(map.SaveLayer(layer.get(), CString(lyr.c_str())), 1);
        EXPECT_EQ(driver.dialogs, 1);
        std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(CString(lyr.c_str())));
        ASSERT_TRUE(loaded);
        auto* back = static_cast<CGeoDEM*>(static_cast<CGeoDEMLayer*>(loaded.get())->GetObjectList().GetHead());
        ASSERT_NE(back->GetNodes(), nullptr) << c.answer;
        EXPECT_EQ(back->GetPosition(), made->GetPosition());
        EXPECT_EQ(back->GetUnit(), c.unit);
        EXPECT_DOUBLE_EQ(back->GetCellSize(), 10.0) << c.answer;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 5; ++col) {
                double got = 0, want = 0;
                ASSERT_EQ(back->GetPixel(col, r, got), 1);
                ASSERT_EQ(made->GetPixel(col, r, want), 1);
                EXPECT_DOUBLE_EQ(got, want) << c.answer << " " << col << "," << r;
            }
    }
    // An archive the host writes itself, its band bytes after the records, asks nothing.
    driver.dialogs = 0;
    auto dem = MakeDemFn(5, 4, value, 0, 40, 10.0, 0.1);
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        dem->Serialize(ar);
    }
    EXPECT_EQ(driver.dialogs, 0);
    EXPECT_TRUE(dem->GetFileName().IsEmpty());
    AfxSetUserDriver(nullptr);
}

// A DEM layer whose grid file is missing, empty or cut inside its header says so as it loads, as an
// image layer does, and keeps the DEM with its link.
TEST(DemLayer, AGridFileThatCannotBeReadIsSaidOnLoad)
{
    testsupport::TempDir dir;
    auto dem = MakeDemFn(3, 2, [](int c, int r) { return c + r; }, 0, 20, 10.0, 0.1);
    const std::string grd = dir("terrain.grd");
    ASSERT_EQ(dem->SaveAsGrd(CString(grd.c_str())), 1);
    const std::string whole = testsupport::ReadFileBytes(grd);
    auto owned = std::make_unique<CGeoDEM>(nullptr, CString(""));
    ASSERT_EQ(owned->LoadRasterFile(CString(grd.c_str())), 1);
    std::unique_ptr<CGeoDEMLayer> stored(CreateDemLayer(CRect(), CString("dem"), CString(""), 1, 0));
    stored->SetUnit(6);
    ASSERT_EQ(stored->Add(owned.release()), 1);
    CGeoMap map;
    const std::string lyr = dir("dem.LYR");
    ASSERT_EQ(map.SaveLayer(stored.get(), CString(lyr.c_str())), 1);
    const struct {
        const char* what;
        bool present;
        std::string bytes;
        std::vector<const char*> said;
    } cases[] = {
        {"missing", false, "", {"DEM文件不存在: "}},
        {"empty", true, "", {"DEM文件为空: ", "DEM文件无法读取: "}},
        {"cut in its header", true, whole.substr(0, 50), {"DEM文件头不完整: ", "DEM文件无法读取: "}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(grd);
        if (c.present) testsupport::WriteFileBytes(grd, c.bytes);
        AfxClearMessageLog();
        std::unique_ptr<CGeoLayer> loaded(map.LoadLayer(CString(lyr.c_str())));
        ASSERT_TRUE(loaded) << c.what;
        EXPECT_EQ(static_cast<CGeoDEMLayer*>(loaded.get())->GetObjectCount(), 1) << c.what;
        ASSERT_EQ(AfxGetMessageLog().size(), c.said.size()) << c.what;
        for (size_t i = 0; i < c.said.size(); ++i)
            EXPECT_EQ(AfxGetMessageLog()[i].text, CString(c.said[i]) + grd.c_str()) << c.what;
    }
}
