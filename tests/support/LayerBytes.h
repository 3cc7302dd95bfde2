// Test support: a vector layer's record (CGeoVectorLayer::Serialize) stored into bytes in memory and
// loaded back from them. Header-only, for every test folder.
#pragma once

#include "core/GeoVectorLayer.h"

#include <afx/Archive.h>
#include <afx/File.h>

#include <vector>

namespace testsupport {

inline std::vector<BYTE> StoreLayerBytes(CGeoVectorLayer& layer) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    layer.Serialize(ar);
    ar.Close();
    return file.Data();
}

// Through a load buffer of bufSize bytes (the archive's own size unless given).
inline void LoadLayerBytes(CGeoVectorLayer& layer, const std::vector<BYTE>& bytes, int bufSize = 4096) {
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, bufSize);
    layer.Serialize(ar);
    ar.Close();
}

}  // namespace testsupport
