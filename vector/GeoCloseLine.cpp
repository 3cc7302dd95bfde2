/*
 * A closed line that is either an outline or a filled area, chosen by its face flag. The flag is
 * saved after the line record and copied from another closed line, and it picks the style slot,
 * fill or line, that supplies the symbol and the colour. Plain drawing sets up a CShapePainter
 * with a pen, a fill or hollow brush, the XOR mode and the background mode. Symbol drawing asks
 * the library to paint into the device bounds rectangle and falls back to the plain painter when
 * that fails. TransformPoint carries one vertex through a coordinate transformer by converting out
 * of the object's unit and back.
 */
#include "vector/GeoCloseLine.h"

#include "vector/ShapePainter.h"
#include "vector/SaturatingMath.h"

#include <caddox/FillShape.h>
#include <ostrel/Units.h>
#include <pellion/GeoCoordinateTransformer.h>
#include <quenby/SymbolLibIO.h>

#include <climits>
#include <cmath>

using geomath::TruncLong;

IMPLEMENT_SERIAL(CGeoCloseLine, CGeoLine, 0)

namespace {

}  // namespace

CGeoCloseLine::CGeoCloseLine() = default;

CGeoCloseLine::~CGeoCloseLine() = default;

// The face flag is one LONG written right after the line's own record, so the archive layout is
// the line record, then this word. On load the value is kept as read, and every later test treats
// any nonzero value as a face.
void CGeoCloseLine::Serialize(CArchive& ar) {
    CGeoLine::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_bFace);
    } else {
        LONG face = 0;
        ar >> face;
        m_bFace = face;
    }
}

double CGeoCloseLine::Area() const { return 0.0; }

// Returns the previous flag so a caller can put it back; for example, SetFace(1) on an outline
// returns 0.
int CGeoCloseLine::SetFace(int bFace) {
    const int old = m_bFace;
    m_bFace = bFace;
    return old;
}

// The line part must copy first. A source that is a line but not a closed line still copies its
// line data and leaves this object's face flag as it was.
int CGeoCloseLine::CopyData(const CGeoVectorObject& src) {
    if (!CGeoLine::CopyData(src)) return 0;
    if (src.IsKindOf(RUNTIME_CLASS(CGeoCloseLine))) m_bFace = static_cast<const CGeoCloseLine&>(src).m_bFace;
    return 1;
}

// The face flag chooses the style slot here and in the next two methods: the fill symbol and fill
// colour when it is set, else the line symbol and line colour. SetFace alone therefore switches an
// object between outline and area.
int CGeoCloseLine::GetObjectSymbolID(GEOVIEW view) const {
    return view.GetSymbol(m_bFace ? SYMBOL_FILL : SYMBOL_LINE);
}

int CGeoCloseLine::ChooseShapeSymbol(const void* pLib, const GEOVIEW& view) const {
    return ChooseSymbol(pLib, view, m_bFace ? SYMBOL_FILL : SYMBOL_LINE);
}

COLORREF CGeoCloseLine::ShapeColour(const GEOVIEW& view) const {
    return m_bFace ? view.m_crFillColor : view.m_crLineColor;
}

// The pen width comes from GetDevicePenWidth. With bGeometricPen set the style's line pen is used;
// otherwise a solid pen in the line colour.
void CGeoCloseLine::PreparePlainPainter(CShapePainter& painter, const GEOVIEW& view, UINT scale, UINT scale2,
                                        int scaleWidths, int xorMode, BOOL bGeometricPen) const {
    const int w = GetDevicePenWidth(view, scale, scale2, scaleWidths);
    if (bGeometricPen)
        painter.SelectLinePen(view, w, TRUE);
    else
        painter.SelectPen(PS_SOLID, w, view.m_crLineColor);
    // A face gets the style's fill shape and fill colour; an outline gets a hollow brush, so its
    // interior is left untouched.
    if (m_bFace)
        painter.SelectFillBrush(GetFillShape(view.m_nFillShape), view.m_crFillColor);
    else
        painter.SelectStockObject(NULL_BRUSH);
    painter.SetXorMode(xorMode);
    // A transparent face is masked into what lies beneath, on a transparent background. In XOR
    // mode the raster operation chosen by SetXorMode stays in force.
    if (view.m_bTransparent && m_bFace) {
        if (!xorMode) painter.SetROP2(R2_MASKPEN);
        painter.SetBkMode(TRANSPARENT);
    } else {
        painter.SetBkMode(OPAQUE);
    }
}

// The vertex is converted from the object's unit into unit code 6, shifted by (x0, y0),
// transformed, and converted back. xo and yo start as the input so they are defined even if
// Transform leaves them untouched.
POINT CGeoCloseLine::TransformPoint(CGeoCoordinateTransformer& transformer, double x0, double y0, POINT p) const {
    const int unit = GetUnit();
    const double xm = ::ChangeUnit(unit, 6, static_cast<double>(p.x), 1.0) + x0;
    const double ym = ::ChangeUnit(unit, 6, static_cast<double>(p.y), 1.0) + y0;
    double xo = xm, yo = ym;
    transformer.Transform(xm, ym, xo, yo);
    // A CBaseCoordinateTransformer also has a second offset, which is taken off after the
    // transform and before the conversion back.
    if (transformer.IsKindOf(RUNTIME_CLASS(CBaseCoordinateTransformer))) {
        const CBaseCoordinateTransformer& base = static_cast<const CBaseCoordinateTransformer&>(transformer);
        xo -= base.GetSecondOffsetX();
        yo -= base.GetSecondOffsetY();
    }
    return POINT{TruncLong(::ChangeUnit(6, unit, xo, 1.0)), TruncLong(::ChangeUnit(6, unit, yo, 1.0))};
}

// Returns 0 when any argument is null, when the slot picked by the face flag has no symbol, or
// when the library does not answer QUENBY_OK. The rectangle is passed in millimetres.
int CGeoCloseLine::OutputRectSymbol(CSymbolLibIO* pLib, CSymbolOutputer* pOutputer, CCoordsConverter* pConverter,
                                    const GEOVIEW* pView, const RECT& rcMillimetres) {
    if (!pLib || !pOutputer || !pConverter || !pView) return 0;
    const int symbol = pView->GetSymbol(m_bFace ? SYMBOL_FILL : SYMBOL_LINE);
    if (symbol == 0) return 0;
    CSymbolPainting output(*this, pLib, symbol, pConverter);
    return pLib->OutputSymbol(pOutputer, symbol, &rcMillimetres, nullptr, pConverter, output.Attrib()) == QUENBY_OK
               ? 1
               : 0;
}

void CGeoCloseLine::PaintBoundsEllipseWithSymbol(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                                 const GEOVIEW& view, RECT* pClip, int xorMode, int nWord8,
                                                 void* pSymbolLib, int keepColours) {
    const int symbol = ChooseShapeSymbol(pSymbolLib, view);
    // The result starts as an argument error, so a style without a symbol takes the same plain
    // fallback (scaleWidths 1) as a library failure.
    LONG result = QUENBY_ERR_ARGUMENT;
    if (symbol != 0) {
        const CRect device = RPtoLP(scale, origin, offset, GetBounds());
        CSymbolPainting painting(*this, static_cast<CSymbolLibIO*>(pSymbolLib), symbol, scale,
                                 scale2, keepColours, ShapeColour(view));
        result = painting.DrawRect(pDC, &device, pClip, xorMode);
    }
    if (result != QUENBY_OK)
        OnDrawWithoutSymbolization(pDC, scale, scale2, origin, offset, view, pClip, xorMode, nWord8, 1);
}

// Draws the ellipse inscribed in the device bounds with the plain painter and no geometric pen.
// Restore then gives the DC back the objects the painter replaced.
void CGeoCloseLine::PaintBoundsEllipse(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                       const GEOVIEW& view, int xorMode, int scaleWidths) {
    if (!pDC || !pDC->m_hDC) return;
    CShapePainter painter(pDC);
    const CRect device = RPtoLP(scale, origin, offset, GetBounds());
    PreparePlainPainter(painter, view, scale, scale2, scaleWidths, xorMode, FALSE);
    ::Ellipse(pDC->m_hDC, device.left, device.top, device.right, device.bottom);
    painter.Restore();
}
