// Test support: a map saved and opened as a host does it, through CDocument (GetFile, CArchive,
// Serialize, ReleaseFile). Header-only, for the save tests of every folder.
#pragma once

#include "core/GeoMap.h"

#include <afx/Document.h>
#include <afx/WinApp.h>

#include <string>

namespace testsupport {

// Saves the map's document at path; false when the save failed (said, or its exception shown as a host
// shows it) or said anything.
inline bool SaveMapDocument(CGeoMap& map, const std::string& path) {
    const size_t before = AfxGetMessageLog().size();
    CDocument doc;
    CFileException fe;
    CFile* file = doc.GetFile(path.c_str(), CFile::modeCreate | CFile::modeReadWrite, &fe);
    if (!file) {
        doc.ReportSaveLoadException(path.c_str(), &fe, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return false;
    }
    try {
        CArchive ar(file, CArchive::store | CArchive::bNoFlushOnDelete);
        map.Serialize(ar);
        ar.Close();
        doc.ReleaseFile(file, FALSE);
    } catch (CUserException&) {
        doc.ReleaseFile(file, TRUE);  // said already
        return false;
    } catch (CException& e) {
        doc.ReleaseFile(file, TRUE);
        AfxMessageBox(e.GetErrorText());
        return false;
    }
    return AfxGetMessageLog().size() == before;
}

// Opens the map's document at path into map; false when it does not load or loading said anything.
inline bool LoadMapDocument(CGeoMap& map, const std::string& path) {
    const size_t before = AfxGetMessageLog().size();
    CDocument doc;
    CFileException fe;
    CFile* file = doc.GetFile(path.c_str(), CFile::modeRead, &fe);
    if (!file) return false;
    try {
        CArchive ar(file, CArchive::load);
        map.Serialize(ar);
        ar.Close();
        doc.ReleaseFile(file, FALSE);
    } catch (...) {
        doc.ReleaseFile(file, TRUE);
        return false;
    }
    return AfxGetMessageLog().size() == before;
}

}  // namespace testsupport
