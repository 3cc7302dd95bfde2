/*
 * Builds attribute label text for vector objects and places it with the point labeller.
 * ShowAttributeAnnotationLabel first drops the class label's field names that the layer cannot
 * supply. For each object it calls GetAttributeByClassField to collect one value per name and
 * CreateGClassAttibuteLabel to put them into the template, then hands each anchor point to
 * AutoLabelGeoPoint. In create mode the labeller appends annotation objects to a local list, which
 * is then moved into the target layer and given one class id. The helpers in the anonymous
 * namespace match pseudo-field names, escape formatted text and cut float decimals.
 */
#include "annotation/AttributeLabel.h"

#include "annotation/AutoLabelPoint.h"
#include "annotation/GeoAnno.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPoint.h"
#include "vector/GeoPolygonLine.h"

#include <ostrel/CenPos.h>
#include <tamsel/ValueConvert.h>

#include <cmath>
#include <vector>

namespace {

// Pseudo-field names, compared exactly with template field names. They are answered from the
// object and its layer, not from the attribute record.
const char* const kLayerName = "图层名";
const char* const kElevation = "高程";
const char* const kClassName = "地物名称";
const char* const kClassCode = "地物编码";

// Lets the field-list pruning keep these names, since no theme or class field holds them.
bool IsPseudoField(const CString& name) {
    return name == kLayerName || name == kElevation || name == kClassName || name == kClassCode;
}

// Byte range treated as the first byte of a double-byte character; the byte after it is copied
// unchanged.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Backslashes before the special characters of formatted text, stepping over double-byte characters.
CString Escape(const CString& text) {
    std::string out;
    const char* s = text;
    const int n = text.GetLength();
    // A special character directly after a single-byte backslash gets no extra backslash. A
    // double-byte pair clears the flag, so a trail byte never counts as a backslash.
    bool escaped = false;  // the previous character was a single-byte backslash
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // A lead byte in the last position has no trail byte, so it falls through to the
        // single-byte path.
        if (IsLeadByte(c) && i + 1 < n) {
            out += s[i];
            out += s[++i];
            escaped = false;
            continue;
        }
        // Example: a|b becomes a\|b, and (x) becomes \(x\).
        if ((c == '|' || c == '/' || c == '@' || c == '(' || c == ')' || c == '\\') && !escaped) out += '\\';
        out += static_cast<char>(c);
        escaped = c == '\\';
    }
    return CString(out.c_str());
}

// Cuts the decimals of a float's text after the last '.'; no rounding.
CString CutDecimals(const CString& text, int precision) {
    // Example: 3.14159 with precision 2 gives Left(4) = 3.14, and with precision 0 it gives 3.
    // Left returns the whole text when asked for more, so 2.5 with precision 3 stays 2.5. Text
    // without a '.' comes back unchanged.
    const int dot = text.ReverseFind('.');
    if (dot < 0) return text;
    if (precision < 0) precision = 1;
    if (precision == 0) return text.Left(dot);
    return text.Left(dot + 1 + precision);
}

// Collects the field infos of the layer's theme in the theme's own field order. The caller must
// pass a non-null layer.
std::vector<CDaoFieldInfo> ThemeFields(CGeoVectorLayer* layer) {
    std::vector<CDaoFieldInfo> out(static_cast<size_t>(layer->m_Theme.GetFieldCount()));
    for (int i = 0; i < layer->m_Theme.GetFieldCount(); ++i) layer->m_Theme.GetFieldInfo(i, out[i]);
    return out;
}

}  // namespace

int GetAttributeByClassField(CGeoVectorObject* pObject, CStringArray& names, CGeoValueList& values) {
    values.RemoveAll();
    if (!pObject) return 0;
    // A layer that is not a CGeoVectorLayer gives null here. Then only pseudo-fields get values,
    // and every other name gets empty text.
    CGeoVectorLayer* layer = dynamic_cast<CGeoVectorLayer*>(pObject->GetLayer());
    const UINT classID = pObject->GetObjectClassID();
    CGeoGClass gc;
    // hasClass stays false when there is no layer or the layer does not know the class id; class
    // fields are then not looked up.
    bool hasClass = layer && layer->GetGClass(classID, gc);
    // The record is copied into a vector so that fields can be read by index. Theme fields come
    // first, class fields follow them.
    std::vector<COleVariant> record;
    if (layer && layer->GetAttributeDatabase()) {
        CGeoValueList list;
        // A failed lookup leaves record empty, so every field name falls back to the empty
        // default.
        if (layer->GetAttribute(pObject->GetUserID(), &list, classID))
            for (POSITION pos = list.GetHeadPosition(); pos;) record.push_back(list.GetNext(pos));
    }
    const int themeCount = layer ? layer->m_Theme.GetFieldCount() : 0;
    for (int i = 0; i < names.GetSize(); ++i) {
        const CString& name = names[i];
        // Default for names that no branch fills: empty text, which CreateGClassAttibuteLabel
        // later turns into one blank.
        COleVariant value{CString("")};
        if (name == kLayerName) {
            value = COleVariant(layer ? layer->GetObjectName() : CString(""));
        } else if (name == kElevation) {
            value = COleVariant(pObject->GetZ(0));
        } else if (name == kClassName) {
            value = COleVariant(pObject->GetGClassName());
        } else if (name == kClassCode) {
            value = COleVariant(static_cast<LONG>(classID), VT_I4);
        } else if (layer) {
            // A theme field wins over a class field of the same name.
            int at = layer->m_Theme.FindField(name);
            if (at < 0 && hasClass) {
                const int own = gc.FindField(name);
                // Class fields are indexed after all theme fields. Example: with 5 theme fields,
                // class field 2 is read from record[7].
                if (own >= 0) at = own + themeCount;
            }
            // An index beyond the record, as with a short record or none, keeps the empty default.
            if (at >= 0 && at < static_cast<int>(record.size())) value = record[at];
        }
        // values stays aligned one to one with names; CreateGClassAttibuteLabel walks both in
        // step.
        values.AddTail(value);
    }
    return 1;
}

int CreateGClassAttibuteLabel(CStringArray& names, CGeoValueList& values, CString& label,
                              int precision, int bFormatText) {
    bool content = false;
    POSITION pos = values.GetHeadPosition();
    // Stops at whichever list ends first, so surplus names are never replaced.
    for (int i = 0; i < names.GetSize() && pos; ++i) {
        COleVariant& value = values.GetNext(pos);
        CString text = VartoString(&value);
        if (text.IsEmpty()) {
            text = " ";
        } else {
            content = true;
            // Only VT_R4 and VT_R8 are cut; integers and strings keep their text as VartoString
            // gives it.
            if (value.vt == VT_R4 || value.vt == VT_R8) text = CutDecimals(text, precision);
        }
        // Escaping comes after cutting, so the '.' search sees the plain number text.
        if (bFormatText) text = Escape(text);
        // Every occurrence is replaced. Example: value 12.345 of type VT_R8 with precision 1 turns
        // "H=%NAME%" into "H=12.3".
        label.Replace(CString("%") + names[i] + "%", text);
    }
    // content is false only when every value rendered empty. values is then cleared and the caller
    // skips the object.
    if (!content) {
        values.RemoveAll();
        return 0;
    }
    return 1;
}

void ShowAttributeAnnotationLabel(CDC* dc, CPoint& origin, CPoint& offset, CRect& area, CGeoVectorLayer* layer,
                                  CGeoClassLabel& settings, CTypedPtrList<CObList, CGeoVectorObject*>& objects,
                                  int scale, int labelScale, ANNOLABELTYPE kind, CGeoVectorLayer* target, int fitText,
                                  CSymbolLibIO* symbols) {
    if (!layer || objects.IsEmpty() || (kind == ANNOLABEL_CREATE && !target)) return;

    // The field list, without names the layer cannot give.
    CStringArray names;
    settings.GetFieldList(names);
    CGeoGClass gc;
    const bool hasClass = layer->GetGClass(settings.GetClassID(), gc) != 0;
    const std::vector<CDaoFieldInfo> themeFields = ThemeFields(layer);
    // Walks backwards so that RemoveAt, which shifts later names down, does not disturb the
    // indices still to visit.
    for (int i = names.GetSize() - 1; i >= 0; --i) {
        if (IsPseudoField(names[i]) || layer->m_Theme.FindField(names[i]) >= 0) continue;
        if (hasClass && gc.FindField(names[i]) >= 0) continue;
        names.RemoveAt(i);
    }

    // para holds the settings shared by all anchors. Each anchor gets its own copy that adds
    // position, coordinates, symbol sizes and unit.
    tagPOINTPARA para;
    para.m_nPosition = settings.GetPositionType();
    settings.GetOffset(para.m_nHorOffset, para.m_nHorOffsetLimit);
    settings.GetOffset2(para.m_nVerOffset, para.m_nVerOffsetLimit);
    para.m_nScale = labelScale;
    para.m_nKind = kind;
    para.m_nFitScale = fitText;

    CTypedPtrList<CObList, CGeoVectorObject*> created;
    GEOANNO anno;
    anno.SetFormatStyle(settings.GetFormatStyle());
    anno.m_nAlignType = 0;
    settings.GetCharSize(anno.m_nCharHeight, anno.m_nCharWidth);
    anno.m_nUnit = 3;
    anno.m_fItalicAngle = settings.GetItalicAngle();
    // Only in create mode does the labeller get an output list; in draw mode created stays empty.
    if (kind == ANNOLABEL_CREATE) anno.m_pOutputList = &created;
    tagGEOFORMAT format = settings.GetGeoFor();
    const CString templ = settings.GetFormat();
    const GEOVIEW style = settings.GetGeoView();
    // Minimum end separation for the both-ends case, truncated: labelScale 27 gives trunc(5.4) =
    // 5.
    const double minEnd = std::trunc(labelScale * 0.2);
    // One copy of area serves all anchors of this call, so the caller's rectangle is not changed
    // through it.
    tagRECT labelArea = area;

    for (POSITION pos = objects.GetHeadPosition(); pos;) {
        CGeoVectorObject* obj = objects.GetNext(pos);
        if (!obj) continue;
        if (kind == ANNOLABEL_DRAW) {
            // Draw mode culls objects whose millimetre bounds miss area. The tests are strict, so
            // bounds that only touch area still count as overlapping.
            const CRect b = obj->GetBoundsInMillimeter();
            if (b.right < area.left || b.left > area.right || b.bottom < area.top || b.top > area.bottom) continue;
        }
        CGeoValueList values;
        if (!GetAttributeByClassField(obj, names, values)) continue;
        // Each object starts from a fresh copy of the template, because substitution edits it in
        // place.
        CString text = templ;
        if (!CreateGClassAttibuteLabel(names, values, text, settings.GetPrecision(), settings.GetFormatStyle()))
            continue;

        int first = 0, second = 0;
        // first and second become the horizontal and vertical symbol sizes of every anchor of this
        // object.
        GetObjSymbolSize(obj, first, second, symbols);
        std::vector<POINT> anchors;
        int position = para.m_nPosition;
        // Objects of none of the three kinds get no anchors and therefore no label.
        if (auto* point = dynamic_cast<CGeoPoint*>(obj)) {
            anchors.push_back(point->GetPoint());
        } else if (auto* ring = dynamic_cast<CGeoPolygonLine*>(obj)) {
            const int n = ring->GetPoints();
            if (n <= 0) continue;
            if (ring->IsFace()) {
                std::vector<POINT> pts(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) pts[i] = ring->GetPoint(i);
                POINT inner = pts[0];
                // A failed inner-point search skips the object. Faces then override the settings
                // with position 8 and zero symbol sizes.
                if (!FindCenPos(pts.data(), &n, 1, inner, 1.0)) continue;
                anchors.push_back(inner);
                first = second = 0;
                position = 8;
            } else {
                switch (settings.GetLinePoint()) {
                    case LINENODE_FIRST:
                    // For an open polygon line, "both ends" labels only the first vertex.
                    case LINENODE_BOTH: anchors.push_back(ring->GetPoint(0)); break;
                    case LINENODE_LAST: anchors.push_back(ring->GetPoint(n - 1)); break;
                    // The middle vertex is index n / 2; for 5 vertices that is vertex 2, and for 4
                    // vertices it is also vertex 2.
                    case LINENODE_MIDDLE: anchors.push_back(ring->GetPoint(n / 2)); break;
                    default: break;
                }
            }
        } else if (auto* line = dynamic_cast<CGeoPLine*>(obj)) {
            const int n = line->GetPoints();
            if (n <= 0) continue;
            const POINT a = line->GetPoint(0), z = line->GetPoint(n - 1);
            switch (settings.GetLinePoint()) {
                case LINENODE_FIRST: anchors.push_back(a); break;
                case LINENODE_LAST: anchors.push_back(z); break;
                case LINENODE_MIDDLE: anchors.push_back(line->GetPoint(n / 2)); break;
                case LINENODE_BOTH:
                    // The last end is labelled first; the first end is added only when it lies
                    // farther away than minEnd. Example: ends 3 apart with minEnd 5 give one
                    // anchor.
                    anchors.push_back(z);
                    if (std::hypot(static_cast<double>(z.x) - a.x, static_cast<double>(z.y) - a.y) > minEnd)
                        anchors.push_back(a);
                    break;
                default: break;
            }
        }
        for (const POINT& at : anchors) {
            tagPOINTPARA p = para;
            p.m_nPosition = position;
            p.m_nX = at.x;
            p.m_nY = at.y;
            p.m_nHorSymbolSize = first;
            p.m_nVerSymbolSize = second;
            p.m_nUnit = obj->GetUnit();
            // Each anchor gets its own copy of the style, carrying this object's text.
            GEOANNO a = anno;
            a.m_strText = text;
            AutoLabelGeoPoint(dc, scale, origin, offset, style, a, p, labelArea, format, nullptr);
        }
    }

    if (kind == ANNOLABEL_CREATE && !created.IsEmpty()) {
        AddAnnoListtoLayer(created, layer, target);
        CGeoGClass first;
        CGeoVectorObject* head = objects.GetHead();
        UINT code = 0;
        // code stays 0 when the head object is null or has no class.
        if (head && head->GetGClass(first)) {
            code = first.GetGCID();
            // The class is added to the target's theme only when its id is not there yet.
            if (target->m_Theme.FindGC(code) < 0) {
                first.SetGeoView(style);
                target->m_Theme.AddGC(first, -2);
            }
        }
        // Every created annotation gets the id of the list head's class, even when the objects
        // differ in class.
        for (POSITION pos = created.GetHeadPosition(); pos;) created.GetNext(pos)->SetObjectClassID(code);
        // RemoveAll only empties the local list; the objects in it are not deleted.
        created.RemoveAll();
    }
    objects.RemoveAll();
}
