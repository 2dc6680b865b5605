/*
 * Sends the scene to one of two writers: DXF is made from the layer's own scene, every other
 * format from the library's scene kept with it. The library's output gathers in memory and reaches
 * the disk in one commit at the end. SelectFormat and Initialize set the format and path that
 * WriteScene uses, so a path must be named first.
 */
#include "KFbxExporter.h"

#include <assimp/Exporter.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>
#include <memory>

#include "DxfWriter.h"
#include "FbxPluginRegistry.h"
#include "KFbxScene.h"
#include "KFbxStreamOptions.h"
#include "PlatformMessages.h"
#include "StagedIOSystem.h"

namespace {

constexpr int kFirstWriterFormat = 4;

// The file library's writer for a writer index; DXF is the layer's own.
const char* LibraryFormat(int writer) {
  switch (writer) {
    case FbxPluginRegistry::kFbx:
      return "fbxa";  // the library's binary FBX does not read back
    case FbxPluginRegistry::k3ds:
      return "3ds";
    case FbxPluginRegistry::kObj:
      return "obj";
    case FbxPluginRegistry::kCollada:
      return "collada";
    default:
      return nullptr;
  }
}

}  // namespace

KFbxExporter::KFbxExporter(std::string name) : KFbxObject(std::move(name)) {}

bool KFbxExporter::Fail(std::string reason) { return FailWith(m_path + ": " + reason); }

bool KFbxExporter::FailWith(std::string line) {
  m_error = std::move(line);
  platform::ReportProblem(m_error);
  return false;
}

bool KFbxExporter::SelectFormat(int format) {
  const int writer = format - kFirstWriterFormat;
  // Formats 4 to 8 become writers 0 to 4; a number outside leaves the earlier choice in place.
  if (writer < 0 || writer >= FbxPluginRegistry().WriterCount()) return false;
  m_writer = writer;
  return true;
}

bool KFbxExporter::Initialize(const std::string& path) {
  m_path = path;
  m_error.clear();
  return !path.empty();
}

bool KFbxExporter::WriteScene(const KFbxScene& scene, const KFbxStreamOptions* options) {
  if (m_path.empty()) return Fail("no file was named to write");
  std::string error;
  if (m_writer == FbxPluginRegistry::kDxf) {
    if (!WriteDxfFile(scene, m_path, error)) return FailWith(error);
    m_error.clear();
    return true;
  }
  const aiScene* source = scene.SourceScene();
  if (!source) return Fail("the scene holds nothing read from a file");
  // Null options, and options of a writer that does not know the name, both count as false.
  const bool triangulate = options && options->GetBoolOption("TRIANGULATE").value_or(false);
  // The writers write into memory; the files go out only once all is
  // written.
  const auto outputs = std::make_shared<StagedOutputs>();
  Assimp::Exporter exporter;
  // The exporter owns and deletes the handler; the outputs are shared so that they can still be
  // committed here.
  exporter.SetIOHandler(new StagedIOSystem(outputs));
  if (exporter.Export(source, LibraryFormat(m_writer), m_path, triangulate ? aiProcess_Triangulate : 0u) !=
      aiReturn_SUCCESS) {
    return Fail(exporter.GetErrorString());
  }
  if (!outputs->Commit(error)) return FailWith(error);
  m_error.clear();
  return true;
}
