/* The devices the preload library fakes: drive i of the drives file named
   by ORVEK_DRIVES is /dev/sr(F + i), F from ORVEK_FAKE_SR_FIRST (default 7).
   Descriptors opened on them are marked; SG_IO on a marked descriptor goes
   to the emulated drive of the mark. C linkage: the hooks are C. */
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The drive index a path names (only /dev/srN of listed drives), or -1. */
int fakesr_device_of_path(const char *path);
/* The drive index a descriptor is marked with, or -1. */
int fakesr_device_of_fd(int fd);
void fakesr_mark(int fd, int device);
void fakesr_unmark(int fd);
/* The largest transfer the device takes, in bytes. */
int fakesr_max_transfer(int device);
/* N of the device's /dev/srN. */
int fakesr_minor(int device);
/* Carries one struct sg_io_hdr to the drive; 0, or -1 with errno. */
int fakesr_sg_io(int device, void *header);
/* Reads bytes at a byte offset through READ(10); the count read, or -1. */
ssize_t fakesr_pread(int device, void *buffer, size_t count, int64_t offset);
/* The byte size of the medium (READ CAPACITY), 0 without one. */
int64_t fakesr_size(int device);
/* READ TOC/PMA/ATIP of format (0 track list, 1 session information) from
   track (or session), with MSF addresses when msf is set, into answer
   (zeroed first); 0, or -1 when the drive refused. */
int fakesr_read_toc(int device, int format, int msf, int track, uint8_t *answer, uint16_t length);
/* READ CD of count whole 2352-byte sectors from lba (any sector type) into
   out, which holds count * 2352 bytes; 0, or -1 when the drive refused. */
int fakesr_read_raw(int device, int32_t lba, uint32_t count, uint8_t *out);
/* One command block of cdb_length bytes with a flat buffer (direction 1 out
   to the drive, 2 in from it, 0 none); the SCSI status, or -1 when the
   command could not be carried. sense (of capacity bytes) gets the drive's
   sense data. */
int fakesr_command(int device, const uint8_t *cdb, uint8_t cdb_length, int direction, uint8_t *data, uint32_t length,
                   uint8_t *sense, uint8_t capacity);
/* The read position of a marked descriptor. */
int64_t fakesr_position(int fd);
void fakesr_set_position(int fd, int64_t position);

#ifdef __cplusplus
}
#endif
