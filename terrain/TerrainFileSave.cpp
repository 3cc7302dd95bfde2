/*
 * Routes each file of one save through m_save: Open registers the target (Add hands back its
 * temporary) and opens that temporary, Close finishes it, Commit renames all temporaries, and
 * Report shows the cause. Every failure lands in m_error through Fail, so Report describes the
 * most recent one.
 */
#include "terrain/TerrainFileSave.h"

#include <afx/WinApp.h>
#include <win32/codepage.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

FILE* CTerrainFileSave::Open(const CString& target, const char* mode)
{
    CString temp;
    if (!m_save.Add(target, temp, &m_error)) return nullptr;
    // The temporary is the save's own new file (Add made it): opened, not created, and never through a
    // link.
    errno = 0;
    const int fd = ::open(win32::GbkPathToNative(std::string(static_cast<LPCTSTR>(temp))).c_str(),
                          O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* fp = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
    if (!fp) {
        Fail(target, errno);
        // fdopen failed, so the descriptor has no FILE owning it and must be closed here.
        if (fd >= 0) ::close(fd);
    }
    return fp;
}

bool CTerrainFileSave::Close(FILE* fp, const CString& target, bool written)
{
    // Taken before fclose, which may overwrite errno.
    const int writeError = written ? 0 : errno;
    const bool closed = std::fclose(fp) == 0;
    if (written && closed) return true;
    Fail(target, written ? errno : writeError);
    return false;
}

bool CTerrainFileSave::Commit() { return m_save.Commit(&m_error) != FALSE; }

int CTerrainFileSave::Report(const char* what, const CString& path)
{
    AfxMessageBox(CString(what) + CFileReplacement::FailureText(path, m_error), MB_OK);
    return 0;
}

void CTerrainFileSave::Fail(const CString& target, int err)
{
    // A zero errno still becomes a failure cause.
    if (err == 0) err = EIO;
    m_error = CFileException(CFileException::OsErrorToException(err), err, target);
}
