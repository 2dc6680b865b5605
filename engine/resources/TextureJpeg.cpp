/*
 * Turns bottom-up pixel rows into a JPEG stream and back, wholly in memory. Both entry points
 * check their arguments, set up the error, data and job records on their own stack, then hand them
 * to a helper that holds the setjmp and makes the libjpeg calls. A false return brings control
 * back to the entry point, which destroys the libjpeg object on either outcome, frees the buffer
 * on failure and writes the caller's outputs only on success. The callbacks keep no globals: they
 * reach their state through the pointers libjpeg passes them.
 */
#include "TextureJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it builds on.
#include <jerror.h>

#include "MemoryHooks.h"

// libjpeg reports errors through error_exit, which must not return: it jumps
// back to the setjmp of the call under way. The frames it unwinds are
// libjpeg's and the plain functions below; none of them holds an object with
// a destructor, and everything that outlives the jump lives in the job
// records, which the callers own.

namespace {

struct JpegErrors {
  // Must stay the first member: JpegErrorExit casts libjpeg's pointer to the manager back to the
  // whole record.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr common) {
  std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1);
}

void JpegNoOutput(j_common_ptr) {}
void JpegNoMessage(j_common_ptr, int) {}

void SetUpErrors(JpegErrors* errors) {
  // Fills in the whole default table, so the overrides have to follow it.
  jpeg_std_error(&errors->manager);
  errors->manager.error_exit = JpegErrorExit;
  errors->manager.output_message = JpegNoOutput;
  errors->manager.emit_message = JpegNoMessage;
}

// ---------------------------------------------------------------------------
// Compression into a growing MemoryHooks buffer.

struct JpegDestination {
  // First member for the same reason as in JpegErrors; DestinationOf relies on it.
  jpeg_destination_mgr manager;
  U8* data;
  std::size_t capacity;
  std::size_t used;
  bool noMemory;
};

JpegDestination* DestinationOf(j_compress_ptr info) { return reinterpret_cast<JpegDestination*>(info->dest); }

void InitDestination(j_compress_ptr info) {
  JpegDestination* destination = DestinationOf(info);
  destination->manager.next_output_byte = destination->data;
  destination->manager.free_in_buffer = destination->capacity;
}

// The buffer is full: double it.
boolean EmptyOutputBuffer(j_compress_ptr info) {
  // libjpeg calls this only when every byte is taken and expects the whole buffer to count as
  // output, so the two manager fields are set afresh, not read. Growing from 4096 to 8192 bytes
  // resumes writing at offset 4096 with 4096 free.
  JpegDestination* destination = DestinationOf(info);
  const std::size_t capacity = destination->capacity * 2;
  void* grown = MemoryHooks::Reallocate(destination->data, capacity);
  if (!grown) {
    // Lets CompressJpeg tell this failure from other libjpeg errors. The data pointer is still the
    // old one, which CompressJpeg frees.
    destination->noMemory = true;
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
  }
  destination->data = static_cast<U8*>(grown);
  destination->manager.next_output_byte = destination->data + destination->capacity;
  destination->manager.free_in_buffer = capacity - destination->capacity;
  destination->capacity = capacity;
  return TRUE;
}

// Runs from jpeg_finish_compress; until then `used` stays 0.
void TermDestination(j_compress_ptr info) {
  JpegDestination* destination = DestinationOf(info);
  destination->used = destination->capacity - destination->manager.free_in_buffer;
}

struct CompressJob {
  const U8* pixels;
  U32 width;
  U32 height;
  U32 components;
  int quality;
};

// True when the stream was written; false after a libjpeg error.
bool RunCompress(jpeg_compress_struct* info, JpegErrors* errors, JpegDestination* destination,
                 const CompressJob* job) {
  // Has to precede the first libjpeg call, since creating the object can already fail. The jump is
  // valid only while this function is active.
  if (setjmp(errors->jump)) return false;
  jpeg_create_compress(info);
  // Set after creation, which zeroes the struct except for the error manager and client data.
  info->dest = &destination->manager;
  info->image_width = job->width;
  info->image_height = job->height;
  info->input_components = static_cast<int>(job->components);
  info->in_color_space = job->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Derives the stream's colour space from in_color_space, so that must be set first; it also
  // resets the quality, which therefore follows.
  jpeg_set_defaults(info);
  jpeg_set_quality(info, job->quality, TRUE);
  jpeg_start_compress(info, TRUE);
  const std::size_t stride = std::size_t{job->width} * job->components;
  // Tests before decrementing, so the unsigned counter ends cleanly: height 3 visits rows 2, 1, 0.
  for (U32 row = job->height; row-- > 0;) {
    JSAMPROW line = const_cast<JSAMPROW>(job->pixels + stride * row);
    jpeg_write_scanlines(info, &line, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

// ---------------------------------------------------------------------------
// Decompression from the part's bytes; running out of them is an error.

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
  // All input is supplied up front, so a request for more means the stream is cut short. The jump
  // leaves from error_exit and the return is never reached.
  info->err->msg_code = JERR_INPUT_EMPTY;
  info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
  return FALSE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  // Skipping exactly what is left is allowed; one byte more jumps out here, so the subtraction
  // below cannot wrap.
  if (static_cast<unsigned long>(count) > source->bytes_in_buffer) FillInputBuffer(info);
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

struct DecompressJob {
  U8* pixels;  // MemoryHooks; the caller frees it whatever happens
  U32 width;
  U32 height;
  bool noMemory;
  bool refused;  // a stream this codec does not take
};

bool RunDecompress(jpeg_decompress_struct* info, JpegErrors* errors, jpeg_source_mgr* source, DecompressJob* job) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(info);
  info->src = source;
  jpeg_read_header(info, TRUE);
  jpeg_start_decompress(info);
  // Computed in 64 bits so the limit is checked before the size is narrowed for the allocation.
  const U64 bytes = U64{info->output_width} * info->output_height * 3;
  if (info->output_components != 3 || bytes > 0xFFFFFFFFull) {
    job->refused = true;
    return false;
  }
  job->pixels = static_cast<U8*>(MemoryHooks::Allocate(bytes == 0 ? 1 : static_cast<std::size_t>(bytes)));
  if (!job->pixels) {
    job->noMemory = true;
    return false;
  }
  job->width = info->output_width;
  job->height = info->output_height;
  const std::size_t stride = std::size_t{job->width} * 3;
  while (info->output_scanline < info->output_height) {
    // Scanline 0 goes to the last row: with height 4, scanlines 0 to 3 fill rows 3 to 0.
    JSAMPROW line = job->pixels + stride * (job->height - 1 - info->output_scanline);
    if (jpeg_read_scanlines(info, &line, 1) != 1) {
      job->refused = true;
      return false;
    }
  }
  // Reads on to the end-of-image marker, so a stream cut after its last row still fails.
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

IFXRESULT CompressJpeg(const U8* pixels, U32 width, U32 height, U32 components, U32 quality, U8** data, U32* size) {
  if (!pixels || !data || !size) return IFX_E_NULL_ARGUMENT;
  if (components != 1 && components != 3) return IFX_E_IMAGE_CODEC;
  JpegDestination destination{};
  // Starts at an eighth of the raw size: 256 x 256 x 3 gives 24576 + 4096 = 28672 bytes. The
  // constant keeps the capacity above zero, which doubling needs.
  destination.capacity = std::size_t{width} * height * components / 8 + 4096;
  destination.data = static_cast<U8*>(MemoryHooks::Allocate(destination.capacity));
  if (!destination.data) return IFX_E_NO_MEMORY;
  destination.manager.init_destination = InitDestination;
  destination.manager.empty_output_buffer = EmptyOutputBuffer;
  destination.manager.term_destination = TermDestination;

  JpegErrors errors{};
  SetUpErrors(&errors);
  jpeg_compress_struct info{};
  info.err = &errors.manager;
  // Clamped while still unsigned, so a huge value cannot turn negative in the cast.
  const CompressJob job{pixels, width, height, components, quality > 100 ? 100 : static_cast<int>(quality)};
  const bool written = RunCompress(&info, &errors, &destination, &job);
  // Releases libjpeg's own working memory; the output buffer belongs to this function.
  jpeg_destroy_compress(&info);

  IFXRESULT result = IFX_SUCCESS;
  if (!written) result = destination.noMemory ? IFX_E_NO_MEMORY : IFX_E_IMAGE_CODEC;
  if (IFXSUCCESS(result) && destination.used > 0xFFFFFFFFull) result = IFX_E_OUT_OF_RANGE;
  if (IFXFAILURE(result)) {
    MemoryHooks::Free(destination.data);
    return result;
  }
  *data = destination.data;
  *size = static_cast<U32>(destination.used);
  return IFX_SUCCESS;
}

IFXRESULT DecompressJpeg(const U8* data, std::size_t size, U8** pixels, U32* width, U32* height) {
  if (!data || !pixels || !width || !height) return IFX_E_NULL_ARGUMENT;
  jpeg_source_mgr source{};
  // The stream is read in place, so `data` must stay unchanged during the call.
  source.next_input_byte = data;
  source.bytes_in_buffer = size;
  source.init_source = InitSource;
  source.fill_input_buffer = FillInputBuffer;
  source.skip_input_data = SkipInputData;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = TermSource;

  JpegErrors errors{};
  SetUpErrors(&errors);
  jpeg_decompress_struct info{};
  info.err = &errors.manager;
  DecompressJob job{};
  const bool decoded = RunDecompress(&info, &errors, &source, &job);
  jpeg_destroy_decompress(&info);
  if (!decoded) {
    // A failure partway through the rows leaves a partly filled block, released here.
    MemoryHooks::Free(job.pixels);
    return job.noMemory ? IFX_E_NO_MEMORY : IFX_E_IMAGE_CODEC;
  }
  *pixels = job.pixels;
  *width = job.width;
  *height = job.height;
  return IFX_SUCCESS;
}
