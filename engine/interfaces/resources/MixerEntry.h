#pragma once
// One entry of a mixer construct: a further construct and the name of the
// bone it drives. The entry holds one reference on the construct.

#include "IFXMixerConstruct.h"
#include "IFXPtr.h"
#include "KitString.h"

struct MixerEntry {
  IFXPtr<IFXMixerConstruct> construct;
  KitString name{nullptr};  // no text until one is copied in
};
