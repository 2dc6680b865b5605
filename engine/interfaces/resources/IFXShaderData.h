#pragma once
// The parameter block a modifier hands to a shader while drawing one of its
// meshes: seven pointer-wide words (some carry addresses).

#include <cstdint>

#include "IFXBaseInterface.h"
#include "Vector4.h"

class IFXMeshGroup;
class Matrix4x4;

inline constexpr IFXIID IID_IFXShaderData{"a56112b2-18cd-11d4-94d6-00a0c9a0fbae"};

// What word 3 points at while a modifier draws one mesh: the mesh group, the
// mesh's place in it (a shader that needs a copy of the mesh with more
// texture-coordinate layers puts the copy in that place) and the model's
// world matrix. Word 6 points at the mesh's MeshLayerRecord pointer.
struct ShaderMeshEntry {
  IFXMeshGroup* group = nullptr;
  U32 index = 0;
  const Matrix4x4* worldTransform = nullptr;
};

// What word 4 points at while a particle system is drawn: the particles and
// how their size and colour change over their life. Each particle record is
// 28 bytes: 12 bytes of its own, the position (3 x f32), the age (f32).
struct ParticleList {
  static constexpr U32 kRecordSize = 28;
  static constexpr U32 kPositionOffset = 12;
  static constexpr U32 kAgeOffset = 24;

  U32 count = 0;
  U32 textureId = 0;  // texture palette index
  Vector4 startColor;
  Vector4 endColor;
  F32 startSize = 1.0f;
  F32 endSize = 1.0f;
  F32 lifetime = 0.0f;
  U32 byAge = 1;  // 0: interpolate by squared distance from the origin instead
  const U8* particles = nullptr;  // count records
  std::uintptr_t words[5] = {0, 0, 0, 0, 0};  // handed to the point drawing
};

class IFXShaderData : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXShaderData;

  // Getters: IFX_E_NULL_ARGUMENT for a null out. Setters of words 1, 2, 3, 5
  // and 6 refuse 0 with IFX_E_NULL_ARGUMENT; words 4 and 7 take any value.
  virtual IFXRESULT GetWord1(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord1(uintptr_t value) = 0;
  virtual IFXRESULT GetWord2(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord2(uintptr_t value) = 0;
  virtual IFXRESULT GetWord3(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord3(uintptr_t value) = 0;
  virtual IFXRESULT GetWord4(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord4(uintptr_t value) = 0;
  virtual IFXRESULT GetWord5(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord5(uintptr_t value) = 0;
  virtual IFXRESULT GetWord6(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord6(uintptr_t value) = 0;
  virtual IFXRESULT GetWord7(uintptr_t* out) = 0;
  virtual IFXRESULT SetWord7(uintptr_t value) = 0;
};
