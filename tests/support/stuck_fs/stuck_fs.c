// A FUSE file system for tests: it shows a backing folder as it stands, to read and to write,
// except that the calls named on its command line never return (as on a failing stick that
// retries for minutes).
//
//   stuck_fs <backing folder> <mount point> [[<call>:]<name>]...
//
// A name is a path below the mount point ("sub/file.mks"), or a pattern of them as the shell
// matches names ("out/.report.mkr.*.tmp", where * also matches "/"). The call that hangs on
// it: "read" (the default), "open", "create", "write", "fsync" (of a file or a folder),
// "lookup" (every look-up of the name: stat, and the look-up an open or a create begins with),
// "readdir" (a folder's listing) or "mkdir". Each hang begun is told on standard output as
// "hang [<path>]". A call that hangs ends only when the file system is stopped (SIGTERM) or its
// connection is aborted.

#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <fuse_lowlevel.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* backing;
static char** stuck_names;
static int stuck_count;

enum hang {
    hang_none,
    hang_read,
    hang_open,
    hang_create,
    hang_write,
    hang_fsync,
    hang_lookup,
    hang_readdir,
    hang_mkdir
};

static const struct {
    const char* prefix;
    enum hang kind;
} calls[] = {
    {"read:", hang_read},       {"open:", hang_open},   {"create:", hang_create},
    {"write:", hang_write},     {"fsync:", hang_fsync}, {"lookup:", hang_lookup},
    {"readdir:", hang_readdir}, {"mkdir:", hang_mkdir},
};

// True when one of the command line's entries makes `kind` hang on `path`.
static int hangs(const char* path, enum hang kind) {
    const char* name = path[0] == '/' ? path + 1 : path;
    for (int i = 0; i < stuck_count; ++i) {
        const char* entry = stuck_names[i];
        enum hang entry_kind = hang_read;
        for (size_t c = 0; c < sizeof calls / sizeof calls[0]; ++c) {
            size_t length = strlen(calls[c].prefix);
            if (strncmp(entry, calls[c].prefix, length) == 0) {
                entry += length;
                entry_kind = calls[c].kind;
                break;
            }
        }
        if (entry_kind == kind && fnmatch(entry, name, 0) == 0) return 1;
    }
    return 0;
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
    if (fi) return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
    if (hangs(path, hang_lookup)) return hang_forever(path);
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
    if (hangs(path, hang_readdir)) return hang_forever(path);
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
    if (hangs(path, hang_open)) return hang_forever(path);
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    int fd = open(real, fi->flags | O_NONBLOCK);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    // Every read and write comes here, never from the kernel's cache.
    fi->direct_io = 1;
    return 0;
}

static int fs_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    if (hangs(path, hang_create)) return hang_forever(path);
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    int fd = open(real, fi->flags | O_CREAT, mode);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    fi->direct_io = 1;
    return 0;
}

static int fs_read(const char* path, char* buf, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    if (hangs(path, hang_read)) return hang_forever(path);
    ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fs_write(const char* path, const char* buf, size_t size, off_t offset,
                    struct fuse_file_info* fi) {
    if (hangs(path, hang_write)) return hang_forever(path);
    ssize_t n = pwrite((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fs_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
    if (hangs(path, hang_fsync)) return hang_forever(path);
    int rc = datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
    return rc == 0 ? 0 : -errno;
}

static int fs_fsyncdir(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)datasync;
    (void)fi;
    if (hangs(path, hang_fsync)) return hang_forever(path);
    return 0;
}

static int fs_flush(const char* path, struct fuse_file_info* fi) {
    (void)path;
    (void)fi;
    return 0;
}

static int fs_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int fs_mkdir(const char* path, mode_t mode) {
    if (hangs(path, hang_mkdir)) return hang_forever(path);
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return mkdir(real, mode) == 0 ? 0 : -errno;
}

static int fs_unlink(const char* path) {
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return unlink(real) == 0 ? 0 : -errno;
}

static int fs_rmdir(const char* path) {
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return rmdir(real) == 0 ? 0 : -errno;
}

static int fs_rename(const char* from, const char* to, unsigned int flags) {
    if (flags) return -EINVAL;
    char real_from[PATH_MAX];
    char real_to[PATH_MAX];
    int err = backing_path(real_from, from);
    if (!err) err = backing_path(real_to, to);
    if (err) return err;
    return rename(real_from, real_to) == 0 ? 0 : -errno;
}

static int fs_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    if (fi) return fchmod((int)fi->fh, mode) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return chmod(real, mode) == 0 ? 0 : -errno;
}

static int fs_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
    if (fi) return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return truncate(real, size) == 0 ? 0 : -errno;
}

static int fs_utimens(const char* path, const struct timespec times[2], struct fuse_file_info* fi) {
    if (fi) return futimens((int)fi->fh, times) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int fs_access(const char* path, int mask) {
    char real[PATH_MAX];
    int err = backing_path(real, path);
    if (err) return err;
    return access(real, mask) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readlink = fs_readlink,
    .mkdir = fs_mkdir,
    .unlink = fs_unlink,
    .rmdir = fs_rmdir,
    .rename = fs_rename,
    .chmod = fs_chmod,
    .truncate = fs_truncate,
    .open = fs_open,
    .read = fs_read,
    .write = fs_write,
    .flush = fs_flush,
    .release = fs_release,
    .fsync = fs_fsync,
    .readdir = fs_readdir,
    .fsyncdir = fs_fsyncdir,
    .access = fs_access,
    .create = fs_create,
    .utimens = fs_utimens,
};

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <backing folder> <mount point> [[call:]name]...\n", argv[0]);
        return 2;
    }
    backing = argv[1];
    stuck_names = argv + 3;
    stuck_count = argc - 3;
    // Foreground, so the test owns the process; several threads, so a hanging read holds no
    // other request.
    char* fuse_argv[] = {argv[0], "-f", "-o", "fsname=stuck_fs,subtype=stuck", argv[2], NULL};
    return fuse_main(5, fuse_argv, &operations, NULL);
}
