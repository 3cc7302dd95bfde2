// CPoint, CSize and CRect with the semantics of Windows rectangles: a rectangle holds the points with
// left <= x < right and top <= y < bottom (right and bottom edges excluded); Width and Height are signed.
#pragma once

#include "win32/wintypes.h"

class CPoint;
class CRect;

// CSize derives from the Win32 SIZE struct, so it can go wherever a SIZE is expected; the
// converting constructors let a plain SIZE or POINT stand for a CSize in any of its operators.
class CSize : public tagSIZE {
public:
    CSize() { cx = 0; cy = 0; }
    CSize(int initCX, int initCY) { cx = initCX; cy = initCY; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }
    // Reads a point's x and y as a width and height, so (3,4) becomes the size 3 by 4.
    CSize(POINT p) { cx = p.x; cy = p.y; }

    // The exact-type forms keep C++20's reversed candidates from tying with the SIZE forms.
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    bool operator==(const CSize& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const CSize& s) const { return !(*this == s); }
    // The compound operators return nothing, so they cannot be chained.
    void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public tagPOINT {
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int initX, int initY) { x = initX; y = initY; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    // Lets a size be used as a point, for instance as an offset added to another point.
    CPoint(SIZE s) { x = s.cx; y = s.cy; }

    void Offset(int xOffset, int yOffset) { x += xOffset; y += yOffset; }
    void Offset(POINT p) { x += p.x; y += p.y; }
    void Offset(SIZE s) { x += s.cx; y += s.cy; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    bool operator==(const CPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CPoint& p) const { return !(*this == p); }
    void operator+=(SIZE s) { x += s.cx; y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx; y -= s.cy; }
    void operator+=(POINT p) { x += p.x; y += p.y; }
    void operator-=(POINT p) { x -= p.x; y -= p.y; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // One point minus another gives the distance between them as a CSize: (5,7) minus (2,3) is the
    // size (3,4). Subtracting a SIZE instead gives a CPoint.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

class CRect : public tagRECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
    // r must point to a rectangle; its four members are copied in.
    CRect(LPCRECT r) { *this = *r; }
    // The size is added to the corner: corner (10,20) with size (30,40) gives (10,20,40,60).
    CRect(POINT topLeft, SIZE size) { left = topLeft.x; top = topLeft.y; right = left + size.cx; bottom = top + size.cy; }
    CRect(POINT topLeft, POINT bottomRight) { left = topLeft.x; top = topLeft.y; right = bottomRight.x; bottom = bottomRight.y; }

    // A reversed rectangle gives a negative width: (10,0,4,0) has width -6.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // The returned reference aliases left and top, so assigning through it moves the corner;
    // BottomRight does the same with right and bottom.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division truncates toward zero: (0,0,5,5) has centre (2,2), and (-5,-5,0,0) has
    // centre (-2,-2).
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Lets a CRect be passed straight to the functions below that take LPRECT or LPCRECT.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty: no area (width or height <= 0). Null: all four members 0.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // Null and empty differ: (5,5,5,5) is empty but not null, and (0,0,0,0) is both.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Right and bottom edges excluded.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    // r must not be null.
    void CopyRect(LPCRECT r) { *this = *r; }
    BOOL EqualRect(LPCRECT r) const { return left == r->left && top == r->top && right == r->right && bottom == r->bottom; }

    // Each side moves out by the given amount, so the width grows by twice x: (10,10,20,20)
    // inflated by (2,3) becomes (8,7,22,23).
    void InflateRect(int x, int y) { left -= x; top -= y; right += x; bottom += y; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // Moves each edge on its own: left and top go out by l and t, right and bottom by r and b.
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // Negative amounts move the edges in; deflating by more than half the width leaves an empty
    // rectangle.
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    // Moves the rectangle and keeps its width and height.
    void OffsetRect(int x, int y) { left += x; right += x; top += y; bottom += y; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Swaps left/right and top/bottom where they are reversed.
    void NormalizeRect();

    // The overlap of two rectangles; empty rectangles give (0,0,0,0) and FALSE.
    BOOL IntersectRect(LPCRECT r1, LPCRECT r2);
    // The smallest rectangle holding both; an empty one is ignored; both empty give (0,0,0,0) and FALSE.
    BOOL UnionRect(LPCRECT r1, LPCRECT r2);
    BOOL SubtractRect(LPCRECT rSrc1, LPCRECT rSrc2);

    bool operator==(const RECT& r) const { return EqualRect(&r) != 0; }
    bool operator!=(const RECT& r) const { return !EqualRect(&r); }
    bool operator==(const CRect& r) const { return EqualRect(&r) != 0; }
    bool operator!=(const CRect& r) const { return !EqualRect(&r); }
    void operator+=(POINT p) { OffsetRect(p); }
    // Subtracting a point offsets by its negation: (10,10,20,20) minus (2,3) becomes (8,7,18,17).
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator+=(SIZE s) { OffsetRect(s); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    // Replaces this rectangle with the overlap; when there is none it becomes (0,0,0,0) and the
    // FALSE result is lost.
    void operator&=(const RECT& r) { IntersectRect(this, &r); }
    void operator|=(const RECT& r) { UnionRect(this, &r); }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    // Builds a new rectangle and leaves both operands unchanged.
    CRect operator&(const RECT& r2) const { CRect r; r.IntersectRect(this, &r2); return r; }
    CRect operator|(const RECT& r2) const { CRect r; r.UnionRect(this, &r2); return r; }
};

// The Win32 rectangle functions, with the same rules as CRect.
BOOL IntersectRect(LPRECT dst, LPCRECT r1, LPCRECT r2);
BOOL UnionRect(LPRECT dst, LPCRECT r1, LPCRECT r2);
BOOL PtInRect(LPCRECT r, POINT p);
BOOL IsRectEmpty(LPCRECT r);
BOOL SetRect(LPRECT r, int l, int t, int rr, int b);
BOOL SetRectEmpty(LPRECT r);
BOOL OffsetRect(LPRECT r, int dx, int dy);
BOOL InflateRect(LPRECT r, int dx, int dy);
BOOL EqualRect(LPCRECT r1, LPCRECT r2);
BOOL CopyRect(LPRECT dst, LPCRECT src);
