#include "win32/fileapi.h"

#include "win32/codepage.h"
#include "win32/filesync.h"
#include "win32/module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    if (!lpExistingFileName || !lpNewFileName) {
        SetLastError(87);
        return FALSE;
    }
    const std::string source = win32::GbkPathToNative(lpExistingFileName);
    const std::string target = win32::GbkPathToNative(lpNewFileName);
    struct stat st;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(2);
        return FALSE;
    }
    // A link at the target's name counts as a file there, even when it leads nowhere.
    struct stat old;
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (bFailIfExists && exists) {
        SetLastError(80);
        return FALSE;
    }
    if (exists && (old.st_mode & 0222) == 0) {
        SetLastError(5);
        return FALSE;
    }
    // The copy is written to a new file of its own beside the target and renamed over it: nothing found
    // at the target's name (a link planted there, say) is ever written through, and a failed copy
    // leaves what was there.
    std::ifstream in(source, std::ios::binary);
    std::string temp;
    const int fd = win32::CreateTempBeside(target, temp);
    FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out && fd >= 0) ::close(fd);
    bool ok = in && out;
    char buf[65536];
    while (ok && in) {
        in.read(buf, sizeof buf);
        const size_t n = static_cast<size_t>(in.gcount());
        if (n && std::fwrite(buf, 1, n, out) != n) ok = false;
    }
    if (ok && in.bad()) ok = false;
    if (out) {
        ok = ok && std::fflush(out) == 0 && win32::SyncFileData(::fileno(out), temp);
        if (std::fclose(out) != 0) ok = false;
    }
    ok = ok && win32::RenameFile(temp, target) && win32::SyncFolderOf(target);
    if (!ok) {
        if (fd >= 0) ::unlink(temp.c_str());
        SetLastError(5);
        return FALSE;
    }
    return TRUE;
}
