// Replacing files as a whole. Every file of one save is written beside its target under a temporary
// name ("~<name>.<pid>.<n>.tmp" in the target's folder); only when all of them are complete are they
// renamed over their targets, so a save that fails or is killed halfway leaves the previous files as
// they were.
//
// A save of several files (a grid and its header, a map and its layer files, say) is committed through
// a journal: before the first rename, a file "~<target's name>.commit" beside each target lists every
// temporary and its target; the journals are removed after the last rename. A process killed between
// two renames leaves them behind, and the next Recover of any of the targets (readers call it before
// they open a file, CDocument's opener among them; the next save does it too) finishes the renames, so
// the files are never found half old and half new.
//
// Power cuts. Each temporary's data is synced to the disk before the first rename, a journal is synced
// and its folder entry made durable before the first target changes, and the folders of the targets are
// synced after the last rename (win32/filesync.h): once Commit returns TRUE, a power cut leaves the new
// files; one during Commit leaves the previous files, the new ones, or (a save of several files) a
// journal that Recover finishes.
//
//     CFileReplacement save;
//     CString temp;
//     if (!save.Add(target, temp, &e)) ...   // write the new content to temp
//     if (!save.Commit(&e)) ...               // the targets now hold the new content
//
// Paths are GBK, as everywhere in the class library.
#pragma once

#include "afx/Exception.h"
#include "afx/String.h"

#include <vector>

class CFileReplacement {
public:
    CFileReplacement() = default;
    // Deletes the temporaries of a save that was never committed.
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Takes target into this save, creates its temporary beside it, and gives the temporary's path: a
    // new empty regular file (permissions 0666 less the umask) that this save alone made, which the
    // caller opens for writing (without creating: the name is already its own) and fills with the new
    // content. The file is created exclusively and never through a link: a name already taken (by any
    // file, symbolic link or hard link) is passed over for the next temporary name. Finishes a committed
    // save of target that a killed process left (Recover) and deletes the temporaries of dead processes
    // first. FALSE, with the cause and the target's name in *pError when given, when the temporary
    // cannot be created (the folder is missing or not writable, 65536 names in a row are taken...), or
    // when the target exists with no write permission for anyone (a read-only file: accessDenied).
    // Targets of one save must differ.
    BOOL Add(const CString& target, CString& rTemp, CFileException* pError = nullptr);

    // Renames every temporary over its target, in the order added; each new file takes the permission
    // bits of the file it replaces. A temporary that is missing (deleted since Add made it), or whose
    // data the disk will not sync, fails the commit before anything is renamed. FALSE with the cause and the file in *pError when a rename
    // fails; the files renamed before it stay in place, and the journal of a save of several files is
    // left behind for Recover to finish when the failure was not the journal's own. FALSE also when
    // the targets' folder cannot be synced after the renames (the new files are in place then, but a
    // power cut may still undo them). TRUE when every target holds its new content on the disk. A save with no target commits nothing and returns TRUE.
    BOOL Commit(CFileException* pError = nullptr);

    // Deletes the temporaries and forgets the targets (and the files to remove); nothing already renamed
    // is undone.
    void Abort();

    // Takes the target whose temporary is temp out of this save, deleting the temporary. Nothing when
    // no target of this save has that temporary.
    void Drop(const CString& temp);

    // Deletes the file at path once this save has committed (after the last rename); never when it
    // fails or is aborted. For files that must outlive the save until its targets are in place.
    void RemoveWhenCommitted(const CString& path);

    // Finishes the commit of a save whose first target was firstTarget when its journal is present (a
    // process died between its renames): the temporaries still there are renamed over their targets
    // and the journal is deleted. Nothing happens when there is no journal. Never throws.
    static void Recover(const CString& firstTarget);

    // The text for a failed save of path: the cause in e (its file name when it has one, else path,
    // then the reason).
    static CString FailureText(const CString& path, const CFileException& e);

private:
    struct Entry {
        CString target;
        CString temp;
    };
    std::vector<Entry> m_entries;
    std::vector<CString> m_removals;
};
