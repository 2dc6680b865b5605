#pragma once
// The 3D glyph modifier: text outlines extruded into geometry. No component
// of this system answers it; the W3D writer reads one that a model
// resource's chain holds.

#include "IFXModifier.h"

inline constexpr IFXIID IID_IFXModifier3DGlyphGen{"51f08bb2-1bc0-11d4-a121-00a0c9a0f93b"};

// One drawing command of the glyph outlines.
struct GlyphCommand {
  static constexpr U32 kCurveTo = 3;  // values 0 and 1, then `word`
  static constexpr U32 kLineTo = 4;   // a point: values 0 and 1
  static constexpr U32 kBezierTo = 5; // three points: values 0 to 5
  static constexpr U32 kMoveTo = 7;   // a point: values 0 and 1
  static constexpr U32 kLastType = 8;

  U32 type = 0;
  F32 values[6] = {};
  U32 word = 0;
};

class IFXModifier3DGlyphGen : public IFXModifier {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModifier3DGlyphGen;
  static constexpr U32 kSwitchCount = 8;
  static constexpr U32 kNumberCount = 2;
  static constexpr U32 kWordCount = 5;

  // On/off setting `index` (below kSwitchCount): 1 when on.
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetSwitch(U32 index, U32* value) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetNumber(U32 index, F32* value) = 0;
  virtual IFXRESULT GetWord(U32 index, U32* value) = 0;
  // The outline commands (the modifier's own array) and their count.
  // IFX_E_NULL_ARGUMENT; IFX_E_NOT_FOUND when it holds no command list.
  virtual IFXRESULT GetCommands(const GlyphCommand** commands, U32* count) = 0;
};
