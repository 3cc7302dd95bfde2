/*
 * Draws the box behind or around an annotation's text, and draws text that spans several rows or
 * is wrapped inside a bounding box. The row and box paths rewrite the GEOANNO record's text,
 * position, align type and column space for each row before passing it to DrawAnnoRow.
 * DrawBoxedAnno saves those fields and restores them at the end, except in mode 4. DrawAnnoRows
 * leaves the last row's values in the record. The output mode picks the work: 1 and 2 also add
 * polygons to the record's output list, 3 stops at a working y and reports the bytes used, 4 draws
 * no box and makes boxed text re-flow its string, and 5 passes rows to EmitAnnoPart.
 */
#include "annotation/AnnoBlockDraw.h"

#include "annotation/AnnoDefaults.h"
#include "annotation/AnnoLayout.h"
#include "annotation/AnnoTextDraw.h"
#include "core/GeoView.h"
#include "vector/GeoPolygonLine.h"
#include "vector/GeoRect.h"

#include <afx/Dc.h>
#include <ostrel/Units.h>

#include <cmath>
#include <cstdint>

namespace {

// Angles are stored in tenths of a degree and become radians as tenths * kAnnoPi / 1800, so 900
// tenths gives about 1.5708.
const double kAnnoPi = 3.1415926;

int RoundHalfUp(double v) { return static_cast<int>(std::trunc(v + 0.5)); }

// Saturating conversion: NaN or infinity gives 0, 3e9 gives 2147483647, and -1.9 truncates to -1.
int TruncInt(double v)
{
    if (!std::isfinite(v)) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(std::trunc(v));
}

// Tangent of an angle in tenths of a degree. 150 tenths (15 degrees) gives about 0.268, so a char
// height of 100 leans 26 units.
double TanTenths(float tenths) { return std::tan(tenths * kAnnoPi / 1800.0); }

bool IsSlanted(const GEOVIEW& view) { return (view.m_dwTextFlags & GEOVIEW_TEXT_SLANT) != 0; }

}  // namespace

// Nothing is drawn when WantCharBoxes asks for per-character boxes. A filled or shown frame is
// drawn as a frame (frame 1) in the record's back colour. Otherwise, unless the view is
// transparent, a plain background (frame 0) is drawn in the DC's current background colour, or
// white when there is no DC.
void DrawAnnoBackground(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& view,
                        GEOANNO& anno, RECT* pClip, int highlight, tagGEOFORMAT* pFormat)
{
    if (WantCharBoxes(scale2, anno, view)) return;
    if (anno.GetFillFrame() || anno.GetShowFrame()) {
        DrawAnnoBox(pDC, scale, scale2, origin, offset, view, anno, anno.m_crBackColor, 1, pClip, highlight, pFormat);
        return;
    }
    if (view.m_dwTextFlags & GEOVIEW_TEXT_TRANSPARENT) return;
    const COLORREF bk = pDC ? pDC->GetBkColor() : RGB(255, 255, 255);
    DrawAnnoBox(pDC, scale, scale2, origin, offset, view, anno, bk, 0, pClip, highlight, pFormat);
}

// Builds a closed five-point box from the text's unturned corners. It widens the box by a margin,
// stretches it for slant and SongJian, and turns it. Modes 1 and 2 also add it to the output list,
// and the box is drawn when a DC is given. Mode 4 never gets a box; mode 5 only gets frames.
void DrawAnnoBox(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& view, GEOANNO& anno,
                 COLORREF colour, int frame, RECT* /*pClip*/, int highlight, tagGEOFORMAT* pFormat)
{
    const int mode = anno.m_nOutputMode;
    if (mode == 4 || (mode == 5 && frame == 0)) return;
    // Formatted text measures its box with its spacing; without the spacing it has no box.
    if (anno.GetFormatStyle() && anno.m_nPositionType != 2 && pFormat == nullptr) return;
    CPoint c[4];
    GetFourSquarePoint(anno, c, 0, pFormat);

    const int64_t s = scale2;
    // A stored buffer width or frame line may hold any value: the margin is worked out wide and the
    // corners clamped, so that neither converts out of range.
    const double margin = std::trunc((double)(s * view.m_nBufferWidth) / 10.0 + 0.5) +
                          (frame == 1 ? TruncInt(s * (double)anno.m_fLineWidth / 20.0) : 0);
    const auto grow = [margin](LONG v, int sign) { return static_cast<LONG>(TruncInt(v + sign * margin)); };
    POINT pts[5] = {{grow(c[0].x, -1), grow(c[0].y, -1)}, {grow(c[1].x, 1), grow(c[1].y, -1)},
                    {grow(c[2].x, 1), grow(c[2].y, 1)}, {grow(c[3].x, -1), grow(c[3].y, 1)}, {0, 0}};
    // The slants move corners that may already sit at the edge of the range: they stop there.
    const auto shift = [](LONG& v, double by) { v = static_cast<LONG>(TruncInt(static_cast<double>(v) + by)); };
    // The box is widened by the italic lean w = tan(italic) * char height. With the
    // slant-direction flag, the right corners 1 and 2 move right; without it, the left corners 0
    // and 3 move left.
    if (IsSlanted(view)) {
        const int w = TruncInt(TanTenths(anno.m_fItalicAngle) * anno.m_nCharHeight);
        if (view.m_dwTextFlags & GEOVIEW_TEXT_SLANT_DIR) {
            shift(pts[1].x, w);
            shift(pts[2].x, w);
        } else {
            shift(pts[0].x, -static_cast<double>(w));
            shift(pts[3].x, -static_cast<double>(w));
        }
    }
    // With GEOVIEW_TEXT_SONGJIAN, corners 2 and 3 move in y by tan(current SongJian angle) * char
    // width.
    if (view.m_dwTextFlags & GEOVIEW_TEXT_SONGJIAN) {
        const int w = TruncInt(TanTenths(GetCurrentSongJianAngle()) * anno.m_nCharWidth);
        shift(pts[2].y, w);
        shift(pts[3].y, w);
    }
    // Repeating corner 0 closes the outline, so the rotation covers all five points and Polyline
    // draws all four sides.
    pts[4] = pts[0];
    // Box text (position type 2) is never turned; other text turns by its escape angle about the
    // rotation centre.
    if (anno.m_nPositionType != 2)
        RotatePoints(anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y, pts, pts, 5,
                     anno.m_fEscapeAngle * kAnnoPi / 1800.0);

    // A CGeoPolygonLine of the first four points is handed to the output list and is not deleted
    // here.
    if ((mode == 1 || mode == 2) && anno.m_pOutputList != nullptr) {
        GEOVIEW style = GetDefaultGEOVIEW();
        style.m_crLineColor = colour;
        style.m_crFillColor = colour;
        style.m_nLineShape = 3;
        style.m_nFillShape = 0;
        style.m_bTransparent = 1;
        DWORD data;
        CGeoPolygonLine* poly = new CGeoPolygonLine(4, pts, FALSE);
        poly->SetUnit(anno.m_nUnit);
        // Backgrounds and filled frames become faces with line width -1, tagged background or
        // fill-frame. An outline-only frame keeps the record's line width and is tagged
        // frame-line.
        if (frame == 0 || anno.GetFillFrame()) {
            data = frame == 0 ? ANNO_DATA_BACKGROUND : ANNO_DATA_FILLFRAME;
            style.m_fLineWidth = -1.0f;
            poly->SetFace(1);
        } else {
            data = ANNO_DATA_FRAMELINE;
            style.m_fLineWidth = anno.m_fLineWidth;
        }
        poly->SetGeoView(style);
        poly->SetObjectData(data);
        anno.m_pOutputList->AddTail(poly);
    }

    // Without a DC only the list output above happens.
    if (pDC == nullptr) return;
    for (POINT& p : pts) p = MapPoint(scale, origin, offset, anno.m_nUnit, p);
    // A highlight draws only the outline with a NOTXOR pen, so drawing it a second time restores
    // the pixels. It returns before any fill.
    if (highlight) {
        const int oldRop = pDC->SetROP2(R2_NOTXORPEN);
        CPen pen(PS_SOLID, 1, ANNO_HIGHLIGHT_COLOR);
        CPen* oldPen = pDC->SelectObject(&pen);
        pDC->Polyline(pts, 5);
        if (oldPen) pDC->SelectObject(oldPen);
        pDC->SetROP2(oldRop);
        return;
    }
    int width = 1;
    int oldRop = -1;
    // The frame pen width is scale2 * line width / scale, with a scale of 0 taken as 1; line width
    // 2, scale2 100 and scale 50 give 4. A frame sets the background mode to transparent and
    // leaves it so. A background uses a copy pen, and its old ROP is put back at the end.
    if (frame == 1) {
        width = TruncInt(s * (double)anno.m_fLineWidth / (scale == 0 ? 1.0 : (double)scale));
        pDC->SetBkMode(TRANSPARENT);
    } else {
        oldRop = pDC->SetROP2(R2_COPYPEN);
    }
    CPen pen(PS_SOLID, width, colour);
    CBrush brush(colour);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush;
    // The null stock brush makes Polygon draw only the edges of an outline-only frame.
    if (frame == 0 || anno.GetFillFrame())
        oldBrush = pDC->SelectObject(&brush);
    else
        oldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
    pDC->Polygon(pts, 5);
    if (oldPen) pDC->SelectObject(oldPen);
    if (oldBrush) pDC->SelectObject(oldBrush);
    if (oldRop != -1) pDC->SetROP2(oldRop);
}

// Moves the position from the block's anchor to the first row, with y up. Aligns 0, 3 and 6 rise
// by H - charHeight: 3 rows of 100 with row space 20 give H 340 and a rise of 240. Aligns 1, 4 and
// 7 rise by H/2 - charHeight and become 0, 3 and 6, so each row is then anchored like a first-row
// align. Other aligns are untouched, and W is not used.
void PlaceRowsBlock(GEOANNO& anno, int W, int H, int charHeight)
{
    (void)W;
    switch (anno.m_nAlignType) {
    case 0:
    case 6:
    case 3:
        anno.m_ptPosition.y += H - charHeight;
        break;
    case 1:
    case 7:
        anno.m_ptPosition.y += H / 2 - charHeight;
        anno.m_nAlignType = anno.m_nAlignType == 1 ? 0 : 6;
        break;
    case 4:
        anno.m_ptPosition.y += H / 2 - charHeight;
        anno.m_nAlignType = 3;
        break;
    default:
        break;
    }
}

// Sums character widths (wide chars full, single-byte half, rounded) and spreads what is left over
// the gaps. With W 500, charWidth 100 and two single-byte chars plus one wide char, d = 200 and
// space = 300 / 2 = 150. One character or none leaves space as passed in. A row wider than W gives
// a negative space.
int JustifyRowSpace(const CString& row, int W, int charWidth, int& space)
{
    const char* bytes = static_cast<LPCSTR>(row);
    const int len = row.GetLength();
    int d = 0, n = 0, pos = 0;
    while (pos < len) {
        // NextCharPos advances pos past one character and reports whether it was wide.
        const bool wide = NextCharPos(bytes, pos, len) != FALSE;
        d += wide ? charWidth : RoundHalfUp(charWidth / 2.0);
        ++n;
    }
    if (n > 1) space = (W - d) / (n - 1);
    return space;
}

// Splits the text into rows by its array style and moves the anchor to the first row. Each row is
// then drawn from the same record, one after another. Only the single-row case stores
// DrawAnnoRow's result in m_nIndexResult.
void DrawAnnoRows(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& view, GEOANNO& anno,
                  RECT* pClip, int highlight, int nWord8, int scaleWidths)
{
    int g = anno.m_nColSpace;
    const int style = anno.GetArrayStyle();
    const bool echelon = style == 2;
    double ra = 0.0;
    tagECHELONSTEPS steps;
    // Echelon text keeps ra, the part of the escape angle that FoldAngle removes, to turn each row
    // start. GetEchelonSteps gets the record while it still holds its angles, and the rows are
    // then laid out unturned.
    if (echelon) {
        const double esc = anno.m_fEscapeAngle * kAnnoPi / 1800.0;
        ra = esc - FoldAngle(esc);
        GetEchelonSteps(anno, steps, 0);
        anno.m_fEscapeAngle = 0.0f;
        anno.m_fOrientAngle = 0.0f;
    }
    CStringArray rows;
    const int n = CalculateMultiLineRows(anno.m_strText, rows, style);
    // No rows: nothing is drawn and m_nIndexResult is left as it was.
    if (n < 1) return;
    const int ch = anno.m_nCharHeight;
    // H counts n rows plus n - 1 truncated row spaces: 3 rows of 100 with row space 20 give 340.
    const int W = GetMaxWidth(rows, anno.m_nCharWidth, ch, g, anno.m_fItalicAngle, IsSlanted(view) ? 1 : 0);
    const int H = n * ch + TruncInt(anno.m_nRowSpace * (double)(n - 1));
    // Echelon text starts its first row at the anchor itself.
    if (!echelon) PlaceRowsBlock(anno, W, H, ch);

    if (n == 1) {
        anno.m_strText = rows[0];
        anno.m_nIndexResult =
            DrawAnnoRow(pDC, scale, scale2, origin, offset, view, anno, pClip, highlight, nWord8, scaleWidths);
        return;
    }
    int x0 = anno.m_ptPosition.x, y = anno.m_ptPosition.y;
    const int a0 = anno.m_nAlignType;
    const int mode = anno.m_nOutputMode;
    // With two-sided alignment, each row's column space is recomputed to span W. A one-character
    // row is instead centred with align 3 at x0 + W/2, for example x0 + 250 when W is 500.
    const bool two = anno.GetTwoAlign() != FALSE;
    int bytes = 0;
    for (int i = 0; i < n; ++i) {
        const CString row = rows[i];
        bytes += row.GetLength();
        if (two) JustifyRowSpace(row, W, anno.m_nCharWidth, g);
        anno.m_strText = row;
        anno.m_nColSpace = g;
        if (two && GetStringCount(row) == 1) {
            anno.m_nAlignType = 3;
            anno.m_ptPosition.x = x0 + RoundHalfUp(W / 2.0);
        } else {
            anno.m_nAlignType = a0;
        }
        // Modes 0 to 2 draw the row. Mode 5 turns the row start by the escape angle and emits it.
        // Modes 3 and 4 only advance.
        if (mode >= 0 && mode <= 2) {
            DrawAnnoRow(pDC, scale, scale2, origin, offset, view, anno, pClip, highlight, nWord8, scaleWidths);
        } else if (mode == 5) {
            POINT p = anno.m_ptPosition;
            RotatePointAbout(anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y, &p,
                             anno.m_fEscapeAngle * kAnnoPi / 1800.0);
            anno.m_ptPosition = p;
            EmitAnnoPart(anno, view, nullptr, nullptr);
        }
        // The unturned running start steps by steps.x2/y2 after a row whose first byte is above
        // 0x7F, otherwise by x1/y1. Then it is turned by ra.
        if (echelon) {
            const bool wide = !row.IsEmpty() && static_cast<unsigned char>(row[0]) > 0x7F;
            x0 += TruncInt(wide ? steps.x2 : steps.x1);
            y += TruncInt(wide ? steps.y2 : steps.y1);
            POINT p = {x0, y};
            RotatePointAbout(anno.m_ptRotateCenter.x, anno.m_ptRotateCenter.y, &p, ra);
            anno.m_ptPosition = p;
        } else {
            // Rows step down by the truncated char height plus row space: 100 + 20.5 gives 120.
            y -= TruncInt((double)ch + anno.m_nRowSpace);
            anno.m_ptPosition = CPoint(x0, y);
        }
        // Mode 3 stops once the next row starts below m_nWorkY. It reports the bytes of the rows
        // so far, the row x, and y + ch.
        if (mode == 3 && y < anno.m_nWorkY) {
            anno.m_nIndexResult = bytes;
            anno.m_nWorkX = x0;
            anno.m_nWorkY = y + ch;
            return;
        }
    }
}

// Takes characters from pos while they fit boxWidth, less the italic lean when slant is set, and
// advances pos. A CR LF ends the row, and CR LFs at the row's start are skipped. It returns -1
// when pos is outside the text. A first character that does not fit gives count 0, an empty row
// and pos unchanged.
int FitRowInBox(const CString& text, CString& row, int boxWidth, int charWidth, int charHeight, int& pos, int& space,
                int justify, float italicAngle, int slant)
{
    const int len = text.GetLength();
    if (pos < 0 || pos >= len) return -1;
    if (slant) boxWidth -= TruncInt(TanTenths(italicAngle) * charHeight);
    const char* bytes = static_cast<LPCSTR>(text);
    int start = pos, end = -1, sum = 0, count = 0;
    while (pos < len) {
        // The CR LF ends a row that already has characters and is skipped past. At the row's start
        // it is only skipped, and start moves after it.
        if (bytes[pos] == '\r' && pos + 1 < len && bytes[pos + 1] == '\n') {
            if (pos > start) {
                end = pos;
                pos += 2;
                break;
            }
            pos += 2;
            start = pos;
            continue;
        }
        int next = pos;
        const bool wide = NextCharPos(bytes, next, len) != FALSE;
        // A lead byte at the end of the text would step past it, so next is clamped.
        if (next > len) next = len;
        const int w = wide ? charWidth : RoundHalfUp(charWidth / 2.0);
        // The test counts the spaces after earlier characters but not after this one. Widths of
        // 100 with space 10 fit 3 characters into 320, leaving sum 330.
        if ((int64_t)sum + w > boxWidth) break;
        sum += w + space;
        ++count;
        pos = next;
    }
    if (end < 0) end = pos;
    // Justification widens space by the leftover over the gaps. With box 350 in the case above,
    // space becomes 10 + (350 + 10 - 330) / 2 = 25, and 3 * 100 + 2 * 25 = 350.
    if (justify && count >= 2) space += (boxWidth + space - sum) / (count - 1);
    row = CString(bytes + start, end - start);
    return count;
}

// Counts rows until the text runs out, a row takes no character, or the block grows taller than
// boxHeight. The row that first passes the height is counted. With ch 100, row space 20 and height
// 300, the heights 100, 220 and 340 give 3.
int CountBoxRows(GEOANNO& anno, int boxWidth, int boxHeight, int charWidth, int charHeight, double rowSpace,
                 int colSpace, float italicAngle, int slant)
{
    const CString text = anno.m_strText;
    const int len = text.GetLength();
    int pos = 0, count = 0;
    CString row;
    while (pos < len) {
        // Each row starts from the original column space; justify is 0 here, so FitRowInBox does
        // not widen it.
        int space = colSpace;
        const int k = FitRowInBox(text, row, boxWidth, charWidth, charHeight, pos, space, 0, italicAngle, slant);
        if (k < 0) break;
        ++count;
        const double height = (double)count * charHeight + std::trunc((count - 1) * rowSpace);
        if (k == 0 || height > boxHeight) break;
    }
    return count;
}

// Moves the position from the box corner to the first row's anchor by align. The column gives dx
// 0, bw/2 or bw. Rows of type 0 rise by H - ch (240 for 3 rows of 100 with row space 20); types 2,
// 5 and 8 rise by the box height; the middle types use H/2 + bh/2 - ch/2. Aligns 4 and 7 become 3
// and 6, while 1 keeps its type.
void PlaceBlockInBox(GEOANNO& anno, const GEOVIEW& view, int rows)
{
    CRect B = anno.m_rcBounds;
    B.NormalizeRect();
    const int ch = anno.m_nCharHeight;
    const int H = rows * ch + (rows - 1) * anno.m_nRowSpace;
    const int c = H - ch;
    const int bw = B.Width(), bh = B.Height();
    int dx = 0, dy = 0, align = anno.m_nAlignType;
    switch (anno.m_nAlignType) {
    case 0: dy = c; break;
    case 1: dy = H / 2 + bh / 2 - ch / 2; break;
    case 2: dy = bh; break;
    case 3: dx = bw / 2; dy = c; break;
    case 4: dx = bw / 2; dy = H / 2 + bh / 2 - ch / 2; align = 3; break;
    case 5: dx = bw / 2; dy = bh; break;
    case 6: dx = bw; dy = c; break;
    case 7: dx = bw; dy = bh / 2 + H / 2 - ch / 2; align = 6; break;
    case 8: dx = bw; dy = bh; break;
    default: break;
    }
    anno.m_ptPosition.x += dx;
    anno.m_ptPosition.y += dy;
    anno.m_nAlignType = align;
    // Slanted text is shifted by its lean t, chosen by the column code and the slant direction. t
    // / (-2) truncates toward zero, so t 27 moves x by -13.
    if (IsSlanted(view)) {
        const int t = TruncInt(TanTenths(anno.m_fItalicAngle) * ch);
        const int column = GetAlignColumnCode(anno.m_nAlignType);
        if (view.m_dwTextFlags & GEOVIEW_TEXT_SLANT_DIR) {
            if (column == 2) anno.m_ptPosition.x += t / (-2);
            else if (column == 1) anno.m_ptPosition.x -= t;
        } else {
            if (column == 0) anno.m_ptPosition.x += t;
            else if (column == 2) anno.m_ptPosition.x += t / 2;
        }
    }
}

// Rewrites the text with CR LF at each place where FitRowInBox breaks it at the box width. The
// position goes to the box's left and top and the align type to 0 before any row is tried. Slant
// is ignored, and a widened justify space is discarded, so only the breaks matter.
void ReflowTextInBox(GEOANNO& anno, CRect& box)
{
    CRect b = box;
    b.NormalizeRect();
    anno.m_ptPosition = CPoint(b.left, b.top);
    anno.m_nAlignType = 0;
    const CString text = anno.m_strText;
    CString out, row;
    int pos = 0, rows = 0;
    while (pos < text.GetLength()) {
        int space = anno.m_nColSpace;
        const int before = pos;
        const int k = FitRowInBox(text, row, b.Width(), anno.m_nCharWidth, anno.m_nCharHeight, pos, space,
                                  anno.GetTwoAlign(), anno.m_fItalicAngle, 0);
        if (k < 0) break;
        // Existing CR LFs are used up by FitRowInBox, so the joined rows hold only the new breaks.
        if (k == 0 && row.IsEmpty() && pos == before) return;  // nothing fits: the text stays as it is
        if (rows++ > 0) out += "\r\n";
        out += row;
        // A row that takes nothing would repeat forever, so the loop ends there.
        if (pos == before) break;
    }
    anno.m_strText = out;
}

// Only in mode 0, for box text (position type 2) and with a DC, the bounds rectangle is drawn as a
// 1-wide outline in the highlight colour.
void DrawBoxOutline(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& /*view*/,
                    GEOANNO& anno, tagGEORECT* /*pMargins*/, RECT* /*pClip*/, int highlight, int nWord8,
                    int scaleWidths)
{
    if (anno.m_nOutputMode != 0 || anno.m_nPositionType != 2 || pDC == nullptr) return;
    GEOVIEW style = GetDefaultGEOVIEW();
    style.m_crLineColor = ANNO_HIGHLIGHT_COLOR;
    style.m_crFillColor = ANNO_HIGHLIGHT_COLOR;
    style.m_nLineShape = 3;
    style.m_fLineWidth = 1.0f;
    style.m_nFillShape = 0;
    style.m_bTransparent = 0;
    CGeoRect outline(anno.m_rcBounds);
    outline.SetUnit(anno.m_nUnit);
    outline.SetGeoView(style);
    outline.Draw(pDC, scale, scale2, origin, offset, &style, 0, highlight, nWord8, scaleWidths, nullptr, 1);
}

// Draws box text wrapped inside its bounds, shrunk by the view's line width and the margins;
// nothing happens without margins. Rows are refitted from the saved text, one after another. The
// angles are set to zero before a row is drawn and stay zero.
void DrawBoxedAnno(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& view,
                   GEOANNO& anno, tagGEORECT* pMargins, RECT* pClip, int highlight, int nWord8, int scaleWidths)
{
    if (pMargins == nullptr) return;
    const CRect savedBounds = anno.m_rcBounds;
    const CPoint savedPos = anno.m_ptPosition;
    const CString savedText = anno.m_strText;
    RECT* const savedClip = anno.m_pClipRect;
    CRect inner = savedBounds;
    inner.NormalizeRect();

    // A highlighted box with no frame gets an outline of its bounds.
    if (highlight && !anno.GetFillFrame() && !anno.GetShowFrame())
        DrawBoxOutline(pDC, scale, scale2, origin, offset, view, anno, pMargins, pClip, highlight, nWord8, scaleWidths);

    // The view line width goes to device units by scale2 / scale, then back to record units by
    // LPtoRP. With y up, the rectangle's top (smaller y) is shrunk by the bottom margin and its
    // bottom by the top margin.
    const int tDev = TruncInt(view.m_fLineWidth * (double)scale2 / (scale == 0 ? 1.0 : (double)scale));
    const int t = ::LPtoRP(scale, anno.m_nUnit, (LONG)tDev, 1.0);
    inner.left += t + pMargins->left;
    inner.right -= t + pMargins->right;
    inner.top += t + pMargins->bottom;
    inner.bottom -= t + pMargins->top;
    anno.m_rcBounds = inner;
    anno.m_ptPosition = CPoint(inner.left, inner.top);

    const int ch = anno.m_nCharHeight, cw = anno.m_nCharWidth;
    const int innerW = std::abs(inner.Width()), innerH = std::abs(inner.Height());
    const int slant = IsSlanted(view) ? 1 : 0;
    const int n = CountBoxRows(anno, innerW, innerH, cw, ch, anno.m_nRowSpace, anno.m_nColSpace,
                               anno.m_fItalicAngle, slant);
    const int alignBefore = anno.m_nAlignType;
    PlaceBlockInBox(anno, view, n);
    RECT clip = inner;
    // Emphasis marks get extra room: ch 100 lowers the clip by 3 * 4 = 12.
    if (view.m_dwTextFlags & GEOVIEW_TEXT_EMPHASIS) clip.top -= 3 * (ch / 25);
    // The record points at this local rectangle, so each later return resets m_pClipRect.
    anno.m_pClipRect = &clip;

    if (anno.m_nOutputMode == 4) {
        ReflowTextInBox(anno, inner);
        // The record keeps its re-flowed text, position and bounds; only the clip rectangle, which
        // pointed at this function's own box, is given back.
        anno.m_pClipRect = savedClip;
        return;
    }

    const int colSpace0 = anno.m_nColSpace;
    const int x0 = anno.m_ptPosition.x;
    int y = anno.m_ptPosition.y;
    int pos = 0, bytes = 0;
    CString row;
    for (int i = 0; i < n; ++i) {
        // FitRowInBox may widen the space it is given for two-sided alignment. Resetting it per
        // row keeps that widening to the row being drawn.
        anno.m_nColSpace = colSpace0;
        const int k = FitRowInBox(savedText, row, innerW, cw, ch, pos, anno.m_nColSpace, anno.GetTwoAlign(),
                                  anno.m_fItalicAngle, slant);
        if (k < 0) row.Empty();
        anno.m_strText = row;
        anno.m_ptPosition = CPoint(x0, y);
        anno.m_ptRotateCenter = CPoint(x0, y);
        bytes += row.GetLength();
        // A one-character row with two-sided alignment is centred on the inner box.
        if (k == 1 && anno.GetTwoAlign()) {
            anno.m_nAlignType = 3;
            anno.m_ptPosition.x = inner.left + inner.Width() / 2;
        } else {
            anno.m_nAlignType = alignBefore;
        }
        if (anno.m_nOutputMode != 3 && !row.IsEmpty()) {
            anno.m_fEscapeAngle = 0.0f;
            anno.m_fOrientAngle = 0.0f;
            DrawAnnoRow(pDC, scale, scale2, origin, offset, view, anno, pClip, highlight, nWord8, scaleWidths);
        }
        y -= TruncInt((double)ch + anno.m_nRowSpace);
        // Mode 3 draws nothing and reports only the bytes of the rows before y passes m_nWorkY; no
        // working x or y is written.
        if (anno.m_nOutputMode == 3 && y < anno.m_nWorkY) {
            anno.m_nIndexResult = bytes;
            break;
        }
    }
    anno.m_ptPosition = savedPos;
    anno.m_strText = savedText;
    anno.m_rcBounds = savedBounds;
    anno.m_pClipRect = savedClip;
}
