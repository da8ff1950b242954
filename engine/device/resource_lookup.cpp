#include "resource_lookup.h"

ResourceBytes LookupResource(const void * /*module*/, const char * /*type*/, uint32_t /*id*/) { return {}; }
