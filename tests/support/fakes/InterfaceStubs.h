/*
 * Gives unit tests a default body for the operations of the faked interfaces, so a fake holds just
 * the behaviour its test is about. A call made through an interface pointer reaches the fake's
 * override if there is one and the stub's body otherwise. The bodies share no state, ignore their
 * arguments and write no output, so setting a value does not change what its getter says. Since
 * they are marked override, a changed signature in an interface breaks the build here, and an
 * operation added there as pure virtual leaves the fakes abstract until a stub or fake defines it.
 */
#pragma once
// One base per faked interface: every operation answers IFX_E_NOT_SUPPORTED
// (or 0, or null, or nothing), so that a fake overrides only what its test
// needs:
//
//   class FakeThing final : public IFXComponent<FakeThing, fakes::ModelDataStub> {
//    public:
//     using Answered = IFXInterfaceList<IFXModelData>;
//     IFXRESULT GetMeshGroup(IFXMeshGroup** out) override;
//   };
//
// The skeleton's bases are in SkeletonStubs.h.

#include "CIFXModifier.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXGenerator.h"
#include "IFXLanguageTools.h"
#include "IFXLocalImageTools.h"
#include "IFXMaterialResource.h"
#include "IFXModelData.h"
#include "IFXModelGroup.h"
#include "IFXModelPair.h"
#include "IFXParameterTable.h"
#include "IFXPlaneGenerator.h"
#include "IFXScheduler.h"
#include "IFXShader.h"
#include "IFXShaderLitTexture.h"
#include "IFXTextureIdManager.h"
#include "IFXTextureImage.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "IFXTextureUsage.h"
#include "TextureImageDesc.h"

namespace fakes {

// No clock runs behind this stub: AdvanceTime refuses, and the time getters leave the caller's
// variable alone. A test that needs time to pass has to override the advancing and the reading
// calls together, over a shared counter in the fake.
class SchedulerStub : public IFXScheduler {
 public:
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSystemTaskManager(IFXSystemTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetEventTaskManager(IFXEventTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMessageTaskManager(IFXMessageTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSimulationTaskManager(IFXSimulationTaskManager**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AdvanceTime(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFrameCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT IsRunning(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSimulationTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStepDuration(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSystemTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Reset() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ResetClock() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SuspendUntilService() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Service(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRunning(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Unregister(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddFailureHandler(IFXTaskFailureHandler*, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RemoveFailureHandler(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetDeferMessages(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDeferMessages(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RunUntil(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  // The IFXRESULT passed in is not echoed: a success handed to this call still comes back as
  // IFX_E_NOT_SUPPORTED.
  IFXRESULT NotifyTaskExecuted(U32, IFXRESULT) override { return IFX_E_NOT_SUPPORTED; }
};

// Several getters take an interface id and an untyped output pointer, so the compiler cannot check
// what an override stores there. It has to be a pointer to the interface that the id asks for,
// because the caller goes on to use it as that type.
class CoreServicesStub : public IFXCoreServices {
 public:
  // Code that checks this result before using its services stops here, so a fake handed to it
  // needs Initialize overridden even when the test has no interest in it. The same holds for the
  // Initialize of the scheduler, image tools and language tools stubs.
  IFXRESULT Initialize() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScheduler(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSceneGraph(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDataBlockQueue(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImageTools(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetWeakReference(IFXCoreServices**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLanguageTools(const IFXIID&, void**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetModeValue(I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetModeValue(I32) override { return IFX_E_NOT_SUPPORTED; }
};

// GetNextBlock reports that the operation is not supported, which is different from a working
// queue that happens to be empty. A fake that plays a queue has to override AppendBlock and
// GetNextBlock over the same container, and Clear and Clone too if its caller uses them.
class DataBlockQueueStub : public IFXDataBlockQueue {
 public:
  IFXRESULT Clear() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetNextBlock(IFXDataBlock**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AppendBlock(IFXDataBlock*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Clone(IFXDataBlockQueue**) override { return IFX_E_NOT_SUPPORTED; }
};

class LocalImageToolsStub : public IFXLocalImageTools {
 public:
  IFXRESULT Initialize(U32, IFXCoreServices*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Compress(IFXDataBlockQueue*, const TextureImageDesc*, const U8*, U32) override {
    return IFX_E_NOT_SUPPORTED;
  }
  // The description and the pixel pointer are both outputs, and the refusal sets neither. An
  // override that reports success has to fill in both, or the caller interprets the pixels with a
  // stale description.
  IFXRESULT Decompress(IFXDataBlockQueue*, TextureImageDesc*, U8**) override { return IFX_E_NOT_SUPPORTED; }
};

class LanguageToolsStub : public IFXLanguageTools {
 public:
  IFXRESULT Initialize(IFXCoreServices*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSystemLanguage(LanguageRecord*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFileLanguage(LanguageRecord*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFileLanguage(LanguageRecord) override { return IFX_E_NOT_SUPPORTED; }
  // The output string is left as it was, so a caller that ignores the refusal goes on with its own
  // earlier contents, not with a copy of the input.
  IFXRESULT ConvertString(const KitString*, KitString*) override { return IFX_E_NOT_SUPPORTED; }
};

class TextureIdManagerStub : public IFXTextureIdManager {
 public:
  IFXRESULT GetNewId(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT FreeId(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RegisterTexture(IFXTextureIdClient*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT UnregisterTexture(IFXTextureIdClient*) override { return IFX_E_NOT_SUPPORTED; }
};

// Getters that fill an output parameter can refuse, but GetDeclarationOption and GetChangeFlags
// return their word directly, so their zero looks like a valid answer. A caller cannot tell from
// it that the fake was left unprepared.
class ModelDataStub : public IFXModelData {
 public:
  IFXRESULT GetMeshGroup(IFXMeshGroup**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetMeshGroup(IFXMeshGroup*, IFXSceneGraph*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetUpdateRecordGroup(UpdateRecordTable**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUpdateRecordGroup(UpdateRecordTable*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetVertexMap(PairListTableArray**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetVertexMap(PairListTableArray*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMeshLayerRecords(MeshLayerRecord**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMeshAdjacency(MeshAdjacency**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOwner(IFXModifier*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOwner(IFXModifier**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStyle(U32, IFXStyle**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetStylePalette(IFXPalette**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetStylePalette(IFXPalette*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT InvalidateBounds() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBoundingSphere(BoundingSphere*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBoundingSphere(F32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetAutoBounds(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetDeclarationOption() override { return 0; }
  IFXRESULT SetDeclarationOption(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ComputeVolumes() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetVolumes(F32**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScalarA(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetScalarA(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScalarB(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetScalarB(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetCollisionTree(CollisionTree**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCollisionTree(CollisionTree*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetPointSource(PointSource**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPointSource(PointSource*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCollisionDirty(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetChangeFlags() override { return 0; }
  IFXRESULT SetChangeFlags(U32) override { return IFX_E_NOT_SUPPORTED; }
  // After AddChangeFlags(0x4), GetChangeFlags still returns 0, because nothing is accumulated. A
  // test that watches for changes has to keep a word in the fake and let the three flag calls
  // share it, so that for instance 0x1 with 0x4 added reads back as 0x5.
  IFXRESULT AddChangeFlags(U32) override { return IFX_E_NOT_SUPPORTED; }
};

class GeneratorStub : public IFXGenerator {
 public:
  IFXRESULT SetFacing(U8) override { return IFX_E_NOT_SUPPORTED; }
  // The facing goes in as a U8 but comes out through a U32 pointer, so an override has to write a
  // whole U32. Writing a single byte would leave the rest of the caller's variable as it was.
  IFXRESULT GetFacing(U32*) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetOrientation() override { return 0; }
  IFXRESULT SetOrientation(U32) override { return IFX_E_NOT_SUPPORTED; }
};

// The plane's own operations; the modifier's are the modifier base's.
class PlaneGeneratorStub : public CIFXModifier<IFXPlaneGenerator> {
 public:
  F32 GetWidth() override { return 0.0f; }
  IFXRESULT SetWidth(F32) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetLength() override { return 0.0f; }
  IFXRESULT SetLength(F32) override { return IFX_E_NOT_SUPPORTED; }
  // A zero count is easy to misuse in unsigned arithmetic: a caller that works out segments as
  // vertices minus one gets 0 - 1 = 4294967295 with a 32-bit U32. A fake for code that builds a
  // grid needs at least 2 here and in GetLengthVertices to give one segment each way.
  U32 GetWidthVertices() override { return 0; }
  IFXRESULT SetWidthVertices(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetLengthVertices() override { return 0; }
  IFXRESULT SetLengthVertices(U32) override { return IFX_E_NOT_SUPPORTED; }
};

// The interface is a template parameter so that the same bodies can serve IFXShader itself and an
// interface that extends it. Deriving ShaderLitTextureStub from ShaderStub and IFXShaderLitTexture
// side by side would not do: with ordinary inheritance that makes two separate IFXShader bases,
// and the operations of the second stay undefined. Because of override, an interface that lacks
// these virtual functions fails to compile here.
template <class Interface>
class ShaderStubOf : public Interface {
 public:
  U32 GetEnabled() override { return 0; }
  // SetEnabled(1) followed by GetEnabled still yields 0, so code that skips disabled shaders skips
  // this one until GetEnabled is overridden.
  void SetEnabled(U32) override {}
  U32 GetRenderFlag() override { return 0; }
  U32 IsTransparent() override { return 0; }
  U32 GetRenderMode() override { return 0; }
  void SetRenderMode(U32) override {}
  IFXRESULT GetNextShader(IFXShader**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNextShader(IFXShader*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetShaderData(IFXShaderData**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetShaderData(IFXShaderData*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetIndex(I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetIndex(I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Render(IFXRenderLayer*, IFXView*, IFXLight**, U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetShaderWord() override { return 0; }
};

using ShaderStub = ShaderStubOf<IFXShader>;

// Many operations come in pairs, with and without Layer in the name, and the two of a pair have
// the same parameters. Neither forwards to the other: a fake that overrides GetTextureID still
// refuses GetLayerTextureID, so it has to cover the form that the code under test calls, or both.
class ShaderLitTextureStub : public ShaderStubOf<IFXShaderLitTexture> {
 public:
  U32 GetChannels() override { return 0; }
  IFXRESULT SetChannels(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetAlphaTextureLayers() override { return 0; }
  IFXRESULT SetAlphaTextureLayers(U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetMaterialID() override { return 0; }
  IFXRESULT SetMaterialID(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTextureID(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureID(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureID(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureID(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetIntensity(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerIntensity(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetIntensity(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerIntensity(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendFunction(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendFunction(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendFunction(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendFunction(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendSource(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendSource(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendSource(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendSource(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetBlendConstant(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlendConstant(U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetBlendConstant(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlendConstant(U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTextureMode(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureMode(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureMode(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureMode(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  // The getter gives out the address of a matrix, not a copy. An override needs a Matrix4x4 that
  // outlives the call, for example a member of the fake; the address of a local would dangle once
  // it returned.
  IFXRESULT GetTextureTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTextureTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTextureTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTextureTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetWrapTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerWrapTransform(U32, Matrix4x4**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetWrapTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerWrapTransform(U32, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRepeat(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRepeat(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRepeat(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRepeat(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetDiffuseTint() override { return 0; }
  void SetDiffuseTint(U32) override {}
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }
};

// Colours go in by value and come out through a pointer. Since the getters refuse without writing,
// code that ignores their result works with the colour its variable started with, or with garbage
// if it was not initialised.
class MaterialResourceStub : public IFXMaterialResource {
 public:
  U32 GetAttributes() override { return 0; }
  // Returns a U32 and not an IFXRESULT, so its 0 is not the refusal that the other setters of this
  // class give.
  U32 SetAttributes(U32) override { return 0; }
  IFXRESULT GetAmbient(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetAmbient(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetDiffuse(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetDiffuse(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSpecular(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSpecular(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetEmission(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetEmission(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOpacity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOpacity(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetTransparent(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTransparent(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetReflectivity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetReflectivity(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetExtraFactor(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetExtraFactor(F32) override { return IFX_E_NOT_SUPPORTED; }
};

// TextureStubs.h declares a class of this name at global scope, as it does for the texture object,
// texture image, parameter table, texture usage and image tools. The namespace keeps them apart,
// but a test that includes both headers and says using namespace fakes makes the unqualified names
// ambiguous.
class TextureManagerStub : public IFXTextureManager {
 public:
  IFXRESULT Tick(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT NotifyDevice(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTickDivider(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateTextureObject(IFXTextureObject**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateImage(IFXTextureObject*, U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateTextureImage(IFXTextureObject*, U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
};

class TextureObjectStub : public IFXTextureObject {
 public:
  IFXRESULT ReleaseImages() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImageCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMaxImageCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT HasImage(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetImage(U32, IFXTextureImage*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImage(U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT BindToDevice(IFXRenderLayer*, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT UnbindFromDevice(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }
};

// A fake that records an upload should copy the description and the pixels inside SetImage,
// because both pointers belong to the caller and may not stay valid after the call.
class TextureImageStub : public IFXTextureImage {
 public:
  IFXRESULT SetImage(const TextureImageDesc*, const U8*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImage(TextureImageDesc*, U8**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCompressed(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetCompressed(U32*) override { return IFX_E_NOT_SUPPORTED; }
};

// GetValueSize and GetValue have to agree in a fake whose caller allocates the reported size and
// passes the buffer as void*. With a reported size of 4, writing four 4-byte floats would put 16
// bytes there.
class ParameterTableStub : public IFXParameterTable {
 public:
  IFXRESULT GetValue(U32, U32, void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetValue(U32, U32, const void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyType(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT FindKeys(const char* const*, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyName(U32, const char**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetValueSize(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
};

// A fake that keeps totals has to treat SetUsage and AddUsage differently although they take the
// same parameters: setting 5 and then adding 3 gives 8, while setting 5 and then 3 gives 3.
class TextureUsageStub : public IFXTextureUsage {
 public:
  IFXRESULT GetUsage(U32*, U32*, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUsage(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddUsage(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUsageShare(F32) override { return IFX_E_NOT_SUPPORTED; }
};

// CountEnabledModels returns 0 while the step calls refuse. Code that asks for the count first may
// skip the step and so hide the refusal, which is why a test of BeginStep, Sweep and EndStep may
// need a nonzero count as well.
class ModelGroupStub : public IFXModelGroup {
 public:
  U32 CountEnabledModels() override { return 0; }
  IFXRESULT CheckArguments(U32, const void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT BeginStep() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Sweep(IFXModelPairList*, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT EndStep() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetModels(IFXModel**, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Collide(const SimulationStep*) override { return IFX_E_NOT_SUPPORTED; }
};

// The contact calls report a failure, which is not the same as reporting that the models do not
// touch. A test of the path without contact therefore needs an override that gives the answer the
// code under test expects for a miss.
class ModelPairStub : public IFXModelPair {
 public:
  IFXRESULT ComputeMeshContact(U32, Vector3*, const Matrix4x4*, const Matrix4x4*) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT GetContactPoint(Vector3*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetContactNormal(Vector3*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetModel(U32, IFXModel**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetModels(IFXModel**, IFXModel**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ApplyTransform(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ApplyTransforms() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ContactBox(const Matrix4x4*, const Matrix4x4*, const CollisionBox*) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT ContactSphereBox(const Matrix4x4*, const Matrix4x4*, const F32*, F32, U32) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT ContactMesh(const Matrix4x4*, const Matrix4x4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ContactSphere(const Matrix4x4*, const Matrix4x4*, const F32*, const F32*) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT SetModels(IFXModel*, IFXModel*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTimes(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetResponse(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetResponse(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  // The output is a U32 although SetTimes takes F32 values, so the types do not match up by
  // themselves: the bits of 2.0f read as a U32 would be 1073741824.
  IFXRESULT GetContactTime(U32*) override { return IFX_E_NOT_SUPPORTED; }
  U32 GetUserWord() override { return 0; }
  IFXRESULT SetUserWord(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSwapped(U32) override { return IFX_E_NOT_SUPPORTED; }
};

}  // namespace fakes
