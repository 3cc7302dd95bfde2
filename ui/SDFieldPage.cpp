/*
 * Keeps a list of field descriptions and a list of rename records in step with the field page's
 * commands. Each command changes m_FieldList and the list control together, so row i keeps showing
 * field i. Add, edit and delete also run the matching Note* function, which updates the records
 * the sheet later uses to alter the stored table. Moving a field up, down or by dragging only
 * reorders the list. OnApply hands both lists to the sheet by message, while the page keeps owning
 * them until its destructor empties them.
 */
#include "ui/SDFieldPage.h"

#include <cstdlib>

#include <afx/Menu.h>

#include "core/FlagInfo.h"
#include "core/GeoFieldList.h"
#include "ui/FieldPropDlg.h"
#include "ui/resources/FieldDialogTemplates.h"

IMPLEMENT_DYNCREATE(CSDFieldPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CSDFieldPage, CPropertyPage)
    ON_BN_CLICKED(IDC_FIELDPAGE_ADD, OnAdd)
    ON_BN_CLICKED(IDC_FIELDPAGE_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_FIELDPAGE_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_FIELDPAGE_UP, OnUp)
    ON_BN_CLICKED(IDC_FIELDPAGE_DOWN, OnDown)
    ON_COMMAND(IDC_FIELDPAGE_INSERT, OnInsert)
    ON_NOTIFY(NM_CLICK, IDC_FIELDPAGE_LIST, OnClickList)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FIELDPAGE_LIST, OnItemChangedList)
    ON_NOTIFY(NM_RCLICK, IDC_FIELDPAGE_LIST, OnRClickList)
    ON_NOTIFY(NM_DBLCLK, IDC_FIELDPAGE_LIST, OnDblClkList)
    ON_MESSAGE(LVM_ROWDROPPED, OnRowDropped)
END_MESSAGE_MAP()

namespace {

// Callers pass an index that one of the Find* helpers returned for this same list.
CFlagInfo* FlagAt(CObList& flags, int i) { return static_cast<CFlagInfo*>(flags.GetAt(flags.FindIndex(i))); }

// The new record belongs to the list from here on.
void AppendFlag(CObList& flags, const CString& strOld, const CString& strNew, int nState) {
    auto* p = new CFlagInfo;
    p->m_strOldName = strOld;
    p->m_strNewName = strNew;
    p->m_nState = nState;
    flags.AddTail(p);
}

// The record that stands for the field now named strName: found by new name first, since new names are
// unique among the current fields, and by old name only when no record has it as new name. (An old name
// alone may belong to a stored field that has since been renamed, so that another field now carries it.)
int FindCurrentFlag(CObList& flags, const CString& strName) {
    const int i = FindFlagInfoByNewname(flags, strName);
    if (i >= 0) return i;
    const int j = FindFlagInfoByOldname(flags, strName);
    // A record found by old name whose field was renamed belongs to that other field.
    if (j >= 0 && !FlagAt(flags, j)->m_strNewName.IsEmpty()) return -1;
    return j;
}

}  // namespace

CSDFieldPage::CSDFieldPage() : CPropertyPage(IDD) { RegisterFieldDialogTemplates(); }

// Both lists hold objects the page owns, so they are emptied through the clearing helpers.
CSDFieldPage::~CSDFieldPage() {
    ClearFieldInfoList(&m_FieldList);
    ClearFlagInfoList(&m_FlagInfoList);
}

// Fields are appended to whatever the list already holds, and null entries are skipped, while the
// rename records are replaced outright.
void CSDFieldPage::SetData(CPtrList* pFields, CObList* pFlags, int bViewOnly) {
    if (pFields)
        for (POSITION p = pFields->GetHeadPosition(); p;)
            if (auto* f = static_cast<CDaoFieldInfo*>(pFields->GetNext(p))) m_FieldList.AddTail(new CDaoFieldInfo(*f));
    ClearFlagInfoList(&m_FlagInfoList);
    if (pFlags) CopyFlagInfoList(&m_FlagInfoList, pFlags);
    m_bViewOnly = bViewOnly;
}

// Example: a stored field "A" that was deleted has the record {old A, new empty, 2}; adding "A"
// again turns it into {A, A, 1}, so the stored column and its data stay. Adding "B" with no such
// record appends {empty, B, 3}.
void CSDFieldPage::NoteFieldAdded(CObList& flags, const CString& strName) {
    // Only a deleted stored field of that name comes back to life: its data stay under the new field.
    const int i = FindFlagInfoByOldname(flags, strName);
    // A record for that old name in state 1 stays as it is: that stored field was renamed, and the
    // new field only takes its former name, so it gets a state-3 record of its own.
    if (i >= 0 && FlagAt(flags, i)->m_nState == 2) {
        CFlagInfo* p = FlagAt(flags, i);
        p->m_strNewName = strName;
        p->m_nState = 1;
        return;
    }
    AppendFlag(flags, "", strName, 3);
}

// Example: editing stored field "A" into "B" with no record appends {A, B, 1}. Editing it again
// into "C" finds that record by its new name "B" and sets the new name to "C".
void CSDFieldPage::NoteFieldEdited(CObList& flags, const CString& strOld, const CString& strNew) {
    const int i = FindCurrentFlag(flags, strOld);
    if (i < 0) {
        AppendFlag(flags, strOld, strNew, 1);
        return;
    }
    CFlagInfo* p = FlagAt(flags, i);
    p->m_strNewName = strNew;
    // An empty old name or state 3 marks a field the table does not have yet, so the record stays
    // an addition rather than becoming a state-1 alteration.
    if (!p->m_strOldName.IsEmpty() && p->m_nState != 3) p->m_nState = 1;
}

// Example: deleting an untouched stored field "A" appends {A, empty, 2}. Deleting a renamed field
// {A, B, 1} turns that record into {A, empty, 2}. Deleting a field added on this page drops its
// state-3 record, so nothing about that field reaches the table.
void CSDFieldPage::NoteFieldDeleted(CObList& flags, const CString& strName) {
    const int i = FindCurrentFlag(flags, strName);
    if (i < 0) {
        AppendFlag(flags, strName, "", 2);
        return;
    }
    POSITION pos = flags.FindIndex(i);
    auto* p = static_cast<CFlagInfo*>(flags.GetAt(pos));
    // The table never had this field, so removing the record is all that is needed.
    if (p->m_strOldName.IsEmpty() || p->m_nState == 3) {
        flags.RemoveAt(pos);
        delete p;
        return;
    }
    p->m_strNewName.Empty();
    p->m_nState = 2;
}

void CSDFieldPage::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FIELDPAGE_LIST, m_ListCtrl);
}

BOOL CSDFieldPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // In view-only mode every command button is disabled. 编辑 is disabled again below until a row
    // is chosen.
    for (int id : {IDC_FIELDPAGE_ADD, IDC_FIELDPAGE_DELETE, IDC_FIELDPAGE_EDIT, IDC_FIELDPAGE_UP, IDC_FIELDPAGE_DOWN})
        GetDlgItem(id)->EnableWindow(!m_bViewOnly);
    // LVS_TYPEMASK clears whatever view style the template set before report view is applied.
    m_ListCtrl.ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    m_ListCtrl.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_ListCtrl.SetExtendedStyle(m_ListCtrl.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    const char* titles[] = {"字段名", "字段类型", "输出宽度", "输入宽度", "小数位数", "缺省值", "必填字段"};
    for (int c = 0; c < 7; ++c) m_ListCtrl.InsertColumn(c, titles[c], LVCFMT_CENTER, 60);
    // Rows are built in list order, so row i shows field i from the start.
    for (POSITION p = m_FieldList.GetHeadPosition(); p;) AddRow(*static_cast<CDaoFieldInfo*>(m_FieldList.GetNext(p)), -1);
    GetDlgItem(IDC_FIELDPAGE_EDIT)->EnableWindow(FALSE);
    return TRUE;
}

void CSDFieldPage::AddRow(const CDaoFieldInfo& info, int nRow) {
    // A negative nRow appends at the end. InsertItem returns the index the row actually got, and
    // UpdateRow fills the columns there.
    const int row = m_ListCtrl.InsertItem(nRow < 0 ? m_ListCtrl.GetItemCount() : nRow, info.m_strName);
    UpdateRow(info, row);
}

void WriteFieldRow(CListCtrl& list, int nRow, const CDaoFieldInfo& info) {
    FTListMap types;
    int width = 0, len = 0, dec = 0;
    // GetFieldSize derives the width, length and decimal columns from the type and size. The seven
    // columns match the headings set in OnInitDialog.
    GetFieldSize(info.m_nType, info.m_lSize, width, len, dec);
    CString s;
    list.SetItemText(nRow, 0, info.m_strName);
    list.SetItemText(nRow, 1, types.GetTypeString(info.m_nType));
    s.Format("%d", width);
    list.SetItemText(nRow, 2, s);
    s.Format("%d", len);
    list.SetItemText(nRow, 3, s);
    s.Format("%d", dec);
    list.SetItemText(nRow, 4, s);
    list.SetItemText(nRow, 5, info.m_strDefaultValue);
    list.SetItemText(nRow, 6, info.m_bRequired ? "是" : "否");
}

void CSDFieldPage::UpdateRow(const CDaoFieldInfo& info, int nRow) { WriteFieldRow(m_ListCtrl, nRow, info); }

CDaoFieldInfo* CSDFieldPage::FieldAt(int nIndex) const {
    POSITION p = m_FieldList.FindIndex(nIndex);
    // Null when nIndex lies outside the list.
    return p ? static_cast<CDaoFieldInfo*>(m_FieldList.GetAt(p)) : nullptr;
}

// The list entries are swapped and both rows are rewritten. The list control's items stay where
// they are, so the caller has to move the selection itself.
void CSDFieldPage::SwapFields(int a, int b) {
    POSITION pa = m_FieldList.FindIndex(a), pb = m_FieldList.FindIndex(b);
    if (!pa || !pb) return;
    void* t = m_FieldList.GetAt(pa);
    m_FieldList.SetAt(pa, m_FieldList.GetAt(pb));
    m_FieldList.SetAt(pb, t);
    UpdateRow(*FieldAt(a), a);
    UpdateRow(*FieldAt(b), b);
}

int CSDFieldPage::SelectedRow() const {
    POSITION p = m_ListCtrl.GetFirstSelectedItemPosition();
    return p ? m_ListCtrl.GetNextSelectedItem(p) : -1;
}

// Selecting also marks the page modified; the move commands rely on this to flag their change.
void CSDFieldPage::SelectRow(int nRow) {
    m_ListCtrl.SetFocus();
    m_ListCtrl.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetModified();
}

bool CSDFieldPage::AskNewField(CDaoFieldInfo& info) {
    CFieldPropDlg dlg(this);
    // Dialog mode 1 with no current field asks for a new field; the list control goes along with
    // the request.
    dlg.SetData(&m_ListCtrl, 1, nullptr);
    if (dlg.DoModal() != IDOK) return false;
    info = dlg.GetFieldInfo();
    return true;
}

void CSDFieldPage::InsertField(const CDaoFieldInfo& info, int nBefore) {
    // The record is noted before the field joins the list. A negative or out-of-range nBefore
    // appends the field, and the row goes to the same place, so rows and fields stay aligned.
    NoteFieldAdded(m_FlagInfoList, info.m_strName);
    POSITION p = nBefore >= 0 ? m_FieldList.FindIndex(nBefore) : nullptr;
    if (p)
        m_FieldList.InsertBefore(p, new CDaoFieldInfo(info));
    else
        m_FieldList.AddTail(new CDaoFieldInfo(info));
    AddRow(info, p ? nBefore : -1);
    SetModified();
}

void CSDFieldPage::OnAdd() {
    CDaoFieldInfo info;
    if (AskNewField(info)) InsertField(info, -1);
}

// Insert needs a selected row and puts the new field before it.
void CSDFieldPage::OnInsert() {
    const int r = SelectedRow();
    if (r < 0) return;
    CDaoFieldInfo info;
    if (AskNewField(info)) InsertField(info, r);
}

void CSDFieldPage::OnEdit() {
    const int r = SelectedRow();
    CDaoFieldInfo* pField = r >= 0 ? FieldAt(r) : nullptr;
    if (!pField) return;
    // The row shows this description; the members it does not show keep their values.
    CDaoFieldInfo current = *pField;
    CFieldPropDlg dlg(this);
    dlg.SetData(&m_ListCtrl, 0, &current);
    if (dlg.DoModal() != IDOK) return;
    const CDaoFieldInfo edited = dlg.GetFieldInfo();
    // The record is found under the name the field had before the edit, and then takes the new
    // name.
    NoteFieldEdited(m_FlagInfoList, current.m_strName, edited.m_strName);
    *pField = edited;
    UpdateRow(edited, r);
    SetModified();
}

void CSDFieldPage::OnDelete() {
    CArray<int, int> rows;
    // All selected rows are collected first. Rows and fields are then removed from the highest
    // index down, so the lower indexes stay valid, and each field's name goes through
    // NoteFieldDeleted before its description is freed.
    for (POSITION p = m_ListCtrl.GetFirstSelectedItemPosition(); p;) rows.Add(m_ListCtrl.GetNextSelectedItem(p));
    if (rows.GetSize() == 0) return;
    for (INT_PTR i = rows.GetSize() - 1; i >= 0; --i) m_ListCtrl.DeleteItem(rows[i]);
    for (INT_PTR i = rows.GetSize() - 1; i >= 0; --i) {
        POSITION p = m_FieldList.FindIndex(rows[i]);
        if (!p) continue;
        auto* f = static_cast<CDaoFieldInfo*>(m_FieldList.GetAt(p));
        NoteFieldDeleted(m_FlagInfoList, f->m_strName);
        m_FieldList.RemoveAt(p);
        delete f;
    }
    SetModified();
}

void CSDFieldPage::OnUp() {
    const int n = m_ListCtrl.GetItemCount(), r = SelectedRow();
    if (n < 2 || r < 0) return;
    int target;
    // With the first row selected, Up wraps around: the head field moves to the tail and its row
    // is rebuilt at the end. Example: fields A, B, C with A selected become B, C, A, and row 2 is
    // selected.
    if (r > 0) {
        SwapFields(r, r - 1);
        target = r - 1;
    } else {
        m_FieldList.AddTail(m_FieldList.RemoveHead());
        m_ListCtrl.DeleteItem(0);
        AddRow(*static_cast<CDaoFieldInfo*>(m_FieldList.GetTail()), -1);
        target = n - 1;
    }
    SelectRow(target);
}

void CSDFieldPage::OnDown() {
    const int n = m_ListCtrl.GetItemCount(), r = SelectedRow();
    if (n < 2 || r < 0) return;
    int target;
    // Down wraps the other way: the last field becomes the first. Example: A, B, C with C selected
    // become C, A, B, and row 0 is selected.
    if (r == n - 1) {
        m_FieldList.AddHead(m_FieldList.RemoveTail());
        m_ListCtrl.DeleteItem(n - 1);
        AddRow(*static_cast<CDaoFieldInfo*>(m_FieldList.GetHead()), 0);
        target = 0;
    } else {
        SwapFields(r, r + 1);
        target = r + 1;
    }
    SelectRow(target);
}

void CSDFieldPage::OnClickList(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    *pResult = 0;
    // 编辑 follows whether a row is still selected after the click, so a click on empty space
    // disables it.
    GetDlgItem(IDC_FIELDPAGE_EDIT)->EnableWindow(!m_bViewOnly && SelectedRow() >= 0);
}

void CSDFieldPage::OnItemChangedList(NMHDR* pNMHDR, LRESULT* pResult) {
    // A row chosen with the keys enables editing as a click on it does.
    const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    *pResult = 0;
    // Only a row gaining the selection counts; a row losing it leaves the button as it is.
    if ((nm->uChanged & LVIF_STATE) && ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED) && (nm->uNewState & LVIS_SELECTED))
        if (CWnd* edit = GetDlgItem(IDC_FIELDPAGE_EDIT)) edit->EnableWindow(!m_bViewOnly && SelectedRow() >= 0);
}

void CSDFieldPage::OnRClickList(NMHDR* pNMHDR, LRESULT* pResult) {
    (void)pNMHDR;
    *pResult = 0;
    if (m_bViewOnly) return;
    // The menu depends on the number of selected rows: 追加 with none, 删除 with any, and 插入 and 编辑
    // with exactly one. The items use the buttons' ids, so they reach the same handlers.
    const UINT n = m_ListCtrl.GetSelectedCount();
    CMenu menu;
    menu.CreatePopupMenu();
    if (n == 0) menu.AppendMenu(MF_STRING, IDC_FIELDPAGE_ADD, "追加字段");
    if (n > 0) menu.AppendMenu(MF_STRING, IDC_FIELDPAGE_DELETE, "删除字段");
    if (n == 1) {
        menu.AppendMenu(MF_STRING, IDC_FIELDPAGE_INSERT, "插入字段");
        menu.AppendMenu(MF_STRING, IDC_FIELDPAGE_EDIT, "编辑字段");
    }
    CPoint pt;
    GetCursorPos(&pt);
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, this);
}

void CSDFieldPage::OnDblClkList(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (m_bViewOnly) return;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
    // A double click on empty space adds a field; one on a row edits the selected field.
    if (row < 0)
        OnAdd();
    else
        OnEdit();
}

LRESULT CSDFieldPage::OnRowDropped(WPARAM wParam, LPARAM lParam) {
    const int f = static_cast<int>(wParam), t = static_cast<int>(lParam);
    const int n = static_cast<int>(m_FieldList.GetCount());
    // wParam is the dragged row and lParam the row it was dropped before, with -2 meaning past the
    // end. A drop onto the row itself or onto the row just below leaves the order unchanged and is
    // ignored, as are rows out of range.
    if (t == f + 1 || t == f || f < 0 || f >= n || t >= n || (t < 0 && t != -2)) return 0;
    POSITION pf = m_FieldList.FindIndex(f);
    auto* field = static_cast<CDaoFieldInfo*>(m_FieldList.GetAt(pf));
    m_FieldList.RemoveAt(pf);
    m_ListCtrl.DeleteItem(f);
    // Before the field that stood at row t: after taking f out it stands one row higher when t > f.
    const int to = t == -2 ? n - 1 : (t > f ? t - 1 : t);
    // Example: with 4 fields, f = 0 and t = 3, the target field sits at index 2 once the dragged
    // field is out, so the field is put before it at index 2. With t = -2, to is n - 1, which
    // equals the new count, so FindIndex fails and the field is appended.
    POSITION pt = m_FieldList.FindIndex(to);
    if (pt)
        m_FieldList.InsertBefore(pt, field);
    else
        m_FieldList.AddTail(field);
    AddRow(*field, pt ? to : -1);
    SetModified();
    return 0;
}

BOOL CSDFieldPage::OnApply() {
    tagFieldPageData data{&m_FieldList, &m_FlagInfoList};
    CWnd* pSheet = GetSheet() ? static_cast<CWnd*>(GetSheet()) : GetParent();
    // SendMessage returns only after the sheet has handled the message, so data, which lives on
    // the stack, is valid for the whole call. Outside a sheet the parent gets the message.
    if (pSheet) pSheet->SendMessage(WM_FIELDINFO_CHANGED, 0, reinterpret_cast<LPARAM>(&data));
    return CPropertyPage::OnApply();
}
