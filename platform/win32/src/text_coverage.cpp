// Coverage of text kept for drawing it again.
#include "text_coverage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "text_font.h"

namespace win32 {
namespace gdi {
namespace {

// The cache lets go of texts beyond this many bytes of masks or this many entries, keeping those drawn
// again (see SegmentedLruMap), so the bytes hold some 20,000 labels of a few characters at 10 to 40
// pixels (about 5 KB each); turned text makes an entry per angle, so the count holds a view of some ten
// thousand turned labels.
const size_t kMaxBytes = size_t(128) << 20;
const size_t kMaxEntries = 65536;
// Glyphs: a screen of text, which annotations draw a character a call. A 1920 x 1080 view holds some
// 10,000 characters of 14 pixels; labels of 10 to 40 pixels from the 6,763 characters of GB2312 make
// a glyph per character and size, some 900 bytes each with the entry, and 2,000 of them 12,000 glyphs.
const size_t kMaxGlyphBytes = size_t(64) << 20;
const size_t kMaxGlyphs = size_t(1) << 18;

// std::llround (halves away from zero) inline, for coordinates the callers have bounded below 2^24: the
// conversion truncates exactly and the fraction left is exact, so the result is llround's to the bit,
// without a call into the maths library for each coordinate of each glyph.
inline FT_Pos RoundHalfAway(double v) {
    FT_Pos i = (FT_Pos)v;
    const double f = v - (double)i;
    if (f >= 0.5) ++i;
    else if (f <= -0.5) --i;
    return i;
}

}  // namespace

bool RasterOutlines(const Shape& outlines, const RECT& area, uint8_t* pixels, int pitch) {
    const int64_t w = (int64_t)area.right - area.left, h = (int64_t)area.bottom - area.top;
    if (outlines.empty() || w <= 0 || h <= 0 || w > INT_MAX / 2 || h > INT_MAX / 2 || pitch < w) return false;
    FT_Library lib = FreeTypeLibrary();
    if (!lib) return false;
    // Kept between calls: text fills one small outline after another.
    static thread_local std::vector<FT_Vector> points;
    static thread_local std::vector<char> tags;
    static thread_local std::vector<short> ends;
    points.clear();
    tags.clear();
    ends.clear();
    // Device coordinates (pixel centres on integers, y down) to the bitmap's (26.6 fixed point, pixel
    // corners, y up from its bottom edge), each by one addition: outlines that come out as the same
    // numbers moved by whole pixels, with their area, give the very same sums, and FreeType's integer
    // rasteriser the same coverage. FreeType takes coordinates up to 2^24 in 26.6 units.
    const double toX = 0.5 - area.left, toY = (double)area.bottom - 0.5, kFar = 0xFFFFFF;
    bool open = false;
    for (size_t i = 0; i < outlines.size(); ++i) {
        const BYTE t = outlines[i].type & ~PT_CLOSEFIGURE;
        if (t == PT_MOVETO) {
            if (open) ends.push_back((short)(points.size() - 1));
            open = true;
        } else if (!open || (t == PT_BEZIERTO && i + 2 >= outlines.size())) {
            return false;  // a figure that Cairo would start for itself, or a curve cut short
        }
        const size_t n = t == PT_BEZIERTO ? 3 : 1;
        for (size_t k = 0; k < n; ++k) {
            const PathPoint& p = outlines[i + k];
            const double x = (p.x + toX) * 64, y = (toY - p.y) * 64;
            if (!(std::fabs(x) < kFar && std::fabs(y) < kFar)) return false;
            points.push_back(FT_Vector{RoundHalfAway(x), RoundHalfAway(y)});
            tags.push_back(k + 1 < n ? FT_CURVE_TAG_CUBIC : FT_CURVE_TAG_ON);
        }
        i += n - 1;
        if (points.size() > SHRT_MAX) return false;
        if (outlines[i].type & PT_CLOSEFIGURE) {
            ends.push_back((short)(points.size() - 1));
            open = false;
        }
    }
    if (open) ends.push_back((short)(points.size() - 1));
    FT_Outline o{};
    o.n_contours = (short)ends.size();
    o.n_points = (short)points.size();
    o.points = points.data();
    o.tags = tags.data();
    o.contours = ends.data();
    o.flags = FT_OUTLINE_NONE;  // the nonzero rule
    FT_Bitmap bm{};
    bm.rows = (unsigned)h;
    bm.width = (unsigned)w;
    bm.pitch = pitch;  // rows from the top
    bm.buffer = pixels;
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    return FT_Outline_Get_Bitmap(lib, &o, &bm) == 0;
}

namespace {

// The glyph LayGlyph laid last: device coordinates and FreeType's tags and contour ends.
struct LaidGlyph {
    std::vector<double> x, y;
    std::vector<char> tags;
    std::vector<short> ends;
};

LaidGlyph& Laid() {
    static thread_local LaidGlyph g;
    return g;
}

}  // namespace

bool LayGlyph(const FT_Outline& glyph, double kx, double ky, double slant, double ox, double oy, RECT* box) {
    LaidGlyph& g = Laid();
    const int n = glyph.n_points;
    if (n <= 0 || glyph.n_contours <= 0) return false;
    g.x.resize((size_t)n);
    g.y.resize((size_t)n);
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    for (int i = 0; i < n; ++i) {
        // As TextOutlines lays an upright glyph's point: across by the scaled x (slanted by the scaled y)
        // from the pen, down by the scaled y, half a pixel to the pixel centres.
        const double gy = glyph.points[i].y * ky;
        double gx = glyph.points[i].x * kx;
        if (slant != 0) gx += gy * slant;
        const double x = (ox + gx) - 0.5, y = (oy - gy) - 0.5;
        g.x[(size_t)i] = x;
        g.y[(size_t)i] = y;
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    if (!(x2 - x1 < 1e9 && y2 - y1 < 1e9 && std::fabs(x1) < 1e9 && std::fabs(y1) < 1e9)) return false;
    g.tags.assign(glyph.tags, glyph.tags + n);
    g.ends.assign(glyph.contours, glyph.contours + glyph.n_contours);
    // As ShapeBox grows a shape's box by 2.
    *box = RECT{(LONG)std::floor(x1 - 2), (LONG)std::floor(y1 - 2), (LONG)std::ceil(x2 + 2) + 1,
                (LONG)std::ceil(y2 + 2) + 1};
    return true;
}

bool RasterLaidGlyph(const RECT& area, uint8_t* pixels, int pitch) {
    const LaidGlyph& g = Laid();
    const int64_t w = (int64_t)area.right - area.left, h = (int64_t)area.bottom - area.top;
    if (g.x.empty() || w <= 0 || h <= 0 || w > INT_MAX / 2 || h > INT_MAX / 2 || pitch < w) return false;
    FT_Library lib = FreeTypeLibrary();
    if (!lib) return false;
    static thread_local std::vector<FT_Vector> points;
    points.resize(g.x.size());
    // As RasterOutlines converts device coordinates, each by one addition.
    const double toX = 0.5 - area.left, toY = (double)area.bottom - 0.5, kFar = 0xFFFFFF;
    for (size_t i = 0; i < g.x.size(); ++i) {
        const double x = (g.x[i] + toX) * 64, y = (toY - g.y[i]) * 64;
        if (!(std::fabs(x) < kFar && std::fabs(y) < kFar)) return false;
        points[i] = FT_Vector{RoundHalfAway(x), RoundHalfAway(y)};
    }
    FT_Outline o{};
    o.n_contours = (short)g.ends.size();
    o.n_points = (short)points.size();
    o.points = points.data();
    o.tags = const_cast<char*>(g.tags.data());
    o.contours = const_cast<short*>(g.ends.data());
    o.flags = FT_OUTLINE_NONE;  // the nonzero rule
    FT_Bitmap bm{};
    bm.rows = (unsigned)h;
    bm.width = (unsigned)w;
    bm.pitch = pitch;
    bm.buffer = pixels;
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    return FT_Outline_Get_Bitmap(lib, &o, &bm) == 0;
}

bool OutlineCoverage(const Shape& outlines, const RECT& box, Mask* ink) {
    const int64_t w = (int64_t)box.right - box.left, h = (int64_t)box.bottom - box.top;
    if (outlines.empty() || w <= 0 || h <= 0 || w > kMaxKeptSide || h > kMaxKeptSide) return false;
    static thread_local std::vector<uint8_t> pixels;
    pixels.assign((size_t)w * h, 0);
    if (!RasterOutlines(outlines, box, pixels.data(), (int)w)) return false;
    *ink = NonzeroPart(pixels.data(), (int)w, box.left, box.top, (int)w, (int)h);
    return true;
}

TextCoverageCache::TextCoverageCache() : entries_(kMaxEntries, kMaxBytes) {}

const TextCoverage* TextCoverageCache::Find(const std::string& key, bool* known) {
    Entry* e = entries_.Find(key);
    *known = e != nullptr;
    return e && e->kept ? &e->coverage : nullptr;
}

const TextCoverage* TextCoverageCache::Keep(const std::string& key, Mask ink) {
    Entry& e = entries_.Add(key, ink.data.size());
    if (ink.Empty()) return nullptr;
    e.kept = true;
    e.coverage.box = RECT{ink.x0 - 2, ink.y0 - 2, ink.x0 + ink.w + 2, ink.y0 + ink.h + 2};
    e.coverage.ink = std::move(ink);
    return &e.coverage;
}

const TextCoverage* TextCoverageCache::Insert(const std::string& key, const Shape& outlines, double ox, double oy) {
    Entry& e = entries_.Add(key, 0);
    if (outlines.empty()) return nullptr;
    // The box and the fill a direct fill of the whole text makes (FillSolidShape: ShapeBox grown by 2).
    RECT box = ShapeBox(outlines, 2);
    if ((int64_t)box.right - box.left > kMaxKeptSide || (int64_t)box.bottom - box.top > kMaxKeptSide) return nullptr;
    // A point lies at the origin plus its glyph coordinates (gx, gy) turned, less half a pixel: on each
    // axis the two terms gx cos + gy sin (signs aside) add up in size to no more than the point's
    // distance from the origin, so every partial sum lies within that distance and the half pixel of the
    // origin (and a margin for the rounding).
    double far2 = 0;
    for (const PathPoint& p : outlines) {
        const double dx = p.x + 0.5 - ox, dy = p.y + 0.5 - oy;
        far2 = std::max(far2, dx * dx + dy * dy);
    }
    e.kept = true;
    e.coverage.ox = ox;
    e.coverage.oy = oy;
    e.coverage.reach = std::sqrt(far2) + 1;
    e.coverage.box = box;
    if (!OutlineCoverage(outlines, box, &e.coverage.ink)) e.coverage.ink = FillCoverage(outlines, box);
    entries_.Charge(e.coverage.ink.data.size());
    return &e.coverage;
}

GlyphCoverageCache::GlyphCoverageCache() : masks_(kMaxGlyphs, kMaxGlyphBytes) {}

std::shared_ptr<const Mask> GlyphCoverageCache::Find(const std::string& key) {
    std::shared_ptr<const Mask>* m = masks_.Find(key);
    return m ? *m : nullptr;
}

std::shared_ptr<const Mask> GlyphCoverageCache::Keep(const std::string& key, Mask coverage) {
    const size_t bytes = coverage.data.size();
    std::shared_ptr<const Mask>& m = masks_.Add(key, bytes);
    m = std::make_shared<const Mask>(std::move(coverage));
    return m;
}

TextCoverageCache& SharedTextCoverage() {
    static auto* cache = new TextCoverageCache();
    return *cache;
}

GlyphCoverageCache& SharedGlyphCoverage() {
    static auto* cache = new GlyphCoverageCache();
    return *cache;
}

}  // namespace gdi
}  // namespace win32
