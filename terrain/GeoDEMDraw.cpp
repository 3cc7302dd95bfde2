// CGeoDEM: elevation classes and drawing.
//
// The class bitmap is kept at the drawn resolution (one pixel per node, or per device pixel when zoomed
// out) and classed tile by tile as the view first shows each tile; a redraw stretches just the visible
// part of it, so opening, panning and zooming cost in proportion to the view, not to the grid.
#include "terrain/GeoDEM.h"

#include "core/GeoHelpers.h"
#include "raster/NearestSampling.h"

#include <afx/Dc.h>
#include <ostrel/Units.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

DemLevelDialogHook g_levelDialog = nullptr;

const COLORREF kDefaultColors[9] = {0x217500, 0x4AAE02, 0x2EC449, 0x07DFBC, 0x09BAD5,
                                    0x185AAD, 0x6C69AE, 0xBDBABC, 0xFFFFFF};

// Kept class bitmaps are classed in tiles of this many pixels a side. A tile's rows are fresh memory when
// it is first classed, a page every few rows of a narrow grid: a view zoomed in on a few nodes classes
// one or two tiles, and tiles of 128 rows took some 80 page faults there, of 32 rows a quarter of that.
const LONG kTile = 32;

struct LevelRgb {
    BYTE r = 0, g = 0, b = 0;
};

BYTE Channel(double v)
{
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    return static_cast<BYTE>(v * 255.0 + 0.5);
}

// The colour of a level as the renderer paints it; the level past the last is the white background.
LevelRgb LevelColour(const CLorrinDll& r, int level)
{
    LevelRgb c;
    if (level >= r.m_nLevelCount) {
        c.r = c.g = c.b = 255;
        return c;
    }
    c.r = Channel(r.m_dLevelColor[level][0]);
    c.g = Channel(r.m_dLevelColor[level][1]);
    c.b = Channel(r.m_dLevelColor[level][2]);
    return c;
}

// The level of a stored value exactly as the renderer finds it for the float GetBlock2 gives
// (value x scale rounded to a float): the last level whose break is <= it, 0 below the first; the
// background (count) for the invalid value and for any value whose float is the renderer's no-data
// mark. Since that float never falls as the value rises (a positive scale), each break is met from one
// stored value on, and ascending breaks become integer thresholds; other breaks or scales are compared
// as floats, value by value.
class StoredLevels {
public:
    StoredLevels(const double* breaks, int count, double scale, LONG invalid)
        : m_breaks(breaks), m_count(count), m_scale(scale), m_invalid(invalid)
    {
        m_fast = scale > 0 && std::isfinite(scale) && count <= 64;
        for (int i = 0; i < count && m_fast; ++i) m_fast = !std::isnan(breaks[i]) && (i == 0 || breaks[i - 1] <= breaks[i]);
        if (!m_fast) return;
        for (int i = 1; i < count; ++i) m_from[i - 1] = FirstReaching([&](double f) { return f >= breaks[i]; });
        const double mark = kDemNoDataFloat;
        m_markFrom = FirstReaching([&](double f) { return f >= mark; });
        const int64_t markEnd = FirstReaching([&](double f) { return f > mark; });
        m_markSpan = static_cast<uint64_t>(markEnd - m_markFrom);
    }
    // Where the level may change as the stored value rises: the ascending breaks' thresholds, the
    // no-data mark's span and the invalid value (with the value after each); empty when breaks or
    // scale are compared value by value. Between two such values the level stays the same.
    std::vector<int64_t> Steps() const
    {
        std::vector<int64_t> steps;
        if (!m_fast) return steps;
        for (int i = 0; i + 1 < m_count; ++i) steps.push_back(m_from[i]);
        steps.push_back(m_markFrom);
        steps.push_back(m_markFrom + static_cast<int64_t>(m_markSpan));
        steps.push_back(m_invalid);
        steps.push_back(int64_t(m_invalid) + 1);
        std::sort(steps.begin(), steps.end());
        return steps;
    }
    int operator()(LONG v) const
    {
        if (v == m_invalid) return m_count;
        if (!m_fast) {
            const float f = static_cast<float>(v * m_scale);
            if (f == kDemNoDataFloat) return m_count;
            const double* p = std::upper_bound(m_breaks, m_breaks + m_count, static_cast<double>(f));
            return p == m_breaks ? 0 : static_cast<int>(p - m_breaks) - 1;
        }
        if (static_cast<uint64_t>(int64_t(v) - m_markFrom) < m_markSpan) return m_count;
        int level = 0;
        for (int i = 0; i + 1 < m_count; ++i) level += int64_t(v) >= m_from[i];
        return level;
    }

private:
    // The least stored value whose float meets reached (which holds from there on), or one past the
    // largest when none does.
    template <class Reached>
    int64_t FirstReaching(Reached reached) const
    {
        auto at = [&](int64_t v) { return reached(static_cast<double>(static_cast<float>(static_cast<LONG>(v) * m_scale))); };
        int64_t lo = INT32_MIN, hi = int64_t(INT32_MAX) + 1;  // the answer lies in [lo, hi]
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (at(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    const double* m_breaks;
    int m_count;
    double m_scale;
    LONG m_invalid;
    bool m_fast = false;
    int64_t m_from[64] = {};
    int64_t m_markFrom = 0;
    uint64_t m_markSpan = 0;
};

// The levels of the stored values from lo to hi looked up in a table, when that range is small enough
// for one to pay; any other value (outside the range, or without a table) is found as StoredLevels finds
// it. The table is made from StoredLevels itself, so both give the same level.
class LevelTable {
public:
    LevelTable(const StoredLevels& levels, LONG lo, LONG hi) : m_levels(levels), m_lo(lo)
    {
        if (lo > hi || int64_t(hi) - lo >= kMaxEntries) return;
        m_table.resize(static_cast<size_t>(int64_t(hi) - lo + 1));
        const std::vector<int64_t> steps = levels.Steps();
        if (steps.empty()) {
            for (size_t i = 0; i < m_table.size(); ++i) m_table[i] = static_cast<uint16_t>(levels(static_cast<LONG>(lo + int64_t(i))));
            return;
        }
        // One level from each step to the next: a first drawing classes a tile or two, and finding the
        // level of every value of a grid's range one by one cost more than classing them.
        size_t k = 0;
        for (int64_t from = lo; from <= hi;) {
            while (k < steps.size() && steps[k] <= from) ++k;
            const int64_t to = k < steps.size() ? std::min<int64_t>(steps[k], int64_t(hi) + 1) : int64_t(hi) + 1;
            std::fill(m_table.begin() + (from - lo), m_table.begin() + (to - lo),
                      static_cast<uint16_t>(levels(static_cast<LONG>(from))));
            from = to;
        }
    }
    int operator()(LONG v) const
    {
        const uint64_t i = static_cast<uint64_t>(int64_t(v) - m_lo);
        return i < m_table.size() ? m_table[static_cast<size_t>(i)] : m_levels(v);
    }

private:
    static const int64_t kMaxEntries = 1 << 16;
    const StoredLevels& m_levels;
    int64_t m_lo;
    std::vector<uint16_t> m_table;
};

// Asks the system for the pages of [p, p + bytes) at once, ready to be written: the kept bitmap is fresh
// memory, and classing its first tiles took a page fault every 4 KB of rows, each costing more than
// classing the page (a first drawing zoomed in spent most of its time in them). Advice only: an older
// kernel refuses it and the pages come as they are touched.
void PopulateForWriting(BYTE* p, size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    const uintptr_t page = 4096, at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (at + page - 1) & ~(page - 1), end = (at + bytes) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace

DemLevelDialogHook SetDemLevelDialogHook(DemLevelDialogHook hook)
{
    DemLevelDialogHook previous = g_levelDialog;
    g_levelDialog = hook;
    return previous;
}

void CGeoDEM::LevelShow(int show)
{
    if (show == m_bLevelShow) return;
    m_bLevelShow = show;
    m_bBitmapOutdated = 1;
}

CGeoClassificationParameter CGeoDEM::DefaultLevelParameter(int classes)
{
    const double lo = GetMinElevation() * m_dScale, hi = GetMaxElevation() * m_dScale;
    CGeoClassificationParameter p;
    CArray<DWORD, DWORD> colors;
    CArray<double, double> thresholds;
    if (classes != 0) {
        for (COLORREF c : kDefaultColors) colors.Add(c);
        for (int i = 1; i <= 8; ++i) thresholds.Add(lo + i * (hi - lo) / 9);
    } else {
        colors.Add(0x606060);
    }
    p.SetArrange(lo, hi);
    p.SetColorArray(colors);
    p.SetThresholdArray(thresholds);
    return p;
}

CGeoClassificationParameter CGeoDEM::GetShowParameter()
{
    if (!m_bLevelShow) return DefaultLevelParameter(0);
    if (m_LevelParameter.GetColorCount() == 0) m_LevelParameter = DefaultLevelParameter(1);
    return m_LevelParameter;
}

int CGeoDEM::SetLevelParameter()
{
    const CGeoClassificationParameter saved = m_LevelParameter;
    if (m_LevelParameter.GetColorCount() == 0) m_LevelParameter = DefaultLevelParameter(1);
    CGeoClassificationParameter edited = m_LevelParameter;
    if (g_levelDialog &&
        g_levelDialog(edited, CString("米"), GetMinElevation() * m_dScale, GetMaxElevation() * m_dScale) == IDOK) {
        m_LevelParameter = edited;
        m_bBitmapOutdated = 1;
        return 1;
    }
    m_LevelParameter = saved;
    return 0;
}

int CGeoDEM::StartKeptBitmap(LONG width, LONG height)
{
    FreeBitmap();
    const LONG w = GetWidth(), h = GetHeight();
    m_Renderer.m_pGrid = nullptr;
    m_Renderer.m_fCell = static_cast<float>(GetCellSize());
    m_Renderer.m_nGridWidth = w;
    m_Renderer.m_nGridHeight = h;
    m_Renderer.m_dReserved45 = 45.0;
    m_Renderer.m_nReserved100 = 100;
    m_Renderer.m_nReserved50000 = 50000;
    m_Renderer.m_fReserved0a = 0.0f;
    m_Renderer.m_fReserved0b = 0.0f;
    const CGeoClassificationParameter classes = GetShowParameter();
    CArray<DWORD, DWORD> colors;
    CArray<double, double> thresholds;
    classes.GetColorArray(colors);
    classes.GetThresholdArray(thresholds);
    const int n = std::min<int>(static_cast<int>(colors.GetSize()), 999);
    m_Renderer.m_nLevelCount = n + 1;
    for (int i = 0; i < n; ++i) {
        m_Renderer.m_dLevelColor[i][0] = (colors[i] & 0xFF) / 255.0;
        m_Renderer.m_dLevelColor[i][1] = ((colors[i] >> 8) & 0xFF) / 255.0;
        m_Renderer.m_dLevelColor[i][2] = ((colors[i] >> 16) & 0xFF) / 255.0;
    }
    m_Renderer.m_dLevelColor[n][0] = m_Renderer.m_dLevelColor[n][1] = m_Renderer.m_dLevelColor[n][2] = 1.0;
    m_Renderer.m_dLevelBreak[0] = GetMinElevation() * m_dScale;
    // Fewer thresholds than colours - 1 leave the breaks of the colours without threshold at the top.
    for (int i = 1; i < n; ++i)
        m_Renderer.m_dLevelBreak[i] = i - 1 < thresholds.GetSize() ? thresholds[i - 1] : GetMaxElevation() * m_dScale;
    m_Renderer.m_dLevelBreak[n] = GetMaxElevation() * m_dScale;

    // The bitmap as the renderer lays it out (8 bits with a palette up to 255 levels, else 24), its
    // pixels left unset until their tile is classed.
    const int levels = m_Renderer.m_nLevelCount;
    const bool paletted = levels <= 255;
    const int64_t rowBytes = ((paletted ? int64_t(width) : int64_t(width) * 3) + 3) / 4 * 4;
    const int64_t imageBytes = rowBytes * height;
    if (width <= 0 || height <= 0 || imageBytes > 0x7FFFFFFF) return 0;
    const int paletteEntries = paletted ? levels + 1 : 0;
    const size_t infoBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * paletteEntries;
    BYTE* info = new (std::nothrow) BYTE[infoBytes];
    BYTE* bits = new (std::nothrow) BYTE[static_cast<size_t>(imageBytes)];
    if (!info || !bits) {
        delete[] info;
        delete[] bits;
        return 0;
    }
    std::memset(info, 0, infoBytes);
    BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(info);
    BITMAPINFOHEADER& hdr = bmi->bmiHeader;
    hdr.biSize = sizeof(BITMAPINFOHEADER);
    hdr.biWidth = width;
    hdr.biHeight = height;
    hdr.biPlanes = 1;
    hdr.biBitCount = paletted ? 8 : 24;
    hdr.biCompression = BI_RGB;
    hdr.biSizeImage = static_cast<DWORD>(imageBytes);
    hdr.biClrUsed = static_cast<DWORD>(paletteEntries);
    hdr.biClrImportant = static_cast<DWORD>(paletteEntries);
    if (paletted) {
        RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(info + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i <= levels; ++i) {
            const LevelRgb c = LevelColour(m_Renderer, i);
            pal[i] = RGBQUAD{c.b, c.g, c.r, 0};
        }
    }
    m_Renderer.m_pBits = bits;
    m_Renderer.m_pBitmapInfo = bmi;
    m_nKeptWidth = width;
    m_nKeptHeight = height;
    m_KeptTiles.assign(static_cast<size_t>((width + kTile - 1) / kTile) * static_cast<size_t>((height + kTile - 1) / kTile), 0);
    return 1;
}

void CGeoDEM::ClassKeptTiles(const CRect& part)
{
    const LONG kw = m_nKeptWidth, kh = m_nKeptHeight;
    const LONG* nodes = Nodes();
    if (!nodes || !m_Renderer.m_pBits || part.IsRectEmpty()) return;
    const LONG w = GetWidth(), h = GetHeight();
    const int levels = m_Renderer.m_nLevelCount;
    const bool paletted = levels <= 255;
    const int64_t rowBytes = ((paletted ? int64_t(kw) : int64_t(kw) * 3) + 3) / 4 * 4;
    BYTE* bits = static_cast<BYTE*>(m_Renderer.m_pBits);
    const StoredLevels exact(m_Renderer.m_dLevelBreak, levels, m_dScale, GetInvalidElevation());
    std::unique_ptr<LevelTable> table;  // made for the first tile that needs classing
    LevelRgb rgb[1001];
    if (!paletted)
        for (int i = 0; i <= levels; ++i) rgb[i] = LevelColour(m_Renderer, i);
    // A kept pixel takes the node at its centre: one node per pixel at full resolution.
    auto nodeOf = [](LONG k, LONG kept, LONG nodes) {
        return kept == nodes ? k : static_cast<LONG>((2 * int64_t(k) + 1) * nodes / (2 * int64_t(kept)));
    };
    // Tiles are counted in the bitmap's own rows, bottom-up; part counts rows from the north.
    const LONG tilesX = (kw + kTile - 1) / kTile;
    const LONG firstRow = kh - part.bottom, lastRow = kh - part.top;  // bitmap rows [firstRow, lastRow)
    std::vector<LONG> column;
    const LONG bytesPerPixel = paletted ? 1 : 3;
    for (LONG ty = std::max<LONG>(firstRow, 0) / kTile; ty * kTile < std::min(lastRow, kh); ++ty) {
        // The rows of this band's tiles still to class, asked for at once when they touch most of the
        // pages between their first and last byte: rows of up to two pages (each page then holds a
        // part of a tile), or tiles that take most of each row (a narrow view over a wide grid takes a
        // little of each long row, and would ask for many pages it never writes).
        LONG first = -1, last = -1;
        for (LONG tx = std::max<LONG>(part.left, 0) / kTile; tx * kTile < std::min(part.right, kw); ++tx)
            if (!m_KeptTiles[static_cast<size_t>(ty) * tilesX + tx]) last = tx, first = first < 0 ? tx : first;
        if (first >= 0) {
            const LONG y0 = ty * kTile, y1 = std::min(kh, y0 + kTile);
            const int64_t from = rowBytes * y0 + int64_t(first) * kTile * bytesPerPixel;
            const int64_t to = rowBytes * (y1 - 1) + int64_t(std::min(kw, (last + 1) * kTile)) * bytesPerPixel;
            const int64_t classed = int64_t(y1 - y0) * (std::min(kw, (last + 1) * kTile) - first * kTile) * bytesPerPixel;
            if (rowBytes <= 8192 || to - from <= 2 * classed + 65536) PopulateForWriting(bits + from, static_cast<size_t>(to - from));
        }
        for (LONG tx = std::max<LONG>(part.left, 0) / kTile; tx * kTile < std::min(part.right, kw); ++tx) {
            unsigned char& done = m_KeptTiles[static_cast<size_t>(ty) * tilesX + tx];
            if (done) continue;
            done = 1;
            if (!table) table = std::make_unique<LevelTable>(exact, GetMinElevation(), GetMaxElevation());
            const LevelTable& levelOf = *table;
            const LONG x0 = tx * kTile, x1 = std::min(kw, x0 + kTile);
            column.resize(static_cast<size_t>(x1 - x0));
            for (LONG x = x0; x < x1; ++x) column[static_cast<size_t>(x - x0)] = nodeOf(x, kw, w);
            for (LONG y = ty * kTile, y1 = std::min(kh, y + kTile); y < y1; ++y) {
                const LONG* src = nodes + static_cast<size_t>(nodeOf(y, kh, h)) * static_cast<size_t>(w);
                BYTE* dst = bits + rowBytes * y;
                if (paletted) {
                    for (LONG x = x0; x < x1; ++x)
                        dst[x] = static_cast<BYTE>(levelOf(src[column[static_cast<size_t>(x - x0)]]));
                } else {
                    for (LONG x = x0; x < x1; ++x) {
                        const LevelRgb& c = rgb[levelOf(src[column[static_cast<size_t>(x - x0)]])];
                        dst[3 * x] = c.b;
                        dst[3 * x + 1] = c.g;
                        dst[3 * x + 2] = c.r;
                    }
                }
            }
        }
    }
}

void CGeoDEM::Draw(CDC* pDC, RECT* clip, UINT scale, CPoint origin, CPoint offset)
{
    if (!pDC || !GetLayer()) return;
    const LONG w = GetWidth(), h = GetHeight();
    if (!Nodes() || w <= 0 || h <= 0) return;
    // The cells lie w x h of the cell size from the north-west corner where the file placed it
    // (GetPlacedEdges: the bounds hold whole units, a grid of half-unit cells or a corner between units
    // lies off them). Bounds that are not the cells' (within a cell and a unit) are taken as they are.
    double pw, ps, pe, pn;
    GetPlacedEdges(pw, ps, pe, pn);
    const double cell = GetCellSize();
    const bool byCells = cell > 0.0 && std::isfinite(cell) && std::fabs(pe - pw - w * cell) <= cell + 1.0 &&
                         std::fabs(pn - ps - h * cell) <= cell + 1.0;
    const double west = pw, north = pn;
    const double east = byCells ? west + w * cell : pe, south = byCells ? north - h * cell : ps;
    tagDeviceExtent e;
    DevicePosition(scale, origin, offset, west, north, e.west, e.north);
    DevicePosition(scale, origin, offset, east, south, e.east, e.south);
    // Only what lies inside the placed edges: the cells of a grid whose bounds were stretched reach past
    // them.
    tagDeviceExtent inBounds;
    DevicePosition(scale, origin, offset, pw, pn, inBounds.west, inBounds.north);
    DevicePosition(scale, origin, offset, pe, ps, inBounds.east, inBounds.south);
    CRect area;
    if (!CNearestSampling::PaintableArea(pDC, clip, area) || !CNearestSampling::CentresInside(inBounds, area)) return;
    // The kept bitmap's resolution: a pixel a node, or a pixel a device pixel when zoomed out; a pixel
    // more or less, as rounding gives at another origin, keeps what is classed. At a node a device pixel
    // or more every node is needed.
    const auto kept = [](double device, LONG nodes) {
        return static_cast<LONG>(std::max(1.0, std::min(double(nodes), std::floor(device + 0.5))));
    };
    const LONG kw = kept(e.east - e.west, w), kh = kept(e.south - e.north, h);
    const LONG slackX = kw == w ? 0 : 1, slackY = kh == h ? 0 : 1;
    if (m_bBitmapOutdated || !m_Renderer.m_pBitmapInfo || std::abs(kw - m_nKeptWidth) > slackX ||
        std::abs(kh - m_nKeptHeight) > slackY) {
        if (!StartKeptBitmap(kw, kh)) return;
        m_bBitmapOutdated = 1;  // until it has been drawn
    }
    const BITMAPINFO* bmi = m_Renderer.m_pBitmapInfo;
    const LONG bw = bmi->bmiHeader.biWidth, bh = bmi->bmiHeader.biHeight;
    // Each device pixel shows the kept pixel its centre falls in (the node itself from one device pixel
    // a node on), sampled into a bitmap of device pixels and copied one to one: stretched between
    // whole-pixel rectangles, the grid's edges were rounded to device pixels and a zoomed grid drawn a
    // device pixel short.
    CNearestSampling sampling;
    if (!sampling.Plan(e, bw, bh, area)) return;
    ClassKeptTiles(sampling.Source());
    CRect whole;
    if (sampling.IsWholeStretch(whole)) {
        // The nodes' edges on device pixel edges, a whole number of device pixels apart: a stretch of
        // the kept bitmap, clipped to what is planned, shows just that.
        const CRect& d = sampling.Device();
        const CRect& s = sampling.Source();
        const bool cut = whole != d;
        const int saved = cut ? pDC->SaveDC() : 0;
        if (cut) ::IntersectClipRect(pDC->GetSafeHdc(), d.left, d.top, d.right, d.bottom);
        const int r = ::StretchDIBits(pDC->GetSafeHdc(), whole.left, whole.top, whole.Width(), whole.Height(), s.left,
                                      bh - s.bottom, s.Width(), s.Height(), m_Renderer.m_pBits, bmi, DIB_RGB_COLORS,
                                      SRCCOPY);
        if (cut) pDC->RestoreDC(saved);
        if (r == -1) ShowLastErrorMessage(CString(), CString());
        m_bBitmapOutdated = 0;
        return;
    }
    const bool failed = !sampling.PaintBands(pDC, bmi, static_cast<const BYTE*>(m_Renderer.m_pBits));
    if (failed) ShowLastErrorMessage(CString(), CString());
    m_bBitmapOutdated = 0;
}

namespace {

int StretchDemToDevice(HDC dc, RECT* target, float* grid, int width, int height, float cell)
{
    const int mode = ::GetMapMode(dc);
    SIZE windowExt{}, viewportExt{};
    ::GetWindowExtEx(dc, &windowExt);
    ::GetViewportExtEx(dc, &viewportExt);
    POINT corners[2] = {{target->left, target->top}, {target->right, target->bottom}};
    ::LPtoDP(dc, corners, 2);
    ::SetMapMode(dc, MM_TEXT);
    CLorrinDll renderer;
    renderer.m_nLevelCount = 2;
    renderer.m_dLevelColor[0][0] = renderer.m_dLevelColor[0][1] = renderer.m_dLevelColor[0][2] = 0.7;
    renderer.m_dLevelColor[1][0] = renderer.m_dLevelColor[1][1] = renderer.m_dLevelColor[1][2] = 1.0;
    renderer.m_dLevelBreak[0] = 0.0;
    renderer.m_dLevelBreak[1] = 999.0;
    RECT device{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    renderer.DrawDEM(dc, &device, grid, width, height, cell);
    ::SetMapMode(dc, mode);
    ::SetWindowExtEx(dc, windowExt.cx, windowExt.cy, nullptr);
    ::SetViewportExtEx(dc, viewportExt.cx, viewportExt.cy, nullptr);
    return 1;
}

}  // namespace

int CGeoDEM::StretchDEM(HDC dc, RECT* target, RECT* block)
{
    if (!dc || !target || !block) return 0;
    const LONG bw = block->right - block->left, bh = block->bottom - block->top;
    if (bw <= 0 || bh <= 0 || block->left < 0 || block->top < 0) return 0;
    float* grid = GetBlock2(0, static_cast<DWORD>(block->left), static_cast<DWORD>(block->top), static_cast<DWORD>(bw),
                            static_cast<DWORD>(bh));
    if (!grid) return 0;
    const int r = StretchDemToDevice(dc, target, grid, bw, bh, static_cast<float>(GetCellSize()));
    delete[] grid;
    return r;
}

int CGeoDEM::DrawGreyBlock(HDC dc, RECT* rect, const BYTE* bits, int width, int height)
{
    if (!dc || !rect || !bits || width <= 0 || height <= 0) return 0;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    info.header.biSize = 40;
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biSizeImage = static_cast<DWORD>((width + 3) & ~3) * static_cast<DWORD>(height);
    info.header.biClrUsed = 256;
    info.header.biClrImportant = 256;
    for (int i = 0; i < 256; ++i) info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    ::SetStretchBltMode(dc, COLORONCOLOR);
    const int r = ::StretchDIBits(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0, 0,
                                  width, height, bits, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    if (r == -1) {
        ShowLastErrorMessage(CString(), CString());
        return 0;
    }
    return 1;
}
