// Who may use a file: what a new file that replaces another by rename takes over from it.
//
// A save that replaces a file (a whole new file, or a patched copy renamed over it) makes the new file
// as the saving account, in that account's group. Accounts that share a folder through a group (files
// 0664, no setgid bit on the folder) would then lose their write access to the file with its group. So
// the new file takes the old one's group (where the saver may give it: it belongs to the group, or is
// root), its permission bits, and its access ACL (the "system.posix_acl_access" attribute, where the
// old file has one). The owner stays the saver's: only root could give it away.
//
// What cannot be kept, while it gave some account more than the rest of the world has, is said once per
// file per process ("<file>: 替换后的文件未能保留原文件的..."); the save goes on all the same. The
// file systems that keep no groups or permission bits (vfat and its kind through FUSE) have none to
// lose: a call they refuse with EPERM, ENOSYS or EOPNOTSUPP while the new file already matches the old
// is not a loss.
#pragma once

#include <sys/stat.h>

#include <string>

class CFileAccess {
public:
    // Reads what the file open at fd gives its accounts. False (errno set) when it cannot be looked at.
    bool ReadFrom(int fd);
    // As ReadFrom, for the file at path (native), following no link at the last name.
    bool Read(const std::string& path);

    // Gives the file open at fd (a new file this process made, which will replace the file read) the
    // group, the permission bits and the access ACL read. Returns what could not be given that mattered
    // ("" when everything was kept): its group when the group had rights the world has not, its ACL.
    // GBK, for a message.
    std::string GiveTo(int fd) const;

    // Gives the new file at newPath (native; this save's own, never a link) what the file at oldPath
    // has, and says once per oldPath and process what could not be kept. Nothing when oldPath cannot
    // be read (a first save: there is nothing to keep).
    static void KeepFor(const std::string& newPath, const std::string& oldPath);
    // As KeepFor, for a new file open at fd and the old one read as *this.
    void KeepForOpen(int fd, const std::string& oldPath) const;

private:
    bool m_read = false;
    struct stat m_st = {};
    std::string m_acl;  // the old file's access ACL as the system stores it; "" when it has none
};
