// Drawing and resizing of an image.
#include "raster/GeoImage.h"

#include "core/GeoView.h"
#include "raster/GeoMosaicPLine.h"
#include "raster/NearestSampling.h"
#include "raster/GeoRasterLayer.h"

#include <afx/Dc.h>
#include <ostrel/Units.h>

#include <algorithm>
#include <cmath>

namespace {
LONG Trunc(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}
}  // namespace

void CGeoImage::GetPixelExtent(double& west, double& south, double& east, double& north) const
{
    CRect b = GetBounds();
    b.NormalizeRect();
    const LONG W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    const double scale = m_RasterParameter.m_nScale;
    // The pixel size the bounds were made of, in the object's unit: the raster parameter's, or the one
    // its resolution and scale give (RecalcBounds, through the single-precision 25.4), when the bounds
    // span n - 1 of them (an image placed by its file, or sized from its resolution) or n (an image made
    // in memory). Bounds made otherwise (stretched) are the extent.
    const auto pixelSize = [&](double span, LONG n, double dpi) {
        const double fromResolution = ::ChangeUnit(3, m_nUnit, double(25.4f) * scale / dpi);
        for (double q : {m_RasterParameter.m_dPixelSize, fromResolution}) {
            if (!(q > 0.0) || !std::isfinite(q)) continue;
            // The bounds are truncated to whole units.
            const double slack = std::max(1.0, 1e-7 * n * q);
            if (std::fabs(span - (n - 1) * q) <= slack || std::fabs(span - n * q) <= slack) return q;
        }
        return span / n;
    };
    // The corner where the file placed it: the bounds' whole units and the fraction they cannot hold.
    double placedEast, placedNorth;
    GetPlacedEdges(west, south, placedEast, placedNorth);
    // Sizes in double: bounds may reach across the coordinate range, past what an int difference holds.
    const double width = double(b.right) - b.left, height = double(b.bottom) - b.top;
    east = W > 0 ? west + W * pixelSize(width, W, m_RasterParameter.m_dXResolution) : west;
    north = H > 0 ? south + H * pixelSize(height, H, m_RasterParameter.m_dYResolution) : south;
}

void CGeoImage::Draw(CDC* pDC, RECT* clip, UINT scale, CPoint origin, CPoint offset, int)
{
    // An empty bitmap has no pixels to map the view onto.
    if (!pDC || !GetLayer() || !m_DIB.Ready()) return;
    // The pixels lie where the file put them: from the bounds' south-west corner, as many pixels of their
    // size as the bitmap has. The bounds themselves are a pixel short of that to the north and east
    // (RecalcBounds: the last pixel's index), which stored files keep.
    double west, south, east, north;
    GetPixelExtent(west, south, east, north);
    tagDeviceExtent e;
    DevicePosition(scale, origin, offset, west, north, e.west, e.north);
    DevicePosition(scale, origin, offset, east, south, e.east, e.south);
    CRect area;
    CNearestSampling sampling;
    const LONG W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    if (!CNearestSampling::PaintableArea(pDC, clip, area) || !sampling.Plan(e, W, H, area)) return;
    // Each device pixel shows the image pixel its centre falls in. Where the pixels' edges lie on device
    // pixel edges, a whole number of device pixels apart, a stretch of the pixels shows just that, and
    // is clipped to what is planned; otherwise the visible part is sampled into a bitmap of device pixels
    // and copied one to one (a stretch between whole-pixel rectangles would round the image's edges to
    // device pixels, and shift or squeeze it by one when zoomed).
    CRect whole;
    if (sampling.IsWholeStretch(whole)) {
        const CRect& d = sampling.Device();
        CRect S = sampling.Source();
        if (whole == d) {
            m_DIB.DrawDIB(pDC, &whole, &S, SRCCOPY);
        } else {
            const int saved = pDC->SaveDC();
            ::IntersectClipRect(pDC->GetSafeHdc(), d.left, d.top, d.right, d.bottom);
            m_DIB.DrawDIB(pDC, &whole, &S, SRCCOPY);
            pDC->RestoreDC(saved);
        }
        DrawOverlays(pDC, scale, origin, offset);
        return;
    }
    if (m_DIB.GetNoDataIndex() < 0) {
        sampling.PaintBands(pDC, m_DIB.GetBitmapInfo(), m_DIB.GetDIBBits());
    } else {
        // Pixels without data keep what lies under them: the bitmap's own painting does that.
        DWORD table[256];
        const int entries = m_DIB.GetColorTable(table);
        const int bits = m_DIB.GetBitCount();
        const CRect& d = sampling.Device();
        sampling.ForEachBand(bits, [&](LONG top, LONG bottom) {
            CNewDIB piece;
            if (!piece.CreateDIB(d.Width(), bottom - top, bits)) return;
            if (entries > 0) piece.SetColorTable(entries, table);
            piece.SetNoDataIndex(m_DIB.GetNoDataIndex());
            sampling.Gather(m_DIB.GetDIBBits(), m_DIB.GetBytesPerLine(), H, bits, top, bottom, piece.GetDIBBits(),
                            piece.GetBytesPerLine());
            CRect T(d.left, top, d.right, bottom), S(0, 0, d.Width(), bottom - top);
            piece.DrawDIB(pDC, &T, &S, SRCCOPY);
        });
    }
    DrawOverlays(pDC, scale, origin, offset);
}

void CGeoImage::DrawOverlays(CDC* pDC, UINT scale, CPoint origin, CPoint offset)
{
    // The boundary is kept relative to the base point: it is drawn there, in red.
    GEOVIEW view = m_Boundary.GetGeoView();
    view.m_crLineColor = RGB(255, 0, 0);
    const CRect mm = GetBoundsInMillimeter();
    const CPoint boundaryOffset(offset.x + mm.left, offset.y + mm.top);
    if (m_Boundary.GetPoints() >= 2)
        m_Boundary.Draw(pDC, scale, scale, origin, boundaryOffset, &view, 0, 0, 0, 0, nullptr, 0);
    for (POSITION pos = m_DrawnMosaicPLines.GetHeadPosition(); pos;) {
        CGeoMosaicPLine* line = m_DrawnMosaicPLines.GetNext(pos);
        if (line) line->Draw(pDC, scale, scale, origin, offset, nullptr, 0, 0, 0, 0, nullptr, 0);
    }
}

void CGeoImage::Hide(CDC*, RECT*, UINT, CPoint, int) {}

void CGeoImage::MoveTo(CRect rect)
{
    if (!CanMove()) return;
    const bool noWidth = rect.right == rect.left, noHeight = rect.bottom == rect.top;
    if (noWidth && noHeight) {
        CGeoRasterObject::MoveTo(rect);
        return;
    }
    if (noWidth || noHeight) return;
    m_Boundary.Clear();
    CRect n = rect;
    n.NormalizeRect();
    CRect old = GetBounds();
    old.NormalizeRect();
    const double scale = m_RasterParameter.m_nScale;
    auto pixels = [&](LONG size, double dpi) {
        const double cm = ::ChangeUnit(m_nUnit, 4, static_cast<double>(size));
        return Trunc(std::floor(cm / scale / 2.54 * dpi));
    };
    const CPoint oldExtent = m_ptExtent;
    m_ptExtent = CPoint(pixels(n.Width(), m_RasterParameter.m_dXResolution),
                        pixels(n.Height(), m_RasterParameter.m_dYResolution));
    if (n.Width() != old.Width() || n.Height() != old.Height()) {
        DWORD fill = 0xFFFFFF;
        if (GetLayer() && GetLayer()->IsKindOf(RUNTIME_CLASS(CGeoRasterLayer)))
            fill = static_cast<DWORD>(static_cast<CGeoRasterLayer*>(GetLayer())->GetBackColor());
        // The bitmap takes the new pixel count (extent + 1), not the size in object units, which
        // would be millions of pixels in millimetres.
        const bool resized = m_ptExtent.x >= 0 && m_ptExtent.y >= 0 &&
                             m_DIB.Resize(CSize(m_ptExtent.x + 1, m_ptExtent.y + 1), fill);
        if (resized)
            m_dwBytesPerRow = m_DIB.GetBytesPerLine();
        else
            m_ptExtent = oldExtent;
    }
    m_rcBounds = n;
    NotifyLayerBoundsChanged();
}
