// DrawGeoAnno's dispatch, the annotation object's drawing hooks, highlighted drawing that a second
// drawing removes, and a gallery picture of the lettering styles.
#include "annotation/DrawGeoAnno.h"
#include "annotation/AnnoTextDraw.h"
#include "annotation/GeoAnno.h"

#include "AnnoDrawSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace annodraw_test;

namespace {

// Builds an annotation object at the origin with the given text and position type, no angle and no
// spacing. Its cells come out 40 wide, like the records'.
CGeoAnno* MakeAnno(const char* text, int positionType)
{
    return new CGeoAnno(CString(text), CPoint(0, 0), 50, 40, 0.0f, 0.0f, 0, positionType, 1, 0, 0, 0, 0);
}

// Draws through the plain hook, with xorMode passed where highlighting is chosen.
void DrawObject(CGeoAnno& a, CDC& dc, const GEOVIEW& v, int xorMode = 0)
{
    a.OnDrawWithoutSymbolization(&dc, kScale, kScale, CPoint(0, 0), CPoint(0, 0), v, nullptr, xorMode, 0, 1);
}

}  // namespace

TEST(DrawGeoAnno, SizesBelowOneBecomeOneAndUnknownPositionTypesDrawNothing)
{
    RecordingDC rec;
    GEOANNO r = MakeRecord("A", 0, -5);
    // DrawGeoAnno clamps the record's sizes in place: width 0 and height -5 both become 1, and the
    // text still draws.
    DrawGeoAnno(&rec.dc, kScale, kScale, CPoint(), CPoint(), MakeStyle(), r, nullptr, 0, nullptr, nullptr, 0, 1);
    EXPECT_EQ(r.m_nCharWidth, 1);
    EXPECT_EQ(r.m_nCharHeight, 1);
    EXPECT_EQ(rec.Calls("TextOut").size(), 1u);

    // Types 5, 6, -1 and 7 produce no DC call at all through DrawGeoAnno, frame included. Type 6,
    // which the object draws point by point, is not handled at this level.
    for (int type : {5, 6, -1, 7}) {
        RecordingDC none;
        GEOANNO t = MakeRecord("AB", 40, 50);
        t.m_nPositionType = type;
        t.SetShowFrame(1);
        DrawGeoAnno(&none.dc, kScale, kScale, CPoint(), CPoint(), MakeStyle(), t, nullptr, 0, nullptr, nullptr, 0, 1);
        EXPECT_TRUE(none.All().empty()) << type;
    }
}

TEST(DrawGeoAnno, FormattedTextIsDrawnPartByPartNotAsPlainRows)
{
    RecordingDC rec;
    GEOANNO r = MakeRecord("A|B", 40, 50);
    // With format style 1, the '|' in "A|B" splits the text into parts, and each part is written
    // by its own TextOut.
    r.SetFormatStyle(1);
    tagGEOFORMAT f;
    DrawGeoAnno(&rec.dc, kScale, kScale, CPoint(), CPoint(), MakeStyle(), r, nullptr, 0, nullptr, &f, 0, 1);
    const auto texts = rec.Calls("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "A");
    EXPECT_EQ(texts[1].text, "B");
}

TEST(GeoAnnoDraw, EmptyTextDrawsNothingEvenWithAFrame)
{
    // Frame and fill are both set, yet empty text makes no call, so not even the frame is drawn.
    CGeoAnno* a = MakeAnno("", 0);
    a->SetShowFrame(1);
    a->SetFillFrame(1);
    RecordingDC rec;
    DrawObject(*a, rec.dc, MakeStyle());
    EXPECT_TRUE(rec.All().empty());
    delete a;
}

TEST(GeoAnnoDraw, SymbolisedHookDrawsLikeThePlainOne)
{
    CGeoAnno* a = MakeAnno("中文", 0);
    RecordingDC plain, symbolised;
    DrawObject(*a, plain.dc, MakeStyle());
    // Given the same style, the symbolised hook lays the text out exactly as the plain hook does.
    a->OnDrawWithSymbolization(&symbolised.dc, kScale, kScale, CPoint(), CPoint(), MakeStyle(), nullptr, 0, 0,
                               nullptr, 0);
    EXPECT_EQ(Xs(plain.Calls("TextOut")), (std::vector<int>{0, 40}));
    EXPECT_EQ(Xs(symbolised.Calls("TextOut")), Xs(plain.Calls("TextOut")));
    delete a;
}

TEST(GeoAnnoDraw, MultiPointAnnotationDrawsEachCharacterAtItsPoint)
{
    // Type 6 places each character at its own point, with its own escape angle. The column and row
    // spaces set here do not move them.
    CGeoAnno* a = MakeAnno("甲乙丙", 6);
    a->SetSpace(30);
    a->SetRowSpace(20);
    const CPoint pts[3] = {{0, 0}, {100, -50}, {300, -80}};
    for (int k = 0; k < 3; ++k) {
        a->SetPositionPoint(pts[k], k);
        a->SetEscapeAngle(k == 2 ? 900.0f : 0.0f, k);
    }
    RecordingDC rec;
    DrawObject(*a, rec.dc, MakeStyle());
    const auto texts = rec.Calls("TextOut");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "甲");
    EXPECT_EQ(texts[2].text, "丙");
    // Device x equals record x and device y is negated, so points with y of 0, -50 and -80 draw at
    // 0, 50 and 80.
    EXPECT_EQ(Xs(texts), (std::vector<int>{0, 100, 300}));
    EXPECT_EQ(Ys(texts), (std::vector<int>{0, 50, 80}));
    // Only the third point's 900 turns its character.
    EXPECT_EQ(texts[2].font.lfEscapement, 900);
    EXPECT_EQ(texts[1].font.lfEscapement, 0);

    // Formatted multi-point text is drawn unformatted, character by character.
    a->SetFormatStyle(1);
    ASSERT_TRUE(a->GetFormatStyle());
    RecordingDC formatted;
    DrawObject(*a, formatted.dc, MakeStyle());
    EXPECT_EQ(Xs(formatted.Calls("TextOut")), (std::vector<int>{0, 100, 300}));
    delete a;
}

TEST(GeoAnnoDraw, HideAndBlinkLeaveTheDCUntouched)
{
    CGeoAnno* a = MakeAnno("AB", 0);
    a->SetShowFrame(1);
    RecordingDC rec;
    const GEOVIEW v = MakeStyle(0);
    // The hide and blink hooks, for both kinds of drawing, make no DC call even with a frame set.
    a->OnHideWithSymbolization(&rec.dc, kScale, kScale, CPoint(), v, nullptr);
    a->OnHideWithoutSymbolization(&rec.dc, kScale, kScale, CPoint(), v, nullptr);
    a->OnBlinkWithSymbolization(&rec.dc, kScale, kScale, CPoint(), v, nullptr);
    a->OnBlinkWithoutSymbolization(&rec.dc, kScale, kScale, CPoint(), v, nullptr);
    EXPECT_TRUE(rec.All().empty());
    delete a;
}

TEST(GeoAnnoDraw, BaseLineIsADottedXorLineThatASecondDrawingRemoves)
{
    CGeoAnno* a = MakeAnno("甲乙", 6);
    a->SetPositionPoint(CPoint(10, -10), 0);
    a->SetPositionPoint(CPoint(90, -50), 1);
    RecordingDC rec;
    // The base line through the two points is drawn in NOT XOR with a dotted dark-blue pen,
    // whether as a polyline or as MoveTo/LineTo segments.
    a->DrawBaseLine(&rec.dc, nullptr, kScale, CPoint(), CPoint(), TRACKER_NORMAL, TRACKER_ALL);
    const auto all = rec.All();
    ASSERT_FALSE(all.empty());
    bool found = false;
    for (const auto& r : all) {
        if (r.call != "Polyline" && r.call != "MoveTo" && r.call != "LineTo") continue;
        found = true;
        EXPECT_EQ(r.rop2, R2_NOTXORPEN);
        EXPECT_EQ(r.pen.lopnStyle & 0xF, (UINT)PS_DOT);
        EXPECT_EQ(r.pen.lopnColor, RGB(0, 0, 125));
    }
    EXPECT_TRUE(found);
    // After drawing, the DC's ROP is R2_COPYPEN again, so later drawing is not inverted.
    EXPECT_EQ(rec.dc.GetROP2(), R2_COPYPEN);

    // Part of the image is filled blue, so the line crosses two backgrounds. A second identical
    // draw inverts the same pixels back to the first picture.
    ImageDC img(120, 80);
    img.dc.FillSolidRect(0, 0, 60, 80, RGB(40, 90, 200));
    const auto before = img.Pixels();
    a->DrawBaseLine(&img.dc, nullptr, kScale, CPoint(), CPoint(), TRACKER_NORMAL, TRACKER_ALL);
    EXPECT_NE(img.Pixels(), before);
    a->DrawBaseLine(&img.dc, nullptr, kScale, CPoint(), CPoint(), TRACKER_NORMAL, TRACKER_ALL);
    EXPECT_EQ(img.Pixels(), before);
    delete a;
}

TEST(GeoAnnoDraw, HighlightedDrawingTwiceRestoresThePicture)
{
    // Each case exercises a different part: bars, dots and a frame; slanted fills with character
    // boxes; shoulder-raised fills; and box text. Every part must be drawn reversibly, because a
    // part drawn with a plain copy would survive the second pass.
    struct Case { const char* what; DWORD flags; BYTE style; int colSpace; int positionType; } cases[] = {
        {"plain with decorations", GEOVIEW_TEXT_TRANSPARENT | GEOVIEW_TEXT_UNDERLINE | GEOVIEW_TEXT_STRIKE |
                                       GEOVIEW_TEXT_EMPHASIS, ANNO_SHOWFRAME, 0, 0},
        {"slanted, character boxes", GEOVIEW_TEXT_SLANT, 0, 60, 0},
        {"shoulder-raised, filled", GEOVIEW_TEXT_TRANSPARENT | GEOVIEW_TEXT_SONGJIAN, ANNO_FILLFRAME, 0, 0},
        {"box text", GEOVIEW_TEXT_TRANSPARENT, 0, 0, 2},
    };
    for (const Case& c : cases) {
        ImageDC img(220, 120);
        // Two backgrounds, so every drawn part is checked against more than one colour.
        img.dc.FillSolidRect(0, 0, 110, 120, RGB(250, 220, 90));
        img.dc.FillSolidRect(110, 0, 110, 120, RGB(30, 60, 120));
        const auto before = img.Pixels();
        CGeoAnno* a = new CGeoAnno(CString("注记Ab"), CPoint(20, -90), 50, 40, 0.0f, 0.0f, 0, 0, 1, c.colSpace, 0, 0, 0);
        a->SetShowFrame(c.style & ANNO_SHOWFRAME);
        a->SetFillFrame(c.style & ANNO_FILLFRAME);
        // Position type 2 lays the text out inside the given bounds.
        if (c.positionType == 2) {
            a->SetPositionType(2);
            a->SetBounds(CRect(10, -110, 130, -10));
        }
        GEOVIEW v = MakeStyle(c.flags, RGB(200, 0, 0));
        v.m_nBufferWidth = 10;
        // xorMode 1 draws highlighted, and the second identical call must undo the first pixel for
        // pixel.
        DrawObject(*a, img.dc, v, 1);
        EXPECT_NE(img.Pixels(), before) << c.what;
        DrawObject(*a, img.dc, v, 1);
        EXPECT_EQ(img.Pixels(), before) << c.what;
        delete a;
    }
}

TEST(GeoAnnoDraw, Gallery)
{
    ImageDC img(640, 420);
    const CPoint origin(0, -420);  // record y up from the picture's bottom edge
    struct Item {
        const char* text;
        CPoint at;
        float angle;
        DWORD flags;
        BYTE style;
        int align, colSpace, rowSpace, positionType;
        COLORREF colour;
    } items[] = {
        {"注记 Annotation", {20, 380}, 0, GEOVIEW_TEXT_TRANSPARENT, 0, 0, 0, 0, 0, RGB(0, 0, 0)},
        {"斜体 Slant", {20, 310}, 0, GEOVIEW_TEXT_TRANSPARENT | GEOVIEW_TEXT_SLANT, 0, 0, 0, 0, 0, RGB(180, 0, 0)},
        {"耸肩 Shoulder", {20, 240}, 0, GEOVIEW_TEXT_TRANSPARENT | GEOVIEW_TEXT_SONGJIAN | GEOVIEW_TEXT_SONGJIAN_DIR,
         0, 0, 0, 0, 0, RGB(0, 0, 180)},
        {"下划线着重号", {20, 170}, 0, GEOVIEW_TEXT_TRANSPARENT | GEOVIEW_TEXT_UNDERLINE | GEOVIEW_TEXT_EMPHASIS |
                                             GEOVIEW_TEXT_STRIKE, 0, 0, 0, 0, 0, RGB(0, 120, 0)},
        {"旋转文字", {420, 60}, 300.0f, GEOVIEW_TEXT_TRANSPARENT, ANNO_SHOWFRAME | ANNO_FILLFRAME, 4, 0, 0, 0,
         RGB(90, 0, 90)},
        {"间隔字", {20, 60}, 0, 0, 0, 0, 40, 0, 0, RGB(0, 0, 0)},
        {"多行\r\n居中文字\r\n注记", {500, 330}, 0, GEOVIEW_TEXT_TRANSPARENT | GEOVIEW_TEXT_BOLD, ANNO_SHOWFRAME, 4,
         0, 10, 0, RGB(0, 0, 0)},
    };
    img.dc.FillSolidRect(0, 0, 640, 420, RGB(255, 255, 255));
    img.dc.FillSolidRect(0, 340, 250, 80, RGB(200, 215, 255));  // the opaque character boxes cover it
    img.dc.SetBkColor(RGB(255, 255, 255));
    // Each item is a new object drawn plainly, with the same back colour, a frame line of 20 and a
    // buffer width of 10.
    for (const Item& it : items) {
        CGeoAnno* a = new CGeoAnno(CString(it.text), it.at, 40, 40, it.angle, it.angle, it.align, it.positionType, 1,
                                   it.colSpace, it.rowSpace, 0, 0);
        a->SetShowFrame(it.style & ANNO_SHOWFRAME);
        a->SetFillFrame(it.style & ANNO_FILLFRAME);
        a->SetBackColor(RGB(255, 240, 180));
        a->SetLineWidth(20.0f);
        GEOVIEW v = MakeStyle(it.flags, it.colour);
        v.m_nBufferWidth = 10;
        a->OnDrawWithoutSymbolization(&img.dc, kScale, kScale, origin, CPoint(), v, nullptr, 0, 0, 1);
        delete a;
    }
    // This annotation is built from a rectangle instead of a point and framed with a 10-wide line.
    CGeoAnno* box = new CGeoAnno(CString("方框注记自动换行两端对齐"), CRect(330, 150, 470, 250), 30, 30, tagGEORECT(), 0,
                                 0, 5, 1);
    box->SetShowFrame(1);
    box->SetLineWidth(10.0f);
    GEOVIEW bv = MakeStyle(GEOVIEW_TEXT_TRANSPARENT, RGB(120, 60, 0));
    box->OnDrawWithoutSymbolization(&img.dc, kScale, kScale, origin, CPoint(), bv, nullptr, 0, 0, 1);
    CGeoAnno* hl = new CGeoAnno(CString("高亮"), CPoint(330, 100), 40, 40, 0.0f, 0.0f, 0, 0, 1, 0, 0, 0, 0);
    // Drawn with xorMode 1, so the gallery shows the highlighted look.
    hl->OnDrawWithoutSymbolization(&img.dc, kScale, kScale, origin, CPoint(), bv, nullptr, 1, 0, 1);
    delete box;
    delete hl;
    // The picture is saved so the lettering styles can be looked at.
    const std::string path = std::string(CORVANE_TEST_OUTPUT_DIR) + "/annotation-gallery.png";
    EXPECT_TRUE(win32::WriteDCToPNG(img.dc.m_hDC, path.c_str()));
    // Some ink of every colour used reached the picture.
    int red = 0, blue = 0;
    // Red ink comes only from the slanted item and blue only from the shoulder-raised one, so both
    // counts show that filled paths reached the image.
    for (COLORREF c : img.Pixels()) {
        if (GetRValue(c) > 120 && GetGValue(c) < 80 && GetBValue(c) < 80) ++red;
        if (GetBValue(c) > 120 && GetRValue(c) < 80 && GetGValue(c) < 80) ++blue;
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
}

TEST(DrawGeoAnno, BackgroundAndUnderlineCoverExactlyTheirPixels)
{
    // Two blanks (no ink of their own), each 10 wide, 50 high; at scale 10 one unit is a pixel: the text
    // box is x 2..22 and device y 10..60 (record y -60..-10, align 0 at (2, -60)). Pens of width 1 draw
    // the outlines' right and bottom edges too.
    ImageDC img(30, 70);
    // The background colour that opaque lettering fills with.
    img.dc.SetBkColor(RGB(255, 0, 0));
    GEOANNO r = MakeRecord("  ", 20, 50);
    r.m_ptPosition = r.m_ptRotateCenter = CPoint(2, -60);
    // Opaque lettering, since the transparent flag is absent, with an underline. The blanks have
    // no ink, so only the background and the bar can change pixels.
    DrawGeoAnno(&img.dc, kScale, kScale, CPoint(), CPoint(), MakeStyle(GEOVIEW_TEXT_UNDERLINE, RGB(0, 0, 255)), r,
                nullptr, 0, nullptr, nullptr, 0, 1);
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 30; ++x) {
            COLORREF want = RGB(255, 255, 255);
            // The bar check comes second, so its rows 58..60 take the bar colour over the
            // background.
            if (x >= 2 && x <= 22 && y >= 10 && y <= 60) want = RGB(255, 0, 0);  // background with its pen
            if (x >= 2 && x <= 22 && y >= 58 && y <= 60) want = RGB(0, 0, 255);   // the bar, 2 high, with its pen
            ASSERT_EQ(::GetPixel(img.dc.m_hDC, x, y), want) << x << "," << y;
        }
    }
}

// Annotations that cannot reach the view are passed over before they are laid out. A grid of
// annotations around and across a clip rectangle, in lettering that reaches out in every way (turned,
// rows, frames and backgrounds with a halo, gaps of both signs, bars and dots, columns, huge cells,
// another unit), drawn through the clip by the annotation object gives the same pixels as the same
// records drawn one by one by DrawGeoAnno, which skips nothing; fewer characters are written, and the
// DC's text state ends as drawing every one leaves it.
TEST(GeoAnnoDraw, AnnotationsOutsideTheClipAreSkippedWithTheSamePicture)
{
    // One lettering setup repeated over the grid: cell size, align, angle in tenths of a degree,
    // style flags, spaces, array style, record unit, and frame line, which also turns the halo on.
    struct Case {
        const char* text;
        int cw, ch, align;
        float angle;
        DWORD flags;
        int colSpace, rowSpace, arrayStyle, frame, unit;
    };
    const Case cases[] = {
        {"地名", 30, 30, 0, 0.0f, GEOVIEW_TEXT_TRANSPARENT, 0, 0, 0, 0, 3},
        {"AB\r\n中文字", 24, 28, 4, 450.0f, 0, 0, 0, 0, 0, 3},
        {"框Wg", 40, 36, 8, -300.0f, GEOVIEW_TEXT_TRANSPARENT, 0, 0, 0, 3, 3},
        {"下划线\\n点", 60, 20, 2,
         0.0f, GEOVIEW_TEXT_TRANSPARENT | GEOVIEW_TEXT_UNDERLINE | GEOVIEW_TEXT_STRIKE | GEOVIEW_TEXT_EMPHASIS, 10,
         -15, 0, 0, 3},
        {"竖排字", 26, 26, 6, 900.0f, GEOVIEW_TEXT_TRANSPARENT, -6, 4, 1, 0, 3},
        {"大", 150, 200, 5, 1200.0f, GEOVIEW_TEXT_TRANSPARENT, 0, 0, 0, 0, 3},
        {"厘米", 3, 3, 1, 150.0f, GEOVIEW_TEXT_TRANSPARENT, 0, 0, 0, 0, 4},
    };
    const int W = 1400, H = 1000;
    // The clip, in device pixels, that both pictures are drawn through.
    const RECT view = {600, 420, 800, 580};
    // Each record as the annotation object makes it (turned about its anchor), drawn by the object
    // (`object`) or straight by DrawGeoAnno.
    const auto drawAll = [&](CDC& dc, const Case& k, bool object) {
        GEOVIEW v = MakeStyle(k.flags, RGB(0, 0, 120));
        v.m_nBufferWidth = k.frame ? 4 : 0;
        const double perPixel = k.unit == 4 ? 0.1 : 1.0;  // a record unit of 4 is ten device pixels
        // Anchors every 71 across and 59 down, starting 700 outside each edge, so annotations fall
        // fully outside, fully inside and across the clip.
        for (int y = -700; y <= H + 700; y += 59)
            for (int x = -700; x <= W + 700; x += 71) {
                GEOANNO r = MakeRecord(k.text, k.cw, k.ch, k.align);
                r.m_nUnit = k.unit;
                // Converts the device position to record units; y is negated because record y runs
                // up.
                r.m_ptPosition = r.m_ptRotateCenter = CPoint((int)(x * perPixel), (int)(-y * perPixel));
                r.m_fEscapeAngle = r.m_fOrientAngle = k.angle;
                r.m_nColSpace = k.colSpace;
                r.m_nRowSpace = k.rowSpace;
                r.SetArrayStyle(k.arrayStyle);
                r.SetShowFrame(k.frame != 0);
                r.SetFillFrame(k.frame != 0);
                r.m_fLineWidth = (float)k.frame;
                r.m_crBackColor = RGB(220, 60, 60);
                // The object path may skip annotations outside the clip, while DrawGeoAnno draws
                // them all.
                if (object) {
                    CGeoAnno a(r);
                    a.OnDrawWithoutSymbolization(&dc, kScale, kScale, CPoint(), CPoint(), v, nullptr, 0, 0, 1);
                } else {
                    tagGEOFORMAT f;
                    tagGEORECT m;
                    DrawGeoAnno(&dc, kScale, kScale, CPoint(), CPoint(), v, r, nullptr, 0, &m, &f, 0, 1);
                }
            }
    };
    int skippedCases = 0;
    for (const Case& k : cases) {
        ImageDC skipping(W, H), every(W, H);
        // Both images get the same background colour and clip, so any pixel difference comes from
        // skipping.
        for (ImageDC* img : {&skipping, &every}) {
            img->dc.SetBkColor(RGB(200, 220, 255));
            img->dc.IntersectClipRect(&view);
        }
        drawAll(skipping.dc, k, true);
        drawAll(every.dc, k, false);
        int inked = 0;
        for (int y = view.top; y < view.bottom; ++y)
            for (int x = view.left; x < view.right; ++x) {
                const COLORREF want = ::GetPixel(every.dc.m_hDC, x, y);
                // Counts the non-white pixels to prove the clip actually received ink.
                inked += want != RGB(255, 255, 255);
                ASSERT_EQ(::GetPixel(skipping.dc.m_hDC, x, y), want) << k.text << " at " << x << "," << y;
            }
        EXPECT_GT(inked, 0) << k.text;

        // The same two passes are recorded again to count the characters written.
        RecordingDC all(W, H), some(W, H);
        for (RecordingDC* d : {&all, &some}) d->dc.IntersectClipRect(&view);
        drawAll(all.dc, k, false);
        drawAll(some.dc, k, true);
        EXPECT_LE(some.Calls("TextOut").size(), all.Calls("TextOut").size()) << k.text;
        EXPECT_GT(some.Calls("TextOut").size(), 0u) << k.text;
        // A case counts as skipped when the object wrote strictly fewer characters.
        skippedCases += some.Calls("TextOut").size() < all.Calls("TextOut").size();
    }
    EXPECT_GE(skippedCases, 5);  // the lettering of a few cells at least, turned or not, in either unit
    // Only skipped annotations: the text alignment, background mode and colour as drawing leaves them.
    for (int align : {1, 5}) {
        RecordingDC drawn, skipped;
        skipped.dc.IntersectClipRect(0, 0, 10, 10);
        for (RecordingDC* d : {&drawn, &skipped}) {
            // Both DCs start from the same state, so a skip that left it untouched would differ
            // from a drawing that changed it.
            d->dc.SetTextAlign(TA_BASELINE);
            d->dc.SetBkMode(OPAQUE);
            GEOANNO r = MakeRecord("远方", 20, 20, align);
            r.m_ptPosition = CPoint(300, -300);
            CGeoAnno a(r);
            a.OnDrawWithoutSymbolization(&d->dc, kScale, kScale, CPoint(), CPoint(), MakeStyle(GEOVIEW_TEXT_TRANSPARENT,
                                         RGB(1, 2, 3)), nullptr, 0, 0, 1);
        }
        EXPECT_EQ(skipped.Calls("TextOut").size(), 0u);
        EXPECT_EQ(skipped.dc.GetTextAlign(), drawn.dc.GetTextAlign()) << align;
        EXPECT_EQ(skipped.dc.GetBkMode(), drawn.dc.GetBkMode());
        EXPECT_EQ(skipped.dc.GetTextColor(), drawn.dc.GetTextColor());
    }
}
