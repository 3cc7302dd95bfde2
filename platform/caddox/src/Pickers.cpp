/*
 * Button controls that paint their current value (a colour, a line width or a point marker) inside
 * a raised face and open a modal chooser dialog when clicked. When the chooser ends with OK, the
 * picker stores the chosen value, repaints, and sends its parent a message with the picker's
 * control ID in lParam. The Set* calls store and repaint without notifying, which is what dialog
 * data exchange uses when loading. The DDX_* functions find or attach the picker on a dialog
 * control and move the value in either direction. Two owner-drawn combo boxes draw each item as a
 * line-style stroke or a fill swatch.
 */
#include "caddox/Pickers.h"

#include "caddox/Choosers.h"
#include "caddox/DrawPoint.h"
#include "caddox/FillShape.h"
#include "caddox/LineShape.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CCaddoxPicker, CButton)
IMPLEMENT_DYNAMIC(CColourPicker, CCaddoxPicker)
IMPLEMENT_DYNAMIC(CLineWidthPicker, CCaddoxPicker)
IMPLEMENT_DYNAMIC(CNonSymbPntPicker, CCaddoxPicker)
IMPLEMENT_DYNAMIC(CLineStyleBox, CComboBox)
IMPLEMENT_DYNAMIC(CFillTypeComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CCaddoxPicker, CButton)
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

void CCaddoxPicker::OnClicked() {
    // Clicks reach Choose only while the window exists and is enabled, so a disabled picker never
    // opens its chooser.
    if (m_hWnd && IsWindowEnabled()) Choose();
}

void CCaddoxPicker::PostNcDestroy() {
    // PickerOf sets m_bAutoDelete on the pickers it creates, so those are freed here once their
    // window is gone. Pickers that a dialog holds as members keep the flag off.
    if (m_bAutoDelete) delete this;
}

void CCaddoxPicker::Notify(UINT message, WPARAM wParam) {
    // The repaint happens first, so the new value is already visible when the parent handles the
    // message. The message is sent synchronously, and lParam carries the control ID so that one
    // parent handler can serve several pickers.
    if (m_hWnd) Invalidate();
    if (CWnd* pParent = GetParent()) pParent->SendMessage(message, wParam, static_cast<LPARAM>(GetDlgCtrlID()));
}

void CCaddoxPicker::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    CRect edge = rc;
    dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT);
    CRect face = rc;
    // The face sits one pixel inside the focus mark, which is drawn at an inset of 3, so the value
    // is painted between the raised edge and the mark.
    face.DeflateRect(4, 4);
    if (!IsWindowEnabled()) return;  // a disabled picker shows an empty face
    DrawValue(&dc, face);
    // A button's focus mark: a person moving through the dialog by keyboard sees that Space opens this
    // chooser. Between the edge and the value, so no value colour hides it.
    if (::GetFocus() == m_hWnd) {
        CRect mark = rc;
        mark.DeflateRect(3, 3);
        dc.DrawFocusRect(&mark);
    }
}

void CCaddoxPicker::OnSetFocus(CWnd*) {
    // Default runs the button's own WM_SETFOCUS handling. Invalidate makes OnPaint add or drop the
    // focus mark, and the same applies in OnKillFocus.
    Default();  // the button's own handling (BN_SETFOCUS with BS_NOTIFY)
    Invalidate();
}

void CCaddoxPicker::OnKillFocus(CWnd*) {
    Default();
    Invalidate();
}

void CColourPicker::SetColour(COLORREF cr) {
    m_crColour = cr;
    if (m_hWnd) Invalidate();
}

void CColourPicker::PickColour(COLORREF cr) {
    m_crColour = cr;
    // Unlike SetColour, this notifies the parent, passing the colour in wParam.
    Notify(CPN_COLOURCHANGED, static_cast<WPARAM>(cr));
}

BOOL CColourPicker::SelectColour(COLORREF cr) {
    if (!m_hWnd || !IsWindowEnabled()) return FALSE;
    PickColour(cr);
    return TRUE;
}

void CColourPicker::Choose() {
    CColourChooser chooser(m_crColour, this);
    // The window is checked again after the modal loop returns, because it may have been destroyed
    // while the chooser was open. A colour confirmed unchanged still notifies the parent; width
    // and marker do not.
    if (chooser.DoModal() == IDOK && m_hWnd) PickColour(chooser.GetColour());
}

void CColourPicker::DrawValue(CDC* pDC, const CRect& rcFace) {
    pDC->FillSolidRect(&rcFace, m_crColour);
    pDC->Draw3dRect(&rcFace, 0x808080, 0x808080);
}

void CLineWidthPicker::SetWidth(float fWidth) {
    m_fWidth = fWidth;
    if (m_hWnd) Invalidate();
}

void CLineWidthPicker::PickWidth(float fWidth) {
    m_fWidth = fWidth;
    // wParam is 0 because a float does not fit it; the parent reads the width back with GetWidth.
    Notify(CPN_WIDTHCHANGED, 0);
}

void CLineWidthPicker::Choose() {
    CLineWidthChooser chooser(m_fWidth, this);
    if (chooser.DoModal() == IDOK && m_hWnd && chooser.GetWidth() != m_fWidth) PickWidth(chooser.GetWidth());
}

void CLineWidthPicker::DrawValue(CDC* pDC, const CRect& rcFace) {
    // Draws a black stroke of m_fWidth across the face at its vertical middle on the button-face
    // colour, with the face height passed as the limit.
    CaddoxDrawWidth(pDC, rcFace.left, rcFace.right, rcFace.CenterPoint().y, m_fWidth, rcFace.Height(), 0x000000,
                    ::GetSysColor(COLOR_BTNFACE));
}

void CNonSymbPntPicker::SetMarker(int nMarker) {
    m_nMarker = nMarker;
    if (m_hWnd) Invalidate();
}

void CNonSymbPntPicker::PickMarker(int nMarker) {
    m_nMarker = nMarker;
    Notify(CPN_MARKERCHANGED, static_cast<WPARAM>(nMarker));
}

void CNonSymbPntPicker::Choose() {
    CMarkerChooser chooser(m_nMarker, this);
    if (chooser.DoModal() == IDOK && m_hWnd && chooser.GetMarker() != m_nMarker) PickMarker(chooser.GetMarker());
}

void CNonSymbPntPicker::DrawValue(CDC* pDC, const CRect& rcFace) {
    // The marker size is the smaller side of the face. For example, a 40×16 face gives 16, so the
    // marker fits the face.
    const int size = rcFace.Height() < rcFace.Width() ? rcFace.Height() : rcFace.Width();
    DrawPoint(pDC, rcFace.CenterPoint(), 0.0, m_nMarker, 0x000000, size, 0, nullptr, 0);
}

namespace {

// The picker of class T on control nIDC, attaching one (deleted with its window) when the dialog did
// not subclass the control itself. NULL when the control is subclassed by something else.
template <class T>
T* PickerOf(CDataExchange* pDX, int nIDC, CRuntimeClass* pClass) {
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A control already in the permanent map (an earlier PickerOf call or a member the dialog
    // subclassed) is reused when it is of pClass. A CWnd of another class yields NULL, so the DDX
    // call does nothing.
    if (pWnd) return pWnd->IsKindOf(pClass) ? static_cast<T*>(pWnd) : nullptr;
    T* pPicker = new T;
    if (!pPicker->SubclassWindow(hWnd)) {
        delete pPicker;
        return nullptr;
    }
    // The flag is set only after subclassing succeeds; on failure the object was deleted directly.
    pPicker->m_bAutoDelete = TRUE;
    return pPicker;
}

}  // namespace

void DDX_ColourPicker(CDataExchange* pDX, int nIDC, COLORREF& crColour) {
    CColourPicker* pPicker = PickerOf<CColourPicker>(pDX, nIDC, RUNTIME_CLASS(CColourPicker));
    if (!pPicker) return;
    // On save the picker's value is read out; on load SetColour stores it without sending
    // CPN_COLOURCHANGED. When no picker is found, crColour is left untouched.
    if (pDX->m_bSaveAndValidate)
        crColour = pPicker->GetColour();
    else
        pPicker->SetColour(crColour);
}

void DDX_LineWidthPicker(CDataExchange* pDX, int nIDC, float& fWidth) {
    CLineWidthPicker* pPicker = PickerOf<CLineWidthPicker>(pDX, nIDC, RUNTIME_CLASS(CLineWidthPicker));
    if (!pPicker) return;
    if (pDX->m_bSaveAndValidate)
        fWidth = pPicker->GetWidth();
    else
        pPicker->SetWidth(fWidth);
}

void DDX_NonSymbPntPicker(CDataExchange* pDX, int nIDC, int& nMarker) {
    CNonSymbPntPicker* pPicker = PickerOf<CNonSymbPntPicker>(pDX, nIDC, RUNTIME_CLASS(CNonSymbPntPicker));
    if (!pPicker) return;
    if (pDX->m_bSaveAndValidate)
        nMarker = pPicker->GetMarker();
    else
        pPicker->SetMarker(nMarker);
}

// ---- owner-drawn lists --------------------------------------------------------------------------

namespace {

// The item's box filled with the selection or window colour; the inner box to draw in.
CRect PrepareItem(CDC* pDC, const DRAWITEMSTRUCT* pDis) {
    CRect rc(pDis->rcItem);
    const bool bSelected = (pDis->itemState & ODS_SELECTED) != 0;
    pDC->FillSolidRect(&rc, ::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The item is filled edge to edge, but drawing stays 4 pixels in from the sides and 3 from the
    // top and bottom.
    rc.DeflateRect(4, 3);
    return rc;
}

}  // namespace

void CLineStyleBox::DrawItem(LPDRAWITEMSTRUCT pDis) {
    // An itemID of -1 means there is no item to draw, so nothing is painted, not even the
    // background.
    if (!pDis || pDis->itemID == static_cast<UINT>(-1)) return;
    CDC* pDC = CDC::FromHandle(pDis->hDC);
    const CRect rc = PrepareItem(pDC, pDis);
    // itemData holds the index that GetLineShape maps to a pen style; the pen is always 1 pixel
    // wide.
    CPen pen(GetLineShape(static_cast<int>(pDis->itemData)), 1, m_crColor);
    CPen* pOld = pDC->SelectObject(&pen);
    const int y = rc.CenterPoint().y;
    pDC->MoveTo(rc.left, y);
    pDC->LineTo(rc.right, y);
    // The old pen is put back before the local CPen is destroyed, so the DC never holds a deleted
    // pen.
    pDC->SelectObject(pOld);
}

void CLineStyleBox::MeasureItem(LPMEASUREITEMSTRUCT pMis) {
    // At 16 pixels per item, the 3-pixel vertical inset leaves a drawing box 10 pixels tall.
    if (pMis) pMis->itemHeight = 16;
}

void CFillTypeComboBox::DrawItem(LPDRAWITEMSTRUCT pDis) {
    if (!pDis || pDis->itemID == static_cast<UINT>(-1)) return;
    CDC* pDC = CDC::FromHandle(pDis->hDC);
    const CRect rc = PrepareItem(pDC, pDis);
    // A negative value from GetFillShape selects a solid brush; any other value is used as a hatch
    // style.
    const int hatch = GetFillShape(static_cast<int>(pDis->itemData));
    CBrush brush;
    if (hatch < 0)
        brush.CreateSolidBrush(m_crColor);
    else
        brush.CreateHatchBrush(hatch, m_crColor);
    // The hatch's horizontal line through the swatch's middle: aligned to the item's top, a swatch as
    // low as an item's would carry it on its frame and the horizontal hatch would look empty.
    CPoint at = rc.TopLeft();
    // SetBrushOrg takes device coordinates, hence the conversion. For example, a box with top 3
    // and height 10 puts the origin's y at 3 + 5 - 3 = 5.
    pDC->LPtoDP(&at);
    const CPoint oldOrg = pDC->SetBrushOrg(at.x, at.y + rc.Height() / 2 - 3);
    pDC->FillRect(&rc, &brush);
    pDC->SetBrushOrg(oldOrg);
    // The frame is drawn after the fill, so the brush does not cover it.
    pDC->Draw3dRect(&rc, 0x000000, 0x000000);
}

void CFillTypeComboBox::MeasureItem(LPMEASUREITEMSTRUCT pMis) {
    if (pMis) pMis->itemHeight = 16;
}
