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
// Readers. The patch is applied under a write lock on the whole file (an open-file-description lock
// from offset 0 to the end and beyond), which waits for, and keeps out while it writes, every reader that
// holds a read lock on any byte of the file, as a database engine's readers do.
#pragma once

#include "afx/File.h"

#include <cstdint>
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

// Opens the existing regular file at targetPath (native) for a patch and takes its write lock, waiting
// up to waitMs for readers: the descriptor holding it, or -1 with errno set (EBUSY when readers held the
// file all the wait). A file system that keeps no locks gives the descriptor unlocked. Taken before a
// save's commit point, so that readers that keep the file make the save fail before anything changed.
int LockFileForPatch(const std::string& targetPath, int waitMs);

// Applies the patch at patchPath (native) to the existing file at targetPath (native): checked whole
// first, then written under the file's write lock (lockedFd from LockFileForPatch, which this call
// closes; or, when -1, taken here, waiting up to waitMs for readers), the file cut or grown to its new
// length and synced. False with errno set when the patch is not whole or damaged (EBADMSG; nothing
// written), the target is missing or not a regular file, the lock cannot be had in time (EBUSY), or a
// write fails (the target may then hold part of the patch: apply it again).
// Closing the descriptor drops every POSIX lock this process holds on the file (the system's rule), so
// no connection of this process may be reading the file meanwhile. partway, when given, is called once
// the first range is written, before the others, the new length and the sync: the point where a save's
// commit reports a step, so that a test can end the process halfway through an apply.
bool ApplyFilePatch(const std::string& patchPath, const std::string& targetPath, int lockedFd = -1, int waitMs = 10000,
                    void (*partway)() = nullptr);
// As ApplyFilePatch, for a patch held in memory (patch is its whole bytes, as CFilePatchWriter wrote them).
bool ApplyFilePatchBytes(const std::string& patch, const std::string& targetPath, int lockedFd = -1,
                         int waitMs = 10000, void (*partway)() = nullptr);
