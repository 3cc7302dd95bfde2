/*
 * Builds the pages of the layer property sheet from the layer's type and collects what each page
 * reports by message into a tagPending record. That record is written into the layer only after
 * DoModal returns 1 from a sheet that is not view-only. The order is general data, display style,
 * fields and then classes. Fields and classes pass SchemaChangeable first and then reach the
 * attribute database and the theme together, so whatever the database refuses stays as it was in
 * both. The record owns deep copies of the fields, flags and classes it was sent and frees them
 * when the sheet is destroyed.
 */
#include "ui/LayerPropSheet.h"

#include <map>

#include <tamsel/GeoAttributeDatabase.h>

#include "core/FlagInfo.h"
#include "core/GeoClassEdit.h"
#include "core/GeoFieldList.h"
#include "core/GeoVectorLayer.h"
#include "raster/GeoImageLayer.h"
#include "ui/StylePageGroup.h"
#include "terrain/GeoDEMLayer.h"

IMPLEMENT_DYNAMIC(CLayerPropSheet, CTPropertySheet)

BEGIN_MESSAGE_MAP(CLayerPropSheet, CTPropertySheet)
    ON_MESSAGE(WM_LAYERNORMAL_CHANGED, OnLayerNormalChanged)
    ON_MESSAGE(WM_GEOVIEW_CHANGED, OnGeoViewChanged)
    ON_MESSAGE(WM_GEOVIEW_CHANGING, OnGeoViewChanging)
    ON_MESSAGE(WM_FIELDINFO_CHANGED, OnFieldInfoChanged)
    ON_MESSAGE(WM_LAYERGC_CHANGED, OnLayerGCChanged)
END_MESSAGE_MAP()

// What the pages applied last, kept until the sheet closes: each page sends its whole state, so the
// latest message of a page stands for all earlier ones.
struct CLayerPropSheet::tagPending {
    // Each flag marks that its page has reported at least once; DoModal writes only the parts
    // whose flag is set.
    bool bGeneral = false;
    tagLayerNormalData general{"", 0, 0, 0};
    bool bGeoView = false;
    bool bFields = false;
    CPtrList fields;  // CDaoFieldInfo*, owned
    CObList flags;    // CFlagInfo*, owned
    bool bClasses = false;
    CGeoGClassList classes;  // owned
    // Parallel arrays of equal length: oldCodes[i] is renumbered to newCodes[i].
    CUIntArray oldCodes, newCodes;

    ~tagPending() {
        ClearFieldInfoList(&fields);
        ClearFlagInfoList(&flags);
        ClearClasses();
    }
    void ClearClasses() {
        // Every class copy here was allocated by OnLayerGCChanged and is passed to its own Remove
        // before the list drops the pointers.
        for (POSITION p = classes.GetHeadPosition(); p;) classes.GetNext(p)->Remove();
        classes.RemoveAll();
    }
};

CLayerPropSheet::CLayerPropSheet(UINT nIDCaption, CGeoLayer* pLayer, CSymbolLibIO* pLib, int bViewOnly,
                                 CWnd* pParentWnd, UINT iSelectPage)
    : CTPropertySheet(nIDCaption, pParentWnd, iSelectPage), m_NormalPage(""), m_pPending(new tagPending) {
    InitSheet(pLayer, pLib, bViewOnly);
}

CLayerPropSheet::CLayerPropSheet(LPCTSTR pszCaption, CGeoLayer* pLayer, CSymbolLibIO* pLib, int bViewOnly,
                                 CWnd* pParentWnd, UINT iSelectPage)
    : CTPropertySheet(pszCaption, pParentWnd, iSelectPage), m_NormalPage(""), m_pPending(new tagPending) {
    InitSheet(pLayer, pLib, bViewOnly);
}

// The destructor is defined here, where tagPending is complete, because unique_ptr needs the full
// type to delete it.
CLayerPropSheet::~CLayerPropSheet() = default;

int CLayerPropSheet::GetLayerType(CGeoLayer* pLayer) {
    // Vector is tested first and DEM before image, so a layer class that is both a DEM and an
    // image layer gives 4.
    if (!pLayer || !pLayer->IsKindOf(RUNTIME_CLASS(CGeoLayer))) return 0;
    if (pLayer->IsKindOf(RUNTIME_CLASS(CGeoVectorLayer))) return 2;
    if (pLayer->IsKindOf(RUNTIME_CLASS(CGeoDEMLayer))) return 4;
    if (pLayer->IsKindOf(RUNTIME_CLASS(CGeoImageLayer))) return 3;
    return 1;
}

int CLayerPropSheet::IsModifyPos(CUIntArray& positions) {
    // The test is i + 1 < size, so empty and one-entry arrays give 0; {0, 2, 1} gives 1 at i = 1.
    for (INT_PTR i = 0; i + 1 < positions.GetSize(); ++i)
        if (positions[i] > positions[i + 1]) return 1;
    return 0;
}

int CLayerPropSheet::FindGC(UINT nCode, CGeoGClassList* pList) {
    int i = 0;
    // Returns the list position of the first class with the code: for codes {3, 7, 7}, code 7
    // gives 1.
    for (POSITION p = pList->GetHeadPosition(); p; ++i)
        if (pList->GetNext(p)->GetGCID() == nCode) return i;
    return -1;
}

void CLayerPropSheet::InitSheet(CGeoLayer* pLayer, CSymbolLibIO* pLib, int bViewOnly) {
    // The layer's modified flag is left as it is: set, it stands for changes no save took yet (objects
    // added, records edited), which a Cancel must not make look saved; a host asking "save changes?" by
    // the flag would otherwise close without asking and lose them. What the sheet writes sets it.
    m_pGeoLayer = pLayer;
    m_pSymbolLib = pLib;
    m_bViewOnly = bViewOnly;
    const int type = GetLayerType(pLayer);
    if (type == 3 || type == 4) {
        auto* raster = static_cast<CGeoRasterLayer*>(pLayer);
        // Raster layers pass their auto-size flag and 0 as layer type; vector layers pass 0 as
        // auto size and their own layer type.
        m_NormalPage.SetData(type, raster->GetFileName(), raster->GetObjectName(), raster->GetBuiltDateTime(),
                             raster->CanBeEdited(), bViewOnly, static_cast<UINT>(raster->GetObjectCount()),
                             raster->IsAutoSize(), 0);
    } else if (type == 2) {
        auto* vector = static_cast<CGeoVectorLayer*>(pLayer);
        m_NormalPage.SetData(type, vector->GetFileName(), vector->GetObjectName(), vector->GetBuiltDateTime(),
                             vector->CanBeEdited(), bViewOnly, static_cast<UINT>(vector->GetObjectCount()), 0,
                             vector->GetLayerType());
    } else {
        // Types 0 and 1 add no page at all.
        return;
    }
    AddPage(&m_NormalPage);
    if (type != 2) return;
    auto* vector = static_cast<CGeoVectorLayer*>(pLayer);
    // The style pages edit this copy through the pointer passed below; the layer's own view
    // changes only in DoModal.
    m_GeoView = vector->GetGeoView();
    AddStylePages(*this, m_StylePage, m_PointPage, m_LinePage, m_PolygonPage, m_AnnoPage, &m_GeoView, pLib, bViewOnly, 0,
                  50, 50);
    // These field copies live only for the SetData call and are freed right after it.
    CPtrList fields;
    CDaoFieldInfo info;
    for (int i = 0; i < vector->m_Theme.GetFieldCount(); ++i)
        if (vector->m_Theme.GetFieldInfo(i, info)) fields.AddTail(new CDaoFieldInfo(info));
    m_FieldPage.SetData(&fields, &vector->m_Theme.m_FlagInfoList, bViewOnly);
    ClearFieldInfoList(&fields);
    AddPage(&m_FieldPage);
    m_GCPage.SetData(vector, pLib, bViewOnly);
    AddPage(&m_GCPage);
}

INT_PTR CLayerPropSheet::DoModal() {
    const INT_PTR result = CTPropertySheet::DoModal();
    // A view-only sheet shows the layer; nothing it reports may change it.
    if (result != 1 || m_bViewOnly || !m_pGeoLayer) return result;
    tagPending& pending = *m_pPending;
    if (pending.bGeneral) WriteGeneral();
    if (GetLayerType(m_pGeoLayer) == 2) {
        auto* vector = static_cast<CGeoVectorLayer*>(m_pGeoLayer);
        if (pending.bGeoView) {
            vector->SetGeoView(m_GeoView);
            vector->Modified(1);
        }
        if (pending.bFields) WriteFields(vector);
        if (pending.bClasses) WriteClasses(vector);
    }
    return result;
}

LRESULT CLayerPropSheet::OnLayerNormalChanged(WPARAM, LPARAM lParam) {
    // A null payload is ignored; otherwise the page's data is copied, replacing any earlier
    // report.
    if (auto* data = reinterpret_cast<tagLayerNormalData*>(lParam)) {
        m_pPending->general = *data;
        m_pPending->bGeneral = true;
    }
    return 0;
}

LRESULT CLayerPropSheet::OnGeoViewChanged(WPARAM, LPARAM) {
    // The style pages wrote into m_GeoView already.
    m_pPending->bGeoView = true;
    return 0;
}

LRESULT CLayerPropSheet::OnGeoViewChanging(WPARAM wParam, LPARAM lParam) {
    // wParam names the part being changed; this only refreshes the style page's preview and marks
    // nothing as pending.
    if (auto* view = reinterpret_cast<GEOVIEW*>(lParam)) m_StylePage.UpdatePart(*view, static_cast<int>(wParam));
    return 0;
}

LRESULT CLayerPropSheet::OnFieldInfoChanged(WPARAM, LPARAM lParam) {
    auto* data = reinterpret_cast<tagFieldPageData*>(lParam);
    if (!data) return 0;
    tagPending& pending = *m_pPending;
    // Each report replaces the earlier lists completely; a null list leaves the pending one empty.
    ClearFieldInfoList(&pending.fields);
    if (data->pFieldList) CopyFieldInfoList(&pending.fields, data->pFieldList);
    ClearFlagInfoList(&pending.flags);
    if (data->pFlagInfoList) CopyFlagInfoList(&pending.flags, data->pFlagInfoList);
    pending.bFields = true;
    return 0;
}

LRESULT CLayerPropSheet::OnLayerGCChanged(WPARAM, LPARAM lParam) {
    auto* data = reinterpret_cast<tagLayerGCData*>(lParam);
    if (!data) return 0;
    tagPending& pending = *m_pPending;
    pending.ClearClasses();
    if (data->pClassList)
        for (POSITION p = data->pClassList->GetHeadPosition(); p;)
            if (CGeoGClass* gc = data->pClassList->GetNext(p)) pending.classes.AddTail(new CGeoGClass(*gc));
    pending.oldCodes.RemoveAll();
    pending.newCodes.RemoveAll();
    // Only complete pairs mean anything.
    if (data->pOldCodes && data->pNewCodes)
        for (INT_PTR i = 0; i < data->pNewCodes->GetSize() && i < data->pOldCodes->GetSize(); ++i) {
            pending.oldCodes.Add((*data->pOldCodes)[i]);
            pending.newCodes.Add((*data->pNewCodes)[i]);
        }
    pending.bClasses = true;
    return 0;
}

void CLayerPropSheet::WriteGeneral() {
    const tagLayerNormalData& data = m_pPending->general;
    CGeoLayer* layer = m_pGeoLayer;
    layer->SetObjectName(data.strName);
    // Negating both sides compares truth values only, so an edit flag of 5 against a current flag
    // of 1 changes nothing.
    if (!data.bEditable != !layer->CanBeEdited()) {
        // Turning on editing for a locked layer is refused with a message; the rest of the general
        // data is still written.
        if (data.bEditable && layer->IsLockEditable())
            AfxMessageBox("图层[" + layer->GetObjectName() + "]的属性数据库只能以只读方式打开, 图层不能设为可编辑!",
                          MB_OK | MB_ICONEXCLAMATION);
        else
            layer->Editable(data.bEditable);
    }
    const int type = GetLayerType(layer);
    if (type == 3 || type == 4) {
        auto* raster = static_cast<CGeoRasterLayer*>(layer);
        if (!data.bAutoSize != !raster->IsAutoSize()) raster->AutoSize(data.bAutoSize);
    } else if (type == 2) {
        static_cast<CGeoVectorLayer*>(layer)->SetLayerType(data.nLayerType);
    }
    // The modified flag is set even when no value differed.
    layer->Modified(1);
}

bool CLayerPropSheet::SchemaChangeable(CGeoVectorLayer* pLayer) {
    if (!pLayer->HasUnopenedDatabase()) return true;
    AfxMessageBox("图层[" + pLayer->GetObjectName() +
                      "]的属性数据库无法打开, 字段和地物类的修改没有保存, 以免图层与属性数据库不再一致!",
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void CLayerPropSheet::WriteFields(CGeoVectorLayer* pLayer) {
    if (!SchemaChangeable(pLayer)) return;
    tagPending& pending = *m_pPending;
    CGeoTheme& theme = pLayer->m_Theme;
    CGeoAttributeDatabase* pDB = pLayer->GetAttributeDatabase();
    // With a database, the page's fields and flags are gathered into a scratch class, and
    // ApplyFieldEdits applies them to database and theme; the names it refuses are collected and
    // reported.
    if (pDB) {
        CGeoGClass edited;
        for (POSITION p = pending.fields.GetHeadPosition(); p;)
            edited.AddField(*static_cast<CDaoFieldInfo*>(pending.fields.GetNext(p)), -2);
        CopyFlagInfoList(&edited.m_FlagInfoList, &pending.flags);
        CStringArray refused;
        ApplyFieldEdits(pDB, 0, theme, edited, refused);
        ReportRefusedFields(refused);
    } else {
        theme.DeleteAllFields();
        for (POSITION p = pending.fields.GetHeadPosition(); p;)
            theme.AddField(*static_cast<CDaoFieldInfo*>(pending.fields.GetNext(p)), -2);
    }
    // The records are used up either way: without a database there is no stored field for them to name,
    // and the database's fields are made from the theme's when it is created.
    ClearFlagInfoList(&theme.m_FlagInfoList);
    pLayer->Modified(1);
}

void CLayerPropSheet::WriteClasses(CGeoVectorLayer* pLayer) {
    if (!SchemaChangeable(pLayer)) return;
    tagPending& pending = *m_pPending;
    CGeoTheme& theme = pLayer->m_Theme;
    CGeoAttributeDatabase* pDB = pLayer->GetAttributeDatabase();

    // Renumbering first, so that the classes below meet their tables and objects under the new codes.
    // A renumbering that cannot be made keeps the class under its old code, where it takes the page's
    // edit all the same (refusedNew: the page's code -> the code the class kept).
    std::map<UINT, UINT> refusedNew, keptAs;
    // A pair whose old code is no longer in the theme is skipped. When renumbering fails, both
    // directions are recorded: if 5 → 8 is refused, keptAs[5] = 8 lets class 5 find the page's
    // class 8 below, and refusedNew[8] stops 8 being added as a new class.
    for (INT_PTR i = 0; i < pending.newCodes.GetSize(); ++i) {
        const UINT oldCode = pending.oldCodes[i], newCode = pending.newCodes[i];
        if (theme.FindGC(oldCode) < 0) continue;
        if (!RenumberGeoClass(pLayer, oldCode, newCode)) {
            refusedNew[newCode] = oldCode;
            keptAs[oldCode] = newCode;
        }
    }

    CGeoGClass gc;
    // Deleting class i is followed by --i, so the class that moves into slot i is not skipped.
    for (int i = 0; i < theme.GetGCCount(); ++i) {
        theme.GetGC(i, gc);
        const UINT code = gc.GetGCID();
        const auto kept = keptAs.find(code);
        const UINT pageCode = kept != keptAs.end() ? kept->second : code;
        const int k = FindGC(pageCode, &pending.classes);
        const bool hasTable = pDB && pDB->IsExistGC(code);
        if (k < 0) {
            if (hasTable) {
                if (pDB->GetIDCount(code) > 0) {
                    const CString question = "数据库中已经有相关属性数据，删除地物类(" + gc.GetGCName() +
                                             ")将删除记录信息，是否继续？";
                    // Answering "No" keeps the class, its table and its objects.
                    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
                }
                if (!pDB->DeleteGC(code)) {
                    // Objects moved to no class would leave their records behind in the table.
                    CString text;
                    text.Format("数据库不能删除地物类[%u]的属性表，地物类(", code);
                    AfxMessageBox(text + gc.GetGCName() + ")及其对象保持原样。", MB_OK | MB_ICONEXCLAMATION);
                    continue;
                }
            }
            // The class leaves the theme before its objects are moved to code 0.
            theme.DeleteGC(i);
            --i;
            MoveObjectsToClass(pLayer, code, 0);
            continue;
        }
        CGeoGClass edited = *pending.classes.GetAt(pending.classes.FindIndex(k));
        // The page's copy takes the theme's code, so with keptAs the edit made under 8 is applied
        // to class 5.
        edited.SetGCID(code);
        ApplyGeoClassEdit(pLayer, code, edited);
    }

    for (POSITION p = pending.classes.GetHeadPosition(); p;) {
        CGeoGClass added = *pending.classes.GetNext(p);
        // Classes already in the theme, including renumbered ones, and refused new codes are
        // skipped; the rest are appended without their flag records.
        if (theme.FindGC(added.GetGCID()) >= 0 || refusedNew.count(added.GetGCID())) continue;
        ClearFlagInfoList(&added.m_FlagInfoList);
        theme.AddGC(added, -2);
    }
    // The modified flag is set even if the database refused some of the changes.
    pLayer->Modified(1);
}

int RunLayerPropSheet(CGeoLayer* pLayer, CSymbolLibIO* pLib, int bViewOnly) {
    CLayerPropSheet sheet("图层属性", pLayer, pLib, bViewOnly, nullptr, 0);
    return static_cast<int>(sheet.DoModal());
}
