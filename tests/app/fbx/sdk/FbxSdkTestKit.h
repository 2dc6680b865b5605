#pragma once
// Helpers for the scene layer's tests: test files, reading a scene, finding
// nodes, comparing matrices.

#include <filesystem>
#include <memory>
#include <string>

#include "KFbxScene.h"
#include "KFbxSdkManager.h"
#include "KFbxXMatrix.h"

// A file under tests/data.
std::filesystem::path TestFile(const std::string& relative);

struct ReadResult {
  std::unique_ptr<KFbxSdkManager> manager;
  KFbxScene* scene = nullptr;
  bool read = false;
};

// Reads the file with the reader its name selects (the default reader when
// none claims it); expects nothing on standard output.
ReadResult ReadSceneFile(const std::filesystem::path& path);

// The first node of that name, depth first; null when there is none.
KFbxNode* FindNode(KFbxNode* root, const std::string& name);

// Every node below the root, depth first.
std::vector<KFbxNode*> AllNodes(KFbxNode* root);

// The stored rows as a matrix literal, row by row.
KFbxXMatrix MatrixFromRows(const double (&rows)[4][4]);

// Largest absolute difference between two matrices' elements.
double MatrixDistance(const KFbxXMatrix& a, const KFbxXMatrix& b);
