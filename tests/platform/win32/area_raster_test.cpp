// Coverage of glyph outlines by exact areas: the pixels FreeType's rasteriser gives for the same points
// (to a level or two), exact areas on simple figures by the nonzero rule, and the same pixels wherever the
// outline and its area are moved by whole pixels and whatever area around a pixel is filled.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../../platform/win32/src/area_raster.h"
#include "../../../platform/win32/src/text_font.h"

using namespace win32::gdi;

namespace {

// An outline on the 1/256-pixel grid (y down), with FreeType's tags.
struct Grid {
    std::vector<int32_t> x, y;
    std::vector<char> tags;
    std::vector<short> ends;
    GridOutline View() const {
        GridOutline o;
        o.x = x.data();
        o.y = y.data();
        o.tags = tags.data();
        o.ends = ends.data();
        o.n = (int)x.size();
        o.contours = (int)ends.size();
        return o;
    }
    void Contour(const std::vector<std::pair<double, double>>& pixels) {  // straight sides, in pixels
        for (const auto& p : pixels) {
            x.push_back((int32_t)std::lround(p.first * 256));
            y.push_back((int32_t)std::lround(p.second * 256));
            tags.push_back(1);
        }
        ends.push_back((short)(x.size() - 1));
    }
    Grid Moved(int dx, int dy) const {  // by whole pixels
        Grid g = *this;
        for (auto& v : g.x) v += dx * 256;
        for (auto& v : g.y) v += dy * 256;
        return g;
    }
};

std::vector<uint8_t> Raster(const Grid& g, int w, int h) {
    std::vector<uint8_t> px((size_t)w * h, 77);
    EXPECT_TRUE(RasterAreaCoverage(g.View(), w, h, px.data(), w));
    return px;
}

// A glyph of the Song chain's first face at `em` pixels, its pen at (pen, pen) pixels from the area's
// top-left corner plus a fraction, as 26.6 points (y up from the area's bottom edge) for FreeType and
// the same points on the finer grid, y down.
struct Sample {
    std::vector<FT_Vector> ft;
    Grid grid;
    int w = 0, h = 0;
};

bool SampleGlyph(uint32_t cp, double em, double fx, double fy, Sample* s) {
    const FontChain& chain = ResolveChain("宋体", false, false);
    if (chain.faces.empty()) return false;
    const CharGlyph& cg = FindCharGlyph(chain, cp);
    const FT_Outline* o = NativeOutline(cg.face, cg.gid, false);
    if (!o || o->n_points == 0) return false;
    const double k = em / cg.face->upem;
    s->w = s->h = (int)std::ceil(em * 1.6) + 4;
    const double penX = em * 0.2 + 2 + fx, baseY = em * 1.2 + 2 + fy;  // y down
    s->grid = Grid();
    s->ft.clear();
    for (int i = 0; i < o->n_points; ++i) {
        const long x = std::lround((penX + o->points[i].x * k) * 64);
        const long yDown = std::lround((baseY - o->points[i].y * k) * 64);
        s->ft.push_back(FT_Vector{x, (long)s->h * 64 - yDown});
        s->grid.x.push_back((int32_t)(x * 4));
        s->grid.y.push_back((int32_t)(yDown * 4));
        s->grid.tags.push_back(o->tags[i]);
    }
    s->grid.ends.assign(o->contours, o->contours + o->n_contours);
    return true;
}

std::vector<uint8_t> FreeTypeRaster(Sample& s) {
    std::vector<uint8_t> px((size_t)s.w * s.h, 0);
    FT_Outline o{};
    o.n_points = (short)s.ft.size();
    o.n_contours = (short)s.grid.ends.size();
    o.points = s.ft.data();
    o.tags = s.grid.tags.data();
    o.contours = s.grid.ends.data();
    o.flags = FT_OUTLINE_NONE;
    FT_Bitmap bm{};
    bm.rows = (unsigned)s.h;
    bm.width = (unsigned)s.w;
    bm.pitch = s.w;
    bm.buffer = px.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    EXPECT_EQ(FT_Outline_Get_Bitmap(FreeTypeLibrary(), &o, &bm), 0);
    return px;
}

}  // namespace

// A sheet of Song characters (dense Chinese, Latin with bowls and thin serifs) at 9 to 64 pixels, at
// whole and fractional places: FreeType's rasteriser on the very same points gives the same coverage to
// within a level on average, a few levels at most where the two cut an arc into pieces differently.
TEST(AreaRaster, GivesFreeTypesCoverageForTheSamePoints) {
    const uint32_t chars[] = {0x4E2D, 0x56FE, 0x5C42, 0x9F98, 0x7E41, 0x9EBB, 0x6C34, 0x5DDD, 'W', 'g', '@', 'e', '8'};
    long long inked = 0, sum = 0;
    int worst = 0, glyphs = 0;
    for (uint32_t cp : chars)
        for (double em : {9.0, 11.0, 14.0, 17.0, 23.0, 32.0, 40.0, 64.0})
            for (double frac : {0.0, 0.37}) {
                Sample s;
                if (!SampleGlyph(cp, em, frac, frac * 0.5, &s)) continue;
                ++glyphs;
                const std::vector<uint8_t> ours = Raster(s.grid, s.w, s.h), theirs = FreeTypeRaster(s);
                for (size_t i = 0; i < ours.size(); ++i) {
                    if (!ours[i] && !theirs[i]) continue;
                    const int d = std::abs(ours[i] - theirs[i]);
                    ++inked;
                    sum += d;
                    worst = std::max(worst, d);
                }
            }
    ASSERT_GT(glyphs, 80) << "no Song face";
    EXPECT_LT((double)sum / inked, 1.0);  // 0.36 with the Arphic Ming face
    EXPECT_LE(worst, 6);                   // 3
}

// The outline's arcs cut into 256 straight pieces each (FreeType decomposing it), on the grid.
Grid FinelyCut(const Sample& s) {
    struct Cut {
        Grid g;
        double x = 0, y = 0;  // 26.6, y up
        int h = 0;
        void To(double x1, double y1) {
            g.x.push_back((int32_t)std::lround(x1 * 4));
            g.y.push_back((int32_t)std::lround(((double)h * 64 - y1) * 4));
            g.tags.push_back(1);
            x = x1;
            y = y1;
        }
        void Close() {
            if (!g.x.empty() && (g.ends.empty() || g.ends.back() != (short)(g.x.size() - 1)))
                g.ends.push_back((short)(g.x.size() - 1));
        }
    } cut;
    cut.h = s.h;
    FT_Outline_Funcs f{};
    f.move_to = [](const FT_Vector* to, void* u) {
        Cut* c = static_cast<Cut*>(u);
        c->Close();
        c->To(to->x, to->y);
        return 0;
    };
    f.line_to = [](const FT_Vector* to, void* u) {
        static_cast<Cut*>(u)->To(to->x, to->y);
        return 0;
    };
    f.conic_to = [](const FT_Vector* q, const FT_Vector* to, void* u) {
        Cut* c = static_cast<Cut*>(u);
        const double x0 = c->x, y0 = c->y;
        for (int i = 1; i <= 256; ++i) {
            const double t = i / 256.0, a = (1 - t) * (1 - t), b = 2 * t * (1 - t), d = t * t;
            c->To(a * x0 + b * q->x + d * to->x, a * y0 + b * q->y + d * to->y);
        }
        return 0;
    };
    f.cubic_to = [](const FT_Vector* q1, const FT_Vector* q2, const FT_Vector* to, void* u) {
        Cut* c = static_cast<Cut*>(u);
        const double x0 = c->x, y0 = c->y;
        for (int i = 1; i <= 256; ++i) {
            const double t = i / 256.0, s1 = 1 - t, a = s1 * s1 * s1, b = 3 * t * s1 * s1, d = 3 * t * t * s1, e = t * t * t;
            c->To(a * x0 + b * q1->x + d * q2->x + e * to->x, a * y0 + b * q1->y + d * q2->y + e * to->y);
        }
        return 0;
    };
    std::vector<FT_Vector> points = s.ft;
    std::vector<char> tags = s.grid.tags;
    std::vector<short> ends = s.grid.ends;
    FT_Outline o{};
    o.n_points = (short)points.size();
    o.n_contours = (short)ends.size();
    o.points = points.data();
    o.tags = tags.data();
    o.contours = ends.data();
    EXPECT_EQ(FT_Outline_Decompose(&o, &f, &cut), 0);
    cut.Close();
    return cut.g;
}

// Outlines of cubic arcs (as CFF fonts draw them), of conic arcs only with a contour starting on a
// control point, and of both with lines: the coverage of the same outline cut into pieces far finer
// than a pixel, to the sixteenth of a pixel its arcs are cut to (at most a sixteenth of a pixel's area,
// 16 levels); and FreeType's coverage where the arcs are conic. FreeType cuts cubic arcs more coarsely
// (on the last shape 22 levels from the fine cut where these are 4).
TEST(AreaRaster, CubicAndConicArcsCoverWhatTheyEnclose) {
    struct P {
        double x, y;  // pixels, y down
        char tag;     // 1 on the curve, 0 conic control, 2 cubic control
    };
    const double k = 0.5523;  // a quarter circle's cubic control distance over its radius
    auto circle = [&](double cx, double cy, double r) {
        return std::vector<P>{{cx + r, cy, 1},         {cx + r, cy + k * r, 2}, {cx + k * r, cy + r, 2},
                              {cx, cy + r, 1},         {cx - k * r, cy + r, 2}, {cx - r, cy + k * r, 2},
                              {cx - r, cy, 1},         {cx - r, cy - k * r, 2}, {cx - k * r, cy - r, 2},
                              {cx, cy - r, 1},         {cx + k * r, cy - r, 2}, {cx + r, cy - k * r, 2}};
    };
    struct Shape {
        std::vector<std::vector<P>> contours;
        bool conicOnly;
    };
    const std::vector<Shape> shapes = {
        {{circle(12.3, 11.7, 8.6)}, false},
        {{circle(12.3, 11.7, 8.6), circle(12.1, 11.9, 4.2)}, false},  // the inner circle wound alike adds
        {{{{4.2, 3.1, 0}, {20.7, 2.4, 0}, {21.3, 19.9, 0}, {3.6, 21.2, 0}}}, true},
        {{{{5.5, 4.5, 0}, {22.1, 3.3, 1}, {12.8, 9.4, 0}, {17.1, 12.2, 0}, {21.6, 21.7, 1}, {2.5, 2.5, 1}}}, true},
        {{{{2.5, 2.5, 1}, {22.1, 3.3, 1}, {12.8, 9.4, 0}, {21.6, 21.7, 1}, {3.2, 20.2, 2}, {9.9, 14.1, 2}}}, false},
    };
    const int w = 25, h = 25;
    for (size_t i = 0; i < shapes.size(); ++i) {
        Sample s;
        s.w = w;
        s.h = h;
        for (const auto& contour : shapes[i].contours) {
            for (const P& p : contour) {
                const long x = std::lround(p.x * 64), y = std::lround(p.y * 64);
                s.ft.push_back(FT_Vector{x, (long)h * 64 - y});
                s.grid.x.push_back((int32_t)(x * 4));
                s.grid.y.push_back((int32_t)(y * 4));
                s.grid.tags.push_back(p.tag);
            }
            s.grid.ends.push_back((short)(s.grid.x.size() - 1));
        }
        const std::vector<uint8_t> ours = Raster(s.grid, w, h), fine = Raster(FinelyCut(s), w, h);
        const std::vector<uint8_t> theirs = FreeTypeRaster(s);
        int worst = 0, worstFreeType = 0, inked = 0;
        for (size_t j = 0; j < ours.size(); ++j) {
            worst = std::max(worst, std::abs(ours[j] - fine[j]));
            worstFreeType = std::max(worstFreeType, std::abs(ours[j] - theirs[j]));
            inked += ours[j] > 0;
        }
        EXPECT_GT(inked, 50) << "shape " << i;
        EXPECT_LE(worst, 16) << "shape " << i;  // 11-13 where a piece's chord cuts across an arc's extreme
        if (shapes[i].conicOnly) {
            EXPECT_LE(worstFreeType, 6) << "shape " << i;
        }
    }
}

// Exact areas: a square on half pixels covers half of its edge pixels and a quarter of its corners, the
// same wound either way; where two contours wound alike cover a pixel, their areas add up to full
// coverage at most (as FreeType's do); a square wound the other way inside one cuts a hole; a thin
// sliver covers its share; a diagonal halves the pixels it crosses; edges reaching far beyond the area
// on both sides cover what they cover inside it.
TEST(AreaRaster, SimpleFiguresCoverTheirExactAreas) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::pair<double, double>>> contours;
        std::vector<std::pair<int, int>> pixels;  // (x, y)
        std::vector<int> want;
    };
    const std::vector<std::pair<double, double>> square = {{0.5, 0.5}, {3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5}};
    const std::vector<std::pair<double, double>> backwards = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    const std::vector<std::pair<double, double>> reversed(square.rbegin(), square.rend());
    const std::vector<Case> cases = {
        {"half-pixel square", {square}, {{0, 0}, {1, 0}, {1, 1}, {3, 3}, {4, 4}}, {64, 128, 255, 64, 0}},
        {"the square wound the other way", {reversed}, {{0, 0}, {1, 0}, {1, 1}, {3, 3}, {4, 4}}, {64, 128, 255, 64, 0}},
        {"the same square wound twice", {square, square}, {{0, 0}, {1, 0}, {2, 2}, {4, 4}}, {128, 255, 255, 0}},
        {"a hole wound the other way", {square, backwards}, {{0, 0}, {1, 1}, {2, 2}, {0, 1}}, {64, 0, 0, 128}},
        {"a sliver a quarter wide", {{{1, 0}, {1.25, 0}, {1.25, 4}, {1, 4}}}, {{1, 2}, {0, 2}, {2, 2}}, {64, 0, 0}},
        {"a triangle's diagonal", {{{0, 0}, {4, 0}, {0, 4}}}, {{0, 0}, {1, 2}, {2, 1}, {3, 3}}, {255, 128, 128, 0}},
        {"a band from far left to far right, its top edge sloping", {{{-100000, 1}, {100000, 1.5}, {100000, 3}, {-100000, 3}}},
         {{0, 0}, {2, 1}, {4, 2}, {1, 3}}, {0, 191, 255, 0}},
    };
    for (const Case& c : cases) {
        Grid g;
        for (const auto& contour : c.contours) g.Contour(contour);
        const std::vector<uint8_t> px = Raster(g, 5, 5);
        for (size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_NEAR(px[(size_t)c.pixels[i].second * 5 + c.pixels[i].first], c.want[i], 1)
                << c.what << " at " << c.pixels[i].first << "," << c.pixels[i].second;
    }
}

// A glyph moved by whole pixels inside a larger area gives the same pixels moved; and any area cutting a
// glyph (each side, a corner, its middle, a single pixel, the last column), where its points lie left
// of and above the area, has pixel for pixel what the whole glyph's area has there.
TEST(AreaRaster, PixelsDoNotDependOnWhereTheAreaLies) {
    for (uint32_t cp : {0x56FEu, 0x9F98u, (uint32_t)'g'})
        for (double em : {13.0, 31.0}) {
            Sample s;
            ASSERT_TRUE(SampleGlyph(cp, em, 0.41, 0.13, &s));
            const int w = s.w, h = s.h;
            const std::vector<uint8_t> whole = Raster(s.grid, w, h);
            for (const auto& d : std::vector<std::pair<int, int>>{{5, 3}, {0, 41}, {300, 7}}) {
                const int bw = w + d.first, bh = h + d.second;
                const std::vector<uint8_t> moved = Raster(s.grid.Moved(d.first, d.second), bw, bh);
                int wrong = 0;
                for (int y = 0; y < bh; ++y)
                    for (int x = 0; x < bw; ++x) {
                        const bool in = x >= d.first && y >= d.second;
                        wrong += moved[(size_t)y * bw + x] != (in ? whole[(size_t)(y - d.second) * w + x - d.first] : 0);
                    }
                EXPECT_EQ(wrong, 0) << cp << " at " << em << " px moved by " << d.first << "," << d.second;
            }
            struct Area {
                int l, t, r, b;
            };
            const std::vector<Area> areas = {{0, 0, w / 2, h},     {w / 2, 0, w, h},         {0, 0, w, h / 3},
                                             {0, h / 2, w, h},     {w / 3, h / 3, w, h},     {w / 3, h / 4, 2 * w / 3, 3 * h / 4},
                                             {w / 2, h / 2, w / 2 + 1, h / 2 + 1}, {w - 1, 0, w, h}};
            for (const Area& a : areas) {
                const std::vector<uint8_t> part = Raster(s.grid.Moved(-a.l, -a.t), a.r - a.l, a.b - a.t);
                int wrong = 0;
                for (int y = a.t; y < a.b; ++y)
                    for (int x = a.l; x < a.r; ++x)
                        wrong += part[(size_t)(y - a.t) * (a.r - a.l) + (x - a.l)] != whole[(size_t)y * w + x];
                EXPECT_EQ(wrong, 0) << cp << " at " << em << " px, area " << a.l << "," << a.t << " - " << a.r << ","
                                    << a.b;
            }
        }
}

// What it refuses: no contours, contour ends out of order or beyond the points, a cubic control alone,
// an area larger than it fills, points too far from the area.
TEST(AreaRaster, RefusesWhatItCannotFill) {
    Grid square;
    square.Contour({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    std::vector<uint8_t> px(5000 * 4, 0);
    EXPECT_TRUE(RasterAreaCoverage(square.View(), 4, 4, px.data(), 4));
    Grid none;
    EXPECT_FALSE(RasterAreaCoverage(none.View(), 4, 4, px.data(), 4));
    Grid badEnd = square;
    badEnd.ends[0] = 9;
    EXPECT_FALSE(RasterAreaCoverage(badEnd.View(), 4, 4, px.data(), 4));
    Grid backEnds = square;
    backEnds.ends = {2, 1};
    EXPECT_FALSE(RasterAreaCoverage(backEnds.View(), 4, 4, px.data(), 4));
    Grid cubic = square;
    cubic.tags[1] = 2;  // a cubic control followed by a point on the curve
    EXPECT_FALSE(RasterAreaCoverage(cubic.View(), 4, 4, px.data(), 4));
    EXPECT_FALSE(RasterAreaCoverage(square.View(), 5000, 4, px.data(), 5000));
    EXPECT_FALSE(RasterAreaCoverage(square.View(), 4, 4, px.data(), 3));
    Grid far = square.Moved(6000000, 0);
    EXPECT_FALSE(RasterAreaCoverage(far.View(), 4, 4, px.data(), 4));
}
