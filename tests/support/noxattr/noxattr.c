/* Test support: loaded with LD_PRELOAD, makes every extended attribute call fail as on a file system
 * that keeps none (vfat, exFAT, a folder unpacked from a zip on such a disk): -1 with errno EOPNOTSUPP.
 * Built without the sanitizers, for the test build only; a sanitized program that preloads it needs
 * ASAN_OPTIONS=verify_asan_link_order=0. */
#define _GNU_SOURCE
#include <errno.h>
#include <sys/types.h>
#include <sys/xattr.h>

static int refuse(void) {
    errno = EOPNOTSUPP;
    return -1;
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
    (void)path, (void)name, (void)value, (void)size;
    return refuse();
}
ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) {
    (void)path, (void)name, (void)value, (void)size;
    return refuse();
}
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    (void)fd, (void)name, (void)value, (void)size;
    return refuse();
}
int setxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    (void)path, (void)name, (void)value, (void)size, (void)flags;
    return refuse();
}
int lsetxattr(const char* path, const char* name, const void* value, size_t size, int flags) {
    (void)path, (void)name, (void)value, (void)size, (void)flags;
    return refuse();
}
int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    (void)fd, (void)name, (void)value, (void)size, (void)flags;
    return refuse();
}
int removexattr(const char* path, const char* name) {
    (void)path, (void)name;
    return refuse();
}
int lremovexattr(const char* path, const char* name) {
    (void)path, (void)name;
    return refuse();
}
int fremovexattr(int fd, const char* name) {
    (void)fd, (void)name;
    return refuse();
}
ssize_t listxattr(const char* path, char* list, size_t size) {
    (void)path, (void)list, (void)size;
    return refuse();
}
ssize_t llistxattr(const char* path, char* list, size_t size) {
    (void)path, (void)list, (void)size;
    return refuse();
}
ssize_t flistxattr(int fd, char* list, size_t size) {
    (void)fd, (void)list, (void)size;
    return refuse();
}
