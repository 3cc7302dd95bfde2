// Regions as GDI objects, region painting, and the DC's clip region.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace win32 {
namespace gdi {
namespace {

// Returns the Rgn behind a handle only when Get accepts it as OBJ_REGION; every caller here treats
// a null result as a bad handle and fails.
Rgn* GetRgn(HRGN h) { return Get<Rgn>(h, OBJ_REGION); }

// Allocates a Rgn, moves the region into it and hands back the object's address as the HRGN, which
// GetRgn later turns back into the object.
HRGN NewRgn(Region r) {
    Rgn* g = new Rgn();
    g->r = std::move(r);
    return reinterpret_cast<HRGN>(g);
}

// The whole device rectangle from DeviceSize. It serves as the starting clip when none is set, and
// it bounds the clip in Visible.
Region DeviceArea(const DC& dc) {
    int w, h;
    dc.DeviceSize(&w, &h);
    return Region::FromRect(0, 0, w, h);
}

// A region given in logical coordinates, mapped to the device rectangle by rectangle.
Region ToDeviceRegion(const DC& dc, const Region& r) {
    // MM_TEXT is a pure translation, so one offset keeps every rectangle exact. For example,
    // vpOrg.x 10 and winOrg.x 4 move the region 6 to the right. Scaled modes can shrink or flip
    // the axes, so each rectangle goes through ToDeviceRect, which orders its corners, and the
    // results are unioned.
    if (dc.st.mapMode == MM_TEXT) {
        Region d = r;
        d.Offset(dc.st.vpOrg.x - dc.st.winOrg.x, dc.st.vpOrg.y - dc.st.winOrg.y);
        return d;
    }
    Region out;
    for (const RECT& rc : r.Rects()) {
        RECT d = ToDeviceRect(dc, rc.left, rc.top, rc.right, rc.bottom);
        out = Region::Combine(out, Region::FromRect(d.left, d.top, d.right, d.bottom), RGN_OR);
    }
    return out;
}

// A mask holding the region's pixels (device coordinates) inside the DC's visible area.
Mask RegionMask(const DC& dc, const Region& r) {
    // The mask is sized from the region's bounding box. An empty mask means nothing is left to
    // paint, and it is returned before any filling.
    RECT box = r.Box();
    Mask m = MakeMask(dc, box.left, box.top, box.right, box.bottom);
    if (m.Empty()) return m;
    // Only the parts of rectangles inside the mask's bounds are visited. Their edges are made
    // relative to the mask's origin (m.x0) before each row is filled with 255.
    r.ForEachRectIn(m.x0, m.y0, m.x0 + m.w, m.y0 + m.h, [&](int l, int t, int rr, int b) {
        for (int y = t; y < b; ++y) std::fill(m.Row(y) + (l - m.x0), m.Row(y) + (rr - m.x0), 255);
    });
    return m;
}

// Only the bounding box is logged, as two corner points, however complex the region is.
void RecordRegion(DC& dc, const char* call, const Region& r) {
    RECT b = r.Box();
    Record(dc, call, {POINT{b.left, b.top}, POINT{b.right, b.bottom}});
}

// RGN_COPY replaces the clip, and a null region removes it, which counts as SIMPLEREGION. The
// other modes combine with the current clip. With no clip set they start from the device area, so
// excluding 0,0..10,10 on a 100x100 device leaves the device minus that corner, not an empty
// region.
int SetClip(DC& dc, const Region* r, int mode) {
    if (mode == RGN_COPY) {
        if (!r) {
            dc.st.hasClip = false;
            dc.st.clip = Region();
            return SIMPLEREGION;
        }
        dc.st.hasClip = true;
        dc.st.clip = *r;
        return dc.st.clip.Complexity();
    }
    // RGN_COPY is handled above, so only RGN_AND through RGN_DIFF reach here, and each of them
    // needs a region.
    if (!r || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
    Region current = dc.st.hasClip ? dc.st.clip : DeviceArea(dc);
    dc.st.clip = Region::Combine(current, *r, mode);
    dc.st.hasClip = true;
    return dc.st.clip.Complexity();
}

Region Visible(const DC& dc) {
    Region area = DeviceArea(dc);
    // A stored clip is not bounded when it is set, so the device area is intersected here.
    return dc.st.hasClip ? Region::Combine(dc.st.clip, area, RGN_AND) : area;
}

}  // namespace
}  // namespace gdi
}  // namespace win32

using namespace win32::gdi;
using win32::GdiRecord;

// Swapped corners are put in order, so 10,10,0,0 gives the same region as 0,0,10,10.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return NewRgn(Region::FromRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    if (!rc) return nullptr;
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // A box with zero width or height gives a valid handle to an empty region, not a null handle.
    if (right - left < 1 || bottom - top < 1) return NewRgn(Region());
    // The ellipse touching the box's outer edges; pixel x spans x - 0.5 .. x + 0.5.
    double cx = (left + right) / 2.0 - 0.5, cy = (top + bottom) / 2.0 - 0.5;
    // For a box of 0..10, cx is 4.5 and rx is 5, so the outline spans -0.5..9.5: the outer edges
    // of pixels 0 through 9.
    return NewRgn(PathRegion(EllipseOutline(cx, cy, (right - left) / 2.0, (bottom - top) / 2.0), ALTERNATE));
}

HRGN CreateEllipticRgnIndirect(const RECT* rc) {
    if (!rc) return nullptr;
    return CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1) return NewRgn(Region());
    // The corner ellipse sizes are made positive and capped at the box, then halved. For example,
    // a 20-wide box with ew 50 gives rx 10.
    double rx = std::min(std::abs(ew), right - left) / 2.0, ry = std::min(std::abs(eh), bottom - top) / 2.0;
    // Corner ellipses smaller than 2 pixels leave no curve, so the result is a plain rectangle.
    if (rx < 1 || ry < 1) return CreateRectRgn(left, top, right, bottom);
    return NewRgn(PathRegion(RoundRectOutline(left - 0.5, top - 0.5, right - 0.5, bottom - 0.5, rx, ry), ALTERNATE));
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
    // Copies the count into an INT so that a single polygon can take the poly-polygon path with
    // one entry.
    INT c = count;
    return CreatePolyPolygonRgn(pts, &c, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polygons, int fillMode) {
    if (!pts || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
    Shape s;
    // k runs through pts across all polygons, so pts must hold the sum of all counts.
    size_t k = 0;
    for (int i = 0; i < polygons; ++i) {
        // A polygon with fewer than two points rejects the whole call, even when earlier polygons
        // were already built.
        if (counts[i] < 2) return nullptr;
        for (int j = 0; j < counts[i]; ++j, ++k)
            s.push_back(PathPoint{(double)pts[k].x, (double)pts[k].y, (BYTE)(j ? PT_LINETO : PT_MOVETO)});
        // Flags the last point of each polygon so that the path closes it back to its first point.
        s.back().type |= PT_CLOSEFIGURE;
    }
    return NewRgn(PathRegion(s, fillMode));
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    Rgn* d = GetRgn(dst);
    Rgn* a = GetRgn(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // RGN_COPY reads only src1, so src2 is looked up and checked only for the other modes.
    if (mode == RGN_COPY) {
        d->r = a->r;
        return d->r.Complexity();
    }
    Rgn* b = GetRgn(src2);
    if (!b) return ERROR;
    // The result is built before it is assigned, so dst may also be one of the sources.
    d->r = Region::Combine(a->r, b->r, mode);
    return d->r.Complexity();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    Rgn* g = GetRgn(rgn);
    if (!g) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    g->r = Region::FromRect(left, top, right, bottom);
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    Rgn* g = GetRgn(rgn);
    if (!g) return ERROR;
    g->r.Offset(dx, dy);
    return g->r.Complexity();
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
    Rgn* g = GetRgn(rgn);
    if (!g || !rc) return ERROR;
    *rc = g->r.Box();
    return g->r.Complexity();
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Rgn* ga = GetRgn(a);
    Rgn* gb = GetRgn(b);
    if (!ga || !gb) return ERROR;
    return ga->r == gb->r;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    Rgn* g = GetRgn(rgn);
    return g && g->r.Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
    Rgn* g = GetRgn(rgn);
    if (!g || !rc) return FALSE;
    // The corners are ordered first, so a rectangle given with reversed corners still tests
    // correctly.
    RECT n{std::min(rc->left, rc->right), std::min(rc->top, rc->bottom), std::max(rc->left, rc->right),
           std::max(rc->top, rc->bottom)};
    return g->r.Intersects(n);
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    DC* dc = DcFrom(hdc);
    Rgn* g = GetRgn(rgn);
    Brush* b = Get<Brush>(brush, OBJ_BRUSH);
    if (!dc || !g || !b) return FALSE;
    // The region is stored in logical units and mapped with the DC's current mapping at each
    // paint. The same HRGN therefore lands elsewhere after the origins or the mapping mode change.
    Region r = ToDeviceRegion(*dc, g->r);
    RecordRegion(*dc, "FillRgn", r);
    Composite(*dc, RegionMask(*dc, r), BrushPaint(*dc, b), dc->st.rop2);
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
    DC* dc = DcFrom(hdc);
    Rgn* g = GetRgn(rgn);
    if (!dc || !g) return FALSE;
    Region r = ToDeviceRegion(*dc, g->r);
    RecordRegion(*dc, "PaintRgn", r);
    // Unlike FillRgn, the DC's selected brush is used.
    Composite(*dc, RegionMask(*dc, r), BrushPaint(*dc, CurrentBrush(*dc)), dc->st.rop2);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
    DC* dc = DcFrom(hdc);
    Rgn* g = GetRgn(rgn);
    Brush* b = Get<Brush>(brush, OBJ_BRUSH);
    if (!dc || !g || !b) return FALSE;
    Region r = ToDeviceRegion(*dc, g->r);
    Xform x = GetXform(*dc);
    // The frame thickness is scaled by the transform and kept at least one pixel. For example,
    // width 4 with a scale of 0.5 gives w 2.
    int w = std::max(1, LRound(std::abs(width) * std::fabs(x.sx))), h = std::max(1, LRound(std::abs(height) * std::fabs(x.sy)));
    // The interior keeps the pixels whose neighbours up to w across and h down are all inside.
    Region inner = r;
    // Erodes the region by intersecting it with copies shifted by ±d. A 10-wide rectangle with w 2
    // keeps columns 2..7, so the frame is columns 0, 1, 8 and 9. The 4096 cap bounds the number of
    // region operations.
    for (int d = 1; d <= w && d <= 4096; ++d) {
        Region a = r, c = r;
        a.Offset(d, 0);
        c.Offset(-d, 0);
        inner = Region::Combine(Region::Combine(inner, a, RGN_AND), c, RGN_AND);
    }
    for (int d = 1; d <= h && d <= 4096; ++d) {
        Region a = r, c = r;
        a.Offset(0, d);
        c.Offset(0, -d);
        inner = Region::Combine(Region::Combine(inner, a, RGN_AND), c, RGN_AND);
    }
    Region frame = Region::Combine(r, inner, RGN_DIFF);
    // The log holds the whole region's box, not just the frame.
    RecordRegion(*dc, "FrameRgn", r);
    Composite(*dc, RegionMask(*dc, frame), BrushPaint(*dc, b), dc->st.rop2);
    return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
    DC* dc = DcFrom(hdc);
    Rgn* g = GetRgn(rgn);
    if (!dc || !g) return FALSE;
    Region r = ToDeviceRegion(*dc, g->r);
    RecordRegion(*dc, "InvertRgn", r);
    Paint p;
    p.kind = Paint::Solid;
    // R2_NOT inverts the destination and ignores the source, so the paint's color is left at its
    // default.
    Composite(*dc, RegionMask(*dc, r), p, R2_NOT);
    return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
    DC* dc = DcFrom(hdc);
    if (!dc) return ERROR;
    if (!rgn) return SetClip(*dc, nullptr, RGN_COPY);
    Rgn* g = GetRgn(rgn);
    if (!g) return ERROR;
    // The region is copied into the clip as is, without mapping from logical units. Later edits to
    // the HRGN do not touch the clip.
    return SetClip(*dc, &g->r, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    DC* dc = DcFrom(hdc);
    if (!dc) return ERROR;
    // A null handle is allowed through: with RGN_COPY it clears the clip, and with any other mode
    // SetClip returns ERROR.
    Rgn* g = rgn ? GetRgn(rgn) : nullptr;
    if (rgn && !g) return ERROR;
    return SetClip(*dc, g ? &g->r : nullptr, mode);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = DcFrom(hdc);
    if (!dc) return ERROR;
    // The clip lives in device units, so the rectangle is mapped before it is combined.
    RECT d = ToDeviceRect(*dc, left, top, right, bottom);
    Region r = Region::FromRect(d.left, d.top, d.right, d.bottom);
    return SetClip(*dc, &r, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = DcFrom(hdc);
    if (!dc) return ERROR;
    RECT d = ToDeviceRect(*dc, left, top, right, bottom);
    Region r = Region::FromRect(d.left, d.top, d.right, d.bottom);
    return SetClip(*dc, &r, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    DC* dc = DcFrom(hdc);
    if (!dc) return ERROR;
    // With no clip there is nothing to move, and the whole device counts as one rectangle.
    if (!dc->st.hasClip) return SIMPLEREGION;
    Xform x = GetXform(*dc);
    // Only the scale applies, because an offset is a distance and the origins cancel out. For
    // example, with sx 2, a dx of 3 moves the clip 6 pixels.
    dc->st.clip.Offset(LRound(dx * x.sx), LRound(dy * x.sy));
    return dc->st.clip.Complexity();
}

int GetClipBox(HDC hdc, LPRECT rc) {
    DC* dc = DcFrom(hdc);
    if (!dc || !rc) return ERROR;
    // Without a clip region the visible area is the device's rectangle: a map asks for it before each
    // name it draws, and a region made for it cost as much as the rest of the question.
    RECT b{0, 0, 0, 0};
    // A device with no size keeps an all-zero box and reports NULLREGION.
    int complexity = NULLREGION;
    if (dc->st.hasClip) {
        const Region v = Visible(*dc);
        b = v.Box();
        complexity = v.Complexity();
    } else {
        int w = 0, h = 0;
        dc->DeviceSize(&w, &h);
        if (w > 0 && h > 0) {
            b = RECT{0, 0, w, h};
            complexity = SIMPLEREGION;
        }
    }
    // Scaled modes may flip an axis; MM_LOMETRIC, for instance, has a negative y viewport extent.
    // The corners are therefore ordered again after mapping back.
    POINT p1 = ToLogical(*dc, b.left, b.top), p2 = ToLogical(*dc, b.right, b.bottom);
    rc->left = std::min(p1.x, p2.x);
    rc->right = std::max(p1.x, p2.x);
    rc->top = std::min(p1.y, p2.y);
    rc->bottom = std::max(p1.y, p2.y);
    return complexity;
}

int GetClipRgn(HDC hdc, HRGN rgn) {
    DC* dc = DcFrom(hdc);
    Rgn* g = GetRgn(rgn);
    // Returns -1 for a bad handle and 0 when no clip is set. Otherwise it returns 1, and the
    // region receives the clip in device units.
    if (!dc || !g) return -1;
    if (!dc->st.hasClip) return 0;
    g->r = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    // The point is mapped to device units and then tested against the clip limited to the device
    // area.
    POINT p = ToDevice(*dc, x, y);
    return Visible(*dc).Contains(p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
    DC* dc = DcFrom(hdc);
    if (!dc || !rc) return FALSE;
    RECT d = ToDeviceRect(*dc, rc->left, rc->top, rc->right, rc->bottom);
    // A rectangle that is only partly inside the visible area still counts as visible.
    return Visible(*dc).Intersects(d);
}
