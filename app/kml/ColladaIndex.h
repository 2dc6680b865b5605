#pragma once
// The look-ups by id of one COLLADA document, built once when the document
// is read: geometries, library and scene nodes, materials, effects and images
// by their "id" (controllers too), and an effect's "newparam" elements by their "sid". Ids are
// matched without regard to the case of A-Z, and the first element of an id
// wins.

#include <string>
#include <unordered_map>
#include <vector>

#include "tinyxml.h"

class ColladaIndex {
 public:
  ColladaIndex() = default;
  // Indexes the libraries below the "COLLADA" element (each the first
  // library element of its name).
  explicit ColladaIndex(const TiXmlElement* root);

  // The position of the geometry in its library (its shader table's number),
  // or -1.
  long long GeometryNumber(const char* id) const;
  TiXmlElement* LibraryNode(const char* id) const;
  // The library node of that id, else the first node of a visual scene
  // (nested ones included, in document order) that bears it; null when none.
  TiXmlElement* Node(const char* id) const;
  TiXmlElement* Controller(const char* id) const;
  TiXmlElement* Material(const char* id) const;
  TiXmlElement* Effect(const char* id) const;
  TiXmlElement* Image(const char* id) const;
  // The first "newparam" of the profile element whose "sid" is `sid` and
  // that has a "sampler2D" (a "surface") child; null when none.
  TiXmlElement* SamplerParam(const TiXmlElement* profile, const char* sid);
  TiXmlElement* SurfaceParam(const TiXmlElement* profile, const char* sid);

 private:
  using ById = std::unordered_map<std::string, TiXmlElement*>;
  struct Params {
    ById samplers;
    ById surfaces;
  };

  static void Add(ById& map, const TiXmlElement* library, const char* childName);
  static void PushNodes(const TiXmlElement* parent, std::vector<TiXmlElement*>& open);
  void AddSceneNodes(const TiXmlElement* scenes);
  static TiXmlElement* Find(const ById& map, const char* id);
  Params& ParamsOf(const TiXmlElement* profile);

  std::unordered_map<std::string, long long> m_geometries;
  ById m_libraryNodes;
  ById m_sceneNodes;
  ById m_controllers;
  ById m_materials;
  ById m_effects;
  ById m_images;
  std::unordered_map<const TiXmlElement*, Params> m_params;
};
