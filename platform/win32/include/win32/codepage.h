// Conversion between code page 936 (GBK), the encoding of every string inside the system,
// and UTF-8 / UTF-16, the encodings of the operating system, the font engine and the terminal.
#pragma once

#include <string>
#include <cstdint>

namespace win32 {

// GBK bytes -> UTF-8. What is not valid GBK becomes one U+FFFD per character: a lead byte with a byte
// that can trail it (0x40..0x7E, 0x80..0xFE) is one character even when GBK assigns the pair nothing; a
// lead byte without one, or a byte that starts nothing, is one on its own (an ASCII byte after it is
// kept). Valid text converts unchanged in meaning.
std::string GbkToUtf8(const std::string& gbk);

// GBK bytes -> UTF-8 into utf8 (its buffer reused), for text that must come back unchanged: true when
// every byte converts and the UTF-8 converts back to exactly the same bytes; false otherwise (utf8 then
// holds nothing of use).
bool GbkToUtf8Exact(const std::string& gbk, std::string& utf8);

// The common case of GbkToUtf8Exact without a string to size: the n bytes at gbk as UTF-8 at out, which
// has room for n + n / 2 + 4 bytes (some past the text may be written). Gives the bytes of the text
// written, or (size_t)-1 when a character is neither ASCII nor one of the two-byte characters that
// convert both ways unchanged into the Basic Multilingual Plane: GbkToUtf8Exact then has the answer.
size_t GbkToUtf8ExactInto(const char* gbk, size_t n, char* out);

// UTF-8 -> GBK. Each character GBK cannot hold becomes one '?', whatever its length in UTF-8. Malformed
// UTF-8 also gives one '?' per character: a lead byte with the continuation bytes that follow it (up to
// the count it announces; cut short, at the end or by another byte, it is what there is of it); a byte
// that starts nothing is one on its own.
std::string Utf8ToGbk(const std::string& utf8);

// The common case of Utf8ToGbk without a string to size: the n bytes at utf8 as GBK at out, which has
// room for n bytes. Gives the bytes written, or (size_t)-1 when a character is neither ASCII nor a
// character of the Basic Multilingual Plane that a two-byte GBK character converts from and back
// unchanged (malformed UTF-8 included): Utf8ToGbk then has the answer. When it answers, it is Utf8ToGbk's.
size_t Utf8ToGbkInto(const char* utf8, size_t n, char* out);

// UTF-16LE code units -> GBK. Each character GBK cannot hold becomes one '?': a surrogate pair is one
// character; a lone surrogate (at the end or not) is one too.
std::string Utf16ToGbk(const std::u16string& utf16);

// True when the byte starts a two-byte GBK character (0x81..0xFE); its trail byte
// (0x40..0xFE, which includes '\\', '@' and ASCII letters) always belongs to it.
inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// A path as stored (GBK, '\\' or '/' separators) -> a path for the file system (UTF-8, '/').
// Backslashes inside a two-byte character are left alone.
std::string GbkPathToNative(const std::string& gbkPath);

// A file-system path (UTF-8) -> GBK, separators unchanged.
std::string NativePathToGbk(const std::string& nativePath);

}  // namespace win32
