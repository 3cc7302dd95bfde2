#include "afx/FileAccess.h"

#include "afx/WinApp.h"
#include "win32/codepage.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

namespace {

const char* const kAclName = "system.posix_acl_access";

// A call a file system that keeps no such thing refuses.
bool NotKeptHere(int err) { return err == EPERM || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP; }

// The access ACL of the file open at fd; "" when it has none or none can be read there.
std::string ReadAcl(int fd) {
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t n = ::fgetxattr(fd, kAclName, nullptr, 0);
        if (n <= 0) return std::string();
        std::string acl(static_cast<size_t>(n), '\0');
        const ssize_t got = ::fgetxattr(fd, kAclName, &acl[0], acl.size());
        if (got >= 0) {
            acl.resize(static_cast<size_t>(got));
            return acl;
        }
        if (errno != ERANGE) return std::string();  // grown since the size was asked: again
    }
    return std::string();
}

}  // namespace

bool CFileAccess::ReadFrom(int fd) {
    m_read = false;
    m_acl.clear();
    if (::fstat(fd, &m_st) != 0) return false;
    m_acl = ReadAcl(fd);
    m_read = true;
    return true;
}

bool CFileAccess::Read(const std::string& path) {
    m_read = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ReadFrom(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

std::string CFileAccess::GiveTo(int fd) const {
    if (!m_read) return std::string();
    struct stat now;
    if (::fstat(fd, &now) != 0) return std::string();
    std::string lost;
    // The group first: a change of group drops the set-id bits, which the mode then gives back.
    if (now.st_gid != m_st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), m_st.st_gid) != 0) {
        // The group matters when it gave more than the world has.
        const mode_t group = (m_st.st_mode >> 3) & 07, world = m_st.st_mode & 07;
        if ((group & ~world) != 0) lost += "组(" + std::to_string(m_st.st_gid) + ")";
    }
    if ((now.st_mode & 07777) != (m_st.st_mode & 07777) && ::fchmod(fd, m_st.st_mode & 07777) != 0 &&
        !NotKeptHere(errno))
        lost += std::string(lost.empty() ? "" : ", ") + "权限";
    if (!m_acl.empty() && ::fsetxattr(fd, kAclName, m_acl.data(), m_acl.size(), 0) != 0)
        lost += std::string(lost.empty() ? "" : ", ") + "访问控制列表(ACL)";
    return lost;
}

void CFileAccess::KeepForOpen(int fd, const std::string& oldPath) const {
    const std::string lost = GiveTo(fd);
    if (lost.empty()) return;
    static std::mutex mutex;
    static std::set<std::string> said;
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (!said.insert(oldPath).second) return;
    }
    AfxMessageBox(CString(win32::NativePathToGbk(oldPath).c_str()) + ": 替换后的文件未能保留原文件的" +
                      CString(lost.c_str()) + ", 共用它的其他帐户可能无法再读写此文件",
                  MB_OK | MB_ICONEXCLAMATION);
}

void CFileAccess::KeepFor(const std::string& newPath, const std::string& oldPath) {
    CFileAccess access;
    if (!access.Read(oldPath)) return;
    const int fd = ::open(newPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    access.KeepForOpen(fd, oldPath);
    ::close(fd);
}
