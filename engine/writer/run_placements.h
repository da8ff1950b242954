#pragma once
// The UDF and Xbox writers reuse a file's data place only when the node says
// it was placed by the same run (its PlacedFor is the run's). A run's
// identity is an address, and a later run may live at the same address as
// an earlier one; so every run starts by making its nodes forget where
// earlier runs put them.
class OrvekISONodeObject;

// Clears PlacedFor and PlacedSector of node and of everything below it.
void ForgetPlacements(OrvekISONodeObject *node);
