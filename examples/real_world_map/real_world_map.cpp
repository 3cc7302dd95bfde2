// real_world_map: the map a GIS user's first hour builds from files other tools wrote, in UTM
// coordinates: an RGB GeoTIFF as an image layer, a 16-bit BIL as a DEM layer in elevation classes, and a
// vector layer with a tract and its name on top. It prints where each layer lies on the ground (the
// numbers gdalinfo gives for the same files), saves the map, loads it back and draws it.
//
//     real_world_map image.tif dem.bil
//
// Run it in a folder it can write: it writes real_world.map, image.LYR, dem.LYR, tracts.LYR and
// real_world.png there, and sets "HZoom 1" in the BIL's header (see below).
//
// Coordinates inside a layer are 32-bit millimetres (a DEM's are metres) from the layer's origin, kept
// in metres: a northing of 4,000 km is 4e9 mm, beyond 2,147,483,647, so every layer here has its
// origin at whole millions of metres and its content measured from there.
#include <core/CorvaneModule.h>
#include <core/DisplayState.h>
#include <core/GeoMap.h>
#include <core/GeoVectorLayer.h>
#include <raster/GeoImage.h>
#include <raster/GeoImageLayer.h>
#include <terrain/GeoDEM.h>
#include <terrain/GeoDEMLayer.h>
#include <vector/GeoLabelPoint.h>
#include <vector/GeoPLine.h>
#include <vector/GeoPolygon.h>
#include <annotation/GeoAnno.h>
#include <win32/codepage.h>
#include <win32/gdirecord.h>

#include <cstdio>
#include <string>

namespace {

// A layer's ground extent in metres: its origin plus its bounds (millimetres; top is the south edge).
void PrintGround(const char* what, CGeoLayer& layer) {
    double ox = 0, oy = 0;
    layer.GetLayerOrigin(ox, oy);
    const CRect b = layer.GetBounds();
    std::printf("%s: origin (%.0f, %.0f) m, ground (%.1f, %.1f) - (%.1f, %.1f) m\n", what, ox, oy,
                ox + b.left / 1000.0, oy + b.top / 1000.0, ox + b.right / 1000.0, oy + b.bottom / 1000.0);
}

bool Save(CGeoMap& map, const char* path) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    map.Serialize(ar);
    ar.Close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: real_world_map image.tif dem.bil\n");
        return 2;
    }
    CWinApp app("real_world_map");
    // Paths cross into the library as GBK, like every other string.
    const std::string imagePath = win32::NativePathToGbk(argv[1]), demPath = win32::NativePathToGbk(argv[2]);

    // The image: the GeoTIFF's tie point and pixel size place it; the reader keeps the whole millions
    // of metres of its corner as the image's origin and the rest as bounds in millimetres. An empty
    // layer takes that origin with its first image.
    CGeoImageLayer* images = CreateImageLayer(nullptr, win32::Utf8ToGbk("影像").c_str(), "", 1, 0);
    auto* image = new CGeoImage;
    if (!image->LoadRasterFile(imagePath.c_str()) || !images->Add(image)) {
        std::printf("cannot read or place %s\n", argv[1]);
        delete image;
        return 1;
    }
    PrintGround("image", *images);

    // The DEM: a BIL header that names no elevation scale (HZoom) is read as decimetres. GDAL writes
    // metres, so say so in the header first. Its NODATA value marks the nodes without elevation, and
    // PIXELTYPE SIGNEDINT makes heights below the sea negative.
    SetBilHZoom(demPath.c_str(), 1);
    auto* dem = new CGeoDEM;
    CGeoDEMLayer* terrain = CreateDemLayer(CRect(), win32::Utf8ToGbk("高程").c_str(), "", 1, 0);
    if (!dem->LoadRasterFile(demPath.c_str()) || !terrain->Add(dem)) {
        std::printf("cannot read or place %s\n", argv[2]);
        delete dem;
        return 1;
    }
    PrintGround("dem", *terrain);
    std::printf("dem: elevations %.1f - %.1f m\n", dem->GetRealMinElevation(), dem->GetRealMaxElevation());

    // A tract in UTM metres, stored in millimetres from the image layer's origin. A vector layer's
    // objects are measured from its bounds' corner (GetLayerBase) on top of its origin: bounds from
    // (0, 0) keep the two the same, so the layer shares the image layer's drawing origin.
    double ox = 0, oy = 0;
    images->GetLayerOrigin(ox, oy);
    auto mm = [&](double east, double north) {
        return POINT{static_cast<LONG>((east - ox) * 1000), static_cast<LONG>((north - oy) * 1000)};
    };
    const CRect extent(0, 0, images->GetBounds().right, images->GetBounds().bottom);
    CGeoVectorLayer* tracts = CreateVectorLayer(&extent, nullptr, win32::Utf8ToGbk("普查区").c_str(), "", 0);
    tracts->SetLayerOrigin(ox, oy);
    POINT ring[] = {mm(501000, 3997500), mm(504500, 3997800), mm(505200, 3999400), mm(501800, 3999200),
                    mm(501000, 3997500)};
    auto* arc = new CGeoPLine(5, ring, FALSE);
    tracts->Add(arc);
    auto* tract = new CGeoPolygon;
    tracts->Add(tract);
    CGeoKeyString keys;
    keys.Add(static_cast<LONG>(arc->GetID()));
    keys.Add(POLYGON_RING_END);
    tract->SetKeyString(keys);
    // A label point is drawn as a small cross unless SetLabelPointShowType says otherwise.
    auto* label = new CGeoLabelPoint(CPoint(mm(503000, 3998500)));
    tracts->Add(label);
    tract->SetLabelPoint(label);
    // Text 150 m high on the ground, anchored at its lower left corner.
    tracts->Add(new CGeoAnno(win32::Utf8ToGbk("东湖区").c_str(), CPoint(mm(502200, 3998000)), 150000, 150000, 0.0f,
                             0.0f, 0, 0, 1, 0, 0, 0, 0));

    CGeoMap map;
    map.AddLayer(images, -1);
    map.AddLayer(terrain, -1);
    map.AddLayer(tracts, -1);
    images->SetFileName("image.LYR");
    terrain->SetFileName("dem.LYR");
    tracts->SetFileName("tracts.LYR");
    Save(map, "real_world.map");

    CGeoMap loaded;
    {
        CFile file("real_world.map", CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    if (loaded.GetLayerCount() != 3) return 1;
    auto* images2 = static_cast<CGeoImageLayer*>(loaded.FindLayer(0));
    auto* terrain2 = static_cast<CGeoDEMLayer*>(loaded.FindLayer(1));
    auto* tracts2 = static_cast<CGeoVectorLayer*>(loaded.FindLayer(2));
    PrintGround("loaded image", *images2);
    PrintGround("loaded dem", *terrain2);

    // Drawn at 1:50,000 (one device pixel is 0.1 mm on paper, 5 m on the ground). The layers share one
    // origin, so one drawing origin serves them all: the negated north-west corner in millimetres.
    double dox = 0, doy = 0, iox = 0, ioy = 0;
    terrain2->GetLayerOrigin(dox, doy);
    images2->GetLayerOrigin(iox, ioy);
    if (dox != iox || doy != ioy) {
        std::printf("the DEM and image layers have different origins\n");
        return 1;
    }
    const UINT scale = 50000;
    const CRect shown = images2->GetBounds();
    const CPoint origin(-shown.left, -shown.bottom);
    const int width = static_cast<int>((static_cast<double>(shown.right) - shown.left) * 10 / scale);
    const int height = static_cast<int>((static_cast<double>(shown.bottom) - shown.top) * 10 / scale);
    CDC dc;
    dc.Attach(win32::CreateImageDC(width, height));
    RECT clip{0, 0, width, height};
    images2->Draw(&dc, &clip, scale, origin);
    const CObList& grids = terrain2->GetObjectList();
    for (POSITION pos = grids.GetHeadPosition(); pos;)
        static_cast<CGeoDEM*>(grids.GetNext(pos))->LevelShow(1);  // the classes' display is not stored
    terrain2->Draw(&dc, &clip, scale, origin, CPoint(0, 0));
    tagDisplayState ds{};
    ds.m_nDisplayAttr = DISPLAYATTR_SELF;
    ds.m_nShowMode = VISIBLE_ALL;
    tracts2->Draw(&dc, &clip, scale, scale, origin, ds, 0, nullptr);
    const BOOL ok = win32::WriteDCToPNG(dc.m_hDC, "real_world.png");
    ::DeleteDC(dc.Detach());
    std::printf("picture real_world.png %d x %d: %s\n", width, height, ok ? "written" : "NOT WRITTEN");
    return ok ? 0 : 1;
}
