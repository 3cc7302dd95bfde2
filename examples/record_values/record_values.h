// What the record_values hosts do, with the value-list type each is written to: a point's record written
// and read back by the object and by its user ID and class, two records written at once, and a label
// made from the record's values. Each step prints what it got; any failure ends the run with 1.
#pragma once

#include <annotation/AttributeLabel.h>
#include <core/CorvaneModule.h>
#include <core/GeoVectorLayer.h>
#include <tamsel/ValueConvert.h>
#include <vector/GeoPoint.h>

#include <cstdio>
#include <memory>

namespace record_values {

inline CDaoFieldInfo Field(const char* name, short type, LONG size) {
    CDaoFieldInfo f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_lSize = size;
    return f;
}

// The list's values as text, "a, b, c".
template <class Values>
CString Text(Values& values) {
    CString text;
    for (POSITION pos = values.GetHeadPosition(); pos;) {
        if (!text.IsEmpty()) text += ", ";
        text += VartoString(&values.GetNext(pos));
    }
    return text;
}

// Values is the host's own spelling of a record's value list.
template <class Values>
int Run(const char* form) {
    CWinApp app("record_values");
    // Common field NAME (text); class 7 "well" with DEPTH (double).
    CRect bounds(0, 0, 10000, 10000);
    std::unique_ptr<CGeoVectorLayer> layer(CreateVectorLayer(&bounds, nullptr, "wells", "", 0));
    layer->m_Theme.AddField(Field("NAME", dbText, 20), -2);
    CGeoGClass well;
    well.SetGCID(7);
    well.SetGCName("well");
    well.AddField(Field("DEPTH", dbDouble, 0), -2);
    layer->m_Theme.AddGC(well, -2);
    CGeoPoint* a = new CGeoPoint(1000, 2000);
    CGeoPoint* b = new CGeoPoint(3000, 4000);
    CGeoPoint* c = new CGeoPoint(5000, 6000);
    CGeoPoint* d = new CGeoPoint(7000, 8000);
    for (CGeoPoint* p : {a, b, c, d}) {
        p->SetObjectClassID(7);
        layer->Add(p);
    }

    Values values;
    values.AddTail(COleVariant(CString("north")));
    values.AddTail(COleVariant(12.5));
    Values byObject, byID;
    const bool written = layer->SetAttribute(a, &values) == 1 && layer->SetAttribute(b->GetUserID(), 7, &values) == 1;
    const bool read = layer->GetAttribute(a, &byObject) == 1 && layer->GetAttribute(b->GetUserID(), &byID, 7) == 1;
    std::printf("%s: record %s / %s\n", form, Text(byObject).str().c_str(), Text(byID).str().c_str());

    // Two new records at once: each list gets its object's user ID at its head.
    CTypedPtrList<CObList, CGeoVectorObject*> objects;
    CList<Values*, Values*> lists;
    Values first, second, back;
    first.AddTail(COleVariant(CString("east")));
    first.AddTail(COleVariant(3.0));
    second.AddTail(COleVariant(CString("west")));
    second.AddTail(COleVariant(4.5));
    objects.AddTail(c);
    objects.AddTail(d);
    lists.AddTail(&first);
    lists.AddTail(&second);
    const bool batch = layer->SetAttribute(&objects, &lists) == 1 && layer->GetAttribute(d, &back) == 1;
    std::printf("%s: batch %s\n", form, Text(back).str().c_str());

    // A label from the record's fields.
    CStringArray names;
    names.Add("NAME");
    names.Add("DEPTH");
    Values labelValues;
    CString label = "%NAME% %DEPTH% m";
    const bool labelled = GetAttributeByClassField(a, names, labelValues) == 1 &&
                          CreateGClassAttibuteLabel(names, labelValues, label, 1) == 1;
    std::printf("%s: label %s\n", form, label.str().c_str());
    const bool ok = written && read && batch && labelled;
    std::printf("%s: %s\n", form, ok ? "ok" : "failed");
    return ok ? 0 : 1;
}

}  // namespace record_values
