#pragma once
// Writes a scene to a file: FBX (ASCII), 3DS, OBJ and COLLADA as the file
// library writes them, DXF by the layer itself. What is written is the scene
// as it was read. A failure is reported as false and as one line on standard
// error ("cannot write <path>: <the system's reason>" when the disk refuses);
// no file is written unless all of it was, and then through a temporary file
// beside it that takes its place.

#include <string>

#include "KFbxObject.h"

class KFbxScene;
class KFbxSdkManager;
class KFbxStreamOptions;

class KFbxExporter final : public KFbxObject {
 public:
  // The writer's format number: the writer index (FbxPluginRegistry) plus 4,
  // so 4..8; false otherwise. FBX until another is selected.
  bool SelectFormat(int format);
  // Names the output file; false for an empty path.
  bool Initialize(const std::string& path);
  // Options may be null; only "TRIANGULATE" changes what is written.
  bool WriteScene(const KFbxScene& scene, const KFbxStreamOptions* options);

  const std::string& LastErrorString() const { return m_error; }

 private:
  friend class KFbxSdkManager;
  explicit KFbxExporter(std::string name);
  // "<path>: <reason>", or the line as it stands.
  bool Fail(std::string reason);
  bool FailWith(std::string line);

  int m_writer = 0;
  std::string m_path;
  std::string m_error;
};
