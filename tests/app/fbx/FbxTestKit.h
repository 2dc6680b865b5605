#pragma once
// Helpers for the general importer's tests: sample files and what a scene
// file holds, read back through the scene-file layer.

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

// A file under tests/data.
std::filesystem::path FbxTestFile(const std::string& relative);

inline constexpr int kFbxReader = 0;

struct SceneSummary {
  bool read = false;
  std::size_t triangles = 0;          // every polygon fanned
  std::set<std::string> nodes;        // every node's name
  std::set<std::string> meshNodes;    // names of the nodes with a mesh
  std::set<std::string> bones;        // link nodes of the skins' clusters
};

// Reads the file with the reader its name selects, or with `reader`.
SceneSummary Summarise(const std::filesystem::path& path, int reader = -1);
