#include "annotation/DrawGeoAnno.h"

#include "annotation/AnnoBlockDraw.h"
#include "annotation/AnnoTextDraw.h"
#include "annotation/FormatText.h"
#include "annotation/GeoAnnoRecord.h"
#include "core/GeoView.h"

#include <afx/Dc.h>
#include <ostrel/Translate.h>
#include <ostrel/Units.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

void DrawGeoAnno(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& style,
                 GEOANNO& anno, RECT* pClip, int highlight, tagGEORECT* pMargins, tagGEOFORMAT* pFormat,
                 int nWord8, int scaleWidths)
{
    if (anno.m_nCharHeight <= 0) anno.m_nCharHeight = 1;
    if (anno.m_nCharWidth <= 0) anno.m_nCharWidth = 1;
    switch (anno.m_nPositionType) {
    case 0:
    case 1:
    case 3:
        DrawAnnoBackground(pDC, scale, scale2, origin, offset, style, anno, pClip, highlight, pFormat);
        if (anno.GetFormatStyle()) {
            DrawGeoFormatAnno(pDC, scale, scale2, origin, offset, style, anno, pFormat, pClip, highlight);
        } else {
            DrawAnnoRows(pDC, scale, scale2, origin, offset, style, anno, pClip, highlight, nWord8, scaleWidths);
        }
        break;
    case 2:
        DrawAnnoBackground(pDC, scale, scale2, origin, offset, style, anno, pClip, highlight, nullptr);
        DrawBoxedAnno(pDC, scale, scale2, origin, offset, style, anno, pMargins, pClip, highlight, nWord8,
                      scaleWidths);
        break;
    default:
        break;
    }
}

BOOL SkipAnnoOutsideView(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& style,
                         const GEOANNO& anno, int highlight)
{
    if (pDC == nullptr || highlight != 0 || anno.m_nOutputMode != 0 || static_cast<int>(scale) <= 0) return FALSE;
    if (anno.m_nPositionType != 0 && anno.m_nPositionType != 1 && anno.m_nPositionType != 3) return FALSE;
    if (anno.GetFormatStyle() || anno.GetArrayStyle() == 2 || anno.GetTwoAlign()) return FALSE;
    if (style.m_dwTextFlags & (GEOVIEW_TEXT_SLANT | GEOVIEW_TEXT_SONGJIAN)) return FALSE;
    if (IsUsedTranslate()) return FALSE;
    const HDC hdc = pDC->GetSafeHdc();
    if (hdc == nullptr || ::GetMapMode(hdc) != MM_TEXT || ::GetGraphicsMode(hdc) == GM_ADVANCED) return FALSE;
    RECT clip;
    const int kind = pDC->GetClipBox(&clip);
    if (kind != SIMPLEREGION && kind != COMPLEXREGION) return FALSE;

    // Record units, wide: a row no longer than half a cell per byte (a double-byte character advances
    // by its width, a single byte by half) plus every gap whatever its sign, and a cell more for ink
    // beyond the advance; no more rows than separator bytes ('\r', '\n', '\\') and one, or than bytes
    // when the text stands in a column; the anchor lies on the block's box or inside it, moved by less
    // than the block's height when the rows are placed.
    const CString& text = anno.m_strText;
    const int bytes = text.GetLength();
    int breaks = 0;
    for (int i = 0; i < bytes; ++i) {
        const char b = text[i];
        breaks += b == '\r' || b == '\n' || b == '\\';
    }
    const double rows = anno.GetArrayStyle() == 1 ? bytes : breaks + 1.0;
    const double cell = std::max(1.0, std::max(std::fabs((double)anno.m_nCharWidth),
                                               std::fabs((double)anno.m_nCharHeight)));
    const double rowWidth = (bytes / 2.0 + 1.0) * cell + bytes * std::fabs((double)anno.m_nColSpace);
    const double blockHeight = (rows + 1.0) * (cell + std::fabs((double)anno.m_nRowSpace));
    const double s = scale2;
    const double halo = std::fabs(s * style.m_nBufferWidth / 10.0) + std::fabs(s * (double)anno.m_fLineWidth / 10.0);
    const double dx = (double)anno.m_ptPosition.x - anno.m_ptRotateCenter.x;
    const double dy = (double)anno.m_ptPosition.y - anno.m_ptRotateCenter.y;
    const double reach = std::sqrt(dx * dx + dy * dy) + rowWidth + 2.0 * blockHeight + 2.0 * halo + 2.0 * cell;
    if (!std::isfinite(reach) || reach > (1 << 28)) return FALSE;
    const int64_t cx = anno.m_ptRotateCenter.x, cy = anno.m_ptRotateCenter.y;

    // The same mapping the text is drawn with, so the disc's centre and radius land where the ink does;
    // a frame line's device width and a few pixels for antialiasing and rounding come on top.
    // The centre must map well inside the integers, where no clamping moves it away from the ink.
    const int unit = anno.m_nUnit;
    const auto device = [&](double v, LONG o, LONG shift) {
        return (unit == 0 ? v : (::ChangeUnit(unit, 3, v, 1.0) + o + shift) * 10.0 / scale);
    };
    const double fx = device((double)cx, offset.x, origin.x), fy = device((double)cy, offset.y, origin.y);
    if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > (1 << 29) || std::fabs(fy) > (1 << 29))
        return FALSE;
    const CPoint c = MapPoint(scale, origin, offset, unit, anno.m_ptRotateCenter);
    const double radius = unit == 0 ? reach : std::fabs(::ChangeUnit(unit, 3, reach, 1.0)) * 10.0 / scale;
    const double pen = std::fabs(s * (double)anno.m_fLineWidth / scale);
    if (!std::isfinite(radius) || !std::isfinite(pen) || radius + pen > (1 << 29)) return FALSE;
    const int64_t r = static_cast<int64_t>(radius + pen) + 8;
    const bool outside = (int64_t)c.x + r < clip.left || (int64_t)c.x - r > clip.right ||
                         (int64_t)c.y + r < clip.top || (int64_t)c.y - r > clip.bottom;
    if (!outside) return FALSE;

    // What drawing would have left behind on the DC (the font itself is put back after each row).
    int align = anno.m_nAlignType;
    if (align == 1 || align == 4 || align == 7) align = align == 7 ? 6 : (align == 4 ? 3 : 0);
    if (align == 2 || align == 5 || align == 8)
        pDC->SetTextAlign(TA_TOP | TA_LEFT);
    else if (align >= 0 && align <= 8)
        pDC->SetTextAlign(TA_BOTTOM | TA_LEFT);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(style.m_crAnnoColor);
    return TRUE;
}
