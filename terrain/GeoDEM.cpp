/*
 * Keeps a digital elevation grid as 32-bit signed nodes in band 0, stored bottom-up: band row 0 is
 * the southernmost row, so a row counted from the north is band row h-1-row. A stored value times
 * m_dScale is an elevation, and m_lInvalid marks a node with no data. Every accessor goes through
 * the node pointer, which is null unless the band is whole and 4-byte aligned. Serialize and
 * ReadHugeData must run in that order, because Serialize decides through m_bSkipHugeData and
 * m_nSkipHugeBytes whether ReadHugeData reads the band bytes or seeks past them. GetBlock and
 * Paste move nodes between grids by their ground placement.
 */
#include "terrain/GeoDEM.h"

#include "core/LayerFileMark.h"

#include <afx/WinApp.h>
#include <brisca/FileFunctions.h>
#include <ostrel/Units.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

IMPLEMENT_SERIAL(CDEM, CObject, 1)
IMPLEMENT_SERIAL(CGeoDEM, CGeoRasterObject, 0)

namespace {

// +0.5 and truncation toward zero, saturated to the LONG range (NaN gives 0).
LONG RoundHalf(double v)
{
    // Truncation toward zero after adding 0.5: 2.4 gives 2 and 2.6 gives 3, while -2.6 gives -2.
    v += 0.5;
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

// Nearest whole number for grid offsets, which may be negative once rectangles are clipped (the +0.5
// truncation above is one off below zero).
LONG TruncSat(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

// floor(v + 0.5) rounds a negative value down as well: -2.6 gives -3 and -2.4 gives -2.
LONG RoundOffset(double v) { return TruncSat(std::floor(v + 0.5)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// CDEM

CDEM::CDEM() { std::memset(m_dwReserved, 0, sizeof m_dwReserved); }

CDEM::~CDEM() = default;

// Only the file name is passed on; the archive itself carries none of CDEM's data.
void CDEM::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        WriteFile(m_strFileName);
    else
        ReadFile(m_strFileName);
}

int CDEM::ReadFile(CString) { return 1; }

int CDEM::WriteFile(CString) { return 1; }

// ---------------------------------------------------------------------------------------------------
// Construction

CGeoDEM::CGeoDEM() = default;

CGeoDEM::CGeoDEM(tagRECT* rect, CString file) : CGeoRasterObject(rect, file) {}

CGeoDEM::CGeoDEM(LONG width, LONG height, int bitCount, int x, int y, tagRasterParameter& parameter, double scale)
    : CGeoRasterObject(width, height, bitCount, x, y, parameter), m_dScale(scale), m_lInvalid(kDemNoInvalid)
{
    // m_dwBytesPerRow comes from the base constructor. The size must fit the DWORD that Create
    // takes, so a grid over 4 GiB, or one with no rows or columns, gets no band and its node
    // pointer stays null.
    const uint64_t size = static_cast<uint64_t>(std::max<LONG>(height, 0)) * m_dwBytesPerRow;
    if (width < 1 || height < 1 || size == 0 || size > 0xFFFFFFFFull) return;
    CGeoBandData* band = new CGeoBandData();
    if (band->Create(nullptr, nullptr, static_cast<DWORD>(size), 0) && band->GetBuffer())
        m_BandArray.Add(band);
    else
        delete band;
}

CGeoDEM::CGeoDEM(const CGeoDEM& other)
    : CGeoRasterObject(other), m_bInvalidGiven(other.m_bInvalidGiven), m_bHZoomGiven(other.m_bHZoomGiven),
      m_dReserved(other.m_dReserved), m_dScale(other.m_dScale), m_dAlfa(other.m_dAlfa),
      m_dCompress(other.m_dCompress), m_lMax(other.m_lMax), m_lMin(other.m_lMin), m_lInvalid(other.m_lInvalid),
      m_lOffset(other.m_lOffset)
{
    // Every node access strides by W x 4 bytes.
    m_dwBytesPerRow = static_cast<DWORD>(GetWidth()) * 4u;
    // The raster copy keeps only the base point; a DEM copy without its extent would read nothing.
    m_rcBounds = other.m_rcBounds;
    // Unit and placement fractions travel with m_rcBounds, because the bounds are expressed in
    // that unit.
    m_nUnit = other.m_nUnit;
    std::copy(other.m_dPlaceFrac, other.m_dPlaceFrac + 4, m_dPlaceFrac);
}

CGeoDEM::~CGeoDEM()
{
    // Both the rendered bitmap and the spare band belong to this object.
    FreeBitmap();
    FreeSpareBand();
}

void CGeoDEM::FreeBitmap()
{
    CLorrinDll::FreeBitmap(m_Renderer.m_pBits, m_Renderer.m_pBitmapInfo);
    m_Renderer.m_pBits = nullptr;
    m_Renderer.m_pBitmapInfo = nullptr;
    // Pointers and the kept size and tiles are reset together, so none of them outlives the
    // bitmap.
    m_nKeptWidth = m_nKeptHeight = 0;
    m_KeptTiles.clear();
}

// Returns null when the object cannot be allocated.
CObject* CGeoDEM::Copy() { return new (std::nothrow) CGeoDEM(*this); }

void CGeoDEM::MoveTo(CRect) {}

void CGeoDEM::SaveAsOldFormatDem(CString) {}

// ---------------------------------------------------------------------------------------------------
// Record

namespace {

bool EndsWithNoCase(const CString& s, const char* tail)
{
    const int n = static_cast<int>(std::strlen(tail));
    return s.GetLength() >= n && s.Right(n).CompareNoCase(tail) == 0;
}

}  // namespace

void CGeoDEM::SaveGridForLayerFile(CArchive& ar)
{
    CString initial;
    if (CFile* file = ar.GetFile()) {
        initial = file->GetFilePath();
        // Only a dot after the last slash ends an extension, so a dot in a folder name is not cut.
        const int slash = std::max(initial.ReverseFind('/'), initial.ReverseFind('\\'));
        const int dot = initial.ReverseFind('.');
        if (dot > slash) initial = initial.Left(dot);
    }
    CFileDialog dlg(FALSE, "bil", initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "ARC/INFO BIL(*.bil)|*.bil|CNSDTF-DEM(*.grd)|*.grd||");
    dlg.m_ofn.lpstrTitle = "保存DEM格网";
    CString path;
    if (dlg.DoModal() == IDOK) path = dlg.GetPathName();
    // A name ending in neither .grd nor .bil is saved as BIL; SaveAsBil writes 32 bits per node.
    const bool grd = EndsWithNoCase(path, ".grd");
    if (!path.IsEmpty() && !grd && !EndsWithNoCase(path, ".bil")) path += ".bil";
    // Cancelled, or the grid could not be written (said by the writer): the layer file is not saved.
    if (path.IsEmpty() || !(grd ? SaveAsGrd(path) : SaveAsBil(path, 32))) {
        CLayerFileMark::Refuse(ar);
        // The user exception aborts the whole serialization after the archive has been marked as
        // refused.
        AfxThrowUserException();
    }
    // The record then names the file the grid was written to.
    m_strFileName = path;
}

void CGeoDEM::Serialize(CArchive& ar)
{
    // A layer file carries no band bytes, so a grid made in memory would come back from it empty: it is
    // written to a grid file first, as an image without a file is, and the record names that file.
    if (ar.IsStoring() && CLayerFileMark::IsPublishing(ar) && m_strFileName.IsEmpty() && GetNodes())
        SaveGridForLayerFile(ar);
    CGeoRasterObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The load on the next lines must read these fields in the same order.
        ar << m_dAlfa << m_dCompress << m_lMax << m_lMin << m_lInvalid << m_dReserved << m_dScale;
        return;
    }
    ar >> m_dAlfa >> m_dCompress >> m_lMax >> m_lMin >> m_lInvalid >> m_dReserved >> m_dScale;
    m_bSkipHugeData = false;
    m_nSkipHugeBytes = 0;
    m_bBitmapOutdated = 1;
    // Without a readable file, m_bSkipHugeData stays false, so ReadHugeData takes the band bytes
    // from the archive.
    if (m_strFileName.IsEmpty() || !FileIsExist(m_strFileName)) return;
    // The band lengths of the record still describe the bytes the host may map next.
    unsigned long long stored = 0;
    for (INT_PTR i = 0; i < m_BandArray.GetSize(); ++i)
        if (CGeoBandData* b = m_BandArray.GetAt(i)) stored += b->GetLength();
    // These are saved before LoadRasterFile, because loading replaces bounds, unit and origin.
    const CRect bounds = m_rcBounds;
    const int unit = m_nUnit;
    const double ox = m_dOriginX, oy = m_dOriginY;
    if (LoadRasterFile(m_strFileName)) {
        // The record's bounds stand in the record's unit and origin, and the cell with them (the file
        // gives it in the unit the load chose). The file's placement finer than the record's unit is
        // kept when the record's bounds are its edges to the unit.
        double w, s, e, n;
        GetPlacedGroundEdges(w, s, e, n);
        m_RasterParameter.m_dPixelSize = ::ChangeUnit(m_nUnit, unit, m_RasterParameter.m_dPixelSize);
        m_nUnit = unit;
        m_dOriginX = ox;
        m_dOriginY = oy;
        m_rcBounds = bounds;
        // The file's exact edges are reapplied on top of the record's bounds, unit and origin.
        PlaceExactlyOnGround(w, s, e, n);
        m_bSkipHugeData = true;
        m_nSkipHugeBytes = stored;
    }
}

int CGeoDEM::ReadHugeData(CFile* file)
{
    if (!m_bSkipHugeData) {
        const int read = CGeoRasterObject::ReadHugeData(file);
        // The band maps the document where the record ended, at any byte offset; the nodes are read as
        // 32-bit values, so a band that does not start on a 4-byte boundary is copied to one that does.
        CGeoBandData* band = m_BandArray.GetSize() > 0 ? m_BandArray.GetAt(0) : nullptr;
        // For example, a buffer address ending in 0x2 leaves remainder 2 and is copied.
        if (band && band->GetBuffer() && reinterpret_cast<uintptr_t>(band->GetBuffer()) % alignof(LONG) != 0) {
            CGeoBandData* aligned = new CGeoBandData(*band);
            if (aligned->GetBuffer()) {
                m_BandArray.SetAt(0, aligned);
                delete band;
            } else {
                delete aligned;
                band->ReleaseHugeData();  // no grid rather than misaligned reads
            }
        }
        return read;
    }
    m_bSkipHugeData = false;
    // The bands already came from the file, so the archive is moved past the stored bytes to keep
    // the following records in step.
    if (file && m_nSkipHugeBytes) file->Seek(static_cast<LONGLONG>(m_nSkipHugeBytes), CFile::current);
    m_nSkipHugeBytes = 0;
    return GetNumberOfBands();
}

// ---------------------------------------------------------------------------------------------------
// Grid access

LONG* CGeoDEM::GetNodes() const
{
    const LONG w = GetWidth(), h = GetHeight();
    if (w < 1 || h < 1 || m_BandArray.GetSize() < 1) return nullptr;
    CGeoBandData* band = m_BandArray.GetAt(0);
    if (!band || !band->GetBuffer()) return nullptr;
    // The band must hold all w·h nodes of 4 bytes; a 100×50 grid needs 20000 bytes.
    if (static_cast<uint64_t>(band->GetLength()) < static_cast<uint64_t>(w) * h * 4u) return nullptr;
    if (reinterpret_cast<uintptr_t>(band->GetBuffer()) % alignof(LONG) != 0) return nullptr;
    return reinterpret_cast<LONG*>(band->GetBuffer());
}

int CGeoDEM::SetHZoomAndInvalidValue(int hzoom, LONG invalid)
{
    if (hzoom <= 0) return 0;
    // For example, hzoom 100 gives a scale of 0.01, so a stored 12345 reads as 123.45. A
    // non-positive hzoom returns 0 and changes nothing.
    m_dScale = 1.0 / hzoom;
    m_bHZoomGiven = 1;
    m_lInvalid = invalid;
    m_bInvalidGiven = 1;
    return 1;
}

void CGeoDEM::SetPixel(LONG value)
{
    LONG* v = Nodes();
    if (!v) return;
    std::fill(v, v + static_cast<size_t>(GetWidth()) * GetHeight(), value);
}

void CGeoDEM::ReplaceInvalidValueWithTheLowestHeight()
{
    LONG* v = Nodes();
    if (!v) return;
    // The lowest height is GetMinElevation(), the stored minimum, used as it stands.
    const LONG invalid = GetInvalidElevation(), lowest = GetMinElevation();
    const size_t n = static_cast<size_t>(GetWidth()) * GetHeight();
    for (size_t i = 0; i < n; ++i)
        if (v[i] == invalid) v[i] = lowest;
}

void CGeoDEM::RecalcMinMax()
{
    const LONG* v = Nodes();
    if (!v) return;
    // Starting from the empty pair, a grid whose nodes are all invalid keeps that pair as its
    // minimum and maximum.
    LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
    const LONG invalid = GetInvalidElevation();
    const size_t n = static_cast<size_t>(GetWidth()) * GetHeight();
    for (size_t i = 0; i < n; ++i) {
        if (v[i] == invalid) continue;
        if (v[i] < lo) lo = v[i];
        if (v[i] > hi) hi = v[i];
    }
    m_lMin = lo;
    m_lMax = hi;
}

int CGeoDEM::GetPixel(LONG column, LONG row, double& out)
{
    const LONG* v = Nodes();
    const LONG w = GetWidth(), h = GetHeight();
    if (!v || column < 0 || row < 0 || column >= w || row >= h) return -1;
    // Row counts from the top, so for h = 50, row 0 is band row 49. The value is scaled without
    // testing it against the invalid marker.
    out = v[static_cast<size_t>(h - 1 - row) * w + column] * m_dScale;
    return 1;
}

int CGeoDEM::GetPixel(CPoint point, double& out, EdInterpolateMethod method)
{
    return GetPixel(static_cast<double>(point.x), static_cast<double>(point.y), out, method);
}

int CGeoDEM::GetPixel(double x, double y, double& out, EdInterpolateMethod method)
{
    const LONG* v = Nodes();
    if (!v) return -1;
    double west, south, east, north;
    GetPlacedEdges(west, south, east, north);
    // The ranges are half-open, and NaN fails every comparison. Returns -1 outside the grid or
    // when there is no grid, 0 on an invalid node, and 1 with a value.
    if (!(x >= west && x < east && y >= south && y < north)) return -1;
    const double cell = GetCellSize();
    if (!(cell > 0.0)) return -1;
    const LONG w = GetWidth(), h = GetHeight();
    const LONG invalid = GetInvalidElevation();
    // fx counts cells east of the west edge and fy counts cells south of the north edge; nodes sit
    // at whole values of each.
    const double fx = (x - west) / cell;
    const double fy = (north - y) / cell;
    auto at = [&](LONG bandRow, LONG col) { return v[static_cast<size_t>(bandRow) * w + col]; };
    auto nearest = [&]() {
        // Bounds truncated to whole units may reach a little past the grid: stay on the last node.
        const LONG col = std::min<LONG>(TruncSat(fx + 0.5), w - 1);
        // fy = 0 gives h-0.5, truncated to h-1, the top band row; fy = 0.6 gives band row h-2.
        const LONG row = std::max<LONG>(0, std::min<LONG>(TruncSat(h - fy - 1 + 0.5), h - 1));
        const LONG value = at(row, std::max<LONG>(col, 0));
        if (value == invalid) return 0;
        out = value * m_dScale;
        return 1;
    };
    if (method == INTERPOLATE_NEAREST) return nearest();
    const LONG ty = TruncSat(fy);
    const LONG r1 = h - ty - 1;
    // r0 is the node row one cell south. On the southernmost row it clamps to r1, so both rows are
    // the same.
    const LONG r0 = std::max<LONG>(r1 - 1, 0);
    const LONG c = TruncSat(fx);
    // The easternmost column has no node east of it.
    if (r1 < 0 || r1 >= h || c < 0 || c + 1 >= w) return nearest();
    const LONG v11 = at(r1, c), v12 = at(r1, c + 1), v01 = at(r0, c), v02 = at(r0, c + 1);
    if (v11 == invalid || v12 == invalid || v01 == invalid || v02 == invalid) return nearest();
    // Worked example: fx = 2.25 and fy = 3.5 give c = 2, ty = 3, a = 0.25 and b = 0.5, so the
    // weights are 0.375 for v11 and v01 and 0.125 for v12 and v02.
    const double a = fx - c, b = fy - ty;
    const double value = (1 - a) * (1 - b) * v11 + a * (1 - b) * v12 + (1 - a) * b * v01 + a * b * v02;
    out = value * m_dScale;
    return 1;
}

// x and y count from the top-left. The caller owns the returned new[] array and frees it with
// delete[].
float* CGeoDEM::GetBlock2(int band, DWORD x, DWORD y, DWORD count, DWORD rows)
{
    const LONG* v = band == 0 ? Nodes() : nullptr;
    const uint64_t w = static_cast<uint64_t>(GetWidth()), h = static_cast<uint64_t>(GetHeight());
    if (!v || count == 0 || rows == 0 || uint64_t(x) + count > w || uint64_t(y) + rows > h) return nullptr;
    float* out = new (std::nothrow) float[static_cast<size_t>(count) * rows];
    if (!out) return nullptr;
    const LONG invalid = GetInvalidElevation();
    const double scale = m_dScale;
    // The output keeps the band's bottom-up order: with h = 10, y = 2 and rows = 3, output row 0
    // is band row 5, the block's southern row.
    const uint64_t firstBandRow = h - y - rows;
    for (DWORD i = 0; i < rows; ++i) {
        const LONG* src = v + (firstBandRow + i) * w + x;
        float* dst = out + static_cast<size_t>(i) * count;
        for (DWORD j = 0; j < count; ++j)
            dst[j] = src[j] == invalid ? kDemNoDataFloat : static_cast<float>(src[j] * scale);
    }
    return out;
}

CGeoBandData* CGeoDEM::GetBlock(int band, DWORD x, DWORD y, DWORD count, DWORD rows)
{
    const LONG* v = band == 0 ? Nodes() : nullptr;
    const uint64_t w = static_cast<uint64_t>(GetWidth()), h = static_cast<uint64_t>(GetHeight());
    if (!v || count == 0 || rows == 0 || uint64_t(x) + count > w || uint64_t(y) + rows > h) return nullptr;
    // Rows are padded to a multiple of 4 bytes, DIB style, so 10 columns take 12 bytes.
    const uint64_t rowBytes = (uint64_t(count) + 3) & ~uint64_t(3);
    if (rowBytes * rows > 0xFFFFFFFFull) return nullptr;
    CGeoBandData* out = new CGeoBandData();
    if (!out->Create(nullptr, nullptr, static_cast<DWORD>(rowBytes * rows), 0) || !out->GetBuffer()) {
        delete out;
        return nullptr;
    }
    const LONG invalid = GetInvalidElevation();
    const LONG lo = GetMinElevation(), hi = GetMaxElevation();
    // The stored range is stretched over 0–255. With lo = 100 and hi = 355, k is 1 and 200 gives
    // 100.5, stored as 100. A flat grid maps every valid node to 0.
    const double k = hi == lo ? 255.0 : 255.0 / (static_cast<double>(hi) - lo);
    BYTE* dst = out->GetBuffer();
    const uint64_t firstBandRow = h - y - rows;
    for (DWORD i = 0; i < rows; ++i) {
        const LONG* src = v + (firstBandRow + i) * w + x;
        BYTE* d = dst + rowBytes * i;
        for (DWORD j = 0; j < count; ++j) {
            if (src[j] == invalid) {
                // An invalid node also shows as 0, the same as the lowest height.
                d[j] = 0;
                continue;
            }
            const double g = (static_cast<double>(src[j]) - lo) * k + 0.5;
            d[j] = g <= 0.0 ? 0 : g >= 255.0 ? 255 : static_cast<BYTE>(g);
        }
    }
    return out;
}

CGeoDEM* CGeoDEM::GetBlock(CRect r)
{
    const LONG* v = Nodes();
    const double cell = GetCellSize();
    if (!v || !(cell > 0.0)) return nullptr;
    r.NormalizeRect();
    // r is in ground units. For example, a width of 305 with cell 30 gives 10.17 + 0.5, which
    // rounds to 10 columns.
    const LONG bw = RoundHalf(r.Width() / cell), bh = RoundHalf(r.Height() / cell);
    if (bw < 1 || bh < 1) return nullptr;
    const LONG w = GetWidth(), h = GetHeight();
    double west, north;
    PlacedCorner(west, north);
    const LONG c0 = RoundOffset((r.left - west) / cell);
    // In the normalised rectangle, bottom is the larger y, which is the northern edge on the
    // ground.
    const LONG top0 = RoundOffset((north - r.bottom) / cell);  // first row from the north
    // Returns null when the rectangle misses the grid entirely; cells that fall partly outside are
    // filled with the invalid marker.
    if (c0 >= w || c0 + bw <= 0 || top0 >= h || top0 + bh <= 0) return nullptr;
    tagRasterParameter parameter = m_RasterParameter;
    CGeoDEM* out = new CGeoDEM(bw, bh, m_wBitCount, r.left, r.bottom, parameter, m_dScale);
    LONG* dst = out->Nodes();
    if (!dst) {
        delete out;
        return nullptr;
    }
    const LONG invalid = GetInvalidElevation();
    out->m_dAlfa = m_dAlfa;
    out->m_dCompress = m_dCompress;
    out->m_lInvalid = invalid;
    out->m_nUnit = m_nUnit;
    LONG lo = kDemEmptyMin, hi = kDemEmptyMax;
    for (LONG i = 0; i < bh; ++i) {  // i: row from the north in the block
        const LONG srcRow = top0 + i;
        LONG* d = dst + static_cast<size_t>(bh - 1 - i) * bw;
        for (LONG j = 0; j < bw; ++j) {
            const LONG col = c0 + j;
            if (srcRow < 0 || srcRow >= h || col < 0 || col >= w) {
                d[j] = invalid;
                continue;
            }
            const LONG value = v[static_cast<size_t>(h - 1 - srcRow) * w + col];
            d[j] = value;
            if (value == invalid) continue;
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
    }
    // With no valid node copied, the block keeps the constructor's minimum and maximum.
    if (lo <= hi) {
        out->m_lMin = lo;
        out->m_lMax = hi;
    }
    return out;
}

int CGeoDEM::Paste(CGeoDEM* other)
{
    LONG* v = Nodes();
    const LONG* src = other ? other->Nodes() : nullptr;
    const double cell = GetCellSize();
    if (!v || !src || !(cell > 0.0)) return 0;
    const LONG w = GetWidth(), h = GetHeight();
    const LONG ow = other->GetWidth(), oh = other->GetHeight();
    // The other grid's corner in this grid's unit: a grid read with its corner between whole metres keeps
    // millimetres, its neighbour read with a whole-metre corner metres.
    double otherWest, otherNorth, west, north;
    other->PlacedCorner(otherWest, otherNorth);
    PlacedCorner(west, north);
    otherNorth = ::ChangeUnit(other->m_nUnit, m_nUnit, otherNorth);
    otherWest = ::ChangeUnit(other->m_nUnit, m_nUnit, otherWest);
    // Worked example: this grid's north at 1000, the other's at 940 and cell 30 give top0 = 2, so
    // the other's first row lands on row 2 from the north.
    const LONG top0 = RoundOffset((north - otherNorth) / cell);
    const LONG c0 = RoundOffset((otherWest - west) / cell);
    if (c0 >= w || c0 + ow <= 0 || top0 >= h || top0 + oh <= 0) return 0;
    const bool convert = std::fabs(other->m_dScale - m_dScale) >= 1e-8;
    // For example, the other's scale 0.1 against this grid's 0.01 gives factor 10, so a stored 123
    // is pasted as 1230.
    const double factor = other->m_dScale / m_dScale;
    auto conv = [&](LONG value) { return convert ? RoundHalf(value * factor) : value; };
    const LONG otherInvalid = other->GetInvalidElevation();
    for (LONG i = 0; i < oh; ++i) {  // row from the north in the other grid
        const LONG row = top0 + i;
        if (row < 0 || row >= h) continue;
        const LONG* s = src + static_cast<size_t>(oh - 1 - i) * ow;
        LONG* d = v + static_cast<size_t>(h - 1 - row) * w;
        for (LONG j = 0; j < ow; ++j) {
            const LONG col = c0 + j;
            // The other grid's invalid nodes are skipped, so this grid keeps its own value there.
            if (col < 0 || col >= w || s[j] == otherInvalid) continue;
            d[col] = conv(s[j]);
        }
    }
    // The extremes are only widened by the other grid's converted extremes, unless the other grid
    // is empty; nodes overwritten here never narrow them.
    if (other->GetMaxElevation() != kDemEmptyMax) m_lMax = std::max(m_lMax, conv(other->GetMaxElevation()));
    if (other->GetMinElevation() != kDemEmptyMin) m_lMin = std::min(m_lMin, conv(other->GetMinElevation()));
    // The pasted nodes make the rendered bitmap stale.
    m_bBitmapOutdated = 1;
    return 1;
}
