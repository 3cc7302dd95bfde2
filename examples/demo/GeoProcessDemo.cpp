// The second half of the example host: land-use parcels dissolved by class, a road layer clipped to
// a map-sheet outline (drawn over the clipped roads), a parcel area intersected with the sheet, and the
// dissolved areas labelled from their attribute records with a label set that is saved to a file and
// read back, each label clear of the roads. The result is drawn into a PNG.
#include "annotation/AttributeLabel.h"
#include "annotation/GeoAnno.h"
#include "core/GeoMap.h"
#include "core/GeoSettings.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPolygon.h"
#include "vector/GeoPolygonLine.h"
#include "vector/GeoProcPoly.h"
#include "vector/LayerMergeClip.h"
#include "vector/PolygonXPolygon.h"

#include "DemoMap.h"

#include <win32/codepage.h>
#include <win32/gdirecord.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Utf8(const CString& s) { return win32::GbkToUtf8(s.str()); }

struct LandUse {
    UINT code;
    const char* name;
    COLORREF fill;
};
const LandUse kUses[] = {{21, "耕地", RGB(240, 220, 130)}, {22, "林地", RGB(120, 190, 110)}, {23, "水域", RGB(140, 190, 240)}};

// Which land use each cell of the 6 x 4 parcel grid has, bottom row first.
const int kGrid[4][6] = {
    {0, 0, 1, 1, 1, 2},
    {0, 0, 1, 2, 1, 2},
    {0, 1, 1, 1, 1, 2},
    {0, 0, 0, 2, 2, 2},
};
const int kCell = 12000;  // 12 m parcels
const int kLeft = 14000, kBottom = 20000;

double Area(const POINT* p, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const POINT& a = p[i];
        const POINT& b = p[(i + 1) % n];
        s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(s / 2);
}

using Ring = std::vector<POINT>;

// Whether every point of a lies inside ring b or on its boundary (even-odd rule on the closed ring).
bool Inside(const Ring& a, const Ring& b) {
    for (const POINT& p : a) {
        bool in = false, on = false;
        for (size_t i = 0, j = b.size() - 1; i < b.size(); j = i++) {
            const POINT &s = b[i], &t = b[j];
            const double cross = static_cast<double>(t.x - s.x) * (p.y - s.y) - static_cast<double>(t.y - s.y) * (p.x - s.x);
            if (cross == 0 && std::min(s.x, t.x) <= p.x && p.x <= std::max(s.x, t.x) && std::min(s.y, t.y) <= p.y &&
                p.y <= std::max(s.y, t.y))
                on = true;
            if ((s.y > p.y) != (t.y > p.y) &&
                p.x < s.x + static_cast<double>(t.x - s.x) * (p.y - s.y) / static_cast<double>(t.y - s.y))
                in = !in;
        }
        if (!in && !on) return false;
    }
    return true;
}

// A ring as one closed arc of the layer in class classID; its ID for a polygon's keys.
LONG AddRing(CGeoVectorLayer* layer, const Ring& ring, UINT classID) {
    auto* arc = new CGeoPLine(static_cast<int>(ring.size()), ring.data(), FALSE);
    arc->SetObjectClassID(classID);
    layer->Add(arc);
    return static_cast<LONG>(arc->GetID());
}

// Whether segment p-q meets the box (edges included).
bool SegmentMeetsBox(POINT p, POINT q, LONG left, LONG bottom, LONG right, LONG top) {
    // Liang-Barsky: the part of the segment inside the box's slabs, in the segment's parameter.
    double t0 = 0, t1 = 1;
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
    const double edges[4][2] = {{-dx, static_cast<double>(p.x) - left}, {dx, static_cast<double>(right) - p.x},
                                {-dy, static_cast<double>(p.y) - bottom}, {dy, static_cast<double>(top) - p.y}};
    for (const auto& e : edges) {
        if (e[0] == 0) {
            if (e[1] < 0) return false;
            continue;
        }
        const double t = e[1] / e[0];
        if (e[0] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether a line of the layer crosses the box or passes within a metre of it (layer millimetres; a box's
// top may be either edge).
bool Crossed(const CRect& box, CGeoVectorLayer& lines) {
    const LONG kClear = 1000;
    const LONG bottom = std::min(box.top, box.bottom) - kClear, top = std::max(box.top, box.bottom) + kClear;
    for (POSITION pos = lines.m_ObjList.GetHeadPosition(); pos;) {
        auto* obj = dynamic_cast<CGeoVectorObject*>(lines.m_ObjList.GetNext(pos));
        for (int i = 0; obj && i + 1 < obj->GetPoints(); ++i)
            if (SegmentMeetsBox(obj->GetPoint(i), obj->GetPoint(i + 1), box.left - kClear, bottom, box.right + kClear, top))
                return true;
    }
    return false;
}

double Length(CGeoVectorLayer& layer) {
    double s = 0;
    for (POSITION pos = layer.m_ObjList.GetHeadPosition(); pos;) {
        auto* obj = dynamic_cast<CGeoVectorObject*>(layer.m_ObjList.GetNext(pos));
        for (int i = 0; obj && i + 1 < obj->GetPoints(); ++i) {
            POINT a = obj->GetPoint(i), b = obj->GetPoint(i + 1);
            s += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
    }
    return s;
}

// The parcels as topological polygons over shared arcs: horizontal arcs run east, vertical arcs run
// north, and every parcel walks its outline counterclockwise.
CGeoVectorLayer* BuildParcels(std::vector<CGeoPolygon*>& parcels) {
    CRect bounds(0, 0, 100000, 100000);
    CGeoTheme theme;
    theme.SetName("土地利用");
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, &theme, "地块", "", 0);
    const int nx = 6, ny = 4;
    std::vector<LONG> h, v;
    auto arc = [&](POINT a, POINT b) {
        auto* line = new CGeoPLine(2, std::vector<POINT>{a, b}.data(), FALSE);
        layer->Add(line);
        return static_cast<LONG>(line->GetID());
    };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i)
            h.push_back(arc({kLeft + i * kCell, kBottom + j * kCell}, {kLeft + (i + 1) * kCell, kBottom + j * kCell}));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i <= nx; ++i)
            v.push_back(arc({kLeft + i * kCell, kBottom + j * kCell}, {kLeft + i * kCell, kBottom + (j + 1) * kCell}));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            CGeoKeyString keys;
            for (LONG k : {h[j * nx + i], v[j * (nx + 1) + i + 1], -h[(j + 1) * nx + i], -v[j * (nx + 1) + i],
                           static_cast<LONG>(POLYGON_RING_END)})
                keys.Add(k);
            auto* parcel = new CGeoPolygon;
            layer->Add(parcel);
            parcel->SetKeyString(keys);
            parcels.push_back(parcel);
        }
    return layer;
}

}  // namespace

int RunGeoProcessDemo(const std::string& outDir, const CString& dir) {
    std::printf("\n== land use dissolved by class, roads clipped to a sheet, areas labelled ==\n");

    // 1. Dissolve the parcels of each land use.
    std::vector<CGeoPolygon*> parcels;
    std::unique_ptr<CGeoVectorLayer> parcelLayer(BuildParcels(parcels));
    std::vector<std::unique_ptr<CGeoKeyString>> keys;
    CGeoKeyStringArray keyArray;
    for (CGeoPolygon* p : parcels) {
        keys.emplace_back(new CGeoKeyString);
        p->GetKeyString(*keys.back(), 0);
        keyArray.Add(keys.back().get());
    }
    CGeoTheme landTheme;
    landTheme.SetName("地类");
    landTheme.AddField(demo::Field("名称", dbText, 32), -2);
    for (const LandUse& use : kUses) {
        CGeoGClass gc;
        gc.SetGCID(use.code);
        gc.SetGCName(use.name);
        GEOVIEW view = gc.GetGeoView();
        view.m_crFillColor = use.fill;
        view.m_nFillShape = -1;
        view.m_bTransparent = 0;
        view.m_crLineColor = RGB(90, 90, 90);
        view.m_fLineWidth = 1;
        gc.SetGeoView(view);
        landTheme.AddGC(gc, -2);
    }
    // The dissolved areas are polygons over arcs of their own layer: a hole of an area is a ring of its
    // polygon, drawn as a hole, and the area's class and record live on its label point.
    const UINT kBorder = 20;
    CGeoGClass border;
    border.SetGCID(kBorder);
    border.SetGCName("地类界");
    GEOVIEW borderView = border.GetGeoView();
    borderView.m_crLineColor = RGB(90, 90, 90);
    borderView.m_fLineWidth = 1;
    border.SetGeoView(borderView);
    landTheme.AddGC(border, -2);
    CRect bounds(0, 0, 100000, 100000);
    std::unique_ptr<CGeoVectorLayer> areas(CreateVectorLayer(&bounds, &landTheme, "地类合并", "", 0));
    std::unique_ptr<CGeoPolygonLine> firstOutline;  // the first area's outer ring, for step 3
    std::vector<CGeoLabelPoint*> labelPoints;
    std::vector<LONG> labelRoom;  // for each label point, the width its area gives its label (mm)
    std::vector<std::vector<POINT>> labelPlaces;  // for each label point, the parcel centres of that run
    CGeoProcPoly dissolver(parcelLayer.get(), keyArray);
    for (size_t u = 0; u < 3; ++u) {
        const int use = static_cast<int>(u);
        auto same = [&](int i, int j) { return i >= 0 && i < 6 && j >= 0 && j < 4 && kGrid[j][i] == use; };
        CGeoKeyString selection;
        std::vector<Ring> rings;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 6; ++i) {
                if (!same(i, j)) continue;
                selection.Add(j * 6 + i);
                // A parcel beside no other of its class is not merged: it is an area of its own.
                if (!same(i - 1, j) && !same(i + 1, j) && !same(i, j - 1) && !same(i, j + 1)) {
                    const LONG x = kLeft + i * kCell, y = kBottom + j * kCell;
                    rings.push_back({{x, y}, {x + kCell, y}, {x + kCell, y + kCell}, {x, y + kCell}, {x, y}});
                }
            }
        POINT* pts = nullptr;
        int* sizes = nullptr;
        int count = 0;
        if (dissolver.ReunitePoly(selection, &pts, &sizes, count)) {
            std::vector<Ring> merged;
            for (int r = 0, at = 0; r < count; at += sizes[r], ++r) merged.emplace_back(pts + at, pts + at + sizes[r]);
            rings.insert(rings.begin(), merged.begin(), merged.end());
            delete[] pts;
            delete[] sizes;
        }
        // Each ring that lies inside another is a hole of it; the others are areas.
        std::vector<int> holeOf(rings.size(), -1);
        for (size_t a = 0; a < rings.size(); ++a)
            for (size_t b = 0; b < rings.size(); ++b)
                if (a != b && Area(rings[a].data(), static_cast<int>(rings[a].size())) <
                                  Area(rings[b].data(), static_cast<int>(rings[b].size())) &&
                    Inside(rings[a], rings[b]))
                    holeOf[a] = static_cast<int>(b);
        int areaNumber = 0;
        for (size_t a = 0; a < rings.size(); ++a) {
            if (holeOf[a] >= 0) continue;
            // The polygon goes first, its arcs after it: the borders are drawn over the fills.
            auto* polygon = new CGeoPolygon;
            areas->Add(polygon);
            CGeoKeyString ringKeys;
            ringKeys.Add(AddRing(areas.get(), rings[a], kBorder));
            ringKeys.Add(POLYGON_RING_END);
            double area = Area(rings[a].data(), static_cast<int>(rings[a].size()));
            int holes = 0;
            for (size_t h = 0; h < rings.size(); ++h)
                if (holeOf[h] == static_cast<int>(a)) {
                    ringKeys.Add(AddRing(areas.get(), rings[h], kBorder));
                    ringKeys.Add(POLYGON_RING_END);
                    area -= Area(rings[h].data(), static_cast<int>(rings[h].size()));
                    ++holes;
                }
            polygon->SetKeyString(ringKeys);
            // The label point: the centre of the middle parcel of the area's northernmost row (labels of
            // neighbouring areas then fall on different rows or far apart).
            std::vector<POINT> row;
            for (int k = 0; k < selection.GetSize(); ++k) {
                const LONG cell = selection[k];
                const POINT centre{kLeft + (cell % 6) * kCell + kCell / 2, kBottom + (cell / 6) * kCell + kCell / 2};
                bool inHole = false;
                for (size_t h = 0; h < rings.size(); ++h)
                    inHole = inHole || (holeOf[h] == static_cast<int>(a) && Inside(Ring{centre}, rings[h]));
                if (!Inside(Ring{centre}, rings[a]) || inHole) continue;
                if (!row.empty() && centre.y > row[0].y) row.clear();
                if (row.empty() || centre.y == row[0].y) row.push_back(centre);
            }
            const size_t middle = row.empty() ? 0 : (row.size() - 1) / 2;
            const POINT at = row.empty() ? POINT{0, 0} : row[middle];
            // The room its label has: the run of parcels side by side in that row around the label point.
            size_t first = middle, last = middle;
            while (first > 0 && row[first - 1].x == row[first].x - kCell) --first;
            while (last + 1 < row.size() && row[last + 1].x == row[last].x + kCell) ++last;
            auto* label = new CGeoLabelPoint(CPoint(at));
            labelRoom.push_back(row.empty() ? 0 : static_cast<LONG>(last - first + 1) * kCell);
            labelPlaces.emplace_back(row.empty() ? std::vector<POINT>{} : std::vector<POINT>(row.begin() + first, row.begin() + last + 1));
            label->SetObjectClassID(kUses[u].code);
            areas->Add(label);
            polygon->SetLabelPoint(label);
            labelPoints.push_back(label);
            ++areaNumber;
            CString name = CString(kUses[u].name) + "区" + CString(std::to_string(areaNumber).c_str());
            demo::SetValues(areas.get(), label, {COleVariant(name)});
            if (!firstOutline) firstOutline.reset(new CGeoPolygonLine(static_cast<int>(rings[a].size()), rings[a].data(), FALSE));
            std::printf("%s: %d parcels selected, area %d: %d points, %d hole(s), %.0f m2\n", Utf8(kUses[u].name).c_str(),
                        selection.GetSize(), areaNumber, static_cast<int>(rings[a].size()), holes, area / 1e6);
        }
    }

    // 2. Clip the roads to the sheet outline (layer coordinates x 1000, as hosts give them).
    std::unique_ptr<CGeoVectorLayer> roads(demo::BuildRoads());
    CRect empty(0, 0, 0, 0);
    CGeoTheme roadTheme;
    std::unique_ptr<CGeoVectorLayer> clipped(CreateVectorLayer(&empty, &roadTheme, "图幅内道路", "", 0));
    const LONG sl = 20000, sb = 20000, sr = 80000, st = 70000;
    std::vector<DPoint> sheet = {{sl * 1000.0, sb * 1000.0}, {sr * 1000.0, sb * 1000.0}, {sr * 1000.0, st * 1000.0},
                                 {sl * 1000.0, st * 1000.0}, {sl * 1000.0, sb * 1000.0}};
    CGeoVectorLayerList list;
    list.AddTail(roads.get());
    if (!LayerCut(list, sheet.data(), static_cast<LONG>(sheet.size()), clipped.get(), 1)) {
        std::printf("the roads could not be clipped\n");
        return 1;
    }
    std::printf("roads: %d lines, %.1f m long; inside the sheet: %d pieces, %.1f m long\n", roads->GetObjectCount(),
                Length(*roads) / 1000, clipped->GetObjectCount(), Length(*clipped) / 1000);
    // The sheet itself, as a layer of its outline: drawn over the clipped roads, it shows where they were cut.
    CRect sheetBounds(0, 0, 100000, 100000);
    std::unique_ptr<CGeoVectorLayer> sheetLayer(CreateVectorLayer(&sheetBounds, nullptr, "图幅", "", 0));
    POINT frame[] = {{sl, sb}, {sr, sb}, {sr, st}, {sl, st}, {sl, sb}};
    auto* outline = new CGeoPLine(5, frame, FALSE);
    GEOVIEW frameView = outline->GetGeoView();
    frameView.m_crLineColor = RGB(200, 0, 160);
    frameView.m_fLineWidth = 2;
    frameView.m_nLineShape = PS_DASH | PS_ENDCAP_FLAT;
    outline->SetGeoView(frameView);
    sheetLayer->Add(outline);

    // 3. The part of the first dissolved area inside the sheet.
    CGeoPolygonLine sheetLine;
    for (int k = 0; k < 4; ++k) sheetLine.AddPoint(POINT{static_cast<LONG>(sheet[k].x / 1000), static_cast<LONG>(sheet[k].y / 1000)});
    CPolygonXPolygon intersector;
    std::unique_ptr<CGeoPolygonLine> common(firstOutline ? intersector.PolygonLineXPolygonLine(firstOutline.get(), &sheetLine)
                                                         : nullptr);
    if (common) {
        std::vector<POINT> pts;
        for (int i = 0; i < common->GetPoints(); ++i) pts.push_back(common->GetPoint(i));
        std::printf("first area inside the sheet: %d points, %.0f m2\n", common->GetPoints(),
                    Area(pts.data(), static_cast<int>(pts.size())) / 1e6);
    }

    // 4. A label set: one class label per land use, saved to a file and read back.
    CGeoLayerLabel layerLabel;
    layerLabel.SetLayerName(areas->GetObjectName());
    for (const LandUse& use : kUses) {
        CGeoClassLabel label;
        label.SetClassID(use.code);
        label.SetFormat("%名称%(%地物编码%)");
        label.SetCharSize(40, 40);
        label.SetPositionType(8);
        label.SetFormatStyle(0);
        GEOVIEW style = label.GetGeoView();
        style.m_crAnnoColor = RGB(60, 30, 0);
        label.SetGeoView(style);
        layerLabel.Add(label);
    }
    CGeoProLabel sets[3], loaded[3];
    sets[0].Add(&layerLabel);
    CString labelPath = dir + "landuse.lab";
    if (!WriteGeoAttributeLabel(labelPath, sets[0], sets[1], sets[2]) ||
        !ReadGeoAttributeLabel(labelPath, loaded[0], loaded[1], loaded[2])) {
        std::printf("the label set could not be saved and read back\n");
        return 1;
    }
    std::printf("label set %s: %d layer label(s), version %.2f\n", Utf8(labelPath).c_str(), loaded[0].GetSize(),
                loaded[0].GetOldVersion());

    CRect annoBounds(0, 0, 100000, 100000);
    CGeoTheme annoTheme;
    std::unique_ptr<CGeoVectorLayer> annos(CreateVectorLayer(&annoBounds, &annoTheme, "注记", "", 0));
    for (const LandUse& use : kUses) {
        CGeoClassLabel settings;
        if (!loaded[0].FindGeoClassLabel(areas->GetObjectName(), use.code, settings)) continue;
        // An area's record is its label point's: the labels are set there.
        CTypedPtrList<CObList, CGeoVectorObject*> objects;
        for (CGeoLabelPoint* label : labelPoints)
            if (label->GetObjectClassID() == use.code) objects.AddTail(label);
        CPoint origin(0, 0), offset(0, 0);
        CRect area(0, 0, 100000, 100000);
        ShowAttributeAnnotationLabel(nullptr, origin, offset, area, areas.get(), settings, objects,
                                     demo::kPictureScale, demo::kPictureScale, ANNOLABEL_CREATE,
                                     annos.get(), 0, nullptr);
    }
    int crossedLabels = 0;
    // One label size serves a class, but the areas of a class differ: a label wider than the room its
    // area gives it (a single parcel of water, 12 m wide) is made smaller to fit, centred on its label
    // point as before.
    for (POSITION pos = annos->m_ObjList.GetHeadPosition(); pos;) {
        auto* a = dynamic_cast<CGeoAnno*>(annos->m_ObjList.GetNext(pos));
        if (!a) continue;
        const CRect box = a->GetBounds();
        size_t own = 0;
        double nearest = -1;
        for (size_t k = 0; k < labelPoints.size(); ++k) {
            const CPoint c = labelPoints[k]->GetVisiblePoint();
            const double d = std::hypot(static_cast<double>(c.x) - box.CenterPoint().x, static_cast<double>(c.y) - box.CenterPoint().y);
            if (nearest < 0 || d < nearest) nearest = d, own = k;
        }
        const LONG room = labelRoom.empty() ? 0 : labelRoom[own] * 9 / 10;  // a margin of a tenth
        GEOANNO text = a->MakeGeoAnno();
        if (room > 0 && box.Width() > room) {
            const double shrink = static_cast<double>(room) / box.Width();
            text.m_nCharWidth = static_cast<int>(text.m_nCharWidth * shrink);
            text.m_nCharHeight = static_cast<int>(text.m_nCharHeight * shrink);
            text.m_nColSpace = static_cast<int>(text.m_nColSpace * shrink);
            a->SetGeoAnno(text);
            const CPoint was = box.CenterPoint(), now = a->GetBounds().CenterPoint();
            text.m_ptPosition.Offset(was.x - now.x, was.y - now.y);
            a->SetGeoAnno(text);
            std::printf("label \"%s\" %.1f m wide, its area gives it %.1f m: made %.1f m\n", Utf8(text.m_strText).c_str(),
                        box.Width() / 1000.0, labelRoom[own] / 1000.0, a->GetBounds().Width() / 1000.0);
        }
        // No road may cross a label: one that would is moved east or west along its run of parcels, a
        // metre at a time from where it is, to the nearest place no road crosses and still inside the run.
        if (Crossed(a->GetBounds(), *clipped) && own < labelPlaces.size() && !labelPlaces[own].empty()) {
            const LONG runLeft = labelPlaces[own].front().x - kCell / 2, runRight = labelPlaces[own].back().x + kCell / 2;
            const CRect at = a->GetBounds();
            for (LONG step = 1000; step <= runRight - runLeft; step += 1000) {
                LONG dx = 0;
                for (LONG candidate : {step, -step}) {
                    const CRect moved(at.left + candidate, at.top, at.right + candidate, at.bottom);
                    if (moved.left >= runLeft && moved.right <= runRight && !Crossed(moved, *clipped)) {
                        dx = candidate;
                        break;
                    }
                }
                if (!dx) continue;
                text = a->MakeGeoAnno();
                text.m_ptPosition.Offset(dx, 0);
                a->SetGeoAnno(text);
                std::printf("label \"%s\" moved %.0f m %s along its area, clear of the roads\n",
                            Utf8(text.m_strText).c_str(), std::labs(dx) / 1000.0, dx > 0 ? "east" : "west");
                break;
            }
        }
        if (Crossed(a->GetBounds(), *clipped)) ++crossedLabels;
        std::printf("label \"%s\" at (%ld, %ld)\n", Utf8(text.m_strText).c_str(), static_cast<long>(text.m_ptPosition.x),
                    static_cast<long>(text.m_ptPosition.y));
    }
    if (crossedLabels) std::printf("%d label(s) crossed by a road\n", crossedLabels);

    // 5. The picture: dissolved areas, the sheet's roads with the sheet over them, and the labels.
    CGeoMap map;
    map.AddLayer(areas.release(), -1);
    map.AddLayer(clipped.release(), -1);
    map.AddLayer(sheetLayer.release(), -1);
    map.AddLayer(annos.release(), -1);
    // The areas' label points carry their classes and records; the labels show them (DrawMap draws no
    // label point).
    HDC hdc = demo::DrawMap(map, nullptr);
    // Every parcel shows its own land use: near each corner of its cell (clear of the label at its
    // centre and of the borders) the picture has its class's fill colour at least once.
    const std::vector<BYTE> bits = demo::Pixels(hdc);
    int shownParcels = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 6; ++i) {
            const COLORREF want = kUses[kGrid[j][i]].fill;
            bool seen = false;
            for (int q = 0; q < 4; ++q) {
                const LONG x = kLeft + i * kCell + (q % 2 ? kCell * 3 / 4 : kCell / 4);
                const LONG y = kBottom + j * kCell + (q / 2 ? kCell * 3 / 4 : kCell / 4);
                const size_t px = static_cast<size_t>(x * 10 / static_cast<LONG>(demo::kPictureScale));
                const size_t py = static_cast<size_t>((100000 - y) * 10 / static_cast<LONG>(demo::kPictureScale));
                const BYTE* at = &bits[(py * demo::kPictureSize + px) * 4];
                seen = seen || (at[2] == GetRValue(want) && at[1] == GetGValue(want) && at[0] == GetBValue(want));
            }
            shownParcels += seen;
        }
    std::printf("parcels shown in their own land use: %d of 24\n", shownParcels);
    std::string png = outDir + "/demo-geoprocess.png";
    BOOL written = win32::WriteDCToPNG(hdc, win32::NativePathToGbk(png).c_str());
    ::DeleteDC(hdc);
    if (!written) {
        std::printf("cannot write %s\n", png.c_str());
        return 1;
    }
    std::printf("picture of the dissolved land use, the roads clipped to the sheet, the sheet and the labels: %s\n",
                png.c_str());
    return shownParcels == 24 && crossedLabels == 0 ? 0 : 1;
}
