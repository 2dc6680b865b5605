#pragma once
// The first component of a conversion: it creates the services every scene
// needs (scheduler, scene graph, texture manager, data-block queue, image
// tools, language tools, texture-id manager) and hands them out by interface.

#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXLanguageTools.h"
#include "IFXLocalImageTools.h"
#include "IFXPtr.h"
#include "IFXScheduler.h"
#include "IFXSceneGraph.h"
#include "IFXTextureIdManager.h"
#include "IFXTextureManager.h"

class CIFXCoreServices final : public IFXComponent<CIFXCoreServices, IFXCoreServices> {
 public:
  void OnFinalRelease();

  IFXRESULT Initialize() override;
  IFXRESULT GetScheduler(const IFXIID& iid, void** out) override;
  IFXRESULT GetSceneGraph(const IFXIID& iid, void** out) override;
  IFXRESULT GetDataBlockQueue(const IFXIID& iid, void** out) override;
  IFXRESULT GetImageTools(const IFXIID& iid, void** out) override;
  IFXRESULT GetWeakReference(IFXCoreServices** out) override;
  IFXRESULT GetLanguageTools(const IFXIID& iid, void** out) override;
  IFXRESULT GetModeValue(I32* out) override;
  IFXRESULT SetModeValue(I32 value) override;

 private:
  IFXRESULT MakeWeakReference();
  IFXRESULT MakeServices();
  void ReleaseServicesInReverse();
  void DetachWeakReference();
  IFXRESULT GetService(IFXBaseInterface* service, const IFXIID& iid, void** out);

  IFXPtr<IFXCoreServices> m_weakReference;
  bool m_initialised = false;
  IFXPtr<IFXScheduler> m_scheduler;
  IFXPtr<IFXSceneGraph> m_sceneGraph;
  IFXPtr<IFXTextureManager> m_textureManager;
  IFXPtr<IFXDataBlockQueue> m_dataBlockQueue;
  IFXPtr<IFXLocalImageTools> m_imageTools;
  IFXPtr<IFXTextureIdManager> m_textureIdManager;
  IFXPtr<IFXLanguageTools> m_languageTools;
  I32 m_modeValue = 1;
};
