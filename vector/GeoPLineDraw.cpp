// CGeoPLine: the painters and the symbolised output.
#include "vector/GeoPLine.h"

#include "core/GeoHelpers.h"
#include "vector/ShapePainter.h"

#include <ostrel/Units.h>
#include <quenby/SymbolLibIO.h>

// ChooseSymbol picks the line symbol from the library and view; every failing path ends in the
// plain painter with scaleWidths 1, so the line is still drawn.
void CGeoPLine::OnDrawWithSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                        const GEOVIEW& view, RECT* pClip, int xorMode, int nWord8, void* pSymbolLib,
                                        int keepColours) {
    const int symbol = ChooseSymbol(pSymbolLib, view, SYMBOL_LINE);
    if (symbol == 0) {
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
        return;
    }
    // Starting from an error code means a failed scratch allocation also counts as a failed symbol
    // draw and falls back.
    LONG result = QUENBY_ERR_ARGUMENT;
    {
        // The buffer and the attribute mask are given back before the plain painter may run.
        CScratchPoints pts(m_nSlotCount);
        if (pts.Get()) {
            // Every slot is mapped to one device point here, unlike the plain painter, which keeps
            // only the first of the points sharing a pixel.
            RPtoLP(scale, origin, offset, m_pPoints, pts.Get(), m_nSlotCount);
            CSymbolPainting symbolPainting(*this, static_cast<CSymbolLibIO*>(pSymbolLib), symbol,
                                           scale, scale2, keepColours, view.m_crLineColor);
            result = symbolPainting.DrawPoly(pDC, pts.Get(), m_nSlotCount, pClip, xorMode);
        }
    }
    if (result != QUENBY_OK)
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
}

void CGeoPLine::OnDrawWithoutSymbolization(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                           const GEOVIEW& view, RECT* pClip, int xorMode, int, int scaleWidths) {
    // Without a device context handle nothing is drawn.
    if (!pDC || !pDC->m_hDC) return;
    CScratchPoints pts(m_nSlotCount);
    CShapePainter painter(pDC);
    painter.SelectLinePen(view, GetDevicePenWidth(view, scale, scale2, scaleWidths), TRUE);
    painter.SelectStockObject(NULL_BRUSH);
    // When the scratch buffer could not be had, nothing is drawn.
    if (!pts.Get()) return;
    // Zoomed out, many points share a pixel: only the first of each run is mapped on and drawn.
    const int n = RPtoLPDistinct(scale, origin, offset, m_pPoints, pts.Get(), m_nSlotCount);
    painter.SetXorMode(xorMode);
    ::PolyLine(pDC->m_hDC, pts.Get(), n, pClip);
    DrawLineEndMarks(pDC, pts.Get(), n, GetDangleType());
    painter.Restore();
}

int CGeoPLine::OnSymbolizeOutput(CSymbolLibIO* pLib, CSymbolOutputer* pOutputer, CCoordsConverter* pConverter,
                                 GEOVIEW* pView) {
    if (!pLib || !pOutputer || !pConverter || !pView) return 0;
    const int symbol = pView->GetSymbol(SYMBOL_LINE);
    if (symbol == 0) return 0;
    CScratchPoints pts(m_nSlotCount);
    if (!pts.Get()) return 0;
    ::ChangeUnit(GetUnit(), 3, m_pPoints, pts.Get(), m_nSlotCount, 1.0);
    CSymbolPainting output(*this, pLib, symbol, pConverter);
    // Only QUENBY_OK counts as success; any other library result gives 0.
    return output.OutputPoly(pOutputer, pts.Get(), m_nSlotCount) == QUENBY_OK ? 1 : 0;
}
