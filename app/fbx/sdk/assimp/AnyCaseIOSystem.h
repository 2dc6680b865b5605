#pragma once
// The file system the file library reads through: a file a scene names
// (an OBJ file's material library, say) that is not there as written is
// looked up without regard to case, as scenes made where case does not count
// name their files in any case. Writing is not offered.

#include <assimp/DefaultIOSystem.h>

class AnyCaseIOSystem final : public Assimp::DefaultIOSystem {
 public:
  bool Exists(const char* path) const override;
  // Read modes only; null for any other mode or for a file not found.
  Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
};
