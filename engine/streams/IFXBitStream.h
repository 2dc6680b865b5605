#pragma once
// A growable bit buffer with a 16-bit arithmetic coder: how every W3D block
// payload is written (and read back).
//
// Bits fill each byte from its least significant bit up; plain values written
// while the coder is idle are therefore their little-endian bytes. Contexts of
// the compressed values:
//   0 and kRawContextsFrom and above   the value is written raw;
//   1 .. kLastAdaptiveContext          adaptive, one histogram per context;
//   kFirstStaticContext .. 17406       static, uniform over context - 1024
//                                      symbols.
// Symbol 0 of a context is the escape: the raw value follows it. The stream
// never terminates its coder: a producer that coded values ends the block with
// a raw U32 0 before GetDataBlock.
//
// Non-negative results are successes; IFX_W_ESCAPE_WRITTEN is one of them.

#include "IFXBaseInterface.h"
#include "IFXDataBlock.h"

class IFXLanguageTools;
class KitString;

inline constexpr IFXIID IID_IFXBitStream{"0157c622-cd00-11d3-9519-00a0c90ab136"};
inline constexpr IFXIID IID_IFXBitStreamCompressed{"6e0a3a10-010b-11d4-964b-009027a6dc3a"};

class IFXBitStream : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXBitStream;

  static constexpr U32 kLastAdaptiveContext = 1024;
  static constexpr U32 kFirstStaticContext = 1025;
  static constexpr U32 kRawContextsFrom = 17407;
  // The static context of 256 symbols that carries raw bytes while the coder
  // is busy.
  static constexpr U32 kByteContext = 1024 + 256;
  static constexpr U32 kDefaultRescaleLimit = 8191;
  // Above this a histogram's total can exceed the coder's smallest interval.
  static constexpr U32 kMaxRescaleLimit = 0x3FFF;

  // Every operation may also answer IFX_E_NO_MEMORY, and keeps answering it
  // once an allocation failed.

  // Rounds the bit position up to a multiple of 4 bits; the coder is untouched.
  virtual IFXRESULT Align() = 0;
  // Moves to the start of the next 32-bit word unless already at one.
  virtual IFXRESULT FlushToWord() = 0;
  // Raw values, low byte first. The result is that of the last byte:
  // IFX_W_ESCAPE_WRITTEN when it was 0 and coded while the coder was busy.
  virtual IFXRESULT WriteU8(U8 value) = 0;
  virtual IFXRESULT WriteU16(U16 value) = 0;
  virtual IFXRESULT WriteU32(U32 value) = 0;
  virtual IFXRESULT WriteI32(I32 value) = 0;
  virtual IFXRESULT WriteF32(F32 value) = 0;
  // A U16 byte count without terminator, then the bytes, unconverted.
  // IFX_E_NULL_ARGUMENT; a string without buffer fails as its length query
  // does and writes nothing.
  virtual IFXRESULT WriteString(const KitString* text) = 0;
  // The inverses. IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT ReadU8(U8* value) = 0;
  virtual IFXRESULT ReadU16(U16* value) = 0;
  virtual IFXRESULT ReadU32(U32* value) = 0;
  virtual IFXRESULT ReadI32(I32* value) = 0;
  virtual IFXRESULT ReadF32(F32* value) = 0;
  // Then converted by the language tools when some are set (their result is
  // returned). IFX_E_NULL_ARGUMENT; the string's own failures;
  // IFX_E_NO_MEMORY when the text cannot be copied for the tools.
  virtual IFXRESULT ReadString(KitString* text) = 0;
  // Keeps a reference to the tools (null allowed). IFX_SUCCESS.
  virtual IFXRESULT SetLanguageTools(IFXLanguageTools* tools) = 0;
  // A new data block holding the whole bytes written up to the position
  // raised to a multiple of 4 bits (which the stream keeps). Type 0, priority
  // 256. IFX_E_NULL_ARGUMENT; the data block's failures.
  virtual IFXRESULT GetDataBlock(IFXDataBlock** block) = 0;
  // Loads a block's bytes for reading from the start. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetDataBlock(IFXDataBlock* block) = 0;
  // Codes the value in the context. In an adaptive context the result is
  // IFX_SUCCESS also when the value escaped; in a static one an escape answers
  // as its last raw byte.
  virtual IFXRESULT WriteCompressedU32(U32 context, U32 value) = 0;
  virtual IFXRESULT WriteCompressedU16(U32 context, U16 value) = 0;
  virtual IFXRESULT WriteCompressedU8(U32 context, U8 value) = 0;
  // The inverses. IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT ReadCompressedU32(U32 context, U32* value) = 0;
  virtual IFXRESULT ReadCompressedU16(U32 context, U16* value) = 0;
  virtual IFXRESULT ReadCompressedU8(U32 context, U8* value) = 0;
  // The rescale limit of adaptive contexts created afterwards.
  // IFX_E_OUT_OF_RANGE above kMaxRescaleLimit.
  virtual IFXRESULT SetRescaleLimit(U32 limit) = 0;
};

// The same operations under the identifier the writers ask for.
class IFXBitStreamCompressed : public IFXBitStream {
 public:
  static constexpr const IFXIID& kIID = IID_IFXBitStreamCompressed;
};
