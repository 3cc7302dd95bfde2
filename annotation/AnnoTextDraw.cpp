/*
 * Draws a row of annotation text one character at a time, in one of several output modes chosen by
 * the record's m_nOutputMode: mode 0 writes glyphs to a device context, mode 1 and sheared or
 * highlighted text go through DrawCharOutline, mode 2 adds objects to the record's output list,
 * and mode 3 only hit-tests. DrawAnnoRow selects the font and clip, then runs DrawRowChars,
 * DrawStrikeLine and DrawUnderline. For each character, DrawRowChars may add a background box
 * (DrawCharBox, then DrawPolygonOrEmit, then EmitPolygon for non-zero modes) and an emphasis dot.
 * Points move between the record's unit and device space through MapPoint and MapPointBack. Wide
 * intermediate values are saturated to the 32-bit range, and steps that shift m_ptPosition put it
 * back before returning.
 */
#include "annotation/AnnoTextDraw.h"

#include "annotation/AnnoDefaults.h"
#include "annotation/AnnoFont.h"
#include "annotation/AnnoLayout.h"
#include "annotation/GeoAnno.h"
#include "core/GeoView.h"
#include "vector/GeoCircle.h"
#include "vector/GeoPolygonLine.h"

#include <afx/Dc.h>
#include <ostrel/Translate.h>
#include <ostrel/Units.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Pairs with the division by 1800 so that tenths of a degree turn into radians the same way the
// layout computes them.
const double kAnnoPi = 3.1415926;

// Truncates toward zero and saturates to the LONG range; NaN and infinities give 0, so for example
// 3e9 gives 2147483647 and -2.7 gives -2.
LONG TruncClamp(double v)
{
    if (!std::isfinite(v)) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(std::trunc(v));
}

// Same rounding as the layout's: 2.5 gives 3, -2.7 gives -2, and huge values saturate.
int RoundHalfUp(double v) { return TruncClamp(v + 0.5); }

// Saturates a wide sum to LONG so that coordinate arithmetic done in int64_t can be stored back in
// a POINT.
LONG Clamp64(int64_t v)
{
    if (v > 2147483647) return 2147483647;
    if (v < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

// A scale of 0 counts as 1, so MapPoint never divides by zero.
double ScaleOf(UINT scale) { return scale == 0 ? 1.0 : static_cast<double>(scale); }

// A stored buffer width or frame line may hold any value: v (device units, rounded half up) is kept
// within +-2^28, far beyond any sheet, so that it converts to an integer and the box corners around a
// character stay in range. Not a number counts as 0.
const int64_t kMaxHalo = int64_t(1) << 28;

int64_t ClampHalo(int64_t v) { return std::max(-kMaxHalo, std::min(kMaxHalo, v)); }

// Rounds half up and clamps before the conversion to int64_t, so infinities stay defined; 1e30
// gives 268435456.
int64_t HaloRound(double v)
{
    if (std::isnan(v)) return 0;
    const double limit = static_cast<double>(kMaxHalo);
    return static_cast<int64_t>(std::max(-limit, std::min(limit, std::trunc(v + 0.5))));
}

// 900 tenths give 900 * 3.1415926 / 1800, about pi / 2.
double EscapeRadians(const GEOANNO& anno) { return anno.m_fEscapeAngle * kAnnoPi / 1800.0; }

// For aligns 0 to 8 these test row = align % 3 (2 is top, 0 is bottom); a value outside 0 to 8 is
// neither.
bool IsTopRow(int align) { return align == 2 || align == 5 || align == 8; }
bool IsBottomRow(int align) { return align == 0 || align == 3 || align == 6; }

// A device length of a length in the record's unit.
LONG ToDevice(UINT scale, int unit, int64_t v) { return ::RPtoLP(scale, unit, Clamp64(v), 1.0); }
// The reverse direction of ToDevice, through LPtoRP; both saturate the wide input before the
// conversion.
LONG FromDevice(UINT scale, int unit, int64_t v) { return ::LPtoRP(scale, unit, Clamp64(v), 1.0); }

// Whether a character's background box has any paint (DrawCharBox): an opaque style's background, or a
// transparent style's filled frame or frame line. Most labels have none, and a name's characters are
// each asked.
bool CharBoxPainted(const GEOVIEW& view, GEOANNO& anno)
{
    // An opaque view (transparent flag clear) paints a box whatever the frame settings are.
    return !(view.m_dwTextFlags & GEOVIEW_TEXT_TRANSPARENT) || anno.GetFillFrame() || anno.GetShowFrame();
}

// Selects a pen and brush and puts them back when it goes.
class CSelectPenBrush {
public:
    // When nullBrush is set it wins over brush and selects the stock NULL_BRUSH, so a polygon is
    // only outlined; a null pen or brush leaves the current one selected.
    CSelectPenBrush(CDC* pDC, CPen* pen, CBrush* brush, bool nullBrush) : m_pDC(pDC)
    {
        if (pen) m_pOldPen = pDC->SelectObject(pen);
        if (nullBrush)
            m_pOldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
        else if (brush)
            m_pOldBrush = pDC->SelectObject(brush);
    }
    // Puts back only what the constructor replaced; a null saved pointer means nothing was
    // changed.
    ~CSelectPenBrush()
    {
        if (m_pOldPen) m_pDC->SelectObject(m_pOldPen);
        if (m_pOldBrush) m_pDC->SelectObject(m_pOldBrush);
    }
    // Copying is deleted so that the old pen and brush are restored exactly once.
    CSelectPenBrush(const CSelectPenBrush&) = delete;
    CSelectPenBrush& operator=(const CSelectPenBrush&) = delete;

private:
    CDC* m_pDC;
    CPen* m_pOldPen = nullptr;
    CBrush* m_pOldBrush = nullptr;
};

}  // namespace

// Maps a point from the record's unit to device space: unit 0 returns the point as it is;
// otherwise it converts to unit 3, adds offset, applies Translate when it is in use, adds origin,
// scales by 10 / scale and negates y. For example, scale 100, zero origin and offset, unit 3,
// (500, 200) gives (50, -20).
CPoint MapPoint(UINT scale, CPoint origin, CPoint offset, int unit, POINT p)
{
    if (unit == 0) return CPoint(p);
    if (unit != 3) ::ChangeUnit(unit, 3, p, 1.0);
    int64_t x, y;
    if (IsUsedTranslate()) {
        // Translate works on a 32-bit POINT, so the shifted point is saturated first; the other
        // branch keeps the full 64-bit sum.
        POINT t = {Clamp64((int64_t)p.x + offset.x), Clamp64((int64_t)p.y + offset.y)};
        Translate(t);
        x = t.x;
        y = t.y;
    } else {
        x = (int64_t)p.x + offset.x;
        y = (int64_t)p.y + offset.y;
    }
    return CPoint(TruncClamp((double)(x + origin.x) * 10.0 / ScaleOf(scale)),
                  TruncClamp(-(double)(y + origin.y) * 10.0 / ScaleOf(scale)));
}

// Runs MapPoint's steps backwards: undoes the scale and the y flip, removes origin, calls
// Translate2 when translation is in use, removes offset and converts from unit 3; (50, -20) at
// scale 100 gives (500, 200) again.
CPoint MapPointBack(UINT scale, CPoint origin, CPoint offset, int unit, POINT p)
{
    if (unit == 0) return CPoint(p);
    double X = p.x * ScaleOf(scale) / 10.0 - origin.x;
    double Y = -(double)p.y * ScaleOf(scale) / 10.0 - origin.y;
    if (IsUsedTranslate()) Translate2(X, Y);
    POINT r = {TruncClamp(X - offset.x), TruncClamp(Y - offset.y)};
    if (unit != 3) ::ChangeUnit(3, unit, r, 1.0);
    return CPoint(r);
}

// The y flip in MapPoint reverses top and bottom, so they are swapped back; left and right are
// kept in the order they were mapped.
CRect MapClipRect(UINT scale, CPoint origin, CPoint offset, int unit, RECT r)
{
    const CPoint a = MapPoint(scale, origin, offset, unit, POINT{r.left, r.top});
    const CPoint b = MapPoint(scale, origin, offset, unit, POINT{r.right, r.bottom});
    CRect d(a.x, a.y, b.x, b.y);
    if (d.top > d.bottom) std::swap(d.top, d.bottom);
    return d;
}

// Apply 0 first clears the clip region, so a saved clip box is restored as a rectangle; any other
// value narrows the current clip.
void ApplyClipRect(CDC* pDC, RECT rect, int apply)
{
    if (pDC == nullptr) return;
    if (apply == 0) pDC->SelectClipRgn(nullptr);
    pDC->IntersectClipRect(&rect);
}

// ---- rows ----

int DrawAnnoRow(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& view, GEOANNO& anno,
                RECT* pClip, int highlight, int nWord8, int scaleWidths)
{
    // CreateAnnoFont returns the font it displaced, which is restored after the characters and
    // before the decorations, as those draw only polygons.
    CFont font;
    CFont* oldFont = CreateAnnoFont(pDC, scale, scale2, view, anno, font);

    // Clipping applies only when the record carries a clip rectangle and there is a device
    // context; the current clip box is saved so that it can be restored at the end.
    const bool clipped = anno.m_pClipRect != nullptr && pDC != nullptr;
    CRect savedBox(0, 0, 0, 0);
    if (clipped) {
        const CRect mapped = MapClipRect(scale, origin, offset, anno.m_nUnit, *anno.m_pClipRect);
        pDC->GetClipBox(&savedBox);
        ApplyClipRect(pDC, mapped, 1);
    }

    int result;
    // Highlighting draws with R2_NOTXORPEN, so the same drawing done twice puts the pixels back;
    // the raster op and pen are restored right after the characters.
    if (highlight && pDC != nullptr) {
        const int oldRop = pDC->SetROP2(R2_NOTXORPEN);
        CPen pen(PS_INSIDEFRAME, 2, ANNO_HIGHLIGHT_COLOR);
        CPen* oldPen = pDC->SelectObject(&pen);
        result = DrawRowChars(pDC, scale, scale2, origin, offset, view, anno, pClip, highlight, nWord8, scaleWidths);
        if (oldPen) pDC->SelectObject(oldPen);
        pDC->SetROP2(oldRop);
    } else {
        result = DrawRowChars(pDC, scale, scale2, origin, offset, view, anno, pClip, highlight, nWord8, scaleWidths);
    }
    if (oldFont) pDC->SelectObject(oldFont);

    // The strike line comes before the underline, both after the characters, so the glyphs lie
    // under them.
    DrawStrikeLine(pDC, scale, scale2, origin, offset, view, anno, pClip, highlight);
    DrawUnderline(pDC, scale, scale2, origin, offset, view, anno, pClip, highlight);

    if (clipped) ApplyClipRect(pDC, savedBox, 0);
    return result;
}

// Returns -1 for an empty text, 1 when mode 2 with zero column space emits the row whole and no
// emphasis is wanted, the hit character's byte index in a hit test, or else the byte index of the
// last character visited.
int DrawRowChars(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& view, GEOANNO& anno,
                 RECT* /*pClip*/, int highlight, int /*nWord8*/, int /*scaleWidths*/)
{
    const CString text = anno.m_strText;
    const int len = text.GetLength();
    if (len == 0) return -1;
    const int mode = anno.m_nOutputMode;
    // Modes 0 and 1 measure in device lengths, so the sizes below are converted with ToDevice.
    const bool device = mode == 0 || mode == 1;
    const DWORD flags = view.m_dwTextFlags;
    // Slanted or SONGJIAN text is drawn through DrawCharOutline in every mode except 2.
    const bool sheared = (flags & (GEOVIEW_TEXT_SLANT | GEOVIEW_TEXT_SONGJIAN)) != 0;

    // Device y points down, so mode 0 turns by the negated angle; the other modes overwrite this
    // value below.
    double a = -EscapeRadians(anno);
    int w = anno.m_nCharWidth, h = anno.m_nCharHeight;
    // The whole text is measured as one row, in the record's unit.
    int rw = GetRowWidth(text, anno.m_nCharWidth, anno.m_nCharHeight, anno.m_nColSpace);
    if (device) {
        w = ToDevice(scale, anno.m_nUnit, w);
        h = ToDevice(scale, anno.m_nUnit, h);
        rw = ToDevice(scale, anno.m_nUnit, rw);
    }

    CPoint centre, start;
    int align = anno.m_nAlignType;
    // Mode 0 maps the rotation centre and position to device space, and modes 2 and 3 keep record
    // coordinates. Mode 1 and any other value work about (0, 0) with align 0 and no turn:
    // DrawCharBox and DrawEmphasisDot then add the position, align offset and rotation themselves.
    if (mode == 0) {
        centre = MapPoint(scale, origin, offset, anno.m_nUnit, anno.m_ptRotateCenter);
        start = MapPoint(scale, origin, offset, anno.m_nUnit, anno.m_ptPosition);
    } else if (mode == 2 || mode == 3) {
        centre = anno.m_ptRotateCenter;
        start = anno.m_ptPosition;
        a = EscapeRadians(anno);
    } else {
        centre = start = CPoint(0, 0);
        align = 0;
        a = 0.0;
    }
    // The align offset of the whole row: align 4 with rw 300 and h 100 gives (150, 50), so the
    // first character starts at (start.x - 150, start.y + 50).
    const CSize off = GetCharAlignOffset(align, rw, h, 1.0);

    // Emits the row as one part at the position turned about the rotation centre, then restores
    // m_ptPosition. With emphasis on, the loop still runs for the dots, and the per-character emit
    // at 389 is skipped because column space is 0.
    if (mode == 2 && anno.m_nColSpace == 0) {
        const CPoint keep = anno.m_ptPosition;
        POINT p = anno.m_ptPosition;
        RotatePointAbout(anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y, &p, EscapeRadians(anno));
        anno.m_ptPosition = p;
        EmitAnnoPart(anno, view, nullptr, nullptr);
        anno.m_ptPosition = keep;
        if (!(flags & GEOVIEW_TEXT_EMPHASIS)) return 1;
    }
    // The hit test stops at the first character whose unturned x exceeds m_nWorkX less half its
    // width. It writes that point into m_nWorkX and m_nWorkY and returns the byte index: with cw
    // 20, characters at x 0, 20, …, 100 and target 105, the test 95 < p.x first holds at 100.
    const bool hitTest = mode == 3 && (anno.m_nPositionType == 0 || anno.m_nPositionType == 1);
    const int targetX = anno.m_nWorkX;

    const bool boxes = CharBoxPainted(view, anno);
    const char* bytes = static_cast<LPCSTR>(text);
    int pos = 0, k = 0, last = -1;
    LONG curX = start.x;
    while (pos < len) {
        const int first = pos;
        const bool wide = NextCharPos(bytes, pos, len) != FALSE;
        // Guards against a step that does not advance, which would otherwise loop forever.
        if (pos <= first) break;
        // A lead byte at the very end moves pos past len; clipping it keeps pieceLen at 1, so no
        // byte beyond the text is copied.
        const int nbytes = pos > len ? len : pos;
        const int pieceLen = nbytes - first;  // one byte or two
        // One or two bytes, NUL-terminated, for DrawCharOutline and EmitAnnoPart.
        const char piece[3] = {bytes[first], pieceLen > 1 ? bytes[first + 1] : '\0', 0};
        last = first;

        // Here a single-byte width is halved by truncation, unlike the layout's rounding.
        const int cw = wide ? w : w / 2;
        POINT p = {curX - off.cx, start.y + off.cy};
        if (hitTest && targetX - RoundHalfUp(cw / 2.0) < p.x) {
            anno.m_nWorkX = p.x;
            anno.m_nWorkY = p.y;
            return first;
        }
        // The emphasis dot is placed from the unturned point, because DrawEmphasisDot applies its
        // own rotation.
        POINT unturned = p;
        RotatePointAbout(centre.x, centre.y, &p, a);

        // The box is drawn before the glyph so that the glyph ends up on top of it.
        if (boxes) DrawCharBox(pDC, scale, scale2, origin, offset, p.x, p.y, view, anno, highlight, cw, h);
        // Mode 3 draws no glyph, and mode 2 emits per character only when column space is non-zero
        // (the zero case was emitted whole above).
        if ((mode != 2 && sheared) || mode == 1 || highlight) {
            DrawCharOutline(pDC, scale, view, anno, piece, p.x, p.y, highlight);
        } else if (mode == 0) {
            if (pDC) pDC->TextOut(p.x, p.y, piece, pieceLen);
        } else if (mode == 2 && anno.m_nColSpace != 0) {
            EmitAnnoPart(anno, view, piece, &p);
        }
        if ((flags & GEOVIEW_TEXT_EMPHASIS) && mode != 3)
            DrawEmphasisDot(pDC, scale, unturned, view, anno, h, cw, centre.x, centre.y, highlight);

        ++k;
        // The advance is recomputed from start each time rather than accumulated, so truncation
        // does not build up: with char width 20 and column space 2, "A" then a double-byte
        // character give 1*20/2 + 2 = 12, then 3*20/2 + 4 = 34.
        const int64_t adv = (int64_t)std::trunc((double)nbytes * anno.m_nCharWidth / 2.0) + (int64_t)k * anno.m_nColSpace;
        curX = Clamp64((int64_t)start.x + (device ? ToDevice(scale, anno.m_nUnit, adv) : Clamp64(adv)));
    }
    return last;
}

// ---- boxes and decorations ----

BOOL WantCharBoxes(UINT scale2, GEOANNO& anno, const GEOVIEW& view)
{
    // Any mode other than 0 to 2 wants boxes. Otherwise the halo d is buffer width * scale2 / 10,
    // plus the scaled frame line when the frame is shown. Boxes are used only for unformatted,
    // non-box text whose halo is below the gap (row space for array style 1, else column space):
    // with scale2 10, buffer 3 and column space 5, the answer is TRUE; with column space 2 it is
    // FALSE.
    const int mode = anno.m_nOutputMode;
    if (mode != 0 && mode != 1 && mode != 2) return TRUE;
    const int64_t s = scale2;
    int64_t d = HaloRound((double)(s * view.m_nBufferWidth) / 10.0);
    if (anno.GetShowFrame()) d += HaloRound(s * (double)anno.m_fLineWidth / 10.0);
    const int e = anno.GetArrayStyle() == 1 ? anno.m_nRowSpace : anno.m_nColSpace;
    return (!anno.GetFormatStyle() && anno.m_nPositionType != 2 && d < e) ? TRUE : FALSE;
}

// Builds the box in the record's unit. Mode 0 maps the device point back. Mode 1 converts the
// point and sizes from device units, negates y, adds the position less the device align offset and
// turns about the rotation centre.
void DrawCharBox(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, int x, int y, const GEOVIEW& view,
                 GEOANNO& anno, int highlight, int cw, int ch)
{
    const int mode = anno.m_nOutputMode;
    if (mode == 0 && pDC == nullptr) return;
    if (!CharBoxPainted(view, anno) || !WantCharBoxes(scale2, anno, view)) return;
    const int r0 = static_cast<int>(ClampHalo(((int64_t)view.m_nBufferWidth * scale2) / 10));

    POINT at = {x, y};
    if (mode == 0) {
        cw = FromDevice(scale, anno.m_nUnit, cw);
        ch = FromDevice(scale, anno.m_nUnit, ch);
        at = MapPointBack(scale, origin, offset, anno.m_nUnit, at);
    } else if (mode == 1) {
        cw = FromDevice(scale, anno.m_nUnit, cw);
        ch = FromDevice(scale, anno.m_nUnit, ch);
        at.x = FromDevice(scale, anno.m_nUnit, x);
        at.y = FromDevice(scale, anno.m_nUnit, -(int64_t)y);
        const int rw = GetRowWidth(anno.m_strText, anno.m_nCharWidth, anno.m_nCharHeight, anno.m_nColSpace);
        const CSize off = GetDeviceAlignOffset(anno.m_nAlignType, rw, anno.m_nCharHeight, anno.m_nCharHeight, 1.0);
        at.x += anno.m_ptPosition.x - off.cx;
        at.y += anno.m_ptPosition.y - off.cy;
        RotatePointAbout(anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y, &at, EscapeRadians(anno));
    }
    // For top-row aligns the character's point is its top, so the box extends the other way.
    if (IsTopRow(anno.m_nAlignType)) ch = -ch;

    // Half the halo, rounded half up, is added on every side: r0 5 gives 3.
    const int r = RoundHalfUp(r0 / 2.0);
    // Ordering the two y values makes the box the same whatever the sign of ch.
    const int64_t bottom = std::min<int64_t>(at.y, (int64_t)at.y + ch), top = std::max<int64_t>(at.y, (int64_t)at.y + ch);
    const LONG x0 = Clamp64((int64_t)at.x - r), x1 = Clamp64((int64_t)at.x + cw + r);
    const LONG y0 = Clamp64(bottom - r), y1 = Clamp64(top + r);
    // A closed ring whose first point is repeated; EmitPolygon drops the repeat.
    POINT box[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};

    const int type = view.GetFontType();
    // SONGJIAN and slant font types shear the box with ShearShoulder or ShearSlant, converting
    // their angles from tenths of a degree to radians.
    if (type == FONT_SONGJIAN || type == FONT_SONGJIAN_REVERSE)
        ShearShoulder(box, 5, GetCurrentSongJianAngle() / 10.0 * 3.1415926 / 180.0,
                      view.m_dwTextFlags & GEOVIEW_TEXT_SONGJIAN_DIR, 0);
    else if (type == FONT_SLANT || type == FONT_SLANT_REVERSE)
        ShearSlant(box, 5, at.y, -anno.m_fItalicAngle / 10.0 * 3.1415926 / 180.0,
                   view.m_dwTextFlags & GEOVIEW_TEXT_SLANT_DIR);

    // The colour follows the same order as CharBoxPainted: an opaque view uses the device
    // context's background colour (white without one), then a filled frame, then a frame line in
    // the back colour.
    GEOVIEW colour = GetDefaultGEOVIEW();
    int data;
    if (!(view.m_dwTextFlags & GEOVIEW_TEXT_TRANSPARENT)) {
        colour.m_crAnnoColor = pDC ? pDC->GetBkColor() : RGB(255, 255, 255);
        colour.m_fLineWidth = -1.0f;
        data = ANNO_DATA_BACKGROUND;
    } else if (anno.GetFillFrame()) {
        colour.m_crAnnoColor = anno.m_crBackColor;
        colour.m_fLineWidth = -1.0f;
        data = ANNO_DATA_FILLFRAME;
    } else if (anno.GetShowFrame()) {
        colour.m_crAnnoColor = anno.m_crBackColor;
        data = ANNO_DATA_FRAMELINE;
    } else {
        return;
    }
    // The character's point is the rotation centre, so the box turns about it by the escape angle.
    DrawPolygonOrEmit(pDC, scale, origin, offset, colour, anno, box, 5, at.x, at.y, data, highlight);
}

void DrawPolygonOrEmit(CDC* pDC, UINT scale, CPoint origin, CPoint offset, const GEOVIEW& view, GEOANNO& anno,
                       POINT* pts, int n, int cx, int cy, int objectData, int highlight)
{
    // The caller's points are turned in place. Non-zero modes emit them in the record's unit,
    // while mode 0 maps them to device space and draws them.
    if (pts == nullptr || n < 1) return;
    RotatePoints(cx, cy, pts, pts, n, EscapeRadians(anno));
    if (anno.m_nOutputMode != 0) {
        EmitPolygon(view, anno, pts, n, objectData);
        return;
    }
    if (pDC == nullptr) return;
    for (int i = 0; i < n; ++i) pts[i] = MapPoint(scale, origin, offset, anno.m_nUnit, pts[i]);
    // The highlight keeps the current brush and draws with a NOTXOR pen, like the characters.
    if (highlight) {
        CPen pen(PS_SOLID, 1, ANNO_HIGHLIGHT_COLOR);
        CSelectPenBrush sel(pDC, &pen, nullptr, false);
        const int oldRop = pDC->SetROP2(R2_NOTXORPEN);
        pDC->Polygon(pts, n);
        pDC->SetROP2(oldRop);
        return;
    }
    // A frame line is outlined only (null brush) with its line width truncated; other kinds are
    // filled in the style colour with a 1-wide pen.
    const bool frameLine = objectData == (int)ANNO_DATA_FRAMELINE;
    CPen pen(PS_SOLID, frameLine ? TruncClamp(anno.m_fLineWidth) : 1, view.m_crAnnoColor);
    CBrush brush(view.m_crAnnoColor);
    CSelectPenBrush sel(pDC, &pen, &brush, frameLine);
    pDC->Polygon(pts, n);
}

void EmitPolygon(const GEOVIEW& view, GEOANNO& anno, POINT* pts, int n, int objectData)
{
    if (anno.m_pOutputList == nullptr || pts == nullptr || n < 1) return;
    // The closing repeat of the ring is dropped, since the polygon object is built from the
    // distinct corners.
    if (n > 1 && pts[n - 1].x == pts[0].x && pts[n - 1].y == pts[0].y) --n;
    GEOVIEW style = GetDefaultGEOVIEW();
    style.m_crLineColor = view.m_crAnnoColor;
    style.m_crFillColor = view.m_crAnnoColor;
    style.m_nLineShape = 0x2200;
    style.m_nFillShape = 0;
    style.m_bTransparent = 1;
    if (objectData == (int)ANNO_DATA_FRAMELINE)
        style.m_fLineWidth = anno.m_fLineWidth;
    else if (objectData == (int)ANNO_DATA_FILLFRAME || objectData == (int)ANNO_DATA_BACKGROUND)
        style.m_fLineWidth = -1.0f;
    else
        style.m_fLineWidth = 1.0f;
    CGeoPolygonLine* poly = new CGeoPolygonLine(n, pts, FALSE);
    poly->SetUnit(anno.m_nUnit);
    poly->SetGeoView(style);
    // Face 0 for a frame line and 1 otherwise, and the object data records which kind of part it
    // is.
    poly->SetFace(objectData == (int)ANNO_DATA_FRAMELINE ? 0 : 1);
    poly->SetObjectData(static_cast<DWORD>(objectData));
    anno.m_pOutputList->AddTail(poly);
}

// Adds a copy of the record to the output list. Clearing the output list, clip and part-output
// pointers and setting mode 0 stop the copy from emitting or clipping again. With a piece and
// position, the copy becomes one character at that point, turning about itself and aligned
// bottom-left (0) for bottom-row aligns, else top-left (2). Echelon array style becomes 0.
void EmitAnnoPart(GEOANNO& anno, const GEOVIEW& view, const char* piece, POINT* position)
{
    if (anno.m_pOutputList == nullptr) return;
    GEOANNO part = anno;
    part.m_pOutputList = nullptr;
    part.m_pClipRect = nullptr;
    part.m_pPartOutput = nullptr;
    part.m_nOutputMode = 0;
    if (piece != nullptr && position != nullptr) {
        part.m_strText = piece;
        part.m_ptPosition = *position;
        part.m_ptRotateCenter = *position;
        part.m_nAlignType = IsBottomRow(anno.m_nAlignType) ? 0 : 2;
    }
    part.m_nPositionType = 0;
    part.SetFormatStyle(0);
    if (anno.GetArrayStyle() == 2) part.SetArrayStyle(0);
    CGeoAnno* obj = new CGeoAnno(part);
    obj->SetGeoView(view);
    obj->CalculateAnnoBounds();
    anno.m_pOutputList->AddTail(obj);
}

// Places the dot at the character's middle, x + round(width / 2), with radius ch / 25 (ch 100
// gives 4); with slant and a device context the glyph overhang widens the width first.
void DrawEmphasisDot(CDC* pDC, UINT scale, POINT& p, const GEOVIEW& view, GEOANNO& anno, int ch, int cw, int cx,
                     int cy, int highlight)
{
    const int mode = anno.m_nOutputMode;
    // Sizes and places read from a file may be anything: the dot is placed in wide numbers and kept in
    // the coordinate range.
    int64_t width = cw;
    if ((view.m_dwTextFlags & GEOVIEW_TEXT_SLANT) && pDC != nullptr) {
        TEXTMETRIC tm;
        std::memset(&tm, 0, sizeof(tm));
        if (pDC->GetTextMetrics(&tm)) width += tm.tmOverhang;
    }
    int64_t py = p.y;
    // In mode 2 a non-bottom align places the point at the top of the character, so it is moved
    // down by the character height (y up).
    if (mode == 2 && !IsBottomRow(anno.m_nAlignType)) py -= ch;
    int64_t x = p.x + static_cast<int64_t>(RoundHalfUp(static_cast<double>(width) / 2.0));
    int64_t y = py;
    int64_t r = ch / 25;

    // The device path: mode 0, or modes 1 and 2 without an output list. The dot moves 2r along y
    // (device y down), and turns by the negated angle about (cx, cy).
    if ((mode != 1 && mode != 2) || anno.m_pOutputList == nullptr) {
        if (pDC == nullptr) return;
        if (IsTopRow(anno.m_nAlignType)) y += ch;
        y += 2 * r;
        POINT c = {Clamp64(x), Clamp64(y)};
        RotatePointAbout(cx, cy, &c, -EscapeRadians(anno));
        const int left = Clamp64(c.x - r), top = Clamp64(c.y - r), right = Clamp64(c.x + r), bottom = Clamp64(c.y + r);
        if (highlight) {
            CPen pen(PS_SOLID, 1, ANNO_HIGHLIGHT_COLOR);
            CSelectPenBrush sel(pDC, &pen, nullptr, false);
            pDC->Ellipse(left, top, right, bottom);
        } else {
            CPen pen(PS_SOLID, 1, view.m_crAnnoColor);
            CBrush brush(view.m_crAnnoColor);
            CSelectPenBrush sel(pDC, &pen, &brush, false);
            pDC->Ellipse(left, top, right, bottom);
        }
        return;
    }
    // Modes 1 and 2 place the dot as a circle object of the record's unit.
    if (mode == 1) {
        // In mode 1 the point is relative to (0, 0) in device units: it is converted to the
        // record's unit, offset by the position less the align offset, and lowered by 2 * (char
        // height / 25).
        x = static_cast<int64_t>(FromDevice(scale, anno.m_nUnit, x)) + anno.m_ptPosition.x;
        y = static_cast<int64_t>(anno.m_ptPosition.y) + FromDevice(scale, anno.m_nUnit, y) - 2 * (anno.m_nCharHeight / 25);
        r = FromDevice(scale, anno.m_nUnit, r);
        const int rw = GetRowWidth(anno.m_strText, anno.m_nCharWidth, anno.m_nCharHeight, anno.m_nColSpace);
        const CSize off = GetDeviceAlignOffset(anno.m_nAlignType, rw, anno.m_nCharHeight, anno.m_nCharHeight, 1.0);
        x -= off.cx;
        y -= off.cy;
    } else {
        // Mode 2 already works in record units with y up, so the dot moves 2r down.
        y -= 2 * r;
    }
    POINT c = {Clamp64(x), Clamp64(y)};
    RotatePointAbout(anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y, &c, EscapeRadians(anno));
    GEOVIEW style = GetDefaultGEOVIEW();
    style.m_bTransparent = 1;
    style.m_crLineColor = view.m_crAnnoColor;
    style.m_crFillColor = view.m_crAnnoColor;
    style.m_nFillShape = 0;
    style.m_nLineShape = 3;
    CGeoCircle* dot = new CGeoCircle(CPoint(c), static_cast<int>(Clamp64(r)));
    dot->SetUnit(anno.m_nUnit);
    dot->SetFace(1);
    dot->SetGeoView(style);
    dot->SetObjectData(ANNO_DATA_DOT);
    anno.m_pOutputList->AddTail(dot);
}

// Lengthens a strike or underline by t = round(tan(italic) * char height / 2) and shifts
// m_ptPosition.x by column and slant direction. With italic 150 (15 degrees) and height 100, t is
// 13, so the left column without the direction flag moves x by -13, the right column with it by
// +13, and the centre with it by +7. The caller restores the position.
void AdjustLineForSlant(int& length, GEOANNO& anno, const GEOVIEW& view)
{
    if (!(view.m_dwTextFlags & GEOVIEW_TEXT_SLANT)) return;
    const int t = RoundHalfUp(std::tan(anno.m_fItalicAngle * kAnnoPi / 1800.0) * anno.m_nCharHeight / 2.0);
    // A length or place at the edge of the range stays there.
    length = Clamp64(static_cast<int64_t>(length) + t);
    const bool dir = (view.m_dwTextFlags & GEOVIEW_TEXT_SLANT_DIR) != 0;
    const int column = GetAlignColumnCode(anno.m_nAlignType);
    LONG& x = anno.m_ptPosition.x;
    if (column == 0 && !dir)
        x = Clamp64(static_cast<int64_t>(x) - t);
    else if (column == 1 && dir)
        x = Clamp64(static_cast<int64_t>(x) + t);
    else if (column == 2 && dir)
        x = Clamp64(static_cast<int64_t>(x) + RoundHalfUp(t / 2.0));
}

namespace {

// Builds a bar of height char height / 25 along the row: an underline at the row's base, or a
// strike line raised by trunc(h / 2.5 - h / 50). The bar turns about the rotation centre, and
// m_ptPosition is restored after the slant adjustment changed it.
void DrawRowBar(CDC* pDC, UINT scale, CPoint origin, CPoint offset, const GEOVIEW& view, GEOANNO& anno, int highlight,
                bool strike)
{
    const CPoint keep = anno.m_ptPosition;
    int L = GetRowWidth(anno.m_strText, anno.m_nCharWidth, anno.m_nCharHeight, anno.m_nColSpace);
    const int H = anno.m_nCharHeight;
    AdjustLineForSlant(L, anno, view);
    // Worked out in wide numbers and kept in the coordinate range: sizes read from a file may be anything.
    int64_t bx = anno.m_ptPosition.x, by = anno.m_ptPosition.y;
    // A worked example: align 4, L 300, H 100 and position (1000, 500) give base (850, 450) and an
    // underline from y 450 to 454; the strike line sits at 450 + 38 = 488.
    if (IsTopRow(anno.m_nAlignType)) by -= H;
    const CSize off = GetCharAlignOffset(anno.m_nAlignType, L, H, 1.0);
    bx -= off.cx;
    by -= off.cy;
    const int barHeight = anno.m_nCharHeight / 25;
    int64_t lo = by;
    if (strike) lo = by + TruncClamp(anno.m_nCharHeight / 2.5 - (anno.m_nCharHeight / 50));
    const LONG x0 = Clamp64(bx), x1 = Clamp64(bx + L), y0 = Clamp64(lo), y1 = Clamp64(lo + barHeight);
    POINT bar[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    DrawPolygonOrEmit(pDC, scale, origin, offset, view, anno, bar, 5, anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y,
                      strike ? ANNO_DATA_STRIKE : ANNO_DATA_UNDERLINE, highlight);
    anno.m_ptPosition = keep;
}

}  // namespace

void DrawUnderline(CDC* pDC, UINT scale, UINT /*scale2*/, CPoint origin, CPoint offset, const GEOVIEW& view,
                   GEOANNO& anno, RECT* /*pClip*/, int highlight)
{
    // Needs the underline flag and a non-empty text.
    if (!(view.m_dwTextFlags & GEOVIEW_TEXT_UNDERLINE) || anno.m_strText.IsEmpty()) return;
    DrawRowBar(pDC, scale, origin, offset, view, anno, highlight, false);
}

void DrawStrikeLine(CDC* pDC, UINT scale, UINT /*scale2*/, CPoint origin, CPoint offset, const GEOVIEW& view,
                    GEOANNO& anno, RECT* /*pClip*/, int highlight)
{
    // Needs the strike flag and a non-empty text.
    if (!(view.m_dwTextFlags & GEOVIEW_TEXT_STRIKE) || anno.m_strText.IsEmpty()) return;
    DrawRowBar(pDC, scale, origin, offset, view, anno, highlight, true);
}
