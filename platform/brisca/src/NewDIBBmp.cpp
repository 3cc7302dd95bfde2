// BMP files: the file header, a 40-byte (or longer) information header, the colour table and the rows.
#include "brisca/NewDIB.h"
#include "brisca/FileFunctions.h"

#include <afx/FileReplacement.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool ReadAll(const CString& path, std::vector<BYTE>& data)
{
    try {
        CFile f(path, CFile::modeRead | CFile::shareDenyWrite);
        const ULONGLONG n = f.GetLength();
        if (n > 0x7FFFFFFFu) return false;
        data.resize((size_t)n);
        return n == 0 || f.Read(data.data(), (UINT)n) == n;
    } catch (CFileException&) {
        return false;
    }
}

template <class T>
T At(const std::vector<BYTE>& d, size_t offset)
{
    T v;
    std::memcpy(&v, d.data() + offset, sizeof v);
    return v;
}

// The world file of a BMP: its path with the extension ".bpw" (added when it has none).
CString WorldFileName(const CString& path)
{
    const int dot = path.ReverseFind('.');
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return (dot > slash ? path.Left(dot) : path) + ".bpw";
}

// Whether the world file at path would place an image: six numbers, no rotation, a pixel positive east
// and south. Only a plain file of a world file's size is read.
bool WorldFilePlaces(const CString& path)
{
    CFileStatus status;
    if (!FileIsExist(path) || !CFile::GetStatus(path, status) || status.m_size > 4096) return false;
    std::vector<BYTE> d;
    if (!ReadAll(path, d)) return false;
    const std::string text(d.begin(), d.end());
    const char* p = text.c_str();
    double v[6];
    for (double& x : v) {
        char* end = nullptr;
        x = std::strtod(p, &end);
        if (end == p || !std::isfinite(x)) return false;
        p = end;
    }
    return v[1] == 0.0 && v[2] == 0.0 && v[0] > 0.0 && v[3] < 0.0;
}

}  // namespace

int CNewDIB::ReadBMP(const CString& path)
{
    // The image and its world file are saved as one: a save a killed process left is finished first.
    CFileReplacement::Recover(path);
    std::vector<BYTE> d;
    if (!ReadAll(path, d) || d.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return 0;
    const BITMAPFILEHEADER fh = At<BITMAPFILEHEADER>(d, 0);
    const BITMAPINFOHEADER ih = At<BITMAPINFOHEADER>(d, sizeof fh);
    if (fh.bfType != 0x4D42 || ih.biSize < sizeof(BITMAPINFOHEADER) || ih.biSize > d.size()) return 0;
    const int bits = ih.biBitCount;
    if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biHeight == INT32_MIN || ih.biPlanes != 1) return 0;
    // Kinds of BMP this reader does not decode: said, not taken for damaged files.
    if (ih.biCompression == BI_RLE8 || ih.biCompression == BI_RLE4) {
        m_strReadError = "不支持压缩(RLE)的BMP文件";
        return 0;
    }
    if (ih.biCompression != BI_RGB) {
        m_strReadError.Format("不支持压缩或位域格式(压缩类型 %u)的BMP文件", (unsigned)ih.biCompression);
        return 0;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        m_strReadError.Format("不支持%d位的BMP文件", bits);
        return 0;
    }
    const bool topDown = ih.biHeight < 0;
    const int height = topDown ? -ih.biHeight : ih.biHeight;

    std::vector<RGBQUAD> table;
    if (bits <= 8) {
        const uint64_t entries = ih.biClrUsed ? ih.biClrUsed : (1u << bits);
        if (entries > (1u << bits)) return 0;
        const uint64_t start = sizeof fh + (uint64_t)ih.biSize;
        if (start + entries * 4 > d.size()) return 0;
        table.resize((size_t)entries);
        std::memcpy(table.data(), d.data() + start, (size_t)entries * 4);
    }
    // The rows must be in the file before their block is made: a header alone never sizes the image.
    const uint64_t rowBytes = ((uint64_t)ih.biWidth * bits + 31) / 32 * 4;
    if ((uint64_t)fh.bfOffBits + rowBytes * (uint64_t)height > d.size()) return 0;
    CNewDIB next;
    if (!next.Adopt(ih.biWidth, height, bits, table)) return 0;
    const size_t stride = next.GetBytesPerLine();
    if ((uint64_t)fh.bfOffBits + (uint64_t)stride * height > d.size()) return 0;
    for (int row = 0; row < height; ++row) {
        const int target = topDown ? height - 1 - row : row;
        std::memcpy(next.GetDIBBits() + (size_t)target * stride, d.data() + fh.bfOffBits + (size_t)row * stride, stride);
    }
    BITMAPINFOHEADER* h = next.GetBitmapInfoHeader();
    h->biXPelsPerMeter = ih.biXPelsPerMeter;
    h->biYPelsPerMeter = ih.biYPelsPerMeter;
    m_info.swap(next.m_info);
    m_bits.swap(next.m_bits);
    m_nNoDataIndex = -1;
    return 1;
}

int CNewDIB::SaveBMP(const CString& path)
{
    const BITMAPINFOHEADER& ih = GetBitmapInfo()->bmiHeader;
    const DWORD tableBytes = ih.biClrUsed * 4;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = (DWORD)(sizeof fh + sizeof ih) + tableBytes;
    fh.bfSize = fh.bfOffBits + (DWORD)m_bits.size();
    // Written beside the old file and renamed over it, so that a failed save leaves the old image.
    CFileReplacement save;
    CString temp, worldTemp;
    CFileException e;
    if (!save.Add(path, temp, &e)) return SaveFailed(path, e);
    // The world file is part of the same save: a BMP is never left beside another save's placement.
    if (m_bPlaced && !save.Add(WorldFileName(path), worldTemp, &e)) return SaveFailed(path, e);
    // An image saved without a placement over one saved with it: the older world file would place the new
    // image where the old one lay, so it goes with this save. One that places nothing (turned, unreadable)
    // is left as it is: readers refuse it all the same.
    if (!m_bPlaced && WorldFilePlaces(WorldFileName(path))) save.RemoveWhenCommitted(WorldFileName(path));
    // The temporaries are the save's own new files (Add made them): opened, not created.
    try {
        CFile f(temp, CFile::modeWrite);
        f.Write(&fh, sizeof fh);
        f.Write(&ih, sizeof ih);
        if (tableBytes) f.Write(GetBitmapInfo()->bmiColors, tableBytes);
        f.Write(m_bits.data(), (UINT)m_bits.size());
        f.Close();
        if (m_bPlaced) {
            char text[256];
            const double px = m_placement[2], py = m_placement[3];
            const int n = std::snprintf(text, sizeof text, "%.10f\n0.0000000000\n0.0000000000\n%.10f\n%.10f\n%.10f\n", px, -py,
                                        m_placement[0] + px / 2, m_placement[1] - py / 2);
            CFile w(worldTemp, CFile::modeWrite);
            w.Write(text, (UINT)n);
            w.Close();
        }
    } catch (CFileException& written) {
        written.m_strFileName = path;
        return SaveFailed(path, written);
    }
    if (!save.Commit(&e)) return SaveFailed(path, e);
    return 1;
}
