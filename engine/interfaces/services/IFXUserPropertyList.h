#pragma once
// A node's free-form property text, a run of key=value; pairs, which Parse
// splits into keys and values.

#include "IFXBaseInterface.h"

class KitString;

inline constexpr IFXIID IID_IFXUserPropertyList{"35f48d82-16b8-11d4-8ed6-009027a6d7b4"};

class IFXUserPropertyList : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXUserPropertyList;

  // Replaces the text; the parsed pairs stay as they are. KitString::Assign's
  // failure.
  virtual IFXRESULT SetText(const KitString* text) = 0;
  // IFX_E_NULL_ARGUMENT; KitString::Assign's failure.
  virtual IFXRESULT GetText(KitString* text) = 0;
  // The value after the first occurrence of the key's text (a value argument
  // of null receives nothing). IFX_E_NULL_ARGUMENT (null key), IFX_E_NOT_SET_UP
  // (no text), IFX_E_PROPERTY_KEY_NOT_FOUND, IFX_E_PROPERTY_NO_TERMINATOR.
  virtual IFXRESULT GetValue(const KitString* key, KitString* value) = 0;
  // Splits the text into pairs, stopping at the first malformed one.
  // IFX_E_NOT_SET_UP when there is no text.
  virtual IFXRESULT Parse() = 0;
  // IFX_E_NOT_SET_UP for a null out.
  virtual IFXRESULT GetCount(U32* count) = 0;
  // IFX_E_NOT_SET_UP for a null out, IFX_E_PROPERTY_INDEX.
  virtual IFXRESULT GetKey(U32 index, KitString* key) = 0;
  virtual IFXRESULT GetValueAt(U32 index, KitString* value) = 0;
};
