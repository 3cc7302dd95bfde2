// Text drawn again: upright text composed from its glyphs' kept coverage, and turned text drawn from kept
// coverage, give the pixels a direct fill gives exactly, on 32- and 24-bit surfaces; a glyph larger than any kept coverage has, in a small
// view, the pixels it has whole there; and coverage blends colour over the pixels by its formula.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi_test_util.h"

using namespace gditest;

namespace {

// A memory DC over a DIB section of the given depth (top-down unless asked), filled with a colour
// pattern that makes every blended pixel show its coverage; a 32-bit one has a pattern in its fourth
// bytes too.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    int stride = 0;
    bool bottomUp = false;
    Surface(int w, int h, int bpp, bool upwards = false) : bottomUp(upwards) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = bottomUp ? h : -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = (WORD)bpp;
        dc = CreateCompatibleDC(nullptr);
        void* pixels = nullptr;
        bmp = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
        old = SelectObject(dc, bmp);
        bits = static_cast<uint8_t*>(pixels);
        const int bytes = bpp / 8;
        stride = (w * bytes + 3) & ~3;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = Row(y, h);
            for (int x = 0; x < w; ++x) {
                row[x * bytes] = (uint8_t)(x * y);      // blue
                row[x * bytes + 1] = (uint8_t)(y * 5);  // green
                row[x * bytes + 2] = (uint8_t)(x * 7);  // red
                if (bytes == 4) row[x * bytes + 3] = (uint8_t)(x * 3 + y);
            }
        }
    }
    // Row y from the top of a surface h rows high.
    uint8_t* Row(int y, int h) const { return bits + (size_t)(bottomUp ? h - 1 - y : y) * stride; }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

struct TextCase {
    const char* face;
    int height, width, weight;
    bool italic, underline, strike;
    const char* text;
};

HFONT MakeFont(const TextCase& c, int escapement = 0) {
    LOGFONT lf{};
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfHeight = c.height;
    lf.lfWidth = c.width;
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    lf.lfUnderline = c.underline;
    lf.lfStrikeOut = c.strike;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    std::strcpy(lf.lfFaceName, c.face);
    return CreateFontIndirect(&lf);
}

// Draws the text at each point; with `direct`, each time through a clip rectangle of its ink grown by
// one pixel, which cuts the text's mask and so makes every call fill its outlines afresh (the cut lies
// in the mask's empty margin, so it changes no pixel).
void DrawAll(HDC dc, const TextCase& c, int escapement, const std::vector<POINT>& at, const std::vector<RECT>* inks,
             UINT align) {
    HFONT f = MakeFont(c, escapement);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, align);
    SetTextColor(dc, RGB(20, 60, 200));
    for (size_t i = 0; i < at.size(); ++i) {
        if (inks) {
            const RECT& r = (*inks)[i];
            HRGN clip = CreateRectRgn(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            SelectClipRgn(dc, clip);
            DeleteObject(clip);
        }
        TextOut(dc, at[i].x, at[i].y, c.text, (int)std::strlen(c.text));
        if (inks) SelectClipRgn(dc, nullptr);
    }
    SelectObject(dc, old);
    DeleteObject(f);
}

// The box of the pixels that differ between two pictures of the same size by more than `levels` in a
// channel.
RECT Diff(const Pixels& a, const Pixels& b, int levels = 0) {
    RECT r{a.w, a.h, 0, 0};
    auto apart = [levels](int p, int q) { return p - q > levels || q - p > levels; };
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const COLORREF p = a.at(x, y), q = b.at(x, y);
            if (apart(GetRValue(p), GetRValue(q)) || apart(GetGValue(p), GetGValue(q)) ||
                apart(GetBValue(p), GetBValue(q))) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
    return r;
}

// Draws each case at each escapement and alignment twice at the points, once letting the second round
// come from kept coverage and once filling every call afresh, and expects the same pixels on 32- and
// 24-bit surfaces, each channel within `levels`.
void ExpectKeptMatchesDirect(const std::vector<TextCase>& cases, const std::vector<int>& escapements, int w, int h,
                             const std::vector<POINT>& at, int levels) {
    const UINT aligns[] = {TA_LEFT | TA_TOP, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM};
    const Pixels blank(Surface(w, h, 32).dc);
    for (const TextCase& c : cases) {
        for (int esc : escapements) {
            for (UINT align : aligns) {
                std::string where = std::string(c.text) + " escapement " + std::to_string(esc) + " align " +
                                    std::to_string(align);
                // Each call's ink, drawn alone.
                std::vector<RECT> inks;
                for (const POINT& p : at) {
                    Surface one(w, h, 32);
                    DrawAll(one.dc, c, esc, {p}, nullptr, align);
                    inks.push_back(Diff(blank, Pixels(one.dc)));
                    ASSERT_LT(inks.back().left, inks.back().right) << where << ": no ink";
                }
                for (int bpp : {32, 24}) {
                    Surface kept(w, h, bpp), direct(w, h, bpp);
                    DrawAll(kept.dc, c, esc, at, nullptr, align);
                    DrawAll(kept.dc, c, esc, at, nullptr, align);  // the second round from kept coverage
                    DrawAll(direct.dc, c, esc, at, &inks, align);
                    DrawAll(direct.dc, c, esc, at, &inks, align);
                    RECT d = Diff(Pixels(kept.dc), Pixels(direct.dc), levels);
                    EXPECT_GE(d.left, d.right) << where << " bpp " << bpp << ": differs in " << d.left << ","
                                               << d.top << " - " << d.right << "," << d.bottom;
                }
            }
        }
    }
}

}  // namespace

// Upright text is composed from its glyphs' kept coverage, and a direct fill (here every call's, its mask
// cut by the clip) rasterises and adds its glyphs alike over the visible part: the same pixels, and the
// text where its outlines are, every glyph of it (underlined and struck-out text is filled whole both ways).
TEST(GdiTextCoverage, UprightTextComposedFromGlyphsGivesTheDirectFillsPixels) {
    const std::vector<TextCase> cases = {
        {"宋体", -16, 0, FW_NORMAL, false, false, false, "中华人民"},
        {"宋体", -13, 0, FW_NORMAL, false, false, false, "测绘 map 12"},
        {"黑体", -24, 0, FW_BOLD, false, false, false, "山川河流"},
        {"宋体", -20, 0, FW_NORMAL, true, false, false, "斜体 italic"},
        {"宋体", -18, 6, FW_NORMAL, false, true, true, "线 lines"},
        {"Arial", -11, 0, FW_NORMAL, false, false, false, "Wg,.;"},
    };
    // Apart, so that each call's ink is found alone; one place twice in a row.
    ExpectKeptMatchesDirect(cases, {0}, 260, 120, {{130, 40}, {131, 77}, {47, 95}, {200, 60}, {200, 60}}, 0);
}

// Text of one glyph (annotations draw a character a call) is drawn from that glyph's kept coverage,
// which is filled alone as the text's direct fill fills it: the same pixels to the level, also behind
// characters that draw nothing and move it along, and where the surface's edge cuts it (the points at
// x = 8 put the right-aligned and centred text across it, where it is filled afresh).
TEST(GdiTextCoverage, OneGlyphTextGivesTheDirectFillsPixelsExactly) {
    const std::vector<TextCase> cases = {
        {"宋体", -16, 0, FW_NORMAL, false, false, false, "中"},
        {"黑体", -24, 0, FW_BOLD, false, false, false, "\x01\x02山"},
        {"宋体", -20, 0, FW_NORMAL, true, false, false, "W"},
        {"Arial", -11, 0, FW_NORMAL, false, false, false, "g\x03"},
    };
    ExpectKeptMatchesDirect(cases, {0}, 260, 120, {{130, 40}, {131, 77}, {200, 60}, {200, 60}, {8, 100}}, 0);
}

// A font keeps its single-byte characters' glyphs while it is among the last few drawn with. Letters
// drawn a character a call at more sizes than are kept, and then again at each size, come out as they
// first did, each size its own (a size's glyphs taken for another's would move or scale the ink).
TEST(GdiTextCoverage, LettersDrawnAgainAfterManyOtherSizesKeepTheirPixels) {
    const int kSizes = 12;
    std::vector<Pixels> first;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < kSizes; ++k) {
            Surface s(80, 50, 32);
            for (const char* letter : {"W", "g"})
                DrawAll(s.dc, {"宋体", -(10 + k), 0, FW_NORMAL, false, false, false, letter}, 0,
                        {{letter[0] == 'W' ? 10 : 45, 10}}, nullptr, TA_LEFT | TA_TOP);
            if (round == 0) {
                first.emplace_back(s.dc);
                if (k > 0) {
                    EXPECT_NE(first[k].c, first[k - 1].c) << "sizes " << 9 + k << " and " << 10 + k;
                }
                continue;
            }
            const RECT d = Diff(first[k], Pixels(s.dc));
            EXPECT_GE(d.left, d.right) << "size " << 10 + k << " drawn again differs in " << d.left << "," << d.top
                                       << " - " << d.right << "," << d.bottom;
        }
}

// Turned text lies across pixels at a fraction its angle gives, and its coordinates are rounded as
// doubles round near its origin: kept coverage must be drawn only where both come out the same, and then
// gives the direct fill's pixels. The first five points lie between 128 and 256 with the text's reach,
// where coverage is drawn again; the text at the last four reaches across 64 or 128 and must be filled
// afresh. At right angles the turn leaves tiny terms that only such a match keeps exact.
TEST(GdiTextCoverage, TurnedTextDrawnAgainGivesTheDirectFillsPixels) {
    const std::vector<TextCase> cases = {
        {"宋体", -16, 0, FW_NORMAL, false, false, false, "中华"},
        {"黑体", -23, 0, FW_BOLD, false, false, false, "山 x"},
        {"宋体", -19, 5, FW_NORMAL, true, true, true, "斜 ab"},
        {"Arial", -11, 0, FW_NORMAL, false, false, false, "Wg,"},
    };
    ExpectKeptMatchesDirect(cases, {1, 450, 900, 1337, 1800, 2700, -300, 4050}, 260, 260,
                            {{190, 190}, {191, 200}, {200, 186}, {195, 204}, {195, 204}, {120, 120}, {121, 67}, {63, 170}, {170, 101}},
                            0);
}

// Turned text cut by the visible area is filled afresh, over its whole box, and only the visible part is
// blended: inside a clip rectangle through the ink, the pixels are those of the whole text, and outside
// it none changes. The rectangles cut each side of the ink and its corners.
TEST(GdiTextCoverage, TurnedTextCutByTheClipGivesTheWholeTextsPixelsInside) {
    const TextCase c{"宋体", -21, 0, FW_NORMAL, false, true, false, "图 Wg"};
    const std::vector<RECT> clips = {{0, 0, 100, 200}, {100, 0, 200, 200}, {0, 0, 200, 100},
                                     {0, 100, 200, 200}, {90, 85, 115, 112}, {0, 0, 1, 1}};
    for (int esc : {1, 450, 1337, 2700, -300}) {
        Surface whole(200, 200, 32);
        DrawAll(whole.dc, c, esc, {{100, 100}}, nullptr, TA_CENTER | TA_BASELINE);
        const Pixels all(whole.dc), blank(Surface(200, 200, 32).dc);
        const RECT ink = Diff(blank, all);
        ASSERT_LT(ink.left, ink.right) << "escapement " << esc << ": no ink";
        for (const RECT& r : clips) {
            Surface cut(200, 200, 32);
            HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            SelectClipRgn(cut.dc, clip);
            DeleteObject(clip);
            DrawAll(cut.dc, c, esc, {{100, 100}}, nullptr, TA_CENTER | TA_BASELINE);
            const Pixels part(cut.dc);
            int wrong = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x) {
                    const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    wrong += part.at(x, y) != (in ? all : blank).at(x, y);
                }
            EXPECT_EQ(wrong, 0) << "escapement " << esc << " clip " << r.left << "," << r.top << " - " << r.right
                                << "," << r.bottom;
        }
    }
}

// A character 1,500 pixels high is larger than kept coverage may be: it is filled where it is seen, the
// visible part only. Seen through a 160 x 120 view at several places (edges, bowls, strokes), its pixels
// are those of the whole character drawn on a surface that holds it, and a view beside it is left alone.
TEST(GdiTextCoverage, AHugeGlyphSeenInASmallViewHasTheWholeGlyphsPixels) {
    const TextCase c{"宋体", -1500, 0, FW_NORMAL, false, false, false, "图"};
    // On black, so that a pixel shows the coverage wherever it lies.
    Surface whole(1600, 1600, 32);
    PatBlt(whole.dc, 0, 0, 1600, 1600, BLACKNESS);
    const Pixels black(whole.dc);
    DrawAll(whole.dc, c, 0, {{50, 50}}, nullptr, TA_LEFT | TA_TOP);
    const Pixels all(whole.dc);
    const RECT ink = Diff(black, all);
    ASSERT_LT(ink.left, ink.right) << "no ink";
    const int w = 160, h = 120;
    // Views' top-left corners on the whole surface: across each side of the ink (the character's frame)
    // and its top-left corner, on its middle, and wholly left of it.
    const LONG mx = (ink.left + ink.right) / 2, my = (ink.top + ink.bottom) / 2;
    const std::vector<POINT> views = {{ink.left - 80, my},       {mx, ink.top - 60},        {ink.right - 80, my},
                                      {mx, ink.bottom - 60},     {ink.left - 40, ink.top - 30}, {mx - 80, my - 60},
                                      {ink.left - 200, my}};
    int inked = 0;
    for (const POINT& v : views) {
        Surface part(w, h, 32);
        PatBlt(part.dc, 0, 0, w, h, BLACKNESS);
        const Pixels blank(part.dc);
        DrawAll(part.dc, c, 0, {{50 - v.x, 50 - v.y}}, nullptr, TA_LEFT | TA_TOP);
        const Pixels seen(part.dc);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = v.x + x >= 0 && v.y + y >= 0 && v.x + x < 1600 && v.y + y < 1600;
                const COLORREF want = inside ? all.at(v.x + x, v.y + y) : blank.at(x, y);
                wrong += seen.at(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "view at " << v.x << "," << v.y;
        inked += Diff(blank, seen).left < w;
    }
    EXPECT_GE(inked, 5);  // the views across the sides and the corner show a part of the character
}

TEST(GdiTextCoverage, CoverageBlendsColourOverThePixels) {
    // White text on black shows each pixel's coverage; the same text in another colour over the
    // pattern must give (colour x a + pixel x (255 - a) + 127) / 255 in every channel. Large text has
    // long runs of full coverage inside its strokes, small text hardly any.
    for (int size : {30, 160})
    for (int bpp : {32, 24}) {
        const int w = size * 7, h = size * 2;
        HFONT f = MakeFont({"宋体", -size, 0, FW_NORMAL, false, false, false, ""});
        Surface cover(w, h, bpp), over(w, h, bpp);
        PatBlt(cover.dc, 0, 0, w, h, BLACKNESS);
        Pixels before(over.dc);
        const COLORREF ink = RGB(250, 128, 3);
        for (Surface* s : {&cover, &over}) {
            HGDIOBJ old = SelectObject(s->dc, f);
            SetBkMode(s->dc, TRANSPARENT);
            SetTextColor(s->dc, s == &cover ? RGB(255, 255, 255) : ink);
            TextOut(s->dc, 5, 10, "图层中文字", 10);
            SelectObject(s->dc, old);
        }
        DeleteObject(f);
        Pixels a(cover.dc), after(over.dc);
        auto blend = [](int c, int d, int k) { return (c * k + d * (255 - k) + 127) / 255; };
        int partial = 0, full = 0, bad = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int k = GetRValue(a.at(x, y));
                partial += k > 0 && k < 255;
                full += k == 255;
                COLORREF d = before.at(x, y), want = RGB(blend(GetRValue(ink), GetRValue(d), k),
                                                         blend(GetGValue(ink), GetGValue(d), k),
                                                         blend(GetBValue(ink), GetBValue(d), k));
                bad += after.at(x, y) != want;
            }
        }
        EXPECT_GT(partial, 100) << "bpp " << bpp;  // antialiased edges, not just full coverage
        if (size > 100) {
            EXPECT_GT(full, 5000) << "bpp " << bpp;
        }
        EXPECT_EQ(bad, 0) << "size " << size << " bpp " << bpp;
    }
}

TEST(GdiTextCoverage, GlyphsDrawnOneACallBlendByTheirCoverageUpToTheSurfacesEdge) {
    // A name is drawn a character a call, and each glyph's few short rows are blended on their own, in
    // steps that may reach past the glyph: every byte of a 32-bit surface, top-down or bottom-up, must
    // be (colour x a + pixel x (255 - a) + 127) / 255 by the coverage a the same call shows in white on
    // black, the fourth byte cleared where a is not zero and kept where it is, up to the right edge,
    // where a step would not fit, and with the glyph cut by it.
    const int w = 48, h = 30;
    const COLORREF ink = RGB(250, 128, 3);
    const char* const letters[] = {"W", "g", "i", "地"};
    for (bool bottomUp : {false, true})
    for (int size : {9, 14, 22})
    for (const char* c : letters)
    for (int x : {0, 5, w - 24, w - 13, w - 9, w - 6}) {
        HFONT f = MakeFont({"宋体", -size, 0, FW_NORMAL, false, false, false, ""});
        Surface cover(w, h, 32, bottomUp), over(w, h, 32, bottomUp);
        PatBlt(cover.dc, 0, 0, w, h, BLACKNESS);
        const std::vector<uint8_t> before(over.bits, over.bits + (size_t)over.stride * h);
        for (Surface* s : {&cover, &over}) {
            HGDIOBJ old = SelectObject(s->dc, f);
            SetBkMode(s->dc, TRANSPARENT);
            SetTextColor(s->dc, s == &cover ? RGB(255, 255, 255) : ink);
            TextOut(s->dc, x, 3, c, (int)std::strlen(c));
            SelectObject(s->dc, old);
        }
        DeleteObject(f);
        GdiFlush();
        auto blend = [](int colour, int d, int k) { return (colour * k + d * (255 - k) + 127) / 255; };
        int covered = 0, bad = 0;
        for (int y = 0; y < h; ++y) {
            const uint8_t* a = cover.Row(y, h);
            const uint8_t* was = before.data() + (over.Row(y, h) - over.bits);
            const uint8_t* now = over.Row(y, h);
            for (int i = 0; i < w; ++i) {
                const int k = a[4 * i + 2];
                covered += k > 0;
                const int want[4] = {blend(GetBValue(ink), was[4 * i], k), blend(GetGValue(ink), was[4 * i + 1], k),
                                     blend(GetRValue(ink), was[4 * i + 2], k), k ? 0 : was[4 * i + 3]};
                for (int j = 0; j < 4; ++j) bad += now[4 * i + j] != want[j];
            }
        }
        const std::string where = std::string(bottomUp ? "bottom-up" : "top-down") + " size " + std::to_string(size) +
                                  " character " + c + " at " + std::to_string(x);
        EXPECT_GT(covered, 5) << where;
        EXPECT_EQ(bad, 0) << where;
    }
}
