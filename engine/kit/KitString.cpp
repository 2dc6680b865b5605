/*
 * Holds a byte text in a MemoryHooks block, and converts, joins, cuts and searches raw
 * zero-terminated texts in UTF-8 or UTF-16. New text for an object goes through Replace, which
 * fills a fresh block before Adopt frees the old one, so arguments may point into the string
 * itself and a failed allocation leaves the old text. A null buffer means not set up, which
 * differs from an empty text owning one byte; the stored length counts the terminator. The static
 * conversions pick a character type from the destination kind and apply the same fill-then-swap
 * order to the caller's block.
 */
#include "KitString.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "CatchNoMemory.h"
#include "MemoryHooks.h"
#include "PlatformText.h"
#include "SharedString.h"

namespace {

// The public functions treat every kind other than kNarrow as wide, so this check has to come
// before that choice.
bool IsKnownKind(U32 kind) { return kind == KitString::kNarrow || kind == KitString::kWide; }

template <class Char>
std::basic_string_view<Char> ViewOf(const void* text) {
  // A string_view must not be built from a null pointer; null reads as an empty text here.
  if (text == nullptr) return {};
  return std::basic_string_view<Char>(static_cast<const Char*>(text));
}

// The text of `source` (of kind `kind`) in the character type Char; nothing
// when it does not convert.
template <class Char>
std::optional<std::basic_string<Char>> ConvertTo(const void* source, U32 kind);

template <>
std::optional<std::string> ConvertTo<char>(const void* source, U32 kind) {
  // The same kind is copied without any check of its encoding; only a change of kind can fail to
  // convert.
  if (kind == KitString::kNarrow) return std::string(ViewOf<char>(source));
  return platform::Utf16ToUtf8(ViewOf<IFXCHAR>(source));
}

template <>
std::optional<std::u16string> ConvertTo<IFXCHAR>(const void* source, U32 kind) {
  if (kind == KitString::kWide) return std::u16string(ViewOf<IFXCHAR>(source));
  return platform::Utf8ToUtf16(ViewOf<char>(source));
}

// A MemoryHooks block holding `first`, `second` and a terminator; null when
// it cannot be obtained.
template <class Char>
Char* NewBlock(std::basic_string_view<Char> first, std::basic_string_view<Char> second) {
  // Summed in 64 bits, with one unit for the terminator: "ab" and "c" need 4 units.
  const U64 units = U64{first.size()} + second.size() + 1;
  if (units > SIZE_MAX / sizeof(Char)) return nullptr;
  Char* block = static_cast<Char*>(MemoryHooks::Allocate(static_cast<std::size_t>(units) * sizeof(Char)));
  if (block == nullptr) return nullptr;
  std::copy(first.begin(), first.end(), block);
  std::copy(second.begin(), second.end(), block + first.size());
  block[units - 1] = Char{};
  return block;
}

// Call this only once the new block is complete: the text being copied may lie in the old block,
// as it does when appending.
void ReplaceBlock(void** destination, void* block) {
  MemoryHooks::Free(*destination);
  *destination = block;
}

template <class Char>
IFXRESULT CopyConvertAs(const void* source, U32 sourceKind, void** destination) {
  const auto text = ConvertTo<Char>(source, sourceKind);
  if (!text) return IFX_E_REFUSED;
  Char* block = NewBlock<Char>(*text, {});
  if (block == nullptr) return IFX_E_NO_MEMORY;
  ReplaceBlock(destination, block);
  return IFX_SUCCESS;
}

template <class Char>
IFXRESULT AppendConvertAs(const void* source, U32 sourceKind, void** destination) {
  const auto text = ConvertTo<Char>(source, sourceKind);
  if (!text) return IFX_E_REFUSED;
  // The existing text is read as Char, so the block in *destination must already be of the
  // destination kind. A null one counts as empty.
  Char* block = NewBlock<Char>(ViewOf<Char>(*destination), *text);
  if (block == nullptr) return IFX_E_NO_MEMORY;
  ReplaceBlock(destination, block);
  return IFX_SUCCESS;
}

template <class Char>
IFXRESULT SubstringConvertAs(const void* source, U32 sourceKind, void** destination, U32 start, U32 count) {
  const auto text = ConvertTo<Char>(source, sourceKind);
  if (!text) return IFX_E_REFUSED;
  // The range applies to the converted text, so start and count are in destination units. The
  // 64-bit sum keeps start 0xFFFFFFFF with count 2 from wrapping to 1 and passing.
  if (U64{start} + count > text->size()) return IFX_E_OUT_OF_RANGE;
  Char* block = NewBlock<Char>(std::basic_string_view<Char>(*text).substr(start, count), {});
  if (block == nullptr) return IFX_E_NO_MEMORY;
  ReplaceBlock(destination, block);
  return IFX_SUCCESS;
}

template <class Char>
IFXRESULT CopyConvertBoundedAs(const void* source, U32 sourceKind, void* buffer, U32 capacity) {
  const auto text = ConvertTo<Char>(source, sourceKind);
  if (!text) return IFX_E_REFUSED;
  // The capacity must be at least 1, or the subtraction wraps. It counts units with the
  // terminator: "hello" into 4 units gives "hel".
  const std::size_t units = std::min<std::size_t>(text->size(), capacity - 1);
  Char* out = static_cast<Char*>(buffer);
  std::copy_n(text->data(), units, out);
  out[units] = Char{};
  return IFX_SUCCESS;
}

template <class Char>
IFXRESULT FindTextAs(const void* text, const void* pattern, U32* position) {
  const auto haystack = ViewOf<Char>(text);
  // A start at or past the end finds nothing, even for an empty pattern. *position changes only on
  // success.
  if (haystack.empty() || *position >= haystack.size()) return IFX_E_NOT_FOUND;
  const std::size_t found = haystack.find(ViewOf<Char>(pattern), *position);
  if (found == std::basic_string_view<Char>::npos || found > UINT32_MAX) return IFX_E_NOT_FOUND;
  *position = static_cast<U32>(found);
  return IFX_SUCCESS;
}

// Digits of `magnitude` in `radix`, most significant first, into `out` (room
// for 33 characters); returns the digit count.
std::size_t WriteDigits(U32 magnitude, U32 radix, char* out) {
  char reversed[32];
  std::size_t count = 0;
  // The body runs before the test so that 0 still yields one digit. For 26 in radix 16 it collects
  // 'a' then '1', which the reversal turns into "1a". Radix 2 needs the most room, 32 digits.
  do {
    const U32 digit = magnitude % radix;
    reversed[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
    magnitude /= radix;
  } while (magnitude != 0);
  std::reverse_copy(reversed, reversed + count, out);
  return count;
}

}  // namespace

KitString::KitString() { Replace({}, {}); }

KitString::KitString(const char* text) {
  // A text that is too long becomes an empty text; a null one installs no buffer.
  if (text != nullptr && Replace(text, {}) == IFX_E_OUT_OF_RANGE) Replace({}, {});
}

KitString::KitString(const KitString* other) {
  if (other != nullptr && other->m_buffer != nullptr) Replace(other->View(), {});
}

KitString::KitString(const KitString& other) : KitString(&other) {}

KitString::KitString(SharedString shared) : KitString(shared.GetNarrow()) {}

KitString::~KitString() { Clear(); }

IFXRESULT KitString::Assign(const char* text) {
  if (text == nullptr) return IFX_E_NULL_ARGUMENT;
  return Replace(text, {});
}

IFXRESULT KitString::Assign(const KitString* other) {
  if (other == nullptr) return IFX_E_NULL_ARGUMENT;
  // A source that is not set up makes this string not set up as well, and the call still reports
  // an error.
  if (other->m_buffer == nullptr) {
    Clear();
    return IFX_E_NULL_ARGUMENT;
  }
  if (other == this) return IFX_SUCCESS;
  return Replace(other->View(), {});
}

IFXRESULT KitString::AssignBytes(const char* bytes, U32 count) {
  // Null is accepted with count 0 and gives an empty text. Zero bytes inside the range are kept,
  // since the length is passed explicitly.
  if (bytes == nullptr && count != 0) return IFX_E_NULL_ARGUMENT;
  if (count > kMaxTextBytes) return IFX_E_OUT_OF_RANGE;
  return Replace(std::string_view(bytes, count), {});
}

KitString& KitString::operator=(const KitString& other) {
  // The result is dropped: when memory runs out, the old text stays.
  Assign(&other);
  return *this;
}

IFXRESULT KitString::Append(const char* text) {
  if (text == nullptr) return IFX_E_NULL_ARGUMENT;
  // A string that is not set up has an empty view, so appending to it sets it up.
  return Replace(View(), text);
}

void KitString::Append(const KitString& other) {
  // Appending a string to itself works, because both views are copied before the buffer is freed:
  // "ab" becomes "abab".
  if (other.m_buffer != nullptr) Replace(View(), other.View());
}

IFXRESULT KitString::Clear() {
  MemoryHooks::Free(m_buffer);
  m_buffer = nullptr;
  m_length = 0;
  return IFX_SUCCESS;
}

IFXRESULT KitString::IsEqual(const KitString* other) const {
  if (other == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buffer == nullptr) return IFX_E_NOT_SET_UP;
  // The answer travels in the result code, 1 for equal and 0 for different, so callers compare
  // with 1 rather than test for success.
  return other->m_buffer != nullptr && View() == other->View() ? 1 : 0;
}

IFXRESULT KitString::IsEqualIgnoreCase(const char* text) const {
  if (text == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buffer == nullptr) return IFX_E_NOT_SET_UP;
  return platform::AsciiEqualNoCase(View(), text) ? 1 : 0;
}

bool KitString::operator==(const KitString& other) const {
  // With a buffer missing, the pointers decide: two strings not set up are equal, but one not set
  // up never equals an empty text.
  if (m_buffer == nullptr || other.m_buffer == nullptr) return m_buffer == other.m_buffer;
  return View() == other.View();
}

IFXRESULT KitString::Find(const KitString* pattern, U32* position) const {
  if (pattern == nullptr || position == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buffer == nullptr) return IFX_E_NOT_SET_UP;
  // The length includes the terminator, so for "abc" the starts 3 and 4 pass here and end as not
  // found, while 5 is out of range.
  if (*position > m_length) return IFX_E_OUT_OF_RANGE;
  if (pattern->m_buffer == nullptr) return IFX_E_NULL_ARGUMENT;
  const std::string_view text = View();
  if (text.empty() || *position >= text.size()) return IFX_E_NOT_FOUND;
  const std::size_t found = text.find(pattern->View(), *position);
  if (found == std::string_view::npos) return IFX_E_NOT_FOUND;
  *position = static_cast<U32>(found);
  return IFX_SUCCESS;
}

IFXRESULT KitString::Substring(KitString* out, U32 start, U32 count) const {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buffer == nullptr) return IFX_E_NOT_SET_UP;
  const std::string_view text = View();
  if (U64{start} + count > text.size()) return IFX_E_OUT_OF_RANGE;
  // `out` may be this string. Start 1 and count 3 of "hello" give "ell"; a start at the very end
  // with count 0 gives an empty text.
  return out->Replace(text.substr(start, count), {});
}

IFXRESULT KitString::GetText(char* buffer, U32 size) const {
  if (buffer == nullptr) return IFX_E_NULL_ARGUMENT;
  if (size == 0) return IFX_SUCCESS;
  // One byte is reserved for the terminator, so a longer text is cut to size - 1 bytes. Unlike
  // CopyText, zero bytes within the text are copied too.
  const std::size_t count = std::min<std::size_t>(View().size(), size - 1);
  std::memcpy(buffer, CStr(), count);
  buffer[count] = '\0';
  return IFX_SUCCESS;
}

IFXRESULT KitString::CopyText(char* buffer, I32 n) const {
  if (buffer == nullptr) return IFX_E_NULL_ARGUMENT;
  // Rejecting n below 1 first keeps the unsigned conversion and the subtraction below from
  // wrapping.
  if (n <= 0) return IFX_SUCCESS;
  // Stops at the first zero byte, as a copy of a C text would.
  const std::size_t limit = std::min<std::size_t>(View().size(), static_cast<U32>(n) - 1U);
  const std::size_t count = strnlen(CStr(), limit);
  std::memcpy(buffer, CStr(), count);
  buffer[count] = '\0';
  return IFX_SUCCESS;
}

IFXRESULT KitString::GetLength(U32* out) const {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (m_buffer == nullptr) {
    *out = 0;
    return IFX_E_NOT_SET_UP;
  }
  *out = m_length - 1U;
  return IFX_SUCCESS;
}

// True both for a string not set up (length 0) and for an empty text (length 1).
bool KitString::IsEmpty() const { return m_length <= 1; }

IFXRESULT KitString::ToLowerCase() {
  // Works in place, so nothing is allocated. Writing the bound as i + 1 leaves the terminator
  // alone and avoids a subtraction from a length of 0.
  for (U32 i = 0; m_buffer != nullptr && i + 1 < m_length; ++i) m_buffer[i] = platform::AsciiLower(m_buffer[i]);
  return IFX_SUCCESS;
}

IFXRESULT KitString::FromInteger(I32 value, I32 radix) {
  if (radix < 2 || radix > 36) return IFX_E_OUT_OF_RANGE;
  char digits[34];
  std::size_t count = 0;
  U32 magnitude = static_cast<U32>(value);
  // Only radix 10 writes a sign; other radixes show the 32-bit pattern, so -1 in radix 16 is
  // "ffffffff". Negating as unsigned also handles the lowest value: -2147483648 has magnitude
  // 2147483648, which I32 cannot hold.
  if (radix == 10 && value < 0) {
    digits[count++] = '-';
    magnitude = 0U - magnitude;
  }
  count += WriteDigits(magnitude, static_cast<U32>(radix), digits + count);
  const IFXRESULT result = Replace(std::string_view(digits, count), {});
  // Unlike the other setters, a failure here drops the old text; a bad radix returns earlier and
  // keeps it.
  if (IFXFAILURE(result)) Clear();
  return result;
}

IFXRESULT KitString::ToSharedString(SharedString* out) const {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  return out->Assign(m_buffer);
}

// The view leaves out the terminator and is valid only until the buffer is replaced or cleared.
std::string_view KitString::View() const {
  if (m_buffer == nullptr) return {};
  return std::string_view(m_buffer, m_length - 1U);
}

// Takes ownership of a MemoryHooks block; `length` counts the terminator.
void KitString::Adopt(char* buffer, U16 length) {
  MemoryHooks::Free(m_buffer);
  m_buffer = buffer;
  m_length = length;
}

// The views may point into this string's own buffer: the new one is filled
// before the old one goes.
IFXRESULT KitString::Replace(std::string_view first, std::string_view second) {
  const U64 bytes = U64{first.size()} + second.size();
  if (bytes > kMaxTextBytes) return IFX_E_OUT_OF_RANGE;
  char* block = NewBlock<char>(first, second);
  if (block == nullptr) return IFX_E_NO_MEMORY;
  // The cast relies on kMaxTextBytes + 1 fitting in 16 bits.
  Adopt(block, static_cast<U16>(bytes + 1));
  return IFX_SUCCESS;
}

IFXRESULT KitString::CopyConvert(const void* source, U32 sourceKind, void** destination, U32 destinationKind) {
  if (source == nullptr || destination == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!IsKnownKind(sourceKind) || !IsKnownKind(destinationKind)) return IFX_E_OUT_OF_RANGE;
  // The helpers build std::string objects, which report exhausted memory by throwing, hence the
  // wrapper. *destination is passed to MemoryHooks::Free on success, so it must not point to
  // storage from elsewhere.
  return CatchNoMemory([&] {
    if (destinationKind == kNarrow) return CopyConvertAs<char>(source, sourceKind, destination);
    return CopyConvertAs<IFXCHAR>(source, sourceKind, destination);
  });
}

IFXRESULT KitString::CopyConvertBounded(const void* source, U32 sourceKind, void* buffer, U32 destinationKind,
                                        U32 capacity) {
  if (buffer == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!IsKnownKind(sourceKind) || !IsKnownKind(destinationKind)) return IFX_E_GENERAL;
  // A null source is not refused here; it yields an empty text. Capacity 0 must leave before the
  // helper subtracts 1 from it.
  if (capacity == 0) return IFX_SUCCESS;
  return CatchNoMemory([&] {
    if (destinationKind == kNarrow) return CopyConvertBoundedAs<char>(source, sourceKind, buffer, capacity);
    return CopyConvertBoundedAs<IFXCHAR>(source, sourceKind, buffer, capacity);
  });
}

IFXRESULT KitString::AppendConvert(const void* source, U32 sourceKind, void** destination, U32 destinationKind) {
  if (source == nullptr || destination == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!IsKnownKind(sourceKind) || !IsKnownKind(destinationKind)) return IFX_E_OUT_OF_RANGE;
  return CatchNoMemory([&] {
    if (destinationKind == kNarrow) return AppendConvertAs<char>(source, sourceKind, destination);
    return AppendConvertAs<IFXCHAR>(source, sourceKind, destination);
  });
}

IFXRESULT KitString::SubstringConvert(const void* source, U32 sourceKind, void** destination, U32 destinationKind,
                                      U32 start, U32 count) {
  if (source == nullptr || destination == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!IsKnownKind(sourceKind) || !IsKnownKind(destinationKind)) return IFX_E_OUT_OF_RANGE;
  return CatchNoMemory([&] {
    if (destinationKind == kNarrow) return SubstringConvertAs<char>(source, sourceKind, destination, start, count);
    return SubstringConvertAs<IFXCHAR>(source, sourceKind, destination, start, count);
  });
}

IFXRESULT KitString::FindText(const void* text, const void* pattern, U32 kind, U32* position) {
  if (text == nullptr || pattern == nullptr || position == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!IsKnownKind(kind)) return IFX_E_NOT_SUPPORTED;
  // Both texts are of the same kind and are searched through views, without conversion or
  // allocation. The position counts units of that kind.
  if (kind == kNarrow) return FindTextAs<char>(text, pattern, position);
  return FindTextAs<IFXCHAR>(text, pattern, position);
}
