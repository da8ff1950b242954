#pragma once
// What the multisession continuations share: the track rows of the disc the
// open image was read from, and the descriptor rewrite that makes the start
// of an overwritable DVD point at the new session.
#include <cstdint>
#include <vector>

#include "engine/containers/disc_descriptor.h"
#include "gui/burn/burn_thread.h"

// The track rows (POINT 1-99, in row order) of the drive reader the open
// image came from; empty when the image was not read from a drive or its
// descriptor is missing (the run then ends with 26).
std::vector<_ORVEK_TRACK_STRUCTURE> OpenDiscTracks(const TBurnThread &thread);

// The new session's end after the layout (an absolute sector), lengthened
// with zero sectors when it is shorter than the 300 sectors a drive takes
// as a session; the disc image is rewound. False when the lengthening
// could not be placed.
bool MeasureSession(BurnSource &source, uint32_t first, uint32_t &end);

// The descriptor sectors a rewrite carries: the 16 sectors from base + 16.
inline constexpr uint32_t kRewriteSectors = 16;
// Checks made before anything is written, so that a rewrite that could not
// be done leaves the disc as it was: 5 for a drive that cannot take 16
// sectors at once, 1 for a layout with more descriptor sectors than one
// rewrite carries; else 0.
int CheckDescriptorRewrite(const TBurnThread &thread, const BurnSource &source);
// Zeros at base .. base + 15, the new session's descriptors (read from the
// virtual disc image at first + 16) over the image's old sectors 16-31 at
// base + 16, then each fixed block in place over the image's sectors around
// it. 0, 5 on a short read, 1 on a refused write or flush.
int RewriteDescriptors(TBurnThread &thread, BurnSource &source, uint32_t first, uint32_t base);
