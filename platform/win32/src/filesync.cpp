/*
 * Wraps POSIX calls for saving files durably: flushing a file's data, creating an exclusively
 * opened temp file beside a path, renaming or hard-linking, and flushing the parent folder. Each
 * step that succeeds is reported to an optional process-wide trace callback, which
 * SetFileStepTrace stores atomically and every step reads.
 */
#include "win32/filesync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace win32 {

namespace {

std::atomic<FileStepTrace> g_trace{nullptr};

void Trace(FileStep step, const std::string& path, const std::string& to, long long size) {
    // Loading once into a local means the callback that gets called is the same one that was
    // tested, even if another thread swaps it in between.
    if (FileStepTrace t = g_trace.load(std::memory_order_relaxed)) t(step, path, to, size);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For example, "a/b" gives "a", "/x" gives "/" and a bare "x" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool SyncFileData(int fd, const std::string& path) {
    int rc;
    do rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return false;
    // The fstat runs only while a trace is installed; the size is reported as -1 if fstat fails.
    if (g_trace.load(std::memory_order_relaxed)) {
        struct stat st;
        Trace(FileStep::DataSynced, path, std::string(), ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1);
    }
    return true;
}

bool SyncFileData(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = SyncFileData(fd, path);
    // close may overwrite errno, so the sync's error is saved and then restored for the caller.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

int CreateTempBeside(const std::string& path, std::string& temp) {
    static std::atomic<unsigned> s_counter{0};
    // The counter never goes back, so a name found taken is passed once; the bound only stops a save in
    // a folder crowded beyond reason.
    for (int i = 0; i < (1 << 16); ++i) {
        temp = path + "." + std::to_string(::getpid()) + "." + std::to_string(s_counter++) + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // This returns on success or on any error other than EEXIST; only a taken name moves on to
        // the next counter value.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    Trace(FileStep::Renamed, from, to, -1);
    return true;
}

bool LinkFile(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    Trace(FileStep::Linked, from, to, -1);
    return true;
}

bool SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    // An EINVAL from fsync on the folder counts as success; any other failure returns false with
    // its errno.
    if (rc != 0 && err != EINVAL) {
        errno = err;
        return false;
    }
    Trace(FileStep::FolderSynced, folder, std::string(), -1);
    return true;
}

void SetFileStepTrace(FileStepTrace trace) { g_trace.store(trace, std::memory_order_relaxed); }

}  // namespace win32
