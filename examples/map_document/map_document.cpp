// map_document: a map of two layers saved and opened the way a host saves its document, through
// CDocument, so that the map file and the layer files its record writes change as one save: a save
// cut off anywhere (a crash, a full disk, a power cut) leaves the previous map with its previous
// layers or the new map with its new layers, never a mix.
//
//     map_document [folder]
//
// It writes city.map, roads.LYR and lakes.LYR into the folder (default "city", made if missing),
// opens the map again, then shows a refused save leaving the saved files as they were.
#include <core/CorvaneModule.h>
#include <core/GeoMap.h>
#include <core/GeoVectorLayer.h>
#include <vector/GeoPLine.h>
#include <win32/codepage.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// README begins: saving and opening a map through CDocument
// Saves the map to path as one change. The map's record writes each layer's file first (a layer's
// attribute database commits beside it); the layer files join the save of the map file, and
// ReleaseFile(file, FALSE) puts them all in place together. All or nothing: a layer that cannot be
// saved fails the whole save after a message naming it, as anything that fails the map file does, and
// nothing of the save is published (the previous map and layer files stay). false once the user has
// been told why.
bool SaveMap(CGeoMap& map, const char* path) {
    CDocument doc;  // the archive's m_pDocument is left NULL: the library never reads it
    CFileException fe;
    CFile* file = doc.GetFile(path, CFile::modeCreate | CFile::modeReadWrite, &fe);
    if (!file) {  // a missing folder, a map file marked read-only ...
        doc.ReportSaveLoadException(path, &fe, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return false;
    }
    try {
        CArchive ar(file, CArchive::store | CArchive::bNoFlushOnDelete);
        map.Serialize(ar);
        ar.Close();
        doc.ReleaseFile(file, FALSE);  // publishes the map and its layer files; throws when it cannot
    } catch (CException& e) {
        doc.ReleaseFile(file, TRUE);  // drops what this save wrote: the previous files stay
        doc.ReportSaveLoadException(path, &e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return false;
    }
    return true;
}

// Opens the map at path into an empty map. GetFile first finishes (or drops) a save that a killed
// process left between its renames, so the map and its layers are read as one save.
bool OpenMap(CGeoMap& map, const char* path) {
    CDocument doc;
    CFileException fe;
    CFile* file = doc.GetFile(path, CFile::modeRead, &fe);
    if (!file) {
        doc.ReportSaveLoadException(path, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return false;
    }
    try {
        CArchive ar(file, CArchive::load);
        map.Serialize(ar);
        ar.Close();
        doc.ReleaseFile(file, FALSE);
    } catch (CException& e) {
        doc.ReleaseFile(file, TRUE);
        map.ClearMap();  // no half-read map
        doc.ReportSaveLoadException(path, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return false;
    }
    return true;
}
// README ends

// A vector layer of count lines across a 10 x 10 m square, its file named in the map's folder.
CGeoVectorLayer* MakeLayer(const char* name, const std::string& file, int count) {
    CRect bounds(0, 0, 10000, 10000);
    CGeoVectorLayer* layer = CreateVectorLayer(&bounds, nullptr, name, "", 0);
    for (int i = 0; i < count; ++i) {
        POINT line[] = {{500, 500 + i * 1000}, {9500, 1000 + i * 1000}};
        layer->Add(new CGeoPLine(2, line, FALSE));
    }
    layer->SetFileName(win32::NativePathToGbk(file).c_str());
    return layer;
}

// The layers of the map at path, "roads 3, lakes 2", or what went wrong.
std::string Contents(const std::string& path) {
    CGeoMap map;
    if (!OpenMap(map, win32::NativePathToGbk(path).c_str())) return "not opened";
    std::string text;
    for (int i = 0; i < map.GetLayerCount(); ++i) {
        CGeoLayer* layer = map.FindLayer(i);
        text += (i ? ", " : "") + win32::GbkToUtf8(layer->GetObjectName().str()) + " " +
                std::to_string(static_cast<CGeoVectorLayer*>(layer)->GetObjectCount());
    }
    return text;
}

// The last message the library showed, in UTF-8 on one line.
std::string LastMessage() {
    if (AfxGetMessageLog().empty()) return "(none)";
    std::string text = win32::GbkToUtf8(AfxGetMessageLog().back().text.str());
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    CWinApp app("map_document");
    const std::string folder = argc > 1 ? argv[1] : "city";
    std::filesystem::create_directories(folder);
    const std::string mapPath = folder + "/city.map";

    CGeoMap map;
    map.AddLayer(MakeLayer("roads", folder + "/roads.LYR", 3), -1);
    map.AddLayer(MakeLayer("lakes", folder + "/lakes.LYR", 2), -1);
    if (!SaveMap(map, win32::NativePathToGbk(mapPath).c_str())) {
        std::printf("not saved: %s\n", LastMessage().c_str());
        return 1;
    }
    std::printf("saved %s: %s\n", mapPath.c_str(), Contents(mapPath).c_str());

    // The map file marked read-only: the next save is refused at GetFile, before any layer file is
    // written, and the files on disk still hold the first save.
    POINT extra[] = {{100, 100}, {200, 200}};
    static_cast<CGeoVectorLayer*>(map.FindLayer(0))->Add(new CGeoPLine(2, extra, FALSE));
    ::chmod(mapPath.c_str(), 0444);
    const bool saved = SaveMap(map, win32::NativePathToGbk(mapPath).c_str());
    std::printf("read-only map: %s (%s); on disk: %s\n", saved ? "saved" : "not saved", LastMessage().c_str(),
                Contents(mapPath).c_str());
    ::chmod(mapPath.c_str(), 0644);
    if (saved) return 1;

    if (!SaveMap(map, win32::NativePathToGbk(mapPath).c_str())) {
        std::printf("not saved: %s\n", LastMessage().c_str());
        return 1;
    }
    std::printf("saved again: %s\n", Contents(mapPath).c_str());
    return 0;
}
