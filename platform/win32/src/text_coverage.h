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

#include "gdi_internal.h"
#include "lru_map.h"

namespace win32 {
namespace gdi {

struct TextCoverage {
    RECT box{0, 0, 0, 0};  // the mask a direct fill would make: the outlines' ShapeBox grown by 2
    Mask ink;              // its nonzero part (empty when nothing is covered)
    double ox = 0, oy = 0;  // the baseline origin the outlines were laid from
    double reach = 0;       // how far from the origin, on either axis, laying out any point can go
};

// The antialiased nonzero-rule coverage of turned text: the outlines, lying inside `box` (their ShapeBox
// grown by 2), rasterised by FreeType with exact areas, as FreeType draws a font's own turned glyphs, at
// a fraction of the cost of Cairo's sampled fill. Into `ink`, trimmed to its nonzero part. False when
// the box is larger than kept coverage may be, or the outlines have more points than FreeType takes or
// a figure without its own start, and Cairo's fill serves; the answer depends on the outlines alone, so
// a direct fill and a kept coverage of the same outlines agree.
bool TurnedCoverage(const Shape& outlines, const RECT& box, Mask* ink);

// The coverage of whole texts. When full, the cache lets go of the texts drawn longest ago, so that a
// view of more texts than it holds still draws those it shows again and again from kept coverage.
class TextCoverageCache {
public:
    TextCoverageCache();

    // The coverage kept under `key`, which must name everything the text's outlines depend on but the
    // whole pixels of its origin; *known says whether the key was seen before (it may have been, with
    // nothing kept, when the text spans too many pixels). The coverage stays valid until the next call.
    const TextCoverage* Find(const std::string& key, bool* known);
    // Keeps the antialiased coverage filled with the nonzero rule from the outlines laid from the
    // baseline origin (ox, oy) (device pixels) under a key not seen before. Turned text is rasterised by
    // TurnedCoverage where it can be, as its direct fill is. nullptr when there are no outlines or they
    // span too many pixels to keep. The coverage stays valid until the next call.
    const TextCoverage* Insert(const std::string& key, const Shape& outlines, double ox, double oy, bool turned);
    // Keeps coverage made otherwise (composed from glyphs) for upright text laid from the origin, under a
    // key not seen before; `ink` is its nonzero part, and the box a direct fill would make is taken as
    // that part grown by 2.
    const TextCoverage* Keep(const std::string& key, Mask ink);

private:
    struct Entry {
        bool kept = false;
        TextCoverage coverage;
    };
    LruMap<Entry> entries_;
};

// Coverage of single glyphs, kept per face, glyph, size and style, from which upright strings are
// composed as a glyph cache composes them: a glyph's coverage laid from a pixel corner is the same
// wherever another pixel corner takes it.
class GlyphCoverageCache {
public:
    GlyphCoverageCache();
    // The coverage kept under `key`, or the one `build` makes, kept under it; the pointer stays valid as
    // long as the caller holds it, after the cache has let go of it.
    template <class Build>
    std::shared_ptr<const Mask> Find(const std::string& key, Build build) {
        if (std::shared_ptr<const Mask>* m = masks_.Find(key)) return *m;
        Mask made = build();
        const size_t bytes = made.data.size();
        std::shared_ptr<const Mask>& m = masks_.Add(key, bytes);
        m = std::make_shared<const Mask>(std::move(made));
        return m;
    }

private:
    LruMap<std::shared_ptr<const Mask>> masks_;
};

// The one cache the text calls share.
TextCoverageCache& SharedTextCoverage();
GlyphCoverageCache& SharedGlyphCoverage();

}  // namespace gdi
}  // namespace win32
