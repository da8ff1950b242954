/*
 * Defines the removal hook, null until a listener sets it.
 */
#include "node_removed_hook.h"

NodeRemovedHook NodeRemovedCallback = nullptr;
