// CGeoDEM's file formats: NSDTF-DEM ".dem" (read), CNSDTF-DEM ".grd" (read, write) and ARC/INFO BIL
// (".bil" data, ".hdr" header, ".blw" world file; read, window read, write), and the BIL helpers.
//
// Text is parsed from one buffered read of the whole file with a hand tokenizer (numbers in the "C"
// form); CR LF line ends are accepted everywhere. Companion files (".hdr", ".blw") are looked up
// without regard to case when the exact name is missing, as files made on case-blind systems often
// carry upper-case names.
#include "terrain/GeoDEM.h"
#include "terrain/DemProgress.h"
#include "terrain/TerrainFileSave.h"

#include "raster/WorldFile.h"

#include <afx/FileReplacement.h>
#include <afx/WinApp.h>
#include <ostrel/Units.h>
#include <win32/codepage.h>

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DEM_TAKE_AVX2 1
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kReadingDem[] = "正在读取DEM数据...";
const char kReadingBil[] = "正在读取Bil数据...";
const char kMissingBilFile[] = "读取ARC/INFO BIL格式DEM时缺少:";
const char kBadNbits[] = "不支持非32、16或8位的BIL格式DEM！";
const char kShortData[] = "DEM数据不完整: ";
const char kOutOfRange[] = "DEM的范围超出坐标范围: ";
const char kFloatBil[] = "不支持浮点型(PIXELTYPE FLOAT)的BIL格式DEM: ";
const char kSaveFailed[] = "DEM数据保存失败: ";
const char kForeignGrid[] = "不支持的DEM文件格式: ";
const char kManyBands[] = "不支持多波段的BIL格式DEM(NBANDS %ld): ";
const char kEmptyFile[] = "DEM文件为空: ";
const char kCutHeader[] = "DEM文件头不完整: ";
const char kBilLayout[] = "BIL文件头的数据排列不能读入(每行数据 %.15g 字节";
const char kValuesTooWide[] = "DEM的存储高程值(%ld 至 %ld)超出%d位BIL的范围(0 至 %ld)，未保存: ";
const char kInvalidTooWide[] = "DEM的无效值(%ld)超出%d位BIL的范围(0 至 %ld)，未保存: ";
const char kBadHeaderLine[] = "BIL文件头的第%d行不能读入(%s): ";
const char kNotSquare[] = "不支持格网不是正方形的BIL格式DEM(格网宽 %.15g, 高 %.15g): ";
const char kInDegrees[] = "DEM的坐标是经纬度(度), 不是米: 请先将格网投影: ";

std::string Native(const CString& path) { return win32::GbkPathToNative(std::string(static_cast<LPCTSTR>(path))); }

FILE* OpenFile(const CString& path, const char* mode) { return std::fopen(Native(path).c_str(), mode); }

// A companion file for reading: the exact name, else the one name in its folder that differs only in
// case.
// Only a plain file is opened (a link to one counts): a FIFO or a device found under a companion's name
// would block the load or never end it.
FILE* OpenPlainFile(const std::string& native, const char* mode)
{
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? std::fopen(native.c_str(), mode) : nullptr;
}

FILE* OpenCompanion(const CString& path, const char* mode)
{
    const std::string native = Native(path);
    if (FILE* fp = OpenPlainFile(native, mode)) return fp;
    namespace fs = std::filesystem;
    const fs::path p(native);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string want = p.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == want.size() &&
            std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return OpenPlainFile(it->path().string(), mode);
    }
    return nullptr;
}

bool ReadAll(FILE* fp, std::string& out)
{
    out.clear();
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out.append(buf, n);
    return !std::ferror(fp);
}

inline bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

// Whitespace-separated tokens of a NUL-terminated buffer.
struct Tokenizer {
    const char* p;
    const char* end;

    bool Next(std::string& token)
    {
        while (p < end && IsSpace(*p)) ++p;
        if (p >= end) return false;
        const char* s = p;
        while (p < end && !IsSpace(*p)) ++p;
        token.assign(s, p);
        return true;
    }
    bool Skip()
    {
        while (p < end && IsSpace(*p)) ++p;
        if (p >= end) return false;
        while (p < end && !IsSpace(*p)) ++p;
        return true;
    }
    bool Double(double& v)
    {
        while (p < end && IsSpace(*p)) ++p;
        if (p >= end) return false;
        char* e = nullptr;
        v = std::strtod(p, &e);
        if (e == p) return false;
        p = e;
        return true;
    }
    // A decimal integer as "%ld" reads it (sign, digits); values beyond 32 bits saturate.
    bool Long(LONG& v)
    {
        while (p < end && IsSpace(*p)) ++p;
        if (p >= end) return false;
        const char* s = p;
        bool neg = false;
        if (*s == '-' || *s == '+') neg = *s++ == '-';
        if (s >= end || *s < '0' || *s > '9') return false;
        int64_t n = 0;
        while (s < end && *s >= '0' && *s <= '9') {
            if (n < 0x100000000LL) n = n * 10 + (*s - '0');
            ++s;
        }
        if (neg) n = -n;
        v = n > 0x7FFFFFFF ? 0x7FFFFFFF : n < -0x7FFFFFFFLL - 1 ? static_cast<LONG>(-0x7FFFFFFFLL - 1) : static_cast<LONG>(n);
        // Anything glued to the number (a decimal part, an exponent) is left for the next read, as
        // "%ld" does.
        p = s;
        return true;
    }
};

LONG TruncLong(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

// A grid edge in whole units, rounded down, below zero as above it: truncated toward zero, the two edges
// of a grid across 0 moved toward each other and the grid came out a unit narrower than its cells. A
// value within the double rounding of a whole number is that number.
LONG FloorEdge(double v)
{
    const double whole = std::round(v);
    const bool isWhole = std::fabs(v - whole) <= 16 * DBL_EPSILON * std::max(1.0, std::fabs(v));
    return TruncLong(isWhole ? whole : std::floor(v));
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

CString Lower4(const CString& path)
{
    CString ext = path.Right(4);
    ext.MakeLower();
    return ext;
}

// The edges of a grid (in its file's unit) as bounds: false, after saying so, when one lies beyond the
// 32-bit coordinates the bounds hold (they would be clamped, and the grid placed wrong).
bool EdgesFit(double west, double south, double east, double north, const CString& path)
{
    for (double v : {west, south, east, north})
        if (!(v >= -2147483648.0 && v < 2147483648.0)) {
            AfxMessageBox(CString(kOutOfRange) + path);
            return false;
        }
    return true;
}

// A grid size that a single band can hold.
// Each side is bounded before the product is formed, so a header of huge sides cannot overflow it.
bool SizeOk(int64_t w, int64_t h)
{
    return w >= 1 && h >= 1 && w <= 0x3FFFFFFF && h <= 0x3FFFFFFF && w * h * 4 <= 0xFFFFFFFFLL;
}

// What a ".prj" (or a BIL header's PROJECTION key) says of a grid's coordinates.
using Crs = CrsKind;

// The header keys of a BIL ".hdr" as the reader understands them.
struct BilHeader {
    bool intel = true;
    bool floating = false;  // PIXELTYPE FLOAT: the values are IEEE floats
    bool signedInt = false; // PIXELTYPE SIGNEDINT: 8 and 16-bit values are two's complement
    bool hasPixelType = false;
    bool hasRows = false, hasCols = false, hasBits = false, hasHZoom = false, hasInvalid = false, hasOffset = false;
    LONG rows = 0, cols = 0, bits = 0, hzoom = 0, invalid = 0, offset = 0;
    // Another writers' no-data key (NODATA); kept only when it is a whole number a node can hold.
    bool hasNoData = false;
    LONG noData = 0;
    LONG bands = 1;  // NBANDS: a DEM is one band
    // The placement some writers put in the header instead of a world file: the centre of the
    // north-west cell and the cell sizes, with the precision each was written with (WrittenSlack).
    int placementKeys = 0;  // bit per key found: ULXMAP 1, ULYMAP 2, XDIM 4, YDIM 8
    double ulxmap = 0, ulymap = 0, xdim = 0, ydim = 0;
    double ulxSlack = 0, ulySlack = 0, xdimSlack = 0, ydimSlack = 0;
    // Where the values lie in the data file: SKIPBYTES bytes come before the first row; BANDROWBYTES and
    // TOTALROWBYTES, when given, are the bytes of a row (of one band, of all bands).
    double skipBytes = 0;
    bool hasBandRowBytes = false, hasTotalRowBytes = false;
    double bandRowBytes = 0, totalRowBytes = 0;
    // PROJECTION: GEOGRAPHIC (longitude and latitude in degrees), or the name of a projection.
    Crs crs = Crs::kUnknown;
};

// A header line that could not be read: its number (from 1) and its text as shown to the user.
struct BilHeaderFault {
    int line = 0;
    std::string text;
};

// The whole of text as a number ("C" form): false for anything else, a number with a tail included.
bool WholeNumber(const std::string& text, double& v)
{
    if (text.empty()) return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// A placement number of the header and the precision it was written with.
void Placed(const std::string& text, double& value, double& slack)
{
    value = std::strtod(text.c_str(), nullptr);
    slack = WrittenSlack(text.c_str(), text.c_str() + text.size());
}

// The keys whose value is a number.
bool NumericKey(const std::string& key)
{
    static const char* const kKeys[] = {"nrows",  "ncols",  "nbands", "nbits",  "bandrowbytes", "totalrowbytes",
                                        "hzoom",  "invalidvalue", "offset", "ulxmap", "ulymap", "xdim",
                                        "ydim",   "nodata", "skipbytes"};
    return std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; }) != std::end(kKeys);
}

bool KnownKey(const std::string& key)
{
    return NumericKey(key) || key == "byteorder" || key == "layout" || key == "bandgapbytes" || key == "pixeltype" ||
           key == "projection";
}

// One key and its value into h; false when a key that takes a number is given something else.
bool TakeBilKey(const std::string& key, const std::string& value, BilHeader& h)
{
    double v = 0;
    if (NumericKey(key) && !WholeNumber(value, v)) return false;
    // "I" and "LSBFIRST" (or any word starting with L) are little-endian; "M" and "MSBFIRST" are not.
    if (key == "byteorder") h.intel = !value.empty() && (value[0] == 'i' || value[0] == 'I' || value[0] == 'l' || value[0] == 'L');
    else if (key == "nrows") { h.rows = TruncLong(v); h.hasRows = true; }
    else if (key == "ncols") { h.cols = TruncLong(v); h.hasCols = true; }
    else if (key == "nbits") { h.bits = TruncLong(v); h.hasBits = true; }
    else if (key == "nbands") h.bands = TruncLong(v);
    else if (key == "hzoom") { h.hzoom = TruncLong(v); h.hasHZoom = true; }
    else if (key == "invalidvalue") { h.invalid = TruncLong(v); h.hasInvalid = true; }
    else if (key == "offset") { h.offset = TruncLong(v); h.hasOffset = true; }
    else if (key == "ulxmap") { Placed(value, h.ulxmap, h.ulxSlack); h.placementKeys |= 1; }
    else if (key == "ulymap") { Placed(value, h.ulymap, h.ulySlack); h.placementKeys |= 2; }
    else if (key == "xdim") { Placed(value, h.xdim, h.xdimSlack); h.placementKeys |= 4; }
    else if (key == "ydim") { Placed(value, h.ydim, h.ydimSlack); h.placementKeys |= 8; }
    else if (key == "skipbytes") h.skipBytes = v;
    else if (key == "bandrowbytes") {
        h.bandRowBytes = v;
        h.hasBandRowBytes = true;
    } else if (key == "totalrowbytes") {
        h.totalRowBytes = v;
        h.hasTotalRowBytes = true;
    } else if (key == "pixeltype") {
        h.hasPixelType = true;
        h.floating = Lower(value) == "float";
        h.signedInt = Lower(value) == "signedint";
    } else if (key == "projection") {
        h.crs = Lower(value) == "geographic" ? Crs::kGeographic : Crs::kProjected;
    } else if (key == "nodata") {
        h.hasNoData = v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0;
        if (h.hasNoData) h.noData = static_cast<LONG>(v);
    }
    return true;
}

// One line of a header: a key (its first word, any case) and its value, then, as older headers put
// several on a line, further keys and values; other keys are passed over with their values. A '#'
// starts a comment that runs to the end of the line, so words of a remark are never taken for keys.
// False when a key has no value on its line or a number key's value is not a number.
bool ReadBilHeaderLine(std::string line, BilHeader& h)
{
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    Tokenizer t{line.data(), line.data() + line.size()};
    std::string key, value;
    while (t.Next(key)) {
        key = Lower(key);
        const bool known = KnownKey(key);
        if (!t.Next(value)) return !known;
        if (known && !TakeBilKey(key, value, h)) return false;
    }
    return true;
}

// A header line as a message shows it: without its line end, control characters as blanks, and cut
// (between characters of the code page) after about 60 bytes.
std::string ShownLine(const std::string& line)
{
    std::string out;
    for (size_t i = 0; i < line.size();) {
        if (out.size() >= 60) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const size_t n = c >= 0x81 && c <= 0xFE && i + 1 < line.size() ? 2 : 1;
        if (n == 1 && c < 0x20) out += ' ';
        else out.append(line, i, n);
        i += n;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Reads a ".hdr" line by line (LF, CR LF or CR line ends). False when the file cannot be read, or at the
// first line that cannot (fault, when given, names it).
bool ParseBilHeader(FILE* fp, BilHeader& h, BilHeaderFault* fault = nullptr)
{
    std::string text;
    if (!ReadAll(fp, text)) return false;
    size_t pos = 0;
    for (int number = 1; pos < text.size(); ++number) {
        size_t eol = text.find_first_of("\r\n", pos);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(pos, eol - pos);
        if (!ReadBilHeaderLine(line, h)) {
            if (fault) *fault = BilHeaderFault{number, ShownLine(line)};
            return false;
        }
        // A CR LF pair ends one line.
        pos = eol + (eol + 1 < text.size() && text[eol] == '\r' && text[eol + 1] == '\n' ? 2 : 1);
    }
    return true;
}

// The six numbers of a world file, in double precision (single precision moves projected edges).
bool ReadWorldFile(FILE* fp, tagWorldFile& wf)
{
    std::string text;
    return ReadAll(fp, text) && ParseWorldFile(text.data(), text.size(), wf);
}

CString BilBase(const CString& path) { return path.Left(std::max(0, path.GetLength() - 4)); }

// Finishes a save of the BIL files of base that a killed process left between its renames (SaveAsBil
// commits the header first), so that no reader meets a header and a grid from different saves.
void FinishBilSave(const CString& base) { CFileReplacement::Recover(base + ".hdr"); }

enum class Placement { kRead, kUnreadable, kMissing };

// The six world-file numbers of a BIL: from base + ".blw" when it exists, else from the header's
// ULXMAP, ULYMAP, XDIM and YDIM when it holds all four (the same numbers: the north-west cell's
// centre, rows running south); kMissing when neither.
Placement ReadBilPlacement(const CString& base, const BilHeader& h, tagWorldFile& world)
{
    if (FILE* blw = OpenCompanion(base + ".blw", "rt")) {
        const bool ok = ReadWorldFile(blw, world);
        if (std::fclose(blw) != 0) AfxMessageBox(CString("The file ") + base + ".blw" + " was not closed\n");
        return ok ? Placement::kRead : Placement::kUnreadable;
    }
    if (h.placementKeys != 15) return Placement::kMissing;
    world = tagWorldFile{{h.xdim, 0.0, 0.0, -h.ydim, h.ulxmap, h.ulymap},
                         {h.xdimSlack, 0.0, 0.0, h.ydimSlack, h.ulxSlack, h.ulySlack}};
    return Placement::kRead;
}

// Whether the cells of a world file are square: the height of a row (|E|) equals the width of a column
// (A) within the precision both were written with, or within rounding of the arithmetic that wrote them.
bool SquareCells(const tagWorldFile& wf)
{
    const double a = wf.v[0], e = std::fabs(wf.v[3]);
    return std::fabs(a - e) <= wf.slack[0] + wf.slack[3] + 1e-9 * std::max(std::fabs(a), e);
}

// Converts one file row of n values of bits bits into 32-bit stored values; 8 and 16-bit values are
// sign-extended when isSigned (32-bit values are always taken as signed). Each kind has a loop of its
// own, so that the compiler converts many values at once.
void DecodeRow(const BYTE* src, LONG* dst, LONG n, int bits, bool intel, bool isSigned)
{
    constexpr bool littleHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    if (bits == 32) {
        if (intel == littleHost) {
            std::memcpy(dst, src, static_cast<size_t>(n) * 4);
            return;
        }
        for (LONG i = 0; i < n; ++i) {
            uint32_t u;
            std::memcpy(&u, src + static_cast<size_t>(i) * 4, 4);
            dst[i] = static_cast<LONG>(__builtin_bswap32(u));
        }
    } else if (bits == 16) {
        const bool swap = intel != littleHost;
        if (!swap && !isSigned) {
            for (LONG i = 0; i < n; ++i) {
                uint16_t u;
                std::memcpy(&u, src + static_cast<size_t>(i) * 2, 2);
                dst[i] = LONG(u);
            }
        } else if (!swap) {
            for (LONG i = 0; i < n; ++i) {
                int16_t u;
                std::memcpy(&u, src + static_cast<size_t>(i) * 2, 2);
                dst[i] = LONG(u);
            }
        } else {
            for (LONG i = 0; i < n; ++i) {
                uint16_t u;
                std::memcpy(&u, src + static_cast<size_t>(i) * 2, 2);
                u = __builtin_bswap16(u);
                dst[i] = isSigned ? LONG(static_cast<int16_t>(u)) : LONG(u);
            }
        }
    } else if (isSigned) {
        for (LONG i = 0; i < n; ++i) dst[i] = LONG(static_cast<int8_t>(src[i]));
    } else {
        for (LONG i = 0; i < n; ++i) dst[i] = LONG(src[i]);
    }
}

// Reads one row of n values of the given width from fp into dst, through row (room for the row's bytes)
// unless the file's values are already this machine's 32-bit integers, which go straight into dst.
bool ReadRow(FILE* fp, std::vector<BYTE>& row, LONG* dst, LONG n, int bits, bool intel, bool isSigned)
{
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(bits) / 8;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (bits == 32 && intel) return std::fread(dst, 1, bytes, fp) == bytes;
#endif
    if (std::fread(row.data(), 1, bytes, fp) != bytes) return false;
    DecodeRow(row.data(), dst, n, bits, intel, isSigned);
    return true;
}

// Reads the bytes from offset at of fd into count buffers in order; false on an error or at the end of
// the file before every buffer is full.
bool ReadScattered(int fd, iovec* parts, int count, off_t at)
{
    while (count > 0) {
        const ssize_t got = ::preadv(fd, parts, count, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size_t left = static_cast<size_t>(got);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// Copies a row of n values from src to dst (the same row, or rows apart), taking offset off every valid
// value, and widens [lo, hi] by them; the invalid value stays as it is and counts for neither end. The rows
// of a grid just read pass through here on their way into the band, so the range is found in the same
// pass that places them. Without branches, so that the compiler works on several values at once (masks,
// not conditions).
inline void TakeRowScalar(LONG* dst, const LONG* src, LONG n, LONG invalid, LONG offset, LONG& lo, LONG& hi)
{
    LONG a = lo, b = hi;
    const uint32_t off = static_cast<uint32_t>(offset);
    for (LONG c = 0; c < n; ++c) {
        const uint32_t x = static_cast<uint32_t>(src[c]);
        const uint32_t valid = 0u - static_cast<uint32_t>(src[c] != invalid);
        const uint32_t y = x - (off & valid);
        dst[c] = static_cast<LONG>(y);
        const LONG forLo = static_cast<LONG>((y & valid) | (static_cast<uint32_t>(kDemEmptyMin) & ~valid));
        const LONG forHi = static_cast<LONG>((y & valid) | (static_cast<uint32_t>(kDemEmptyMax) & ~valid));
        a = forLo < a ? forLo : a;
        b = forHi > b ? forHi : b;
    }
    lo = a;
    hi = b;
}

#if defined(DEM_TAKE_AVX2)
// Eight values at a time, lane for lane the scalar arithmetic. The band is written with streaming stores:
// a grid is far larger than the caches, and a store that first reads its line back from memory would
// cost a third more traffic than the copy itself. The caller fences once after the last row.
__attribute__((target("avx2"))) void TakeRowAvx2(LONG* dst, const LONG* src, LONG n, LONG invalid, LONG offset,
                                                 LONG& lo, LONG& hi)
{
    LONG c = 0;
    // Up to the first 32-byte boundary of dst, which streaming stores need.
    const LONG head = static_cast<LONG>(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / sizeof(LONG));
    if (head > 0) {
        c = std::min(head, n);
        TakeRowScalar(dst, src, c, invalid, offset, lo, hi);
    }
    const __m256i inv = _mm256_set1_epi32(invalid), off = _mm256_set1_epi32(offset);
    const __m256i emptyMin = _mm256_set1_epi32(kDemEmptyMin), emptyMax = _mm256_set1_epi32(kDemEmptyMax);
    __m256i vlo = _mm256_set1_epi32(lo), vhi = _mm256_set1_epi32(hi);
    for (; c + 8 <= n; c += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + c));
        const __m256i bad = _mm256_cmpeq_epi32(x, inv);
        const __m256i y = _mm256_sub_epi32(x, _mm256_andnot_si256(bad, off));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + c), y);
        vlo = _mm256_min_epi32(vlo, _mm256_blendv_epi8(y, emptyMin, bad));
        vhi = _mm256_max_epi32(vhi, _mm256_blendv_epi8(y, emptyMax, bad));
    }
    alignas(32) LONG l[8], h[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), vlo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(h), vhi);
    for (int i = 0; i < 8; ++i) {
        lo = std::min(lo, l[i]);
        hi = std::max(hi, h[i]);
    }
    if (c < n) TakeRowScalar(dst + c, src + c, n - c, invalid, offset, lo, hi);
}

bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

void TakeRow(LONG* dst, const LONG* src, LONG n, LONG invalid, LONG offset, LONG& lo, LONG& hi)
{
#if defined(DEM_TAKE_AVX2)
    if (HasAvx2()) return TakeRowAvx2(dst, src, n, invalid, offset, lo, hi);
#endif
    TakeRowScalar(dst, src, n, invalid, offset, lo, hi);
}

// Ends a run of TakeRow calls: their streaming stores are ordered before whatever reads the band next.
void TakeRowsDone()
{
#if defined(DEM_TAKE_AVX2)
    if (HasAvx2()) _mm_sfence();
#endif
}

// Appends the decimal form of v.
inline char* PutLong(char* out, LONG v)
{
    char tmp[12];
    int n = 0;
    uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) *out++ = '-';
    while (n) *out++ = tmp[--n];
    return out;
}

// The coordinate system text (WKT, or the older "Projection GEOGRAPHIC" form) of base + ".prj".
Crs ReadPrj(const CString& base)
{
    FILE* fp = OpenCompanion(base + ".prj", "rb");
    if (!fp) return Crs::kUnknown;
    std::string text;
    const bool ok = ReadAll(fp, text);
    std::fclose(fp);
    if (!ok) return Crs::kUnknown;
    return ClassifyCrsText(text);
}

}  // namespace

// A grid in longitude and latitude loads as one of metres a few metres wide: the user is told to
// project it. Its ".prj" decides when there is one; without, a cell below a centimetre on a grid that
// lies within longitudes and latitudes tells the case (no elevation grid in metres has such cells).
void CGeoDEM::SayWhenInDegrees(const CString& path)
{
    const CString base = path.Left(std::max(0, path.GetLength() - 4));
    Crs crs = ReadPrj(base);
    // Without a ".prj", a BIL header may say it itself (PROJECTION GEOGRAPHIC).
    if (crs == Crs::kUnknown && Lower4(path) == ".bil") {
        if (FILE* hdr = OpenCompanion(base + ".hdr", "rt")) {
            BilHeader h;
            if (ParseBilHeader(hdr, h)) crs = h.crs;
            std::fclose(hdr);
        }
    }
    bool degrees = crs == Crs::kGeographic;
    if (crs == Crs::kUnknown) {
        // On the ground, in the file's numbers, whatever unit and origin the grid is kept in.
        double west, south, east, north;
        GetPlacedGroundEdges(west, south, east, north);
        const double cell = ::ChangeUnit(m_nUnit, 6, GetCellSize());
        degrees = cell > 0.0 && cell < 0.01 && west >= -180 && east <= 360 && south >= -90 && north <= 90;
    }
    if (degrees) AfxMessageBox(CString(kInDegrees) + path);
}

// ---------------------------------------------------------------------------------------------------
// Loading

void CGeoDEM::ResetForLoad(const CString& path)
{
    m_strFileName = path;
    m_bFileEdges = false;
    ForgetExactPlacement();
    FreeSpareBand();
    if (m_BandArray.GetSize() == 1) {
        CGeoBandData* band = m_BandArray.GetAt(0);
        if (band && band->IsPrivateMemory() && band->GetBuffer() && band->GetExternFileName().IsEmpty()) {
            m_pSpareBand = band;
            m_BandArray.RemoveAll();
        }
    }
    m_BandArray.DeleteAllBands();
    m_ptExtent = CPoint(0, 0);
    m_wBitCount = 0;
    m_dAlfa = 0.0;
    m_dCompress = 0.0;
    m_lInvalid = kDemNoInvalid;
    m_lMax = kDemEmptyMax;
    m_lMin = kDemEmptyMin;
    m_bBitmapOutdated = 1;
}

void CGeoDEM::SetFileEdgesMm(double west, double south, double east, double north)
{
    m_dFileEdgesMm[0] = west;
    m_dFileEdgesMm[1] = south;
    m_dFileEdgesMm[2] = east;
    m_dFileEdgesMm[3] = north;
    m_bFileEdges = true;
}

namespace {

// A value within the double rounding of a whole number is that number.
bool NearWhole(double v)
{
    return std::fabs(v - std::round(v)) <= 16 * DBL_EPSILON * std::max(1.0, std::fabs(v));
}

// An edge in whole units outward of the cells: down for the west and south edges, up for the east and
// north ones, so that the bounds hold every cell; a value within rounding of a whole number is that
// number.
double OutwardEdge(double v, bool up)
{
    if (NearWhole(v)) return std::round(v);
    return up ? std::ceil(v) : std::floor(v);
}

bool FitsLong(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

}  // namespace

bool CGeoDEM::PlaceLoadedGrid(const CString& path)
{
    if (!m_bFileEdges) return true;
    m_bFileEdges = false;
    const double* mm = m_dFileEdgesMm;  // west, south, east, north
    const double cellM = ::ChangeUnit(m_nUnit, 6, GetCellSize());
    // Bounds of the edges (millimetres, origin already taken off) in unit; false when one leaves the
    // 32-bit coordinates.
    const auto place = [&](int unit, double ox, double oy) {
        double e[4];
        for (int i = 0; i < 4; ++i) e[i] = ::ChangeUnit(3, unit, mm[i] - (i % 2 ? oy : ox) * 1000.0);
        const double b[4] = {OutwardEdge(e[0], false), OutwardEdge(e[1], false), OutwardEdge(e[2], true),
                             OutwardEdge(e[3], true)};
        for (double v : b)
            if (!FitsLong(v)) return false;
        m_nUnit = unit;
        m_RasterParameter.m_dPixelSize = ::ChangeUnit(6, unit, cellM);
        m_dOriginX = ox;
        m_dOriginY = oy;
        m_rcBounds = CRect(static_cast<LONG>(b[0]), static_cast<LONG>(b[1]), static_cast<LONG>(b[2]),
                           static_cast<LONG>(b[3]));
        PlaceExactly(e[0], e[1], e[2], e[3]);
        return true;
    };
    // Whole metres on every edge: metres, as such grids always were kept.
    bool wholeMetres = true;
    for (int i = 0; i < 4; ++i) wholeMetres = wholeMetres && NearWhole(mm[i] / 1000.0);
    if (wholeMetres && place(6, 0.0, 0.0)) return true;
    // Otherwise millimetres: from the ground's origin, or, past the 32-bit range there (any northing
    // beyond 2 147 483.647 m), from whole thousands of kilometres below the south-west corner, as an
    // image takes its origin; the layer the grid joins takes that origin when it has none of its own.
    if (place(3, 0.0, 0.0)) return true;
    if (place(3, std::trunc(mm[0] / 1e9) * 1e6, std::trunc(mm[1] / 1e9) * 1e6)) return true;
    // A grid more than 2 000 km across: metres, the placement finer than them kept beside.
    if (place(6, 0.0, 0.0)) return true;
    AfxMessageBox(CString(kOutOfRange) + path);
    return false;
}

void CGeoDEM::FreeSpareBand()
{
    delete m_pSpareBand;
    m_pSpareBand = nullptr;
}

CGeoBandData* CGeoDEM::NodeBand(uint64_t bytes)
{
    if (bytes == 0 || bytes > 0xFFFFFFFFull) return nullptr;
    if (m_pSpareBand && m_pSpareBand->GetLength() == bytes) {
        CGeoBandData* band = m_pSpareBand;
        m_pSpareBand = nullptr;
        return band;
    }
    // Not of this size: its memory goes back before the new band takes its own.
    FreeSpareBand();
    CGeoBandData* band = new CGeoBandData();
    if (band->Create(nullptr, nullptr, static_cast<DWORD>(bytes), 0) && band->GetBuffer()) return band;
    delete band;
    return nullptr;
}

int CGeoDEM::LoadRasterFile(CString path)
{
    ResetForLoad(path);
    if (Lower4(path) == ".bil") FinishBilSave(BilBase(path));
    FILE* fp = OpenFile(path, "rb");
    if (!fp) {
        FreeSpareBand();
        AfxMessageBox(CString("can't open this file: ") + path);
        return 0;
    }
    const CString ext = Lower4(path);
    // A file of no bytes is what a save cut off by a power cut can leave: said, not taken for a grid.
    if (std::fseek(fp, 0, SEEK_END) == 0 && std::ftell(fp) == 0) {
        std::fclose(fp);
        FreeSpareBand();
        AfxMessageBox(CString(kEmptyFile) + path);
        return 0;
    }
    std::rewind(fp);
    int result = 0;
    if (ext == ".dem") result = LoadDemText(fp, path);
    else if (ext == ".grd") result = LoadGrdText(fp, path);
    else if (ext == ".bil") result = LoadBilData(fp, path);
    else AfxMessageBox(CString(kForeignGrid) + path);
    std::fclose(fp);
    FreeSpareBand();
    if (result && !PlaceLoadedGrid(path)) {
        m_BandArray.DeleteAllBands();
        result = 0;
    }
    if (result) SayWhenInDegrees(path);
    return result;
}

namespace {

// Reads H rows of W values (north row first) from t into band; min and max over the valid values.
// Returns false when the values run out.
bool ReadTextValues(Tokenizer& t, LONG* v, LONG w, LONG h, LONG invalid, LONG& lo, LONG& hi)
{
    for (LONG k = 0; k < h; ++k) {
        LONG* row = v + static_cast<size_t>(h - 1 - k) * w;
        for (LONG c = 0; c < w; ++c) {
            if (!t.Long(row[c])) return false;
            if (row[c] == invalid) continue;
            if (row[c] < lo) lo = row[c];
            if (row[c] > hi) hi = row[c];
        }
        demprogress::Step(static_cast<int>((static_cast<int64_t>(k) + 1) * 100 / h));
    }
    return true;
}

// A grid file that holds another format than its extension names: said, naming the format when it is
// one of the grids other programs write under the same extension (Surfer's, which GDAL writes too).
// An empty file is left to the caller.
void SayNotThisFormat(const std::string& text, const char* expected, const CString& path)
{
    if (text.empty()) return;
    const std::string head = text.substr(0, 4);
    const char* what = head == "DSAA"   ? "Surfer文本格式(DSAA)"
                       : head == "DSBB" ? "Surfer 6二进制格式(DSBB)"
                       : head == "DSRB" ? "Surfer 7二进制格式(DSRB)"
                                        : nullptr;
    if (what)
        AfxMessageBox(CString("不支持") + what + "的DEM文件: " + path);
    else
        AfxMessageBox(CString("不是") + expected + "格式的DEM文件: " + path);
}

// A text grid of count values needs at least two characters a value (a digit and a separator; the
// last may end the file). A header asking for more than the rest of the file can hold is short data,
// found before the band is allocated rather than after reading to the end.
bool TextCanHold(const Tokenizer& t, int64_t count) { return count <= (static_cast<int64_t>(t.end - t.p) + 1) / 2; }

}  // namespace

int CGeoDEM::LoadDemText(FILE* fp, const CString& path)
{
    std::string text;
    if (!ReadAll(fp, text)) return 0;
    Tokenizer t{text.data(), text.data() + text.size()};
    std::string mark;
    if (!t.Next(mark) || mark != "NSDTF-DEM") {
        SayNotThisFormat(text, "NSDTF-DEM", path);
        return 0;
    }
    double alfa, compress, x0, y0, dx, dy, hzoom;
    LONG rows, cols;
    if (!t.Skip() || !t.Skip() || !t.Double(alfa) || !t.Double(compress) || !t.Double(x0) || !t.Double(y0) ||
        !t.Double(dx) || !t.Double(dy) || !t.Long(rows) || !t.Long(cols) || !t.Double(hzoom)) {
        AfxMessageBox(CString(kCutHeader) + path);
        return 0;
    }
    (void)dx;
    // A header that would overflow the band size or make the scale infinite is not a grid.
    if (!SizeOk(cols, rows) || !(hzoom > 0.0) || !(dy > 0.0) || !std::isfinite(x0) || !std::isfinite(y0)) return 0;
    const double cell = dy;
    m_dAlfa = alfa;
    m_dCompress = compress;
    m_ptExtent = CPoint(cols - 1, rows - 1);
    m_wBitCount = 32;
    m_dwBytesPerRow = static_cast<DWORD>(cols) * 4u;
    m_nUnit = 6;
    m_dScale = 1.0 / hzoom;
    m_lInvalid = TruncLong(-99999.0 * hzoom - 0.5);
    m_RasterParameter.m_dPixelSize = cell;
    if (!EdgesFit(x0, y0 - rows * cell, x0 + cols * cell, y0, path)) return 0;
    m_rcBounds = CRect(FloorEdge(x0), FloorEdge(y0 - rows * cell), FloorEdge(x0 + cols * cell), FloorEdge(y0));
    SetFileEdgesMm(x0 * 1000.0, (y0 - rows * cell) * 1000.0, (x0 + cols * cell) * 1000.0, y0 * 1000.0);
    if (!TextCanHold(t, static_cast<int64_t>(rows) * cols)) {
        AfxMessageBox(CString(kShortData) + path);
        return 0;
    }
    CGeoBandData* band = NodeBand(static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) * 4u);
    if (!band) {
        AfxMessageBox("malloc failure(Load raster file)!");
        return 0;
    }
    demprogress::Begin(kReadingDem);
    LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
    const bool complete = ReadTextValues(t, reinterpret_cast<LONG*>(band->GetBuffer()), cols, rows, m_lInvalid, lo, hi);
    demprogress::End();
    if (!complete) {
        delete band;
        AfxMessageBox(CString(kShortData) + path);
        return 0;
    }
    m_lMin = lo;
    m_lMax = hi;
    m_BandArray.Add(band);
    return 1;
}

int CGeoDEM::LoadGrdText(FILE* fp, const CString& path)
{
    std::string text;
    if (!ReadAll(fp, text)) return 0;
    // The first line (at most 79 characters) names the format.
    size_t eol = text.find('\n');
    if (eol == std::string::npos) eol = text.size();
    const std::string first = text.substr(0, std::min<size_t>(eol, 79));
    if (first.find("CNSDTF-DEM") == std::string::npos) {
        SayNotThisFormat(text, "CNSDTF-DEM", path);
        return 0;
    }
    const size_t bodyStart = std::min(text.size(), eol + (eol < 79 ? 1 : 0));
    // The header is short: scan it from a bounded copy.
    const std::string head = text.substr(bodyStart, 4096);
    double version = 0, alfa = 0, x0 = 0, y0 = 0, dx = 0, dy = 0, hzoom = 0;
    int compress = 0;
    long long rows = 0, cols = 0;
    int used = -1;
    const int got = std::sscanf(head.c_str(),
                                "%*s%lf%*s%lf%*s%*s%*s%d%*s%lf%*s%lf%*s%lf%*s%lf%*s%lld%*s%lld%*s%*s%*s%lf%*s%*s%*s%*s%n",
                                &version, &alfa, &compress, &x0, &y0, &dx, &dy, &rows, &cols, &hzoom, &used);
    if (got != 10 || used <= 0) {
        AfxMessageBox(CString(kCutHeader) + path);
        return 0;
    }
    if (!SizeOk(cols, rows) || !(hzoom > 0.0) || !(dy > 0.0) || !std::isfinite(x0) || !std::isfinite(y0)) return 0;
    (void)version;
    (void)dx;
    const double cell = dy;
    m_dAlfa = alfa;
    m_ptExtent = CPoint(static_cast<LONG>(cols) - 1, static_cast<LONG>(rows) - 1);
    m_wBitCount = 32;
    m_dwBytesPerRow = static_cast<DWORD>(cols) * 4u;
    m_nUnit = 6;
    m_dScale = 1.0 / hzoom;
    m_lInvalid = -99999;
    m_RasterParameter.m_dPixelSize = cell;
    if (!EdgesFit(x0, y0 - rows * cell, x0 + cols * cell, y0, path)) return 0;
    m_rcBounds = CRect(FloorEdge(x0), FloorEdge(y0 - rows * cell), FloorEdge(x0 + cols * cell), FloorEdge(y0));
    SetFileEdgesMm(x0 * 1000.0, (y0 - rows * cell) * 1000.0, (x0 + cols * cell) * 1000.0, y0 * 1000.0);
    Tokenizer t{text.data() + bodyStart + used, text.data() + text.size()};
    if (!TextCanHold(t, rows * cols)) {
        AfxMessageBox(CString(kShortData) + path);
        return 0;
    }
    CGeoBandData* band = NodeBand(static_cast<uint64_t>(rows * cols) * 4u);
    if (!band) {
        AfxMessageBox("malloc failure(DataBuf)!");
        return 0;
    }
    demprogress::Begin(kReadingDem);
    LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
    const bool complete = ReadTextValues(t, reinterpret_cast<LONG*>(band->GetBuffer()), static_cast<LONG>(cols),
                                         static_cast<LONG>(rows), m_lInvalid, lo, hi);
    demprogress::End();
    if (!complete) {
        delete band;
        AfxMessageBox(CString(kShortData) + path);
        return 0;
    }
    m_lMin = lo;
    m_lMax = hi;
    m_BandArray.Add(band);
    return 1;
}

int CGeoDEM::ReadBilInfoFile(CString path, int& reserved, int& intelOrder, UINT& bits)
{
    reserved = 0;
    intelOrder = 1;
    tagBilData data;
    return ReadBilInfoFileImpl(path, intelOrder, bits, data);
}

int CGeoDEM::ReadBilInfoFileImpl(CString path, int& intelOrder, UINT& bits, tagBilData& data)
{
    const CString base = BilBase(path);
    FinishBilSave(base);
    FILE* hdr = OpenCompanion(base + ".hdr", "rt");
    if (!hdr) {
        AfxMessageBox(CString(kMissingBilFile) + base + ".hdr");
        return 0;
    }
    BilHeader h;
    BilHeaderFault fault;
    const bool parsed = ParseBilHeader(hdr, h, &fault);
    if (std::fclose(hdr) != 0) AfxMessageBox(CString("The file ") + base + ".hdr" + " was not closed\n");
    if (!parsed) {
        if (fault.line > 0) {
            CString text;
            text.Format(kBadHeaderLine, fault.line, fault.text.c_str());
            AfxMessageBox(text + base + ".hdr");
        }
        return 0;
    }
    tagWorldFile wf;
    const Placement placement = ReadBilPlacement(base, h, wf);
    if (placement == Placement::kMissing) {
        AfxMessageBox(CString(kMissingBilFile) + base + ".blw");
        return 0;
    }
    const double* const world = wf.v;
    const bool worldOk = placement == Placement::kRead;
    // Sizes, cell and hzoom from files are validated before anything divides or allocates by them.
    if (!worldOk || !SizeOk(h.cols, h.rows) || (h.hasHZoom && h.hzoom <= 0) || !(world[0] > 0.0) ||
        !std::isfinite(world[4]) || !std::isfinite(world[5]))
        return 0;
    // The grid holds one cell size: rows of another height than the columns' width would land short or
    // long of the file's true edges. Refused, naming both, unless they differ only by how they were
    // written.
    if (!SquareCells(wf)) {
        CString text;
        text.Format(kNotSquare, world[0], std::fabs(world[3]));
        AfxMessageBox(text + path);
        return 0;
    }
    // Values stored as floating point would be taken for integers of the same bits: refused, not misread.
    if (h.floating) {
        AfxMessageBox(CString(kFloatBil) + path);
        return 0;
    }
    // Rows of further bands would be read as more rows of the first.
    if (h.bands > 1) {
        CString text;
        text.Format(kManyBands, static_cast<long>(h.bands));
        AfxMessageBox(text + path);
        return 0;
    }
    {
        const double c = world[0], w = world[4] - c / 2, n = world[5] + c / 2;
        if (!EdgesFit(w, n - h.rows * c, h.cols * c + w, n, path)) return 0;
    }
    if (h.hasBits) bits = static_cast<UINT>(h.bits);
    // The values start SKIPBYTES into the data file. Rows of other lengths than the packed values (a
    // padded row, or one shorter than its values) are read differently by different programs, GDAL
    // keeping to packed rows: such a grid is refused, named, rather than read with its nodes moved.
    {
        const bool skipOk = h.skipBytes >= 0 && h.skipBytes == std::trunc(h.skipBytes) && h.skipBytes < 1e15;
        const double packed = static_cast<double>(h.cols) * bits / 8;
        const bool knownWidth = bits == 8 || bits == 16 || bits == 32;
        const bool rowsOk = !knownWidth || ((!h.hasBandRowBytes || h.bandRowBytes == packed) &&
                                            (!h.hasTotalRowBytes || h.totalRowBytes == packed));
        if (!skipOk || !rowsOk) {
            CString text, part;
            text.Format(kBilLayout, packed);
            const struct {
                bool given;
                const char* name;
                double value;
            } keys[] = {{true, "SKIPBYTES", h.skipBytes},
                        {h.hasBandRowBytes, "BANDROWBYTES", h.bandRowBytes},
                        {h.hasTotalRowBytes, "TOTALROWBYTES", h.totalRowBytes}};
            for (const auto& key : keys)
                if (key.given) {
                    part.Format(", %s %.15g", key.name, key.value);
                    text += part;
                }
            AfxMessageBox(text + "): " + path);
            return 0;
        }
        data.skip = static_cast<LONGLONG>(h.skipBytes);
    }
    intelOrder = h.intel ? 1 : 0;
    if (h.hasHZoom) {
        m_dScale = 1.0 / h.hzoom;
        m_bHZoomGiven = 1;
    }
    // The library's own key wins over another writer's NODATA: it is the one SetBilInvalidElevation
    // edits.
    if (h.hasInvalid || h.hasNoData) {
        m_lInvalid = h.hasInvalid ? h.invalid : h.noData;
        m_bInvalidGiven = 1;
    }
    // A negative NODATA without PIXELTYPE can only mean signed values (GDAL reads such a file so too).
    data.isSigned = h.signedInt || (!h.hasPixelType && h.hasNoData && h.noData < 0);
    if (h.hasOffset) m_lOffset = h.offset;
    m_ptExtent = CPoint(h.cols - 1, h.rows - 1);
    const double cell = world[0];
    m_RasterParameter.m_dPixelSize = cell;
    m_dAlfa = world[1];
    const double west = world[4] - cell / 2, north = world[5] + cell / 2;
    // Edges meant to be whole but written a little off are taken as whole (WorldFile.h); the others are
    // rounded down.
    const auto edge = [&wf](double v, int centre, double cells) {
        return FloorEdge(SnapToWhole(v, EdgeSlack(wf, centre, 0, cells)));
    };
    m_rcBounds = CRect(edge(west, 4, 0.5), edge(north - h.rows * cell, 5, h.rows + 0.5),
                       edge(h.cols * cell + west, 4, h.cols + 0.5), edge(north, 5, 0.5));
    // The same edges in millimetres, taken to the whole millimetre where the file's digits allow, as an
    // image's world file is (see PlaceLoadedGrid).
    const auto edgeMm = [&wf](double v, int centre, double cells) {
        return SnapToWhole(v * 1000.0, 1000.0 * EdgeSlack(wf, centre, 0, cells));
    };
    SetFileEdgesMm(edgeMm(west, 4, 0.5), edgeMm(north - h.rows * cell, 5, h.rows + 0.5),
                   edgeMm(h.cols * cell + west, 4, h.cols + 0.5), edgeMm(north, 5, 0.5));
    m_nUnit = 6;
    m_wBitCount = 32;
    m_dwBytesPerRow = static_cast<DWORD>(h.cols) * 4u;
    if (!m_bHZoomGiven) m_dScale = 0.1;
    if (!m_bInvalidGiven) m_lInvalid = 0;
    return 1;
}

int CGeoDEM::LoadBilData(FILE* fp, const CString& path)
{
    int intel = 1;
    UINT bits = 0;
    tagBilData data;
    if (!ReadBilInfoFileImpl(path, intel, bits, data)) {
        AfxMessageBox("读BIL信息文件失败！");
        return 0;
    }
    const bool isSigned = data.isSigned;
    const LONG w = GetWidth(), h = GetHeight();
    if (bits != 8 && bits != 16 && bits != 32) {
        AfxMessageBox(kBadNbits);
        return 0;
    }
    const size_t rowBytes = static_cast<size_t>(w) * bits / 8;
    // The rows start after the header's skipped bytes. A data file shorter than that and the header's
    // grid is short data: said before the band is allocated.
    const int64_t here = data.skip;
    if (fseeko(fp, 0, SEEK_END) != 0) return 0;
    const int64_t size = ftello(fp);
    if (size < 0) return 0;
    if (size < here ||
        static_cast<uint64_t>(size - here) < static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(h) ||
        fseeko(fp, static_cast<off_t>(here), SEEK_SET) != 0) {
        AfxMessageBox(CString(kShortData) + path);
        return 0;
    }
    CGeoBandData* band = NodeBand(static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u);
    if (!band) {
        AfxMessageBox("malloc failure(DataBuf)!");
        return 0;
    }
    demprogress::Begin(kReadingBil);
    LONG* v = reinterpret_cast<LONG*>(band->GetBuffer());
    const LONG invalid = m_lInvalid, offset = m_lOffset;
    LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
    // A stretch of rows at a time is read into a buffer the caches hold; each row is converted there
    // (unless the file's values are this machine's own 32-bit integers already) and moved to its place
    // in the band as its range is found, so the band is written once and never read while loading.
    const LONG batch = std::max<LONG>(1, static_cast<LONG>((size_t(256) << 10) / rowBytes));
    std::vector<LONG> stretch((static_cast<size_t>(batch) * rowBytes + 3) / 4);
    const bool native = bits == 32 && (intel != 0) == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    std::vector<LONG> converted(native ? 0 : static_cast<size_t>(w));
    off_t at = static_cast<off_t>(here);
    for (LONG k = 0; k < h; k += batch) {
        const LONG n = std::min(batch, h - k);
        iovec part{stretch.data(), rowBytes * static_cast<size_t>(n)};
        if (!ReadScattered(::fileno(fp), &part, 1, at)) {
            TakeRowsDone();
            delete band;
            AfxMessageBox(CString(kShortData) + path);
            demprogress::End();
            return 0;
        }
        at += static_cast<off_t>(rowBytes) * n;
        for (LONG i = 0; i < n; ++i) {
            LONG* dst = v + static_cast<size_t>(h - 1 - (k + i)) * w;
            if (native) {
                TakeRow(dst, stretch.data() + static_cast<size_t>(i) * w, w, invalid, offset, lo, hi);
            } else {
                DecodeRow(reinterpret_cast<const BYTE*>(stretch.data()) + static_cast<size_t>(i) * rowBytes,
                          converted.data(), w, static_cast<int>(bits), intel != 0, isSigned);
                TakeRow(dst, converted.data(), w, invalid, offset, lo, hi);
                demprogress::Step(static_cast<int>((static_cast<int64_t>(k) + i + 1) * 100 / h));
            }
        }
        if (native) demprogress::Step(static_cast<int>((static_cast<int64_t>(k) + n) * 100 / h));
    }
    TakeRowsDone();
    demprogress::End();
    m_lMin = lo;
    m_lMax = hi;
    m_BandArray.Add(band);
    return 1;
}

int CGeoDEM::LoadBilBlock(CString path, CRect rect, int applyOffset)
{
    m_strFileName = path;
    int intel = 1;
    UINT bits = 0;
    tagBilData data;
    if (!ReadBilInfoFileImpl(path, intel, bits, data)) return 0;
    const bool isSigned = data.isSigned;
    const LONG wf = GetWidth(), hf = GetHeight();
    const double cell = GetCellSize();
    const double north = GetMaxY(), west = m_rcBounds.left;
    rect.NormalizeRect();
    const LONG bh = TruncLong(rect.Height() / cell + 0.5), bw = TruncLong(rect.Width() / cell + 0.5);
    const LONG r0 = TruncLong((north - rect.bottom) / cell + 0.5), c0 = TruncLong((rect.left - west) / cell + 0.5);
    // A window reaching outside the file would seek before its start or read the next rows.
    if (bw < 1 || bh < 1 || r0 < 0 || c0 < 0 || r0 + bh > hf || c0 + bw > wf) return 0;
    if (bits != 8 && bits != 16 && bits != 32) {
        AfxMessageBox(kBadNbits);
        return 0;
    }
    FILE* fp = OpenFile(path, "rb");
    if (!fp) {
        AfxMessageBox(CString("无法打开: ") + path);
        return 0;
    }
    CGeoBandData* band = new CGeoBandData();
    if (!band->Create(nullptr, nullptr, static_cast<DWORD>(static_cast<int64_t>(bw) * bh * 4), 0) || !band->GetBuffer()) {
        delete band;
        std::fclose(fp);
        AfxMessageBox("malloc failure(DataBuf)!");
        return 0;
    }
    demprogress::Begin(kReadingBil);
    LONG* v = reinterpret_cast<LONG*>(band->GetBuffer());
    const size_t rowBytes = static_cast<size_t>(bw) * bits / 8;
    std::vector<BYTE> row(rowBytes);
    const LONG invalid = m_lInvalid;
    const LONG offset = (applyOffset || m_lOffset > 0) ? m_lOffset : 0;
    LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
    for (LONG k = 0; k < bh; ++k) {
        const int64_t pos = data.skip + ((static_cast<int64_t>(r0) + k) * wf + c0) * bits / 8;
        LONG* dst = v + static_cast<size_t>(bh - 1 - k) * bw;
        if (fseeko(fp, static_cast<off_t>(pos), SEEK_SET) != 0 ||
            !ReadRow(fp, row, dst, bw, static_cast<int>(bits), intel != 0, isSigned)) {
            delete band;
            std::fclose(fp);
            AfxMessageBox(CString(kShortData) + path);
            demprogress::End();
            return 0;
        }
        for (LONG c = 0; c < bw; ++c) {
            if (dst[c] == invalid) continue;
            dst[c] -= offset;
            if (dst[c] < lo) lo = dst[c];
            if (dst[c] > hi) hi = dst[c];
        }
        demprogress::Step(static_cast<int>((static_cast<int64_t>(k) + 1) * 100 / bh));
    }
    demprogress::End();
    std::fclose(fp);
    m_ptExtent = CPoint(bw - 1, bh - 1);
    m_dwBytesPerRow = static_cast<DWORD>(bw) * 4u;
    m_rcBounds = rect;
    ForgetExactPlacement();
    m_lMin = lo;
    m_lMax = hi;
    m_BandArray.DeleteAllBands();
    m_BandArray.Add(band);
    m_bBitmapOutdated = 1;
    SayWhenInDegrees(path);
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

// v in the format's usual digits (fixed, with decimals decimals) when they give v back; otherwise in as
// many digits as give it back: a cell of 1/1200 of a degree written to six decimals moves the grid's
// far edge by up to half a millionth a cell, a corner at a fraction of a millimetre by that fraction.
std::string ExactNumber(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    if (std::strtod(text, nullptr) == v) return text;
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

void CGeoDEM::GroundCorner(double& west, double& north, double& cell) const
{
    double south, east;
    GetPlacedGroundEdges(west, south, east, north);
    cell = ::ChangeUnit(m_nUnit, 6, GetCellSize());
}

int CGeoDEM::SaveAsGrd(CString path)
{
    const LONG* v = Nodes();
    if (!v) return 0;
    CTerrainFileSave save;
    FILE* fp = save.Open(path, "w");
    if (!fp) return save.Report(kSaveFailed, path);
    const LONG w = GetWidth(), h = GetHeight();
    // The corner in ground coordinates (the origin added): whole metres as before, else to the
    // millimetre, else in every digit its placement has (a grid in degrees).
    const auto groundText = [](double v) { return v == std::trunc(v) ? ExactNumber(v, 0) : ExactNumber(v, 3); };
    double west, north, cell;
    GroundCorner(west, north, cell);
    const std::string x0 = groundText(west), y0 = groundText(north), dx = ExactNumber(cell, 3);
    char head[1024];
    const int n = std::snprintf(head, sizeof head,
                                "DataMark: CNSDTF-DEM\nVersion: 1.0\nAlfa: %.3lf\nUnit: M\nCompress: 0\nX0: %s\nY0: %s\n"
                                "DX: %s\nDY: %s\nRow: %d\nCol: %d\nValuetype: Integer\nHzoom: %d\nMinV: %ld\nMaxV: %ld\n",
                                m_dAlfa, x0.c_str(), y0.c_str(), dx.c_str(),
                                dx.c_str(), static_cast<int>(h), static_cast<int>(w),
                                static_cast<int>(TruncLong(1.0 / m_dScale + 0.5)), static_cast<long>(m_lMin),
                                static_cast<long>(m_lMax));
    bool ok = std::fwrite(head, 1, static_cast<size_t>(n), fp) == static_cast<size_t>(n);
    const LONG invalid = m_lInvalid;
    std::vector<char> buf(static_cast<size_t>(w) * 13 + 2);
    for (LONG k = 0; k < h && ok; ++k) {
        const LONG* row = v + static_cast<size_t>(h - 1 - k) * w;
        char* out = buf.data();
        for (LONG c = 0; c < w; ++c) {
            out = PutLong(out, row[c] == invalid ? -99999 : row[c]);
            *out++ = (c + 1) % 10 == 0 ? '\n' : ' ';
        }
        *out++ = '\n';
        const size_t len = static_cast<size_t>(out - buf.data());
        ok = std::fwrite(buf.data(), 1, len, fp) == len;
    }
    if (!save.Close(fp, path, ok) || !save.Commit()) return save.Report(kSaveFailed, path);
    return 1;
}

int CGeoDEM::SaveAsBil(CString path, int nbits)
{
    const LONG* v = Nodes();
    if (!v) return 0;
    if (nbits != 8 && nbits != 16 && nbits != 32) {
        AfxMessageBox(kBadNbits);
        return 0;
    }
    const LONG w = GetWidth(), h = GetHeight();
    const size_t count = static_cast<size_t>(w) * h;
    const LONG invalid = m_lInvalid;
    if (nbits != 32) {
        // An unsigned narrow file cannot hold what does not fit: refuse rather than wrap heights into
        // other heights or no-data into heights, and say which values do not fit.
        const LONG top = nbits == 8 ? 0xFF : 0xFFFF;
        bool anyInvalid = false;
        LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
        for (size_t i = 0; i < count; ++i) {
            if (v[i] == invalid) {
                anyInvalid = true;
                continue;
            }
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        CString text;
        if (lo <= hi && (lo < 0 || hi > top))
            text.Format(kValuesTooWide, static_cast<long>(lo), static_cast<long>(hi), nbits, static_cast<long>(top));
        else if (anyInvalid && (invalid < 0 || invalid > top))
            text.Format(kInvalidTooWide, static_cast<long>(invalid), nbits, static_cast<long>(top));
        if (!text.IsEmpty()) {
            AfxMessageBox(text + path);
            return 0;
        }
    }
    CString base, data;
    if (Lower4(path) == ".bil") {
        base = path.Left(path.GetLength() - 4);
        data = path;
    } else {
        base = path;
        data = path + ".bil";
    }
    // The three files are one save: the header goes first, as readers look for a commit left unfinished
    // under its name (CFileReplacement::Recover).
    CTerrainFileSave save;
    const CString hdrName = base + ".hdr", blwName = base + ".blw";
    FILE* hdr = save.Open(hdrName, "w");
    if (!hdr) return save.Report(kSaveFailed, path);
    const int rowBytes = static_cast<int>(w) * (nbits / 8);
    bool ok = std::fprintf(hdr,
                 "BYTEORDER      I\nLAYOUT       BIL\nNROWS         %d\nNCOLS         %d\nNBANDS        1\nNBITS         %d\n"
                 "BANDROWBYTES         %d\nTOTALROWBYTES        %d\nBANDGAPBYTES         0\nHZoom        %d\nInvalidValue         %d\n",
                 static_cast<int>(h), static_cast<int>(w), nbits, rowBytes, rowBytes,
                 static_cast<int>(TruncLong(1.0 / m_dScale + 0.5)), static_cast<int>(invalid)) > 0;
    // Readers that follow the format's own rules take 32-bit data as unsigned unless told.
    if (ok && nbits == 32) ok = std::fprintf(hdr, "PIXELTYPE SIGNEDINT\n") > 0;
    // Other readers know no-data only by NODATA: the same value, written when the file's values can
    // hold it (a narrow file is unsigned, and a negative NODATA would make readers take it as signed).
    const LONG narrowTop = nbits == 8 ? 0xFF : 0xFFFF;
    if (ok && (nbits == 32 || (invalid >= 0 && invalid <= narrowTop)))
        ok = std::fprintf(hdr, "NODATA               %ld\n", static_cast<long>(invalid)) > 0;
    if (!save.Close(hdr, hdrName, ok)) return save.Report(kSaveFailed, path);
    FILE* blw = save.Open(blwName, "w");
    if (!blw) return save.Report(kSaveFailed, path);
    // Ground coordinates: the origin added, so that a DEM moved to a layer's origin is still placed.
    double west, north, cell;
    GroundCorner(west, north, cell);
    ok = std::fprintf(blw, "%s\n%f\n0.00000000000000\n%s\n%s\n%s\n", ExactNumber(cell, 6).c_str(), m_dAlfa,
                      ExactNumber(-cell, 6).c_str(), ExactNumber(west + cell / 2, 6).c_str(),
                      ExactNumber(north - cell / 2, 6).c_str()) > 0;
    if (!save.Close(blw, blwName, ok)) return save.Report(kSaveFailed, path);
    FILE* fp = save.Open(data, "wb");
    if (!fp) return save.Report(kSaveFailed, path);
    std::vector<BYTE> buf(static_cast<size_t>(rowBytes));
    for (LONG k = 0; k < h && ok; ++k) {
        const LONG* row = v + static_cast<size_t>(h - 1 - k) * w;
        BYTE* out = buf.data();
        for (LONG c = 0; c < w; ++c) {
            const uint32_t u = static_cast<uint32_t>(row[c]);
            *out++ = static_cast<BYTE>(u);
            if (nbits >= 16) *out++ = static_cast<BYTE>(u >> 8);
            if (nbits == 32) {
                *out++ = static_cast<BYTE>(u >> 16);
                *out++ = static_cast<BYTE>(u >> 24);
            }
        }
        ok = std::fwrite(buf.data(), 1, buf.size(), fp) == buf.size();
    }
    if (!save.Close(fp, data, ok) || !save.Commit()) return save.Report(kSaveFailed, path);
    return 1;
}

// ---------------------------------------------------------------------------------------------------
// BIL helpers

int GetBilRange(CString path, double& x1, double& y1, double& x2, double& y2)
{
    const CString base = BilBase(path);
    FinishBilSave(base);
    FILE* hdr = OpenCompanion(base + ".hdr", "rt");
    if (!hdr) return 0;
    BilHeader h;
    const bool parsed = ParseBilHeader(hdr, h);
    std::fclose(hdr);
    tagWorldFile wf;
    if (!parsed || ReadBilPlacement(base, h, wf) != Placement::kRead) return 0;
    const double* const world = wf.v;
    // The file's true extent: rows of their own height when the cells are not square (such a grid is not
    // loaded, see ReadBilInfoFileImpl).
    const double cell = world[0], rowHeight = SquareCells(wf) ? cell : std::fabs(world[3]);
    x1 = world[4] - cell / 2;
    y1 = world[5] + rowHeight / 2;
    x2 = x1 + h.cols * cell;
    y2 = y1 - h.rows * rowHeight;
    return 1;
}

int GetBilResolution(CString path, double& dx, double& dy)
{
    const CString base = BilBase(path);
    FinishBilSave(base);
    BilHeader h;
    if (FILE* hdr = OpenCompanion(base + ".hdr", "rt")) {
        if (!ParseBilHeader(hdr, h)) h = BilHeader();
        std::fclose(hdr);
    }
    tagWorldFile wf;
    if (ReadBilPlacement(base, h, wf) != Placement::kRead) return 0;
    dx = std::fabs(wf.v[0]);
    dy = std::fabs(wf.v[3]);
    return 1;
}

namespace {

// The base of the invalid-value and offset editors.
CString EditorBase(const CString& path)
{
    if (path.GetLength() >= 4 && path.Right(4) == ".bil") return path.Left(path.GetLength() - 4);
    const int dot = path.ReverseFind('.');
    return dot >= 0 ? path.Left(dot) : path;
}

// Sets key's line in base + ".hdr" to line (the whole file rewritten, other lines kept as they were).
// 1 done, 0 open failure (message shown), -1 the file could not be written back.
int EditHeader(const CString& base, const char* key, const std::string& line)
{
    const CString name = base + ".hdr";
    FinishBilSave(base);
    FILE* fp = OpenCompanion(name, "rb");
    if (!fp) {
        AfxMessageBox(CString("无法打开文件:") + name);
        return 0;
    }
    std::string text;
    const bool readOk = ReadAll(fp, text);
    std::fclose(fp);
    if (!readOk) return -1;
    std::string out;
    bool done = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        const size_t next = eol == std::string::npos ? text.size() : eol + 1;
        const std::string current = text.substr(pos, next - pos);
        Tokenizer t{current.data(), current.data() + current.size()};
        std::string first;
        if (!done && t.Next(first) && Lower(first) == key) {
            out += line;
            done = true;
        } else {
            out += current;
        }
        pos = next;
    }
    if (!done) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += line;
    }
    CTerrainFileSave save;
    FILE* wf = save.Open(name, "wb");
    if (!wf) return -1;
    const bool ok = std::fwrite(out.data(), 1, out.size(), wf) == out.size();
    return save.Close(wf, name, ok) && save.Commit() ? 1 : -1;
}

std::string Line(const char* format, long value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

int SetBilHZoom(CString path, UINT value)
{
    const CString base = BilBase(path);
    const int r = EditHeader(base, "hzoom", Line("HZoom   %ld\n", static_cast<long>(static_cast<int>(value))));
    if (r < 0) {
        AfxMessageBox(CString("文件： ") + base + ".hdr" + "不能关闭\n");
        return 0;
    }
    return r;
}

int SetBilInvalidElevation(CString path, LONG value)
{
    const CString base = EditorBase(path);
    const int r = EditHeader(base, "invalidvalue", Line("invalidvalue   %ld\n", value));
    if (r < 0) AfxMessageBox(CString("The file ") + base + ".hdr" + " was not closed\n");
    return r == 0 ? 0 : 1;
}

int SetBilElevationOffset(CString path, LONG value)
{
    const CString base = EditorBase(path);
    const int r = EditHeader(base, "offset", Line("offset   %ld\n", value));
    if (r < 0) AfxMessageBox(CString("The file ") + base + ".hdr" + " was not closed\n");
    return r == 0 ? 0 : 1;
}
