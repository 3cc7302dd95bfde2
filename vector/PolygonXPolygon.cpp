#include "vector/PolygonXPolygon.h"

#include "vector/GeoPolygonLine.h"
#include "vector/ScratchMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CPolygonXPolygon, CObject)

namespace {

// The working arrays live in the thread's kept memory (see ScratchMemory.h).
template <class T>
using Vec = scratch::Vector<T>;

typedef __int128 Wide;
typedef std::int64_t Long;

const double kTwoPi = 6.2831852;

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
bool Less(POINT a, POINT b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }
// A number that orders points as Less does.
std::uint64_t Key(POINT p) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x) ^ 0x80000000u) << 32) |
           (static_cast<std::uint32_t>(p.y) ^ 0x80000000u);
}

// floor(v + 0.5), saturated to 32 bits.
LONG Nearest(double v) {
    const double t = std::floor(v + 0.5);
    if (!(t > -2147483648.0)) return INT32_MIN;
    if (t > 2147483647.0) return INT32_MAX;
    return static_cast<LONG>(t);
}

// Twice the signed area of the triangle o a b: > 0 when b lies left of o->a (y axis up). Exact in
// Wide; in Long only while a - o and b - o stay below 2^30 in each coordinate.
template <class T = Wide>
T Cross(POINT o, POINT a, POINT b) {
    return static_cast<T>(static_cast<Long>(a.x) - o.x) * (static_cast<Long>(b.y) - o.y) -
           static_cast<T>(static_cast<Long>(a.y) - o.y) * (static_cast<Long>(b.x) - o.x);
}
int Orient(POINT o, POINT a, POINT b) {
    const Wide c = Cross(o, a, b);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}
Wide Dot(POINT o, POINT a, POINT b) {
    return static_cast<Wide>(static_cast<Long>(a.x) - o.x) * (static_cast<Long>(b.x) - o.x) +
           static_cast<Wide>(static_cast<Long>(a.y) - o.y) * (static_cast<Long>(b.y) - o.y);
}

// floor(n / d) for d > 0.
Wide FloorDiv(Wide n, Wide d) {
    Wide q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}

// ---- noding: snap rounding ----
//
// Every input vertex and the nearest unit of every crossing of two input segments is a hot pixel: the
// unit square [x - 1/2, x + 1/2) x [y - 1/2, y + 1/2) round its whole point. Each input segment is then
// replaced by the path through the centres of all hot pixels it passes through, in the order it passes
// them. Snap rounding this way is known to leave no two pieces crossing (pieces meet only at their ends
// or lie on top of each other) and to keep each piece within a pixel of the segment it came from, so
// one pass over the inputs' own segments is enough: rounding makes no new crossings to be cut again.
//
// A segment passes through a pixel only when it comes within one unit (in the larger of dx and dy) of
// the point the pixel was made for, which lies on another segment; so the pairs of segments that come
// that close (found through a packed tree of their boxes) give every segment all the pixels it can
// meet: the other's ends and the other's crossings.

struct Seg {
    POINT p, q;  // as the input runs
    int ring;    // 0 = a, 1 = b
    int chain;   // the closed chain it lies on: numbered over both rings, a's first, its segments together
};

// The crossing of the segments p (p1 p2) and q (q1 q2), which cross properly, rounded to the nearest
// unit exactly: p1 + t (p2 - p1) with t = num / den.
POINT RoundedCrossing(POINT p1, POINT p2, POINT q1, POINT q2) {
    const Long rx = static_cast<Long>(p2.x) - p1.x, ry = static_cast<Long>(p2.y) - p1.y;
    const Long sx = static_cast<Long>(q2.x) - q1.x, sy = static_cast<Long>(q2.y) - q1.y;
    Wide den = static_cast<Wide>(rx) * sy - static_cast<Wide>(ry) * sx;
    Wide num = static_cast<Wide>(static_cast<Long>(q1.x) - p1.x) * sy - static_cast<Wide>(static_cast<Long>(q1.y) - p1.y) * sx;
    if (den < 0) {
        den = -den;
        num = -num;
    }
    // coordinate = (c1 den + d num) / den; nearest = floor((2 (c1 den + d num) + den) / (2 den))
    auto nearest = [&](Long c1, Long d) {
        const Wide n = static_cast<Wide>(c1) * den + static_cast<Wide>(d) * num;
        return static_cast<LONG>(FloorDiv(2 * n + den, 2 * den));
    };
    return {nearest(p1.x, rx), nearest(p1.y, ry)};
}

// A place along a segment, p + u (q - p) with u = n / d (d > 0); `open` marks a bound that the set it
// bounds does not reach. T is wide enough for the products Compare forms.
template <class T>
struct Place {
    T n, d;
    bool open;
};
template <class T>
int Compare(const Place<T>& a, const Place<T>& b) {
    const T l = a.n * b.d, r = b.n * a.d;
    return l < r ? -1 : (l > r ? 1 : 0);
}

// Whether the segment pq passes through the hot pixel of c (its square closed at the left and bottom,
// open at the right and top, as rounding to the nearest unit with halves upwards fills it). Exact: the
// work is in doubled coordinates, where the square's sides are whole numbers. T = Long serves only
// when q - p and c - p are below 2^28 in each coordinate (every product then stays below 2^62); Wide
// serves always.
template <class T>
bool PassesPixel(POINT p, POINT q, POINT c) {
    const T dx = 2 * (static_cast<T>(q.x) - p.x), dy = 2 * (static_cast<T>(q.y) - p.y);
    const T l = 2 * (static_cast<T>(c.x) - p.x) - 1, r = l + 2, b = 2 * (static_cast<T>(c.y) - p.y) - 1, t = b + 2;
    Place<T> lo = {0, 1, false}, hi = {1, 1, false};
    auto lower = [&](Place<T> v) {
        const int k = Compare(v, lo);
        if (k > 0 || (k == 0 && v.open)) lo = v;
    };
    auto upper = [&](Place<T> v) {
        const int k = Compare(v, hi);
        if (k < 0 || (k == 0 && v.open)) hi = v;
    };
    // d u >= c0 (closed) and d u < c1 (open), for one axis; false when no u can meet them.
    auto axis = [&](T d, T c0, T c1) {
        if (d == 0) return 0 >= c0 && 0 < c1;
        if (d > 0) {
            lower({c0, d, false});
            upper({c1, d, true});
        } else {
            upper({-c0, -d, false});
            lower({-c1, -d, true});
        }
        return true;
    };
    if (!axis(dx, l, r) || !axis(dy, b, t)) return false;
    const int k = Compare(lo, hi);
    return k < 0 || (k == 0 && !lo.open && !hi.open);
}

// A packed tree of segments' boxes (bounds included), eight to a node in the order given: segments in
// ring order lie next to their neighbours, so consecutive runs of them make small nodes without
// sorting. The margin two boxes may keep between them and still count as near is fixed when the tree
// is built: each box's right and top are stored moved out by it (saturated: no left or bottom lies
// beyond the 32-bit range, so the saturated bound compares the same).
//
// Each node also keeps a rectangle turned to the run of segments under it (along the way most of
// their length goes): long segments lying side by side at a slant have boxes that all overlap one
// another, so boxes alone would pair every node with every other, where the turned rectangles of runs
// a little apart do not meet.
class BoxTree {
public:
    struct Box {
        LONG l, b, r, t;
    };

    // The segments' boxes are taken over (room for the nodes after them saves a copy: Room); segs are
    // the segments themselves, in the same order.
    BoxTree(Vec<Box>&& items, const Vec<Seg>& segs, LONG margin) : boxes_(std::move(items)) {
        if (boxes_.empty()) return;
        for (Box& x : boxes_) {
            x.r = static_cast<LONG>(std::min<Long>(static_cast<Long>(x.r) + margin, INT32_MAX));
            x.t = static_cast<LONG>(std::min<Long>(static_cast<Long>(x.t) + margin, INT32_MAX));
        }
        levels_.push_back(0);
        while (Count(levels_.size() - 1) > 1) {
            const size_t from = levels_.back(), count = Count(levels_.size() - 1);
            levels_.push_back(boxes_.size());
            for (size_t k = 0; k < count; k += kFan) {
                Box u = boxes_[from + k];
                for (size_t c = k + 1; c < std::min(count, k + kFan); ++c) u = Union(u, boxes_[from + c]);
                boxes_.push_back(u);
            }
        }
        TurnRectangles(segs, margin);
    }

    // The room a vector of n items needs for the nodes as well.
    static size_t Room(size_t n) { return n + n / (kFan - 1) + 64; }

    // Calls f(i, j) once for every two items i != j whose boxes, one widened by the margin on every
    // side, overlap (and some more whose boxes overlap: the caller tests each pair itself).
    template <class F>
    void SelfJoin(F&& f) const {
        if (boxes_.empty()) return;
        Self(levels_.size() - 1, 0, f);
    }

private:
    static const size_t kFan = 8;

    // A rectangle about (cx, cy), its sides along (ux, uy) and (-uy, ux), reaching hu and hv from the
    // centre that way.
    struct Turned {
        double cx, cy, ux, uy, hu, hv;
    };

    static Box Union(const Box& a, const Box& b) {
        return {std::min(a.l, b.l), std::min(a.b, b.b), std::max(a.r, b.r), std::max(a.t, b.t)};
    }
    size_t Count(size_t level) const { return (level + 1 < levels_.size() ? levels_[level + 1] : boxes_.size()) - levels_[level]; }
    const Box& At(size_t level, size_t k) const { return boxes_[levels_[level] + k]; }
    static bool Near(const Box& x, const Box& y) { return x.l <= y.r && y.l <= x.r && x.b <= y.t && y.b <= x.t; }
    std::pair<size_t, size_t> Children(size_t level, size_t k) const {
        const size_t first = k * kFan;
        return {first, std::min(Count(level - 1), first + kFan)};
    }

    // The turned rectangle of every node of 64 segments or more (below that, boxes part runs of
    // segments well enough, and the rectangles would cost more than they save). A node's way is the
    // mean of its segments' ways weighted by their squared lengths (as the double angle, so that a
    // segment and its reverse agree), or of its children's weighted by their squared lengths; its
    // rectangle holds the ends of its segments, or the corners of its children's rectangles. Every
    // rectangle is then widened by the margin and by two units more, which outweighs the rounding of
    // the doubles.
    static const size_t kTurnedFrom = 2;  // the lowest level with turned rectangles
    void TurnRectangles(const Vec<Seg>& segs, LONG margin) {
        if (levels_.size() <= kTurnedFrom) return;
        turned_.resize(boxes_.size() - levels_[kTurnedFrom]);
        const double widen = margin + 2;
        for (size_t level = kTurnedFrom; level < levels_.size(); ++level) {
            for (size_t k = 0; k < Count(level); ++k) {
                // The segments under a node of the lowest such level, else its children.
                const bool lowest = level == kTurnedFrom;
                size_t from = k, to = k + 1;
                for (size_t l = level; l > (lowest ? 0 : level - 1); --l) {
                    from *= kFan;
                    to = std::min(Count(l - 1), to * kFan);
                }
                double cs = 0, ss = 0;
                for (size_t i = from; i < to; ++i) {
                    double dx, dy;
                    if (lowest) {
                        dx = static_cast<double>(segs[i].q.x) - segs[i].p.x;
                        dy = static_cast<double>(segs[i].q.y) - segs[i].p.y;
                    } else {
                        const Turned& t = TurnedAt(level - 1, i);
                        dx = 2 * t.hu * t.ux;
                        dy = 2 * t.hu * t.uy;
                    }
                    cs += dx * dx - dy * dy;
                    ss += 2 * dx * dy;
                }
                // cos and sin of half the mean double angle.
                const double r = std::sqrt(cs * cs + ss * ss);
                const double cos2 = r > 0 ? cs / r : 1;
                const double ux = std::sqrt(std::max(0.0, (1 + cos2) / 2)), uy = std::copysign(std::sqrt(std::max(0.0, (1 - cos2) / 2)), ss);
                const Box& box = At(level, k);
                const double ox = (static_cast<double>(box.l) + box.r) / 2, oy = (static_cast<double>(box.b) + box.t) / 2;
                double a0 = HUGE_VAL, a1 = -HUGE_VAL, b0 = HUGE_VAL, b1 = -HUGE_VAL;
                auto hold = [&](double x, double y) {
                    const double a = (x - ox) * ux + (y - oy) * uy, b = (y - oy) * ux - (x - ox) * uy;
                    a0 = std::min(a0, a);
                    a1 = std::max(a1, a);
                    b0 = std::min(b0, b);
                    b1 = std::max(b1, b);
                };
                for (size_t i = from; i < to; ++i) {
                    if (lowest) {
                        // A segment's end is mostly the next one's start.
                        hold(segs[i].p.x, segs[i].p.y);
                        if (i + 1 == to || !Same(segs[i].q, segs[i + 1].p)) hold(segs[i].q.x, segs[i].q.y);
                    } else {
                        const Turned& t = TurnedAt(level - 1, i);
                        for (const double du : {-t.hu, t.hu})
                            for (const double dv : {-t.hv, t.hv}) hold(t.cx + du * t.ux - dv * t.uy, t.cy + du * t.uy + dv * t.ux);
                    }
                }
                const double am = (a0 + a1) / 2, bm = (b0 + b1) / 2;
                turned_[levels_[level] - levels_[kTurnedFrom] + k] = {ox + am * ux - bm * uy, oy + am * uy + bm * ux, ux, uy,
                                                                     (a1 - a0) / 2 + widen, (b1 - b0) / 2 + widen};
            }
        }
    }
    const Turned& TurnedAt(size_t level, size_t k) const { return turned_[levels_[level] - levels_[kTurnedFrom] + k]; }
    // Whether nodes x and y may hold segments near each other: always below the levels with turned
    // rectangles; else whether their rectangles overlap, which they do unless one of the four ways of
    // their sides parts them.
    bool Meet(size_t level, size_t x, size_t levelY, size_t y) const {
        if (level < kTurnedFrom || levelY < kTurnedFrom) return true;
        const Turned& a = TurnedAt(level, x);
        const Turned& b = TurnedAt(levelY, y);
        const double dx = b.cx - a.cx, dy = b.cy - a.cy;
        const double c = std::fabs(a.ux * b.ux + a.uy * b.uy), s = std::fabs(a.ux * b.uy - a.uy * b.ux);
        return std::fabs(dx * a.ux + dy * a.uy) <= a.hu + b.hu * c + b.hv * s &&
               std::fabs(dy * a.ux - dx * a.uy) <= a.hv + b.hu * s + b.hv * c &&
               std::fabs(dx * b.ux + dy * b.uy) <= b.hu + a.hu * c + a.hv * s &&
               std::fabs(dy * b.ux - dx * b.uy) <= b.hv + a.hu * s + a.hv * c;
    }

    // Items are reported straight from their parents' level (a call per pair less).
    template <class F>
    void Self(size_t level, size_t k, F& f) const {
        if (level == 0) return;
        const auto c = Children(level, k);
        const Box* child = &boxes_[levels_[level - 1]];
        for (size_t i = c.first; i < c.second; ++i) {
            if (level > 1) Self(level - 1, i, f);
            for (size_t j = i + 1; j < c.second; ++j) {
                if (!Near(child[i], child[j])) continue;
                if (level > 1) {
                    if (Meet(level - 1, i, level - 1, j)) Join(level - 1, i, j, f);
                } else {
                    f(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
                }
            }
        }
    }
    template <class F>
    void Join(size_t level, size_t a, size_t b, F& f) const {
        // Only the children of each that come near the other node can meet.
        const auto ca = Children(level, a), cb = Children(level, b);
        const Box* child = &boxes_[levels_[level - 1]];
        const Box& boxA = At(level, a);
        const Box& boxB = At(level, b);
        size_t near[kFan], m = 0;
        for (size_t j = cb.first; j < cb.second; ++j)
            if (Near(child[j], boxA) && Meet(level - 1, j, level, a)) near[m++] = j;
        if (m == 0) return;
        for (size_t i = ca.first; i < ca.second; ++i) {
            const Box& x = child[i];
            if (!Near(x, boxB) || !Meet(level - 1, i, level, b)) continue;
            for (size_t k = 0; k < m; ++k) {
                if (!Near(x, child[near[k]])) continue;
                if (level > 1) {
                    if (Meet(level - 1, i, level - 1, near[k])) Join(level - 1, i, near[k], f);
                } else {
                    f(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(near[k]));
                }
            }
        }
    }

    Vec<Box> boxes_;      // the items, then each level's nodes
    Vec<size_t> levels_;  // where each level starts in boxes_
    Vec<Turned> turned_;  // for each node from levels_[kTurnedFrom] on
};

// A set of points, each with a number to be given later (-1 until then): open addressing on Key, at
// most half full, behind a bit per hash (small enough to stay in the nearest cache) that turns most
// points not in the set away before the slots are read.
class PointTable {
public:
    explicit PointTable(const Vec<std::uint64_t>& keys) : filter_(1024, 0) {
        size_t size = 16;
        while (size < 2 * keys.size()) size *= 2;
        shift_ = 64;
        for (size_t s = size; s > 1; s /= 2) --shift_;
        keys_.resize(size);
        ids_.assign(size, kEmpty);
        for (std::uint64_t k : keys) {
            const std::uint64_t bit = Bit(k);
            filter_[bit >> 6] |= std::uint64_t(1) << (bit & 63);
            size_t h = Slot(k);
            while (ids_[h] != kEmpty && keys_[h] != k) h = (h + 1) & (size - 1);
            if (ids_[h] == kEmpty) {
                keys_[h] = k;
                ids_[h] = -1;
            }
        }
    }

    // The number kept for k, or null when k is not in the set.
    int* Find(std::uint64_t k) {
        const std::uint64_t bit = Bit(k);
        if (!(filter_[bit >> 6] >> (bit & 63) & 1)) return nullptr;
        const size_t mask = keys_.size() - 1;
        for (size_t h = Slot(k);; h = (h + 1) & mask) {
            if (ids_[h] == kEmpty) return nullptr;
            if (keys_[h] == k) return &ids_[h];
        }
    }

private:
    static constexpr int kEmpty = -2;
    size_t Slot(std::uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_); }
    static std::uint64_t Bit(std::uint64_t k) { return (k * 0xC2B2AE3D27D4EB4Full) >> 48; }

    Vec<std::uint64_t> filter_;  // 2^16 bits
    Vec<std::uint64_t> keys_;
    Vec<int> ids_;  // kEmpty for a free slot
    int shift_ = 0;
};

class SnapRounder {
public:
    explicit SnapRounder(Vec<Seg>& segs) : segs_(segs) {}

    // Replaces the segments (on closed chains numbered from 0, each chain's segments together and in
    // order) by their snap-rounded pieces, in the same order (each segment's pieces in its own
    // direction, on its chain). Returns whether the two inputs came within a unit of each other anywhere
    // (only then may either have been moved onto the other).
    bool Run() {
        FindPairs();
        Snap();
        table_.reset(new PointTable(shared_));
        Vec<std::uint64_t>().swap(shared_);
        return met_;
    }

    // Whether the two inputs come within a unit of each other anywhere, as Run tells, without
    // rounding anything (the segments are left as they are).
    bool Meets() {
        FindPairs();
        return met_;
    }

    // The points where more than two piece ends may meet (every pixel a segment was snapped to, ends in
    // common): every other vertex joins just the two pieces before and after it in its ring.
    PointTable& Shared() { return *table_; }

private:
    // Pairs of segments that come within a unit of each other, and the pixels of their crossings.
    // Two segments next to each other on one chain always come that close (they share an end) and
    // never cross properly, so they are not tested or recorded here: Snap takes each segment's two
    // neighbours on its chain as near without being told.
    void FindPairs() {
        const size_t n = segs_.size();
        for (size_t i = 0; i < n; ++i)
            if (i == 0 || segs_[i].chain != segs_[i - 1].chain) chainStart_.push_back(static_cast<std::uint32_t>(i));
        chainStart_.push_back(static_cast<std::uint32_t>(n));
        Vec<BoxTree::Box> boxes;
        boxes.reserve(BoxTree::Room(n));
        allShort_ = true;
        for (const Seg& s : segs_) {
            boxes.push_back({std::min(s.p.x, s.q.x), std::min(s.p.y, s.q.y), std::max(s.p.x, s.q.x), std::max(s.p.y, s.q.y)});
            allShort_ = allShort_ && Short(s);
        }
        near_.reserve(2 * n);
        candSeg_.reserve(2 * n);
        candAt_.reserve(2 * n);
        BoxTree tree(std::move(boxes), segs_, 1);
        tree.SelfJoin([this](std::uint32_t i, std::uint32_t j) {
            if (Next(i) == j || Next(j) == i) return;
            Test(i, j);
        });
    }

    // The chain a segment lies on (chains are numbered from 0 in order): its first segment and the one
    // after its last.
    std::uint32_t ChainFirst(std::uint32_t i) const { return chainStart_[static_cast<size_t>(segs_[i].chain)]; }
    std::uint32_t ChainEnd(std::uint32_t i) const { return chainStart_[static_cast<size_t>(segs_[i].chain) + 1]; }
    // The segment after and before i on its chain (i itself on a chain of one segment).
    std::uint32_t Next(std::uint32_t i) const { return i + 1 == ChainEnd(i) ? ChainFirst(i) : i + 1; }
    std::uint32_t Prev(std::uint32_t i) const { return i == ChainFirst(i) ? ChainEnd(i) - 1 : i - 1; }

    // Records the pair when the segments come within a unit of each other (in the larger of dx, dy),
    // and the pixel of their crossing when they cross. Cross(o, a, b) is b's offset from the line oa
    // scaled by the normal (-dy, dx) of o->a, over which a unit square spans |dx| + |dy| either way:
    // both ends of one segment beyond that on one side of the other's line keep them apart (the boxes,
    // widened by a unit, already overlap). Two segments of less than 2^28 each way, with their boxes
    // that close, keep every product within 64 bits.
    void Test(std::uint32_t i, std::uint32_t j) {
        if (allShort_ || (Short(segs_[i]) && Short(segs_[j])))
            TestIn<Long>(i, j);
        else
            TestIn<Wide>(i, j);
    }
    static bool Short(const Seg& s) {
        return std::abs(static_cast<Long>(s.q.x) - s.p.x) < (Long(1) << 28) && std::abs(static_cast<Long>(s.q.y) - s.p.y) < (Long(1) << 28);
    }
    template <class T>
    void TestIn(std::uint32_t i, std::uint32_t j) {
        const Seg& a = segs_[i];
        const Seg& b = segs_[j];
        const T c3 = Cross<T>(a.p, a.q, b.p), c4 = Cross<T>(a.p, a.q, b.q);
        const T ka = static_cast<T>(std::abs(static_cast<Long>(a.q.x) - a.p.x) + std::abs(static_cast<Long>(a.q.y) - a.p.y));
        if ((c3 > ka && c4 > ka) || (c3 < -ka && c4 < -ka)) return;  // b runs clear of a's line
        const T c1 = Cross<T>(b.p, b.q, a.p), c2 = Cross<T>(b.p, b.q, a.q);
        const T kb = static_cast<T>(std::abs(static_cast<Long>(b.q.x) - b.p.x) + std::abs(static_cast<Long>(b.q.y) - b.p.y));
        if ((c1 > kb && c2 > kb) || (c1 < -kb && c2 < -kb)) return;
        near_.push_back(static_cast<std::uint64_t>(j) << 32 | i);
        met_ = met_ || a.ring != b.ring;
        // An end of one within half a unit of the other's line (twice its offset at most |dx| + |dy|)
        // is a pixel the other may pass.
        auto offer = [this](std::uint32_t k, const Seg& s, POINT c, T off, T reach) {
            if (2 * off <= reach && -2 * off <= reach && !Same(c, s.p) && !Same(c, s.q)) {
                candSeg_.push_back(k);
                candAt_.push_back(c);
            }
        };
        offer(i, a, b.p, c3, ka);
        offer(i, a, b.q, c4, ka);
        offer(j, b, a.p, c1, kb);
        offer(j, b, a.q, c2, kb);
        if (((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0))) {
            // Side by side: the entry at c ^ 1 is the other segment's.
            const POINT x = RoundedCrossing(a.p, a.q, b.p, b.q);
            crossings_.push_back({i, x});
            crossings_.push_back({j, x});
            return;
        }
        // Ends in common: one segment's end where another of the same ring starts is taken for that
        // ring's own joint (a ring visiting the point twice has two segments starting there as well);
        // any other meeting gathers more than two ends.
        if (Same(a.p, b.p)) shared_.push_back(Key(a.p));
        if (Same(a.q, b.q)) shared_.push_back(Key(a.q));
        if (a.ring != b.ring && Same(a.p, b.q)) shared_.push_back(Key(a.p));
        if (a.ring != b.ring && Same(a.q, b.p)) shared_.push_back(Key(a.q));
    }

    // The stretch u in [lo, hi] of t (t.p + u (t.q - t.p)) whose points lie within three units of s, or
    // a little more: a pixel s passes through lies within a unit of s, and its centre's place along t
    // (measured on t's line) within another unit or so of the crossing it was made for. Computed in
    // doubles, which is safe with that margin: the exact test of each pixel follows.
    static bool NearStretch(const Seg& s, const Seg& t, double& lo, double& hi) {
        const double sx = static_cast<double>(s.q.x) - s.p.x, sy = static_cast<double>(s.q.y) - s.p.y;
        const double tx = static_cast<double>(t.q.x) - t.p.x, ty = static_cast<double>(t.q.y) - t.p.y;
        const double wx = static_cast<double>(t.p.x) - s.p.x, wy = static_cast<double>(t.p.y) - s.p.y;
        const double len = std::sqrt(sx * sx + sy * sy), reach = 3;
        lo = -HUGE_VAL;
        hi = HUGE_VAL;
        // a + b u within [from, to]
        auto within = [&](double a, double b, double from, double to) {
            if (b == 0) return a >= from && a <= to;
            double u0 = (from - a) / b, u1 = (to - a) / b;
            if (u0 > u1) std::swap(u0, u1);
            lo = std::max(lo, u0);
            hi = std::min(hi, u1);
            return lo <= hi;
        };
        // distance from s's line, and place along s
        return within((sx * wy - sy * wx) / len, (sx * ty - sy * tx) / len, -reach, reach) &&
               within((sx * wx + sy * wy) / len, (sx * tx + sy * ty) / len, -reach, len + reach);
    }

    // Every pixel a segment may pass is tested exactly: the ends of the segments near it (those that
    // Test found close to its line, gathered by segment, and the far ends of its ring neighbours), its
    // own crossings, and those crossings of near segments that lie near it (looked up segment by
    // segment, as long segments side by side find many).
    void Snap() {
        const size_t n = segs_.size();
        // Each segment's crossing pixels, in order along it (by where their centres fall on its line),
        // so that a near segment's search takes only those that may lie near it.
        Vec<double> along(crossings_.size());
        Vec<std::uint32_t> byPlace(crossings_.size());
        for (size_t c = 0; c < crossings_.size(); ++c) {
            const Seg& t = segs_[crossings_[c].first];
            const double dx = static_cast<double>(t.q.x) - t.p.x, dy = static_cast<double>(t.q.y) - t.p.y;
            const POINT x = crossings_[c].second;
            along[c] = ((static_cast<double>(x.x) - t.p.x) * dx + (static_cast<double>(x.y) - t.p.y) * dy) / (dx * dx + dy * dy);
            byPlace[c] = static_cast<std::uint32_t>(c);
            candSeg_.push_back(crossings_[c].first);
            candAt_.push_back(crossings_[c].second);
        }
        std::sort(byPlace.begin(), byPlace.end(), [&](std::uint32_t x, std::uint32_t y) {
            return crossings_[x].first < crossings_[y].first || (crossings_[x].first == crossings_[y].first && along[x] < along[y]);
        });
        Vec<std::uint32_t> crossStart(n + 1, 0);
        for (const auto& c : crossings_) ++crossStart[c.first + 1];
        for (size_t i = 0; i < n; ++i) crossStart[i + 1] += crossStart[i];
        // For each segment, its near segments that have crossings (a list far shorter than all the near
        // pairs when crossings are few, as on near-coincident inputs).
        auto crossed = [&](std::uint32_t t) { return crossStart[t] != crossStart[t + 1]; };
        Vec<std::uint32_t> xStart(n + 1, 0), xOf;
        if (!crossings_.empty()) {
            for (const std::uint64_t e : near_) {
                const std::uint32_t a = static_cast<std::uint32_t>(e), b = static_cast<std::uint32_t>(e >> 32);
                if (crossed(b)) ++xStart[a + 1];
                if (crossed(a)) ++xStart[b + 1];
            }
            for (size_t i = 0; i < n; ++i) xStart[i + 1] += xStart[i];
            xOf.resize(xStart[n]);
            Vec<std::uint32_t> fill(xStart.begin(), xStart.end() - 1);
            for (const std::uint64_t e : near_) {
                const std::uint32_t a = static_cast<std::uint32_t>(e), b = static_cast<std::uint32_t>(e >> 32);
                if (crossed(b)) xOf[fill[a]++] = b;
                if (crossed(a)) xOf[fill[b]++] = a;
            }
        }
        // Gathered by segment.
        Vec<std::uint32_t> candStart(n + 2, 0);
        for (const std::uint32_t k : candSeg_) ++candStart[k + 2];
        for (size_t i = 0; i < n; ++i) candStart[i + 2] += candStart[i + 1];
        Vec<POINT> cands(candAt_.size());
        for (size_t c = 0; c < candSeg_.size(); ++c) cands[candStart[candSeg_[c] + 1]++] = candAt_[c];
        Vec<std::uint32_t>().swap(candSeg_);
        Vec<POINT>().swap(candAt_);

        Vec<Seg> out;
        out.reserve(n + 2 * crossings_.size() + near_.size());
        Vec<POINT> hits;
        for (size_t i = 0; i < n; ++i) {
            const Seg& s = segs_[i];
            hits.clear();
            const Long dx = static_cast<Long>(s.q.x) - s.p.x, dy = static_cast<Long>(s.q.y) - s.p.y;
            const LONG left = std::min(s.p.x, s.q.x), right = std::max(s.p.x, s.q.x);
            const LONG bottom = std::min(s.p.y, s.q.y), top = std::max(s.p.y, s.q.y);
            // A pixel the segment passes lies within half a unit of its line (in the larger of dx, dy):
            // twice its offset there is at most |dx| + |dy|.
            const Long reach = std::abs(dx) + std::abs(dy);
            // A short segment (the usual case) and a point in its box keep every product of the
            // pixel test within 64 bits.
            const bool small = std::abs(dx) < (Long(1) << 28) && std::abs(dy) < (Long(1) << 28);
            auto consider = [&](POINT c) {
                // The pixel's square reaches the segment's box only from within a unit of it.
                if (c.x < static_cast<Long>(left) - 1 || c.x > static_cast<Long>(right) + 1 || c.y < static_cast<Long>(bottom) - 1 ||
                    c.y > static_cast<Long>(top) + 1)
                    return;
                if (Same(c, s.p) || Same(c, s.q)) return;
                if (small) {
                    const Long off = Cross<Long>(s.p, s.q, c);
                    if (2 * off > reach || -2 * off > reach || !PassesPixel<Long>(s.p, s.q, c)) return;
                } else {
                    const Wide off = Cross(s.p, s.q, c);
                    if (2 * off > reach || -2 * off > reach || !PassesPixel<Wide>(s.p, s.q, c)) return;
                }
                hits.push_back(c);
            };
            for (std::uint32_t c = candStart[i]; c < candStart[i + 1]; ++c) consider(cands[c]);
            const std::uint32_t self = static_cast<std::uint32_t>(i);
            // The crossings of a near segment t that may lie near this one (its own crossings, which
            // t's list holds too, are among the candidates already).
            auto crossingsOf = [&](std::uint32_t t) {
                if (!crossed(t)) return;
                double lo, hi;
                if (!NearStretch(s, segs_[t], lo, hi)) return;
                const std::uint32_t* first = byPlace.data() + crossStart[t];
                const std::uint32_t* last = byPlace.data() + crossStart[t + 1];
                first = std::lower_bound(first, last, lo, [&](std::uint32_t c, double v) { return along[c] < v; });
                for (; first != last && along[*first] <= hi; ++first)
                    if (crossings_[*first ^ 1].first != self) consider(crossings_[*first].second);
            };
            for (std::uint32_t e = xStart[i]; e < xStart[i + 1]; ++e) crossingsOf(xOf[e]);
            if (Next(self) != self) {
                consider(segs_[Next(self)].q);
                consider(segs_[Prev(self)].p);
                crossingsOf(Next(self));
                if (Prev(self) != Next(self)) crossingsOf(Prev(self));
            }
            // A straight segment passes its pixels in order of their columns in the direction of its
            // dx, and within a column in the direction of its dy: that order, by whole numbers, is the
            // order it reaches them in. (A pixel offered twice, by two near segments, sorts next to
            // itself.)
            const Long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
            std::sort(hits.begin(), hits.end(), [sx, sy](POINT a, POINT b) {
                const Long ax = sx * a.x, bx = sx * b.x;
                return ax < bx || (ax == bx && sy * a.y < sy * b.y);
            });
            POINT from = s.p;
            for (const POINT& h : hits) {
                if (Same(h, from)) continue;
                out.push_back({from, h, s.ring, s.chain});
                shared_.push_back(Key(h));
                from = h;
            }
            out.push_back({from, s.q, s.ring, s.chain});
        }
        segs_.swap(out);
    }

    Vec<Seg>& segs_;
    Vec<std::uint32_t> chainStart_;  // each chain's first segment, then the number of segments
    bool allShort_ = false;    // every segment Short
    Vec<std::uint64_t> near_;  // pairs of segments, the second in the high half (one store each)
    Vec<std::pair<std::uint32_t, POINT>> crossings_;
    Vec<std::uint32_t> candSeg_;  // a segment, and (at the same place in candAt_) a pixel it may pass
    Vec<POINT> candAt_;
    Vec<std::uint64_t> shared_;  // with repeats, until Run puts them in table_
    std::unique_ptr<PointTable> table_;
    bool met_ = false;
};

// ---- the planar network ----

struct Edge {
    int u, v;  // vertices
    int w[2];  // winding change across the edge, left of u->v minus right, for a and for b
};

// Winding number of the point p about the edges, counted on the horizontal ray to the left of p;
// p must not lie inside an edge.
void Winding(const Vec<Edge>& edges, const Vec<POINT>& verts, POINT p, int out[2]) {
    out[0] = out[1] = 0;
    for (const Edge& e : edges) {
        const POINT u = verts[e.u], v = verts[e.v];
        const bool uBelow = u.y <= p.y, vBelow = v.y <= p.y;
        if (uBelow == vBelow) continue;
        const int o = Orient(u, v, p);
        if (uBelow && o < 0) {  // upward, crossing left of p
            out[0] -= e.w[0];
            out[1] -= e.w[1];
        } else if (!uBelow && o > 0) {  // downward, crossing left of p
            out[0] += e.w[0];
            out[1] += e.w[1];
        }
    }
}

// Nonzero winding of p about a closed ring (p not on it).
bool InsideRing(const Vec<POINT>& ring, POINT p) {
    int w = 0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const POINT a = ring[i], b = ring[i + 1 == n ? 0 : i + 1];
        const bool aBelow = a.y <= p.y, bBelow = b.y <= p.y;
        if (aBelow == bBelow) continue;
        const int o = Orient(a, b, p);
        if (aBelow && o > 0)
            ++w;
        else if (!aBelow && o < 0)
            --w;
    }
    return w != 0;
}

Wide TwiceArea(const Vec<POINT>& ring) {
    Wide s = 0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const POINT a = ring[i], b = ring[i + 1 == n ? 0 : i + 1];
        s += static_cast<Wide>(a.x) * b.y - static_cast<Wide>(b.x) * a.y;
    }
    return s;
}

struct UnionFind {
    Vec<int> up;
    explicit UnionFind(size_t n) : up(n) { std::iota(up.begin(), up.end(), 0); }
    int Find(int x) {
        while (up[x] != x) x = up[x] = up[up[x]];
        return x;
    }
    void Join(int a, int b) { up[Find(a)] = Find(b); }
};

// The region inside both inputs, from the noded segments: its boundary rings with their parts.
class Overlay {
public:
    Overlay(const Vec<Seg>& segs, PointTable& shared) {
        Build(segs, shared);
        if (edges_.empty()) return;
        TraceFaces();
        ClassifyFaces();
        TraceBoundary();
    }

    // The largest part of the region as one ring (holes bridged in), or empty when it has no area.
    Vec<POINT> LargestPart() {
        int best = -1;
        Wide bestArea = 0;
        for (size_t k = 0; k < outers_.size(); ++k) {
            Wide area = ringArea_[outers_[k]];
            for (int h : holesOf_[k]) area += ringArea_[h];
            if (area > bestArea) {
                bestArea = area;
                best = static_cast<int>(k);
            }
        }
        if (best < 0) return {};
        Vec<POINT> ring = rings_[outers_[best]];
        Vec<int> holes = holesOf_[best];
        Vec<POINT> lows;
        for (int h : holes) lows.push_back(*std::min_element(rings_[h].begin(), rings_[h].end(), Less));
        Vec<size_t> order(holes.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return Less(lows[x], lows[y]); });
        for (size_t k : order) Bridge(ring, rings_[holes[k]], lows[k]);
        return ring;
    }

    // Whether the region is all of what input r (0 = a, 1 = b) bounds, in one part: r winds once, and
    // the same way, round every face it bounds, each of those faces lies inside the other input too,
    // and the region traced as one outline.
    bool WholeOf(int r) const {
        if (outers_.size() != 1) return false;
        int sign = 0;
        for (size_t f = 0; f < faceEdge_.size(); ++f) {
            const int w = wind_[2 * f + r];
            if (w == 0) continue;
            if (wind_[2 * f + 1 - r] == 0 || (w != 1 && w != -1) || (sign != 0 && w != sign)) return false;
            sign = w;
        }
        return sign != 0;
    }

private:
    // Vertices: a shared point (see SnapRounder::Shared) is one vertex wherever it occurs; any other point is
    // the joint of two consecutive segments of one ring. Edges: one per segment, the segments between
    // two shared points merged when they join the same two (their windings added; dropped when they
    // cancel, as a bridge run out and back does).
    void Build(const Vec<Seg>& segs, PointTable& shared) {
        const size_t n = segs.size();
        Vec<int> startId(n);
        Vec<char> isShared;
        verts_.reserve(n);
        isShared.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const POINT p = segs[i].p;
            int* id = shared.Find(Key(p));
            if (id && *id >= 0) {
                startId[i] = *id;
                continue;
            }
            startId[i] = static_cast<int>(verts_.size());
            if (id) *id = startId[i];
            verts_.push_back(p);
            isShared.push_back(id != nullptr);
        }
        Vec<Edge> twice;
        twice.reserve(n);
        edges_.reserve(n);
        for (size_t i = 0, chainStart = 0; i < n; ++i) {
            if (segs[i].chain != segs[chainStart].chain) chainStart = i;
            const bool last = i + 1 == n || segs[i + 1].chain != segs[i].chain;
            Edge e;
            e.u = startId[i];
            e.v = last ? startId[chainStart] : startId[i + 1];
            e.w[0] = e.w[1] = 0;
            e.w[segs[i].ring] = 1;
            if (e.u == e.v) continue;
            if (isShared[e.u] && isShared[e.v]) {
                if (e.u > e.v) {
                    std::swap(e.u, e.v);
                    e.w[segs[i].ring] = -1;
                }
                twice.push_back(e);
            } else {
                edges_.push_back(e);
            }
        }
        // By (u, v): counted out by v, then stably by u (vertex numbers are small, and near-coincident
        // inputs make most edges join two shared points).
        {
            Vec<Edge> sorted(twice.size());
            Vec<int> count(verts_.size() + 1);
            for (int pass = 0; pass < 2; ++pass) {
                std::fill(count.begin(), count.end(), 0);
                for (const Edge& e : twice) ++count[(pass ? e.u : e.v) + 1];
                for (size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
                for (const Edge& e : twice) sorted[count[pass ? e.u : e.v]++] = e;
                twice.swap(sorted);
            }
        }
        for (size_t i = 0; i < twice.size();) {
            Edge e = twice[i];
            size_t j = i + 1;
            for (; j < twice.size() && twice[j].u == e.u && twice[j].v == e.v; ++j) {
                e.w[0] += twice[j].w[0];
                e.w[1] += twice[j].w[1];
            }
            if (e.w[0] != 0 || e.w[1] != 0) edges_.push_back(e);
            i = j;
        }
        if (edges_.empty()) return;

        const size_t nh = edges_.size() * 2;
        origin_.resize(nh);
        for (size_t e = 0; e < edges_.size(); ++e) {
            origin_[2 * e] = edges_[e].u;
            origin_[2 * e + 1] = edges_[e].v;
        }
        // Outgoing half-edges of each vertex, counterclockwise from the direction +x (only a vertex of
        // more than two needs sorting: two directions are in counterclockwise order either way).
        start_.assign(verts_.size() + 1, 0);
        for (size_t h = 0; h < nh; ++h) ++start_[origin_[h] + 1];
        for (size_t v = 0; v < verts_.size(); ++v) start_[v + 1] += start_[v];
        around_.resize(nh);
        Vec<int> fill(start_.begin(), start_.end() - 1);
        for (size_t h = 0; h < nh; ++h) around_[fill[origin_[h]]++] = static_cast<int>(h);
        // The half-edge after h on the face to its left is the first outgoing half-edge clockwise
        // from h's twin at h's target: kept for every h, so that walking a face reads one number a step.
        next_.resize(nh);
        for (size_t v = 0; v < verts_.size(); ++v) {
            const int first = start_[v], end = start_[v + 1];
            if (end - first > 2) {
                const POINT o = verts_[v];
                std::sort(around_.begin() + first, around_.begin() + end, [&](int x, int y) { return Before(o, Target(x), Target(y)); });
            }
            for (int k = first; k < end; ++k) next_[around_[k] ^ 1] = around_[k == first ? end - 1 : k - 1];
        }
    }

    // Whether the direction o->a comes before o->b counterclockwise from +x.
    static bool Before(POINT o, POINT a, POINT b) {
        const bool ua = Upper(o, a), ub = Upper(o, b);
        if (ua != ub) return ua;
        return Cross(o, a, b) > 0;
    }
    // Whether o->a points into the upper half-plane, +x included.
    static bool Upper(POINT o, POINT a) { return a.y > o.y || (a.y == o.y && a.x > o.x); }

    POINT Target(int h) const { return verts_[origin_[h ^ 1]]; }
    // The half-edge after h on the face to its left.
    int Next(int h) const { return next_[h]; }

    // Each face's half-edges, in order round it, are kept together in cycle_ (face f's from
    // faceStart_[f]), so that a face's edges can be read again without walking it.
    void TraceFaces() {
        const size_t nh = origin_.size();
        face_.assign(nh, -1);
        cycle_.reserve(nh);
        for (size_t h0 = 0; h0 < nh; ++h0) {
            if (face_[h0] >= 0) continue;
            const int f = static_cast<int>(faceEdge_.size());
            faceStart_.push_back(static_cast<int>(cycle_.size()));
            int h = static_cast<int>(h0);
            do {
                face_[h] = f;
                cycle_.push_back(h);
                h = Next(h);
            } while (h != static_cast<int>(h0) && face_[h] < 0);
            faceEdge_.push_back(static_cast<int>(h0));
        }
        faceStart_.push_back(static_cast<int>(cycle_.size()));
    }

    // Winding numbers of every face: each connected piece of the network gets its outer face's numbers
    // from a ray to the left of its lowest leftmost vertex, and the rest follow across the edges.
    // The pieces are found among the faces (those on either side of an edge lie in one piece),
    // which are far fewer than the vertices.
    void ClassifyFaces() {
        const size_t nf = faceEdge_.size();
        wind_.assign(nf * 2, 0);
        Vec<char> known(nf, 0);
        UnionFind pieces(nf);
        for (size_t e = 0; e < edges_.size(); ++e) pieces.Join(face_[2 * e], face_[2 * e + 1]);
        Vec<int> lowest(nf, -1);
        for (size_t v = 0; v < verts_.size(); ++v) {
            if (start_[v + 1] == start_[v]) continue;  // every edge there cancelled out
            int& low = lowest[pieces.Find(face_[around_[start_[v]]])];
            if (low < 0 || Less(verts_[v], verts_[low])) low = static_cast<int>(v);
        }
        Vec<int> queue, low;
        for (size_t r = 0; r < nf; ++r)
            if (lowest[r] >= 0) low.push_back(lowest[r]);
        Vec<int> w(low.size() * 2);
        WindingsAt(low, w);
        for (size_t c = 0; c < low.size(); ++c) {
            const int f = FaceLeftOfVertex(low[c]);
            wind_[2 * f] = w[2 * c];
            wind_[2 * f + 1] = w[2 * c + 1];
            known[f] = 1;
            queue.push_back(f);
        }
        for (size_t q = 0; q < queue.size(); ++q) {
            const int f = queue[q];
            for (int k = faceStart_[f]; k < faceStart_[f + 1]; ++k) {
                const int h = cycle_[k];
                const int g = face_[h ^ 1];
                if (!known[g]) {
                    const Edge& e = edges_[h >> 1];
                    const int s = (h & 1) ? -1 : 1;
                    wind_[2 * g] = wind_[2 * f] - s * e.w[0];
                    wind_[2 * g + 1] = wind_[2 * f + 1] - s * e.w[1];
                    known[g] = 1;
                    queue.push_back(g);
                }
            }
        }
    }

    // Winding numbers about both inputs of the vertices' own points (none of them inside an edge),
    // counted on rays to the left. Few points are counted edge by edge; many (a network in many pieces,
    // as inputs with many holes give) in one sweep upwards that keeps the edges spanning the current
    // height.
    void WindingsAt(const Vec<int>& points, Vec<int>& out) const {
        if (points.size() <= 4) {
            for (size_t c = 0; c < points.size(); ++c) Winding(edges_, verts_, verts_[points[c]], &out[2 * c]);
            return;
        }
        Vec<int> byY(points.size()), edgesByLow(edges_.size());
        std::iota(byY.begin(), byY.end(), 0);
        std::iota(edgesByLow.begin(), edgesByLow.end(), 0);
        std::sort(byY.begin(), byY.end(), [&](int a, int b) { return verts_[points[a]].y < verts_[points[b]].y; });
        auto low = [&](int e) { return std::min(verts_[edges_[e].u].y, verts_[edges_[e].v].y); };
        auto high = [&](int e) { return std::max(verts_[edges_[e].u].y, verts_[edges_[e].v].y); };
        std::sort(edgesByLow.begin(), edgesByLow.end(), [&](int a, int b) { return low(a) < low(b); });
        Vec<Edge> spanning;
        Vec<int> spanningHigh;
        size_t next = 0;
        for (int c : byY) {
            const POINT p = verts_[points[c]];
            // An edge crosses the ray when one end lies at or below p's height and the other above.
            for (; next < edgesByLow.size() && low(edgesByLow[next]) <= p.y; ++next) {
                spanning.push_back(edges_[edgesByLow[next]]);
                spanningHigh.push_back(high(edgesByLow[next]));
            }
            size_t keep = 0;
            for (size_t k = 0; k < spanning.size(); ++k) {
                if (spanningHigh[k] <= p.y) continue;
                spanning[keep] = spanning[k];
                spanningHigh[keep++] = spanningHigh[k];
            }
            spanning.resize(keep);
            spanningHigh.resize(keep);
            Winding(spanning, verts_, p, &out[2 * c]);
        }
    }

    // The face that holds the direction -x at vertex v: the face left of the last outgoing half-edge
    // before -x counterclockwise (half-edges are sorted counterclockwise from +x, the upper half-plane
    // first), or of the very last one when none points into the upper half-plane.
    int FaceLeftOfVertex(int v) const {
        const POINT o = verts_[v];
        int last = -1;
        for (int k = start_[v]; k < start_[v + 1]; ++k) {
            const int h = around_[k];
            if (last < 0) {
                last = h;
                continue;
            }
            const bool up = Upper(o, Target(h)), lastUp = Upper(o, Target(last));
            if ((up && !lastUp) || (up == lastUp && Before(o, Target(last), Target(h)))) last = h;
        }
        return face_[last];
    }

    bool Inside(int f) const { return wind_[2 * f] != 0 && wind_[2 * f + 1] != 0; }
    bool Boundary(int h) const { return Inside(face_[h]) && !Inside(face_[h ^ 1]); }

    // The boundary half-edge after h on h's face: the leftmost turn at h's target.
    int Leftmost(int h) const {
        const size_t nh = origin_.size();
        int g = Next(h);
        for (size_t turns = 0; !Boundary(g) && turns < nh; ++turns) g = Next(g ^ 1);
        return g;
    }

    // Parts of the region that touch only at a point (lobes pinched together, an island touching the
    // shore of its lake) stay one part, traced as one ring that passes the point once for each.
    // Walking each face's boundary (the leftmost turn at every vertex) closes a lobe at the point where
    // it touches the next; a hole touching the outline is on the outline's face and is walked with it
    // already. Where the walks of different faces meet at a point, the inside there falls into
    // sectors, counterclockwise round the point, each entered by one boundary half-edge and left by
    // the next: handing the walk leaving one sector on to the next sector's way out, and that one's on
    // to the first's, joins the two walks into one ring without crossing (the two passes take
    // neighbouring pairs of the sectors' sides). Going round the point once, sector after sector,
    // joining each to the one before unless their walks are one already, leaves one ring there.
    void TraceBoundary() {
        const size_t nh = origin_.size();
        UnionFind parts(faceEdge_.size());
        for (size_t e = 0; e < edges_.size(); ++e) {
            const int f = face_[2 * e], g = face_[2 * e + 1];
            if (Inside(f) && Inside(g)) parts.Join(f, g);
        }
        // Points where the boundary of two parts passes: only a vertex of more than two edges. (Two
        // sectors of one part at a point lie on one walk already: the walk round that part's boundary
        // through the point.)
        Vec<int> pinches;
        for (size_t v = 0; v < verts_.size(); ++v) {
            if (start_[v + 1] - start_[v] <= 2) continue;
            int first = -1;
            for (int k = start_[v]; k < start_[v + 1]; ++k) {
                const int h = around_[k];
                if (!Boundary(h)) continue;
                const int part = parts.Find(face_[h]);
                if (first < 0) {
                    first = part;
                } else if (part != first) {
                    pinches.push_back(static_cast<int>(v));
                    break;
                }
            }
        }
        for (const int v : pinches) {
            int first = -1;
            for (int k = start_[v]; k < start_[v + 1]; ++k)
                if (Boundary(around_[k])) {
                    if (first < 0)
                        first = face_[around_[k]];
                    else
                        parts.Join(first, face_[around_[k]]);
                }
        }
        // The half-edge after each boundary half-edge entering such a point, where it is not the
        // leftmost turn (-1 elsewhere; empty when there is no such point).
        Vec<int> after;
        if (!pinches.empty()) JoinAtPinches(pinches, after);
        Vec<char> used(nh, 0);
        Vec<int> ringPart;
        for (size_t h0 = 0; h0 < nh; ++h0) {
            if (used[h0] || !Boundary(static_cast<int>(h0))) continue;
            Vec<POINT> ring;
            int h = static_cast<int>(h0);
            do {
                used[h] = 1;
                ring.push_back(verts_[origin_[h]]);
                h = !after.empty() && after[h] >= 0 ? after[h] : Leftmost(h);
            } while (!used[h]);
            Tidy(ring);
            if (ring.size() < 3) continue;
            ringArea_.push_back(TwiceArea(ring));
            rings_.push_back(std::move(ring));
            ringPart.push_back(parts.Find(face_[h0]));
        }
        // Outer rings run counterclockwise; each part has one. Holes belong to their part's outer
        // ring, or, for a part whose only rings are holes (a separate piece of the network inside a
        // face), to the smallest outer ring around them.
        Vec<int> outerOfPart(faceEdge_.size(), -1);
        for (size_t r = 0; r < rings_.size(); ++r) {
            if (ringArea_[r] > 0) {
                outerOfPart[ringPart[r]] = static_cast<int>(outers_.size());
                outers_.push_back(static_cast<int>(r));
                holesOf_.emplace_back();
            }
        }
        Vec<int> adopted(faceEdge_.size(), -2);
        for (size_t r = 0; r < rings_.size(); ++r) {
            if (ringArea_[r] > 0) continue;
            int k = outerOfPart[ringPart[r]];
            if (k < 0) {
                int& a = adopted[ringPart[r]];
                if (a == -2) a = EnclosingOuter(rings_[r]);
                k = a;
            }
            if (k >= 0) holesOf_[k].push_back(static_cast<int>(r));
        }
    }

    void JoinAtPinches(const Vec<int>& pinches, Vec<int>& after) const {
        const size_t nh = origin_.size();
        // The faces' walks, numbered.
        Vec<int> walk(nh, -1);
        int walks = 0;
        for (size_t h0 = 0; h0 < nh; ++h0) {
            if (walk[h0] >= 0 || !Boundary(static_cast<int>(h0))) continue;
            for (int h = static_cast<int>(h0); walk[h] < 0; h = Leftmost(h)) walk[h] = walks;
            ++walks;
        }
        UnionFind joined(static_cast<size_t>(walks));
        after.assign(nh, -1);
        Vec<int> in, out;
        for (const int v : pinches) {
            // The sectors counterclockwise (the half-edges round v are in that order): each left by
            // a boundary half-edge going out, and entered by the twin of the next half-edge
            // counterclockwise whose twin is a boundary.
            in.clear();
            out.clear();
            const int first = start_[v], count = start_[v + 1] - first;
            for (int k = 0; k < count; ++k) {
                const int h = around_[first + k];
                if (!Boundary(h)) continue;
                for (int j = 1; j <= count; ++j) {
                    const int back = around_[first + (k + j) % count] ^ 1;
                    if (Boundary(back)) {
                        out.push_back(h);
                        in.push_back(back);
                        break;
                    }
                }
            }
            // in[i] goes on to out[i] on its face's walk; each join swaps two neighbours' ways on.
            for (size_t i = 0; i + 1 < in.size(); ++i) {
                const int a = joined.Find(walk[in[i]]), b = joined.Find(walk[in[i + 1]]);
                if (a == b) continue;
                joined.Join(a, b);
                std::swap(out[i], out[i + 1]);
            }
            for (size_t i = 0; i < in.size(); ++i)
                if (out[i] != Leftmost(in[i])) after[in[i]] = out[i];
        }
    }

    int EnclosingOuter(const Vec<POINT>& hole) const {
        const POINT p = *std::min_element(hole.begin(), hole.end(), Less);
        int best = -1;
        Wide bestArea = 0;
        for (size_t k = 0; k < outers_.size(); ++k) {
            const Vec<POINT>& outer = rings_[outers_[k]];
            if (std::find_if(outer.begin(), outer.end(), [&](POINT q) { return Same(p, q); }) != outer.end()) continue;
            if (!InsideRing(outer, p)) continue;
            const Wide area = TwiceArea(outer);
            if (best < 0 || area < bestArea) {
                best = static_cast<int>(k);
                bestArea = area;
            }
        }
        return best;
    }

    // Drops repeated points and points where the ring runs straight on; starts at the lowest
    // leftmost point.
    static void Tidy(Vec<POINT>& ring) {
        bool changed = true;
        while (changed && ring.size() >= 3) {
            changed = false;
            Vec<POINT> out;
            const size_t n = ring.size();
            out.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                const POINT prev = out.empty() ? ring[n - 1] : out.back(), p = ring[i], next = ring[i + 1 == n ? 0 : i + 1];
                if (Same(p, prev) || (Orient(prev, p, next) == 0 && Dot(p, prev, next) < 0)) {
                    changed = true;
                    continue;
                }
                out.push_back(p);
            }
            ring.swap(out);
        }
        if (ring.empty()) return;
        std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end(), Less), ring.end());
    }

    // Joins a hole (clockwise) to the ring along the horizontal from the hole's point h leftwards to
    // the nearest point of the ring.
    static void Bridge(Vec<POINT>& ring, const Vec<POINT>& hole, POINT h) {
        const size_t n = ring.size();
        int bestAt = -1;
        bool onVertex = false;
        Wide bestN = 0, bestD = 1;  // crossing x = bestN / bestD
        bool touching = false;
        for (size_t i = 0; i < n && !touching; ++i) {
            if (Same(ring[i], h)) {  // the hole touches the ring there: joined without a bridge
                bestAt = static_cast<int>(i);
                onVertex = touching = true;
            }
        }
        for (size_t i = 0; i < n && !touching; ++i) {
            const POINT a = ring[i], b = ring[i + 1 == n ? 0 : i + 1];
            Wide xn, xd;
            bool vertex = false;
            if (a.y == h.y && a.x < h.x) {
                xn = a.x;
                xd = 1;
                vertex = true;
            } else if ((a.y < h.y && b.y > h.y) || (a.y > h.y && b.y < h.y)) {
                Long dy = static_cast<Long>(b.y) - a.y;
                xn = static_cast<Wide>(a.x) * dy + static_cast<Wide>(static_cast<Long>(b.x) - a.x) * (static_cast<Long>(h.y) - a.y);
                xd = dy;
                if (xd < 0) {
                    xn = -xn;
                    xd = -xd;
                }
                if (!(xn < static_cast<Wide>(h.x) * xd)) continue;
            } else {
                continue;
            }
            if (bestAt < 0 || xn * bestD > bestN * xd) {
                bestAt = static_cast<int>(i);
                bestN = xn;
                bestD = xd;
                onVertex = vertex;
            }
        }
        if (bestAt < 0) return;  // not inside: nothing sound to join to
        const size_t hi = static_cast<size_t>(std::find_if(hole.begin(), hole.end(), [&](POINT q) { return Same(q, h); }) - hole.begin());
        Vec<POINT> loop;
        for (size_t k = 0; k <= hole.size(); ++k) loop.push_back(hole[(hi + k) % hole.size()]);
        POINT end;
        Vec<POINT> out(ring.begin(), ring.begin() + bestAt + 1);
        if (onVertex) {
            end = ring[static_cast<size_t>(bestAt)];
        } else {
            end = {static_cast<LONG>(FloorDiv(2 * bestN + bestD, 2 * bestD)), h.y};
            if (!Same(end, out.back())) out.push_back(end);
        }
        out.insert(out.end(), loop.begin(), loop.end());
        out.push_back(end);
        out.insert(out.end(), ring.begin() + bestAt + 1, ring.end());
        Vec<POINT> clean;
        for (const POINT& p : out)
            if (clean.empty() || !Same(clean.back(), p)) clean.push_back(p);
        while (clean.size() > 1 && Same(clean.front(), clean.back())) clean.pop_back();
        ring.swap(clean);
    }

    Vec<Edge> edges_;
    Vec<POINT> verts_;
    Vec<int> origin_, start_, around_, next_, face_, faceEdge_, faceStart_, cycle_, wind_;
    Vec<Vec<POINT>> rings_;
    Vec<Wide> ringArea_;  // twice each ring's signed area
    Vec<int> outers_;
    Vec<Vec<int>> holesOf_;
};

// The input's points without repeated consecutive points or a repeated closing point.
Vec<POINT> PointsOf(CGeoPolygonLine* line) {
    Vec<POINT> pts;
    const int n = line->GetPoints();
    pts.reserve(static_cast<size_t>(n));
    // With one slot a point the slots are the points, read straight from the block (a call or three
    // a point less).
    const POINT* slots = line->GetPointSize(0) == 1 ? line->GetPointBuffer() : nullptr;
    for (int i = 0; i < n; ++i) {
        const POINT p = slots ? slots[i] : static_cast<POINT>(line->GetPoint(i));
        if (pts.empty() || !Same(pts.back(), p)) pts.push_back(p);
    }
    while (pts.size() > 1 && Same(pts.front(), pts.back())) pts.pop_back();
    return pts;
}

// Removes every stretch where a chain runs out along a piece and straight back (a piece followed by its
// reverse, also across the chain's seam), as rounding leaves where it pinches a sliver: such a spike
// bounds nothing, and its two edges would lie on top of each other in the network.
void DropSpikes(Vec<Seg>& segs) {
    auto reverse = [](const Seg& x, const Seg& y) { return Same(x.p, y.q) && Same(x.q, y.p); };
    bool any = false;
    for (size_t i = 0, first = 0; i < segs.size() && !any; ++i) {
        if (segs[i].chain != segs[first].chain) first = i;
        const bool last = i + 1 == segs.size() || segs[i + 1].chain != segs[i].chain;
        any = reverse(segs[i], last ? segs[first] : segs[i + 1]);
    }
    if (!any) return;
    Vec<Seg> out;
    out.reserve(segs.size());
    for (size_t i = 0; i < segs.size();) {
        const size_t first = out.size();
        const int chain = segs[i].chain;
        for (; i < segs.size() && segs[i].chain == chain; ++i) {
            if (out.size() > first && reverse(out.back(), segs[i]))
                out.pop_back();
            else
                out.push_back(segs[i]);
        }
        size_t head = first;
        while (out.size() - head >= 2 && reverse(out.back(), out[head])) {
            out.pop_back();
            ++head;
        }
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(first), out.begin() + static_cast<std::ptrdiff_t>(head));
    }
    segs.swap(out);
}

// Takes out every segment that the same ring also runs the other way, as a bridge out to a hole or to
// another part and back does, before the segments are noded. The two bound nothing together (they
// change no point's winding number), but left in they take part in the snap rounding like any edge: a
// bridge passing a fraction of a unit beside a vertex crosses the segments leaving that vertex a little
// way off, and where that crossing rounds to the pixel next to the vertex's, both of those segments
// are bent through it, moving the tip between them a unit off the vertex (a point where it touched
// another part of the answer), while the same rings with the vertex written into the bridge keep it.
//
// What is left of each ring falls into closed chains (every point is left as often as it is reached):
// the stretches between the segments taken out, joined end to start at the points they share. The
// chains are numbered from 0, a's first, each chain's segments together and in order. Returns false
// when a ring has no segment left (it bounds nothing); the segments are then left as they were.
bool DropBridges(Vec<Seg>& segs) {
    const size_t n = segs.size();
    for (Seg& s : segs) s.chain = s.ring;
    // Segments not yet matched, by their ends and ring: open addressing, each slot heading a list of
    // the segments with that key (the next of each in sameKey, -1 at the end).
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    const size_t mask = size - 1;
    Vec<std::uint32_t> slotSeg(size);
    Vec<int> slotHead(size, -2);  // -2 a free slot, -1 a key whose segments are all matched
    Vec<int> sameKey(n, -1);
    Vec<char> dropped(n, 0);
    auto slotOf = [&](POINT p, POINT q, int ring) {
        // Every bit of both ends mixed into every bit of the hash (a product's low bits would depend
        // on the low bits of the keys alone: the y coordinates).
        std::uint64_t h = Key(p) ^ (Key(q) * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(ring));
        h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
        h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
        size_t at = static_cast<size_t>(h ^ (h >> 33)) & mask;
        for (;; at = (at + 1) & mask) {
            if (slotHead[at] == -2) return at;
            const Seg& t = segs[slotSeg[at]];
            if (t.ring == ring && Same(t.p, p) && Same(t.q, q)) return at;
        }
    };
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const Seg& s = segs[i];
        const size_t back = slotOf(s.q, s.p, s.ring);
        if (slotHead[back] >= 0) {
            const int j = slotHead[back];
            slotHead[back] = sameKey[static_cast<size_t>(j)];
            dropped[i] = dropped[static_cast<size_t>(j)] = 1;
            any = true;
            continue;
        }
        const size_t at = slotOf(s.p, s.q, s.ring);
        if (slotHead[at] == -2) slotSeg[at] = static_cast<std::uint32_t>(i);
        sameKey[i] = slotHead[at] < 0 ? -1 : slotHead[at];
        slotHead[at] = static_cast<int>(i);
    }
    if (!any) return true;

    Vec<Seg> out;
    out.reserve(n);
    int chains = 0;
    for (int r = 0; r < 2; ++r) {
        const size_t lo = static_cast<size_t>(std::find_if(segs.begin(), segs.end(), [r](const Seg& s) { return s.ring >= r; }) - segs.begin());
        const size_t hi = static_cast<size_t>(std::find_if(segs.begin(), segs.end(), [r](const Seg& s) { return s.ring > r; }) - segs.begin());
        const size_t m = hi - lo;
        size_t cut = m;  // a segment taken out, as a place to start from
        for (size_t k = 0; k < m && cut == m; ++k)
            if (dropped[lo + k]) cut = k;
        if (cut == m) {  // the ring whole: one chain
            for (size_t k = lo; k < hi; ++k) {
                out.push_back(segs[k]);
                out.back().chain = chains;
            }
            if (m) ++chains;
            continue;
        }
        // The stretches left, in ring order from the one after `cut`: each as its first segment (a
        // place in the ring after lo) and its length.
        Vec<std::pair<size_t, size_t>> runs;
        for (size_t k = 1; k <= m; ++k) {
            const size_t at = (cut + k) % m;
            if (dropped[lo + at]) continue;
            if (k > 1 && !dropped[lo + (cut + k - 1) % m])
                ++runs.back().second;
            else
                runs.push_back({at, 1});
        }
        if (runs.empty()) return false;
        auto first = [&](size_t run) { return segs[lo + runs[run].first]; };
        auto last = [&](size_t run) { return segs[lo + (runs[run].first + runs[run].second - 1) % m]; };
        // As many stretches start at each point as end there: the k-th end and the k-th start in one
        // order of their points lie at the same point, and the one goes on into the other.
        Vec<size_t> byStart(runs.size()), byEnd(runs.size()), after(runs.size());
        std::iota(byStart.begin(), byStart.end(), 0);
        std::iota(byEnd.begin(), byEnd.end(), 0);
        std::sort(byStart.begin(), byStart.end(), [&](size_t x, size_t y) { return Key(first(x).p) < Key(first(y).p); });
        std::sort(byEnd.begin(), byEnd.end(), [&](size_t x, size_t y) { return Key(last(x).q) < Key(last(y).q); });
        for (size_t k = 0; k < runs.size(); ++k) after[byEnd[k]] = byStart[k];
        Vec<char> done(runs.size(), 0);
        for (size_t k0 = 0; k0 < runs.size(); ++k0) {
            if (done[k0]) continue;
            for (size_t k = k0; !done[k]; k = after[k]) {
                done[k] = 1;
                for (size_t j = 0; j < runs[k].second; ++j) {
                    out.push_back(segs[lo + (runs[k].first + j) % m]);
                    out.back().chain = chains;
                }
            }
            ++chains;
        }
    }
    segs.swap(out);
    return true;
}

// A box, bounds included.
struct Box {
    Long l, b, r, t;
};

Box BoxOf(const Vec<POINT>& pts) {
    Box box = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT& p : pts) {
        box.l = std::min<Long>(box.l, p.x);
        box.r = std::max<Long>(box.r, p.x);
        box.b = std::min<Long>(box.b, p.y);
        box.t = std::max<Long>(box.t, p.y);
    }
    return box;
}

// The ring with every stretch of segments that keeps clear of the box f replaced by a path along the
// frame F, f widened by a unit: inside f the ring bounds exactly what it bounded before.
//
// A stretch is replaced by a path outside f that goes round f as often, and the same way, as the
// stretch did; only then are the winding numbers of the points inside f kept. That count is exact:
// the plane outside f falls into eight parts round it (four sides, four corners), every clear
// segment lies wholly beyond one side of f and so moves at most two parts on, and the path follows
// F through the corners of the parts it passes.
//
// The segments on either side of a stretch, which reach into f, are kept whole. Where such a
// segment's outer end lies beyond F, the path first steps back beside it to where it crosses F: a
// path from that end straight to F would be a new segment reaching across whatever else lies out
// there (a spike poking out past f would cross every spike beside it), where the step stays within
// two units of the segment. The point it steps to lies beyond F's edge and out of every unit square
// the segment passes, so rounding never pulls the segment onto it.
//
// Returns false when no segment keeps clear of f (the ring then serves as it is). `out` is left empty
// for a ring that lies wholly outside f and does not go round it: it bounds nothing there.
bool ClipRing(const Vec<POINT>& pts, const Box& f, Vec<POINT>& out) {
    const size_t n = pts.size();
    Vec<char> clear(n);
    size_t first = n;  // a segment that reaches f
    for (size_t i = 0; i < n; ++i) {
        const POINT a = pts[i], b = pts[i + 1 == n ? 0 : i + 1];
        clear[i] = std::max(a.x, b.x) < f.l || std::min(a.x, b.x) > f.r || std::max(a.y, b.y) < f.b || std::min(a.y, b.y) > f.t;
        if (!clear[i] && first == n) first = i;
    }
    if (std::find(clear.begin(), clear.end(), 1) == clear.end()) return false;
    const Box frame = {std::max<Long>(f.l - 1, INT32_MIN), std::max<Long>(f.b - 1, INT32_MIN), std::min<Long>(f.r + 1, INT32_MAX),
                       std::min<Long>(f.t + 1, INT32_MAX)};
    // The parts round f, counterclockwise from the right side: 0 right, 1 upper right corner, 2 top,
    // 3 upper left, 4 left, 5 lower left, 6 bottom, 7 lower right (-1 inside f).
    auto part = [&](POINT p) {
        static const int parts[3][3] = {{5, 4, 3}, {6, -1, 2}, {7, 0, 1}};
        return parts[p.x < f.l ? 0 : (p.x > f.r ? 2 : 1)][p.y < f.b ? 0 : (p.y > f.t ? 2 : 1)];
    };
    // The parts passed counterclockwise (negative: clockwise) by a segment outside f.
    auto steps = [&](POINT p, POINT q) {
        const int d = (part(q) - part(p) + 8) % 8;
        return d > 4 ? d - 8 : d;
    };
    auto corner = [&](int k) {
        return POINT{static_cast<LONG>(k == 1 || k == 7 ? frame.r : frame.l), static_cast<LONG>(k == 1 || k == 3 ? frame.t : frame.b)};
    };
    auto outside = [&](POINT p) { return p.x < frame.l || p.x > frame.r || p.y < frame.b || p.y > frame.t; };
    auto onOneSide = [&](POINT a, POINT b, POINT c) {
        return (a.x == b.x && b.x == c.x && (a.x == frame.l || a.x == frame.r)) ||
               (a.y == b.y && b.y == c.y && (a.y == frame.b || a.y == frame.t));
    };
    // For the segment a q, whose end q lies outside F: a point beside the place where it last leaves
    // F, a unit and a half from its line on the side away from f (across the edge it leaves by, or
    // along it). Returns q when the segment never passes through F's inside.
    auto beside = [&](POINT a, POINT q) {
        const double dx = static_cast<double>(q.x) - a.x, dy = static_cast<double>(q.y) - a.y;
        double t0 = 0, t1 = 1;
        int edge = -1;  // 0 x = l, 1 x = r, 2 y = b, 3 y = t
        auto limit = [&](double d, double from, double lo, double hi, int edgeLo, int edgeHi) {
            if (d == 0) return from >= lo && from <= hi;
            const double u = (lo - from) / d, v = (hi - from) / d;
            t0 = std::max(t0, std::min(u, v));
            if (std::max(u, v) < t1) {
                t1 = std::max(u, v);
                edge = u > v ? edgeLo : edgeHi;
            }
            return true;
        };
        if (!limit(dx, a.x, static_cast<double>(frame.l), static_cast<double>(frame.r), 0, 1) ||
            !limit(dy, a.y, static_cast<double>(frame.b), static_cast<double>(frame.t), 2, 3) || !(t0 < t1) || edge < 0)
            return q;
        const double len = std::sqrt(dx * dx + dy * dy);
        double nx = -dy / len, ny = dx / len;
        const double away[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        if (nx * away[edge][0] + ny * away[edge][1] < 0) {
            nx = -nx;
            ny = -ny;
        }
        const POINT c = {Nearest(a.x + t1 * dx + 1.5 * nx), Nearest(a.y + t1 * dy + 1.5 * ny)};
        // Beyond F's edge (rounding keeps it there: the edge is on whole units), off the segment's squares.
        const bool beyond = edge == 0 ? c.x <= frame.l : edge == 1 ? c.x >= frame.r : edge == 2 ? c.y <= frame.b : c.y >= frame.t;
        return !beyond || PassesPixel<Wide>(a, q, c) || Same(c, q) ? q : c;
    };
    out.clear();
    auto put = [&](POINT p) {
        if (!out.empty() && Same(out.back(), p)) return;
        if (out.size() >= 2 && onOneSide(out[out.size() - 2], out.back(), p)) out.pop_back();
        out.push_back(p);
    };
    // From `from` to `to` (both outside f) passing `count` parts, through the frame's corner in each
    // corner part passed on the way.
    auto walk = [&](POINT from, POINT to, int count) {
        const int dir = count > 0 ? 1 : -1;
        for (int k = 1, at = part(from); k < count * dir; ++k) {
            at = (at + dir + 8) % 8;
            if (at % 2) put(corner(at));
        }
        put(to);
    };

    if (first == n) {
        // Wholly outside f: the frame, as many times round as the ring.
        int count = 0;
        for (size_t i = 0; i < n; ++i) count += steps(pts[i], pts[i + 1 == n ? 0 : i + 1]);
        if (count % 8) return false;
        for (int lap = 0; lap < std::abs(count) / 8; ++lap)
            for (int k = 0; k < 4; ++k) put(corner(count > 0 ? 2 * k + 1 : 7 - 2 * k));
        return true;
    }
    for (size_t k = 0; k < n;) {
        const size_t i = (first + k) % n;
        if (!clear[i]) {
            put(pts[i]);
            ++k;
            continue;
        }
        // The stretch of clear segments from pts[i] to `stop`, between two segments that reach f.
        size_t end = k;
        int count = 0;
        for (; end < n && clear[(first + end) % n]; ++end) count += steps(pts[(first + end) % n], pts[(first + end + 1) % n]);
        const POINT start = pts[i], stop = pts[(first + end) % n];
        POINT from = start, to = stop;
        if (outside(start)) from = beside(pts[(i + n - 1) % n], start);
        if (outside(stop)) to = beside(pts[(first + end + 1) % n], stop);
        count -= steps(start, from) + steps(to, stop);
        if ((part(to) - part(from) - count) % 8) return false;
        put(start);
        put(from);
        walk(from, to, count);
        k = end;
    }
    // The seam where the ring closes.
    while (out.size() > 1 && Same(out.front(), out.back())) out.pop_back();
    while (out.size() >= 3 && onOneSide(out[out.size() - 2], out.back(), out.front())) out.pop_back();
    while (out.size() >= 3 && onOneSide(out.back(), out[0], out[1])) out.erase(out.begin());
    return true;
}

// The segments of a ring (points in order, no repeated closing point) appended to segs, on one chain.
template <class Points>
void AddSegments(Vec<Seg>& segs, const Points& pts, int ring) {
    for (size_t i = 0; i < pts.size(); ++i) {
        const POINT q = pts[i + 1 == pts.size() ? 0 : i + 1];
        if (!Same(pts[i], q)) segs.push_back({pts[i], q, ring, ring});
    }
}

// Whether the ring `own` (of input `ring`), run whole with its bridges, comes within a unit of the
// outline of `other` (the other input's ring) anywhere; what `other` runs both ways is no outline and
// is left out.
bool BridgesMeet(const Vec<POINT>& own, const Vec<POINT>& other, int ring) {
    Vec<Seg> theirs;
    AddSegments(theirs, other, 1 - ring);
    if (!DropBridges(theirs)) return false;  // the other bounds nothing: nothing to meet
    // Chains numbered from 0 in order, a's first (a ring left whole keeps its ring's number).
    const int first = theirs.front().chain;
    for (Seg& s : theirs) s.chain -= first;
    const int theirChains = theirs.back().chain + 1;
    Vec<Seg> segs;
    segs.reserve(own.size() + theirs.size());
    if (ring == 1) segs = theirs;
    const size_t from = segs.size();
    AddSegments(segs, own, ring);
    for (size_t i = from; i < segs.size(); ++i) segs[i].chain = ring == 1 ? theirChains : 0;
    if (ring == 0)
        for (Seg s : theirs) {
            ++s.chain;
            segs.push_back(s);
        }
    return SnapRounder(segs).Meets();
}

CGeoPolygonLine* NewLine(const Vec<POINT>& pts) {
    return new CGeoPolygonLine(static_cast<int>(pts.size()), pts.data(), FALSE);
}

}  // namespace

CPolygonXPolygon::CPolygonXPolygon() {}

CPolygonXPolygon::~CPolygonXPolygon() {}

// ---- planar helpers ----

double CPolygonXPolygon::iDist(POINT p, POINT q) {
    if (Same(p, q)) return 0;
    double dx = static_cast<double>(p.x) - q.x, dy = static_cast<double>(p.y) - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

double CPolygonXPolygon::PointToLine(POINT a, POINT b, POINT p) {
    if (Same(a, b)) return iDist(a, p);
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double cross = dx * (static_cast<double>(p.y) - a.y) - dy * (static_cast<double>(p.x) - a.x);
    return std::fabs(cross) / std::sqrt(dx * dx + dy * dy);
}

int CPolygonXPolygon::CrossPoint1(const double l1[3], const double l2[3], double& x, double& y) {
    const double det = l1[0] * l2[1] - l1[1] * l2[0];
    if (det == 0) return 0;
    x = (l1[1] * l2[2] - l2[1] * l1[2]) / det;
    y = (l2[0] * l1[2] - l1[0] * l2[2]) / det;
    return 1;
}

namespace {
// Coefficients (A, B, C) of A x + B y + C = 0 through p and q.
void LineCoefficients(POINT p, POINT q, double l[3]) {
    l[0] = static_cast<double>(q.y) - p.y;
    l[1] = static_cast<double>(p.x) - q.x;
    l[2] = static_cast<double>(q.x) * p.y - static_cast<double>(p.x) * q.y;
}

bool InBox(double x, double y, POINT a, POINT b) {
    return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
}
}  // namespace

int CPolygonXPolygon::CrossPoint2(POINT p1, POINT p2, POINT p3, POINT p4, POINT& out) {
    double l1[3], l2[3], x, y;
    LineCoefficients(p1, p2, l1);
    LineCoefficients(p3, p4, l2);
    if (!CrossPoint1(l1, l2, x, y)) return 0;
    out.x = Nearest(x);
    out.y = Nearest(y);
    return 1;
}

int CPolygonXPolygon::IfLineXLine(POINT p1, POINT p2, POINT p3, POINT p4, POINT& out) {
    if (Same(p1, p2) || Same(p3, p4)) return 0;
    if (std::max(p1.x, p2.x) < std::min(p3.x, p4.x) || std::max(p3.x, p4.x) < std::min(p1.x, p2.x) ||
        std::max(p1.y, p2.y) < std::min(p3.y, p4.y) || std::max(p3.y, p4.y) < std::min(p1.y, p2.y))
        return 0;
    POINT x;
    if (!CrossPoint2(p1, p2, p3, p4, x)) return 0;
    if (!InBox(x.x, x.y, p1, p2) || !InBox(x.x, x.y, p3, p4)) return 0;
    out = x;
    return 1;
}

int CPolygonXPolygon::LineForm(POINT a, POINT b, POINT p, POINT& out) {
    double fx = a.x, fy = a.y;
    if (!Same(a, b)) {
        double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        double t = (dx * (static_cast<double>(p.x) - a.x) + dy * (static_cast<double>(p.y) - a.y)) / (dx * dx + dy * dy);
        fx = a.x + t * dx;
        fy = a.y + t * dy;
    }
    if (!InBox(fx, fy, a, b)) return 0;
    out.x = Nearest(fx);
    out.y = Nearest(fy);
    return 1;
}

double CPolygonXPolygon::InsectionAngle(POINT p, POINT a, POINT b) {
    if (Same(a, p) || Same(b, p)) return 0;
    auto direction = [&](POINT q) {
        double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
        double c = std::max(-1.0, std::min(1.0, dx / std::sqrt(dx * dx + dy * dy)));
        return dy >= 0 ? std::acos(c) : kTwoPi - std::acos(c);
    };
    double d = direction(b) - direction(a);
    if (d < 0) d += kTwoPi;
    return d;
}

std::vector<POINT> CPolygonXPolygon::SnapRoundedPieces(const std::vector<POINT>& a, const std::vector<POINT>& b) {
    Vec<Seg> segs;
    AddSegments(segs, a, 0);
    AddSegments(segs, b, 1);
    if (!DropBridges(segs)) return {};
    SnapRounder(segs).Run();
    std::vector<POINT> out;
    for (const Seg& s : segs) {
        out.push_back(s.p);
        out.push_back(s.q);
    }
    return out;
}

// ---- intersection ----

CGeoPolygonLine* CPolygonXPolygon::PolygonLineXPolygonLine(CGeoPolygonLine* a, CGeoPolygonLine* b) {
    if (!a || !b) return nullptr;
    const Vec<POINT> ptsA = PointsOf(a), ptsB = PointsOf(b);
    if (ptsA.size() < 3 || ptsB.size() < 3) return nullptr;

    // The common part lies in both boxes: outside them (with a unit to spare) only how often each ring
    // winds around matters, so the rings are first reduced there to paths along that border.
    const Box boxA = BoxOf(ptsA), boxB = BoxOf(ptsB);
    const Box f = {std::max(boxA.l, boxB.l) - 1, std::max(boxA.b, boxB.b) - 1, std::min(boxA.r, boxB.r) + 1,
                   std::min(boxA.t, boxB.t) + 1};
    if (f.l + 1 >= f.r - 1 || f.b + 1 >= f.t - 1) return nullptr;  // the boxes share no area
    const Box limits = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    const Box g = {std::max(f.l, limits.l), std::max(f.b, limits.b), std::min(f.r, limits.r), std::min(f.t, limits.t)};
    // A ring whose box lies within g has no segment clear of it (copies a unit apart, one ring inside
    // the other's box): nothing to look at.
    auto within = [&](const Box& box) { return box.l >= g.l && box.r <= g.r && box.b >= g.b && box.t <= g.t; };
    Vec<POINT> clippedA, clippedB;
    const Vec<POINT>& clipA = !within(boxA) && ClipRing(ptsA, g, clippedA) ? clippedA : ptsA;
    const Vec<POINT>& clipB = !within(boxB) && ClipRing(ptsB, g, clippedB) ? clippedB : ptsB;
    if (clipA.size() < 3 || clipB.size() < 3) return nullptr;

    Vec<Seg> segs;
    segs.reserve(clipA.size() + clipB.size());
    AddSegments(segs, clipA, 0);
    AddSegments(segs, clipB, 1);
    const size_t givenA = static_cast<size_t>(std::count_if(segs.begin(), segs.end(), [](const Seg& s) { return s.ring == 0; }));
    const size_t givenB = segs.size() - givenA;
    if (!DropBridges(segs)) return nullptr;  // a ring that bounds nothing
    const size_t keptA = static_cast<size_t>(std::count_if(segs.begin(), segs.end(), [](const Seg& s) { return s.ring == 0; }));
    const bool bridged[2] = {keptA != givenA, segs.size() - keptA != givenB};
    SnapRounder noder(segs);
    const bool met = noder.Run();
    DropSpikes(segs);
    Overlay overlay(segs, noder.Shared());
    Vec<POINT> ring = overlay.LargestPart();
    if (ring.size() < 3) return nullptr;
    if (!met) {
        // Outlines that never meet: when the answer is the whole of one input (it lies inside the
        // other and around none of its holes), that input comes back as it was given. Rounding may
        // have moved that input's own edges onto its own vertices (a neck under a unit wide pinched
        // to a point), so its traced outline need not enclose its area exactly: the faces tell.
        // What the faces cannot tell is where the input runs beyond what it bounds there: a stretch
        // clipped away (beyond the other's box, so outside the other) or a bridge left out of the
        // network may lead to parts outside the other, or cross it. Such an input is whole only when
        // all of it, bridges included, lies inside the other: no stretch was clipped, its bridges
        // keep a unit clear of the other's outline, and one of its points is inside the other.
        const Wide area = TwiceArea(ring);
        for (int r = 0; r < 2; ++r) {
            const Vec<POINT>& pts = r == 0 ? ptsA : ptsB;
            const Vec<POINT>& clip = r == 0 ? clipA : clipB;
            const Vec<POINT>& other = r == 0 ? clipB : clipA;
            if (&clip != &pts || !InsideRing(other, pts[0])) continue;
            const Wide own = TwiceArea(pts);
            if (!(own == area || -own == area || overlay.WholeOf(r))) continue;
            if (bridged[r] && BridgesMeet(pts, other, r)) continue;
            return NewLine(pts);
        }
    }
    return NewLine(ring);
}
