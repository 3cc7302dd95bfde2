/*
 * Holds one raster: grid extent, row stride, bit depth and band buffers, placed by an integer
 * rectangle in its own unit under a double ground origin, with sub-unit fractions of its edges
 * kept in m_dPlaceFrac. The placement changes (MoveTo, Move, handle drags, SetRasterParameter,
 * Transform) update m_rcBounds, keep or clear the fractions, and end with NotifyLayerBoundsChanged
 * so an owning raster layer recomputes its bounds. MoveOrigin first asks OriginMoveFits, then
 * shifts the bounds by whole units against the origin change so the ground position stays. The
 * GetBlock methods copy pieces of bands whose rows are stored bottom-up. Serialize stores the file
 * name relative to the archive's folder and resolves it against that folder on load.
 */
#include "raster/GeoRasterObject.h"

#include "raster/GeoRasterLayer.h"

#include <afx/WinApp.h>
#include <brisca/FileFunctions.h>
#include <ostrel/Translate.h>
#include <ostrel/Units.h>
#include <pellion/GeoGaussTransformer.h>
#include <win32/codepage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

IMPLEMENT_SERIAL(CGeoRasterObject, CGeoAccessorialObject, 1)

int CGeoRasterObject::s_nRasterCount = 0;

namespace {

// Truncation toward zero into the LONG range; a NaN (a zero divisor somewhere) gives 0.
LONG TruncLong(double v)
{
    if (std::isnan(v)) return 0;
    // For example, 3e9 gives 2147483647 rather than an undefined conversion.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

// Rounds up to a multiple of 4; for example, 5 gives 8 and 8 stays 8. Values within 3 of the DWORD
// maximum wrap round to 0.
DWORD Round4(DWORD n) { return (n + 3u) / 4u * 4u; }

// path with every '\\' separator written '/' (a trail byte that looks like '\\' belongs to its character).
CString WithSlashes(const CString& path)
{
    std::string s = static_cast<LPCSTR>(path);
    for (size_t i = 0; i < s.size(); ++i) {
        // A GBK lead byte and its trail byte are skipped together.
        if (win32::IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ++i;
        else if (s[i] == '\\') s[i] = '/';
    }
    return CString(s.c_str());
}

// path made absolute against the process's current folder; unchanged when already absolute or when the
// folder cannot be had.
CString FromCurrentFolder(const CString& path)
{
    std::error_code ec;
    // The error_code form reports failure instead of throwing.
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec || path.IsEmpty()) return path;
    // The current folder is converted to GBK so it can be joined with the GBK-coded path.
    return GetAbsolutePath(CString(win32::NativePathToGbk(here.string()).c_str()), path);
}

// The raster file a record names (stored: as written; directory: the archive's folder, "" for an
// archive without a file). See the header for the rule: never the current folder, whose file would be
// someone else's.
CString ResolveStoredName(const CString& directory, const CString& stored)
{
    // With no directory the stored name is returned as written, not resolved against anything.
    if (stored.IsEmpty() || directory.IsEmpty()) return stored;
    return WithSlashes(GetAbsolutePath(directory, stored));
}

}  // namespace

CGeoRasterObject::CGeoRasterObject() : m_RasterParameter(GetDefaultRasterParameter())
{
    ++s_nRasterCount;
    SetObjectName(CString());
}

CGeoRasterObject::CGeoRasterObject(tagRECT* rect, CString file) : m_RasterParameter(GetDefaultRasterParameter())
{
    ++s_nRasterCount;
    SetObjectName(CString());
    CRect given(0, 0, 0, 0);
    bool sized = false;
    // With a null rectangle the bounds are left as they are. A rectangle of zero width and height
    // counts as not sized, so the file's size decides.
    if (rect) {
        given = *rect;
        sized = given.Width() != 0 || given.Height() != 0;
        if (sized) given.NormalizeRect();
        m_rcBounds = given;
    }
    // Runs this class's own LoadRasterFile: the derived part does not exist yet.
    if (CGeoRasterObject::LoadRasterFile(file) && sized) m_rcBounds = given;
    // The boundary polygon is rebuilt from the final bounds.
    DefaultBoundary();
}

CGeoRasterObject::CGeoRasterObject(LONG width, LONG height, int bitCount, int x, int y, tagRasterParameter& parameter)
    : m_RasterParameter(parameter)
{
    // The extent holds the last column and row, so width 10 is stored as 9.
    m_ptExtent = CPoint(width - 1, height - 1);
    m_wBitCount = static_cast<WORD>(bitCount);
    // Bits are rounded up to whole bytes, then to a multiple of 4. For example, width 10 at 24
    // bits gives 30 bytes, which becomes 32.
    const int64_t rowBytes = (static_cast<int64_t>(width) * bitCount + 7) / 8;
    m_dwBytesPerRow = static_cast<DWORD>((rowBytes + 3) / 4 * 4);
    const double p = parameter.m_dPixelSize;
    m_rcBounds.left = x;
    m_rcBounds.bottom = y;
    // The bounds run east and south from (x, y). For example, x 1000, width 100 and pixel size 2.5
    // give right 1250; y 500 with height 40 gives top 400.
    m_rcBounds.right = TruncLong(static_cast<double>(x) + TruncLong(width * p));
    m_rcBounds.top = TruncLong(static_cast<double>(y) - TruncLong(height * p));
    DefaultBoundary();
}

CGeoRasterObject::CGeoRasterObject(const CGeoRasterObject& other)
    : CGeoAccessorialObject(), m_RasterParameter(other.m_RasterParameter)
{
    // The bands are deep-copied through Copy; a null source band stays null.
    m_BandArray.SetSize(other.m_BandArray.GetSize());
    for (INT_PTR i = 0; i < other.m_BandArray.GetSize(); ++i) {
        CGeoBandData* src = other.m_BandArray.GetAt(i);
        m_BandArray.SetAt(i, src ? static_cast<CGeoBandData*>(src->Copy()) : nullptr);
    }
    SetBasePoint(other.GetBasePoint());
    m_wBitCount = other.m_wBitCount;
    m_ptExtent = other.m_ptExtent;
    // The copied rows keep the source's stride, so the copy must know it to address them.
    m_dwBytesPerRow = other.m_dwBytesPerRow;
    m_dOriginX = other.m_dOriginX;
    m_dOriginY = other.m_dOriginY;
}

// The object owns its bands and deletes them here.
CGeoRasterObject::~CGeoRasterObject() { m_BandArray.DeleteAllBands(); }

void CGeoRasterObject::Serialize(CArchive& ar)
{
    CGeoAccessorialObject::Serialize(ar);
    CFile* file = ar.GetFile();
    // The folder of the archive's file, or "" when the archive has no file.
    const CString directory = GetFilePath(file ? file->GetFilePath() : CString());
    if (ar.IsStoring()) {
        ar.Write(&m_RasterParameter, sizeof m_RasterParameter);
        // The name is stored relative to the archive's folder when there is one, and as it stands
        // otherwise.
        ar << (directory.IsEmpty() ? m_strFileName
                                   : GetOppositePath(FromCurrentFolder(directory), FromCurrentFolder(m_strFileName)));
        ar << static_cast<LONG>(m_ptExtent.x) << static_cast<LONG>(m_ptExtent.y);
        ar << m_dwBytesPerRow << m_wBitCount;
        ar << m_dOriginX << m_dOriginY;
        m_Boundary.Serialize(ar);
        m_BandArray.Serialize(ar);
        return;
    }
    tagRasterParameter parameter;
    // A short read of the parameter block fails the load as endOfFile.
    if (ar.Read(&parameter, sizeof parameter) != sizeof parameter)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    CString stored;
    LONG cx = 0, cy = 0;
    DWORD bytesPerRow = 0;
    WORD bitCount = 0;
    double ox = 0.0, oy = 0.0;
    // The reading order matches the storing order above, field by field and size by size.
    ar >> stored >> cx >> cy >> bytesPerRow >> bitCount >> ox >> oy;
    // The last column and row give the width and height as last + 1: a record whose sizes do not fit an
    // int (or are below an empty grid's -1) is damaged.
    if (cx < -1 || cy < -1 || cx == INT32_MAX || cy == INT32_MAX) AfxThrowArchiveException(CArchiveException::badIndex);
    // Raster fields are assigned only after the size checks pass.
    m_RasterParameter = parameter;
    m_strFileName = ResolveStoredName(directory, stored);
    m_ptExtent = CPoint(cx, cy);
    m_dwBytesPerRow = bytesPerRow;
    m_wBitCount = bitCount;
    m_dOriginX = ox;
    m_dOriginY = oy;
    ForgetExactPlacement();  // the record's bounds, until a file read again says finer
    // For older records the pixel size is derived from the scale and the X resolution, using 25.4
    // mm per inch. For example, scale 1000 at 300 gives about 84.67. The check above skips a zero
    // resolution.
    if (GetOldVersion() < 1.35f && m_RasterParameter.m_dXResolution > 0.0)
        m_RasterParameter.m_dPixelSize = m_RasterParameter.m_nScale * 25.4 / m_RasterParameter.m_dXResolution;
    m_Boundary.Serialize(ar);
    // Existing bands are freed before the record's bands are read in.
    m_BandArray.DeleteAllBands();
    m_BandArray.Serialize(ar);
}

int CGeoRasterObject::EditProperties(int, int, void*) { return 0; }

void CGeoRasterObject::MoveTo(CRect rect)
{
    if (!CanMove()) return;
    // The requested corner is kept so the boundary can follow by however far the base MoveTo's
    // corner falls from it.
    const CPoint requested(rect.left, rect.top);
    // A move of the corner keeps the fractions with the bounds; new sizes are the placement.
    if (rect.left != rect.right || rect.top != rect.bottom) ForgetExactPlacement();
    CGeoAccessorialObject::MoveTo(rect);
    const CPoint result(m_rcBounds.left, m_rcBounds.top);
    m_Boundary.Move(CSize(requested.x - result.x, requested.y - result.y));
    // The owning layer recomputes its bounds.
    NotifyLayerBoundsChanged();
}

void CGeoRasterObject::Move(CSize offset)
{
    if (!CanMove()) return;
    CGeoAccessorialObject::Move(offset);
    // The boundary polygon moves together with the bounds.
    m_Boundary.Move(offset);
    NotifyLayerBoundsChanged();
}

CPoint CGeoRasterObject::GetHandle(int nHandle) const
{
    const CRect& r = m_rcBounds;
    // Midpoints, found by halving the width and height and truncating.
    const LONG cx = r.left + r.Width() / 2;
    const LONG cy = r.top + r.Height() / 2;
    switch (nHandle) {
    case 2: return CPoint(cx, r.bottom);
    case 3: return CPoint(r.right, r.bottom);
    case 4: return CPoint(r.right, cy);
    case 5: return CPoint(r.right, r.top);
    case 6: return CPoint(cx, r.top);
    case 7: return CPoint(r.left, r.top);
    case 8: return CPoint(r.left, cy);
    // Handle 1 and any unknown number give the left-bottom corner. The numbers go 1 to 8 round the
    // rectangle from there.
    default: return CPoint(r.left, r.bottom);
    }
}

void CGeoRasterObject::MoveHandleTo(int nHandle, CPoint point)
{
    // Out-of-range handles are ignored.
    if (nHandle < 1 || nHandle > 8 || !CanMoveHandle(nHandle)) return;
    // A resize drops the placement fractions. Dragging past the opposite edge leaves the rectangle
    // inverted; GetPlacedEdges copes with that by taking min and max.
    ForgetExactPlacement();
    CRect& r = m_rcBounds;
    switch (nHandle) {
    case 1: r.left = point.x; r.bottom = point.y; break;
    case 2: r.bottom = point.y; break;
    case 3: r.right = point.x; r.bottom = point.y; break;
    case 4: r.right = point.x; break;
    case 5: r.right = point.x; r.top = point.y; break;
    case 6: r.top = point.y; break;
    case 7: r.left = point.x; r.top = point.y; break;
    case 8: r.left = point.x; break;
    }
    NotifyLayerBoundsChanged();
}

void CGeoRasterObject::DefaultObjectName()
{
    CString name;
    // The name carries the count of raster objects constructed so far.
    name.Format("栅格对象 %d", s_nRasterCount);
    m_strName = name;
}

void CGeoRasterObject::DevicePosition(UINT scale, CPoint origin, CPoint offset, double px, double py, double& X,
                                      double& Y) const
{
    // In double from the object's unit: an integer conversion would truncate a unit that is not a
    // whole number of millimetres (inches), or a corner between two units.
    double x = ::ChangeUnit(m_nUnit, 3, px) + offset.x;
    double y = ::ChangeUnit(m_nUnit, 3, py) + offset.y;
    if (IsUsedTranslate()) {
        // The translation maps whole millimetres, as RPtoLP gives it them; the fraction is kept.
        POINT t = {TruncLong(x), TruncLong(y)};
        const double fx = x - t.x, fy = y - t.y;
        ::Translate(t);
        x = t.x + fx;
        y = t.y + fy;
    }
    // A scale of 0 is treated as 1 so the division stays defined.
    const double s = scale == 0 ? 1.0 : static_cast<double>(scale);
    // For example, x 500 with origin 0 at scale 1000 gives X 5. Y is negated.
    X = (x + origin.x) * 10.0 / s;
    Y = -(y + origin.y) * 10.0 / s;
}

void CGeoRasterObject::OnUnitChanged(int nOldUnit)
{
    // The placement converted in double: the bounds' integer conversion truncates, the fractions carry
    // what it drops.
    double e[4];
    // The edges are read before the base conversion replaces the integer bounds.
    GetPlacedEdges(e[0], e[1], e[2], e[3]);
    CGeoAccessorialObject::OnUnitChanged(nOldUnit);
    for (double& v : e) v = ::ChangeUnit(nOldUnit, m_nUnit, v);
    // The fractions are recomputed against the newly converted integer bounds. For example, an
    // edge of 1234.56 becoming 12345.6 in a ten-times-finer unit keeps 0.6 over 12345.
    PlaceExactly(e[0], e[1], e[2], e[3]);
    // The pixel size is kept in the object's unit, as the bounds are: left in the old unit, a DEM's cell
    // would place every node read, contour and grid file a unit factor off.
    m_RasterParameter.m_dPixelSize = ::ChangeUnit(nOldUnit, m_nUnit, m_RasterParameter.m_dPixelSize);
}

void CGeoRasterObject::Transform(CGeoCoordinateTransformer& transformer, double, double)
{
    // Transformers of any other kind leave the raster untouched.
    if (!transformer.IsKindOf(RUNTIME_CLASS(CGeoGaussTransformer))) return;
    ForgetExactPlacement();  // the raster is moved by whole units to the mapped corner
    const CGeoGaussTransformer& gauss = static_cast<const CGeoGaussTransformer&>(transformer);
    const double x0 = ::ChangeUnit(m_nUnit, 6, static_cast<double>(m_rcBounds.left));
    const double y0 = ::ChangeUnit(m_nUnit, 6, static_cast<double>(m_rcBounds.top));
    // Full ground coordinates of the corner: its metres from the origin, plus the origin, plus the
    // input offset.
    const double e = x0 + m_dOriginX + gauss.PreGetInputOffsetEast();
    const double n = y0 + m_dOriginY + gauss.PreGetInputOffsetNorth();
    double e2 = e, n2 = n;
    gauss.Transform(e, n, e2, n2);
    double de, dn;
    if (gauss.PreGetInputOffsetEast() > 1.0) {
        // With an input offset, the output zone's millions of metres are taken off the mapped
        // easting.
        de = e2 - gauss.GetOutZoneNum() * 1000000.0 - (x0 + m_dOriginX);
        dn = n2 - n;
    } else {
        // Otherwise a mapped coordinate over one million becomes the origin's whole millions. For
        // example, 38,512,345.7 gives an origin of 38,000,000, and the move is the truncated
        // remainder less the corner.
        const double ox = e2 > 1000000.0 ? std::trunc(e2 / 1000000.0) * 1000000.0 : m_dOriginX;
        const double oy = n2 > 1000000.0 ? std::trunc(n2 / 1000000.0) * 1000000.0 : m_dOriginY;
        SetOrigin(ox, oy);
        de = std::trunc(e2 - ox - x0);
        dn = std::trunc(n2 - oy - y0);
    }
    // The move in metres is converted back to the object's unit and truncated.
    Move(CSize(TruncLong(::ChangeUnit(6, m_nUnit, de)), TruncLong(::ChangeUnit(6, m_nUnit, dn))));
}

// Reads nothing and reports success, so the constructor's given rectangle is kept.
int CGeoRasterObject::LoadRasterFile(CString) { return 1; }

void CGeoRasterObject::DefaultBoundary()
{
    // A four-corner polygon from (0,0), relative to the base point. For example, bounds 250 wide
    // and 100 high give (0,0), (250,0), (250,100) and (0,100).
    CRect r = m_rcBounds;
    r.NormalizeRect();
    const POINT pts[4] = {{0, 0}, {r.Width(), 0}, {r.Width(), r.Height()}, {0, r.Height()}};
    CGeoPolygonLine fresh(4, pts, FALSE);
    fresh.SetUnit(m_nUnit);
    m_Boundary.Copy(fresh, 0, 0);
    m_Boundary.SetUnit(m_nUnit);
    m_Boundary.SetGeoView(fresh.GetGeoView());
}

CPoint CGeoRasterObject::GetWhereFromRaster(int unit, CPoint pixel)
{
    const double p = m_RasterParameter.m_dPixelSize;
    // Pixel times pixel size, added to the left and top edges in the object's unit, then converted
    // to the caller's unit; each step truncates.
    POINT where = {TruncLong(pixel.x * p + m_rcBounds.left), TruncLong(pixel.y * p + m_rcBounds.top)};
    ::ChangeUnit(m_nUnit, unit, where);
    return CPoint(where.x, where.y);
}

// Has no lookup here: returns (-1,-1).
CPoint CGeoRasterObject::GetRasterPoint(double, double, EdInterpolateMethod) { return CPoint(-1, -1); }

CPoint CGeoRasterObject::GetRasterPoint(int unit, CPoint point)
{
    POINT pt = point;
    ::ChangeUnit(unit, m_nUnit, pt);
    const CRect bounds = GetBounds();
    const double p = m_RasterParameter.m_dPixelSize;
    // This is the inverse of GetWhereFromRaster. For example, an offset of 26 at pixel size 2.5
    // gives 10. A zero pixel size is clamped or turned to 0 by TruncLong.
    return CPoint(TruncLong((static_cast<double>(pt.x) - bounds.left) / p),
                  TruncLong((static_cast<double>(pt.y) - bounds.top) / p));
}

int CGeoRasterObject::GetRasterBoundary(CPoint& base, CGeoPolygonLine& out)
{
    // Fewer than 3 points make no polygon, so the result is 0 and base is left untouched.
    if (m_Boundary.GetPoints() < 3) return 0;
    base = GetBasePoint();
    out.Copy(m_Boundary, 0, 0);
    out.SetGeoView(m_Boundary.GetGeoView());
    return 1;
}

CGeoBandData* CGeoRasterObject::GetBlock(int band, DWORD x, DWORD y, DWORD rowBytes, DWORD rows)
{
    if (band < 0 || band >= GetNumberOfBands() || rowBytes == 0 || rows == 0) return nullptr;
    CGeoBandData* src = m_BandArray.GetAt(band);
    const int64_t height = GetHeight();
    if (!src || !src->GetBuffer() || height <= 0) return nullptr;
    // m_dwBytesPerRow is the stride of each stored row.
    const uint64_t stride = m_dwBytesPerRow;
    // The block must lie inside the grid and inside the band's bytes.
    if (static_cast<uint64_t>(x) + rowBytes > stride || static_cast<int64_t>(y) + rows > height) return nullptr;
    // Rows are stored bottom-up, so grid rows y to y+rows-1 start at stored row height-y-rows. For
    // example, height 10, y 2 and rows 3 start at stored row 5.
    const uint64_t firstRow = static_cast<uint64_t>(height - y - rows);
    if ((firstRow + rows - 1) * stride + x + rowBytes > src->GetLength()) return nullptr;
    // Output rows are padded to 4 bytes. A wrap to a smaller value, or a total over 32 bits, is
    // refused.
    const uint64_t targetRow = Round4(rowBytes);
    if (targetRow < rowBytes || targetRow * rows > 0xFFFFFFFFu) return nullptr;

    CGeoBandData* block = new CGeoBandData();
    // A failed allocation frees the block and gives NULL.
    if (!block->Create(nullptr, nullptr, static_cast<DWORD>(targetRow * rows), 0)) {
        delete block;
        return nullptr;
    }
    const BYTE* from = src->GetBuffer() + x + firstRow * stride;
    BYTE* to = block->GetBuffer();
    // Rows are copied in storage order, and each output row starts on its padded boundary.
    for (DWORD j = 0; j < rows; ++j, from += stride, to += targetRow) std::memcpy(to, from, rowBytes);
    return block;
}

CGeoBandData* CGeoRasterObject::GetBlock(DWORD x, DWORD y, DWORD pixelsPerRow, DWORD rows, int* bandIndexes,
                                         int bandCount)
{
    if (!bandIndexes || bandCount < 1 || pixelsPerRow == 0 || rows == 0) return nullptr;
    const int64_t height = GetHeight();
    const uint64_t stride = m_dwBytesPerRow;
    // The range checks take one byte per pixel: pixelsPerRow is compared with the byte stride.
    if (height <= 0 || static_cast<uint64_t>(x) + pixelsPerRow > stride || static_cast<int64_t>(y) + rows > height)
        return nullptr;
    const uint64_t firstRow = static_cast<uint64_t>(height - y - rows);
    for (int i = 0; i < bandCount; ++i) {
        const int b = bandIndexes[i];
        if (b < 0 || b >= GetNumberOfBands()) return nullptr;
        const CGeoBandData* src = m_BandArray.GetAt(b);
        if (!src || !src->GetBuffer()) return nullptr;
        if ((firstRow + rows - 1) * stride + x + pixelsPerRow > src->GetLength()) return nullptr;
    }
    // Bands are interleaved per pixel. For example, 3 bands and 5 pixels make 15 bytes, padded to
    // a row of 16.
    const uint64_t targetRow = (static_cast<uint64_t>(pixelsPerRow) * bandCount + 3) / 4 * 4;
    if (targetRow * rows > 0xFFFFFFFFu) return nullptr;

    CGeoBandData* block = new CGeoBandData();
    if (!block->Create(nullptr, nullptr, static_cast<DWORD>(targetRow * rows), 0)) {
        delete block;
        return nullptr;
    }
    BYTE* to = block->GetBuffer();
    for (int i = 0; i < bandCount; ++i) {
        const BYTE* from = m_BandArray.GetAt(bandIndexes[i])->GetBuffer() + x + firstRow * stride;
        for (DWORD j = 0; j < rows; ++j, from += stride)
            for (DWORD k = 0; k < pixelsPerRow; ++k) to[i + j * targetRow + static_cast<uint64_t>(k) * bandCount] = from[k];
    }
    return block;
}

int CGeoRasterObject::GetBlock(DWORD x, DWORD y, DWORD pixelsPerRow, DWORD rows, CGeoBandArray& out, int firstBand,
                               int bandCount)
{
    // A bandCount of 0 means every band from firstBand onward. A negative result leaves out empty.
    if (bandCount == 0) bandCount = GetNumberOfBands() - firstBand;
    if (bandCount < 0) bandCount = 0;
    out.DeleteAllBands();
    out.SetSize(bandCount);
    int made = 0;
    for (int i = 0; i < bandCount; ++i) {
        // pixelsPerRow is passed as the byte count per row. A failed band leaves NULL at its index
        // and is not counted.
        CGeoBandData* block = GetBlock(firstBand + i, x, y, pixelsPerRow, rows);
        out.SetAt(i, block);
        if (block) ++made;
    }
    return made;
}

// These delegate to the band array.
int CGeoRasterObject::ReadHugeData(CFile* file) { return m_BandArray.ReadHugeData(file); }
int CGeoRasterObject::ReleaseHugeData() { return m_BandArray.ReleaseHugeData(); }
int CGeoRasterObject::WriteHugeData(CFile* file) { return m_BandArray.WriteHugeData(file); }

void CGeoRasterObject::SetRasterParameter(tagRasterParameter p)
{
    m_RasterParameter = p;
    const double cm = 2.54f;  // the single-precision factor
    // Size = pixels / resolution * 2.54 * scale, rounded by adding 0.5, then converted from unit
    // 4. For example, 300 pixels at 300 and scale 1 give 2.54, which becomes 3.
    SIZE size = {TruncLong(GetWidth() / p.m_dXResolution * cm * p.m_nScale + 0.5),
                 TruncLong(GetHeight() / p.m_dYResolution * cm * p.m_nScale + 0.5)};
    ::ChangeUnit(4, m_nUnit, size);
    // Left and top stay; right and bottom take the new size.
    m_rcBounds.right = TruncLong(static_cast<double>(m_rcBounds.left) + size.cx);
    m_rcBounds.bottom = TruncLong(static_cast<double>(m_rcBounds.top) + size.cy);
    // The south-west corner stays where it was placed; the far edges are the new size's.
    m_dPlaceFrac[2] = m_dPlaceFrac[3] = 0.0;
    NotifyLayerBoundsChanged();
    // The hook runs after the layer has been told.
    OnSetRasterParameter(p);
}

// A zero-size rectangle, so MoveTo keeps the placement fractions.
void CGeoRasterObject::SetBasePoint(CPoint point) { MoveTo(CRect(point.x, point.y, point.x, point.y)); }

int CGeoRasterObject::ChangeOrigin(double x, double y)
{
    // An unchanged origin returns 1 without a range check.
    if (x != m_dOriginX || y != m_dOriginY) return MoveOrigin(x - m_dOriginX, y - m_dOriginY);
    return 1;
}

bool CGeoRasterObject::OriginMoveFits(double dx, double dy, int unit) const
{
    // Bounds shift by whole units against the origin move. For example, an origin +1000 m in
    // metres moves a left edge of 500 to -500.
    const double sx = -std::trunc(::ChangeUnit(6, m_nUnit, dx)), sy = -std::trunc(::ChangeUnit(6, m_nUnit, dy));
    const double edges[4] = {m_rcBounds.left + sx, m_rcBounds.right + sx, m_rcBounds.top + sy, m_rcBounds.bottom + sy};
    for (double v : edges) {
        if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
        // With a negative unit only the object's own range is checked; otherwise each edge is
        // checked once more after conversion to that unit.
        const double there = unit < 0 ? v : ::ChangeUnit(m_nUnit, unit, std::trunc(v));
        if (!(there >= -2147483648.0 && there <= 2147483647.0)) return false;
    }
    return true;
}

int CGeoRasterObject::MoveOrigin(double dx, double dy)
{
    // Clamped bounds would put the raster somewhere else on the ground, silently: the move is refused.
    if (!OriginMoveFits(dx, dy)) {
        AfxMessageBox(CString("栅格对象移动原点后超出坐标范围，未移动: ") +
                      (m_strFileName.IsEmpty() ? GetObjectName() : m_strFileName));
        return 0;
    }
    const double oldX = m_dOriginX, oldY = m_dOriginY;
    double placed[4];
    // The exact edges are read before the integer bounds change.
    GetPlacedEdges(placed[0], placed[1], placed[2], placed[3]);
    m_dOriginX += dx;
    m_dOriginY += dy;
    const double sx = -std::trunc(::ChangeUnit(6, m_nUnit, dx)), sy = -std::trunc(::ChangeUnit(6, m_nUnit, dy));
    m_rcBounds.left = TruncLong(m_rcBounds.left + sx);
    m_rcBounds.right = TruncLong(m_rcBounds.right + sx);
    m_rcBounds.top = TruncLong(m_rcBounds.top + sy);
    m_rcBounds.bottom = TruncLong(m_rcBounds.bottom + sy);
    // The bounds moved by whole units; the placement by the move itself.
    const double ux = ::ChangeUnit(6, m_nUnit, dx), uy = ::ChangeUnit(6, m_nUnit, dy);
    // The placement moves by the exact amount, so the fractions pick up what truncation dropped.
    // For example, dx 0.3 m in metres leaves the bounds unchanged, while a west edge of 500.0
    // becomes 499.7.
    PlaceExactly(placed[0] - ux, placed[1] - uy, placed[2] - ux, placed[3] - uy);
    OnOriginChanged(oldX, oldY);
    return 1;
}

int CGeoRasterObject::SetRasterBoundary(CPoint offset, const CGeoPolygonLine& line)
{
    CRect b = line.GetBounds();
    b.OffsetRect(offset.x, offset.y);
    ::ChangeUnit(line.GetUnit(), m_nUnit, static_cast<RECT&>(b));
    // The boundary, placed at offset and converted to the object's unit, must lie inside the
    // bounds.
    if ((b & GetBounds()) != b) return 0;
    m_Boundary.Copy(line, 0, 0);
    m_Boundary.SetGeoView(line.GetGeoView());
    POINT base = GetBasePoint();
    ::ChangeUnit(m_nUnit, line.GetUnit(), base);
    // The boundary is shifted by offset minus the base point, converted to the line's unit.
    m_Boundary.Move(CSize(offset.x - base.x, offset.y - base.y));
    return 1;
}

void CGeoRasterObject::GetPlacedEdges(double& west, double& south, double& east, double& north) const
{
    const CRect& b = m_rcBounds;
    // Min and max make an inverted rectangle still give west <= east.
    west = std::min(b.left, b.right) + m_dPlaceFrac[0];
    south = std::min(b.top, b.bottom) + m_dPlaceFrac[1];
    east = std::max(b.left, b.right) + m_dPlaceFrac[2];
    north = std::max(b.top, b.bottom) + m_dPlaceFrac[3];
}

bool CGeoRasterObject::PlaceExactly(double west, double south, double east, double north)
{
    // Cleared first, so a refusal leaves the fractions at zero.
    ForgetExactPlacement();
    const CRect& b = m_rcBounds;
    const double edges[4] = {west, south, east, north};
    const double whole[4] = {double(std::min(b.left, b.right)), double(std::min(b.top, b.bottom)),
                             double(std::max(b.left, b.right)), double(std::max(b.top, b.bottom))};
    double frac[4];
    for (int i = 0; i < 4; ++i) {
        frac[i] = edges[i] - whole[i];
        // A unit, and the rounding of the double the edge was computed in.
        const double slack = 1.0 + 1e-12 * std::max(1.0, std::fabs(edges[i]));
        // Each edge must be finite and within about one unit of its integer edge. For example,
        // 12.7 over 12 passes, while 14.2 over 12 is refused.
        if (!std::isfinite(edges[i]) || !(std::fabs(frac[i]) < slack)) return false;
    }
    if (!(west <= east && south <= north)) return false;
    std::copy(frac, frac + 4, m_dPlaceFrac);
    return true;
}

bool CGeoRasterObject::PlaceExactlyOnGround(double west, double south, double east, double north)
{
    // Ground metres are made relative to the origin, then converted to the object's unit.
    const auto x = [this](double v) { return ::ChangeUnit(6, m_nUnit, v - m_dOriginX); };
    const auto y = [this](double v) { return ::ChangeUnit(6, m_nUnit, v - m_dOriginY); };
    return PlaceExactly(x(west), y(south), x(east), y(north));
}

void CGeoRasterObject::GetPlacedGroundEdges(double& west, double& south, double& east, double& north) const
{
    GetPlacedEdges(west, south, east, north);
    // The inverse of PlaceExactlyOnGround: object unit to metres, plus the origin.
    west = m_dOriginX + ::ChangeUnit(m_nUnit, 6, west);
    east = m_dOriginX + ::ChangeUnit(m_nUnit, 6, east);
    south = m_dOriginY + ::ChangeUnit(m_nUnit, 6, south);
    north = m_dOriginY + ::ChangeUnit(m_nUnit, 6, north);
}

void CGeoRasterObject::ForgetExactPlacement() { std::fill(m_dPlaceFrac, m_dPlaceFrac + 4, 0.0); }

void CGeoRasterObject::OnSetRasterParameter(tagRasterParameter) {}
void CGeoRasterObject::OnOriginChanged(double, double) {}

void CGeoRasterObject::NotifyLayerBoundsChanged()
{
    // Only a raster layer owner recomputes; any other owner is not told.
    if (m_pLayer && m_pLayer->IsKindOf(RUNTIME_CLASS(CGeoRasterLayer)))
        static_cast<CGeoRasterLayer*>(m_pLayer)->RecalcBounds();
}
