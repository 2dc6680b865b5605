// KMLConverter: the nodes of a COLLADA document's visual scene, with the
// library nodes their instances refer to.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ColladaNames.h"
#include "ConsoleLines.h"
#include "KMLConverter.h"
#include "Pi.h"
#include "XmlFile.h"

namespace {

// The leading decimal integer of the text as TinyXML's integer query reads
// it (blanks, a sign, digits); false when there is none. Values beyond the
// 32-bit range are kept to it.
bool LeadingInteger(const char* text, long long& value) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value <= std::numeric_limits<I32>::max()) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  return true;
}

// Counts one level of instance expansion while it lasts.
class DepthStep {
 public:
  explicit DepthStep(std::size_t& depth) : m_depth(depth) { ++m_depth; }
  ~DepthStep() { --m_depth; }
  DepthStep(const DepthStep&) = delete;
  DepthStep& operator=(const DepthStep&) = delete;

 private:
  std::size_t& m_depth;
};

bool IsPlacement(const TiXmlElement* element) {
  const char* name = element->Value();
  return std::strcmp(name, "translate") == 0 || std::strcmp(name, "rotate") == 0 || std::strcmp(name, "scale") == 0;
}

bool HasPlacements(const TiXmlElement* node) {
  for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (IsPlacement(child)) return true;
  }
  return false;
}

// Up to four numbers of the element's text; missing ones stay as given.
void ReadNumbers(const TiXmlElement* element, F32 (&values)[4]) {
  const char* p = ElementText(element);
  for (F32& value : values) {
    char* end = nullptr;
    const F32 number = std::strtof(p, &end);
    if (end == p) return;
    value = number;
    p = end;
  }
}

// The matrix of one translate, rotate (axis and angle in degrees) or scale
// element; a rotation about no axis turns nothing.
Matrix4x4 PlacementMatrix(const TiXmlElement* element) {
  Matrix4x4 placement;
  const char* name = element->Value();
  if (std::strcmp(name, "translate") == 0) {
    F32 v[4] = {0, 0, 0, 0};
    ReadNumbers(element, v);
    placement.SetColumn(3, {v[0], v[1], v[2]});
  } else if (std::strcmp(name, "scale") == 0) {
    F32 v[4] = {1, 1, 1, 0};
    ReadNumbers(element, v);
    placement.At(0, 0) = v[0];
    placement.At(1, 1) = v[1];
    placement.At(2, 2) = v[2];
  } else {
    F32 v[4] = {0, 0, 0, 0};
    ReadNumbers(element, v);
    const Vector3 axis{v[0], v[1], v[2]};
    if (axis.x != 0 || axis.y != 0 || axis.z != 0) {
      placement.RotateAxis(axis, static_cast<F32>(static_cast<double>(v[3]) * kPi64 / 180.0));
    }
  }
  return placement;
}

}  // namespace

// Matrix, translate, rotate and scale in the order they stand, each in the
// space the ones before it set up.
void KMLConverter::ComposePlacements(const TiXmlElement* node, Matrix4x4& matrix) {
  for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
    Matrix4x4 step;
    if (IsPlacement(child)) {
      step = PlacementMatrix(child);
    } else if (std::strcmp(child->Value(), "matrix") == 0) {
      ParseMatrix(step, ElementText(child));
    } else {
      continue;
    }
    Matrix4x4 product;
    product.Multiply(matrix, step);
    matrix = product;
  }
}

IFXRESULT KMLConverter::ReadNodeChildren(TiXmlElement* element) {
  if (Child(element, "instance_node") || Child(element, "instance_geometry") ||
      Child(element, "instance_controller")) {
    I32 counter = 0;
    ReadInstances(element, counter, false, NodeDesc());
    // Instances that gave no model (a library node of lights, say) leave
    // the node a group, so that its children keep their parent and place.
    if (counter == 0) AddGroupNode(element);
  } else if (Child(element, "instance_camera")) {
    AddCameraNode(element);
  } else {
    AddGroupNode(element);
  }
  IFXRESULT result = IFX_SUCCESS;
  for (TiXmlElement* node = Child(element, "node"); node && IFXSUCCESS(result);
       node = node->NextSiblingElement("node")) {
    result = ReadNodeChildren(node);
  }
  return result;
}

IFXRESULT KMLConverter::ReadNodeTransform(TiXmlElement* element, NodeDesc& desc) {
  desc.name = namePrefix + AttributeText(element, "id");
  desc.parentName = kRootName;
  if (NameIs(element, "visual_scene")) {
    desc.matrix = Matrix4x4();
    desc.matrix.TranslateLocal(modelOffset);
    const F32 unit = static_cast<F32>(unitMeter);
    desc.matrix.Scale(unit, unit, unit);  // a unit too small to scale by leaves 1
    if (m_upAxisTurn) desc.matrix.PostMultiply(*m_upAxisTurn);
  } else {
    const TiXmlElement* parent = element->Parent() ? element->Parent()->ToElement() : nullptr;
    if (NameIs(parent, "node") || NameIs(parent, "visual_scene")) {
      desc.parentName = namePrefix + AttributeText(parent, "id");
    }
  }
  if (HasPlacements(element)) {
    ComposePlacements(element, desc.matrix);
  } else if (const TiXmlElement* matrix = Child(element, "matrix")) {
    ParseMatrix(desc.matrix, ElementText(matrix));
  }
  WarnAboutTransforms(element);
  return IFX_SUCCESS;
}

IFXRESULT KMLConverter::AddGroupNode(TiXmlElement* element) {
  NodeDesc desc;
  ReadNodeTransform(element, desc);
  PrintNodeLine("Group", desc);
  return TellNodeNotMade(desc, builder.AddGroup(desc));
}

IFXRESULT KMLConverter::AddCameraNode(TiXmlElement* element) {
  NodeDesc desc;
  ReadNodeTransform(element, desc);
  PrintNodeLine("Camera", desc);
  const IFXRESULT result = TellNodeNotMade(desc, builder.AddView(desc, nullptr));
  if (IFXSUCCESS(result)) ++camerasMade;
  return result;
}

// The walk goes on past a node that cannot be made, but not in silence: its
// models and its children (whose parent it was) are missing.
IFXRESULT KMLConverter::TellNodeNotMade(const NodeDesc& desc, IFXRESULT result) const {
  if (IFXFAILURE(result)) {
    Tell("node \"" + Printable(desc.name) + "\" cannot be made under \"" + Printable(desc.parentName) + "\" (" +
         ResultText(result) + "); it and the nodes below it are left out");
  }
  return result;
}

IFXRESULT KMLConverter::ReadInstances(TiXmlElement* element, I32& counter, bool inherit, const NodeDesc& referrer) {
  const DepthStep step(m_instanceDepth);
  NodeDesc desc;
  ReadNodeTransform(element, desc);
  if (inherit) {
    desc.name = referrer.name;
    desc.parentName = referrer.parentName;
    desc.matrix.PreMultiply(referrer.matrix);
  }
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string kind = child->Value();
    if (NameIs(child, "node")) {
      if (inherit && FollowInstance(child, child)) ReadInstances(child, counter, true, desc);
    } else if (kind == "instance_geometry" || kind == "instance_controller") {
      NodeDesc placed = desc;
      if (counter > 0) placed.name.append("#").append(std::to_string(counter));
      const std::string url =
          kind == "instance_geometry" ? SkipFirst(AttributeText(child, "url")) : SkinGeometry(child, placed);
      AddModelNode(placed, url, child);
      ++counter;
    } else if (kind == "instance_camera") {
      if (m_refused.insert(child).second) {
        Tell("node \"" + Printable(AttributeText(element, "id")) +
             "\" holds a camera beside its geometry or instances; it becomes models and groups only, the camera is "
             "left out");
      }
    } else if (kind == "instance_node") {
      // A node of the visual scene may be instanced too.
      TiXmlElement* target = m_index.Node(SkipFirst(AttributeText(child, "url")));
      if (!target) {
        TellNoNode(child, element);
      } else if (FollowInstance(child, target)) {
        m_expanding.insert(target);
        ++m_expansions;
        ReadInstances(target, counter, true, desc);
        m_expanding.erase(target);
      }
    }
  }
  return IFX_SUCCESS;
}

// Whether the reader may go one level further, into `target`, from the
// element that refers to it (an instance_node, or a nested node): not into
// a library node it is already expanding, not deeper than kMaxInstanceDepth
// levels, not past kMaxInstanceExpansions library nodes per document. Each
// refusal is told once.
bool KMLConverter::FollowInstance(const TiXmlElement* from, const TiXmlElement* target) {
  std::string refusal;
  if (m_expanding.count(target)) {
    refusal = "refers to a node it lies in";
  } else if (m_instanceDepth >= kMaxInstanceDepth) {
    refusal = "lies deeper than " + std::to_string(kMaxInstanceDepth) + " instance levels";
  } else if (m_expansions >= kMaxInstanceExpansions) {
    if (m_expansions++ == kMaxInstanceExpansions) {
      Tell("more than " + std::to_string(kMaxInstanceExpansions) +
           " library nodes expanded; no further instance_node is followed");
    }
    return false;
  } else {
    return true;
  }
  if (!m_refused.insert(from).second) return false;
  if (NameIs(from, "node")) {
    Tell("node \"" + Printable(AttributeText(from, "id")) + "\" " + refusal + "; not followed");
  } else {
    const TiXmlElement* holder = from->Parent() ? from->Parent()->ToElement() : nullptr;
    Tell("instance_node \"" + Printable(AttributeText(from, "url")) + "\" of node \"" +
         Printable(AttributeText(holder, "id")) + "\" " + refusal + "; not followed");
  }
  return false;
}

// A url that names no node is told once, not passed over in silence.
void KMLConverter::TellNoNode(const TiXmlElement* instance, const TiXmlElement* holder) {
  if (!m_refused.insert(instance).second) return;
  Tell("instance_node \"" + Printable(AttributeText(instance, "url")) + "\" of node \"" +
       Printable(AttributeText(holder, "id")) + "\" names no node; left out");
}

// A skinned mesh is written as its geometry in the bind pose: its bones and
// weights have no place on this road, but its faces do.
std::string KMLConverter::SkinGeometry(const TiXmlElement* instance, NodeDesc& desc) {
  const char* url = AttributeText(instance, "url");
  const TiXmlElement* controller = m_index.Controller(SkipFirst(url));
  const TiXmlElement* skin = Child(controller, "skin");
  const bool told = !m_refused.insert(instance).second;
  if (!skin) {
    if (!told) {
      Tell("instance_controller \"" + Printable(url) + "\" names " + (controller ? "no skin" : "no controller") +
           "; left out");
    }
    return std::string();
  }
  if (const TiXmlElement* bindShape = Child(skin, "bind_shape_matrix")) {
    Matrix4x4 shape;
    ParseMatrix(shape, ElementText(bindShape));
    Matrix4x4 product;
    product.Multiply(desc.matrix, shape);
    desc.matrix = product;
  }
  if (!told) {
    Tell("controller \"" + Printable(AttributeText(controller, "id")) +
         "\" is read as its mesh in the bind pose; its bones and weights are left out");
  }
  return std::string(SkipFirst(AttributeText(skin, "source")));
}

IFXRESULT KMLConverter::AddModelNode(NodeDesc& desc, const std::string& url, TiXmlElement* instance) {
  U32 model = 0;
  if (!url.empty() && IFXFAILURE(builder.FindModelResource(namePrefix + url, &model))) model = 0;
  if (model == 0) {
    // A geometry that is there but holds no faces was told as it was read.
    if (m_index.GeometryNumber(url.c_str()) < 0 && m_refused.insert(instance).second) {
      Tell(std::string(instance->Value()) + " of node \"" + Printable(desc.name) + "\" names no geometry" +
           (url.empty() ? "" : " \"" + Printable(url) + "\"") + "; the node is left without a model");
    }
    std::printf("Group %s \t Parent %s\n", desc.name.c_str(), desc.parentName.c_str());
    PrintNodeLine("Group", desc);
    return TellNodeNotMade(desc, builder.AddGroup(desc));
  }
  PrintNodeLine("Model", desc);
  const IFXRESULT result = TellNodeNotMade(desc, builder.AddModel(desc, model));
  const long long number = m_index.GeometryNumber(url.c_str());
  if (IFXFAILURE(result) || number < 0 || static_cast<std::size_t>(number) >= geometryShaderTables.size()) {
    return result;
  }
  GeometryShaderTable& table = geometryShaderTables[static_cast<std::size_t>(number)];
  BindMaterials(instance, table);
  std::vector<U32> shaders(table.shaderIds.begin(), table.shaderIds.begin() + table.count);
  return builder.SetModelShaders(model, desc.name, shaders);
}

// Each instance_material binds the shader of its target material: to the
// triangles group its symbol numbers, or, for a symbol that is no number, to
// every group whose "material" is that symbol.
void KMLConverter::BindMaterials(const TiXmlElement* instance, GeometryShaderTable& table) {
  const TiXmlElement* common = Child(Child(instance, "bind_material"), "technique_common");
  for (const TiXmlElement* binding = Child(common, "instance_material"); binding;
       binding = binding->NextSiblingElement("instance_material")) {
    const char* symbol = AttributeText(binding, "symbol");
    std::string name = SkipHash(AttributeText(binding, "target"));
    if (const TiXmlElement* material = m_index.Material(name.c_str())) name = NameOrId(material);
    U32 shader = 0;
    if (IFXFAILURE(builder.FindShader(namePrefix + name, &shader)) || shader == 0) continue;
    long long group = 0;
    if (LeadingInteger(symbol, group)) {
      if (group >= 0 && group < static_cast<long long>(kMaxTriangleGroups)) {
        table.shaderIds[static_cast<std::size_t>(group)] = static_cast<I32>(shader);
      }
      continue;
    }
    for (U32 g = 0; g < table.count; ++g) {
      if (table.groupMaterials[g] == symbol) table.shaderIds[g] = static_cast<I32>(shader);
    }
  }
}

void KMLConverter::WarnAboutTransforms(const TiXmlElement* node) {
  std::string kinds;
  for (const char* kind : {"lookat", "skew"}) {
    if (!Child(node, kind)) continue;
    kinds += (kinds.empty() ? "" : ", ") + std::string(kind);
  }
  const TiXmlElement* unreadable = nullptr;
  for (const TiXmlElement* child = node->FirstChildElement(); child && !unreadable;
       child = child->NextSiblingElement()) {
    const bool placement = IsPlacement(child) || std::strcmp(child->Value(), "matrix") == 0;
    if (placement && FindNonNumbers(ElementText(child)).count != 0) unreadable = child;
  }
  if ((kinds.empty() && !unreadable) || !m_placedNodes.insert(node).second) return;
  const std::string id = "node \"" + Printable(AttributeText(node, "id")) + "\"";
  if (!kinds.empty()) {
    Tell(id + " is placed by " + kinds + ", which is not read; matrix, translate, rotate and scale are");
  }
  if (unreadable) {
    Tell(id + ": its " + unreadable->Value() + " \"" + Printable(ElementText(unreadable)) +
         "\" is not all numbers; each text is read as the number it begins with, or 0");
  }
}
