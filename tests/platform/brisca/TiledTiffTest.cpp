// Tiled, compressed and 16-bit TIFFs, written through libtiff directly.
#include <brisca/brisca.h>

#include "support/TempDir.h"

#include <afx/Dc.h>
#include <win32/gdirecord.h>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A w x h image of 8-bit grey (value = x + 7y) or 16-bit samples, tiled 16 x 16, LZW.
bool WriteTiled(const std::string& path, uint32_t w, uint32_t h, uint16_t bps) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, (uint16_t)1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16u);
    const size_t bytes = bps / 8;
    std::vector<uint8_t> tile(16 * 16 * bytes);
    for (uint32_t ty = 0; ty < h; ty += 16)
        for (uint32_t tx = 0; tx < w; tx += 16) {
            for (uint32_t r = 0; r < 16; ++r)
                for (uint32_t c = 0; c < 16; ++c) tile[(r * 16 + c) * bytes] = (uint8_t)((tx + c) + 7 * (ty + r));
            if (TIFFWriteTile(t, tile.data(), tx, ty, 0, 0) < 0) {
                TIFFClose(t);
                return false;
            }
        }
    TIFFClose(t);
    return true;
}

TEST(TiledTiff, TilesAreAssembledAcrossPartialEdges) {
    testsupport::TempDir dir("corvane-tiles");
    ASSERT_TRUE(WriteTiled(dir("t.tif"), 37, 21, 8));
    CNewDIB dib;
    ASSERT_EQ(dib.ReadFile(dir("t.tif").c_str()), 1);
    ASSERT_EQ(dib.GetWidth(), 37);
    ASSERT_EQ(dib.GetHeight(), 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            const int fileRow = 20 - y;
            ASSERT_EQ(dib.GetPixelIndex(x, y), (uint8_t)(x + 7 * fileRow)) << x << "," << y;
        }
}

// Sixteen-bit samples are read, stretched from their own range (0..120 here) onto 0..255, and said.
TEST(TiledTiff, SixteenBitSamplesAreStretchedToEightBits) {
    testsupport::TempDir dir("corvane-tiles");
    ASSERT_TRUE(WriteTiled(dir("w.tif"), 16, 16, 16));
    CNewDIB dib;
    ASSERT_EQ(dib.ReadFile(dir("w.tif").c_str()), 1);
    ASSERT_EQ(dib.GetBitCount(), 8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(dib.GetPixelIndex(x, y), (int)std::lround((x + 7 * (15 - y)) * 255.0 / 120)) << x << "," << y;
    EXPECT_EQ(std::string(dib.GetReadNote()), "16位样本按其数值范围 0 至 120 线性拉伸为8位显示");
    EXPECT_TRUE(dib.GetReadError().IsEmpty());
}

// A strip TIFF of signed 16-bit grey samples, rows from the top, with GDAL_NODATA when noData is given.
bool WriteInt16(const std::string& path, uint32_t w, const std::vector<int16_t>& samples, const char* noData,
                uint16_t photometric = PHOTOMETRIC_MINISBLACK) {
    BriscaRegisterGeoTIFFTags();  // libtiff does not know GDAL_NODATA by itself
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    const uint32_t h = (uint32_t)samples.size() / w;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, (uint16_t)16);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, (uint16_t)1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    if (noData) TIFFSetField(t, TIFFTAG_GDAL_NODATA, noData);
    for (uint32_t r = 0; r < h; ++r) {
        std::vector<int16_t> row(samples.begin() + r * w, samples.begin() + (r + 1) * w);
        if (TIFFWriteScanline(t, row.data(), r, 0) < 0) {
            TIFFClose(t);
            return false;
        }
    }
    TIFFClose(t);
    return true;
}

// Heights with holes: the no-data value (-32768, as GDAL writes it) is no height. It stays out of the
// stretch (the data take levels 1..255 from their own range), its pixels keep a level of their own that
// is not painted, and a TIFF saved from the image names that level as its no-data.
TEST(TiledTiff, SixteenBitNoDataIsLeftOutOfTheStretchAndUnpainted) {
    testsupport::TempDir dir("corvane-nodata");
    const int16_t N = -32768;
    const std::vector<int16_t> heights = {N, 10, 20, 30,  //
                                          40, N, 1736, 500,  //
                                          N, N, 11, 900};
    const auto level = [](int v) { return 1 + (int)std::lround((v - 10) * 254.0 / (1736 - 10)); };
    struct Case {
        const char* noData;
        uint16_t photometric;
        int index;  // the no-data level, -1 none
    } cases[] = {
        {"-32768", PHOTOMETRIC_MINISBLACK, 0},
        {"-32768 ", PHOTOMETRIC_MINISWHITE, 255},
        {"nan", PHOTOMETRIC_MINISBLACK, -1},  // no sample is it: the whole range is stretched
        {nullptr, PHOTOMETRIC_MINISBLACK, -1},
    };
    for (const Case& c : cases) {
        const std::string path = dir("h.tif");
        ASSERT_TRUE(WriteInt16(path, 4, heights, c.noData, c.photometric));
        CNewDIB dib;
        ASSERT_EQ(dib.ReadFile(path.c_str()), 1);
        ASSERT_EQ(dib.GetBitCount(), 8);
        EXPECT_EQ(dib.GetNoDataIndex(), c.index);
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 4; ++x) {
                const int v = heights[r * 4 + x];
                int want = c.index >= 0 ? (v == N ? c.index : level(v))
                                        : (int)std::lround((v - N) * 255.0 / (1736 - N));
                if (c.index >= 0 && v != N && c.photometric == PHOTOMETRIC_MINISWHITE) want = 255 - want;
                EXPECT_EQ(dib.GetPixelIndex(x, 2 - r), want) << (c.noData ? c.noData : "none") << " " << x << "," << r;
            }
        const std::string note(dib.GetReadNote());
        if (c.index >= 0)
            EXPECT_EQ(note, "16位样本按其数值范围 10 至 1736 线性拉伸为8位显示(无数据值 -32768 不计入范围，不绘出)");
        else
            EXPECT_EQ(note, "16位样本按其数值范围 -32768 至 1736 线性拉伸为8位显示");
    }

    // Painted one device pixel per image pixel over blue: the holes stay blue, the lowest height is the
    // darkest grey painted.
    ASSERT_TRUE(WriteInt16(dir("h.tif"), 4, heights, "-32768"));
    CNewDIB dib;
    ASSERT_EQ(dib.ReadFile(dir("h.tif").c_str()), 1);
    CDC dc;
    dc.Attach(win32::CreateImageDC(8, 6));
    const COLORREF blue = RGB(0, 0, 255);
    dc.FillSolidRect(0, 0, 8, 6, blue);
    RECT dst{2, 1, 6, 4}, src{0, 0, 4, 3};
    EXPECT_NE(dib.DrawDIB(&dc, &dst, &src, SRCCOPY), 0);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 4; ++x) {
            const int v = heights[r * 4 + x], g = v == N ? 0 : level(v);
            EXPECT_EQ(::GetPixel(dc, 2 + x, 1 + r), v == N ? blue : RGB(g, g, g)) << x << "," << r;
        }
    EXPECT_EQ(::GetPixel(dc, 1, 1), blue);
    EXPECT_EQ(::GetPixel(dc, 6, 3), blue);
    ::DeleteDC(dc.Detach());

    // Saved and read again: the no-data level is named in the file and comes back as it was.
    ASSERT_EQ(dib.SaveFile(dir("saved.tif").c_str()), 1);
    TIFF* t = TIFFOpen(dir("saved.tif").c_str(), "r");
    ASSERT_NE(t, nullptr);
    const char* text = nullptr;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_GDAL_NODATA, &text));
    EXPECT_STREQ(text, "0");
    TIFFClose(t);
    CNewDIB back;
    ASSERT_EQ(back.ReadFile(dir("saved.tif").c_str()), 1);
    EXPECT_EQ(back.GetNoDataIndex(), 0);
    EXPECT_EQ(back.GetPixelIndex(0, 2), 0);
    EXPECT_EQ(back.GetPixelIndex(1, 2), level(10));
    // A colour is data: setting black puts the nearest data level, never the no-data one.
    back.SetPiexlRGB(1, 2, RGB(0, 0, 0));
    EXPECT_EQ(back.GetPixelIndex(1, 2), 1);
}

}  // namespace
