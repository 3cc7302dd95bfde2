/*
 * Holds a device-independent bitmap as a BITMAPINFOHEADER plus colour table in m_info and
 * bottom-up rows in m_bits. An empty m_bits means no image, and the accessors then give 0, -1 or
 * NULL. Adopt validates a size and bit count, then builds the header, table and zeroed pixels;
 * CreateDIB and Resize go through it. The pixel accessors address rows by GetBytesPerLine. CNewDIB
 * adds the file name, read and save messages and a ground placement, drawing that can leave
 * no-data pixels unpainted, resizing, and clipped block copies between images.
 */
#include "brisca/NewDIB.h"

#include <afx/FileReplacement.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The pixel-byte limit: 2^31, the most the image is allowed to address.
const uint64_t kMaxPixelBytes = (uint64_t)1 << 31;

bool Indexed(int bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }

// Rows are padded to whole 32-bit words: width 10 at 4 bits is 40 bits, (40+31)/32 = 2 words, 8
// bytes; width 3 at 24 bits is 72 bits, 3 words, 12 bytes.
uint64_t RowBytes(int width, int bitCount) { return (((uint64_t)width * (uint64_t)bitCount + 31) / 32) * 4; }

std::vector<RGBQUAD> GreyTable(int bitCount)
{
    std::vector<RGBQUAD> table;
    if (!Indexed(bitCount)) return table;
    const int n = 1 << bitCount;
    for (int i = 0; i < n; ++i) {
        // An even ramp from 0 to 255: with 16 entries, i = 1 gives 17 and i = 15 gives 255; with 2
        // entries, 0 and 255.
        const BYTE v = (BYTE)(i * 255 / (n - 1));
        table.push_back(RGBQUAD{v, v, v, 0});
    }
    return table;
}

}  // namespace

bool CNewDIBObject::Adopt(int width, int height, int bitCount, const std::vector<RGBQUAD>& table)
{
    if (width <= 0 || height <= 0) return false;
    if (!Indexed(bitCount) && bitCount != 24 && bitCount != 32) return false;
    const uint64_t stride = RowBytes(width, bitCount);
    // Computed in 64 bits so width times height cannot wrap; exactly 2^31 bytes is still accepted.
    if (stride * (uint64_t)height > kMaxPixelBytes) return false;
    // A table longer than 2^bitCount is cut; a shorter one sets biClrUsed to its own length.
    const size_t entries = Indexed(bitCount) ? std::min(table.size(), (size_t)1 << bitCount) : 0;
    // At least one colour slot is kept, so the block can always be read as a BITMAPINFO, whose
    // bmiColors holds one entry, even for 24/32-bit images.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + std::max<size_t>(entries, 1) * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bitCount;
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)(stride * (uint64_t)height);
    h.biClrUsed = (DWORD)entries;
    std::memcpy(info.data(), &h, sizeof h);
    if (entries) std::memcpy(info.data() + sizeof h, table.data(), entries * sizeof(RGBQUAD));
    m_bits.assign((size_t)(stride * (uint64_t)height), 0);
    m_info.swap(info);
    // Indices from the previous image mean nothing in the new one, so the no-data mark is reset.
    m_nNoDataIndex = -1;
    return true;
}

void CNewDIBObject::SetNoDataIndex(int index)
{
    const int bits = GetBitCount();
    // -1 clears the mark; a 4-bit image accepts 0..15, and an empty or 24/32-bit image accepts
    // nothing.
    if (Ready() && Indexed(bits) && index >= -1 && index < (1 << bits)) m_nNoDataIndex = index;
}

int CNewDIBObject::CreateDIB(int width, int height, int bitCount)
{
    // Adopt returns before touching any member on a bad size or bit count, so a refused call keeps
    // the old image.
    return Adopt(width, height, bitCount, GreyTable(bitCount)) ? 1 : 0;
}

void CNewDIBObject::Clear()
{
    m_info.clear();
    m_bits.clear();
    m_nNoDataIndex = -1;
}

const BITMAPINFO* CNewDIBObject::GetBitmapInfo() const
{
    // Emptiness is judged by m_bits alone, as everywhere in this class.
    return m_bits.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(m_info.data());
}

BITMAPINFOHEADER* CNewDIBObject::GetBitmapInfoHeader()
{
    return m_bits.empty() ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(m_info.data());
}

int CNewDIBObject::GetWidth() const { return m_bits.empty() ? 0 : GetBitmapInfo()->bmiHeader.biWidth; }
int CNewDIBObject::GetHeight() const { return m_bits.empty() ? 0 : GetBitmapInfo()->bmiHeader.biHeight; }
int CNewDIBObject::GetBitCount() const { return m_bits.empty() ? 0 : GetBitmapInfo()->bmiHeader.biBitCount; }

DWORD CNewDIBObject::GetBytesPerLine() const
{
    return m_bits.empty() ? 0 : (DWORD)RowBytes(GetWidth(), GetBitCount());
}

int CNewDIBObject::GetPixelIndex(int x, int y) const
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return -1;
    const int bits = GetBitCount();
    const BYTE* row = m_bits.data() + (size_t)y * GetBytesPerLine();
    switch (bits) {
    // For 1 bit, x = 10 reads byte 1, bit 7 - 2 = 5 counted from the low end.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // For 4 bits, an odd x such as 3 takes the low nibble of byte 1, and an even x the high
    // nibble.
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    default: return -1;
    }
}

void CNewDIBObject::SetPixelIndex(int x, int y, int index)
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    BYTE* row = m_bits.data() + (size_t)y * GetBytesPerLine();
    switch (GetBitCount()) {
    case 1: {
        const BYTE mask = (BYTE)(0x80 >> (x & 7));
        // Only the low bit of index is used.
        row[x >> 3] = (BYTE)((index & 1) ? row[x >> 3] | mask : row[x >> 3] & ~mask);
        break;
    }
    case 4:
        row[x >> 1] = (x & 1) ? (BYTE)((row[x >> 1] & 0xF0) | (index & 0x0F))
                              : (BYTE)((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case 8: row[x] = (BYTE)index; break;
    default: break;
    }
}

DWORD CNewDIBObject::GetPixelRGB(int x, int y) const
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
    const int bits = GetBitCount();
    if (Indexed(bits)) {
        const int i = GetPixelIndex(x, y);
        const BITMAPINFO* bmi = GetBitmapInfo();
        // A pixel whose index lies past the table (a table shorter than the bit count allows)
        // reads as black.
        if (i < 0 || (DWORD)i >= bmi->bmiHeader.biClrUsed) return 0;
        const RGBQUAD q = bmi->bmiColors[i];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // 3 or 4 bytes per pixel; the fourth byte of a 32-bit pixel is neither read nor written here.
    const BYTE* p = m_bits.data() + (size_t)y * GetBytesPerLine() + (size_t)x * (bits / 8);
    return RGB(p[2], p[1], p[0]);
}

void CNewDIBObject::SetPiexlRGB(int x, int y, DWORD color)
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    const int bits = GetBitCount();
    if (Indexed(bits)) {
        SetPixelIndex(x, y, NearestIndex(color));
        return;
    }
    BYTE* p = m_bits.data() + (size_t)y * GetBytesPerLine() + (size_t)x * (bits / 8);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

int CNewDIBObject::NearestIndex(DWORD color) const
{
    const BITMAPINFO* bmi = GetBitmapInfo();
    if (!bmi) return 0;
    int best = 0;
    // -1 means no candidate yet; the squared distance is at most 3 * 255^2 = 195075, well within
    // long.
    long bestDistance = -1;
    for (DWORD i = 0; i < bmi->bmiHeader.biClrUsed; ++i) {
        // A colour is data: it never becomes the no-data index (unless that is the only entry).
        if ((int)i == m_nNoDataIndex && bmi->bmiHeader.biClrUsed > 1) continue;
        const RGBQUAD q = bmi->bmiColors[i];
        const long dr = (long)q.rgbRed - GetRValue(color), dg = (long)q.rgbGreen - GetGValue(color),
                   db = (long)q.rgbBlue - GetBValue(color);
        const long d = dr * dr + dg * dg + db * db;
        // Strict < keeps the lowest index among equally near entries.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = (int)i;
        }
    }
    // An empty table gives 0.
    return best;
}

int CNewDIBObject::GetColorTable(DWORD* table) const
{
    const BITMAPINFO* bmi = GetBitmapInfo();
    if (!bmi || !Indexed(GetBitCount())) return -1;
    const int n = (int)std::min<DWORD>(bmi->bmiHeader.biClrUsed, 256);
    // Each RGBQUAD is copied as its four bytes, so on a little-endian machine it reads as
    // 0x00RRGGBB.
    if (table) std::memcpy(table, bmi->bmiColors, (size_t)n * sizeof(DWORD));
    return n;
}

void CNewDIBObject::SetColorTable(int count, const DWORD* table)
{
    const int bits = GetBitCount();
    if (!table || !Indexed(bits) || count <= 0) return;
    // An 8-bit image takes at most 256 entries, a 1-bit one 2.
    count = std::min(count, 1 << bits);
    m_info.resize(sizeof(BITMAPINFOHEADER) + (size_t)count * sizeof(RGBQUAD));
    std::memcpy(m_info.data() + sizeof(BITMAPINFOHEADER), table, (size_t)count * sizeof(DWORD));
    // biClrUsed follows the new length; pixels are not touched, so indices past a shorter table
    // read as black.
    reinterpret_cast<BITMAPINFOHEADER*>(m_info.data())->biClrUsed = (DWORD)count;
}

// ------------------------------------------------------------------------------------------------

int CNewDIB::SetFileName(CString name)
{
    m_strFileName = name;
    // The last dot is used, so "a.b.tif" gives "tif"; the name is stored even when 0 is returned.
    const int dot = name.ReverseFind('.');
    if (dot < 0) return 0;
    CString ext = name.Mid(dot + 1);
    return ext.CompareNoCase("tif") == 0 || ext.CompareNoCase("tiff") == 0 || ext.CompareNoCase("bmp") == 0;
}

int CNewDIB::ReadFile(const CString& path, int type)
{
    // Cleared first, so messages from an earlier read never outlive this one.
    m_strReadNote.Empty();
    m_strReadError.Empty();
    if (type == typeBMP) return ReadBMP(path);
    if (type == typeTIFF) return ReadTIFF(path);
    if (type != typeAuto) return 0;
    BYTE magic[4] = {};
    try {
        CFile f(path, CFile::modeRead | CFile::shareDenyWrite);
        // Fewer than 2 bytes is no known kind; with 2 or 3 bytes the rest of magic stays 0, which
        // no TIFF signature matches.
        if (f.Read(magic, 4) < 2) return 0;
    } catch (CFileException&) {
        return 0;
    }
    if (magic[0] == 'B' && magic[1] == 'M') return ReadBMP(path);
    // Classic TIFF (42) and BigTIFF (43), either byte order.
    if ((magic[0] == 'I' && magic[1] == 'I' && (magic[2] == 42 || magic[2] == 43) && magic[3] == 0) ||
        (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 && (magic[3] == 42 || magic[3] == 43)))
        return ReadTIFF(path);
    return 0;
}

void CNewDIB::SetGeoPlacement(double west, double north, double pixelWidth, double pixelHeight)
{
    // An invalid placement only clears the flag; the values are still stored below.
    m_bPlaced = std::isfinite(west) && std::isfinite(north) && std::isfinite(pixelWidth) && std::isfinite(pixelHeight) &&
                pixelWidth > 0 && pixelHeight > 0;
    const double v[4] = {west, north, pixelWidth, pixelHeight};
    std::copy(v, v + 4, m_placement);
}

int CNewDIB::SaveFailed(const CString& path, const CFileException& e)
{
    m_strSaveError = CFileReplacement::FailureText(path, e);
    return 0;
}

int CNewDIB::SaveFile(const CString& path, int type, int)
{
    // An empty image or unknown type returns 0 with no save error, as GetSaveError promises.
    m_strSaveError.Empty();
    if (!Ready()) return 0;
    if (type == typeAuto) {
        const int dot = path.ReverseFind('.');
        const CString ext = dot < 0 ? CString() : path.Mid(dot + 1);
        // A path without a dot or with another extension leaves typeAuto, which returns 0.
        if (ext.CompareNoCase("bmp") == 0) type = typeBMP;
        else if (ext.CompareNoCase("tif") == 0 || ext.CompareNoCase("tiff") == 0) type = typeTIFF;
    }
    if (type == typeBMP) return SaveBMP(path);
    if (type == typeTIFF) return SaveTIFF(path);
    return 0;
}

int CNewDIB::DrawDIB(CDC* pDC, RECT* destination, RECT* source, DWORD rop)
{
    if (!pDC || !destination || !source || !Ready()) return 0;
    // Sizes that an int cannot hold (rectangles reaching across the coordinate range) cannot be drawn.
    const int64_t dw = int64_t(destination->right) - destination->left, dh = int64_t(destination->bottom) - destination->top;
    const int64_t sw64 = int64_t(source->right) - source->left, sh64 = int64_t(source->bottom) - source->top;
    for (int64_t v : {dw, dh, sw64, sh64})
        if (v > INT_MAX || v < INT_MIN) return 0;
    const int sw = static_cast<int>(sw64), sh = static_cast<int>(sh64);
    // The source counts rows from the top; the bits are bottom-up.
    const int64_t ySrc64 = int64_t(GetHeight()) - source->bottom;
    if (ySrc64 > INT_MAX || ySrc64 < INT_MIN) return 0;
    const int ySrc = static_cast<int>(ySrc64);
    auto paint = [&](const BITMAPINFO* info, DWORD op) {
        return ::StretchDIBits(pDC->GetSafeHdc(), destination->left, destination->top, static_cast<int>(dw),
                               static_cast<int>(dh), source->left, ySrc, sw, sh, GetDIBBits(), info, DIB_RGB_COLORS,
                               op);
    };
    const DWORD entries = GetBitmapInfo()->bmiHeader.biClrUsed;
    // Without SRCCOPY, without a no-data index, or with that index past the table, the image is
    // painted once as it is.
    if (rop != SRCCOPY || m_nNoDataIndex < 0 || (DWORD)m_nNoDataIndex >= entries) return paint(GetBitmapInfo(), rop) > 0;
    // Pixels without data keep what is under them, as GDI's transparent painting does it: a mask that
    // is white where there is no data and black elsewhere is ANDed in (clearing the image's pixels),
    // then the image, its no-data entry black, is ORed over it. Both share one sampling, so each device
    // pixel is either the image's or left as it was.
    std::vector<BYTE> mask(m_info), image(m_info);
    RGBQUAD* maskTable = reinterpret_cast<BITMAPINFO*>(mask.data())->bmiColors;
    for (DWORD i = 0; i < entries; ++i) maskTable[i] = RGBQUAD{0, 0, 0, 0};
    maskTable[m_nNoDataIndex] = RGBQUAD{255, 255, 255, 0};
    reinterpret_cast<BITMAPINFO*>(image.data())->bmiColors[m_nNoDataIndex] = RGBQUAD{0, 0, 0, 0};
    // The result reflects the mask pass, the first to reach the device.
    const int lines = paint(reinterpret_cast<const BITMAPINFO*>(mask.data()), SRCAND);
    paint(reinterpret_cast<const BITMAPINFO*>(image.data()), SRCPAINT);
    return lines > 0;
}

int CNewDIB::Resize(CSize size, DWORD fill)
{
    if (!Ready()) return 0;
    CNewDIB next;
    // The palette is carried over, so the old indices keep their colours in next.
    std::vector<RGBQUAD> table;
    const BITMAPINFO* bmi = GetBitmapInfo();
    for (DWORD i = 0; i < bmi->bmiHeader.biClrUsed; ++i) table.push_back(bmi->bmiColors[i]);
    if (!next.Adopt(size.cx, size.cy, GetBitCount(), table)) return 0;
    BITMAPINFOHEADER* h = next.GetBitmapInfoHeader();
    // The resolution is kept; Adopt starts it at 0.
    h->biXPelsPerMeter = bmi->bmiHeader.biXPelsPerMeter;
    h->biYPelsPerMeter = bmi->bmiHeader.biYPelsPerMeter;
    // Fill everything, then lay the old pixels over the bottom-left corner.
    for (int y = 0; y < size.cy; ++y) {
        if (Indexed(GetBitCount())) {
            // NearestIndex skips the no-data entry while there is another, so the fill never reads
            // as missing data.
            const int index = NearestIndex(fill);
            for (int x = 0; x < size.cx; ++x) next.SetPixelIndex(x, y, index);
        } else {
            for (int x = 0; x < size.cx; ++x) next.SetPiexlRGB(x, y, fill);
        }
    }
    // CopyBlock clips to next's size, so shrinking keeps only the bottom-left part.
    CopyBlock(*this, 0, 0, next, 0, 0, GetWidth(), GetHeight());
    next.m_strFileName = m_strFileName;
    // Set after Adopt, which reset it.
    next.m_nNoDataIndex = m_nNoDataIndex;
    *this = std::move(next);
    return 1;
}

int CNewDIB::CopyBlock(const CNewDIB& from, int fx, int fy, CNewDIB& to, int tx, int ty, int w, int h)
{
    if (!from.Ready() || !to.Ready() || from.GetBitCount() != to.GetBitCount() || w <= 0 || h <= 0) return 0;
    // Clip the block to both images, moving both corners together.
    auto clip = [&](int& a, int& b, int& len, int limA, int limB) {
        // Example: w = 10, fx = -3, tx = 5, source width 20, destination width 12; the shift is 3,
        // giving fx = 0, tx = 8, w = 7, then min(7, 20, 4) = 4.
        const int shift = std::max({0, -a, -b});
        a += shift;
        b += shift;
        len -= shift;
        len = std::min({len, limA - a, limB - b});
    };
    clip(fx, tx, w, from.GetWidth(), to.GetWidth());
    clip(fy, ty, h, from.GetHeight(), to.GetHeight());
    if (w <= 0 || h <= 0) return 0;
    const int bits = from.GetBitCount();
    for (int row = 0; row < h; ++row) {
        const BYTE* src = from.m_bits.data() + (size_t)(fy + row) * from.GetBytesPerLine();
        BYTE* dst = to.m_bits.data() + (size_t)(ty + row) * to.GetBytesPerLine();
        if (bits >= 8) {
            const int bpp = bits / 8;
            // memmove, not memcpy, because from and to may be the same image with overlapping
            // blocks.
            std::memmove(dst + (size_t)tx * bpp, src + (size_t)fx * bpp, (size_t)w * bpp);
        } else {
            // Below 8 bits the source and destination may sit at different bit offsets within a
            // byte, so pixels are copied one at a time.
            for (int x = 0; x < w; ++x) to.SetPixelIndex(tx + x, ty + row, from.GetPixelIndex(fx + x, fy + row));
        }
    }
    return 1;
}

int CNewDIB::GetDIBBlock(CNewDIB* other, int ox, int oy, int x, int y, int width, int height)
{
    // Here other is the source and this the destination; PutDIBBlock swaps the roles.
    return other ? CopyBlock(*other, ox, oy, *this, x, y, width, height) : 0;
}

int CNewDIB::PutDIBBlock(CNewDIB* other, int ox, int oy, int x, int y, int width, int height)
{
    return other ? CopyBlock(*this, x, y, *other, ox, oy, width, height) : 0;
}
