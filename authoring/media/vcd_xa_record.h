#pragma once
// Which nodes of an opened Video CD image are MPEG tracks that can be read
// back: file nodes whose data lie in the image, with a CD-XA Form 2 record.
class OrvekISONodeObject;

// True for a file node read from the image (not a disk file, not a
// provider), with an extent, whose directory record carried a CD-XA field
// marking Form 2.
bool IsImportableTrackNode(const OrvekISONodeObject *node);
