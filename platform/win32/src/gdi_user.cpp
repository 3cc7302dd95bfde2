// The window manager's rectangle painting: system colours, FillRect, FrameRect, InvertRect,
// DrawFocusRect and DrawEdge.
#include <algorithm>

#include "gdi_internal.h"
#include "win32/windraw.h"

namespace win32 {
namespace gdi {
namespace {

// System colours indexed by colour number. The table's length bounds every index that GetSysColor,
// GetSysColorBrush and ResolveBrush accept.
const COLORREF kSysColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
};
const int kSysColorCount = sizeof kSysColors / sizeof kSysColors[0];

// A brush argument: a handle, or a system colour index + 1 as GDI callers may pass.
Brush* ResolveBrush(HBRUSH h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // Handle values from 1 to the table's length are read as a system colour index plus one, so a
    // value of 6 gives the brush for colour 5. Any other value is looked up as a real brush
    // handle.
    if (v >= 1 && v <= (uintptr_t)kSysColorCount) return Get<Brush>(GetSysColorBrush((int)v - 1), OBJ_BRUSH);
    return Get<Brush>(h, OBJ_BRUSH);
}

Mask RectMask(const DC& dc, const RECT& d) { return MakeMask(dc, d.left, d.top, d.right, d.bottom); }

}  // namespace
}  // namespace gdi
}  // namespace win32

using namespace win32::gdi;
using win32::GdiRecord;

// An index out of range gives 0.
DWORD GetSysColor(int index) { return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
    // One brush per index is made on first use and kept for the life of the process. The stock
    // flag keeps DeleteObject from freeing it.
    static Brush* brushes[kSysColorCount] = {};
    if (index < 0 || index >= kSysColorCount) return nullptr;
    if (!brushes[index]) {
        brushes[index] = new Brush();
        brushes[index]->color = kSysColors[index];
        brushes[index]->stock = true;
    }
    return reinterpret_cast<HBRUSH>(brushes[index]);
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    DC* dc = DcFrom(hdc);
    Brush* b = ResolveBrush(brush);
    if (!dc || !rc || !b) return 0;
    // The rectangle is mapped to device coordinates first, and both the record and the fill use
    // the mapped rectangle.
    RECT d = ToDeviceRect(*dc, rc->left, rc->top, rc->right, rc->bottom);
    if (GdiRecord* r = Record(*dc, "FillRect", {POINT{d.left, d.top}, POINT{d.right, d.bottom}}))
        r->brush = LOGBRUSH{b->style, b->color, (ULONG_PTR)b->hatch};
    // Fills with R2_COPYPEN whatever the DC's rop2 is.
    CompositeBox(*dc, d.left, d.top, d.right, d.bottom, BrushPaint(*dc, b), R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    DC* dc = DcFrom(hdc);
    Brush* b = ResolveBrush(brush);
    if (!dc || !rc || !b) return 0;
    // An empty or inverted rectangle draws nothing but still returns success.
    if (rc->right <= rc->left || rc->bottom <= rc->top) return 1;
    RECT d = ToDeviceRect(*dc, rc->left, rc->top, rc->right, rc->bottom);
    if (GdiRecord* r = Record(*dc, "FrameRect", {POINT{d.left, d.top}, POINT{d.right, d.bottom}}))
        r->brush = LOGBRUSH{b->style, b->color, (ULONG_PTR)b->hatch};
    Region frame = Region::FromRect(d.left, d.top, d.right, d.bottom);
    // The hole is cut only when the rectangle is more than two units wide and high; a 2x2 or
    // thinner rectangle is filled solid. A 10x10 rectangle at one-to-one mapping loses its 8x8
    // inner square, leaving 36 border pixels one logical unit thick.
    if (rc->right - rc->left > 2 && rc->bottom - rc->top > 2) {
        RECT in = ToDeviceRect(*dc, rc->left + 1, rc->top + 1, rc->right - 1, rc->bottom - 1);
        frame = Region::Combine(frame, Region::FromRect(in.left, in.top, in.right, in.bottom), RGN_DIFF);
    }
    Mask m = RectMask(*dc, d);
    // Each of the frame's rectangles inside the mask's bounds is marked as fully covered, row by
    // row, at offsets relative to m.x0.
    frame.ForEachRectIn(m.x0, m.y0, m.x0 + m.w, m.y0 + m.h, [&](int l, int t, int r, int bt) {
        for (int y = t; y < bt; ++y) std::fill(m.Row(y) + (l - m.x0), m.Row(y) + (r - m.x0), 255);
    });
    Composite(*dc, m, BrushPaint(*dc, b), R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
    DC* dc = DcFrom(hdc);
    if (!dc || !rc) return FALSE;
    RECT d = ToDeviceRect(*dc, rc->left, rc->top, rc->right, rc->bottom);
    Record(*dc, "InvertRect", {POINT{d.left, d.top}, POINT{d.right, d.bottom}});
    Paint p;
    p.kind = Paint::Solid;
    // R2_NOT inverts the destination, so the paint's colour has no effect.
    CompositeBox(*dc, d.left, d.top, d.right, d.bottom, p, R2_NOT);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    DC* dc = DcFrom(hdc);
    if (!dc || !rc) return FALSE;
    RECT d = ToDeviceRect(*dc, rc->left, rc->top, rc->right, rc->bottom);
    Record(*dc, "DrawFocusRect", {POINT{d.left, d.top}, POINT{d.right, d.bottom}});
    // The call is recorded even when it is empty, but nothing is drawn for an empty rectangle or
    // an empty mask.
    if (d.right <= d.left || d.bottom <= d.top) return TRUE;
    Mask m = RectMask(*dc, d);
    if (m.Empty()) return TRUE;
    // Every other pixel of the one-pixel border, inverted: a second call restores the pixels.
    for (int y = m.y0; y < m.y0 + m.h; ++y) {
        for (int x = m.x0; x < m.x0 + m.w; ++x) {
            bool border = x == d.left || x == d.right - 1 || y == d.top || y == d.bottom - 1;
            // The parity of x + y in device coordinates picks alternate pixels: (3,5) is inverted
            // and (4,5) is not. The dots therefore line up with the device grid, not with the
            // rectangle.
            if (border && ((x + y) & 1) == 0) m.Row(y)[x - m.x0] = 255;
        }
    }
    Paint p;
    p.kind = Paint::Solid;
    Composite(*dc, m, p, R2_NOT);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
    DC* dc = DcFrom(hdc);
    if (!dc || !rc) return FALSE;
    // The edge kinds go in the high 16 bits of flags and the BF_ flags in the low 16.
    if (GdiRecord* r = Record(*dc, "DrawEdge", {ToDevice(*dc, rc->left, rc->top), ToDevice(*dc, rc->right, rc->bottom)}))
        r->flags = edge << 16 | (flags & 0xFFFF);
    bool wasRecording = dc->recording;
    // Recording is switched off so the FillRect calls below add no records of their own. It is
    // restored before returning.
    dc->recording = false;
    RECT r = *rc;
    auto line = [&](int l, int t, int rr, int b, int color) {
        RECT x{l, t, rr, b};
        FillRect(hdc, &x, GetSysColorBrush(color));
    };
    // Draws one ring of the edge and shrinks r by one on each side it drew. On {0,0,10,10} with
    // BF_RECT and a raised outer edge, row 0 and column 0 take the top-left colour. Row 9 and
    // column 9 take the bottom-right colour, also at the shared corners, because they are drawn
    // second. r then becomes {1,1,9,9}.
    auto border = [&](UINT raised, UINT sunken, int tlRaised, int brRaised, int tlSunken, int brSunken) {
        if (!(edge & (raised | sunken)) || r.right <= r.left || r.bottom <= r.top) return;
        bool isRaised = (edge & raised) != 0;
        int tl = isRaised ? tlRaised : tlSunken, br = isRaised ? brRaised : brSunken;
        // BF_MONO takes precedence over BF_FLAT; either one gives a single colour to all four
        // sides.
        if (flags & BF_MONO) tl = br = COLOR_WINDOWFRAME;
        else if (flags & BF_FLAT) tl = br = COLOR_3DSHADOW;
        if (flags & BF_TOP) line(r.left, r.top, r.right, r.top + 1, tl);
        if (flags & BF_LEFT) line(r.left, r.top, r.left + 1, r.bottom, tl);
        if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right, r.bottom, br);
        if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right, r.bottom, br);
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_BOTTOM) --r.bottom;
        if (flags & BF_RIGHT) --r.right;
    };
    border(BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    border(BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    // The middle is filled only after both rings, inside what remains of r.
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top) FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    dc->recording = wasRecording;
    // With BF_ADJUST the caller's rectangle is shrunk to the interior left inside the borders.
    if (flags & BF_ADJUST) *rc = r;
    return TRUE;
}
