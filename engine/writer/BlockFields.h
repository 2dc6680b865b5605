#pragma once
// Writes the fields of one block into a bit stream, in order, and keeps the
// first failure: once a write (or a getter reported through Check) has failed,
// later fields are skipped and the block is not to be queued.

#include "IFXBitStream.h"
#include "KitString.h"

class BlockFields {
 public:
  explicit BlockFields(IFXBitStream& stream) : m_stream(stream) {}

  BlockFields& U8Field(U32 value) { return Write(&IFXBitStream::WriteU8, static_cast<U8>(value)); }
  BlockFields& U16Field(U32 value) { return Write(&IFXBitStream::WriteU16, static_cast<U16>(value)); }
  BlockFields& U32Field(U32 value) { return Write(&IFXBitStream::WriteU32, value); }
  BlockFields& I32Field(I32 value) { return Write(&IFXBitStream::WriteI32, value); }
  BlockFields& F32Field(F32 value) { return Write(&IFXBitStream::WriteF32, value); }
  BlockFields& F32Fields(const F32* values, U32 count) {
    for (U32 i = 0; i < count; ++i) F32Field(values[i]);
    return *this;
  }
  BlockFields& StringField(const KitString& text) { return Write(&IFXBitStream::WriteString, &text); }
  // Arithmetic-coded values in a context of the stream's coder.
  BlockFields& CompressedU8Field(U32 context, U32 value) {
    if (Ok()) Check(m_stream.WriteCompressedU8(context, static_cast<U8>(value)));
    return *this;
  }
  BlockFields& CompressedU32Field(U32 context, U32 value) {
    if (Ok()) Check(m_stream.WriteCompressedU32(context, value));
    return *this;
  }

  // Records a getter's result: a failure ends the block.
  BlockFields& Check(IFXRESULT result) {
    if (Ok() && IFXFAILURE(result)) m_result = result;
    return *this;
  }
  bool Ok() const { return IFXSUCCESS(m_result); }
  IFXRESULT Result() const { return m_result; }

 private:
  template <class Value, class Argument>
  BlockFields& Write(IFXRESULT (IFXBitStream::*write)(Argument), Value value) {
    if (Ok()) Check((m_stream.*write)(value));
    return *this;
  }

  IFXBitStream& m_stream;
  IFXRESULT m_result = IFX_SUCCESS;
};
