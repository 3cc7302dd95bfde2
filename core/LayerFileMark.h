// Pairing a layer file with its attribute database across saves.
//
// A layer file and its database are two files of one save: the map's SaveLayer writes the layer file,
// then the database as it stands (PublishWithFile), both under temporary names of one CDocument save,
// and that save publishes them together at one commit (CFileReplacement), or neither. The database
// holds its writes until saved (CGeoAttributeDatabase::HoldWritesUntilSaved): it never changes on the
// disk outside such a save, so a save killed anywhere, on any file system, loads as the previous pair or
// the new one.
//
// What tells the two are one save is carried by the files themselves, so that it survives any copy (a
// USB stick without extended attributes, a zip, a sync tool): the database records the digest of the
// layer file it was saved with (its pairing mark, "d" and 16 hexadecimal digits). A load that finds a
// digest different from the layer file's says that the two come from different saves; a database without
// a digest (saved on its own, or by an older version) is not checked.
//
// Older versions marked the pair with an extended attribute on the layer file ("user.corvane.generation")
// and kept the previous database aside as "~<database name>.<mark>" while a save was on. A layer file
// still carrying such a mark is checked against its database's mark as before (a difference is said),
// and the kept copies those saves left are dropped (DropGenerations).
#pragma once

#include <afx/afx.h>
#include <afx/File.h>

#include <memory>

class CFile;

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
    // Drops every kept generation of the database at dbPath ("~<database>.<mark>" beside it) but keep,
    // and what copies of them cut off in a process that is gone left ("~<database>.<mark>.<pid>.<n>.tmp"
    // and its "-journal"). No other file is touched, whatever its name begins with.
    static void DropGenerations(const CString& dbPath, const CString& keep = CString());

    // While the map's SaveLayer writes a layer file (Publishing on this thread), a layer's record leaves
    // what it keeps beside the layer file to PublishWithFile, which SaveLayer calls once the record is
    // written whole; outside such a save the record writes it at once.
    class Publishing {
    public:
        Publishing();
        ~Publishing();
        Publishing(const Publishing&) = delete;
        Publishing& operator=(const Publishing&) = delete;
        // Whether the layer's record refused this save after saying why (Refuse).
        bool Refused() const;
    };
    static bool IsPublishing();
    // Said by the layer's record, after its message, before it throws CUserException: the save fails
    // because what the layer keeps beside its file could not be written, and SaveLayer returns 0 rather
    // than pass the exception on.
    static void Refuse();
};
