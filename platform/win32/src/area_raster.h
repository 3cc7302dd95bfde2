// Antialiased coverage of a glyph outline by exact areas, for glyphs up to a couple of hundred pixels a
// side. Private to win32.
//
// A glyph of a name is some 20 pixels a side and a couple of hundred points, most of them on conic arcs.
// FreeType's rasteriser keeps the cells a glyph crosses in sorted lists, row by row, in bands, which for
// such a glyph costs more than loading it; here every pixel of the area has its cell in a flat array, so
// a segment adds to its cells directly and one pass along each row sums them. That pass grows with the
// area, FreeType's lists with the outline: beyond some 200 pixels a side FreeType's way costs less. The coverage is the same
// quantity FreeType's gives (the area of the pixel inside the outline by the nonzero rule, 255 when full),
// computed on the same 1/256-pixel grid, with arcs cut into pieces no further than 1/16 pixel from them.
#pragma once

#include <cstdint>

namespace win32 {
namespace gdi {

// An outline as FreeType keeps one, on a grid of 1/256 pixel with the area's top-left corner at (0, 0)
// and y down: `n` points, their tags (FreeType's: on-curve, conic or cubic control) and the last point of
// each of `contours` contours. A contour may start on a control point; two conic controls in a row imply
// the on-curve point halfway between them, rounded toward minus infinity.
struct GridOutline {
    const int32_t* x = nullptr;
    const int32_t* y = nullptr;
    const char* tags = nullptr;
    const short* ends = nullptr;
    int n = 0, contours = 0;
};

// The coverage of the outline over the area's w x h pixels (the outline may reach beyond it: what lies
// left of the area still winds the pixels to its right), into `pixels`, rows from the top, `pitch` bytes
// apart; every pixel of the area is written. An outline moved by whole pixels gives the same coverage
// moved likewise, and a pixel comes out the same whatever area around it is filled. The area must be at
// most 4,096 pixels a side and the outline's points within 2^22 pixels of it. False, with the pixels in
// no particular state, for an area or points beyond those bounds, contour ends out of order, or a cubic
// control not followed by a second one.
bool RasterAreaCoverage(const GridOutline& o, int w, int h, uint8_t* pixels, int pitch);

}  // namespace gdi
}  // namespace win32
