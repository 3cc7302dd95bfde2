/*
 * Turns annotation records into GDI fonts and glyph outlines. CreateAnnoFont fills a LOGFONT from
 * the view and the annotation, selects the font into the DC and returns the font it replaced.
 * DrawCharOutline then records one character as a path and, depending on the output mode, the
 * highlight flag and the slant or shoulder-shear flags, either strokes it, fills it at sub-pixel
 * precision, or shears, turns and fills it with whole-pixel points. In output mode 1 the sheared
 * path goes to EmitGlyphPolygons, which appends polygons to the annotation's output list. Angles
 * throughout are tenths of a degree, turned into radians by multiplying by pi/1800.
 */
#include "annotation/AnnoFont.h"

#include "annotation/AnnoDefaults.h"
#include "annotation/AnnoLayout.h"
#include "core/GeoView.h"
#include "vector/GeoPolygonLine.h"

#include <win32/gdirecord.h>
#include <afx/Dc.h>
#include <ostrel/Units.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

const double kAnnoPi = 3.1415926;

// Adds 0.5 and truncates toward zero, so negative values round up: -1.7 becomes trunc(-1.2) = -1.
int RoundHalfUp(double v) { return static_cast<int>(std::trunc(v + 0.5)); }

// Keeps a double inside the int range: NaN and infinity give 0, and larger magnitudes stick at
// INT_MAX or INT_MIN instead of wrapping.
int TruncInt(double v)
{
    if (!std::isfinite(v)) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(std::trunc(v));
}

// Each row pairs a size name with a size value. GetFontSizeByK reports the value times ten, and
// GetFontKBySize reverses that. The numeric names carry a quarter of their number, so "12" holds
// 3.0.
const tagANNOFONTSIZE kFontSizes[] = {
    {"特号", 15.75}, {"小特", 14.7}, {"初号", 12.6}, {"小初", 10.5}, {"一号", 9.8},  {"小一", 8.5},
    {"二号", 7.35},  {"小二", 6.3},  {"三号", 5.513}, {"小三", 5.0}, {"四号", 4.5},  {"小四", 4.2},
    {"五号", 3.675}, {"小五", 3.15}, {"六号", 2.8},  {"小六", 2.756}, {"七号", 2.1}, {"八号", 1.4},
    {"7", 7 * 0.25},   {"8", 8 * 0.25},   {"9", 9 * 0.25},   {"10", 10 * 0.25}, {"11", 11 * 0.25},
    {"12", 12 * 0.25}, {"13", 13 * 0.25}, {"14", 14 * 0.25}, {"15", 15 * 0.25}, {"16", 16 * 0.25},
    {"18", 18 * 0.25}, {"20", 20 * 0.25}, {"24", 24 * 0.25}, {"28", 28 * 0.25}, {"32", 32 * 0.25},
    {"38", 38 * 0.25}, {"44", 44 * 0.25}, {"50", 50 * 0.25}, {"56", 56 * 0.25}, {"62", 62 * 0.25},
};

// Each row holds a face name with its width and height factors, which FindFaceScale and
// GetSizeWithScale read.
const tagANNOFACESCALE kFaceScales[] = {
    {"宋体", 1.1, 1.1}, {"隶书", 1.4, 1.4}, {"黑体", 1.1, 1.1}, {"仿宋", 1.1, 1.1}, {"楷体_GB2312", 1.1, 1.1},
};

// The shear angle after its direction and folding rules.
double FoldShear(double a)
{
    if (!std::isfinite(a)) return 0.0;  // an angle read from a file that is no number shears nothing
    // A value above pi/2 loses a quarter turn and one below -pi gains one; anything between passes
    // unchanged. For example, 2.0 becomes 0.429.
    if (a > M_PI / 2) a -= M_PI / 2;
    if (a < -M_PI) a += M_PI / 2;
    return a;
}

}  // namespace

// count receives the number of rows; the returned pointer refers to the static table itself.
const tagANNOFONTSIZE* GetAnnoFontSizeTable(int& count)
{
    count = static_cast<int>(sizeof(kFontSizes) / sizeof(kFontSizes[0]));
    return kFontSizes;
}

const tagANNOFACESCALE* GetAnnoFaceScaleTable(int& count)
{
    count = static_cast<int>(sizeof(kFaceScales) / sizeof(kFaceScales[0]));
    return kFaceScales;
}

// Returns the font that was selected before, which the caller must select back, or nullptr when
// pDC is null, scale is not positive or the font cannot be created. scale2 is not read.
CFont* CreateAnnoFont(CDC* pDC, UINT scale, UINT /*scale2*/, const GEOVIEW& view, GEOANNO& anno, CFont& font)
{
    if (pDC == nullptr) return nullptr;
    LOGFONT lf;
    std::memset(&lf, 0, sizeof(lf));
    // The face name is copied at the full buffer size and then cut at the last element, so a name
    // that fills the buffer still ends in a terminator.
    std::memcpy(lf.lfFaceName, view.m_szFaceName, sizeof(lf.lfFaceName));
    lf.lfFaceName[sizeof(lf.lfFaceName) - 1] = 0;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 0;
    lf.lfQuality = 2;
    lf.lfPitchAndFamily = 0x22;
    lf.lfCharSet = 134;
    // The bold flag forces weight 700; otherwise the annotation's own weight value is used.
    lf.lfWeight = (view.m_dwTextFlags & GEOVIEW_TEXT_BOLD) ? 700 : anno.m_nBoldValue;
    // Slanted and shoulder-sheared text is turned later by DrawCharOutline, and mode-1 output is
    // turned by EmitGlyphPolygons. In those cases, and for position type 2, the font itself stays
    // unturned so the turn is not applied twice.
    const bool upright = (view.m_dwTextFlags & (GEOVIEW_TEXT_SLANT | GEOVIEW_TEXT_SONGJIAN)) != 0 ||
                         anno.m_nPositionType == 2 || anno.m_nOutputMode == 1;
    lf.lfOrientation = upright ? 0 : TruncInt(anno.m_fEscapeAngle);
    lf.lfEscapement = upright ? 0 : TruncInt(anno.m_fOrientAngle);
    // The cast catches a scale above INT_MAX as well as zero.
    if (static_cast<int>(scale) <= 0) return nullptr;

    // The font's average width is half the character width, so a single-byte character fills half
    // a cell and a two-byte one fills a whole cell. A width of 35 gives 17.5, which rounds to 18
    // before conversion.
    LONG w = ::RPtoLP(scale, anno.m_nUnit, static_cast<LONG>(RoundHalfUp(anno.m_nCharWidth / 2.0)), 1.0);
    LONG h = ::RPtoLP(scale, anno.m_nUnit, static_cast<LONG>(anno.m_nCharHeight), 1.0);
    // Both sizes are kept at least 1, because zero in a LOGFONT asks for a default size. The
    // negative height makes GDI match the character height rather than the cell height.
    lf.lfWidth = w < 1 ? 1 : w;
    lf.lfHeight = -(h < 1 ? 1 : h);

    // Mode-1 output always uses the left/bottom rule of alignment 0.
    const int align = anno.m_nOutputMode == 1 ? 0 : anno.m_nAlignType;
    // Alignment codes 2, 5 and 8 anchor text by its top and the rest of 0..8 by its bottom. An
    // out-of-range code leaves the DC's alignment as it was.
    if (align == 2 || align == 5 || align == 8)
        pDC->SetTextAlign(TA_TOP | TA_LEFT);
    else if (align >= 0 && align <= 8)
        pDC->SetTextAlign(TA_BOTTOM | TA_LEFT);

    if (!font.CreateFontIndirect(&lf)) return nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(view.m_crAnnoColor);
    return pDC->SelectObject(&font);
}

// Shifts each point's y in proportion to its distance in x from an anchor column. The anchor is
// the least x for a non-negative angle and the greatest x otherwise, so points on the anchor
// column stay put. With tan 0.1 and x of 10, 20 and 30, the shifts are 0, 1 and 2, subtracted from
// y when subtract is set.
void ShearShoulder(POINT* pts, int n, double radians, int directionBit, int subtract)
{
    if (pts == nullptr || n < 2) return;
    // A zero direction bit negates the angle; ShearSlant uses the opposite convention.
    double a = directionBit == 0 ? -radians : radians;
    a = FoldShear(a);
    const double t = std::tan(a);
    LONG base = pts[0].x;
    for (int i = 1; i < n; ++i) base = a >= 0 ? std::min(base, pts[i].x) : std::max(base, pts[i].x);
    // Points at the edge of the coordinate range stay there.
    for (int i = 0; i < n; ++i) {
        const double d = TruncInt(t * (static_cast<double>(pts[i].x) - base));
        pts[i].y = TruncInt(static_cast<double>(pts[i].y) + (subtract ? -d : d));
    }
}

// Shifts each point's x by tan(angle) times its height above or below y0, so points on the
// baseline y0 stay put. With tan 0.2, a point 10 units from y0 moves 2 units in x.
void ShearSlant(POINT* pts, int n, int y0, double radians, int directionBit)
{
    if (pts == nullptr || n < 2) return;
    double a = directionBit != 0 ? -radians : radians;
    a = FoldShear(a);
    const double t = std::tan(a);
    for (int i = 0; i < n; ++i)
        pts[i].x = TruncInt(static_cast<double>(pts[i].x) + TruncInt((static_cast<double>(pts[i].y) - y0) * t));
}

namespace {

double ShearAngle(double radians, bool negate) { return FoldShear(negate ? -radians : radians); }

// Fills the closed glyph path of the DC, sheared and turned as ShearShoulder, ShearSlant and
// RotatePoints would, but at sub-pixel precision and antialiased: whole-pixel points and an aliased fill
// break the hairline strokes of a glyph at map sizes, where upright lettering stays whole and smooth.
void FillShearedOutline(CDC* pDC, const GEOVIEW& view, const GEOANNO& anno, int x, int y)
{
    // The first call, with null buffers, only returns the number of path points. The second call
    // must return that same count, or nothing is drawn.
    const HDC hdc = pDC->m_hDC;
    const int n = win32::GetPathPrecise(hdc, nullptr, nullptr, 0);
    if (n < 1) return;
    std::unique_ptr<double[]> xy(new (std::nothrow) double[2 * static_cast<size_t>(n)]);
    std::unique_ptr<BYTE[]> types(new (std::nothrow) BYTE[n]);
    if (!xy || !types || win32::GetPathPrecise(hdc, xy.get(), types.get(), n) != n) return;

    const DWORD flags = view.m_dwTextFlags;
    // The shoulder shear runs before the slant, as it does in DrawCharOutline. The slant reads the
    // y values the shoulder shear has already moved, so swapping the order changes the shape.
    if ((flags & GEOVIEW_TEXT_SONGJIAN) && n >= 2) {
        const double a = ShearAngle(GetCurrentSongJianAngle() * kAnnoPi / 1800.0, (flags & GEOVIEW_TEXT_SONGJIAN_DIR) == 0);
        const double t = std::tan(a);
        double base = xy[0];
        for (int i = 1; i < n; ++i) base = a >= 0 ? std::min(base, xy[2 * i]) : std::max(base, xy[2 * i]);
        // Subtracting the shift matches ShearShoulder with subtract set, but keeps fractions.
        for (int i = 0; i < n; ++i) xy[2 * i + 1] -= t * (xy[2 * i] - base);
    }
    if ((flags & GEOVIEW_TEXT_SLANT) && n >= 2) {
        const double t = std::tan(ShearAngle(anno.m_fItalicAngle * kAnnoPi / 1800.0, (flags & GEOVIEW_TEXT_SLANT_DIR) != 0));
        // Points on the baseline y stay put, as in ShearSlant.
        for (int i = 0; i < n; ++i) xy[2 * i] += (xy[2 * i + 1] - y) * t;
    }
    // The path is turned about the text origin (x, y) by the negated orientation angle, the same
    // turn RotatePoints applies on the whole-pixel path.
    const double turn = -(anno.m_fOrientAngle * kAnnoPi / 1800.0);
    if (turn != 0.0) {
        const double c = std::cos(turn), s = std::sin(turn);
        for (int i = 0; i < n; ++i) {
            const double dx = xy[2 * i] - x, dy = xy[2 * i + 1] - y;
            xy[2 * i] = x + dx * c - dy * s;
            xy[2 * i + 1] = y + dx * s + dy * c;
        }
    }

    // The path is rebuilt from the transformed points, keeping the original point types.
    pDC->BeginPath();
    win32::PolyDrawPrecise(hdc, xy.get(), types.get(), n);
    pDC->EndPath();
    CBrush brush(view.m_crAnnoColor);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    pDC->SetPolyFillMode(WINDING);
    win32::FillPathSmooth(hdc, view.m_crAnnoColor);
    // The DC's previous brush is restored so the local brush can be destroyed while not selected.
    if (oldBrush) pDC->SelectObject(oldBrush);
}

}  // namespace

void DrawCharOutline(CDC* pDC, UINT scale, const GEOVIEW& view, GEOANNO& anno, const char* character, int x, int y,
                     int highlight)
{
    if (pDC == nullptr || character == nullptr) return;
    const DWORD flags = view.m_dwTextFlags;
    const bool sheared = (flags & (GEOVIEW_TEXT_SLANT | GEOVIEW_TEXT_SONGJIAN)) != 0;

    // A miter limit of 1 bevels sharp glyph corners when the outline is stroked, so they do not
    // run out into spikes.
    pDC->SetMiterLimit(1.0f);
    pDC->BeginPath();
    pDC->CloseFigure();
    pDC->TextOut(x, y, character, static_cast<int>(std::strlen(character)));
    pDC->EndPath();

    // An unsheared highlight only needs the outline of the text as drawn, so no path points are
    // read back.
    if (highlight && !sheared) {
        pDC->StrokePath();
        return;
    }
    // Every nonzero output mode flattens curves into line segments. EmitGlyphPolygons treats each
    // path point as a polygon vertex, so unflattened Bézier control points would become vertices.
    if (anno.m_nOutputMode != 0) pDC->FlattenPath();
    // Every non-highlight fill outside mode 1 takes the sub-pixel route; only highlights and
    // mode-1 output continue to the whole-pixel path below.
    if (anno.m_nOutputMode != 1 && !highlight) {
        FillShearedOutline(pDC, view, anno, x, y);
        return;
    }

    const int n = pDC->GetPath(nullptr, nullptr, 0);
    if (n < 1) return;
    std::unique_ptr<POINT[]> pts(new (std::nothrow) POINT[n]);
    std::unique_ptr<BYTE[]> types(new (std::nothrow) BYTE[n]);
    if (!pts || !types) return;
    if (pDC->GetPath(pts.get(), types.get(), n) != n) return;

    // The shoulder shear comes first, as in FillShearedOutline, because the slant depends on the y
    // values it produces.
    if (flags & GEOVIEW_TEXT_SONGJIAN)
        ShearShoulder(pts.get(), n, GetCurrentSongJianAngle() * kAnnoPi / 1800.0, flags & GEOVIEW_TEXT_SONGJIAN_DIR, 1);
    if (flags & GEOVIEW_TEXT_SLANT)
        ShearSlant(pts.get(), n, y, anno.m_fItalicAngle * kAnnoPi / 1800.0, flags & GEOVIEW_TEXT_SLANT_DIR);

    // Mode-1 points leave here unturned and unfilled; EmitGlyphPolygons turns them by the escape
    // angle instead.
    if (anno.m_nOutputMode == 1) {
        EmitGlyphPolygons(anno, view, n, pts.get(), types.get(), scale);
        return;
    }

    RotatePoints(x, y, pts.get(), pts.get(), n, -(anno.m_fOrientAngle * kAnnoPi / 1800.0));
    pDC->BeginPath();
    pDC->PolyDraw(pts.get(), types.get(), n);
    pDC->EndPath();
    if (highlight) {
        pDC->StrokePath();
        return;
    }
    CBrush brush(view.m_crAnnoColor);
    CPen pen(PS_INSIDEFRAME, 1, view.m_crAnnoColor);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    pDC->SetPolyFillMode(WINDING);
    pDC->FillPath();
    if (oldPen) pDC->SelectObject(oldPen);
    if (oldBrush) pDC->SelectObject(oldBrush);
}

// Converts a flattened device-space glyph path into annotation polygons. Each point is mapped back
// to the annotation's units, moved to the annotation position less its alignment offset, and
// turned about the rotation centre by the escape angle. Each figure then becomes one
// CGeoPolygonLine, with IDs counting up from 0.
void EmitGlyphPolygons(GEOANNO& anno, const GEOVIEW& view, int n, POINT* pts, BYTE* types, UINT scale)
{
    if (anno.m_pOutputList == nullptr || pts == nullptr || types == nullptr || n < 1) return;
    GEOVIEW style = GetDefaultGEOVIEW();
    style.m_crLineColor = view.m_crAnnoColor;
    style.m_crFillColor = view.m_crAnnoColor;
    style.m_nLineShape = 3;
    style.m_nFillShape = 0;
    style.m_bTransparent = 1;

    const int w = GetRowWidth(anno.m_strText, anno.m_nCharWidth, anno.m_nCharHeight, anno.m_nColSpace);
    const CSize off = GetDeviceAlignOffset(anno.m_nAlignType, w, anno.m_nCharHeight, anno.m_nCharHeight, 1.0);
    const double turn = anno.m_fEscapeAngle * kAnnoPi / 1800.0;

    std::unique_ptr<POINT[]> map(new (std::nothrow) POINT[n]);
    if (!map) return;
    for (int i = 0; i < n; ++i) {
        POINT p;
        p.x = ::LPtoRP(scale, anno.m_nUnit, static_cast<LONG>(pts[i].x), 1.0);
        // The y value is negated in 64 bits, so LONG_MIN does not overflow, which flips the device
        // axis before the units are converted.
        p.y = ::LPtoRP(scale, anno.m_nUnit, static_cast<LONG>(-static_cast<int64_t>(pts[i].y)), 1.0);
        p.x += anno.m_ptPosition.x - off.cx;
        p.y += anno.m_ptPosition.y - off.cy;
        RotatePointAbout(anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y, &p, turn);
        map[i] = p;
    }

    int id = 0;
    auto emit = [&](int from, int to) {  // points from..to inclusive
        const int count = to - from + 1;
        if (count < 1) return;
        CGeoPolygonLine* poly = new CGeoPolygonLine(count, map.get() + from, FALSE);
        poly->SetUnit(anno.m_nUnit);
        poly->SetGeoView(style);
        poly->SetID(static_cast<UINT>(id++));
        poly->SetObjectData(ANNO_DATA_GLYPH);
        anno.m_pOutputList->AddTail(poly);
    };
    int start = -1;
    for (int i = 0; i < n; ++i) {
        // PT_MOVETO shares bits with PT_LINETO and PT_BEZIERTO, so the whole flag value is
        // compared. A new move ends any figure still open before it.
        if ((types[i] & PT_MOVETO) == PT_MOVETO) {
            if (start >= 0) emit(start, i - 1);
            start = i;
        }
        // A close flag ends the figure including the closing point, and a later close without a
        // move emits nothing.
        if (types[i] & PT_CLOSEFIGURE) {
            if (start >= 0) emit(start, i);
            start = -1;
        }
    }
}

// Returns the table value times ten for an exact name match: "12" gives 30.0. An unknown name
// gives 25.0.
double GetFontSizeByK(CString& name)
{
    for (const tagANNOFONTSIZE& row : kFontSizes)
        if (std::strcmp(static_cast<LPCSTR>(name), row.name) == 0) return row.mm * 10.0;
    return 25.0;
}

BOOL GetFontKBySize(double size, CString& name)
{
    for (const tagANNOFONTSIZE& row : kFontSizes) {
        // The comparison is exact, so only a size that divides back to a stored value finds a
        // name, and the first matching row wins.
        if (row.mm == size / 10.0) {
            name = row.name;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FindFaceScale(const CString& face, double& sx, double& sy)
{
    for (const tagANNOFACESCALE& row : kFaceScales) {
        if (std::strcmp(static_cast<LPCSTR>(face), row.face) == 0) {
            sx = row.sx;
            sy = row.sy;
            return TRUE;
        }
    }
    // An unknown face reports factors of 1.0 along with FALSE.
    sx = sy = 1.0;
    return FALSE;
}

// Scales the width and height by the face's factors, multiplying when enlarge is set and dividing
// otherwise, with truncation. With a factor of 1.1, a width of 100 becomes 110, or 90 when
// shrinking (100/1.1 = 90.9). An empty or unknown face leaves both sizes untouched.
void GetSizeWithScale(int& width, int& height, CString& face, CString& /*unused*/, int enlarge)
{
    if (face.IsEmpty()) return;
    double sx = 1.0, sy = 1.0;
    if (!FindFaceScale(face, sx, sy)) return;
    if (enlarge) {
        width = TruncInt(width * sx);
        height = TruncInt(height * sy);
    } else {
        width = TruncInt(width / sx);
        height = TruncInt(height / sy);
    }
}
