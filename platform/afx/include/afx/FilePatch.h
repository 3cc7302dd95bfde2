// Changing a file in place by a patch: byte ranges to write at their offsets and the file's new length.
//
// A save that changes a small part of a large file (a database of which a few pages changed) writes a
// patch instead of the whole file, and the save's commit applies it to the file it names
// (CFileReplacement::AddPatch). Applying is idempotent: the same patch applied twice, or applied again
// after a cut-off apply, leaves the same file, so that a save killed while applying is finished by the
// next reader as a rename is.
//
// Format (all numbers little-endian): "CVPATCH1", the target's new length (u64), then ranges, each its
// offset (u64), length (u32, non-zero) and bytes, ended by a range of offset 2^64-1 and length 0, then a
// 64-bit FNV-1a checksum of every byte before it. A patch that is cut short or whose checksum differs is
// never applied.
//
// Readers. A file is changed in place only where nobody else can see it change (afx/ReaderMark.h): it has
// one link, no reader holds a mark on it, no other program's reader is inside a transaction on it past a
// short wait, and it is not on a network share (NFS, SMB and their kind: a reader on another machine may
// hold a mark this machine cannot see). Anywhere else the patch is applied to a copy of the file, which is renamed over it:
// every reader keeps the file it opened, whole, and the file's other names keep it too. The copy takes
// the group, permission bits and ACL of the file it replaces where it may (afx/FileAccess.h). Its cost is
// the whole file's: a patch of one page of a 1 GB file that a viewer holds open writes 1 GB (in the
// kernel, and sharing the blocks where the file system can clone them), and needs that much free space
// until the rename.
//
// Readers that take no lock cannot be seen: a backup or sync tool copying the file, or a program on
// another machine of a share whose locks this one cannot see (an NFS client mounted without its lock
// service). A patch in place changes the file under them: a copy taken while it is applied may hold pages
// of two saves.
//
// A file that holds the patch already (its length and every range) is left as it is: applying a patch
// again (a recovery after its saver applied it) never makes a copy.
#pragma once

#include "afx/File.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

class CFilePatchWriter {
public:
    // Writes the patch into pFile (from its current position), which the caller owns. Each call throws
    // CFileException as CFile::Write does.
    CFilePatchWriter(CFile* pFile, uint64_t newLength);
    void AddRange(uint64_t offset, const void* data, uint32_t length);
    // Writes the end and the checksum. The patch is whole only after this: what was added before may be
    // held back until then (a failed write may surface here).
    void Finish();

private:
    static const size_t kBlock = 1 << 16;
    void Put(const void* data, size_t length);
    void Flush();
    CFile* m_pFile;
    uint64_t m_sum;
    std::vector<unsigned char> m_buffer;
};

// Opens the existing regular file at targetPath (native) for a patch, holding every other writer off:
// a shared lock on its data (every byte below the readers' marks), which every writer's exclusive lock
// conflicts with and no reader's does, waiting up to waitMs for other writers. The descriptor holding
// it, or -1 with errno set (EBUSY when another writer held it all the wait). Taken before a save's
// commit point, it keeps the file as the save checked it until the patch is applied. A file system that
// keeps no locks gives the descriptor holding nothing.
int OpenHoldingWritersOff(const std::string& targetPath, int waitMs);

// How a patch is applied.
struct FilePatchApply {
    // From OpenHoldingWritersOff (the apply closes it); -1: taken by the apply, waiting up to waitMs.
    int lockedFd = -1;
    int waitMs = 10000;
    // Called once the first range is written, before the others, the new length and the sync: the point
    // where a save's commit reports a step, so that a test can end the process halfway through an apply.
    void (*partway)() = nullptr;
    // This process's one reader mark on the target is the saver's own (the database that wrote the
    // patch reads what it saves): it does not count as another reader.
    bool ownMark = false;
    // Makes the new file beside the target (native) that a patched copy is written to, open for
    // writing: its descriptor and path, or -1 with errno set. Unset: "~<name>.<pid>.<n>.patched.tmp".
    std::function<int(const std::string& target, std::string& rPath)> newFile;
    // Set to true when the patched file was published by rename rather than in place.
    bool* pRenamed = nullptr;
};

// Applies the patch at patchPath (native) to the existing file at targetPath (native): checked whole
// first, then written in place or into a copy renamed over it (see Readers above), cut or grown to its
// new length and synced (with the folder, for a copy). False with errno set when the patch is not whole
// or damaged, or gives the file a length beyond its own and the ranges' end (EBADMSG; nothing written),
// the target is missing or not a regular file, its lock cannot be had in time (EBUSY), or a write fails
// (in place, the target may then hold part of the patch: apply it again).
bool ApplyFilePatch(const std::string& patchPath, const std::string& targetPath, const FilePatchApply& how);
// As ApplyFilePatch, for a patch held in memory (patch is its whole bytes, as CFilePatchWriter wrote them).
bool ApplyFilePatchBytes(const std::string& patch, const std::string& targetPath, const FilePatchApply& how);
// The same with the other settings left at their defaults.
bool ApplyFilePatch(const std::string& patchPath, const std::string& targetPath, int lockedFd = -1, int waitMs = 10000,
                    void (*partway)() = nullptr);

// The new length and the ranges of a patch held in memory, in their order; false (no ranges) when it is
// not whole or damaged. A reader lays them over the file while a committed patch is not yet applied.
bool ReadFilePatch(const std::string& patch, uint64_t& rNewLength, std::vector<std::pair<uint64_t, std::string>>& rRanges);
