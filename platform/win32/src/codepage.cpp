#include "win32/codepage.h"

#include <iconv.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace win32 {
namespace {

// One converter per direction and thread, opened on first use: opening a converter costs far more
// than converting a short string, and every attribute value and path goes through here.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != (iconv_t)-1) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// How many bytes at p (left of them, at least one) make up the character iconv stopped at, in the
// encoding converted from: the whole of it is skipped and replaced once. A character that converts to
// nothing (or is malformed) is still one character: skipping a byte at a time would replace each of its
// bytes, and could read a trail byte as the start of another character.
using CharLength = size_t (*)(const unsigned char* p, size_t left);

// UTF-8: a lead byte and the continuation bytes that follow it, up to the count it announces (an
// overlong form, an encoded surrogate or a code past U+10FFFF is one bad character, a truncated one is
// what there is of it); a byte that starts nothing is one on its own.
size_t Utf8CharLength(const unsigned char* p, size_t left) {
    const unsigned char c = p[0];
    const size_t announced = c >= 0xC0 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF7 ? 4 : 1;
    size_t n = 1;
    while (n < announced && n < left && (p[n] & 0xC0) == 0x80) ++n;
    return n;
}

// UTF-16LE: a surrogate pair is one character; a lone surrogate or any other unit is one unit (an odd
// last byte is one on its own).
size_t Utf16LeCharLength(const unsigned char* p, size_t left) {
    if (left < 2) return left;
    const unsigned unit = p[0] | (p[1] << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
        const unsigned next = p[2] | (p[3] << 8);
        if (next >= 0xDC00 && next <= 0xDFFF) return 4;
    }
    return 2;
}

// GBK: a lead byte and a byte that can trail it (0x40..0x7E, 0x80..0xFE) are one character even when
// the pair is unassigned; anything else is one byte, so an ASCII byte after a lone lead byte stays.
size_t GbkCharLength(const unsigned char* p, size_t left) {
    if (left >= 2 && IsGbkLeadByte(p[0]) && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F) return 2;
    return 1;
}

// Converts with iconv; a character that does not convert is replaced by `bad` once and skipped whole, so
// that bad data never stops the conversion or loses the rest of the string.
std::string Convert(iconv_t cd, const char* in, size_t len, const std::string& bad, CharLength charLength) {
    if (cd == (iconv_t)-1) return std::string(in, len);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every string
    // Converted straight into the result, which grows when a conversion runs out of room.
    std::string out(len * 2 + 16, '\0');
    size_t used = 0;
    char* src = const_cast<char*>(in);
    size_t left = len;
    while (left > 0) {
        if (out.size() - used < 16) out.resize(out.size() * 2);
        char* dst = &out[used];
        size_t room = out.size() - used;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        used = static_cast<size_t>(dst - out.data());
        if (r == (size_t)-1) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (a sequence cut off at the end): iconv stopped at the character's first
            // byte; replace the character and go on.
            out.replace(used, bad.size(), bad);
            used += bad.size();
            const size_t step = charLength(reinterpret_cast<const unsigned char*>(src), left);
            src += step;
            left -= step;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    out.resize(used);
    return out;
}

// Converts all of `in` into `out` (its buffer reused); false at the first byte that does not convert.
bool ConvertAll(iconv_t cd, const char* in, size_t len, std::string& out) {
    if (cd == (iconv_t)-1) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(len * 2 + 16);
    char* src = const_cast<char*>(in);
    size_t left = len;
    size_t used = 0;
    while (left > 0) {
        char* dst = &out[used];
        size_t room = out.size() - used;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        used = static_cast<size_t>(dst - out.data());
        if (r != (size_t)-1) break;
        if (errno != E2BIG) return false;
        out.resize(out.size() * 2);
    }
    out.resize(used);
    return true;
}

iconv_t GbkToUtf8Cd() {
    thread_local Converter c("UTF-8", "GBK");
    return c.Get();
}
iconv_t Utf8ToGbkCd() {
    thread_local Converter c("GBK", "UTF-8");
    return c.Get();
}
iconv_t Utf16ToGbkCd() {
    thread_local Converter c("GBK", "UTF-16LE");
    return c.Get();
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
    return Convert(GbkToUtf8Cd(), gbk.data(), gbk.size(), "\xEF\xBF\xBD", GbkCharLength);
}

namespace {

// Every two-byte GBK character that converts to one character of the Basic Multilingual Plane and back
// to the same two bytes, with that character's UTF-8 form: built once from the converters themselves,
// so a text of such characters (and ASCII) converts by table to exactly what they would give.
class TwoByteTable {
public:
    TwoByteTable() : m_utf8(kLeads * kTrails), m_gbk(0x10000, 0) {
        std::string out, back;
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                if (!ConvertAll(GbkToUtf8Cd(), pair, 2, out) || out.size() < 2 || out.size() > 3) continue;
                if (!ConvertAll(Utf8ToGbkCd(), out.data(), out.size(), back) || back != std::string(pair, 2)) continue;
                Entry& e = m_utf8[static_cast<size_t>(lead - 0x80) * kTrails + trail];
                e.size = static_cast<uint8_t>(out.size());
                std::memcpy(e.bytes, out.data(), out.size());
                // The character converts back to exactly this pair, so no other pair can claim it.
                const unsigned char* u = reinterpret_cast<const unsigned char*>(out.data());
                const unsigned cp = out.size() == 2 ? ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu)
                                                    : ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
                m_gbk[cp] = static_cast<uint16_t>((lead << 8) | trail);
            }
    }
    // Converts in[0..n) into out (room for n + n / 2 + 4 bytes) while every character is ASCII or in the
    // table, a character's UTF-8 form copied whole (4 bytes, the ones past it overwritten by the next
    // or cut off); gives how many bytes of in it took, and the bytes written in *pUsed. Its
    // pointers are held in locals: the bytes written could alias anything the compiler cannot see as
    // distinct, so members read through this would be read again for every character.
    size_t PutAll(const unsigned char* in, size_t n, char* out, size_t* pUsed) const {
        const Entry* const table = m_utf8.data();
        const unsigned char* p = in;
        const unsigned char* const end = in + n;
        char* o = out;
        // Every character but a last single byte has a byte after it to look at (n = 0 takes none).
        const unsigned char* const last = n ? end - 1 : end;
        while (p < last) {
            const unsigned c = *p;
            if (c < 0x80) {
                *o++ = static_cast<char>(c);
                ++p;
                continue;
            }
            // A byte that leads nothing (0x80, 0xFF), or one that cannot trail its lead, has an empty
            // entry: one look-up checks both bytes, read as one number less the first lead's 0x8000.
            const Entry& e = table[static_cast<size_t>((c << 8) | p[1]) - 0x80 * kTrails];
            const size_t size = e.size;
            if (size == 0) break;
            std::memcpy(o, &e, sizeof e);
            o += size;
            p += 2;
        }
        if (p == last && p != end && *p < 0x80) *o++ = static_cast<char>(*p++);
        *pUsed = static_cast<size_t>(o - out);
        return static_cast<size_t>(p - in);
    }
    // The way back: converts the UTF-8 in[0..n) into out (room for n bytes) while every character is
    // ASCII or one of the table's, written in its shortest form; gives the bytes written, or
    // (size_t)-1 at the first character that is not.
    size_t TakeAll(const unsigned char* in, size_t n, char* out) const {
        const uint16_t* table = m_gbk.data();
        size_t i = 0, used = 0;
        while (i < n) {
            const unsigned c = in[i];
            if (c < 0x80) {
                out[used++] = static_cast<char>(c);
                ++i;
                continue;
            }
            unsigned cp;
            if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
                cp = ((c & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
                i += 2;
            } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
                cp = ((c & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
                if (cp < 0x800) return static_cast<size_t>(-1);  // an overlong form: malformed
                i += 3;
            } else {
                return static_cast<size_t>(-1);
            }
            const unsigned g = table[cp];
            if (!g) return static_cast<size_t>(-1);
            out[used++] = static_cast<char>(g >> 8);
            out[used++] = static_cast<char>(g & 0xFF);
        }
        return used;
    }

private:
    // A row for every byte from 0x80 up and a column for every byte after it, so that the two bytes
    // index the table as they are.
    static const int kLeads = 0x100 - 0x80, kTrails = 0x100;
    // Four bytes, so that a character is copied whole: its UTF-8 bytes, then their count.
    struct Entry {
        char bytes[3] = {0, 0, 0};
        uint8_t size = 0;
    };
    std::vector<Entry> m_utf8;
    // By code point of the Basic Multilingual Plane: the pair that converts to it and back (0 for none).
    std::vector<uint16_t> m_gbk;
};

const TwoByteTable& Table() {
    static const TwoByteTable table;
    return table;
}

}  // namespace

bool GbkToUtf8Exact(const std::string& gbk, std::string& utf8) {
    // By table while every character is ASCII or in it; anything else goes through the converters.
    // Written straight into the result: a character grows from two bytes to three at most, and the
    // table writes four at a time.
    const size_t n = gbk.size();
    utf8.resize(n + n / 2 + 4);
    size_t used = 0;
    const bool byTable = Table().PutAll(reinterpret_cast<const unsigned char*>(gbk.data()), n, &utf8[0], &used) == n;
    utf8.resize(used);
    if (byTable) return true;
    thread_local std::string back;
    return ConvertAll(GbkToUtf8Cd(), gbk.data(), gbk.size(), utf8) &&
           ConvertAll(Utf8ToGbkCd(), utf8.data(), utf8.size(), back) && back == gbk;
}

size_t GbkToUtf8ExactInto(const char* gbk, size_t n, char* out) {
    size_t used = 0;
    return Table().PutAll(reinterpret_cast<const unsigned char*>(gbk), n, out, &used) == n ? used : static_cast<size_t>(-1);
}

size_t Utf8ToGbkInto(const char* utf8, size_t n, char* out) {
    return Table().TakeAll(reinterpret_cast<const unsigned char*>(utf8), n, out);
}

std::string Utf8ToGbk(const std::string& utf8) {
    // By table when every character is in it (GBK is never longer than UTF-8 there).
    std::string out(utf8.size(), '\0');
    const size_t used = Utf8ToGbkInto(utf8.data(), utf8.size(), &out[0]);
    if (used != static_cast<size_t>(-1)) {
        out.resize(used);
        return out;
    }
    return Convert(Utf8ToGbkCd(), utf8.data(), utf8.size(), "?", Utf8CharLength);
}

std::string Utf16ToGbk(const std::u16string& utf16) {
    return Convert(Utf16ToGbkCd(), reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2, "?", Utf16LeCharLength);
}

std::string GbkPathToNative(const std::string& gbkPath) {
    std::string p;
    p.reserve(gbkPath.size());
    for (size_t i = 0; i < gbkPath.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(gbkPath[i]);
        if (IsGbkLeadByte(c) && i + 1 < gbkPath.size()) {
            p += gbkPath[i];
            p += gbkPath[++i];
        } else if (c == '\\') {
            p += '/';
        } else {
            p += gbkPath[i];
        }
    }
    return GbkToUtf8(p);
}

std::string NativePathToGbk(const std::string& nativePath) { return Utf8ToGbk(nativePath); }

}  // namespace win32
