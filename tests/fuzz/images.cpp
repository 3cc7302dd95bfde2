// BMP, TIFF and GeoTIFF files: the bitmap, the placement, and the image object made from both (its
// bounds from the placement). An input that is a BMP followed by more bytes than its header counts is
// also loaded as a ".bmp" whose world file (".bpw") is those bytes.
#include "FuzzSupport.h"

#include "raster/GeoImage.h"

#include <brisca/GeoTIFF.h>
#include <brisca/NewDIB.h>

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

void CorvaneFuzzWriteSeeds(const std::string& dir) {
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
