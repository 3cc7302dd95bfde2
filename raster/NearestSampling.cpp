#include "raster/NearestSampling.h"

#include <afx/Dc.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The device pixels [first, end) of [lo, hi) whose centres (d + 0.5) lie in [a, b).
bool CentresIn(double a, double b, LONG lo, LONG hi, LONG& first, LONG& end)
{
    const double f = std::max(std::ceil(a - 0.5), double(lo));
    const double e = std::min(std::ceil(b - 0.5), double(hi));
    if (!(f < e)) return false;
    first = LONG(f);
    end = LONG(e);
    return true;
}

// The raster index (0 .. n - 1) whose cell of [a, b) holds the centre of device pixel d.
LONG IndexOf(LONG d, double a, double b, LONG n)
{
    const double t = std::floor((d + 0.5 - a) / (b - a) * n);
    return t < 0 ? 0 : t >= n ? n - 1 : LONG(t);
}

}  // namespace

bool CNearestSampling::Plan(const tagDeviceExtent& e, LONG columns, LONG rows, const CRect& limit)
{
    m_columns.clear();
    m_rows.clear();
    m_device.SetRectEmpty();
    m_source.SetRectEmpty();
    if (columns <= 0 || rows <= 0) return false;
    for (double v : {e.west, e.north, e.east, e.south})
        if (!std::isfinite(v)) return false;
    if (!(e.east > e.west) || !(e.south > e.north)) return false;
    LONG l, r, t, b;
    if (!CentresIn(e.west, e.east, limit.left, limit.right, l, r) || !CentresIn(e.north, e.south, limit.top, limit.bottom, t, b))
        return false;
    m_extent = e;
    m_columnCount = columns;
    m_rowCount = rows;
    m_device = CRect(l, t, r, b);
    m_columns.resize(static_cast<size_t>(LONGLONG(r) - l));
    m_rows.resize(static_cast<size_t>(LONGLONG(b) - t));
    for (LONG x = l; x < r; ++x) m_columns[static_cast<size_t>(x - l)] = IndexOf(x, e.west, e.east, columns);
    for (LONG y = t; y < b; ++y) m_rows[static_cast<size_t>(y - t)] = IndexOf(y, e.north, e.south, rows);
    // Indices never fall as device pixels move east or south.
    m_source = CRect(m_columns.front(), m_rows.front(), m_columns.back() + 1, m_rows.back() + 1);
    return true;
}

bool CNearestSampling::IsWholeStretch(CRect& destination) const
{
    if (m_device.IsRectEmpty()) return false;
    const double kx = (m_extent.east - m_extent.west) / m_columnCount;
    const double ky = (m_extent.south - m_extent.north) / m_rowCount;
    const auto whole = [](double v, double& out) {
        out = std::round(v);
        return std::fabs(v - out) <= 1e-6 && std::fabs(out) < 2147483647.0;
    };
    double fx, fy, l, t, r, b;
    if (!whole(kx, fx) || !whole(ky, fy) || fx < 1 || fy < 1) return false;
    if (!whole(m_extent.west + m_source.left * kx, l) || !whole(m_extent.north + m_source.top * ky, t) ||
        !whole(m_extent.west + m_source.right * kx, r) || !whole(m_extent.north + m_source.bottom * ky, b))
        return false;
    if (!(r - l < 2147483647.0 && b - t < 2147483647.0)) return false;  // sizes an int holds
    destination = CRect(LONG(l), LONG(t), LONG(r), LONG(b));
    return true;
}

void CNearestSampling::Gather(const BYTE* src, DWORD srcStride, LONG srcRows, int bitCount, LONG top, LONG bottom,
                              BYTE* dst, DWORD dstStride) const
{
    const LONG w = m_device.Width();
    const LONG* cols = m_columns.data();
    for (LONG y = top; y < bottom; ++y) {
        BYTE* d = dst + static_cast<size_t>(bottom - 1 - y) * dstStride;
        // A zoomed raster shows one row on several device rows: the row above is copied.
        if (y > top && Row(y) == Row(y - 1)) {
            std::memcpy(d, d + dstStride, dstStride);
            continue;
        }
        const BYTE* s = src + static_cast<size_t>(srcRows - 1 - Row(y)) * srcStride;
        switch (bitCount) {
        case 8:
            for (LONG x = 0; x < w; ++x) d[x] = s[cols[x]];
            break;
        case 24:
            for (LONG x = 0; x < w; ++x) std::memcpy(d + 3 * size_t(x), s + 3 * size_t(cols[x]), 3);
            break;
        case 32:
            for (LONG x = 0; x < w; ++x) std::memcpy(d + 4 * size_t(x), s + 4 * size_t(cols[x]), 4);
            break;
        case 4:
            for (LONG x = 0; x < w; ++x) {
                const LONG c = cols[x];
                const BYTE v = (c & 1) ? (s[c >> 1] & 0x0F) : (s[c >> 1] >> 4);
                if (x & 1)
                    d[x >> 1] = static_cast<BYTE>(d[x >> 1] | v);
                else
                    d[x >> 1] = static_cast<BYTE>(v << 4);
            }
            break;
        case 1:
            for (LONG x = 0; x < w; ++x) {
                const LONG c = cols[x];
                const BYTE bit = static_cast<BYTE>((s[c >> 3] >> (7 - (c & 7))) & 1);
                if ((x & 7) == 0) d[x >> 3] = 0;
                d[x >> 3] = static_cast<BYTE>(d[x >> 3] | (bit << (7 - (x & 7))));
            }
            break;
        default:
            break;
        }
    }
}

bool CNearestSampling::CentresInside(const tagDeviceExtent& e, CRect& area)
{
    LONG l, r, t, b;
    if (!CentresIn(e.west, e.east, area.left, area.right, l, r) || !CentresIn(e.north, e.south, area.top, area.bottom, t, b))
        return false;
    area = CRect(l, t, r, b);
    return true;
}

bool CNearestSampling::PaintBands(CDC* pDC, const BITMAPINFO* info, const BYTE* bits) const
{
    const BITMAPINFOHEADER& source = info->bmiHeader;
    const int bitCount = source.biBitCount;
    const LONG rows = source.biHeight;
    const DWORD srcStride = static_cast<DWORD>((LONGLONG(source.biWidth) * bitCount + 31) / 32 * 4);
    const size_t infoBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * source.biClrUsed;
    std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + infoBytes);
    BITMAPINFOHEADER& header = reinterpret_cast<BITMAPINFO*>(copy.data())->bmiHeader;
    const LONG w = m_device.Width();
    const DWORD stride = static_cast<DWORD>((LONGLONG(w) * bitCount + 31) / 32 * 4);
    const LONG bandRows = LONG(std::max<LONGLONG>(1, kBandBytes / std::max<LONGLONG>(stride, 1)));
    bool painted = true;
    // Device rows [top, bottom) gathered into a band and painted one to one; or, with `repeat`, the row
    // at top gathered alone and painted on `repeat` device rows from there (every one of them shows it).
    auto paint = [&](LONG top, LONG bottom, LONG repeat) {
        const LONG n = bottom - top;
        BYTE* band = Scratch(static_cast<size_t>(stride) * n);
        Gather(bits, srcStride, rows, bitCount, top, bottom, band, stride);
        header.biWidth = w;
        header.biHeight = n;
        header.biSizeImage = stride * static_cast<DWORD>(n);
        const LONG shown = repeat > 0 ? repeat : n;
        if (::StretchDIBits(pDC->GetSafeHdc(), m_device.left, top, w, shown, 0, 0, w, n, band,
                            reinterpret_cast<const BITMAPINFO*>(copy.data()), DIB_RGB_COLORS, SRCCOPY) == -1)
            painted = false;
    };
    auto paintRows = [&](LONG top, LONG bottom) {
        for (LONG y = top; y < bottom; y += bandRows) paint(y, std::min<LONG>(bottom, y + bandRows), 0);
    };
    // A raster zoomed in shows each of its rows on a run of device rows: such a run is sampled once and
    // painted down the run, where sampling every device row of it into the band made the painting look
    // every one of them up again. Short runs go with the rows around them, band by band.
    const LONG kRun = 4;
    LONG pending = m_device.top;
    for (LONG y = m_device.top; y < m_device.bottom;) {
        LONG end = y + 1;
        while (end < m_device.bottom && Row(end) == Row(y)) ++end;
        if (end - y >= kRun) {
            paintRows(pending, y);
            paint(y, y + 1, end - y);
            pending = end;
        }
        y = end;
    }
    paintRows(pending, m_device.bottom);
    return painted;
}

BYTE* CNearestSampling::Scratch(size_t bytes)
{
    thread_local std::unique_ptr<BYTE[]> buffer;
    thread_local size_t size = 0;
    if (size < bytes) {
        buffer.reset(new BYTE[bytes]);
        size = bytes;
    }
    return buffer.get();
}

bool CNearestSampling::PaintableArea(CDC* pDC, const RECT* clip, CRect& out)
{
    RECT box;
    if (!pDC || ::GetClipBox(pDC->GetSafeHdc(), &box) == ERROR) return false;
    out = box;
    if (clip) {
        CRect c(*clip);
        c.NormalizeRect();
        out.left = std::max(out.left, c.left);
        out.top = std::max(out.top, c.top);
        out.right = std::min(out.right, c.right);
        out.bottom = std::min(out.bottom, c.bottom);
    }
    return out.left < out.right && out.top < out.bottom;
}
