// Text as a map's first frames, redraws and close-up pans draw it, against Cairo with the same font file
// through FreeType (cairo-ft, unhinted outlines, cairo_show_text), in the same process, on data made here:
//   - 1,000 distinct Chinese names of 2 to 4 characters (GBK's first level, 14 pixels) as annotations,
//     a first drawing in a fresh process each round, so the glyph caches of both sides are cold (each
//     side has opened its font by drawing a character at another size); the same for 1,000 Latin names
//     of 4 to 10 letters;
//   - 2,000 distinct strings of 1 to 12 characters of all GB2312 (10 to 40 pixels; some 12,000 glyphs)
//     as annotations, drawn again and again in the same order in a fresh process;
//   - 20,000 such strings drawn again, in a fresh process each round, against their own first drawing
//     (some 100,000 glyphs, more than the glyph cache holds);
//   - the 1,000 names at 1:500, a character 2,800 pixels high, the view (1920 x 1080) on a few names and
//     panned by 160 x 90 pixels, frame after frame;
//   - the 1,000 Chinese names again as a program started for them draws them: each side in a process of
//     its own (this program started again, nothing of it warm), finding its font through fontconfig and
//     opening it within the timing, the library at its first annotation, the peer before its first
//     cairo_show_text (FcFontMatch, FT_New_Face, cairo-ft); the sides' processes take turns in going
//     first, the rows compare their pictures' inked pixels as the other rows do; and again with the peer
//     opening the font file by its path, without fontconfig;
//   - the same 1,000 names as a host program draws them through the GDI, each side in a process of its
//     own: three fonts created by face name (宋体 14 px, 黑体 12 px, 楷体 16 px, a name in each by turn),
//     found through fontconfig and opened within the timing, selected and each name drawn with TextOut
//     at its baseline, against Cairo with the three families found by FcFontMatch and shown with
//     cairo_show_text;
//   - the same 1,000 names as a layer's attribute labels, each side in a process of its own: 1,000
//     points whose records hold the names in a text field, labelled through a class label whose
//     template names that field (ShowAttributeAnnotationLabel drawing them, each label's value read from
//     the layer's attribute database), the font found through fontconfig and opened within the timing,
//     against Cairo showing the same names, read from a plain array, at the same places; once over a
//     layer whose records were written in that process (not timed), once over a layer loaded from its
//     saved files before the timing, so that the labels' reads of the database file are timed; and
//     that again with the peer opening the font file by its path, without fontconfig.
// Every row prints wall time and processor time; processor time is the median of the rounds' own
// ratios. A row fails (and the program with it) when its picture's inked pixels are not about as many
// as Cairo's, or a redraw's picture differs from the first drawing's.
#include "BenchUtil.h"

#include "annotation/AttributeLabel.h"
#include "annotation/GeoAnno.h"
#include "annotation/GeoClassLabel.h"
#include "core/GeoMap.h"
#include "core/GeoVectorLayer.h"
#include "core/GeoView.h"
#include "vector/GeoPoint.h"
#include "win32/codepage.h"
#include "win32/gdirecord.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const int kW = 1920, kH = 1080;
double gAscent = 0.88;  // the font's typographic ascender over its ascender less its descender

struct Label {
    std::string gbk, utf8;
    int x, y, size;  // anchor in pixels (y down), the bottom left of the first character's cell; its size
};

// Names of 2 to 4 characters from the first 1,000 characters of GBK's first level, as place names share
// most of their characters.
std::vector<Label> MakeNames(int count, int size, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(2, 4), pick(0, 999), px(10, kW - 80), py(30, kH - 10);
    std::set<std::string> seen;
    std::vector<Label> out;
    while (static_cast<int>(out.size()) < count) {
        Label l;
        for (int k = len(rng); k > 0; --k) {
            const int c = pick(rng);
            l.gbk += static_cast<char>(0xB0 + c / 94);
            l.gbk += static_cast<char>(0xA1 + c % 94);
        }
        if (!seen.insert(l.gbk).second) continue;
        l.utf8 = win32::GbkToUtf8(l.gbk);
        l.x = px(rng);
        l.y = py(rng);
        l.size = size;
        out.push_back(l);
    }
    return out;
}

// Names of 4 to 10 Latin letters, capitalised, as Western place names are labelled (single-byte
// characters of the same face).
std::vector<Label> MakeLatinNames(int count, int size, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(4, 10), letter(0, 25), px(10, kW - 120), py(30, kH - 10);
    std::set<std::string> seen;
    std::vector<Label> out;
    while (static_cast<int>(out.size()) < count) {
        Label l;
        for (int k = len(rng), i = 0; i < k; ++i) l.gbk += static_cast<char>((i ? 'a' : 'A') + letter(rng));
        if (!seen.insert(l.gbk).second) continue;
        l.utf8 = l.gbk;
        l.x = px(rng);
        l.y = py(rng);
        l.size = size;
        out.push_back(l);
    }
    return out;
}

// Strings of 1 to 12 Chinese characters of all GB2312 (both levels, 6,763) at 10 to 40 pixels, anywhere
// in the view.
std::vector<Label> MakeMixed(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(1, 12), row(0, 0xF7 - 0xB0), cell(0, 93), size(10, 40),
        px(0, kW - 200), py(40, kH);
    std::set<std::string> seen;
    std::vector<Label> out;
    while (static_cast<int>(out.size()) < count) {
        Label l;
        for (int k = len(rng); k > 0;) {
            const int r = 0xB0 + row(rng), c = 0xA1 + cell(rng);
            if (r == 0xD7 && c > 0xF9) continue;  // the five empty cells after the first level
            l.gbk += static_cast<char>(r);
            l.gbk += static_cast<char>(c);
            --k;
        }
        if (!seen.insert(l.gbk).second) continue;
        l.utf8 = win32::GbkToUtf8(l.gbk);
        l.size = size(rng);
        l.x = px(rng);
        l.y = py(rng);
        out.push_back(l);
    }
    return out;
}

GEOVIEW BlackTransparent() {
    GEOVIEW view = GetDefaultGEOVIEW();
    view.m_dwTextFlags = GEOVIEW_TEXT_TRANSPARENT;
    view.m_crAnnoColor = RGB(0, 0, 0);
    view.m_nBufferWidth = 0;
    return view;
}

// Annotations of the labels, sizes and anchors multiplied by `unit` record units (drawn at scale 10, one
// unit is one pixel); an annotation's anchor is the bottom left of its first character's cell.
std::vector<std::unique_ptr<CGeoAnno>> Annos(const std::vector<Label>& labels, int unit = 1) {
    std::vector<std::unique_ptr<CGeoAnno>> out;
    for (const Label& l : labels)
        out.emplace_back(new CGeoAnno(CString(l.gbk.c_str()), CPoint(l.x * unit, -l.y * unit), l.size * unit,
                                      l.size * unit, 0.0f, 0.0f, 0, 0, 1, 0, 0, 0, 0));
    return out;
}

// Both pictures: ours on an image DC, Cairo's on an image surface of the same size, with Cairo's font
// options set as the library draws (unhinted outlines, antialiased). `ascent` is the share of the em
// above the baseline (the face's typographic ascender over its ascender less its descender), by which the
// library puts a cell's bottom below the baseline.
struct Pictures {
    HDC hdc = nullptr;
    CDC dc;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    double ascent = gAscent;
    Pictures(cairo_font_face_t* face, int w, int h) {
        hdc = win32::CreateImageDC(w, h);
        dc.Attach(hdc);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr = cairo_create(surface);
        cairo_set_font_face(cr, face);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    ~Pictures() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        ::DeleteDC(dc.Detach());
    }
    void Clear() {
        ::PatBlt(hdc, 0, 0, kW, kH, WHITENESS);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Ours: the annotations drawn at `scale` with the view's origin moved by (dx, dy) pixels.
    void Ours(const std::vector<std::unique_ptr<CGeoAnno>>& annos, UINT scale = 10, int dx = 0, int dy = 0) {
        const GEOVIEW view = BlackTransparent();
        for (auto& a : annos)
            a->OnDrawWithoutSymbolization(&dc, scale, scale, CPoint(-dx * (int)scale / 10, dy * (int)scale / 10),
                                          CPoint(0, 0), view, nullptr, 0, 0, 1);
    }
    // Cairo: each label's baseline above its anchor by the descent, as the library lays it (an em of
    // whole pixels split by the ascent rounded), everything times `zoom` and moved by (dx, dy) pixels.
    void Peer(const std::vector<Label>& labels, double zoom = 1, int dx = 0, int dy = 0) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        int size = -1;
        double descent = 0;
        for (const Label& l : labels) {
            if (l.size != size) {
                const double em = std::lround(l.size * zoom);
                cairo_set_font_size(cr, em);
                descent = em - std::lround(em * ascent);
            }
            size = l.size;
            cairo_move_to(cr, l.x * zoom - dx, l.y * zoom - descent - dy);
            cairo_show_text(cr, l.utf8.c_str());
        }
        cairo_surface_flush(surface);
    }
    // Pixels darker than mid grey in our picture against pixels Cairo covered more than half: false when
    // they are not within a quarter of each other.
    bool Agree(const char* what) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        long long ours = 0, peer = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const COLORREF c = ::GetPixel(hdc, x, y);
                ours += GetRValue(c) + GetGValue(c) + GetBValue(c) < 384;
                peer += data[static_cast<size_t>(y) * stride + 4 * x + 3] > 127;
            }
        const bool ok = peer > 0 && ours > 0.75 * peer && ours < 1.25 * peer;
        if (!ok) std::printf("wrong (%s): %lld pixels inked against Cairo's %lld\n", what, ours, peer);
        if (std::getenv("BENCH_PICTURES")) {
            win32::WriteDCToPNG(hdc, (std::string(what) + "-library.png").c_str());
            cairo_surface_write_to_png(surface, (std::string(what) + "-cairo.png").c_str());
        }
        return ok;
    }
};

// Our picture's pixels, to compare a redraw with a first drawing.
std::vector<COLORREF> Snapshot(HDC hdc) {
    std::vector<COLORREF> out;
    out.reserve(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) out.push_back(::GetPixel(hdc, x, y));
    return out;
}

// What a round run in a child process sends back: two runs' times and whether its pictures were right.
struct Child {
    bench::Times a, b;
    int ok = 0;
};

// Runs `round` in a fresh process made from this one (which has drawn no text, so every text cache in it
// is cold) and gives back what it measured; a child that dies gives ok 0.
Child InChild(const std::function<Child()>& round) {
    int fds[2];
    Child got;
    if (pipe(fds) != 0) return got;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Child c = round();
        const ssize_t n = write(fds[1], &c, sizeof c);
        std::fflush(stdout);
        _exit(n == static_cast<ssize_t>(sizeof c) ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &got, sizeof got) != static_cast<ssize_t>(sizeof got)) got = Child{};
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return got;
}

// Each side opens its font (and fontconfig its configuration) by drawing one character at a size the
// rows do not use.
void OpenFonts(Pictures& p) {
    std::vector<Label> one{{"\xB5\xD8", win32::GbkToUtf8("\xB5\xD8"), 5, 5, 7}};
    p.Ours(Annos(one));
    p.Peer(one);
}

// ---- rows ------------------------------------------------------------------------------------------

// 1,000 names drawn for the first time in a fresh process each round; which side goes first alternates.
bool ColdNames(cairo_font_face_t* face, const std::vector<Label>& names, const char* what, const char* tag) {
    const int kRounds = 9;
    bench::Paired result;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        const Child c = InChild([&] {
            Pictures p(face, kW, kH);
            OpenFonts(p);
            const auto annos = Annos(names);
            p.Clear();
            Child out;
            if (round % 2) {
                out.b = bench::Measure([&] { p.Peer(names); });
                out.a = bench::Measure([&] { p.Ours(annos); });
            } else {
                out.a = bench::Measure([&] { p.Ours(annos); });
                out.b = bench::Measure([&] { p.Peer(names); });
            }
            out.ok = p.Agree(tag);
            return out;
        });
        ok &= c.ok != 0;
        bench::AddRound(result, c.a, c.b);
    }
    bench::Finish(result);
    bench::Row(what, result);
    return ok;
}

// 2,000 mixed strings drawn again in the same order, five times after a first drawing, in one fresh
// process; the two sides in turn by stretches of 250 strings.
bool MixedRedrawn(cairo_font_face_t* face) {
    const Child c = InChild([&] {
        const std::vector<Label> labels = MakeMixed(2000, 2000);
        const auto annos = Annos(labels);
        Pictures p(face, kW, kH);
        OpenFonts(p);
        bench::Paired result;
        for (int round = 0; round < 6; ++round) {
            p.Clear();
            bench::Times ours, peer;
            for (size_t from = 0, stretch = 0; from < labels.size(); from += 250, ++stretch) {
                const size_t to = std::min(labels.size(), from + 250);
                const std::vector<Label> part(labels.begin() + from, labels.begin() + to);
                auto drawOurs = [&] {
                    const GEOVIEW view = BlackTransparent();
                    for (size_t i = from; i < to; ++i)
                        annos[i]->OnDrawWithoutSymbolization(&p.dc, 10, 10, CPoint(0, 0), CPoint(0, 0), view, nullptr,
                                                             0, 0, 1);
                };
                auto drawPeer = [&] { p.Peer(part); };
                bench::Times o, q;
                if (stretch % 2) {
                    q = bench::Measure(drawPeer);
                    o = bench::Measure(drawOurs);
                } else {
                    o = bench::Measure(drawOurs);
                    q = bench::Measure(drawPeer);
                }
                ours.wall += o.wall;
                ours.cpu += o.cpu;
                peer.wall += q.wall;
                peer.cpu += q.cpu;
            }
            if (round > 0) bench::AddRound(result, ours, peer);  // the first drawing fills both caches
        }
        bench::Finish(result);
        bench::Row("2,000 mixed GB2312 strings of 10-40 px, redrawn (cairo_show_text)", result);
        Child out;
        out.ok = p.Agree("mixed-2000");
        return out;
    });
    return c.ok != 0;
}

// 20,000 mixed strings drawn for the first time and then again, in a fresh process each round: the
// redraw against the first drawing, and the redraw's picture against the first's.
bool ManyRedrawn(cairo_font_face_t* face) {
    const int kRounds = 5;
    bench::Paired result;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        const Child c = InChild([&] {
            const std::vector<Label> labels = MakeMixed(20000, 20000 + round);
            const auto annos = Annos(labels);
            Pictures p(face, kW, kH);
            OpenFonts(p);
            Child out;
            p.Clear();
            out.b = bench::Measure([&] { p.Ours(annos); });
            const std::vector<COLORREF> first = Snapshot(p.hdc);
            p.Clear();
            out.a = bench::Measure([&] { p.Ours(annos); });
            out.ok = Snapshot(p.hdc) == first;
            if (!out.ok) std::printf("wrong: the redraw of 20,000 strings differs from their first drawing\n");
            if (round == 0) {
                p.Peer(labels);
                out.ok &= p.Agree("mixed-20000");
            }
            return out;
        });
        ok &= c.ok != 0;
        bench::AddRound(result, c.a, c.b);
    }
    bench::Finish(result);
    bench::Row("20,000 mixed GB2312 strings redrawn (their first drawing)", result);
    return ok;
}

// The 1,000 names at 1:500: anchors and sizes of 20 record units to the pixel of the whole view, drawn
// at scale 1 (ten pixels to the unit), so a character is 2,800 pixels high. The view lies on a name, and
// each frame moves it by 160 x 90 pixels; a round is eight frames, after one that both sides drew, the
// sides in turn frame by frame, each timed drawing the names into its cleared picture.
bool ZoomedPan(cairo_font_face_t* face) {
    const int kRounds = 7, kFrames = 8, kUnit = 20, kZoom = 200;
    const std::vector<Label> names = MakeNames(1000, 14, 1000);
    const auto annos = Annos(names, kUnit);
    Pictures p(face, kW, kH);
    // The view's top left: a little above and left of the first name's second character.
    const int x0 = (names[0].x + 14) * kZoom - 700, y0 = names[0].y * kZoom - 300;
    // A frame of each side is the names drawn into its cleared picture (the clearing is not timed).
    auto ours = [&](int f) {
        ::PatBlt(p.hdc, 0, 0, kW, kH, WHITENESS);
        return bench::Measure([&] { p.Ours(annos, 1, x0 + 160 * f, y0 + 90 * f); });
    };
    auto peer = [&](int f) {
        cairo_save(p.cr);
        cairo_set_operator(p.cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(p.cr);
        cairo_restore(p.cr);
        cairo_surface_flush(p.surface);
        return bench::Measure([&] { p.Peer(names, kZoom, x0 + 160 * f, y0 + 90 * f); });
    };
    for (int f = 0; f < kFrames; ++f) {
        ours(f);
        peer(f);
    }
    bench::Paired result;
    for (int round = 0; round < kRounds; ++round) {
        bench::Times a, b;
        for (int f = 0; f < kFrames; ++f) {
            const bool peerFirst = (round + f) % 2 != 0;
            const bench::Times q = peerFirst ? peer(f) : bench::Times{};
            const bench::Times o = ours(f);
            const bench::Times q2 = peerFirst ? q : peer(f);
            a.wall += o.wall;
            a.cpu += o.cpu;
            b.wall += q2.wall;
            b.cpu += q2.cpu;
        }
        bench::AddRound(result, a, b);
    }
    bench::Finish(result);
    bench::Row("1,000 names at 1:500 (2,800 px characters), pan (cairo_show_text)", result);
    return p.Agree("zoomed-pan");
}

// ---- fonts opened in the timing, each side in a process of its own ----------------------------------

std::string Self() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// What a side's process prints: its drawing's processor and wall seconds and its picture's inked pixels
// (ours: darker than mid grey; Cairo's: covered more than half).
struct OpenReport {
    double cpu = 0, wall = 0;
    long long inked = 0;
};

// The library's picture's inked pixels: darker than mid grey.
long long InkedOfDC(HDC hdc) {
    long long inked = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const COLORREF c = ::GetPixel(hdc, x, y);
            inked += GetRValue(c) + GetGValue(c) + GetBValue(c) < 384;
        }
    return inked;
}

// The peer's side of a child: draw (timed) on a cleared kW x kH surface, its times and inked pixels (more
// than half covered) into r, the picture written to `picture` (unless NULL) when BENCH_PICTURES is set.
// False when draw says it could not draw as the library does.
bool PeerSide(const std::function<bool(cairo_t*)>& draw, const char* picture, OpenReport& r) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    bool ok = true;
    const bench::Times t = bench::Measure([&] { ok = draw(cr); });
    r.cpu = t.cpu;
    r.wall = t.wall;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) r.inked += data[static_cast<size_t>(y) * stride + 4 * x + 3] > 127;
    if (ok && picture && std::getenv("BENCH_PICTURES")) cairo_surface_write_to_png(surface, picture);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

// The library's side: the annotations made (not timed), then drawn, its face found and opened at the
// first of them. Kept out of line so that a profiler can count this call alone.
__attribute__((noinline)) void DrawOursOpening(CDC& dc, const std::vector<std::unique_ptr<CGeoAnno>>& annos) {
    const GEOVIEW view = BlackTransparent();
    for (auto& a : annos)
        a->OnDrawWithoutSymbolization(&dc, 10, 10, CPoint(0, 0), CPoint(0, 0), view, nullptr, 0, 0, 1);
}

bool ShowOpened(cairo_t* cr, FT_Face face, const std::vector<Label>& labels);

// The peer's side: the face found through fontconfig by its family (none: the file opened by its path,
// its first face, as a program that names the file does), opened with FreeType and given to Cairo
// unhinted, then the names shown. False when fontconfig finds another file than the library.
__attribute__((noinline)) bool DrawPeerOpening(cairo_t* cr, const std::vector<Label>& labels, const std::string& family,
                                               const std::string& expected) {
    if (family.empty()) {
        FT_Library ft = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, expected.c_str(), 0, &face) != 0) return false;
        return ShowOpened(cr, face, labels);
    }
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || expected != reinterpret_cast<char*>(file)) {
        if (match) FcPatternDestroy(match);
        return false;
    }
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    const bool opened = FT_Init_FreeType(&ft) == 0 && FT_New_Face(ft, reinterpret_cast<char*>(file), index, &face) == 0;
    FcPatternDestroy(match);
    if (!opened) return false;
    return ShowOpened(cr, face, labels);
}

// The names shown with Cairo in the face just opened, unhinted.
bool ShowOpened(cairo_t* cr, FT_Face face, const std::vector<Label>& labels) {
    cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_BITMAP);
    cairo_set_font_face(cr, cface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    double ascent = 0.88;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
        if (os2->sTypoAscender > os2->sTypoDescender)
            ascent = static_cast<double>(os2->sTypoAscender) / (os2->sTypoAscender - os2->sTypoDescender);
    cairo_set_source_rgb(cr, 0, 0, 0);
    int size = -1;
    double descent = 0;
    for (const Label& l : labels) {
        if (l.size != size) {
            const double em = l.size;
            cairo_set_font_size(cr, em);
            descent = em - std::lround(em * ascent);
        }
        size = l.size;
        cairo_move_to(cr, l.x, l.y - descent);
        cairo_show_text(cr, l.utf8.c_str());
    }
    cairo_surface_flush(cairo_get_target(cr));
    return true;  // the face stays with Cairo's cache until the process ends, as a viewer's does
}

// One side in this process (started by OpenedNames): prints "report CPU WALL INKED".
int OpenChild(bool library, const std::string& family, const std::string& fontFile) {
    const std::vector<Label> names = MakeNames(1000, 14, 1000);
    OpenReport r;
    if (library) {
        const auto annos = Annos(names);
        CDC dc;
        dc.Attach(win32::CreateImageDC(kW, kH));
        ::PatBlt(dc.m_hDC, 0, 0, kW, kH, WHITENESS);
        const bench::Times t = bench::Measure([&] { DrawOursOpening(dc, annos); });
        r.cpu = t.cpu;
        r.wall = t.wall;
        r.inked = InkedOfDC(dc.m_hDC);
        ::DeleteDC(dc.Detach());
    } else {
        if (!PeerSide([&](cairo_t* c) { return DrawPeerOpening(c, names, family, fontFile); }, nullptr, r)) {
            std::fprintf(stderr, "fontconfig or FreeType does not give the library's file for the annotation face\n");
            return 1;
        }
    }
    std::printf("report %.9f %.9f %lld\n", r.cpu, r.wall, r.inked);
    return 0;
}

bool RunOpenChild(const std::string& args, OpenReport& r) {
    const std::string command = "'" + Self() + "' " + args;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    const int status = ::pclose(out);
    const size_t at = text.rfind("report ");
    return status == 0 && at != std::string::npos &&
           std::sscanf(text.c_str() + at, "report %lf %lf %lld", &r.cpu, &r.wall, &r.inked) == 3;
}

// Nine rounds of a side's child (CHILD library / CHILD peer, with TAIL's arguments) in a fresh process
// each, which side starts first alternating; fails when a child fails or its inked pixels are not within a
// quarter of Cairo's. ROW names the printed row, NAMES the work in a failure.
bool AlternateChildren(const char* row, const std::string& child, const std::string& tail, const char* names) {
    const int kRounds = 9;
    bench::Paired result;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        OpenReport ours, peer;
        bool got;
        if (round % 2)
            got = RunOpenChild(child + " peer" + tail, peer) && RunOpenChild(child + " library" + tail, ours);
        else
            got = RunOpenChild(child + " library" + tail, ours) && RunOpenChild(child + " peer" + tail, peer);
        if (!got) {
            std::printf("wrong: a side's process of the %s row failed\n", names);
            return false;
        }
        if (!(peer.inked > 0 && ours.inked > 0.75 * peer.inked && ours.inked < 1.25 * peer.inked)) {
            std::printf("wrong (%s): %lld pixels inked against Cairo's %lld\n", names, ours.inked, peer.inked);
            ok = false;
        }
        bench::AddRound(result, bench::Times{ours.wall, ours.cpu}, bench::Times{peer.wall, peer.cpu});
    }
    bench::Finish(result);
    bench::Row(row, result);
    return ok;
}

// The 1,000 Chinese names, each side in a fresh process of its own, its font found and opened within the
// timing.
bool OpenedNames(const char* what, const std::string& family, const std::string& fontFile) {
    return AlternateChildren(what, "open-child", " '" + family + "' '" + fontFile + "'", "names, fonts opened");
}


// ---- names drawn through the GDI, fonts created by face name in the timing --------------------------

// The faces a host names for its labels (GBK), the family a Cairo program names for the same face, and
// the pixel size of the names drawn in it: a third of the names each.
struct GdiFace {
    const char* gbk;
    const char* family;
    int size;
};
const GdiFace kGdiFaces[] = {{"\xCB\xCE\xCC\xE5", "AR PL UMing CN", 14},  // 宋体
                             {"\xBA\xDA\xCC\xE5", "WenQuanYi Zen Hei Mono", 12},  // 黑体
                             {"\xBF\xAC\xCC\xE5", "AR PL UKai CN", 16}};  // 楷体

// The 1,000 names of the rows above, the face of each by turn, its anchor the baseline's left end.
std::vector<Label> GdiNames() {
    std::vector<Label> names = MakeNames(1000, 14, 1000);
    for (size_t i = 0; i < names.size(); ++i) names[i].size = static_cast<int>(i % 3);  // the face's index
    return names;
}

// The library's side as a host draws names: a font created for each face by its name (found through
// fontconfig and opened at its first name), selected, and each name drawn with TextOut at its baseline.
__attribute__((noinline)) void DrawOursThroughGdi(HDC hdc, const std::vector<Label>& names) {
    HFONT fonts[3];
    for (int k = 0; k < 3; ++k)
        fonts[k] = ::CreateFontA(-kGdiFaces[k].size, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, kGdiFaces[k].gbk);
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, RGB(0, 0, 0));
    ::SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    HGDIOBJ old = ::SelectObject(hdc, fonts[0]);
    int current = 0;
    for (const Label& l : names) {
        if (l.size != current) ::SelectObject(hdc, fonts[current = l.size]);
        ::TextOutA(hdc, l.x, l.y, l.gbk.c_str(), static_cast<int>(l.gbk.size()));
    }
    ::SelectObject(hdc, old);
    for (HFONT f : fonts) ::DeleteObject(f);
}

// The peer's side: each face found through fontconfig by its family and opened with FreeType for Cairo
// (unhinted), each name shown in its face at its baseline. False when fontconfig gives another file than
// the library opens for that face name.
__attribute__((noinline)) bool DrawPeerThroughCairo(cairo_t* cr, const std::vector<Label>& names,
                                                    const std::vector<std::string>& files) {
    if (!FcInit()) return false;
    FT_Library ft = nullptr;
    if (FT_Init_FreeType(&ft) != 0) return false;
    cairo_font_face_t* faces[3];
    for (int k = 0; k < 3; ++k) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kGdiFaces[k].family));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        FcChar8* file = nullptr;
        int index = 0;
        FT_Face face = nullptr;
        const bool found = match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                           files[k] == reinterpret_cast<char*>(file) &&
                           FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch &&
                           FT_New_Face(ft, reinterpret_cast<char*>(file), index, &face) == 0;
        if (match) FcPatternDestroy(match);
        if (!found) return false;
        faces[k] = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_BITMAP);
    }
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr, 0, 0, 0);
    int current = -1;
    for (const Label& l : names) {
        if (l.size != current) {
            current = l.size;
            cairo_set_font_face(cr, faces[current]);
            cairo_set_font_size(cr, kGdiFaces[current].size);
        }
        cairo_move_to(cr, l.x, l.y);
        cairo_show_text(cr, l.utf8.c_str());
    }
    cairo_surface_flush(cairo_get_target(cr));
    return true;  // the faces stay with Cairo's cache until the process ends, as a viewer's do
}

// One side of the GDI row in this process: prints "report CPU WALL INKED". `files` are the library's
// files of the three faces, which fontconfig must give the peer.
int GdiChild(bool library, const std::vector<std::string>& files) {
    const std::vector<Label> names = GdiNames();
    OpenReport r;
    if (library) {
        HDC hdc = win32::CreateImageDC(kW, kH);
        RECT all{0, 0, kW, kH};
        HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
        ::FillRect(hdc, &all, white);
        ::DeleteObject(white);
        const bench::Times t = bench::Measure([&] { DrawOursThroughGdi(hdc, names); });
        r.cpu = t.cpu;
        r.wall = t.wall;
        r.inked = InkedOfDC(hdc);
        if (std::getenv("BENCH_PICTURES")) win32::WriteDCToPNG(hdc, "gdi-names-library.png");
        ::DeleteDC(hdc);
    } else {
        if (!PeerSide([&](cairo_t* c) { return DrawPeerThroughCairo(c, names, files); }, "gdi-names-cairo.png", r)) {
            std::fprintf(stderr, "fontconfig or FreeType does not give the library's files for the three faces\n");
            return 1;
        }
    }
    std::printf("report %.9f %.9f %lld\n", r.cpu, r.wall, r.inked);
    return 0;
}

// The 1,000 Chinese names in three faces and sizes drawn through the GDI, each side in a fresh process
// of its own, the fonts created by face name, found and opened in the timing; which side starts first
// alternates.
bool GdiNamesRow() {
    std::string tail;
    for (const GdiFace& f : kGdiFaces) {
        const std::string file = win32::ResolveFaceFile(f.gbk);
        if (file.empty()) {
            std::printf("wrong: no font file for a face of the GDI row\n");
            return false;
        }
        tail += " '" + file + "'";
    }
    return AlternateChildren("1,000 names in 3 faces, CreateFont + TextOut, a process a side", "gdi-child", tail,
                             "names through the GDI");
}

// ---- names as a layer's attribute labels -----------------------------------------------------------

// The layer of the labels row: 1,000 points of class 1, each the anchor of a name of MakeNames (a point
// at millimetres (x, kH - y) for pixel (x, y) of a view at 1:10 whose origin is (0, -kH)); the layer's
// common text field 名称 holds the name, the class's field 编码 a number.
const char kLabelFolder[] = "text-labels";
const std::string kLabelLayer = std::string(kLabelFolder) + "/names.LYR";
const char kNameField[] = "\xC3\xFB\xB3\xC6";  // 名称

CDaoFieldInfo LabelField(const char* name, short type, LONG size) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    return f;
}

// A new layer holding the names' points and records; NULL when a record could not be written.
CGeoVectorLayer* MakeLabelLayer(const std::vector<Label>& names) {
    CGeoVectorLayer* layer = CreateVectorLayer(nullptr, nullptr, "names", "", 0);
    layer->m_Theme.AddField(LabelField(kNameField, dbText, 32), -2);
    CGeoGClass cls;
    cls.SetGCID(1);
    cls.AddField(LabelField("\xB1\xE0\xC2\xEB", dbLong, 0), -2);  // 编码
    layer->m_Theme.AddGC(cls, -2);
    int written = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        CGeoPoint* point = new CGeoPoint(names[i].x, kH - names[i].y);
        point->SetObjectClassID(1);
        layer->Add(point);
        CGeoValueList values;
        values.AddTail(COleVariant(CString(names[i].gbk.c_str())));
        values.AddTail(COleVariant(static_cast<LONG>(110000 + i), VT_I4));
        written += layer->SetAttribute(point, &values);
    }
    if (written != static_cast<int>(names.size())) {
        delete layer;
        return nullptr;
    }
    return layer;
}

// The class label a host sets for the names: the template "%名称%", 14 x 14 characters at label scale 10,
// the label's corner (left, bottom) at its point (position 1, no offsets), black, transparent, no halo;
// the other settings as a new class label has them.
CGeoClassLabel NameLabel() {
    CGeoClassLabel label;
    label.SetClassID(1);
    label.SetFormat(CString("%") + kNameField + "%");
    label.SetCharSize(14, 14);
    label.SetPositionType(1);
    label.SetOffset(0, 0);
    label.SetOffset2(0, 0);
    label.SetGeoView(BlackTransparent());
    return label;
}

// The library's side: every object of the layer labelled and drawn at 1:10, the view's origin (0, -kH)
// putting millimetre (x, kH - y) at pixel (x, y). Kept out of line so that a profiler can count it alone.
__attribute__((noinline)) void DrawLabels(CDC& dc, CGeoVectorLayer* layer, CGeoClassLabel& settings) {
    CTypedPtrList<CObList, CGeoVectorObject*> objects;
    for (POSITION p = layer->m_ObjList.GetHeadPosition(); p;)
        objects.AddTail(static_cast<CGeoVectorObject*>(layer->m_ObjList.GetNext(p)));
    CPoint origin(0, -kH), offset(0, 0);
    CRect area(0, 0, kW, kH);
    ShowAttributeAnnotationLabel(&dc, origin, offset, area, layer, settings, objects, 10, 10, ANNOLABEL_DRAW, nullptr,
                                 0, nullptr);
}

// One side of the labels row in this process: prints "report CPU WALL INKED". `loaded`: the layer loaded
// from the files the parent saved (before the timing); else made here, its records written (not timed).
int LabelsChild(bool library, bool loaded, const std::string& family, const std::string& fontFile) {
    const std::vector<Label> names = MakeNames(1000, 14, 1000);
    OpenReport r;
    if (library) {
        CWinApp app("bench");
        CGeoMap map;
        CGeoVectorLayer* layer = loaded ? dynamic_cast<CGeoVectorLayer*>(map.LoadLayer(kLabelLayer.c_str()))
                                        : MakeLabelLayer(names);
        if (!layer || layer->GetObjectCount() != static_cast<int>(names.size())) {
            std::fprintf(stderr, "the labels' layer could not be made or loaded\n");
            return 1;
        }
        CGeoClassLabel settings = NameLabel();
        CDC dc;
        dc.Attach(win32::CreateImageDC(kW, kH));
        ::PatBlt(dc.m_hDC, 0, 0, kW, kH, WHITENESS);
        const bench::Times t = bench::Measure([&] { DrawLabels(dc, layer, settings); });
        r.cpu = t.cpu;
        r.wall = t.wall;
        r.inked = InkedOfDC(dc.m_hDC);
        if (std::getenv("BENCH_PICTURES")) win32::WriteDCToPNG(dc.m_hDC, "labels-library.png");
        ::DeleteDC(dc.Detach());
        if (!loaded) delete layer;
    } else {
        if (!PeerSide([&](cairo_t* c) { return DrawPeerOpening(c, names, family, fontFile); }, "labels-cairo.png", r)) {
            std::fprintf(stderr, "fontconfig or FreeType does not give the library's file for the label face\n");
            return 1;
        }
    }
    std::printf("report %.9f %.9f %lld\n", r.cpu, r.wall, r.inked);
    return 0;
}

// The 1,000 names as attribute labels, each side in a fresh process of its own, the font found and
// opened in the timing: over a layer made in the child, then over the layer loaded from its files (saved
// here first), and that again with the peer opening its font file by its path.
bool LabelsRow(const std::string& family, const std::string& fontFile) {
    const std::string tail = " '" + family + "' '" + fontFile + "'";
    bool ok = AlternateChildren("1,000 names as attribute labels of points, a process a side", "labels-child",
                                " made" + tail, "attribute labels");
    {
        CWinApp app("bench");
        ::mkdir(kLabelFolder, 0777);
        std::remove(kLabelLayer.c_str());
        std::remove((std::string(kLabelFolder) + "/names.mdb").c_str());
        CGeoVectorLayer* layer = MakeLabelLayer(MakeNames(1000, 14, 1000));
        CGeoMap map;
        const int saved = layer && map.SaveLayer(layer, kLabelLayer.c_str());
        delete layer;
        if (!saved) {
            std::printf("wrong: the labels' layer could not be saved\n");
            return false;
        }
    }
    ok &= AlternateChildren("the same, the layer loaded from its files before the timing", "labels-child",
                            " loaded" + tail, "attribute labels of a loaded layer");
    ok &= AlternateChildren("the same, the peer opening the font file by its path (no fontconfig)", "labels-child",
                            " loaded '' '" + fontFile + "'", "attribute labels, the peer by path");
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "open-child") return OpenChild(std::string(argv[2]) == "library", argv[3], argv[4]);
    if (argc == 6 && std::string(argv[1]) == "labels-child")
        return LabelsChild(std::string(argv[2]) == "library", std::string(argv[3]) == "loaded", argv[4], argv[5]);
    if (argc == 6 && std::string(argv[1]) == "gdi-child")
        return GdiChild(std::string(argv[2]) == "library", {argv[3], argv[4], argv[5]});
    const std::string only = argc == 2 ? argv[1] : "";  // "cold", "mixed", "many", "zoom", "open", "gdi" or "labels": that row alone
    const std::string file = win32::ResolveFaceFile("\xCB\xCE\xCC\xE5");  // the default annotation face
    FT_Library ft = nullptr;
    FT_Face ftFace = nullptr;
    if (file.empty() || FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, file.c_str(), 0, &ftFace) != 0) {
        std::fprintf(stderr, "no font file for the annotation face\n");
        return 1;
    }
    // The same outlines antialiased, as the library draws them, where the font's own bitmaps for small
    // sizes would otherwise serve Cairo.
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_BITMAP);
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2)))
        if (os2->sTypoAscender > os2->sTypoDescender)
            gAscent = static_cast<double>(os2->sTypoAscender) / (os2->sTypoAscender - os2->sTypoDescender);
    bench::Header();
    // The rows in fresh processes first, from a process that has drawn no text.
    bool ok = true;
    if (only.empty() || only == "cold") {
        ok &= ColdNames(face, MakeNames(1000, 14, 1000), "1,000 14 px Chinese names, cold first drawing (cairo_show_text)",
                        "cold-names");
        ok &= ColdNames(face, MakeLatinNames(1000, 14, 1001), "1,000 14 px Latin names of 4-10 letters, cold first drawing",
                        "cold-latin");
    }
    if (only.empty() || only == "open") {
        ok &= OpenedNames("1,000 14 px Chinese names, fonts found and opened in the timing, a process a side",
                          ftFace->family_name ? ftFace->family_name : "", file);
        ok &= OpenedNames("the same, the peer opening the font file by its path (no fontconfig)", "", file);
    }
    if (only.empty() || only == "gdi") ok &= GdiNamesRow();
    if (only.empty() || only == "labels") ok &= LabelsRow(ftFace->family_name ? ftFace->family_name : "", file);
    if (only.empty() || only == "mixed") ok &= MixedRedrawn(face);
    if (only.empty() || only == "many") ok &= ManyRedrawn(face);
    if (only.empty() || only == "zoom") ok &= ZoomedPan(face);
    cairo_font_face_destroy(face);
    FT_Done_Face(ftFace);
    FT_Done_FreeType(ft);
    return ok ? 0 : 1;
}
