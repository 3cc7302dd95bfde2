// TIFF files through libtiff.
#include "brisca/GeoTIFF.h"
#include "brisca/NewDIB.h"

#include <afx/FileReplacement.h>
#include <win32/codepage.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The save's own temporary (made by CFileReplacement::Add) opened for libtiff to write: not created,
// not truncated, never through a link.
TiffPtr OpenTiffTemporary(const CString& temp)
{
    BriscaRegisterGeoTIFFTags();
    const std::string native = win32::GbkPathToNative((LPCSTR)temp);
    const int fd = ::open(native.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    TIFF* tif = TIFFFdOpen(fd, native.c_str(), "w");
    if (!tif) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return TiffPtr(tif);
}

// The most bytes of pixels an image may have: what the image object can address.
const uint64_t kImageCap = (uint64_t)1 << 31;

// The memory the machine can give a read now (MemAvailable), in bytes; when the kernel does not say,
// the physical memory.
uint64_t AvailableMemory()
{
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
        std::fclose(f);
        if (found) return (uint64_t)kb * 1024;
    }
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? (uint64_t)pages * (uint64_t)size : UINT64_MAX;
}

// The most bytes of samples one byte of a compressed block can give, for the codecs whose format
// bounds it: PackBits 128 from 2; LZW of 12-bit codes, its table cleared every ~4,000 codes, about
// 1,400; deflate 1,032; a Zstandard block of one repeated byte, 128 KB from 4 bytes; LZMA (an xz
// stream of LZMA2 chunks, each at most 2 MB of samples and at least about ten bytes: a chunk header and
// a range coder of its own) about 210,000. Other codecs (JPEG, WebP, LERC...) have no such bound worth
// the name: 0, and their decoder alone says whether a block holds what its header claims.
uint64_t MostExpansion(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 2048;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return 1040;
    case COMPRESSION_ZSTD: return 32768;
    case COMPRESSION_LZMA: return 262144;
    default: return 0;
    }
}

// A block (strip or tile) the file does not hold: no offset or no bytes. It reads as the fill (no-data,
// else 0), as GDAL reads a sparse file's missing blocks.
bool BlockAbsent(TIFF* tif, uint32_t block)
{
    return TIFFGetStrileOffset(tif, block) == 0 || TIFFGetStrileByteCount(tif, block) == 0;
}

// The rows of block (a strip or a tile of any plane) that lie in the image: a short last strip, or the
// last row of tiles, which holds only the rows the image has.
uint32_t BlockRows(TIFF* tif, uint32_t block, uint32_t height)
{
    uint32_t rows = 0;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0, width = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        if (tw == 0 || th == 0) return 0;
        const uint64_t across = (width + (uint64_t)tw - 1) / tw, down = (height + (uint64_t)th - 1) / th;
        const uint64_t y = (block % (across * down)) / across * th;
        rows = (uint32_t)std::min<uint64_t>(th, height - std::min<uint64_t>(y, height));
    } else {
        uint32_t rps = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        rps = std::max<uint32_t>(1, std::min(rps, height));
        const uint64_t perPlane = (height + (uint64_t)rps - 1) / rps;
        const uint64_t y = block % perPlane * rps;
        rows = (uint32_t)std::min<uint64_t>(rps, height - std::min<uint64_t>(y, height));
    }
    return rows;
}

// Whether the blocks the file holds can give the samples they are read for, where the compression
// bounds what a byte can give: each decoded block, as much of it as lies in the image, against its
// bytes (each cut at the file's size) times that bound. Blocks the file does not hold claim nothing.
// A header that claims more (an image near 2^31 pixels a side over a few kilobytes) is refused before
// anything is sized from it. Under other codecs only a claim beyond any image is refused here.
bool DataCanFill(TIFF* tif, uint32_t height)
{
    const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // A codec's own largest picture: a JPEG block wider or taller than 65,500 pixels, a WebP one than
    // 16,383, is none its decoder can give.
    const uint32_t largestSide = compression == COMPRESSION_JPEG ? 65500 : compression == COMPRESSION_WEBP ? 16383 : 0;
    if (largestSide != 0 && n > 0) {
        uint32_t bw = 0, bh = 0;
        if (tiled) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &bw);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &bh);
        } else {
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &bw);
            bh = height;
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bh);
            bh = std::min(bh, height);
        }
        if (bw > largestSide || bh > largestSide) return false;
    }
    uint64_t stored = 0, claimed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (BlockAbsent(tif, i)) continue;
        stored = std::min(fileSize, stored + std::min(TIFFGetStrileByteCount(tif, i), fileSize));
        const uint32_t rows = BlockRows(tif, i, height);
        const uint64_t size = tiled ? TIFFVTileSize64(tif, rows) : TIFFVStripSize64(tif, rows);
        if (size == 0 && rows != 0) return false;
        claimed += size;
        if (claimed > kImageCap * 8) return false;
    }
    const uint64_t most = MostExpansion(compression);
    return most == 0 || claimed <= stored * most + 65536;
}

// The largest number of bytes the file stores for one block, cut at the file's size: libtiff reads a
// block's stored bytes whole before it decodes them, a strip read a row at a time too.
uint64_t LargestStored(TIFF* tif)
{
    const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    const uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t most = 0;
    for (uint32_t i = 0; i < n; ++i) most = std::max(most, std::min(TIFFGetStrileByteCount(tif, i), fileSize));
    return most;
}

// Bytes of a bottom-up image of width x height at bitCount, rows padded to 4 bytes.
uint64_t ImageBytes(uint32_t width, uint32_t height, int bitCount)
{
    return ((uint64_t)width * bitCount + 31) / 32 * 4 * height;
}

// The largest block a read decodes at once: a tile, or a strip (every plane's, when the colour reader
// takes them together).
uint64_t LargestBlock(TIFF* tif, bool allPlanes)
{
    uint16_t spp = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const uint64_t one = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    return allPlanes && planar == PLANARCONFIG_SEPARATE ? one * spp : one;
}

// What libtiff reports about the file being read, counted on the reading thread. While a block is
// decoded (inside a DecodeWatch), every warning and every error makes the block damaged: a decoder
// that runs out of data or meets a corrupt byte says so (JPEG's "Premature end of JPEG file" and
// "Corrupt JPEG data" are warnings, and it invents the rest of the block; PackBits discards bytes
// that overrun a row with a warning), and a block it has said that of is not shown. While the
// directory is read, the one report that matters is a block table shorter than the blocks the header
// claims: libtiff pads it with blocks of no data, which must not read as blocks left out on purpose.
struct ReadReports {
    bool decoding = false;
    int decodeFaults = 0;
    bool shortBlockTable = false;
};
thread_local ReadReports t_reports;

// The block (strip or tile, 0-based, planes one after another) whose decoding failed last on this
// thread, for the message that says which; UINT32_MAX when none did.
thread_local uint32_t t_failedBlock = UINT32_MAX;

void NoteReport(const char* module, const char* fmt)
{
    // The one report that says a block holds more than the image needs of it, not less: a last strip
    // whose JPEG image is as tall as the others, its rows past the image's end unread.
    static const char kTallLastStrip[] = "JPEG strip size exceeds expected dimensions";
    const bool more = fmt && std::strncmp(fmt, kTallLastStrip, sizeof kTallLastStrip - 1) == 0;
    if (t_reports.decoding) t_reports.decodeFaults += more ? 0 : 1;
    else if (module && std::strcmp(module, "TIFFFetchStripThing") == 0) t_reports.shortBlockTable = true;
}

void QuietHandler(const char*, const char*, va_list) {}

#if TIFFLIB_VERSION >= 20221213
// Handlers of one open file (libtiff 4.5 on): nothing another thread sets for all files reaches them.
int ReadReportHandler(TIFF*, void*, const char* module, const char* fmt, va_list)
{
    NoteReport(module, fmt);
    return 1;
}
#else
void ReadReportGlobalHandler(const char* module, const char* fmt, va_list) { NoteReport(module, fmt); }
#endif

// The file at path opened for reading, its reports counted in t_reports (reset here).
TiffPtr OpenTiffForRead(const CString& path)
{
    BriscaRegisterGeoTIFFTags();
    t_reports = ReadReports{};
    t_failedBlock = UINT32_MAX;
    const std::string native = win32::GbkPathToNative((LPCSTR)path);
    // Read through the file, not a mapping of it: a mapped file's pages would count against the read's
    // memory as much as the image does.
#if TIFFLIB_VERSION >= 20221213
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, ReadReportHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ReadReportHandler, nullptr);
    TIFF* tif = TIFFOpenExt(native.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif);
#else
    TIFFSetWarningHandler(ReadReportGlobalHandler);
    TIFFSetErrorHandler(ReadReportGlobalHandler);
    return TiffPtr(TIFFOpen(native.c_str(), "rm"));
#endif
}

class DecodeWatch {
public:
    DecodeWatch() { t_reports.decoding = true, t_reports.decodeFaults = 0; }
    ~DecodeWatch() { t_reports.decoding = false; }
    DecodeWatch(const DecodeWatch&) = delete;
    DecodeWatch& operator=(const DecodeWatch&) = delete;
    bool Faulted() const { return t_reports.decodeFaults != 0; }
};

// A buffer of n bytes left as the allocator gives it: its pages are taken as a decoder writes them, so
// a block that fails early has not taken the memory its header claimed.
using RawBuffer = std::unique_ptr<BYTE[]>;
RawBuffer NewRawBuffer(size_t n) { return RawBuffer(new (std::nothrow) BYTE[std::max<size_t>(n, 1)]); }

// Decoded samples of the image: rows x cols pixels whose top-left pixel is (x, y), top row first, each
// row stride bytes after the one above (0: every row is the same), packed as the file packs them.
struct Piece {
    uint32_t x = 0, y = 0, cols = 0, rows = 0;
    const BYTE* data = nullptr;
    size_t stride = 0;
};

// The samples of the first image, a piece at a time, through one buffer of one block: all samples of a
// pixel together, or, in a file of separate planes, those of plane sample alone. Strips are decoded a
// row at a time, tiles a tile at a time, and only as far down as the image goes: the last row of
// tiles may hold only the image's rows. Blocks the file does not hold read as fill (a sample value of 8
// or 16 bits repeated; 0 for narrower samples). A block its decoder cannot give in full, or says
// anything about while decoding it, ends the pieces with Failed() true and is noted in t_failedBlock.
class BlockReader {
public:
    BlockReader(TIFF* tif, uint32_t width, uint32_t height, int bitsPerPixel, uint16_t sample = 0, int fillBits = 0,
                unsigned fill = 0)
        : m_tif(tif), m_width(width), m_height(height), m_bits(bitsPerPixel), m_sample(sample), m_fillBits(fillBits),
          m_fill(fill)
    {
        m_tiled = TIFFIsTiled(tif) != 0;
        m_rowBytes = ((size_t)width * bitsPerPixel + 7) / 8;
        if (m_tiled) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tw);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_th);
            m_failed = m_tw == 0 || m_th == 0 || ((size_t)m_tw * bitsPerPixel) % 8 != 0;
            if (!m_failed) {
                m_blockRow = (size_t)m_tw * bitsPerPixel / 8;
                m_failed = (uint64_t)TIFFTileRowSize64(tif) != m_blockRow;
            }
        } else {
            const tmsize_t line = TIFFScanlineSize(tif);
            m_failed = line <= 0 || (size_t)line < m_rowBytes;
            m_blockRow = m_failed ? 0 : (size_t)line;
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_th);
            m_th = std::max<uint32_t>(1, std::min(m_th, height));
        }
    }

    bool Failed() const { return m_failed; }

    // The next piece, left to right and down the image; false at the end or on failure.
    bool Next(Piece& p)
    {
        if (m_failed || m_y >= m_height) return false;
        return m_tiled ? NextTile(p) : NextRow(p);
    }

private:
    bool NextTile(Piece& p)
    {
        const uint32_t rows = std::min(m_th, m_height - m_y);
        p.x = m_x;
        p.y = m_y;
        p.cols = std::min(m_tw, m_width - m_x);
        p.rows = rows;
        const uint32_t index = TIFFComputeTile(m_tif, m_x, m_y, 0, m_sample);
        if (BlockAbsent(m_tif, index)) {
            p.data = Fill(m_blockRow);
            p.stride = 0;
        } else {
            if (!m_block) m_block = NewRawBuffer(m_blockRow * std::min(m_th, m_height));
            const tmsize_t want = (tmsize_t)(m_blockRow * rows);
            DecodeWatch watch;
            if (!m_block || TIFFReadEncodedTile(m_tif, index, m_block.get(), want) < want || watch.Faulted()) {
                m_failed = true;
                t_failedBlock = index;
                return false;
            }
            p.data = m_block.get();
            p.stride = m_blockRow;
        }
        m_x += m_tw;
        if (m_x >= m_width) m_x = 0, m_y += m_th;
        return true;
    }

    bool NextRow(Piece& p)
    {
        p.x = 0;
        p.y = m_y;
        p.cols = m_width;
        const uint32_t strip = TIFFComputeStrip(m_tif, m_y, m_sample);
        if (BlockAbsent(m_tif, strip)) {
            // The whole strip at once: the rows from here to its end.
            p.rows = std::min(m_th - m_y % m_th, m_height - m_y);
            p.data = Fill(m_rowBytes);
            p.stride = 0;
        } else {
            if (!m_block) m_block = NewRawBuffer(m_blockRow);
            DecodeWatch watch;
            if (!m_block || TIFFReadScanline(m_tif, m_block.get(), m_y, m_sample) < 0 || watch.Faulted()) {
                m_failed = true;
                t_failedBlock = strip;
                return false;
            }
            p.rows = 1;
            p.data = m_block.get();
            p.stride = m_blockRow;
        }
        m_y += p.rows;
        return true;
    }

    // A row of fill, at least bytes long.
    const BYTE* Fill(size_t bytes)
    {
        if (m_fillRow.size() < bytes) {
            m_fillRow.assign(bytes, 0);
            if (m_fill != 0 && m_fillBits == 8) std::memset(m_fillRow.data(), (int)(m_fill & 0xFF), bytes);
            if (m_fill != 0 && m_fillBits == 16) {
                const uint16_t v = (uint16_t)m_fill;
                for (size_t i = 0; i + 1 < bytes; i += 2) std::memcpy(m_fillRow.data() + i, &v, 2);
            }
        }
        return m_fillRow.data();
    }

    TIFF* m_tif;
    uint32_t m_width, m_height;
    int m_bits;
    uint16_t m_sample;
    int m_fillBits;
    unsigned m_fill;
    bool m_tiled = false, m_failed = false;
    uint32_t m_tw = 0, m_th = 0, m_x = 0, m_y = 0;
    size_t m_rowBytes = 0, m_blockRow = 0;
    RawBuffer m_block;
    std::vector<BYTE> m_fillRow;
};

// The row of dib (bottom-up, height rows) that holds the image's row y counted from the top.
BYTE* DibRow(CNewDIB& dib, uint32_t height, uint32_t y)
{
    return dib.GetDIBBits() + (size_t)(height - 1 - y) * dib.GetBytesPerLine();
}

LONG PelsPerMeter(TIFF* tif, ttag_t tag)
{
    float res = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tif, tag, &res) || !(res > 0)) return 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    double perMeter = 0;
    if (unit == RESUNIT_INCH) perMeter = res / 0.0254 + 0.5;
    else if (unit == RESUNIT_CENTIMETER) perMeter = res * 100.0 + 0.5;
    // A resolution no LONG can hold is none a header can mean: it is taken as not given.
    if (!(perMeter < 2147483647.0)) return 0;
    return (LONG)perMeter;
}

// The file's no-data value (GDAL_NODATA, a number as text) when it is a whole number in [lo, hi], the
// range its samples can hold; otherwise (none, "nan", a fraction, out of range) false: no sample is it.
bool NoDataValue(TIFF* tif, int lo, int hi, int& value)
{
    const char* text = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_GDAL_NODATA, &text) || !text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end != '\0' || !std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) return false;
    value = (int)v;
    return true;
}

// The raw bits of the file's no-data value as a sample of bps bits (8 or 16), what its missing blocks
// read as; 0 when it has none (or for narrower samples).
unsigned AbsentFill(TIFF* tif, int bps, bool isSigned)
{
    if (bps != 8 && bps != 16) return 0;
    const int least = isSigned ? -(1 << (bps - 1)) : 0, most = isSigned ? (1 << (bps - 1)) - 1 : (1 << bps) - 1;
    int v = 0;
    if (!NoDataValue(tif, least, most, v)) return 0;
    return (unsigned)v & ((1u << bps) - 1);
}

// Whether the first block the file holds (strip or tile, any plane) decodes whole, with nothing said
// about it: the rows of it that lie in the image, a row at a time for a strip (wholeStrips: the strip
// at once, as the colour reader takes it), into a buffer that is then let go. Where the bytes of a
// block cannot bound what it claims (JPEG, LZMA, WebP...), only its decoder can tell whether the file
// holds the image its header claims, and this is how it tells before the image is made. A file that
// holds no block at all decodes nothing and passes. On failure the block is noted in t_failedBlock.
bool FirstHeldBlockDecodes(TIFF* tif, uint32_t height, bool wholeStrips)
{
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint32_t block = 0;
    while (block < n && BlockAbsent(tif, block)) ++block;
    if (block == n) return true;
    const uint32_t rows = BlockRows(tif, block, height);
    bool ok = rows > 0;
    if (ok && (tiled || wholeStrips)) {
        const uint64_t want = tiled ? TIFFVTileSize64(tif, rows) : TIFFVStripSize64(tif, rows);
        const uint64_t whole = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
        RawBuffer buffer = want > 0 && whole >= want ? NewRawBuffer((size_t)whole) : nullptr;
        DecodeWatch watch;
        ok = buffer && (tiled ? TIFFReadEncodedTile(tif, block, buffer.get(), (tmsize_t)want)
                              : TIFFReadEncodedStrip(tif, block, buffer.get(), (tmsize_t)want)) == (tmsize_t)want &&
             !watch.Faulted();
    } else if (ok) {
        uint32_t rps = height;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        rps = std::max<uint32_t>(1, std::min(rps, height));
        const uint32_t perPlane = (uint32_t)((height + (uint64_t)rps - 1) / rps);
        const uint32_t first = block % perPlane * rps;
        const uint16_t plane = (uint16_t)(block / perPlane);
        const uint64_t line = TIFFScanlineSize64(tif);
        RawBuffer row = line > 0 ? NewRawBuffer((size_t)line) : nullptr;
        ok = row != nullptr;
        for (uint32_t y = first; ok && y < first + rows; ++y) {
            DecodeWatch watch;
            ok = TIFFReadScanline(tif, row.get(), y, plane) >= 0 && !watch.Faulted();
        }
    }
    if (!ok) t_failedBlock = block;
    return ok;
}

// The colours libtiff's colour reader makes of the image, into dib (24-bit, width x height), a block
// at a time, so that only one block's colours are held. Rows are taken as the file stores them, top
// row first, as every other layout is read. A block none of whose planes the file holds stays black;
// one that only some planes hold cannot be read.
bool ReadColours(TIFF* tif, uint32_t width, uint32_t height, CNewDIB& dib)
{
    char message[1024] = "";
    TIFFRGBAImage img;
    // Stopping at the first block libtiff cannot decode: the image is refused, not shown black there.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 1, message)) return false;
    img.orientation = ORIENTATION_TOPLEFT;
    img.req_orientation = ORIENTATION_TOPLEFT;
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint32_t bw = width, bh = height;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &bw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &bh);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bh);
    }
    bh = std::min(bh, height);
    uint16_t spp = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? std::min<uint16_t>(spp, 4) : 1;
    bool ok = bw > 0 && bh > 0;
    std::vector<uint32_t> colours;
    for (uint32_t y = 0; ok && y < height; y += bh)
        for (uint32_t x = 0; ok && x < width; x += bw) {
            const uint32_t rows = std::min(bh, height - y), cols = std::min(bw, width - x);
            uint16_t absent = 0;
            for (uint16_t p = 0; p < planes; ++p)
                absent += BlockAbsent(tif, tiled ? TIFFComputeTile(tif, x, y, 0, p) : TIFFComputeStrip(tif, y, p));
            if (absent == planes) continue;
            colours.assign((size_t)cols * rows, 0);
            img.row_offset = (int)y;
            img.col_offset = (int)x;
            DecodeWatch watch;
            ok = absent == 0 && TIFFRGBAImageGet(&img, colours.data(), cols, rows) && !watch.Faulted();
            if (!ok) t_failedBlock = tiled ? TIFFComputeTile(tif, x, y, 0, 0) : TIFFComputeStrip(tif, y, 0);
            for (uint32_t r = 0; ok && r < rows; ++r) {
                BYTE* dst = dib.GetDIBBits() + (size_t)(height - 1 - (y + r)) * dib.GetBytesPerLine() + (size_t)x * 3;
                const uint32_t* src = colours.data() + (size_t)r * cols;
                for (uint32_t c = 0; c < cols; ++c, dst += 3) {
                    dst[0] = (BYTE)TIFFGetB(src[c]);
                    dst[1] = (BYTE)TIFFGetG(src[c]);
                    dst[2] = (BYTE)TIFFGetR(src[c]);
                }
            }
        }
    TIFFRGBAImageEnd(&img);
    return ok;
}

}  // namespace

int CNewDIB::ReadTIFF(const CString& path)
{
    TiffPtr tif = OpenTiffForRead(path);
    if (!tif) return 0;
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
    // A file that names no photometric interpretation is read as min-is-black, as GDAL reads it.
    if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || spp == 0) return 0;
    // Samples of 16 bits are read (integers, scaled to 8 bits); wider ones and floating point are not.
    const bool integers = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_INT ||
                          sampleFormat == SAMPLEFORMAT_VOID;
    if ((bps > 8 && bps != 16) || !integers) {
        m_strReadError.Format("不支持%d位%s样本的TIFF", (int)bps,
                              sampleFormat == SAMPLEFORMAT_IEEEFP ? "浮点" : !integers ? "复数" : "");
        return 0;
    }
    // A compression this build's libtiff cannot decode is said at once: none of its blocks could be read.
    if (!TIFFIsCODECConfigured(compression)) {
        m_strReadError.Format("不支持压缩方式为%u的TIFF(其数据无法解码)", (unsigned)compression);
        return 0;
    }
    // Photometric RGB names three colours; a file of fewer samples holds no colour image.
    if (photometric == PHOTOMETRIC_RGB && spp < 3) {
        m_strReadError.Format("TIFF的颜色类型为RGB，但每像素只有%d个样本", (int)spp);
        return 0;
    }
    // JPEG in YCbCr is decoded straight to RGB by the JPEG library, and read as RGB is (the colour
    // reader would do the same, through a buffer of four bytes a pixel).
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR && planar == PLANARCONFIG_CONTIG &&
        bps == 8 && spp == 3 && TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        photometric = PHOTOMETRIC_RGB;

    // Samples the colour reader below cannot show as they are: 16 bits, signed bytes (stretched as
    // 16-bit samples are), more bands than an RGB image has, colours in separate planes (libtiff's
    // colour reader would multiply them by an unassociated alpha), colours of 1, 2 or 4 bits and grey
    // of 2 (which it does not read). Grey and RGB photometrics only.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool greyOrRgb = grey || photometric == PHOTOMETRIC_RGB;
    const bool extraBands = photometric == PHOTOMETRIC_RGB ? spp > 4 : spp > 2;
    const bool isSigned = sampleFormat == SAMPLEFORMAT_INT;
    const bool rgbPlanes = photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_SEPARATE && spp > 1;
    const bool narrow = (photometric == PHOTOMETRIC_RGB && (bps == 1 || bps == 2 || bps == 4)) || (grey && bps == 2);
    if (bps == 16 && !greyOrRgb) {
        m_strReadError = "不支持16位的调色板或其他颜色类型的TIFF";
        return 0;
    }
    const bool bandsKind = bps == 16 || narrow || (bps == 8 && greyOrRgb && (extraBands || isSigned || rgbPlanes));
    // One band of 1, 4 or 8 bits: palette, or grey; a grey image of more bands (those of 8 bits with
    // three or more went above) shows its first.
    const bool indexedKind = !bandsKind && (bps == 1 || bps == 4 || bps == 8) &&
                             ((spp == 1 && photometric == PHOTOMETRIC_PALETTE) ||
                              (grey && (spp == 1 || bps < 8 || spp == 2)));
    const bool rgbKind = !bandsKind && photometric == PHOTOMETRIC_RGB && bps == 8 && (spp == 3 || spp == 4) &&
                         planar == PLANARCONFIG_CONTIG;

    // The blocks the file holds must be able to give what they are read for; and a block its decoder
    // cannot give in full, or says anything about, makes the file damaged: the message names it.
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    const uint32_t blocks = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    auto damaged = [&] {
        const uint32_t b = t_failedBlock;
        if (b >= blocks) {
            m_strReadError.Format("TIFF文件已损坏: 其数据不足以构成文件头所说的%u x %u像素的图像", width, height);
            return 0;
        }
        CString where;
        const uint32_t rows = BlockRows(tif.get(), b, height);
        if (tiled) {
            uint32_t tw = 1, th = 1, x = 0, y = 0;
            TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tw);
            TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &th);
            const uint64_t across = (width + (uint64_t)tw - 1) / std::max<uint32_t>(tw, 1);
            const uint64_t down = (height + (uint64_t)th - 1) / std::max<uint32_t>(th, 1);
            x = (uint32_t)(b % across * tw);
            y = (uint32_t)(b % (across * down) / across * th);
            where.Format("第%u个瓦片(共%u个; 图像第%u至%u列、第%u至%u行)", b + 1, blocks, x + 1,
                         (uint32_t)std::min<uint64_t>((uint64_t)x + tw, width), y + 1, y + rows);
        } else {
            uint32_t rps = height;
            TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rps);
            rps = std::max<uint32_t>(1, std::min(rps, height));
            const uint32_t y = (uint32_t)(b % ((height + (uint64_t)rps - 1) / rps) * rps);
            where.Format("第%u个条带(共%u个; 图像第%u至%u行)", b + 1, blocks, y + 1, y + rows);
        }
        m_strReadError.Format("TIFF文件已损坏: %s的数据残缺或有误，解码不出文件头所说的%u x %u像素的图像",
                              (LPCSTR)where, width, height);
        return 0;
    };
    // A block table shorter than the blocks the header claims: the blocks past its end are not in the
    // file, and are not blocks a writer left out (those are in the table, with no offset or no bytes).
    if (t_reports.shortBlockTable) {
        m_strReadError.Format("TIFF文件已损坏: 文件头所说的%u x %u像素的图像有%u个%s，文件的%s位置表却短于此",
                              width, height, blocks, tiled ? "瓦片" : "条带", tiled ? "瓦片" : "条带");
        return 0;
    }
    // Said before the memory checks below: a file that cannot hold what it claims is damaged, whatever
    // the machine could give.
    if (!DataCanFill(tif.get(), height)) return damaged();

    // What the read will hold at its peak: the image, and the buffers one block is read through (the
    // block's stored bytes and its decoded samples; the colour reader's also four bytes a pixel of the
    // block). Strips are decoded a row at a time, tiles a tile at a time, straight into the image.
    // Refused before anything is allocated when the image is more than the image object can address,
    // or the read more than the machine can give.
    const uint64_t oneBlock = TIFFIsTiled(tif.get()) ? TIFFTileSize64(tif.get()) : TIFFScanlineSize64(tif.get());
    const uint64_t stored = LargestStored(tif.get());
    int imageBits = 24;
    uint64_t buffers = stored + oneBlock;
    if (bandsKind) {
        imageBits = (photometric == PHOTOMETRIC_RGB || spp >= 3) && spp >= 3 ? 24 : 8;
    } else if (indexedKind) {
        imageBits = bps;
    } else if (!rgbKind) {
        uint32_t bw = width, bh = 0;
        if (TIFFIsTiled(tif.get())) {
            TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &bw);
            TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &bh);
        } else {
            TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &bh);
        }
        bh = std::min(bh, height);
        buffers = stored + (uint64_t)bw * bh * 4 + LargestBlock(tif.get(), true);
    }
    const uint64_t imageBytes = ImageBytes(width, height, imageBits);
    if (imageBytes > kImageCap) {
        m_strReadError.Format("TIFF图像太大: %u x %u像素，需要%llu MB，超过图像所能容纳的%llu MB", width, height,
                              (unsigned long long)((imageBytes + (1 << 20) - 1) >> 20),
                              (unsigned long long)(kImageCap >> 20));
        return 0;
    }
    const uint64_t need = imageBytes + buffers, available = AvailableMemory();
    if (need > available) {
        m_strReadError.Format("TIFF图像太大: %u x %u像素，读入需要%llu MB内存，超过本机可用的%llu MB", width, height,
                              (unsigned long long)((need + (1 << 20) - 1) >> 20),
                              (unsigned long long)(available >> 20));
        return 0;
    }
    // Where the bytes cannot bound what a block gives, its decoder tells: the first block the file
    // holds is decoded whole before the image is made, so that a file that cannot hold the image it
    // claims takes no memory for its pixels.
    const bool colours = !bandsKind && !indexedKind && !rgbKind;
    if (!FirstHeldBlockDecodes(tif.get(), height, colours)) return damaged();

    CNewDIB next;
    if (bandsKind) {
        if (!ReadBands(tif.get(), width, height, bps, spp, planar, photometric, isSigned, next)) return damaged();
        BITMAPINFOHEADER* h = next.GetBitmapInfoHeader();
        h->biXPelsPerMeter = PelsPerMeter(tif.get(), TIFFTAG_XRESOLUTION);
        h->biYPelsPerMeter = PelsPerMeter(tif.get(), TIFFTAG_YRESOLUTION);
        m_info.swap(next.m_info);
        m_bits.swap(next.m_bits);
        m_nNoDataIndex = next.m_nNoDataIndex;
        m_strReadNote = next.m_strReadNote;
        return 1;
    }

    if (indexedKind) {
        std::vector<RGBQUAD> table((size_t)1 << bps);
        const int n = (int)table.size();
        if (photometric == PHOTOMETRIC_PALETTE) {
            uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
            if (!TIFFGetField(tif.get(), TIFFTAG_COLORMAP, &r, &g, &b)) return 0;
            // Colour maps hold 16-bit values; a few writers store 8-bit ones.
            bool wide = false;
            for (int i = 0; i < n; ++i) wide = wide || r[i] > 255 || g[i] > 255 || b[i] > 255;
            const int shift = wide ? 8 : 0;
            for (int i = 0; i < n; ++i)
                table[i] = RGBQUAD{(BYTE)(b[i] >> shift), (BYTE)(g[i] >> shift), (BYTE)(r[i] >> shift), 0};
        } else {
            for (int i = 0; i < n; ++i) {
                BYTE v = (BYTE)(i * 255 / (n - 1));
                if (photometric == PHOTOMETRIC_MINISWHITE) v = (BYTE)(255 - v);
                table[i] = RGBQUAD{v, v, v, 0};
            }
        }
        // The first band: a file of separate planes holds it as its first plane, packed as one band.
        const bool interleaved = spp > 1 && planar != PLANARCONFIG_SEPARATE;
        BlockReader reader(tif.get(), width, height, interleaved ? bps * spp : bps, 0, bps,
                           AbsentFill(tif.get(), bps, false));
        // The first piece is decoded before the image is made: a file whose first block its decoder
        // refuses takes no memory for pixels.
        Piece p;
        bool more = reader.Next(p);
        if (reader.Failed()) return damaged();
        if (!next.Adopt((int)width, (int)height, bps, table)) return 0;
        int noData = -1;
        if (bps == 8 && NoDataValue(tif.get(), 0, 255, noData)) next.m_nNoDataIndex = noData;
        const unsigned mask = (1u << bps) - 1;
        for (; more; more = reader.Next(p))
            for (uint32_t r = 0; r < p.rows; ++r) {
                const BYTE* src = p.data + r * p.stride;
                BYTE* dst = DibRow(next, height, p.y + r);
                if (!interleaved) {
                    // Tiles are 16 pixels wide or a multiple of it: every piece starts on a byte.
                    std::memcpy(dst + (size_t)p.x * bps / 8, src, ((size_t)p.cols * bps + 7) / 8);
                    continue;
                }
                // Samples of 1, 4 or 8 bits never straddle a byte; the leftmost lies in the high bits.
                for (uint32_t x = 0; x < p.cols; ++x) {
                    const size_t from = (size_t)x * spp * bps, to = (size_t)(p.x + x) * bps;
                    const unsigned v = (src[from / 8] >> (8 - bps - from % 8)) & mask;
                    dst[to / 8] = (BYTE)((dst[to / 8] & ~(mask << (8 - bps - to % 8))) | v << (8 - bps - to % 8));
                }
            }
        if (reader.Failed()) return damaged();
        if (spp > 2) m_strReadNote.Format("共%d个波段，只读入了第1波段", (int)spp);
    } else if (rgbKind) {
        BlockReader reader(tif.get(), width, height, 8 * spp, 0, 8, AbsentFill(tif.get(), 8, false));
        Piece p;
        bool more = reader.Next(p);
        if (reader.Failed()) return damaged();
        if (!next.Adopt((int)width, (int)height, 24, {})) return 0;
        for (; more; more = reader.Next(p))
            for (uint32_t r = 0; r < p.rows; ++r) {
                const BYTE* src = p.data + r * p.stride;
                BYTE* dst = DibRow(next, height, p.y + r) + (size_t)p.x * 3;
                for (uint32_t x = 0; x < p.cols; ++x, src += spp, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            }
        if (reader.Failed()) return damaged();
    } else {
        // Anything else libtiff can turn into colours (YCbCr, CMYK, 2-bit palettes...) becomes 24-bit,
        // a block at a time; blocks the file does not hold stay black.
        if (!next.Adopt((int)width, (int)height, 24, {})) return 0;
        if (!ReadColours(tif.get(), width, height, next)) return damaged();
    }
    BITMAPINFOHEADER* h = next.GetBitmapInfoHeader();
    h->biXPelsPerMeter = PelsPerMeter(tif.get(), TIFFTAG_XRESOLUTION);
    h->biYPelsPerMeter = PelsPerMeter(tif.get(), TIFFTAG_YRESOLUTION);
    m_info.swap(next.m_info);
    m_bits.swap(next.m_bits);
    m_nNoDataIndex = next.m_nNoDataIndex;
    return 1;
}

int CNewDIB::ReadBands(TIFF* tif, uint32_t width, uint32_t height, int bps, int spp, int planar, int photometric,
                       bool isSigned, CNewDIB& next)
{
    // Grey from the first band, or red, green and blue from the first three; the rest are left.
    const int bands = (photometric == PHOTOMETRIC_RGB || spp >= 3) && spp >= 3 ? 3 : 1;
    const bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
    // Samples of 1, 2 or 4 bits are unsigned levels; signed ones are read at 8 and 16 bits.
    const bool wideSigned = isSigned && bps >= 8;
    const unsigned fill = AbsentFill(tif, bps, wideSigned);
    const size_t bytes = (size_t)bps / 8;
    const unsigned mask = (1u << std::min(bps, 8)) - 1;
    // Sample b of pixel x of a piece's row: in a file of separate planes the piece holds band b alone.
    auto sample = [&](const BYTE* row, int b, uint32_t x) -> int {
        const size_t index = separate ? x : (size_t)x * spp + b;
        if (bps < 8) {
            // Packed from the high bits; samples of 1, 2 and 4 bits never straddle a byte.
            const size_t bit = index * bps;
            return (int)((row[bit / 8] >> (8 - bps - bit % 8)) & mask);
        }
        const BYTE* p = row + index * bytes;
        if (bytes == 1) return wideSigned ? (int)(int8_t)*p : (int)*p;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return wideSigned ? (int)(int16_t)v : (int)v;
    };
    // Every piece of the bands read, with the band(s) it holds: plane by plane, or all at once.
    // false when a block cannot be decoded.
    auto eachPiece = [&](auto&& use) {
        const int passes = separate ? bands : 1;
        for (int plane = 0; plane < passes; ++plane) {
            BlockReader reader(tif, width, height, separate ? bps : bps * spp, (uint16_t)plane, bps, fill);
            Piece p;
            while (reader.Next(p)) use(p, separate ? plane : 0, separate ? plane + 1 : bands);
            if (reader.Failed()) return false;
        }
        return true;
    };
    // Sixteen-bit samples and signed bytes are stretched from their own range onto 0..255, all bands
    // alike; samples of fewer bits from theirs (0..1, 0..3, 0..15), as grey levels of that depth are.
    // The file's no-data value is no height or brightness: it stays out of the range, and a grey
    // image keeps one level of its own for it (index 0, or 255 when min-is-white), which is not painted.
    // The range takes a pass of its own over the blocks, before the image is made.
    const bool stretched = bps == 16 || wideSigned;
    const int least = wideSigned ? -(1 << (bps - 1)) : 0, most = wideSigned ? (1 << (bps - 1)) - 1 : (1 << bps) - 1;
    int noData = 0;
    const bool hasNoData = stretched && NoDataValue(tif, least, most, noData);
    const bool minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    const int noDataIndex = !hasNoData || bands != 1 ? -1 : minIsWhite ? 255 : 0;
    int lo = 0, hi = bps < 8 ? (1 << bps) - 1 : 255;
    if (stretched) {
        lo = INT32_MAX;
        hi = INT32_MIN;
        const bool read = eachPiece([&](const Piece& p, int firstBand, int endBand) {
            for (uint32_t r = 0; r < p.rows; ++r) {
                const BYTE* row = p.data + r * p.stride;
                for (uint32_t x = 0; x < p.cols; ++x)
                    for (int b = firstBand; b < endBand; ++b) {
                        const int v = sample(row, b, x);
                        if (hasNoData && v == noData) continue;
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                if (p.stride == 0) break;  // the same row again
            }
        });
        if (!read) return 0;
        if (lo > hi) lo = hi = 0;  // nothing but no-data
    }
    // With a no-data level the data take the 255 others: 1..255 (0..254 once min-is-white turns them).
    const int first = noDataIndex >= 0 ? 1 : 0;
    const double k = hi > lo ? (255.0 - first) / (hi - lo) : 0.0;
    // A colour image's no-data samples (out of the range) show as 0.
    auto level = [&](int v) { return hasNoData && v == noData ? (BYTE)0 : (BYTE)(first + std::lround((v - lo) * k)); };
    if (bands == 1) {
        std::vector<RGBQUAD> table(256);
        for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
        if (!next.Adopt((int)width, (int)height, 8, table)) return 0;
        next.m_nNoDataIndex = noDataIndex;
    } else if (!next.Adopt((int)width, (int)height, 24, {})) {
        return 0;
    }
    const bool read = eachPiece([&](const Piece& p, int firstBand, int endBand) {
        for (uint32_t r = 0; r < p.rows; ++r) {
            const BYTE* row = p.data + r * p.stride;
            BYTE* dst = DibRow(next, height, p.y + r);
            for (uint32_t x = 0; x < p.cols; ++x) {
                const uint32_t at = p.x + x;
                if (bands == 1) {
                    const int s = sample(row, 0, x);
                    if (noDataIndex >= 0 && s == noData) {
                        dst[at] = (BYTE)noDataIndex;
                        continue;
                    }
                    const BYTE v = level(s);
                    dst[at] = minIsWhite ? (BYTE)(255 - v) : v;
                } else {
                    for (int b = firstBand; b < endBand; ++b) dst[3 * (size_t)at + 2 - b] = level(sample(row, b, x));
                }
            }
        }
    });
    if (!read) return 0;
    CString note;
    if (stretched) note.Format("%d位%s样本按其数值范围 %d 至 %d 线性拉伸为8位显示", bps, bps == 8 ? "有符号" : "", lo, hi);
    if (hasNoData) {
        CString more;
        more.Format("(无数据值 %d 不计入范围%s)", noData, noDataIndex >= 0 ? "，不绘出" : "");
        note += more;
    }
    const bool extraBands = photometric == PHOTOMETRIC_RGB ? spp > 4 : spp > 2;
    if (extraBands) {
        CString more;
        more.Format("共%d个波段，只读入了%s", spp, bands == 3 ? "第1、2、3波段(作为红、绿、蓝)" : "第1波段");
        note += note.IsEmpty() ? more : "；" + more;
    }
    next.m_strReadNote = note;
    return 1;
}

int CNewDIB::SaveTIFF(const CString& path)
{
    TIFFSetWarningHandler(QuietHandler);
    TIFFSetErrorHandler(QuietHandler);
    // Written beside the old file and renamed over it, so that a failed save leaves the old image.
    CFileReplacement save;
    CString temp;
    CFileException e;
    if (!save.Add(path, temp, &e)) return SaveFailed(path, e);
    auto failed = [&](int err) {
        if (err == 0) err = EIO;
        return SaveFailed(path, CFileException(CFileException::OsErrorToException(err), err, path));
    };
    errno = 0;
    TiffPtr tif = OpenTiffTemporary(temp);
    if (!tif) return failed(errno);
    const int width = GetWidth(), height = GetHeight(), bits = GetBitCount();
    const BITMAPINFO* bmi = GetBitmapInfo();
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, (uint32_t)width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, (uint32_t)height);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    const bool indexed = bits <= 8;
    if (indexed) {
        const int n = 1 << bits;
        bool grey = bmi->bmiHeader.biClrUsed == (DWORD)n;
        for (int i = 0; grey && i < n; ++i) {
            const RGBQUAD q = bmi->bmiColors[i];
            const BYTE v = (BYTE)(i * 255 / (n - 1));
            grey = q.rgbRed == v && q.rgbGreen == v && q.rgbBlue == v;
        }
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, (uint16_t)bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, (uint16_t)1);
        if (grey) {
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        } else {
            std::vector<uint16_t> r(n, 0), g(n, 0), b(n, 0);
            for (int i = 0; i < n && (DWORD)i < bmi->bmiHeader.biClrUsed; ++i) {
                r[i] = (uint16_t)(bmi->bmiColors[i].rgbRed * 257);
                g[i] = (uint16_t)(bmi->bmiColors[i].rgbGreen * 257);
                b[i] = (uint16_t)(bmi->bmiColors[i].rgbBlue * 257);
            }
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
    } else {
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, (uint16_t)8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, (uint16_t)3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    if (bmi->bmiHeader.biXPelsPerMeter > 0 && bmi->bmiHeader.biYPelsPerMeter > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, (float)(bmi->bmiHeader.biXPelsPerMeter / 100.0));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, (float)(bmi->bmiHeader.biYPelsPerMeter / 100.0));
    }
    if (indexed && m_nNoDataIndex >= 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_nNoDataIndex);
        TIFFSetField(t, TIFFTAG_GDAL_NODATA, text);
    }
    if (m_bPlaced) {
        // Tie point (0, 0, 0) -> (west, north, 0), pixel scale, and the key directory GDAL needs to read
        // them as a placement: version 1.1.0, one key, GTRasterTypeGeoKey = PixelIsArea.
        const double tie[6] = {0, 0, 0, m_placement[0], m_placement[1], 0};
        const double scale[3] = {m_placement[2], m_placement[3], 0};
        const uint16_t keys[8] = {1, 1, 0, 1, 1025, 0, 1, 1};
        TIFFSetField(t, 33922, 6, tie);
        TIFFSetField(t, 33550, 3, scale);
        TIFFSetField(t, 34735, 8, keys);
    }
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    const size_t rowBytes = indexed ? ((size_t)width * bits + 7) / 8 : (size_t)width * 3;
    std::vector<BYTE> line(rowBytes);
    const int step = bits / 8;
    for (int r = 0; r < height; ++r) {
        const BYTE* src = GetDIBBits() + (size_t)(height - 1 - r) * GetBytesPerLine();
        if (indexed) {
            std::memcpy(line.data(), src, rowBytes);
        } else {
            for (int x = 0; x < width; ++x) {
                line[(size_t)x * 3] = src[(size_t)x * step + 2];
                line[(size_t)x * 3 + 1] = src[(size_t)x * step + 1];
                line[(size_t)x * 3 + 2] = src[(size_t)x * step];
            }
        }
        errno = 0;
        if (TIFFWriteScanline(t, line.data(), (uint32_t)r, 0) < 0) return failed(errno);
    }
    errno = 0;
    if (!TIFFFlush(t)) return failed(errno);
    TIFFClose(tif.release());
    if (!save.Commit(&e)) return SaveFailed(path, e);
    return 1;
}
