// Pairing a layer file with its attribute database across saves.
//
// A layer file and its database are two files, published one after the other, so a save cut off
// between the two (a crash, a kill) could leave a new database beside the old layer file. Each save of
// a layer with a database therefore writes a fresh generation mark into the database (with its data)
// and, once the new layer file is in its place, the same mark onto that file as an extended attribute
// ("user.corvane.generation"), which moves with the file when it is renamed. A load that finds both
// marks and finds them different knows the two come from different saves and says so.
//
// One change. The mark goes onto the new layer file before it is renamed into place, so the file and
// its mark arrive together. Before a save commits the new database, the database as the layer file on
// disk knows it (the generation that file's mark names) is kept aside as "~<database name>.<mark>"
// beside it; it is dropped once the new layer file is in place. A save cut off in between leaves the
// previous layer file with the new database and the kept generation: the next load (SettleDatabase)
// puts the kept generation back, so the layer and its records always load as one save, the previous
// or the new. Leftovers of cut-off saves are dropped by the next save or load.
//
// A layer file on disk without a mark (a copy dropped it, or it was written in place) is given the mark
// its database last committed before a save replaces the pair, so that the save can keep that
// generation too; when the database has none, the file gets a fresh mark, so that a database committed
// without its layer file is told apart at the next load.
//
// A load puts a kept generation back only after reading it: it opens, SQLite's integrity check passes
// and it carries the layer file's mark. A kept copy that fails (cut, emptied) replaces nothing.
//
// Where a file system keeps no extended attributes, the file has no mark and nothing is checked or
// kept: a missing mark never raises an alarm.
#pragma once

#include <afx/afx.h>

class CFile;

class CLayerFileMark {
public:
    // A new mark: 16 hexadecimal digits, different for every call.
    static CString NewMark();
    // Writes the mark onto the file at the path (GBK) and syncs it. FALSE when the file is missing or its
    // file system keeps no marks.
    static BOOL Write(const CString& path, const CString& mark);
    // The file's mark, "" when it has none (or the file is missing), or when what it carries is not a
    // mark as NewMark writes it.
    static CString Read(const CString& path);
    // Writes the mark onto the open file (a temporary about to be renamed into place) and syncs it. FALSE
    // when the file is not a file of the file system or its file system keeps no marks.
    static BOOL Write(CFile* pFile, const CString& mark);
    // Takes the file's mark away, if it has one.
    static void Remove(const CString& path);

    // The path of the kept generation of the database at dbPath that the mark names.
    static CString GenerationPath(const CString& dbPath, const CString& mark);
    // Before a save of the layer file at layerPath commits its database at dbPath: keeps the database
    // generation the layer file on disk names (copied aside, unless a cut-off save left it already) and
    // drops any other kept generation. An existing layer file without a mark is marked first (see
    // above). rKept is the kept copy's path, "" when nothing is kept (no layer file, a file system
    // without marks, or the database file no longer holds that generation). FALSE when the generation
    // is there to keep but its copy could not be written (a full disk): the save must not go on.
    static BOOL KeepGeneration(const CString& layerPath, const CString& dbPath, CString& rKept);
    // What SettleDatabase did.
    enum Settled {
        kNothing,       // the database stays as it is (it holds the generation named, or none was kept)
        kPutBack,       // the kept generation was put back in place of the database
        kKeptUnsound,   // a kept generation was there, but did not pass its check: the database stays
        kUnmarked,      // the layer file carries no mark (copied without its extended attributes) while
                        // a generation other than the database's is kept beside it: a save was cut off
                        // between the two, and which of them pairs with this file cannot be told; both
                        // stay as they are
    };
    // Before a load opens the database at dbPath for a layer file whose mark is fileMark: when the
    // database holds another generation and the one the mark names was kept, the kept one is checked
    // (CGeoAttributeDatabase::CheckCopy) and, when sound, put back in its place. Kept generations and
    // leftovers of cut-off saves are dropped. When fileMark is "": kUnmarked as above, else nothing.
    static Settled SettleDatabase(const CString& dbPath, const CString& fileMark);
    // Drops every kept generation of the database at dbPath ("~<database>.<mark>" beside it) but keep,
    // and what copies of them cut off in a process that is gone left ("~<database>.<mark>.<pid>.<n>.tmp"
    // and its "-journal"). No other file is touched, whatever its name begins with.
    static void DropGenerations(const CString& dbPath, const CString& keep = CString());

    // A save through the map's SaveLayer writes the layer file under a temporary name and renames it into
    // place afterwards, so the layer's record cannot mark the file itself: it hands its mark over here
    // (Hand) and SaveLayer writes it once the file is in place (Take). Outside such a save Publishing is
    // false and the record, which then writes the file in place, takes any old mark away instead.
    class Publishing {
    public:
        Publishing();
        ~Publishing();
        Publishing(const Publishing&) = delete;
        Publishing& operator=(const Publishing&) = delete;
        // The mark handed over during this save, "" when none.
        CString Take();
        // The kept database generation handed over with the mark ("" when none), to be dropped once
        // the layer file is in place.
        CString TakeKept();
        // Whether the layer's record refused this save because its database could not commit (Refuse).
        bool Refused() const;
    };
    static bool IsPublishing();
    static void Hand(const CString& mark, const CString& kept = CString());
    // Said by the layer's record, after its message, before it throws CUserException: the save fails
    // because its database could not commit, and SaveLayer returns 0 rather than pass the exception on.
    static void Refuse();
};
