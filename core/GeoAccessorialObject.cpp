/*
 * Implements the layer-linked object. Its mark, flag and auto-remove switch live in an extra block
 * that is made only when a setter writes a non-default value or a block already exists. Serialize
 * writes and reads the record by library version. Changes of user ID or bounds reach the layer
 * only while the object is listed, meaning both the layer link and the list position are set.
 */
#include "core/GeoAccessorialObject.h"

#include "core/CorvaneModule.h"
#include "core/GeoLayer.h"

#include <cassert>

IMPLEMENT_SERIAL(CGeoAccessorialObject, CGeoObject, 1)

CGeoAccessorialObject::CGeoAccessorialObject() = default;

CGeoAccessorialObject::~CGeoAccessorialObject() = default;

CGeoObject::Extras* CGeoAccessorialObject::NewExtras() const { return new AccessorialExtras; }

CGeoAccessorialObject::AccessorialExtras& CGeoAccessorialObject::MakeAccessorialExtras()
{
    Extras& extras = MakeExtras();
    // The static_cast below relies on NewExtras having made the block, so it must be an
    // AccessorialExtras.
    assert(dynamic_cast<AccessorialExtras*>(&extras));
    return static_cast<AccessorialExtras&>(extras);
}

void CGeoAccessorialObject::SetMark(GEOMARK mark)
{
    // With no block, GetMark already reads 0, so SetMark(0) on a fresh object allocates nothing.
    if (mark != 0 || m_pExtras) MakeAccessorialExtras().nMark = mark;
}

void CGeoAccessorialObject::SetFlag(BYTE byFlag)
{
    if (byFlag != 0 || m_pExtras) MakeAccessorialExtras().byFlag = byFlag;
}

void CGeoAccessorialObject::SetAutoRemoveByLayer(int bAutoRemove)
{
    // The switch defaults to 1, not 0, so only a value other than 1 makes a block.
    if (bAutoRemove != 1 || m_pExtras) MakeAccessorialExtras().bAutoRemoveByLayer = bAutoRemove;
}

void CGeoAccessorialObject::Serialize(CArchive& ar)
{
    CGeoObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The running version picks the trailing fields: at 1.12 the mark is written but not the
        // flag.
        const float version = GetCorvaneVersion();
        ar << static_cast<DWORD>(m_nUserID) << static_cast<DWORD>(m_nID) << static_cast<LONG>(CanAutoRemoveByLayer());
        if (version >= 1.12f) ar << static_cast<LONG>(GetMark());
        if (version >= 1.15f) ar << GetFlag();
    } else {
        // This is the version the record was written with. A field it lacks is not loaded, and the
        // object keeps its current value.
        const float version = GetOldVersion();
        const bool hasMark = version >= 1.12f, hasFlag = version >= 1.15f;
        DWORD userID = 0;
        DWORD id = 0;
        LONG autoRemove = 0;
        LONG mark = 0;
        BYTE flag = 0;
        // A flag is only ever stored after a mark (1.15 came after 1.12).
        if (hasFlag) ar.LoadFixed(userID, id, autoRemove, mark, flag);
        else if (hasMark) ar.LoadFixed(userID, id, autoRemove, mark);
        else ar.LoadFixed(userID, id, autoRemove);
        const UINT oldUserID = m_nUserID;
        m_nUserID = userID;
        // The layer's user-ID look-up is updated as in SetUserID.
        if (m_pLayer && m_posInLayer && oldUserID != m_nUserID) m_pLayer->OnObjectUserIDChanged(this, oldUserID);
        m_nID = id;
        SetAutoRemoveByLayer(autoRemove);
        if (hasMark) SetMark(static_cast<GEOMARK>(mark));
        if (hasFlag) SetFlag(flag);
    }
}

void CGeoAccessorialObject::OnChangeUserID(UINT, UINT) {}

void CGeoAccessorialObject::Transform(CGeoCoordinateTransformer&, double, double) {}

int CGeoAccessorialObject::CanMove() const { return CanBeEdited(); }

int CGeoAccessorialObject::CanMoveHandle(int) const { return CanMove(); }

void CGeoAccessorialObject::SetUserID(UINT nUserID)
{
    // The hook runs before the store, so an override still sees the old ID in m_nUserID.
    OnChangeUserID(m_nUserID, nUserID);
    const UINT oldUserID = m_nUserID;
    m_nUserID = nUserID;
    // The layer listing the object keeps its look-up by user ID current.
    if (m_pLayer && m_posInLayer && oldUserID != nUserID) m_pLayer->OnObjectUserIDChanged(this, oldUserID);
}

void CGeoAccessorialObject::OnBoundsChanged()
{
    if (m_pLayer && m_posInLayer) m_pLayer->OnObjectBoundsChanged(this);
}

int CGeoAccessorialObject::CanBeEdited() const { return m_pLayer ? m_pLayer->CanBeEdited() : 1; }

int CGeoAccessorialObject::AttachLayer(CGeoLayer* pLayer) { return pLayer ? pLayer->Add(this) : 0; }

int CGeoAccessorialObject::DetachLayer(int)
{
    if (!m_pLayer) return 0;
    return m_pLayer->Delete(this, 1);
}
