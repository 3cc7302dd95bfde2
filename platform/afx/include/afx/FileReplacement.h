// Replacing files as a whole. Every file of one save is written beside its target under a temporary
// name ("~<name>.<pid>.<n>.<machine>.tmp" in the target's folder, <machine> 8 hexadecimal digits that
// tell this machine from another sharing the folder); only when all of them are complete are they
// renamed over their targets, so a save that fails or is killed halfway leaves the previous files as
// they were. A save of one file is that one rename.
//
// A save of several files (a grid and its header, a map and its layer files, say) commits at one point
// that every reader of any of its files sees. Before the first rename it leaves beside each target a
// journal "~<target's name>.commit" listing, by bare file names, the temporaries and targets of this
// save in that folder, the save's commit record by a path relative to the journal's folder, and the
// saving process (machine and pid). Then the commit record "~<first target's name>.<16 hex
// digits>.committed" appears beside the first target (whole or not at all); from that moment the save
// has happened. The renames follow, then the journals go and the record last. The journals of one
// folder are one file under each journal's name, and the record of a save of one folder is a further
// name of it (a hard link: one file written and synced for the lot); a save of several folders, or on a
// file system without hard links, writes each journal, and a record listing the journals, on its own.
// A small patch (AddPatch) is carried inside its folder's journals, after their lines, rather than in a
// file of its own; versions that know no carried patch refuse such a journal whole (said, nothing moved).
//
// Recover (readers call it for the file they open, CDocument's opener among them; the next save does
// it too) finishes what a killed process left: when the journal beside the file names a record that
// exists, the temporaries it lists are renamed over their targets; when the record does not exist the
// save never committed, the previous files stand, and the journal and temporaries of a saver of this
// machine that has died are deleted. So a save killed anywhere reads as the previous save or the new
// one, in whatever order its files are opened (a layer alone, then the map, say). A folder copied,
// moved or mounted elsewhere with an unfinished commit comes out the same there: nothing in a journal
// names a path outside it, but for the record's, relative to it; a folder that comes without the
// record's reads as the previous save, as one whose save never committed.
//
// A journal can only finish its own folder's replacements. Recover refuses, whole, a journal with a
// line out of form, a name with a folder in it ('/', ".."), a temporary not named for its target as
// this class names temporaries, a record not named as a record, or no line for its own target: it
// renames and deletes nothing, leaves the journal for the user, and says so once per journal per
// process ("<journal>: 提交日志不属于本次保存, 未执行"). A journal of the older form (paths, no record line;
// it was complete once present) is carried out under the same check, its paths in the journal's folder.
// Only files a save made are renamed into place: when anything else stands at a temporary's name of the
// save (a symbolic link, a file with another name too, a FIFO; this folder's or that of another journal
// the save's record lists), the journal is refused before anything moves, the previous files stay, and
// it is said once per file per process ("<temporary>: 不是保存写下的文件, 提交日志未执行").
// A committed save that cannot be rolled forward (a rename or a patch that fails, a patch damaged or cut
// short) stays as it is: the files are left as they are, the journal and record for a later call, and it
// is said once per journal per process ("<journal>: 提交日志的保存已提交但无法完成, 文件保持原样").
//
// Temporaries left behind are deleted by the next save of their target when they cannot be finished:
// this machine's when their process has ended; ones whose name carries no machine (older saves) when
// their process does not run here and they are over an hour old; another machine's only after a day.
// Finding them reads the target's folder through; a save onto this process's own temporary file
// (AddOwnTemporary) has none to find and reads no folder.
//
// Power cuts. Each temporary's data is synced to the disk before the first rename, every journal is
// synced and its folder entry made durable before the record appears, the record likewise before the
// first target changes, and the folders of the targets are synced after the last rename
// (win32/filesync.h): once Commit returns TRUE, a power cut leaves the new files; one during Commit
// leaves the previous files, the new ones, or journals that Recover carries out as above.
//
//     CFileReplacement save;
//     CString temp;
//     if (!save.Add(target, temp, &e)) ...   // write the new content to temp
//     if (!save.Commit(&e)) ...               // the targets now hold the new content
//
// Paths are GBK, as everywhere in the class library (the journals hold the file system's own names).
#pragma once

#include "afx/Exception.h"
#include "afx/FolderLock.h"
#include "afx/String.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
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
    // file, symbolic link or hard link) is passed over for the next temporary name. Carries out a
    // journal beside target first (Recover) and deletes the leftovers of saves that can no longer
    // finish (see above). FALSE, with the cause and the target's name in *pError when given, when the
    // temporary cannot be created (the folder is missing or not writable, 65536 names in a row are
    // taken...), or when the target exists with no write permission for anyone (a read-only file:
    // accessDenied). Targets of one save must differ.
    // One save at a time per folder: the first target of a folder takes the folder's save lock
    // (CFolderLock), held until the save is over; when another process holds it past the wait, FALSE
    // with sharingViolation and the reason "文件所在的文件夹正被另一程序保存: <folder>" in *pError, followed
    // by ", 保存者: <holder>" when the holder can be told (CFolderLock::GetHolder). Where the folder
    // cannot be held by any means (CFolderLock), FALSE naming the folder, with why in the reason.
    BOOL Add(const CString& target, CString& rTemp, CFileException* pError = nullptr);
    // As Add, but the caller writes a patch into the temporary (afx/FilePatch.h), which Commit applies to
    // the existing target after the commit point instead of renaming the temporary over it: where nobody
    // else reads the target the patched bytes alone change in place (it keeps its identity). A save with a patch always commits under a journal and a
    // commit record, so a save killed while applying is finished by Recover (applying is idempotent).
    // Small patches (up to 1 MB for the save's together) are carried inside the journals of their folder:
    // Commit reads each and deletes its temporary before anything is synced, so that it costs the save no
    // file of its own.
    // FALSE as Add, and with fileNotFound when the target is not an existing regular file.
    // guard, when given, is asked under the target's lock, before the commit point, whether the file
    // is still the one the patch was made against (it reads the open descriptor it is given, and must
    // not close it): false fails the commit with sharingViolation and the reason
    // "文件在本程序读入后已被另一程序保存, 保存未完成(请重新打开以读入那次保存, 或另存为其他文件)",
    // nothing changed. The lock keeps every other writer out from then until the patch is applied, so
    // what the guard saw is what the patch meets. Another program writing the target (holding its data's
    // lock) past the commit wait fails the commit with sharingViolation and "文件正被另一程序写入,
    // 保存未完成", nothing changed; readers never stop it.
    // Where the target is read by another program, or has another name (a hard link), the patch is
    // applied to a copy renamed over it (afx/FilePatch.h): each reader keeps the file it opened.
    typedef std::function<bool(int fd)> PatchGuard;
    BOOL AddPatch(const CString& target, CString& rTemp, CFileException* pError = nullptr, PatchGuard guard = nullptr);
    // As Add, for a target that is this process's own temporary file: made by this process, created
    // exclusively under a name that carries its process ID (win32::CreateTempBeside), and still there.
    // No other process's save can have left anything under such a name: a save that died left its
    // target too, so the name was still taken when this process made its file. So its folder (a
    // temporary folder of thousands of files, say) is not read through for leftovers; the journal
    // beside it is still carried out as by Add.
    BOOL AddOwnTemporary(const CString& target, CString& rTemp, CFileException* pError = nullptr);

    // Renames every temporary over its target, in the order added; each new file takes the permission
    // bits of the file it replaces. A temporary that is missing (another program deleted it since Add
    // made it), or whose data the disk will not sync, fails the commit before anything is renamed; a
    // missing one is named in *pError (fileNotFound, with m_strReason saying that the temporary file
    // was removed), not its target. FALSE with the cause and the target in *pError when a journal or
    // the commit record cannot be written, or when the one rename of a save of one file fails: nothing
    // changed then, and the save is not published.
    // Once the commit record exists (or the rename of a save of one file is made) the save has
    // happened, whatever fails after it. A rename or a patch that fails then leaves the files before it
    // in place and the journals and record for Recover to finish; a folder that will not sync leaves the
    // new files in place, but a power cut may still undo them. Either way Commit returns FALSE with the
    // cause and the file in *pError (m_strReason, when the cause had none of its own, says the cause
    // and that the save stands: its remaining steps to be finished at the next open or save, or, for a
    // save of one file, not confirmed on the disk), and yet the save is over as published: WhenDone is
    // told true, the save locks are let go, and the next save of these files goes on from this one. The
    // files to remove (RemoveWhenCommitted) are removed only when every target was in place.
    // TRUE when every target holds its new content on the disk. A save with no target commits nothing
    // and returns TRUE.
    // A save of several files publishes them under the commit locks of their folders (CFolderLock), taken
    // once its journals are on the disk, just before its record, waiting while readers read; FALSE with
    // sharingViolation, nothing changed, when readers hold a folder past the wait, or at once when the
    // reader's process is stopped: the reason "文件所在的文件夹正被另一程序读取, 保存未完成", followed by
    // ", 读取者: <holder>" when the reader can be told (CFolderLock::CommitLockHolder).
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

    // Calls fn once this save is over: with true once the save is published (while the folders' save
    // locks are still held, so that what fn reads of the targets is this save's), with false when the
    // save is aborted or dropped without being published (Abort, the destructor; a Commit that fails
    // before its commit record is followed by one of them). Published is every target in place when
    // Commit returns TRUE; when it fails past the record (see Commit), some may still stand under their
    // temporary names until Recover renames or patches them: PathToRead gives the file a target will be,
    // and a target changed by a patch may still hold its previous bytes. For those who must know whether
    // the files they wrote were published.
    void WhenDone(std::function<void(bool)> fn);

    // Before path is read: carries out the journal "~<name>.commit" beside it, if there is one (see
    // above), unless its saver is another process of this machine that still runs (its save is its own
    // to finish: nothing is renamed or deleted; this process's own journal is carried out). Committed: the temporaries still there are renamed over their targets of that folder,
    // the folder is synced, the journals of that folder of the same save are deleted, and the record
    // once no journal names it. Not committed: nothing changes, but a dead saver's journal and
    // temporaries of this machine are deleted. A journal that does not pass the check is refused and
    // said (once per process). A rename or a patch that fails leaves the journal for the next call, said
    // once per process (see above). Never throws.
    static void Recover(const CString& path);
    // Deletes what saves of target left that can no longer finish (as Add does), for a save that has
    // nothing to write to target this time. Never throws.
    static void RemoveLeftovers(const CString& target);
    // The file a reader reads for path, after Recover: path itself, or, when a save of several files has
    // committed but path is not yet renamed (its saver is still at it, or Recover could not roll it
    // forward: a folder this process may not write, a read-only disk, whether the saver lives or not),
    // the new file committed for path under its temporary name, so that the reader sees the committed
    // save whole without moving a file of it. Not when a file of that save still to be renamed is not
    // one a save made (see Recover): path then.
    static CString PathToRead(const CString& path);
    // The patch of a committed save still listed for path (its saver at it, stopped, or gone before
    // applying it): true with its bytes, which a reader lays over the file to read that save (applying
    // it again to a file that holds it changes nothing). False when there is none, the save never
    // committed, or its journal does not pass Recover's check.
    static bool PatchToRead(const CString& path, std::string& rPatch);
    // Whether a committed save of path is not finished yet: the journal beside it (one Recover would
    // carry out) belongs to a save whose commit record exists. Its saver may still be at it, it may have
    // failed after its record (see Commit), or Recover may not have been able to finish it. Until it is
    // finished, path may hold the previous save, or a patch of the new one in part. False when there is
    // no such journal, or its save never committed.
    static bool CommitPending(const CString& path);

    // For tests: called with the step's name at each step of a commit as it is done ("journal" per
    // journal in place, "journals synced", "record", "record synced", "renamed" per target replaced,
    // "patching" once the first range of a patch is written and "patched" once it is applied, per target
    // patched, "folders synced", "journal removed" per journal, "record removed"), so that a test can
    // stop a save at each (its process ending there, as a kill would). Null, the default, calls nothing.
    // Returns the previous hook; set it while no save runs.
    typedef void (*StepHook)(const char* step);
    static StepHook SetStepHook(StepHook hook);

    // 16 lowercase hexadecimal digits, different at each call in this process and unlikely to repeat in
    // another: the names of commit records, and marks that tell one save's files from another's.
    static CString NewToken();

    // The text for a failed save of path: the cause in e (its file name when it has one, else path,
    // then the reason).
    static CString FailureText(const CString& path, const CFileException& e);

private:
    struct Entry {
        CString target;
        CString temp;
        bool patch = false;
        std::pair<unsigned long long, unsigned long long> made;  // the temporary's device and inode at Commit
        // A small patch, taken into memory at Commit (its temporary deleted unsynced): written inside the
        // journals of its folder instead of as a file of its own.
        bool carried = false;
        std::string bytes;
        PatchGuard guard;  // AddPatch's
    };
    BOOL AddEntry(const CString& target, CString& rTemp, CFileException* pError, bool patch, bool leftovers = true);
    bool Journaled() const;
    // The steps of Commit, in order; each false with *pError set.
    bool CarrySmallPatches(CFileException* pError);
    bool NoteTemporaries(CFileException* pError);
    static bool SyncTemporaries(const std::vector<Entry>& entries, CFileException* pError);
    static void StartWritingTemporaries(const std::vector<Entry>& entries);
    bool TakeCommitLocks(std::vector<std::unique_ptr<CFolderLock>>& rLocks, CFileException* pError) const;
    bool LockPatchTargets(std::vector<int>& rLocks, CFileException* pError) const;
    // Writes the journals and then the commit record, asking beforeRecord (false with its error: nothing
    // committed) once the journals are on the disk; on failure nothing of them is left.
    bool WriteJournals(std::vector<std::string>& rJournals, std::string& rRecord,
                       const std::function<bool(CFileException*)>& beforeRecord, CFileException* pError);
    static bool Publish(const std::vector<Entry>& entries, std::vector<int>& rPatchLocks, bool journaled,
                        CFileException* pError);
    static bool SyncTargetFolders(const std::vector<Entry>& entries, CFileException* pError);
    std::vector<Entry> m_entries;
    std::vector<CString> m_removals;
    std::vector<std::function<void(bool)>> m_whenDone;
    // The save locks of the targets' folders (CFolderLock), by real folder, held until the save is over.
    std::vector<std::pair<std::string, std::unique_ptr<CFolderLock>>> m_saveLocks;
    // The names beginning with '~' in each of those folders, as read at its first target (Add).
    std::vector<std::pair<std::string, std::vector<std::string>>> m_tildeNames;
    void Finish(bool committed);
    void DoRemovals();
    // Ends a save that failed after it was published (past its commit record, or after the rename of a
    // save of one file): told as published, FALSE with the cause in *pError, stands said after it.
    BOOL FailPublished(CFileException* pError, const char* stands);
};
