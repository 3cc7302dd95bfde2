// The save of a layer file and its attribute database: the database's modes and the save's invariants.
//
// Modes of a layer's database (tamsel/GeoAttributeDatabase.h, platform/tamsel/src/HeldFileSystem.h):
// - temporary: a new layer's database, in a temporary file of its own that is deleted at close; its
//   first save writes it whole beside the layer file, and it works on that file from then on;
// - holding: every database, however the layer was made, loaded or stored. The file is opened read-only;
//   changes gather in one open transaction that is committed into pages held in memory (before a save,
//   and whenever a call had to lock the file); the file changes only by a save;
// - read-only: a file without write permission (a CD, a read-only copy). It takes no edits, its own file
//   is never written, and a save elsewhere copies it there whole;
// - unopened binding: a database the layer file names but that could not be opened. The layer keeps the
//   name and refuses edits; its saves write the name and leave the file alone.
//
// Invariants of a save (CGeoMap::SaveLayer, alone or inside a map's save), each with the test that holds it:
// 1. The layer file and its database are published at one commit (CFileReplacement's journals and
//    commit record) or neither; a save killed at any step loads as the previous pair or the new one, in
//    any order of loading, on any file system. CommitJournal.AMapSaveStoppedAfterAnyStepOfItsCommitIs-
//    OneSaveInEveryOrder, GeoVectorLayerAttributes.ASaveCutBetweenDatabaseAndLayerFileLoadsAsOneSave,
//    AttributeEditsSave.ASaveKilledAfterItsCommitRecordLoadsWithItsPatchApplied; a power cut keeps the
//    record only with every journal (their folder synced before it is named), FileReplacement.WhatAPower-
//    CutKeepsOfACommitsNamesReadsAsOneSaveInEitherOrder.
// 2. A database is written only by a save: an edit never touches its file, and closing without a save
//    drops what no save took. GeoVectorLayerObjects.DestructionKeepsRecordsStillShared,
//    AttributeEditsSave.ALayerStoredByTheHostsArchiveDropsItsUnsavedEditsAtClose.
// 3. Every change that went through marks its layer modified (the layer's unsaved changes are the
//    edits a close would drop). AttributeEditsSave.EveryAttributeOnlyEditMarksTheLayerModified.
// 4. A save writes what changed: the changed pages as a patch applied after the commit point, in place
//    where rule 9 allows, else to a copy renamed over the file (idempotent either way, so a recovery may
//    apply it again), a whole copy streamed only for another place, and
//    nothing for a database unchanged since its last save; its memory grows with what it writes, never
//    with the table. The copy's cost is the file's: with a viewer open, one value saved in a 1 GB
//    database writes the whole GB (in the kernel), and needs that much free space until the rename. AttributeEditsSave.AMapSaveWritesOnlyTheDatabaseThatChangedInPlace,
//    AttributeEditsSave.ASavesMemoryGrowsWithWhatItWritesNotWithTheTable, and the bench rows "save one
//    edited value".
// 5. The database records the digest of the layer file's bytes as the save wrote them; a load that finds
//    another digest, or a mark that is neither a digest nor an older mark, says that the two are not of
//    one save. GeoVectorLayerAttributes.LayerFileAndDatabaseOfDifferentSavesAreToldApart.
// 6. No save silently undoes another program's: a database that another program saved since this one
//    opened or last saved it refuses the save, said, and the layer keeps its edits; holding edits locks
//    nothing. What tells is the file at the name (device, inode) and its change counter (rule 11); this
//    program's own saves and recoveries never count as another program's (rules 9 and 13).
//    TamselDatabase.TheSecondOfTwoEditorsToSaveIsRefusedSaid (the database's own check; the layer's
//    file is checked too, AttributeEditsSave.TwoEditorsOfOneLayerNeverSilentlyUndoEachOther),
//    TamselDatabase.AnotherProgramHoldingTheFileDelaysNoEdit; a commit only the change counter tells,
//    TamselDatabase.ACommitThatOnlyTheChangeCounterTellsRefusesTheSaveAndTheEditsStay.
// 7. A read-only database saved elsewhere is copied there whole, with the new digest; its own file is never
//    written. AttributeEditsSave.SaveAsOfAReadOnlyDatabaseWritesItWholeIntoTheNewFolder.
// 8. No map save silently undoes another program's (the map's own file, CGeoMap::Serialize into a CDocument
//    save): a map file that another program saved since this one read or wrote it refuses the save, said,
//    before any layer file is written, and the layers keep their edits; Save As onto another path and a
//    file deleted since are written. What the map and its layers remember of their files is recorded
//    while the folder's save lock is still held, so that it is of this save. GeoMap.TwoProgramsSavingOne-
//    MapFileNeverSilentlyUndoEachOther, GeoMap.ARefusedMapSaveWritesNoLayerFileAndItsLayersStayModified,
//    FileReplacement.WhenDoneIsToldWhileTheFoldersSaveLockIsHeld.
// 9. Every reader reads the save it opened, whole: a file is changed in place only where nobody else can
//    see it change (afx/ReaderMark.h: every open database holds a reader's mark on its file; the save
//    takes the mark exclusively, and the file has one link); anywhere else the patched file is a new one
//    renamed over it, so that readers keep theirs and hard links (a backup made with `cp -al`) keep the
//    previous save. A mark belongs to the process that reads: a child forked after the load takes each
//    of its marks again on a file description of its own, so that the parent's save replaces the file
//    rather than change it under a worker that keeps what it inherited. A file on a network share is
//    never changed in place (a reader on another machine may hold a mark this one cannot see). The new
//    file takes the old one's group, permission bits and ACL where the saver may give them, and the save
//    says what it could not keep (afx/FileAccess.h). Readers that take no lock (a backup tool copying the
//    file) are not seen: an in-place patch changes the file under them.
//    FilePatch.AFileAnotherReaderKeepsOrThatHasAnotherNameIsReplacedNotChanged,
//    LayerPairSave.AWorkerForkedAfterTheLoadKeepsItsSaveWhileItsParentSaves,
//    FileAccess.AReplacementKeepsTheGroupModeAndAclOrSaysItCannot,
//    SharedFolderSave.AFolderWhereEveryLockFailsLoadsAndSaves (its network-share run),
//    ReadersKeepTheirSave.AViewerReadsTheSaveItLoadedWhileAnotherProgramSavesAgainAndAgain,
//    ReadersKeepTheirSave.AHardLinkedBackupKeepsItsSave,
//    LayerPairSave.AReaderKeepingTheDatabaseKeepsItsSaveWhileTheSaveGoesThrough.
// 10. Held pages belong to one version of their file: the version the database opened or last saved.
//    Another program's save of the file is a new file (rule 9: this database's mark is on the old one),
//    so no read mixes the two; this database's own save of an older version is refused (rule 6).
//    TamselDatabase.HeldEditsReadTheirOwnVersionWhileAnotherProgramAddsRecordsAndSaves, and with a table
//    far larger than the engine's cache, TamselDatabase.HeldEditsOfALargeTableReadTheirOwnVersionFromThe-
//    FileAfterAnotherProgramsSave. One mark per file
//    per process: two databases of one process on one file are two readers to each other's saves
//    (TamselDatabase.TheSecondOfTwoEditorsToSaveIsRefusedSaid).
// 11. What a patch was made against is checked again under the file's lock, before the commit point
//    (CGeoAttributeDatabase::PatchGuard: device, inode, change counter); the lock (a read lock on the
//    file's data, afx/FilePatch.h) keeps out every other writer that locks, the database engine's
//    included, until the patch is applied; a program that writes without a lock is not kept out. TamselDatabase.ACommitSlippedBetweenTheSavesCheckAndItsLockRefuses-
//    TheSaveAndKeepsTheFileSound.
// 12. No reader waits on a saver: the saver holds nothing readers take before its commit record (its
//    commit locks are taken once its journals are on the disk, just before the record); from the record
//    on, a reader reads the committed save at once (CFileReplacement::PathToRead; the committed patch
//    laid over the file, PatchToRead), and one that finds the saver in the middle of its patch reads
//    beside it and keeps later saves off its file. Such a reader holds that patch in memory while it
//    reads (as large as the save's changed pages). A saver waits for readers only while they read, at
//    most the commit wait, and not for a reader whose process is stopped: it fails, nothing changed,
//    naming the reader. ReadersKeepTheirSave.ALoadBesideAStoppedSaverReadsItsCommittedSaveWithout-
//    WaitingOnIt, SharedFolderSave.ALoadBesideAStoppedSaverWaitsForNothing,
//    SharedFolderSave.AReaderStoppedInItsLoadIsNamedAndNotWaitedFor.
// 13. A save that fails after its commit point (its record made; a rename, a patch or the folder's sync
//    failing after it) has happened: it is said with its cause, and the map, its layers and their
//    databases record its files as they are or as a recovery will leave them, so that their next save
//    is not refused as another program's and goes on from it, with or without another program reading
//    the files. AttributeEditsSave.ASaveThatFailsAfterItsCommitRecordStandsAndTheNextSaveGoesOn,
//    FileReplacement.ACommitThatFailsAfterItsRecordIsPublishedAndLeftForRecover.
// 14. No save is undone by, or stands over, another program's journal (rules 6 and 11 for programs that
//    write the database without this library). A hot journal beside the database (a commit that died
//    part way: SQLite rolls it back at its next lock) is looked for by a save of held pages before its
//    commit (rolled back as SQLite would, then the file counts as changed by another program: refused,
//    said, the edits kept, to be saved elsewhere) and again under the file's lock before the patch's
//    counter is compared (refused, the journal left). A file turned to write-ahead-log mode (its header,
//    or a log beside it) refuses the save naming WAL. TamselOtherPrograms.AHotJournalBesideTheFileIsRolled-
//    BackAndTheSaveOverItRefused, TamselOtherPrograms.AHotJournalThatAppearsBeforeTheCommitsLockRefuses-
//    TheCommit, TamselOtherPrograms.ASaveBesideAProgramStillInsideItsCommitIsRefused.
// 15. A reader whose database another program turns to write-ahead-log mode reads the file's own pages,
//    as a rollback-journal file (the save it loaded while the log stands), and is told once, naming WAL;
//    its changes are refused from then on. TamselOtherPrograms.AFileTurnedToWalUnderAViewerIsReadAsLoaded-
//    AndItsEditsAndSaveNameWal.
// 16. Held pages are never left between two states: a page that memory cannot hold answers the engine
//    busy, which keeps its transaction (a commit cut off part way is committed again whole); a rollback
//    writes back only pages held (in place, no memory) or the file's own bytes (nothing to hold); a
//    change of several statements begins from a transaction the engine has written none of (committed
//    first, or the change refused). So every change that answered TRUE stays, and a save writes only
//    pages of a whole commit. TamselHeldMemory.MemoryRunningOutPartWayThroughACommitOrARollbackLoses-
//    NoChangeAndTearsNoPage, TamselDatabase.MemoryRunningOutForTheHeldPagesLosesNoChangeThatWentThrough.
// 17. A database found damaged (at its load, or by a read) is said at every save of it, whatever the save
//    writes, nothing included: never saved as sound, unsaid. TamselOtherPrograms.EverySaveOfADamaged-
//    DatabaseSaysSo.
// 18. Recovery is idempotent without a copy: a patch the file holds already (applied by its saver
//    before it was killed, or by an earlier recovery) is not applied again, in place or through a copy,
//    so that the next program's load, which rolls the rest of a killed commit forward, leaves the files
//    its own databases opened where they are, and its next save goes on from them.
//    CommitJournal.AMapSaveStoppedLateInItsCommitLetsTheNextProgramLoadEditAndSave, FilePatch.AFile-
//    AnotherReaderKeepsOrThatHasAnotherNameIsReplacedNotChanged.
// 19. One layer file twice in a map: the save writes it once, from the layer that changed (two that
//    changed refuse the save, said, before anything is written). Once that save (or a SaveLayer of one
//    of them) is published, every other layer of that file in the same map that holds no edits reads it
//    again in place, while the save's locks are still held, from the file whose identity the save
//    recorded: it then holds that save and its next save goes on. One that cannot be read again is said,
//    and keeps the file it last read as seen, so its own save is refused (rule 8), never written over
//    the other's; one with edits keeps them, refused the same way. AttributeEditsSave.AMapHolding-
//    OneLayerFileTwiceSavesItOnceFromTheLayerThatChanged, LayerFileTwice.EveryLayerOfTheFileReadsTheSave-
//    AndItsOwnEditThenSaves, LayerFileTwice.ALayerThatCannotReadTheSaveIsSaidAndKeepsWhatItHolds.
// 20. Where the file system keeps no locks (fcntl of both kinds and flock refused, ENOLCK or EINVAL), a
//    load reads one save or is told, each lock tried once, never waited out; the database opens and
//    reads without one, and a save holds its folder by its saving file (afx/FolderLock.h) and replaces
//    every file it changes. SharedFolderSave.AFolderWhereEveryLockFailsLoadsAndSaves,
//    SharedFolderSave.LoadsWhereNoLockIsKeptGiveOneSaveOrSaySo.
//
// What the rules rest on, which no call shows:
// - Closing any descriptor of a file drops every POSIX (fcntl F_SETLK) lock the process holds on it,
//   whichever descriptor took it. The database engine's locks are such: so nothing of this library opens
//   and closes a second descriptor of a file the engine has open (the reader's mark keeps one descriptor
//   per file per process, and takes open-file-description locks, which only its own close drops; a
//   counter is read through the engine's descriptor).
// - The reader's mark is taken on the file found by name just after the engine opened it (by device and
//   inode). A save that renamed a new file over the name in between leaves the mark on the new file and
//   the engine reading the old one, which no save can reach by name any more: nothing is patched under
//   it, and the new file is only kept from being patched in place, never read wrong.
// - Another program's commit is witnessed by bytes 24-27 of the database (SQLite's file change counter,
//   which every writer of the file format raises at each commit) when it wrote in place, and by another
//   device and inode at the name when it replaced the file. Nothing else is compared: a program that
//   changes pages without raising the counter is not seen (nor by SQLite's own caches).
//
// How one save's state travels: each step is handed what it works in, and nothing of a save is kept by
// the thread, so that saves on two threads, or an archive written in the middle of a save, stay apart.
// - The map's record (CGeoMap::Serialize) writes into its host's archive; when that archive's file is a
//   CDocument save file, it passes that file to each layer's save (SaveLayerInto), and learns from the
//   result whether the user cancelled a new layer's file dialog.
// - SaveLayer writes the layer file through a Publishing document, told to join the map file's save
//   when there is one (CDocument::JoinSave; else the layer file is a save of its own), and makes it the
//   m_pDocument of the archive it writes the layer's record into. The record asks its archive whether it
//   is so written (IsPublishing) and tells it a refusal (Refuse); refused, SaveLayer answers 0.
// - PublishWithFile joins the database to the layer file's save (SaveFile: the file the WrittenFile
//   wraps); its CUserException is a refusal, after its message. What the map, its layers and their
//   databases remember of their files is recorded by CDocument::WhenSaved on a file of the save, once
//   the save's outermost file is published.
//
// Pairing: what tells the two are one save is carried by the files themselves, so that it survives any
// copy (a USB stick without extended attributes, a zip, a sync tool): the database records the digest of
// the layer file it was saved with (its pairing mark, "d" and 16 hexadecimal digits). A database without
// a digest (saved on its own, or by an older version) is not checked.
//
// Older versions marked the pair with an extended attribute on the layer file ("user.corvane.generation")
// and kept the previous database aside as "~<database name>.<mark>" while a save was on. A layer file
// still carrying such a mark is checked against its database's mark as before (a difference is said),
// and the kept copies those saves left are dropped (DropGenerations).
#pragma once

#include <afx/afx.h>
#include <afx/Archive.h>
#include <afx/Document.h>
#include <afx/File.h>

#include <memory>

class CLayerFileMark {
public:
    // The digest of the whole content of the open file (read with pread: its position does not move), as
    // the database records it: "d" and 16 lowercase hexadecimal digits. "" when it cannot be read, or
    // reads back shorter than its length.
    static CString Digest(CFile* pFile);
    // Whether the text is a digest as Digest writes it.
    static BOOL IsDigest(const CString& text);
    // Whether the text is a mark of the older form (16 lowercase hexadecimal digits).
    static BOOL IsMark(const CString& text);

    // The file a save writes the layer file through: it passes every call on to the file it wraps (not
    // owned) and takes the digest of the bytes as they are written, so that the digest recorded is of
    // what the save wrote, never of what a file system reads back.
    class WrittenFile : public CFile {
    public:
        explicit WrittenFile(CFile* pFile);
        ~WrittenFile() override;
        void Write(const void* lpBuf, UINT nCount) override;
        LONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
        ULONGLONG GetLength() const override { return m_pFile->GetLength(); }
        ULONGLONG GetPosition() const override { return m_pFile->GetPosition(); }
        void Flush() override { m_pFile->Flush(); }
        void Close() override {}
        void Abort() override {}
        UINT Read(void* lpBuf, UINT nCount) override { return m_pFile->Read(lpBuf, nCount); }
        CString GetFilePath() const override { return m_pFile->GetFilePath(); }
        CString GetFileName() const override { return m_pFile->GetFileName(); }
        CString GetFileTitle() const override { return m_pFile->GetFileTitle(); }
        CFile* Wrapped() const { return m_pFile; }
        // The digest of the bytes written (read back from the file when they were not written in order).
        CString WrittenDigest() const;

    private:
        struct State;
        CFile* m_pFile;
        std::unique_ptr<State> m_state;
    };
    // The digest of the layer file a save wrote: WrittenFile's when pFile is one, else read back (Digest).
    static CString WrittenDigest(CFile* pFile);

    // The older marks: 16 lowercase hexadecimal digits kept as an extended attribute of the layer file.
    // Read gives "" when the file has none (or the file is missing), or when what it carries is not such
    // a mark.
    static CString Read(const CString& path);
    // Drops every kept generation of the database at dbPath ("~<database>.<mark>" beside it), and what
    // copies of them cut off in a process that is gone left ("~<database>.<mark>.<pid>.<n>.tmp" and its
    // "-journal"). No other file is touched, whatever its name begins with.
    static void DropGenerations(const CString& dbPath);

    // The file of the save that pFile writes into: the one a WrittenFile wraps, else pFile itself. What a
    // layer keeps beside its file joins that save (CDocument::JoinSave).
    static CFile* SaveFile(CFile* pFile);

    // The document the map's SaveLayer writes a layer file through, and the m_pDocument of the archive it
    // writes the layer's record into. A layer's record asks its archive (IsPublishing) whether it is
    // written so: then it leaves what it keeps beside the layer file to PublishWithFile, which SaveLayer
    // calls once the record is written whole; into any other archive (a host's own, one in memory) the
    // record writes it at once. The state is the save's own, never the thread's: another archive written
    // meanwhile, or a save on another thread, is told apart.
    class Publishing : public CDocument {
    public:
        // Whether the layer's record refused this save after saying why (Refuse).
        bool Refused() const { return m_bRefused; }

    private:
        friend class CLayerFileMark;
        bool m_bRefused = false;
    };
    // Whether ar is the archive of a layer file that SaveLayer writes (its m_pDocument a Publishing).
    static bool IsPublishing(const CArchive& ar);
    // Said by a layer's record written into ar, after its message, before it throws CUserException: the
    // save fails because what the layer keeps beside its file could not be written, and SaveLayer returns
    // 0 rather than pass the exception on. Nothing for an archive SaveLayer does not write.
    static void Refuse(CArchive& ar);
};
