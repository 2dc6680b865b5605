/*
 * Makes the input of the texture tests and reads back what the codec does with it. BlocksOf copies
 * a queue out into plain BlockCopy values and QueueOf turns such values into a queue again, so a
 * test can inspect or alter payload bytes in between. The byte writers and Pattern supply payloads
 * and pixels, Decode runs the codec, and DecodeJpegIndependently gives a second opinion straight
 * from libjpeg.
 */
#include "TextureTestKit.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "ComponentRegistry.h"
#include "IFXCoreServicesRef.h"
#include "MemoryHooks.h"

namespace texture_kit {

TextureServices::TextureServices() {
  IFXCreateComponent(CID_CIFXMoaImageTools, imageTools);
  IFXCreateComponent(CID_CIFXMoaLanguageTools, languageTools);
  if (imageTools) imageTools->Initialize(0, this);
}

IFXRESULT TextureServices::GetImageTools(const IFXIID& iid, void** out) {
  // A failure set by a test is answered before the codec is asked, and `out` stays unwritten.
  if (IFXFAILURE(imageToolsFailure)) return imageToolsFailure;
  return imageTools->QueryInterface(iid, out);
}

IFXRESULT TextureServices::GetLanguageTools(const IFXIID& iid, void** out) {
  return languageTools->QueryInterface(iid, out);
}

IFXPtr<TextureServices> MakeServices() { return IFXPtr<TextureServices>(new TextureServices()); }

IFXPtr<IFXCoreServices> WeakReferenceTo(IFXCoreServices* services) {
  IFXPtr<IFXCoreServicesRef> reference;
  IFXPtr<IFXCoreServices> forward;
  IFXCreateComponent(CID_CIFXCoreServicesRef, reference);
  // The target is set through the component's own interface; callers then get the same object as
  // plain IFXCoreServices.
  reference->SetReference(services);
  reference.Query(forward);
  return forward;
}

std::vector<BlockCopy> BlocksOf(IFXDataBlockQueue& queue) {
  std::vector<BlockCopy> copies;
  IFXPtr<IFXDataBlockQueue> clone;
  // A queue that cannot be cloned gives an empty list, just as a queue without blocks does.
  if (IFXFAILURE(queue.Clone(clone.ReceiveTyped()))) return copies;
  for (;;) {
    IFXPtr<IFXDataBlock> block;
    const IFXRESULT result = clone->GetNextBlock(block.ReceiveTyped());
    if (IFXFAILURE(result)) break;
    BlockCopy copy;
    U32 size = 0;
    U8* data = nullptr;
    block->GetBlockType(&copy.type);
    copy.priority = block->GetPriority();
    block->GetSize(&size);
    block->GetData(&data);
    if (size != 0) copy.bytes.assign(data, data + size);
    copies.push_back(copy);
    // IFX_W_LAST_BLOCK arrives together with a block and is no failure, so the loop may end only
    // after that block has been copied.
    if (result == IFX_W_LAST_BLOCK) break;
  }
  return copies;
}

IFXPtr<IFXDataBlock> MakeBlock(U32 type, const std::vector<U8>& bytes, U32 priority) {
  IFXPtr<IFXDataBlock> block;
  IFXCreateComponent(CID_CIFXDataBlock, block);
  // The size comes first, so that GetData has a buffer of that length to hand out.
  block->SetSize(static_cast<U32>(bytes.size()));
  U8* data = nullptr;
  block->GetData(&data);
  for (size_t i = 0; i < bytes.size(); ++i) data[i] = bytes[i];
  block->SetBlockType(type);
  block->SetPriority(priority);
  return block;
}

IFXPtr<IFXDataBlockQueue> MakeQueue(const std::vector<IFXPtr<IFXDataBlock>>& blocks) {
  IFXPtr<IFXDataBlockQueue> queue;
  IFXCreateComponent(CID_CIFXDataBlockQueue, queue);
  for (const auto& block : blocks) queue->AppendBlock(block.Get());
  return queue;
}

IFXPtr<IFXDataBlockQueue> QueueOf(const std::vector<BlockCopy>& blocks) {
  std::vector<IFXPtr<IFXDataBlock>> made;
  for (const BlockCopy& copy : blocks) made.push_back(MakeBlock(copy.type, copy.bytes, copy.priority));
  return MakeQueue(made);
}

// Low byte first: 0x1234 goes out as 34 12. Bits above the sixteenth are dropped.
void PutU16(std::vector<U8>& out, U32 value) {
  out.push_back(static_cast<U8>(value));
  out.push_back(static_cast<U8>(value >> 8));
}

void PutU32(std::vector<U8>& out, U32 value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

std::vector<U8> PartHeader(const std::string& name, U8 kind) {
  std::vector<U8> out;
  PutU16(out, static_cast<U32>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(kind);
  return out;
}

// Name "ab", width 2, height 1, format 3 gives 02 00 61 62 07 02 00 00 00 01 00 00 00 03, fourteen
// bytes.
std::vector<U8> Declaration(const std::string& name, U32 width, U32 height, U8 format) {
  std::vector<U8> out = PartHeader(name, 7);
  PutU32(out, width);
  PutU32(out, height);
  out.push_back(format);
  return out;
}

TextureImageDesc Describe(const std::string& name, U32 width, U32 height, U8 format, U8 quality) {
  TextureImageDesc desc;
  desc.name.Assign(name.c_str());
  desc.width = width;
  desc.height = height;
  desc.format = format;
  // The format number doubles as the bytes per pixel: 4 x 2 pixels of format 3 make 24 bytes.
  desc.byteSize = width * height * format;
  desc.quality = quality;
  return desc;
}

std::vector<U8> Pattern(U32 width, U32 height, U32 format, U32 seed) {
  std::vector<U8> pixels(size_t{width} * height * format);
  U32 state = seed;
  for (U8& byte : pixels) {
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after short periods. The
    // same seed gives the same pixels; seed 7 starts with byte 108.
    byte = static_cast<U8>(state >> 16);
  }
  return pixels;
}

IFXRESULT Decode(IFXLocalImageTools& tools, IFXDataBlockQueue& queue, TextureImageDesc& desc,
                 std::vector<U8>& pixels) {
  U8* bytes = nullptr;
  const IFXRESULT result = tools.Decompress(&queue, &desc, &bytes);
  if (IFXSUCCESS(result)) {
    // The buffer belongs to the caller after a success, so it is freed once copied. After a
    // failure `pixels` keeps what it held.
    pixels.assign(bytes, bytes + desc.byteSize);
    MemoryHooks::Free(bytes);
  }
  return result;
}

namespace {

struct Errors {
  // Has to stay the first member: libjpeg passes back a pointer to it alone, and JumpBack casts
  // that pointer to the whole struct to reach `jump`.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }

// The libjpeg calls, in a frame that owns no object with a destructor.
bool ReadAll(jpeg_decompress_struct* info, Errors* errors, JpegPicture* picture) {
  if (setjmp(errors->jump)) return false;
  jpeg_read_header(info, TRUE);
  jpeg_start_decompress(info);
  picture->width = info->output_width;
  picture->height = info->output_height;
  picture->components = static_cast<U32>(info->output_components);
  const size_t stride = size_t{picture->width} * picture->components;
  picture->scanlines.resize(stride * picture->height);
  while (info->output_scanline < info->output_height) {
    // jpeg_read_scanlines advances output_scanline, which drives both the loop and the row
    // address. Rows are packed without padding: 5 pixels of 3 components give a stride of 15, so
    // row 2 starts at byte 30.
    JSAMPROW row = picture->scanlines.data() + stride * info->output_scanline;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

JpegPicture DecodeJpegIndependently(const U8* data, std::size_t size) {
  JpegPicture picture;
  Errors errors{};
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&errors.manager);
  // Set after jpeg_std_error, which fills in the default handlers and would overwrite it. The
  // default error_exit ends the process.
  errors.manager.error_exit = JumpBack;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  picture.ok = ReadAll(&info, &errors, &picture);
  // Reached after a failed read as well. The scanlines may then be partly filled, so `ok` decides
  // whether they count.
  jpeg_destroy_decompress(&info);
  return picture;
}

}  // namespace texture_kit
