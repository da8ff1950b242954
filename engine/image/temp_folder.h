#pragma once
// Temporary folders of a program run and of single operations, and their
// removal with everything inside.
#include "engine/image/buffer_ptr.h"

// Makes a new private folder (mode 0700) "OrvekISO_<unique>" under the system
// temp path and returns its path, without a trailing '/', in a text buffer of
// 1024 bytes (more only for a longer path). The text is empty when no folder
// could be made: never the temp path itself, so a caller that later deletes
// "its" folder cannot wipe the shared temp folder.
_bufferPtr<char> MakeTempFolder();

// True when path names a folder MakeTempFolder could have made: exactly the
// system temp path, '/', and "OrvekISO_" with six letters or digits, a real
// folder (not a symbolic link) owned by this user. Paths that come from
// outside the program (another process's drop) are checked with it before
// anything is deleted on their word.
bool IsMadeTempFolder(const char *path);

// Deletes the folder at path with everything under it. Symbolic links are
// removed, never followed (a link given as path is removed itself); folders
// without write or search permission for their owner get it first; read-only
// files go as any other. Returns 0 when the folder is gone, 1 when it (or
// anything in it) remains, including when path is null, does not exist or
// is not a folder (such a path is left alone).
int DeleteFolderTree(const char *path);
