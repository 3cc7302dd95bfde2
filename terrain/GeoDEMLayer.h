// CGeoDEMLayer: the raster layer that holds DEM grids (CGeoDEM). It accepts only DEMs, has no property
// dialog, ignores coordinate transformation and draws its DEMs clipped to its own rectangle. The map
// creates it by class name from a layer file ("CGeoDEMLayer").
//
// Record (Serialize, schema 0): the raster layer's record, nothing added. A load tells the user of each
// DEM that named a grid file and came without heights: "DEM文件不存在: <file>" when the file is missing,
// "DEM文件无法读取: <file>" when it could not be read; the DEM stays in the layer with its link.
#pragma once

#include "raster/GeoRasterLayer.h"

class CDC;

class CGeoDEMLayer : public CGeoRasterLayer {
    DECLARE_SERIAL(CGeoDEMLayer)
public:
    // Editable, as the raster layer otherwise.
    CGeoDEMLayer();
    explicit CGeoDEMLayer(const CRect& rect);
    ~CGeoDEMLayer() override;

    void Serialize(CArchive& ar) override;
    // 0: a DEM layer has no property dialog.
    int EditProperties(int nFlag1, int nFlag2, void* pParam) override;
    // Does nothing: DEMs are not transformed.
    void Transform(CGeoCoordinateTransformer& transformer) override;
    // Nonzero exactly for a CGeoDEM (or a class derived from it).
    int ObjectIsValid(CGeoAccessorialObject* pObject) override;

    // Draws every DEM of the layer, in list order, limited to clip and the layer's device rectangle
    // (RPtoLP of its bounds, a device pixel wider on every side: each DEM keeps to the pixels whose
    // centres lie inside its own bounds). Each DEM gets (dc, that intersection, scale, origin, (0, 0)).
    // Nothing when the two do not meet. Objects that are not DEMs (a crafted file) are skipped.
    void Draw(CDC* pDC, RECT* clip, UINT scale, CPoint origin, CPoint offset);
};

// A new DEM layer (the caller owns it): auto-sized (autoSize nonzero) or with rect as its bounds; name
// and file, trimmed of blanks, become its name and file name when not empty. The last argument is not
// used. NULL, after a message, for a rect (autoSize 0) wider or taller than 32 bits hold (LayerFrameFits
// in core/GeoLayer.h).
// Units: the layer's unit is millimetres, and its bounds are its DEMs' converted into it; a DEM read
// from a file keeps metres (bounds and cell) inside the layer. ChangeUnit on the layer converts every
// DEM's bounds and cell to the new unit (GeoDEM.h). A contour layer for these DEMs takes a frame from
// (0, 0) to this layer's far corner in its own unit: this layer's bounds as they are when both are in
// millimetres (CGeoDEM::CreateContour).
CGeoDEMLayer* CreateDemLayer(CRect rect, CString name, CString file, int autoSize, int unused);
