/* The hooks of the preload library: every libc entry point through which a
   Linux burning program opens, examines, duplicates, reads or commands an
   optical device, caught for the fake /dev/srN devices (fake_device.h) and
   passed on to the C library for everything else. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include "fake_device.h"

/* Looks up the next definition of name after this library at each call, so a hook can pass on to
   the C library; the cast gives the pointer the hook's own type, so the forwarded arguments are
   type-checked. */
#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* Major number of the faked st_rdev, paired with fakesr_minor as the minor, so a faked stat shows
   the device numbers of a SCSI CD-ROM /dev/srN. */
static const int kScsiCdromMajor = 11;

/* ---- opening ----------------------------------------------------------- */

/* A fake device's descriptor is a memory file named after the device, so
   that a program that hands it to a program it runs (growisofs reloads the
   tray that way) passes the mark on: the library of the new program finds
   it by name when it loads. */
#define MARK_PREFIX "/memfd:orvek-fake-sr-"

/* Returns an empty memory file rather than the device, marked with device so the other hooks send
   its reads, stats and ioctls to the emulated drive. The name carries the index: drive 2 gives
   "orvek-fake-sr-2", which find_inherited_devices reads back after exec. */
static int open_fake(int device, int flags) {
  char name[32];
  snprintf(name, sizeof(name), "orvek-fake-sr-%d", device);
  /* Only O_CLOEXEC of the open flags is kept; the access mode and the other flags are not
     consulted. When memfd_create fails, -1 is returned unmarked with its errno. */
  int fd = memfd_create(name, (flags & O_CLOEXEC) ? MFD_CLOEXEC : 0);
  if (fd >= 0)
    fakesr_mark(fd, device);
  return fd;
}

/* Runs when the library loads, before main, and marks inherited descriptors whose link target
   starts with MARK_PREFIX. Only descriptors 0 to 1023 are scanned. atoi reads just the leading
   digits after the prefix, so anything after the number in the link text is ignored. */
__attribute__((constructor)) static void find_inherited_devices(void) {
  for (int fd = 0; fd < 1024; ++fd) {
    char link[32], target[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    /* readlink writes no terminator, so one byte of target is kept for the one added below. Closed
       descriptors fail here and are skipped. A target longer than 63 bytes is cut short, which
       still keeps the prefix and the index. */
    ssize_t n = readlink(link, target, sizeof(target) - 1);
    if (n <= 0)
      continue;
    target[n] = '\0';
    if (strncmp(target, MARK_PREFIX, strlen(MARK_PREFIX)) == 0)
      fakesr_mark(fd, atoi(target + strlen(MARK_PREFIX)));
  }
}

/* The variadic mode exists only when the flags create a file (O_CREAT, or all bits of
   __O_TMPFILE); otherwise nothing is read from args and 0 is passed on. */
static mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? va_arg(args, mode_t) : 0;
}

/* Builds an open-style hook. A fake device path gets a marked memory file and mode is never read;
   any other path goes to the real function with the mode from mode_of. */
#define OPEN_HOOK(name)                                                                                          \
  int name(const char *path, int flags, ...) {                                                                   \
    int device = fakesr_device_of_path(path);                                                                    \
    if (device >= 0)                                                                                             \
      return open_fake(device, flags);                                                                           \
    va_list args;                                                                                                \
    va_start(args, flags);                                                                                       \
    mode_t mode = mode_of(flags, args);                                                                          \
    va_end(args);                                                                                                \
    return REAL(name)(path, flags, mode);                                                                        \
  }
/* Like OPEN_HOOK for the *at names; dirfd is not consulted when the path names a fake device, only
   when passing on. */
#define OPENAT_HOOK(name)                                                                                        \
  int name(int dirfd, const char *path, int flags, ...) {                                                        \
    int device = fakesr_device_of_path(path);                                                                    \
    if (device >= 0)                                                                                             \
      return open_fake(device, flags);                                                                           \
    va_list args;                                                                                                \
    va_start(args, flags);                                                                                       \
    mode_t mode = mode_of(flags, args);                                                                          \
    va_end(args);                                                                                                \
    return REAL(name)(dirfd, path, flags, mode);                                                                 \
  }
/* Both the plain and the large-file names are hooked, since a program may be built to call either. */
OPEN_HOOK(open)
OPEN_HOOK(open64)
OPENAT_HOOK(openat)
OPENAT_HOOK(openat64)

int __open_2(const char *path, int flags) {
  /* glibc's checking variants of open take no mode argument, so there is nothing variadic to read. */
  int device = fakesr_device_of_path(path);
  return device >= 0 ? open_fake(device, flags) : REAL(__open_2)(path, flags);
}

int __open64_2(const char *path, int flags) {
  int device = fakesr_device_of_path(path);
  return device >= 0 ? open_fake(device, flags) : REAL(__open64_2)(path, flags);
}

/* Unmarks before the real close, so that a later unrelated open that reuses the number is not
   taken for the device; the unmark runs whether or not fd was marked. */
int close(int fd) {
  fakesr_unmark(fd);
  return REAL(close)(fd);
}

/* Every mode check on a fake device path succeeds without consulting the file system, since
   /dev/srN need not exist. */
int access(const char *path, int mode) {
  if (fakesr_device_of_path(path) >= 0)
    return 0;
  return REAL(access)(path, mode);
}

/* stdio streams read their descriptor inside the C library, out of reach of
   the hooks: a stream on a fake device reads through the drive instead. */
struct stream_cookie {
  /* Index of the emulated drive the stream reads from. */
  int device;
  int fd; /* a marked descriptor: fileno() of the stream, sharing its position */
};

/* Reads at the descriptor's shared position and advances it by the count read. A result of 0 or -1
   leaves the position as it was. */
static ssize_t stream_read(void *cookie, char *buffer, size_t size) {
  struct stream_cookie *c = cookie;
  int64_t at = fakesr_position(c->fd);
  ssize_t got = fakesr_pread(c->device, buffer, size, at);
  if (got > 0)
    fakesr_set_position(c->fd, at + got);
  return got;
}

/* SEEK_END counts from the medium's size, which is 0 without a medium. A target before 0 fails
   with the position unchanged. On success *offset receives the new absolute position: SEEK_END
   with -2048 on a 10 MiB medium gives 10483712. */
static int stream_seek(void *cookie, off64_t *offset, int whence) {
  struct stream_cookie *c = cookie;
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? fakesr_position(c->fd) : fakesr_size(c->device);
  if (base + *offset < 0)
    return -1;
  fakesr_set_position(c->fd, base + *offset);
  *offset = base + *offset;
  return 0;
}

/* Maps each fake stream to its marked descriptor, so that the fileno hook can answer for streams
   that have no descriptor of their own. There are at most 64 at once; when the table is full the
   stream still opens, but fileno falls through to the real function. */
#define MAX_STREAMS 64
static struct {
  FILE *stream;
  int fd;
} streams[MAX_STREAMS];

/* Runs at fclose. It clears the stream's table slot, closes the descriptor through the close hook
   (which unmarks it), and frees the cookie. */
static int stream_close(void *cookie) {
  struct stream_cookie *c = cookie;
  for (int i = 0; i < MAX_STREAMS; ++i)
    if (streams[i].fd == c->fd && streams[i].stream)
      streams[i].stream = NULL;
  close(c->fd);
  free(cookie);
  return 0;
}

/* The stream is opened in mode "r" with no write function, whatever mode the caller gave fopen. */
static FILE *open_stream(int device) {
  struct stream_cookie *c = calloc(1, sizeof(*c));
  if (!c)
    return NULL;
  c->device = device;
  c->fd = open_fake(device, O_RDONLY);
  cookie_io_functions_t io = {stream_read, NULL, stream_seek, stream_close};
  FILE *stream = fopencookie(c, "r", io);
  for (int i = 0; stream && i < MAX_STREAMS; ++i) {
    if (!streams[i].stream) {
      streams[i].stream = stream;
      streams[i].fd = c->fd;
      break;
    }
  }
  return stream;
}

/* Fake streams are looked up first; any other stream, and NULL, go to the real fileno. */
int fileno(FILE *stream) {
  for (int i = 0; i < MAX_STREAMS; ++i)
    if (stream && streams[i].stream == stream)
      return streams[i].fd;
  return REAL(fileno)(stream);
}

FILE *fopen(const char *path, const char *mode) {
  /* The mode argument is not consulted for a fake device. */
  int device = fakesr_device_of_path(path);
  return device >= 0 ? open_stream(device) : REAL(fopen)(path, mode);
}

FILE *fopen64(const char *path, const char *mode) {
  int device = fakesr_device_of_path(path);
  return device >= 0 ? open_stream(device) : REAL(fopen64)(path, mode);
}

/* ---- duplicates carry the mark ---------------------------------------- */

static int carry(int from, int to) {
  /* to is the result of the real duplicating call. Any old mark on that number is cleared first,
     because dup2 or dup3 onto a marked descriptor closes it without passing through the close
     hook. The source's mark is then copied. A failed call (-1) is returned untouched. */
  int device = fakesr_device_of_fd(from);
  if (to >= 0) {
    fakesr_unmark(to);
    if (device >= 0)
      fakesr_mark(to, device);
  }
  return to;
}

/* dup2(fd, fd) returns fd, and carry unmarks and re-marks it with the same device, so the mark
   survives. */
int dup(int fd) { return carry(fd, REAL(dup)(fd)); }
int dup2(int fd, int to) { return carry(fd, REAL(dup2)(fd, to)); }
int dup3(int fd, int to, int flags) { return carry(fd, REAL(dup3)(fd, to, flags)); }

/* Reads the argument in the type each command takes: an int for the first group, nothing for the
   getters, a pointer otherwise. Only F_DUPFD and F_DUPFD_CLOEXEC make a descriptor, so only they
   carry the mark; all commands act on the memory file itself. */
static int fcntl_common(int (*real)(int, int, ...), int fd, int command, va_list args) {
  switch (command) {
  case F_DUPFD:
  case F_DUPFD_CLOEXEC:
  case F_SETFD:
  case F_SETFL:
  case F_SETOWN:
  case F_SETSIG:
  case F_SETLEASE:
  case F_NOTIFY:
  case F_SETPIPE_SZ:
  case F_ADD_SEALS: {
    int value = va_arg(args, int);
    int result = real(fd, command, value);
    if (command == F_DUPFD || command == F_DUPFD_CLOEXEC)
      carry(fd, result);
    return result;
  }
  case F_GETFD:
  case F_GETFL:
  case F_GETOWN:
  case F_GETSIG:
  case F_GETLEASE:
  case F_GETPIPE_SZ:
  case F_GET_SEALS:
    return real(fd, command);
  default: /* locks and the rest take a pointer */
    return real(fd, command, va_arg(args, void *));
  }
}

/* fcntl and fcntl64 share fcntl_common, each with its own real function, so a call under either
   name is caught. */
int fcntl(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  int result = fcntl_common(REAL(fcntl), fd, command, args);
  va_end(args);
  return result;
}

int fcntl64(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  int result = fcntl_common(REAL(fcntl64), fd, command, args);
  va_end(args);
  return result;
}

/* ---- what the device looks like --------------------------------------- */

static void fill_stat(int device, struct stat *st) {
  /* Faked as a block device, read-write for owner and group, with rdev (11, N) of /dev/srN.
     st_size and the other fields stay 0, and st_blksize is the 2048-byte data sector. */
  memset(st, 0, sizeof(*st));
  st->st_mode = S_IFBLK | 0660;
  st->st_rdev = makedev(kScsiCdromMajor, fakesr_minor(device));
  st->st_nlink = 1;
  st->st_blksize = 2048;
}

/* The same fields for the large-file structure. */
static void fill_stat64(int device, struct stat64 *st) {
  memset(st, 0, sizeof(*st));
  st->st_mode = S_IFBLK | 0660;
  st->st_rdev = makedev(kScsiCdromMajor, fakesr_minor(device));
  st->st_nlink = 1;
  st->st_blksize = 2048;
}


/* One hook per name and structure size, all alike. */
#define PATH_STAT(name, type, fill)                                                                              \
  int name(const char *path, type *st) {                                                                         \
    int device = fakesr_device_of_path(path);                                                                    \
    if (device < 0)                                                                                              \
      return REAL(name)(path, st);                                                                               \
    fill(device, st);                                                                                            \
    return 0;                                                                                                    \
  }
/* Answers by descriptor, so the memory file returned by open stats as the device rather than as a
   memory file. */
#define FD_STAT(name, type, fill)                                                                                \
  int name(int fd, type *st) {                                                                                   \
    int device = fakesr_device_of_fd(fd);                                                                        \
    if (device < 0)                                                                                              \
      return REAL(name)(fd, st);                                                                                 \
    fill(device, st);                                                                                            \
    return 0;                                                                                                    \
  }
/* For a fake device path, dirfd and flags (such as AT_SYMLINK_NOFOLLOW) are not consulted. */
#define AT_STAT(name, type, fill)                                                                                \
  int name(int dirfd, const char *path, type *st, int flags) {                                                   \
    int device = fakesr_device_of_path(path);                                                                    \
    if (device < 0)                                                                                              \
      return REAL(name)(dirfd, path, st, flags);                                                                 \
    fill(device, st);                                                                                            \
    return 0;                                                                                                    \
  }
/* lstat answers as stat does, so a fake device never shows as a symbolic link. */
PATH_STAT(stat, struct stat, fill_stat)
PATH_STAT(lstat, struct stat, fill_stat)
PATH_STAT(stat64, struct stat64, fill_stat64)
PATH_STAT(lstat64, struct stat64, fill_stat64)
FD_STAT(fstat, struct stat, fill_stat)
FD_STAT(fstat64, struct stat64, fill_stat64)
AT_STAT(fstatat, struct stat, fill_stat)
AT_STAT(fstatat64, struct stat64, fill_stat64)

/* The names programs linked against older C libraries call. */
typedef int (*xstat_fn)(int, const char *, void *);
typedef int (*fxstat_fn)(int, int, void *);
/* wide picks the structure layout: 1 for struct stat64, 0 for struct stat. */
static void fill_either(int device, void *st, int wide) {
  if (wide)
    fill_stat64(device, (struct stat64 *)st);
  else
    fill_stat(device, (struct stat *)st);
}
/* version is passed through to the real function but not used when filling. The real function is
   looked up by name at each call. */
static int xstat_common(const char *name, int version, const char *path, void *st, int wide) {
  int device = fakesr_device_of_path(path);
  if (device < 0)
    return ((xstat_fn)dlsym(RTLD_NEXT, name))(version, path, st);
  fill_either(device, st, wide);
  return 0;
}
static int fxstat_common(const char *name, int version, int fd, void *st, int wide) {
  int device = fakesr_device_of_fd(fd);
  if (device < 0)
    return ((fxstat_fn)dlsym(RTLD_NEXT, name))(version, fd, st);
  fill_either(device, st, wide);
  return 0;
}
int __xstat(int v, const char *path, struct stat *st) { return xstat_common("__xstat", v, path, st, 0); }
int __lxstat(int v, const char *path, struct stat *st) { return xstat_common("__lxstat", v, path, st, 0); }
int __xstat64(int v, const char *path, struct stat64 *st) { return xstat_common("__xstat64", v, path, st, 1); }
int __lxstat64(int v, const char *path, struct stat64 *st) { return xstat_common("__lxstat64", v, path, st, 1); }
int __fxstat(int v, int fd, struct stat *st) { return fxstat_common("__fxstat", v, fd, st, 0); }
int __fxstat64(int v, int fd, struct stat64 *st) { return fxstat_common("__fxstat64", v, fd, st, 1); }

/* ---- reading the device as a block device ------------------------------ */

ssize_t pread64(int fd, void *buffer, size_t count, off64_t offset) {
  /* The offset is absolute and the descriptor's position does not move, as pread requires. */
  int device = fakesr_device_of_fd(fd);
  if (device >= 0)
    return fakesr_pread(device, buffer, count, offset);
  return REAL(pread64)(fd, buffer, count, offset);
}
ssize_t pread(int fd, void *buffer, size_t count, off_t offset) {
  int device = fakesr_device_of_fd(fd);
  if (device >= 0)
    return fakesr_pread(device, buffer, count, offset);
  return REAL(pread)(fd, buffer, count, offset);
}
/* Reads at the descriptor's position and advances it by the count read: at position 4096, a read
   returning 2048 leaves it at 6144. */
ssize_t read(int fd, void *buffer, size_t count) {
  int device = fakesr_device_of_fd(fd);
  if (device < 0)
    return REAL(read)(fd, buffer, count);
  int64_t at = fakesr_position(fd);
  ssize_t got = fakesr_pread(device, buffer, count, at);
  if (got > 0)
    fakesr_set_position(fd, at + got);
  return got;
}
/* Like stream_seek, but it sets EINVAL on a target before 0: SEEK_CUR with -4096 at position 2048
   gives -2048 and fails, leaving the position as it was. There is no check against the medium's
   size. */
static off64_t seek_common(int fd, off64_t offset, int whence, int device) {
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? fakesr_position(fd) : fakesr_size(device);
  if (base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  fakesr_set_position(fd, base + offset);
  return base + offset;
}
off64_t lseek64(int fd, off64_t offset, int whence) {
  int device = fakesr_device_of_fd(fd);
  return device >= 0 ? seek_common(fd, offset, whence, device) : REAL(lseek64)(fd, offset, whence);
}
off_t lseek(int fd, off_t offset, int whence) {
  int device = fakesr_device_of_fd(fd);
  return device >= 0 ? (off_t)seek_common(fd, offset, whence, device) : REAL(lseek)(fd, offset, whence);
}
/* Writing goes through SG_IO; plain writes to the device are refused. */
ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset) {
  /* A marked descriptor refuses with EROFS, so nothing is ever written to the memory file behind
     it. */
  if (fakesr_device_of_fd(fd) >= 0) {
    errno = EROFS;
    return -1;
  }
  return REAL(pwrite64)(fd, buffer, count, offset);
}
ssize_t write(int fd, const void *buffer, size_t count) {
  if (fakesr_device_of_fd(fd) >= 0) {
    errno = EROFS;
    return -1;
  }
  return REAL(write)(fd, buffer, count);
}

/* ---- the device's ioctls ------------------------------------------------ */

/* The table of contents through the kernel's CD-ROM ioctls, which programs
   such as cd-info use instead of SG_IO: answered from READ TOC. */
static int toc_header(int device, struct cdrom_tochdr *header) {
  /* Twelve bytes hold the four-byte header and one eight-byte track descriptor. Header bytes 2 and
     3 are the first and last track numbers. */
  uint8_t answer[12];
  if (fakesr_read_toc(device, 0, 0, 0, answer, sizeof answer) != 0) {
    errno = EIO;
    return -1;
  }
  header->cdth_trk0 = answer[2];
  header->cdth_trk1 = answer[3];
  return 0;
}

/* field is a descriptor's four-byte address. In MSF form byte 0 is unused and bytes 1 to 3 are
   minute, second and frame. Otherwise it is a big-endian LBA: bytes 00 00 01 2C give 300. */
static void put_address(union cdrom_addr *address, int format, const uint8_t *field) {
  if (format == CDROM_MSF) {
    address->msf.minute = field[1];
    address->msf.second = field[2];
    address->msf.frame = field[3];
  } else {
    address->lba = (int)((uint32_t)field[0] << 24 | (uint32_t)field[1] << 16 | (uint32_t)field[2] << 8 | field[3]);
  }
}

/* Asks for the table starting at the entry's track. The first descriptor starts at byte 4: byte 5
   holds ADR (high nibble) and control (low), byte 6 the track number, and bytes 8 to 11 the
   address. When the drive answers with some other track first, the call fails with EIO.
   cdte_datamode is always 0. */
static int toc_entry(int device, struct cdrom_tocentry *entry) {
  uint8_t answer[12];
  int msf = entry->cdte_format == CDROM_MSF;
  if (fakesr_read_toc(device, 0, msf, entry->cdte_track, answer, sizeof answer) != 0 || answer[6] != entry->cdte_track) {
    errno = EIO;
    return -1;
  }
  entry->cdte_adr = answer[5] >> 4;
  entry->cdte_ctrl = answer[5] & 0x0F;
  put_address(&entry->cdte_addr, entry->cdte_format, answer + 8);
  entry->cdte_datamode = 0;
  return 0;
}

/* Format 1 puts the last complete session's number in byte 3 and the start of that session's first
   track at byte 8. xa_flag is set when there is more than one session: a two-session disc has
   answer[3] = 2, which gives 1. */
static int last_session(int device, struct cdrom_multisession *session) {
  uint8_t answer[12];
  int msf = session->addr_format == CDROM_MSF;
  if (fakesr_read_toc(device, 1, msf, 0, answer, sizeof answer) != 0) {
    errno = EIO;
    return -1;
  }
  put_address(&session->addr, session->addr_format, answer + 8);
  session->xa_flag = answer[3] > 1;
  return 0;
}

/* Whole sectors through the kernel's CD-ROM read ioctls, which libcdio's
   tools use for audio and Mode 2 sectors: answered from READ CD. The
   sector's address comes as minute, second, frame (binary) of the
   absolute time, 150 frames ahead of the LBA. */
static int read_sector_part(int device, void *argument, size_t skip, size_t size) {
  /* argument carries the address as a cdrom_msf and then receives the data, so the address is read
     before memcpy overwrites it. Example: 00:04:10 gives (0 * 60 + 4) * 75 + 10 - 150 = 160, and
     00:02:00 gives LBA 0. Times before 00:02:00 fail. skip drops the 16 sync and header bytes for
     the Mode 1 and Mode 2 parts. */
  const struct cdrom_msf *msf = (const struct cdrom_msf *)argument;
  int32_t lba = ((int32_t)msf->cdmsf_min0 * 60 + msf->cdmsf_sec0) * 75 + msf->cdmsf_frame0 - 150;
  uint8_t raw[2352];
  if (lba < 0 || fakesr_read_raw(device, lba, 1, raw) != 0) {
    errno = EIO;
    return -1;
  }
  memcpy(argument, raw + skip, size);
  return 0;
}

/* Address formats other than MSF and LBA become -1 and are refused with EINVAL. The count must be
   1 to 75 frames, and buf must hold nframes * 2352 bytes. */
static int read_audio(int device, struct cdrom_read_audio *request) {
  int32_t lba;
  if (request->addr_format == CDROM_MSF)
    lba = ((int32_t)request->addr.msf.minute * 60 + request->addr.msf.second) * 75 + request->addr.msf.frame - 150;
  else if (request->addr_format == CDROM_LBA)
    lba = request->addr.lba;
  else
    lba = -1;
  if (lba < 0 || request->nframes <= 0 || request->nframes > 75 || !request->buf) {
    errno = EINVAL;
    return -1;
  }
  if (fakesr_read_raw(device, lba, (uint32_t)request->nframes, request->buf) != 0) {
    errno = EIO;
    return -1;
  }
  return 0;
}

/* A packet command the way the CD-ROM driver carries it (libcdio sends its
   MMC commands so). */
static int send_packet(int device, struct cdrom_generic_command *command) {
  /* Maps the CGC direction to fakesr_command's 1 (out), 2 (in) or 0. With buflen 0 no transfer is
     made, whatever the direction. Twelve command bytes are always sent. */
  int direction = command->data_direction == CGC_DATA_WRITE ? 1 : command->data_direction == CGC_DATA_READ ? 2 : 0;
  uint8_t sense[64] = {0};
  int status = fakesr_command(device, command->cmd, 12, command->buflen ? direction : 0, command->buffer,
                              command->buflen, sense, sizeof sense);
  /* A command that could not be carried fails before stat or sense is touched. */
  if (status < 0) {
    errno = EIO;
    return -1;
  }
  command->stat = status;
  /* Copies the smaller of struct request_sense and the 64 local bytes. */
  if (command->sense)
    memcpy(command->sense, sense, sizeof(struct request_sense) < sizeof sense ? sizeof(struct request_sense) : sizeof sense);
  /* A nonzero SCSI status still fills stat and sense, then fails with EIO, so the caller sees the
     failure and can read why. */
  if (status != 0) {
    errno = EIO;
    return -1;
  }
  return 0;
}

/* One pointer is taken from the variadic arguments for every request. On a marked descriptor every
   request is answered here and none reaches the kernel; unknown requests fail with ENOTTY. */
int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void *argument = va_arg(args, void *);
  va_end(args);
  int device = fakesr_device_of_fd(fd);
  if (device < 0)
    return REAL(ioctl)(fd, request, argument);
  switch (request) {
  case SG_IO:
    return fakesr_sg_io(device, argument);
  case SG_GET_VERSION_NUM:
    *(int *)argument = 30527;
    return 0;
  case SG_SET_TIMEOUT:
  case SG_SET_RESERVED_SIZE:
    return 0;
  case SG_GET_TIMEOUT:
    /* The timeout comes back as the call's return value, not through argument. */
    return 7200 * 100;
  case SG_GET_RESERVED_SIZE: /* programs size their transfers by it */
    *(int *)argument = fakesr_max_transfer(device);
    return 0;
  case SCSI_IOCTL_GET_IDLUN: {
    int *idlun = (int *)argument; /* target, lun, channel, host */
    /* Packs target (the minor's low byte), lun 0, channel 0 and host 1 into one int, low byte
       first: /dev/sr7 gives 0x01000007. Host 1 matches the bus number below. */
    idlun[0] = (fakesr_minor(device) & 0xFF) | (0 << 8) | (0 << 16) | (1 << 24);
    idlun[1] = 0;
    return 0;
  }
  case SCSI_IOCTL_GET_BUS_NUMBER:
    *(int *)argument = 1;
    return 0;
  case CDROM_DRIVE_STATUS:
    /* A disc is always reported present and never changed. */
    return CDS_DISC_OK;
  case CDROM_MEDIA_CHANGED:
    return 0;
  case CDROM_GET_CAPABILITY:
    /* The same capabilities are reported whatever the medium. */
    return CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_CD_R | CDC_CD_RW | CDC_DVD | CDC_DVD_R | CDC_GENERIC_PACKET;
  case CDROMREADTOCHDR:
    return toc_header(device, (struct cdrom_tochdr *)argument);
  case CDROMREADTOCENTRY:
    return toc_entry(device, (struct cdrom_tocentry *)argument);
  case CDROMMULTISESSION:
    return last_session(device, (struct cdrom_multisession *)argument);
  case CDROMREADRAW:
    /* RAW returns the whole 2352-byte sector. MODE2 returns the 2336 bytes after the header, and
       MODE1 the 2048 data bytes. */
    return read_sector_part(device, argument, 0, 2352);
  case CDROMREADMODE2:
    return read_sector_part(device, argument, 16, 2336);
  case CDROMREADMODE1:
    return read_sector_part(device, argument, 16, 2048);
  case CDROMREADAUDIO:
    return read_audio(device, (struct cdrom_read_audio *)argument);
  case CDROM_SEND_PACKET:
    return send_packet(device, (struct cdrom_generic_command *)argument);
  /* Tray and door commands succeed without doing anything. */
  case CDROM_LOCKDOOR:
  case CDROMEJECT:
  case CDROMCLOSETRAY:
    return 0;
  default:
    errno = ENOTTY;
    return -1;
  }
}
