/*
 * Base of the vector features: it keeps the feature-class ID, Z, own view and display attribute in
 * fields, and puts the symbol attributes, dangle bits and old-form flag and width in an extra
 * block made only when one of them gets a non-default value. Reads go through GetVectorExtras and
 * fall back to defaults; writes go through MakeVectorExtras or SymbolAttribToChange. Serialize
 * writes the class ID, display attribute and Z, then the symbol attributes, then the own view when
 * it applies. Most drawing, geometry and layer hooks are empty defaults for the shapes to
 * override.
 */
#include "core/GeoVectorObject.h"

#include "core/CorvaneModule.h"
#include "core/GeoGClass.h"
#include "core/GeoLayer.h"

#include <ostrel/Contact.h>
#include <quenby/SymbolLibIO.h>

#include <cassert>
#include <cstring>

IMPLEMENT_SERIAL(CGeoVectorObject, CGeoAccessorialObject, 0)

namespace {

// Builds a symbol variant from a type code and an integer value, as the old-form width item needs.
tagVM_SYM_VARIANT Variant(WORD type, LONG value)
{
    tagVM_SYM_VARIANT v;
    v.wType = type;
    v.lValue = value;
    return v;
}

}  // namespace

CGeoVectorObject::CGeoVectorObject() = default;

CGeoVectorObject::~CGeoVectorObject() = default;

CGeoObject::Extras* CGeoVectorObject::NewExtras() const { return new VectorExtras; }

// MakeExtras builds the block through the virtual NewExtras, so a vector object's block is a
// VectorExtras and the static_cast holds; the assert checks this in debug builds.
CGeoVectorObject::VectorExtras& CGeoVectorObject::MakeVectorExtras()
{
    Extras& extras = MakeExtras();
    assert(dynamic_cast<VectorExtras*>(&extras));
    return static_cast<VectorExtras&>(extras);
}

const CSymbolAttrib& CGeoVectorObject::SymbolAttrib() const
{
    // Never destroyed: objects may still be asked while statics are torn down at exit.
    static const CSymbolAttrib& cleared = *new CSymbolAttrib;
    // Without a block the shared cleared record is returned, so reading never allocates a block.
    const VectorExtras* extras = GetVectorExtras();
    return extras ? extras->symbolAttrib : cleared;
}

void CGeoVectorObject::Serialize(CArchive& ar)
{
    CGeoAccessorialObject::Serialize(ar);
    if (ar.IsStoring()) {
        // Storing keeps the effective attribute in the object as well as writing it, so the
        // own-view block below is written exactly when the stored attribute is DISPLAYATTR_SELF.
        m_nDisplayAttr = GetDisplayAttribute();
        ar << static_cast<DWORD>(m_nClassID) << static_cast<DWORD>(m_nDisplayAttr) << m_dZ;
        SerializeSymbolAttribute(ar);
        if (m_nDisplayAttr == DISPLAYATTR_SELF) m_GeoView.Serialize(ar);
    } else {
        DWORD classID = 0;
        DWORD attr = 0;
        // Reads the three fixed fields in the order storing wrote them.
        ar.LoadFixed(classID, attr, m_dZ);
        m_nClassID = classID;
        m_nDisplayAttr = static_cast<DISPLAYATTR>(attr);
        SerializeSymbolAttribute(ar);
        // Loading tests the stored value, so the own-view block is read only when storing wrote
        // one.
        if (attr == DISPLAYATTR_SELF) m_GeoView.Serialize(ar);
    }
}

void CGeoVectorObject::SerializeSymbolAttribute(CArchive& ar)
{
    VectorExtras* extras = GetVectorExtras();
    // Storing always writes the CSymbolAttrib form; loading uses it only for records of version
    // 1.31 or later and falls through to the old form otherwise.
    if (ar.IsStoring() || GetOldVersion() >= 1.31f) {
        if (extras) {
            extras->symbolAttrib.Serialize(ar);
        } else if (ar.IsStoring()) {
            CSymbolAttrib cleared;
            cleared.Serialize(ar);
        } else {
            // Most records are cleared: they are passed over, or read aside, and only a record that sets
            // something makes the block. A record that fails to load leaves the object's cleared, as it
            // should.
            if (CSymbolAttrib::SkipCleared(ar)) return;
            CSymbolAttrib loaded;
            loaded.Serialize(ar);
            // Only a record that sets something makes an extra block.
            if (!loaded.IsCleared()) SymbolAttribToChange() = loaded;
        }
        return;
    }
    // The old form: a flag and a width, announced by bit 0 of the flag byte.
    if (!(GetFlag() & 0x01)) return;
    DWORD flag = 0;
    ar >> flag;
    // A zero flag on an object without a block makes no block.
    if (flag || extras) MakeVectorExtras().dwSymbolAttrFlag = flag;
    if (flag & 0x01) {
        LONG width = 0;
        ar >> width;
        VectorExtras& made = MakeVectorExtras();
        made.lWidth = width;
        // The old width also becomes the width item, with its mask bit added to the bits already
        // set.
        made.symbolAttrib.SetAttribMask(static_cast<WORD>(made.symbolAttrib.GetAttribMask() | VM_SYM_MASK_WIDTH));
        made.symbolAttrib.SetAttribItem(VM_SYM_ITEM_WIDTH, Variant(VM_SYM_INTEGER, width));
    }
}

CString CGeoVectorObject::GetObjectTypeName() const { return CString("矢量对象"); }

void CGeoVectorObject::RecalcBounds() {}

int CGeoVectorObject::CanEditSymbolAttribute() const { return CanBeEdited(); }

UINT CGeoVectorObject::GetObjectClassID() const { return m_nClassID; }

int CGeoVectorObject::CopySymbolAttribute(const CGeoVectorObject& src)
{
    const CSymbolAttrib& attrib = src.SymbolAttrib();
    // A cleared source still overwrites a record this object already has, so the copy matches;
    // when neither side has one, nothing is allocated.
    if (!attrib.IsCleared() || GetVectorExtras()) SymbolAttribToChange() = attrib;
    return 1;
}

WORD CGeoVectorObject::PrepareSymbolAttribute(CSymbolLibIO*, int, int keepColours, DWORD crColour)
{
    // The mask is read before any change, so the caller gets the original back to restore after
    // drawing.
    const WORD mask = SymbolAttrib().GetAttribMask();
    if (!keepColours && !(mask & VM_SYM_MASK_COLOR)) {
        CSymbolAttrib& attrib = SymbolAttribToChange();
        attrib.SetAttribMask(static_cast<WORD>(mask | VM_SYM_MASK_COLOR));
        tagVM_SYM_VARIANT v;
        v.wType = VM_SYM_COLOR;
        v.crValue = crColour;
        attrib.SetAttribItem(VM_SYM_ITEM_COLOR, v);
    }
    return mask;
}

CSymbolAttrib CGeoVectorObject::GetSymbolAttribute(CSymbolLibIO* pLib, int nSymbol) const
{
    const CSymbolAttrib& own = SymbolAttrib();
    if (!pLib || nSymbol == 0) return own;
    CSymbolAttrib merged = pLib->GetSymbolAttrib(nSymbol);
    CString name;
    tagVM_SYM_VARIANT v;
    // The fixed slots match by index: with own width item set at slot 4 and colour type 0 at slot
    // 1, the merged record takes the object's width and keeps the library's colour.
    for (LONG i = 0; i < VM_SYM_FIXED_ITEMS; ++i) {
        if (own.GetAttribItem(i, name, v) == VM_SYM_OK && v.wType != VM_SYM_NONE)
            merged.SetAttribItem(i, v);
    }
    // Items past the fixed slots can sit at other positions in the two records, so they are
    // matched by the library item's ID.
    for (LONG i = VM_SYM_FIXED_ITEMS; i < merged.GetItemCount(); ++i) {
        if (own.GetAttribItemByID(merged.GetAttribItemID(i), name, v) == VM_SYM_OK && v.wType != VM_SYM_NONE)
            merged.SetAttribItem(i, v);
    }
    // The object's mask replaces the library's, whatever the items say.
    merged.SetAttribMask(own.GetAttribMask());
    return merged;
}

CSymbolAttrib CGeoVectorObject::GetSymbolAttribute(CSymbolLibIO* pLib) const
{
    if (!pLib) return SymbolAttrib();
    return GetSymbolAttribute(pLib, GetSymbolID(nullptr));
}

void CGeoVectorObject::SetSymbolAttribute(DWORD dwItemID, CString strName, tagVM_SYM_VARIANT value)
{
    CSymbolAttrib& attrib = SymbolAttribToChange();
    // An ID the record lacks comes back as VM_SYM_NO_ID, and only then is a new item appended.
    if (attrib.SetAttribItemByID(dwItemID, value) == VM_SYM_NO_ID) attrib.AddAttribItem(strName, dwItemID, value);
}

void CGeoVectorObject::SetSymbolAttribute(int nItem, tagVM_SYM_VARIANT value)
{
    SymbolAttribToChange().SetAttribItem(nItem, value);
}

void CGeoVectorObject::SetSymbolAttribute(CSymbolAttrib attrib)
{
    // A cleared record makes no block on an object that has none.
    if (!attrib.IsCleared() || GetVectorExtras()) SymbolAttribToChange() = attrib;
}

void CGeoVectorObject::SetSymbolAttributeMark(int nKind, int bOn)
{
    // Kind-to-mask table: kind 2 maps to 0x080 and kind 4 to 0x004; kind 9 or more falls to 0x200
    // below.
    static const WORD kBits[VM_SYM_FIXED_ITEMS] = {0x001, 0x002, 0x080, 0x010, 0x004, 0x008, 0x020, 0x100, 0x400};
    if (nKind < 0) return;
    const WORD bit = nKind < VM_SYM_FIXED_ITEMS ? kBits[nKind] : 0x200;
    const WORD mask = SymbolAttrib().GetAttribMask();
    const WORD changed = static_cast<WORD>(bOn ? (mask | bit) : (mask & ~bit));
    // Writing only on a change keeps an object without a block from gaining one when the bit is
    // already as asked.
    if (changed != mask) SymbolAttribToChange().SetAttribMask(changed);
}

int CGeoVectorObject::CopyData(const CGeoVectorObject& src)
{
    m_rcBounds = src.m_rcBounds;
    m_nUnit = src.m_nUnit;
    m_dZ = src.m_dZ;
    CopySymbolAttribute(src);
    return 1;
}

int CGeoVectorObject::GetSnapPointA(CPoint&, CRect, int&, SNAPTYPE, LONG) { return 0; }

void CGeoVectorObject::OnPrepareGeoView(GEOVIEW&, SHOWSTATE) {}

void CGeoVectorObject::OnDrawWithSymbolization(CDC*, UINT, UINT, CPoint, CPoint, const GEOVIEW&, RECT*, int, int,
                                               void*, int)
{
}

void CGeoVectorObject::OnDrawWithoutSymbolization(CDC*, UINT, UINT, CPoint, CPoint, const GEOVIEW&, RECT*, int, int,
                                                  int)
{
}

void CGeoVectorObject::OnHideWithSymbolization(CDC*, UINT, UINT, CPoint, const GEOVIEW&, RECT*) {}

void CGeoVectorObject::OnHideWithoutSymbolization(CDC*, UINT, UINT, CPoint, const GEOVIEW&, RECT*) {}

void CGeoVectorObject::OnBlinkWithSymbolization(CDC*, UINT, UINT, CPoint, const GEOVIEW&, RECT*) {}

void CGeoVectorObject::OnBlinkWithoutSymbolization(CDC*, UINT, UINT, CPoint, const GEOVIEW&, RECT*) {}

void CGeoVectorObject::OnAddPropertyPage(CTPropertySheet*, tagPropertyParam*, int) {}

void CGeoVectorObject::OnPropertyPageOK() {}

void CGeoVectorObject::OnPropertyPageCancel() {}

int CGeoVectorObject::OnMirror(POINT, POINT) { return 0; }

void CGeoVectorObject::AfterMirrorRecalcBounds() { RecalcBounds(); }

int CGeoVectorObject::OnSymbolizeOutput(CSymbolLibIO*, CSymbolOutputer*, CCoordsConverter*, GEOVIEW*) { return 0; }

int CGeoVectorObject::GetObjectSymbolID(GEOVIEW) const { return 0; }

CPoint CGeoVectorObject::GetPoint(int) const { return CPoint(0, 0); }

int CGeoVectorObject::GetX(int) const { return 0; }

int CGeoVectorObject::GetY(int) const { return 0; }

double CGeoVectorObject::GetZ(int) const { return m_dZ; }

void CGeoVectorObject::SetZ(double z) { m_dZ = z; }

int CGeoVectorObject::GetPoints() const { return 0; }

LONG CGeoVectorObject::GetTinPointNumber() const { return GetPoints(); }

LONG CGeoVectorObject::CreateTinPoints(CGeoTinPoint*&, CPoint&) { return 0; }

int CGeoVectorObject::OnLayerLoaded() { return 1; }
void CGeoVectorObject::PrefetchLayerLoaded(int) const {}

void CGeoVectorObject::PrefetchDrawing(int) const {}
void CGeoVectorObject::OnDeleteFromLayer(CGeoVectorLayer*) {}
CGeoVectorObject* CGeoVectorObject::GetAttributeCarrier() { return this; }
int CGeoVectorObject::IsFoundLast() const { return 0; }
int CGeoVectorObject::UsesBorderArc(const CGeoVectorObject*) const { return 0; }

void CGeoVectorObject::GetBorderArcs(std::vector<const CGeoVectorObject*>&) const {}
int CGeoVectorObject::HasHandleNear(POINT) const { return 0; }
int CGeoVectorObject::HasBorderPointAt(POINT, CGeoVectorLayer*) const { return 0; }
int CGeoVectorObject::CanConvertTo(WORD, DWORD) const { return 0; }
CGeoVectorObject* CGeoVectorObject::ConvertShape(WORD, DWORD) const { return nullptr; }
CGeoVectorObject* CGeoVectorObject::ConvertToPolyline() const { return nullptr; }
CGeoPLine* CGeoVectorObject::AsPLine() { return nullptr; }

CGeoObject* CGeoVectorObject::Duplicate(int withAttribute, int withRecord)
{
    // Copy refuses unless both run-time class names match, so this base body yields NULL for any
    // object whose class is not CGeoVectorObject itself.
    CGeoVectorObject* pCopy = new CGeoVectorObject;
    if (!pCopy->Copy(*this, withAttribute, withRecord)) {
        delete pCopy;
        return nullptr;
    }
    return pCopy;
}

int CGeoVectorObject::SetObjectClassID(UINT nClassID)
{
    m_nClassID = nClassID;
    // A non-zero ID selects the class style, 0 the own view.
    m_nDisplayAttr = nClassID ? DISPLAYATTR_GCLASS : DISPLAYATTR_SELF;
    return 1;
}

GEOVIEW CGeoVectorObject::SetGeoView(GEOVIEW view)
{
    GEOVIEW previous = m_GeoView.Get();
    m_GeoView = view;
    return previous;
}

DISPLAYATTR CGeoVectorObject::SetDisplayAttribute(DISPLAYATTR attr)
{
    const DISPLAYATTR previous = m_nDisplayAttr;
    m_nDisplayAttr = attr;
    return previous;
}

CString CGeoVectorObject::GetGClassName() const
{
    CGeoGClass gc;
    return GetGClass(gc) ? gc.GetGCName() : CString("未命名地物");
}

int CGeoVectorObject::IsVisible(UINT scale) const
{
    CGeoGClass gc;
    return GetGClass(gc) ? gc.IsValidScale(scale) : 1;
}

int CGeoVectorObject::GetSymbolID(GEOVIEW* pView) const
{
    return pView ? GetObjectSymbolID(*pView) : GetObjectSymbolID(GetGClassGeoView());
}

int CGeoVectorObject::SetDangleType(int t)
{
    const int previous = GetDangleType();
    // Example: bits 0x09 and t = 2 give 2 | 0x08 = 0x0A; t = 0x10 instead gives 0x10 | 0x01 =
    // 0x11.
    const int bits = t | (t <= 3 ? (previous & (FALSENODE_FIRST | FALSENODE_LAST)) : (previous & (DANGLE_FIRST | DANGLE_LAST)));
    // A block is made only for non-zero bits or when one exists already; the same rule holds in
    // AddDangleType and ClearDangleType.
    if (bits || m_pExtras) MakeVectorExtras().nDangleType = bits;
    return previous;
}

int CGeoVectorObject::AddDangleType(int t)
{
    const int bits = GetDangleType() | t;
    if (bits || m_pExtras) MakeVectorExtras().nDangleType = bits;
    return bits;
}

int CGeoVectorObject::ClearDangleType(int t)
{
    const int bits = GetDangleType() & ~t;
    if (bits || m_pExtras) MakeVectorExtras().nDangleType = bits;
    return bits;
}

void CGeoVectorObject::SetSymbolAttributeFlag(DWORD dwFlag)
{
    if (dwFlag || GetVectorExtras()) MakeVectorExtras().dwSymbolAttrFlag = dwFlag;
    // Bit 0 of the flag byte announces the old-form block that SerializeSymbolAttribute reads for
    // records before 1.31.
    SetFlag(static_cast<BYTE>(dwFlag ? (GetFlag() | 0x01) : (GetFlag() & ~0x01)));
}

int CGeoVectorObject::IsSameType(const CGeoVectorObject& other) const
{
    // Class names are compared, so a derived shape never counts as the same type as its base.
    return std::strcmp(GetRuntimeClass()->m_lpszClassName, other.GetRuntimeClass()->m_lpszClassName) == 0;
}

int CGeoVectorObject::Copy(const CGeoVectorObject& src, int withAttribute, int withRecord)
{
    if (!IsSameType(src)) return 0;
    const int result = CopyData(src);
    // The attribute copy runs only after CopyData succeeded; its result then decides the return.
    if (result && withAttribute) return CopyAttribute(src, withRecord);
    return result;
}

int CGeoVectorObject::EnvelopmentIntersects(const CRect& rect) const
{
    const CRect b = GetBounds();
    CRect r = rect;
    r.NormalizeRect();
    // Point bounds are tested against the rectangle as given, unnormalised, and its right and
    // bottom edges are excluded.
    if (b.left == b.right && b.top == b.bottom) return CRect(rect).PtInRect(b.TopLeft());
    // IsRectEmpty is true when the width or height is zero or negative, so only bounds with an
    // area are intersected here.
    if (!b.IsRectEmpty()) {
        CRect overlap;
        return overlap.IntersectRect(&b, &r);
    }
    // Remaining bounds are a horizontal or vertical segment, tested as a line from corner to
    // corner.
    return LineXRect(b.TopLeft(), b.BottomRight(), r);
}
