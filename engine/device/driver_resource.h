#pragma once
// Payload files (the pass-through driver, the ASPI files, boot loaders) that
// the program carries among its resources of type "DRIVER_RES".
#include <cstdint>
#include <string>

// Writes the "DRIVER_RES" resource with that id of module (null: the
// program itself) to path, creating or emptying the file. False when the
// resource or the file cannot be had; true once the whole resource is written.
bool ExtractDriverResource(const std::string &path, const void *module, uint32_t id);
