#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"

#include "ImageFixtures.h"
#include "support/TempDir.h"

#include "core/GeoSettings.h"

#include <afx/Dc.h>
#include <ostrel/Units.h>
#include <win32/gdirecord.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using imagefixtures::HaveTool;
using imagefixtures::RunQuiet;

namespace {

tagRasterParameter TenMillimetrePixels()
{
    tagRasterParameter p{};
    p.m_nScale = 50000;
    p.m_dXResolution = p.m_dYResolution = 400.0;
    p.m_dPixelSize = 10.0;
    return p;
}

// A 4 x 4 image of 10 mm pixels over (0, 0) - (40, 40) mm; pixel (x, y) grey 10 * (4 * y + x) + 40.
CGeoImage* Checker()
{
    tagRasterParameter p = TenMillimetrePixels();
    auto* image = new CGeoImage(4, 4, 8, 0, 40, p);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image->SetPixelValue(10 * (4 * y + x) + 40, x, y);
    return image;
}

struct Canvas {
    explicit Canvas(int w = 60, int h = 60) { dc.Attach(win32::CreateImageDC(w, h)); }
    ~Canvas() { ::DeleteDC(dc.Detach()); }
    COLORREF At(int x, int y) { return ::GetPixel(dc, x, y); }
    CDC dc;
};

}  // namespace

TEST(ImageDraw, PixelsLandOnTheirDeviceCellsUnderARedBoundary)
{
    CGeoImageLayer layer;
    CGeoImage* image = Checker();
    ASSERT_EQ(layer.Add(image), 1);
    Canvas canvas;
    // Scale 10: one millimetre per device pixel; origin (0, -40) puts the north edge at device row 0.
    layer.Draw(&canvas.dc, nullptr, 10, CPoint(0, -40));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int v = 10 * (4 * y + x) + 40;
            EXPECT_EQ(canvas.At(10 * x + 5, 10 * (3 - y) + 5), RGB(v, v, v)) << x << "," << y;
        }
    EXPECT_EQ(canvas.At(0, 20), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(20, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(50, 50), RGB(255, 255, 255));  // outside the image

    // A clip rectangle limits the painting.
    Canvas clipped;
    RECT clip{0, 0, 10, 60};  // the painting reaches at most two source pixels past it
    layer.Draw(&clipped.dc, &clip, 10, CPoint(0, -40));
    EXPECT_EQ(clipped.At(35, 25), RGB(255, 255, 255));
    EXPECT_EQ(clipped.At(5, 35), RGB(40, 40, 40));
}

// A GeoTIFF drawn at one device pixel per image pixel shows each of its pixels once, where it lies, on
// whichever side of its layer's origin: map coordinates west or south of the origin are negative, and
// rounding them toward zero lost the image's last row (or column), the rest stretched onto one fewer.
// The image's north-west corner is its south-west corner and H pixels: its bounds end a pixel short.
TEST(ImageDraw, OneToOneShowsEveryPixelOnEitherSideOfTheOrigin)
{
    testsupport::TempDir dir;
    const int W = 7, H = 5;
    const auto value = [](int x, int row) { return 40 + 5 * x + 30 * row; };
    // South-west corners in metres (10 m pixels): north-east of the origin, south edge below it, wholly
    // south-west, west edge left of it, and straddling both axes.
    const POINT corners[] = {{500, 1000}, {0, -30}, {-70, -100}, {-30, 200}, {-40, -20}};
    for (const POINT& sw : corners) {
        const std::string path = dir("i.tif");
        ASSERT_TRUE(imagefixtures::WriteGreyTiff(path, W, H, value,
                                                 imagefixtures::NorthUpMatrix(sw.x, sw.y, 10, H).data()));
        auto* image = new CGeoImage;
        ASSERT_EQ(image->LoadRasterFile(path.c_str()), 1);
        image->GetGeoBoundary()->Clear();  // no red outline over the edge pixels
        CGeoImageLayer layer;
        ASSERT_EQ(layer.Add(image), 1);
        const CRect b = image->GetBounds();
        ASSERT_EQ(b.top, sw.y * 1000);
        Canvas canvas;
        ASSERT_EQ(b.bottom, b.top + (H - 1) * 10000);  // kept: stored files rely on it
        // Scale 100 000: ten metres per device pixel; the image's north-west corner at device (1, 1).
        layer.Draw(&canvas.dc, nullptr, 100000, CPoint(10000 - b.left, -10000 - (b.top + H * 10000)));
        for (int dy = 0; dy < H + 2; ++dy)
            for (int dx = 0; dx < W + 2; ++dx) {
                const int x = dx - 1, row = dy - 1;  // the file's pixel under the device pixel
                const int v = x >= 0 && x < W && row >= 0 && row < H ? value(x, row) : 255;
                EXPECT_EQ(canvas.At(dx, dy), RGB(v, v, v)) << sw.x << "," << sw.y << " device " << dx << "," << dy;
            }
    }
}

// At one device pixel per image pixel a wide or tall image still shows its own pixels, each once: its
// bounds are sized through the single-precision 25.4 and fall short of their size by 1.5e-8 of it, a
// millimetre over 70 km, which made the device rectangle a pixel short and resampled the whole image.
TEST(ImageDraw, OneToOneShowsEveryPixelOfAWideImage)
{
    testsupport::TempDir dir;
    const auto value = [](int x, int row) { return (7 * x + 13 * row) % 250; };
    struct Case {
        int w, h;
        POINT sw;  // south-west corner, metres
    } const cases[] = {
        {351, 4, {100000, 200000}},   // 70 km of 200 m pixels
        {351, 4, {-80000, -30000}},   // the same west and south of the origin
        {4, 351, {100000, 200000}},   // 70 km tall
        {18, 4, {100000, 200000}},    // 3.4 km: never short
    };
    for (const Case& k : cases) {
        const std::string path = dir("wide.tif");
        ASSERT_TRUE(imagefixtures::WriteGreyTiff(path, k.w, k.h, value,
                                                 imagefixtures::NorthUpMatrix(k.sw.x, k.sw.y, 200, k.h).data()));
        auto* image = new CGeoImage;
        ASSERT_EQ(image->LoadRasterFile(path.c_str()), 1);
        image->GetGeoBoundary()->Clear();
        CGeoImageLayer layer;
        ASSERT_EQ(layer.Add(image), 1);
        const CRect b = image->GetBounds();
        // Scale 2,000,000: 200 m a device pixel; the image's north-west corner on the ground (its south
        // edge and k.h pixels) at device (1, 1).
        const LONG pixel = 200000;
        const LONG north = b.top + k.h * pixel;
        Canvas canvas(k.w + 2, k.h + 2);
        layer.Draw(&canvas.dc, nullptr, 2000000, CPoint(pixel - b.left, -pixel - north));
        int wrong = 0;
        for (int dy = 0; dy < k.h + 2; ++dy)
            for (int dx = 0; dx < k.w + 2; ++dx) {
                const int x = dx - 1, row = dy - 1;
                const int v = x >= 0 && x < k.w && row >= 0 && row < k.h ? value(x, row) : 255;
                if (canvas.At(dx, dy) != RGB(v, v, v) && ++wrong <= 3)
                    ADD_FAILURE() << k.w << "x" << k.h << " device " << dx << "," << dy;
            }
        EXPECT_EQ(wrong, 0) << k.w << "x" << k.h << " at " << k.sw.x << "," << k.sw.y;
    }
}

// A view whose north-west corner is the image's on the ground (its placed south-west corner and H
// pixels) at one device pixel an image pixel shows the image's pixel (x, row) at device (x, row), whatever
// the bounds lost: a tall image's bounds fall a millimetre short through the single-precision 25.4, and
// a layer in metres keeps whole metres of a half-metre image's edges in its bounds, the half metre beside
// them (the image stays where its file put it). A view fitted to bounds in millimetres starts a row
// lower: their north edge lies a pixel south of the image's.
TEST(ImageDraw, OneToOneInAViewFromTheImagesCornerShowsEveryPixelInPlace)
{
    testsupport::TempDir dir;
    const auto value = [](int x, int row) { return (7 * x + 13 * row) % 250; };
    struct Case {
        const char* what;
        int w, h;
        double west, south, pixel;  // metres
        int unit;                   // the layer's
    } const cases[] = {
        {"66 km tall", 3, 331, 512300, 3871000, 200, 3},
        {"66 km tall south-west of the origin", 3, 331, -80000, -130000, 200, 3},
        {"66 km tall in metres", 3, 331, 512300, 3871000, 200, 6},
        {"0.5 m, 1.5 m tall, in metres", 4, 4, 500000, 3000000, 0.5, 6},
        {"0.5 m on half metres, in metres", 5, 6, 500000.5, 3000000.5, 0.5, 6},
        {"0.5 m south-west of the origin, in metres", 5, 4, -20.5, -7.5, 0.5, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path = dir("fitted.tif");
        ASSERT_TRUE(imagefixtures::WriteGreyTiff(path, k.w, k.h, value,
                                                 imagefixtures::NorthUpMatrix(k.west, k.south, k.pixel, k.h).data()));
        auto* image = new CGeoImage;
        ASSERT_EQ(image->LoadRasterFile(path.c_str()), 1);
        image->GetGeoBoundary()->Clear();
        CGeoImageLayer layer;
        ASSERT_EQ(layer.Add(image), 1);
        layer.ChangeUnit(k.unit);
        CRect b = layer.GetBounds();
        ::ChangeUnit(k.unit, 3, static_cast<RECT&>(b));
        double pw, ps, pe, pn;
        image->GetPixelExtent(pw, ps, pe, pn);
        const LONG west = static_cast<LONG>(std::lround(::ChangeUnit(image->GetUnit(), 3, pw)));
        const LONG north = static_cast<LONG>(std::lround(::ChangeUnit(image->GetUnit(), 3, ps))) +
                           static_cast<LONG>(k.h * k.pixel * 1000);
        EXPECT_EQ(west, std::lround(k.west * 1000));
        // One device pixel is scale / 10 mm.
        const UINT scale = static_cast<UINT>(k.pixel * 10000);
        for (const bool fittedToBounds : {false, true}) {
            if (fittedToBounds && k.unit != 3) continue;  // whole metres: the bounds' edge is rounded
            const int shift = fittedToBounds ? 1 : 0;  // rows north of the view
            Canvas canvas(k.w + 1, k.h + 1);
            layer.Draw(&canvas.dc, nullptr, scale, CPoint(fittedToBounds ? -b.left : -west, fittedToBounds ? -b.bottom : -north));
            int wrong = 0;
            for (int y = 0; y <= k.h; ++y)
                for (int x = 0; x <= k.w; ++x) {
                    const int row = y + shift;
                    const int v = x < k.w && row < k.h ? value(x, row) : 255;
                    if (canvas.At(x, y) != RGB(v, v, v) && ++wrong <= 3)
                        ADD_FAILURE() << (fittedToBounds ? "fitted to the bounds: " : "") << "device " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(ImageDraw, EmptyOrLooseImagesDrawNothing)
{
    Canvas canvas;
    tagRasterParameter p = TenMillimetrePixels();
    CGeoImage loose(4, 4, 8, 0, 40, p);
    loose.Draw(&canvas.dc, nullptr, 10, CPoint(0, -40), CPoint(0, 0), 0);
    CGeoImageLayer layer;
    auto* empty = new CGeoImage;  // no bitmap: its width would be a divisor
    RECT r{0, 0, 40, 40};
    ASSERT_EQ(layer.Add(empty), 1);
    layer.ResetBounds(CRect(r));
    layer.Draw(&canvas.dc, nullptr, 10, CPoint(0, -40));
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 60; x += 7) EXPECT_EQ(canvas.At(x, y), RGB(255, 255, 255));
}

TEST(ImageDraw, ControlPointsShowTheirKind)
{
    Canvas canvas;
    CGeoGCPoint same(1), plain;
    same.CGeoPoint::operator=(CPoint(20, 20));
    plain.CGeoPoint::operator=(CPoint(40, 20));
    same.Draw(&canvas.dc, 10, 10, CPoint(0, -60), CPoint(0, 0), nullptr, 0, 0, 0, 0, nullptr, 0);
    plain.Draw(&canvas.dc, 10, 10, CPoint(0, -60), CPoint(0, 0), nullptr, 0, 0, 0, 0, nullptr, 0);
    // Crosses at device (20, 40) and (40, 40): a vertical stroke above each centre.
    EXPECT_EQ(canvas.At(20, 38), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(40, 38), RGB(255, 0, 0));
    const CRect b = plain.GetDrawBounds(10, CPoint(0, -60), CPoint(0, 0), 0, nullptr);
    const int r3 = 3 * GetCrossRadius();
    EXPECT_EQ(b, CRect(40 - r3, 40 - r3 - 20, 40 + r3 + 100, 40 + r3));
    EXPECT_EQ(same.GetDrawBounds(10, CPoint(0, -60), CPoint(0, 0), 0, nullptr).right, 20 + r3 + 100 + 10 * GetCrossRadius());
    CGeoGCPoint g;
    g.SetPixelPoint(CPoint(1234, 5678));
    EXPECT_EQ(g.GetX(0), 1234);
    EXPECT_EQ(g.GetY(0), 5678);
    EXPECT_EQ(g.CanAutoRemoveByLayer(), 0);
}

namespace {

// A TIFF of w x h pixels with a model transformation: bits 1 (min-is-black), 4 or 8 (palette, the
// colour map given as 8-bit values), or 24 (RGB); sample(x, row, band).
template <class F>
bool WriteTiff(const std::string& path, int w, int h, int bits, const std::vector<COLORREF>& palette, F sample,
               const double* matrix)
{
    BriscaRegisterGeoTIFFTags();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    const int spp = bits == 24 ? 3 : 1, bps = bits == 24 ? 8 : bits;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 bits == 24 ? PHOTOMETRIC_RGB : palette.empty() ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE);
    std::vector<uint16_t> r(size_t(1) << bps), g(r.size()), b(r.size());
    if (!palette.empty()) {
        for (size_t i = 0; i < palette.size() && i < r.size(); ++i) {
            r[i] = static_cast<uint16_t>(GetRValue(palette[i]) * 257);
            g[i] = static_cast<uint16_t>(GetGValue(palette[i]) * 257);
            b[i] = static_cast<uint16_t>(GetBValue(palette[i]) * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    TIFFSetField(t, 34264, 16, matrix);
    std::vector<uint8_t> row(size_t(w) * spp + 8);
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x)
            for (int s = 0; s < spp; ++s) {
                const int v = sample(x, y, s);
                if (bps == 8) row[size_t(x) * spp + s] = static_cast<uint8_t>(v);
                else if (bps == 4) row[x / 2] = static_cast<uint8_t>(row[x / 2] | (x % 2 ? v : v << 4));
                else row[x / 8] = static_cast<uint8_t>(row[x / 8] | (v << (7 - x % 8)));
            }
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) {
            TIFFClose(t);
            return false;
        }
    }
    TIFFClose(t);
    return true;
}

// Band band of a raster as GDAL reads it, north row first.
std::vector<int> GdalBand(const std::string& path, int band, const std::string& ascii)
{
    RunQuiet("gdal_translate -q -of AAIGrid -b " + std::to_string(band) + " " + path + " " + ascii);
    std::vector<int> values;
    FILE* f = std::fopen(ascii.c_str(), "r");
    if (!f) return values;
    char word[64];
    while (std::fscanf(f, "%63s", word) == 1) {
        if ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z')) {
            std::fscanf(f, "%63s", word);  // a header key's value
            continue;
        }
        values.push_back(std::atoi(word));
    }
    std::fclose(f);
    return values;
}

}  // namespace

// Zoomed 2x, 3x and 5x, with the image's corner off the device pixels' edges, each device pixel shows the
// image pixel its centre falls in, over the image's whole extent: what GDAL's nearest resampling onto
// the device grid (gdalwarp -r near) gives, for palette images of 8 and 4 bits, a 1-bit grey one and an
// RGB one. Spread over bounds a pixel short and stretched between whole device rectangles, the picture
// was squeezed by a pixel (its east and south wrong).
TEST(ImageDraw, ZoomedImagesMatchGdalsNearestResampling)
{
    if (!HaveTool("gdalwarp")) GTEST_SKIP() << "gdal-bin is not installed";
    testsupport::TempDir dir;
    const int W = 9, H = 7;
    const double west = 300030, south = 200010, pixel = 30;  // metres
    std::vector<COLORREF> palette8, palette4;
    for (int i = 0; i < 200; ++i) palette8.push_back(RGB(i, 255 - i, (i * 7) % 256));
    for (int i = 0; i < 16; ++i) palette4.push_back(RGB(i * 16, 255 - i * 16, 100));
    struct Case {
        const char* what;
        int bits;
        const std::vector<COLORREF>* palette;
        int (*sample)(int x, int row, int band);
    } const cases[] = {
        {"8-bit palette", 8, &palette8, [](int x, int row, int) { return (7 * x + 13 * row) % 200; }},
        {"4-bit palette", 4, &palette4, [](int x, int row, int) { return (x + 3 * row) % 16; }},
        {"1-bit grey", 1, nullptr, [](int x, int row, int) { return (x + row + x / 3) % 2; }},
        {"RGB", 24, nullptr, [](int x, int row, int band) { return band == 0 ? 20 * x : band == 1 ? 20 * row : 100 + 10 * ((x + row) % 5); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string path = dir("zoom.tif");
        const std::vector<COLORREF> none;
        ASSERT_TRUE(WriteTiff(path, W, H, k.bits, k.palette ? *k.palette : none, k.sample,
                              imagefixtures::NorthUpMatrix(west, south, pixel, H).data()));
        auto* image = new CGeoImage;
        ASSERT_EQ(image->LoadRasterFile(path.c_str()), 1);
        ASSERT_EQ(image->GetBitCount(), k.bits);
        image->GetGeoBoundary()->Clear();
        CGeoImageLayer layer;
        ASSERT_EQ(layer.Add(image), 1);
        // At 5x each image row fills runs of four or five device rows, which are sampled once and
        // painted down the run.
        for (const int zoom : {2, 3, 5}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom));
            const LONG device = static_cast<LONG>(pixel * 1000) / zoom;  // millimetres a device pixel
            // The image's north-west corner at device (1.37, 1.61).
            const LONGLONG viewWest = LONGLONG(west * 1000) - LONGLONG(1.37 * device);
            const LONGLONG viewNorth = LONGLONG((south + H * pixel) * 1000) + LONGLONG(1.61 * device);
            const int cw = W * zoom + 4, ch = H * zoom + 4;
            Canvas canvas(cw, ch);
            layer.Draw(&canvas.dc, nullptr, static_cast<UINT>(device * 10),
                       CPoint(static_cast<LONG>(-viewWest), static_cast<LONG>(-viewNorth)));
            char te[200];
            std::snprintf(te, sizeof te, "-te %.3f %.3f %.3f %.3f -ts %d %d", viewWest / 1000.0,
                          (viewNorth - LONGLONG(ch) * device) / 1000.0, (viewWest + LONGLONG(cw) * device) / 1000.0,
                          viewNorth / 1000.0, cw, ch);
            RunQuiet("gdalwarp -q -overwrite -r near -ot Byte " + std::string(te) + " -dstnodata 255 " + path + " " +
                     dir("warped.tif"));
            std::vector<int> bands[3];
            for (int b = 0; b < (k.bits == 24 ? 3 : 1); ++b) {
                bands[b] = GdalBand(dir("warped.tif"), b + 1, dir("warped.asc"));
                ASSERT_EQ(bands[b].size(), size_t(cw) * ch);
            }
            int wrong = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    const size_t i = size_t(y) * cw + x;
                    const int v = bands[0][i];
                    COLORREF want = RGB(255, 255, 255);  // outside the image
                    if (k.bits == 24) want = RGB(v, bands[1][i], bands[2][i]);
                    else if (v != 255 && k.palette) want = (*k.palette)[size_t(v)];
                    else if (v != 255) want = v ? RGB(255, 255, 255) : RGB(0, 0, 0);
                    if (canvas.At(x, y) != want && ++wrong <= 3) ADD_FAILURE() << "device " << x << "," << y << ": GDAL " << v;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}
