// real_world_map: the map a GIS user's first hour builds from files other tools wrote, in UTM
// coordinates: an RGB GeoTIFF as an image layer, a 16-bit BIL as a DEM layer in elevation classes, and a
// vector layer with a tract and its name on top. It prints where each layer lies on the ground (the
// numbers gdalinfo gives for the same files), saves the map, loads it back and draws it: the image and
// the DEM side by side, each whole and both fitted to the same view, whatever their size (a sheet or a
// country), so that neither hides the other, and a close-up of the tract on the image beside them.
//
//     real_world_map image.tif dem.bil [folder]
//
// Its inputs: a GeoTIFF (RGB or grey) and a one-band integer BIL (GDAL's EHdr), both in one projected
// system in metres. make_inputs.sh beside this file makes the pair the install check runs it on: it
// writes two ESRI ASCII grids (image.asc: 200 x 100 cells of 30 m from (500000, 3997000); dem.asc:
// 30 x 30 cells of 100 m from (503000, 3997000), heights from -5 m, three nodes without data) and
// turns them into GDAL's formats in UTM zone 50:
//
//     gdal_translate -of GTiff -ot Byte -b 1 -b 1 -b 1 -co PHOTOMETRIC=RGB -a_srs EPSG:32650 image.asc image.tif
//     gdal_translate -of EHdr -ot Int16 -a_srs EPSG:32650 dem.asc dem.bil
//
// Data of your own in longitude and latitude is projected first (gdalwarp -t_srs EPSG:32650 ...), and
// a DEM in another format is written as a BIL by the second line.
//
// The input files are only read. Everything the program writes goes into the folder (default
// "real_world", made if missing; not the BIL's own folder): real_world.map, image.LYR, dem.LYR,
// tracts.LYR, real_world.png, and a copy of the BIL (its .bil, .hdr and, where present, .blw and .prj)
// whose header says "HZoom 1" when the original names no elevation scale (see below). The map names the
// image where it lies and the copy beside it.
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

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace {

// A layer's ground extent in metres: its origin plus its bounds (millimetres; top is the south edge).
void PrintGround(const char* what, CGeoLayer& layer) {
    double ox = 0, oy = 0;
    layer.GetLayerOrigin(ox, oy);
    const CRect b = layer.GetBounds();
    std::printf("%s: origin (%.0f, %.0f) m, ground (%.1f, %.1f) - (%.1f, %.1f) m\n", what, ox, oy,
                ox + b.left / 1000.0, oy + b.top / 1000.0, ox + b.right / 1000.0, oy + b.bottom / 1000.0);
}

// A raster layer under the tracts in one pane of the picture, at the given scale and drawing origin.
// The rectangle given to Draw only passes over the objects wholly outside it: an object across its edge
// is drawn whole, and an image paints its edge pixels whole. The DC is clipped to the pane for the
// calls, so nothing reaches past it into the pane beside. The image and the DEM go into panes of their
// own: each paints every pixel of its extent, so the one drawn second would hide the first where they
// overlap (wholly, for a DEM of the image's own sheet).
void DrawPane(CDC& dc, RECT pane, UINT scale, CPoint origin, CGeoImageLayer* images, CGeoDEMLayer* terrain,
              CGeoVectorLayer& tracts) {
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(&pane);
    if (images) images->Draw(&dc, &pane, scale, origin);
    if (terrain) terrain->Draw(&dc, &pane, scale, origin, CPoint(0, 0));
    tagDisplayState ds{};
    ds.m_nDisplayAttr = DISPLAYATTR_SELF;
    ds.m_nShowMode = VISIBLE_ALL;
    tracts.Draw(&dc, &pane, scale, scale, origin, ds, 0, nullptr);
    dc.RestoreDC(saved);
    // A frame on the pane's own edge pixels.
    dc.SelectObject(::GetStockObject(NULL_BRUSH));
    dc.Rectangle(&pane);
}

// A drawing origin coordinate, saturated: a close-up far from the layer's corner stays in range.
LONG Saturate(double v) { return static_cast<LONG>(std::max(-2147483648.0, std::min(2147483647.0, std::floor(v)))); }

bool Save(CGeoMap& map, const char* path) {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    map.Serialize(ar);
    ar.Close();
    return true;
}

// Copies the BIL at bil with its companions (the files of its name ending .hdr, .blw or .prj, in any
// case, as the reader finds them) into folder; the copy's .bil path, or "" after saying why not.
std::string CopyBil(const std::filesystem::path& bil, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path from = bil.has_parent_path() ? bil.parent_path() : fs::path(".");
    if (fs::equivalent(from, folder, ec)) {
        std::printf("the output folder %s is the BIL's own folder: name another\n", folder.string().c_str());
        return "";
    }
    const auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    const std::string stem = lower(bil.stem().string());
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string ext = lower(entry.path().extension().string());
        const bool companion = ext == ".hdr" || ext == ".blw" || ext == ".prj";
        if (!entry.is_regular_file() || lower(entry.path().stem().string()) != stem ||
            !(companion || entry.path().filename() == bil.filename()))
            continue;
        if (!fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing, ec)) {
            std::printf("cannot copy %s into %s: %s\n", entry.path().string().c_str(), folder.string().c_str(),
                        ec.message().c_str());
            return "";
        }
    }
    return (folder / bil.filename()).string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::printf("usage: real_world_map image.tif dem.bil [folder]\n");
        return 2;
    }
    CWinApp app("real_world_map");
    const std::string folder = argc == 4 ? argv[3] : "real_world";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder)) {
        std::printf("cannot make the folder %s\n", folder.c_str());
        return 1;
    }
    // Every file written goes into the folder.
    const auto out = [&folder](const char* name) { return win32::NativePathToGbk(folder + "/" + name); };
    // Paths cross into the library as GBK, like every other string.
    const std::string imagePath = win32::NativePathToGbk(argv[1]);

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
    // metres and no HZoom. The scale is read from the header each time the grid is opened (a map loaded
    // back opens it again), so it is set in a header: in the copy's, never in the user's own file. Its
    // NODATA value marks the nodes without elevation, and PIXELTYPE SIGNEDINT makes heights below the
    // sea negative.
    const std::string copy = CopyBil(argv[2], folder);
    if (copy.empty()) return 1;
    const std::string demPath = win32::NativePathToGbk(copy);
    {
        CGeoDEM header;  // the header alone, to see whether it names a scale
        int reserved = 0, intel = 1;
        UINT bits = 0;
        if (header.ReadBilInfoFile(demPath.c_str(), reserved, intel, bits) && !header.IsHZoomGiven()) {
            SetBilHZoom(demPath.c_str(), 1);
            std::printf("dem: copied to %s, HZoom 1 set in the copy's header\n", copy.c_str());
        } else {
            std::printf("dem: copied to %s\n", copy.c_str());
        }
    }
    auto* dem = new CGeoDEM;
    CGeoDEMLayer* terrain = CreateDemLayer(CRect(), win32::Utf8ToGbk("高程").c_str(), "", 1, 0);
    if (!dem->LoadRasterFile(demPath.c_str()) || !terrain->Add(dem)) {
        std::printf("cannot read or place %s\n", copy.c_str());
        delete dem;
        return 1;
    }
    PrintGround("dem", *terrain);
    std::printf("dem: elevations %.1f - %.1f m\n", dem->GetRealMinElevation(), dem->GetRealMaxElevation());

    // A tract over the image, stored in millimetres from the image layer's origin. A vector layer's
    // objects are measured from its bounds' corner (GetLayerBase) on top of its origin: bounds from
    // (0, 0) keep the two the same, so the layer shares the image layer's drawing origin. The tract and
    // its name are placed at fractions of the image's extent, so they lie on the image whatever its size.
    double ox = 0, oy = 0;
    images->GetLayerOrigin(ox, oy);
    const CRect onImage = images->GetBoundsInMillimeter();
    auto at = [&](double fx, double fy) {
        return POINT{static_cast<LONG>(onImage.left + fx * onImage.Width()),
                     static_cast<LONG>(onImage.top + fy * onImage.Height())};
    };
    const CRect extent(0, 0, images->GetBounds().right, images->GetBounds().bottom);
    CGeoVectorLayer* tracts = CreateVectorLayer(&extent, nullptr, win32::Utf8ToGbk("普查区").c_str(), "", 0);
    tracts->SetLayerOrigin(ox, oy);
    POINT ring[] = {at(0.17, 0.17), at(0.75, 0.27), at(0.87, 0.81), at(0.30, 0.74), at(0.17, 0.17)};
    auto* arc = new CGeoPLine(5, ring, FALSE);
    GEOVIEW border = arc->GetGeoView();
    border.m_crLineColor = RGB(200, 0, 0);
    arc->SetGeoView(border);
    tracts->Add(arc);
    auto* tract = new CGeoPolygon;
    tracts->Add(tract);
    CGeoKeyString keys;
    keys.Add(static_cast<LONG>(arc->GetID()));
    keys.Add(POLYGON_RING_END);
    tract->SetKeyString(keys);
    // A polygon takes its style from its label point: a transparent fill is combined with what is
    // under it (a bitwise AND, as a mask pen paints), so yellow keeps the image's and the DEM's red and
    // green. A label point is drawn as a small cross unless SetLabelPointShowType says otherwise.
    auto* label = new CGeoLabelPoint(CPoint(at(0.5, 0.5)));
    GEOVIEW fill = label->GetGeoView();
    fill.m_crFillColor = RGB(255, 255, 0);
    fill.m_nFillShape = 0;
    fill.m_bTransparent = 1;
    label->SetGeoView(fill);
    tracts->Add(label);
    tract->SetLabelPoint(label);
    // Text a twentieth of the image's height high on the ground (150 m on a sheet of 3 km), anchored at
    // its lower left corner.
    const LONG textHeight = std::max<LONG>(1, onImage.Height() / 20);
    tracts->Add(new CGeoAnno(win32::Utf8ToGbk("东湖区").c_str(), CPoint(at(0.37, 0.34)), textHeight, textHeight, 0.0f,
                             0.0f, 0, 0, 1, 0, 0, 0, 0));

    CGeoMap map;
    map.AddLayer(images, -1);
    map.AddLayer(terrain, -1);
    map.AddLayer(tracts, -1);
    images->SetFileName(out("image.LYR").c_str());
    terrain->SetFileName(out("dem.LYR").c_str());
    tracts->SetFileName(out("tracts.LYR").c_str());
    Save(map, out("real_world.map").c_str());

    CGeoMap loaded;
    {
        CFile file(out("real_world.map").c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    if (loaded.GetLayerCount() != 3) return 1;
    auto* images2 = static_cast<CGeoImageLayer*>(loaded.FindLayer(0));
    auto* terrain2 = static_cast<CGeoDEMLayer*>(loaded.FindLayer(1));
    auto* tracts2 = static_cast<CGeoVectorLayer*>(loaded.FindLayer(2));
    PrintGround("loaded image", *images2);
    PrintGround("loaded dem", *terrain2);

    // The layers share one origin, so one drawing origin serves them all.
    double dox = 0, doy = 0, iox = 0, ioy = 0;
    terrain2->GetLayerOrigin(dox, doy);
    images2->GetLayerOrigin(iox, ioy);
    if (dox != iox || doy != ioy) {
        std::printf("the DEM and image layers have different origins\n");
        return 1;
    }
    // The view fitted to the data: the scale that puts the image and the DEM together on at most
    // kLongSide pixels (one device pixel is 0.1 mm on paper at 1:scale), the drawing origin the negated
    // north-west corner of the two in millimetres.
    const int kLongSide = 1200;
    CRect shown = images2->GetBoundsInMillimeter();
    shown |= terrain2->GetBoundsInMillimeter();
    const double longest = std::max(static_cast<double>(shown.right) - shown.left,
                                    static_cast<double>(shown.bottom) - shown.top);
    const UINT scale = static_cast<UINT>(std::max(1.0, std::ceil(longest * 10 / kLongSide)));
    const CPoint origin(-shown.left, -shown.bottom);
    const int width = std::max(1, static_cast<int>(std::ceil((static_cast<double>(shown.right) - shown.left) * 10 / scale)));
    const int height = std::max(1, static_cast<int>(std::ceil((static_cast<double>(shown.bottom) - shown.top) * 10 / scale)));

    // The image and the DEM side by side, each in a pane of the fitted view (the pane beside is the same
    // view moved right by its left edge), and beside them a square close-up of the image four times
    // nearer, centred on the tract's south-west corner.
    const int kGap = 16;
    const int side = std::max(height, 400);
    const RECT imagePane{0, 0, width, height};
    const RECT demPane{width + kGap, 0, 2 * width + kGap, height};
    const RECT closeUp{demPane.right + kGap, 0, demPane.right + kGap + side, side};
    const CPoint demOrigin(Saturate(origin.x + demPane.left * static_cast<double>(scale) / 10), origin.y);
    const UINT nearScale = std::max(1u, scale / 4);
    const CPoint nearOrigin(Saturate((closeUp.left + side / 2.0) * nearScale / 10 - ring[0].x),
                            Saturate(-(side / 2.0) * nearScale / 10 - ring[0].y));

    CDC dc;
    dc.Attach(win32::CreateImageDC(closeUp.right, side));
    if (!dc.m_hDC) {
        std::printf("no picture of %d x %d\n", closeUp.right, side);
        return 1;
    }
    const CObList& grids = terrain2->GetObjectList();
    for (POSITION pos = grids.GetHeadPosition(); pos;)
        static_cast<CGeoDEM*>(grids.GetNext(pos))->LevelShow(1);  // the classes' display is not stored
    DrawPane(dc, imagePane, scale, origin, images2, nullptr, *tracts2);
    DrawPane(dc, demPane, scale, demOrigin, nullptr, terrain2, *tracts2);
    DrawPane(dc, closeUp, nearScale, nearOrigin, images2, nullptr, *tracts2);
    // The gaps between the panes are left as they were: white.
    int spilled = 0;
    for (int y = 0; y < side; ++y)
        for (const auto& gap : {std::make_pair(imagePane.right, demPane.left), std::make_pair(demPane.right, closeUp.left)})
            for (int x = gap.first; x < gap.second; ++x) spilled += dc.GetPixel(x, y) != RGB(255, 255, 255);
    const std::string picture = folder + "/real_world.png";
    const BOOL ok = win32::WriteDCToPNG(dc.m_hDC, win32::NativePathToGbk(picture).c_str());
    std::printf("picture %s %d x %d: the image and the DEM side by side at 1:%u, a close-up at 1:%u: %s\n",
                picture.c_str(), closeUp.right, side, scale, nearScale, ok ? "written" : "NOT WRITTEN");
    ::DeleteDC(dc.Detach());
    if (spilled) std::printf("%d pixels drawn between the panes\n", spilled);
    return ok && !spilled ? 0 : 1;
}
