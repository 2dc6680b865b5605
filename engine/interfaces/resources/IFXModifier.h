#pragma once
// A link of a modifier chain: every link works on the data source of the
// chain's head (for a model resource its model data) and holds a reference to
// the link after it.

#include "IFXMarker.h"

class IFXLight;
class IFXModel;
class IFXModifierParam;
class IFXNode;
class IFXRenderLayer;
class IFXView;

inline constexpr IFXIID IID_IFXModifier{"30a93241-0b87-11d4-8479-00a0c939b104"};

class IFXModifier : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModifier;

  // Appends the modifier at the end of the chain; it receives the data
  // source. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT AppendModifier(IFXModifier* modifier) = 0;
  // The next link with a reference added; null at the end of the chain.
  virtual IFXModifier* GetNextModifier() = 0;
  // Replaces the next link (null ends the chain here) and hands the new one
  // this link's data source; that call's result (IFX_SUCCESS for null).
  virtual IFXRESULT SetNextModifier(IFXModifier* modifier) = 0;
  virtual U32 GetModifierWord() = 0;
  // Returns the stored value.
  virtual U32 SetModifierWord(U32 word) = 0;
  // The scene graph, no reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSceneGraphPointer(IFXSceneGraph** out) = 0;
  // The data source with a reference added; null when there is none.
  virtual IFXBaseInterface* GetDataSource() = 0;
  // Class-specific; every implementation ends by replacing the data source.
  virtual IFXRESULT SetDataSource(IFXBaseInterface* dataSource) = 0;
  // Brings the data source up to date for the node and its parameter chain;
  // the last link clears the data source's change flags.
  virtual IFXRESULT Update(IFXNode* node, IFXModifierParam* param) = 0;
  // Play-time drawing of the model through the render layer.
  virtual IFXRESULT Render(IFXRenderLayer* layer, IFXModel* model, IFXModifierParam* param, U32 lightCount,
                           IFXLight** lights, IFXView* view) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetIndex(U32* index) = 0;
  virtual IFXRESULT SetIndex(U32 index) = 0;
  virtual U32 GetModifierFlag() = 0;
};
