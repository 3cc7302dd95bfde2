/*
 * Keeps two parallel arrays for one polyline: the base class's integer pixel vertices and a
 * mosaic-point array in which each point has a pixel x,y and a map E,N, plus head and tail node
 * names that link lines into a network. Most editing calls change both arrays at the same index,
 * while Append, ShiftPixels and the node-coordinate setters change only the mosaic array, and
 * ResetPixelCoord rebuilds the pixel vertices from the map values. Serialize writes the mosaic
 * data after the base data and rebuilds segments once loading is done. Drawing shows each segment,
 * a cross at each vertex, a larger cross at the focus node and shortened node names at the two
 * ends.
 */
#include "raster/GeoMosaicPLine.h"
#include "raster/RasterDialogHooks.h"

#include "core/GeoSettings.h"
#include "core/GeoView.h"
#include "raster/GeoImage.h"
#include "vector/GeoTinPoint.h"
#include "vector/SaturatingMath.h"

#include <afx/Dc.h>
#include <afx/GdiObject.h>
#include <caddox/LineShape.h>
#include <ostrel/Units.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

IMPLEMENT_SERIAL(CGeoMosaicPLine, CGeoPLine, 1)

int ReferenceSideOf(int position) { return position == 1 ? 0 : position == 3 ? 2 : 4; }

namespace {
// Truncates toward zero and saturates: NaN gives 0, 3e9 gives 2147483647, and -2.7 gives -2.
LONG Trunc(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}
}  // namespace

CGeoMosaicPLine::CGeoMosaicPLine() : CGeoPLine(50) { SetAutoRemoveByLayer(0); }

CGeoMosaicPLine::CGeoMosaicPLine(int n) : CGeoPLine(n)
{
    SetAutoRemoveByLayer(0);
    m_MosaicPoints.SetSize(std::max(n, 0), 10);  // zeroed: the elements are value-initialised
}

// The base polyline takes the points. The mosaic array gets n zeroed entries, so pixel and map
// values stay zero until they are set.
CGeoMosaicPLine::CGeoMosaicPLine(int n, tagPOINT* points, int)
    : CGeoPLine(n, points, FALSE)
{
    SetAutoRemoveByLayer(0);
    m_MosaicPoints.SetSize(std::max(n, 0), 10);
}

// Each point divided by s gives pixel x,y, and map E,N is pixel × pixel size + offset. For
// example, (200,100) with s 10, size 0.5 and eOff 1000 gives x 20 and E 1010. The base vertices
// get the truncated pixel positions. A null points array adds nothing.
CGeoMosaicPLine::CGeoMosaicPLine(int n, tagPOINT* points, double s, double eOff, double nOff, tagRasterParameter p)
    : CGeoPLine(std::max(n, 0))
{
    SetAutoRemoveByLayer(0);
    const double g = p.m_dPixelSize;
    for (int i = 0; i < n && points; ++i) {
        const double x = points[i].x / s, y = points[i].y / s;
        m_MosaicPoints.Add(stMosaicPoint{x, y, x * g + eOff, y * g + nOff});
        CGeoPLine::AddPoint(POINT{Trunc(x), Trunc(y)});
    }
}

// Copy handles the attributes according to the two flags, Append copies every mosaic point
// unreversed, and the closed flag is set before the segments are rebuilt from the result.
CGeoMosaicPLine::CGeoMosaicPLine(CGeoMosaicPLine& src, int copyAttributes, int attributeMode)
    : CGeoPLine(50), m_ReferenceBuffer(src.m_ReferenceBuffer)
{
    SetAutoRemoveByLayer(0);
    m_nImagePosition = src.m_nImagePosition;
    Copy(src, copyAttributes, attributeMode);
    Append(&src, 0, 0);
    m_bClosed = src.m_bClosed;
    RebuildSegments();
}

CGeoMosaicPLine::~CGeoMosaicPLine() = default;

// After the base data come the count, then each point as E,N,x,y, then head, tail, image position,
// histogram and reference buffer; loading reads them in the same order. Loading clears the focus
// node and the mosaic points first. Segments are rebuilt in both directions.
void CGeoMosaicPLine::Serialize(CArchive& ar)
{
    CGeoPLine::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_MosaicPoints.GetSize());
        for (int i = 0; i < m_MosaicPoints.GetSize(); ++i) {
            const stMosaicPoint& p = m_MosaicPoints[i];
            ar << p.E << p.N << p.x << p.y;
        }
        ar << m_strHead << m_strTail << static_cast<DWORD>(m_nImagePosition);
    } else {
        m_nFocusNode = -1;
        m_MosaicPoints.RemoveAll();
        DWORD n = 0;
        ar >> n;
        // 32 bytes a point: refuse a count no sane line has before allocating anything for it.
        if (n > 0x1000000) AfxThrowArchiveException(CArchiveException::badIndex);
        ar.EnsureAvailable(static_cast<ULONGLONG>(n) * 32u);
        for (DWORD i = 0; i < n; ++i) {
            stMosaicPoint p;
            ar >> p.E >> p.N >> p.x >> p.y;
            m_MosaicPoints.Add(p);
        }
        DWORD position = 0;
        ar >> m_strHead >> m_strTail >> position;
        m_nImagePosition = static_cast<int>(position);
    }
    m_StandardHistogram.Serialize(ar);
    m_ReferenceBuffer.Serialize(ar);
    RebuildSegments();
}

int CGeoMosaicPLine::SetClosedFlag(int closed)
{
    const int old = m_bClosed;
    m_bClosed = closed;
    return old;
}

int CGeoMosaicPLine::SetFocusNode(int index)
{
    const int old = m_nFocusNode;
    m_nFocusNode = index;
    return old;
}

// Rounds by adding 0.5 and then truncating toward zero: 2.5 gives 3 and -1.7 gives -1. An index
// out of range gives 0.
int CGeoMosaicPLine::GetX(int i) const
{
    // Saturated: a stored position may lie beyond any int.
    return i >= 0 && i < GetMosaicPoints() ? Trunc(m_MosaicPoints[i].x + 0.5) : 0;
}

int CGeoMosaicPLine::GetY(int i) const
{
    return i >= 0 && i < GetMosaicPoints() ? Trunc(m_MosaicPoints[i].y + 0.5) : 0;
}

// SetExtent takes top, bottom, left, right, in that order.
void CGeoMosaicPLine::SetGeoStandardHistogram(CRect r) { m_StandardHistogram.SetExtent(r.top, r.bottom, r.left, r.right); }

// Changes only the map coordinates of the first point; its pixel position and the base vertex stay
// as they were. Returns 0 when there are no points.
int CGeoMosaicPLine::SetHeadNodeCoordinate(double e, double n)
{
    if (m_MosaicPoints.IsEmpty()) return 0;
    m_MosaicPoints[0].E = e;
    m_MosaicPoints[0].N = n;
    return 1;
}

int CGeoMosaicPLine::SetTailNodeCoordinate(double e, double n)
{
    if (m_MosaicPoints.IsEmpty()) return 0;
    m_MosaicPoints[m_MosaicPoints.GetUpperBound()].E = e;
    m_MosaicPoints[m_MosaicPoints.GetUpperBound()].N = n;
    return 1;
}

// With init 0 the existing values are only widened, so calling it over several lines, with init
// set only on the first, gives their combined extent. When the line is empty it returns 0 and
// leaves the outputs untouched.
int CGeoMosaicPLine::GetMapExt(double& minE, double& minN, double& maxE, double& maxN, int init)
{
    if (m_MosaicPoints.IsEmpty()) return 0;
    if (init) {
        minE = maxE = m_MosaicPoints[0].E;
        minN = maxN = m_MosaicPoints[0].N;
    }
    for (int i = 0; i < m_MosaicPoints.GetSize(); ++i) {
        const stMosaicPoint& p = m_MosaicPoints[i];
        minE = std::min(minE, p.E);
        maxE = std::max(maxE, p.E);
        minN = std::min(minN, p.N);
        maxN = std::max(maxN, p.N);
    }
    return 1;
}

// The caller frees the result with delete[]. At least one element is allocated, and each pixel
// position is multiplied by k and truncated.
POINT* CGeoMosaicPLine::GetPixelPoints(double k) const
{
    POINT* out = new POINT[std::max(m_MosaicPoints.GetSize(), 1)];
    for (int i = 0; i < m_MosaicPoints.GetSize(); ++i)
        out[i] = POINT{Trunc(m_MosaicPoints[i].x * k), Trunc(m_MosaicPoints[i].y * k)};
    return out;
}

int CGeoMosaicPLine::IsMosaicNode() const
{
    // A node is a single point whose head and tail names are equal and non-empty.
    return !m_strHead.IsEmpty() && !m_strTail.IsEmpty() && GetMosaicPoints() == 1 && m_strHead == m_strTail;
}

// Two lines are Equal when they have the same non-empty head and tail names in the same direction,
// the same count, and every interior point within 0.001 in both E and N. End points are not
// compared, so lines whose ends drift apart still match, and a reversed copy does not.
int CGeoMosaicPLine::Equal(CGeoMosaicPLine* other) const
{
    if (!other || m_strHead.IsEmpty() || m_strTail.IsEmpty()) return 0;
    if (GetMosaicPoints() != other->GetMosaicPoints()) return 0;
    if (!(m_strHead == other->m_strHead) || !(m_strTail == other->m_strTail)) return 0;
    for (int i = 1; i + 1 < GetMosaicPoints(); ++i)
        if (std::fabs(m_MosaicPoints[i].E - other->m_MosaicPoints[i].E) >= 0.001 ||
            std::fabs(m_MosaicPoints[i].N - other->m_MosaicPoints[i].N) >= 0.001)
            return 0;
    return 1;
}

void CGeoMosaicPLine::AddPoint(double px, double py, double e, double n)
{
    // The mosaic point is appended only when the base accepts the vertex, which keeps both arrays'
    // indexes aligned.
    if (CGeoPLine::AddPoint(POINT{Trunc(px), Trunc(py)})) m_MosaicPoints.Add(stMosaicPoint{px, py, e, n});
}

// The first point names both ends. A later point becomes the tail unless its name equals the head,
// so a point that returns to the head keeps the current tail. A later empty name clears the tail.
int CGeoMosaicPLine::AddMosaicPoint(tagPOINT pt, stMosaicPoint mp, CString name)
{
    if (!CGeoPLine::AddPoint(pt)) return 0;
    m_MosaicPoints.Add(mp);
    if (m_MosaicPoints.GetSize() == 1) {
        m_strHead = m_strTail = name;
    } else if (!(name == m_strHead)) {
        m_strTail = name;
    }
    return 1;
}

// Appends count = size - skip points to the mosaic array only, leaving the base vertices
// untouched. Forward order takes the first count points; reverse order walks down from the last,
// so size 5 with skip 1 reversed gives indexes 4, 3, 2, 1. Returns count, or 0 when nothing is
// added.
int CGeoMosaicPLine::Append(CGeoMosaicPLine* other, int reverse, int skip)
{
    if (!other || other->m_MosaicPoints.IsEmpty()) return 0;
    // A copy first: other may be this line.
    CArray<stMosaicPoint, stMosaicPoint&> from;
    from.Copy(other->m_MosaicPoints);
    const int count = from.GetSize() - std::max(skip, 0);
    if (count <= 0) return 0;
    for (int k = 0; k < count; ++k) m_MosaicPoints.Add(reverse ? from[from.GetSize() - 1 - k] : from[k]);
    return count;
}

int CGeoMosaicPLine::FindInsertIndex(tagPOINT pt, UINT scale, int byX)
{
    const LONG r = ::LPtoRP(scale, GetUnit(), static_cast<LONG>(GetHandleRadius()), 1.0);
    for (int k = GetHandleCount(); k >= 1; --k) {
        const CPoint h = GetHandle(k);
        if (pt.x >= h.x - r && pt.x < h.x + r && pt.y >= h.y - r && pt.y < h.y + r) return -1;
    }
    for (int i = 0; i + 1 < GetPoints(); ++i) {
        const CPoint a = GetPoint(i), b = GetPoint(i + 1);
        const LONG v = byX ? pt.x : pt.y, p = byX ? a.x : a.y, q = byX ? b.x : b.y;
        if ((v > p && v < q) || (v > q && v < p)) return i + 1;
    }
    return -1;
}

// Needs at least one segment. The mosaic point is inserted at the same index whenever that index
// is within the mosaic array.
int CGeoMosaicPLine::InsertMosaicPoint(tagPOINT pt, UINT scale, stMosaicPoint mp, int byX)
{
    if (GetPoints() <= 1) return -1;
    const int i = FindInsertIndex(pt, scale, byX);
    if (i < 0) return -1;
    InsertPointBefore(pt, i);
    if (i <= GetMosaicPoints()) m_MosaicPoints.InsertAt(i, mp);
    return i;
}

void CGeoMosaicPLine::MoveMosaicPointTo(int i, tagPOINT pt, stMosaicPoint mp)
{
    // Only interior vertices, 1 to GetPoints()-2, can be moved; the head and tail stay where they
    // are.
    if (i <= 0 || i > GetPoints() - 2) return;
    MovePointTo(i, pt);
    if (i < GetMosaicPoints()) m_MosaicPoints[i] = mp;
}

void CGeoMosaicPLine::RemoveMosaicPointAt(int i)
{
    if (i <= 0 || i > GetPoints() - 2) return;
    DeletePoint(i);
    if (i < GetMosaicPoints()) m_MosaicPoints.RemoveAt(i);
}

// Scans the handles from last to first and returns the handle number minus one; with two points or
// fewer it returns -1.
int CGeoMosaicPLine::FindInnerNodeIndex(CPoint pt, UINT scale)
{
    if (GetPoints() <= 2) return -1;
    const LONG r = ::LPtoRP(scale, GetUnit(), static_cast<LONG>(GetHandleRadius()), 1.0);
    for (int k = GetHandleCount(); k >= 1; --k) {
        const CPoint h = GetHandle(k);
        if (pt.x >= h.x - r && pt.x < h.x + r && pt.y >= h.y - r && pt.y < h.y + r) return k - 1;
    }
    return -1;
}

void CGeoMosaicPLine::ResetMosaicPLine()
{
    Clear();
    m_MosaicPoints.RemoveAll();
    m_strHead.Empty();
    m_strTail.Empty();
    m_nFocusNode = -1;
}

// Recomputes the base vertices from map E,N. Each value is converted from this line's unit into
// the image's unit, then the converted image origin plus the base point is taken off, and the
// result is rounded by adding 0.5 and truncating. Values are written straight into the point
// buffer, one vertex every GetPointSize(0) slots. Mosaic x,y are left unchanged.
void CGeoMosaicPLine::ResetPixelCoord(CGeoImage* image)
{
    if (!image) return;
    double ox = 0, oy = 0;
    image->GetOrigin(ox, oy);
    const int unit = image->GetUnit();
    ox = ::ChangeUnit(6, unit, ox) + image->GetBasePoint().x;
    oy = ::ChangeUnit(6, unit, oy) + image->GetBasePoint().y;
    POINT* slots = GetPointBuffer();
    const int stride = GetPointSize(0);
    const int n = std::min(GetPoints(), GetMosaicPoints());
    for (int i = 0; i < n && slots; ++i) {
        const double e = ::ChangeUnit(GetUnit(), unit, m_MosaicPoints[i].E);
        const double nn = ::ChangeUnit(GetUnit(), unit, m_MosaicPoints[i].N);
        slots[i * stride] = POINT{Trunc(e - ox + 0.5), Trunc(nn - oy + 0.5)};
    }
}

// Only pixel x,y are shifted; map E,N and the base vertices stay as they were.
void CGeoMosaicPLine::ShiftPixels(double dx, double dy)
{
    for (int i = 0; i < m_MosaicPoints.GetSize(); ++i) {
        stMosaicPoint& p = m_MosaicPoints[i];
        p.x -= dx;
        p.y -= dy;
    }
}

// Fills one tin point per mosaic point starting at cursor and leaves cursor one past the last, so
// several lines can fill one array in turn. The caller must leave room for GetMosaicPoints()
// entries. The distance stored is the squared distance from the rounded pixel position to centre.
// Returns the count.
LONG CGeoMosaicPLine::CreateTinPoints(CGeoTinPoint*& cursor, CPoint& centre)
{
    const int n = GetMosaicPoints();
    for (int k = 0; k < n; ++k) {
        const double dx = double(GetX(k)) - centre.x, dy = double(GetY(k)) - centre.y;
        cursor->SetNumber(k);
        cursor->SetMainBody(this);
        cursor->SetDistance(dx * dx + dy * dy);
        ++cursor;
    }
    return n;
}

int CGeoMosaicPLine::EditProperties(int, int, void*)
{
    const tagRasterDialogHooks& hooks = GetRasterDialogHooks();
    // Returns 0 when no properties hook is registered.
    return hooks.pfnMosaicLineProperties ? hooks.pfnMosaicLineProperties(this) : 0;
}

// Names of six characters or fewer come back unchanged. With an underscore, the result is ".."
// plus the text after the last one, so "AREA_12" gives "..12". Otherwise it is ".." plus about the
// last four bytes, so "ABCDEFGH" gives "..EFGH".
CString CGeoMosaicPLine::ShortNodeName(const CString& name)
{
    const int n = name.GetLength();
    if (n <= 6) return name;
    const int underscore = name.ReverseFind('_');
    if (underscore >= 0) return ".." + name.Mid(underscore + 1);
    // The last four bytes, moved forward when they would start on the second byte of a character.
    int cut = 0;
    while (cut < n - 4) cut += (static_cast<unsigned char>(name[cut]) >= 0x81 && cut + 1 < n) ? 2 : 1;
    return ".." + name.Mid(cut);
}

// Draws each segment with the line pen and a 15-unit cross at each vertex with the point pen. The
// focus node gets a 30-unit cross in the inverted colour, unless it is the first or last vertex.
// The head name goes at the first vertex, and the tail name at the last only when it differs from
// the head. XOR mode is used when asked, and the pen, brush and raster operation are restored at
// the end.
void CGeoMosaicPLine::OnDrawWithoutSymbolization(CDC* pDC, UINT scale, UINT, CPoint origin, CPoint offset,
                                                 const GEOVIEW& view, RECT*, int xorMode, int, int)
{
    const int n = GetPoints();
    if (!pDC || n <= 0) return;
    const int width = geomath::TruncLong(view.m_fLineWidth);  // a style read from a file may hold any float
    CPen segment(GetLineShape(view.m_nLineShape), width, view.m_crLineColor);
    CPen node(GetLineShape(view.m_nLineShape), width, view.m_crPointColor);
    // Flips every RGB bit of the point colour: 0x0000FF becomes 0xFFFF00.
    CPen focus(PS_SOLID, 2, ~view.m_crPointColor & 0xFFFFFF);
    CPen* oldPen = pDC->SelectObject(&node);
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    // oldRop is only meaningful when xorMode is set, and it is restored under the same test.
    const int oldRop = xorMode ? pDC->SetROP2(R2_XORPEN) : 0;
    auto cross = [pDC](CPoint p, int h) {
        // Saturated: a point at the edge of the coordinate range still gets its arms.
        auto at = [](LONG v, int d) {
            return static_cast<int>(std::clamp<int64_t>(int64_t(v) + d, INT_MIN, INT_MAX));
        };
        pDC->MoveTo(at(p.x, -h), p.y);
        pDC->LineTo(at(p.x, h), p.y);
        pDC->MoveTo(p.x, at(p.y, -h));
        pDC->LineTo(p.x, at(p.y, h));
    };
    auto label = [pDC](CPoint p, const CString& text) {
        const COLORREF oldColor = pDC->SetTextColor(RGB(255, 0, 0));
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        pDC->TextOut(p.x + 15, p.y + 15, ShortNodeName(text));
        pDC->SetBkMode(oldMode);
        pDC->SetTextColor(oldColor);
    };
    CPoint prev = RPtoLP(scale, origin, offset, GetPoint(0));
    cross(prev, 15);
    if (!m_strHead.IsEmpty()) label(prev, m_strHead);
    for (int j = 1; j < n; ++j) {
        const CPoint p = RPtoLP(scale, origin, offset, GetPoint(j));
        pDC->SelectObject(&segment);
        pDC->MoveTo(prev);
        pDC->LineTo(p);
        if (j == m_nFocusNode && j != n - 1) {
            pDC->SelectObject(&focus);
            cross(p, 30);
        } else {
            pDC->SelectObject(&node);
            cross(p, 15);
        }
        pDC->MoveTo(p);
        if (j == n - 1 && !m_strTail.IsEmpty() && !(m_strTail == m_strHead)) label(p, m_strTail);
        prev = p;
    }
    if (xorMode) pDC->SetROP2(oldRop);
    if (oldBrush) pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
}
