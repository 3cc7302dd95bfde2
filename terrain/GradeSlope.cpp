#include "terrain/GradeSlope.h"

#include "terrain/GeoDEM.h"

#include <ostrel/Units.h>
#include <win32/filemap.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

// A grid of a few megabytes or more takes whole pages of its own (zeros as they come, in huge pages
// where the system gives them): a large heap block would be zero-filled by hand after the system has
// zeroed its pages, and faulted in a small page at a time.
const size_t kPagedGradeBytes = size_t(4) << 20;

CGradeSlope::CGradeSlope(int width, int height) : m_nWidth(0), m_nHeight(0), m_pBuffer(nullptr)
{
    if (width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (count > SIZE_MAX / sizeof(GRADESLOPE)) return;
    if (count * sizeof(GRADESLOPE) >= kPagedGradeBytes) {
        m_pBuffer = static_cast<GRADESLOPE*>(::VirtualAlloc(nullptr, count * sizeof(GRADESLOPE), MEM_COMMIT | MEM_RESERVE,
                                                            PAGE_READWRITE));
        m_bPaged = m_pBuffer != nullptr;
    }
    if (!m_pBuffer) m_pBuffer = new (std::nothrow) GRADESLOPE[count]();
    if (!m_pBuffer) return;
    m_nWidth = width;
    m_nHeight = height;
}

CGradeSlope::~CGradeSlope()
{
    if (m_bPaged)
        ::VirtualFree(m_pBuffer, 0, MEM_RELEASE);
    else
        delete[] m_pBuffer;
}

int CGradeSlope::SetGradeSlope(int column, int row, float grade, ENSLOPE direction)
{
    if (column < 0 || column >= m_nWidth || row < 0 || row >= m_nHeight) return 0;
    GRADESLOPE& cell = m_pBuffer[column + static_cast<size_t>(row) * m_nWidth];
    cell.grade = grade;
    cell.direction = direction;
    return 1;
}

int CGradeSlope::GetGradeSlope(int column, int row, float& grade, ENSLOPE& direction) const
{
    if (column < 0 || column >= m_nWidth || row < 0 || row >= m_nHeight) return 0;
    const GRADESLOPE& cell = m_pBuffer[column + static_cast<size_t>(row) * m_nWidth];
    grade = cell.grade;
    direction = cell.direction;
    return 1;
}

// The direction code of neighbour (m, l) seen from (b, e); rows count from the north.
static ENSLOPE DirectionCode(int b, int e, int m, int l)
{
    if (m > b) return l == e ? SLOPE_EAST : l < e ? SLOPE_NORTHEAST : SLOPE_SOUTHEAST;
    if (m < b) return l == e ? SLOPE_WEST : l < e ? SLOPE_NORTHWEST : SLOPE_SOUTHWEST;
    return l < e ? SLOPE_NORTH : SLOPE_SOUTH;
}

namespace {

// The candidates in the order they are tried, NW, N, NE, W, E, SW, S, SE, as the direction each names and
// whether it lies across a diagonal; index 8 is "no lower neighbour".
const ENSLOPE kPickCode[9] = {SLOPE_NORTHWEST, SLOPE_NORTH, SLOPE_NORTHEAST, SLOPE_WEST, SLOPE_EAST,
                              SLOPE_SOUTHWEST, SLOPE_SOUTH, SLOPE_SOUTHEAST, SLOPE_NONE};
const int kPickDiagonal[9] = {1, 0, 1, 0, 0, 1, 0, 1, 0};
const int32_t kNoPick = 8;

// For the nodes 1 .. n - 2 of a row with a row on either side: which neighbour is the lowest valid one
// below the node (the first of equals, in candidate order; kNoPick for none or an invalid node) and how
// far it lies below (stored units, as an unsigned difference: exact, as the two are 32-bit). Written
// without branches, masks in place of conditions, so that the compiler takes several nodes at once.
inline __attribute__((always_inline)) void PickRowBody(const LONG* north, const LONG* row, const LONG* south, int n,
                                                       LONG invalid, uint32_t* drop, int32_t* pick)
{
    for (int c = 1; c < n - 1; ++c) {
        const LONG z = row[c];
        LONG lo = z;
        int32_t k = kNoPick;
        const LONG cand[8] = {north[c - 1], north[c], north[c + 1], row[c - 1], row[c + 1],
                              south[c - 1], south[c], south[c + 1]};
        for (int32_t i = 0; i < 8; ++i) {
            const bool take = (cand[i] != invalid) & (cand[i] < lo);
            lo = take ? cand[i] : lo;
            k = take ? i : k;
        }
        pick[c] = z == invalid ? kNoPick : k;
        drop[c] = static_cast<uint32_t>(z) - static_cast<uint32_t>(lo);
    }
}

void PickRowPlain(const LONG* north, const LONG* row, const LONG* south, int n, LONG invalid, uint32_t* drop,
                  int32_t* pick)
{
    PickRowBody(north, row, south, n, invalid, drop, pick);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void PickRowAvx2(const LONG* north, const LONG* row, const LONG* south, int n,
                                                 LONG invalid, uint32_t* drop, int32_t* pick)
{
    PickRowBody(north, row, south, n, invalid, drop, pick);
}

bool SlopeHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

void PickRow(const LONG* north, const LONG* row, const LONG* south, int n, LONG invalid, uint32_t* drop,
             int32_t* pick)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (SlopeHasAvx2()) return PickRowAvx2(north, row, south, n, invalid, drop, pick);
#endif
    PickRowPlain(north, row, south, n, invalid, drop, pick);
}

}  // namespace

void CGeoDEM::CalculateGradeSlope(CGradeSlope*& out, int columns, int rows)
{
    out = nullptr;
    const LONG* v = Nodes();
    if (!v) return;
    const int w = GetWidth(), h = GetHeight();
    if (columns < 1) columns = w;
    if (rows < 1) rows = h;
    out = new CGradeSlope(columns, rows);
    if (!out->GetGradeSlopeBuffer()) return;
    // A single output column or row samples the first node and has no neighbours on that axis.
    const double a = columns > 1 ? double(w - 1) / (columns - 1) : 0.0;
    const double d = rows > 1 ? double(h - 1) / (rows - 1) : 0.0;
    const LONG invalid = GetInvalidElevation();
    // Heights are metres: the cell too, whatever unit the DEM keeps it in.
    const double scale = m_dScale, cell = ::ChangeUnit(m_nUnit, 6, GetCellSize());
    std::vector<int> colOf(static_cast<size_t>(columns)), rowOf(static_cast<size_t>(rows));
    for (int j = 0; j < columns; ++j) colOf[static_cast<size_t>(j)] = static_cast<int>(j * a);
    for (int i = 0; i < rows; ++i) rowOf[static_cast<size_t>(i)] = static_cast<int>(i * d);
    auto node = [&](int col, int rowFromNorth) { return v[static_cast<size_t>(h - 1 - rowFromNorth) * w + col]; };
    GRADESLOPE* buf = out->GetGradeSlopeBuffer();
    // Candidates in the order NW, N, NE, W, E, SW, S, SE: (dj, di).
    static const int kOrder[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // One output cell (j, i), any sampling; cells without a lower neighbour keep the buffer's zeros.
    const auto cellAt = [&](int j, int i) {
        const int e = rowOf[static_cast<size_t>(i)];
        const int b = colOf[static_cast<size_t>(j)];
        const LONG z = node(b, e);
        if (z == invalid) return;
        LONG lowest = z;
        int m = -1, l = -1;
        for (const auto& k : kOrder) {
            const int jj = j + k[0], ii = i + k[1];
            if (jj < 0 || jj >= columns || ii < 0 || ii >= rows) continue;
            const int mc = colOf[static_cast<size_t>(jj)], lr = rowOf[static_cast<size_t>(ii)];
            const LONG zn = node(mc, lr);
            if (zn == invalid || zn >= lowest) continue;
            lowest = zn;
            m = mc;
            l = lr;
        }
        if (m < 0) return;
        const double dist = std::sqrt(double(b - m) * (b - m) + double(e - l) * (e - l)) * cell;
        GRADESLOPE& g = buf[j + static_cast<size_t>(i) * columns];
        g.grade = static_cast<float>(std::atan((double(z) - lowest) * scale / dist));
        g.direction = DirectionCode(b, e, m, l);
    };
    if (columns != w || rows != h || w < 3 || h < 3) {
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) cellAt(j, i);
        return;
    }
    // A node a cell: the neighbours lie one node away, a cell or a diagonal (sqrt 2 cells; the same
    // double the formula above gives) apart, so the slope depends on the drop alone on either. The
    // drops the grid's range allows, up to a bound, are looked up in a table of that very arithmetic
    // (the same floats); greater drops are computed.
    const double dist[2] = {std::sqrt(1.0) * cell, std::sqrt(2.0) * cell};
    const int64_t range = m_lMax >= m_lMin ? int64_t(m_lMax) - m_lMin : 0;
    const uint32_t tableSize =
        static_cast<uint32_t>(std::min<int64_t>({range + 1, int64_t(1) << 16, int64_t(w) * h}));
    std::vector<float> table(static_cast<size_t>(tableSize) * 2);
    for (int k = 0; k < 2; ++k)
        for (uint32_t dz = 1; dz < tableSize; ++dz)
            table[k * size_t(tableSize) + dz] = static_cast<float>(std::atan(double(dz) * scale / dist[k]));
    std::vector<uint32_t> drop(static_cast<size_t>(w));
    std::vector<int32_t> pick(static_cast<size_t>(w));
    for (int j = 0; j < w; ++j) cellAt(j, 0);
    for (int i = 1; i < h - 1; ++i) {
        const LONG* row = v + static_cast<size_t>(h - 1 - i) * w;
        PickRow(row + w, row, row - w, w, invalid, drop.data(), pick.data());
        GRADESLOPE* outRow = buf + static_cast<size_t>(i) * w;
        cellAt(0, i);
        for (int c = 1; c < w - 1; ++c) {
            const int32_t k = pick[static_cast<size_t>(c)];
            if (k == kNoPick) continue;
            const uint32_t dz = drop[static_cast<size_t>(c)];
            const int diagonal = kPickDiagonal[k];
            outRow[c].grade = dz < tableSize ? table[diagonal * size_t(tableSize) + dz]
                                             : static_cast<float>(std::atan(double(dz) * scale / dist[diagonal]));
            outRow[c].direction = kPickCode[k];
        }
        cellAt(w - 1, i);
    }
    for (int j = 0; j < w; ++j) cellAt(j, h - 1);
}

int CGeoDEM::GetGradeBlock(int band, DWORD x, DWORD y, DWORD count, DWORD rows, double* out)
{
    const LONG* v = band == 0 ? Nodes() : nullptr;
    const int64_t w = GetWidth(), h = GetHeight();
    if (!v || !out || int64_t(x) + count > w || int64_t(y) + rows > h) return 0;
    const LONG invalid = GetInvalidElevation();
    // Heights are metres: the cell too, whatever unit the DEM keeps it in.
    const double scale = m_dScale, cell = ::ChangeUnit(m_nUnit, 6, GetCellSize());
    const int64_t firstBandRow = h - y - rows;
    // Candidates in the order SW, W, NW, S, N, SE, E, NE: (column step, band row step).
    static const int kOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (DWORD i = 0; i < rows; ++i) {
        const int64_t br = firstBandRow + i;
        for (DWORD j = 0; j < count; ++j) {
            const int64_t c = int64_t(x) + j;
            double& result = out[static_cast<size_t>(i) * count + j];
            const LONG z = v[br * w + c];
            result = -1.0;
            if (z == invalid) continue;
            LONG lowest = z;
            int dc = 0, dr = 0;
            bool found = false;
            for (const auto& k : kOrder) {
                // Neighbours anywhere in the grid take part; nothing outside it is read.
                const int64_t cc = c + k[0], rr = br + k[1];
                if (cc < 0 || cc >= w || rr < 0 || rr >= h) continue;
                const LONG zn = v[rr * w + cc];
                if (zn == invalid || zn >= lowest) continue;
                lowest = zn;
                dc = k[0];
                dr = k[1];
                found = true;
            }
            if (found) result = (double(z) - lowest) * scale / (std::sqrt(double(dc * dc + dr * dr)) * cell);
        }
    }
    return 1;
}
