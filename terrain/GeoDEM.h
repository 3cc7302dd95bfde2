// CGeoDEM: a grid digital elevation model, a raster object with one band of 32-bit signed integers.
//
// A stored value is an elevation in units of the elevation scale (1/Hzoom metre): the real elevation is
// value x GetResZ(). One stored value, the invalid elevation, marks nodes without elevation; every
// comparison with it is made on the stored value.
//
// Grid geometry. W x H nodes, cell = the raster parameter's pixel size (object unit). Band rows are
// bottom-up: band row 0 is the southernmost row, band row = H - 1 - r for the row r counted from the
// north. Node (column c, row r from the north) lies at (left + c x cell, north - r x cell), so the
// first node of the northern row sits on the north-west corner of the bounds and the bounds reach one
// cell past the last column and below the last row. The bounds' top field is the southern edge, their
// bottom field the northern edge (GetMaxY).
//
// Units and placement. A DEM read from a grid file is placed where the file places it: its edges are
// the corner plus the node count times the cell, never cut to whole units. A grid whose four edges are
// whole metres keeps metres (its bounds and its cell); any other keeps millimetres (unit 3; a grid in
// degrees, thousandths of a degree), from the origin (0, 0) when its edges fit the 32-bit coordinates
// there, else from an origin of whole thousands of kilometres below its south-west corner (northings
// past 2 147 483.647 m), as an image takes its origin; a grid wider than that keeps metres. The bounds
// are the edges rounded outward to whole units (they hold every cell), and the fraction of a unit by
// which each edge lies inside them is kept beside them (CGeoRasterObject::GetPlacedEdges): drawing,
// node reads, blocks, pastes, contours and the writers take the nodes from the placed north-west corner,
// so that cells of 1/1200 of a degree, or a corner between millimetres, lie where GDAL has them. A DEM
// made in memory is placed by its bounds. A DEM layer keeps its own
// unit (millimetres as CreateDemLayer makes it): its bounds are its DEMs' bounds converted into that unit,
// while each DEM keeps its own. Changing the layer's unit (ChangeUnit) converts each DEM's bounds and cell
// together (CGeoRasterObject::OnUnitChanged), so node reads, contours, slopes and grid files give the
// same ground in any unit. Elevations are metres (value x GetResZ) whatever the unit.
//
// A DEM whose band is missing, has no view or holds fewer than W x H x 4 bytes has "no grid": every
// pixel path (GetPixel, the blocks, Paste, Draw, the writers, contours, slope) then reads nothing and
// reports failure instead.
//
// Record (Serialize, schema 0), after the raster record (CGeoRasterObject):
//   Alfa (double), compress (double), max (32-bit), min (32-bit), invalid (32-bit), reserved (double,
//   0.0), elevation scale (double).
// Saving inside a layer file's save (SaveLayer, which writes no band bytes), a grid that no file holds
// (made in memory) is first written to a grid file the user names ("保存DEM格网": a ".bil" of 32 bits,
// or a ".grd"), which the record then names; cancelled, or the grid not written, the layer file is not
// saved (SaveLayer returns 0) and its previous file stays. Other archives (a host that writes the band
// bytes itself after the records) are written as they are.
// Loading: when the raster record's grid file exists it is read again (LoadRasterFile) and the bounds,
// unit and cell of the record are kept (the cell converted to the record's unit); the grid then comes
// from the file, and ReadHugeData skips the band bytes stored in the document. Otherwise the bands of
// the record wait for ReadHugeData. Not stored: offset, level show, level parameter, the given flags.
//
// File formats (GeoDEMFile.cpp): NSDTF-DEM ".dem" (read), CNSDTF-DEM ".grd" (read, write), ARC/INFO BIL
// ".bil" with ".hdr" and ".blw" (read, window read, write; without a ".blw" the placement is read from
// the header's ULXMAP, ULYMAP, XDIM and YDIM when it holds all four). Drawing (GeoDEMDraw.cpp), contours
// (GeoDEMContour.cpp) and slope (GradeSlope.h) are the DEM's too. The writers put the placed corner
// and cell in the file in as many digits as give them back (the format's usual digits when those do).
#pragma once

#include "raster/GeoRasterObject.h"
#include "terrain/GeoClassificationParameter.h"

#include <lorrin/LorrinDll.h>

#include <cstdio>
#include <vector>

class CDC;
class CGeoVectorLayer;
class CGradeSlope;

// The inert placeholder a DEM carries: a file name (empty) and four reserved words (0). Its file
// operations do nothing and return 1; its record therefore holds nothing. Schema 1.
class CDEM : public CObject {
    DECLARE_SERIAL(CDEM)
public:
    CDEM();
    ~CDEM() override;
    void Serialize(CArchive& ar) override;
    int ReadFile(CString path);
    int WriteFile(CString path);

    CString m_strFileName;
    DWORD m_dwReserved[4];
};

// The stored value of "no invalid elevation set" and the empty-range sentinels.
const LONG kDemNoInvalid = static_cast<LONG>(0x80000001);
const LONG kDemEmptyMax = static_cast<LONG>(0x80000001);
const LONG kDemEmptyMin = 0x7FFFFFFF;
// The float that marks invalid nodes in GetBlock2 and the value written for them to ".grd" files.
const float kDemNoDataFloat = -99999.0f;

// The level dialog, opened by SetLevelParameter. The user interface installs it; it edits param (a copy
// of the DEM's classes; unit is the unit text, min and max the real elevation range) and returns IDOK
// to confirm. NULL (no user interface) behaves as a cancel. Returns the hook replaced, so that a caller
// can put it back.
typedef int (*DemLevelDialogHook)(CGeoClassificationParameter& param, const CString& unit, double min, double max);
DemLevelDialogHook SetDemLevelDialogHook(DemLevelDialogHook hook);

class CGeoDEM : public CGeoRasterObject {
    DECLARE_SERIAL(CGeoDEM)
public:
    // Empty grid; scale 0.1, invalid 0, max 0x80000001, min 0x7FFFFFFF, offset 0; bitmap outdated.
    CGeoDEM();
    // The raster part with rect and file (no grid read); load with LoadRasterFile afterwards.
    CGeoDEM(tagRECT* rect, CString file);
    // An in-memory grid of width x height nodes (bitCount is 32 for a DEM), north-west corner (x, y),
    // cell = parameter's pixel size, elevation scale scale; invalid 0x80000001, empty range. The band (a
    // zero-filled temporary mapping) is added only when it could be made: test GetNumberOfBands.
    CGeoDEM(LONG width, LONG height, int bitCount, int x, int y, tagRasterParameter& parameter, double scale);
    // A deep copy of the grid and the elevation members (not the classes, not the bitmap); the copy
    // keeps the source's bounds and unit.
    CGeoDEM(const CGeoDEM& other);
    CGeoDEM& operator=(const CGeoDEM&) = delete;
    // Frees the renderer's bitmap.
    ~CGeoDEM() override;

    void Serialize(CArchive& ar) override;
    // A DEM does not move: nothing changes.
    void MoveTo(CRect rect) override;
    // Reads a ".dem", ".grd" or ".bil" grid (GeoDEMFile.cpp); 1 loaded, 0 not. A grid whose edges lie
    // beyond the 32-bit coordinates of the bounds, and a BIL of PIXELTYPE FLOAT, are refused with a
    // message ("DEM的范围超出坐标范围: ", "不支持浮点型(PIXELTYPE FLOAT)的BIL格式DEM: " and the path).
    // So are grids this reader does not read, each with the path: another extension ("不支持的DEM文件
    // 格式: "), a BIL of more than one band ("不支持多波段的BIL格式DEM(NBANDS n): "), and a ".dem" or
    // ".grd" file that is not empty but holds no NSDTF-DEM or CNSDTF-DEM mark: Surfer's grids are named
    // ("不支持Surfer文本格式(DSAA)的DEM文件: ", "Surfer 6二进制格式(DSBB)", "Surfer 7二进制格式(DSRB)"),
    // anything else is "不是CNSDTF-DEM格式的DEM文件: " (or NSDTF-DEM for ".dem").
    // Coordinates are taken as metres, placed as Units above says; a grid that no unit and origin can
    // hold is refused, said as for edges beyond the coordinates. The origin becomes the one chosen
    // there ((0, 0) unless the grid lies beyond 2 147 km in millimetres). Loaded again into a DEM whose grid has the same number of nodes, the grid's
    // memory is used again (a grid that fails to load leaves no grid either way). A grid in longitude
    // and latitude still loads (a few metres wide),
    // and the user is told to project it first ("DEM的坐标是经纬度(度), 不是米: 请先将格网投影: " and the
    // path): when the ".prj" beside it (the path's last four characters replaced) names a geographic
    // system and no projection; without a ".prj" that names one, when a BIL header says PROJECTION
    // GEOGRAPHIC (any case), or, when nothing names one, when its cell is below 0.01 and its bounds lie
    // within -180..360 and -90..90. LoadBilBlock says the same.
    int LoadRasterFile(CString path) override;
    // After a load that re-read the grid file: skips the band bytes stored in the document (the file
    // advances by their lengths) and keeps the grid from the file. Otherwise the raster's; a node band
    // the document maps at an offset that is not a multiple of 4 is then copied to an aligned one (or,
    // without memory for the copy, released: no grid).
    int ReadHugeData(CFile* file) override;

    using CGeoRasterObject::GetBlock;
    // An 8-bit grey picture (caller owns it) of count x rows nodes from column x, row y (from the north):
    // rows bottom-up, padded to 4 bytes; 0 for invalid nodes, else (value - min) x 255 / (max - min)
    // rounded (255 / 1 for a flat range), clamped to 0..255. NULL for no grid, an empty block or a block
    // leaving the grid.
    CGeoBandData* GetBlock(int band, DWORD x, DWORD y, DWORD count, DWORD rows) override;

    // ---- drawing (GeoDEMDraw.cpp) ----

    // Draws the elevation-class bitmap of the DEM into dc (object -> device as RPtoLP maps, before its
    // truncation), limited to clip. The cells lie width x height of the cell size from the bounds'
    // north-west corner (the bounds themselves when they are not that, within a cell and a unit); each
    // device pixel whose centre lies among them and inside the bounds shows the bitmap pixel that centre
    // falls in: from one device pixel a node on, the node's cell (GDAL's nearest resampling onto the
    // device grid). Nothing without a layer or a grid.
    // The bitmap has one pixel per node while a node covers a device pixel or more, and one per device
    // pixel of the DEM's extent when zoomed out (a pixel then takes the class of the node at its
    // centre). Only the tiles of it the view shows are classed, and they are kept for later draws at
    // the same resolution (a pan classes only what comes into view); a change of resolution or of the
    // classes (outdated) starts an empty one.
    virtual void Draw(CDC* pDC, RECT* clip, UINT scale, CPoint origin, CPoint offset);

    // A new DEM by the copy constructor; the caller owns it.
    virtual CObject* Copy();

    // ---- pixel access ----

    // The node at column and row (from the north): -1 outside the grid or without a grid; otherwise out
    // = stored value x scale and 1 (an invalid node included).
    virtual int GetPixel(LONG column, LONG row, double& out);
    // The elevation at a map point (object unit). -1 outside the placed edges (GetPlacedEdges; north
    // and east edges are outside) or without a grid; 0 for an invalid node (out untouched); 1 with out set. Nearest
    // (method 0) or bilinear (any other method; an invalid node among the four, or the easternmost
    // column, falls back to nearest). Nearest never reads past the last row or column.
    virtual int GetPixel(double x, double y, double& out, EdInterpolateMethod method);
    virtual int GetPixel(CPoint point, double& out, EdInterpolateMethod method);

    // A new float array (caller frees with delete[]) of count x rows values from column x, row y (from
    // the north), south row first; value x scale, -99999 for invalid nodes. NULL for no grid, an empty
    // block or a block leaving the grid.
    virtual float* GetBlock2(int band, DWORD x, DWORD y, DWORD count, DWORD rows);

    virtual LONG GetInvalidElevation() { return m_lInvalid; }
    virtual LONG GetElevationOffset() { return m_lOffset; }
    virtual LONG GetMaxElevation() { return m_lMax; }
    virtual LONG GetMinElevation() { return m_lMin; }
    virtual void SetMaxElevation(LONG v) { m_lMax = v; }
    virtual void SetMinElevation(LONG v) { m_lMin = v; }
    virtual void SetInvalidElevation(LONG v) { m_lInvalid = v; }
    virtual void SetElevationOffset(LONG v) { m_lOffset = v; }
    // Does nothing: NSDTF-DEM is not written.
    virtual void SaveAsOldFormatDem(CString path);

    double GetRealInvalidElevation() { return GetInvalidElevation() * m_dScale; }
    double GetRealMaxElevation() { return GetMaxElevation() * m_dScale; }
    double GetRealMinElevation() { return GetMinElevation() * m_dScale; }
    double GetResZ() const { return m_dScale; }
    // The northern edge of the bounds.
    int GetMaxY() const { return m_rcBounds.bottom; }
    double GetCellSize() const { return m_RasterParameter.m_dPixelSize; }
    double GetAlfa() const { return m_dAlfa; }
    double GetCompress() const { return m_dCompress; }
    int IsInvalidGiven() const { return m_bInvalidGiven; }
    int IsHZoomGiven() const { return m_bHZoomGiven; }

    // Scale = 1 / hzoom, invalid = invalid, both marked given. 0 and no change for hzoom <= 0.
    int SetHZoomAndInvalidValue(int hzoom, LONG invalid);
    // Every node becomes value.
    void SetPixel(LONG value);
    // Every invalid node takes the minimum.
    void ReplaceInvalidValueWithTheLowestHeight();
    // min and max recomputed over the valid nodes (the empty sentinels when there is none); nothing
    // without a grid.
    void RecalcMinMax();

    // The stored values, band row 0 (south) first, W per row; NULL without a grid. Writing through the
    // pointer changes the grid (call RecalcMinMax and mark the bitmap outdated afterwards).
    LONG* GetNodes() const;

    // The sub-DEM (caller owns it) under the map rectangle r (object unit): round(width / cell) x
    // round(height / cell) nodes from r's north-west corner. Nodes outside this grid are invalid in the
    // result; NULL without a grid, when r does not overlap the grid or the new band cannot be made.
    CGeoDEM* GetBlock(CRect r);
    // Writes the valid nodes of other (same cell size on the ground) over this grid where they fall inside
    // it, its corner taken into this grid's unit, converting between elevation scales; widens min and max. 1, or 0 when either has no grid or
    // nothing overlaps.
    int Paste(CGeoDEM* other);

    // ---- file formats (GeoDEMFile.cpp) ----

    // Reads base + ".hdr" and base + ".blw" (base = path without its last four characters) into the
    // DEM's geometry and elevation members; without a ".blw", a header holding ULXMAP, ULYMAP (the
    // north-west cell's centre), XDIM and YDIM stands for it. The header is read line by line (LF, CR LF
    // or CR ends): a line's first word is a key (any case) followed by its value, and further keys and
    // values may follow on the line; words of other keys are passed over with their values, and a '#'
    // starts a remark that runs to the end of its line. A line where a known key has no value, or a key
    // that takes a number (NROWS, NCOLS, NBITS, NODATA, XDIM, ...) has another word, is refused: 0 with
    // "BIL文件头的第<n>行不能读入(<the line>): <base>.hdr". The grid holds one cell size: cells whose
    // height (YDIM, |world value 4|) differs from their width (XDIM, world value 1) by more than the
    // digits both were written with (raster/WorldFile.h) are refused, 0 with "不支持格网不是正方形的
    // BIL格式DEM(格网宽 <width>, 高 <height>): <path>". reserved is 0, intelOrder 1 for "I", 0
    // otherwise; bits is the header's NBITS (unchanged when absent). Values are unsigned unless the
    // header says PIXELTYPE SIGNEDINT, or says no PIXELTYPE but a negative NODATA (8 and 16 bits are
    // then two's complement; 32-bit values are read signed either way). The invalid value is the header's InvalidValue; without it, a NODATA that is a
    // whole number in the 32-bit range (what other writers put there); without either, 0. Either one
    // marks the invalid value as given. The elevation scale is 1 / HZoom, 0.1 without it. 0 with a message naming the missing
    // file for a missing header, or a missing ".blw" when the header has no placement; 0 without a message
    // for a header without a positive size, a grid too large for one band, or a hzoom <= 0; 0 with a
    // message for PIXELTYPE FLOAT and for edges beyond the 32-bit coordinates. The values start SKIPBYTES
    // bytes into the data file (0 without the key). A header whose rows are not the packed values
    // (BANDROWBYTES or TOTALROWBYTES other than NCOLS x NBITS / 8; other programs disagree on such
    // rows) or whose SKIPBYTES is not a whole number of bytes >= 0 is refused: 0 with "BIL文件头的数据
    // 排列不能读入(每行数据 <n> 字节, <the keys given>): <path>". BANDGAPBYTES (the gap between bands)
    // does not concern one band and is not read. Bounds are the world file's edges in whole metres
    // rounded down, except that an edge within the file's written precision of a whole metre
    // (raster/WorldFile.h) is that metre (LoadRasterFile then places the grid as Units above says).
    int ReadBilInfoFile(CString path, int& reserved, int& intelOrder, UINT& bits);
    // Loads the part of a BIL grid under the map rectangle rect (metres). applyOffset (or a positive
    // header offset) subtracts the offset from valid values; min and max are always those of the valid
    // values read. 0 when the header cannot be read, the data file cannot be opened ("无法打开: "), the
    // rectangle leaves the grid, the band cannot be made or the data is short.
    int LoadBilBlock(CString path, CRect rect, int applyOffset);
    // Writes CNSDTF-DEM text. 0 without a grid (no message). Saves of .grd and BIL files are written
    // beside their targets under temporary names and renamed over them together only when all are
    // complete, so a failed or killed save leaves the previous files whole; a read-only old file is not
    // replaced. A save that fails (the file cannot be made or written, the disk is full) tells the
    // user why ("DEM数据保存失败: <file>: <cause>") and returns 0.
    // Both writers put ground coordinates in metres in the file (corner and cell converted from the
    // object's unit): the DEM's origin plus its corner (X0 and Y0 here,
    // whole numbers unless the origin has a fraction; the world file's north-west cell centre for BIL),
    // so that a DEM moved to a layer's origin is placed where the map shows it. The readers take those
    // numbers as they always did, so nothing tells old files from new ones and nothing needs to: a DEM
    // read from a file has origin (0, 0), for which both hold the same numbers, and a file written
    // earlier from a DEM with another origin (its corner relative to that origin) loads as before.
    int SaveAsGrd(CString path);
    // Writes an ARC/INFO BIL triple of nbits (8, 16 unsigned; 32 signed) per value. A ".bil" path (any
    // case) is the data file and the companions go beside it; any other path is the base of all three.
    // 0, with no file made, for no grid (no message) and, said, for other nbits ("不支持非32、16或8位的BIL
    // 格式DEM！") and (8 and 16 bits) valid values or a present invalid value that the unsigned width
    // cannot hold ("DEM的存储高程值(<min> 至 <max>)超出<nbits>位BIL的范围(0 至 <top>)，未保存: <path>",
    // "DEM的无效值(<invalid>)超出<nbits>位BIL的范围(0 至 <top>)，未保存: <path>"); 0 with the message
    // above when the save fails (the three files are replaced together, as for SaveAsGrd).
    int SaveAsBil(CString path, int nbits);

    // ---- elevation classes and drawing (GeoDEMDraw.cpp) ----

    // Switches class colouring on or off; a change outdates the bitmap.
    void LevelShow(int show);
    int IsLevelShow() const { return m_bLevelShow; }
    // The classes to draw with: one grey class with level show off; the stored classes otherwise (made
    // the nine default classes first when they have no colour).
    CGeoClassificationParameter GetShowParameter();
    // Opens the level dialog (SetDemLevelDialogHook) on a copy of the stored classes; IDOK stores the
    // result and outdates the bitmap (1). Cancelled, or no dialog installed: the classes stay (0).
    int SetLevelParameter();
    // The stored classes (read only).
    const CGeoClassificationParameter& GetLevelParameter() const { return m_LevelParameter; }
    int IsBitmapOutdated() const { return m_bBitmapOutdated; }
    // Draws the grid block (left = first column, top = first row from the north) into target (logical
    // units of dc) in two greys. 0 when the block cannot be extracted, else 1.
    int StretchDEM(HDC dc, RECT* target, RECT* block);
    // Draws an 8-bit grey block (as GetBlock(band, ...) makes) of width x height into the rectangle
    // rect (logical units). 1 drawn, 0 for a bad argument or a failed stretch.
    static int DrawGreyBlock(HDC dc, RECT* rect, const BYTE* bits, int width, int height);
    // The renderer (its output bitmap is valid after a Draw that rebuilt it).
    const CLorrinDll& GetRenderer() const { return m_Renderer; }

    // ---- slope (GradeSlope.cpp) and contours (GeoDEMContour.cpp) ----

    // Steepest-descent slope and direction on a columns x rows grid (< 1: the DEM's size); out receives
    // a new grid the caller owns (NULL without a grid). Slopes and drop rates take the cell in metres,
    // as the heights are, whatever unit the DEM keeps.
    void CalculateGradeSlope(CGradeSlope*& out, int columns, int rows);
    // Drop rate to the lowest neighbour for count x rows nodes from column x, row y (from the north),
    // south row first; -1.0 for invalid nodes and nodes without a lower neighbour. 1, or 0 (out
    // untouched) without a grid or for a block leaving it.
    int GetGradeBlock(int band, DWORD x, DWORD y, DWORD count, DWORD rows, double* out);
    // Traces the contours every interval (real elevation) into layer; see GeoDEMContour.cpp. Returns
    // the number of lines added, or -1 when refused (no grid, an interval below one stored unit, or more
    // than kMaxContourLevels levels between the minimum and maximum elevation, which is said in the
    // message "等高线层数过多: N 层，最多 100000 层，请加大等高距").
    // The vertices are the DEM's own coordinates (relative to its origin, from its placed corner)
    // converted from the DEM's unit to the layer's and truncated; a layer unit coarser than a tenth of
    // a cell is said ("等高线图层的单位为DEM格网的 <n> 格, ..."), as the vertices then lie on a lattice of
    // its units. Lines are followed from edge to edge by the edges' indices, not by the interpolated
    // positions, so cell sizes differing in their last digits trace the same lines; a line the tracer
    // still cannot follow to its end is not added and is said ("有 <n> 条等高线未能追踪完整，未加入图层").
    // A crossing within 0.1 of the last vertex in both x and y (open
    // lines), or less than 1 from it in |dx| + |dy| (rings), in the DEM's unit, makes no vertex.
    // A vector layer measures its objects from its frame's corner, so for the lines to lie on the DEM
    // give the contour layer a frame whose south-west corner is (0, 0), reaching the DEM layer's far
    // corner in the contour layer's unit, and the DEM layer's origin (SetLayerOrigin). CreateVectorLayer
    // and CreateDemLayer both make millimetre layers: the DEM layer's bounds then give the contour
    // layer's frame as they stand, not metres to be scaled (a frame scaled past 32 bits is refused by
    // the factory, see LayerFrameFits in core/GeoLayer.h).
    int CreateContour(CGeoVectorLayer& layer, double interval);
    static constexpr int kMaxContourLevels = 100000;

protected:
    CGeoClassificationParameter DefaultLevelParameter(int classes);
    // Where a BIL's values lie in its data file and how they read, as its header says.
    struct tagBilData {
        bool isSigned = false;  // 8 and 16-bit values are two's complement
        LONGLONG skip = 0;      // SKIPBYTES: the bytes before the first row
    };
    int ReadBilInfoFileImpl(CString path, int& intelOrder, UINT& bits, tagBilData& data);
    int LoadDemText(FILE* fp, const CString& path);
    int LoadGrdText(FILE* fp, const CString& path);
    int LoadBilData(FILE* fp, const CString& path);
    // Inside a layer file's save (which writes no band bytes) for a grid without a file: asks for a grid
    // file (".bil", the default, or ".grd"), writes the grid there and names it. Cancelled or failed
    // (the writer says why): refuses the layer file's save (CUserException).
    void SaveGridForLayerFile(CArchive& ar);
    // The grid's north-west corner and cell in ground metres, as the writers put them in files: the
    // bounds and cell in the object's unit converted to metres, the origin (metres) added.
    void GroundCorner(double& west, double& north, double& cell) const;
    // Empties the grid and sets the fresh-load members. A grid in a scratch band of private memory is
    // kept aside for the load (NodeBand), and freed when the load has not taken it.
    void ResetForLoad(const CString& path);
    // A band of bytes bytes for a grid being loaded: the band kept aside by ResetForLoad when it has that
    // length (its bytes are all written anew, so memory that is already the process's is used again
    // rather than fresh pages faulted in and zeroed), else a new scratch band; NULL when none can be made.
    // The caller owns it.
    CGeoBandData* NodeBand(uint64_t bytes);
    void FreeSpareBand();
    // The edges (west, south, east, north) of the grid a loader has just read, in millimetres as its
    // file gives them, for PlaceLoadedGrid.
    void SetFileEdgesMm(double west, double south, double east, double north);
    // After a whole grid is loaded: places it where its file does (see Units above): bounds, unit, cell
    // and origin chosen from the file's edges, the placement finer than the unit kept beside the bounds
    // (CGeoRasterObject::PlaceExactly). False, said ("DEM的范围超出坐标范围: " and the path), when no
    // unit holds it.
    bool PlaceLoadedGrid(const CString& path);
    // The north-west corner of the nodes' cells (object unit, relative to the origin): where the file
    // placed it.
    void PlacedCorner(double& west, double& north) const
    {
        double south, east;
        GetPlacedEdges(west, south, east, north);
    }
    // After a load: tells the user when the grid's coordinates are degrees (see LoadRasterFile).
    void SayWhenInDegrees(const CString& path);
    void FreeBitmap();
    // Sets the renderer's levels from the classes shown and starts an empty kept bitmap of width x
    // height pixels; 0 (nothing kept) when it cannot be made.
    int StartKeptBitmap(LONG width, LONG height);
    // Classes the tiles of the kept bitmap that meet part (pixels, rows from the north) and are not
    // classed yet.
    void ClassKeptTiles(const CRect& part);
    // The view of band 0 when it holds the whole grid.
    LONG* Nodes() const { return GetNodes(); }

    CDEM m_Placeholder;
    int m_bInvalidGiven = 0;
    int m_bHZoomGiven = 0;
    double m_dReserved = 0.0;
    double m_dScale = 0.1;
    double m_dAlfa = 0.0;
    double m_dCompress = 0.0;
    LONG m_lMax = kDemEmptyMax;
    LONG m_lMin = kDemEmptyMin;
    LONG m_lInvalid = 0;
    LONG m_lOffset = 0;
    int m_bLevelShow = 0;
    int m_bBitmapOutdated = 1;
    CGeoClassificationParameter m_LevelParameter;
    CLorrinDll m_Renderer;
    // The kept class bitmap (m_Renderer's outputs): its size, and per tile whether it has been classed.
    LONG m_nKeptWidth = 0;
    LONG m_nKeptHeight = 0;
    std::vector<unsigned char> m_KeptTiles;
    // Bytes of band data stored in the document that ReadHugeData must skip (the grid came from file).
    unsigned long long m_nSkipHugeBytes = 0;
    bool m_bSkipHugeData = false;
    // The grid's band set aside while a file is loaded into the grid (ResetForLoad, NodeBand).
    CGeoBandData* m_pSpareBand = nullptr;
    // The edges set by SetFileEdgesMm during a load.
    double m_dFileEdgesMm[4] = {0, 0, 0, 0};
    bool m_bFileEdges = false;
};

// ---- BIL files without loading them (GeoDEMFile.cpp) ----

// The extent of a BIL grid from base + ".hdr" (nrows, ncols) and base + ".blw" (base = path without
// its last four characters; without a ".blw", the header's placement keys as ReadBilInfoFile takes
// them): (x1, y1) the north-west corner, (x2, y2) the south-east one, with rows of their own height
// when the cells are not square (a grid that ReadBilInfoFile refuses). 0 when a file is missing or
// the header cannot be read (no message).
int GetBilRange(CString path, double& x1, double& y1, double& x2, double& y2);
// dx = |world value 1|, dy = |world value 4| (XDIM and YDIM of a header without a ".blw"); 0 when
// neither gives them.
int GetBilResolution(CString path, double& dx, double& dy);
// Header editors: each rewrites base + ".hdr" with the one entry set ("HZoom   %d", "invalidvalue   %d",
// "offset   %d"), replacing the line that holds the key (any case) or appending it, and keeping every
// other line. SetBilHZoom's base is the path without its last four characters; the other two drop a
// trailing ".bil" (exact case), else everything from the last '.', else nothing. 1 on success, 0 when the
// header cannot be opened (message) or, for SetBilHZoom, not written back.
int SetBilHZoom(CString path, UINT value);
int SetBilInvalidElevation(CString path, LONG value);
int SetBilElevationOffset(CString path, LONG value);
