// Font chains: a character comes from the first face of the chain that has it, the faces after the first
// opened as characters need them, in the chain's order.
#include <gtest/gtest.h>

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
