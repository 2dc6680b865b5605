#pragma once
// Reference-counted, copy-on-write text that keeps a narrow (UTF-8) and a wide
// (UTF-16) form side by side and converts between them on demand. Copies share
// one representation; changing a shared one first detaches this string.
// A string whose two forms are both out of date is the empty text.

#include "IFXResult.h"

class SharedString {
 public:
  // The empty string.
  SharedString();
  // The text (narrow form current); null gives the empty string.
  explicit SharedString(const char* text);
  SharedString(const SharedString& other);
  SharedString& operator=(const SharedString& other);
  ~SharedString();

  // Replaces the text (narrow form current); null gives the empty string. The
  // text may point into this string's own forms. IFX_E_NO_MEMORY leaves the
  // empty string.
  IFXRESULT Assign(const char* text);
  // Replaces the text with a wide one (wide form current); null gives the
  // empty string. IFX_E_NO_MEMORY leaves the empty string.
  IFXRESULT AssignWide(const IFXCHAR* text);
  // Attaches a new empty representation.
  void MakeEmpty();

  // Brings the narrow form up to date from the wide one. IFX_E_REFUSED when
  // the wide text is not valid UTF-16, IFX_E_NO_MEMORY (the narrow form stays
  // out of date).
  IFXRESULT UpdateNarrow();
  // Brings the wide form up to date: 0 when it already was, else the number of
  // units converted; IFX_E_REFUSED when the narrow text is not valid UTF-8,
  // IFX_E_NO_MEMORY.
  I32 UpdateWide();
  // The forms, brought up to date first; "" when the conversion is refused or
  // finds no memory.
  const char* GetNarrow();
  const IFXCHAR* GetWide();

  // Number of strings sharing the representation (1 for an unshared one).
  I32 ShareCount() const;
  bool IsNarrowCurrent() const;
  bool IsWideCurrent() const;

 private:
  struct Rep;
  // Makes this string the only owner of a fresh, empty representation.
  IFXRESULT Detach();
  void Drop();

  Rep* m_rep = nullptr;
};

// Units before the terminating 0; null gives 0.
U32 WideStringLength(const IFXCHAR* text);
