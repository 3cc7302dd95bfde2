/*
 * Keeps an owned list of raster objects and, with auto-size on, a layer rectangle that tracks
 * them. Add and Delete keep the list, the IDs and the attachment (Fetch, Deviate) in step, then
 * call RecalcBounds and Modified. Raster objects call RecalcBounds back through
 * NotifyLayerBoundsChanged when their own bounds change. Before an object takes the layer's
 * origin, or the layer's origin moves, OriginMoveFits is asked whether the shifted bounds stay
 * within 32-bit coordinates; OnLayerOriginChanged then applies the change. Serialize reads the
 * whole object list and checks it before the layer takes ownership of any object.
 */
#include "raster/GeoRasterLayer.h"

#include <cmath>
#include <set>

#include <afx/WinApp.h>
#include <ostrel/Units.h>

IMPLEMENT_SERIAL(CGeoRasterLayer, CGeoLayer, 0)

int CGeoRasterLayer::s_nRasterLayerCount = 0;

CGeoRasterLayer::CGeoRasterLayer(int bEditable) : CGeoLayer(bEditable)
{
    // The counter is raised by each construction and not lowered anywhere in this file, so its
    // numbers keep rising even as layers are deleted.
    ++s_nRasterLayerCount;
    SetObjectName(CString());
}

CGeoRasterLayer::CGeoRasterLayer(const CRect& bounds, int bEditable) : CGeoLayer(bounds, bEditable)
{
    ++s_nRasterLayerCount;
    SetObjectName(CString());
}

// Each object is unlinked from the list before it is removed, so the list holds no pointer to an
// object already gone.
CGeoRasterLayer::~CGeoRasterLayer()
{
    while (!m_ObjList.IsEmpty()) CGeoObject::Remove(static_cast<CGeoObject*>(m_ObjList.RemoveHead()));
}

void CGeoRasterLayer::ClearContents()
{
    // The base part is cleared first, then every owned object. Auto-size returns to its default of
    // 1, as for a newly constructed layer.
    CGeoLayer::ClearContents();
    while (!m_ObjList.IsEmpty()) CGeoObject::Remove(static_cast<CGeoObject*>(m_ObjList.RemoveHead()));
    m_bAutoSize = 1;
}

void CGeoRasterLayer::Serialize(CArchive& ar)
{
    CGeoLayer::Serialize(ar);
    if (ar.IsStoring()) {
        // The list writes its count and then each object with its class record; the loading branch
        // below reads that same form.
        m_ObjList.Serialize(ar);
        ar << static_cast<LONG>(m_bAutoSize);
        return;
    }
    // The objects read are checked before the layer takes them: every one a raster object, each once
    // (a list that names one object twice would otherwise have it deleted twice).
    CObList loaded;
    try {
        // The layer owns its objects: each must be new in this archive, never a reference to an object
        // read before (another list's, or one being read around this layer).
        for (DWORD n = ar.ReadCount(); n > 0; --n) loaded.AddTail(ar.ReadOwnedObject(nullptr));
        // Pointers met so far. A second sighting of the same pointer means the list names one
        // object twice.
        std::set<CObject*> seen;
        for (POSITION pos = loaded.GetHeadPosition(); pos;) {
            CObject* ob = loaded.GetNext(pos);
            // A null entry, an object of another class, or a repeat all fail the load with
            // badClass.
            if (!ob || !ob->IsKindOf(RUNTIME_CLASS(CGeoRasterObject)) || !seen.insert(ob).second)
                AfxThrowArchiveException(CArchiveException::badClass);
        }
    } catch (...) {
        // Also reached when a read fails partway. Each distinct object read so far is deleted
        // exactly once, the layer itself is skipped, and the original exception is rethrown.
        std::set<CObject*> freed;
        for (POSITION pos = loaded.GetHeadPosition(); pos;) {
            CObject* ob = loaded.GetNext(pos);
            if (ob && ob != this && freed.insert(ob).second) delete ob;
        }
        throw;
    }
    // Objects join the layer only after every check has passed. Each one gets its list position
    // and is attached. IDs are kept as recorded, and RecalcBounds is not run here.
    while (!loaded.IsEmpty()) {
        CGeoRasterObject* obj = static_cast<CGeoRasterObject*>(loaded.RemoveHead());
        obj->SetPosInLayer(m_ObjList.AddTail(obj));
        Fetch(obj);
    }
    // Read as a 32-bit LONG, matching the way it is stored.
    LONG autoSize = 0;
    ar >> autoSize;
    m_bAutoSize = autoSize;
}

void CGeoRasterLayer::DefaultObjectName()
{
    CString name;
    // Uses the counter's value at the time of the call, which is the number of layers constructed
    // so far.
    name.Format("栅格图层 %d", s_nRasterLayerCount);
    m_strName = name;
}

void CGeoRasterLayer::OnUnitChanged(int nOldUnit)
{
    CGeoLayer::OnUnitChanged(nOldUnit);
    // After the base conversion, m_nUnit holds the new unit, and each object is converted to it.
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;)
        static_cast<CGeoObject*>(m_ObjList.GetNext(pos))->ChangeUnit(m_nUnit);
}

CGeoAccessorialObject* CGeoRasterLayer::FindObj(UINT nID)
{
    // ID 0 matches nothing.
    if (nID == 0) return nullptr;
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CGeoAccessorialObject*>(m_ObjList.GetNext(pos));
        if (obj->GetID() == nID) return obj;
    }
    return nullptr;
}

CGeoAccessorialObject* CGeoRasterLayer::FindObj(const CRect& rect, SELOBJMODE mode, int kinds)
{
    // If kinds has none of these bits, the layer offers nothing to pick.
    if ((kinds & 0x0F00) == 0) return nullptr;
    CRect r = rect;
    r.NormalizeRect();
    const CRect layer = GetBounds();
    // An empty normalised rectangle counts as its top-left point; for example, (5,5,5,5) is the
    // point (5,5).
    const bool point = r.IsRectEmpty() != 0;
    const CPoint at(r.left, r.top);
    if (point) {
        // An inside-selection cannot hold a point, so that mode returns nothing.
        if (mode == SELOBJ_INSIDE || !layer.PtInRect(at)) return nullptr;
    } else {
        // The rectangle is clipped to the layer's bounds. A rectangle lying wholly outside them
        // selects nothing.
        r &= layer;
        if (r.IsRectEmpty()) return nullptr;
    }
    // Walking from the tail makes the last-added matching object win.
    for (POSITION pos = m_ObjList.GetTailPosition(); pos;) {
        auto* obj = static_cast<CGeoAccessorialObject*>(m_ObjList.GetPrev(pos));
        if (point ? obj->GetBounds().PtInRect(at) : obj->Intersects(r, mode)) return obj;
    }
    return nullptr;
}

int CGeoRasterLayer::FindUserObj(UINT nUserID, CGeoAccessorialObjectList& list)
{
    // For user ID 0 the list is returned untouched, not emptied.
    if (nUserID == 0) return 0;
    list.RemoveAll();
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CGeoAccessorialObject*>(m_ObjList.GetNext(pos));
        if (obj->GetUserID() == nUserID) list.AddTail(obj);
    }
    return !list.IsEmpty();
}

void CGeoRasterLayer::SortUserObj(CGeoAccessorialObjectList&) {}

// Set directly, whatever the auto-size flag is. The next RecalcBounds with auto-size on overwrites
// it.
void CGeoRasterLayer::ResetBounds(CRect rect) { m_rcBounds = rect; }

void CGeoRasterLayer::AutoCompactBounds()
{
    // The flag is forced on for one recalculation, because RecalcBounds returns at once when it is
    // off.
    const int was = m_bAutoSize;
    m_bAutoSize = 1;
    RecalcBounds();
    m_bAutoSize = was;
}

namespace {

CString RasterName(CGeoRasterObject* obj)
{
    // The file name is used when there is one; otherwise the object's name.
    return obj->GetFileName().IsEmpty() ? obj->GetObjectName() : obj->GetFileName();
}

}  // namespace

int CGeoRasterLayer::Add(CGeoAccessorialObject* pObject)
{
    if (!CanBeEdited() || !pObject || !ObjectIsValid(pObject)) return 0;
    auto* raster = static_cast<CGeoRasterObject*>(pObject);
    double ox, oy;
    raster->GetOrigin(ox, oy);
    // The object would move by the layer origin minus its own origin. A move that does not fit in
    // either unit leads to the alternatives below.
    if (!raster->OriginMoveFits(m_dOriginX - ox, m_dOriginY - oy, m_nUnit)) {
        // Moved to this origin the raster would be clamped somewhere else on the ground.
        bool adopted = false;
        // Only an empty layer may take a new origin from the object.
        if (m_ObjList.IsEmpty()) {
            const CRect b = raster->GetBounds();
            const double west = ::ChangeUnit(raster->GetUnit(), 6, static_cast<double>(b.left));
            const double south = ::ChangeUnit(raster->GetUnit(), 6, static_cast<double>(b.top));
            // The first candidate is the object's own origin, which is a zero move. The second
            // adds the whole millions of metres of its corner. For example, a west edge of
            // 3,456,789.2 m adds 3,000,000 to ox.
            const double candidates[2][2] = {{ox, oy},
                                             {ox + std::trunc(west / 1000000.0) * 1000000.0,
                                              oy + std::trunc(south / 1000000.0) * 1000000.0}};
            for (const auto& c : candidates)
                if (raster->OriginMoveFits(c[0] - ox, c[1] - oy, m_nUnit)) {
                    // The first candidate that fits becomes the layer origin, and the object is
                    // then moved onto it below.
                    SetLayerOrigin(c[0], c[1]);
                    adopted = true;
                    break;
                }
        }
        // The refused object is not changed and stays the caller's.
        if (!adopted) {
            AfxMessageBox(CString("栅格对象在图层原点下超出坐标范围，未加入图层: ") + RasterName(raster));
            return 0;
        }
    }
    // The object takes the layer origin through MoveOrigin, which shifts its bounds the opposite
    // way so its ground position stays.
    raster->ChangeOrigin(m_dOriginX, m_dOriginY);
    pObject->SetPosInLayer(m_ObjList.AddTail(pObject));
    // The ID is assigned after the object is in the list.
    AssignID(pObject);
    Fetch(pObject);
    RecalcBounds();
    Modified(1);
    return 1;
}

int CGeoRasterLayer::Delete(CGeoAccessorialObject* pObject, int)
{
    if (!CanBeEdited() || !pObject || !ObjectIsValid(pObject)) return 0;
    // Only an object that is in this list can be removed.
    POSITION pos = m_ObjList.Find(pObject);
    if (!pos) return 0;
    m_ObjList.RemoveAt(pos);
    pObject->SetPosInLayer(nullptr);
    // The object is detached but not freed; the caller owns it from here on.
    Deviate(pObject);
    RecalcBounds();
    Modified(1);
    return 1;
}

int CGeoRasterLayer::ObjectIsValid(CGeoAccessorialObject* pObject)
{
    return pObject && pObject->IsKindOf(RUNTIME_CLASS(CGeoRasterObject));
}

void CGeoRasterLayer::OnLayerOriginChanged(double dOldX, double dOldY, int bMoved)
{
    const double dx = m_dOriginX - dOldX, dy = m_dOriginY - dOldY;
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CGeoRasterObject*>(m_ObjList.GetNext(pos));
        // When moved, each object keeps its ground position. Otherwise only its origin value
        // changes, so its bounds stay the same and it shifts on the ground together with the
        // layer.
        if (bMoved) {
            obj->MoveOrigin(dx, dy);
        } else {
            double ox, oy;
            obj->GetOrigin(ox, oy);
            obj->SetOrigin(ox + dx, oy + dy);
        }
    }
}

int CGeoRasterLayer::CanMoveLayerOrigin(double dx, double dy)
{
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;)
        if (!static_cast<CGeoRasterObject*>(m_ObjList.GetNext(pos))->OriginMoveFits(dx, dy, m_nUnit)) {
            AfxMessageBox(CString("图层原点移动后栅格对象超出坐标范围，原点未改变: ") + GetObjectName());
            return 0;
        }
    return 1;
}

int CGeoRasterLayer::GetMaxID()
{
    UINT maxID = 0;
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CGeoAccessorialObject*>(m_ObjList.GetNext(pos));
        if (obj->GetID() > maxID) maxID = obj->GetID();
    }
    return static_cast<int>(maxID);
}

int CGeoRasterLayer::AutoSize(int bOn)
{
    const int was = m_bAutoSize;
    // A recalculation happens only when switching from off to on. For example, 0 to 1
    // recalculates, while 1 to 0 only clears the flag and keeps the bounds.
    if (bOn != was && bOn) {
        m_bAutoSize = bOn;
        RecalcBounds();
    }
    m_bAutoSize = bOn;
    return was;
}

void CGeoRasterLayer::RecalcBounds()
{
    // With auto-size off, the bounds keep whatever was last set.
    if (!m_bAutoSize) return;
    // With no objects, the result is (0, 0, 0, 0).
    m_rcBounds = CRect(0, 0, 0, 0);
    for (POSITION pos = m_ObjList.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CGeoObject*>(m_ObjList.GetNext(pos));
        CRect r = obj->GetBounds();
        ::ChangeUnit(obj->GetUnit(), m_nUnit, static_cast<RECT&>(r));
        // While the union is still empty it is replaced rather than joined, so the zero rectangle
        // never adds (0,0) as a corner.
        if (m_rcBounds.IsRectEmpty())
            m_rcBounds = r;
        else
            m_rcBounds |= r;
    }
}
