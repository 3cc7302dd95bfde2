// BMP, TIFF and GeoTIFF files: the bitmap, the placement, and the image object made from both (its
// bounds from the placement). An input that is a BMP followed by more bytes than its header counts is
// also loaded as a ".bmp" whose world file (".bpw") is those bytes.
#include "FuzzSupport.h"

#include "raster/GeoImage.h"

#include <brisca/GeoTIFF.h>
#include <brisca/NewDIB.h>

#include <tiffio.h>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWinApp app("fuzz_images");
    AfxSetUserDriver(nullptr);
    // A ".tif" name: the image object looks for a GeoTIFF placement only in files so named.
    const std::string path = fuzz::Scratch("i.tif");
    fuzz::WriteBytes(path, data, size);
    {
        CNewDIB dib;
        dib.ReadFile(path.c_str());
        CGeoTIFF geo;
        geo.LoadGeoTIFFFile(path.c_str());
        CGeoImage image;
        if (image.LoadRasterFile(path.c_str())) {
            image.GetBounds();
            image.GetPixelValue(0, 0);
        }
    }
    if (size >= 6 && data[0] == 'B' && data[1] == 'M') {
        const size_t length = data[2] | data[3] << 8 | data[4] << 16 | static_cast<size_t>(data[5]) << 24;
        const size_t image = std::min(length, size);
        const std::string bmp = fuzz::Scratch("w.bmp");
        fuzz::WriteBytes(bmp, data, image);
        fuzz::WriteBytes(fuzz::Scratch("w.bpw"), data + image, size - image);
        CGeoImage placed;
        if (placed.LoadRasterFile(bmp.c_str())) placed.GetBounds();
    }
    AfxClearMessageLog();
    return 0;
}

namespace {

// A 7 x 5 TIFF of the layout given (photometric -1: no tag), written with libtiff, as a seed; sparse:
// a strip a row, every other one left out of the file.
void SaveLayoutSeed(const std::string& dir, const std::string& name, int bits, int spp, int planar, int photometric,
                    int format, bool sparse = false) {
    const std::string path = fuzz::Scratch(name);
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return;
    const int w = 7, h = 5;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
    if (photometric >= 0) TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (spp > colours) {
        std::vector<uint16_t> kinds(spp - colours, EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, spp - colours, kinds.data());
    }
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, sparse ? 1 : h);
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    std::vector<uint8_t> row(((separate ? 1 : spp) * w * bits + 7) / 8);
    TIFFWriteCheck(t, 0, "seed");
    for (int s = 0; s < (separate ? spp : 1); ++s)
        for (int y = 0; y < h; ++y) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + y * 61 + s * 101);
            if (!sparse)
                TIFFWriteScanline(t, row.data(), y, static_cast<uint16_t>(s));
            else if (y % 2 == 0)
                TIFFWriteEncodedStrip(t, TIFFComputeStrip(t, y, static_cast<uint16_t>(s)), row.data(), row.size());
        }
    TIFFClose(t);
    fuzz::SaveSeed(dir, name, fuzz::ReadBytes(path));
}

}  // namespace

void CorvaneFuzzWriteSeeds(const std::string& dir) {
    // Layouts read apart from the common ones: no photometric tag, signed bytes, RGBA in planes, grey
    // of several 1 or 4-bit samples.
    SaveLayoutSeed(dir, "nophotometric.tif", 8, 1, PLANARCONFIG_CONTIG, -1, SAMPLEFORMAT_UINT);
    SaveLayoutSeed(dir, "signed8.tif", 8, 1, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_INT);
    SaveLayoutSeed(dir, "rgbaplanes.tif", 8, 4, PLANARCONFIG_SEPARATE, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT);
    SaveLayoutSeed(dir, "grey1x2.tif", 1, 2, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT);
    SaveLayoutSeed(dir, "grey4x3planes.tif", 4, 3, PLANARCONFIG_SEPARATE, PHOTOMETRIC_MINISWHITE, SAMPLEFORMAT_UINT);
    // RGB of narrow samples, 2-bit grey, and strips the file does not hold.
    SaveLayoutSeed(dir, "rgb1planes.tif", 1, 3, PLANARCONFIG_SEPARATE, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT);
    SaveLayoutSeed(dir, "rgb4.tif", 4, 3, PLANARCONFIG_CONTIG, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT);
    SaveLayoutSeed(dir, "grey2.tif", 2, 1, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT);
    SaveLayoutSeed(dir, "sparse.tif", 8, 3, PLANARCONFIG_SEPARATE, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, true);
    for (int bits : {1, 4, 8, 24, 32}) {
        CNewDIB dib;
        if (!dib.CreateDIB(7, 5, bits)) continue;
        for (const char* ext : {".bmp", ".tif"})
            dib.SaveFile((dir + "/image" + std::to_string(bits) + ext).c_str());
    }
    // A placed BMP with its world file after it.
    CNewDIB dib;
    if (!dib.CreateDIB(7, 5, 8)) return;
    dib.SetGeoPlacement(500000.0, 3400000.0, 2.0 / 3.0, 2.0 / 3.0);
    const std::string scratch = fuzz::Scratch("seed.bmp");
    if (!dib.SaveFile(scratch.c_str())) return;
    std::vector<uint8_t> bytes = fuzz::ReadBytes(scratch);
    const std::vector<uint8_t> world = fuzz::ReadBytes(fuzz::Scratch("seed.bpw"));
    bytes.insert(bytes.end(), world.begin(), world.end());
    fuzz::SaveSeed(dir, "placed.bmp", bytes);
}
