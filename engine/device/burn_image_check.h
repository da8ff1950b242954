#pragma once
// Whether an image file chosen for a burn may be burnt as it stands, told
// before anything is written, so that a refused burn leaves the disc blank.
// Both programs ask it on every road of an image file but the track-table
// images', whose burn checks its own table (ISO_ERR_IMAGE_CUT_SHORT too).

#include <string>

class OrvekISOControl;

// 0 when the file at path may be burnt onto the medium in the drive, else
// the code that says why not:
// - ISO_ERR_IMAGE_CUT_SHORT: the file is cut short, as a half-loaded
//   download is. A BIN of raw sectors (or a CUE sheet's data file) whose
//   length is no whole number of 2352-byte sectors, or that ends before a
//   track of the CUE sheet naming it begins; a BIN or ISO image that ends
//   before the last sector of the volume its data track declares. Burnt,
//   the disc would lose the part-sector and end where the file does.
// - ISO_ERR_CD_SECTORS_ON_DVD (dvdMedia only): a BIN holding Mode 2 Form 2
//   sectors (a Video CD's MPEG files) or audio tracks, by the CUE sheet
//   naming it or else by its sectors. A DVD takes 2048-byte sectors alone: each such sector would be
//   cut to its first 2048 bytes.
// - ISO_ERR_READ: a read these checks need failed (twice), with *failure
//   (when given) naming the file and the sector; no answer is taken for
//   "nothing to refuse".
// A file that does not open is left to the burn, which says so.
int BurnImageRefusal(const char *path, bool dvdMedia, std::string *failure = nullptr);

// The same for the open image burnt as it stands (unchanged): onto a DVD
// it may hold no audio track, and a BIN or a CUE sheet's data file cut
// since it was opened is refused. 0 for an edited image, which is laid out
// from its files: what that leaves out is asked of the user instead.
int OpenImageBurnRefusal(const OrvekISOControl &image, bool dvdMedia, std::string *failure = nullptr);
