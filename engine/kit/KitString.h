#pragma once
// The kit's text value: a UTF-8 buffer and a 16-bit length that counts the
// terminating zero byte. Length 0 means there is no buffer; length 1 is the
// empty text. A text is therefore at most kMaxTextBytes bytes long; anything
// longer is refused and leaves the string as it was.
//
// Buffers come from MemoryHooks. Every change allocates the new buffer before
// letting go of the old one, so a string may be assigned or appended from its
// own text, and a failed allocation leaves it unchanged.

#include <string_view>

#include "IFXResult.h"

class SharedString;

class KitString {
 public:
  static constexpr U32 kMaxTextBytes = 65534;

  // Text kinds of the conversion routines.
  static constexpr U32 kNarrow = 1;  // UTF-8 bytes
  static constexpr U32 kWide = 2;    // UTF-16 units (IFXCHAR)

  // The empty text (length 1).
  KitString();
  // A copy of the text; null gives no buffer; a text over kMaxTextBytes the
  // empty text.
  KitString(const char* text);
  KitString(std::nullptr_t) {}
  // A copy; null or a source without buffer gives no buffer.
  explicit KitString(const KitString* other);
  KitString(const KitString& other);
  // The shared string's narrow text (brought up to date first; a wide text
  // that does not convert gives the empty text).
  explicit KitString(SharedString shared);
  ~KitString();

  // IFX_E_NULL_ARGUMENT for null, IFX_E_OUT_OF_RANGE for a text over
  // kMaxTextBytes, IFX_E_NO_MEMORY; the string unchanged on any failure.
  IFXRESULT Assign(const char* text);
  // Null: IFX_E_NULL_ARGUMENT, unchanged. A source without buffer leaves this
  // without buffer and returns IFX_E_NULL_ARGUMENT. IFX_E_NO_MEMORY unchanged.
  IFXRESULT Assign(const KitString* other);
  // `count` bytes (zeros included) and a terminator. IFX_E_NULL_ARGUMENT for
  // null bytes with a nonzero count, IFX_E_OUT_OF_RANGE over kMaxTextBytes,
  // IFX_E_NO_MEMORY; unchanged on failure.
  IFXRESULT AssignBytes(const char* bytes, U32 count);
  // As Assign(&other); a failure leaves this unchanged.
  KitString& operator=(const KitString& other);

  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE when the result would be over
  // kMaxTextBytes, IFX_E_NO_MEMORY; unchanged on failure. Without a buffer this
  // becomes a copy of the text.
  IFXRESULT Append(const char* text);
  // The same with the other's text; a source without buffer, a result too
  // long or a failed allocation leave this unchanged.
  void Append(const KitString& other);

  // Deletes the buffer (length 0). IFX_SUCCESS.
  IFXRESULT Clear();

  // 1 when the texts are equal byte for byte, 0 when they differ or the other
  // has no buffer. IFX_E_NULL_ARGUMENT for null, IFX_E_NOT_SET_UP when this
  // has no buffer.
  IFXRESULT IsEqual(const KitString* other) const;
  // As IsEqual, ASCII letters compared without regard to case.
  IFXRESULT IsEqualIgnoreCase(const char* text) const;
  // Equal texts, or both without buffer.
  bool operator==(const KitString& other) const;

  // The first occurrence of `pattern` at or after *position: its byte offset
  // in *position. IFX_E_NULL_ARGUMENT (also for a pattern without buffer),
  // IFX_E_NOT_SET_UP, IFX_E_OUT_OF_RANGE for a start beyond the length field,
  // IFX_E_NOT_FOUND with *position unchanged.
  IFXRESULT Find(const KitString* pattern, U32* position) const;
  // `count` bytes from offset `start` into *out (which may be this).
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_OUT_OF_RANGE when start +
  // count passes the end of the text, IFX_E_NO_MEMORY; out unchanged on failure.
  IFXRESULT Substring(KitString* out, U32 start, U32 count) const;

  // The text into `buffer`, always terminated, cut to size - 1 bytes when it
  // does not fit; size 0 writes nothing; no buffer gives the empty text.
  // IFX_E_NULL_ARGUMENT for a null buffer.
  IFXRESULT GetText(char* buffer, U32 size) const;
  // At most n bytes of the text, always terminated (cut to n - 1 bytes); n <= 0
  // writes nothing. IFX_E_NULL_ARGUMENT for a null buffer.
  IFXRESULT CopyText(char* buffer, I32 n) const;
  // Bytes without the terminator. Without buffer: 0 and IFX_E_NOT_SET_UP.
  // IFX_E_NULL_ARGUMENT for null.
  IFXRESULT GetLength(U32* out) const;
  // No buffer, or the empty text.
  bool IsEmpty() const;

  // ASCII letters to lower case, in place. IFX_SUCCESS, also without buffer.
  IFXRESULT ToLowerCase();
  // The value written in `radix` (2 to 36, digits 0-9 then a-z): radix 10 as a
  // signed number, others as the unsigned 32-bit pattern. IFX_E_OUT_OF_RANGE
  // for another radix (unchanged); IFX_E_NO_MEMORY leaves no buffer.
  IFXRESULT FromInteger(I32 value, I32 radix);
  // Makes *out a shared string holding this text (the empty string without
  // buffer). IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  IFXRESULT ToSharedString(SharedString* out) const;

  // Read access. Data() is null without buffer; CStr() is then "".
  const char* Data() const { return m_buffer; }
  const char* CStr() const { return m_buffer ? m_buffer : ""; }
  std::string_view View() const;
  U16 LengthField() const { return m_length; }
  bool HasBuffer() const { return m_buffer != nullptr; }

  // The routines under the operations. Buffers are MemoryHooks blocks holding
  // zero-terminated text of the given kind (kNarrow or kWide); a routine that
  // replaces *destination frees the old block, and only on success.

  // *destination := a copy of source converted to destinationKind.
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE for an unknown kind, IFX_E_REFUSED
  // for a text that does not convert, IFX_E_NO_MEMORY.
  static IFXRESULT CopyConvert(const void* source, U32 sourceKind, void** destination, U32 destinationKind);
  // The same into a caller buffer of `capacity` units: at most capacity - 1
  // units and a terminator; capacity 0 writes nothing; a null source gives the
  // empty text. IFX_E_NULL_ARGUMENT for a null buffer, IFX_E_GENERAL for an
  // unknown kind, IFX_E_REFUSED, IFX_E_NO_MEMORY (the buffer unchanged).
  static IFXRESULT CopyConvertBounded(const void* source, U32 sourceKind, void* buffer, U32 destinationKind,
                                      U32 capacity);
  // *destination := its own text followed by source converted to its kind (a
  // null *destination counts as the empty text). IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE, IFX_E_REFUSED, IFX_E_NO_MEMORY; unchanged on failure.
  static IFXRESULT AppendConvert(const void* source, U32 sourceKind, void** destination, U32 destinationKind);
  // *destination := `count` units from `start` of source converted to the
  // destination's kind. IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE (also when
  // start + count passes the end), IFX_E_REFUSED, IFX_E_NO_MEMORY.
  static IFXRESULT SubstringConvert(const void* source, U32 sourceKind, void** destination, U32 destinationKind,
                                    U32 start, U32 count);
  // The first offset at or after *position where pattern occurs in text.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SUPPORTED for an unknown kind,
  // IFX_E_NOT_FOUND (also for an empty text or a start at or past its end).
  static IFXRESULT FindText(const void* text, const void* pattern, U32 kind, U32* position);

 private:
  // Takes ownership of a MemoryHooks block holding `length` - 1 bytes and a
  // terminator.
  void Adopt(char* buffer, U16 length);
  IFXRESULT Replace(std::string_view first, std::string_view second);

  char* m_buffer = nullptr;
  U16 m_length = 0;
};
