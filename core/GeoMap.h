// CGeoMap: the container a host's document keeps, an ordered list of layers and the map's file name.
//
// The map owns its layers: DelLayer, ClearMap and the destructor delete them. A map record does not hold
// the layers' contents: storing writes each layer to its own layer file first and records the file's
// path; loading opens each path and creates the layer by the class name at the head of its file.
//
// Layer file (".LYR"): an archive holding the layer's run-time class name as a string, then the layer's
// own Serialize. Map record: the CGeoObject part, a DWORD layer count, then one path string per layer,
// head first. When the archive works on a file, a layer file in that file's folder or under it is named
// relative to the folder ("roads.LYR", "sub/roads.LYR", '/' separating), so that the folder can be
// copied, moved or mounted elsewhere; any other is named by its absolute path (a name given relative is
// taken from the current folder, where the layer was saved). Loading opens a relative name from the map
// file's folder, never from the current folder, and an absolute one as it stands (maps written before
// named every layer so). An archive without a file (in memory) keeps and opens the names as they are.
// A layer whose save failed keeps its file's path (that file still holds the layer's last
// save), and the user is told ("图层未保存: <layer> (<file>)", with the cause when there is one); a layer
// that has no file yet and was not saved (cancelled, or failed after its own message) is recorded as the
// marker path "\\\" (three backslashes), which loading skips. Loading goes on past every layer file
// that cannot be read: one that cannot be opened is named by LoadLayer, an empty, foreign, truncated or
// damaged one in "图层文件无法读取: <file>" (with the cause when there is one).
//
// Layer positions here are the opposite of the schema lists': -2 the head, -1 the tail, an index i after
// the layer at i. Layers are numbered from 0 at the head.
//
// Two programs with one map file: the map remembers its file as this program last read or wrote it
// (Serialize). A save through CDocument onto that same path, made while the folder's save lock is held,
// that finds another file there (another program saved the map since) is refused before anything is
// written: "地图文件[<file>]在本程序读入后已被另一程序保存, 保存将覆盖其修改, 保存未完成。" and what to
// do next ("请重新打开该地图以读入那次保存(本程序未保存的修改随之放弃), 或将地图另存为其他文件。"), then
// CUserException, so that the host's handler drops the save and its document stays modified. A save
// onto another path (Save As) is not checked, nor one onto a file deleted since; a map that has read no
// file yet has nothing to check. Open the file again to take the other program's save.
#pragma once

#include "core/GeoLayer.h"
#include "core/GeoObject.h"

#include <set>

class CGeoMap : public CGeoObject {
    DECLARE_SERIAL(CGeoMap)
public:
    CGeoMap();
    explicit CGeoMap(const CRect& bounds);
    // Deletes every layer, tail first.
    ~CGeoMap() override;

    // Deletes every layer, tail first; the map stays.
    void ClearMap();
    int GetLayerCount() const { return m_layers.GetCount(); }

    // 1 when linked in (the map owns the layer from then on); 0 when the layer is NULL or already in the
    // map, or the position is not -2, -1 or 0..count-1.
    int AddLayer(CGeoLayer* pLayer, int nPosition);
    // 1 when the layer was in the map and has been unlinked and deleted; 0 otherwise.
    int DelLayer(CGeoLayer* pLayer);

    // The layer's index, or -1.
    int FindLayer(const CGeoLayer* pLayer) const;
    // The layer at the index, or NULL outside 0..count-1.
    CGeoLayer* FindLayer(int nIndex) const;
    // The first layer from the head whose object name equals the name exactly (case-sensitive), or NULL.
    CGeoLayer* FindLayer(const CString& name) const;

    // how: 0 one place towards the tail, 1 one place towards the head, 2 to the tail, 3 to the head.
    // 0 when the layer is not in the map, cannot move that way, or how is another value (nothing
    // changes); 1 when moved.
    int MoveLayer(CGeoLayer* pLayer, int how);

    // Writes the layer to its layer file. An empty path takes the layer's file name, and when that is
    // empty too the user chooses one ("保存图层"; cancel returns 0). ".LYR" is appended unless the path is
    // longer than 4 characters and ends in ".LYR" in any case. A file that cannot be opened is reported
    // (0xF100) and gives 0. The file is written through a temporary file, so a failed save leaves the old
    // one as it was; archive and file exceptions raised while writing reach the caller. On success the
    // layer's file name becomes the path and the result is 1. A vector layer's file and its attribute
    // database change as one save: a save cut off anywhere loads as the previous pair or the new one
    // (core/LayerFileMark.h); once 1 is returned, a power cut leaves the new pair. When the database
    // cannot be saved (another program saved it since the load, a full disk), the result is 0 after a
    // message naming the database and the cause, and no layer file is published: the previous pair
    // stays, and the layer keeps its unsaved edits (a later save may still take them). Inside a
    // map's save (its record written into a CDocument file being saved) the layer file joins the map
    // file's save (afx/Document.h) and is published with it; called by anyone else, it is a save of its
    // own, published before the result is given. Once published, the layer is no longer modified
    // (IsModified 0), unless it was marked modified again after its save was written (an edit made
    // while the map's other layers were still being written, say): that change is not in the files.
    // A save that fails or is aborted leaves the flag as it was.
    // Layers of one file: once the save is published, every other layer of this map opened from the
    // same layer file (the same name, or the same file on the disk) that is not modified reads the new
    // file again, in place: the layer objects stay, their contents (objects, theme, attribute database)
    // are replaced, so a pointer held to one of their former objects no longer stands. Each then saves
    // like a layer just opened. One that cannot be read again is said ("图层[<layer>]未能从图层文件
    // [<file>]重新读入...") and keeps its contents, and its own save stays refused; one with unsaved
    // edits keeps them, and its own save is refused as saved by this program's other layer. A map save
    // writes such a file once, from the layer that changed (the first when none did), and is refused,
    // said, before anything is written when two of them changed.
    int SaveLayer(CGeoLayer* pLayer, CString path);

    // Reads a layer file: a new layer owned by the caller, with its file name set to the path. A file that
    // cannot be opened is reported (0xF101) and gives NULL; an empty file or a class name other than
    // "CGeoVectorLayer", "CGeoImageLayer" or "CGeoDEMLayer" (or one of those not built into this
    // process) gives NULL with no message. Archive exceptions raised while reading (a truncated file) reach
    // the caller, after the half-read layer has been deleted and the file released.
    CGeoLayer* LoadLayer(CString path);

    void SetFileName(const CString& name) { m_strFileName = name; }
    CString GetFileName() const { return m_strFileName; }

    void DefaultObjectName() override;
    void Serialize(CArchive& ar) override;

    // The path recorded for a layer that was not saved.
    static const char* const kInvalidFileName;

private:
    CTypedPtrList<CObList, CGeoLayer*> m_layers;
    CString m_strFileName;
    // The map file as this program last read it (Serialize from a file) or published it (Serialize into
    // a CDocument save, once the save is published), with its path as the archive's file named it. Not
    // stored.
    CGeoLayer::FileIdentity m_fileSeen;
    CString m_strFileSeen;

    // SaveLayer, its layer file joining the save pSaveFile is part of when that is a file of a save
    // (CDocument::JoinSave), else saved on its own. *pCancelled, when given, tells whether the user
    // cancelled the file dialog (the result is then 0).
    int SaveLayerInto(CGeoLayer* pLayer, CString path, CFile* pSaveFile, bool* pCancelled);
    // A step of SaveLayerInto: whether the layer file at path was saved by another program (or another
    // layer of this one) since this layer read or wrote it, with what to say then in rText.
    static bool LayerFileSavedElsewhere(CGeoLayer* pLayer, const CString& path, CString& rText);
    // The layers a save of the map leaves unwritten because an earlier or changed layer of the map writes
    // the same layer file; refused (said, CUserException) when two layers of one file both changed.
    std::set<CGeoLayer*> LayersWrittenByAnother() const;
    // Once pWritten's save to path is published (called from its CDocument::WhenSaved, the save's locks
    // still held): every other layer of this map opened from that file and not modified reads it again,
    // in place (ReadLayerAgain). Nothing when pWritten is not in this map: layers of other maps keep
    // what they read.
    void ReadAgainAfterSave(CGeoLayer* pWritten, const CString& path);
    // Empties the layer (ClearContents) and loads it again from its file, when that is still the file
    // published with identity published: true, the layer then not modified and recording that file as
    // read. Otherwise false after a message naming the layer, the file and why; the layer keeps the file
    // it last read or wrote as seen, so that its own save stays refused. A file that cannot be opened, or
    // is another file now, or holds another class of layer leaves the layer as it was; a load that fails
    // part way leaves it empty or partly read (said so), never written over the file. Never throws.
    static bool ReadLayerAgain(CGeoLayer* pLayer, const CGeoLayer::FileIdentity& published);
    // The steps of Serialize: what the map remembers of its file, checked before a save (said,
    // CUserException, when another program saved it since) and recorded once the save is published or
    // the file is read; the layers saved, each joining the map file's save; the layers loaded.
    void SeeMapFile(CArchive& ar);
    void StoreLayers(CArchive& ar);
    void LoadLayers(CArchive& ar);

    // The map counter: 0 before the first map, so the first is named "图 1".
    static int s_nMapCount;
};
