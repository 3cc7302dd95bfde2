// Text: font realisation with GDI's conventions, TextOut, ExtTextOut, measurement and DrawText.
//
// Sizes come from the font description, not from the font file: the em is |lfHeight| high and
// 2 x lfWidth wide (or square), ascent and descent split the em by the face's typographic ascender and
// descender, and the cell of a double-byte character is exactly one em wide. Glyphs are drawn from their
// unscaled outlines transformed into that cell, rotated by the escapement.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "text_coverage.h"
#include "text_font.h"
#include "win32/windraw.h"

namespace win32 {
namespace gdi {
namespace {

const double kPi = 3.14159265358979323846;
const double kItalicSlant = 0.21;  // synthetic italic: about 12 degrees
const int kDefaultEm = 12;         // lfHeight 0

struct ByteGlyphs;

// A realised font, in device pixels.
struct RFont {
    const FontChain* chain = nullptr;
    LOGFONTA lf{};
    double emX = 12, emY = 12;
    int ascent = 10, descent = 2;
    double angle = 0;  // escapement, radians
    bool embolden = false, slant = false, antialias = true;
    double ux = 1, uy = -0.0, vx = -0.0, vy = -1;  // baseline and up directions on the device (upright)
    // Its single-byte characters' glyphs, made when first needed; valid until the next Realize.
    std::unique_ptr<ByteGlyphs>* bytes = nullptr;
};

struct Glyph {
    Face* face = nullptr;
    unsigned gid = 0;
    int advance = 0;  // device pixels
    int16_t byte = -1;  // a single-byte character below 0x80: its byte, by which ByteGlyphs has its glyph
    uint8_t bytes = 1;
    bool draw = false;
};

// The glyphs of a realised font's single-byte characters, each looked up when first drawn and then read
// by its byte: Latin names are drawn a character a call, and finding a glyph by its code point and its
// kept coverage by a hashed key cost more than the rest of such a call.
struct ByteGlyphs {
    static const int kBytes = 0x80;  // a byte above stands alone only at the end of a text, as nothing
    Glyph glyph[kBytes];              // the byte's glyph and advance, without the character extra
    bool known[kBytes] = {};
    // The glyph's kept coverage (UprightGlyphCoverage), held here, so it stays wherever the shared cache
    // lets go of it: masks up to kHeldBytes; a larger one is asked of the shared cache each time.
    enum State : uint8_t { kUnasked, kHeld, kTooLarge, kAskCache };
    static const size_t kHeldBytes = 64 * 64;
    State coverageState[kBytes] = {};
    std::shared_ptr<const Mask> coverage[kBytes];
    std::vector<uint8_t> asked;  // the bytes looked up, to forget when the font's place is taken

    void Forget() {
        for (uint8_t b : asked) {
            known[b] = false;
            coverageState[b] = kUnasked;
            coverage[b].reset();
        }
        asked.clear();
    }
};

RFont RealizeFont(const LOGFONTA& logFont, double sx, double sy) {
    RFont f;
    f.lf = logFont;
    const LOGFONTA& lf = f.lf;
    LONG h = lf.lfHeight == INT32_MIN ? INT32_MAX : std::abs(lf.lfHeight);
    f.emY = h == 0 ? kDefaultEm : std::max(1, LRound(h * sy));
    f.emX = lf.lfWidth > 0 ? std::max(1.0, 2.0 * lf.lfWidth * sx) : f.emY;
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    bool italic = lf.lfItalic != 0;
    f.chain = &ResolveChain(lf.lfFaceName, bold, italic);
    Face* primary = f.chain->faces.empty() ? nullptr : f.chain->faces[0];
    double a = primary ? primary->ascender : 880, d = primary ? primary->descender : -120;
    f.ascent = LRound(f.emY * a / (a - d));
    f.descent = (int)f.emY - f.ascent;
    f.embolden = bold && primary && !primary->bold;
    f.slant = italic && primary && !primary->italic;
    f.antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
    f.angle = (lf.lfEscapement % 3600) * kPi / 1800.0;
    if (f.angle != 0) {  // upright keeps the exact directions set above
        f.ux = std::cos(f.angle);
        f.uy = -std::sin(f.angle);
        f.vx = -std::sin(f.angle);
        f.vy = -std::cos(f.angle);
    }
    return f;
}

// The DC's font realised at its scale, valid until the next call. The last few realised are kept by what
// realising depends on (the font's description and the scale), each with its single-byte glyphs: a map's
// annotations make and select a font for each name, mostly of a few descriptions, and draw it a
// character a call.
const RFont& Realize(const DC& dc) {
    struct Kept {
        bool used = false;
        LOGFONTA lf{};
        double sx = 0, sy = 0;
        RFont font;
        std::unique_ptr<ByteGlyphs> bytes;
    };
    const int kKept = 8;
    static Kept* kept = new Kept[kKept];
    static int last = 0, next = 0;
    const Font* font = CurrentFont(dc);
    static const LOGFONTA none{};
    const LOGFONTA& lf = font ? font->lf : none;
    const Xform x = GetXform(dc);
    const double sx = std::fabs(x.sx), sy = std::fabs(x.sy);
    auto same = [&](const Kept& k) {
        return k.used && k.sx == sx && k.sy == sy && std::memcmp(&k.lf, &lf, sizeof lf) == 0;
    };
    if (same(kept[last])) return kept[last].font;
    for (int i = 0; i < kKept; ++i)
        if (same(kept[i])) {
            last = i;
            return kept[i].font;
        }
    Kept& k = kept[next];
    last = next;
    next = (next + 1) % kKept;
    k.used = true;
    k.lf = lf;
    k.sx = sx;
    k.sy = sy;
    k.font = RealizeFont(lf, sx, sy);
    if (k.bytes) k.bytes->Forget();
    k.font.bytes = &k.bytes;
    return k.font;
}

// The glyph of code point cp (0: none) of a character of `bytes` bytes, and its advance without the
// character extra.
Glyph CharacterGlyph(const RFont& f, uint32_t cp, int bytes) {
    Glyph g;
    g.bytes = (uint8_t)bytes;
    g.advance = bytes == 2 ? LRound(f.emX) : LRound(f.emX / 2);
    if (cp) {
        const CharGlyph& cg = FindCharGlyph(*f.chain, cp);
        if (cg.face) {
            g.face = cg.face;
            g.gid = cg.gid;
            g.draw = true;
            g.advance = LRound(cg.advance * f.emX / g.face->upem);
        }
    }
    return g;
}

// The glyph of a single-byte character below 0x80, from the font's ByteGlyphs.
const Glyph& ByteGlyph(const RFont& f, unsigned char c) {
    if (!*f.bytes) f.bytes->reset(new ByteGlyphs());
    ByteGlyphs& t = **f.bytes;
    if (!t.known[c]) {
        t.glyph[c] = CharacterGlyph(f, c < 0x20 ? 0 : c, 1);
        t.glyph[c].byte = c;
        t.known[c] = true;
        t.asked.push_back(c);
    }
    return t.glyph[c];
}

// Splits GBK bytes into characters: a byte above 0x7F leads a two-byte character; the trail byte is not
// checked, and a lead byte at the end stands alone. Invalid pairs, lone leads and control bytes draw
// nothing; single bytes advance half an em, pairs a whole one unless the glyph says otherwise.
// Into `out`, which a caller may keep from one text to the next (a map draws its annotations a character
// a call, and a fresh list for each cost as much as looking its glyph up).
void Layout(const RFont& f, const char* s, int n, int charExtra, std::vector<Glyph>& out) {
    out.clear();
    out.reserve((size_t)std::min(n, 256));
    const int extra = std::max(-100000, std::min(charExtra, 100000));
    for (int i = 0; i < n;) {
        const unsigned char c = (unsigned char)s[i];
        if (c < 0x80)
            out.push_back(ByteGlyph(f, c));
        else
            out.push_back(CharacterGlyph(f, i + 1 < n ? GbkCodePoint(c, (unsigned char)s[i + 1]) : 0, i + 1 < n ? 2 : 1));
        Glyph& g = out.back();
        if (extra) g.advance = SatAdd(g.advance, extra);
        i += g.bytes;
    }
}

int TotalAdvance(const std::vector<Glyph>& gs) {
    int64_t t = 0;
    for (const Glyph& g : gs) t += g.advance;
    return SatAdd(t, 0);
}

// Adds a rectangle of the text frame (glyph units along the baseline, pixels) to the shape, in path
// coordinates: (ox, oy) is the baseline origin in Cairo space (pixel corners).
void AddFrameRect(Shape& s, const RFont& f, double ox, double oy, double x1, double y1, double x2, double y2) {
    auto pt = [&](double gx, double gy, BYTE t) {
        s.push_back(PathPoint{ox + gx * f.ux + gy * f.vx - 0.5, oy + gx * f.uy + gy * f.vy - 0.5, t});
    };
    pt(x1, y1, PT_MOVETO);
    pt(x2, y1, PT_LINETO);
    pt(x2, y2, PT_LINETO);
    pt(x1, y2, PT_LINETO | PT_CLOSEFIGURE);
}

// Where a text call's glyphs go: the advances used, their sum, and the baseline origin in Cairo space
// (pixel corners) after alignment.
struct TextPlace {
    std::vector<int> adv;
    int total = 0;
    double ox = 0, oy = 0;      // baseline origin
    double endX = 0, endY = 0;  // the pen position after the text
};

// The baseline origin in Cairo space (pixel corners) of text `total` pixels long whose device reference
// point is (rx, ry), by the alignment flags.
void PlaceOrigin(const RFont& f, int total, int rx, int ry, UINT align, double* ox, double* oy) {
    double along = 0;
    UINT h = align & TA_CENTER;
    if (h == TA_RIGHT) along = -total;
    else if (h == TA_CENTER) along = -(double)(total / 2);
    double up = 0;
    UINT v = align & TA_BASELINE;
    if (v == TA_BASELINE) up = 0;
    else if (v == TA_BOTTOM) up = f.descent;
    else up = -f.ascent;
    // The reference point is a pixel corner.
    *ox = rx + along * f.ux + up * f.vx;
    *oy = ry + along * f.uy + up * f.vy;
}

// Lays the text out at device reference point (rx, ry) by the alignment flags, into `tp`, whose list of
// advances a caller may keep from one text to the next.
void PlaceText(const RFont& f, const std::vector<Glyph>& gs, const std::vector<int>* advances, int rx, int ry,
               UINT align, TextPlace& tp) {
    tp.adv.clear();
    tp.adv.reserve(gs.size());
    for (size_t i = 0; i < gs.size(); ++i) tp.adv.push_back(advances ? (*advances)[i] : gs[i].advance);
    int64_t sum = 0;
    for (int a : tp.adv) sum += a;
    int total = SatAdd(sum, 0);
    tp.total = total;
    PlaceOrigin(f, total, rx, ry, align, &tp.ox, &tp.oy);
    UINT h = align & TA_CENTER;
    tp.endX = rx + (h == TA_RIGHT ? -total : total) * f.ux;
    tp.endY = ry + (h == TA_RIGHT ? -total : total) * f.uy;
}

// The background box of the text.
Shape TextCell(const RFont& f, const TextPlace& tp) {
    Shape cell;
    AddFrameRect(cell, f, tp.ox, tp.oy, 0, -f.descent, tp.total, f.ascent);
    return cell;
}

// The glyph outlines, underline and strike-out of the text with its baseline origin at (ox, oy).
Shape TextOutlines(const RFont& f, const std::vector<Glyph>& gs, const TextPlace& tp, double ox, double oy) {
    Shape glyphs;
    double pen = 0;
    for (size_t i = 0; i < gs.size(); ++i) {
        const Glyph& g = gs[i];
        if (g.draw) {
            const GlyphOutline& o = GlyphOf(g.face, g.gid, f.embolden);
            // Room for the rest at this glyph's size, and for underline and strike-out.
            glyphs.reserve(glyphs.size() + o.shape.size() * (gs.size() - i) + 8);
            double kx = f.emX / g.face->upem, ky = f.emY / g.face->upem;
            for (const PathPoint& p : o.shape) {
                double gx = p.x * kx, gy = p.y * ky;
                if (f.slant) gx += gy * kItalicSlant;
                gx += pen;
                glyphs.push_back(PathPoint{ox + gx * f.ux + gy * f.vx - 0.5, oy + gx * f.uy + gy * f.vy - 0.5, p.type});
            }
        }
        pen += tp.adv[i];
    }
    Face* primary = f.chain->faces.empty() ? nullptr : f.chain->faces[0];
    if (primary && tp.total > 0) {
        double k = f.emY / primary->upem;
        if (f.lf.lfUnderline) {
            double t = std::max(1.0, std::round(primary->underlineThickness * k));
            double c = std::round(primary->underlinePos * k);
            AddFrameRect(glyphs, f, ox, oy, 0, c - t / 2, tp.total, c + t / 2);
        }
        if (f.lf.lfStrikeOut) {
            double t = std::max(1.0, std::round(primary->strikeoutSize * k));
            double b = std::round(primary->strikeoutPos * k);
            AddFrameRect(glyphs, f, ox, oy, 0, b, tp.total, b + t);
        }
    }
    return glyphs;
}

// Copies the bytes of v to k and moves k past them.
template <class T>
void PutBytes(char*& k, const T& v) {
    std::memcpy(k, &v, sizeof v);
    k += sizeof v;
}

// Whether laying out from `o` with partial sums reaching `reach` from it keeps every sum in the binade of
// o: between the same powers of two, where doubles lie evenly spaced, so that another origin in that
// binade with the same fraction of a pixel gives the same sums moved by the same whole pixels.
bool WithinBinade(double o, double reach) {
    const double a = std::fabs(o);
    int e = 0;
    std::frexp(a, &e);  // a lies in [2^(e-1), 2^e)
    return a - reach >= std::ldexp(1.0, e - 1) && a + reach < std::ldexp(1.0, e);
}

// Lays glyph g of upright text with its pen at device pixel corner (ox, oy) (LayGlyph, from FreeType's
// own outline); false when it has no outline.
bool LayUprightGlyph(const RFont& f, const Glyph& g, double ox, double oy, RECT* box) {
    const FT_Outline* o = NativeOutline(g.face, g.gid, f.embolden);
    return o && LayGlyph(*o, f.emX / g.face->upem, f.emY / g.face->upem, f.slant ? kItalicSlant : 0, ox, oy, box);
}

// The coverage of one glyph of upright text laid from the origin (0, 0), rasterised by FreeType from the
// glyph's own outline: the glyph laid anywhere else comes out as these coordinates moved by the whole
// pixels of its pen position and the text's origin (see DrawCachedText), and a direct fill of the glyph
// there (FillUprightGlyphs) gives these pixels moved. nullptr for a glyph too large to keep (more than
// kMaxKeptSide pixels a side, a name seen from very close), which is filled where it is seen each time.
std::shared_ptr<const Mask> UprightGlyphCoverage(const RFont& f, const Glyph& g) {
    static std::string& key = *new std::string();
    key.resize(sizeof f.emX + sizeof f.emY + sizeof g.face + sizeof g.gid + 2);
    char* k = &key[0];
    PutBytes(k, f.emX);
    PutBytes(k, f.emY);
    PutBytes(k, g.face);
    PutBytes(k, g.gid);
    const char flags[2] = {f.embolden, f.slant};
    PutBytes(k, flags);
    GlyphCoverageCache& cache = SharedGlyphCoverage();
    if (std::shared_ptr<const Mask> kept = cache.Find(key)) return kept;
    RECT box;
    if (!LayUprightGlyph(f, g, 0, 0, &box)) return cache.Keep(key, Mask());
    const int64_t w = (int64_t)box.right - box.left, h = (int64_t)box.bottom - box.top;
    if (w > kMaxKeptSide || h > kMaxKeptSide) return nullptr;
    static thread_local std::vector<uint8_t> pixels;
    pixels.assign((size_t)w * h, 0);
    Mask m;
    if (RasterLaidGlyph(box, pixels.data(), (int)w)) m = NonzeroPart(pixels.data(), (int)w, box.left, box.top, (int)w, (int)h);
    return cache.Keep(key, std::move(m));
}

// UprightGlyphCoverage as a pointer, valid until the next call: a single-byte character's from its font's
// ByteGlyphs without a key, others' held from the shared cache until then.
const Mask* KeptGlyphCoverage(const RFont& f, const Glyph& g) {
    if (g.byte >= 0) {
        ByteGlyphs& t = **f.bytes;  // made when the glyph was laid out
        switch (t.coverageState[g.byte]) {
            case ByteGlyphs::kHeld: return t.coverage[g.byte].get();
            case ByteGlyphs::kTooLarge: return nullptr;
            case ByteGlyphs::kAskCache: break;
            case ByteGlyphs::kUnasked: {
                std::shared_ptr<const Mask> m = UprightGlyphCoverage(f, g);
                if (!m) {
                    t.coverageState[g.byte] = ByteGlyphs::kTooLarge;
                    return nullptr;
                }
                if (m->data.size() <= ByteGlyphs::kHeldBytes) {
                    t.coverageState[g.byte] = ByteGlyphs::kHeld;
                    t.coverage[g.byte] = std::move(m);
                    return t.coverage[g.byte].get();
                }
                t.coverageState[g.byte] = ByteGlyphs::kAskCache;
                break;
            }
        }
    }
    static std::shared_ptr<const Mask>& held = *new std::shared_ptr<const Mask>();
    held = UprightGlyphCoverage(f, g);
    return held.get();
}

// Fills upright antialiased text that is neither underlined nor struck out, over the visible area only:
// each glyph rasterised from its own outline over the visible part of its box and added in (up to full
// coverage), as ComposeGlyphs adds kept coverage, so the pixels are those of the kept coverage there.
void FillUprightGlyphs(DC& dc, const RFont& f, const std::vector<Glyph>& gs, const TextPlace& tp, const Region* extra) {
    RECT v;
    if (!VisibleBox(dc, &v)) return;
    // The glyphs' pixels go into buffers kept for the next text: a glyph seen from very close covers much
    // of the view, and fresh memory of that size costs more to fault in than to fill.
    static thread_local std::vector<Mask> pieces;
    static thread_local Mask sum;
    size_t used = 0;
    RECT all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    double pen = 0;
    for (size_t i = 0; i < gs.size(); pen += tp.adv[i], ++i) {
        RECT box;
        if (!gs[i].draw || !LayUprightGlyph(f, gs[i], tp.ox + pen, tp.oy, &box)) continue;
        const RECT a{std::max(box.left, v.left), std::max(box.top, v.top), std::min(box.right, v.right),
                     std::min(box.bottom, v.bottom)};
        if (a.left >= a.right || a.top >= a.bottom) continue;
        if (used == pieces.size()) pieces.emplace_back();
        Mask& m = pieces[used];
        m.x0 = a.left;
        m.y0 = a.top;
        m.w = a.right - a.left;
        m.h = a.bottom - a.top;
        m.stride = m.w;
        m.data.assign((size_t)m.w * m.h, 0);
        if (!RasterLaidGlyph(a, m.data.data(), m.stride)) continue;
        all = RECT{std::min(all.left, a.left), std::min(all.top, a.top), std::max(all.right, a.right),
                   std::max(all.bottom, a.bottom)};
        ++used;
    }
    if (used == 0) return;
    if (used == 1) {
        CompositeAlpha(dc, pieces[0], dc.st.textColor, extra);
        return;
    }
    sum.x0 = all.left;
    sum.y0 = all.top;
    sum.w = all.right - all.left;
    sum.h = all.bottom - all.top;
    sum.stride = sum.w;
    sum.data.assign((size_t)sum.w * sum.h, 0);
    for (size_t i = 0; i < used; ++i) {
        const Mask& g = pieces[i];
        for (int y = g.y0; y < g.y0 + g.h; ++y) {
            uint8_t* d = sum.Row(y) + (g.x0 - sum.x0);
            const uint8_t* s = g.Row(y);
            for (int x = 0; x < g.w; ++x) {
                const int t = d[x] + s[x];
                d[x] = (uint8_t)(t > 255 ? 255 : t);
            }
        }
    }
    CompositeAlpha(dc, sum, dc.st.textColor, extra);
}

// The coverage of upright antialiased text laid from the origin, composed from its glyphs' kept
// coverage, as a glyph cache composes a string: each glyph's mask moved by its pen position, added where
// glyphs meet (up to full coverage). Every occurrence of a glyph gets the same pixels, and a direct fill
// (FillUprightGlyphs) adds the glyphs alike. False for underlined or struck-out text, which is filled
// whole, and for text with a glyph too large to keep.
bool ComposeGlyphs(const RFont& f, const std::vector<Glyph>& gs, const TextPlace& tp, Mask* out) {
    if (f.lf.lfUnderline || f.lf.lfStrikeOut) return false;
    struct Placed {
        std::shared_ptr<const Mask> mask;
        int dx;
    };
    static thread_local std::vector<Placed> placed;
    placed.clear();
    int64_t pen = 0, l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    for (size_t i = 0; i < gs.size(); ++i) {
        if (gs[i].draw) {
            std::shared_ptr<const Mask> m = UprightGlyphCoverage(f, gs[i]);
            if (!m) return false;  // too large to keep: the text is filled directly
            if (!m->Empty()) {
                if (pen < -(1 << 24) || pen > (1 << 24)) return false;
                l = std::min<int64_t>(l, m->x0 + pen);
                r = std::max<int64_t>(r, (int64_t)m->x0 + m->w + pen);
                t = std::min<int64_t>(t, m->y0);
                b = std::max<int64_t>(b, (int64_t)m->y0 + m->h);
                placed.push_back(Placed{std::move(m), (int)pen});
            }
        }
        pen += tp.adv[i];
    }
    if (placed.empty()) {
        *out = Mask();
        return true;
    }
    if (r - l > 4096 || b - t > 4096) return false;
    Mask m;
    m.x0 = (int)l;
    m.y0 = (int)t;
    m.w = (int)(r - l);
    m.h = (int)(b - t);
    m.stride = m.w;
    m.data.assign((size_t)m.w * m.h, 0);
    for (const Placed& p : placed) {
        const Mask& g = *p.mask;
        for (int y = g.y0; y < g.y0 + g.h; ++y) {
            uint8_t* d = m.Row(y) + (g.x0 + p.dx - m.x0);
            const uint8_t* s = g.Row(y);
            for (int x = 0; x < g.w; ++x) {
                const int v = d[x] + s[x];
                d[x] = (uint8_t)(v > 255 ? 255 : v);
            }
        }
    }
    *out = std::move(m);
    return true;
}

enum class Single { Drawn, NotSingle };
enum class KeptGlyph { Drawn, Fill };

// Glyph g's kept coverage composited with the text's origin at device pixel (dx, dy): Drawn when drawn
// (or nothing of it is to be seen), Fill when its mask is cut by the visible edge or it is too large to
// keep, and so is to be filled directly.
KeptGlyph CompositeKeptGlyph(DC& dc, const RFont& f, const Glyph& g, int64_t dx, int64_t dy, const Region* extra) {
    const Mask* m = KeptGlyphCoverage(f, g);
    if (m && m->Empty()) return KeptGlyph::Drawn;
    RECT v;
    if (!VisibleBox(dc, &v)) return KeptGlyph::Drawn;
    if (!m || m->x0 + dx < v.left || m->y0 + dy < v.top || (int64_t)m->x0 + m->w + dx > v.right ||
        (int64_t)m->y0 + m->h + dy > v.bottom)
        return KeptGlyph::Fill;
    CompositeAlpha(dc, *m, dc.st.textColor, extra, (int)dx, (int)dy);
    // A name drawn a character a call puts its next character in the cell after this one: its rows are
    // asked for now, so that they come while the caller moves on instead of when they are blended.
    if (f.emX <= 64 && f.emY <= 64) {
        const int64_t x = (int64_t)m->x0 + m->w + dx, top = dy - f.ascent, bottom = dy + f.descent;
        if (x < v.right && top < v.bottom && bottom > v.top)
            PrefetchPixels(dc, RECT{(LONG)x, (LONG)std::max<int64_t>(top, v.top), (LONG)std::min<int64_t>(x + (int64_t)f.emX, v.right),
                                    (LONG)std::min<int64_t>(bottom, v.bottom)});
    }
    return KeptGlyph::Drawn;
}

// Upright text of one glyph (annotations draw their characters one call each) composes to that glyph's
// kept coverage moved by its pen position, so the glyph cache serves it without a string of its own: the
// same pixels as the text's kept coverage, without keying, keeping and copying it. Where the mask is cut
// by the visible edge, or the glyph is too large to keep, the glyph is filled directly over the visible
// part (FillUprightGlyphs), which gives the same pixels there. Drawn when drawn (or nothing is visible),
// NotSingle for other text.
Single DrawSingleGlyph(DC& dc, const RFont& f, const std::vector<Glyph>& gs, const TextPlace& tp, const Region* extra) {
    if (f.lf.lfUnderline || f.lf.lfStrikeOut) return Single::NotSingle;
    size_t one = gs.size();
    int64_t pen = 0, at = 0;
    for (size_t i = 0; i < gs.size(); ++i) {
        if (gs[i].draw) {
            if (one != gs.size()) return Single::NotSingle;
            one = i;
            at = pen;
        }
        pen += tp.adv[i];
    }
    if (one == gs.size() || at < -(1 << 24) || at > (1 << 24)) return Single::NotSingle;
    if (CompositeKeptGlyph(dc, f, gs[one], (int64_t)tp.ox + at, (int64_t)tp.oy, extra) == KeptGlyph::Fill)
        FillUprightGlyphs(dc, f, gs, tp, extra);
    return Single::Drawn;
}

// Draws antialiased text from the coverage cache when its mask lies wholly inside the visible area, and
// its outlines then come out as the kept outlines moved by whole pixels, number for number, so that the
// rasteriser (FreeType's, RasterOutlines) sees the same outlines relative to the same mask and the
// pixels are those of a direct fill.
// Upright text: its origin is a pixel corner and its coordinates are glyph points scaled by rational
// sizes, which lie either exactly on FreeType's grid or far from where its rounding turns, whichever
// whole pixel they are moved by; it is kept as laid from the origin, composed from its glyphs' coverage
// (ComposeGlyphs) unless underlined or struck out, as a direct fill composes it (FillUprightGlyphs).
// Turned text: its coordinates are sums of
// turned glyph points and its origin, rounded as doubles round in the origin's binade; it is kept as
// laid from where it was first drawn, under the fraction of a pixel and the binade of that origin, and
// drawn again from that very origin, or where all the sums stay in that binade. A mask cut by the
// visible edge is filled afresh (over the visible part only), and so is text without antialiasing,
// whose scanline fill works in absolute coordinates. False when the text must be filled
// directly.
bool DrawCachedText(DC& dc, const RFont& f, const std::vector<Glyph>& gs, const TextPlace& tp, const Region* extra) {
    if (!f.antialias || gs.empty()) return false;
    const double kFar = 1 << 30;
    if (!(std::fabs(tp.ox) <= kFar && std::fabs(tp.oy) <= kFar)) return false;
    const int escapement = f.lf.lfEscapement % 3600;
    const bool upright = escapement == 0;
    const double partX = tp.ox - std::floor(tp.ox), partY = tp.oy - std::floor(tp.oy);  // exact
    if (upright && (partX != 0 || partY != 0)) return false;
    if (upright) {
        if (DrawSingleGlyph(dc, f, gs, tp, extra) == Single::Drawn) return true;
    }
    int binadeX = 0, binadeY = 0;  // signed exponents; 0 for upright text, kept as laid from the origin
    if (!upright) {
        std::frexp(tp.ox, &binadeX);
        std::frexp(tp.oy, &binadeY);
        binadeX = tp.ox < 0 ? -binadeX - 2048 : binadeX;
        binadeY = tp.oy < 0 ? -binadeY - 2048 : binadeY;
    }
    // Everything the laid outlines depend on but the origin's whole pixels, in a buffer kept between calls.
    static std::string& key = *new std::string();
    key.resize(sizeof f.emX + sizeof f.emY + sizeof(Face*) + 4 + sizeof tp.total + sizeof escapement +
               sizeof partX + sizeof partY + sizeof binadeX + sizeof binadeY +
               gs.size() * (sizeof(Face*) + sizeof gs[0].gid + sizeof tp.adv[0]));
    char* k = &key[0];
    Face* primary = f.chain->faces.empty() ? nullptr : f.chain->faces[0];
    PutBytes(k, f.emX);
    PutBytes(k, f.emY);
    PutBytes(k, primary);
    char flags[4] = {f.embolden, f.slant, f.lf.lfUnderline != 0, f.lf.lfStrikeOut != 0};
    PutBytes(k, flags);
    PutBytes(k, tp.total);
    PutBytes(k, escapement);
    PutBytes(k, partX);
    PutBytes(k, partY);
    PutBytes(k, binadeX);
    PutBytes(k, binadeY);
    for (size_t i = 0; i < gs.size(); ++i) {
        Face* face = gs[i].draw ? gs[i].face : nullptr;
        PutBytes(k, face);
        PutBytes(k, gs[i].gid);
        PutBytes(k, tp.adv[i]);
    }
    const double fromX = upright ? 0 : tp.ox, fromY = upright ? 0 : tp.oy;
    TextCoverageCache& cache = SharedTextCoverage();
    bool known = false;
    const TextCoverage* c = cache.Find(key, &known);
    if (!known) {
        Mask ink;
        if (upright && ComposeGlyphs(f, gs, tp, &ink))
            c = cache.Keep(key, std::move(ink));
        else
            c = cache.Insert(key, TextOutlines(f, gs, tp, fromX, fromY), fromX, fromY);
    }
    if (!c) return false;
    // Kept from this very origin, the coverage is the direct fill's whatever the binades.
    const bool same = c->ox == fromX && c->oy == fromY;
    if (!same && !(WithinBinade(c->ox, c->reach) && WithinBinade(c->oy, c->reach) &&
                   WithinBinade(tp.ox, c->reach) && WithinBinade(tp.oy, c->reach)))
        return false;
    RECT v;
    if (!VisibleBox(dc, &v)) return true;
    const int dx = (int)(tp.ox - c->ox), dy = (int)(tp.oy - c->oy);  // whole pixels, exactly
    if ((int64_t)c->box.left + dx < v.left || (int64_t)c->box.top + dy < v.top || (int64_t)c->box.right + dx > v.right ||
        (int64_t)c->box.bottom + dy > v.bottom)
        return false;
    CompositeAlpha(dc, c->ink, dc.st.textColor, extra, dx, dy);
    return true;
}

// Fills the shape with the colour. Antialiased text is rasterised by FreeType as its kept coverage is
// (RasterOutlines), over the visible part of its box only: a glyph seen from very close may be thousands
// of pixels high, and its visible part has the pixels the whole glyph has there.
void FillSolidShape(DC& dc, const Shape& s, COLORREF c, bool antialias, const Region* clip) {
    if (s.empty() || !dc.Surface()) return;
    RECT box = ShapeBox(s, 2);
    if (antialias) {
        RECT v;
        if (!VisibleBox(dc, &v)) return;
        const RECT a{std::max(box.left, v.left), std::max(box.top, v.top), std::min(box.right, v.right),
                     std::min(box.bottom, v.bottom)};
        if (a.left >= a.right || a.top >= a.bottom) return;
        // The pixels of a label go into a buffer kept for the next; those of a glyph seen from very close
        // into one of their own, let go of afterwards.
        static thread_local Mask small;
        Mask large;
        const bool fits = (int64_t)(a.right - a.left) * (a.bottom - a.top) <= (1 << 20);
        Mask& ink = fits ? small : large;
        ink.x0 = a.left;
        ink.y0 = a.top;
        ink.w = a.right - a.left;
        ink.h = a.bottom - a.top;
        ink.stride = ink.w;
        ink.data.assign((size_t)ink.w * ink.h, 0);
        if (RasterOutlines(s, a, ink.data.data(), ink.stride)) {
            CompositeAlpha(dc, ink, c, clip);
            return;
        }
    }
    Mask m = MakeMask(dc, box.left, box.top, box.right, box.bottom);
    if (m.Empty()) return;
    FillIntoMask(m, s, WINDING, antialias);
    CompositeAlpha(dc, m, c, clip);
}

// The device box around where a text's ink may lie (TextMayShow), glyph by glyph.
struct InkReach {
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;

    // The box (a, b) - (c, d) along and up the baseline from the origin (ox, oy).
    void AddBox(const RFont& f, double ox, double oy, double a, double b, double c, double d) {
        Add(f, ox, oy, a, b);
        Add(f, ox, oy, c, b);
        Add(f, ox, oy, c, d);
        Add(f, ox, oy, a, d);
    }
    // The box holding every glyph of the face, at pen position `pen`.
    void AddGlyph(const RFont& f, const Face& face, double pen, double ox, double oy) {
        const double kx = f.emX / face.upem, ky = f.emY / face.upem;
        double a = face.bx1 * kx, c = face.bx2 * kx;
        const double b = face.by1 * ky, d = face.by2 * ky;
        if (f.slant) {
            a += std::min(b, d) * kItalicSlant;
            c += std::max(b, d) * kItalicSlant;
        }
        AddBox(f, ox, oy, pen + a, b, pen + c, d);
    }
    // Whether the box meets the rectangle; false when nothing was added.
    bool Meets(const RECT& r) const {
        if (x1 > x2) return false;  // nothing drawn
        // A pixel and the 2 a fill's box is grown by, on either side, for the rounding.
        return x1 - 3 < r.right && x2 + 3 > r.left && y1 - 3 < r.bottom && y2 + 3 > r.top;
    }

private:
    void Add(const RFont& f, double ox, double oy, double gx, double gy) {
        const double x = ox + gx * f.ux + gy * f.vx, y = oy + gx * f.uy + gy * f.vy;
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
};

// Whether any of the text's ink may lie in the rectangle: the box holding every glyph of its face at each
// glyph's place, and the frame of underline and strike-out (an em either side of the baseline), are
// tested without loading the outlines, which for a name seen from very close are thousands of pixels across and mostly
// outside the view.
bool TextMayShow(const RFont& f, const std::vector<Glyph>& gs, const TextPlace& tp, const RECT& r) {
    InkReach reach;
    double pen = 0;
    for (size_t i = 0; i < gs.size(); ++i) {
        if (gs[i].draw) reach.AddGlyph(f, *gs[i].face, pen, tp.ox, tp.oy);
        pen += tp.adv[i];
    }
    if (f.lf.lfUnderline || f.lf.lfStrikeOut) reach.AddBox(f, tp.ox, tp.oy, 0, -f.emY, tp.total, f.emY);
    return reach.Meets(r);
}

// A single-byte character drawn by itself, upright and antialiased over a transparent background, the
// call asking nothing else of the text (no advances, rectangle, path, record, current position or
// character extra): a map's names are drawn so, a character a call, and the general path's glyph list,
// placement and checks cost more than compositing the glyph. The steps that path takes for such a call
// (PlaceText, TextMayShow, DrawCachedText, DrawSingleGlyph) without the lists; false leaves the call to
// it, which fills a glyph cut by the visible edge or too large to keep.
bool DrawOneByte(DC& dc, const RFont& f, unsigned char c, POINT ref) {
    const Glyph& g = ByteGlyph(f, c);
    double ox, oy;
    PlaceOrigin(f, g.advance, ref.x, ref.y, dc.st.textAlign, &ox, &oy);
    RECT v;
    if (!VisibleBox(dc, &v)) return true;
    InkReach reach;
    if (g.draw) reach.AddGlyph(f, *g.face, 0, ox, oy);
    if (!reach.Meets(v)) return true;
    const double kFar = 1 << 30;
    if (!(std::fabs(ox) <= kFar && std::fabs(oy) <= kFar) || ox != std::floor(ox) || oy != std::floor(oy)) return false;
    return CompositeKeptGlyph(dc, f, g, (int64_t)ox, (int64_t)oy, nullptr) == KeptGlyph::Drawn;
}

// The DC's character extra in device pixels.
int CharExtra(const DC& dc) { return dc.st.charExtra ? LRound(dc.st.charExtra * std::fabs(GetXform(dc).sx)) : 0; }

// TextOut and ExtTextOut.
BOOL DrawTextAt(DC& dc, const char* call, int x, int y, UINT options, const RECT* rc, const char* s, int n,
                const INT* dx) {
    if (n < 0 || (n > 0 && !s)) return FALSE;
    bool updateCp = (dc.st.textAlign & TA_UPDATECP) != 0;
    POINT ref = ToDevice(dc, updateCp ? dc.st.curPos : POINT{x, y});
    const RFont& f = Realize(dc);
    if (n == 1 && (unsigned char)s[0] < 0x80 && !dx && !rc && !updateCp && !dc.recording && !dc.InPath() &&
        dc.Surface() && dc.st.bkMode != OPAQUE && !dc.st.charExtra && f.antialias && f.lf.lfEscapement % 3600 == 0 &&
        !f.lf.lfUnderline && !f.lf.lfStrikeOut && DrawOneByte(dc, f, (unsigned char)s[0], ref))
        return TRUE;
    // The glyph list and the placement are kept for the next call: nothing here draws text meanwhile.
    static std::vector<Glyph>& gs = *new std::vector<Glyph>();
    static TextPlace& tp = *new TextPlace();
    Layout(f, s, n, CharExtra(dc), gs);
    std::vector<int> adv;
    if (dx) {
        Xform xf = GetXform(dc);
        int k = 0;
        for (const Glyph& g : gs) {
            int a = dx[k] + (g.bytes == 2 && k + 1 < n ? dx[k + 1] : 0);
            adv.push_back(LRound(a * std::fabs(xf.sx)));
            k += g.bytes;
        }
    }
    RECT drc{0, 0, 0, 0};
    if (rc) drc = ToDeviceRect(dc, rc->left, rc->top, rc->right, rc->bottom);
    if (dc.recording) {
        std::vector<POINT> pts{ref};
        if (rc && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
            pts.push_back(POINT{drc.left, drc.top});
            pts.push_back(POINT{drc.right, drc.bottom});
        }
        if (GdiRecord* r = Record(dc, call, pts)) {
            r->text.assign(s ? s : "", (size_t)n);
            r->flags = options;
        }
    }
    PlaceText(f, gs, dx ? &adv : nullptr, ref.x, ref.y, dc.st.textAlign, tp);
    if (updateCp) dc.st.curPos = ToLogical(dc, tp.endX, tp.endY);
    if (dc.InPath()) {
        AppendToPath(dc, TextOutlines(f, gs, tp, tp.ox, tp.oy));
        dc.pathNeedMove = true;
        return TRUE;
    }
    if (!dc.Surface()) return TRUE;
    if (rc && (options & ETO_OPAQUE)) {
        Paint p;
        p.kind = Paint::Solid;
        p.fg = dc.st.bkColor;
        CompositeBox(dc, drc.left, drc.top, drc.right, drc.bottom, p, R2_COPYPEN);
    }
    Region clipRect;
    const Region* extra = nullptr;
    if (rc && (options & ETO_CLIPPED)) {
        clipRect = Region::FromRect(drc.left, drc.top, drc.right, drc.bottom);
        extra = &clipRect;
    }
    if (dc.st.bkMode == OPAQUE && tp.total > 0) FillSolidShape(dc, TextCell(f, tp), dc.st.bkColor, false, extra);
    RECT v;
    if (!VisibleBox(dc, &v) || !TextMayShow(f, gs, tp, v)) return TRUE;
    if (DrawCachedText(dc, f, gs, tp, extra)) return TRUE;
    if (f.antialias && f.lf.lfEscapement % 3600 == 0 && !f.lf.lfUnderline && !f.lf.lfStrikeOut)
        FillUprightGlyphs(dc, f, gs, tp, extra);
    else
        FillSolidShape(dc, TextOutlines(f, gs, tp, tp.ox, tp.oy), dc.st.textColor, f.antialias, extra);
    return TRUE;
}

// The device extent of text with the DC's font.
SIZE DeviceExtent(const DC& dc, const char* s, int n) {
    const RFont& f = Realize(dc);
    std::vector<Glyph> gs;
    Layout(f, s, n, CharExtra(dc), gs);
    return SIZE{TotalAdvance(gs), (LONG)f.emY};
}

SIZE LogicalExtent(const DC& dc, const char* s, int n) {
    SIZE d = DeviceExtent(dc, s, n);
    Xform x = GetXform(dc);
    return SIZE{LRound(d.cx / std::fabs(x.sx)), LRound(d.cy / std::fabs(x.sy))};
}

}  // namespace
}  // namespace gdi
}  // namespace win32

using namespace win32::gdi;
using win32::GdiRecord;

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR s, int n) {
    DC* dc = DcFrom(hdc);
    if (!dc) return FALSE;
    return DrawTextAt(*dc, "TextOut", x, y, 0, nullptr, s, n, nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR s, UINT n, const INT* dx) {
    DC* dc = DcFrom(hdc);
    if (!dc || n > 0x7FFFFFFF) return FALSE;
    return DrawTextAt(*dc, "ExtTextOut", x, y, options, rc, s, (int)n, dx);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR s, int n, LPSIZE sz) {
    DC* dc = DcFrom(hdc);
    if (!dc || !sz || n < 0 || (n > 0 && !s)) return FALSE;
    *sz = LogicalExtent(*dc, s, n);
    return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR s, int n, LPSIZE sz) { return GetTextExtentPoint32A(hdc, s, n, sz); }

BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, INT* widths) {
    DC* dc = DcFrom(hdc);
    if (!dc || !widths || last < first || last > 0xFFFF) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        char b[2];
        int n = 0;
        if (c > 0xFF) b[n++] = (char)(c >> 8);
        b[n++] = (char)(c & 0xFF);
        widths[c - first] = LogicalExtent(*dc, b, n).cx;
    }
    return TRUE;
}

BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, INT* widths) { return GetCharWidthA(hdc, first, last, widths); }

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    DC* dc = DcFrom(hdc);
    if (!dc || !tm) return FALSE;
    const RFont& f = Realize(*dc);
    Xform x = GetXform(*dc);
    double sx = std::fabs(x.sx), sy = std::fabs(x.sy);
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = LRound(f.emY / sy);
    tm->tmAscent = LRound(f.ascent / sy);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmAveCharWidth = LRound(f.emX / 2 / sx);
    tm->tmMaxCharWidth = LRound(f.emX / sx);
    tm->tmWeight = f.lf.lfWeight ? f.lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = dc->dpi;
    tm->tmDigitizedAspectY = dc->dpi;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f.lf.lfItalic;
    tm->tmUnderlined = f.lf.lfUnderline;
    tm->tmStruckOut = f.lf.lfStrikeOut;
    tm->tmPitchAndFamily = (BYTE)(TMPF_VECTOR | TMPF_TRUETYPE | TMPF_FIXED_PITCH | (f.lf.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = f.lf.lfCharSet == DEFAULT_CHARSET ? GB2312_CHARSET : f.lf.lfCharSet;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int count, LPSTR face) {
    DC* dc = DcFrom(hdc);
    Font* f = dc ? CurrentFont(*dc) : nullptr;
    if (!f) return 0;
    int len = (int)strnlen(f->lf.lfFaceName, LF_FACESIZE - 1);
    if (!face) return len + 1;
    if (count <= 0) return 0;
    int k = std::min(len, count - 1);
    std::memcpy(face, f->lf.lfFaceName, (size_t)k);
    face[k] = 0;
    return k;
}

// ---------------------------------------------------------------------------------------------------------
// DrawText

namespace {

struct Line {
    std::string text;
    int width = 0;  // logical
};

// Next character length in GBK.
int CharLen(const std::string& s, size_t i) { return ((unsigned char)s[i] >= 0x80 && i + 1 < s.size()) ? 2 : 1; }

std::string StripPrefix(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        int n = CharLen(s, i);
        if (n == 1 && s[i] == '&') {
            if (i + 1 < s.size() && s[i + 1] == '&') {
                out += '&';
                i += 2;
                continue;
            }
            ++i;
            continue;
        }
        out.append(s, i, (size_t)n);
        i += (size_t)n;
    }
    return out;
}

int Width(const DC& dc, const std::string& s) { return LogicalExtent(dc, s.data(), (int)s.size()).cx; }

// Shortens the text with "..." at its end until it fits `max`.
std::string Ellipsize(const DC& dc, const std::string& s, int max) {
    if (Width(dc, s) <= max) return s;
    std::vector<size_t> ends;
    for (size_t i = 0; i < s.size(); i += (size_t)CharLen(s, i)) ends.push_back(i);
    for (size_t k = ends.size(); k-- > 0;) {
        std::string t = s.substr(0, ends[k]) + "...";
        if (Width(dc, t) <= max) return t;
    }
    return "...";
}

// Breaks a paragraph into lines no wider than `max`: after blanks, and before or after double-byte
// characters. A word longer than a line stays whole.
void WrapParagraph(const DC& dc, const std::string& p, int max, std::vector<Line>& lines) {
    if (p.empty()) {
        lines.push_back(Line{});
        return;
    }
    size_t start = 0;
    while (start < p.size()) {
        size_t i = start, fitEnd = start, lastBreak = std::string::npos;
        while (i < p.size()) {
            size_t next = i + (size_t)CharLen(p, i);
            if (fitEnd > start && Width(dc, p.substr(start, next - start)) > max) break;
            fitEnd = next;
            if (p[i] == ' ' || next - i == 2 || (next < p.size() && CharLen(p, next) == 2)) lastBreak = next;
            i = next;
        }
        size_t end = fitEnd;
        if (end < p.size()) {
            if (lastBreak != std::string::npos) {
                end = lastBreak;
            } else {
                while (end < p.size() && p[end] != ' ' && CharLen(p, end) == 1) ++end;
            }
        }
        std::string line = p.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(Line{line, Width(dc, line)});
        start = end;
        while (start < p.size() && p[start] == ' ') ++start;
    }
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int n, LPRECT rc, UINT format) {
    DC* dc = DcFrom(hdc);
    if (!dc || !rc || (!text && n != 0)) return 0;
    std::string s = text ? (n < 0 ? std::string(text) : std::string(text, (size_t)n)) : std::string();
    if (!(format & DT_NOPREFIX)) s = StripPrefix(s);
    if (format & DT_EXPANDTABS) {
        std::string t;
        for (size_t i = 0; i < s.size(); i += (size_t)CharLen(s, i)) {
            if (s[i] == '\t') t += "        ";
            else t.append(s, i, (size_t)CharLen(s, i));
        }
        s = t;
    }
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    int lineH = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int boxW = SatAdd(rc->right, -(int64_t)rc->left);
    bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
    std::vector<Line> lines;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : s)
            if (c != '\r' && c != '\n') one += c;
        lines.push_back(Line{one, Width(*dc, one)});
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= s.size();) {
            bool end = i == s.size();
            if (end || s[i] == '\n' || s[i] == '\r') {
                std::string para = s.substr(start, i - start);
                if (format & DT_WORDBREAK)
                    WrapParagraph(*dc, para, boxW, lines);
                else
                    lines.push_back(Line{para, Width(*dc, para)});
                if (end) break;
                if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
                start = ++i;
                continue;
            }
            i += (size_t)CharLen(s, i);
        }
    }
    if (ellipsis && !(format & DT_CALCRECT)) {
        for (Line& l : lines) {
            if (l.width > boxW) {
                l.text = Ellipsize(*dc, l.text, boxW);
                l.width = Width(*dc, l.text);
            }
        }
    }
    int height = lineH * (int)lines.size();
    if (format & DT_CALCRECT) {
        int w = 0;
        for (const Line& l : lines) w = std::max(w, l.width);
        rc->right = SatAdd(rc->left, w);
        rc->bottom = SatAdd(rc->top, height);
        return height;
    }
    if (GdiRecord* r = Record(*dc, "DrawText", {ToDevice(*dc, rc->left, rc->top), ToDevice(*dc, rc->right, rc->bottom)})) {
        r->text = s;
        r->flags = format;
    }
    bool wasRecording = dc->recording;
    dc->recording = false;
    UINT oldAlign = dc->st.textAlign;
    dc->st.textAlign = TA_LEFT | TA_TOP;
    int y = rc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = SatAdd(rc->top, ((int64_t)rc->bottom - rc->top - lineH) / 2);
        else if (format & DT_BOTTOM) y = SatAdd(rc->bottom, -(int64_t)lineH);
    }
    int result = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? SatAdd((int64_t)y - rc->top, height) : height;
    for (const Line& l : lines) {
        int x = rc->left;
        if (format & DT_CENTER) x = SatAdd(rc->left, ((int64_t)boxW - l.width) / 2);
        else if (format & DT_RIGHT) x = SatAdd(rc->right, -(int64_t)l.width);
        UINT opts = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
        DrawTextAt(*dc, "ExtTextOut", x, y, opts, rc, l.text.data(), (int)l.text.size(), nullptr);
        y = SatAdd(y, lineH);
    }
    dc->st.textAlign = oldAlign;
    dc->recording = wasRecording;
    return result;
}
