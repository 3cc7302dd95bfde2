// Antialiased coverage of a glyph outline by exact areas.
//
// Each pixel's cell gathers, from every piece of a segment inside it, the piece's height (its cover) and
// the piece's height times the sum of its ends' distances from the cell's left edge (twice the area left
// of it, in cell units). Along a row, a pixel's coverage is the cover of all cells up to and including it,
// less its own cell's area: both go into one running sum, the cell's area added back one cell to the
// right. Every quantity is an integer on the 1/256-pixel grid, and every crossing of a cell's edge is
// worked out from the segment's own ends relative to each other (an integer offset times the segment's
// slope, rounded), so moving the outline and the area by whole pixels changes nothing but the cells'
// indices.
#include "area_raster.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace win32 {
namespace gdi {
namespace {

const int kOne = 256;              // one pixel on the grid
const int64_t kFar = int64_t(1) << 30;  // 2^22 pixels on the grid
const int kMaxSide = 4096;

// v rounded to the nearest integer, halves toward plus infinity, for values well inside 2^52.
inline int64_t RoundNear(double v) {
    const double u = v + 0.5;
    const int64_t t = (int64_t)u;  // toward zero
    return t - ((double)t > u);     // toward minus infinity
}

inline int64_t FloorDiv256(int64_t v) { return v >> 8; }  // toward minus infinity, as GCC and Clang shift

// Rounds half away from zero, as llround does, for values well inside 2^52.
inline int64_t Round(double v) {
    const int64_t t = (int64_t)v;  // toward zero, exactly
    const double f = v - (double)t;
    return t + (f >= 0.5) - (f <= -0.5);
}

struct Accumulator {
    int w = 0, h = 0, stride = 0;  // stride: w + 2, the cell right of the last taking its area back
    int64_t* cells = nullptr;
    int64_t cx = 0, cy = 0;  // the pen

    // A piece of a segment inside one cell of row `row` (0 <= row < h): from (fx1, fy1) to (fx2, fy2)
    // relative to the cell's top-left corner, column `col` (any).
    void Cell(int64_t row, int64_t col, int64_t fx1, int64_t fx2, int64_t dy) {
        if (col >= w) return;
        int64_t* r = cells + row * stride;
        if (col < 0) {
            r[0] += dy * 2 * kOne;
            return;
        }
        const int64_t area = dy * (fx1 + fx2);
        r[col] += dy * 2 * kOne - area;
        r[col + 1] += area;
    }

    // The part of a segment within row `row`, from (xa, fya) to (xb, fyb) with 0 <= fya, fyb <= 256 from
    // the row's top edge; x on the grid from the area's left edge.
    void Row(int64_t row, int64_t xa, int64_t fya, int64_t xb, int64_t fyb) {
        const int64_t dy = fyb - fya;
        if (dy == 0) return;
        int64_t ca = FloorDiv256(xa), cb = FloorDiv256(xb);
        if (ca < 0 && cb < 0) {
            cells[row * stride] += dy * 2 * kOne;
            return;
        }
        if (ca >= w && cb >= w) return;
        if (ca == cb) {
            Cell(row, ca, xa - ca * kOne, xb - ca * kOne, dy);
            return;
        }
        // Across cells, left to right or right to left; each edge's crossing from the ends. Only the
        // area's columns are walked: the cells left of it all wind its first column, by as much as the
        // part of the segment left of its edge, and those right of it take nothing.
        const int64_t dx = xb - xa;
        const double slope = (double)dy / (double)dx;
        auto crossing = [&](int64_t edge) { return fya + RoundNear((double)(edge - xa) * slope); };
        int64_t* first = cells + row * stride;
        int64_t col = ca, x = xa, fy = fya;
        if (dx > 0) {
            if (col < 0) {
                const int64_t f = crossing(0);
                first[0] += (f - fy) * 2 * kOne;
                col = 0, x = 0, fy = f;
            }
            const int64_t last = std::min<int64_t>(cb, w);
            for (; col != last; ++col) {
                const int64_t edge = (col + 1) * kOne, f = crossing(edge);
                Cell(row, col, x - col * kOne, kOne, f - fy);
                x = edge;
                fy = f;
            }
            if (col == cb) Cell(row, cb, x - cb * kOne, xb - cb * kOne, fyb - fy);
            return;
        }
        if (col >= w) {
            col = w - 1, x = (int64_t)w * kOne, fy = crossing(x);
        }
        const int64_t last = std::max<int64_t>(cb, -1);
        for (; col != last; --col) {
            const int64_t edge = col * kOne, f = crossing(edge);
            Cell(row, col, x - edge, 0, f - fy);
            x = edge;
            fy = f;
        }
        if (col == cb)
            Cell(row, cb, x - cb * kOne, xb - cb * kOne, fyb - fy);
        else
            first[0] += (fyb - fy) * 2 * kOne;
    }

    void Line(int64_t x1, int64_t y1) {
        const int64_t x0 = cx, y0 = cy;
        cx = x1;
        cy = y1;
        if (y0 == y1) return;
        // Rows crossed, top to bottom; a segment going up is walked from its other end, so that where it
        // crosses a row's edge does not depend on its direction.
        int64_t ax = x0, ay = y0, bx = x1, by = y1, sign = 1;
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
            sign = -1;
        }
        if (by <= 0 || ay >= (int64_t)h * kOne) return;
        const int64_t r0 = std::max<int64_t>(FloorDiv256(ay), 0), r1 = std::min<int64_t>(FloorDiv256(by - 1), h - 1);
        if (r0 == r1 && ay >= r0 * kOne && by <= (r0 + 1) * kOne) {  // within one row, as most pieces of a glyph are
            const int64_t top = r0 * kOne;
            if (sign > 0)
                Row(r0, ax, ay - top, bx, by - top);
            else
                Row(r0, bx, by - top, ax, ay - top);
            return;
        }
        const double slope = (double)(bx - ax) / (double)(by - ay);
        for (int64_t row = r0; row <= r1; ++row) {
            const int64_t top = row * kOne;
            const int64_t ya = std::max(ay, top), yb = std::min(by, top + kOne);
            const int64_t xa = ya == ay ? ax : ax + RoundNear((double)(ya - ay) * slope);
            const int64_t xb = yb == by ? bx : ax + RoundNear((double)(yb - ay) * slope);
            if (sign > 0)
                Row(row, xa, ya - top, xb, yb - top);
            else
                Row(row, xb, yb - top, xa, ya - top);
        }
    }

    // Pieces of the arc as far from it as FreeType's own flattening leaves them (a sixteenth of a pixel):
    // halved until the deviation of each piece's control polygon is a quarter of a pixel or less.
    static int Pieces(int64_t deviation) {
        int n = 1;
        while (deviation > kOne / 4 && n < 1024) {
            deviation >>= 2;
            n <<= 1;
        }
        return n;
    }

    void Conic(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        const int64_t x0 = cx, y0 = cy;
        const int n = Pieces(std::max(std::llabs(x0 - 2 * x1 + x2), std::llabs(y0 - 2 * y1 + y2)));
        const double ax = (double)(x1 - x0), ay = (double)(y1 - y0), bx = (double)(x2 - x0), by = (double)(y2 - y0);
        const double step = 1.0 / n;  // n is a power of two: i * step is i / n exactly
        for (int i = 1; i < n; ++i) {
            const double t = i * step, u = 2 * t * (1 - t), v = t * t;
            Line(x0 + Round(u * ax + v * bx), y0 + Round(u * ay + v * by));
        }
        Line(x2, y2);
    }

    void Cubic(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3) {
        const int64_t x0 = cx, y0 = cy;
        const int64_t d = std::max(std::max(std::llabs(x0 - 2 * x1 + x2), std::llabs(y0 - 2 * y1 + y2)),
                                   std::max(std::llabs(x1 - 2 * x2 + x3), std::llabs(y1 - 2 * y2 + y3)));
        const int n = Pieces(d * 3);
        const double ax = (double)(x1 - x0), ay = (double)(y1 - y0), bx = (double)(x2 - x0), by = (double)(y2 - y0),
                     ex = (double)(x3 - x0), ey = (double)(y3 - y0);
        const double step = 1.0 / n;  // n is a power of two: i * step is i / n exactly
        for (int i = 1; i < n; ++i) {
            const double t = i * step, s = 1 - t, u = 3 * t * s * s, v = 3 * t * t * s, z = t * t * t;
            Line(x0 + Round(u * ax + v * bx + z * ex), y0 + Round(u * ay + v * by + z * ey));
        }
        Line(x3, y3);
    }
};

// FreeType's tags: the low two bits.
const int kOn = 1, kConic = 0, kCubic = 2;
inline int Tag(char t) { return t & 3; }

// Walks one contour, points first..last, as FreeType decomposes it.
bool Contour(const GridOutline& o, int first, int last, Accumulator& a) {
    auto X = [&](int i) { return (int64_t)o.x[i]; };
    auto Y = [&](int i) { return (int64_t)o.y[i]; };
    auto mid = [](int64_t p, int64_t q) { return (p + q) >> 1; };  // toward minus infinity
    int64_t sx = X(first), sy = Y(first);
    int p = first, limit = last;
    const int t0 = Tag(o.tags[first]);
    if (t0 == kCubic) return false;
    if (t0 == kConic) {
        // Start at the last point when it is on the curve, else halfway between the two controls.
        if (Tag(o.tags[last]) == kOn) {
            sx = X(last);
            sy = Y(last);
            --limit;
        } else {
            sx = mid(sx, X(last));
            sy = mid(sy, Y(last));
        }
        --p;
    }
    a.cx = sx;
    a.cy = sy;
    while (p < limit) {
        ++p;
        const int t = Tag(o.tags[p]);
        if (t == kOn) {
            a.Line(X(p), Y(p));
            continue;
        }
        if (t == kConic) {
            int64_t qx = X(p), qy = Y(p);
            for (;;) {
                if (p >= limit) {
                    a.Conic(qx, qy, sx, sy);
                    return true;
                }
                ++p;
                const int u = Tag(o.tags[p]);
                if (u == kOn) {
                    a.Conic(qx, qy, X(p), Y(p));
                    break;
                }
                if (u != kConic) return false;
                a.Conic(qx, qy, mid(qx, X(p)), mid(qy, Y(p)));
                qx = X(p);
                qy = Y(p);
            }
            continue;
        }
        if (p + 1 > limit || Tag(o.tags[p + 1]) != kCubic) return false;
        const int c1 = p, c2 = p + 1;
        p += 2;
        if (p <= limit) {
            a.Cubic(X(c1), Y(c1), X(c2), Y(c2), X(p), Y(p));
            continue;
        }
        a.Cubic(X(c1), Y(c1), X(c2), Y(c2), sx, sy);
        return true;
    }
    a.Line(sx, sy);
    return true;
}

}  // namespace

bool RasterAreaCoverage(const GridOutline& o, int w, int h, uint8_t* pixels, int pitch) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || pitch < w || o.n <= 0 || o.contours <= 0) return false;
    const int64_t lo = -kFar, hiX = (int64_t)w * kOne + kFar, hiY = (int64_t)h * kOne + kFar;
    for (int i = 0; i < o.n; ++i)
        if (o.x[i] < lo || o.x[i] > hiX || o.y[i] < lo || o.y[i] > hiY) return false;
    // Kept between calls: glyphs are filled one after another.
    static thread_local std::vector<int64_t> cells;
    Accumulator a;
    a.w = w;
    a.h = h;
    a.stride = w + 2;
    cells.assign((size_t)a.stride * h, 0);
    a.cells = cells.data();
    int first = 0;
    for (int c = 0; c < o.contours; ++c) {
        const int last = o.ends[c];
        if (last < first || last >= o.n) return false;
        if (!Contour(o, first, last, a)) return false;
        first = last + 1;
    }
    for (int y = 0; y < h; ++y) {
        const int64_t* r = a.cells + (size_t)y * a.stride;
        uint8_t* out = pixels + (size_t)y * pitch;
        int64_t sum = 0;
        for (int x = 0; x < w; ++x) {
            sum += r[x];
            // Twice the covered area on the grid over 2^9: 256 for a whole pixel; by the nonzero rule
            // either winding counts, and a whole pixel or more is full.
            int64_t v = sum >> 9;
            if (v < 0) v = ~v;
            out[x] = (uint8_t)(v > 255 ? 255 : v);
        }
    }
    return true;
}

}  // namespace gdi
}  // namespace win32
