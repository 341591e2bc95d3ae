/* The floor under the shell's file work on this host: the cost of the
 * system calls one operation needs, without any shell around them.
 * Build and run: cc -O2 -o /tmp/floor bench/floor.c && /tmp/floor [dir]
 * (dir: where the anonymous files go, default the current directory). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { ROUNDS = 20000 };

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static const char text[] = "line 1 2\n";
static char buffer[64];

/* A here-document's text: made, written, rewound, read, gone. */
static int tmpfile_cycle(const char* dir) {
    int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (write(fd, text, sizeof text - 1) < 0 || lseek(fd, 0, SEEK_SET) < 0 || read(fd, buffer, sizeof buffer) < 0) {
        close(fd);
        return -1;
    }
    return close(fd);
}

static int memfd_cycle(const char* dir) {
    (void)dir;
    int fd = memfd_create("floor", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (write(fd, text, sizeof text - 1) < 0 || lseek(fd, 0, SEEK_SET) < 0 || read(fd, buffer, sizeof buffer) < 0) {
        close(fd);
        return -1;
    }
    return close(fd);
}

/* A kept file emptied for its next text instead of a new one. */
static int reused_fd = -1;
static int reused_cycle(const char* dir) {
    if (reused_fd < 0) reused_fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (reused_fd < 0) return -1;
    if (write(reused_fd, text, sizeof text - 1) < 0 || lseek(reused_fd, 0, SEEK_SET) < 0 ||
        read(reused_fd, buffer, sizeof buffer) < 0) {
        return -1;
    }
    return ftruncate(reused_fd, 0);
}

/* What the shell does with a kept file: a text no shorter than the last
 * one needs no truncation. */
static int rewritten_cycle(const char* dir) {
    (void)dir;
    if (lseek(reused_fd, 0, SEEK_SET) < 0 || write(reused_fd, text, sizeof text - 1) < 0 ||
        lseek(reused_fd, 0, SEEK_SET) < 0 || read(reused_fd, buffer, sizeof buffer) < 0) {
        return -1;
    }
    return 0;
}

/* A literal body read in place: a second handle on the kept file, through
 * the process file system or as a duplicate rewound. */
static int reopen_cycle(const char* dir) {
    (void)dir;
    char name[32];
    snprintf(name, sizeof name, "/proc/self/fd/%d", reused_fd);
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || read(fd, buffer, sizeof buffer) < 0) return -1;
    return close(fd);
}

static int duplicate_cycle(const char* dir) {
    (void)dir;
    int fd = fcntl(reused_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) < 0 || read(fd, buffer, sizeof buffer) < 0) return -1;
    return close(fd);
}

/* What dash does instead: a pipe, written and read. */
static int pipe_cycle(const char* dir) {
    (void)dir;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) < 0) return -1;
    if (write(ends[1], text, sizeof text - 1) < 0 || read(ends[0], buffer, sizeof buffer) < 0) return -1;
    close(ends[1]);
    return close(ends[0]);
}

/* An appending redirection: open, point descriptor 1 there, write, put back. */
static int append_cycle(const char* dir) {
    char name[4096];
    snprintf(name, sizeof name, "%s/floor-append.txt", dir);
    int fd = open(name, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) return -1;
    int saved = fcntl(1, F_DUPFD_CLOEXEC, 10);
    dup2(fd, 1);
    close(fd);
    if (write(1, text, sizeof text - 1) < 0) return -1;
    dup2(saved, 1);
    return close(saved);
}

static void measure(const char* name, int (*cycle)(const char*), const char* dir) {
    double start = now();
    for (int i = 0; i < ROUNDS; ++i) {
        if (cycle(dir) < 0) {
            fprintf(stderr, "%s: failed\n", name);
            return;
        }
    }
    fprintf(stderr, "%-28s %8.2f us\n", name, (now() - start) / ROUNDS * 1e6);
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : ".";
    measure("anonymous file (O_TMPFILE)", tmpfile_cycle, dir);
    measure("anonymous file (memfd)", memfd_cycle, dir);
    measure("kept file, emptied", reused_cycle, dir);
    measure("kept file, same length", rewritten_cycle, dir);
    if (write(reused_fd, text, sizeof text - 1) < 0) return 1;
    measure("second handle (/proc)", reopen_cycle, dir);
    measure("second handle (duplicate)", duplicate_cycle, dir);
    measure("pipe", pipe_cycle, dir);
    int out = open("/dev/null", O_WRONLY);
    int keep = dup(1);
    dup2(out, 1);
    measure("append redirection", append_cycle, dir);
    dup2(keep, 1);
    char name[4096];
    snprintf(name, sizeof name, "%s/floor-append.txt", dir);
    unlink(name);
    return 0;
}
