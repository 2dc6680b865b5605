// The bit stream's reading. The first byte picks the mode:
// - even: a program of reads (raw values, strings, compressed values in any
//   context, alignment) runs over the bytes after the program; reading past
//   the stored bits gives zeros, never a failure or a read outside them;
// - odd: a program of writes with their values, ended by a raw U32 0 as
//   every producer ends a block, is read back by a fresh stream, which must
//   give every value as written. Alignment moves the position under a busy
//   coder whose window the reader has already taken from beyond it, so a
//   program aligns only as producers do: after a raw U32 0 that leaves the
//   coder idle.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ComponentRegistry.h"
#include "FuzzKit.h"
#include "IFXBitStream.h"
#include "IFXDataBlock.h"
#include "IFXLanguageTools.h"
#include "IFXPtr.h"
#include "KitString.h"

namespace {

enum Op : std::uint8_t { kU8, kU16, kU32, kI32, kF32, kCompressedU8, kCompressedU16, kCompressedU32, kAlign,
                         kFlush, kString, kRescale, kOpCount };

constexpr int kMaxStrings = 4;

struct Step {
  Op op;
  U32 context;
  U32 value;
};

// Contexts spread over the kinds: raw, adaptive, static, and past the table.
U32 Context(fuzz::ByteReader& input) {
  const U32 raw = input.U16();
  switch (raw % 5) {
    case 0: return 0;
    case 1: return 1 + raw % IFXBitStream::kLastAdaptiveContext;
    case 2: return IFXBitStream::kFirstStaticContext + raw % 16382;
    case 3: return IFXBitStream::kRawContextsFrom + raw % 4;
    default: return 1 + raw % 4;
  }
}

std::vector<Step> ReadProgram(fuzz::ByteReader& input, bool withValues) {
  std::vector<Step> steps(input.U8() % 65);
  for (Step& step : steps) {
    step.op = static_cast<Op>(input.U8() % kOpCount);
    step.context = Context(input);
    step.value = withValues ? input.U32() : 0;
  }
  return steps;
}

IFXPtr<IFXBitStream> NewStream() {
  IFXPtr<IFXBitStream> stream;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXBitStream, stream))) std::abort();
  return stream;
}

IFXPtr<IFXDataBlock> BlockOf(std::span<const std::uint8_t> bytes) {
  IFXPtr<IFXDataBlock> block;
  U8* data = nullptr;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXDataBlock, block)) ||
      IFXFAILURE(block->SetSize(static_cast<U32>(bytes.size()))) || IFXFAILURE(block->GetData(&data)))
    std::abort();
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return block;
}

// One read; its value (floats by their bits) and whether it failed.
U32 Read(IFXBitStream& stream, const Step& step, bool& failed) {
  IFXRESULT result = IFX_SUCCESS;
  U32 value = 0;
  switch (step.op) {
    case kU8: { U8 v = 0; result = stream.ReadU8(&v); value = v; break; }
    case kU16: { U16 v = 0; result = stream.ReadU16(&v); value = v; break; }
    case kU32: result = stream.ReadU32(&value); break;
    case kI32: { I32 v = 0; result = stream.ReadI32(&v); value = static_cast<U32>(v); break; }
    case kF32: { F32 v = 0; result = stream.ReadF32(&v); std::memcpy(&value, &v, 4); break; }
    case kCompressedU8: { U8 v = 0; result = stream.ReadCompressedU8(step.context, &v); value = v; break; }
    case kCompressedU16: { U16 v = 0; result = stream.ReadCompressedU16(step.context, &v); value = v; break; }
    case kCompressedU32: result = stream.ReadCompressedU32(step.context, &value); break;
    case kAlign: result = stream.Align(); break;
    case kFlush: result = stream.FlushToWord(); break;
    case kString: { KitString text; result = stream.ReadString(&text); break; }
    case kRescale: result = stream.SetRescaleLimit(step.context % (IFXBitStream::kMaxRescaleLimit + 1)); break;
    default: break;
  }
  failed = IFXFAILURE(result);
  return value;
}

void Write(IFXBitStream& stream, const Step& step) {
  IFXRESULT result = IFX_SUCCESS;
  switch (step.op) {
    case kU8: result = stream.WriteU8(static_cast<U8>(step.value)); break;
    case kU16: result = stream.WriteU16(static_cast<U16>(step.value)); break;
    case kU32: result = stream.WriteU32(step.value); break;
    case kI32: result = stream.WriteI32(static_cast<I32>(step.value)); break;
    case kF32: { F32 v; std::memcpy(&v, &step.value, 4); result = stream.WriteF32(v); break; }
    case kCompressedU8: result = stream.WriteCompressedU8(step.context, static_cast<U8>(step.value)); break;
    case kCompressedU16: result = stream.WriteCompressedU16(step.context, static_cast<U16>(step.value)); break;
    case kCompressedU32: result = stream.WriteCompressedU32(step.context, step.value); break;
    case kAlign: result = stream.Align(); break;
    case kFlush: result = stream.FlushToWord(); break;
    case kRescale: result = stream.SetRescaleLimit(step.context % (IFXBitStream::kMaxRescaleLimit + 1)); break;
    default: break;  // strings are read-only here
  }
  if (IFXFAILURE(result)) std::abort();
}

U32 Expected(const Step& step) {
  switch (step.op) {
    case kU8: case kCompressedU8: return step.value & 0xFF;
    case kU16: case kCompressedU16: return step.value & 0xFFFF;
    case kU32: case kI32: case kF32: case kCompressedU32: return step.value;
    default: return 0;
  }
}

void ReadAnyBytes(fuzz::ByteReader& input) {
  const std::vector<Step> steps = ReadProgram(input, false);
  const bool withTools = input.U8() & 1;
  IFXPtr<IFXBitStream> stream = NewStream();
  IFXPtr<IFXLanguageTools> tools;
  if (withTools && IFXSUCCESS(IFXCreateComponent(CID_CIFXLanguageTools, tools))) stream->SetLanguageTools(tools.Get());
  stream->SetDataBlock(BlockOf(input.Rest()).Get());
  // Each string may declare 65535 characters, decoded one by one even past
  // the stored bits: a few of them keep an input's work under a second.
  int strings = 0;
  for (Step step : steps) {
    if (step.op == kString && ++strings > kMaxStrings) step.op = kU16;
    bool failed = false;
    Read(*stream, step, failed);
    // Only a string may fail: one the text cannot hold or the tools cannot
    // convert.
    if (failed && step.op != kString) std::abort();
  }
}

void RoundTrip(fuzz::ByteReader& input) {
  const std::vector<Step> steps = ReadProgram(input, true);
  IFXPtr<IFXBitStream> writer = NewStream();
  for (const Step& step : steps) {
    if ((step.op == kAlign || step.op == kFlush) && IFXFAILURE(writer->WriteU32(0))) std::abort();
    Write(*writer, step);
  }
  if (IFXFAILURE(writer->WriteU32(0))) std::abort();
  IFXPtr<IFXDataBlock> block;
  if (IFXFAILURE(writer->GetDataBlock(block.ReceiveTyped()))) std::abort();
  IFXPtr<IFXBitStream> reader = NewStream();
  reader->SetDataBlock(block.Get());
  for (const Step& step : steps) {
    bool failed = false;
    if (step.op == kString) continue;
    U32 closing = 0;
    if ((step.op == kAlign || step.op == kFlush) && (IFXFAILURE(reader->ReadU32(&closing)) || closing != 0))
      std::abort();
    const U32 value = Read(*reader, step, failed);
    if (failed || value != Expected(step)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader input(data, size);
  if (input.U8() & 1) RoundTrip(input);
  else ReadAnyBytes(input);
  return 0;
}
