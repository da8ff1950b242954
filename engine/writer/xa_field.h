#pragma once
// Which records of a save carry a CD-XA system-use field, and what it says.
// Every record of a save carries one or none does: readers told by the
// root's "SP" to skip 14 bytes skip them in every record.
#include <cstdint>

class OrvekISONodeObject;

// Whether node's ISO 9660 records carry the field: in a Video CD or a PSP
// layout, and in every save of an image whose own records carry fields.
bool CarriesXaField(const OrvekISONodeObject *node);
// Whether a file's ISO 9660 identifier carries the version suffix (";1"),
// as the identifiers of CD-XA files do; a PSP layout's do not, whatever
// the records of the image it was read from carried.
bool CarriesVersionSuffix(const OrvekISONodeObject *node);
// Appends node's field to record (see AppendSystemUse). A record read from
// the image keeps its own field (owner ids, attributes, file number; the
// reserved bytes zeros), saying Form 1 instead with plainData (its Form 2
// data went out as plain 2048-byte sectors). Other nodes say Form 1 (a
// folder: with the directory bit), or what their layout gave them (XaForm,
// a Video CD track's file number). Returns the record's new length.
uint32_t AppendNodeXaField(uint8_t *record, const OrvekISONodeObject *node, bool plainData = false);
