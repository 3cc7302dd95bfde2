// GBK to UTF-8 and back: whole strings, one replacement for each character that does not convert
// (however many bytes it takes, malformed or not), strings that grow past the first guess of their
// converted length, and the exact form that attribute texts take (into a string, or into a buffer).
#include "win32/codepage.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

TEST(Codepage, GbkToUtf8ReplacesWhatIsNotGbk) {
    const struct {
        const char* what;
        std::string gbk, utf8;
    } cases[] = {
        {"ASCII", "road 7", "road 7"},
        {"Chinese", "\xBA\xD3\xC1\xF7", "\xE6\xB2\xB3\xE6\xB5\x81"},  // 河流
        {"Chinese between ASCII", "A\xBA\xD3" "1\xC1\xF7" "z", "A\xE6\xB2\xB3" "1\xE6\xB5\x81" "z"},
        {"a byte that starts nothing", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"a lead byte at the end", "a\x81", "a\xEF\xBF\xBD"},
        {"a lead byte before an ASCII byte that cannot trail it", "\xBA" "1\x81\x7F", "\xEF\xBF\xBD" "1\xEF\xBF\xBD\x7F"},
        // A pair GBK leaves unassigned is one character: its trail byte is neither kept as '@' nor read
        // as the lead of another character ("\xE3z" is one).
        {"an unassigned pair with an ASCII trail", "a\xA1\x40z", "a\xEF\xBF\xBD" "z"},
        {"an unassigned pair with a lead byte as its trail", "a\xA2\xE3z", "a\xEF\xBF\xBD" "z"},
        {"empty", "", ""},
        {"one ASCII byte", "7", "7"},
        {"a lead byte alone", "\xBA", "\xEF\xBF\xBD"},
        {"Chinese then one ASCII byte", "\xBA\xD3" "7", "\xE6\xB2\xB3" "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(win32::GbkToUtf8(c.gbk), c.utf8);
        std::string exact = "left over";
        const bool bad = c.utf8.find("\xEF\xBF\xBD") != std::string::npos;
        EXPECT_EQ(win32::GbkToUtf8Exact(c.gbk, exact), !bad);
        if (!bad) {
            EXPECT_EQ(exact, c.utf8);
            EXPECT_EQ(win32::Utf8ToGbk(c.utf8), c.gbk);
        }
        // Into a buffer of the promised room: the same bytes, or no answer where the text is not exact.
        std::string into(c.gbk.size() + c.gbk.size() / 2 + 4, '#');
        const size_t used = win32::GbkToUtf8ExactInto(c.gbk.data(), c.gbk.size(), &into[0]);
        if (bad) {
            EXPECT_EQ(used, static_cast<size_t>(-1));
        } else {
            ASSERT_NE(used, static_cast<size_t>(-1));
            EXPECT_EQ(into.substr(0, used), c.utf8);
        }
    }
}

TEST(Codepage, EachCharacterGbkCannotHoldBecomesOneQuestionMark) {
    const struct {
        const char* what;
        std::string utf8, gbk;
    } cases[] = {
        {"o with diaeresis (two bytes)", "H\xC3\xB6ri", "H?ri"},
        {"an emoji (four bytes)", "a\xF0\x9F\x98\x80z", "a?z"},
        {"CJK extension A (three bytes)", "\xE3\x90\x80\xE6\xB2\xB3", "?\xBA\xD3"},  // U+3400, 河
        {"CJK extension B (four bytes)", "\xF0\xA0\x80\x80!", "?!"},
        {"Hangul", "\xEA\xB0\x80\xEA\xB0\x80", "??"},
        {"a sequence cut short by ASCII", "a\xE6\xB2z", "a?z"},
        {"a sequence cut short by another character", "\xE6\xB2\xE6\xB5\x81", "?\xC1\xF7"},  // 流
        {"a sequence cut off at the end", "a\xF0\x9F\x98", "a?"},
        {"a lone continuation byte", "a\x80z", "a?z"},
        {"a byte that starts nothing", "a\xFF\xFEz", "a??z"},
        {"an encoded surrogate", "a\xED\xA0\x80z", "a?z"},
        {"an overlong form", "a\xC0\xAFz", "a?z"},
        {"text GBK holds", "Z\xC3\xBCrich \xE6\xB2\xB3", "Z\xA8\xB9rich \xBA\xD3"},  // Zürich 河
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(win32::Utf8ToGbk(c.utf8), c.gbk);
        EXPECT_EQ(win32::NativePathToGbk(c.utf8), c.gbk);
    }

    const struct {
        const char* what;
        std::u16string utf16;
        std::string gbk;
    } units[] = {
        {"o with diaeresis", u"H\u00F6ri", "H?ri"},
        {"a surrogate pair", u"a\U0001F600z", "a?z"},
        {"a lone high surrogate", std::u16string{u'a', 0xD83D, u'z'}, "a?z"},
        {"a high surrogate at the end", std::u16string{u'a', 0xD83D}, "a?"},
        {"a lone low surrogate", std::u16string{u'a', 0xDE00, u'z'}, "a?z"},
        {"a pair the wrong way round", std::u16string{0xDE00, 0xD83D}, "??"},
        {"text GBK holds", u"Z\u00FCrich \u6CB3", "Z\xA8\xB9rich \xBA\xD3"},
    };
    for (const auto& c : units) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(win32::Utf16ToGbk(c.utf16), c.gbk);
    }
}

TEST(Codepage, LongTextsGrowPastTheirFirstBuffer) {
    // Each two-byte character becomes three bytes, more than the room first set aside.
    std::string gbk, utf8;
    for (int i = 0; i < 5000; ++i) {
        gbk += "\xD6\xD0";      // 中
        utf8 += "\xE4\xB8\xAD";
    }
    gbk += "\xFF";
    EXPECT_EQ(win32::GbkToUtf8(gbk), utf8 + "\xEF\xBF\xBD");
    gbk.pop_back();
    std::string exact;
    ASSERT_TRUE(win32::GbkToUtf8Exact(gbk, exact));
    EXPECT_EQ(exact, utf8);
    std::string into(gbk.size() + gbk.size() / 2 + 4, '#');
    ASSERT_EQ(win32::GbkToUtf8ExactInto(gbk.data(), gbk.size(), &into[0]), utf8.size());
    EXPECT_EQ(into.substr(0, utf8.size()), utf8);
    EXPECT_EQ(win32::Utf8ToGbk(utf8), gbk);
}

}  // namespace

namespace {

// UTF-8 -> GBK by iconv alone, as far as it converts (false at the first character it refuses).
bool IconvAll(iconv_t cd, const std::string& in, std::string& out) {
    if (cd == (iconv_t)-1) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(in.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = &out[0];
    size_t left = in.size(), room = out.size();
    const bool ok = iconv(cd, &src, &left, &dst, &room) != (size_t)-1 && left == 0;
    out.resize(out.size() - room);
    return ok;
}
bool IconvGbk(const std::string& utf8, std::string& out) {
    static const iconv_t cd = iconv_open("GBK", "UTF-8");
    return IconvAll(cd, utf8, out);
}
// GBK -> UTF-8 by iconv alone, the same way.
bool IconvUtf8(const std::string& gbk, std::string& out) {
    static const iconv_t cd = iconv_open("UTF-8", "GBK");
    return IconvAll(cd, gbk, out);
}

std::string Utf8Of(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

}  // namespace

// Texts written to attribute tables convert by table: for every pair of a byte 0x80-0xFF and any byte
// (alone, between ASCII, and before a last single byte), the table either declines or gives what iconv
// gives; it answers for every two-byte character GBK holds.
TEST(Codepage, GbkToUtf8ByTableIsWhatIconvGives) {
    int byTable = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            for (const std::string& text : {pair, "a" + pair + "z", pair + "7"}) {
                std::string into(text.size() + text.size() / 2 + 4, '#'), expected;
                const size_t used = win32::GbkToUtf8ExactInto(text.data(), text.size(), &into[0]);
                if (used == static_cast<size_t>(-1)) continue;
                ++byTable;
                ASSERT_TRUE(IconvUtf8(text, expected)) << std::hex << lead << ' ' << trail;
                ASSERT_EQ(into.substr(0, used), expected) << std::hex << lead << ' ' << trail;
            }
        }
    EXPECT_GT(byTable, 3 * 21000) << "the table takes the characters GBK holds";
}

// Texts read back from attribute tables convert by table where every character allows it: for every
// character of the Basic Multilingual Plane (between ASCII, alone and after a two-byte one), what the
// table gives is what iconv gives, and where the table does not answer Utf8ToGbk still converts as
// iconv does; malformed forms (overlong, cut short, a lone continuation byte, an encoded surrogate, four
// bytes) are never taken by the table and give one '?' each.
TEST(Codepage, Utf8ToGbkByTableIsWhatIconvGives) {
    int byTable = 0;
    for (unsigned cp = 1; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        for (const std::string& text : {Utf8Of(cp), "a" + Utf8Of(cp) + "z", Utf8Of(0x6CB3) + Utf8Of(cp)}) {
            std::string buf(text.size(), '\0'), expected;
            const size_t used = win32::Utf8ToGbkInto(text.data(), text.size(), &buf[0]);
            const bool converts = IconvGbk(text, expected);
            if (used != static_cast<size_t>(-1)) {
                ++byTable;
                ASSERT_TRUE(converts) << std::hex << cp;
                ASSERT_EQ(buf.substr(0, used), expected) << std::hex << cp;
            }
            if (converts) {
                ASSERT_EQ(win32::Utf8ToGbk(text), expected) << std::hex << cp;
            }
        }
    }
    EXPECT_GT(byTable, 3 * 21000) << "the table takes the characters GBK holds";
    for (const char* bad : {"\xC0\x80", "\xE0\x80\xBF", "\xE6\xB2", "\xE6", "\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80"}) {
        const std::string text = std::string("a") + bad;
        std::string buf(text.size(), '\0');
        EXPECT_EQ(win32::Utf8ToGbkInto(text.data(), text.size(), &buf[0]), static_cast<size_t>(-1)) << bad;
        EXPECT_EQ(win32::Utf8ToGbk(text).substr(0, 2), "a?") << bad;
    }
}
