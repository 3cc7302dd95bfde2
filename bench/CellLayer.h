// A cell grid as a polygon layer of shared arcs, for the benches that draw, save or load one.
#pragma once

#include "BenchUtil.h"
#include "core/GeoVectorLayer.h"
#include "vector/GeoPLine.h"
#include "vector/GeoPolygon.h"

#include <vector>

namespace bench {

// Adds the grid's arcs to the layer (the horizontal ones first, each in the feature class arcClass
// unless it is 0), then one topological polygon a cell, row by row, walking its four arcs
// counter-clockwise; cell(polygon, i, j) is called with each polygon once it has its keys.
template <class F>
void AddCellPolygons(CGeoVectorLayer* layer, const CellGrid& c, UINT arcClass, F cell) {
    std::vector<DWORD> h, v;
    for (const auto* arcs : {&c.horizontal, &c.vertical})
        for (const auto& arc : *arcs) {
            CGeoPLine* line = new CGeoPLine(static_cast<int>(arc.size()), arc.data(), FALSE);
            layer->Add(line);
            if (arcClass) line->SetObjectClassID(arcClass);
            (arcs == &c.horizontal ? h : v).push_back(line->GetID());
        }
    for (int j = 0; j < c.ny; ++j)
        for (int i = 0; i < c.nx; ++i) {
            CGeoPolygon* polygon = new CGeoPolygon;
            layer->Add(polygon);
            CGeoKeyString keys;
            keys.Add(static_cast<LONG>(h[c.HIndex(i, j)]));
            keys.Add(static_cast<LONG>(v[c.VIndex(i + 1, j)]));
            keys.Add(-static_cast<LONG>(h[c.HIndex(i, j + 1)]));
            keys.Add(-static_cast<LONG>(v[c.VIndex(i, j)]));
            keys.Add(POLYGON_RING_END);
            polygon->SetKeyString(keys);
            cell(polygon, i, j);
        }
}

inline void AddCellPolygons(CGeoVectorLayer* layer, const CellGrid& c) {
    AddCellPolygons(layer, c, 0, [](CGeoPolygon*, int, int) {});
}

}  // namespace bench
