/* Test support: loaded with LD_PRELOAD, refuses file locks as a file system that keeps none does (some
 * network shares): every lock call of both kinds (the open-file-description locks fcntl F_OFD_SETLK,
 * F_OFD_SETLKW, F_OFD_GETLK the folder locks and readers' marks take; the process-associated F_SETLK,
 * F_SETLKW, F_GETLK a database engine takes) and every flock fails with the error CORVANE_LOCKS_REFUSED
 * names, ENOLCK or EINVAL (ENOLCK when unset). Where CORVANE_LOCKS_REFUSED_UNDER names a folder, only
 * the locks of files under it are refused (a share mounted beside local disks); the others go through.
 * CORVANE_LOCKS_REFUSED=none refuses nothing. Where CORVANE_NETWORK_SHARE_UNDER names a folder, statfs
 * and fstatfs of its files say NFS (a share whose other clients' locks this machine cannot see).
 * Every other fcntl call goes through. corvane_nolocks_refused() counts the calls refused, so that a
 * test can tell a lock tried once from one retried until a wait ran out. Built without the sanitizers,
 * for the test build only; a sanitized program that preloads it needs
 * ASAN_OPTIONS=verify_asan_link_order=0. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

static long g_refused;

long corvane_nolocks_refused(void) { return __atomic_load_n(&g_refused, __ATOMIC_SEQ_CST); }

static int refusal(void) {
    const char* name = getenv("CORVANE_LOCKS_REFUSED");
    return name && strcmp(name, "EINVAL") == 0 ? EINVAL : ENOLCK;
}

static int refuses_none(void) {
    const char* name = getenv("CORVANE_LOCKS_REFUSED");
    return name && strcmp(name, "none") == 0;
}

static int is_lock(int cmd) {
    return cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK || cmd == F_SETLK || cmd == F_SETLKW ||
           cmd == F_GETLK;
}

/* Whether path lies under the folder under names. */
static int lies_under(const char* path, const char* under) {
    const size_t len = strlen(under);
    return strncmp(path, under, len) == 0 && (path[len] == '/' || path[len] == 0 || under[len - 1] == '/');
}

/* Whether the file open at fd lies under the folder the variable names (1 when it names none). */
static int fd_under(int fd, const char* variable, int unset) {
    const char* under = getenv(variable);
    if (!under || !*under) return unset;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const int saved = errno;
    const ssize_t n = readlink(link, path, sizeof path - 1);
    errno = saved;
    if (n <= 0) return 0;
    path[n] = 0;
    return lies_under(path, under);
}

/* Whether the file open at fd lies where locks are refused. */
static int refused_here(int fd) { return !refuses_none() && fd_under(fd, "CORVANE_LOCKS_REFUSED_UNDER", 1); }

static int refuse(void) {
    __atomic_add_fetch(&g_refused, 1, __ATOMIC_SEQ_CST);
    errno = refusal();
    return -1;
}

typedef int (*fcntl_fn)(int, int, ...);

static int forward(const char* symbol, int fd, int cmd, void* arg) {
    static fcntl_fn real[2];
    const int which = strcmp(symbol, "fcntl") == 0 ? 0 : 1;
    if (!real[which]) real[which] = (fcntl_fn)dlsym(RTLD_NEXT, symbol);
    return real[which](fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (is_lock(cmd) && refused_here(fd)) return refuse();
    return forward("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (is_lock(cmd) && refused_here(fd)) return refuse();
    return forward("fcntl64", fd, cmd, arg);
}

int flock(int fd, int operation) {
    typedef int (*flock_fn)(int, int);
    static flock_fn real;
    if (refused_here(fd)) return refuse();
    if (!real) real = (flock_fn)dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}

/* A share's file system: NFS, for the files under CORVANE_NETWORK_SHARE_UNDER (on this 64-bit system the
 * 64 forms are the same structure). */
typedef int (*fstatfs_fn)(int, struct statfs*);
typedef int (*statfs_fn)(const char*, struct statfs*);

int fstatfs(int fd, struct statfs* buf) {
    static fstatfs_fn real;
    if (!real) real = (fstatfs_fn)dlsym(RTLD_NEXT, "fstatfs");
    const int rc = real(fd, buf);
    if (rc == 0 && fd_under(fd, "CORVANE_NETWORK_SHARE_UNDER", 0)) buf->f_type = 0x6969;
    return rc;
}

int fstatfs64(int fd, struct statfs64* buf) { return fstatfs(fd, (struct statfs*)buf); }

int statfs(const char* path, struct statfs* buf) {
    static statfs_fn real;
    if (!real) real = (statfs_fn)dlsym(RTLD_NEXT, "statfs");
    const int rc = real(path, buf);
    const char* under = getenv("CORVANE_NETWORK_SHARE_UNDER");
    if (rc == 0 && under && *under) {
        char full[PATH_MAX];
        if (realpath(path, full) && lies_under(full, under)) buf->f_type = 0x6969;
    }
    return rc;
}

int statfs64(const char* path, struct statfs64* buf) { return statfs(path, (struct statfs*)buf); }
