#include "terrain/GeoDEMLayer.h"

#include "vector/SaturatingMath.h"

#include "terrain/GeoDEM.h"

#include <afx/WinApp.h>
#include <brisca/FileFunctions.h>

IMPLEMENT_SERIAL(CGeoDEMLayer, CGeoRasterLayer, 0)

CGeoDEMLayer::CGeoDEMLayer() : CGeoRasterLayer(1) {}

CGeoDEMLayer::CGeoDEMLayer(const CRect& rect) : CGeoRasterLayer(rect, 1) {}

CGeoDEMLayer::~CGeoDEMLayer() = default;

void CGeoDEMLayer::Serialize(CArchive& ar)
{
    CGeoRasterLayer::Serialize(ar);
    if (ar.IsStoring()) return;
    // A DEM whose grid file is away or unreadable keeps its place and its link, as an image does, and
    // the user is told that it came without heights.
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;) {
        CObject* o = m_ObjList.GetNext(pos);
        if (!o || !o->IsKindOf(RUNTIME_CLASS(CGeoDEM))) continue;
        auto* dem = static_cast<CGeoDEM*>(o);
        const CString name = dem->GetFileName();
        if (dem->GetNodes() || name.IsEmpty()) continue;
        AfxMessageBox(CString(FileIsExist(name) ? "DEM文件无法读取: " : "DEM文件不存在: ") + name, MB_OK);
    }
}

int CGeoDEMLayer::EditProperties(int, int, void*) { return 0; }

void CGeoDEMLayer::Transform(CGeoCoordinateTransformer&) {}

int CGeoDEMLayer::ObjectIsValid(CGeoAccessorialObject* pObject)
{
    return pObject && pObject->IsKindOf(RUNTIME_CLASS(CGeoDEM)) ? 1 : 0;
}

void CGeoDEMLayer::Draw(CDC* pDC, RECT* clip, UINT scale, CPoint origin, CPoint offset)
{
    CRect bounds = GetBounds();
    bounds.NormalizeRect();
    CRect device = RPtoLP(scale, origin, offset, bounds);
    // A pixel wider on every side: the edges are truncated, and a pixel whose centre lies inside the
    // bounds is shown (each DEM keeps to its own bounds).
    device = CRect(geomath::ClampLong(LONGLONG(device.left) - 1), geomath::ClampLong(LONGLONG(device.top) - 1),
                   geomath::ClampLong(LONGLONG(device.right) + 1), geomath::ClampLong(LONGLONG(device.bottom) + 1));
    CRect visible = device;
    if (clip && !visible.IntersectRect(&device, clip)) return;
    if (visible.IsRectEmpty()) return;
    for (POSITION p = m_ObjList.GetHeadPosition(); p;) {
        CObject* o = m_ObjList.GetNext(p);
        if (o && o->IsKindOf(RUNTIME_CLASS(CGeoDEM)))
            static_cast<CGeoDEM*>(o)->Draw(pDC, &visible, scale, origin, CPoint(0, 0));
    }
}

CGeoDEMLayer* CreateDemLayer(CRect rect, CString name, CString file, int autoSize, int)
{
    name.TrimLeft();
    name.TrimRight();
    if (!autoSize && !LayerFrameFits(rect, name)) return nullptr;
    CGeoDEMLayer* layer = autoSize ? new CGeoDEMLayer() : new CGeoDEMLayer(rect);
    layer->AutoSize(autoSize);
    if (!name.IsEmpty()) layer->SetObjectName(name);
    file.TrimLeft();
    file.TrimRight();
    if (!file.IsEmpty()) layer->SetFileName(file);
    return layer;
}
