// A FUSE file system for tests: it shows a backing folder as it stands, read-only, except that
// reading one of the files named on its command line never returns (as on a failing stick that
// retries for minutes); a name written "open:<name>" never returns from its open instead.
//
//   stuck_fs <backing folder> <mount point> [<name> | open:<name>]...
//
// Names are paths below the mount point ("sub/file.mks"). Each hang begun is told on standard
// output as "hang [<name>]". A read that hangs ends only when the file system is stopped
// (SIGTERM) or its connection is aborted.

#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <fuse_lowlevel.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* backing;
static char** stuck_names;
static int stuck_count;

enum hang { hang_none, hang_read, hang_open };

static enum hang hang_of(const char* path) {
    const char* name = path[0] == '/' ? path + 1 : path;
    for (int i = 0; i < stuck_count; ++i) {
        const char* entry = stuck_names[i];
        if (strncmp(entry, "open:", 5) == 0) {
            if (strcmp(entry + 5, name) == 0) return hang_open;
        } else if (strcmp(entry, name) == 0) {
            return hang_read;
        }
    }
    return hang_none;
}

// Says on standard output which file hangs ("hang [<name>]"), then waits until the file system is
// stopped.
static int hang_forever(const char* path) {
    printf("hang [%s]\n", path[0] == '/' ? path + 1 : path);
    fflush(stdout);
    struct fuse_session* session = fuse_get_session(fuse_get_context()->fuse);
    while (!fuse_session_exited(session)) usleep(20000);
    return -EIO;
}

static int backing_path(char* out, const char* path) {
    int n = snprintf(out, PATH_MAX, "%s%s", backing, path);
    return n < 0 || n >= PATH_MAX ? -ENAMETOOLONG : 0;
}

static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return lstat(real, st) == 0 ? 0 : -errno;
}

static int fs_readlink(const char* path, char* buf, size_t size) {
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    ssize_t n = readlink(real, buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = '\0';
    return 0;
}

static int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    DIR* dir = opendir(real);
    if (!dir) return -errno;
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) fill(buf, entry->d_name, NULL, 0, 0);
    closedir(dir);
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    if (hang_of(path) == hang_open) return hang_forever(path);
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    int fd = open(real, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    // Every read comes here, never from the kernel's cache.
    fi->direct_io = 1;
    return 0;
}

static int fs_read(const char* path, char* buf, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    if (hang_of(path) == hang_read) return hang_forever(path);
    ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fs_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readlink = fs_readlink,
    .open = fs_open,
    .read = fs_read,
    .release = fs_release,
    .readdir = fs_readdir,
};

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <backing folder> <mount point> [name | open:name]...\n",
                argv[0]);
        return 2;
    }
    backing = argv[1];
    stuck_names = argv + 3;
    stuck_count = argc - 3;
    // Foreground, so the test owns the process; several threads, so a hanging read holds no
    // other request.
    char* fuse_argv[] = {argv[0], "-f", "-o", "ro,fsname=stuck_fs,subtype=stuck", argv[2], NULL};
    return fuse_main(5, fuse_argv, &operations, NULL);
}
