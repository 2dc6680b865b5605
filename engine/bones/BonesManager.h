#pragma once
// The front of the bones engine: one manager owns one character. A manager
// made from another owns a copy of the other's character, sharing its
// skeleton definition, skin and meshes but with its own pose, settings and
// IK chains.
//
// The manager offers a table of numbered settings (flags, integers, floats)
// that commands and the skeleton components change by index, bone look-up,
// the hand-over of the meshes to deform, automatic weighting, the per-frame
// motion update (cross-fades, root motion, IK, link bones, deformation), root
// offsets, the bone display and per-stage timing.

#include <memory>
#include <vector>

#include "BonesHooks.h"
#include "BonesSettings.h"
#include "IFXResult.h"
#include "KitString.h"
#include "Skin.h"
#include "TransformRecord.h"

class BoneNode;
class Character;
class IFXMesh;
class IFXMeshGroup;
class MeshAdapter;
class MotionMixer;
class PairListTableArray;
class SkeletonDebugDrawer;

// The cross-fade request of BlendToMotion.
struct BlendRecord {
  // The outgoing motion stays at its time at the start of the fade.
  U8 freezeOutgoing = 1;
  // The incoming motion is blended against the pose left in the bones
  // instead of a live outgoing motion.
  U8 blendFromPose = 1;
  F32 start = 0.0f;
  // Extra time of the incoming motion over the fade.
  F32 stretch = 0.0f;
  F32 length = 0.5f;
  F32 exponent = 1.0f;
};

// Takes one mesh of the deformed output (GetOutputMesh).
class OutputMeshReceiver {
 public:
  virtual ~OutputMeshReceiver() = default;
  virtual IFXRESULT TakeMesh(IFXMesh* mesh) = 0;
};

// The clock of the stage timing, in any unit.
using BonesTimeSource = F32 (*)();

class BonesManager {
 public:
  static constexpr U32 kBoolCount = 47;
  static constexpr U32 kIntegerCount = 8;
  static constexpr U32 kFloatCount = 20;
  static constexpr U32 kStageCount = 12;
  static constexpr U32 kCirclePoints = 65;
  // Bounds on settings that drive work (larger values are refused).
  static constexpr I32 kMaxIKIterations = 10000;
  static constexpr I32 kMaxLinksPerBone = 1000;

  // A root-motion offset, applied to the top-level bones' pose.
  struct RootOffset {
    Vector3 translation;
    Quaternion rotation;
    Vector3 scale{1.0f, 1.0f, 1.0f};
  };

  // Use CreateBonesManager.
  virtual ~BonesManager();
  BonesManager(const BonesManager&) = delete;
  BonesManager& operator=(const BonesManager&) = delete;

  // Settings. Every operation answers IFX_E_BAD_INDEX (nothing changed) for
  // an index outside its table, and every getter IFX_E_NULL_ARGUMENT for a
  // null out. The read-only settings (bool 24, integer 1, float 11) answer
  // IFX_E_REFUSED to a write.
  //
  // Bool 6 or 7 set true runs "Final Calc Joints" once (its failure is
  // returned); 43, 44 and 46 also write the selected bone.
  virtual IFXRESULT SetBool(U32 index, bool value);
  // Reading bool 24 clears it.
  virtual IFXRESULT GetBool(U32 index, U8* out);
  // IFX_E_OUT_OF_RANGE (nothing changed) for a selected bone outside
  // -1 .. bone count - 1, IK iterations above kMaxIKIterations or a link
  // count above kMaxLinksPerBone.
  virtual IFXRESULT SetInteger(U32 index, I32 value);
  virtual IFXRESULT GetInteger(U32 index, I32* out);
  // IFX_E_OUT_OF_RANGE (nothing changed) for a weighting tolerance (floats
  // 12 and 14) that is not finite.
  virtual IFXRESULT SetFloat(U32 index, F32 value);
  virtual IFXRESULT GetFloat(U32 index, F32* out);

  // Hands the meshes to deform to the character and records the group as
  // current. IFX_E_NULL_ARGUMENT; otherwise the character's result.
  virtual IFXRESULT SetMeshGroup(IFXMeshGroup* group, PairListTableArray* vertexMap);
  // Poses the bones for the time in float 0 and deforms the meshes (unless
  // bool 21). Always IFX_SUCCESS.
  virtual IFXRESULT UpdateMotion(IFXMeshGroup* input, IFXMeshGroup** output);
  // Deforms the group (adopting it first when it is not the current one)
  // and gives the output group. IFX_E_NULL_ARGUMENT; a failed adoption is
  // returned with `output` untouched and nothing deformed.
  virtual IFXRESULT DeformMesh(IFXMeshGroup* input, IFXMeshGroup** output);
  // Every setting to its default; the motions dropped. IFX_SUCCESS.
  virtual IFXRESULT Reset();
  // Root offsets to identity, no current or outgoing mixer. IFX_SUCCESS.
  virtual IFXRESULT ResetMotion();
  // An opaque pointer LoadMeshGroup hands to the character.
  virtual IFXRESULT SetExternalData(void* data);
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (no input meshes); otherwise the
  // result of Run.
  virtual IFXRESULT LoadWeights(void* source);
  // Automatic weighting, then (bool 37) bone links, then packing.
  // The first failure ends the run and is returned.
  virtual IFXRESULT Run();
  // IFX_E_NOT_SET_UP without saved weights (bool 42).
  virtual IFXRESULT ApplySavedWeights(void* source, U32 option);
  // IFX_E_NOT_FOUND (out -1), IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT FindBone(const KitString& name, I32* out);
  // IFX_E_NULL_ARGUMENT, IFX_E_BAD_INDEX, IFX_E_NO_MEMORY.
  virtual IFXRESULT GetBoneName(I32 index, KitString* out);
  // Plays the mixer (null: none). The mixer's binding failure (another
  // character's mixer) is returned with no current mixer.
  virtual IFXRESULT SetMotion(MotionMixer* mixer);
  // Cross-fades from the current mixer to `mixer`. IFX_E_NULL_ARGUMENT for
  // a null record.
  virtual IFXRESULT BlendToMotion(MotionMixer* mixer, const BlendRecord* blend);
  // IFX_E_BAD_INDEX for a bone outside the table or an empty slot; the
  // failure of declaring the chain.
  virtual IFXRESULT SetIKChain(I32 base, I32 end);
  // Copies the root transform that root extraction leaves.
  virtual void GetReferenceTransform(TransformRecord& out) const;
  // Root offsets, current or outgoing. IFX_SUCCESS.
  virtual IFXRESULT SetRootTranslation(const Vector3& translation, bool outgoing);
  virtual IFXRESULT SetRootRotation(const Quaternion& rotation, bool outgoing);
  virtual IFXRESULT SetRootScale(const Vector3& scale, bool outgoing);
  // The outgoing offset takes the vector as it is; the current one turned
  // and scaled by the current offset first.
  virtual IFXRESULT AddRootTranslation(const Vector3& translation, bool outgoing);
  virtual IFXRESULT AddRootRotation(const Quaternion& rotation, bool outgoing);
  virtual IFXRESULT MultiplyRootScale(const Vector3& scale, bool outgoing);
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetMotionMixer(bool outgoing, MotionMixer** out);
  // Stops playing or fading out `mixer`, whose owner is about to destroy it.
  virtual void ForgetMotion(const MotionMixer* mixer);
  // The character the manager owns. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCharacter(Character** out);
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (no external data).
  virtual IFXRESULT LoadMeshGroup(void* source, IFXMeshGroup** out);
  // Hands output mesh `index` to the receiver. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP (no output meshes), IFX_E_BAD_INDEX.
  virtual IFXRESULT GetOutputMesh(OutputMeshReceiver* receiver, U32 index);
  // The drawer Draw uses (not owned; null: none).
  virtual IFXRESULT SetDrawer(SkeletonDebugDrawer* drawer);
  // The display the flags ask for. IFX_E_BAD_INDEX without a drawer.
  virtual IFXRESULT Draw();
  // The process-wide progress callback (null: none).
  virtual IFXRESULT SetProgressCallback(BoneProgressCallback callback);
  // The clock of the stage timing (null: no timing).
  virtual IFXRESULT SetTimeSource(BonesTimeSource source);
  // IFX_E_NULL_ARGUMENT, IFX_E_BAD_INDEX past stage 11.
  virtual IFXRESULT GetTimingAverage(U32 stage, F32* out);

 private:
  friend BonesManager* CreateBonesManager(BonesManager* source);

  BonesManager() = default;
  static void TimeStage(Character* character, U32 stage, bool start);
  void Time(U32 stage, bool start);
  void Stage(U32 stage, bool start);
  BoneNode* SelectedBone() const;
  IFXRESULT FinalCalcJoints();

  void EvaluateMotions();
  void FilterRootOffsets();
  void ApplyRootOffsets(bool intoBlend);
  void ExtractRoot();

  // Display (BonesDisplay.cpp).
  F32 BoneWidth(const BoneNode& bone) const;
  void DrawLineSet(TransformRecord& transform, const Vector3* scale, const Vector3* points, U32 count, bool strip,
                   bool perVertexColours, const Vector3* colours);
  void DrawTriangleSet(TransformRecord& transform, const Vector3* positions, const Vector3* normals, U32 count,
                       bool strip, bool perVertexColours, const Vector3* colours);
  void DrawBoneShape(TransformRecord& transform, F32 radius, F32 length, const Vector3& colour);
  void DrawAxes(TransformRecord& transform, F32 length, const Vector3& x, const Vector3& y, const Vector3& z);
  void DrawGrid(const Vector3& colour);
  void DrawCircle(TransformRecord& transform, const Vector3& scale, const Vector3& colour);
  void DrawArc(TransformRecord& transform, const Vector3& scale, F32 from, F32 to, const Vector3& colour);
  void DrawJointLimits(BoneNode& bone, TransformRecord& base, F32 size);
  void DrawGizmo();
  void DrawNormals(MeshAdapter& meshes, U32 mesh);
  void DrawWeights(MeshAdapter& meshes, U32 mesh, BoneNode* selected);
  void DrawSelectedWeights(MeshAdapter& meshes, U32 mesh, const BoneNode& selected);
  void DrawClosestVertex(MeshAdapter& meshes, const BoneNode& selected);
  void DrawBone(BoneNode& bone, BoneNode* selected, MeshAdapter* meshes);
  void DrawJointBand(BoneNode& bone, bool isSelected);
  void DrawJointEllipses(BoneNode& bone, bool isSelected);
  // The meshes a per-mesh display pass covers: all, or the one integer 3
  // names (none when it names a mesh the adapter lacks).
  bool MeshRange(const MeshAdapter& meshes, U32& first, U32& end) const;

  std::unique_ptr<Character> m_character;
  SkinWeights m_savedWeights;
  void* m_externalData = nullptr;
  SkeletonDebugDrawer* m_drawer = nullptr;

  U8 m_bools[kBoolCount] = {};
  I32 m_integers[kIntegerCount] = {};
  F32 m_floats[kFloatCount] = {};
  U8 m_finalJointsDone = 0;
  Vector3 m_circle[kCirclePoints];

  BonesTimeSource m_timeSource = nullptr;
  U32 m_frames = 0;
  F32 m_stageStart[kStageCount] = {};
  F32 m_stageTotal[kStageCount] = {};
  F32 m_stageAverage[kStageCount] = {};

  MotionMixer* m_current = nullptr;
  MotionMixer* m_outgoing = nullptr;
  U8 m_freezeOutgoing = 1;
  U8 m_blendFromPose = 1;
  F32 m_blendStart = 0.0f;
  F32 m_timeStretch = 0.0f;
  F32 m_blendLength = 0.5f;
  F32 m_blendExponent = 1.0f;
  F32 m_outgoingTimeBase = 0.0f;
  F32 m_outgoingRate = 1.0f;

  TransformRecord m_reference;
  RootOffset m_root[2];  // current, outgoing

  std::vector<Vector3> m_scratch;
  std::vector<Vector3> m_scratchNormals;
};

// A manager with a new character, or (with a source) with a copy of the
// source's character; null when out of memory. Delete it to destroy it.
BonesManager* CreateBonesManager(BonesManager* source = nullptr);
