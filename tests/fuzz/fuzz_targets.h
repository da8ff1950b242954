#pragma once
// The fuzz targets: one per reader of untrusted images. Each takes any bytes
// and must end without a crash, a hang, a leak or an allocation out of
// proportion to its input. libFuzzer drives them (ORVEK_FUZZ builds), and the
// corpus replay runs every committed input through them in the normal suite.
#include <cstddef>
#include <cstdint>

// An image whose sectors from 16 on are the input in its packed form (see
// ExpandSectors; the system area before them is zero): ISO 9660 with Joliet,
// Rock Ridge and El Torito, Xbox, PSP and UDF-only images, opened as the
// image object opens a file, then walked whole with every file read.
int FuzzIsoImage(const uint8_t *data, size_t size);

// The same layout read by the UDF volume reader alone and the root
// directory's data through the volume's block readers, then opened and
// walked as an image.
int FuzzUdfVolume(const uint8_t *data, size_t size);

// A CUE sheet (the input up to its first NUL byte) and its data file (the
// rest), opened as a container, read through, and opened as an image.
int FuzzCueSheet(const uint8_t *data, size_t size);
