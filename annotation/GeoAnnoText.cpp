// Text editing, union and division of annotations.
#include <cmath>
#include <cstring>

#include "annotation/AnnoCharPositions.h"
#include "annotation/AnnoLayout.h"
#include "annotation/AnnoSplit.h"
#include "annotation/DrawGeoAnno.h"
#include "annotation/AnnoBlockDraw.h"
#include "annotation/GeoAnno.h"
#include "core/GeoVectorLayer.h"
#include "core/GeoView.h"
#include "ostrel/Contact.h"
#include "ostrel/Measure.h"
#include "ostrel/Units.h"

namespace {

// A byte above 0x7F is treated as the first byte of a double-byte character; CharBytesAt, SetAt,
// Add and BytesOfFirstChars all use this test to step through the text.
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) > 0x7F; }

// Bytes of character k starting at pos (1 or 2; a lead byte at the very end counts one).
int CharBytesAt(const CString& text, int pos) {
    return (IsLeadByte(text[pos]) && pos + 1 < text.GetLength()) ? 2 : 1;
}

}  // namespace

// ---- per-character editing ----

int CGeoAnno::SetAt(int k, CPoint* point, float* angle, char* text) {
    // Only position type 6, where every character has its own point and angle, is edited per
    // character; any other type returns 0 and changes nothing.
    if (m_nPositionType != 6) return 0;
    // k has to index both the point array and the angle array, since both are written below.
    if (k < 0 || k >= m_aPoints.GetSize() || k >= m_aAngles.GetSize()) return 0;
    if (text != nullptr && text[0] != '\0') {
        // Replacing a character needs k to name one that exists; with a null or empty text only
        // the point and angle are changed.
        if (k >= GetStringCount(m_strText)) return 0;
        const int pos = FindCharPosition(k, m_strText);
        const int oldBytes = CharBytesAt(m_strText, pos);
        // Only the first character of text is taken: two bytes when a lead byte has a byte after
        // it, else one, so "ab" puts in just 'a'.
        const int newBytes = (IsLeadByte(text[0]) && text[1] != '\0') ? 2 : 1;
        // The text is rebuilt around the old character's byte span, so a one-byte character can be
        // replaced by a two-byte one and the other way round.
        CString replaced = m_strText.Left(pos);
        replaced += CString(text, newBytes);
        replaced += m_strText.Mid(pos + oldBytes);
        m_strText = replaced;
    }
    // A null point or angle keeps that value, and the bounds are not recomputed here.
    if (point) m_aPoints[k] = *point;
    if (angle) m_aAngles[k] = *angle;
    return 1;
}

int CGeoAnno::InsertAt(int k, CPoint& start, float angle, CString& text) {
    if (m_nPositionType != 6) return 0;
    const int count = GetStringCount(m_strText);
    if (k < 0 || k > count) return 0;
    // k equal to the count means appending, so pos is then the text length and FindCharPosition is
    // only asked about existing characters.
    const int pos = k == count ? m_strText.GetLength() : FindCharPosition(k, m_strText);
    m_strText = m_strText.Left(pos) + text + m_strText.Mid(pos);
    // CalculatePosForMultiP is given the start point, angle, insertion index and the number of
    // characters inserted, so the arrays follow the new text.
    CalculatePosForMultiP(this, start, angle, k, GetStringCount(text));
    CalculateAnnoBounds();
    return 1;
}

int CGeoAnno::Add(CPoint& point, float angle, const char* text) {
    // Returns 0 for any type other than multi-point, and for a null or empty text.
    if (m_nPositionType != 6 || text == nullptr || text[0] == '\0') return 0;
    const int bytes = (IsLeadByte(text[0]) && text[1] != '\0') ? 2 : 1;
    const int n = GetStringCount(m_strText);
    m_strText += CString(text, bytes);
    // An empty multi-point annotation still holds its one spare entry: reuse it.
    const int size = n == 0 ? 1 : n + 1;
    m_aPoints.SetSize(size);
    m_aAngles.SetSize(size);
    m_aPoints[size - 1] = point;
    m_aAngles[size - 1] = angle;
    CalculateAnnoBounds();
    return 1;
}

int CGeoAnno::DeletePoint(int k) {
    if (m_nPositionType != 6) return 0;
    const int count = GetStringCount(m_strText);
    // count < 2 refuses to delete the only character, so this never leaves a multi-point
    // annotation with no text.
    if (k < 0 || k >= m_aPoints.GetSize() || k >= count || count < 2) return 0;
    const int pos = FindCharPosition(k, m_strText);
    // The character's bytes are removed together with its point and angle, so index k still
    // matches across the text and both arrays.
    m_strText.Delete(pos, CharBytesAt(m_strText, pos));
    m_aPoints.RemoveAt(k);
    m_aAngles.RemoveAt(k);
    CalculateAnnoBounds();
    return 1;
}

void CGeoAnno::MovePoint(int k, POINT d) {
    if (m_nPositionType != 6 || k < 0 || k >= m_aPoints.GetSize()) return;
    // A zero offset returns at once and skips the bounds recalculation.
    if (d.x == 0 && d.y == 0) return;
    m_aPoints[k].Offset(d.x, d.y);
    CalculateAnnoBounds();
}

void CGeoAnno::MovePointTo(int k, POINT p) {
    if (m_nPositionType != 6 || k < 0 || k >= m_aPoints.GetSize()) return;
    // Unlike MovePoint, this always recomputes the bounds, even when the point is unchanged.
    m_aPoints[k] = CPoint(p.x, p.y);
    CalculateAnnoBounds();
}

// ---- union ----

int CGeoAnno::CanBeUnion() const { return (m_nPositionType == 2 || GetFormatStyle()) ? 0 : 1; }

// Mode 0 appends the other text to single-point text; any other mode adds the other's characters
// one by one to a multi-point annotation, each keeping its own point and angle.
int CGeoAnno::UnionAnno(CGeoAnno* other, int mode) {
    if (other == nullptr || !CanBeUnion() || !other->CanBeUnion()) return 0;
    if (mode == 0) {
        if (m_nPositionType == 6) return 0;
        m_strText += other->m_strText;
    } else {
        if (m_nPositionType != 6) return 0;
        if (other->m_nPositionType == 6) {
            const int n = GetStringCount(other->m_strText);
            for (int k = 0; k < n; ++k) {
                CPoint p;
                float a = 0.0f;
                // ch holds up to two bytes plus the zero that ends it; a character that GetAt
                // rejects is skipped.
                char ch[3] = {0, 0, 0};
                if (other->GetAt(k, &p, &a, ch)) Add(p, a, ch);
            }
        } else {
            // Other text is copied into a temporary, turned into multi-point form and merged by
            // the recursive call; other itself is only read. If the conversion does not give type
            // 6, nothing is added but 1 is still returned.
            CGeoAnno* spread = new CGeoAnno();
            spread->Copy(*other, 0, 1);
            ConvertToMultiPoint(spread);
            if (spread->m_nPositionType == 6) UnionAnno(spread, mode);
            // The temporary is detached from its layer before it is deleted.
            spread->DetachLayer(1);
            delete spread;
        }
    }
    CalculateAnnoBounds();
    return 1;
}

int CGeoAnno::UnionAnno(CTypedPtrList<CObList, CGeoVectorObject*>& list, int mode) {
    POSITION pos = list.GetHeadPosition();
    if (pos != nullptr) {
        CGeoAnno* first = dynamic_cast<CGeoAnno*>(list.GetHead());
        if (first != nullptr) {
            // The first element supplies the record, margins, view and layer for the result; the
            // unit is set to 3, as DivideAnnoIntoTwoParts also does for its parts.
            SetGeoAnno(first->MakeGeoAnno());
            m_Margins = first->m_Margins;
            CGeoVectorObject::SetGeoView(first->GetGeoView());
            SetUnit(3);
            // The layer changes only when the first element has a non-null layer that differs from
            // this one, and any current layer is detached first.
            if (first->GetLayer() != nullptr && first->GetLayer() != GetLayer()) {
                if (GetLayer() != nullptr) DetachLayer(1);
                AttachLayer(first->GetLayer());
            }
        }
    }
    if (mode != 0) {
        // In multi-point mode the result starts empty with one spare entry at (0, 0), which the
        // first Add reuses, and then every element, the first included, is merged in.
        m_nPositionType = 6;
        m_strText.Empty();
        SetPoints(1);
        m_aPoints[0] = CPoint(0, 0);
        m_aAngles[0] = 0.0f;
    } else {
        m_nPositionType = 0;
        // A multi-point first element leaves one entry per character: single-point text keeps one.
        m_aPoints.SetSize(1);
        m_aAngles.SetSize(1);
        // In mode 0 the merge starts after the first element, whose record was just taken over.
        if (pos != nullptr) list.GetNext(pos);
    }
    while (pos != nullptr) {
        CGeoAnno* anno = dynamic_cast<CGeoAnno*>(list.GetNext(pos));
        // Elements that are not annotations are skipped, and so is this object itself, so it is
        // never merged into itself.
        if (anno != nullptr && anno != this) UnionAnno(anno, mode);
    }
    CalculateAnnoBounds();
    return 1;
}

// ---- division ----

namespace {

// Angles here are in tenths of a degree, so angle * kFullPi / 1800 gives radians: 900 gives pi/2.
const double kFullPi = 3.141592653589793;

// Bytes taken by the first n characters; a CR counts no character and takes the byte after it along.
int BytesOfFirstChars(const CString& text, int n) {
    // Example: "ab\r\ncd" with n = 3 steps 'a' to 1, 'b' to 2, the CR pair to 4 and 'c' to 5, and
    // returns 5.
    const int len = text.GetLength();
    int pos = 0, counted = 0;
    while (pos < len && counted < n) {
        if (text[pos] == '\r') {
            pos += 2;
            continue;
        }
        pos += (IsLeadByte(text[pos]) && pos + 1 < len) ? 2 : 1;
        ++counted;
    }
    // The clamp covers a last step that goes past the end, such as a CR as the final byte.
    return pos < len ? pos : len;
}

}  // namespace

// The point is hit-tested against the character boxes. On a hit, a and b are set to the ends of a
// cut line next to that character, and the return is the cut index or the byte count before the
// cut; -1 means a miss.
int CGeoAnno::GetPointPositionInAnno(CPoint p, CPoint& a, CPoint& b, int flag, int wantIndex) {
    CRect bounds = m_rcBounds;
    bounds.NormalizeRect();
    // A point outside the normalized bounds is rejected before any layout is done.
    if (p.x < bounds.left || p.x > bounds.right || p.y < bounds.top || p.y > bounds.bottom) return -1;

    const int style = GetArrayStyle();
    const bool echelon = style == ARRAY_ECHELON;
    const bool multiPoint = m_nPositionType == 6;
    // Characters of a multi-point annotation carry their own turns (undone per character below), so
    // only other text is taken into its own frame as a whole.
    const bool frameTurn = !echelon && !multiPoint;
    const CPoint origin = m_aPoints[0];
    const double turn = m_fOrientAngle * kFullPi / 1800.0;
    if (frameTurn) p = CPoint(RotatePoint(p, origin, -turn));

    CArray<POINT, POINT> pts;
    CUIntArray widths;
    int h = 0;
    // The layout gives each character's corner and width and one common height h.
    GetPositionPointArray(this, pts, widths, h, 0, 1);
    const int n = static_cast<int>(pts.GetSize());
    if (n == 0) return -1;

    CStringArray rows;
    const bool multiRow = CalculateMultiLineRows(m_strText, rows, ARRAY_HORIZONTAL) > 1;
    // Several rows, a vertical array or format style all make the cut run across the character's
    // width instead of along its height.
    const bool columnLike = multiRow || style == ARRAY_VERTICAL || GetFormatStyle();
    int hit = -1;
    // The loop stops at the first character whose box holds the point.
    for (int i = 0; i < n && hit < 0; ++i) {
        CPoint q = p;
        if (multiPoint) {
            // Into the character's own frame: undo its turn about its anchor point.
            char ch[3];
            CPoint anchor;
            float angle = 0.0f;
            if (GetAt(i, &anchor, &angle, ch)) q = CPoint(RotatePoint(q, anchor, -(angle * 3.1415926 / 1800.0)));
            const CSize off = GetCharAlignOffset(m_byAlignType, static_cast<int>(widths[i]), h, 1.0);
            CPoint corner(anchor.x - off.cx, anchor.y - off.cy);
            // For align types 2, 5 and 8, h is also subtracted from the corner's y.
            if (m_byAlignType == 2 || m_byAlignType == 5 || m_byAlignType == 8) corner.y -= h;
            pts[i] = corner;
        }
        // In this frame a box runs from y up to y + h.
        int left = pts[i].x, right = pts[i].x + static_cast<int>(widths[i]), bottom = pts[i].y, top = pts[i].y + h;
        if (style == ARRAY_HORIZONTAL && !multiPoint) {
            // Inner edges are widened by half the column spacing (the row spacing for vertical
            // text), so a point in the gap between two characters hits the nearer one; the outer
            // edges of the first and last characters are not widened.
            if (i > 0) left -= m_nColSpace / 2;
            if (i < n - 1) right += m_nColSpace / 2;
        } else if (style == ARRAY_VERTICAL) {
            if (i > 0) top += m_nRowSpace / 2;
            if (i < n - 1) bottom -= m_nRowSpace / 2;
        }
        if (q.x >= left && q.x <= right && q.y >= bottom && q.y <= top) {
            hit = i;
            // p becomes the point in the hit character's own frame, which the side choice below
            // uses.
            p = q;
        }
    }
    if (hit < 0) return -1;

    const int x = pts[hit].x, y = pts[hit].y, w = static_cast<int>(widths[hit]);
    int k = hit;
    if (multiPoint) {
        GetAt(hit, &a, nullptr, nullptr);
    } else if (!columnLike || flag) {
        // Along a row the cut falls after the hit when the point is past its middle; doubling both
        // sides avoids halving w. Example: x = 100, w = 40, p.x = 130 gives 260 > 240, so the cut
        // is at 140 and k stays hit. The first character always cuts after itself and the last one
        // always cuts before.
        if (hit == 0 || (hit < n - 1 && 2 * p.x > 2 * x + w)) {
            a = CPoint(x + w, y);
        } else {
            k = hit - 1;
            a = CPoint(x, y);
        }
    } else {
        // In a column the upper half cuts before the hit, with k = hit - 1 and a at y + h. A lone
        // character gives k = -1.
        if (hit == n - 1 || (hit > 0 && 2 * p.y > 2 * y + h)) {
            k = hit - 1;
            a = CPoint(x, y + h);
        } else {
            a = CPoint(x, y);
        }
    }
    // b is the other end of the cut: up by h for echelon text, across the width for column-like
    // text, and otherwise up through a.
    if (echelon)
        b = CPoint(a.x, a.y + h);
    else if (columnLike)
        b = CPoint(x + w, a.y);
    else
        b = CPoint(a.x, y + h);
    // The ends are turned back about the first point by the same angle that was undone above.
    if (frameTurn) {
        a = CPoint(RotatePoint(a, origin, turn));
        b = CPoint(RotatePoint(b, origin, turn));
    }
    // k = -1 gives BytesOfFirstChars(text, 0), which is 0 bytes.
    return wantIndex ? k : BytesOfFirstChars(m_strText, k + 1);
}

void CGeoAnno::GetPointPositionInAnno(int k, CPoint& a, CPoint& b) {
    if (m_nPositionType == 6) {
        // For multi-point text both ends are the character's own point; a k out of range leaves a
        // and b unchanged.
        if (k >= 0 && k < m_aPoints.GetSize()) a = b = m_aPoints[k];
        return;
    }
    CArray<POINT, POINT> pts;
    CUIntArray widths;
    int h = 0;
    GetPositionPointArray(this, pts, widths, h, 0, 1);
    if (k < 0 || k >= pts.GetSize()) return;
    const int style = GetArrayStyle();
    CStringArray rows;
    const bool columnLike = CalculateMultiLineRows(m_strText, rows, ARRAY_HORIZONTAL) > 1 ||
                            style == ARRAY_VERTICAL || GetFormatStyle();
    const int x = pts[k].x, y = pts[k].y, w = static_cast<int>(widths[k]);
    if (columnLike) {
        a = CPoint(x, y);
        b = CPoint(x + w, y);
    } else {
        a = CPoint(x + w, y);
        b = CPoint(x + w, y + h);
    }
    // As in the hit test, echelon text is not turned and all other text is turned about its first
    // point.
    if (style != ARRAY_ECHELON) {
        const CPoint origin = m_aPoints[0];
        const double turn = m_fOrientAngle * kFullPi / 1800.0;
        a = CPoint(RotatePoint(a, origin, turn));
        b = CPoint(RotatePoint(b, origin, turn));
    }
}

void CGeoAnno::DivideAnnoIntoTwoParts(CPoint p, CTypedPtrList<CObList, CGeoVectorObject*>& list) {
    CPoint a, b;
    // k is the cut index, or -1 on a miss.
    const int k = GetPointPositionInAnno(p, a, b, 0, 1);
    CStringArray rows;
    if (m_nPositionType == 6) {
        SplitMultiPointAnno(this, k, list);  // before the character hit
        return;
    }
    if (CalculateMultiLineRows(m_strText, rows, ARRAY_HORIZONTAL) > 1) {
        // After the row that holds character k (characters counted across the rows).
        int row = -1;
        // Example: rows "ab" and "cde" with k = 3 give totals 2 and then 5, so row 1 is chosen; k
        // = -1 leaves row at -1.
        for (int i = 0, first = 0; k >= 0 && i < rows.GetSize(); ++i) {
            first += GetStringCount(rows[i]);
            if (k < first) {
                row = i;
                break;
            }
        }
        SplitRowsAnno(this, row, list);
        return;
    }
    // On a miss, single-row text is not divided and the list is left as it was.
    if (k < 0) return;
    const int n = BytesOfFirstChars(m_strText, k + 1);
    const CString left = m_strText.Left(n);
    const CString right = m_strText.Mid(n);

    const int style = GetArrayStyle();
    const bool vertical = style == ARRAY_VERTICAL;
    const int s = vertical ? m_nRowSpace : m_nColSpace;
    double theta = m_fOrientAngle * kFullPi / 1800.0;
    // Vertical text is spaced along the direction turned a quarter turn from its orientation.
    if (vertical) theta += kFullPi / 2;
    // half is half the spacing along that direction, so the parts sit at a - half and a + half
    // with the spacing between them. Example: angle 0 and s = 20 give (10, 0).
    const CPoint half(static_cast<int>(std::trunc(std::cos(theta) * s / 2)),
                      static_cast<int>(std::trunc(std::sin(theta) * s / 2)));

    GEOANNO first = MakeGeoAnno();
    // For vertical text the halves swap, so the first part gets the text after the cut.
    first.m_strText = vertical ? right : left;
    // An echelon first part keeps the original position and align type.
    if (style != ARRAY_ECHELON) {
        first.m_nAlignType = vertical ? 2 : 6;
        first.m_ptPosition = a - half;
    }
    GEOANNO second = MakeGeoAnno();
    second.m_strText = vertical ? left : right;
    second.m_nAlignType = 0;
    second.m_ptPosition = a + half;

    // Each part takes this annotation's view, unit and class ID.
    for (GEOANNO* r : {&first, &second}) {
        CGeoAnno* part = new CGeoAnno(*r);
        part->CGeoVectorObject::SetGeoView(GetGeoView());
        part->SetUnit(3);
        part->SetObjectClassID(GetObjectClassID());
        // The part knows its layer but is not yet in its list: the caller owns it until it adds it.
        part->m_pLayer = m_pLayer;
        list.AddTail(part);
    }
}

// ---- conversion ----

int CGeoAnno::FindPosition(const GEOVIEW& style, CPoint p1, CPoint p2,
                           CTypedPtrList<CObList, CGeoAccessorialObject*>& list) {
    // Empty, formatted and echelon text return 0, and so does any position type other than 0 to 3.
    if (m_strText.IsEmpty() || GetFormatStyle() || GetArrayStyle() == ARRAY_ECHELON) return 0;
    const int type = m_nPositionType;
    if (type != 0 && type != 1 && type != 2 && type != 3) return 0;
    GEOANNO r = MakeGeoAnno();
    CPoint c[4] = {r.m_ptPosition, r.m_ptPosition, r.m_ptPosition, r.m_ptPosition};
    // c receives the four corners of the text's box.
    GetFourSquarePoint(r, c, 0, nullptr);

    // The corners are those of the unturned text, and the layout finds characters in that frame too, so
    // the segment is turned back into it (box text is never turned).
    POINT a = p1, b = p2;
    if (type != 2) {
        const POINT centre = r.m_ptRotateCenter;
        const double turn = GetEscapeAngle(0) * 3.1415926 / 1800.0;
        a = RotatePoint(a, centre, -turn);
        b = RotatePoint(b, centre, -turn);
    }
    POINT x1{0, 0}, x2{0, 0};
    if (type == 0 || type == 1) {
        // Types 0 and 1 cross edges c0-c1 and c3-c2, and types 2 and 3 cross edges c0-c3 and
        // c1-c2. The segment has to meet both edges, or 0 is returned.
        if (!Intersection(a, b, c[0], c[1], x1) || !Intersection(a, b, c[3], c[2], x2)) return 0;
    } else if (!Intersection(a, b, c[0], c[3], x1) || !Intersection(a, b, c[1], c[2], x2)) {
        return 0;
    }
    // Output mode 3 makes the layout pass, run here without a device context, report the row index
    // found at the work point.
    r.m_nOutputMode = 3;
    r.m_nIndexResult = 0;
    // The work point is the midpoint of the two crossings, rounded half up: 10 and 15 give 13.
    r.m_nWorkX = static_cast<int>(std::trunc((static_cast<double>(x1.x) + x2.x) / 2.0 + 0.5));
    r.m_nWorkY = static_cast<int>(std::trunc((static_cast<double>(x1.y) + x2.y) / 2.0 + 0.5));
    if (type == 2) {
        tagGEORECT margins = m_Margins;
        DrawBoxedAnno(nullptr, 10000, 10000, CPoint(0, 0), CPoint(0, 0), style, r, &margins, nullptr, 0, 0, 1);
    } else {
        DrawGeoAnno(nullptr, 10000, 10000, CPoint(0, 0), CPoint(0, 0), style, r, nullptr, 0, nullptr, nullptr, 0, 1);
    }
    // The layout counts the bytes of the rows it passed, without their separators: the cut goes where
    // that content ends in the text, at the start of the next row. A cut before the first byte or after
    // the last would leave one part without text.
    int end = 0;
    const int cut = SkipRowContent(m_strText, r.m_nIndexResult, type != 2, &end);
    if (r.m_nIndexResult <= 0 || cut <= 0 || cut >= m_strText.GetLength()) return 0;
    // The layout leaves the record with its last row's position, align type and spacing; the parts are
    // made from the annotation's own record with the hit's index and point.
    GEOANNO hit = MakeGeoAnno();
    hit.m_nIndexResult = cut;
    hit.m_nWorkX = r.m_nWorkX;
    hit.m_nWorkY = r.m_nWorkY;
    CString text = m_strText;
    // SplitAnnoAtHit gets a copy of the text, and this annotation is passed as the source.
    if (!SplitAnnoAtHit(10000, 10000, text, GetPositionPoint(0), hit, style, list, this)) return 0;
    // The first part ends where its last row does, without the separators after it.
    POSITION pos = list.GetTailPosition();
    // The element before the tail is taken as the first part; with only one element in the list
    // pos becomes null and no name is set.
    list.GetPrev(pos);
    if (CGeoAnno* first = pos ? dynamic_cast<CGeoAnno*>(list.GetAt(pos)) : nullptr) first->SetName(m_strText.Left(end));
    return 1;
}

int CGeoAnno::GeoAnnoCanBeSpit() const {
    const GEOVIEW view = GetSelfGeoView();
    const DWORD flags = view.m_dwTextFlags;
    // Underline, strike or emphasis, opaque text, and a shown or filled frame each return 1 before
    // the position type is checked.
    if (flags & (GEOVIEW_TEXT_UNDERLINE | GEOVIEW_TEXT_STRIKE | GEOVIEW_TEXT_EMPHASIS)) return 1;
    if (!(flags & GEOVIEW_TEXT_TRANSPARENT)) return 1;
    if (GetShowFrame() || GetFillFrame()) return 1;
    switch (m_nPositionType) {
    case 0:
    case 1:
    case 3: {
        if (GetFormatStyle()) return 1;
        CStringArray rows;
        const int n = CalculateMultiLineRows(m_strText, rows, GetArrayStyle());
        if (n > 1) return 1;
        // A single row counts only when the column spacing is positive.
        return (n == 1 && m_nColSpace > 0) ? 1 : 0;
    }
    case 2:
        return 1;
    case 6:
        // Multi-point text needs more than one point.
        return m_aPoints.GetSize() > 1 ? 1 : 0;
    default:
        return 0;
    }
}

int ConvertGeoAnnoToPartAnno(CGeoAnno* a, CTypedPtrList<CObList, CGeoVectorObject*>& list, CGeoVectorLayer* layer) {
    if (a == nullptr) return 0;
    const CString text = a->GetName();
    const int count = GetStringCount(text);
    // Multi-point text gives one annotation per character at its own point and escape angle; the
    // loop stops at the first character GetAt rejects and still returns 1. These parts go to the
    // source's layer, while the row case below uses the layer argument.
    if (a->GetPositionType() == 6) {
        for (int k = 0; k < count; ++k) {
            CPoint p;
            float angle = 0.0f;
            char ch[3] = {0, 0, 0};
            if (!a->GetAt(k, &p, &angle, ch)) break;
            GEOANNO r = a->MakeGeoAnno();
            r.m_strText = ch;
            r.m_ptPosition = p;
            r.m_fEscapeAngle = angle;
            CGeoAnno* part = new CGeoAnno(r);
            part->CGeoVectorObject::SetGeoView(a->GetGeoView());
            if (a->GetLayer() != nullptr) part->AttachLayer(a->GetLayer());
            list.AddTail(part);
            part->CalculateAnnoBounds();
        }
        return 1;
    }
    CStringArray rows;
    // Anything other than one plain horizontal row goes to ConvertGeoAnnoToPartion.
    if (a->GetFormatStyle() || a->GetArrayStyle() != ARRAY_HORIZONTAL ||
        CalculateMultiLineRows(text, rows, ARRAY_HORIZONTAL) != 1)
        return ConvertGeoAnnoToPartion(a, a->GetGeoView(), list, layer);

    const int cw = a->GetCharWidthA();
    const int h = a->GetCharHeight();
    const int space = a->GetSpace();
    const int len = text.GetLength();
    // x offsets of every character along the row.
    CArray<int, int> offsets;
    CArray<int, int> widths;
    int x = 0, bytes = 0, chars = 0, pos = 0;
    while (pos < len) {
        const int start = pos;
        NextCharPos(static_cast<LPCSTR>(text), pos, len);
        offsets.Add(x);
        bytes += pos - start;
        ++chars;
        // cw is the width per two bytes, and each character adds one spacing. Example: cw = 40 and
        // space = 4 with 'a' then a double-byte character gives ends at 24 and 68, widths 20 and
        // 40, and W = 64. The LONGLONG keeps bytes * cw from overflowing.
        const int next = static_cast<int>(static_cast<LONGLONG>(bytes) * cw / 2) + chars * space;
        widths.Add(next - x - space);
        x = next;
    }
    const int W = x - space;
    const int align = a->GetAlignType();
    // align / 3 picks the horizontal place of the anchor and align % 3 the vertical one, so align
    // 4 is the centre; origin is the row's corner with offsets 0.
    const int col = align / 3, row = align % 3;
    const CPoint p0 = a->GetPositionPoint(0);
    const CPoint origin(p0.x - (col == 1 ? W / 2 : col == 2 ? W : 0), p0.y - (row == 1 ? h / 2 : row == 2 ? h : 0));
    const double turn = a->GetOrientAngle() * kFullPi / 1800.0;
    pos = 0;
    for (int i = 0; i < offsets.GetSize(); ++i) {
        const int start = pos;
        NextCharPos(static_cast<LPCSTR>(text), pos, len);
        GEOANNO r = a->MakeGeoAnno();
        r.m_strText = text.Mid(start, pos - start);
        CGeoAnno* part = new CGeoAnno(r);
        part->CGeoVectorObject::SetGeoView(a->GetGeoView());
        if (layer != nullptr) part->AttachLayer(layer);
        part->SetObjectClassID(a->GetObjectClassID());
        list.AddTail(part);
        // Each character keeps the text's align type, so its anchor sits at the same place of its own
        // box as the text's anchor does of the whole row: the character stays where it stood.
        const int w = widths[i];
        const POINT at = {origin.x + offsets[i] + (col == 1 ? w / 2 : col == 2 ? w : 0),
                          origin.y + (row == 1 ? h / 2 : row == 2 ? h : 0)};
        // The anchor is turned about p0 by the text's orientation, and the part is moved by the
        // distance from p0.
        const POINT target = RotatePoint(at, p0, turn);
        part->Move(CSize(target.x - p0.x, target.y - p0.y));
    }
    return 1;
}

int AddAnnoListtoLayer(CTypedPtrList<CObList, CGeoVectorObject*>& list, CGeoVectorLayer* from, CGeoVectorLayer* to) {
    if (from == nullptr) return 0;
    // A null target means the source layer, and a null source returns 0.
    if (to == nullptr) to = from;
    POSITION pos = list.GetHeadPosition();
    if (to == from) {
        while (pos != nullptr) {
            CGeoVectorObject* obj = list.GetNext(pos);
            if (obj != nullptr) obj->AttachLayer(to);
        }
        return 1;
    }
    const CRect fromMm = from->GetBoundsInMillimeter();
    const CRect toMm = to->GetBoundsInMillimeter();
    // The offset between the two layers' bounds is in millimetres and is converted from unit 3 to
    // each object's own unit before the move.
    const CSize dMm(fromMm.left - toMm.left, fromMm.top - toMm.top);
    while (pos != nullptr) {
        CGeoVectorObject* obj = list.GetNext(pos);
        if (obj == nullptr) continue;
        // Each object is detached from the source before it moves and is attached to the target
        // afterwards.
        obj->DetachLayer(1);
        SIZE d = dMm;
        ::ChangeUnit(3, obj->GetUnit(), d, 1.0);
        obj->Move(CSize(d.cx, d.cy));
        obj->AttachLayer(to);
    }
    return 1;
}

void CGeoAnno::ConvertGeoAnnoToVectorPath(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                          const GEOVIEW& view, CTypedPtrList<CObList, CGeoVectorObject*>& list,
                                          RECT* pClip, int xorMode, int nWord8, int scaleWidths) {
    // RemoveAll only empties the pointer list; any objects it held are not deleted here.
    list.RemoveAll();
    GEOANNO r = MakeGeoAnno();
    // Output mode 1 makes the drawing pass put what it draws into list as objects.
    r.m_nOutputMode = 1;
    r.m_pOutputList = &list;
    // The margins and format are passed as copies, so the drawing pass cannot change this
    // annotation's own values.
    tagGEORECT margins = m_Margins;
    tagGEOFORMAT format = m_Format;
    OnDrawAnno(pDC, scale, scale2, origin, offset, view, r, pClip, xorMode, &margins, &format, nWord8, scaleWidths);
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CGeoVectorObject* obj = list.GetNext(pos);
        if (obj != nullptr) obj->SetObjectClassID(GetObjectClassID());
    }
}

void CGeoAnno::ConvertGeoAnnoToAnnoList(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset,
                                        const GEOVIEW& view, CTypedPtrList<CObList, CGeoVectorObject*>& list,
                                        RECT* pClip, int xorMode, int nWord8, int scaleWidths) {
    list.RemoveAll();
    GEOANNO r = MakeGeoAnno();
    r.m_nOutputMode = 2;
    r.m_pOutputList = &list;
    // Text that GeoAnnoCanBeSpit rejects gets only its background, and only when it is opaque, so
    // transparent text of that kind leaves the list empty.
    if (GeoAnnoCanBeSpit()) {
        tagGEORECT margins = m_Margins;
        tagGEOFORMAT format = m_Format;
        OnDrawAnno(pDC, scale, scale2, origin, offset, view, r, pClip, xorMode, &margins, &format, nWord8,
                   scaleWidths);
    } else if (!(view.m_dwTextFlags & GEOVIEW_TEXT_TRANSPARENT)) {
        DrawAnnoBackground(pDC, scale, scale2, origin, offset, view, r, pClip, xorMode, nullptr);
    }
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CGeoVectorObject* obj = list.GetNext(pos);
        if (obj != nullptr) obj->SetObjectClassID(GetObjectClassID());
    }
}

int ConvertGeoAnnoToPath(CGeoAnno* a, const GEOVIEW& view, CTypedPtrList<CObList, CGeoVectorObject*>& list, int k,
                         CGeoVectorLayer* layer) {
    if (a == nullptr || k <= 0) return 0;
    // d is the larger of the character width and height.
    const int d = a->GetCharWidthA() > a->GetCharHeight() ? a->GetCharWidthA() : a->GetCharHeight();
    // k * (d / (k * 50)) is d / 50; worked in integers it would be 0 for any d below 50 k.
    int scale = static_cast<int>(std::trunc(d / 50.0 + 0.5));
    // Example: d = 120 gives trunc(2.9) = 2, while d = 20 gives 0, which is raised to 1.
    if (scale < 1) scale = 1;
    {
        // The client DC of the main window is released at the end of this block, before the
        // objects are moved between layers.
        CClientDC dc(AfxGetMainWnd());
        a->ConvertGeoAnnoToVectorPath(&dc, static_cast<UINT>(scale), static_cast<UINT>(k), CPoint(0, 0), CPoint(0, 0),
                                      view, list, nullptr, 0, 0, 1);
    }
    return AddAnnoListtoLayer(list, dynamic_cast<CGeoVectorLayer*>(a->GetLayer()), layer);
}

int ConvertGeoAnnoToList(CGeoAnno* a, const GEOVIEW& view, CTypedPtrList<CObList, CGeoVectorObject*>& list,
                         CGeoVectorLayer* layer) {
    if (a == nullptr) return 0;
    {
        CClientDC dc(AfxGetMainWnd());
        a->ConvertGeoAnnoToAnnoList(&dc, 10000, 10000, CPoint(0, 0), CPoint(0, 0), view, list, nullptr, 0, 0, 1);
    }
    return AddAnnoListtoLayer(list, dynamic_cast<CGeoVectorLayer*>(a->GetLayer()), layer);
}

int ConvertGeoAnnoToPartion(CGeoAnno* a, const GEOVIEW& view, CTypedPtrList<CObList, CGeoVectorObject*>& list,
                            CGeoVectorLayer* layer) {
    // Box text (type 2) returns 0. Output mode 5 is drawn at scale 50000 with the annotation's own
    // format.
    if (a == nullptr || a->GetPositionType() == 2) return 0;
    list.RemoveAll();
    GEOANNO r = a->MakeGeoAnno();
    r.m_nOutputMode = 5;
    r.m_pOutputList = &list;
    tagGEOFORMAT format = a->MakeGeoFormat();
    {
        CClientDC dc(AfxGetMainWnd());
        DrawGeoAnno(&dc, 50000, 50000, CPoint(0, 0), CPoint(0, 0), view, r, nullptr, 0, nullptr, &format, 0, 1);
    }
    return AddAnnoListtoLayer(list, dynamic_cast<CGeoVectorLayer*>(a->GetLayer()), layer);
}
