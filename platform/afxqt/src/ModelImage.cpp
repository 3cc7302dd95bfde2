/*
 * Turns the model's GDI drawing into Qt images. ImageOfBitmap is the common last step: the other
 * functions draw onto a memory DC from CreateImageDC, read back the bitmap selected into it, then
 * delete the DC. OwnerDrawnItem and OwnerDrawnRow fill a DRAWITEMSTRUCT and hand it to
 * DrawnByParent, which has the control's parent paint through WM_DRAWITEM. SpilledText replays
 * recorded DrawText calls whose rectangles left the client area. ImageListImage draws one image of
 * a list.
 */
#include "ModelImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <afx/ListCtrl.h>

#include "win32/gdirecord.h"
#include "win32/windraw.h"

namespace afxqt {

using win32::CreateImageDC;
using win32::GdiRecord;
using win32::GetPaintRecording;

QImage ImageOfBitmap(HBITMAP hBitmap) {
    BITMAP bm{};
    // A negative bmHeight marks a top-down bitmap, so only zero height is rejected here and the
    // next line takes its absolute value.
    if (!hBitmap || !GetObjectA(hBitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return QImage();
    const int w = bm.bmWidth, h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = w;
    // A negative biHeight makes GetDIBits write row 0 as the top row, so it matches scanLine(0)
    // below.
    bmi.bmiHeader.biHeight = -h;  // top-down rows
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    // Four bytes per pixel at 32 bits, so a 3x2 bitmap needs 24 bytes.
    std::vector<unsigned char> bits(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, hBitmap, 0, static_cast<UINT>(h), bits.data(), &bmi, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines <= 0) return QImage();
    QImage img(w, h, QImage::Format_RGB32);
    // Rows are copied one by one through scanLine, so the copy never relies on QImage's row
    // layout.
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), &bits[static_cast<size_t>(y) * static_cast<size_t>(w) * 4], static_cast<size_t>(w) * 4);
    return img;
}

QImage CanvasImage(HWND hWnd) { return ImageOfBitmap(win32::GetWindowCanvas(hWnd)); }

namespace {
// What the control's parent draws for dis on an image of size w x h whose top left is the control's
// client point origin (the model's rectangles stay in client coordinates).
QImage DrawnByParent(HWND hCtl, DRAWITEMSTRUCT dis, POINT origin, int w, int h) {
    HWND parent = GetParent(hCtl);
    if (!parent || w <= 0 || h <= 0) return QImage();
    HDC dc = CreateImageDC(w, h);
    if (!dc) return QImage();
    // The parent draws at rcItem in client coordinates, and this offset moves origin to pixel
    // (0,0). A row whose bounds start at (0,40) therefore lands on image row 0.
    SetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hCtl));
    // These fields override whatever the caller set, so the message always names this control and
    // asks for a full draw.
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = hCtl;
    dis.hDC = dc;
    SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    QImage img = ImageOfBitmap(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)));
    DeleteDC(dc);
    return img;
}
}  // namespace

QImage OwnerDrawnItem(HWND hCtl, UINT ctlType, int item, int width, int height, bool selected) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ctlType;
    dis.itemID = static_cast<UINT>(item);
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.rcItem = RECT{0, 0, width, height};
    // A button passes item -1, which leaves itemData at 0 and sends no item-data query.
    if (item >= 0) {
        UINT get = ctlType == ODT_COMBOBOX ? CB_GETITEMDATA : LB_GETITEMDATA;
        dis.itemData = static_cast<ULONG_PTR>(SendMessageA(hCtl, get, static_cast<WPARAM>(item), 0));
    }
    return DrawnByParent(hCtl, dis, POINT{0, 0}, width, height);
}

int OwnerDrawnItemHeight(HWND hCtl, UINT ctlType) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ctlType;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hCtl));
    mis.itemHeight = 16;
    // Without a parent, or when the parent leaves itemHeight alone, the preset 16 stands.
    if (HWND parent = GetParent(hCtl)) SendMessageA(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // Clamped to 8..64, so 100 gives 64 and 0 gives 8.
    return static_cast<int>(std::min<UINT>(64, std::max<UINT>(8, mis.itemHeight)));
}

QImage OwnerDrawnRow(HWND hList, int row) {
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(hList));
    RECT bounds, client;
    // A list with no permanent CListCtrl object, or a row GetItemRect rejects, gives a null image.
    if (!list || !list->GetItemRect(row, &bounds, LVIR_BOUNDS)) return QImage();
    GetClientRect(hList, &client);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.itemID = static_cast<UINT>(row);
    const UINT state = list->GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
    // ODS_FOCUS is set only when the list both marks the row focused and holds the keyboard focus.
    dis.itemState = ((state & LVIS_SELECTED) ? ODS_SELECTED : 0u) | ((state & LVIS_FOCUSED) && GetFocus() == hList ? ODS_FOCUS : 0u);
    dis.rcItem = bounds;
    dis.itemData = static_cast<ULONG_PTR>(list->GetItemData(row));
    // The row out to the client's right edge, where a highlight may run past the columns.
    const int right = std::max(bounds.right, client.right);
    return DrawnByParent(hList, dis, POINT{bounds.left, bounds.top}, right - bounds.left, bounds.bottom - bounds.top);
}

QImage SpilledText(HWND hWnd, QRect* where, QColor background) {
    *where = QRect();
    RECT client;
    GetClientRect(hWnd, &client);
    std::vector<GdiRecord> spilled;
    RECT bounds{0, 0, 0, 0};
    for (const GdiRecord& r : GetPaintRecording(hWnd)) {
        // Only DrawText records outside a path that carry both corners of their rectangle are
        // used.
        if (r.call != "DrawText" || r.inPath || r.points.size() < 2) continue;
        const RECT box{r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y};
        // A box wholly inside the client rectangle did not spill, so it is skipped.
        if (box.left >= 0 && box.top >= 0 && box.right <= client.right && box.bottom <= client.bottom) continue;
        spilled.push_back(r);
        if (IsRectEmpty(&bounds)) bounds = box;
        else UnionRect(&bounds, &bounds, &box);
    }
    // Spilled boxes that all have zero area give a null image.
    if (spilled.empty() || IsRectEmpty(&bounds)) return QImage();
    // The calls again, on an image over their rectangles, with the font and colours they drew with.
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    HDC dc = CreateImageDC(w, h);
    if (!dc) return QImage();
    // This offset lets the replay use the recorded client coordinates: with bounds.left at -10, x
    // -10 lands on pixel 0.
    SetViewportOrgEx(dc, -bounds.left, -bounds.top, nullptr);
    HBRUSH back = CreateSolidBrush(RGB(background.red(), background.green(), background.blue()));
    FillRect(dc, &bounds, back);
    DeleteObject(back);
    // The fill behind stays visible because the text draws no background of its own.
    SetBkMode(dc, TRANSPARENT);
    for (const GdiRecord& r : spilled) {
        HFONT font = CreateFontIndirectA(&r.font);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, r.textColor);
        RECT box{r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y};
        DrawTextA(dc, r.text.c_str(), static_cast<int>(r.text.size()), &box, r.flags);
        // The previous font is put back before the created one is deleted, since a font still
        // selected into a DC is not deleted.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    QImage img = ImageOfBitmap(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)));
    DeleteDC(dc);
    *where = QRect(bounds.left, bounds.top, w, h);
    return img;
}

QImage ImageListImage(HIMAGELIST hList, int index) {
    int cx = 0, cy = 0;
    // The index must lie within the image count, and the image takes the list's icon size.
    if (!hList || index < 0 || index >= ImageList_GetImageCount(hList) || !ImageList_GetIconSize(hList, &cx, &cy))
        return QImage();
    HDC dc = CreateImageDC(cx, cy);
    if (!dc) return QImage();
    ImageList_Draw(hList, index, dc, 0, 0, 0);
    QImage img = ImageOfBitmap(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)));
    DeleteDC(dc);
    return img;
}

}  // namespace afxqt
