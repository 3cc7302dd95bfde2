// Radiometric balancing of an image near its mosaic seams.
#include "raster/GeoHistogram.h"
#include "raster/GeoImage.h"
#include "raster/GeoMosaicPLine.h"
#include "raster/GeoMosaicReferenceBuffer.h"

#include <afx/Random.h>
#include <ostrel/Units.h>
#include <virdun/Wallis.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// v + 0.5 truncated toward zero.
inline int Round(double v) { return static_cast<int>(v + 0.5); }

// Clamps to the byte range before the cast, so -3 gives 0 and 300 gives 255 rather than wrapping.
inline BYTE ToByte(int v) { return static_cast<BYTE>(std::max(0, std::min(255, v))); }

// A line's standard-histogram extent cut to a w x h image; false when nothing is left.
bool ClippedExtent(CGeoMosaicPLine* line, int w, int h, int& top, int& left, int& bottom, int& right)
{
    // The extent comes back as top, left, bottom, right in image rows and columns, and each edge
    // is then pulled inside the bitmap.
    line->GetStandardHistogram()->GetExtent(top, left, bottom, right);
    top = std::max(0, top);
    left = std::max(0, left);
    bottom = std::min(h - 1, bottom);
    right = std::min(w - 1, right);
    return top <= bottom && left <= right;
}

}  // namespace

// Counts the 8-bit pixels of the clipped rectangle into one band of 256 bins, indexed by pixel
// value. Returns 0 without touching h when the bitmap is not 8-bit or nothing of the rectangle is
// left after clipping.
int CGeoImage::CreateHistogram(int top, int left, int bottom, int right, CGeoHistogram& h)
{
    if (m_DIB.GetBitCount() != 8) return 0;
    const int W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    top = std::max(0, top);
    left = std::max(0, left);
    bottom = std::min(H - 1, bottom);
    right = std::min(W - 1, right);
    if (top > bottom || left > right) return 0;
    // The first argument is the clipped area's pixel count: rows 10..19 by columns 0..4 give 10 *
    // 5 = 50.
    h.Initialize((bottom - top + 1) * (right - left + 1), 1, 256);
    int* counts = h.GetH(0);
    const BYTE* bits = m_DIB.GetDIBBits();
    const size_t stride = m_DIB.GetBytesPerLine();
    for (int r = top; r <= bottom; ++r) {
        // The bitmap's rows are stored bottom-up, so image row r is memory row H - 1 - r.
        const BYTE* row = bits + size_t(H - 1 - r) * stride;
        for (int c = left; c <= right; ++c) ++counts[row[c]];
    }
    // Runs only once every count is in place.
    h.CreateSByH();
    return 1;
}

// For each east or south mosaic line, pixels in the line's strip are mapped through a lookup table
// that carries this image's histogram there toward the line's standard histogram. The first two
// thirds of the strip are mapped fully, and the last third fades back toward the original values.
// A bitmap that is not 8-bit is left alone, but the result is still 1.
int CGeoImage::ResampleByHistogram(int kind)
{
    if (m_DIB.GetBitCount() != 8) return 1;
    const int W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    BYTE* bits = m_DIB.GetDIBBits();
    const size_t stride = m_DIB.GetBytesPerLine();
    auto pixel = [&](int r, int c) -> BYTE& { return bits[size_t(H - 1 - r) * stride + size_t(c)]; };
    // The same pointer is handed to CreateLookUpTable for every line and released once with
    // delete[] after the loop.
    int* table = nullptr;
    for (POSITION pos = m_MosaicPLines.GetHeadPosition(); pos;) {
        CGeoMosaicPLine* line = m_MosaicPLines.GetNext(pos);
        const int position = line->GetImagePosition();
        if (position != IMAGE_EAST && position != IMAGE_SOUTH) continue;
        int top, left, bottom, right;
        if (!ClippedExtent(line, W, H, top, left, bottom, right)) continue;
        CGeoHistogram mine;
        if (!CreateHistogram(top, left, bottom, right, mine)) continue;
        if (!mine.CreateLookUpTable(line->GetStandardHistogram()->GetHistogram(), kind, table, 0) || !table) continue;
        // w is the weight kept by the original value: w = 0 gives the mapped value, and w = 1
        // would keep the pixel.
        auto blend = [&](BYTE& v, double w) { v = ToByte(Round(table[v] * (1 - w) + w * v)); };
        if (position == IMAGE_EAST) {
            // With left 0 and right 30, c = 20 and s = 1/12. Columns 0..19 are fully mapped, and
            // columns 20..30 keep 1/12 up to 11/12 of the original, so the original is never fully
            // restored.
            const int c = Round(left + (right - left) * (2.0 / 3.0));
            const double s = 1.0 / (right - c + 2);
            for (int r = top; r <= bottom; ++r) {
                for (int k = left; k < c; ++k) pixel(r, k) = ToByte(table[pixel(r, k)]);
                double w = s;
                for (int k = c; k <= right; ++k, w += s) blend(pixel(r, k), w);
            }
        } else {
            // The same split is made along rows for a south line: the rows above two thirds are
            // fully mapped, and the rest fade.
            const int c = Round(top + (bottom - top) * (2.0 / 3.0));
            const double s = 1.0 / (bottom - c + 2);
            for (int r = top; r < c; ++r)
                for (int k = left; k <= right; ++k) pixel(r, k) = ToByte(table[pixel(r, k)]);
            double w = s;
            for (int r = c; r <= bottom; ++r, w += s)
                for (int k = left; k <= right; ++k) blend(pixel(r, k), w);
        }
    }
    delete[] table;
    return 1;
}

// For every buffer on side 0 or 2, each row or column i in its range has a seam position g taken
// from the buffer's table. Up to a pixels on both sides of g are then smoothed by running 3- or
// 2-point means chosen by mode, and 100 is added to mode to snap the seam first. Returns how many
// buffers had side 0 or 2, counting those without a table.
int CGeoImage::ResampleByPLineBuffer(CObList& buffers, int a, int mode)
{
    const int W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    if (m_DIB.GetBitCount() != 8) return 0;
    BYTE* bits = m_DIB.GetDIBBits();
    const size_t stride = m_DIB.GetBytesPerLine();
    auto at = [&](int r, int c) -> BYTE& { return bits[size_t(H - 1 - r) * stride + size_t(c)]; };
    const bool snap = mode > 100;
    if (snap) mode -= 100;
    int processed = 0;
    for (POSITION pos = buffers.GetHeadPosition(); pos;) {
        CGeoPLineBuffer* buffer = static_cast<CGeoPLineBuffer*>(buffers.GetNext(pos));
        const int side = buffer->GetImagePosition();
        if (side != 0 && side != 2) continue;
        ++processed;
        int start, end;
        buffer->GetRange(start, end);
        const int* table = buffer->GetPosition();
        if (!table) continue;
        // On side 2, i is a column and g is a row; on side 0, i is a row and g is a column.
        const bool byColumn = side == 2;
        end = std::min(end, (byColumn ? W : H) - 1);
        const int across = byColumn ? H : W;
        for (int i = std::max(start, 0); i <= end; ++i) {
            int g = table[i - start];
            // Keeps a + 2 pixels on each side of g, because the means reach g ± (a + 1) and
            // snapping moves g by one. With a = 3 and 100 pixels across, g must lie in 5..94.
            if (!(a + 2 <= g && g < across - a - 2)) continue;
            // lo runs south (side 2) or west (side 0) of the seam pixel, hi north or east; lo(-1) = hi(1).
            auto lo = [&](int k) -> BYTE& { return byColumn ? at(g + k, i) : at(i, g - k); };
            auto hi = [&](int k) -> BYTE& { return byColumn ? at(g - k, i) : at(i, g + k); };
            // Negative k reads the hi side, so loMean3(0) uses hi(1) as its third neighbour.
            auto loAt = [&](int k) -> BYTE& { return k < 0 ? hi(-k) : lo(k); };
            // The lambdas hold g by reference, so this shift moves every later access. With lo(0)
            // = 100, lo(1) = 130 and hi(1) = 95, the test gives 30 - 5 = 25 > 10, and g steps one
            // pixel into the lo side, leaving the old lo(0) as hi(1).
            if (snap && std::abs(lo(0) - lo(1)) - std::abs(lo(0) - hi(1)) > 10) g += byColumn ? 1 : -1;
            // Writes in place, so step k reads the value already smoothed at step k - 1.
            auto loMean3 = [&](int k) { loAt(k) = ToByte(Round((loAt(k + 1) + loAt(k) + loAt(k - 1)) / 3.0)); };
            // hi(0) is lo(0), so whether loMean3(k) runs first changes what hiMean3(0) sees. That
            // is why modes 1 and 3 switch the order by the parity of i.
            auto hiMean3 = [&](int k) { hi(k + 1) = ToByte(Round((hi(k) + hi(k + 1) + hi(k + 2)) / 3.0)); };
            auto loMean2 = [&](int k) { loAt(k) = ToByte(Round((loAt(k) + loAt(k - 1)) / 2.0)); };
            auto hiMean2 = [&](int k) { hi(k + 1) = ToByte(Round((hi(k) + hi(k + 1)) / 2.0)); };
            const bool hiFirst = (i % 2) == 0;
            switch (mode) {
            case 0:
                for (int k = 0; k < a; ++k) { loMean3(k); hiMean3(k); }
                break;
            case 1:
                for (int k = 0; k < a; ++k) {
                    if (hiFirst) { hiMean3(k); loMean3(k); } else { loMean3(k); hiMean3(k); }
                }
                break;
            case 2:
                for (int k = 0; k < a; ++k) { loMean2(k); hiMean2(k); }
                break;
            case 3:
                for (int k = 0; k < a; ++k) {
                    if (hiFirst) { hiMean2(k); loMean2(k); } else { loMean2(k); hiMean2(k); }
                }
                break;
            default: {
                // Both pixels around the seam take their common mean, so 100 and 121 give
                // Round(110.5) = 111.
                const BYTE m = ToByte(Round((lo(0) + hi(1)) / 2.0));
                lo(0) = m;
                hi(1) = m;
                for (int k = 1; k < a; ++k) { loMean2(k); hiMean2(k); }
                break;
            }
            }
        }
    }
    return processed;
}

// Gathers this image's own mosaic lines into a list of the same pointers and runs the list
// overload.
int CGeoImage::ResampleByReferenceBuffer(int maxWidth)
{
    CObList lines;
    for (POSITION pos = m_MosaicPLines.GetHeadPosition(); pos;) lines.AddTail(m_MosaicPLines.GetNext(pos));
    return ResampleByReferenceBuffer(lines, maxWidth);
}

// Walks each east line, then each south line, segment by segment along its mosaic points. For
// every row (east) or column (south) crossed, it finds the seam pixel and feathers a ragged band
// beyond it toward the line's reference strip. Returns 0 when the pixel size is not positive or
// the depth is not 8 or 24 bits, otherwise 1.
int CGeoImage::ResampleByReferenceBuffer(CObList& lines, int maxWidth)
{
    const int unit = GetUnit();
    const double p = ::ChangeUnit(unit, 6, m_RasterParameter.m_dPixelSize, 1.0);
    const int B = m_DIB.GetBitCount();
    // A pixel size that is not positive would never advance the walks below.
    if (!(p > 0.0) || (B != 8 && B != 24)) return 0;
    // featherWidth draws on AfxRand, so clock seeding makes the ragged edge differ between runs.
    AfxSRandFromClock();
    const int W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    const int bpp = B / 8;
    BYTE* bits = m_DIB.GetDIBBits();
    const size_t stride = m_DIB.GetBytesPerLine();
    auto at = [&](int r, int c) { return bits + size_t(H - 1 - r) * stride + size_t(c) * bpp; };
    double ox = 0.0, oy = 0.0;
    GetOrigin(ox, oy);
    const CRect bounds = GetBounds();
    const double West = ::ChangeUnit(unit, 6, double(bounds.left), 1.0) + ox;
    // The larger of top and bottom is taken as north whichever way the bounds are stored.
    const double North = ::ChangeUnit(unit, 6, double(std::max(bounds.top, bounds.bottom)), 1.0) + oy;

    // The feather's width at row (or column) t: ragged around W, never beyond it.
    auto featherWidth = [](int t, int Wc) {
        const double r = AfxRand() * 5.0 / 32767.0;
        // The factor runs from 0.75 to 1 and repeats about every 20 steps. With Wc = 40, t = 0
        // gives 25.5 to 30.5 before truncation, and t = 10 gives up to 40.5, which is then capped
        // to 40.
        int s = static_cast<int>(r + (0.75 + 0.25 * std::fabs(std::sin(t * 3.14 / 20))) * Wc - 4.5);
        return std::min(s, Wc);
    };
    // Blends pixel px toward the reference pixels k, k + 1 of rec (weight f on k), j of s + 1 steps from
    // the seam.
    auto feather = [&](BYTE* px, const BYTE* rec, int k, double f, int j, int s) {
        const BYTE* r0 = rec + size_t(k) * bpp;
        const BYTE* r1 = r0 + bpp;
        // A reference pair whose first byte is 0 in either pixel leaves px as it is.
        if (!r0[0] || !r1[0]) return;
        // With s = 8, j = 0 keeps 1/10 of px and j = 8 keeps 9/10, so the band fades from
        // reference to image.
        const double a = double(j + 1) / (s + 2);
        for (int b = 0; b < bpp; ++b) {
            const double ref = r0[b] * f + r1[b] * (1 - f);
            px[b] = ToByte(Round((1 - a) * ref + a * px[b]));
        }
    };

    // East lines go before south lines, each kind in list order. Entries that are not mosaic lines
    // are skipped.
    std::vector<CGeoMosaicPLine*> order;
    for (int want : {IMAGE_EAST, IMAGE_SOUTH})
        for (POSITION pos = lines.GetHeadPosition(); pos;) {
            CObject* o = lines.GetNext(pos);
            if (!o || !o->IsKindOf(RUNTIME_CLASS(CGeoMosaicPLine))) continue;
            CGeoMosaicPLine* line = static_cast<CGeoMosaicPLine*>(o);
            if (line->GetImagePosition() == want) order.push_back(line);
        }

    for (CGeoMosaicPLine* line : order) {
        CGeoMosaicReferenceBuffer* R = line->GetReferenceBuffer();
        const double q = R->GetPixelSize();
        // A strip of another depth, or without a pixel size, cannot be blended into this image.
        if (R->GetBits() != B || !(q > 0.0) || line->GetMosaicPoints() < 2) continue;
        // The strip's width in image pixels, capped at maxWidth: a width of 50 with q = 2 and p =
        // 1 gives 100.
        const int Wc = std::min(maxWidth, Round(R->GetWidth() * q / p));
        double minE, minN, maxE, maxN;
        if (!line->GetMapExt(minE, minN, maxE, maxN, 1)) continue;
        minE /= 1000.0, minN /= 1000.0, maxE /= 1000.0, maxN /= 1000.0;
        const bool rows = line->GetImagePosition() == IMAGE_EAST;
        const int limit = rows ? H : W;
        int first = rows ? Round((North - maxN) / p) : Round((minE - West) / p);
        int last = rows ? Round((North - minN) / p) : Round((maxE - West) / p);
        if (first >= limit || last < 0) continue;
        last = std::min(last, limit - 1);
        first = std::max(first, 0);
        const CArray<stMosaicPoint, stMosaicPoint&>& mp = line->GetMosaicPointArray();
        bool reversed = false;
        // L holds the last row or column the previous segment reached, so that overlapping segment
        // ends are not feathered twice.
        int L = -1;
        for (int u = 1; u < mp.GetSize(); ++u) {
            double Ea = mp[u - 1].E / 1000.0, Na = mp[u - 1].N / 1000.0;
            double Eb = mp[u].E / 1000.0, Nb = mp[u].N / 1000.0;
            if (rows) {
                if (Nb > Na) {
                    std::swap(Ea, Eb);
                    std::swap(Na, Nb);
                    reversed = true;
                }
                if (Na == Nb) continue;
                // D is the column shift per row step. Na - Nb is positive here, so D = (Eb - Ea) /
                // (Na - Nb).
                const double D = -(Eb - Ea) / (Nb - Na);
                const int t0 = Round((North - Na) / p);
                double N = Na - 1.2 * p;
                const double E = Ea + 1.2 * D;
                int t = t0, n = 0;
                // The walk starts 1.2 pixels north of Na and runs to 1.5 pixels past Nb, so
                // neighbouring segments overlap.
                for (; N > Nb - 1.5 * p; ++t, ++n, N -= p) {
                    if (reversed && u > 1 && t >= L) break;
                    if (!reversed && t < L) continue;
                    if (t < first || t > last) continue;
                    const double P = (E - West) / p + n * D;
                    if (P < 0 || static_cast<int>(P) >= W) continue;
                    const int Q = static_cast<int>(P);
                    const double f = P - Q;
                    int s = featherWidth(t, Wc);
                    // Near the first row the band narrows: with s = 30, t - first = 10 and D = 0,
                    // 12 > 10 gives s = 10.
                    if (0.4 * s > t - first) s = Round((t - first) * (1 - D));
                    s = std::max(s, 1);
                    // The overshoot at both ends can put this fraction slightly outside 0..1.
                    const BYTE* rec = R->GetBuffer(u - 1, (Na - N) / (Na - Nb), 0.0);
                    if (!rec) continue;
                    for (int j = 0; j <= s && Q + j < W; ++j) {
                        // Steps j image pixels map to j * p / q strip pixels, so p = 0.5 and q = 1
                        // give k = 2 for j = 4. A k without a k + 1 neighbour inside the strip is
                        // skipped.
                        const int k = std::max(0, Round(j * p / q));
                        if (k >= R->GetWidth() - 1) continue;
                        feather(at(t, Q + j), rec, k, f, j, s);
                    }
                    // The pixel west of the seam is blended half with the mean of its neighbours:
                    // m = 60, l = 80 and r = 120 give 80.
                    if (Q >= 2 && Q < W - 1) {
                        BYTE* m = at(t, Q - 1);
                        const BYTE* l = at(t, Q - 2);
                        const BYTE* r = at(t, Q);
                        for (int b = 0; b < bpp; ++b) m[b] = BYTE((m[b] + ((l[b] + r[b]) >> 1)) / 2);
                    }
                }
                L = reversed ? t0 : t;
            } else {
                if (Eb < Ea) {
                    std::swap(Ea, Eb);
                    std::swap(Na, Nb);
                    reversed = true;
                }
                if (Ea == Eb) continue;
                // D is the row shift per column step, walking east.
                const double D = (Na - Nb) / (Eb - Ea);
                double Y = (North - Na) / p;
                const int c0 = Round((Ea - West) / p);
                int c = c0;
                for (double E = West + c0 * p; E < Eb; E += p, ++c, Y += D) {
                    if (reversed && u > 1 && c >= L) break;
                    if (!reversed && c < L) continue;
                    if (c < first || c > last) continue;
                    // The negated test also rejects NaN.
                    if (!(Y >= 0) || static_cast<int>(Y) >= H) continue;
                    const int Q = static_cast<int>(Y);
                    const double f = Y - Q;
                    const int s = std::max(featherWidth(c, Wc), 1);
                    const BYTE* rec = R->GetBuffer(u - 1, (E - Ea) / (Eb - Ea), 0.0);
                    if (!rec) continue;
                    for (int j = 0; j <= s && Q + j < H; ++j) {
                        const int k = std::max(0, Round(j * p / q));
                        if (k >= R->GetWidth() - 1) continue;
                        feather(at(Q + j, c), rec, k, f, j, s);
                    }
                    if (Q >= 2 && Q < H - 1) {
                        BYTE* m = at(Q - 1, c);
                        const BYTE* nn = at(Q - 2, c);
                        const BYTE* ss = at(Q, c);
                        // Unlike the east case, the pixel is replaced outright by the mean of its
                        // north and south neighbours.
                        for (int b = 0; b < bpp; ++b) m[b] = BYTE((nn[b] + ss[b]) >> 1);
                    }
                }
                L = reversed ? c0 : c;
            }
        }
    }
    return 1;
}

// Non-null margins keep left and top and negate right and bottom, so (5, 6, 7, 8) gives (5, 6, -7,
// -8). Null margins give an all-zero region. Returns 0 for a bitmap without rows, otherwise
// ShellWallis's result.
int CGeoImage::Wallis(double mean, double deviation, CRect margins)
{
    CRect region(0, 0, 0, 0);
    if (!margins.IsRectNull()) region = CRect(margins.left, margins.top, -margins.right, -margins.bottom);
    const int H = m_DIB.GetHeight();
    if (H <= 0) return 0;
    return ShellWallis(m_DIB.GetDIBBits(), H, m_DIB.GetWidth(), m_DIB.GetBitCount(),
                       static_cast<int>(m_DIB.GetBytesPerLine()), region, mean, deviation, "匀色处理...");
}

// Runs the transition Wallis over each east or south line's extent, with direction 0 for east and
// 1 for south, using the line's standard averages and covariances. Always returns 1.
int CGeoImage::WallisRegion()
{
    const int W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    for (POSITION pos = m_MosaicPLines.GetHeadPosition(); pos;) {
        CGeoMosaicPLine* line = m_MosaicPLines.GetNext(pos);
        const int position = line->GetImagePosition();
        if (position != IMAGE_EAST && position != IMAGE_SOUTH) continue;
        int top, left, bottom, right;
        line->GetStandardHistogram()->GetExtent(top, left, bottom, right);
        if (W <= 0 || H <= 0) continue;
        CGeoStandardHistogram* standard = line->GetStandardHistogram();
        // The edges are passed in the order top, bottom, left, right, unlike GetExtent's top,
        // left, bottom, right.
        ShellTransitionWallis(m_DIB.GetDIBBits(), H, W, m_DIB.GetBitCount(), static_cast<int>(m_DIB.GetBytesPerLine()),
                              top, bottom, left, right, position == IMAGE_EAST ? 0 : 1, standard->GetAverages(),
                              standard->GetCovarances());
    }
    return 1;
}
