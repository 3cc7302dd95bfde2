// Nearest-pixel drawing of a north-up raster (an image, a DEM's class bitmap) onto device pixels.
//
// A raster covers a rectangle of the device plane, taken in continuous device coordinates (one unit a
// device pixel, x east, y south), not rounded to whole pixels. Each device pixel whose centre lies inside
// that rectangle shows the raster pixel its centre falls in: the pixel centre at (x + 0.5, y + 0.5)
// lies (x + 0.5 - west) / (east - west) of the way across, and the raster pixel is that fraction of its
// column count rounded down (the same for rows). This is the rule of GDAL's nearest resampling, so a
// raster drawn at any zoom shows what GDAL's nearest resampling of it onto the device grid shows; taken
// from corners rounded to whole device pixels, the picture was shifted or squeezed by a pixel.
#pragma once

#include <afx/afx.h>

#include <algorithm>
#include <vector>

class CDC;

// A raster's rectangle in continuous device coordinates: west < east, north < south (y grows south).
struct tagDeviceExtent {
    double west, north, east, south;
};

class CNearestSampling {
public:
    // Plans the device pixels of limit (normalised; right and bottom exclusive) that show a raster of
    // columns x rows pixels over extent: false when there is none (an empty raster or extent, or no
    // centre inside both).
    bool Plan(const tagDeviceExtent& extent, LONG columns, LONG rows, const CRect& limit);
    // The device pixels to paint (right and bottom exclusive).
    const CRect& Device() const { return m_device; }
    // The raster pixels they show: columns, rows counted from the top (right and bottom exclusive).
    const CRect& Source() const { return m_source; }
    // The raster column shown by device column x, and the raster row (from the top) by device row y,
    // for x and y inside Device().
    LONG Column(LONG x) const { return m_columns[static_cast<size_t>(x - m_device.left)]; }
    LONG Row(LONG y) const { return m_rows[static_cast<size_t>(y - m_device.top)]; }

    // Whether a stretch of Source() onto whole device pixels shows what is planned: the raster's pixel
    // edges lie on device pixel edges and each pixel spans a whole number of device pixels (one to one
    // or zoomed in by a whole factor), so that every nearest sampling puts each device pixel's centre in
    // the same pixel. destination is then Source()'s device rectangle (it may reach past Device(), which
    // is what to paint of it).
    bool IsWholeStretch(CRect& destination) const;
    // Copies what device rows [top, bottom) of Device() show from a bottom-up DIB (bitCount 1, 4, 8, 24
    // or 32; rows of srcStride bytes, srcRows of them) into a bottom-up DIB of the same bit count, one
    // pixel a device pixel: Device().Width() pixels wide, bottom - top rows of dstStride bytes.
    void Gather(const BYTE* src, DWORD srcStride, LONG srcRows, int bitCount, LONG top, LONG bottom, BYTE* dst,
                DWORD dstStride) const;
    // The device rows, top to bottom, in bands of at most kBandBytes of bitCount pixels Device()
    // wide: band(top, bottom) once per band.
    template <class Band>
    void ForEachBand(int bitCount, Band band) const
    {
        const LONGLONG rowBytes = (LONGLONG(m_device.Width()) * bitCount + 31) / 32 * 4;
        const LONG rows = LONG(std::max<LONGLONG>(1, kBandBytes / std::max<LONGLONG>(rowBytes, 1)));
        for (LONG top = m_device.top; top < m_device.bottom; top += rows)
            band(top, LONG(std::min<LONGLONG>(LONGLONG(top) + rows, m_device.bottom)));
    }

    // Narrows area to its device pixels whose centres lie inside extent: false when none does.
    static bool CentresInside(const tagDeviceExtent& extent, CRect& area);
    // Paints Device() from a bottom-up DIB (header and colour table as StretchDIBits takes them, BI_RGB;
    // bits 1, 4, 8, 24 or 32) as planned, a device pixel each, band by band: false when a band could
    // not be painted.
    bool PaintBands(CDC* pDC, const BITMAPINFO* info, const BYTE* bits) const;
    // A buffer of at least bytes for one band, kept for the thread's next drawing (allocating and
    // faulting in megabytes at every redraw cost as much as the sampling); valid until the next call.
    // Its bytes are not cleared: a band is written whole before it is painted.
    static BYTE* Scratch(size_t bytes);
    // What a drawing may paint: clip (normalised; all when NULL) within the DC's clip box (when the DC
    // gives one). False when that is empty.
    static bool PaintableArea(CDC* pDC, const RECT* clip, CRect& out);

private:
    // A band's size: small enough to stay in the processor's cache between its sampling and its painting,
    // and to be few pages of fresh memory in a process that draws for the first time (a band of the
    // whole view, 2 MB of 8-bit pixels, made a DEM's first drawing wait on some 500 page faults).
    static const LONGLONG kBandBytes = 256 << 10;
    tagDeviceExtent m_extent{0, 0, 0, 0};
    LONG m_columnCount = 0, m_rowCount = 0;
    CRect m_device{0, 0, 0, 0};
    CRect m_source{0, 0, 0, 0};
    std::vector<LONG> m_columns, m_rows;
};
