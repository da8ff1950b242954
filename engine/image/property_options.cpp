/*
 * Defines the one process-wide option record and resets any given record to its defaults, ignoring
 * null.
 */
#include "engine/image/property_options.h"

PropertyOptionSet PropertyOptions;

void InitPropertyOptions(PropertyOptionSet *options) {
  if (!options)
    return;
  *options = PropertyOptionSet{};
  options->SameTextForJoliet = true;
  options->KeepPrimaryAsOpened = true;
  options->KeepSecondaryAsOpened = true;
}
