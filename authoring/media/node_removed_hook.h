#pragma once
// The process-wide hook through which builders that take nodes out of an
// image's tree tell the windowed program, which keeps views and search
// results pointing at nodes. Null while nobody listens.
class OrvekISONodeObject;

using NodeRemovedHook = void (*)(OrvekISONodeObject *node);
extern NodeRemovedHook NodeRemovedCallback;
