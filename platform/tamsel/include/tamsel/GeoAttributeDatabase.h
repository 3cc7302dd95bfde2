// The attribute database of one vector layer.
//
// Model. A database holds one table per feature-class code (class codes are non-zero). Every table has
// the layer's common fields first, then the class's own fields, and one record per user ID. Values go
// in and out as lists of COleVariant in that field order. Class code 0 never names a table: it stands
// for "the common fields" in AddField and SetFieldsCanNULL, and for "whichever table holds the user ID"
// in the look-ups (see each call).
//
// File. A database is an SQLite file; the library names it "<layer title>.mdb" and keeps it beside the
// layer file. `sqlite3` can open it: table "GC_<code>" per class with the key column "UserID" and one
// column per field (named after the field where the name allows it), text stored as UTF-8 (as raw GBK
// bytes in the rare case the text is not valid GBK), and the field descriptions in "TamselFields".
//
// Changes are held, never written into the file. The file is opened read-only underneath; changes
// gather in one open transaction that is committed into pages this database holds in memory over the
// file's own (before a save, and whenever a call had to lock the file; each call is all-or-nothing: a
// call that fails leaves no part of its change behind), and reads see them. Only a save writes them
// (SaveKindFor and below), and closing without a save drops them: the file on the disk is always the
// last save. Holding locks out nobody: another program may read and edit the same file meanwhile, each
// with its own held changes; whichever saves second is refused (see SaveKindFor), never silently undoing
// the other's save.
//
// Readers keep their save. The open database holds a reader's mark on its file (afx/ReaderMark.h), so a
// save of another program (or of another database object of this one) publishes a new file by rename
// instead of changing this one in place: this database goes on reading the version it opened, whole,
// until it is saved or closed. Its own save changes the file in place where nobody else reads it. The memory held grows with the pages changed since the last save.
// A change that finds the file saved by another program under changes held here is refused, said once
// ("属性数据库在本程序修改期间已被另一程序保存, 本程序未保存的修改将不能保存: <file>").
//
// Other programs' journals. A file another program turns to write-ahead-log mode after it was opened here
// (sqlite3's `PRAGMA journal_mode=WAL`) goes on being read as its own pages hold it, without that
// program's log, which this database cannot read: the records it loaded while the log stands. The first
// call that finds it says so once ("属性数据库在本程序打开后已被另一程序转为WAL(预写日志)模式, 本程序读到的是
// 转换前的记录, 修改不能写入: <file>"); changes are refused from then on, and a save of changes held is
// refused naming WAL ("…转为WAL(预写日志)模式, 本程序未保存的修改不能写入, 保存未完成: <file>"). A
// journal another program's commit left beside the file when it died part way (hot: SQLite rolls it
// back at its next lock) is looked for by every save of held changes, before and under the file's lock:
// rolled back into the file first, as SQLite would, the save is refused as over another program's
// change, said ("…其未完成的修改已回滚…"), and the changes stay held, to be saved elsewhere; where it
// cannot be rolled back here (that program still in its transaction), the save is refused, said
// ("属性数据库旁有另一程序未完成的修改(日志文件)…").
//
// Refused writes. A change that finds another program writing a save into the file waits up to 2
// seconds for it, then is refused (FALSE, nothing of it kept) after a message box
// "属性数据库正被其他程序写入，等待2秒后仍未释放，修改未完成: <file>"; a change the engine cannot take
// (an I/O error reading the file) is refused after
// "属性数据库不能写入，修改未完成: <file> (<engine's reason>)", and for want of memory after
// "内存不足，修改未完成: <file>".
//
// Memory. Held pages that memory cannot take lose no change that went through: the changes stay in the
// engine's open transaction, and a save is refused (FALSE, nothing written) after
// "内存不足，未保存的修改仍保留在内存中，保存未完成: <file>", to go through whole once memory allows. A
// commit into the held pages cut off part way is committed again whole; a rollback needs no memory. A
// change of several statements (fields, tables, a batch of records, RemoveID) made while such a commit
// is pending is refused for want of memory ("内存不足，修改未完成: <file>"), FALSE, nothing of it kept.
// Should the engine itself give up its open transaction for want of memory, the changes that went
// through in it since they were last committed into the held pages are gone, and said:
// "内存不足，此前<count>项未保存的修改已被撤销: <file>". Changes refused for their content (an
// unknown class, a taken name) return FALSE without a message, but for a record write (NewID,
// SetIDValue) holding a text longer than its text field's size: the caller cannot tell which value it
// was, so the write says "字段[<name>]的长度为<size>字节, 值的长度为<bytes>字节, 超出字段长度, 记录未写入!"
// (lengths in GBK bytes), each time. Each refusal by the file is said once: the changes
// refused after it for the same cause return FALSE quietly, until a change goes through again or the
// database is saved.
//
// Damage. A read that meets a damaged page says so once ("属性数据库已损坏, 部分记录无法读取: <file>
// (<engine's reason>)") and answers as a failed read (FALSE, -1), never as an absent record. A file of
// up to 64 MB is checked whole when it opens. Every save of a database known damaged says so, whatever
// it writes, nothing included (SaveKindFor).
//
// Read-only. A file without any write permission bit (CFile::GetStatus reports it read-only) opens
// read-only: IsReadOnly is TRUE and every call that would change it returns FALSE.
//
// Not thread-safe. Two database objects on one file in one process are two readers to each other: each
// keeps its version, and the second to save is refused as above.
#pragma once

#include <afx/afx.h>
#include <afx/VariantArchive.h>
#include <dao/DaoFieldInfo.h>

#include <functional>

// The database engine that every attribute database is opened over. One per process; opaque.
class CdbDBEngine;

// The process-wide engine (never NULL, never deleted by the caller).
CdbDBEngine* GetDAOEngine();

class CGeoAttributeDatabase {
public:
    typedef CList<COleVariant, const COleVariant&> CValueList;
    typedef CList<CValueList*, CValueList*> CValueListList;

    // A new, empty database in a temporary file, open for writing (not open when the engine is NULL or
    // the temporary file cannot be made). It holds no fields and no tables yet. Save gives it a place
    // of its own; an unsaved temporary file is deleted when the database is closed.
    explicit CGeoAttributeDatabase(CdbDBEngine* pEngine);
    // Opens the database file at lpszPath (GBK; '\\' or '/' separate). Not open when the engine is NULL,
    // the file is missing, or it is not a database of this library (a foreign or corrupt file).
    // Read-only when bReadOnly is non-zero or the file has no write permission bit. A file another
    // program left in write-ahead-log mode (`PRAGMA journal_mode=WAL`) is turned back to a rollback
    // journal on the disk first, the records in its log checkpointed into it, as a journal another
    // program's cut-off commit left beside it is rolled back first; where that cannot be done (read-only
    // here, the file or its folder not writable, another program keeping it open past a 2-second wait)
    // it is not open, and IsLeftInWalMode says why.
    CGeoAttributeDatabase(CdbDBEngine* pEngine, LPCTSTR lpszPath, int bReadOnly);
    // Closes, dropping the changes no save took; deletes the file when it is temporary or when
    // RemoveFileWhenDestruct asked for it (a read-only file is never deleted).
    virtual ~CGeoAttributeDatabase();

    CGeoAttributeDatabase(const CGeoAttributeDatabase&) = delete;
    CGeoAttributeDatabase& operator=(const CGeoAttributeDatabase&) = delete;

    BOOL IsOpen() const;
    BOOL IsReadOnly() const;
    // Whether the database is not open because its file is in write-ahead-log mode and could not be
    // turned back here (see the constructor): the program that wrote it must checkpoint it and leave
    // that mode. FALSE when open, and for every other cause.
    BOOL IsLeftInWalMode() const;
    // Whether changes went through since the database was opened or last saved: the changes closing
    // it now would drop. A temporary database holds every change made since it was made; a read-only
    // one never holds any (the pairing mark a save sets is not a change).
    BOOL HasUnsavedChanges() const;
    // The file the database works on (GBK), "" when not open. A temporary database gives its temporary
    // file.
    CString GetPathName() const;

    // Saving. A save writes what changed, never more: onto the file the database works on, a patch of
    // the pages held (nothing at all when none is held); onto another path (or from a temporary
    // database), a whole copy, streamed a block at a time. Either way the memory a save needs grows with
    // what changed, not with the table.
    enum { kSaveRefused = -1, kSaveNothing = 0, kSavePatch = 1, kSaveCopy = 2 };
    // What a save at lpszTarget (GBK) writes: kSaveNothing (nothing held, or a read-only database onto
    // its own file, which is never written), kSavePatch (changes onto its own file: CDocument::
    // GetPatchFile), kSaveCopy (the whole database into a new file: CDocument::GetFile). kSaveRefused
    // after a message naming the file when the save would lose another program's work: the file at
    // lpszTarget is the one this database works on but another program saved it since this one opened
    // it (or since its last save here), "属性数据库在本程序打开后已被另一程序保存, 本程序未保存的修改不能
    // 写入, 保存未完成(请重新打开图层以读入那次保存, 或将图层另存为其他文件): <file>".
    // Its own file deleted since is written whole again (kSaveCopy).
    // kSaveRefused too, said, when another program's journal or log stands by its own file under held
    // changes (see "Other programs' journals" above): a hot journal beside it, or the file turned to
    // write-ahead-log mode.
    // A database known damaged is said ("属性数据库已损坏, 随图层保存的是损坏的数据库: <file>") at every
    // save, whatever it writes (kSaveNothing included), and saved.
    int SaveKindFor(LPCTSTR lpszTarget);
    // For a patch (kSavePatch): the check its commit makes under the file's lock, just before the commit
    // point (CFileReplacement::AddPatch), that the file is still the one this database's held pages were
    // made against: the same device and inode, and the change counter it had when this database opened
    // it or last saved it; and, first, that no hot journal of another program stands beside it, nor a
    // log of write-ahead-log mode, nor the mode in its header. A commit another program made (or died in)
    // after SaveKindFor looked fails the save then, said by the commit, before anything changed.
    std::function<bool(int fd)> PatchGuard() const;
    // Writes the save of that kind into pFile (the file of the save, owned by the caller, which
    // publishes it). FALSE after a message naming the file and the cause when it cannot be written.
    BOOL WriteSave(CFile* pFile, int kind);
    // The function to call once the save that WriteSave wrote is over (TRUE when published): the
    // database then goes on working on what it wrote at lpszTarget, without holding what the save
    // took. Safe to call after the database is gone.
    std::function<void(BOOL)> WhenSaved(LPCTSTR lpszTarget, int kind);
    // Saves the database to lpszPath on its own (the steps above under a commit of this file alone)
    // and goes on working on what it wrote. TRUE when saved or there was nothing to write; FALSE after
    // the message of SaveKindFor or of the failed write ("属性数据库不能写入，保存未完成: <cause>").
    BOOL Save(LPCTSTR lpszPath);

    // Called after every change that went through (not SetPairMark): the owner marks itself modified.
    void SetChangeHandler(std::function<void()> fn);

    // The pairing mark: a short text the owner of the database writes with each save and keeps with the
    // file the database belongs to, so that a later open can tell whether the two come from one save.
    // Stored in the table "TamselMeta" (made on first use) and held like every change. Setting the mark
    // it has changes nothing. A read-only database takes it too (for a copy saved elsewhere).
    // SetPairMark is FALSE when not open; GetPairMark gives "" when none was ever set.
    BOOL SetPairMark(const CString& mark);
    CString GetPairMark();

    // Whether closing the database also deletes its file (initially 0).
    void RemoveFileWhenDestruct(int bRemove);
    int IsRemoveFileWhenDestruct() const;

    // Releases the database: closes it as the destructor does and deletes this object. The caller
    // drops its pointer and never deletes it itself after this call.
    void RemoveDatabase();

    // ---- Fields and tables ----------------------------------------------------------------------

    // Adds a field. classCode 0 adds a common field to every table, present and future; a non-zero
    // code adds a field to that class's existing table. nPos 0..count-1 inserts before that position
    // among the common fields (classCode 0) or among the class's own fields; any other value appends.
    // Records already there get NULL in the new field. FALSE when read-only, when the class has no
    // table, when the type is not one of the DAO codes 1-8, 10, 12, when the name is empty, or when
    // the name is already used in a table the field would join (names compare ignoring the case of
    // single-byte letters).
    BOOL AddField(CDaoFieldInfo& info, UINT classCode, int nPos);

    BOOL IsExistGC(UINT classCode);
    // Creates the class's table with the common fields. FALSE for code 0, when it exists, or read-only.
    BOOL NewGC(UINT classCode);
    // Drops the class's table with its records and fields. FALSE when it has none, or read-only.
    BOOL DeleteGC(UINT classCode);

    // Allows (bAllow non-zero) or forbids NULL values in the named fields: the common fields for
    // classCode 0, else the class's own fields; this is the field's "required" mark. Names not found
    // are skipped. FALSE when read-only, when the class has no table, or when no name was found.
    BOOL SetFieldsCanNULL(CStringList& names, int bAllow, UINT classCode);

    // Gives the class's table the code newCode, with its fields and records. FALSE when oldCode has no
    // table, newCode is 0 or has a table already, or read-only; nothing changes then.
    BOOL ModifyGCID(UINT oldCode, UINT newCode);
    // Changes the field named lpszOldName (ignoring case) to the description info: name, type, size,
    // required flag, default value and the other members. Values are kept; a type change converts every
    // value as a write does (see "Values" below). classCode 0 changes a common field in every table.
    // FALSE, changing nothing, when read-only, when there is no such field or table, when the type is
    // not a DAO code 1-8, 10, 12, when the new name is empty or used by another field of a table the
    // field belongs to, or when a value does not convert (or a text is longer than a new, smaller size).
    BOOL ModifyFieldInfo(LPCTSTR lpszOldName, CDaoFieldInfo& info, UINT classCode);
    // Removes the named field (ignoring case) with its values: a common field from every table for
    // classCode 0, else one of the class's own. FALSE, changing nothing, when read-only or there is no
    // such field or table.
    BOOL DeleteField(LPCTSTR lpszName, UINT classCode);
    // Reorders the class's own fields (the common fields for classCode 0): names[i] (ignoring case)
    // goes to the place its positions[i] gives, smaller first, equal positions keeping their order.
    // The two arrays must name each field of the class exactly once. Values are kept. FALSE, changing
    // nothing, when read-only, when there is no table, or when the names do not match the fields.
    BOOL SetFieldPos(CUIntArray& positions, CStringArray& names, UINT classCode);

    // ---- Records ----------------------------------------------------------------------------------

    // Whether the class's table has a record for the user ID; classCode 0 asks every table.
    BOOL IsExistID(UINT userID, UINT classCode);

    // Writes a new record. The list holds one value per field (common fields, then the class's).
    // FALSE for class 0, when the class has no table, when a record with that user ID is there
    // already, when the count differs, when a value cannot be converted to its field's type (see
    // "Values" below), when a required field would be NULL, or read-only. Nothing is written then.
    BOOL NewID(UINT userID, CValueList* pValues, UINT classCode);
    // Writes many new records at once, all or none. Each list is headed by the record's user ID (any
    // numeric value holding a whole number from 0 to 4294967295), followed by the values as above.
    // With classCode 0 nothing is written: the call only checks that every list is there and headed
    // by a valid user ID (the layer makes it before splitting the lists by class). FALSE when a check
    // or a write fails, or read-only (also for class 0).
    BOOL NewID(CValueListList* pLists, UINT classCode);

    // Replaces the values of an existing record. An empty field name writes every field (the count
    // must match as for NewID); a field name writes the list's head value into that field only.
    // FALSE for class 0, when there is no such record or field, when a value cannot be converted,
    // or read-only; nothing is written then.
    BOOL SetIDValue(UINT userID, CValueList* pValues, UINT classCode, LPCTSTR lpszField = "");
    // Writes the user ID's record of the class: a new one (as NewID) when the class's table holds no
    // record of the user ID, else its values replaced (as SetIDValue with an empty field name). FALSE as those calls are, and
    // when pValues is NULL; nothing is written then. A run of writes takes one call a record instead of
    // asking IsExistID first.
    BOOL WriteID(UINT userID, CValueList* pValues, UINT classCode);
    // Appends a record's values to the list: every field when lpszField is empty, else that field's
    // value alone. NULL fields give VT_NULL. classCode 0 reads the common fields of the record in the
    // first table (lowest class code) that holds the user ID. FALSE, appending nothing, when there
    // is no such record or field.
    BOOL GetIDValue(UINT userID, CValueList* pValues, UINT classCode, LPCTSTR lpszField = "");
    // One field's value of a record; classCode 0 looks among the common fields of the record in the
    // first table holding the user ID. FALSE, leaving the value alone, when there is none.
    BOOL GetFieldValue(UINT userID, LPCTSTR lpszField, COleVariant& value, UINT classCode);

    // Removes the user ID's records from every table. TRUE also when there was none; FALSE only
    // when read-only or the write fails.
    BOOL RemoveID(UINT userID);
    // The number of records of the class's table, or of all tables for classCode 0; -1 when the class
    // has no table.
    LONG GetIDCount(UINT classCode);
    // Whether the class's table holds any record, or any table for classCode 0; FALSE when the class
    // has no table. Unlike GetIDCount it reads one record at most, however large the table.
    BOOL HasAnyID(UINT classCode);

    // Values. Each field type has its value type: boolean VT_BOOL, byte VT_UI1, integer VT_I2, long
    // VT_I4, currency VT_CY, single VT_R4, double VT_R8, date VT_DATE, text and memo VT_BSTR. A written
    // value of another type is converted: numbers between numeric types (whole-number types round
    // halves away from zero and refuse values out of their range), any value to text as VartoString
    // gives it, text to the field's type as stringtoVar reads it (text that does not read is refused).
    // VT_EMPTY, VT_NULL and empty text store NULL (empty text is kept for a text field that allows zero
    // length). A text longer than a text field's positive size is refused.

    class Impl;

private:
    Impl* m_pImpl;
};

namespace tamsel {
// For tests: after `pages` more pages are held by the databases of the process, holding one more fails
// as when memory runs out; a negative count lifts the limit.
void FailHeldPagesAfterForTest(long pages);
}  // namespace tamsel
