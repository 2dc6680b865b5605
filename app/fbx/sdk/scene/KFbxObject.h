#pragma once
// The base of every named object of a scene.

#include <string>
#include <utility>

class KFbxObject {
 public:
  explicit KFbxObject(std::string name = {}) : m_name(std::move(name)) {}
  virtual ~KFbxObject() = default;
  KFbxObject(const KFbxObject&) = delete;
  KFbxObject& operator=(const KFbxObject&) = delete;

  const std::string& ObjectName() const { return m_name; }
  void SetObjectName(std::string name) { m_name = std::move(name); }

 private:
  std::string m_name;
};
