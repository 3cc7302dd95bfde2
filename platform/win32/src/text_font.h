// Fonts for GDI text: face names to chains of installed fonts, FreeType faces and their glyph outlines.
// Private to win32.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi_internal.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
struct FT_Outline_;
struct FT_IncrementalRec_;

namespace win32 {
namespace gdi {

// A glyph in font units (y up), as PT_* points with cubic Béziers, and its advance.
struct GlyphOutline {
    Shape shape;
    double advance = 0;
};

struct Face {
    FT_Face ft = nullptr;
    std::string file;
    int index = 0;
    std::string family;
    double upem = 1000;
    double ascender = 800, descender = -200;  // typographic, descender negative; they span one em
    bool bold = false, italic = false;        // the face's own style
    double underlinePos = -100, underlineThickness = 50;  // font units, position of the line's centre
    double strikeoutPos = 300, strikeoutSize = 50;        // font units, bottom of the line
    double bx1 = -1000, by1 = -1000, bx2 = 2000, by2 = 2000;  // font units: a box holding every glyph
    std::unordered_map<uint64_t, GlyphOutline> glyphs;
    // Where FreeType takes a TrueType face's glyph data from (see LoadFace); none for other faces.
    std::shared_ptr<FT_IncrementalRec_> glyphData;
};

// A character's glyph in a chain: the face holding it, its index there and its advance (font units).
struct CharGlyph {
    Face* face = nullptr;
    unsigned gid = 0;
    bool known = false;  // the chain has been asked for this character
    double advance = 0;
};

// The faces tried in order for each character; empty only when no font at all is installed. A family
// after the first installed one is looked up and opened only when a character is missing from every face
// before it: a map's names mostly come from their first face, and opening the others cost as much as
// drawing a hundred names.
struct FontChain {
    mutable std::vector<Face*> faces;           // those found so far, in the chain's order
    mutable std::vector<std::string> families;  // those not looked up yet (UTF-8), in order
    bool bold = false, italic = false;
    // FindCharGlyph's answers so far, in pages of 256 code points made when first asked: every character
    // of a text is looked up, and a flat page stays compact wherever the heap put it.
    mutable std::vector<std::unique_ptr<CharGlyph[]>> pages;
};

// The FreeType library the faces are loaded with; nullptr when it could not start.
FT_Library FreeTypeLibrary();
// The chain for a face name (GBK) and the style wanted, with its first installed face; cached, so cheap to
// call per text call.
const FontChain& ResolveChain(const char* faceGbk, bool bold, bool italic);
// The face holding a glyph for the code point, its glyph index and advance; the first face's .notdef
// (glyph 0) when none has it; no face when the chain is empty or the code point lies beyond Unicode.
// Opens the chain's further faces, in order, while none found so far has the character.
// The answer stays where it is for the life of the chain.
const CharGlyph& FindCharGlyph(const FontChain& chain, uint32_t cp);
// The glyph's outline (emboldened by upem / 32 when asked); an empty outline when it cannot be loaded.
const GlyphOutline& GlyphOf(Face* face, unsigned gid, bool embolden);
// The same outline as FreeType loads it (font units, y up, its conic and cubic arcs as they are), in the
// face's glyph slot: valid until the face loads another glyph. Rasterising it costs no decomposition and
// keeps nothing; nullptr when the glyph cannot be loaded or is no outline.
const FT_Outline_* NativeOutline(Face* face, unsigned gid, bool embolden);
// The Unicode code point of a one- or two-byte GBK character; 0 for a pair GBK does not define.
uint32_t GbkCodePoint(unsigned char lead, unsigned char trail);

}  // namespace gdi
}  // namespace win32
