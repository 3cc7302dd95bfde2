/*
 * Builds the three chooser dialogs and the grid they share, with the line-width drawing the
 * pickers use too. Each chooser registers its in-memory template from its constructor, then
 * subclasses the template's grid static in OnInitDialog and gives it a lambda that paints one
 * cell. The grid tells its dialog of clicks and keys by WM_COMMAND: CGN_SELCHANGE copies the
 * cell's value into the edit fields and CGN_DBLCLK runs OnOK. Edits typed in the fields move the
 * grid's selection back to the matching cell, and the m_bFilling flag keeps the dialog's own
 * writes to the fields from doing so. OnOK parses the fields, and the result is only stored once
 * they parse.
 */
#include "caddox/Choosers.h"

#include "caddox/DrawPoint.h"

#include <afx/DialogTemplate.h>
#include <afx/Dc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNAMIC(CChooserGrid, CWnd)
IMPLEMENT_DYNAMIC(CColourChooser, CDialog)
IMPLEMENT_DYNAMIC(CLineWidthChooser, CDialog)
IMPLEMENT_DYNAMIC(CMarkerChooser, CDialog)

namespace {

// SS_NOTIFY makes the static send its clicks, and WS_TABSTOP lets it take the focus so that it
// gets the arrow keys.
const DWORD kGridStyle = SS_NOTIFY | WS_TABSTOP | WS_GROUP;
const DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The three templates, registered the first time a chooser is made.
void RegisterTemplates() {
    // The templates are registered once per process; later choosers reuse them.
    static bool done = false;
    if (done) return;
    done = true;

    // Positions and sizes are in dialog units; the grid static's rectangle sets how many pixels
    // each cell gets.
    AfxDlgTemplate colour;
    colour.id = CADDOX_IDD_COLOUR_CHOOSER;
    colour.caption = "颜色";
    colour.cx = 212;
    colour.cy = 118;
    colour.items = {
        {CADDOX_IDC_CHOOSER_GRID, "Static", "", kGridStyle, 7, 7, 128, 84},
        {IDC_STATIC, "Button", "自定义", BS_GROUPBOX, 142, 3, 63, 88},
        {IDC_STATIC, "Static", "红:", SS_LEFT, 149, 17, 16, 10},
        {CADDOX_IDC_CHOOSER_RED, "Edit", "", kEditStyle | WS_GROUP, 167, 15, 32, 12},
        {IDC_STATIC, "Static", "绿:", SS_LEFT, 149, 33, 16, 10},
        {CADDOX_IDC_CHOOSER_GREEN, "Edit", "", kEditStyle, 167, 31, 32, 12},
        {IDC_STATIC, "Static", "蓝:", SS_LEFT, 149, 49, 16, 10},
        {CADDOX_IDC_CHOOSER_BLUE, "Edit", "", kEditStyle, 167, 47, 32, 12},
        {CADDOX_IDC_CHOOSER_SAMPLE, "Static", "", 0, 149, 65, 50, 20},
        {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 98, 98, 50, 14},
        {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 155, 98, 50, 14},
    };
    AfxRegisterDialogTemplate(colour);

    AfxDlgTemplate width;
    width.id = CADDOX_IDD_WIDTH_CHOOSER;
    width.caption = "线宽";
    width.cx = 178;
    width.cy = 152;
    width.items = {
        {CADDOX_IDC_CHOOSER_GRID, "Static", "", kGridStyle, 7, 7, 106, 120},
        {IDC_STATIC, "Static", "线宽:", SS_LEFT, 7, 135, 24, 10},
        {CADDOX_IDC_CHOOSER_WIDTH, "Edit", "", kEditStyle | WS_GROUP, 33, 133, 46, 12},
        {IDC_STATIC, "Static", "毫米", SS_LEFT, 83, 135, 24, 10},
        {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 121, 7, 50, 14},
        {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 121, 25, 50, 14},
    };
    AfxRegisterDialogTemplate(width);

    AfxDlgTemplate marker;
    marker.id = CADDOX_IDD_MARKER_CHOOSER;
    marker.caption = "点形";
    marker.cx = 134;
    marker.cy = 92;
    marker.items = {
        {CADDOX_IDC_CHOOSER_GRID, "Static", "", kGridStyle, 7, 7, 120, 60},
        {IDOK, "Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 20, 72, 50, 14},
        {IDCANCEL, "Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 77, 72, 50, 14},
    };
    AfxRegisterDialogTemplate(marker);
}

// COLORREF values are 0x00BBGGRR, so 0x0000FF is pure red. The array is 8 a row, 6 rows, the order
// the grid's cells are numbered.
const COLORREF kPalette[CColourChooser::kPaletteSize] = {
    // greys
    0x000000, 0x404040, 0x606060, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xE0E0E0, 0xFFFFFF,
    // full colours: red, orange, yellow, green, cyan, blue, magenta, purple
    0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x800080,
    // dark
    0x000080, 0x004080, 0x008080, 0x008000, 0x808000, 0x800000, 0x400040, 0x004000,
    // light
    0x8080FF, 0x80C0FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF, 0xFF80C0,
    // pale
    0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF, 0xE0C0FF,
    // map colours: greens, olive, browns, tan, blues
    0x006400, 0x228B22, 0x2F6B55, 0x13458B, 0x3F85CD, 0x8CB4D2, 0xE16941, 0xEBCE87,
};

// These are the rows of the width chooser, top to bottom. WidthIndex matches a width against them.
const float kWidths[CLineWidthChooser::kWidthCount] = {0.1f, 0.2f, 0.3f, 0.5f, 0.8f, 1.0f, 1.5f, 2.0f, 3.0f, 5.0f};

// Strips spaces and tabs at both ends. A string of nothing but blanks gives an empty string, which
// both parsers reject.
std::string Trimmed(const CString& s) {
    std::string t = s.str();
    const size_t a = t.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    const size_t b = t.find_last_not_of(" \t");
    return t.substr(a, b - a + 1);
}

// A whole number 0..255, nothing else.
bool ParseComponent(const CString& text, int& value) {
    const std::string t = Trimmed(text);
    // The length check comes before atoi, so no overflow is possible. "007" gives 7; "256" passes
    // the digit test but fails the final check; "-1" and "1.5" fail on their non-digits.
    if (t.empty() || t.size() > 3) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    value = std::atoi(t.c_str());
    return value <= 255;
}

// A finite number >= 0, nothing after it.
bool ParseWidth(const CString& text, float& value) {
    const std::string t = Trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    // strtod also reads forms such as "1e-1". The end check rejects trailing text such as "2mm",
    // isfinite rejects "inf" and "nan", and the 1e6 ceiling matches the bound CaddoxDrawWidth
    // uses.
    const double v = std::strtod(t.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v) || v < 0.0 || v > 1.0e6) return false;
    value = static_cast<float>(v);
    return true;
}

CString WidthText(float w) {
    char buf[32];
    // %g keeps 6 significant digits, so 0.1f shows as "0.1" rather than its exact float value.
    // Parsing that text yields the same float again.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(w));
    return CString(buf);
}

}  // namespace

void CaddoxDrawWidth(CDC* pDC, int left, int right, int y, float fWidth, int nMax, COLORREF crInk, COLORREF crBack) {
    const double kPixelsPerMM = 2.0;
    if (right <= left || nMax < 1) return;
    // A width that is not finite, or that is 1e6 or more, is drawn at the maximum thickness. For
    // example, 1.5 mm gives 3 pixels.
    double px = std::isfinite(fWidth) && fWidth < 1.0e6f ? fWidth * kPixelsPerMM : nMax;
    if (px > nMax) px = nMax;
    // This covers zero, negative widths, and an nMax that rounds down to nothing: each draws a
    // one-pixel hairline.
    if (!(px > 0.0)) px = 1.0;
    const int whole = static_cast<int>(std::floor(px));
    const double part = px - whole;
    // For 0.3 mm, px is 0.6, so whole is 0, part is 0.6 and rows is 1. The line is one blended row
    // at y. For 1.5 mm, whole is 3 and top is y-1.
    const int rows = whole + (part > 0.0 ? 1 : 0);
    const int top = y - rows / 2;
    if (whole > 0) pDC->FillSolidRect(left, top, right - left, whole, crInk);
    if (part > 0.0) {
        // This mixes each channel linearly from back to ink by part. With black ink on white and
        // part 0.6, each channel is 255 - 153 = 102.
        auto mix = [part](int ink, int back) { return static_cast<int>(std::lround(back + (ink - back) * part)); };
        const COLORREF cr = RGB(mix(GetRValue(crInk), GetRValue(crBack)), mix(GetGValue(crInk), GetGValue(crBack)),
                                mix(GetBValue(crInk), GetBValue(crBack)));
        pDC->FillSolidRect(left, top + whole, right - left, 1, cr);
    }
}

// ---- the grid ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CChooserGrid, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CChooserGrid::Setup(int nCount, int nCols, DrawFn draw, bool bSelectable) {
    // Negative counts become 0, and a column count below 1 becomes 1, so GetCellRect never divides
    // by zero for columns.
    m_nCount = nCount < 0 ? 0 : nCount;
    m_nCols = nCols < 1 ? 1 : nCols;
    m_draw = std::move(draw);
    m_bSelectable = bSelectable;
    // A selection beyond the new count is dropped, and no notification is sent.
    if (m_nSel >= m_nCount) m_nSel = -1;
    if (m_hWnd) Invalidate();
}

void CChooserGrid::SetCurSel(int nCell) {
    // Any out-of-range index, not only -1, clears the selection.
    m_nSel = nCell >= 0 && nCell < m_nCount ? nCell : -1;
    if (m_hWnd) Invalidate();
}

CRect CChooserGrid::GetCellRect(int nCell) const {
    if (!m_hWnd || nCell < 0 || nCell >= m_nCount) return CRect(0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    // Rows are rounded up: 48 cells in 8 columns give 6 rows. Integer division leaves any spare
    // pixels at the right and bottom outside every cell. With a 256 x 168 client area, cell 10 is
    // column 2, row 1, at (64, 28, 96, 56).
    const int rows = (m_nCount + m_nCols - 1) / m_nCols;
    const int cw = client.Width() / m_nCols, ch = client.Height() / rows;
    const int x = (nCell % m_nCols) * cw, y = (nCell / m_nCols) * ch;
    return CRect(x, y, x + cw, y + ch);
}

// This is a linear scan over the cells. A point in the spare strip, or with no window, gives -1.
int CChooserGrid::HitTest(CPoint pt) const {
    for (int i = 0; i < m_nCount; ++i)
        if (GetCellRect(i).PtInRect(pt)) return i;
    return -1;
}

void CChooserGrid::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    // The cells' texts in the dialog font.
    CFont dialogFont;
    // Texts use the dialog's font. If there is none, a 9-point fallback is made, and it lives only
    // until the end of this paint, after the old font has been put back.
    CFont* pFont = GetParent() ? GetParent()->GetFont() : nullptr;
    if (!pFont && dialogFont.CreatePointFont(90, "宋体")) pFont = &dialogFont;
    CFont* pOldFont = pFont ? dc.SelectObject(pFont) : nullptr;
    const bool focused = ::GetFocus() == m_hWnd;
    for (int i = 0; i < m_nCount; ++i) {
        const CRect cell = GetCellRect(i);
        CRect inside = cell;
        // The cell's inside is deflated by 3 pixels, which leaves room for the two selection rings
        // drawn 1 and 2 pixels in, so the rings never cover what m_draw paints.
        inside.DeflateRect(3, 3);
        if (m_draw) m_draw(&dc, i, inside);
        if (i == m_nSel) {
            // Two rings, dark outside and white inside, read on any colour of the cell.
            CRect ring = cell;
            ring.DeflateRect(1, 1);
            dc.Draw3dRect(&ring, 0x000000, 0x000000);
            ring.DeflateRect(1, 1);
            dc.Draw3dRect(&ring, 0xFFFFFF, 0xFFFFFF);
            // The focus mark appears only while the grid has the focus. OnSetFocus and OnKillFocus
            // repaint so that it comes and goes.
            if (focused) {
                CRect f = cell;
                dc.DrawFocusRect(&f);
            }
        }
    }
    if (pOldFont) dc.SelectObject(pOldFont);
}

// A cell outside the grid, such as a click on the spare strip, leaves the selection as it was. A
// CGN_SELCHANGE is sent only when the cell really changes, but a CGN_DBLCLK is sent even for the
// cell already selected.
void CChooserGrid::Select(int nCell, UINT code) {
    if (nCell < 0 || nCell >= m_nCount) return;
    const bool changed = nCell != m_nSel;
    SetCurSel(nCell);
    HWND hParent = ::GetParent(m_hWnd);
    if (!hParent) return;
    if (changed || code != CGN_SELCHANGE)
        ::SendMessageA(hParent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

void CChooserGrid::OnLButtonDown(UINT, CPoint pt) {
    if (!m_bSelectable) return;
    // The focus is taken before selecting, so the repaint Select triggers already shows the focus
    // mark.
    if (::GetFocus() != m_hWnd) SetFocus();
    Select(HitTest(pt), CGN_SELCHANGE);
}

void CChooserGrid::OnLButtonDblClk(UINT, CPoint pt) {
    if (!m_bSelectable) return;
    const int cell = HitTest(pt);
    if (cell < 0) return;
    // CGN_SELCHANGE goes first so that the parent fills its fields from the cell before CGN_DBLCLK
    // runs OnOK, which reads them. The m_hWnd check skips the second message if the first left the
    // grid without a window.
    Select(cell, CGN_SELCHANGE);
    if (m_hWnd) Select(cell, CGN_DBLCLK);
}

void CChooserGrid::OnKeyDown(UINT nChar, UINT, UINT) {
    if (!m_bSelectable || m_nCount == 0) return;
    // With no selection, any of the six navigation keys selects cell 0. Other keys are ignored.
    int cell = m_nSel < 0 ? 0 : m_nSel;
    if (m_nSel >= 0) {
        switch (nChar) {
            // Left and Right run on through row ends: in 8 columns, Left from cell 8 goes to cell
            // 7, the end of the row above.
            case VK_LEFT: cell -= 1; break;
            case VK_RIGHT: cell += 1; break;
            case VK_UP: cell -= m_nCols; break;
            case VK_DOWN: cell += m_nCols; break;
            case VK_HOME: cell = 0; break;
            case VK_END: cell = m_nCount - 1; break;
            default: return;
        }
    } else if (nChar != VK_LEFT && nChar != VK_RIGHT && nChar != VK_UP && nChar != VK_DOWN && nChar != VK_HOME &&
               nChar != VK_END) {
        return;
    }
    // A move off the grid is dropped rather than clamped. Up from cell 3 in 8 columns gives -5,
    // and the selection stays put.
    if (cell < 0 || cell >= m_nCount) return;
    Select(cell, CGN_SELCHANGE);
}

// Without this, the dialog would use the arrow keys to move the focus between controls, and they
// would never reach OnKeyDown.
UINT CChooserGrid::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CChooserGrid::OnSetFocus(CWnd*) { Invalidate(); }
void CChooserGrid::OnKillFocus(CWnd*) { Invalidate(); }

// ---- colour ---------------------------------------------------------------------------------------------

CColourChooser::CColourChooser(COLORREF crInitial, CWnd* pParent)
    : CDialog((RegisterTemplates(), CADDOX_IDD_COLOUR_CHOOSER), pParent),
      m_crColour(crInitial & 0xFFFFFF),
      m_crSample(crInitial & 0xFFFFFF) {}

const COLORREF* CColourChooser::Palette() { return kPalette; }

// The colour's top byte is masked off, so a COLORREF carrying flags there still matches its
// palette entry.
int CColourChooser::PaletteIndex(COLORREF cr) {
    for (int i = 0; i < kPaletteSize; ++i)
        if (kPalette[i] == (cr & 0xFFFFFF)) return i;
    return -1;
}

BOOL CColourChooser::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(CADDOX_IDC_CHOOSER_GRID, this);
    m_grid.Setup(kPaletteSize, kPaletteCols, [](CDC* pDC, int i, const CRect& rc) {
        pDC->FillSolidRect(&rc, kPalette[i]);
        pDC->Draw3dRect(&rc, 0x808080, 0x808080);
    });
    m_sample.SubclassDlgItem(CADDOX_IDC_CHOOSER_SAMPLE, this);
    // The sample is a one-cell grid that cannot be selected. Its lambda inflates the inside back
    // by 3 to paint the whole cell, and it reads m_crSample through this at each paint.
    m_sample.Setup(1, 1, [this](CDC* pDC, int, const CRect& rc) {
        CRect all = rc;
        all.InflateRect(3, 3);
        pDC->FillSolidRect(&all, m_crSample);
        pDC->Draw3dRect(&all, 0x000000, 0x000000);
    }, false);
    for (int id : {CADDOX_IDC_CHOOSER_RED, CADDOX_IDC_CHOOSER_GREEN, CADDOX_IDC_CHOOSER_BLUE})
        SendDlgItemMessage(id, EM_LIMITTEXT, 3, 0);
    m_grid.SetCurSel(PaletteIndex(m_crColour));
    ShowFields(m_crColour);
    m_grid.SetFocus();
    // FALSE tells the dialog not to move the focus itself, so the grid keeps the focus set just
    // above.
    return FALSE;
}

void CColourChooser::ShowFields(COLORREF cr) {
    // Each SetDlgItemInt raises EN_CHANGE. Without the flag, OnCommand would read half-updated
    // fields after the red one is set, find a mixed colour that may not be in the palette, and
    // clear the selection the click just made.
    m_bFilling = true;
    SetDlgItemInt(CADDOX_IDC_CHOOSER_RED, GetRValue(cr), FALSE);
    SetDlgItemInt(CADDOX_IDC_CHOOSER_GREEN, GetGValue(cr), FALSE);
    SetDlgItemInt(CADDOX_IDC_CHOOSER_BLUE, GetBValue(cr), FALSE);
    m_bFilling = false;
    m_crSample = cr;
    m_sample.Invalidate();
}

BOOL CColourChooser::ReadFields(COLORREF& cr, int* pBadField) const {
    int rgb[3] = {0, 0, 0};
    const int ids[3] = {CADDOX_IDC_CHOOSER_RED, CADDOX_IDC_CHOOSER_GREEN, CADDOX_IDC_CHOOSER_BLUE};
    for (int k = 0; k < 3; ++k) {
        CString t;
        GetDlgItemText(ids[k], t);
        // It stops at the first bad field, in red, green, blue order, and reports that field's id.
        if (!ParseComponent(t, rgb[k])) {
            if (pBadField) *pBadField = ids[k];
            return FALSE;
        }
    }
    cr = RGB(rgb[0], rgb[1], rgb[2]);
    return TRUE;
}

BOOL CColourChooser::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == CADDOX_IDC_CHOOSER_GRID && (code == CGN_SELCHANGE || code == CGN_DBLCLK)) {
        const int cell = m_grid.GetCurSel();
        // A selection with no cell only happens after a CGN_DBLCLK, which takes the fields as they
        // are.
        if (cell >= 0 && code == CGN_SELCHANGE) ShowFields(kPalette[cell]);
        if (code == CGN_DBLCLK) OnOK();
        return TRUE;
    }
    if ((id == CADDOX_IDC_CHOOSER_RED || id == CADDOX_IDC_CHOOSER_GREEN || id == CADDOX_IDC_CHOOSER_BLUE) && code == EN_CHANGE) {
        if (m_bFilling) return TRUE;
        COLORREF cr;
        // An invalid field leaves both the sample and the grid as they were. A valid colour
        // selects its palette cell, or no cell when it is not in the palette.
        if (ReadFields(cr)) {
            m_crSample = cr;
            m_sample.Invalidate();
            m_grid.SetCurSel(PaletteIndex(cr));
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CColourChooser::OnOK() {
    COLORREF cr;
    int bad = 0;
    if (!ReadFields(cr, &bad)) {
        AfxMessageBox("红、绿、蓝的值应为 0 到 255 之间的整数。", MB_OK | MB_ICONEXCLAMATION);
        // As a refused exchange does: the field in question has the focus with its text selected, so
        // what the person types next replaces it.
        GotoDlgCtrl(GetDlgItem(bad));
        return;
    }
    m_crColour = cr;
    EndDialog(IDOK);
}

// ---- line width ---------------------------------------------------------------------------------------

CLineWidthChooser::CLineWidthChooser(float fInitial, CWnd* pParent)
    : CDialog((RegisterTemplates(), CADDOX_IDD_WIDTH_CHOOSER), pParent), m_fWidth(fInitial) {}

const float* CLineWidthChooser::Widths() { return kWidths; }

int CLineWidthChooser::WidthIndex(float fWidth) {
    for (int i = 0; i < kWidthCount; ++i)
        if (std::fabs(kWidths[i] - fWidth) < 1e-6f) return i;
    return -1;
}

BOOL CLineWidthChooser::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(CADDOX_IDC_CHOOSER_GRID, this);
    // This is a single column, one row per entry of kWidths.
    m_grid.Setup(kWidthCount, 1, [](CDC* pDC, int i, const CRect& rc) {
        pDC->FillSolidRect(&rc, 0xFFFFFF);
        // The value at the left, the line as the picker will show it at the right.
        CRect text = rc;
        // The text box is 40 pixels wide, from 4 to 44. The line runs from 4 pixels past it to 6
        // before the right edge, at most the row's height minus 2 pixels thick.
        text.right = text.left + 44;
        text.left += 4;
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(0x000000);
        pDC->DrawText(WidthText(kWidths[i]), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        CaddoxDrawWidth(pDC, text.right + 4, rc.right - 6, rc.CenterPoint().y, kWidths[i], rc.Height() - 2, 0x000000, 0xFFFFFF);
    });
    SendDlgItemMessage(CADDOX_IDC_CHOOSER_WIDTH, EM_LIMITTEXT, 12, 0);
    m_bFilling = true;
    // An initial width not in kWidths still shows in the field, while the grid gets no selected
    // row.
    SetDlgItemText(CADDOX_IDC_CHOOSER_WIDTH, WidthText(m_fWidth));
    m_bFilling = false;
    m_grid.SetCurSel(WidthIndex(m_fWidth));
    m_grid.SetFocus();
    return FALSE;
}

BOOL CLineWidthChooser::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == CADDOX_IDC_CHOOSER_GRID && (code == CGN_SELCHANGE || code == CGN_DBLCLK)) {
        const int row = m_grid.GetCurSel();
        if (row >= 0 && code == CGN_SELCHANGE) {
            m_bFilling = true;
            SetDlgItemText(CADDOX_IDC_CHOOSER_WIDTH, WidthText(kWidths[row]));
            m_bFilling = false;
        }
        if (code == CGN_DBLCLK) OnOK();
        return TRUE;
    }
    if (id == CADDOX_IDC_CHOOSER_WIDTH && code == EN_CHANGE) {
        if (m_bFilling) return TRUE;
        CString t;
        GetDlgItemText(CADDOX_IDC_CHOOSER_WIDTH, t);
        float w;
        // Typing "0.5" selects row 3; "0.55" or unparseable text clears the selection.
        m_grid.SetCurSel(ParseWidth(t, w) ? WidthIndex(w) : -1);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CLineWidthChooser::OnOK() {
    CString t;
    GetDlgItemText(CADDOX_IDC_CHOOSER_WIDTH, t);
    float w;
    if (!ParseWidth(t, w)) {
        AfxMessageBox("线宽应为不小于 0 的数。", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(CADDOX_IDC_CHOOSER_WIDTH));
        return;
    }
    // The parsed value is taken even if it matches no row.
    m_fWidth = w;
    EndDialog(IDOK);
}

// ---- marker ---------------------------------------------------------------------------------------------

CMarkerChooser::CMarkerChooser(int nInitial, CWnd* pParent)
    : CDialog((RegisterTemplates(), CADDOX_IDD_MARKER_CHOOSER), pParent), m_nMarker(nInitial) {}

BOOL CMarkerChooser::OnInitDialog() {
    CDialog::OnInitDialog();
    m_grid.SubclassDlgItem(CADDOX_IDC_CHOOSER_GRID, this);
    // This lays the markers out 4 to a row.
    m_grid.Setup(CADDOX_MARKER_COUNT, 4, [](CDC* pDC, int i, const CRect& rc) {
        pDC->FillSolidRect(&rc, 0xFFFFFF);
        // The marker's size is three fifths of the cell's shorter side; a 40 x 26 inside gives 15.
        const int side = (rc.Width() < rc.Height() ? rc.Width() : rc.Height()) * 3 / 5;
        DrawPoint(pDC, rc.CenterPoint(), 0.0, i, 0x000000, side, 0, nullptr, 0);
    });
    // A marker number outside the table leaves no cell selected.
    m_grid.SetCurSel(m_nMarker >= 0 && m_nMarker < CADDOX_MARKER_COUNT ? m_nMarker : -1);
    m_grid.SetFocus();
    return FALSE;
}

BOOL CMarkerChooser::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == CADDOX_IDC_CHOOSER_GRID && HIWORD(wParam) == CGN_DBLCLK) {
        OnOK();
        return TRUE;
    }
    // Other grid notifications are swallowed, as no fields need filling here; the selection is
    // read only by OnOK.
    if (LOWORD(wParam) == CADDOX_IDC_CHOOSER_GRID) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

void CMarkerChooser::OnOK() {
    // With no cell selected (a marker number outside the table), OK keeps the number given.
    if (m_grid.GetCurSel() >= 0) m_nMarker = m_grid.GetCurSel();
    EndDialog(IDOK);
}
