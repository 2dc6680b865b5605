/*
 * Holds text in a shared, counted representation with two cached encodings, each with a stale
 * flag. Assigning goes through Detach, so other strings keep their text, and marks one form
 * current; the getters convert the other when asked. Conversion works on the shared representation
 * itself, since it changes the encoding and not the text. A null m_rep, left by a failed
 * allocation, reads as empty text.
 */
#include "SharedString.h"

#include <new>
#include <optional>
#include <string>

#include "CatchNoMemory.h"
#include "PlatformText.h"

struct SharedString::Rep {
  // Starts at 1 for the string that creates it; Drop deletes the representation when the count
  // reaches 0.
  I32 refCount = 1;
  std::string narrow;
  std::u16string wide;
  bool narrowStale = true;
  bool wideStale = true;
};

namespace {
const char kEmptyNarrow[] = "";
const IFXCHAR kEmptyWide[] = u"";
}  // namespace

SharedString::SharedString() { MakeEmpty(); }

SharedString::SharedString(const char* text) { Assign(text); }

SharedString::SharedString(const SharedString& other) : m_rep(other.m_rep) {
  if (m_rep != nullptr) ++m_rep->refCount;
}

SharedString& SharedString::operator=(const SharedString& other) {
  Rep* shared = other.m_rep;  // read before Drop: other may be this string
  // Raised before Drop, so self-assignment takes a count of 1 to 2 and back instead of deleting
  // the representation.
  if (shared != nullptr) ++shared->refCount;
  Drop();
  m_rep = shared;
  return *this;
}

SharedString::~SharedString() { Drop(); }

IFXRESULT SharedString::Assign(const char* text) {
  // Copied first: the text may live in the representation about to change.
  std::string copy;
  const IFXRESULT copied = CatchNoMemory([&] { copy = text != nullptr ? std::string(text) : std::string(); });
  // Runs even when the copy failed, so that a failure leaves empty text and not the old one.
  const IFXRESULT result = Detach();
  if (IFXFAILURE(copied)) return copied;
  if (IFXFAILURE(result) || text == nullptr) return result;
  m_rep->narrow = std::move(copy);
  m_rep->narrowStale = false;
  return IFX_SUCCESS;
}

IFXRESULT SharedString::AssignWide(const IFXCHAR* text) {
  std::u16string copy;
  const IFXRESULT copied = CatchNoMemory([&] { copy = text != nullptr ? std::u16string(text) : std::u16string(); });
  const IFXRESULT result = Detach();
  if (IFXFAILURE(copied)) return copied;
  if (IFXFAILURE(result) || text == nullptr) return result;
  m_rep->wide = std::move(copy);
  m_rep->wideStale = false;
  return IFX_SUCCESS;
}

void SharedString::MakeEmpty() {
  Drop();
  m_rep = new (std::nothrow) Rep;
}

IFXRESULT SharedString::UpdateNarrow() {
  if (m_rep == nullptr || !m_rep->narrowStale) return IFX_SUCCESS;
  // Both forms stale means empty text, so there is nothing to convert.
  if (m_rep->wideStale) {
    m_rep->narrow.clear();
    m_rep->narrowStale = false;
    return IFX_SUCCESS;
  }
  std::optional<std::string> narrow;
  const IFXRESULT converted = CatchNoMemory([&] { narrow = platform::Utf16ToUtf8(m_rep->wide); });
  if (IFXFAILURE(converted)) return converted;
  // The narrow form stays stale, so a later call tries the conversion again.
  if (!narrow) return IFX_E_REFUSED;
  m_rep->narrow = std::move(*narrow);
  m_rep->narrowStale = false;
  return IFX_SUCCESS;
}

I32 SharedString::UpdateWide() {
  if (m_rep == nullptr || !m_rep->wideStale) return 0;
  if (m_rep->narrowStale) {
    m_rep->narrow.clear();
    m_rep->narrowStale = false;
  }
  std::optional<std::u16string> wide;
  const IFXRESULT converted = CatchNoMemory([&] { wide = platform::Utf8ToUtf16(m_rep->narrow); });
  if (IFXFAILURE(converted)) return converted;
  if (!wide) return IFX_E_REFUSED;
  m_rep->wide = std::move(*wide);
  m_rep->wideStale = false;
  // Lengths and failure codes share this return value; GetWide tells them apart by sign.
  return static_cast<I32>(m_rep->wide.size());
}

// The pointer belongs to the representation and is good only until that is changed or deleted.
const char* SharedString::GetNarrow() {
  if (IFXFAILURE(UpdateNarrow()) || m_rep == nullptr) return kEmptyNarrow;
  return m_rep->narrow.c_str();
}

const IFXCHAR* SharedString::GetWide() {
  if (UpdateWide() < 0 || m_rep == nullptr) return kEmptyWide;
  return m_rep->wide.c_str();
}

I32 SharedString::ShareCount() const { return m_rep != nullptr ? m_rep->refCount : 1; }

bool SharedString::IsNarrowCurrent() const { return m_rep != nullptr && !m_rep->narrowStale; }

bool SharedString::IsWideCurrent() const { return m_rep != nullptr && !m_rep->wideStale; }

IFXRESULT SharedString::Detach() {
  // A sole owner resets its representation in place, which needs no new one; a shared one is left
  // to its other holders.
  if (m_rep != nullptr && m_rep->refCount == 1) {
    *m_rep = Rep{};
    return IFX_SUCCESS;
  }
  MakeEmpty();
  return m_rep != nullptr ? IFX_SUCCESS : IFX_E_NO_MEMORY;
}

void SharedString::Drop() {
  if (m_rep != nullptr && --m_rep->refCount == 0) delete m_rep;
  m_rep = nullptr;
}

U32 WideStringLength(const IFXCHAR* text) {
  if (text == nullptr) return 0;
  return static_cast<U32>(std::char_traits<IFXCHAR>::length(text));
}
