/*
 * Declares one object that answers as both scene graph and marker, so a walk over the scene can
 * treat the graph like one of its resources. Callers create it, run Initialize, and only then
 * fetch palettes; other accessors depend on the single member they return. The private makers run
 * inside Initialize and share the palettes and the remembered style failure.
 */
#pragma once
// The root of a scene: the eight palettes and their default entries, the
// mark counter, the mesh factory, the texture manager and the particle
// shader.

#include <array>
#include <memory>

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "IFXShaderParticle.h"
#include "IFXTextureManager.h"

class CIFXSceneGraph final : public IFXComponent<CIFXSceneGraph, IFXSceneGraph> {
 public:
  using Answered = IFXInterfaceList<IFXSceneGraph, IFXMarker>;

  CIFXSceneGraph();
  ~CIFXSceneGraph();
  void OnFinalRelease();

  // IFXMarker
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override;
  IFXRESULT Mark() override;
  IFXRESULT Marked(U32* marked) override;
  U32 GetPriority() override;
  void SetPriority(U32 priority, U32 recursive, U32 promotionOnly) override;
  U32 GetMarkerFlag() override;
  U32 SetMarkerFlag(U32 flag) override;

  // IFXSceneGraph
  IFXRESULT GetPalette(ScenePalette palette, IFXPalette** out) override;
  IFXRESULT GetDebugFlags(U32* flags) override;
  IFXRESULT SetDebugFlags(U32 flags) override;
  U32 GetCurrentMark() override;
  IFXRESULT AdvanceMark() override;
  IFXRESULT GetMeshFactory(MeshFactory** out) override;
  IFXRESULT Initialize(IFXCoreServices* coreServices) override;
  IFXRESULT GetParticleShader(const IFXIID& iid, void** out) override;
  IFXRESULT GetCoreServices(IFXCoreServices** out) override;
  IFXRESULT GetTextureManager(IFXTextureManager** out) override;
  IFXRESULT GetSceneOption(I32* value) override;
  IFXRESULT SetSceneOption(I32 value) override;

  // For tests: starts the mark counter elsewhere (its wrap-around).
  void SetCurrentMark(U32 mark) { m_currentMark = mark; }

 private:
  IFXRESULT MakePalettes();
  // Takes the maker as a member pointer so that one place handles the clean-up for all eight.
  IFXRESULT MakeDefaultEntry(ScenePalette palette, IFXRESULT (CIFXSceneGraph::*make)(IFXPalette&));
  IFXRESULT MakeDefaultLight(IFXPalette& palette);
  IFXRESULT MakeDefaultMaterial(IFXPalette& palette);
  IFXRESULT MakeDefaultModel(IFXPalette& palette);
  IFXRESULT MakeDefaultShader(IFXPalette& palette);
  IFXRESULT MakeDefaultMotion(IFXPalette& palette);
  IFXRESULT MakeDefaultMixer(IFXPalette& palette);
  IFXRESULT MakeDefaultTexture(IFXPalette& palette);
  IFXRESULT MakeDefaultNode(IFXPalette& palette);
  IFXRESULT MakeDefaultStyle(IFXBaseInterface* dataSource);
  IFXRESULT MakeParticleShader();
  IFXRESULT MarkPalette(IFXPalette& palette);
  void SetPaletteResourcePriorities(IFXPalette& palette, U32 priority, U32 promotionOnly);

  // Starts one ahead of m_ownMark, so a new graph is unmarked. AdvanceMark never leaves it at 0.
  U32 m_currentMark = 1;
  U32 m_ownMark = 0;
  // Smaller numbers rank higher.
  U32 m_priority = 256;
  U32 m_markerFlag = 0;
  // True only after a complete Initialize; GetPalette depends on it.
  bool m_initialised = false;
  std::array<IFXPtr<IFXPalette>, kScenePaletteCount> m_palettes;
  U32 m_debugFlags = 0;
  // Made in the constructor and kept through repeated Initialize calls.
  std::unique_ptr<MeshFactory> m_meshFactory;
  // Created while the default texture is made, and replaced by each Initialize that gets that far.
  IFXPtr<IFXTextureManager> m_textureManager;
  IFXPtr<IFXShaderParticle> m_particleShader;
  IFXPtr<IFXCoreServices> m_coreServices;
  I32 m_sceneOption = 1;
  // The style-chain failure, remembered while the later default entries are
  // still made.
  IFXRESULT m_remembered = IFX_SUCCESS;
};
