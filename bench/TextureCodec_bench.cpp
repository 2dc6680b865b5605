// The texture codec and the texture map on a 2048 x 2048 RGBA texture:
// compress it into W3D texture blocks and decompress them, then resize the
// map to 1024 x 1024 and back.
//
//   TextureCodec_bench engine      the engine's components
//   TextureCodec_bench yardstick   the same work on libjpeg, zlib and
//                                  FreeImage's rescaling called directly
//
// Each prints the seconds of its phases; the whole process is what
// a whole-process timer measures.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// libjpeg's header needs <cstdio> first.
#include <jpeglib.h>
#include <zlib.h>

#include <FreeImage.h>

#include "ComponentRegistry.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXDataBlockQueue.h"
#include "IFXLanguageTools.h"
#include "IFXLocalImageTools.h"
#include "IFXTextureMap.h"
#include "MemoryHooks.h"
#include "TextureImageDesc.h"

namespace {

// Both modes use these sizes, and the map is halved and doubled between them. At four bytes a
// pixel the full texture takes 16,777,216 bytes.
constexpr U32 kSize = 2048;
constexpr U32 kHalf = 1024;

// A photograph-like texture: smooth gradients with a little noise.
std::vector<U8> MakeTexture() {
  std::vector<U8> pixels(size_t{kSize} * kSize * 4);
  // A fixed seed makes every run, in either mode, work on identical pixels.
  U32 state = 1;
  for (U32 y = 0; y < kSize; ++y) {
    for (U32 x = 0; x < kSize; ++x) {
      state = state * 1103515245u + 12345u;
      // Adds 0 to 15 to the red and green ramps. At x = 800 the red ramp stands at 100, so red
      // falls between 100 and 115.
      const U32 noise = (state >> 16) & 15;
      U8* p = &pixels[(size_t{y} * kSize + x) * 4];
      p[0] = static_cast<U8>((x / 8 + noise) & 255);
      p[1] = static_cast<U8>((y / 8 + noise) & 255);
      p[2] = static_cast<U8>(((x + y) / 16) & 255);
      // The left half is opaque; on the right, alpha repeats 0 to 255 down the rows, so the alpha
      // channel has both a flat and a varying part to pack.
      p[3] = static_cast<U8>(x < kSize / 2 ? 255 : (y & 255));
    }
  }
  return pixels;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Core services that hand out the codec and the language tools only.
class BenchServices final : public IFXComponent<BenchServices, IFXCoreServices> {
 public:
  IFXRESULT Initialize() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetScheduler(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetSceneGraph(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetDataBlockQueue(const IFXIID&, void**) override { return IFX_E_NOT_SET_UP; }
  // Passes the query on to the held component, so tools and language must both be filled before
  // anything asks for them; RunEngine creates them before it initialises the tools.
  IFXRESULT GetImageTools(const IFXIID& iid, void** out) override { return tools->QueryInterface(iid, out); }
  IFXRESULT GetWeakReference(IFXCoreServices**) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT GetLanguageTools(const IFXIID& iid, void** out) override { return language->QueryInterface(iid, out); }
  IFXRESULT GetModeValue(I32*) override { return IFX_E_NOT_SET_UP; }
  IFXRESULT SetModeValue(I32) override { return IFX_E_NOT_SET_UP; }
  IFXPtr<IFXLocalImageTools> tools;
  IFXPtr<IFXLanguageTools> language;
};

// Runs the four phases through the components, each timed on its own. The queue carries the
// compressed blocks from Compress to Decompress, so their order matters.
int RunEngine(const std::vector<U8>& pixels) {
  IFXPtr<BenchServices> services(new BenchServices());
  IFXPtr<IFXDataBlockQueue> queue;
  IFXPtr<IFXTextureMap> map;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXMoaImageTools, services->tools)) ||
      IFXFAILURE(IFXCreateComponent(CID_CIFXMoaLanguageTools, services->language)) ||
      IFXFAILURE(IFXCreateComponent(CID_CIFXDataBlockQueue, queue)) ||
      IFXFAILURE(IFXCreateComponent(CID_CIFXTextureMap, map))) {
    return 1;
  }
  services->tools->Initialize(0, services.Get());

  TextureImageDesc desc;
  desc.name.Assign("bench");
  desc.width = desc.height = kSize;
  desc.format = kTextureFormatRGBA;
  desc.byteSize = static_cast<U32>(pixels.size());
  desc.quality = 100;
  auto start = std::chrono::steady_clock::now();
  if (IFXFAILURE(services->tools->Compress(queue.Get(), &desc, pixels.data(), 256))) return 1;
  const double compress = Since(start);

  start = std::chrono::steady_clock::now();
  TextureImageDesc decoded;
  U8* bytes = nullptr;
  if (IFXFAILURE(services->tools->Decompress(queue.Get(), &decoded, &bytes))) return 1;
  const double decompress = Since(start);
  // Decompress hands its buffer to the caller, who frees it through the same memory hooks; this is
  // left out of the decompress time.
  MemoryHooks::Free(bytes);

  start = std::chrono::steady_clock::now();
  U8* mapped = nullptr;
  // Allocating and filling the map counts towards the first resize, just as the yardstick counts
  // its conversion from raw bits. The copy relies on the map holding four tightly packed bytes per
  // pixel.
  map->Allocate(kSize, kSize, kTextureFormatRGBA);
  map->GetPixels(&mapped);
  std::memcpy(mapped, pixels.data(), pixels.size());
  if (IFXFAILURE(map->Resize(kHalf, kHalf, kTextureFormatRGBA))) return 1;
  const double down = Since(start);
  start = std::chrono::steady_clock::now();
  if (IFXFAILURE(map->Resize(kSize, kSize, kTextureFormatRGBA))) return 1;
  const double up = Since(start);

  std::printf("engine: compress %.3f s, decompress %.3f s, resize down %.3f s, up %.3f s\n", compress, decompress,
              down, up);
  // The tools were initialised with these services and the services hold the tools, so this link
  // is cut by hand before the registry shuts down.
  services->tools.Reset();
  ComponentRegistry::Shutdown();
  return 0;
}

// The same work with the libraries called directly.
std::vector<U8> JpegOf(const std::vector<U8>& rgb) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // With a null buffer and zero size, libjpeg allocates the output with malloc and enlarges it as
  // needed; the caller must free it, as happens below once the bytes are copied.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = info.image_height = kSize;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Rows go in from the last to the first, so the JPEG holds the picture upside down relative to
  // the buffer: row 2047 is written first. RgbOfJpeg turns it back.
  for (U32 row = kSize; row-- > 0;) {
    // libjpeg's row type isn't const, but compression only reads the samples.
    JSAMPROW line = const_cast<U8*>(rgb.data()) + size_t{row} * kSize * 3;
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  // Copied only after jpeg_finish_compress, which flushes the last data and sets the final pointer
  // and size.
  std::vector<U8> jpeg(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return jpeg;
}

std::vector<U8> RgbOfJpeg(const std::vector<U8>& jpeg) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  // Three bytes per pixel, matching the RGB output libjpeg chooses by default for a colour JPEG
  // such as JpegOf makes.
  std::vector<U8> rgb(size_t{info.output_width} * info.output_height * 3);
  while (info.output_scanline < info.output_height) {
    // Undoes the reversed row order: scanline 0 goes to the last row. jpeg_read_scanlines advances
    // output_scanline, which also ends the loop.
    JSAMPROW line = rgb.data() + size_t{info.output_height - 1 - info.output_scanline} * info.output_width * 3;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgb;
}

// Mirrors RunEngine phase by phase, with colour going through JPEG and alpha through zlib, since
// JPEG carries no alpha channel. Splitting and merging the channels is part of the timed work.
int RunYardstick(const std::vector<U8>& pixels) {
  const size_t count = size_t{kSize} * kSize;
  auto start = std::chrono::steady_clock::now();
  std::vector<U8> rgb(count * 3), alpha(count);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&rgb[i * 3], &pixels[i * 4], 3);
    alpha[i] = pixels[i * 4 + 3];
  }
  const std::vector<U8> jpeg = JpegOf(rgb);
  // compressBound gives the worst-case size, so the packed alpha fits even if it doesn't shrink.
  std::vector<U8> packed(compressBound(count));
  // In and out: the buffer's capacity before compress2, the bytes really used after it. Only that
  // many are given to uncompress.
  uLongf packedSize = packed.size();
  compress2(packed.data(), &packedSize, alpha.data(), count, 9);
  const double compress = Since(start);

  start = std::chrono::steady_clock::now();
  const std::vector<U8> color = RgbOfJpeg(jpeg);
  std::vector<U8> unpacked(count);
  uLongf unpackedSize = count;
  uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize);
  std::vector<U8> merged(count * 4);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&merged[i * 4], &color[i * 3], 3);
    merged[i * 4 + 3] = unpacked[i];
  }
  const double decompress = Since(start);

  FreeImage_Initialise(FALSE);
  start = std::chrono::steady_clock::now();
  // Makes a FreeImage bitmap with its own copy of the pixels, at a pitch of 8192 bytes a row; the
  // source is not modified.
  FIBITMAP* image = FreeImage_ConvertFromRawBits(const_cast<U8*>(pixels.data()), kSize, kSize, kSize * 4, 32, 0, 0, 0);
  // A box filter averages the source pixels when shrinking; the bilinear one below interpolates
  // between them when enlarging.
  FIBITMAP* small = FreeImage_Rescale(image, kHalf, kHalf, FILTER_BOX);
  const double down = Since(start);
  start = std::chrono::steady_clock::now();
  FIBITMAP* large = FreeImage_Rescale(small, kSize, kSize, FILTER_BILINEAR);
  const double up = Since(start);
  // Looked at only after both times are taken, and before the bitmaps are unloaded.
  const bool ok = image && small && large;
  FreeImage_Unload(large);
  FreeImage_Unload(small);
  FreeImage_Unload(image);
  FreeImage_DeInitialise();

  std::printf("yardstick: compress %.3f s, decompress %.3f s, resize down %.3f s, up %.3f s\n", compress, decompress,
              down, up);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "engine";
  // Made before the mode is looked at, so its cost is in the whole process's time for both modes
  // but in none of the printed phases.
  const std::vector<U8> pixels = MakeTexture();
  if (mode == "engine") return RunEngine(pixels);
  if (mode == "yardstick") return RunYardstick(pixels);
  std::fprintf(stderr, "usage: TextureCodec_bench [engine|yardstick]\n");
  return 2;
}
