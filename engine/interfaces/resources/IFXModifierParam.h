#pragma once
// An element of a node's modifier-parameter chain: it drives one attached
// modifier for one owning node and holds a reference to the element after it.

#include "IFXMarker.h"

class IFXNode;

inline constexpr IFXIID IID_IFXModifierParam{"9e241df6-1faf-11d4-94dc-00a0c9a0fbae"};

class IFXModifierParam : public IFXMarker {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModifierParam;

  // Appends the parameter at the end of the chain. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT AppendParam(IFXModifierParam* param) = 0;
  // The next element with a reference added; null at the end.
  virtual IFXModifierParam* GetNextParam() = 0;
  // Replaces the next element (null ends the chain here).
  virtual void SetNextParam(IFXModifierParam* param) = 0;
  // The attached object, no reference.
  virtual IFXBaseInterface* GetAttachedObject() = 0;
  // Keeps the object with a reference; the object already attached changes
  // nothing. IFX_SUCCESS.
  virtual IFXRESULT SetAttachedObject(IFXBaseInterface* object) = 0;
  // The owning node, no reference.
  virtual IFXNode* GetModel() = 0;
  // Stores the owning node without a reference. IFX_SUCCESS.
  virtual IFXRESULT SetModel(IFXNode* model) = 0;
  virtual U32 GetParamWord() = 0;
  // Returns the stored value.
  virtual U32 SetParamWord(U32 word) = 0;
};
