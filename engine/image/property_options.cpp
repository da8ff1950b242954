#include "engine/image/property_options.h"

_PROPERTY_OPTIONS PropertyOptions;

void InitPropertyOptions(_PROPERTY_OPTIONS *options) {
  if (!options)
    return;
  *options = _PROPERTY_OPTIONS{};
  options->SameTextForJoliet = true;
  options->KeepPrimaryAsOpened = true;
  options->KeepSecondaryAsOpened = true;
}
