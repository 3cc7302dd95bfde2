// Face names to installed fonts. The Chinese face names the system uses are looked up in a table of this
// project's first, because fontconfig alone maps Song and Kai faces to whatever sans font it prefers;
// other names go to fontconfig and are accepted only when it finds that very family. Each chain ends
// with fonts covering all of GBK, so a character missing in the first face comes from the next.
#include "text_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_INCREMENTAL_H

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "win32/codepage.h"
#include "win32/gdirecord.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// The glyph data of a TrueType face, read from its file with pread for FreeType to load the glyph from
// (FreeType's incremental loading): the same bytes FreeType would find through its own map of the file,
// so the same outlines. A first drawing of Chinese names loads a thousand glyphs scattered over some 17 MB
// of outlines, and the first touch of each page of a mapped file costs more than loading the glyph; a
// read copies the few hundred bytes through the kernel instead. The face's other tables (character map,
// metrics) stay mapped: their few pages serve every glyph. Each nesting level of a composite glyph has
// a buffer of its own, since FreeType may hold a glyph's data while it loads its components. Glyphs
// asked one near another (an alphabet's letters lie together in glyf, 52 of them in some 6 KB) are read
// a stretch at a time: a read costs more than its few hundred bytes, and a Latin name's letters would
// each pay it.
struct FT_IncrementalRec_ {
    int fd = -1;
    uint64_t glyf = 0, glyfLen = 0, loca = 0, locaLen = 0;
    uint32_t glyphs = 0;    // maxp's count: glyph indices below it have two loca entries
    bool longLoca = false;  // 32-bit loca entries (byte offsets) rather than 16-bit ones (halved)
    std::vector<std::unique_ptr<uint8_t[]>> locaBlocks;  // 4 KB of loca each, read when first needed
    std::vector<std::vector<uint8_t>> data;              // per nesting level
    size_t depth = 0;
    std::vector<uint8_t> stretch;  // kStretch bytes of glyf read at once, from stretchAt
    uint64_t stretchAt = 0;
    uint64_t lastEnd = UINT64_MAX;  // where in glyf the glyph read last ends
    FT_Incremental_InterfaceRec iface{};  // FreeType keeps this pointer for the face's life

    ~FT_IncrementalRec_() {
        if (fd >= 0) ::close(fd);
    }
};

namespace win32 {
namespace gdi {
namespace {

const char* const kSong[] = {"AR PL UMing CN", "WenQuanYi Zen Hei Mono", "Noto Serif CJK SC", "Noto Sans Mono CJK SC", nullptr};
const char* const kKai[] = {"AR PL UKai CN", "AR PL UMing CN", "WenQuanYi Zen Hei Mono", "Noto Sans Mono CJK SC", nullptr};
const char* const kHei[] = {"WenQuanYi Zen Hei Mono", "Noto Sans Mono CJK SC", "AR PL UMing CN", nullptr};

// Face names and the chain each stands for (the literals are GBK at run time, like the names asked for). Clerical, Wei and similar brush faces have no free
// counterpart in Debian; Kai is the nearest.
struct FaceAlias {
    const char* name;
    const char* const* chain;
};
const FaceAlias kAliases[] = {
    {"宋体", kSong},        {"新宋体", kSong},      {"仿宋", kSong},         {"仿宋_GB2312", kSong},
    {"华文宋体", kSong},    {"华文仿宋", kSong},    {"华文中宋", kSong},     {"SimSun", kSong},
    {"NSimSun", kSong},     {"FangSong", kSong},    {"FangSong_GB2312", kSong}, {"STSong", kSong},
    {"黑体", kHei},         {"微软雅黑", kHei},     {"幼圆", kHei},          {"华文细黑", kHei},
    {"华文黑体", kHei},     {"SimHei", kHei},       {"Microsoft YaHei", kHei}, {"YouYuan", kHei},
    {"楷体", kKai},         {"楷体_GB2312", kKai},  {"华文楷体", kKai},      {"隶书", kKai},
    {"华文隶书", kKai},     {"华文行楷", kKai},     {"华文新魏", kKai},      {"方正舒体", kKai},
    {"方正姚体", kKai},     {"KaiTi", kKai},        {"KaiTi_GB2312", kKai},  {"LiSu", kKai},
    {"STKaiti", kKai},
};
// The Chinese names offered in font lists, in this order.
const char* const kOffered[] = {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312", "隶书", "幼圆", "新宋体", "仿宋", "楷体",
                                "微软雅黑"};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

bool FontconfigReady() {
    static bool ok = [] {
        // Fontconfig keeps allocations from parsing its configuration for the life of the process
        // without a pointer the leak checker can follow; they are not ours to free.
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
        bool r = FcInit() == FcTrue;
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
        return r;
    }();
    return ok;
}

// pread of exactly n bytes at `at`; false on an error or a short file.
bool ReadAt(int fd, uint8_t* to, size_t n, uint64_t at) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, to, n, (off_t)at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        to += r;
        at += (uint64_t)r;
        n -= (size_t)r;
    }
    return true;
}

uint32_t Be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

const uint64_t kLocaBlock = 4096;

// The glyph's offset in glyf as loca gives it: entry i of a table that holds it (Open checked that).
bool LocaEntry(FT_IncrementalRec_& src, uint32_t i, uint64_t* at) {
    const uint64_t size = src.longLoca ? 4 : 2, byte = (uint64_t)i * size, block = byte / kLocaBlock;
    if (block >= src.locaBlocks.size()) src.locaBlocks.resize(block + 1);
    std::unique_ptr<uint8_t[]>& b = src.locaBlocks[block];
    if (!b) {
        const uint64_t from = block * kLocaBlock, n = std::min(kLocaBlock, src.locaLen - from);
        std::unique_ptr<uint8_t[]> fresh(new uint8_t[kLocaBlock]);
        if (!ReadAt(src.fd, fresh.get(), (size_t)n, src.loca + from)) return false;
        b = std::move(fresh);
    }
    // Entries lie at multiples of their size from the table's start, so none crosses a block.
    const uint8_t* p = b.get() + (byte - block * kLocaBlock);
    *at = src.longLoca ? Be32(p) : 2ull * Be16(p);
    return true;
}

const uint64_t kStretch = 8192;

// The n bytes of glyf at p1 (inside it): from the stretch read last when it holds them; with a fresh
// stretch around them (from the 4 KB boundary below p1) when the glyph read before ends near p1 and
// they fit one; read alone otherwise.
bool ReadGlyf(FT_IncrementalRec_& src, uint64_t p1, size_t n, uint8_t* to) {
    const bool near = src.lastEnd != UINT64_MAX && p1 + kStretch > src.lastEnd && p1 < src.lastEnd + kStretch;
    src.lastEnd = p1 + n;
    const bool held = p1 >= src.stretchAt && p1 - src.stretchAt + n <= src.stretch.size();
    if (!held && near && n <= kStretch / 2) {
        const uint64_t from = p1 / (kStretch / 2) * (kStretch / 2), size = std::min(kStretch, src.glyfLen - from);
        src.stretch.resize((size_t)size);
        src.stretchAt = from;
        if (!ReadAt(src.fd, src.stretch.data(), (size_t)size, src.glyf + from)) {
            src.stretch.clear();
            return ReadAt(src.fd, to, n, src.glyf + p1);
        }
    } else if (!held) {
        return ReadAt(src.fd, to, n, src.glyf + p1);
    }
    std::memcpy(to, src.stretch.data() + (p1 - src.stretchAt), n);
    return true;
}

// FreeType's incremental callbacks. The offset and length follow FreeType's reading of loca: an entry
// beyond glyf leaves the glyph empty, except that the last glyph's end is taken as glyf's end, and an
// end before the start reaches to glyf's end.
FT_Error GetGlyphData(FT_Incremental src, FT_UInt gid, FT_Data* out) {
    out->pointer = nullptr;
    out->length = 0;
    if (gid >= src->glyphs) return FT_Err_Invalid_Glyph_Index;
    uint64_t p1 = 0, p2 = 0;
    if (!LocaEntry(*src, gid, &p1) || !LocaEntry(*src, gid + 1, &p2)) return FT_Err_Invalid_Stream_Read;
    uint64_t len = 0;
    if (p1 <= src->glyfLen) {
        if (p2 > src->glyfLen && gid + 1 == src->glyphs) p2 = src->glyfLen;
        if (p2 <= src->glyfLen) len = p2 >= p1 ? p2 - p1 : src->glyfLen - p1;
    }
    if (len > (uint64_t)INT_MAX) return FT_Err_Invalid_Stream_Read;
    if (src->depth == src->data.size()) src->data.emplace_back();
    std::vector<uint8_t>& buf = src->data[src->depth];
    if (buf.size() < len) buf.resize((size_t)len);
    if (len > 0 && !ReadGlyf(*src, p1, (size_t)len, buf.data())) return FT_Err_Invalid_Stream_Read;
    ++src->depth;
    out->pointer = buf.data();
    out->length = (FT_Int)len;
    return FT_Err_Ok;
}

void FreeGlyphData(FT_Incremental src, FT_Data*) {
    if (src->depth > 0) --src->depth;
}

const FT_Incremental_FuncsRec kGlyphDataFuncs = {GetGlyphData, FreeGlyphData, nullptr};

// The glyph source of face `index` of a TrueType file (one font or a collection), from its table
// directory; nullptr for other faces (CFF outlines, variable fonts, a named instance) and for tables that
// do not hold what they say, which FreeType then reads on its own.
std::shared_ptr<FT_IncrementalRec_> OpenGlyphData(const std::string& file, int index) {
    if (index < 0 || index > 0xFFFF) return nullptr;
    auto src = std::make_shared<FT_IncrementalRec_>();
    src->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (src->fd < 0) return nullptr;
    const off_t fileSize = ::lseek(src->fd, 0, SEEK_END);
    if (fileSize <= 0) return nullptr;
    const uint64_t size = (uint64_t)fileSize;
    uint8_t h[12];
    if (!ReadAt(src->fd, h, sizeof h, 0)) return nullptr;
    uint64_t dir = 0;
    if (std::memcmp(h, "ttcf", 4) == 0) {
        if ((uint32_t)index >= Be32(h + 8)) return nullptr;
        uint8_t o[4];
        if (!ReadAt(src->fd, o, 4, 12 + 4 * (uint64_t)index)) return nullptr;
        dir = Be32(o);
        if (!ReadAt(src->fd, h, sizeof h, dir)) return nullptr;
    } else if (index != 0) {
        return nullptr;
    }
    if (Be32(h) != 0x00010000u && std::memcmp(h, "true", 4) != 0) return nullptr;  // TrueType outlines only
    const unsigned tables = Be16(h + 4);
    std::vector<uint8_t> entries((size_t)tables * 16);
    if (tables == 0 || !ReadAt(src->fd, entries.data(), entries.size(), dir + 12)) return nullptr;
    uint64_t head = 0, maxp = 0;
    bool haveHead = false, haveMaxp = false, haveGlyf = false, haveLoca = false;
    for (unsigned i = 0; i < tables; ++i) {
        const uint8_t* e = &entries[(size_t)i * 16];
        const uint64_t at = Be32(e + 8), len = Be32(e + 12);
        const bool inside = at <= size && len <= size - at;
        if (std::memcmp(e, "fvar", 4) == 0 || std::memcmp(e, "gvar", 4) == 0) return nullptr;
        if (std::memcmp(e, "glyf", 4) == 0) src->glyf = at, src->glyfLen = len, haveGlyf = inside;
        else if (std::memcmp(e, "loca", 4) == 0) src->loca = at, src->locaLen = len, haveLoca = inside;
        else if (std::memcmp(e, "head", 4) == 0) head = at, haveHead = inside && len >= 54;
        else if (std::memcmp(e, "maxp", 4) == 0) maxp = at, haveMaxp = inside && len >= 6;
    }
    if (!haveHead || !haveMaxp || !haveGlyf || !haveLoca) return nullptr;
    uint8_t b[2];
    if (!ReadAt(src->fd, b, 2, head + 50) || Be16(b) > 1) return nullptr;
    src->longLoca = Be16(b) == 1;
    if (!ReadAt(src->fd, b, 2, maxp + 4)) return nullptr;
    src->glyphs = Be16(b);
    // Every glyph's two entries must be there, as FreeType reads them for a well-formed font.
    if (src->glyphs == 0 || src->locaLen < ((uint64_t)src->glyphs + 1) * (src->longLoca ? 4 : 2)) return nullptr;
    src->iface.funcs = &kGlyphDataFuncs;
    src->iface.object = src.get();
    return src;
}

Face* LoadFace(const std::string& file, int index, const std::string& family) {
    static auto* faces = new std::map<std::pair<std::string, int>, std::unique_ptr<Face>>();
    auto key = std::make_pair(file, index);
    auto it = faces->find(key);
    if (it != faces->end()) return it->second.get();
    FT_Library lib = Library();
    FT_Face ft = nullptr;
    std::shared_ptr<FT_IncrementalRec_> glyphData = lib ? OpenGlyphData(file, index) : nullptr;
    if (glyphData) {
        FT_Parameter param{FT_PARAM_TAG_INCREMENTAL, &glyphData->iface};
        FT_Open_Args args{};
        args.flags = FT_OPEN_PATHNAME | FT_OPEN_PARAMS;
        args.pathname = const_cast<char*>(file.c_str());
        args.num_params = 1;
        args.params = &param;
        if (FT_Open_Face(lib, &args, index, &ft) != 0 || !ft) {
            ft = nullptr;
            glyphData.reset();
        }
    }
    if (!lib || (!ft && FT_New_Face(lib, file.c_str(), index, &ft) != 0) || !ft || !FT_IS_SCALABLE(ft)) {
        if (ft) FT_Done_Face(ft);
        (*faces)[key] = nullptr;
        return nullptr;
    }
    auto f = std::make_unique<Face>();
    f->ft = ft;
    f->glyphData = std::move(glyphData);
    f->file = file;
    f->index = index;
    f->family = family;
    f->upem = ft->units_per_EM ? ft->units_per_EM : 1000;
    f->bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
        f->ascender = os2->sTypoAscender;
        f->descender = os2->sTypoDescender;
    } else if (ft->ascender - ft->descender > 0) {
        f->ascender = ft->ascender;
        f->descender = ft->descender;
    } else {
        f->ascender = f->upem * 0.88;
        f->descender = -f->upem * 0.12;
    }
    if (ft->underline_thickness > 0) {
        f->underlinePos = ft->underline_position;
        f->underlineThickness = ft->underline_thickness;
    } else {
        f->underlinePos = -f->upem * 0.1;
        f->underlineThickness = f->upem * 0.05;
    }
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        f->strikeoutPos = os2->yStrikeoutPosition;
        f->strikeoutSize = os2->yStrikeoutSize;
    } else {
        f->strikeoutPos = f->upem * 0.3;
        f->strikeoutSize = f->upem * 0.05;
    }
    // The head table's box of all glyphs, with a margin for fonts that understate it and for emboldening.
    if (ft->bbox.xMax > ft->bbox.xMin && ft->bbox.yMax > ft->bbox.yMin) {
        const double m = f->upem / 8;
        f->bx1 = ft->bbox.xMin - m;
        f->by1 = ft->bbox.yMin - m;
        f->bx2 = ft->bbox.xMax + m;
        f->by2 = ft->bbox.yMax + m;
    } else {
        f->bx1 = f->by1 = -f->upem;
        f->bx2 = f->by2 = 2 * f->upem;
    }
    Face* raw = f.get();
    (*faces)[key] = std::move(f);
    return raw;
}

bool HasFamily(FcPattern* p, const std::string& family) {
    FcChar8* s = nullptr;
    std::string want = Lower(family);
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        if (Lower(reinterpret_cast<const char*>(s)) == want) return true;
    return false;
}

// The installed face of that family (UTF-8) closest to the style; nullptr when the family is not there.
// `anyFamily` accepts whatever fontconfig offers (the last resort).
Face* FindFamily(const std::string& family, bool bold, bool italic, bool anyFamily) {
    if (!FontconfigReady()) return nullptr;
    FcPattern* pat = FcPatternCreate();
    if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (anyFamily) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return nullptr;
    Face* face = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if ((anyFamily || HasFamily(m, family)) && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        FcChar8* fam = nullptr;
        FcPatternGetString(m, FC_FAMILY, 0, &fam);
        face = LoadFace(reinterpret_cast<const char*>(file), index, fam ? reinterpret_cast<const char*>(fam) : family);
    }
    FcPatternDestroy(m);
    return face;
}

bool IsAscii(const std::string& s) {
    for (char c : s)
        if ((unsigned char)c >= 0x80) return false;
    return true;
}

// Chinese names compare byte for byte (a GBK trail byte may look like a letter); Latin ones ignore case.
const char* const* AliasChain(const std::string& gbk) {
    bool ascii = IsAscii(gbk);
    std::string low = ascii ? Lower(gbk) : gbk;
    for (const FaceAlias& a : kAliases)
        if ((ascii ? Lower(a.name) : std::string(a.name)) == low) return a.chain;
    return nullptr;
}

struct Decomposer {
    Shape* s;
    double cx = 0, cy = 0;
    double sx = 0, sy = 0;  // start of the contour
    bool open = false;
    void Close() {
        if (!open || s->empty()) return;
        // A closing line back to the start is implied by the close flag.
        if ((s->back().type == PT_LINETO) && s->back().x == sx && s->back().y == sy) s->pop_back();
        s->back().type |= PT_CLOSEFIGURE;
        open = false;
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    Decomposer* d = static_cast<Decomposer*>(user);
    d->Close();
    d->cx = d->sx = to->x;
    d->cy = d->sy = to->y;
    d->s->push_back(PathPoint{d->cx, d->cy, PT_MOVETO});
    d->open = true;
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    Decomposer* d = static_cast<Decomposer*>(user);
    d->cx = to->x;
    d->cy = to->y;
    d->s->push_back(PathPoint{d->cx, d->cy, PT_LINETO});
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Decomposer* d = static_cast<Decomposer*>(user);
    d->s->push_back(PathPoint{(double)c1->x, (double)c1->y, PT_BEZIERTO});
    d->s->push_back(PathPoint{(double)c2->x, (double)c2->y, PT_BEZIERTO});
    d->s->push_back(PathPoint{(double)to->x, (double)to->y, PT_BEZIERTO});
    d->cx = to->x;
    d->cy = to->y;
    return 0;
}

int ConicTo(const FT_Vector* q, const FT_Vector* to, void* user) {
    Decomposer* d = static_cast<Decomposer*>(user);
    // A quadratic raised to a cubic: c1 = p0 + 2/3 (q - p0), c2 = p1 + 2/3 (q - p1).
    double c1x = d->cx + 2.0 / 3.0 * (q->x - d->cx), c1y = d->cy + 2.0 / 3.0 * (q->y - d->cy);
    double c2x = to->x + 2.0 / 3.0 * (q->x - to->x), c2y = to->y + 2.0 / 3.0 * (q->y - to->y);
    d->s->push_back(PathPoint{c1x, c1y, PT_BEZIERTO});
    d->s->push_back(PathPoint{c2x, c2y, PT_BEZIERTO});
    d->s->push_back(PathPoint{(double)to->x, (double)to->y, PT_BEZIERTO});
    d->cx = to->x;
    d->cy = to->y;
    return 0;
}

// Looks up the chain's next family and adds its face unless it is not installed or is a face the chain
// has; false when no family is left.
bool OpenNextFace(const FontChain& chain) {
    if (chain.families.empty()) return false;
    const std::string fam = std::move(chain.families.back());
    chain.families.pop_back();
    Face* f = FindFamily(fam, chain.bold, chain.italic, false);
    if (f && std::find(chain.faces.begin(), chain.faces.end(), f) == chain.faces.end()) chain.faces.push_back(f);
    return true;
}

}  // namespace

FT_Library FreeTypeLibrary() { return Library(); }

const FontChain& ResolveChain(const char* faceGbk, bool bold, bool italic) {
    static auto* cache = new std::map<std::string, FontChain>();
    // Text calls ask for the same chain in long runs: the last one answers without building a key.
    static char lastName[LF_FACESIZE + 1] = {};
    static bool lastBold = false, lastItalic = false;
    static const FontChain* last = nullptr;
    const size_t len = faceGbk ? strnlen(faceGbk, LF_FACESIZE) : 0;
    if (last && bold == lastBold && italic == lastItalic && std::strlen(lastName) == len &&
        std::memcmp(lastName, faceGbk ? faceGbk : "", len) == 0)
        return *last;
    std::string name = faceGbk ? std::string(faceGbk, len) : std::string();
    std::string key = name + (bold ? "\x01" : "\x02") + (italic ? "\x01" : "\x02");
    auto remember = [&](const FontChain& c) -> const FontChain& {
        std::memcpy(lastName, name.data(), len);
        lastName[len] = 0;
        lastBold = bold;
        lastItalic = italic;
        last = &c;
        return c;
    };
    auto it = cache->find(key);
    if (it != cache->end()) return remember(it->second);
    FontChain chain;
    chain.bold = bold;
    chain.italic = italic;
    std::string utf8 = GbkToUtf8(name);
    const char* const* alias = AliasChain(name);
    if (!alias && !utf8.empty()) chain.families.push_back(utf8);
    for (const char* const* fam = alias ? alias : kSong; *fam; ++fam) chain.families.push_back(*fam);
    std::reverse(chain.families.begin(), chain.families.end());  // the next one to look up last
    while (chain.faces.empty() && OpenNextFace(chain)) {
    }
    if (chain.faces.empty()) {
        if (Face* f = FindFamily("", bold, italic, true)) chain.faces.push_back(f);
    }
    return remember((*cache)[key] = std::move(chain));
}

const CharGlyph& FindCharGlyph(const FontChain& chain, uint32_t cp) {
    static const CharGlyph kNone{};
    const uint32_t kPages = 0x110000 / 256;
    if (cp >= 0x110000) return kNone;  // beyond Unicode: no face maps it
    if (chain.pages.empty()) chain.pages.resize(kPages);
    std::unique_ptr<CharGlyph[]>& page = chain.pages[cp >> 8];
    if (!page) page.reset(new CharGlyph[256]);
    CharGlyph& g = page[cp & 0xFF];
    if (g.known) return g;
    g.known = true;
    g.face = chain.faces.empty() ? nullptr : chain.faces[0];
    for (size_t k = 0;;) {
        // Past the faces found so far, the next families, until one adds a face or none is left.
        while (k == chain.faces.size() && OpenNextFace(chain)) {
        }
        if (k == chain.faces.size()) break;
        Face* f = chain.faces[k++];
        FT_UInt i = FT_Get_Char_Index(f->ft, cp);
        if (i) {
            g.face = f;
            g.gid = i;
            break;
        }
    }
    // The advance alone (the hmtx entry), without loading the outline: a character may be measured and
    // never drawn, and a drawn upright glyph is rasterised from FreeType's own outline.
    FT_Fixed advance = 0;
    if (g.face && FT_Get_Advance(g.face->ft, g.gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP, &advance) == 0)
        g.advance = (double)advance;
    else if (g.face)
        g.advance = GlyphOf(g.face, g.gid, false).advance;
    return g;
}

const FT_Outline_* NativeOutline(Face* face, unsigned gid, bool embolden) {
    if (!face || FT_Load_Glyph(face->ft, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    if (embolden) {
        FT_Pos strength = (FT_Pos)(face->upem / 32);
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
    }
    return &slot->outline;
}

const GlyphOutline& GlyphOf(Face* face, unsigned gid, bool embolden) {
    static const GlyphOutline kEmpty;
    if (!face) return kEmpty;
    uint64_t key = (uint64_t)gid | (embolden ? (uint64_t(1) << 32) : 0);
    auto it = face->glyphs.find(key);
    if (it != face->glyphs.end()) return it->second;
    GlyphOutline& g = face->glyphs[key];
    if (FT_Load_Glyph(face->ft, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = face->ft->glyph;
    g.advance = (double)slot->metrics.horiAdvance;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return g;
    if (embolden) {
        FT_Pos strength = (FT_Pos)(face->upem / 32);
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
    }
    FT_Outline_Funcs funcs;
    std::memset(&funcs, 0, sizeof funcs);
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    // Into a buffer kept for the next glyph, then copied at its size: text loads one glyph after
    // another, and growing each outline point by point cost more than the loading.
    static thread_local Shape scratch;
    scratch.clear();
    Decomposer d;
    d.s = &scratch;
    FT_Outline_Decompose(&slot->outline, &funcs, &d);
    d.Close();
    g.shape.assign(scratch.begin(), scratch.end());
    return g;
}

uint32_t GbkCodePoint(unsigned char lead, unsigned char trail) {
    if (lead < 0x80) return lead;
    // Every pair asked so far, flat (128 KB): text looks one up per character. No code point is
    // 0xFFFFFFFF, which marks the pairs not yet asked.
    static uint32_t* cache = [] {
        uint32_t* t = new uint32_t[0x8000];
        std::fill(t, t + 0x8000, 0xFFFFFFFFu);
        return t;
    }();
    uint32_t& known = cache[(lead - 0x80) << 8 | trail];
    if (known != 0xFFFFFFFFu) return known;
    char bytes[2] = {(char)lead, (char)trail};
    std::string u = GbkToUtf8(std::string(bytes, 2));
    uint32_t cp = 0;
    // Exactly one character must come out: a valid pair.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(u.data());
    size_t n = u.size();
    if (n >= 2 && (p[0] & 0xE0) == 0xC0 && n == 2) cp = (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    else if (n == 3 && (p[0] & 0xF0) == 0xE0) cp = (uint32_t)(p[0] & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    else if (n == 4 && (p[0] & 0xF8) == 0xF0)
        cp = (uint32_t)(p[0] & 0x07) << 18 | (uint32_t)(p[1] & 0x3F) << 12 | (uint32_t)(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    if (cp == 0xFFFD) cp = 0;
    known = cp;
    return cp;
}

}  // namespace gdi

std::vector<std::string> GetInstalledFaceNames() {
    std::vector<std::string> out;
    for (const char* n : gdi::kOffered) out.push_back(n);
    std::set<std::string> seen(out.begin(), out.end());
    std::vector<std::string> rest;
    if (gdi::FontconfigReady()) {
        FcPattern* pat = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fs = FcFontList(nullptr, pat, os);
        if (fs) {
            for (int i = 0; i < fs->nfont; ++i) {
                FcChar8* fam = nullptr;
                if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) continue;
                std::string g = Utf8ToGbk(reinterpret_cast<const char*>(fam));
                if (g.size() < LF_FACESIZE && seen.insert(g).second) rest.push_back(g);
            }
            FcFontSetDestroy(fs);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
    }
    std::sort(rest.begin(), rest.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::string ResolveFaceFile(const char* faceName) {
    const gdi::FontChain& c = gdi::ResolveChain(faceName, false, false);
    return c.faces.empty() ? std::string() : c.faces[0]->file;
}

}  // namespace win32
