// A file replaced by a save as another account keeps who may use it: its group, its permission bits and
// its ACL, or the save says what it could not keep.
#include "afx/FileAccess.h"
#include "afx/File.h"
#include "afx/FilePatch.h"
#include "afx/FileReplacement.h"
#include "afx/WinApp.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const gid_t kShared = 4242;  // the group two accounts share
const uid_t kFirst = 65534, kSecond = 65533;
const char* const kAcl = "system.posix_acl_access";

// An access ACL as the system stores it: the owner, kSecond by name, the group and the mask read-write,
// the world read-only (the bits of 0664).
std::string AclGivingTheSecondAccount() {
    std::string acl;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    put(2, 4);
    const struct {
        uint16_t tag, perm;
        uint32_t id;
    } entries[] = {{0x01, 6, ~0u}, {0x02, 6, kSecond}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return acl;
}

std::string AclOf(const std::string& path) {
    char buf[256];
    const ssize_t n = ::getxattr(path.c_str(), kAcl, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Becomes account uid, in the shared group or in none but its own.
bool Become(uid_t uid, bool inShared) {
    const gid_t groups[] = {kShared};
    return ::setgroups(inShared ? 1 : 0, groups) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

enum class How { kWholeFile, kPatchedCopy };

// The save of target as a new file: a whole new file committed over it, or a patch applied to a copy
// (the target's second name keeps it from being changed in place).
bool SaveAsNewFile(How how, const std::string& folder, const std::string& target) {
    if (how == How::kWholeFile) {
        CFileReplacement save;
        CString temp;
        if (!save.Add(target.c_str(), temp)) return false;
        WriteFileBytes(temp.str(), "new content");
        return save.Commit() != FALSE;
    }
    {
        CFile file((folder + "/patch").c_str(), CFile::modeCreate | CFile::modeWrite);
        CFilePatchWriter patch(&file, 11);
        patch.AddRange(0, "new", 3);
        patch.Finish();
        file.Close();
    }
    bool renamed = false;
    FilePatchApply apply;
    apply.pRenamed = &renamed;
    return ApplyFilePatch(folder + "/patch", target, apply) && renamed;
}

// Runs fn as another account in a child: its exit code (0 for true), or -1.
template <class Fn>
int AsAccount(uid_t uid, bool inShared, Fn fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!Become(uid, inShared)) ::_exit(20);
        ::umask(077);
        ::_exit(fn());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

// Two accounts share a folder through a group (files 0664, no setgid bit on the folder). A save by the
// first that replaces the file (a whole new file; a patched copy, beside a second name) keeps its group,
// its permission bits and its ACL, so that the second account still writes it; made by a saver outside
// the group, the replacement cannot keep the group, and the save says so. Runs as root (the accounts are
// children that become others); skipped otherwise.
TEST(FileAccess, AReplacementKeepsTheGroupModeAndAclOrSaysItCannot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to save as two accounts";
    // A patch needs the target open for writing: outside the group, only a whole new file replaces it.
    const struct {
        How how;
        bool inShared;
    } cases[] = {{How::kWholeFile, true}, {How::kPatchedCopy, true}, {How::kWholeFile, false}};
    for (const auto& c : cases) {
        const How how = c.how;
        const bool inShared = c.inShared;
        {
            const std::string at = std::string(how == How::kWholeFile ? "a whole new file" : "a patched copy") +
                                   (inShared ? ", saved within the group" : ", saved from outside the group");
            TempDir dir;
            const std::string folder = dir.Path() + "/shared";
            ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
            ASSERT_EQ(::chown(folder.c_str(), 0, kShared), 0);
            ASSERT_EQ(::chmod(folder.c_str(), inShared ? 0775 : 0777), 0);
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
            const std::string target = folder + "/layer.mdb";
            WriteFileBytes(target, "old content");
            ASSERT_EQ(::chown(target.c_str(), 0, kShared), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
            const std::string acl = AclGivingTheSecondAccount();
            const bool acls = ::setxattr(target.c_str(), kAcl, acl.data(), acl.size(), 0) == 0;
            const std::string keptAcl = AclOf(target);
            if (how == How::kPatchedCopy) {
                ASSERT_EQ(::link(target.c_str(), (folder + "/second name").c_str()), 0) << at;
            }
            const int saved = AsAccount(kFirst, inShared, [&] {
                const size_t said = AfxGetMessageLog().size();
                if (!SaveAsNewFile(how, folder, target)) return 1;
                const bool told = AfxGetMessageLog().size() > said &&
                                  AfxGetMessageLog()[said].text.str().find("未能保留原文件的组") != std::string::npos;
                return told == !inShared ? 0 : 2;
            });
            ASSERT_NE(saved, 20) << at << ": cannot become another account";
            EXPECT_EQ(saved, 0) << at << (saved == 2 ? ": what was lost went unsaid, or a loss was said" : ": not saved");
            struct stat st;
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kFirst) << at << ": not replaced";
            EXPECT_EQ(st.st_mode & 07777, 0664u) << at;
            if (inShared) {
                EXPECT_EQ(st.st_gid, kShared) << at;
                const int wrote = AsAccount(kSecond, true, [&] {
                    const int fd = ::open(target.c_str(), O_RDWR);
                    if (fd >= 0) ::close(fd);
                    return fd >= 0 ? 0 : 1;
                });
                EXPECT_EQ(wrote, 0) << at << ": the second account may no longer write it";
            }
            if (acls) {
                EXPECT_EQ(AclOf(target), keptAcl) << at << ": the ACL was not kept";
            }
        }
    }
}
