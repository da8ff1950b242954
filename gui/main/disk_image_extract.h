#pragma once
// Extracting disk-image objects into a folder through the extract progress
// form, for the Extract command and a drag's drop alike.
#include <QString>
#include <cstdint>

#include "engine/image/growable_array.h"

class QWidget;
class OrvekDIObject;

// Extracts objects (of one disk image) into folder, the progress form owned
// by owner, going on past an object that fails until the disk is full;
// empty when all went, else the message naming each entry not extracted
// with the layer's own words on why.
QString ExtractDIObjectsSaying(QWidget *owner, const char *folder, uint8_t overwrite,
                               const _Array<OrvekDIObject *> &objects);
