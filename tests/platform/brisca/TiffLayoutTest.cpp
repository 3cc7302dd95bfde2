// TIFF layouts GDAL reads, written here with libtiff and read pixel by pixel against GDAL's own read of
// the same file (gdal_translate; skipped where it is not installed), and files whose header claims an
// image their bytes cannot give or no memory can hold, refused with a message before anything is
// allocated for it.
#include <brisca/brisca.h>

#include "support/AllocationWatch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

struct Layout {
    const char* name;
    int bits, spp, planar, photometric, compression;
    uint32_t tile;          // tile side; 0: strips of rowsPerStrip rows
    uint32_t rowsPerStrip;  // for strips
    // Leaves block i (strip or tile, planes one after another) out of the file: offset and count 0.
    std::function<bool(uint32_t)> absent;
    const char* noData;  // GDAL_NODATA, or nullptr
    bool emptyBlocks;    // the blocks left out are written with no bytes (an offset, a count of 0)
};

// A sample of bits bits at (x, y) of band s, in its whole range.
int Value(int bits, int x, int y, int s)
{
    return (x * 37 + y * 61 + s * 101 + x * y * 13) % (1 << bits);
}

void Pack(std::vector<uint8_t>& row, size_t index, int bits, int v)
{
    const size_t at = index * bits;
    if (bits == 16) {
        const uint16_t wide = static_cast<uint16_t>(v);
        std::memcpy(&row[at / 8], &wide, 2);  // as libtiff takes samples: in the machine's order
    } else if (bits == 8) {
        row[at / 8] = static_cast<uint8_t>(v);
    } else {
        row[at / 8] = static_cast<uint8_t>(row[at / 8] | v << (8 - bits - at % 8));
    }
}

// Gives the blocks a file does not hold (offset and count 0) an offset with their count of 0: empty
// blocks rather than absent ones. A little-endian classic TIFF whose offsets are LONGs, as libtiff
// writes them.
bool PointEmptyBlocksAtTheHeader(const std::string& path)
{
    std::string b = testsupport::ReadFileBytes(path);
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 8 || b.compare(0, 4, std::string("II*\0", 4)) != 0) return false;
    const size_t ifd = u32(4);
    bool patched = false;
    for (uint32_t e = 0; e < u16(ifd); ++e) {
        const size_t entry = ifd + 2 + 12 * e;
        const uint32_t tag = u16(entry), type = u16(entry + 2), count = u32(entry + 4);
        if ((tag != TIFFTAG_STRIPOFFSETS && tag != TIFFTAG_TILEOFFSETS) || type != TIFF_LONG) continue;
        const size_t at = count == 1 ? entry + 8 : u32(entry + 8);
        for (uint32_t i = 0; i < count; ++i)
            if (u32(at + 4 * i) == 0) b[at + 4 * i] = 8, patched = true;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && written && patched;
}

// Writes the layout, w x h; the last row of tiles holds only the image's rows (as GDAL's
// separate_tiled.tif does), and a short last strip only its own.
bool WriteLayout(const std::string& path, const Layout& l, uint32_t w, uint32_t h)
{
    BriscaRegisterGeoTIFFTags();
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    if (l.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // fed RGB, stored YCbCr
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    }
    if (l.noData) TIFFSetField(t, TIFFTAG_GDAL_NODATA, l.noData);
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const int perPixel = separate ? 1 : l.spp;
    const uint32_t bw = l.tile ? l.tile : w, bh = l.tile ? l.tile : l.rowsPerStrip;
    if (l.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
    }
    const size_t rowBytes = (static_cast<size_t>(bw) * perPixel * l.bits + 7) / 8;
    // The block tables are made now, so that a file none of whose blocks is written still has them.
    bool ok = TIFFWriteCheck(t, l.tile != 0, "layout") != 0;
    uint32_t block = 0;
    for (int s = 0; s < (separate ? l.spp : 1); ++s)
        for (uint32_t by = 0; by < h; by += bh)
            for (uint32_t bx = 0; bx < w; bx += bw, ++block) {
                const uint32_t rows = std::min(bh, h - by);
                if (l.absent && l.absent(block)) continue;
                std::vector<uint8_t> data(rowBytes * bh, 0);
                for (uint32_t r = 0; r < rows; ++r) {
                    std::vector<uint8_t> row(rowBytes, 0);
                    for (uint32_t c = 0; c < bw && bx + c < w; ++c)
                        for (int k = 0; k < perPixel; ++k)
                            Pack(row, static_cast<size_t>(c) * perPixel + k, l.bits,
                                 Value(l.bits, bx + c, by + r, separate ? s : k));
                    std::copy(row.begin(), row.end(), data.begin() + r * rowBytes);
                }
                // JPEG tiles are written whole (its blocks of 8 rows do not stop at the image's edge).
                const bool whole = l.tile && l.compression == COMPRESSION_JPEG;
                const tmsize_t size = static_cast<tmsize_t>(rowBytes * (whole ? bh : rows));
                ok = ok && (l.tile ? TIFFWriteEncodedTile(t, block, data.data(), size)
                                   : TIFFWriteEncodedStrip(t, block, data.data(), size)) >= 0;
            }
    TIFFClose(t);
    return ok && (!l.emptyBlocks || PointEmptyBlocksAtTheHeader(path));
}

bool HaveGdal() { return std::system("command -v gdal_translate >/dev/null 2>&1") == 0; }

// Bands 1..bands as GDAL reads them, pixel-interleaved, top row first.
std::vector<int> GdalSamples(const testsupport::TempDir& dir, const std::string& path, int bands)
{
    std::string cmd = "gdal_translate -q -of ENVI -co INTERLEAVE=BIP";
    for (int b = 1; b <= bands; ++b) cmd += " -b " + std::to_string(b);
    const std::string raw = dir("gdal.raw");
    std::remove(raw.c_str());
    if (std::system((cmd + " " + path + " " + raw + " >/dev/null 2>&1").c_str()) != 0) return {};
    const std::string bytes = testsupport::ReadFileBytes(raw);
    return std::vector<int>(reinterpret_cast<const unsigned char*>(bytes.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
}

// What GDAL says (warnings and errors) while it reads the file whole; "" when it says nothing.
std::string GdalComplaint(const testsupport::TempDir& dir, const std::string& path)
{
    const std::string said = dir("gdal.txt");
    std::system(("gdal_translate -q -of ENVI " + path + " " + dir("gdal.raw") + " >/dev/null 2>" + said).c_str());
    return testsupport::ReadFileBytes(said);
}

}  // namespace

// Layouts GDAL reads that were refused as damaged: GDAL's separate_tiled.tif (35 x 37 RGB in separate
// planes, PackBits tiles of 16, the last row of tiles holding only the image's rows) and its contiguous
// twin; RGB of 1, 2 and 4-bit samples, contiguous and in planes; grey of 2 bits; strips and tiles the
// file does not hold (no offset, or no bytes), which read as GDAL reads them: 0, or the file's no-data
// value. Each pixel equals GDAL's sample scaled from the sample's range onto 0..255.
TEST(TiffLayout, LayoutsGdalReadsShowWhatGdalReads)
{
    if (!HaveGdal()) GTEST_SKIP() << "GDAL tools not installed";
    testsupport::TempDir dir("corvane-layouts");
    const uint32_t W = 35, H = 37;
    const int contig = PLANARCONFIG_CONTIG, planes = PLANARCONFIG_SEPARATE;
    const int rgb = PHOTOMETRIC_RGB, black = PHOTOMETRIC_MINISBLACK;
    const int none = COMPRESSION_NONE, packbits = COMPRESSION_PACKBITS, lzw = COMPRESSION_LZW;
    const auto some = [](uint32_t i) { return i % 3 == 1; };  // every third block from the second
    const auto firstPlane = [](uint32_t i) { return i < 9; };  // the first plane's nine tiles
    const Layout layouts[] = {
        {"separate_tiled", 8, 3, planes, rgb, packbits, 16, 0, nullptr, nullptr, false},
        {"contig_tiled", 8, 3, contig, rgb, packbits, 16, 0, nullptr, nullptr, false},
        {"rgb1", 1, 3, contig, rgb, none, 0, 8, nullptr, nullptr, false},
        {"rgb1planes", 1, 3, planes, rgb, lzw, 0, 8, nullptr, nullptr, false},
        {"rgb4", 4, 3, contig, rgb, lzw, 16, 0, nullptr, nullptr, false},
        {"rgb4planes", 4, 3, planes, rgb, packbits, 0, 5, nullptr, nullptr, false},
        {"rgb2", 2, 3, contig, rgb, none, 0, 37, nullptr, nullptr, false},
        {"grey2", 2, 1, contig, black, lzw, 16, 0, nullptr, nullptr, false},
        {"strips_absent", 8, 1, contig, black, lzw, 0, 4, some, nullptr, false},
        {"strips_empty", 8, 1, contig, black, none, 0, 4, some, nullptr, true},
        {"strips_absent_nodata", 8, 1, contig, black, lzw, 0, 4, some, "7", false},
        {"tiles_absent_rgb", 8, 3, contig, rgb, lzw, 16, 0, some, nullptr, false},
        {"tiles_absent_planes", 8, 3, planes, rgb, packbits, 16, 0, firstPlane, nullptr, false},
        {"tiles_absent_16bit", 16, 1, contig, black, lzw, 16, 0, some, "1000", false},
        {"tiles_absent_rgb1", 1, 3, planes, rgb, none, 16, 0, some, nullptr, false},
        {"strips_absent_ycbcr", 8, 3, contig, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 0, 16, some, nullptr, false},
        {"tiles_absent_ycbcr", 8, 3, contig, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 16, 0, some, nullptr, false},
        {"all_absent", 8, 3, contig, rgb, lzw, 16, 0, [](uint32_t) { return true; }, nullptr, false},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = dir(std::string(l.name) + ".tif");
        ASSERT_TRUE(WriteLayout(path, l, W, H));
        const int bands = l.spp >= 3 ? 3 : 1;
        const std::vector<int> g = GdalSamples(dir, path, bands);
        ASSERT_EQ(g.size(), static_cast<size_t>(W * H * bands) * (l.bits == 16 ? 2 : 1));
        CNewDIB dib;
        ASSERT_EQ(dib.ReadFile(path.c_str()), 1) << static_cast<const char*>(dib.GetReadError());
        ASSERT_EQ(dib.GetWidth(), static_cast<int>(W));
        ASSERT_EQ(dib.GetHeight(), static_cast<int>(H));
        // GDAL's sample as the level it shows: narrow samples from their range; 16-bit ones stretched
        // from the lowest to the highest value that is not no-data (1000 here, unpainted).
        int lo = 65535, hi = 0;
        for (size_t i = 0; l.bits == 16 && i < g.size(); i += 2) {
            const int v = g[i] | g[i + 1] << 8;
            if (v == 1000) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const auto shows = [&](int v) {
            if (l.bits < 8) return v * 255 / ((1 << l.bits) - 1);
            if (l.bits == 16) return v == 1000 ? 0 : 1 + static_cast<int>(std::lround((v - lo) * 254.0 / (hi - lo)));
            return v;
        };
        int mismatches = 0;
        for (uint32_t row = 0; row < H; ++row)
            for (uint32_t x = 0; x < W; ++x) {
                const size_t at = (row * W + x) * bands;
                int want[3];
                for (int b = 0; b < 3; ++b) {
                    const size_t i = at + (bands == 3 ? b : 0);
                    want[b] = shows(l.bits == 16 ? g[2 * i] | g[2 * i + 1] << 8 : g[i]);
                }
                const int y = static_cast<int>(H - 1 - row);
                if (l.noData && bands == 1 && l.bits == 8 && want[0] == 7) {
                    // The no-data value, missing blocks included, is the image's unpainted index.
                    EXPECT_EQ(dib.GetPixelIndex(x, y), 7);
                    EXPECT_EQ(dib.GetNoDataIndex(), 7);
                    continue;
                }
                if (l.bits == 16) {
                    mismatches += dib.GetPixelIndex(x, y) != want[0];
                    continue;
                }
                const DWORD c = dib.GetPixelRGB(x, y);
                mismatches += GetRValue(c) != want[0] || GetGValue(c) != want[1] || GetBValue(c) != want[2];
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// Files whose header claims more than the reader may take are refused at once, with a message that
// says what, and nothing near the claim is allocated: two small LZW files that claim 16,400 and
// 16,386 pixels a side (one 2-bit grey strip of the whole file; one 1-bit sample named RGB); a sparse
// 27,000 x 27,000 RGB image (a few kilobytes whose blocks are all missing, as GDAL writes them), more
// than an image can hold; and 256 x 256 strips whose tags claim more (JPEG in YCbCr, PackBits palette),
// which their decoder cannot give: the JPEG one would read black beyond its pixels, the PackBits one
// garbled. GDAL says something is wrong with each of those too (it warns or fails).
TEST(TiffLayout, ClaimsBeyondTheFileOrTheMemoryCapAreRefusedBeforeAllocating)
{
    testsupport::TempDir dir("corvane-claims");
    const std::string fixtures = std::string(CORVANE_SOURCE_DIR) + "/tests/fixtures/tiff/";
    Layout sparse{"sparse", 8, 3, PLANARCONFIG_SEPARATE, PHOTOMETRIC_RGB, COMPRESSION_LZW, 512, 0,
                  [](uint32_t) { return true; }, nullptr, false};
    ASSERT_TRUE(WriteLayout(dir("sparse.tif"), sparse, 27000, 27000));
    const struct {
        std::string path;
        const char* message;
        bool shortStrip;
    } cases[] = {
        {fixtures + "tiff-small-file-huge-claim-2bit-grey.tif", "TIFF文件已损坏: 其数据不足以构成文件头所说的16386 x 16386像素的图像", false},
        {fixtures + "tiff-small-file-huge-claim-1bit-rgb.tif", "TIFF的颜色类型为RGB，但每像素只有1个样本", false},
        {dir("sparse.tif"), "TIFF图像太大: 27000 x 27000像素，需要2086 MB，超过图像所能容纳的2048 MB", false},
        {fixtures + "tiff-jpeg-strip-256-claims-300.tif",
         "TIFF文件已损坏: 第1个条带(共1个; 图像第1至300行)的数据残缺或有误，解码不出文件头所说的300 x 300像素的图像", true},
        {fixtures + "tiff-jpeg-strip-256-claims-512.tif",
         "TIFF文件已损坏: 第1个条带(共1个; 图像第1至512行)的数据残缺或有误，解码不出文件头所说的512 x 512像素的图像", true},
        {fixtures + "tiff-jpeg-strip-256-claims-8192.tif",
         "TIFF文件已损坏: 第1个条带(共1个; 图像第1至8192行)的数据残缺或有误，解码不出文件头所说的8192 x 8192像素的图像", true},
        {fixtures + "tiff-packbits-palette-strip-256-claims-300.tif",
         "TIFF文件已损坏: 第1个条带(共1个; 图像第1至300行)的数据残缺或有误，解码不出文件头所说的300 x 300像素的图像", true},
    };
    const bool gdal = HaveGdal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.shortStrip && gdal) {
            EXPECT_NE(GdalComplaint(dir, c.path), "");
        }
        CNewDIB dib;
        ASSERT_EQ(dib.CreateDIB(3, 2, 8), 1);
        int read = 1;
        const size_t largest = testsupport::AllocationWatch::LargestDuring([&] { read = dib.ReadFile(c.path.c_str()); });
        EXPECT_EQ(read, 0);
        EXPECT_EQ(std::string(dib.GetReadError()), c.message);
        EXPECT_EQ(dib.GetWidth(), 3);  // the image before the read is kept
        if (testsupport::AllocationWatch::Available()) {
            EXPECT_LT(largest, 1u << 20);
        }
    }
}

// 4096 x 4096 RGB in WebP lossless tiles of 512, as GDAL writes them: one colour, and grid lines (a tile
// of 54 and of 108 bytes decodes to 786,432). They read with GDAL's pixels.
TEST(TiffLayout, WebpLosslessTilesReadAsGdalReadsThem)
{
    if (!HaveGdal()) GTEST_SKIP() << "GDAL tools not installed";
    testsupport::TempDir dir("corvane-webp");
    const std::string fixtures = std::string(CORVANE_SOURCE_DIR) + "/tests/fixtures/tiff/";
    for (const char* name : {"tiff-webp-lossless-4096-one-colour.tif", "tiff-webp-lossless-4096-grid.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = fixtures + name;
        CNewDIB dib;
        ASSERT_EQ(dib.ReadFile(path.c_str()), 1) << (LPCSTR)dib.GetReadError();
        ASSERT_EQ(dib.GetWidth(), 4096);
        ASSERT_EQ(dib.GetHeight(), 4096);
        ASSERT_EQ(dib.GetBitCount(), 24);
        const std::vector<int> want = GdalSamples(dir, path, 3);
        ASSERT_EQ(want.size(), 4096u * 4096u * 3u);
        size_t mismatches = 0;
        for (int y = 0; y < 4096; ++y) {
            const BYTE* row = dib.GetDIBBits() + (size_t)(4095 - y) * dib.GetBytesPerLine();
            const int* g = want.data() + (size_t)y * 4096 * 3;
            for (int x = 0; x < 4096; ++x)
                mismatches += row[3 * x] != g[3 * x + 2] || row[3 * x + 1] != g[3 * x + 1] || row[3 * x + 2] != g[3 * x];
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

namespace {

// The first directory of a little-endian classic TIFF (as libtiff writes one here), its SHORT and LONG
// entries read and changed in place, and its bytes flipped: the damage a test gives a good file.
class TiffBytes {
public:
    explicit TiffBytes(const std::string& path) : m_b(testsupport::ReadFileBytes(path)) {}

    uint32_t Count(uint16_t tag) const
    {
        const size_t e = Entry(tag);
        return e ? U32(e + 4) : 0;
    }
    uint32_t Get(uint16_t tag, uint32_t i = 0) const
    {
        const size_t e = Entry(tag);
        return e == 0 ? 0 : U16(e + 2) == TIFF_SHORT ? U16(At(e, i)) : U32(At(e, i));
    }
    // Sets value i; false when the entry is missing or its type cannot hold v.
    bool Set(uint16_t tag, uint32_t i, uint32_t v)
    {
        const size_t e = Entry(tag);
        if (e == 0 || (U16(e + 2) == TIFF_SHORT && v > 0xFFFF)) return false;
        const size_t at = At(e, i);
        for (int k = 0; k < (U16(e + 2) == TIFF_SHORT ? 2 : 4); ++k) m_b[at + k] = static_cast<char>(v >> (8 * k) & 0xFF);
        return true;
    }
    void Flip(size_t at, uint8_t mask) { m_b[at] = static_cast<char>(static_cast<uint8_t>(m_b[at]) ^ mask); }
    void Save(const std::string& path) const { testsupport::WriteFileBytes(path, m_b); }

private:
    uint32_t U16(size_t at) const
    {
        return static_cast<uint32_t>(static_cast<uint8_t>(m_b[at]) | static_cast<uint8_t>(m_b[at + 1]) << 8);
    }
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
    // The entry of tag in the first directory; 0 when it has none.
    size_t Entry(uint16_t tag) const
    {
        if (m_b.size() < 8 || m_b.compare(0, 4, std::string("II*\0", 4)) != 0) return 0;
        const size_t ifd = U32(4);
        for (uint32_t e = 0; e < U16(ifd); ++e)
            if (U16(ifd + 2 + 12 * e) == tag) return ifd + 2 + 12 * e;
        return 0;
    }
    size_t At(size_t entry, uint32_t i) const
    {
        const size_t size = U16(entry + 2) == TIFF_SHORT ? 2 : 4;
        return (U32(entry + 4) * size <= 4 ? entry + 8 : U32(entry + 8)) + i * size;
    }
    std::string m_b;
};

struct Shape {
    int compression;
    int spp;          // 1 grey, 3 RGB (YCbCr under JPEG, read back as RGB)
    uint32_t w, h;
    uint32_t tile;    // tile side; 0: strips
    uint32_t rows;    // rows per strip
};

const char* CodecName(int compression)
{
    switch (compression) {
    case COMPRESSION_JPEG: return "JPEG";
    case COMPRESSION_PACKBITS: return "PackBits";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_ADOBE_DEFLATE: return "deflate";
    case COMPRESSION_ZSTD: return "ZSTD";
    case COMPRESSION_LZMA: return "LZMA";
    default: return "none";
    }
}

// Writes the shape as an image of random samples (incompressible: PackBits, LZW and deflate store
// every byte), tiles whole, a short last strip only its own rows.
bool WriteRandom(const std::string& path, const Shape& s, std::mt19937& random)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    if (s.spp == 3 && s.compression == COMPRESSION_JPEG) {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    }
    const uint32_t bw = s.tile ? s.tile : s.w, bh = s.tile ? s.tile : s.rows;
    if (s.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rows);
    }
    bool ok = true;
    uint32_t block = 0;
    std::vector<uint8_t> data(static_cast<size_t>(bw) * bh * s.spp);
    for (uint32_t by = 0; by < s.h; by += bh)
        for (uint32_t bx = 0; bx < s.w; bx += bw, ++block) {
            for (uint8_t& v : data) v = static_cast<uint8_t>(random() >> 7);
            const uint32_t rows = s.tile ? bh : std::min(bh, s.h - by);
            const tmsize_t size = static_cast<tmsize_t>(static_cast<size_t>(bw) * rows * s.spp);
            ok = ok && (s.tile ? TIFFWriteEncodedTile(t, block, data.data(), size)
                               : TIFFWriteEncodedStrip(t, block, data.data(), size)) >= 0;
        }
    TIFFClose(t);
    return ok;
}

// The start of the message that refuses a file for its block (0-based) of blocks.
std::string BlockRefusal(bool tiled, uint32_t block, uint32_t blocks)
{
    return std::string("TIFF文件已损坏: 第") + std::to_string(block + 1) + (tiled ? "个瓦片(共" : "个条带(共") +
           std::to_string(blocks) + "个";
}

// GDAL's read of a file whole: what it says (warnings and errors; "" when nothing), and its samples of
// bands 1..bands, pixel-interleaved, top row first (none when it fails).
struct GdalRead {
    std::string said;
    std::vector<int> samples;
};

GdalRead ReadWithGdal(const testsupport::TempDir& dir, const std::string& path, int bands)
{
    std::string cmd = "gdal_translate -q -of ENVI -co INTERLEAVE=BIP";
    for (int b = 1; b <= bands; ++b) cmd += " -b " + std::to_string(b);
    const std::string raw = dir("gdal.raw"), said = dir("gdal.txt");
    std::remove(raw.c_str());
    GdalRead r;
    const bool ok = std::system((cmd + " " + path + " " + raw + " >/dev/null 2>" + said).c_str()) == 0;
    r.said = testsupport::ReadFileBytes(said);
    if (!ok) return r;
    const std::string bytes = testsupport::ReadFileBytes(raw);
    r.samples.assign(reinterpret_cast<const unsigned char*>(bytes.data()),
                     reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
    return r;
}

// Whether the image holds GDAL's samples g of it, band for band (spp 1: grey levels).
bool SameAsGdal(const std::vector<int>& g, const CNewDIB& dib, int spp)
{
    const int w = dib.GetWidth(), h = dib.GetHeight();
    if (g.size() != static_cast<size_t>(w) * h * spp) return false;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const int* want = g.data() + (static_cast<size_t>(row) * w + x) * spp;
            const int y = h - 1 - row;
            if (spp == 1 && dib.GetPixelIndex(x, y) != want[0]) return false;
            const DWORD c = dib.GetPixelRGB(x, y);
            if (spp == 3 && (GetRValue(c) != want[0] || GetGValue(c) != want[1] || GetBValue(c) != want[2])) return false;
        }
    return true;
}

}  // namespace

// Blocks short of their data or damaged are refused, the message naming the block, and the image held
// before is kept; never loaded with pixels the decoder made up. Random images of random shapes (strips
// and tiles, grey and RGB) in every codec this libtiff decodes, each read whole first (as GDAL reads
// it, GDAL saying nothing), then damaged: the last block's byte count cut to half (its data ends before
// the rows the image needs of it), the tags claiming more rows per strip or tile, or more columns,
// than the blocks hold (incompressible PackBits included), and single bytes flipped in random blocks.
// A flipped byte no decoder can notice (a JPEG coefficient's bits, say) gives other pixels with
// nothing said; there the rule is GDAL's: what GDAL reads without a word loads with GDAL's pixels, and
// what it warns or fails on is refused.
TEST(TiffDamage, BlocksShortOfTheirDataOrDamagedAreRefusedNamingTheBlock)
{
    const bool gdal = HaveGdal();
    testsupport::TempDir dir("corvane-damage");
    std::mt19937 random(20261214);
    const auto pick = [&](uint32_t lo, uint32_t hi) { return lo + static_cast<uint32_t>(random() % (hi - lo + 1)); };
    const int codecs[] = {COMPRESSION_JPEG,          COMPRESSION_PACKBITS, COMPRESSION_LZW,
                          COMPRESSION_ADOBE_DEFLATE, COMPRESSION_ZSTD,     COMPRESSION_LZMA};
    int shapes = 0;
    for (const int codec : codecs) {
        if (!TIFFIsCODECConfigured(static_cast<uint16_t>(codec))) continue;
        for (const int spp : {1, 3})
            for (const bool tiled : {false, true}) {
                Shape s{codec, spp, pick(40, 140), 0, 0, 0};
                if (tiled) {
                    // The last row of tiles lies three quarters or more in the image: cut to half, a
                    // tile lacks rows the image needs.
                    s.tile = pick(1, 2) * 16;
                    s.h = pick(2, 4) * s.tile + (pick(0, 1) ? s.tile * 7 / 8 : 0);
                } else {
                    s.h = pick(40, 140);
                    s.rows = pick(4, s.h / 3);
                    if (codec == COMPRESSION_JPEG) s.rows = (s.rows + 15) / 16 * 16;  // whole JPEG MCU rows
                }
                const std::string name = std::string(CodecName(codec)) + (spp == 3 ? "-rgb" : "-grey") +
                                         (tiled ? "-tiles" : "-strips");
                SCOPED_TRACE(name + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
                ++shapes;
                const std::string good = dir(name + ".tif");
                std::mt19937 same = random;
                ASSERT_TRUE(WriteRandom(good, s, random));
                CNewDIB read;
                ASSERT_EQ(read.ReadFile(good.c_str()), 1) << static_cast<const char*>(read.GetReadError());
                if (gdal) {
                    const GdalRead g = ReadWithGdal(dir, good, spp);
                    EXPECT_EQ(g.said, "");
                    EXPECT_TRUE(SameAsGdal(g.samples, read, spp));
                }
                if (!tiled && s.h % s.rows != 0) {
                    // A last strip that holds more rows than the image needs of it (the same samples: an
                    // image of whole strips, its height then cut) is whole: it loads, with the image's
                    // samples (JPEG's differ at the edge, where the rows below are coded with them: as
                    // GDAL reads them, which warns of the taller JPEG).
                    Shape tall = s;
                    tall.h = (s.h + s.rows - 1) / s.rows * s.rows;
                    const std::string path = dir(name + "-tall-last.tif");
                    ASSERT_TRUE(WriteRandom(path, tall, same));
                    TiffBytes cut(path);
                    ASSERT_TRUE(cut.Set(TIFFTAG_IMAGELENGTH, 0, s.h));
                    cut.Save(path);
                    CNewDIB dib;
                    ASSERT_EQ(dib.ReadFile(path.c_str()), 1) << static_cast<const char*>(dib.GetReadError());
                    if (codec != COMPRESSION_JPEG) {
                        EXPECT_EQ(std::memcmp(dib.GetDIBBits(), read.GetDIBBits(),
                                              static_cast<size_t>(read.GetBytesPerLine()) * s.h), 0);
                    } else if (gdal) {
                        EXPECT_TRUE(SameAsGdal(ReadWithGdal(dir, path, spp).samples, dib, spp));
                    }
                }
                const TiffBytes bytes(good);
                const uint16_t offsetsTag = tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
                const uint16_t countsTag = tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
                const uint32_t blocks = bytes.Count(countsTag);
                ASSERT_GT(blocks, 1u);

                // Damage that must be refused, with the block it lies in.
                struct Refused {
                    std::string what;
                    TiffBytes bytes;
                    uint32_t block, of;
                };
                std::vector<Refused> refused;
                {
                    TiffBytes b = bytes;
                    ASSERT_TRUE(b.Set(countsTag, blocks - 1, bytes.Get(countsTag, blocks - 1) / 2));
                    refused.push_back({"last block cut", b, blocks - 1, blocks});
                }
                if (tiled) {
                    // Taller tiles: fewer of them (the table's last entries are left over).
                    TiffBytes b = bytes;
                    const uint32_t th = s.tile + 16;
                    ASSERT_TRUE(b.Set(TIFFTAG_TILELENGTH, 0, th));
                    refused.push_back({"tiles claim more rows", b, 0, (s.w + s.tile - 1) / s.tile * ((s.h + th - 1) / th)});
                } else {
                    // Each strip claims k more rows; the image as many more, so that the strips stay
                    // as many as the file has.
                    const uint32_t k = pick(1, 5);
                    TiffBytes b = bytes;
                    ASSERT_TRUE(b.Set(TIFFTAG_ROWSPERSTRIP, 0, s.rows + k));
                    ASSERT_TRUE(b.Set(TIFFTAG_IMAGELENGTH, 0, s.h + k * blocks));
                    refused.push_back({"strips claim more rows", b, 0, blocks});
                    TiffBytes c = bytes;
                    ASSERT_TRUE(c.Set(TIFFTAG_IMAGEWIDTH, 0, s.w + pick(1, 9)));
                    refused.push_back({"strips claim more columns", c, 0, blocks});
                }
                for (const Refused& r : refused) {
                    SCOPED_TRACE(r.what);
                    const std::string path = dir(name + "-damaged.tif");
                    r.bytes.Save(path);
                    if (gdal) {
                        EXPECT_NE(GdalComplaint(dir, path), "");
                    }
                    CNewDIB dib;
                    ASSERT_EQ(dib.CreateDIB(3, 2, 8), 1);
                    EXPECT_EQ(dib.ReadFile(path.c_str()), 0);
                    const std::string said = static_cast<const char*>(dib.GetReadError());
                    EXPECT_EQ(said.rfind(BlockRefusal(tiled, r.block, r.of), 0), 0u) << said;
                    EXPECT_EQ(dib.GetWidth(), 3);
                }

                // Bytes flipped in random blocks: refused, naming the block, exactly where GDAL is not
                // silent; otherwise GDAL's pixels.
                if (!gdal) continue;
                for (int flip = 0; flip < 2; ++flip) {
                    const uint32_t block = pick(0, blocks - 1);
                    const uint32_t at = pick(0, bytes.Get(countsTag, block) - 1);
                    TiffBytes b = bytes;
                    b.Flip(bytes.Get(offsetsTag, block) + at, static_cast<uint8_t>(pick(1, 255)));
                    const std::string path = dir(name + "-flipped.tif");
                    b.Save(path);
                    SCOPED_TRACE("byte " + std::to_string(at) + " of block " + std::to_string(block) + " flipped");
                    const GdalRead g = ReadWithGdal(dir, path, spp);
                    const bool complains = !g.said.empty();
                    CNewDIB dib;
                    const int read = dib.ReadFile(path.c_str());
                    EXPECT_EQ(read, complains ? 0 : 1) << static_cast<const char*>(dib.GetReadError());
                    if (read == 0) {
                        const std::string said = static_cast<const char*>(dib.GetReadError());
                        EXPECT_EQ(said.rfind(BlockRefusal(tiled, block, blocks), 0), 0u) << said;
                    } else {
                        EXPECT_TRUE(SameAsGdal(g.samples, dib, spp));
                    }
                }
            }
    }
    EXPECT_GE(shapes, 12);  // JPEG, PackBits and LZW at least, in each layout and colour
}

// A file whose bytes cannot hold the image its header claims is refused before the image's memory is
// taken: one strip of 256 x 256 random samples (196,608 bytes, as any codec stores them) whose tags
// claim 16,000 x 16,000 pixels (768 MB in RGB) in that one strip; its tiled twin, whose tile table
// then holds far fewer tiles than the header claims; and one row of 70,000 pixels of four samples, all
// one value, whose width is made 600,000,000 (a 2.4 GB row, 1.8 GB of image, in a few hundred bytes). Deflate and LZW bytes bound what they can give;
// ZSTD, LZMA and JPEG strips are decoded before the image is made, and fail. Nothing near the claim
// is allocated: the largest block is a codec's own state (LZMA's dictionary of 8 MB), and the image
// held before is kept. A compression libtiff does not know is refused as such.
TEST(TiffDamage, ClaimsTheBytesCannotHoldAreRefusedBeforeTheImageIsMade)
{
    testsupport::TempDir dir("corvane-claims-made");
    std::mt19937 random(7);
    const int codecs[] = {COMPRESSION_ZSTD, COMPRESSION_LZMA,     COMPRESSION_JPEG,
                          COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW, COMPRESSION_PACKBITS};
    for (const int codec : codecs) {
        if (!TIFFIsCODECConfigured(static_cast<uint16_t>(codec))) continue;
        struct Claim {
            std::string name;
            Shape shape;
            uint32_t w, h;
        };
        std::vector<Claim> claims = {
            {"strip", {codec, 3, 256, 256, 0, 256}, 16000, 16000},
            {"grey-strip", {codec, 1, 256, 256, 0, 256}, 16000, 16000},
            {"tiles", {codec, 3, 256, 256, 64, 0}, 16000, 16000},
        };
        if (codec != COMPRESSION_JPEG) claims.push_back({"wide-row", {codec, 4, 70000, 1, 0, 1}, 600000000, 1});
        for (const Claim& c : claims) {
            SCOPED_TRACE(std::string(CodecName(codec)) + " " + c.name);
            const std::string path = dir(c.name + ".tif");
            if (c.shape.spp == 4) {
                // Four samples a pixel: RGB and one extra.
                TIFF* t = TIFFOpen(path.c_str(), "w");
                ASSERT_NE(t, nullptr);
                TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.shape.w);
                TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
                TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
                TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
                const uint16_t extra = EXTRASAMPLE_UNSPECIFIED;
                TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
                TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
                TIFFSetField(t, TIFFTAG_COMPRESSION, codec);
                TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
                // One value: a few hundred bytes at most in any codec but PackBits (4,400).
                std::vector<uint8_t> row(static_cast<size_t>(c.shape.w) * 4, 77);
                const bool written = TIFFWriteScanline(t, row.data(), 0, 0) >= 0;
                TIFFClose(t);
                ASSERT_TRUE(written);
            } else {
                ASSERT_TRUE(WriteRandom(path, c.shape, random));
            }
            TiffBytes b(path);
            ASSERT_TRUE(b.Set(TIFFTAG_IMAGEWIDTH, 0, c.w));
            ASSERT_TRUE(b.Set(TIFFTAG_IMAGELENGTH, 0, c.h));
            if (!c.shape.tile) {
                ASSERT_TRUE(b.Set(TIFFTAG_ROWSPERSTRIP, 0, c.h));
            }
            b.Save(path);
            CNewDIB dib;
            ASSERT_EQ(dib.CreateDIB(3, 2, 8), 1);
            int read = 1;
            const size_t peak = testsupport::AllocationWatch::PeakGrowthDuring([&] { read = dib.ReadFile(path.c_str()); });
            EXPECT_EQ(read, 0);
            const std::string said = static_cast<const char*>(dib.GetReadError());
            EXPECT_EQ(said.rfind("TIFF文件已损坏: ", 0), 0u) << said;
            EXPECT_EQ(dib.GetWidth(), 3);
            if (testsupport::AllocationWatch::Available()) {
                EXPECT_LT(peak, 32u << 20);
            }
        }
    }
    // A compression this libtiff cannot decode is said for what it is, before anything is sized.
    const std::string path = dir("unknown.tif");
    ASSERT_TRUE(WriteRandom(path, {COMPRESSION_LZW, 3, 64, 64, 0, 64}, random));
    TiffBytes b(path);
    ASSERT_TRUE(b.Set(TIFFTAG_COMPRESSION, 0, 40000));
    ASSERT_TRUE(b.Set(TIFFTAG_IMAGEWIDTH, 0, 16000));
    ASSERT_TRUE(b.Set(TIFFTAG_IMAGELENGTH, 0, 16000));
    ASSERT_TRUE(b.Set(TIFFTAG_ROWSPERSTRIP, 0, 16000));
    b.Save(path);
    CNewDIB dib;
    int read = 1;
    const size_t peak = testsupport::AllocationWatch::PeakGrowthDuring([&] { read = dib.ReadFile(path.c_str()); });
    EXPECT_EQ(read, 0);
    EXPECT_EQ(std::string(dib.GetReadError()), "不支持压缩方式为40000的TIFF(其数据无法解码)");
    if (testsupport::AllocationWatch::Available()) {
        EXPECT_LT(peak, 1u << 20);
    }
}
