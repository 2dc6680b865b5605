#pragma once
// The motion a motion resource owns: a plain object (no reference count).
// Only its name is declared here; its tracks come with the motion resource.

#include "SharedString.h"

class IFXMotion {
 public:
  const SharedString& GetName() const { return m_name; }
  void SetName(const SharedString& name) { m_name = name; }

 private:
  SharedString m_name{"motion"};
};
