// Device-independent bitmaps: pixels in memory with file input and output and drawing.
//
// Conventions every caller relies on: rows are stored bottom-up (row 0 is the bottom row) and each row
// is GetBytesPerLine() bytes, a multiple of 4; 24-bit pixels are B, G, R bytes; 1-bit pixels have the
// leftmost pixel in the high bit, 4-bit pixels the even pixel in the high nibble. Pixel coordinates
// (x, y) count x from the left and y from the bottom. Bit counts 1, 4, 8 (indexed, with a colour table
// of up to 256 entries), 24 and 32 are held.
#pragma once

#include <afx/afx.h>

#include <cstdint>
#include <vector>

class CNewDIBObject {
public:
    CNewDIBObject() = default;
    virtual ~CNewDIBObject() = default;

    // A new zero-filled image (pixel index 0, or black). Indexed images get a grey table of 2, 16 or
    // 256 entries. Returns 0 (and keeps the old image) for a non-positive size, another bit count, or
    // more than 2^31 bytes of pixels.
    int CreateDIB(int width, int height, int bitCount);
    // Drops the image; Ready() is 0 afterwards.
    void Clear();

    int GetWidth() const;   // 0 when empty
    int GetHeight() const;  // 0 when empty
    int GetBitCount() const;
    DWORD GetBytesPerLine() const;
    // The rows, bottom row first, writable in place; NULL when empty.
    BYTE* GetDIBBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const BYTE* GetDIBBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    // The header followed by the colour table, for StretchDIBits; NULL when empty. The caller may
    // change the resolution fields of the header (SaveFile writes them).
    BITMAPINFOHEADER* GetBitmapInfoHeader();
    const BITMAPINFO* GetBitmapInfo() const;
    int Ready() const { return !m_bits.empty(); }

    // Palette index at (x, y) of an indexed image; -1 outside the image or for 24/32-bit images.
    int GetPixelIndex(int x, int y) const;
    // Ignored outside the image or for 24/32-bit images; the index is masked to the bit count.
    void SetPixelIndex(int x, int y, int index);
    // The colour at (x, y) as COLORREF (0x00BBGGRR), through the table for indexed images; 0 outside.
    DWORD GetPixelRGB(int x, int y) const;
    // Sets a colour; indexed images take the nearest table entry. Ignored outside the image.
    void SetPiexlRGB(int x, int y, DWORD color);

    // Copies the colour table into table (at least 256 entries; never more than 256 are written), each
    // entry an RGBQUAD read as a DWORD (0x00RRGGBB). Returns the entry count, -1 when there is none.
    int GetColorTable(DWORD* table) const;
    // Replaces the table of an indexed image with count entries (clipped to 2^bitCount); ignored for
    // 24/32-bit images or a NULL table.
    void SetColorTable(int count, const DWORD* table);

    // The palette index that marks pixels without data (a GeoTIFF's GDAL_NODATA), -1 when none. Such
    // pixels are not painted by DrawDIB (what lies under them stays), and a TIFF saved from the image
    // names the index as its GDAL_NODATA. A new, cleared or 24/32-bit image has none.
    int GetNoDataIndex() const { return m_nNoDataIndex; }
    // Sets it; ignored unless the image is indexed and index is -1 or a pixel value of its bit count.
    void SetNoDataIndex(int index);

protected:
    // The colour-table index nearest to a COLORREF; never the no-data index while there is another.
    int NearestIndex(DWORD color) const;
    // Sets header, table and bits at once (used by the readers).
    bool Adopt(int width, int height, int bitCount, const std::vector<RGBQUAD>& table);

    std::vector<BYTE> m_info;  // BITMAPINFOHEADER + colour table
    std::vector<BYTE> m_bits;
    int m_nNoDataIndex = -1;
};

class CNewDIB : public CNewDIBObject {
public:
    enum FileType { typeAuto = -1, typeBMP = 0, typeTIFF = 1 };

    // Reads a BMP (uncompressed, 1/4/8/24/32 bits, bottom-up or top-down) or a TIFF or BigTIFF (first
    // image: palette, min-is-black and min-is-white at 1, 4 and 8 bits, RGB and RGBA at 8 bits per
    // sample, any compression libtiff reads, strips or tiles). type typeAuto chooses by content. What
    // the image model cannot hold as it is, is read as what it can, and GetReadNote says so: 16-bit
    // integer samples (grey or RGB, signed or not) and signed 8-bit ones are stretched linearly from
    // their lowest to their highest value onto 0..255, leaving out the file's no-data value (GDAL_NODATA, tag 42113); a grey
    // image with one keeps index 0 for its no-data pixels (255 when min-is-white: GetNoDataIndex) and
    // stretches the rest onto the other 255 levels; an unsigned 8-bit grey or palette TIFF's GDAL_NODATA of 0..255
    // becomes its no-data index as it is (so a TIFF this class saved keeps its no-data); a grey TIFF of three or more bands (min-is-black or min-is-white, what
    // GDAL writes for multi-band data) shows its first three as red, green and blue, one of two bands
    // its first as grey (1 and 4-bit grey of any number of bands: the first), an RGB one of more than
    // four its first three. RGB of 1, 2 or 4-bit samples and 2-bit grey show each sample's level
    // scaled from its range onto 0..255 (1 is 255, 15 of 4 bits 255), as 24-bit or 8-bit grey. A TIFF
    // that names no photometric interpretation is min-is-black, as GDAL
    // reads it; an alpha band is not shown, and colours are never multiplied by it (RGBA in separate
    // planes reads as the same image stored contiguous). Strips and tiles the file does not hold (no
    // offset or no bytes: a sparse file) read as its no-data value (8 and 16-bit samples) or 0, as GDAL
    // reads them; the last row of tiles need hold only the image's rows. Returns nonzero on success; on
    // failure the current image is kept and 0 returned (also for damaged headers and files too short
    // for their header). A format that is recognised but not read (other sample widths, floating point,
    // 16-bit palette or colour kinds other than grey and RGB, RGB of fewer than three samples; BMP
    // compression, RLE included, and 16-bit BMP) leaves the reason in GetReadError. The resolution is
    // kept in the header's pixels per metre.
    //
    // A TIFF is decoded a block at a time straight into the image (strips a row at a time, tiles a tile
    // at a time, the file read, not mapped), so a read holds the image and the buffers of one block:
    // about the image's pixel bytes plus one block (16-bit and signed samples are decoded twice, the
    // first time for their range; kinds libtiff turns into colours, CMYK and the like, also hold four
    // bytes a pixel of one block). Refused before anything is allocated: (1) an image of more than
    // 2^31 bytes of pixels, what the image object can address; (2) a read that needs more than the
    // machine can give now (its available memory); (3) where the compression bounds what a byte can
    // give (1 uncompressed, 64 PackBits, 2,048 LZW, 1,040 deflate, 32,768 Zstandard), blocks the file
    // holds that claim more decoded samples than their bytes, cut at the file's size, can give. Under
    // other codecs (JPEG, WebP, LZMA...) a block may decode to its full size from any number of bytes,
    // and the file is damaged when its decoder says so: a block it cannot give in full, or reports an
    // error for (a JPEG image smaller than its strip or tile among them), refuses the image. Palette and grey images of 1, 4
    // and 8 bits and RGB of 8 decode their first row or tile before the image is allocated, 16-bit and
    // signed ones all their blocks (for the range): a file whose first block is short takes no memory
    // for pixels. A refused TIFF says why in
    // GetReadError: too large, with the memory it needs and the limit; or damaged, its data too little
    // for the image its header claims.
    int ReadFile(const CString& path, int type = typeAuto);
    // What the last ReadFile read instead of the file's own samples ("" when it read them as they are
    // or failed).
    CString GetReadNote() const { return m_strReadNote; }
    // Why the last ReadFile refused a file it recognised ("" after a success, and for a file that is
    // missing or of no known kind, or damaged in its header).
    CString GetReadError() const { return m_strReadError; }
    // Writes the image; typeAuto chooses by the extension (".bmp", ".tif" or ".tiff", any case).
    // TIFF: LZW, rows top first, grey images as min-is-black, other indexed ones with their palette,
    // 24 and 32 bits as RGB; the resolution in pixels per centimetre; the no-data index as GDAL_NODATA. Returns 0 when empty, for an
    // unknown type, or when the file cannot be written. The file is written beside the old one under a
    // temporary name and renamed over it, so a failed save leaves the old file as it was; a read-only
    // old file is not replaced. The last argument is accepted and unused.
    int SaveFile(const CString& path, int type = typeAuto, int = 1);
    // Why the last SaveFile failed: the file and the cause ("" after a success, and for an empty image
    // or an unknown type).
    CString GetSaveError() const { return m_strSaveError; }

    // A placement on the ground for the files SaveFile writes: the north-west corner of the image's
    // first pixel and the size of a pixel (east and south, both > 0), in ground units. A TIFF carries it
    // as a GeoTIFF tie point (pixel (0, 0) to the corner) and pixel scale, raster type PixelIsArea; a
    // BMP in a world file beside it (the path with ".bpw" for its extension: six lines, the pixel width,
    // 0, 0, minus the pixel height, and the centre of the first pixel), written and replaced with the
    // image as one save. Kept until replaced or cleared; a placement that is not finite or has a pixel
    // size <= 0 is ignored (cleared). Without one, files carry no placement: a BMP's older world file
    // that would place it goes with the save; one that places nothing (turned, unreadable) is left.
    void SetGeoPlacement(double west, double north, double pixelWidth, double pixelHeight);
    void ClearGeoPlacement() { m_bPlaced = false; }
    int HasGeoPlacement() const { return m_bPlaced; }

    // The name the bitmap is saved under; returns 1 when its extension is one SaveFile can write.
    int SetFileName(CString name);
    CString GetFileName() const { return m_strFileName; }

    // Paints the source rectangle (pixels, rows counted from the top) stretched onto the destination
    // rectangle (device units of pDC) with the raster operation, nearest sampling. With SRCCOPY, pixels
    // of the no-data index are left unpainted (a mask ANDed in, then the image ORed over it). Returns
    // nonzero when something was drawn; 0 when empty or for a NULL argument.
    int DrawDIB(CDC* pDC, RECT* destination, RECT* source, DWORD rop = SRCCOPY);

    // A new pixel size that keeps the bottom-left pixels and fills the rest with fill (COLORREF; the
    // nearest table entry for indexed images). Returns 0 when empty or for a size CreateDIB refuses.
    int Resize(CSize size, DWORD fill);

    // Copies the width x height block at (ox, oy) of other to (x, y) of this (rows from the bottom),
    // clipped to both images. Both must have the same bit count. Returns 1 when a pixel was copied.
    int GetDIBBlock(CNewDIB* other, int ox, int oy, int x, int y, int width, int height);
    // The reverse: copies the block at (x, y) of this to (ox, oy) of other.
    int PutDIBBlock(CNewDIB* other, int ox, int oy, int x, int y, int width, int height);

private:
    int ReadBMP(const CString& path);
    int ReadTIFF(const CString& path);
    // The 16-bit, signed 8-bit, many-band, separate-plane RGB, narrow RGB and 2-bit grey TIFF images, into next (8-bit grey or 24-bit); its read note says what
    // was read instead of the file's samples. 0 when the samples cannot be read.
    static int ReadBands(struct tiff* tif, uint32_t width, uint32_t height, int bps, int spp, int planar,
                         int photometric, bool isSigned, CNewDIB& next);
    int SaveBMP(const CString& path);
    int SaveTIFF(const CString& path);
    // Keeps e's text as the save error; returns 0.
    int SaveFailed(const CString& path, const CFileException& e);
    static int CopyBlock(const CNewDIB& from, int fx, int fy, CNewDIB& to, int tx, int ty, int w, int h);

    CString m_strFileName;
    CString m_strSaveError;
    CString m_strReadError;
    CString m_strReadNote;
    bool m_bPlaced = false;
    double m_placement[4] = {0, 0, 0, 0};  // west, north, pixel width, pixel height
};
