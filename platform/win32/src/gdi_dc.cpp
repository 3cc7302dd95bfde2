// Device contexts: creation, selected objects, attributes, saved states and the mapping from logical to
// device coordinates.
#include <cmath>

#include "gdi_internal.h"

namespace win32 {
namespace gdi {

// Frees the link from the selected bitmap when it points at this DC, so the bitmap can be selected
// elsewhere. It then drops the object references held by the current and saved states before
// deleting ownedBitmap.
DC::~DC() {
    if (Bitmap* b = static_cast<Bitmap*>(st.bitmap.get())) {
        if (b->selectedIn == this) b->selectedIn = nullptr;
    }
    st = DcState();
    saved.clear();
    delete ownedBitmap;
}

// A DC of any other kind has no surface, so DeviceSize falls back to infoWidth and infoHeight.
Bitmap* DC::Surface() const {
    switch (kind) {
        case DcKind::Memory: return static_cast<Bitmap*>(st.bitmap.get());
        case DcKind::Window: return WindowCanvas(hwnd);
        default: return nullptr;
    }
}

void DC::DeviceSize(int* w, int* h) const {
    if (Bitmap* b = Surface()) {
        *w = b->width;
        *h = b->height;
    } else {
        *w = infoWidth;
        *h = infoHeight;
    }
}

int DC::BitsPixel() const {
    if (kind == DcKind::Memory) {
        if (Bitmap* b = Surface()) return b->bpp;
    }
    // Window DCs and memory DCs without a bitmap report 32, even when a window surface exists.
    return 32;
}

DC* DcFrom(HDC h) { return Get<DC>(h, OBJ_DC); }

Pen* CurrentPen(const DC& dc) { return static_cast<Pen*>(dc.st.pen.get()); }
Brush* CurrentBrush(const DC& dc) { return static_cast<Brush*>(dc.st.brush.get()); }
Font* CurrentFont(const DC& dc) { return static_cast<Font*>(dc.st.font.get()); }

// Every DC starts with the stock black pen, white brush and system font. A memory DC also starts
// with the stock monochrome bitmap, so it has a surface of that bitmap's size until another bitmap
// is selected.
DC* NewDC(DcKind kind) {
    DC* dc = new DC();
    dc->kind = kind;
    if (kind == DcKind::Memory) dc->type = OBJ_MEMDC;
    dc->st.pen = ObjRef(reinterpret_cast<Object*>(GetStockObject(BLACK_PEN)));
    dc->st.brush = ObjRef(reinterpret_cast<Object*>(GetStockObject(WHITE_BRUSH)));
    dc->st.font = ObjRef(reinterpret_cast<Object*>(GetStockObject(SYSTEM_FONT)));
    if (kind == DcKind::Memory) {
        Bitmap* mono = StockMonoBitmap();
        dc->st.bitmap = ObjRef(mono);
    }
    return dc;
}

Xform GetXform(const DC& dc) {
    const DcState& s = dc.st;
    Xform x;
    // MM_TEXT keeps both extents at 1 (SetMapMode sets them, and only the scaled modes change them): no
    // division, where text asks for the transform at every call.
    x.sx = s.mapMode == MM_TEXT ? 1.0 : (double)s.vpExt.cx / s.winExt.cx;
    x.sy = s.mapMode == MM_TEXT ? 1.0 : (double)s.vpExt.cy / s.winExt.cy;
    // The translation is chosen so that device = logical * s + t. For example, winOrg.x 100,
    // vpOrg.x 0 and sx 1 give tx -100.
    x.tx = s.vpOrg.x - s.winOrg.x * x.sx;
    x.ty = s.vpOrg.y - s.winOrg.y * x.sy;
    return x;
}

POINT ToDevice(const DC& dc, int x, int y) {
    const DcState& s = dc.st;
    // The difference is taken in 64 bits and SatAdd clamps the result, so origins near the int
    // limits do not wrap. Scaled modes round the product instead.
    if (s.mapMode == MM_TEXT)
        return POINT{SatAdd((int64_t)x - s.winOrg.x, s.vpOrg.x), SatAdd((int64_t)y - s.winOrg.y, s.vpOrg.y)};
    Xform t = GetXform(dc);
    return POINT{LRound(((double)x - s.winOrg.x) * t.sx + s.vpOrg.x), LRound(((double)y - s.winOrg.y) * t.sy + s.vpOrg.y)};
}

POINT ToDevice(const DC& dc, POINT p) { return ToDevice(dc, p.x, p.y); }

POINT ToLogical(const DC& dc, double x, double y) {
    const DcState& s = dc.st;
    Xform t = GetXform(dc);
    // The inverse of ToDevice. The result is rounded, so in scaled modes a round trip can lose a
    // unit. With sx near 0.378, logical 1 maps to device 0 and back to logical 0.
    return POINT{LRound((x - s.vpOrg.x) / t.sx + s.winOrg.x), LRound((y - s.vpOrg.y) / t.sy + s.winOrg.y)};
}

RECT ToDeviceRect(const DC& dc, int l, int t, int r, int b) {
    POINT a = ToDevice(dc, l, t), c = ToDevice(dc, r, b);
    // The corners are ordered because a negative extent flips an axis, so the logical top can map
    // below the bottom.
    RECT rc{a.x < c.x ? a.x : c.x, a.y < c.y ? a.y : c.y, a.x < c.x ? c.x : a.x, a.y < c.y ? c.y : a.y};
    return rc;
}

namespace {

// The fixed extents of the metric and English modes for a device of `dpi` pixels per inch.
void FixedExtents(int mode, int dpi, SIZE* win, SIZE* vp) {
    // Units per inch: tenths and hundredths of a millimetre, hundredths and thousandths of an
    // inch, and twips. The negative y viewport extent makes logical y grow upward. At 96 dpi,
    // MM_LOMETRIC gives sx = 96/254.
    int units = 1;
    switch (mode) {
        case MM_LOMETRIC: units = 254; break;
        case MM_HIMETRIC: units = 2540; break;
        case MM_LOENGLISH: units = 100; break;
        case MM_HIENGLISH: units = 1000; break;
        case MM_TWIPS: units = 1440; break;
        // MM_TEXT and any unlisted mode get 1:1 extents, which GetXform relies on for MM_TEXT.
        default: *win = {1, 1}; *vp = {1, 1}; return;
    }
    *win = {units, units};
    *vp = {dpi, -dpi};
}

// Shrinks the viewport extent on the axis with the larger ratio to match the smaller one. The sign
// is kept and the magnitude is at least 1. For example, winExt 100,100 with vpExt 200,50 gives
// ratios 2 and 0.5, so vpExt.cx becomes 50.
void FixIsotropic(DcState& s) {
    if (s.mapMode != MM_ISOTROPIC) return;
    double xr = std::fabs((double)s.vpExt.cx / s.winExt.cx), yr = std::fabs((double)s.vpExt.cy / s.winExt.cy);
    if (xr == yr) return;
    if (xr > yr) {
        int v = LRound(std::fabs((double)s.winExt.cx) * yr);
        s.vpExt.cx = (s.vpExt.cx < 0 ? -1 : 1) * (v ? v : 1);
    } else {
        int v = LRound(std::fabs((double)s.winExt.cy) * xr);
        s.vpExt.cy = (s.vpExt.cy < 0 ? -1 : 1) * (v ? v : 1);
    }
}

}  // namespace
}  // namespace gdi
}  // namespace win32

using namespace win32::gdi;
using win32::GdiRecord;

HDC CreateCompatibleDC(HDC hdc) {
    // A null handle makes a memory DC with default printer and dpi. A non-null handle that is not
    // a DC fails. Only printer and dpi are copied from the reference DC.
    DC* ref = hdc ? DcFrom(hdc) : nullptr;
    if (hdc && !ref) return nullptr;
    DC* dc = NewDC(DcKind::Memory);
    if (ref) {
        dc->printer = ref->printer;
        dc->dpi = ref->dpi;
    }
    return reinterpret_cast<HDC>(dc);
}

BOOL DeleteDC(HDC hdc) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    delete dc;
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DC* dc = DcFrom(hdc);
    if (!dc) return 0;
    int w, h;
    dc->DeviceSize(&w, &h);
    int bpp = dc->BitsPixel();
    switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return dc->printer ? DT_RASPRINTER : DT_RASDISPLAY;
        // Millimetres come from pixels and dpi. For example, 960 pixels at 96 dpi give 254.
        case HORZSIZE: return LRound(w * 25.4 / dc->dpi);
        case VERTSIZE: return LRound(h * 25.4 / dc->dpi);
        case HORZRES:
        case PHYSICALWIDTH: return w;
        case VERTRES:
        case PHYSICALHEIGHT: return h;
        case BITSPIXEL: return bpp;
        case PLANES: return 1;
        case NUMBRUSHES:
        case NUMPENS:
        // For bpp up to 8 the count is 1 << bpp, so a monochrome bitmap gives 2. Deeper surfaces
        // report -1.
        case NUMCOLORS: return bpp <= 8 ? 1 << bpp : -1;
        case NUMFONTS: return 0;
        case CURVECAPS: return 0x1FF;
        case LINECAPS: return 0xFE;
        case POLYGONALCAPS: return 0xFF;
        case TEXTCAPS: return 0x7FFF;
        case CLIPCAPS: return 1;
        case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        case ASPECTX:
        case ASPECTY: return 36;
        case ASPECTXY: return 51;
        case LOGPIXELSX:
        case LOGPIXELSY: return dc->dpi;
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 20;
        case COLORRES: return 24;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY: return 0;
        case SCALINGFACTORX:
        case SCALINGFACTORY: return 0;
        default: return 0;
    }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    DC* dc = DcFrom(hdc);
    // Each branch returns the previously selected object, except regions, which become the clip
    // and return the SelectClipRgn result cast to a handle.
    if (!dc || !h || !IsLive(h)) return nullptr;
    Object* o = reinterpret_cast<Object*>(h);
    auto swap = [](ObjRef& slot, Object* o) {
        HGDIOBJ old = reinterpret_cast<HGDIOBJ>(slot.get());
        slot = ObjRef(o);
        return old;
    };
    switch (o->type) {
        case OBJ_PEN:
        case OBJ_EXTPEN: return swap(dc->st.pen, o);
        case OBJ_BRUSH: return swap(dc->st.brush, o);
        case OBJ_FONT: return swap(dc->st.font, o);
        case OBJ_BITMAP: {
            if (dc->kind != DcKind::Memory) return nullptr;
            Bitmap* b = static_cast<Bitmap*>(o);
            // Bitmaps go only into memory DCs. Selecting the same bitmap into the same DC again is
            // allowed.
            if ((b->selectedIn && b->selectedIn != dc) || b->windowCanvas) return nullptr;
            // A bitmap goes into one memory DC at a time; window canvases stay with their windows.
            Bitmap* old = static_cast<Bitmap*>(dc->st.bitmap.get());
            // The outgoing bitmap is released from this DC so that another DC can select it.
            if (old && old->selectedIn == dc) old->selectedIn = nullptr;
            b->selectedIn = dc;
            return swap(dc->st.bitmap, o);
        }
        case OBJ_REGION: return reinterpret_cast<HGDIOBJ>((intptr_t)SelectClipRgn(hdc, reinterpret_cast<HRGN>(h)));
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DC* dc = DcFrom(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN:
        case OBJ_EXTPEN: return reinterpret_cast<HGDIOBJ>(dc->st.pen.get());
        case OBJ_BRUSH: return reinterpret_cast<HGDIOBJ>(dc->st.brush.get());
        case OBJ_FONT: return reinterpret_cast<HGDIOBJ>(dc->st.font.get());
        case OBJ_BITMAP: return reinterpret_cast<HGDIOBJ>(dc->st.bitmap.get());
        // Regions are not kept as a current object here, so asking for OBJ_REGION gives null.
        default: return nullptr;
    }
}

int SaveDC(HDC hdc) {
    DC* dc = DcFrom(hdc);
    if (!dc) return 0;
    // Pushes a copy of the whole state and returns the new depth, counting from 1.
    dc->saved.push_back(dc->st);
    return (int)dc->saved.size();
}

BOOL RestoreDC(HDC hdc, int level) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    int n = (int)dc->saved.size();
    // A negative level counts back from the top. With three saved states, -1 means level 3:
    // saved[2] is restored and two states remain. The restored level is removed along with every
    // level above it.
    if (level < 0) level = n + 1 + level;
    if (level < 1 || level > n) return FALSE;
    Bitmap* before = static_cast<Bitmap*>(dc->st.bitmap.get());
    dc->st = dc->saved[level - 1];
    dc->saved.resize(level - 1);
    Bitmap* after = static_cast<Bitmap*>(dc->st.bitmap.get());
    // The bitmap bookkeeping follows the restored state: the outgoing bitmap is released, and the
    // restored one is marked as selected in this DC.
    if (before != after) {
        if (before && before->selectedIn == dc) before->selectedIn = nullptr;
        if (after) after->selectedIn = dc;
    }
    return TRUE;
}

// Defines a setter and getter for one state field. The setter returns the old value, or `bad` for
// a bad handle or a failed check. The check runs before the store and may rewrite v through the
// comma operator.
#define DC_ATTR(getter, setter, field, type, bad, check)                  \
    type setter(HDC hdc, type v) {                                        \
        DC* dc = DcFrom(hdc);                                              \
        if (!dc || !(check)) return bad;                                  \
        type old = dc->st.field;                                          \
        dc->st.field = v;                                                 \
        return old;                                                       \
    }                                                                     \
    type getter(HDC hdc) {                                                \
        DC* dc = DcFrom(hdc);                                              \
        return dc ? dc->st.field : bad;                                   \
    }

// Colors keep only their low 24 bits, so 0x01FF0000 is stored as 0xFF0000, and these setters never
// fail on a valid DC.
DC_ATTR(GetTextColor, SetTextColor, textColor, COLORREF, CLR_INVALID, (v = v & 0xFFFFFF, true))
DC_ATTR(GetBkColor, SetBkColor, bkColor, COLORREF, CLR_INVALID, (v = v & 0xFFFFFF, true))
DC_ATTR(GetBkMode, SetBkMode, bkMode, int, 0, (v == TRANSPARENT || v == OPAQUE))
DC_ATTR(GetROP2, SetROP2, rop2, int, 0, (v >= R2_BLACK && v <= R2_WHITE))
DC_ATTR(GetPolyFillMode, SetPolyFillMode, polyFillMode, int, 0, (v == ALTERNATE || v == WINDING))
DC_ATTR(GetStretchBltMode, SetStretchBltMode, stretchMode, int, 0, (v >= BLACKONWHITE && v <= HALFTONE))
DC_ATTR(GetTextAlign, SetTextAlign, textAlign, UINT, GDI_ERROR, true)
DC_ATTR(GetArcDirection, SetArcDirection, arcDirection, int, 0, (v == AD_COUNTERCLOCKWISE || v == AD_CLOCKWISE))
DC_ATTR(GetGraphicsMode, SetGraphicsMode, graphicsMode, int, 0, (v == GM_COMPATIBLE || v == GM_ADVANCED))
DC_ATTR(GetTextCharacterExtra, SetTextCharacterExtra, charExtra, int, (int)0x80000000, true)
DC_ATTR(GetDCBrushColor, SetDCBrushColor, dcBrushColor, COLORREF, CLR_INVALID, (v = v & 0xFFFFFF, true))
DC_ATTR(GetDCPenColor, SetDCPenColor, dcPenColor, COLORREF, CLR_INVALID, (v = v & 0xFFFFFF, true))

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.brushOrg;
    dc->st.brushOrg = {x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT pt) {
    DC* dc = DcFrom(hdc);
    if (!dc || !pt) return FALSE;
    *pt = dc->st.brushOrg;
    return TRUE;
}

BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old) {
    DC* dc = DcFrom(hdc);
    // Written as !(limit >= 1) so that NaN is rejected along with limits below 1.
    if (!dc || !(limit >= 1.0f)) return FALSE;
    if (old) *old = dc->st.miterLimit;
    dc->st.miterLimit = limit;
    return TRUE;
}

BOOL GetMiterLimit(HDC hdc, FLOAT* limit) {
    DC* dc = DcFrom(hdc);
    if (!dc || !limit) return FALSE;
    *limit = dc->st.miterLimit;
    return TRUE;
}

int SetMapMode(HDC hdc, int mode) {
    DC* dc = DcFrom(hdc);
    // Returns the previous mode, or 0 on failure. Switching to a fixed mode overwrites both
    // extents; returning to MM_TEXT resets them to 1, which GetXform relies on.
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    DcState& s = dc->st;
    int old = s.mapMode;
    if (mode == MM_ANISOTROPIC) {
        // keeps the current extents
    } else if (mode == MM_ISOTROPIC) {
        // MM_ISOTROPIC starts from the MM_LOMETRIC extents, which are already equal in scale.
        FixedExtents(MM_LOMETRIC, dc->dpi, &s.winExt, &s.vpExt);
    } else {
        FixedExtents(mode, dc->dpi, &s.winExt, &s.vpExt);
    }
    s.mapMode = mode;
    return old;
}

int GetMapMode(HDC hdc) {
    DC* dc = DcFrom(hdc);
    return dc ? dc->st.mapMode : 0;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.winOrg;
    dc->st.winOrg = {x, y};
    return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT pt) {
    DC* dc = DcFrom(hdc);
    if (!dc || !pt) return FALSE;
    *pt = dc->st.winOrg;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.vpOrg;
    dc->st.vpOrg = {x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt) {
    DC* dc = DcFrom(hdc);
    if (!dc || !pt) return FALSE;
    *pt = dc->st.vpOrg;
    return TRUE;
}

BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.winOrg;
    dc->st.winOrg.x = SatAdd(dc->st.winOrg.x, dx);
    dc->st.winOrg.y = SatAdd(dc->st.winOrg.y, dy);
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.vpOrg;
    dc->st.vpOrg.x = SatAdd(dc->st.vpOrg.x, dx);
    dc->st.vpOrg.y = SatAdd(dc->st.vpOrg.y, dy);
    return TRUE;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.winExt;
    // Fixed modes ignore new extents but still report success and the old value. Zero is refused
    // so that GetXform never divides by zero.
    if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    dc->st.winExt = {x, y};
    FixIsotropic(dc->st);
    return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, LPSIZE sz) {
    DC* dc = DcFrom(hdc);
    if (!dc || !sz) return FALSE;
    *sz = dc->st.winExt;
    return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.vpExt;
    if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    dc->st.vpExt = {x, y};
    FixIsotropic(dc->st);
    return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, LPSIZE sz) {
    DC* dc = DcFrom(hdc);
    if (!dc || !sz) return FALSE;
    *sz = dc->st.vpExt;
    return TRUE;
}

BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
    DC* dc = DcFrom(hdc);
    if (!dc || xd == 0 || yd == 0) return FALSE;
    SIZE e = dc->st.winExt;
    // The product is formed in 64 bits, and the division truncates. For example, an extent of 100
    // scaled by 1/3 becomes 33, and a result of 0 is refused by SetWindowExtEx.
    return SetWindowExtEx(hdc, (int)((int64_t)e.cx * xn / xd), (int)((int64_t)e.cy * yn / yd), old);
}

BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
    DC* dc = DcFrom(hdc);
    if (!dc || xd == 0 || yd == 0) return FALSE;
    SIZE e = dc->st.vpExt;
    return SetViewportExtEx(hdc, (int)((int64_t)e.cx * xn / xd), (int)((int64_t)e.cy * yn / yd), old);
}

BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
    DC* dc = DcFrom(hdc);
    // A count of zero or less succeeds without touching pts, which may then be null.
    if (!dc || (count > 0 && !pts)) return FALSE;
    for (int i = 0; i < count; ++i) pts[i] = ToDevice(*dc, pts[i]);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
    DC* dc = DcFrom(hdc);
    if (!dc || (count > 0 && !pts)) return FALSE;
    // Each point is rounded after mapping, so in scaled modes DPtoLP after LPtoDP may not return
    // the original points.
    for (int i = 0; i < count; ++i) pts[i] = ToLogical(*dc, pts[i].x, pts[i].y);
    return TRUE;
}
