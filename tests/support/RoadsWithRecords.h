// Test support: a vector layer of two-point roads in feature class 1, each with a one-field record
// (NAME, text of 16), added to a map. Header-only, for the save tests of every folder.
#pragma once

#include "core/GeoGClass.h"
#include "core/GeoMap.h"
#include "core/GeoTheme.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"

namespace testsupport {

// count roads whose records all say text, in a layer the map owns; NULL when a record cannot be
// written (the layer stays in the map).
inline CGeoVectorLayer* MakeRoadsWithRecords(CGeoMap& map, int count, const char* text) {
    CGeoTheme theme;
    CDaoFieldInfo name;
    name.m_strName = "NAME";
    name.m_nType = dbText;
    name.m_lSize = 16;
    theme.AddField(name, -2);
    CGeoGClass road;
    road.SetGCID(1);
    theme.AddGC(road, -2);
    CRect bounds(0, 0, 100000, 100000);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, &theme, "roads", "", 0);
    map.AddLayer(layer, -1);
    for (int i = 0; i < count; ++i) {
        const POINT pts[2] = {{i * 10, 0}, {i * 10 + 5, 50}};
        auto* line = new CGeoPLine(2, pts, FALSE);
        line->SetObjectClassID(1);
        layer->Add(line);
        CGeoValueList values;
        values.AddTail(COleVariant(text));
        if (!layer->SetAttribute(line, &values)) return nullptr;
    }
    return layer;
}

}  // namespace testsupport
