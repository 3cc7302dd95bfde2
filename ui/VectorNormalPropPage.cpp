/*
 * Shows one vector object on the general page and lets its name, face flag, point counts,
 * elevation, direction and feature class be edited, with its length and area converted from the
 * object's unit into metres for display. FillFromObject reads the object before the dialog's first
 * data exchange, and OnInitDialog then lays out the controls and takes a snapshot of the layer
 * theme and the attribute record. The class picker goes through ChangeClass, which calls
 * MigrateRecord when a record already exists. OnCancel uses the snapshot, the old user ID and the
 * old class code to undo what these steps changed.
 */
#include "ui/VectorNormalPropPage.h"

#include "core/GeoVectorLayer.h"
#include "ui/ADBValueDlg.h"
#include "ui/PickGCDlg.h"
#include "ui/resources/ObjectDialogTemplates.h"
#include "vector/GeoCloseLine.h"
#include "vector/GeoLabelPoint.h"
#include "vector/GeoPoint.h"
#include "vector/GeoPolygon.h"
#include "vector/GeoPolygonLine.h"
#include "vector/GeoSPLine.h"
#include "vector/GeoTriPointCircle.h"

#include <ostrel/Units.h>
#include <tamsel/GeoAttributeDatabase.h>

#include <vector>

// Edits to the name, the interpolation count and the face box only mark the page modified, while
// the elevation and angle edits also raise their own flags.
IMPLEMENT_DYNCREATE(CVectorNormalPropPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CVectorNormalPropPage, CPropertyPage)
    ON_BN_CLICKED(IDC_VN_PICK_CLASS, OnPickClass)
    ON_BN_CLICKED(IDC_VN_ATTRIBUTES, OnAttributes)
    ON_CBN_SELCHANGE(IDC_VN_AREA_UNIT, OnAreaUnit)
    ON_CBN_SELCHANGE(IDC_VN_LENGTH_UNIT, OnLengthUnit)
    ON_EN_CHANGE(IDC_VN_NAME, OnChanged)
    ON_BN_CLICKED(IDC_VN_FACE, OnChanged)
    ON_EN_CHANGE(IDC_VN_ELEVATION, OnElevationChanged)
    ON_EN_CHANGE(IDC_VN_INTERP_POINTS, OnChanged)
    ON_EN_CHANGE(IDC_VN_ANGLE, OnAngleChanged)
END_MESSAGE_MAP()

namespace {

// The unit code in which m_dLength and m_dArea are kept after OnInitDialog, and from which every
// unit change converts.
const int kMetre = 6;
// Hidden together when the object has neither a length nor an area.
const UINT kMeasureIds[6] = {IDC_VN_LENGTH_LABEL, IDC_VN_LENGTH, IDC_VN_LENGTH_UNIT,
                             IDC_VN_AREA_LABEL,   IDC_VN_AREA,   IDC_VN_AREA_UNIT};

// The object as the class named, NULL when it is not one.
#define AS(T, p) ((p) && (p)->IsKindOf(RUNTIME_CLASS(T)) ? static_cast<T*>(p) : nullptr)

// The kinds that carry a face flag, tested in this order.
int ClosedShapeFace(CGeoVectorObject* p, int* pFace, double* pArea) {
    // Only the first matching kind is used, and pFace and pArea are written only when 1 is
    // returned; pArea may be NULL, as FillFromObject passes it.
    if (auto* c = AS(CGeoCloseLine, p)) {
        *pFace = c->IsFace();
        if (pArea) *pArea = c->Area();
        return 1;
    }
    if (auto* c = AS(CGeoTriPointCircle, p)) {
        *pFace = c->IsFace();
        if (pArea) *pArea = c->Area();
        return 1;
    }
    if (auto* c = AS(CGeoPolygonLine, p)) {
        *pFace = c->IsFace();
        if (pArea) *pArea = c->Area();
        return 1;
    }
    return 0;
}

// A square measure: the unit conversion applied once per side.
double ChangeSquareUnit(int from, int to, double value) {
    // The conversion is applied once per side. If one conversion multiplies by k, the area is
    // multiplied by k squared: k = 1000 turns 2 square units into 2,000,000.
    return ChangeUnit(from, to, ChangeUnit(from, to, value, 1.0), 1.0);
}

void FillUnitList(CComboBox& list, const char* const names[4]) {
    // Each entry's item data is the unit code later passed to ChangeUnit, in the order of the
    // names given. Entry 0 holds kMetre, so the preselected entry matches the metre figures that
    // OnInitDialog writes into the edits.
    static const int codes[4] = {6, 3, 7, 1};
    list.ResetContent();
    for (int i = 0; i < 4; ++i) list.SetItemData(list.AddString(names[i]), static_cast<DWORD_PTR>(codes[i]));
    list.SetCurSel(0);
}

}  // namespace

// The templates are registered before the page's dialog is built from IDD.
CVectorNormalPropPage::CVectorNormalPropPage() : CPropertyPage(IDD) { RegisterObjectDialogTemplates(); }

CVectorNormalPropPage::~CVectorNormalPropPage() = default;

void CVectorNormalPropPage::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VN_AREA_LABEL, m_stcArea);
    DDX_Control(pDX, IDC_VN_LENGTH_LABEL, m_stcLength);
    DDX_Control(pDX, IDC_VN_AREA, m_edtArea);
    DDX_Control(pDX, IDC_VN_LENGTH, m_edtLength);
    DDX_Control(pDX, IDC_VN_AREA_UNIT, m_cmbAreaUnit);
    DDX_Control(pDX, IDC_VN_LENGTH_UNIT, m_cmbLengthUnit);
    DDX_Text(pDX, IDC_VN_CLASS_NAME, m_strClassName);
    DDX_Radio(pDX, IDC_VN_BY_LAYER, m_nDisplayAttr);
    DDX_Text(pDX, IDC_VN_NAME, m_strName);
    DDX_Text(pDX, IDC_VN_TYPE, m_strTypeName);
    DDX_Text(pDX, IDC_VN_LAYER, m_strLayerName);
    DDX_Text(pDX, IDC_VN_CLASS_CODE, m_nClassCode);
    DDX_Check(pDX, IDC_VN_FACE, m_bFace);
    DDX_Text(pDX, IDC_VN_CONTROL_POINTS, m_nControlPoints);
    DDX_Text(pDX, IDC_VN_INTERP_POINTS, m_nInterpPoints);
    DDX_Text(pDX, IDC_VN_ELEVATION, m_fElevation);
    DDX_Text(pDX, IDC_VN_ANGLE, m_fAngle);
    // A failed range check makes UpdateData(TRUE) return FALSE, so OnApply refuses an angle
    // outside 0 to 360.
    DDV_MinMaxFloat(pDX, m_fAngle, 0.0f, 360.0f);
}

void CVectorNormalPropPage::FillFromObject() {
    CGeoVectorObject* obj = m_pObject;
    // Kept apart because the polygon branch below replaces m_pObject with the label point.
    m_pShownObject = obj;
    if (!obj) return;
    m_strName = obj->GetObjectName();
    m_strTypeName = obj->GetObjectTypeName();
    m_pLayer = AS(CGeoVectorLayer, obj->GetLayer());
    m_strLayerName = obj->GetLayer() ? obj->GetLayer()->GetObjectName() : CString();
    // Snapshot of the theme, restored by OnCancel after the picker has written its classes into
    // the layer.
    if (m_pLayer) m_theme = m_pLayer->m_Theme;
    m_nUnit = obj->GetUnit();
    if (auto* polygon = AS(CGeoPolygon, obj)) {
        m_bPolygon = 1;
        m_bOpenLine = 0;
        m_bHasElevation = 0;
        m_bPoint = m_bFace = m_bClosed = m_bSpline = 0;
        m_bLine = 1;
        m_dArea = polygon->Area();
        m_dLength = polygon->Length();
        m_nControlPoints = polygon->GetHandleCount();
        // From here on, the class, display attribute and record are those of the label point;
        // without one, m_pObject becomes NULL.
        m_pObject = polygon->GetLabelPoint();
        m_bHasLabelPoint = m_pObject ? 1 : 0;
    } else {
        m_bPolygon = 0;
        int face = 0;
        // Closed shapes are tested before points, so an object that is a closed shape never gets
        // m_bPoint.
        if (ClosedShapeFace(obj, &face, nullptr)) {
            m_bClosed = 1;
            m_bFace = face;
        } else if (AS(CGeoPoint, obj)) {
            m_bPoint = 1;
        }
        m_bLine = AS(CGeoLine, obj) ? 1 : 0;
        m_bSpline = AS(CGeoSPLine, obj) ? 1 : 0;
        // The elevation shown is the Z of the object's first vertex.
        m_fElevation = static_cast<float>(obj->GetZ(0));
        if (m_bLine) m_nControlPoints = obj->GetHandleCount();
        if (m_bSpline) m_nInterpPoints = static_cast<CGeoSPLine*>(obj)->GetSplineIntpPoints();
        if (m_bPoint) m_fAngle = static_cast<float>(static_cast<CGeoPoint*>(obj)->GetDirect());
    }
    // For a polygon with no label point these fields keep their defaults, so the page shows no
    // class.
    if (m_pObject) {
        m_nDisplayAttr = m_pObject->GetDisplayAttribute();
        m_nOldUserID = m_pObject->GetUserID();
        m_nOldClassCode = m_nClassCode = m_pObject->GetObjectClassID();
    }
}

BOOL CVectorNormalPropPage::OnInitDialog() {
    FillFromObject();
    // The base OnInitDialog runs the first data exchange, so the members must already be filled.
    // Control members such as the unit lists are usable only after this call.
    CPropertyPage::OnInitDialog();

    // Measures, in metres and square metres whatever the object's unit.
    BOOL bMeasures = FALSE;
    // A polygon's length and area were already read by FillFromObject.
    if (m_bPolygon) {
        bMeasures = TRUE;
    } else if (m_pObject) {
        // Rewrites m_bFace and m_dArea from m_pObject; the new face flag reaches its check box
        // through the UpdateData(FALSE) in RefreshClassFields.
        if (ClosedShapeFace(m_pObject, &m_bFace, &m_dArea)) {
            m_bOpenLine = 0;
            m_dLength = static_cast<CGeoLine*>(m_pObject)->Length();
            bMeasures = TRUE;
        } else if (auto* open = AS(CGeoOpenLine, m_pObject)) {
            m_bOpenLine = 1;
            m_dLength = open->Length();
            m_dArea = 0.0;
            bMeasures = TRUE;
        }
    }
    if (bMeasures) {
        // The area is converted with the squared rule and the length with the plain one, so both
        // edits start in metres.
        m_dArea = ChangeSquareUnit(m_nUnit, kMetre, m_dArea);
        m_dLength = ChangeUnit(m_nUnit, kMetre, m_dLength, 1.0);
        static const char* const lengthUnits[4] = {"米", "毫米", "公里", "英寸"};
        static const char* const areaUnits[4] = {"平方米", "平方毫米", "平方公里", "平方英寸"};
        FillUnitList(m_cmbLengthUnit, lengthUnits);
        CString text;
        text.Format("%.3f", m_dLength);
        m_edtLength.SetWindowText(text);
        // An open line has no area, so the area edit, its unit list and its label are hidden.
        if (m_bOpenLine) {
            m_edtArea.ShowWindow(SW_HIDE);
            m_cmbAreaUnit.ShowWindow(SW_HIDE);
            m_stcArea.ShowWindow(SW_HIDE);
        } else {
            FillUnitList(m_cmbAreaUnit, areaUnits);
            m_stcLength.SetWindowText("周长:");
            text.Format("%.3f", m_dArea);
            m_edtArea.SetWindowText(text);
        }
    } else {
        for (UINT id : kMeasureIds) GetDlgItem(id)->ShowWindow(SW_HIDE);
    }

    // Also pushes every DDX member, including the face flag and counts set above, into the
    // controls.
    RefreshClassFields();
    GetDlgItem(IDC_VN_FACE)->ShowWindow(m_bClosed ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_VN_CONTROL_LABEL)->ShowWindow(m_bLine ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_VN_CONTROL_POINTS)->ShowWindow(m_bLine ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_VN_INTERP_LABEL)->ShowWindow(m_bSpline ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_VN_INTERP_POINTS)->ShowWindow(m_bSpline ? SW_SHOW : SW_HIDE);
    ShowDirection();
    GetDlgItem(IDC_VN_ELEVATION)->EnableWindow(!m_bPolygon);

    // The record as it is now, for Cancel to put back.
    m_bHasRecord = 0;
    m_lstValues.RemoveAll();
    CGeoAttributeDatabase* db = m_pLayer ? m_pLayer->GetAttributeDatabase() : nullptr;
    m_bUserIDHadRecord = m_pObject && db && db->IsExistID(m_nOldUserID, 0) ? 1 : 0;
    // The record is read only for an editable page whose object has a nonzero class and an
    // existing record; m_bHasRecord then tells OnCancel to write it back.
    if (m_bEditable && m_pObject && m_nClassCode && db && db->IsExistID(m_nOldUserID, m_nClassCode) &&
        db->GetIDValue(m_nOldUserID, &m_lstValues, m_nClassCode, "")) {
        m_nValueCount = static_cast<int>(m_lstValues.GetCount());
        m_bHasRecord = 1;
    }

    // A class can be chosen and a record edited only on an object of a vector layer.
    const BOOL bClassEditable = m_bEditable && m_bHasLabelPoint && m_pLayer;
    GetDlgItem(IDC_VN_ATTRIBUTES)->EnableWindow(m_nClassCode && m_bEditable && m_pObject && m_pLayer);
    GetDlgItem(IDC_VN_NAME)->EnableWindow(m_bEditable);
    GetDlgItem(IDC_VN_FACE)->EnableWindow(m_bEditable);
    for (UINT id : {IDC_VN_BY_LAYER, IDC_VN_BY_CLASS, IDC_VN_BY_SELF, IDC_VN_INTERP_POINTS, IDC_VN_ANGLE})
        GetDlgItem(id)->EnableWindow(m_bEditable && m_bHasLabelPoint);
    GetDlgItem(IDC_VN_PICK_CLASS)->EnableWindow(bClassEditable);
    ApplyElevationRule();
    return TRUE;
}

void CVectorNormalPropPage::RefreshClassFields() {
    if (!m_pObject) return;
    // The class is read again from the object, because ChangeClass and MigrateRecord may have
    // changed it.
    const UINT code = m_pObject->GetObjectClassID();
    m_nClassCode = code;
    const CGeoGClass* gc = m_pLayer ? m_pLayer->m_Theme.FindGCPtr(code) : nullptr;
    m_strClassName = gc ? gc->GetGCName() : CString();
    // The direction flag is recomputed only for points; other objects keep their last value.
    if (m_bPoint) m_bDirected = gc && (gc->GetType() & GCT_POINT_DIRECTED) ? 1 : 0;
    // Overwrites every control with the member values, so callers that must keep typed edits first
    // call UpdateData(TRUE), as OnPickClass and OnAttributes do.
    UpdateData(FALSE);
}

void CVectorNormalPropPage::ApplyElevationRule() {
    if (!m_bHasElevation) return;
    const UINT code = m_pObject ? m_pObject->GetObjectClassID() : 0;
    const CGeoGClass* gc = m_pLayer ? m_pLayer->m_Theme.FindGCPtr(code) : nullptr;
    // When the code has no class in the theme, the elevation is writable on an editable page; a
    // class whose elevation is not valid makes it read-only.
    const BOOL bWritable = (!gc || gc->IsElevationValid()) && m_bEditable;
    static_cast<CEdit*>(GetDlgItem(IDC_VN_ELEVATION))->SetReadOnly(!bWritable);
}

void CVectorNormalPropPage::ShowDirection() {
    // Shown only for a point whose class has the directed flag.
    const int show = m_bPoint && m_bDirected ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_VN_ANGLE_LABEL)->ShowWindow(show);
    GetDlgItem(IDC_VN_ANGLE)->ShowWindow(show);
}

void CVectorNormalPropPage::OnChanged() { SetModified(TRUE); }

void CVectorNormalPropPage::OnElevationChanged() {
    m_bElevationEdited = 1;
    SetModified(TRUE);
}

void CVectorNormalPropPage::OnAngleChanged() {
    m_bAngleEdited = 1;
    SetModified(TRUE);
}

void CVectorNormalPropPage::OnLengthUnit() {
    const int sel = m_cmbLengthUnit.GetCurSel();
    if (sel < 0) return;
    const int unit = static_cast<int>(m_cmbLengthUnit.GetItemData(sel));
    CString text;
    // Converted from the stored metres each time, so switching units back and forth never builds
    // on the rounded "%.3f" text.
    text.Format("%.3f", ChangeUnit(kMetre, unit, m_dLength, 1.0));
    m_edtLength.SetWindowText(text);
}

void CVectorNormalPropPage::OnAreaUnit() {
    const int sel = m_cmbAreaUnit.GetCurSel();
    if (sel < 0) return;
    const int unit = static_cast<int>(m_cmbAreaUnit.GetItemData(sel));
    CString text;
    // Same for the area, with the squared conversion.
    text.Format("%.3f", ChangeSquareUnit(kMetre, unit, m_dArea));
    m_edtArea.SetWindowText(text);
}

void CVectorNormalPropPage::OnAttributes() {
    if (!m_pObject) return;
    // Saves typed edits before the dialog runs.
    UpdateData(TRUE);
    CADBValueDlg dlg;
    if (dlg.InitData(m_pObject)) {
        dlg.DoModal();
        // A nonzero return code means the record may have changed, and OnCancel then restores it.
        if (dlg.GetRetCode() != 0) m_bRecordTouched = 1;
    }
}

void CVectorNormalPropPage::OnPickClass() {
    if (!m_pObject || !m_pLayer) return;
    UpdateData(TRUE);
    CPickGCDlg picker(nullptr);
    // The picker works on a copy of the theme, so the layer changes only on OK.
    picker.m_Theme = m_pLayer->m_Theme;
    picker.m_nCode = m_nClassCode;
    picker.m_pSymbolLib = nullptr;
    if (picker.DoModal() == IDOK) {
        // Classes made or edited in the picker belong to the layer from now on (Cancel takes them back).
        m_pLayer->m_Theme = picker.m_Theme;
        // An unchanged code skips ChangeClass. A failed change returns before the direction,
        // attribute and elevation controls are refreshed.
        if (picker.m_nCode != m_nClassCode && !ChangeClass(picker.m_nCode)) return;
        SetModified(TRUE);
    }
    ShowDirection();
    // Enables the attribute button only when the object now has a class.
    GetDlgItem(IDC_VN_ATTRIBUTES)->EnableWindow(m_nClassCode != 0);
    ApplyElevationRule();
}

BOOL CVectorNormalPropPage::ChangeClass(UINT nNewCode) {
    const UINT nUserID = m_pObject->GetUserID();
    CGeoAccessorialObjectList sharing;
    // sharing holds every object of the layer with this user ID, so a count above 1 means the
    // record is shared.
    m_pLayer->FindUserObj(nUserID, sharing);
    const int nSharing = static_cast<int>(sharing.GetCount());
    CGeoAttributeDatabase* db = m_pLayer->GetAttributeDatabase();
    if (db && db->IsExistID(nUserID, 0)) {
        if (AfxMessageBox("该地物的属性信息已输入属性数据库中，改变地物类编码将有可能丢失属性数据！是否继续?",
                          MB_OKCANCEL) != IDOK)
            return TRUE;
        CGeoValueList values;
        // The record is read under the class the object has now.
        if (!db->GetIDValue(nUserID, &values, m_nClassCode, "")) {
            AfxMessageBox("获取对象属性信息错误，地物类编码没有改动!");
            return FALSE;
        }
        return MigrateRecord(nNewCode, nSharing, values);
    }
    // With no record to move, only a shared user ID is renewed before the class changes.
    if (nSharing > 1) m_pObject->SetUserID(static_cast<UINT>(m_pLayer->AssignID()));
    m_nClassCode = nNewCode;
    m_pObject->SetObjectClassID(nNewCode);
    m_bRecordTouched = 1;
    RefreshClassFields();
    return TRUE;
}

BOOL CVectorNormalPropPage::MigrateRecord(UINT nNewCode, int nSharing, CGeoValueList& oldValues) {
    const UINT nOldCode = m_nClassCode;
    const UINT nOldUserID = m_pObject->GetUserID();
    CGeoAttributeDatabase* db = m_pLayer->GetAttributeDatabase();
    // Checked before the record is written, because only a table that already existed can have its
    // columns made nullable.
    const BOOL bTableExisted = db->IsExistGC(nNewCode);
    // A shared record stays with the objects that share it; an own record goes before the new one is
    // written (records are keyed by user ID across every table).
    if (nSharing > 1)
        m_pObject->SetUserID(static_cast<UINT>(m_pLayer->AssignID()));
    else
        m_pLayer->RemoveAttribute(m_pObject, 1);
    CGeoGClass oldClass, newClass;
    m_pLayer->GetGClass(nOldCode, oldClass);
    m_pLayer->GetGClass(nNewCode, newClass);
    const int nCommon = m_pLayer->m_Theme.GetFieldCount();
    const int nNew = newClass.GetFieldCount();
    const int nOld = oldClass.GetFieldCount();
    // The new record holds the theme's common fields first, then the new class's fields.
    const int nTotal = nCommon + nNew;
    m_nClassCode = nNewCode;
    m_pObject->SetObjectClassID(nNewCode);
    m_bRecordTouched = 1;

    // Required fields of the new class are relaxed while the record is written, since the old record
    // cannot fill them.
    auto storeClass = [&] {
        const int index = m_pLayer->m_Theme.FindGC(nNewCode);
        if (index >= 0) m_pLayer->m_Theme.SetGC(index, newClass);
    };
    CStringList relaxed;
    CDaoFieldInfo info;
    for (int i = 0; i < nNew; ++i)
        if (newClass.GetFieldInfo(i, info) && info.m_bRequired) {
            relaxed.AddTail(info.m_strName);
            info.m_bRequired = FALSE;
            newClass.SetFieldInfo(i, info);
        }
    // The theme holds the relaxed copy of the class while the record is written; the required
    // flags are put back and stored again below.
    if (!relaxed.IsEmpty()) storeClass();

    BOOL bWritten = TRUE;
    if (nTotal > 0) {
        std::vector<COleVariant> old;
        for (POSITION pos = oldValues.GetHeadPosition(); pos;) old.push_back(oldValues.GetNext(pos));
        std::vector<COleVariant> values(static_cast<size_t>(nTotal));
        for (int i = 0; i < nCommon && i < static_cast<int>(old.size()); ++i) values[i] = old[i];
        BOOL bCopied = FALSE;
        CDaoFieldInfo oldField, newField;
        // Example: with 2 common fields, an old class [A text 20, B long] and a new class [B long,
        // A text 10], the common values fill values[0] and values[1] and old B (old[3]) goes to
        // values[2]; A is skipped because 10 is less than 20.
        for (int i = 0; i < nOld && nCommon + i < static_cast<int>(old.size()); ++i) {
            if (!oldClass.GetFieldInfo(i, oldField)) continue;
            const int m = newClass.FindField(oldField.m_strName);
            if (m < 0 || !newClass.GetFieldInfo(m, newField) || newField.m_nType != oldField.m_nType) continue;
            if (oldField.m_nType == dbText && newField.m_lSize < oldField.m_lSize) continue;
            values[nCommon + m] = old[nCommon + i];
            bCopied = TRUE;
        }
        // When there are no common fields and no field was copied, nothing is written and the
        // change counts as done.
        if (nCommon > 0 || bCopied) {
            CGeoValueList list;
            for (COleVariant& v : values) list.AddTail(v);
            if (bTableExisted && !relaxed.IsEmpty()) db->SetFieldsCanNULL(relaxed, 1, nNewCode);
            bWritten = m_pLayer->SetAttribute(m_pObject, &list);
            // The database is asked for again after the write. The columns are made required again
            // only if the new class's table exists now.
            if (CGeoAttributeDatabase* now = m_pLayer->GetAttributeDatabase())
                if (!relaxed.IsEmpty() && now->IsExistGC(nNewCode)) now->SetFieldsCanNULL(relaxed, 0, nNewCode);
        }
    }
    if (!relaxed.IsEmpty()) {
        for (int i = 0; i < nNew; ++i)
            if (newClass.GetFieldInfo(i, info) && relaxed.Find(info.m_strName)) {
                info.m_bRequired = TRUE;
                newClass.SetFieldInfo(i, info);
            }
        storeClass();
    }
    // On failure the class and user ID are put back; an own record, removed earlier, is written
    // again from oldValues.
    if (!bWritten) {
        // The record could not take its new place: the object keeps its class, user ID and record.
        m_pObject->SetObjectClassID(nOldCode);
        m_nClassCode = nOldCode;
        if (nSharing > 1)
            m_pObject->SetUserID(nOldUserID);
        else
            m_pLayer->SetAttribute(m_pObject, &oldValues);
        RefreshClassFields();
        AfxMessageBox("属性数据无法写入新地物类，地物类编码没有改动!");
        return FALSE;
    }
    RefreshClassFields();
    return TRUE;
}

void CVectorNormalPropPage::OnOK() { CPropertyPage::OnOK(); }

BOOL CVectorNormalPropPage::OnApply() {
    // A failed validation keeps the page open and skips the base apply.
    if (!UpdateData(TRUE)) return FALSE;
    return CPropertyPage::OnApply();
}

void CVectorNormalPropPage::OnCancel() {
    if (m_bEditable && m_pLayer) {
        // Puts back the theme as it was at open, undoing classes added in the picker.
        m_pLayer->m_Theme = m_theme;
        if (m_pObject && m_bRecordTouched) {
            // Only what the page did is undone: a record under a user ID given here, or under the old
            // user ID in a new class, or one the page wrote where none was, goes; the record read at
            // open is put back.
            const BOOL bSameKey =
                m_pObject->GetUserID() == m_nOldUserID && m_pObject->GetObjectClassID() == m_nOldClassCode;
            // Example: an unshared object moved from class 5 to class 8 differs in key, so its
            // record under 8 is removed; then the ID and class 5 are restored and the record read
            // at open is rewritten.
            if (m_pLayer->GetAttributeDatabase() && (!bSameKey || (!m_bHasRecord && !m_bUserIDHadRecord)))
                m_pLayer->RemoveAttribute(m_pObject, 1);
            m_pObject->SetUserID(m_nOldUserID);
            m_pObject->SetObjectClassID(m_nOldClassCode);
            if (m_bHasRecord) m_pLayer->SetAttribute(m_pObject, &m_lstValues);
        }
    }
    CPropertyPage::OnCancel();
}
