// Coverage of text kept for drawing it again. Private to win32.
//
// Text drawn again with the same outlines moved by whole pixels has the same coverage moved likewise, as
// long as the device coordinates of the outlines come out as the same numbers moved by those pixels. The
// cache keeps the mask of each text geometry seen, so that drawing the text again composites that mask
// instead of making it afresh: upright text composed from the kept coverage of its glyphs (see
// GlyphCoverageCache), turned text made exactly as a direct fill of its outlines makes it. Upright text is laid from a pixel corner and kept as laid from the origin; turned text is kept
// as laid from where it was first drawn, with how far its coordinates reach from there, so that a caller
// can tell whether another origin gives the same numbers moved (see DrawCachedText).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_OUTLINE_H

#include "gdi_internal.h"
#include "segmented_lru_map.h"

namespace win32 {
namespace gdi {

struct TextCoverage {
    RECT box{0, 0, 0, 0};  // the mask a direct fill would make: the outlines' ShapeBox grown by 2
    Mask ink;              // its nonzero part (empty when nothing is covered)
    double ox = 0, oy = 0;  // the baseline origin the outlines were laid from
    double reach = 0;       // how far from the origin, on either axis, laying out any point can go
};

// Coverage wider or taller than this many pixels is not kept: such text is rare (a name seen from very
// close), each mask would be large, and most of it lies outside the view; it is filled where it is seen,
// each time.
const int kMaxKeptSide = 1024;

// The antialiased nonzero-rule coverage of outlines over `area` (device pixels; the outlines may reach
// beyond it), rasterised by FreeType with exact areas, as FreeType draws a font's own glyphs, at a
// fraction of the cost of Cairo's sampled fill: into `pixels`, cleared by the caller, the area's rows
// from the top, `pitch` bytes apart. The rasteriser carries the winding of what lies left of the area
// and drops the rest, and outlines moved by whole pixels with their area give the same sums, so a pixel
// comes out the same whatever area around it is filled: the visible part of a text has the pixels the
// whole text has there. False, with the pixels in no particular state, when the outlines have more
// points than FreeType takes, a figure without its own start or a curve cut short, or reach 2^18
// pixels or more beyond the area; the caller then fills otherwise.
bool RasterOutlines(const Shape& outlines, const RECT& area, uint8_t* pixels, int pitch);

// Lays an upright glyph's own outline (font units, y up, as FreeType loads it: conic arcs are not raised
// to cubics, which the rasteriser would split further) on the device: a point (x, y) goes to
// (ox + x kx + y ky slant - 0.5, oy - y ky - 0.5), and its box, grown by 2 as ShapeBox grows a shape's,
// to *box. Kept for RasterLaidGlyph until the next call on this thread. False for an empty outline or
// one reaching beyond a billion pixels.
bool LayGlyph(const FT_Outline& glyph, double kx, double ky, double slant, double ox, double oy, RECT* box);
// RasterOutlines of the glyph LayGlyph laid last: the same coverage wherever the glyph and the area are
// moved by whole pixels together, and inside any area the pixels a larger one gives there.
bool RasterLaidGlyph(const RECT& area, uint8_t* pixels, int pitch);

// RasterOutlines over the outlines' `box` (their ShapeBox grown by 2), into `ink`, trimmed to its nonzero
// part. False when the box is larger than kept coverage may be (kMaxKeptSide) or RasterOutlines
// fails; the answer depends on the outlines alone, so a direct fill and kept coverage agree.
bool OutlineCoverage(const Shape& outlines, const RECT& box, Mask* ink);

// The coverage of whole texts. When full, the cache lets go of texts drawn once and keeps those drawn
// again (SegmentedLruMap), so that a view of more texts than it holds still draws a part of them from
// kept coverage, frame after frame.
class TextCoverageCache {
public:
    TextCoverageCache();

    // The coverage kept under `key`, which must name everything the text's outlines depend on but the
    // whole pixels of its origin; *known says whether the key was seen before (it may have been, with
    // nothing kept, when the text spans too many pixels). The coverage stays valid until the next call.
    const TextCoverage* Find(const std::string& key, bool* known);
    // Keeps the antialiased coverage filled with the nonzero rule from the outlines laid from the
    // baseline origin (ox, oy) (device pixels) under a key not seen before, rasterised by
    // OutlineCoverage (Cairo's fill where it cannot), as a direct fill is. nullptr when there are no
    // outlines or they span too many pixels to keep. The coverage stays valid until the next call.
    const TextCoverage* Insert(const std::string& key, const Shape& outlines, double ox, double oy);
    // Keeps coverage made otherwise (composed from glyphs) for upright text laid from the origin, under a
    // key not seen before; `ink` is its nonzero part, and the box a direct fill would make is taken as
    // that part grown by 2.
    const TextCoverage* Keep(const std::string& key, Mask ink);

private:
    struct Entry {
        bool kept = false;
        TextCoverage coverage;
    };
    SegmentedLruMap<Entry> entries_;
};

// Coverage of single glyphs, kept per face, glyph, size and style, from which upright strings are
// composed as a glyph cache composes them: a glyph's coverage laid from a pixel corner is the same
// wherever another pixel corner takes it. When full, it keeps the glyphs drawn again (SegmentedLruMap).
class GlyphCoverageCache {
public:
    GlyphCoverageCache();
    // The coverage kept under `key`, nullptr when there is none. The pointer stays valid as long as the
    // caller holds it, after the cache has let go of it.
    std::shared_ptr<const Mask> Find(const std::string& key);
    // Keeps the coverage under a key that has none, and gives it.
    std::shared_ptr<const Mask> Keep(const std::string& key, Mask coverage);

private:
    SegmentedLruMap<std::shared_ptr<const Mask>> masks_;
};

// The one cache the text calls share.
TextCoverageCache& SharedTextCoverage();
GlyphCoverageCache& SharedGlyphCoverage();

}  // namespace gdi
}  // namespace win32
