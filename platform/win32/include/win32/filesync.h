// Making a file's replacement survive a power cut.
//
// A new file written under a temporary name and renamed over its target is only safe once its data has
// reached the disk before the rename, and the rename itself (an entry of the folder) before the save is
// reported done: a file system may otherwise write the rename first and the data up to half a minute
// later, and a cut in between leaves the target empty, losing both the previous and the new content.
// Every saver of the library goes through these calls in that order: the data synced, then the rename,
// then the folder synced.
//
// Paths are native (UTF-8, '/'), as the operating system takes them.
#pragma once

#include <string>

namespace win32 {

// Writes the file's data (and what is needed to read it back: its size) to the disk: fdatasync, retried
// when interrupted. False with errno set when the disk reports an error.
bool SyncFileData(int fd, const std::string& path);
// The same for the file at path, opened for the call. False with errno set when it cannot be opened or
// the sync fails.
bool SyncFileData(const std::string& path);

// Creates a new empty file beside path to write its replacement in: "<path>.<pid>.<n>.tmp", n a counter
// of this process, permissions 0666 less the umask. The file is created exclusively and never through
// a link: a name already taken (by any file, or a symbolic or hard link planted in the folder) is passed
// over for the next. The descriptor, open for writing, with the name in temp; -1 with errno set when no
// file can be made there (EEXIST when 65536 names in a row are taken).
int CreateTempBeside(const std::string& path, std::string& temp);

// Renames from over to (one rename(2)). False with errno set when it fails.
bool RenameFile(const std::string& from, const std::string& to);

// Gives the file at from a second name, to (one link(2)): fails with EEXIST when to is taken, and with
// EPERM, EOPNOTSUPP or ENOSYS on a file system without hard links (vfat). Like a rename, the new name is
// durable only once its folder is synced. False with errno set when it fails.
bool LinkFile(const std::string& from, const std::string& to);

// Writes the entries of the folder holding path (renames, new and removed files) to the disk: fsync of
// the folder. A file system that cannot sync a folder (EINVAL) counts as done. False with errno set when
// the folder cannot be opened or the disk reports an error.
bool SyncFolderOf(const std::string& path);

// The steps above as they happen, for tests that check their order: a synced file (with its size at the
// sync), a rename or a new name (from, to), a synced folder. Null (the default) records nothing. One trace per process;
// set it while no save runs.
enum class FileStep { DataSynced, Renamed, Linked, FolderSynced };
typedef void (*FileStepTrace)(FileStep step, const std::string& path, const std::string& to, long long size);
void SetFileStepTrace(FileStepTrace trace);

}  // namespace win32
