#include "brisca/GeoTIFF.h"

#include <win32/codepage.h>

#include <algorithm>
#include <mutex>
#include <tiffio.h>

namespace {

const TIFFFieldInfo kGeoTiffFields[] = {
    {33550, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelPixelScaleTag")},
    {33922, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTiepointTag")},
    {34264, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTransformationTag")},
    {34735, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoKeyDirectoryTag")},
    {34736, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoDoubleParamsTag")},
    {34737, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GeoASCIIParamsTag")},
    // GDAL's no-data value, a number as text (libtiff names the tag but does not know it).
    {42113, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")},
};

TIFFExtendProc g_parentExtender = nullptr;

void ExtendTags(TIFF* tif)
{
    TIFFMergeFieldInfo(tif, kGeoTiffFields, sizeof kGeoTiffFields / sizeof kGeoTiffFields[0]);
    if (g_parentExtender) g_parentExtender(tif);
}

void QuietHandler(const char*, const char*, va_list) {}

}  // namespace

void BriscaRegisterGeoTIFFTags()
{
    static std::once_flag once;
    std::call_once(once, [] { g_parentExtender = TIFFSetTagExtender(ExtendTags); });
}

int CGeoTIFF::LoadGeoTIFFFile(const char* path)
{
    m_matrix.clear();
    m_pixelIsPoint = false;
    m_modelType = 0;
    if (!path) return 0;
    BriscaRegisterGeoTIFFTags();
    TIFFSetWarningHandler(QuietHandler);
    TIFFSetErrorHandler(QuietHandler);
    TIFF* tif = TIFFOpen(win32::GbkPathToNative(path).c_str(), "r");
    if (!tif) return 0;
    uint16_t count = 0;
    double* values = nullptr;
    if (TIFFGetField(tif, 34264, &count, &values) && values && count == 16) {
        m_matrix.assign(values, values + 16);
    } else {
        // The common form: one tie point (I, J, K) -> (X, Y, Z) and the pixel scale (Sx, Sy, Sz), rows
        // running south. Several tie points without a scale are control points, not a placement.
        uint16_t tieCount = 0, scaleCount = 0;
        double* tie = nullptr;
        double* scale = nullptr;
        if (TIFFGetField(tif, 33922, &tieCount, &tie) && tie && tieCount >= 6 &&
            TIFFGetField(tif, 33550, &scaleCount, &scale) && scale && scaleCount >= 2) {
            const double sz = scaleCount >= 3 ? scale[2] : 0.0;
            m_matrix.assign(16, 0.0);
            m_matrix[0] = scale[0];
            m_matrix[3] = tie[3] - tie[0] * scale[0];
            m_matrix[5] = -scale[1];
            m_matrix[7] = tie[4] + tie[1] * scale[1];
            m_matrix[10] = sz;
            m_matrix[11] = tie[5] - tie[2] * sz;
            m_matrix[15] = 1.0;
        }
    }
    // A raster type of PixelIsPoint (GTRasterTypeGeoKey, 1025, = 2) ties the model to pixel centres:
    // the matrix above treats them as corners, so it moves half a pixel back to the corner of pixel
    // (0, 0), as GDAL places such files. The model type (GTModelTypeGeoKey, 1024) says whether the
    // coordinates are projected or geographic; a file without it may still name a projected
    // (ProjectedCSTypeGeoKey, 3072) or only a geographic (GeographicTypeGeoKey, 2048) system.
    uint16_t keyCount = 0;
    uint16_t* keys = nullptr;
    if (TIFFGetField(tif, 34735, &keyCount, &keys) && keys && keyCount >= 4) {
        const size_t n = std::min<size_t>(keys[3], (keyCount - 4u) / 4u);
        bool projectedSystem = false, geographicSystem = false;
        int modelType = 0;
        for (size_t k = 0; k < n; ++k) {
            const uint16_t* e = keys + 4 + 4 * k;
            if (e[1] != 0) continue;  // a value kept in another tag: none of the keys read here
            if (e[0] == 1025 && e[3] == 2 && !m_matrix.empty()) {
                m_matrix[3] -= 0.5 * (m_matrix[0] + m_matrix[1]);
                m_matrix[7] -= 0.5 * (m_matrix[4] + m_matrix[5]);
                m_pixelIsPoint = true;
            }
            if (e[0] == 1024) modelType = e[3];
            if (e[0] == 3072) projectedSystem = true;
            if (e[0] == 2048) geographicSystem = true;
        }
        if (modelType == 1 || modelType == 2 || modelType == 3) m_modelType = modelType;
        else if (projectedSystem) m_modelType = 1;
        else if (geographicSystem) m_modelType = 2;
    }
    TIFFClose(tif);
    return 1;
}

void CGeoTIFF::GetModelTransformationTag(double*& matrix, int& count)
{
    matrix = m_matrix.empty() ? nullptr : m_matrix.data();
    count = (int)m_matrix.size();
}
