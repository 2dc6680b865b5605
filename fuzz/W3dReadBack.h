#pragma once
// What the whole-conversion targets check in a W3D file they made: the
// tests' block reader reads it without a fault, and every model resource's
// CLOD blocks decode with the tests' decoder to the full resolution, each
// mesh with every face it declares and every corner on a vertex.

#include <filesystem>
#include <string>

namespace fuzz {

// "" for a sound file, otherwise the first fault.
std::string ReadBackW3d(const std::filesystem::path& path);

}  // namespace fuzz
