/* Test-only LD_PRELOAD library: makes the file calls of checkpoint saves fail.
 *
 * QUORLANE_TEST_FAULT="CALL ERRNO SKIP TIMES TAKE" picks the calls: CALL is open (of a
 * path ending in ".tmp"), write or fsync (of such a file), fsyncdir (fsync of a
 * directory opened with O_DIRECTORY) or rename (from a ".tmp" path). The first SKIP
 * matching calls pass, then TIMES of them (0: all the rest) fail with ERRNO, or, with
 * ERRNO 0, writes take at most TAKE bytes. The variable is read again at every
 * matching call; a changed text starts the count over, an empty or missing one
 * injects nothing. Other files and calls pass untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { NONE, TMP, DIR_FD };
#define TRACKED 4096
static unsigned char kinds[TRACKED];

static char spec_text[256];
static char spec_call[16];
static int spec_errno;
static long spec_skip, spec_times, spec_take = -1, seen;

static int ends_tmp(const char* path) {
    size_t n = path ? strlen(path) : 0;
    return n >= 4 && strcmp(path + n - 4, ".tmp") == 0;
}

/* The fault for this call, or 0; sets *take for a short write. */
static int fault_for(const char* call, long* take) {
    const char* text = getenv("QUORLANE_TEST_FAULT");
    if (text == NULL || *text == 0) return 0;
    if (strncmp(text, spec_text, sizeof spec_text) != 0) {
        strncpy(spec_text, text, sizeof spec_text - 1);
        spec_call[0] = 0;
        spec_errno = 0;
        spec_skip = spec_times = 0;
        spec_take = -1;
        sscanf(text, "%15s %d %ld %ld %ld", spec_call, &spec_errno, &spec_skip, &spec_times, &spec_take);
        seen = 0;
    }
    if (strcmp(call, spec_call) != 0) return 0;
    long index = seen++;
    if (index < spec_skip || (spec_times != 0 && index >= spec_skip + spec_times)) return 0;
    if (spec_errno == 0) {
        *take = spec_take;
        return 0;
    }
    return spec_errno;
}

static void track(int fd, const char* path, int flags) {
    if (fd < 0 || fd >= TRACKED) return;
    kinds[fd] = (flags & O_DIRECTORY) ? DIR_FD : ((flags & O_CREAT) && ends_tmp(path)) ? TMP : NONE;
}

static int opened(int (*real)(), int dirfd, int at, const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) && ends_tmp(path)) {
        long take = -1;
        int error = fault_for("open", &take);
        if (error) {
            errno = error;
            return -1;
        }
    }
    int fd = at ? real(dirfd, path, flags, mode) : real(path, flags, mode);
    track(fd, path, flags);
    return fd;
}

#define REAL(name) static int (*real)() = NULL; if (!real) real = (int (*)())dlsym(RTLD_NEXT, name)

static mode_t mode_of(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_of(flags, args);
    va_end(args);
    REAL("open");
    return opened(real, 0, 0, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_of(flags, args);
    va_end(args);
    REAL("open64");
    return opened(real, 0, 0, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_of(flags, args);
    va_end(args);
    REAL("openat");
    return opened(real, dirfd, 1, path, flags, mode);
}

int close(int fd) {
    REAL("close");
    if (fd >= 0 && fd < TRACKED) kinds[fd] = NONE;
    return real(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t) = NULL;
    if (!real) real = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (fd >= 0 && fd < TRACKED && kinds[fd] == TMP) {
        long take = -1;
        int error = fault_for("write", &take);
        if (error) {
            errno = error;
            return -1;
        }
        if (take >= 0 && (size_t)take < size) {
            if (take == 0) return 0;
            size = (size_t)take;
        }
    }
    return real(fd, data, size);
}

int fsync(int fd) {
    REAL("fsync");
    if (fd >= 0 && fd < TRACKED && kinds[fd] != NONE) {
        long take = -1;
        int error = fault_for(kinds[fd] == TMP ? "fsync" : "fsyncdir", &take);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return real(fd);
}

int rename(const char* from, const char* to) {
    REAL("rename");
    if (ends_tmp(from)) {
        long take = -1;
        int error = fault_for("rename", &take);
        if (error) {
            errno = error;
            return -1;
        }
    }
    return real(from, to);
}
