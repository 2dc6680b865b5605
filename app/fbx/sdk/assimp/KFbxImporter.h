#pragma once
// Reads a scene file into a scene. A failure is reported as false and as one
// line on standard error naming the file and the reason.

#include <string>

#include "KFbxObject.h"

class KFbxScene;
class KFbxSdkManager;

class KFbxImporter final : public KFbxObject {
 public:
  // The reader to use (FbxPluginRegistry numbering); false outside 0..5.
  bool SelectFormat(int readerIndex);
  // Names the file; false when it cannot be opened or is an FBX file older
  // than version 7.1, which the reader does not take.
  bool Initialize(const std::string& path);
  // Replaces the scene's content by the file's; false (scene left empty)
  // when the file cannot be read. A reading that grows past 4 GiB and 64
  // times the file's size ends the process with exit code 255 and the line
  // "w3dconv: reading <path> needs more memory than <n> MB; stopped".
  bool ReadScene(KFbxScene* scene);

  // The reason of the last failure; empty after a success.
  const std::string& LastErrorString() const { return m_error; }

 private:
  friend class KFbxSdkManager;
  KFbxImporter(KFbxSdkManager& manager, std::string name);
  bool Fail(std::string line);

  KFbxSdkManager& m_manager;
  int m_reader = -1;
  std::string m_path;
  bool m_initialized = false;
  std::string m_error;
};
