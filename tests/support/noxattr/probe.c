/* Test support: checks that the extended attribute calls fail. Run under the noxattr shim it must exit
 * 0: every call on a file it makes in the current folder fails with EOPNOTSUPP. Run without the shim on
 * a disk that keeps extended attributes it exits 1, naming the calls that worked. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

static int failures = 0;

static void expect_refused(const char* call, long result) {
    if (result == -1 && errno == EOPNOTSUPP) return;
    fprintf(stderr, "%s: %ld (%s), not refused with EOPNOTSUPP\n", call, result, result == -1 ? strerror(errno) : "done");
    ++failures;
}

int main(void) {
    char path[] = "noxattr-probe-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        perror("mkstemp");
        return 2;
    }
    const char* name = "user.corvane.probe";
    char buf[64];
    expect_refused("setxattr", setxattr(path, name, "1", 1, 0));
    expect_refused("lsetxattr", lsetxattr(path, name, "1", 1, 0));
    expect_refused("fsetxattr", fsetxattr(fd, name, "1", 1, 0));
    expect_refused("getxattr", getxattr(path, name, buf, sizeof buf));
    expect_refused("lgetxattr", lgetxattr(path, name, buf, sizeof buf));
    expect_refused("fgetxattr", fgetxattr(fd, name, buf, sizeof buf));
    expect_refused("listxattr", listxattr(path, buf, sizeof buf));
    expect_refused("llistxattr", llistxattr(path, buf, sizeof buf));
    expect_refused("flistxattr", flistxattr(fd, buf, sizeof buf));
    expect_refused("removexattr", removexattr(path, name));
    expect_refused("lremovexattr", lremovexattr(path, name));
    expect_refused("fremovexattr", fremovexattr(fd, name));
    close(fd);
    unlink(path);
    return failures ? 1 : 0;
}
