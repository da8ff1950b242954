#pragma once
// Extracting disk-image objects into a folder through the extract progress
// form, for the Extract command and a drag's drop alike.
#include <QString>
#include <cstdint>

#include "engine/image/growable_array.h"

class QWidget;
class OrvekDIControl;
class OrvekDIObject;

// Extracts objects of control into folder (the progress form owned by
// owner); empty when all went, else the error's text with the layer's own
// words on what failed (which file, and why) beneath it.
QString ExtractDIObjectsSaying(QWidget *owner, OrvekDIControl *control, const char *folder, uint8_t overwrite,
                               const _Array<OrvekDIObject *> &objects);
