#pragma once
// Removing a folder of any size must not keep the user waiting: the folder
// gives its sectors back and is destroyed on a short-lived thread of its
// image, which waits for such threads before it starts over or goes away.
class OrvekISONodeObject;

// From the call on the node belongs to that thread: it calls the node's
// ReleaseExtents and then deletes it. When no thread can be started the same
// happens at once. Nothing for null.
void DeleteNodeInBackground(OrvekISONodeObject *node);
