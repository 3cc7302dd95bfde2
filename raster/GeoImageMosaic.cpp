// The mosaic-line network of an image: ring check, union line, boundary, matching lines and nodes, and
// normalised cross-correlation between images.
#include "raster/GeoImage.h"
#include "raster/GeoMosaicPLine.h"

#include <ostrel/Units.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Returns 1 when the lines with at least two points form one ring through their node names,
// walking from the first line's head. Each step takes the first later line whose head or tail
// names the current end, and moves the end to that line's other node. Example: A(P→Q), B(R→Q),
// C(R→P): end goes Q, then R through B's tail, then P through C's head, which is the start, so 1.
// When chain is given, it receives the lines in walk order, starting with the first.
int CGeoImage::IsMosaicLinesClosed(CTypedPtrList<CObList, CGeoMosaicPLine*>* chain)
{
    std::vector<CGeoMosaicPLine*> lines;
    for (POSITION pos = m_MosaicPLines.GetHeadPosition(); pos;) {
        CGeoMosaicPLine* line = m_MosaicPLines.GetNext(pos);
        if (line && line->GetPoints() > 1) lines.push_back(line);
    }
    // With no usable line there is no ring: 0, and chain is left untouched.
    if (lines.empty()) return 0;
    const CString start = lines[0]->GetHeadNodeName();
    CString end = lines[0]->GetTailNodeName();
    if (chain) {
        chain->RemoveAll();
        chain->AddTail(lines[0]);
    }
    size_t last = 0;
    // Exactly lines.size() - 1 joins are needed to come back round to the start.
    for (size_t step = 1; step < lines.size(); ++step) {
        size_t joined = lines.size();
        for (size_t k = 1; k < lines.size(); ++k) {
            // The line joined on the previous step has its other node equal to end, so without
            // this skip it would match again at once and the walk would turn back along it.
            if (k == last) continue;
            if (lines[k]->GetHeadNodeName() == end) {
                end = lines[k]->GetTailNodeName();
                joined = k;
                break;
            }
            if (lines[k]->GetTailNodeName() == end) {
                end = lines[k]->GetHeadNodeName();
                joined = k;
                break;
            }
        }
        // No line continues from the current end, so the network is open here.
        if (joined == lines.size()) return 0;
        last = joined;
        if (chain) chain->AddTail(lines[joined]);
    }
    // After every join has been made, it is a ring only if the walk ends on the start node.
    return start == end ? 1 : 0;
}

// Returns a new line that the caller owns, or nullptr when the mosaic lines do not close. With no
// mosaic lines it is the image frame: four corners at pixel (0,0), (0,h-1), (w-1,h-1) and (w-1,0),
// with map coordinates taken from the normalised bounds plus the origin after ChangeUnit.
// Otherwise the ring's lines are joined end to end, and a line is turned round when it is its tail
// that meets the current end.
CGeoMosaicPLine* CGeoImage::GetUnionMosaicLine()
{
    auto line = std::make_unique<CGeoMosaicPLine>();
    if (m_MosaicPLines.IsEmpty()) {
        line->SetUnit(m_nUnit);
        CRect b = GetBounds();
        b.NormalizeRect();
        const double ox = ::ChangeUnit(6, m_nUnit, m_dOriginX), oy = ::ChangeUnit(6, m_nUnit, m_dOriginY);
        const double w1 = GetWidth() - 1, h1 = GetHeight() - 1;
        line->AddPoint(0, 0, b.left + ox, b.top + oy);
        line->AddPoint(0, h1, b.left + ox, b.bottom + oy);
        line->AddPoint(w1, h1, b.right + ox, b.bottom + oy);
        line->AddPoint(w1, 0, b.right + ox, b.top + oy);
        line->SetClosedFlag(1);
        return line.release();
    }
    CTypedPtrList<CObList, CGeoMosaicPLine*> chain;
    if (!IsMosaicLinesClosed(&chain)) return nullptr;
    CGeoMosaicPLine* first = chain.GetHead();
    line->SetUnit(first->GetUnit());
    // With more than one line in the ring, skip 1 drops the first line's last point, which is the
    // node the next line starts from.
    line->Append(first, 0, chain.GetCount() > 1 ? 1 : 0);
    CString end = first->GetTailNodeName();
    POSITION pos = chain.GetHeadPosition();
    chain.GetNext(pos);
    while (pos) {
        CGeoMosaicPLine* next = chain.GetNext(pos);
        // Uses the same test as the ring walk, so each line is appended in the direction that
        // continues from end, and reversed when it was reached through its tail.
        if (next->GetHeadNodeName() == end) {
            line->Append(next, 0, 0);
            end = next->GetTailNodeName();
        } else if (next->GetTailNodeName() == end) {
            line->Append(next, 1, 0);
            end = next->GetHeadNodeName();
        }
    }
    line->SetClosedFlag(1);
    return line.release();
}

// Turns the union line's map coordinates into the raster boundary. Each point's E and N, less the
// converted origin, is truncated toward zero: for example, E 1234.9 with origin 1000 gives 234.
// The polygon is stored through SetRasterBoundary with a zero origin, and then the base class
// fills the outputs. Returns 0, leaving the stored boundary untouched, when there is no closed
// ring.
int CGeoImage::GetRasterBoundary(CPoint& origin, CGeoPolygonLine& boundary)
{
    // The unique_ptr frees the line handed over by GetUnionMosaicLine on every return.
    std::unique_ptr<CGeoMosaicPLine> line(GetUnionMosaicLine());
    if (!line) return 0;
    const double ox = ::ChangeUnit(6, m_nUnit, m_dOriginX), oy = ::ChangeUnit(6, m_nUnit, m_dOriginY);
    std::vector<POINT> points;
    const CArray<stMosaicPoint, stMosaicPoint&>& mosaic = line->GetMosaicPointArray();
    for (int i = 0; i < mosaic.GetSize(); ++i)
        points.push_back(POINT{static_cast<LONG>(std::trunc(mosaic[i].E - ox)), static_cast<LONG>(std::trunc(mosaic[i].N - oy))});
    CGeoPolygonLine polygon(static_cast<int>(points.size()), points.data(), FALSE);
    polygon.SetUnit(line->GetUnit());
    SetRasterBoundary(CPoint(0, 0), polygon);
    return CGeoRasterObject::GetRasterBoundary(origin, boundary);
}

// Searches the drawn lines, not m_MosaicPLines, and returns the first one that is Equal to line,
// or nullptr. Equal is called on the drawn line, so a drawn line with an empty head or tail name
// never matches.
CGeoMosaicPLine* CGeoImage::GetMatchedMosaicLine(CGeoMosaicPLine* line)
{
    for (POSITION pos = m_DrawnMosaicPLines.GetHeadPosition(); pos;) {
        CGeoMosaicPLine* drawn = m_DrawnMosaicPLines.GetNext(pos);
        if (drawn && drawn->Equal(line)) return drawn;
    }
    return nullptr;
}

// Finds, in list order, the first of this image's lines with at least two points that is Equal to
// one of other's lines, then makes the pair share end coordinates. Each end becomes the midpoint
// of the two: heads at E 100 and E 102 both become 101. Both outputs are nulled first, so they
// stay null when 0 is returned.
int CGeoImage::GetTheFirstMatchedMosaicLine(CGeoImage* other, CGeoMosaicPLine*& mine, CGeoMosaicPLine*& theirs)
{
    mine = theirs = nullptr;
    if (!other) return 0;
    for (POSITION p = m_MosaicPLines.GetHeadPosition(); p;) {
        auto* a = static_cast<CGeoMosaicPLine*>(m_MosaicPLines.GetNext(p));
        if (a->GetPoints() < 2) continue;
        for (POSITION q = other->m_MosaicPLines.GetHeadPosition(); q;) {
            auto* b = static_cast<CGeoMosaicPLine*>(other->m_MosaicPLines.GetNext(q));
            if (!a->Equal(b)) continue;
            // Equal has already required the same point count, so last indexes the tail in both
            // lines.
            const int last = a->GetMosaicPoints() - 1;
            const double he = (a->GetMapE(0) + b->GetMapE(0)) / 2, hn = (a->GetMapN(0) + b->GetMapN(0)) / 2;
            const double te = (a->GetMapE(last) + b->GetMapE(last)) / 2, tn = (a->GetMapN(last) + b->GetMapN(last)) / 2;
            a->SetHeadNodeCoordinate(he, hn);
            b->SetHeadNodeCoordinate(he, hn);
            a->SetTailNodeCoordinate(te, tn);
            b->SetTailNodeCoordinate(te, tn);
            mine = a;
            theirs = b;
            return 1;
        }
    }
    return 0;
}

namespace {
// Copies vertex k of line into the caller's outputs. name is the head name for the first point,
// the tail name for the last point, and empty for interior points.
void FillNode(CGeoMosaicPLine* line, int k, CPoint& vertex, double& px, double& py, double& e, double& n, CString& name)
{
    const stMosaicPoint& p = line->GetMosaicPointArray()[k];
    vertex = line->GetPoint(k);
    px = p.x;
    py = p.y;
    e = p.E;
    n = p.N;
    if (k == 0)
        name = line->GetHeadNodeName();
    else if (k == line->GetMosaicPoints() - 1)
        name = line->GetTailNodeName();
    else
        name.Empty();
}
}  // namespace

// Finds the mosaic point closest to (x,y), using pixel x,y when byPixel is non-zero and map E,N
// otherwise. It compares squared distances, and the strict less-than keeps the first point of a
// tie in list order. Returns 1 whenever the list is non-empty, even when no line has points; in
// that case every output is left unchanged.
int CGeoImage::GetNearestMosaicNode(double x, double y, CPoint& vertex, double& px, double& py, double& e, double& n,
                                    CString& name, int byPixel)
{
    if (m_MosaicPLines.IsEmpty()) return 0;
    double best = 1e99;
    CGeoMosaicPLine* winner = nullptr;
    int index = -1;
    for (POSITION pos = m_MosaicPLines.GetHeadPosition(); pos;) {
        auto* line = static_cast<CGeoMosaicPLine*>(m_MosaicPLines.GetNext(pos));
        for (int k = 0; k < line->GetMosaicPoints(); ++k) {
            const stMosaicPoint& p = line->GetMosaicPointArray()[k];
            const double dx = (byPixel ? p.x : p.E) - x, dy = (byPixel ? p.y : p.N) - y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                winner = line;
                index = k;
            }
        }
    }
    if (winner) FillNode(winner, index, vertex, px, py, e, n, name);
    return 1;
}

// Runs the same search on the base polyline vertices. pt is converted from unit and made relative
// to the top-left of the bounds, and each vertex is converted from its own line's unit into that
// same unit before the distances are compared.
int CGeoImage::GetNearestMosaicNode(CPoint pt, UINT unit, CPoint& vertex, double& px, double& py, double& e, double& n,
                                    CString& name)
{
    if (m_MosaicPLines.IsEmpty()) return 0;
    POINT q = pt;
    ::ChangeUnit(static_cast<int>(unit), 3, q);
    CRect b = GetBounds();
    ::ChangeUnit(m_nUnit, 3, static_cast<RECT&>(b));
    const double qx = double(q.x) - b.left, qy = double(q.y) - b.top;
    double best = 1e99;
    CGeoMosaicPLine* winner = nullptr;
    int index = -1;
    for (POSITION pos = m_MosaicPLines.GetHeadPosition(); pos;) {
        auto* line = static_cast<CGeoMosaicPLine*>(m_MosaicPLines.GetNext(pos));
        // Only indexes present in both the vertex array and the mosaic array are tried, so
        // FillNode can read both.
        for (int k = 0; k < line->GetPoints() && k < line->GetMosaicPoints(); ++k) {
            POINT v = line->GetPoint(k);
            ::ChangeUnit(line->GetUnit(), 3, v);
            const double dx = v.x - qx, dy = v.y - qy;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                winner = line;
                index = k;
            }
        }
    }
    if (winner) FillNode(winner, index, vertex, px, py, e, n, name);
    return 1;
}

// Finds where template t fits best inside window w by normalised cross-correlation, returning the
// match centre in mx,my and the coefficient in r. Both buffers must have the same depth, 8 or 24
// bits, and w must be at least as large as t. Only positive coefficients are kept: if none occurs,
// r is 0 and the centre is that of the window's top-left placement.
int CGeoImage::Match(StGeoImageBuf& t, StGeoImageBuf& w, double& mx, double& my, double& r)
{
    if (t.nBitCount != w.nBitCount || (t.nBitCount != 8 && t.nBitCount != 24)) return 0;
    if (t.nWidth <= 0 || t.nRows <= 0 || w.nWidth < t.nWidth || w.nRows < t.nRows) return 0;
    // 24-bit rows are turned into 8-bit grey in place, using the rounded mean of each pixel's
    // three bytes. This overwrites the first nWidth bytes of each row in both buffers. Writing
    // byte i reads only bytes 3i to 3i+2, which are never before i, so no write feeds a later
    // read.
    if (t.nBitCount == 24) {
        for (StGeoImageBuf* b : {&t, &w})
            for (int k = 0; k < b->nRows; ++k) {
                BYTE* row = b->pRows[k];
                for (int i = 0; i < b->nWidth; ++i)
                    row[i] = static_cast<BYTE>((row[3 * i] + row[3 * i + 1] + row[3 * i + 2]) / 3.0 + 0.5);
            }
    }
    // 64-bit sums: 32-bit ones overflow for templates of a few hundred bright pixels.
    const double n = double(t.nWidth) * t.nRows;
    uint64_t St = 0, Stt = 0;
    for (int k = 0; k < t.nRows; ++k)
        for (int i = 0; i < t.nWidth; ++i) {
            const uint64_t v = t.pRows[k][i];
            St += v;
            Stt += v * v;
        }
    // Equals n times the template variance. A flat template gives 0, so P is never positive and no
    // placement scores.
    const double tVar = double(Stt) - double(St) * double(St) / n;
    double best = 0.0;
    int bi = 0, bj = 0;
    for (int i = 0; i + t.nWidth <= w.nWidth; ++i) {
        // The window sums are rebuilt from scratch at the top of each column and then slid
        // downward.
        uint64_t Sw = 0, Sww = 0;
        for (int k = 0; k < t.nRows; ++k)
            for (int c = 0; c < t.nWidth; ++c) {
                const uint64_t v = w.pRows[k][i + c];
                Sw += v;
                Sww += v * v;
            }
        for (int j = 0; j + t.nRows <= w.nRows; ++j) {
            // Moving down one row drops the row above and adds the new bottom row. The unsigned
            // sums may wrap during the subtraction, but modular arithmetic still leaves the
            // correct non-negative total.
            if (j > 0) {
                for (int c = 0; c < t.nWidth; ++c) {
                    const uint64_t out = w.pRows[j - 1][i + c], in = w.pRows[j + t.nRows - 1][i + c];
                    Sw += in - out;
                    Sww += in * in - out * out;
                }
            }
            int64_t Stw = 0;
            for (int k = 0; k < t.nRows; ++k)
                for (int c = 0; c < t.nWidth; ++c) Stw += int64_t(t.pRows[k][c]) * w.pRows[j + k][i + c];
            const double P = tVar * (double(Sww) - double(Sw) * double(Sw) / n);
            if (P > 0) {
                // The covariance divided by the root of the product of both sums of squared
                // deviations, which lies between -1 and 1.
                const double coef = (double(Stw) - double(St) * double(Sw) / n) / std::sqrt(P);
                if (coef > best) {
                    best = coef;
                    bi = i;
                    bj = j;
                }
            }
        }
    }
    // The centre of the best placement in the window's offset coordinates: for example, bi 5,
    // nXOffset 100 and width 11 give 110.
    mx = bi + w.nXOffset + t.nWidth / 2;
    my = bj + w.nYOffset + t.nRows / 2;
    r = best;
    return 1;
}

// Cuts a tw×th template from other around (x,y) and searches it within an sw×sh window of this
// image centred on (cx,cy). The result comes out in this image's pixel coordinates because the
// window buffer carries left and top as its offsets.
int CGeoImage::Match(CGeoImage* other, double x, double y, int tw, int th, int cx, int cy, int sw, int sh, double& mx,
                     double& my, double& r)
{
    if (!other || other->GetBitCount() != GetBitCount() || (GetBitCount() != 8 && GetBitCount() != 24)) return 0;
    if (sw < tw || sh < th || tw <= 0 || th <= 0) return 0;
    // For example, cx 100 and sw 41 give left 80.
    const int left = cx - sw / 2, top = cy - sh / 2;
    // The window must lie inside this image; left must also stay strictly below width - sw.
    if (left < 0 || left >= m_DIB.GetWidth() - sw || top < 0 || top >= m_DIB.GetHeight() - sh) return 0;
    // For example, x 50.3 and tw 11 give 50.3 - 5 + 0.5 = 45.8, which becomes 45.
    int tx = static_cast<int>(x - tw / 2 + 0.5), ty = static_cast<int>(y - th / 2 + 0.5);
    // Only the template's corner is clamped into other's image; GetBlock's result decides whether
    // the block can be read.
    tx = std::max(0, std::min(tx, other->m_DIB.GetWidth() - 1));
    ty = std::max(0, std::min(ty, other->m_DIB.GetHeight() - 1));
    tagRasterParameter p = m_RasterParameter;
    CGeoImage tmpl(tw, th, GetBitCount(), 0, 0, p), window(sw, sh, GetBitCount(), 0, 0, p);
    // Pixel positions, not the map: the temporary images have no useful placement.
    if (!tmpl.GetBlock(&other->m_DIB, 0, 0, tx, ty, tw, th)) return 0;
    if (!window.GetBlock(&m_DIB, 0, 0, left, top, sw, sh)) return 0;
    // Row k of an image starts k × GetBytesPerLine bytes after the DIB bits.
    auto rows = [](CGeoImage& image) {
        std::vector<BYTE*> v(image.m_DIB.GetHeight());
        for (size_t k = 0; k < v.size(); ++k) v[k] = image.m_DIB.GetDIBBits() + k * image.m_DIB.GetBytesPerLine();
        return v;
    };
    std::vector<BYTE*> tr = rows(tmpl), wr = rows(window);
    StGeoImageBuf tb{tr.data(), GetBitCount(), 0, 0, tw, th};
    StGeoImageBuf wb{wr.data(), GetBitCount(), left, top, sw, sh};
    return Match(tb, wb, mx, my, r);
}
