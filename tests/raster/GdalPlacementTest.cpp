// Images between GDAL and the library: GeoTIFFs GDAL writes (placed at a UTM northing of 9,000 km,
// PixelIsPoint, BigTIFF, 16-bit, many bands) land and read as GDAL has them; the files the library
// writes (GeoTIFF, BMP with its world file, a rectification) open in GDAL at the library's placement;
// a far-placed image keeps its ground position in a layer; kinds of image that are not read are named;
// TIFFs without tags land by their world files, and TIFF layouts of GDAL's test data read as GDAL has them.
// The GDAL cases are skipped where GDAL's command-line tools are not installed.
#include "raster/GeoImage.h"
#include "raster/GeoImageLayer.h"

#include "ImageFixtures.h"
#include "support/TempDir.h"

#include <afx/WinApp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace imagefixtures;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A 5 x 4 grid of values 1..45 with its south-west corner at (500000, 9000000), 30 m cells.
const char kGrid[] = "ncols 5\nnrows 4\nxllcorner 500000\nyllcorner 9000000\ncellsize 30\n"
                     "1 2 3 4 5\n11 12 13 14 15\n21 22 23 24 25\n31 32 33 34 45\n";

struct Placement {
    double west = 0, north = 0, px = 0, py = 0;
};

// The geotransform gdalinfo prints (origin and pixel size; the pixel height as a positive number).
Placement GdalPlacement(const std::string& path)
{
    const std::string info = Capture("gdalinfo " + path + " 2>/dev/null");
    Placement p;
    const size_t o = info.find("Origin = ("), s = info.find("Pixel Size = (");
    if (o == std::string::npos || s == std::string::npos) return p;
    std::sscanf(info.c_str() + o, "Origin = (%lf,%lf)", &p.west, &p.north);
    std::sscanf(info.c_str() + s, "Pixel Size = (%lf,%lf)", &p.px, &p.py);
    p.py = -p.py;
    return p;
}

// The image's south-west corner on the ground (metres): origin + bounds corner (millimetres).
void GroundCorner(CGeoImage& image, double& west, double& south)
{
    double ox = 0, oy = 0;
    image.GetOrigin(ox, oy);
    west = ox + image.GetBounds().left / 1000.0;
    south = oy + image.GetBounds().top / 1000.0;
}

// Bands 1..n of a file as GDAL reads them, pixel-interleaved, top row first, each sample widened.
std::vector<int> GdalSamples(const TempDir& dir, const std::string& path, int bands, bool wide)
{
    std::string cmd = "gdal_translate -q -of ENVI -co INTERLEAVE=BIP";
    for (int b = 1; b <= bands; ++b) cmd += " -b " + std::to_string(b);
    const std::string raw = dir("samples.raw");
    RunQuiet(cmd + " " + path + " " + raw);
    const std::string bytes = testsupport::ReadFileBytes(raw);
    std::vector<int> out;
    for (size_t i = 0; i + (wide ? 1 : 0) < bytes.size(); i += wide ? 2 : 1) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
        out.push_back(wide ? (b[0] | b[1] << 8) : b[0]);
    }
    return out;
}

std::vector<std::string> Messages()
{
    std::vector<std::string> out;
    for (const auto& m : AfxGetMessageLog()) out.push_back(static_cast<const char*>(m.text));
    return out;
}

}  // namespace

// GeoTIFFs made by gdal_translate: each lands where gdalinfo places it and shows GDAL's samples (16-bit
// ones stretched onto 0..255 from their own range, the first three of many bands as red, green and
// blue), and what was read instead of the samples is said once.
TEST(GdalPlacement, GdalGeoTiffsLandAndReadAsGdalHasThem)
{
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo")) GTEST_SKIP() << "GDAL tools not installed";
    TempDir dir;
    testsupport::WriteFileBytes(dir("g.asc"), kGrid);
    const std::string six = " -b 1 -b 1 -b 1 -b 1 -b 1 -b 1";
    const std::string sixScaled = six + " -scale_1 0 50 0 250 -scale_2 0 50 250 0 -scale_3 0 50 100 150";
    const std::string sixScaled16 = six + " -scale_1 0 50 1000 40000 -scale_2 0 50 40000 1000 -scale_3 0 50 5 600";
    struct Case {
        const char* name;
        std::string options;
        int bands;   // read from the file
        bool wide;   // 16-bit samples
        int notes;   // messages expected
    } cases[] = {
        {"area", "-ot Byte", 1, false, 0},
        {"point", "-ot Byte -mo AREA_OR_POINT=Point", 1, false, 0},
        {"big", "-ot Byte -co BIGTIFF=YES", 1, false, 0},
        {"u16", "-ot UInt16 -scale 0 50 1000 40000", 1, true, 1},
        {"big16", "-ot UInt16 -scale 0 50 1000 40000 -co BIGTIFF=YES -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16",
         1, true, 1},
        {"six", "-ot Byte" + sixScaled, 3, false, 1},
        {"sixplanes", "-ot Byte -co INTERLEAVE=BAND" + sixScaled, 3, false, 1},
        {"six16", "-ot UInt16" + sixScaled16, 3, true, 1},
        {"rgb16", "-ot UInt16 -co PHOTOMETRIC=RGB -b 1 -b 1 -b 1 -scale_1 0 50 1000 40000 -scale_2 0 50 40000 1000 "
                  "-scale_3 0 50 5 600", 3, true, 1},
    };
    for (const Case& c : cases) {
        const std::string tif = dir(std::string(c.name) + ".tif");
        ASSERT_EQ(RunQuiet("gdal_translate -q -a_srs EPSG:32733 " + c.options + " " + dir("g.asc") + " " + tif), 0)
            << c.name;
        const Placement g = GdalPlacement(tif);
        ASSERT_DOUBLE_EQ(g.px, 30.0) << c.name;
        AfxClearMessageLog();
        CGeoImage image;
        ASSERT_EQ(image.LoadRasterFile(tif.c_str()), 1) << c.name;
        EXPECT_EQ(Messages().size(), static_cast<size_t>(c.notes)) << c.name;
        double west = 0, south = 0;
        GroundCorner(image, west, south);
        EXPECT_NEAR(west, g.west, 1e-3) << c.name;
        EXPECT_NEAR(south, g.north - 4 * g.py, 1e-3) << c.name;
        EXPECT_DOUBLE_EQ(image.GetRasterParameter().m_dPixelSize, 30000.0) << c.name;
        ASSERT_EQ(image.GetBitCount(), c.bands == 3 ? 24 : 8) << c.name;

        const std::vector<int> s = GdalSamples(dir, tif, c.bands, c.wide);
        ASSERT_EQ(s.size(), static_cast<size_t>(5 * 4 * c.bands)) << c.name;
        int lo = 0, hi = 255;
        if (c.wide) {
            lo = *std::min_element(s.begin(), s.end());
            hi = *std::max_element(s.begin(), s.end());
        }
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 5; ++x) {
                const int y = 3 - row;  // ours count from the bottom
                int want[3];
                for (int b = 0; b < c.bands; ++b)
                    want[b] = static_cast<int>(std::lround((s[(row * 5 + x) * c.bands + b] - lo) * 255.0 / (hi - lo)));
                if (c.bands == 1) {
                    EXPECT_EQ(image.GetPixelValue(x, y), want[0]) << c.name << " " << x << "," << row;
                } else {
                    const DWORD rgb = image.GetPixel(x, y);
                    EXPECT_EQ(GetRValue(rgb), want[0]) << c.name << " " << x << "," << row;
                    EXPECT_EQ(GetGValue(rgb), want[1]) << c.name << " " << x << "," << row;
                    EXPECT_EQ(GetBValue(rgb), want[2]) << c.name << " " << x << "," << row;
                }
            }
    }
}

// The library's own files: a GeoTIFF loaded and saved again as TIFF and as BMP (with its world file),
// and a rectification's output, open in GDAL where the library has them; the saved TIFF loads back at
// the same place.
TEST(GdalPlacement, LibraryWrittenImagesOpenInGdalAtTheLibrarysPlacement)
{
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo")) GTEST_SKIP() << "GDAL tools not installed";
    TempDir dir;
    testsupport::WriteFileBytes(dir("g.asc"), kGrid);
    ASSERT_EQ(RunQuiet("gdal_translate -q -ot Byte -a_srs EPSG:32733 " + dir("g.asc") + " " + dir("src.tif")), 0);
    const Placement src = GdalPlacement(dir("src.tif"));
    CGeoImage image;
    ASSERT_EQ(image.LoadRasterFile(dir("src.tif").c_str()), 1);
    for (const char* name : {"again.tif", "again.bmp"}) {
        ASSERT_EQ(image.SaveRasterFile(dir(name).c_str()), 1) << name;
        const Placement out = GdalPlacement(dir(name));
        EXPECT_DOUBLE_EQ(out.west, src.west) << name;
        EXPECT_DOUBLE_EQ(out.north, src.north) << name;
        EXPECT_DOUBLE_EQ(out.px, 30.0) << name;
        EXPECT_DOUBLE_EQ(out.py, 30.0) << name;
    }
    CGeoImage back;
    ASSERT_EQ(back.LoadRasterFile(dir("again.tif").c_str()), 1);
    double ox = 0, oy = 0, bx = 0, by = 0;
    image.GetOrigin(ox, oy);
    back.GetOrigin(bx, by);
    EXPECT_EQ(bx, ox);
    EXPECT_EQ(by, oy);
    EXPECT_EQ(back.GetBounds(), image.GetBounds());

    // A rectification into millimetre ground units: an affine of 2 mm pixels.
    tagRasterParameter p = GetBuiltinRasterParameter();
    CGeoImage scan(20, 10, 8, 0, 10, p);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) scan.SetPixelValue(x * 7 + y, x, y);
    for (int i = 0; i < 4; ++i) {
        const int x = i % 2 ? 19 : 0, y = i / 2 ? 9 : 0;
        auto* g = new CGeoGCPoint;
        g->SetPixelPoint(CPoint(x * 10, y * 10));
        g->SetGCPX(1000 + 2.0 * x);
        g->SetGCPY(5000 + 2.0 * y);
        scan.GetGCPoints()->AddTail(g);
    }
    CGeoImage* rectified = nullptr;
    ASSERT_EQ(scan.Resample(1, "", rectified, CRect(1000, 5020, 1040, 5000), 2.0, INTERPOLATE_NEAREST), 1);
    std::unique_ptr<CGeoImage> hold(rectified);
    ASSERT_EQ(rectified->SaveRasterFile(dir("rect.tif").c_str()), 1);
    const Placement r = GdalPlacement(dir("rect.tif"));
    EXPECT_DOUBLE_EQ(r.west, 1.0);
    EXPECT_DOUBLE_EQ(r.north, 5.02);
    EXPECT_DOUBLE_EQ(r.px, 0.002);
    EXPECT_DOUBLE_EQ(r.py, 0.002);
}

// A BMP that GDAL writes with its world file (-co WORLDFILE=YES writes ".wld"), or with that file under
// the other name GDAL looks for (".bmpw"), loads where gdalinfo places it; a ".bpw" beside it comes first,
// for both.
TEST(GdalPlacement, BmpsLoadWhereGdalPlacesThemByTheirWorldFiles)
{
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo")) GTEST_SKIP() << "GDAL tools not installed";
    TempDir dir;
    testsupport::WriteFileBytes(dir("g.asc"), kGrid);
    ASSERT_EQ(RunQuiet("gdal_translate -q -ot Byte -of BMP -co WORLDFILE=YES " + dir("g.asc") + " " + dir("g.bmp")), 0);
    ASSERT_TRUE(std::filesystem::exists(dir("g.wld")));
    // Only the world files place it, for GDAL as for the library.
    std::filesystem::remove(dir("g.bmp.aux.xml"));
    const struct {
        const char* what;
        const char* rename;  // the GDAL-written world file's new name, or none
        const char* bpw;     // a ".bpw" written beside it, or none
    } cases[] = {
        {"GDAL's .wld", nullptr, nullptr},
        {"the same as .bmpw", "g.bmpw", nullptr},
        {"a .bpw first", nullptr, "30\n0\n0\n-30\n501015\n9003105\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rename) std::filesystem::rename(dir("g.wld"), dir(c.rename));
        if (c.bpw) testsupport::WriteFileBytes(dir("g.bpw"), c.bpw);
        const Placement gdal = GdalPlacement(dir("g.bmp"));
        ASSERT_GT(gdal.px, 0.0);
        AfxClearMessageLog();
        CGeoImage image;
        ASSERT_EQ(image.LoadRasterFile(dir("g.bmp").c_str()), 1);
        EXPECT_TRUE(Messages().empty());
        double west = 0, south = 0;
        GroundCorner(image, west, south);
        EXPECT_DOUBLE_EQ(west, gdal.west);
        EXPECT_DOUBLE_EQ(south, gdal.north - 4 * gdal.py);
        EXPECT_DOUBLE_EQ(image.GetRasterParameter().m_dPixelSize, 30000.0);
        EXPECT_EQ(image.GetPixelValue(4, 0), 45);  // the south-east value, rows from the bottom
        if (c.rename) std::filesystem::rename(dir(c.rename), dir("g.wld"));
    }
}

// A raster placed 9,000 km north keeps its ground position when added to a fresh layer (the layer
// takes its origin); one that the layer's origin cannot hold is refused and said, not clamped; a move
// of the layer's origin that would clamp its rasters is refused too.
TEST(GdalPlacement, FarRastersKeepTheirGroundPositionInALayer)
{
    TempDir dir;
    // Libtiff-written GeoTIFFs: south-west corners at northings 9,000,120 m and 3,000,000 m.
    ASSERT_TRUE(WriteGreyTiff(dir("north.tif"), 40, 30, [](int x, int y) { return x + y; },
                              NorthUpMatrix(500000, 9000120, 30, 30).data()));
    ASSERT_TRUE(WriteGreyTiff(dir("south.tif"), 40, 30, [](int x, int y) { return x + y; },
                              NorthUpMatrix(500000, 3000000, 30, 30).data()));
    auto* north = new CGeoImage;
    ASSERT_EQ(north->LoadRasterFile(dir("north.tif").c_str()), 1);
    double west0 = 0, south0 = 0;
    GroundCorner(*north, west0, south0);
    EXPECT_DOUBLE_EQ(south0, 9000120.0);

    CGeoImageLayer layer;
    ASSERT_EQ(layer.Add(north), 1);
    double west = 0, south = 0, lx = 0, ly = 0;
    GroundCorner(*north, west, south);
    EXPECT_DOUBLE_EQ(west, west0);
    EXPECT_DOUBLE_EQ(south, south0);
    layer.GetLayerOrigin(lx, ly);
    EXPECT_EQ(ly, 9000000.0);
    EXPECT_EQ(layer.GetBounds(), north->GetBounds());

    AfxClearMessageLog();
    std::unique_ptr<CGeoImage> far(new CGeoImage);
    ASSERT_EQ(far->LoadRasterFile(dir("south.tif").c_str()), 1);
    const CRect before = far->GetBounds();
    EXPECT_EQ(layer.Add(far.get()), 0);
    EXPECT_EQ(far->GetBounds(), before);
    EXPECT_EQ(layer.GetObjectCount(), 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "栅格对象在图层原点下超出坐标范围，未加入图层: " + dir("south.tif"));

    AfxClearMessageLog();
    layer.MoveLayerOrigin(0.0, -9000000.0);
    layer.GetLayerOrigin(lx, ly);
    EXPECT_EQ(ly, 9000000.0);
    GroundCorner(*north, west, south);
    EXPECT_DOUBLE_EQ(south, south0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("图层原点移动后栅格对象超出坐标范围，原点未改变: ", 0), 0u);

    // The object's own move says the same rather than clamping.
    AfxClearMessageLog();
    EXPECT_EQ(far->MoveOrigin(0.0, 3000000.0), 0);
    EXPECT_EQ(far->GetBounds(), before);
    EXPECT_EQ(Messages().size(), 1u);
}

// Heights with holes as GDAL writes them (Int16, GDAL_NODATA -32768): the holes stay out of the stretch,
// keep a level of their own that is not drawn, and GDAL reads the image the library saves with that
// level as its no-data.
TEST(GdalPlacement, NoDataOfAnInt16GeoTiffIsNoHeight)
{
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo")) GTEST_SKIP() << "GDAL tools not installed";
    TempDir dir;
    testsupport::WriteFileBytes(dir("h.asc"), "ncols 5\nnrows 4\nxllcorner 500000\nyllcorner 9000000\ncellsize 30\n"
                                              "NODATA_value -32768\n-32768 2 3 4 5\n11 -32768 13 14 15\n"
                                              "21 22 23 24 1736\n31 32 33 34 -32768\n");
    ASSERT_EQ(RunQuiet("gdal_translate -q -ot Int16 -a_srs EPSG:32733 " + dir("h.asc") + " " + dir("h.tif")), 0);
    ASSERT_NE(Capture("gdalinfo " + dir("h.tif")).find("NoData Value=-32768"), std::string::npos);
    AfxClearMessageLog();
    CGeoImage image;
    ASSERT_EQ(image.LoadRasterFile(dir("h.tif").c_str()), 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "图像已读入，但16位样本按其数值范围 2 至 1736 线性拉伸为8位显示(无数据值 -32768 不计入范围，"
                             "不绘出): " + dir("h.tif"));
    ASSERT_EQ(image.GetDIB()->GetNoDataIndex(), 0);
    const int rows[4][5] = {{-1, 2, 3, 4, 5}, {11, -1, 13, 14, 15}, {21, 22, 23, 24, 1736}, {31, 32, 33, 34, -1}};
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 5; ++x) {
            const int v = rows[r][x];
            const int want = v < 0 ? 0 : 1 + static_cast<int>(std::lround((v - 2) * 254.0 / (1736 - 2)));
            EXPECT_EQ(image.GetPixelValue(x, 3 - r), want) << x << "," << r;
        }
    ASSERT_EQ(image.SaveRasterFile(dir("saved.tif").c_str()), 1);
    EXPECT_NE(Capture("gdalinfo " + dir("saved.tif")).find("NoData Value=0"), std::string::npos);
}

// A GeoTIFF turned on the ground (GDAL writes its geotransform as a model transformation with rotation
// terms) loads unplaced, and says so, with its pixels read as they are.
TEST(GdalPlacement, RotatedGeoTiffLoadsUnplacedAndSaysSo)
{
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo")) GTEST_SKIP() << "GDAL tools not installed";
    TempDir dir;
    testsupport::WriteFileBytes(dir("g.asc"), kGrid);
    testsupport::WriteFileBytes(dir("r.vrt"),
                                "<VRTDataset rasterXSize=\"5\" rasterYSize=\"4\">\n"
                                "  <GeoTransform>500000, 30, 10, 9000000, 5, -30</GeoTransform>\n"
                                "  <VRTRasterBand dataType=\"Byte\" band=\"1\"><SimpleSource>\n"
                                "    <SourceFilename relativeToVRT=\"1\">g.asc</SourceFilename><SourceBand>1</SourceBand>\n"
                                "  </SimpleSource></VRTRasterBand>\n</VRTDataset>\n");
    ASSERT_EQ(RunQuiet("gdal_translate -q " + dir("r.vrt") + " " + dir("r.tif")), 0);
    ASSERT_NE(Capture("gdalinfo " + dir("r.tif")).find("GeoTransform ="), std::string::npos);  // not north-up
    AfxClearMessageLog();
    CGeoImage image;
    ASSERT_EQ(image.LoadRasterFile(dir("r.tif").c_str()), 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "图像已读入，但GeoTIFF的模型变换含旋转或错切(10, 5)，未读入其定位: " + dir("r.tif"));
    double ox = 1, oy = 1;
    image.GetOrigin(ox, oy);
    EXPECT_EQ(ox, 0.0);
    EXPECT_EQ(oy, 0.0);
    EXPECT_EQ(image.GetBounds().left, 0);
    EXPECT_EQ(image.GetBounds().top, 0);
    const std::vector<int> s = GdalSamples(dir, dir("r.tif"), 1, false);
    ASSERT_EQ(s.size(), 20u);
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(image.GetPixelValue(x, 3 - row), s[row * 5 + x]) << x << "," << row;
}

// Kinds of BMP and TIFF the reader does not decode are named, not refused in silence.
TEST(GdalPlacement, UnreadImageKindsAreNamed)
{
    TempDir dir;
    struct Case {
        const char* name;
        WORD bits;
        DWORD compression;
        const char* said;
    } cases[] = {
        {"rle8.bmp", 8, BI_RLE8, "不支持压缩(RLE)的BMP文件: "},
        {"rle4.bmp", 4, BI_RLE4, "不支持压缩(RLE)的BMP文件: "},
        {"rgb16.bmp", 16, BI_RGB, "不支持16位的BMP文件: "},
    };
    for (const Case& c : cases) {
        BITMAPFILEHEADER fh{};
        BITMAPINFOHEADER ih{};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof ih;
        ih.biSize = sizeof ih;
        ih.biWidth = 4;
        ih.biHeight = 2;
        ih.biPlanes = 1;
        ih.biBitCount = c.bits;
        ih.biCompression = c.compression;
        std::string bytes(reinterpret_cast<const char*>(&fh), sizeof fh);
        bytes.append(reinterpret_cast<const char*>(&ih), sizeof ih);
        bytes.append(64, '\0');
        testsupport::WriteFileBytes(dir(c.name), bytes);
        AfxClearMessageLog();
        CGeoImage image;
        EXPECT_EQ(image.LoadRasterFile(dir(c.name).c_str()), 0) << c.name;
        ASSERT_EQ(Messages().size(), 1u) << c.name;
        EXPECT_EQ(Messages()[0], c.said + dir(c.name));
    }
    if (!HaveTool("gdal_translate")) return;
    testsupport::WriteFileBytes(dir("g.asc"), kGrid);
    ASSERT_EQ(RunQuiet("gdal_translate -q -ot Float32 " + dir("g.asc") + " " + dir("f.tif")), 0);
    AfxClearMessageLog();
    CGeoImage image;
    EXPECT_EQ(image.LoadRasterFile(dir("f.tif").c_str()), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "不支持32位浮点样本的TIFF: " + dir("f.tif"));
}

// A TIFF without GeoTIFF tags, as GDAL's baseline profile, ImageMagick and netpbm write it, is placed by
// the world file beside it under each name GDAL looks for (".tfw", then ".tifw" or ".tiffw", then
// ".wld", any case), where gdalinfo places it; tags come before a world file. Only a plain file is a
// world file: a FIFO or a link to a device under the first name is passed over for the next.
TEST(GdalPlacement, UntaggedTiffsLoadWhereGdalPlacesThemByTheirWorldFiles)
{
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo")) GTEST_SKIP() << "GDAL tools not installed";
    TempDir dir;
    testsupport::WriteFileBytes(dir("g.asc"), kGrid);
    ASSERT_EQ(RunQuiet("gdal_translate -q -ot Byte -co PROFILE=BASELINE -co TFW=YES " + dir("g.asc") + " " +
                       dir("base.tif")),
              0);
    ASSERT_EQ(RunQuiet("gdal_translate -q -ot Byte " + dir("g.asc") + " " + dir("tagged.tif")), 0);
    const std::string gdalWorld = testsupport::ReadFileBytes(dir("base.tfw"));
    ASSERT_FALSE(gdalWorld.empty());
    const Placement base = GdalPlacement(dir("base.tif"));
    ASSERT_DOUBLE_EQ(base.px, 30.0);
    const std::string other = "30\n0\n0\n-30\n501015\n9003105\n";  // west 501000, north 9003120
    enum Kind { kGdal, kOther, kFifo, kZero };
    const struct {
        const char* what;
        const char* image;
        std::vector<std::pair<const char*, Kind>> worlds;
        bool askGdal;         // compare with gdalinfo (GDAL may block on a FIFO); else with base
        double west, north;   // expected when not asking GDAL; NaN: unplaced
    } cases[] = {
        {".tfw", "g.tif", {{"g.tfw", kGdal}}, true, 0, 0},
        {".tifw", "g.tif", {{"g.tifw", kGdal}}, true, 0, 0},
        {".wld", "g.tif", {{"g.wld", kGdal}}, true, 0, 0},
        {".tiff and .tfw", "g.tiff", {{"g.tfw", kGdal}}, true, 0, 0},
        {".tiff and .tiffw", "g.tiff", {{"g.tiffw", kGdal}}, true, 0, 0},
        {"upper case", "G.TIF", {{"G.TFW", kGdal}}, true, 0, 0},
        {".tfw before .wld", "g.tif", {{"g.tfw", kOther}, {"g.wld", kGdal}}, true, 0, 0},
        {".tifw before .wld", "g.tif", {{"g.tifw", kOther}, {"g.wld", kGdal}}, true, 0, 0},
        {"tags before .tfw", "tagged.tif", {{"tagged.tfw", kOther}}, true, 0, 0},
        {"a FIFO at .tfw", "g.tif", {{"g.tfw", kFifo}, {"g.wld", kGdal}}, false, base.west, base.north},
        {"/dev/zero at .tfw", "g.tif", {{"g.tfw", kZero}, {"g.wld", kGdal}}, false, base.west, base.north},
        {"no world file", "g.tif", {}, false, NAN, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const std::string image = here(c.image);
        std::filesystem::copy_file(dir(std::string(c.image) == "tagged.tif" ? "tagged.tif" : "base.tif"), image);
        for (const auto& w : c.worlds) {
            const std::string name = here(w.first);
            if (w.second == kFifo) ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
            else if (w.second == kZero) ASSERT_EQ(::symlink("/dev/zero", name.c_str()), 0);
            else testsupport::WriteFileBytes(name, w.second == kGdal ? gdalWorld : other);
        }
        double west = c.west, north = c.north;
        if (c.askGdal) {
            const Placement g = GdalPlacement(image);
            ASSERT_DOUBLE_EQ(g.px, 30.0);
            west = g.west;
            north = g.north;
        }
        AfxClearMessageLog();
        CGeoImage loaded;
        ASSERT_EQ(loaded.LoadRasterFile(image.c_str()), 1);
        EXPECT_TRUE(Messages().empty());
        double w = 0, s = 0;
        GroundCorner(loaded, w, s);
        if (std::isnan(west)) {
            EXPECT_EQ(w, 0.0);
            EXPECT_EQ(s, 0.0);
            EXPECT_EQ(loaded.GetRasterParameter().m_dPixelSize, CGeoImage().GetRasterParameter().m_dPixelSize);
            continue;
        }
        EXPECT_DOUBLE_EQ(w, west);
        EXPECT_DOUBLE_EQ(s, north - 4 * 30.0);
        EXPECT_DOUBLE_EQ(loaded.GetRasterParameter().m_dPixelSize, 30000.0);
        EXPECT_EQ(loaded.GetPixelValue(4, 0), 45);  // the south-east value, rows from the bottom
    }
    // The world file the first row read is the one GDAL wrote, 30 m cells from (500000, 9000120).
    EXPECT_DOUBLE_EQ(base.west, 500000.0);
    EXPECT_DOUBLE_EQ(base.north, 9000120.0);
}

namespace {

// A TIFF of w x h pixels written with libtiff as given: bits and samples per pixel, planar
// configuration, photometric interpretation (-1: no tag at all), sample format and, for more samples
// than the photometric has colours, the kind of the extra ones. Sample s of pixel (x, row from the top)
// is value(x, row, s), taken to bits bits (a signed sample's two's complement).
template <class F>
bool WriteLayoutTiff(const std::string& path, int w, int h, int bits, int spp, int planar, int photometric,
                     int sampleFormat, int extra, F value)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, sampleFormat);
    if (photometric >= 0) TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (spp > colours) {
        std::vector<uint16_t> kinds(spp - colours, EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = static_cast<uint16_t>(extra);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, spp - colours, kinds.data());
    }
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    const int perRow = separate ? 1 : spp;
    std::vector<uint8_t> row((w * perRow * bits + 7) / 8);
    bool ok = true;
    for (int s = 0; s < (separate ? spp : 1) && ok; ++s)
        for (int y = 0; y < h && ok; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < perRow; ++k) {
                    const unsigned v = static_cast<unsigned>(value(x, y, separate ? s : k)) & ((1u << bits) - 1);
                    const int at = (x * perRow + k) * bits;
                    row[at / 8] = static_cast<uint8_t>(row[at / 8] | v << (8 - bits - at % 8));
                }
            ok = TIFFWriteScanline(t, row.data(), y, static_cast<uint16_t>(s)) >= 0;
        }
    TIFFClose(t);
    return ok;
}

}  // namespace

// TIFF layouts found in GDAL's own test data show what GDAL reads from them: no Photometric tag is
// min-is-black; signed bytes are stretched from their own range as 16-bit samples are (and said); RGBA
// in separate planes is the same image as RGBA stored contiguous, its colours not multiplied by an
// unassociated alpha; a grey image of two 1-bit (or 8-bit) samples, interleaved or in planes, shows its
// first band.
TEST(GdalPlacement, TiffLayoutsOfGdalsTestDataShowWhatGdalReads)
{
    if (!HaveTool("gdal_translate")) GTEST_SKIP() << "GDAL tools not installed";
    TempDir dir;
    const int W = 7, H = 5;
    const auto value = [](int x, int y, int s) { return (x * 37 + y * 61 + s * 101 + x * y * 13) % 256; };
    const auto bit = [](int x, int y, int s) { return (x * 3 + y + s + x * y) % 2; };
    const int contig = PLANARCONFIG_CONTIG, planes = PLANARCONFIG_SEPARATE, none = -1;
    const int black = PHOTOMETRIC_MINISBLACK, rgb = PHOTOMETRIC_RGB;
    const int u = SAMPLEFORMAT_UINT, s = SAMPLEFORMAT_INT;
    const struct {
        const char* name;
        int bits, spp, planar, photometric, format, extra;
        int shown;  // bands shown: 1 grey, 3 colour
        int notes;  // messages at the load
    } cases[] = {
        {"nophotometric8", 8, 1, contig, none, u, 0, 1, 0},
        {"nophotometric1", 1, 1, contig, none, u, 0, 1, 0},
        {"signed8", 8, 1, contig, black, s, 0, 1, 1},
        {"rgbaplanes", 8, 4, planes, rgb, u, EXTRASAMPLE_UNASSALPHA, 3, 0},
        {"rgbacontig", 8, 4, contig, rgb, u, EXTRASAMPLE_UNASSALPHA, 3, 0},
        {"rgbplanes", 8, 3, planes, rgb, u, 0, 3, 0},
        {"grey1x2", 1, 2, contig, black, u, EXTRASAMPLE_UNSPECIFIED, 1, 0},
        {"grey1x2planes", 1, 2, planes, black, u, EXTRASAMPLE_UNSPECIFIED, 1, 0},
        {"grey8x2", 8, 2, contig, black, u, EXTRASAMPLE_UNASSALPHA, 1, 0},
        {"grey8x2planes", 8, 2, planes, black, u, EXTRASAMPLE_UNASSALPHA, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tif = dir(std::string(c.name) + ".tif");
        const bool one = c.bits == 1;
        ASSERT_TRUE(WriteLayoutTiff(tif, W, H, c.bits, c.spp, c.planar, c.photometric, c.format, c.extra,
                                    [&](int x, int y, int b) { return one ? bit(x, y, b) : value(x, y, b); }));
        std::vector<int> g = GdalSamples(dir, tif, c.shown, false);
        ASSERT_EQ(g.size(), static_cast<size_t>(W * H * c.shown));
        if (c.format == s)
            for (int& v : g) v = static_cast<int8_t>(v);  // GDAL's signed bytes, as their bits
        const int lo = *std::min_element(g.begin(), g.end()), hi = *std::max_element(g.begin(), g.end());
        // What a grey level or colour GDAL's sample shows as: 1-bit min-is-black 1 is white; signed
        // bytes stretched from their range onto 0..255.
        const auto shows = [&](int v) {
            if (one) return v * 255;
            if (c.format == s) return static_cast<int>(std::lround((v - lo) * 255.0 / (hi - lo)));
            return v;
        };
        AfxClearMessageLog();
        CGeoImage image;
        ASSERT_EQ(image.LoadRasterFile(tif.c_str()), 1);
        EXPECT_EQ(Messages().size(), static_cast<size_t>(c.notes));
        for (int row = 0; row < H; ++row)
            for (int x = 0; x < W; ++x) {
                const DWORD rgb = image.GetDIB()->GetPixelRGB(x, H - 1 - row);
                const int* p = &g[(row * W + x) * c.shown];
                const int want[3] = {shows(p[0]), shows(p[c.shown == 3 ? 1 : 0]), shows(p[c.shown == 3 ? 2 : 0])};
                EXPECT_EQ(GetRValue(rgb), want[0]) << x << "," << row;
                EXPECT_EQ(GetGValue(rgb), want[1]) << x << "," << row;
                EXPECT_EQ(GetBValue(rgb), want[2]) << x << "," << row;
            }
    }
}

// An image in longitude and latitude loads where its file places it (a degree taken as a metre), and the
// user is told to project it, as for a DEM in degrees: by its GeoTIFF keys (a model type, or only a
// geographic system's key), by GDAL's ".aux.xml" beside a TIFF with a world file or a BMP with one, by a
// ".prj" beside it, and without any of these by pixels far below a metre within longitudes and
// latitudes. Keys or files that say projected, and coarse pixels nothing names, say nothing.
TEST(GdalPlacement, ImagesInDegreesAreSaid)
{
    if (!HaveTool("gdal_translate")) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    // A world map of 90-degree pixels, a small grid of 0.001-degree ones, and one in UTM metres.
    WriteFileBytes(dir("world.asc"), "ncols 4\nnrows 2\nxllcorner -180\nyllcorner -90\ncellsize 90\n"
                                     "1 2 3 4\n5 6 7 8\n");
    WriteFileBytes(dir("fine.asc"), "ncols 4\nnrows 2\nxllcorner 5.741\nyllcorner 49.441\ncellsize 0.001\n"
                                    "1 2 3 4\n5 6 7 8\n");
    WriteFileBytes(dir("utm.asc"), "ncols 4\nnrows 2\nxllcorner 517250\nyllcorner 340870\ncellsize 30\n"
                                   "1 2 3 4\n5 6 7 8\n");
    const std::string utmKeys = "-a_srs EPSG:32650 ";
    const std::string geoKeys = "-a_srs EPSG:4326 ";
    struct Case {
        const char* file;
        const char* source;
        std::string options;  // gdal_translate's
        bool said;
    } const cases[] = {
        {"world.tif", "world.asc", geoKeys, true},                                           // keys: geographic
        {"world-utm.tif", "world.asc", utmKeys, false},                                      // keys: projected
        {"world-bare.tif", "world.asc", "", false},                                          // nothing names one
        {"fine-bare.tif", "fine.asc", "", true},                                             // the pixel tells
        {"utm.tif", "utm.asc", utmKeys, false},
        {"world-tfw.tif", "world.asc", geoKeys + "-co PROFILE=BASELINE -co TFW=YES ", true},  // .aux.xml
        {"world.bmp", "world.asc", geoKeys + "-of BMP -co WORLDFILE=YES ", true},             // .aux.xml
        {"utm.bmp", "utm.asc", utmKeys + "-of BMP -co WORLDFILE=YES ", false},
        {"world-prj.bmp", "world.asc", geoKeys + "-of BMP -co WORLDFILE=YES ", true},         // .prj, below
    };
    const std::string said = "图像已读入，但其坐标是经纬度(度)，不是米: 请先将图像投影: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir(c.file);
        RunQuiet("gdal_translate -q -ot Byte " + c.options + dir(c.source) + " " + path);
        ASSERT_TRUE(std::filesystem::exists(path));
        if (std::string(c.file) == "world-prj.bmp") {
            // A ".prj" in place of GDAL's ".aux.xml".
            const std::string aux = testsupport::ReadFileBytes(path + ".aux.xml");
            const size_t from = aux.find("GEOGCS"), to = aux.find("</SRS>");
            ASSERT_NE(from, std::string::npos);
            WriteFileBytes(dir("world-prj.prj"), aux.substr(from, to - from));
            std::filesystem::remove(path + ".aux.xml");
        }
        AfxClearMessageLog();
        CGeoImage image;
        ASSERT_EQ(image.LoadRasterFile(path.c_str()), 1);
        EXPECT_EQ(Messages(), c.said ? std::vector<std::string>{said + path} : std::vector<std::string>{});
        // Placed as the file says, whatever its unit.
        double west = 0, south = 0;
        GroundCorner(image, west, south);
        const std::string source = c.source;
        EXPECT_NEAR(west, source == "world.asc" ? -180 : source == "fine.asc" ? 5.741 : 517250, 1e-3);
    }
    // A GeoTIFF whose keys name only a geographic system (no model type) is in degrees too.
    const std::string keysOnly = dir("keys-only.tif");
    {
        ASSERT_TRUE(WriteGreyTiff(keysOnly, 4, 2, [](int x, int) { return x; },
                                  NorthUpMatrix(-180, -90, 90, 2).data()));
        TIFF* t = TIFFOpen(keysOnly.c_str(), "r+");
        ASSERT_NE(t, nullptr);
        const uint16_t keys[] = {1, 1, 0, 1, 2048, 0, 1, 4326};
        TIFFSetField(t, 34735, 8, keys);
        TIFFRewriteDirectory(t);
        TIFFClose(t);
    }
    AfxClearMessageLog();
    CGeoImage image;
    ASSERT_EQ(image.LoadRasterFile(keysOnly.c_str()), 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{said + keysOnly});
}
