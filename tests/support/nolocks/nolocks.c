/* Test support: loaded with LD_PRELOAD, refuses the folder locks as a file system that keeps none does
 * (some network shares): every open-file-description lock call (fcntl F_OFD_SETLK, F_OFD_SETLKW,
 * F_OFD_GETLK) and every flock fails with the error CORVANE_LOCKS_REFUSED names, ENOLCK or EINVAL
 * (ENOLCK when unset). The process-associated locks a database takes (F_SETLK and the like) and every
 * other fcntl call go through. Built without the sanitizers, for the test build only; a sanitized
 * program that preloads it needs ASAN_OPTIONS=verify_asan_link_order=0. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>

static int refusal(void) {
    const char* name = getenv("CORVANE_LOCKS_REFUSED");
    return name && strcmp(name, "EINVAL") == 0 ? EINVAL : ENOLCK;
}

static int is_folder_lock(int cmd) { return cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK; }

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
    if (is_folder_lock(cmd)) {
        errno = refusal();
        return -1;
    }
    return forward("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (is_folder_lock(cmd)) {
        errno = refusal();
        return -1;
    }
    return forward("fcntl64", fd, cmd, arg);
}

int flock(int fd, int operation) {
    (void)fd, (void)operation;
    errno = refusal();
    return -1;
}
