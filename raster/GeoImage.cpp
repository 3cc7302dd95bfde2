#include "raster/GeoImage.h"
#include "raster/RasterDialogHooks.h"

#include "raster/GeoMosaicPLine.h"
#include "raster/GeoRasterLayer.h"
#include "raster/WorldFile.h"

#include <afx/WinApp.h>
#include <brisca/FileFunctions.h>
#include <brisca/GeoTIFF.h>
#include <ostrel/Units.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

IMPLEMENT_SERIAL(CGeoImage, CGeoRasterObject, 0)

int CGeoImage::def_bPartialImage = 0;
CRect CGeoImage::def_rectPartial(0, 0, 0, 0);
int CGeoImage::def_nUnit = 3;

namespace {

LONG TruncToLong(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<LONG>(v);
}

// The last path component, after '\\' or '/' (GBK-aware through GetFilePath).
CString BareName(const CString& path)
{
    const CString dir = GetFilePath(path);
    return dir.IsEmpty() ? path : path.Mid(dir.GetLength() + 1);
}

// path with its extension (after the last '.' of the last component) replaced by ext.
CString ReplaceExtension(const CString& path, const char* ext)
{
    const CString name = BareName(path);
    const int dot = name.ReverseFind('.');
    const int cut = dot < 0 ? path.GetLength() : path.GetLength() - name.GetLength() + dot;
    return path.Left(cut) + ext;
}

// A placement as bounds: the south-west corner (millimetres on the ground) less the origin the image
// takes (whole thousands of kilometres), and the extent of w x h pixels of the pixel sizes (mm) in the
// image's unit, must all be 32-bit coordinates.
bool PlacementFits(double westMm, double southMm, double pixelX, double pixelY, double w, double h, int unit)
{
    const double left = westMm - std::trunc(westMm / 1e9) * 1e9;
    const double south = southMm - std::trunc(southMm / 1e9) * 1e9;
    const double cx = ::ChangeUnit(3, unit, (w - 1) * pixelX), cy = ::ChangeUnit(3, unit, (h - 1) * pixelY);
    for (double v : {left, south, left + cx, south + cy})
        if (!(v > -2147483648.0 && v < 2147483647.0)) return false;
    return true;
}

bool EndsWithNoCase(const CString& path, const char* end)
{
    const int n = static_cast<int>(std::strlen(end));
    return path.GetLength() >= n && path.Right(n).CompareNoCase(end) == 0;
}

template <class List>
void DeleteAll(List& list)
{
    while (!list.IsEmpty()) delete list.RemoveHead();
}

}  // namespace

CGeoImage::CGeoImage() = default;

CGeoImage::CGeoImage(tagRECT* rect, CString file) : CGeoRasterObject(rect, file) {}

CGeoImage::CGeoImage(LONG width, LONG height, int bitCount, int x, int y, tagRasterParameter& parameter)
    : CGeoRasterObject(width, height, bitCount, x, y, parameter)
{
    bool made = false;
    try {
        made = m_DIB.CreateDIB(width, height, bitCount) != 0;
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        // No pixels: no extent either, so the image never claims ground it cannot show.
        CString text;
        text.Format("无法建立 %ld x %ld 像素、%d 位的图像(太大或参数无效)", static_cast<long>(width),
                    static_cast<long>(height), bitCount);
        AfxMessageBox(text);
        m_ptExtent = CPoint(-1, -1);
        m_rcBounds = CRect(x, y, x, y);
        DefaultBoundary();
    }
}

CGeoImage::~CGeoImage()
{
    DeleteAll(m_GCPoints);
    while (!m_SecondGCPoints.IsEmpty()) {
        CGeoGCPoint* p = m_SecondGCPoints.RemoveHead();
        if (p->GetLayer()) p->DetachLayer(0);
        delete p;
    }
    DeleteAll(m_DrawnMosaicPLines);
    DeleteAll(m_MosaicPLines);
}

// ---- file binding ----

int CGeoImage::LoadRasterFile(CString path)
{
    if (!m_DIB.ReadFile(path, CNewDIB::typeAuto)) {
        // A kind of image the reader knows but does not read is named; otherwise said as the image
        // layer says it (an empty file is what a save cut off by a power cut leaves).
        if (!m_DIB.GetReadError().IsEmpty()) {
            AfxMessageBox(m_DIB.GetReadError() + ": " + path);
            return 0;
        }
        CFileStatus status;
        const char* what = !CFile::GetStatus(path, status) ? "图像文件不存在: "
                           : status.m_size == 0             ? "图像文件为空: "
                                                            : "图像文件无法读取: ";
        AfxMessageBox(CString(what) + path, MB_OK);
        return 0;
    }
    // Samples read as something else (scaled to 8 bits, bands left out) are said once, at the load.
    if (!m_DIB.GetReadNote().IsEmpty()) AfxMessageBox(CString("图像已读入，但") + m_DIB.GetReadNote() + ": " + path);
    m_strFileName = path;
    m_ptExtent = CPoint(m_DIB.GetWidth() - 1, m_DIB.GetHeight() - 1);
    m_bPlacementRefused = false;
    ForgetExactPlacement();
    // A TIFF's GeoTIFF tags come first; a TIFF without them, and a BMP, are placed by a world file
    // beside them, in the order GDAL looks for one.
    bool placed = false;
    int modelType = 0;
    if (EndsWithNoCase(path, "tif") || EndsWithNoCase(path, ".tiff")) {
        if (!PlaceByGeoTiff(path, placed, modelType)) PlaceByWorldFile(path, placed);
    } else if (EndsWithNoCase(path, ".bmp")) {
        PlaceByWorldFile(path, placed);
    }
    RecalcBounds();
    m_dwBytesPerRow = m_DIB.GetBytesPerLine();
    if (m_bPlacementRefused) GroundSouthWest(m_dRefusedAtX, m_dRefusedAtY);
    if (placed) SayWhenInDegrees(path, modelType);
    return 1;
}

// An image placed in longitude and latitude lies where a grid of metres a few hundred metres wide
// would: it still loads, as a DEM in degrees does, and the user is told to project it. The GeoTIFF's
// keys decide when they name a system, else the ".prj" or GDAL's ".aux.xml" beside the image; without
// either, pixels below a centimetre on an image that lies within longitudes and latitudes tell the case.
void CGeoImage::SayWhenInDegrees(const CString& path, int modelType)
{
    bool degrees = modelType == 2;
    if (modelType == 0) {
        const CrsKind crs = ReadCrsBeside(path);
        degrees = crs == CrsKind::kGeographic;
        if (crs == CrsKind::kUnknown) {
            double west, south, east, north;
            GetPixelExtent(west, south, east, north);
            const auto ground = [this](double v, double origin) { return origin + ::ChangeUnit(m_nUnit, 6, v); };
            const double pixel = ::ChangeUnit(m_nUnit, 6, m_RasterParameter.m_dPixelSize);
            degrees = pixel > 0.0 && pixel < 0.01 && ground(west, m_dOriginX) >= -180 && ground(east, m_dOriginX) <= 360 &&
                      ground(south, m_dOriginY) >= -90 && ground(north, m_dOriginY) <= 90;
        }
    }
    if (degrees) AfxMessageBox(CString("图像已读入，但其坐标是经纬度(度)，不是米: 请先将图像投影: ") + path);
}

bool CGeoImage::PlaceByGeoTiff(const CString& path, bool& placed, int& modelType)
{
    CGeoTIFF tiff;
    double* m = nullptr;
    int count = 0;
    if (tiff.LoadGeoTIFFFile(path)) tiff.GetModelTransformationTag(m, count);
    modelType = tiff.GetModelType();
    if (!m || count < 16) return false;
    const double W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    const double lbx = H * m[1] + m[3], lby = H * m[5] + m[7];
    const double trx = W * m[0] + m[3];
    const double pixel = (trx - lbx) * 1000.0 / W;
    // A placement this object cannot show (turned, flipped, or no positive pixel size) would give an
    // infinite or negative resolution; the image loads unplaced, and the user is told why.
    const bool turned = m[1] != 0.0 || m[4] != 0.0;
    const bool usable = !turned && std::isfinite(pixel) && pixel > 0.0 && m[0] > 0.0 && m[5] < 0.0 &&
                        std::isfinite(lbx) && std::isfinite(lby);
    if (!usable) {
        CString text;
        if (turned)
            text.Format("图像已读入，但GeoTIFF的模型变换含旋转或错切(%g, %g)，未读入其定位: %s", m[1], m[4], (LPCSTR)path);
        else
            text.Format("图像已读入，但GeoTIFF的像元大小(%g, %g)不是北向上的正值，未读入其定位: %s", m[0], -m[5],
                        (LPCSTR)path);
        AfxMessageBox(text);
        m_bPlacementRefused = true;
        return true;
    }
    // In millimetres before the origin is taken off, so that a corner given to the tenth of a
    // millimetre is not lost to the subtraction's rounding (398 765 399.99... mm). The tags are binary
    // doubles: the corner is taken as it is.
    placed = Place(lbx * 1000.0, lby * 1000.0, pixel, pixel, "GeoTIFF", path);
    return true;
}

void CGeoImage::PlaceByWorldFile(const CString& path, bool& placed)
{
    const CString name = FindWorldFile(path);
    if (name.IsEmpty()) return;
    tagWorldFile wf;
    const int read = ReadWorldFile(name, wf);
    const double* v = wf.v;
    CString text;
    if (read <= 0)
        text.Format(read == 0 ? "图像已读入，但世界文件无法打开，未读入其定位: %s"
                              : "图像已读入，但世界文件不足六个数，未读入其定位: %s",
                    (LPCSTR)name);
    else if (v[1] != 0.0 || v[2] != 0.0)
        text.Format("图像已读入，但世界文件含旋转或错切(%g, %g)，未读入其定位: %s", v[1], v[2], (LPCSTR)name);
    else if (!(v[0] > 0.0 && v[3] < 0.0 && std::isfinite(v[0]) && std::isfinite(v[3]) && std::isfinite(v[4]) &&
               std::isfinite(v[5])))
        text.Format("图像已读入，但世界文件的像元大小(%g, %g)不是北向上的正值，未读入其定位: %s", v[0], -v[3],
                    (LPCSTR)name);
    if (!text.IsEmpty()) {
        AfxMessageBox(text);
        m_bPlacementRefused = true;
        return;
    }
    // C and F are the centre of the upper-left pixel: the west edge lies half a pixel west of it, the
    // south edge H - 1/2 pixels south. Corners meant to be whole millimetres but written a little off
    // are taken as whole (WorldFile.h).
    const double H = m_DIB.GetHeight();
    const double westMm = SnapToWhole((v[4] - v[0] / 2) * 1000.0, 1000.0 * EdgeSlack(wf, 4, 0, 0.5));
    const double southMm = SnapToWhole((v[5] + (H - 0.5) * v[3]) * 1000.0, 1000.0 * EdgeSlack(wf, 5, 3, H - 0.5));
    placed = Place(westMm, southMm, v[0] * 1000.0, -v[3] * 1000.0, "世界文件", name);
}

bool CGeoImage::Place(double westMm, double southMm, double pixelX, double pixelY, const char* source,
                      const CString& file)
{
    if (!PlacementFits(westMm, southMm, pixelX, pixelY, m_DIB.GetWidth(), m_DIB.GetHeight(), m_nUnit)) {
        // Bounds beyond the 32-bit coordinates would be clamped and the image shown in the wrong place: the
        // placement is refused, and said.
        CString text;
        text.Format("%s的定位超出坐标范围(像元 %g 米)，图像未定位: %s", source, pixelX / 1000.0, (LPCSTR)file);
        AfxMessageBox(text);
        m_bPlacementRefused = true;
        return false;
    }
    m_RasterParameter.m_dPixelSize = pixelX;
    m_RasterParameter.m_dXResolution = m_RasterParameter.m_nScale * 25.4 / pixelX;
    m_RasterParameter.m_dYResolution = m_RasterParameter.m_nScale * 25.4 / pixelY;
    m_dOriginX = std::trunc(westMm / 1e9) * 1e6;
    m_dOriginY = std::trunc(southMm / 1e9) * 1e6;
    const LONG left = TruncToLong(westMm - m_dOriginX * 1000.0);
    const LONG south = TruncToLong(southMm - m_dOriginY * 1000.0);
    m_rcBounds.right += left - m_rcBounds.left;
    m_rcBounds.left = left;
    m_rcBounds.bottom += south - m_rcBounds.top;
    m_rcBounds.top = south;
    // The corner to the fraction of a unit the bounds cannot hold: pixels of 2.2e-5 of a degree
    // placed in thousandths would lie up to 45 pixels off, and be saved there.
    const double exactWest = ::ChangeUnit(3, m_nUnit, westMm - m_dOriginX * 1000.0);
    const double exactSouth = ::ChangeUnit(3, m_nUnit, southMm - m_dOriginY * 1000.0);
    m_dPlaceFrac[0] = exactWest - left;
    m_dPlaceFrac[1] = exactSouth - south;
    if (!(std::fabs(m_dPlaceFrac[0]) < 1.0 && std::fabs(m_dPlaceFrac[1]) < 1.0)) ForgetExactPlacement();
    return true;
}

void CGeoImage::GroundSouthWest(double& x, double& y) const
{
    double west, south, east, north;
    GetPixelExtent(west, south, east, north);
    x = m_dOriginX + ::ChangeUnit(m_nUnit, 6, west);
    y = m_dOriginY + ::ChangeUnit(m_nUnit, 6, south);
}

int CGeoImage::SetRasterFileName(CString path)
{
    if (path == m_strFileName) return 1;
    if (!m_DIB.SetFileName(path)) return 0;
    m_strFileName = path;
    m_bModified = 1;
    return 1;
}

void CGeoImage::PlaceDIBForSaving(const CString& path)
{
    m_DIB.ClearGeoPlacement();
    // An image whose file's placement was refused lies where the load left it, which is no place on the
    // ground: its file gets no placement rather than that one, until the image is put somewhere.
    if (m_bPlacementRefused) {
        double x = 0, y = 0;
        GroundSouthWest(x, y);
        const double unit = ::ChangeUnit(m_nUnit, 6, 1.0);
        if (std::fabs(x - m_dRefusedAtX) < unit && std::fabs(y - m_dRefusedAtY) < unit) {
            AfxMessageBox("图像未定位(读入时其文件的定位未能采用)，保存的图像文件不带地理定位: " + path);
            return;
        }
    }
    const LONG W = m_DIB.GetWidth(), H = m_DIB.GetHeight();
    CRect b = GetBounds();
    b.NormalizeRect();
    if (W <= 0 || H <= 0) return;
    // The pixel size of the raster parameter when the bounds are made of it: W - 1 by H - 1 pixels
    // of it (an image placed by its file) or W by H (an image made in memory, a rectification), to the
    // unit. Otherwise (the bounds come from the resolution and scale, or were stretched) the size the
    // image is drawn at: the bounds over the pixel count.
    const double p = m_RasterParameter.m_dPixelSize;
    const auto madeOf = [](double size, LONG n, double p) {
        // The bounds were computed through a single-precision 2.54 and truncated.
        const double slack = std::max(1.0, 1e-7 * n * p);
        return std::fabs(size - (n - 1) * p) <= slack || std::fabs(size - n * p) <= slack;
    };
    double px = double(b.Width()) / W, py = double(b.Height()) / H;
    // Bounds of no size are a placement only when they are made of the pixel size (an image of pixels
    // smaller than a unit, less than a unit wide: a scanned map's corner in thousandths of a degree).
    if (p > 0.0 && madeOf(b.Width(), W, p) && madeOf(b.Height(), H, p)) px = py = p;
    else if (b.Width() <= 0 || b.Height() <= 0) return;
    // The corner where the image was placed (its file's corner, to the fraction of a unit the bounds
    // cannot hold), not the bounds' whole units.
    double placedWest, placedSouth, placedEast, placedNorth;
    GetPlacedEdges(placedWest, placedSouth, placedEast, placedNorth);
    const double west = m_dOriginX + ::ChangeUnit(m_nUnit, 6, placedWest);
    const double south = m_dOriginY + ::ChangeUnit(m_nUnit, 6, placedSouth);
    const double pxm = ::ChangeUnit(m_nUnit, 6, px), pym = ::ChangeUnit(m_nUnit, 6, py);
    m_DIB.SetGeoPlacement(west, south + H * pym, pxm, pym);
}

int CGeoImage::SaveRasterFile(CString path)
{
    PlaceDIBForSaving(path);
    if (!m_DIB.SaveFile(path, CNewDIB::typeAuto, 1)) return 0;
    m_strFileName = path;
    return 1;
}

void CGeoImage::RecalcBounds()
{
    const float k = 25.4f;
    const double xdpi = m_RasterParameter.m_dXResolution, ydpi = m_RasterParameter.m_dYResolution;
    const double scale = m_RasterParameter.m_nScale;
    const LONG cx = TruncToLong(m_ptExtent.x / xdpi * k * scale + 0.5);
    const LONG cy = TruncToLong(m_ptExtent.y / ydpi * k * scale + 0.5);
    const double ux = ::ChangeUnit(3, m_nUnit, static_cast<double>(cx));
    const double uy = ::ChangeUnit(3, m_nUnit, static_cast<double>(cy));
    m_rcBounds.right = TruncToLong(double(m_rcBounds.left) + TruncToLong(ux));
    m_rcBounds.bottom = TruncToLong(double(m_rcBounds.top) + TruncToLong(uy));
    NotifyLayerBoundsChanged();
}

void CGeoImage::RefreshRasterFact()
{
    m_strFileName = m_DIB.GetFileName();
    m_ptExtent = CPoint(m_DIB.GetWidth() - 1, m_DIB.GetHeight() - 1);
    const float k = 2.54f;
    const double scale = m_RasterParameter.m_nScale;
    const double cx = std::trunc(m_ptExtent.x / m_RasterParameter.m_dXResolution * k * scale);
    const double cy = std::trunc(m_ptExtent.y / m_RasterParameter.m_dYResolution * k * scale);
    m_rcBounds.right = TruncToLong(double(m_rcBounds.left) + TruncToLong(::ChangeUnit(4, m_nUnit, cx)));
    m_rcBounds.bottom = TruncToLong(double(m_rcBounds.top) + TruncToLong(::ChangeUnit(4, m_nUnit, cy)));
    NotifyLayerBoundsChanged();
}

void CGeoImage::OnSetRasterParameter(tagRasterParameter p)
{
    CGeoRasterObject::OnSetRasterParameter(p);
    if (BITMAPINFOHEADER* h = m_DIB.GetBitmapInfoHeader()) {
        h->biXPelsPerMeter = TruncToLong(p.m_dXResolution / 0.0254);
        h->biYPelsPerMeter = TruncToLong(p.m_dYResolution / 0.0254);
    }
}

int CGeoImage::EditProperties(int, int, void*)
{
    const tagRasterDialogHooks& hooks = GetRasterDialogHooks();
    return hooks.pfnImageProperties ? hooks.pfnImageProperties(this) : 0;
}

// ---- pixels ----

int CGeoImage::SetPixelValue(int value, int x, int y)
{
    if (x < 0 || y < 0 || x >= m_DIB.GetWidth() || y >= m_DIB.GetHeight()) return 0;
    m_DIB.SetPixelIndex(x, y, value);
    return 1;
}

int CGeoImage::SetPixel(DWORD rgb, int x, int y)
{
    if (x < 0 || y < 0 || x >= m_DIB.GetWidth() || y >= m_DIB.GetHeight()) return 0;
    m_DIB.SetPiexlRGB(x, y, rgb);
    return 1;
}

int CGeoImage::GetPixelValue(double x, double y, EdInterpolateMethod method)
{
    const CPoint p = GetRasterPoint(x, y, method);
    return p == CPoint(-1, -1) ? -1 : GetPixelValue(int(p.x), int(p.y));
}

int CGeoImage::SetPixelValue(int value, double x, double y, EdInterpolateMethod method)
{
    const CPoint p = GetRasterPoint(x, y, method);
    return p == CPoint(-1, -1) ? 0 : SetPixelValue(value, int(p.x), int(p.y));
}

DWORD CGeoImage::GetPixel(double x, double y, EdInterpolateMethod method)
{
    const CPoint p = GetRasterPoint(x, y, method);
    return p == CPoint(-1, -1) ? DWORD(-1) : GetPixel(int(p.x), int(p.y));
}

int CGeoImage::SetPixel(DWORD rgb, double x, double y, EdInterpolateMethod method)
{
    const CPoint p = GetRasterPoint(x, y, method);
    return p == CPoint(-1, -1) ? 0 : SetPixel(rgb, int(p.x), int(p.y));
}

// ---- partial loading ----

void CGeoImage::SetPartialRectInSerialize(CRect r, int unit)
{
    def_bPartialImage = 1;
    def_rectPartial = r;
    def_nUnit = unit;
}

void CGeoImage::EndPartialRectInSerialize() { def_bPartialImage = 0; }

CRect CGeoImage::GetRasterRect(CRect r, int unit)
{
    ::ChangeUnit(unit, m_nUnit, static_cast<RECT&>(r));
    r.NormalizeRect();
    CRect b = GetBounds();
    b.NormalizeRect();
    const LONG il = std::max(r.left, b.left), ir = std::min(r.right, b.right);
    const LONG it = std::max(r.top, b.top), ib = std::min(r.bottom, b.bottom);
    if (il >= ir || it >= ib || b.Width() == 0 || b.Height() == 0) return CRect(0, 0, 0, 0);
    const double W1 = GetWidth() - 1, H1 = GetHeight() - 1;
    const double bw = b.Width(), bh = b.Height();
    return CRect(TruncToLong(W1 * (il - b.left) / bw), TruncToLong(H1 * (it - b.top) / bh),
                 TruncToLong(W1 * (ir - b.left) / bw), TruncToLong(H1 * (ib - b.top) / bh));
}

// ---- record ----

CString CGeoImage::FindAndReadImage(CArchive& ar, bool adoptName)
{
    CFile* file = ar.GetFile();
    const CString archivePath = file ? file->GetFilePath() : CString();
    // Never the bare name in the current folder: a file there is someone else's, not this image's.
    const CString candidates[2] = {m_strFileName,
                                   archivePath.IsEmpty() ? CString() : ReplaceExtension(archivePath, ".tif")};
    for (int i = 0; i < 2; ++i) {
        const CString& name = candidates[i];
        if (name.IsEmpty() || !FileIsExist(name)) continue;
        if (i > 0) m_DIB.SetFileName(name);
        if (!m_DIB.ReadFile(name, CNewDIB::typeAuto)) continue;
        if (i > 0 && adoptName) m_strFileName = name;
        return name;
    }
    return CString();
}

void CGeoImage::SerializeLists(CArchive& ar)
{
    CObList* lists[] = {&m_DrawnMosaicPLines, &m_GCPoints, &m_SecondGCPoints, &m_MosaicPLines};
    if (ar.IsStoring()) {
        for (CObList* list : lists) list->Serialize(ar);
        return;
    }
    DeleteAll(m_DrawnMosaicPLines);
    DeleteAll(m_GCPoints);
    DeleteAll(m_SecondGCPoints);
    DeleteAll(m_MosaicPLines);
    try {
        // The image owns what its lists hold: each object must be new in this archive, never a
        // reference to one read before (another owner's, or this image itself).
        for (CObList* list : lists)
            for (DWORD n = ar.ReadCount(); n > 0; --n) list->AddTail(ar.ReadOwnedObject(nullptr));
        // A record may name any class; only the kinds these lists hold are accepted.
        const CRuntimeClass* line = CRuntimeClass::FromName("CGeoMosaicPLine");
        const CRuntimeClass* kinds[] = {line, RUNTIME_CLASS(CGeoGCPoint), RUNTIME_CLASS(CGeoGCPoint), line};
        for (int i = 0; i < 4; ++i)
            for (POSITION pos = lists[i]->GetHeadPosition(); pos;) {
                CObject* o = lists[i]->GetNext(pos);
                if (!kinds[i] || !o || !o->IsKindOf(kinds[i])) AfxThrowArchiveException(CArchiveException::badClass);
            }
    } catch (...) {
        // What was read is let go as the objects they are (each new, so each once): the typed lists
        // (and the destructor) may only ever hold their own kinds, never NULL.
        for (CObList* list : lists)
            while (!list->IsEmpty()) delete list->RemoveHead();
        throw;
    }
}

void CGeoImage::Serialize(CArchive& ar)
{
    if (def_bPartialImage) {
        PartialSerialize(ar, def_rectPartial, def_nUnit);
        return;
    }
    if (ar.IsStoring()) {
        if (m_strFileName.IsEmpty()) {
            CFile* file = ar.GetFile();
            const CString archivePath = file ? file->GetFilePath() : CString();
            const CString initial = archivePath.IsEmpty() ? CString() : ReplaceExtension(archivePath, "");
            CFileDialog dlg(FALSE, "tif", initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, GetDIBFilter());
            // Cancelling abandons the save instead of asking forever; the host keeps its old file.
            if (dlg.DoModal() != IDOK || dlg.GetPathName().IsEmpty()) AfxThrowUserException();
            m_strFileName = dlg.GetPathName();
        }
        CGeoRasterObject::Serialize(ar);
        if (m_bModified && m_DIB.Ready()) {
            PlaceDIBForSaving(m_strFileName);
            if (!m_DIB.SaveFile(m_strFileName, CNewDIB::typeAuto, 1)) {
                // The record would name an image file that does not hold these pixels: the whole save
                // fails, so a host saving through a temporary file keeps its old file.
                CString text;
                text.Format("图像文件保存失败: %s", (LPCSTR)m_strFileName);
                const CString why = m_DIB.GetSaveError();
                if (!why.IsEmpty()) text += "\n" + why;
                AfxMessageBox(text, MB_OK);
                AfxThrowUserException();
            }
            m_bModified = 0;
        }
        ar << static_cast<LONG>(m_nStored);
        SerializeLists(ar);
        return;
    }
    CGeoRasterObject::Serialize(ar);
    m_DIB.Clear();
    m_bPlacementRefused = false;  // the record places the image
    FindAndReadImage(ar, true);
    if (GetOldVersion() > 1.0f) {
        LONG stored = 0;
        ar >> stored;
        m_nStored = stored;
    }
    SerializeLists(ar);
}

void CGeoImage::PartialSerialize(CArchive& ar, CRect r, int unit)
{
    // The mode serves one image: it ends here however this call ends (a refused store, a damaged
    // record), or every later image of the process would be loaded cut, and every store refused.
    struct EndMode {
        CGeoImage* image;
        ~EndMode() { image->EndPartialRectInSerialize(); }
    } endMode{this};
    if (ar.IsStoring()) {
        // The shifted point lists cannot be written back as a whole image: refuse before writing.
        AfxMessageBox("不支持局部图像的存储动作", MB_OK);
        AfxThrowUserException();
    }
    CGeoRasterObject::Serialize(ar);
    const CRect p = GetRasterRect(r, unit);
    m_DIB.Clear();
    m_bPlacementRefused = false;
    FindAndReadImage(ar, false);
    if (GetOldVersion() > 1.0f) {
        LONG stored = 0;
        ar >> stored;
        m_nStored = stored;
    }
    SerializeLists(ar);
    for (POSITION pos = m_MosaicPLines.GetHeadPosition(); pos;) {
        CGeoMosaicPLine* line = m_MosaicPLines.GetNext(pos);
        OnPartialShiftMosaicLine(line, p.left, p.top);
    }
    auto shift = [&p](CTypedPtrList<CObList, CGeoGCPoint*>& list) {
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            CGeoGCPoint* g = list.GetNext(pos);
            const CPoint q = g->GetPixelPoint();
            g->SetPixelPoint(CPoint(q.x - 10 * p.left, q.y - 10 * p.top));
        }
    };
    shift(m_GCPoints);
    shift(m_SecondGCPoints);
}
