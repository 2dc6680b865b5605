/*
 * Fills hash maps from the element tree in the constructor, so that later look-ups by id need not
 * walk it again. Look-ups fold the id they are given just as the stored keys were folded, then
 * search one map. An effect's parameters are indexed only when a profile is first asked about,
 * which is why those two look-ups are not const. The maps hold plain pointers into the tree and
 * own nothing, so the tree must outlive the index.
 */
#include "ColladaIndex.h"

#include <algorithm>

#include "XmlFile.h"

ColladaIndex::ColladaIndex(const TiXmlElement* root) {
  long long number = 0;
  for (const TiXmlElement* geometry = Child(Child(root, "library_geometries"), "geometry"); geometry;
       geometry = geometry->NextSiblingElement("geometry")) {
    // The number advances even when the id is a duplicate and nothing is stored, so it stays the
    // position in the library: ids "a", "A", "b" give a=0 and b=2.
    m_geometries.emplace(FoldedKey(AttributeText(geometry, "id")), number++);
  }
  Add(m_libraryNodes, Child(root, "library_nodes"), "node");
  AddSceneNodes(Child(root, "library_visual_scenes"));
  Add(m_controllers, Child(root, "library_controllers"), "controller");
  Add(m_materials, Child(root, "library_materials"), "material");
  Add(m_effects, Child(root, "library_effects"), "effect");
  Add(m_images, Child(root, "library_images"), "image");
}

void ColladaIndex::Add(ById& map, const TiXmlElement* library, const char* childName) {
  for (TiXmlElement* child = Child(library, childName); child; child = child->NextSiblingElement(childName)) {
    // emplace leaves an existing key alone, which is what makes the first element win; assigning
    // through [] would let the last one win.
    map.emplace(FoldedKey(AttributeText(child, "id")), child);
  }
}

// Every node of every visual scene, nested ones too, in document order;
// walked without recursion so that deep nesting cannot exhaust the stack.
void ColladaIndex::AddSceneNodes(const TiXmlElement* scenes) {
  std::vector<TiXmlElement*> open;
  for (const TiXmlElement* scene = Child(scenes, "visual_scene"); scene;
       scene = scene->NextSiblingElement("visual_scene")) {
    PushNodes(scene, open);
    while (!open.empty()) {
      TiXmlElement* node = open.back();
      open.pop_back();
      m_sceneNodes.emplace(FoldedKey(AttributeText(node, "id")), node);
      // Children go on top of the waiting siblings, so a node's whole subtree comes before its
      // next sibling: A holding B and C, then D, is visited A, B, C, D.
      PushNodes(node, open);
    }
  }
}

// Pushes the "node" children so that the first is taken first.
void ColladaIndex::PushNodes(const TiXmlElement* parent, std::vector<TiXmlElement*>& open) {
  // Kept as an index because push_back may reallocate and invalidate an iterator.
  const std::size_t start = open.size();
  for (TiXmlElement* child = Child(parent, "node"); child; child = child->NextSiblingElement("node")) {
    open.push_back(child);
  }
  // Only the new children are reversed; the nodes already waiting below them keep their order.
  std::reverse(open.begin() + static_cast<std::ptrdiff_t>(start), open.end());
}

TiXmlElement* ColladaIndex::Find(const ById& map, const char* id) {
  const auto found = map.find(FoldedKey(id));
  return found == map.end() ? nullptr : found->second;
}

long long ColladaIndex::GeometryNumber(const char* id) const {
  const auto found = m_geometries.find(FoldedKey(id));
  // 0 is a valid position, so a miss has to be -1.
  return found == m_geometries.end() ? -1 : found->second;
}

TiXmlElement* ColladaIndex::LibraryNode(const char* id) const { return Find(m_libraryNodes, id); }

TiXmlElement* ColladaIndex::Node(const char* id) const {
  TiXmlElement* node = LibraryNode(id);
  return node ? node : Find(m_sceneNodes, id);
}
TiXmlElement* ColladaIndex::Controller(const char* id) const { return Find(m_controllers, id); }
TiXmlElement* ColladaIndex::Material(const char* id) const { return Find(m_materials, id); }
TiXmlElement* ColladaIndex::Effect(const char* id) const { return Find(m_effects, id); }
TiXmlElement* ColladaIndex::Image(const char* id) const { return Find(m_images, id); }

ColladaIndex::Params& ColladaIndex::ParamsOf(const TiXmlElement* profile) {
  const auto found = m_params.find(profile);
  if (found != m_params.end()) return found->second;
  // The entry is stored even if it stays empty, so a profile is scanned only once; parameters
  // added to it later are not seen. References to map elements survive rehashing, so the returned
  // one stays valid as other profiles are added.
  Params& params = m_params[profile];
  for (TiXmlElement* param = Child(profile, "newparam"); param; param = param->NextSiblingElement("newparam")) {
    const std::string key = FoldedKey(AttributeText(param, "sid"));
    if (Child(param, "sampler2D")) params.samplers.emplace(key, param);
    // Separate maps let a sampler and a surface share a sid without hiding each other.
    if (Child(param, "surface")) params.surfaces.emplace(key, param);
  }
  return params;
}

TiXmlElement* ColladaIndex::SamplerParam(const TiXmlElement* profile, const char* sid) {
  return profile ? Find(ParamsOf(profile).samplers, sid) : nullptr;
}

TiXmlElement* ColladaIndex::SurfaceParam(const TiXmlElement* profile, const char* sid) {
  return profile ? Find(ParamsOf(profile).surfaces, sid) : nullptr;
}
