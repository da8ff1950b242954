#pragma once
// The allocation pair behind every engine list (_Array). Memory from
// AllocArray<T> goes back through FreeArray<T> of the same T, never plain
// delete or free.
#include <cstddef>

// Array new of n elements of T, value-initialised: plain types and records
// start as zero bytes, so no buffer ever carries stale heap bytes into an
// image or a file (written output stays deterministic).
template <typename T> T *AllocArray(size_t n) { return new T[n](); }

// Releases what AllocArray<T> returned; null is allowed.
template <typename T> void FreeArray(T *items) { delete[] items; }
