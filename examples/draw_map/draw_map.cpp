// draw_map: a map file opened and drawn whole into a PNG picture, layer by layer, each layer through
// the Draw of its kind: a vector layer's, an image layer's and a DEM layer's.
//
//     draw_map file.map picture.png [pixels]
//
// The picture shows what all the layers hold together (the vector layers' objects, the images' and
// DEMs' extents), its longer side `pixels` long (default 800). The layers must share one origin (GetLayerOrigin), as the layers of a map made by one program
// usually do: one drawing origin then serves them all. Only the picture is written.
#include <core/CorvaneModule.h>
#include <core/DisplayState.h>
#include <core/GeoMap.h>
#include <core/GeoVectorLayer.h>
#include <raster/GeoImageLayer.h>
#include <terrain/GeoDEM.h>
#include <terrain/GeoDEMLayer.h>
#include <win32/codepage.h>
#include <win32/gdirecord.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// README begins: drawing a whole map, layer by layer
// Draws every layer of the map into dc, head first (the head lies at the bottom), each through the Draw
// of its kind. clip is the device rectangle to paint; one device unit is 0.1 mm on paper at 1:scale;
// origin is the negated north-west corner of what is shown, in millimetres, as for hello_map's Draw.
void DrawWholeMap(CGeoMap& map, CDC& dc, RECT clip, UINT scale, CPoint origin) {
    tagDisplayState ds{};
    ds.m_nDisplayAttr = DISPLAYATTR_SELF;  // each object in its feature class's style, else its own
    ds.m_nShowMode = VISIBLE_ALL;          // whatever the classes' scale ranges say
    ds.m_bScaleWidth = 1;                  // lines as wide as their styles say; 0 draws every line 1 pixel wide
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(&clip);  // Draw passes over the objects wholly outside clip but cuts none
    for (int i = 0; i < map.GetLayerCount(); ++i) {
        CGeoLayer* layer = map.FindLayer(i);
        if (layer->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer))) {
            // scale2 = scale: a line of width w is w device units (w x 0.1 mm on paper) wide.
            static_cast<CGeoVectorLayer*>(layer)->Draw(&dc, &clip, scale, scale, origin, ds, 0, nullptr);
        } else if (layer->IsKindOf(RUNTIME_CLASS(CGeoImageLayer))) {
            static_cast<CGeoImageLayer*>(layer)->Draw(&dc, &clip, scale, origin);
        } else if (layer->IsKindOf(RUNTIME_CLASS(CGeoDEMLayer))) {
            static_cast<CGeoDEMLayer*>(layer)->Draw(&dc, &clip, scale, origin, CPoint(0, 0));
        }
    }
    dc.RestoreDC(saved);
}
// README ends

// What a layer holds, in millimetres of the layer's system: a vector layer's objects (its bounds are a
// frame that may be far larger, from (0, 0) say), an image's or a DEM's extent.
CRect Content(CGeoLayer* layer) {
    if (layer->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer))) {
        auto* vector = static_cast<CGeoVectorLayer*>(layer);
        CRect all(0, 0, 0, 0);
        bool any = false;
        for (POSITION pos = vector->m_ObjList.GetHeadPosition(); pos;) {
            CRect box = static_cast<CGeoObject*>(vector->m_ObjList.GetNext(pos))->GetBounds();
            box.NormalizeRect();  // a point's box is empty and still counts: no UnionRect here
            all = any ? CRect(std::min(all.left, box.left), std::min(all.top, box.top), std::max(all.right, box.right),
                              std::max(all.bottom, box.bottom))
                      : box;
            any = true;
        }
        // Object coordinates are measured from the corner of the layer's bounds.
        if (any) {
            all.OffsetRect(vector->GetLayerBase());
            return all;
        }
    }
    return layer->GetBoundsInMillimeter();
}

const char* Kind(CGeoLayer* layer) {
    if (layer->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer))) return "vector";
    if (layer->IsKindOf(RUNTIME_CLASS(CGeoImageLayer))) return "image";
    if (layer->IsKindOf(RUNTIME_CLASS(CGeoDEMLayer))) return "DEM";
    return "other";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::printf("usage: draw_map file.map picture.png [pixels]\n");
        return 2;
    }
    const int pixels = argc == 4 ? std::atoi(argv[3]) : 800;
    if (pixels < 16 || pixels > 8000) {
        std::printf("pixels must lie between 16 and 8000\n");
        return 2;
    }
    CWinApp app("draw_map");
    CGeoMap map;
    {
        CFile file(win32::NativePathToGbk(argv[1]).c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        map.Serialize(ar);
    }
    if (map.GetLayerCount() == 0) {
        std::printf("%s holds no layer that could be read\n", argv[1]);
        return 1;
    }

    // The extent of every layer together, in millimetres, and the one origin they share.
    double ox = 0, oy = 0;
    map.FindLayer(0)->GetLayerOrigin(ox, oy);
    CRect shown = Content(map.FindLayer(0));
    for (int i = 0; i < map.GetLayerCount(); ++i) {
        CGeoLayer* layer = map.FindLayer(i);
        double x = 0, y = 0;
        layer->GetLayerOrigin(x, y);
        if (x != ox || y != oy) {
            std::printf("layer %d has another origin than layer 0: one drawing origin cannot serve both\n", i);
            return 1;
        }
        const CRect content = Content(layer);
        shown = CRect(std::min(shown.left, content.left), std::min(shown.top, content.top), std::max(shown.right, content.right),
                      std::max(shown.bottom, content.bottom));
        if (layer->IsKindOf(RUNTIME_CLASS(CGeoDEMLayer))) {
            // A DEM's elevation classes are shown only when asked: that choice is not stored in its file.
            const CObList& grids = static_cast<CGeoDEMLayer*>(layer)->GetObjectList();
            for (POSITION pos = grids.GetHeadPosition(); pos;) static_cast<CGeoDEM*>(grids.GetNext(pos))->LevelShow(1);
        }
        std::printf("layer %d \"%s\": %s\n", i, win32::GbkToUtf8(layer->GetObjectName().str()).c_str(), Kind(layer));
    }

    // The scale that puts the longer side on `pixels` device units; the picture as large as the extent.
    const double longest = std::max(static_cast<double>(shown.right) - shown.left, static_cast<double>(shown.bottom) - shown.top);
    const UINT scale = static_cast<UINT>(std::max(1.0, std::ceil(longest * 10 / pixels)));
    const int width = std::max(1, static_cast<int>(std::ceil((static_cast<double>(shown.right) - shown.left) * 10 / scale)));
    const int height = std::max(1, static_cast<int>(std::ceil((static_cast<double>(shown.bottom) - shown.top) * 10 / scale)));
    CDC dc;
    dc.Attach(win32::CreateImageDC(width, height));
    if (!dc.m_hDC) {
        std::printf("no picture of %d x %d\n", width, height);
        return 1;
    }
    DrawWholeMap(map, dc, RECT{0, 0, width, height}, scale, CPoint(-shown.left, -shown.bottom));
    const BOOL ok = win32::WriteDCToPNG(dc.m_hDC, win32::NativePathToGbk(argv[2]).c_str());
    ::DeleteDC(dc.Detach());
    std::printf("%d layers drawn at 1:%u into %s, %d x %d: %s\n", map.GetLayerCount(), scale, argv[2], width, height,
                ok ? "written" : "NOT WRITTEN");
    return ok ? 0 : 1;
}
