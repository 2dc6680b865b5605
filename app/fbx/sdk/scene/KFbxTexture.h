#pragma once
// A texture: an image file that materials refer to. The file names use '/'
// as separator; a texture whose image was stored inside the scene file names
// the file it was written to.

#include <string>
#include <utility>

#include "KFbxObject.h"

class KFbxTexture : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;

  const std::string& FileName() const { return m_fileName; }
  const std::string& RelativeFileName() const { return m_relativeFileName; }
  void SetFileName(std::string path) { m_fileName = std::move(path); }
  void SetRelativeFileName(std::string path) { m_relativeFileName = std::move(path); }

 private:
  std::string m_fileName;
  std::string m_relativeFileName;
};
