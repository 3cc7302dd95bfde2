// Font chains: a character comes from the first face of the chain that has it, the faces after the first
// opened as characters need them, in the chain's order.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <string>

#include "../../../platform/win32/src/text_font.h"

using namespace win32::gdi;

namespace {

std::string FileOf(const CharGlyph& g) { return g.face ? g.face->file : std::string("(none)"); }

}  // namespace

// A Latin face asked for by name holds no Chinese: its characters come from the Song fonts that follow
// it; a Latin letter from the face itself; a character no face has is the first face's missing glyph.
// Asked again, after the chain has opened more faces, each answer stays.
TEST(FontChain, ACharacterMissingFromTheFirstFaceComesFromTheNextThatHasIt) {
    const FontChain& chain = ResolveChain("DejaVu Sans", false, false);
    ASSERT_FALSE(chain.faces.empty());
    const Face* first = chain.faces[0];
    EXPECT_NE(first->file.find("DejaVuSans"), std::string::npos) << first->file;
    const CharGlyph& latin = FindCharGlyph(chain, 'A');
    EXPECT_EQ(latin.face, first);
    EXPECT_NE(latin.gid, 0u);
    const CharGlyph& zhong = FindCharGlyph(chain, 0x4E2D);  // 中
    EXPECT_NE(FileOf(zhong).find("uming"), std::string::npos) << FileOf(zhong);
    EXPECT_NE(zhong.gid, 0u);
    EXPECT_GT(zhong.advance, 0);
    const CharGlyph& none = FindCharGlyph(chain, 0x10FFFD);  // private use: no face draws it
    EXPECT_EQ(none.face, first);
    EXPECT_EQ(none.gid, 0u);
    EXPECT_EQ(chain.faces[0], first);
    EXPECT_EQ(&FindCharGlyph(chain, 'A'), &latin);
    EXPECT_EQ(FindCharGlyph(chain, 0x4E2D).face, zhong.face);
    // The Song chain's faces open in its order: the Arphic Ming face first.
    const FontChain& song = ResolveChain("宋体", false, false);
    ASSERT_FALSE(song.faces.empty());
    EXPECT_NE(song.faces[0]->file.find("uming"), std::string::npos) << song.faces[0]->file;
    EXPECT_EQ(FindCharGlyph(song, 0x4E2D).face, song.faces[0]);
}

// A TrueType face's glyph data is read from its file by the library and handed to FreeType (incremental
// loading) instead of FreeType reading the mapped file: every glyph must come out as FreeType loads it
// from the file itself, point for point, with the same advance, the same errors for indices past the
// last glyph, and composite glyphs (DejaVu's accented letters) whole.
TEST(FontFace, TrueTypeGlyphsReadFromTheFileAreTheGlyphsFreeTypeLoadsItself) {
    const FT_Int32 load = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    for (const char* name : {"DejaVu Sans", "宋体", "黑体"}) {
        const FontChain& chain = ResolveChain(name, false, false);
        ASSERT_FALSE(chain.faces.empty()) << name;
        Face* face = chain.faces[0];
        EXPECT_TRUE(face->glyphData) << face->file << " is TrueType: its glyphs should come from the library's reads";
        FT_Face plain = nullptr;
        ASSERT_EQ(FT_New_Face(FreeTypeLibrary(), face->file.c_str(), face->index, &plain), 0) << face->file;
        ASSERT_EQ(plain->num_glyphs, face->ft->num_glyphs);
        long differing = 0;
        for (long gid = 0; gid <= plain->num_glyphs; ++gid) {
            const FT_Error e1 = FT_Load_Glyph(face->ft, (FT_UInt)gid, load), e2 = FT_Load_Glyph(plain, (FT_UInt)gid, load);
            FT_Fixed a1 = 0, a2 = 0;
            FT_Get_Advance(face->ft, (FT_UInt)gid, load, &a1);
            FT_Get_Advance(plain, (FT_UInt)gid, load, &a2);
            const FT_Outline& o1 = face->ft->glyph->outline;
            const FT_Outline& o2 = plain->glyph->outline;
            bool same = (e1 == 0) == (e2 == 0) && a1 == a2 && o1.n_points == o2.n_points &&
                        o1.n_contours == o2.n_contours &&
                        face->ft->glyph->metrics.horiAdvance == plain->glyph->metrics.horiAdvance;
            for (int i = 0; same && e1 == 0 && i < o1.n_points; ++i)
                same = o1.points[i].x == o2.points[i].x && o1.points[i].y == o2.points[i].y && o1.tags[i] == o2.tags[i];
            for (int i = 0; same && e1 == 0 && i < o1.n_contours; ++i) same = o1.contours[i] == o2.contours[i];
            if (!same && ++differing <= 3) ADD_FAILURE() << face->file << ": glyph " << gid << " differs";
        }
        EXPECT_EQ(differing, 0) << face->file;
        FT_Done_Face(plain);
    }
}
