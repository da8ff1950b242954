#pragma once
// Name matching for the search window and the console's wildcard arguments.

// True when the whole name matches pattern: '*' takes any run of characters
// (the empty one too), '?' exactly one, other characters match themselves
// with ASCII letters compared without case. Time is bounded by the product
// of the two lengths; no pattern makes it blow up.
bool MatchWildcard(const char *pattern, const char *name);
