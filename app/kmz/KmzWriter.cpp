// KmzWriter: the package (staging, archive, finishing) and the images.

#include "KmzWriter.h"

#include <FreeImage.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXTextureImage.h"
#include "IFXTextureObject.h"
#include "KitString.h"
#include "KmzXml.h"
#include "MemoryHooks.h"
#include "PathParts.h"
#include "PlatformMessages.h"
#include "TextureImageDesc.h"
#include "WorkingFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFilesEntryFolder = "files/";
// The path the model gives for an image. The files really lie beside the model in "files/", and
// the resource map's Alias ties this path to the bare file name.
constexpr const char* kImagesPath = "../images/";
constexpr const char* kKmlFileName = "doc.kml";
constexpr const char* kColladaNamespace = "http://www.collada.org/2005/11/COLLADASchema";
constexpr const char* kAuthoringTool = "Quorv V9 Core 20080418";

// Bitmaps belong to FreeImage and must go back through FreeImage_Unload, not delete.
struct BitmapUnloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnloader>;

// The file name of the output path (after its last '/', else after its last
// '\', else the whole path), cut at its last '.'.
std::string BaseNameOf(const std::string& outputPath) {
  // Only the last extension goes: "out/town.v2.kmz" gives "town.v2".
  std::string name = outputPath;
  GetFileNamePart(outputPath, name);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// "the texture "<name>"", for the lines that say what failed.
std::string TextureWords(const KitString& name) { return "the texture \"" + platform::Printable(name.View()) + "\""; }

std::string PixelCount(U32 width, U32 height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

KmzWriter::KmzWriter() = default;
KmzWriter::~KmzWriter() = default;

// Begin writes the unit and the up axis into the model's asset element, so these must be set
// before it runs.
void KmzWriter::SetOptions(bool yUpAxis, double unit, double placeLatitude, double placeLongitude) {
  yUp = yUpAxis;
  unitScale = unit;
  latitude = placeLatitude;
  longitude = placeLongitude;
}

// ---------------------------------------------------------------------------
// The package

IFXRESULT KmzWriter::Begin(const std::string& outputPath) {
  // A null root marks a package that is not set up: WriteImages and Finish then return
  // IFX_E_NOT_SET_UP. It stays null until the archive exists, so a failed Begin leaves both
  // refusing.
  m_colladaRoot = nullptr;
  m_savedFolder = GetWorkingFolder();
  // The staging level starts empty on every write: nothing an unpacked input
  // left there can reach the package.
  constexpr const char* kStagingLine = "cannot prepare the package's staging folder in ";
  const std::optional<fs::path> scratch = ScratchFolder();
  if (!scratch) {
    platform::ReportProblem(kStagingLine + ScratchFolderFailure());
    return IFX_E_FILE_ERROR;
  }
  // Cleared so that the message below cannot give the reason of some earlier, unrelated failure;
  // if it is still 0 afterwards, the line ends without a reason.
  errno = 0;
  const std::optional<fs::path> staging = KmzStagingFolder();
  // Each step runs only if the one before succeeded, so the single test of `files` covers finding
  // the staging folder, emptying it and getting the files folder. The files folder is asked for
  // after the deletion, which would otherwise take it away if it lay inside.
  const bool emptied = staging && DeleteFolderTree(*staging);
  const std::optional<fs::path> files = emptied ? KmzFilesFolder() : std::nullopt;
  if (!files) {
    std::string line = kStagingLine + platform::Printable(scratch->string());
    if (errno != 0) line += std::string(": ") + std::strerror(errno);
    platform::ReportProblem(line);
    return IFX_E_FILE_ERROR;
  }
  m_stagingFolder = *staging;
  m_filesFolder = *files;

  m_baseName = BaseNameOf(outputPath);
  // Control bytes, and bytes that are no UTF-8 text, cannot stand in the
  // documents that name the model.
  for (char& c : m_baseName) {
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  ReplaceNonXmlBytes(m_baseName);
  // The model's file is named in the KML link, a URI: no '#' or '%' there.
  m_colladaFileName = FileNameStem(m_baseName) + ".dae";

  fs::path archive(outputPath);
  // A relative output path is resolved against the working folder remembered at the start of
  // Begin; without that folder there is nothing to resolve it against, and the write fails.
  if (archive.is_relative()) {
    if (m_savedFolder.empty()) return IFX_E_FILE_ERROR;
    archive = fs::path(m_savedFolder) / archive;
  }
  const IFXRESULT result = CreateArchive(archive);
  if (IFXFAILURE(result)) return result;

  // Clearing deletes the elements of a previous write, to which the old root pointer belonged.
  // LinkEndChild takes ownership of the declaration, so it is not deleted here.
  m_colladaDocument.Clear();
  m_colladaDocument.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  m_colladaRoot = AddElement(m_colladaDocument, "COLLADA");
  m_colladaRoot->SetAttribute("xmlns", kColladaNamespace);
  m_colladaRoot->SetAttribute("version", "1.4.1");
  TiXmlElement* asset = AddElement(*m_colladaRoot, "asset");
  AddText(*AddElement(*AddElement(*asset, "contributor"), "authoring_tool"), kAuthoringTool);
  SetRealAttribute(*AddElement(*asset, "unit"), "meter", unitScale);
  AddText(*AddElement(*asset, "up_axis"), yUp ? "Y_UP" : "Z_UP");
  return IFX_SUCCESS;
}

IFXRESULT KmzWriter::Finish(const std::string& /*outputPath*/) {
  if (!m_colladaRoot) return IFX_E_NOT_SET_UP;
  // From here each step runs only if all before it succeeded. Both documents must be saved in
  // staging before they are added, since the archive copies bytes from disk, and closing comes
  // last. After a failed step the archive stays open, and the next Create or its destructor
  // removes it.
  errno = 0;
  const fs::path collada = m_filesFolder / m_colladaFileName;
  const bool saved = SaveDocument(m_colladaDocument, collada);
  IFXRESULT result = StagingStep(saved, collada, errno);
  if (IFXSUCCESS(result)) result = AddFilesEntry(m_colladaFileName);
  if (IFXSUCCESS(result)) result = WriteKml(m_stagingFolder / kKmlFileName);
  if (IFXSUCCESS(result)) result = AddArchiveEntry(kKmlFileName, m_stagingFolder / kKmlFileName);
  if (IFXSUCCESS(result)) result = CloseArchive();
  return result;
}

// The archive call is an argument, so it has finished and kept its errno before ArchiveStep asks
// for SystemError; the other wrappers rely on the same order.
IFXRESULT KmzWriter::CreateArchive(const fs::path& path) { return ArchiveStep(m_archive.Create(path)); }

IFXRESULT KmzWriter::AddArchiveEntry(const std::string& entryName, const fs::path& file) {
  return ArchiveStep(m_archive.AddFile(entryName, file));
}

// A failed step the system gave a reason for is told with the archive's
// path; others are left to the caller's line.
IFXRESULT KmzWriter::ArchiveStep(bool done) {
  // An added file that cannot be read sets no system error in the archive, so that failure returns
  // IFX_E_FILE_ERROR without a message.
  if (done) return IFX_SUCCESS;
  if (m_archive.SystemError() != 0) {
    platform::ReportProblem(platform::CannotWrite(m_archive.Path().string(), m_archive.SystemError()));
  }
  return IFX_E_FILE_ERROR;
}

// `error` is the errno the caller read right after the step. A non-empty `what` names the thing
// being written, as SaveBitmap does with its texture; otherwise the message has the path alone.
IFXRESULT KmzWriter::StagingStep(bool done, const fs::path& file, int error, const std::string& what) {
  if (done) return IFX_SUCCESS;
  // A library that failed without a system reason is still an I/O failure.
  const int reason = error != 0 ? error : EIO;
  platform::ReportProblem(what.empty() ? platform::CannotWrite(file.string(), reason)
                                       : "cannot write " + what + " as " + platform::Printable(file.string()) + ": " +
                                             std::strerror(reason));
  return IFX_E_FILE_ERROR;
}

IFXRESULT KmzWriter::AddFilesEntry(const std::string& name) {
  // One name serves both sides: "wood.jpg" in the staging files folder becomes the entry
  // "files/wood.jpg".
  return AddArchiveEntry(kFilesEntryFolder + name, m_filesFolder / name);
}

IFXRESULT KmzWriter::CloseArchive() { return ArchiveStep(m_archive.Close()); }

// ---------------------------------------------------------------------------
// Images

IFXRESULT KmzWriter::WriteImages(IFXPalette* textures) {
  if (!m_colladaRoot) return IFX_E_NOT_SET_UP;
  // The library element and the resource map are made before the null test, so a scene without
  // textures still gets both, empty.
  m_texturePalette = textures;
  m_currentLibrary = AddElement(*m_colladaRoot, "library_images");
  m_resourceMap = std::make_unique<TiXmlElement>("ResourceMap");
  if (!textures) return IFX_SUCCESS;

  bool first = true;
  U32 index = 0;
  IFXRESULT result = IFX_SUCCESS;
  // Two results are kept apart: a failing `walk` is simply the end of the palette, while a failing
  // `result` stops the loop and is returned.
  for (IFXRESULT walk = textures->First(&index); IFXSUCCESS(walk) && IFXSUCCESS(result);
       walk = textures->Next(&index)) {
    KitString name;
    result = textures->GetName(index, &name);
    if (IFXFAILURE(result)) break;
    TiXmlElement* image = AddElement(*m_currentLibrary, "image");
    SetIdAttribute(*image, "image", index);
    SetNameAttribute(*image, name);
    // The first entry is the default texture: its element only.
    if (std::exchange(first, false)) continue;
    IFXPtr<IFXTextureObject> texture;
    // An entry that yields no texture object is no error: its image element stays without an
    // "init_from" and the walk goes on.
    if (IFXSUCCESS(textures->GetResourceInterface(index, IID_IFXTextureObject, texture.Receive()))) {
      result = WriteImage(*texture, name, *image);
    }
  }
  return result;
}

IFXRESULT KmzWriter::WriteImage(IFXTextureObject& texture, const KitString& name, TiXmlElement& image) {
  TiXmlElement* initFrom = AddElement(image, "init_from");

  IFXPtr<IFXTextureImage> source;
  IFXRESULT result = texture.GetImage(0, source.ReceiveTyped());
  TextureImageDesc desc;
  U8* copy = nullptr;
  if (IFXSUCCESS(result)) result = source->GetImage(&desc, &copy);
  // The copy is taken over before the result is tested, so each return below releases it.
  const HooksPtr<U8> pixels(copy);
  if (IFXFAILURE(result)) {
    platform::ReportProblem("cannot read the pixels of " + TextureWords(name));
    return result;
  }
  // The format value also serves as the number of bytes per pixel below, where it is passed to
  // SaveBitmap as `channels`.
  if (desc.format != kTextureFormatRGB && desc.format != kTextureFormatRGBA) {
    return IFX_SUCCESS;  // no file: the element keeps an empty "init_from"
  }
  U32 bytes = 0;
  // SaveBitmap reads width * channels bytes for each row with no bound of its own, so the buffer's
  // size has to match exactly before it is called.
  if (!pixels || !TextureByteCount(desc.width, desc.height, desc.format, &bytes) || bytes != desc.byteSize) {
    platform::ReportProblem("the pixels of " + TextureWords(name) + " are not its " +
                            PixelCount(desc.width, desc.height) + " of " + std::to_string(desc.format) + " bytes");
    return IFX_E_OUT_OF_RANGE;
  }

  // JPEG has no alpha channel, so RGBA textures go to TIFF. SaveBitmap chooses the writer by its
  // channel count, which must agree with the extension chosen here.
  const bool tiff = desc.format == kTextureFormatRGBA;
  const std::string file = m_imageNames.Take(name.View(), tiff ? ".tif" : ".jpg");
  result = SaveBitmap(pixels.get(), desc.width, desc.height, desc.format, file, TextureWords(name));
  if (IFXSUCCESS(result)) result = AddFilesEntry(file);
  if (IFXFAILURE(result)) return result;

  // References are written only once the file is in the archive. For "wood.jpg", "init_from" and
  // "sourceHref" both hold "../images/wood.jpg" and "targetHref" holds "wood.jpg"; the first two
  // must stay equal for the alias to match.
  AddText(*initFrom, kImagesPath + file);
  TiXmlElement* alias = AddElement(*m_resourceMap, "Alias");
  AddText(*AddElement(*alias, "targetHref"), file);
  AddText(*AddElement(*alias, "sourceHref"), kImagesPath + file);
  return IFX_SUCCESS;
}

// Row y of the pixels becomes scanline y of the bitmap (FreeImage's bottom
// row first, as the texture holds them); each pixel's channels go to
// FreeImage's own byte places.
IFXRESULT KmzWriter::SaveBitmap(const U8* pixels, U32 width, U32 height, U32 channels, const std::string& file,
                                 const std::string& texture) {
  // An image file holds at least one pixel, and FreeImage counts in int.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    platform::ReportProblem(texture + " of " + PixelCount(width, height) + " cannot be saved as an image file");
    return IFX_E_OUT_OF_RANGE;
  }
  const auto noMemory = [&] {
    platform::ReportProblem("not enough memory for the image of " + texture + " (" + PixelCount(width, height) + ")");
    return IFX_E_NO_MEMORY;
  };
  // Three channels give 24 bits per pixel and four give 32.
  const Bitmap bitmap(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height),
                                         static_cast<int>(8 * channels), 0, 0, 0));
  if (!bitmap) return noMemory();
  // Widened before multiplying, so that the row size and the offsets made from it are computed in
  // size_t, not in 32 bits.
  const std::size_t rowBytes = std::size_t{width} * channels;
  for (U32 y = 0; y < height; ++y) {
    // FreeImage pads scanlines to a multiple of 4 bytes: five RGB pixels take 15 bytes in the
    // source but 16 in the bitmap. The line pointer is therefore fetched for each row and not
    // carried on from the last.
    BYTE* line = FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y));
    if (!line) return noMemory();
    const U8* row = pixels + y * rowBytes;
    for (U32 x = 0; x < width; ++x, row += channels, line += channels) {
      line[FI_RGBA_RED] = row[0];
      line[FI_RGBA_GREEN] = row[1];
      line[FI_RGBA_BLUE] = row[2];
      if (channels == 4) line[FI_RGBA_ALPHA] = row[3];
    }
  }
  // FreeImage reports only success or failure, so errno is cleared to let StagingStep tell a
  // system reason from none.
  errno = 0;
  const fs::path path = m_filesFolder / file;
  const bool saved = SaveImage(bitmap.get(), channels == 4, path);
  return StagingStep(saved, path, errno, texture);
}

bool KmzWriter::SaveImage(FIBITMAP* bitmap, bool tiff, const fs::path& file) {
  // The format comes from `tiff`, not from the file's extension; flag 0 asks for FreeImage's
  // default settings.
  return FreeImage_Save(tiff ? FIF_TIFF : FIF_JPEG, bitmap, file.c_str(), 0) != FALSE;
}
