/*
 * Turns engine result codes into text for messages. A constant table pairs failure codes with
 * short phrases; one function searches it, one prints the code as hexadecimal, and the last joins
 * the two as "code (phrase)". Nothing here changes after start-up, so the functions may be called
 * in any order.
 */
#include "ResultWords.h"

#include <cstdio>

namespace {

struct CodeWords {
  IFXRESULT code;
  const char* words;
};

// Searched from the top, so the first row with a code wins. A failure code that has no row still
// gets words, the fallback at the end of ResultWords.
constexpr CodeWords kWords[] = {
    {IFX_E_GENERAL, "general failure"},
    {IFX_E_NOT_SUPPORTED, "not supported"},
    {IFX_E_NO_MEMORY, "out of memory"},
    {IFX_E_FILE_ERROR, "file error"},
    {IFX_E_BAD_INDEX, "index out of bounds"},
    {IFX_E_NULL_ARGUMENT, "a required value is missing"},
    {IFX_E_OUT_OF_RANGE, "a value out of range"},
    {IFX_E_ALREADY_SET_UP, "already set up"},
    {IFX_E_NOT_SET_UP, "not set up"},
    {IFX_E_REFUSED, "refused"},
    {IFX_E_CANCELLED, "cancelled"},
    {IFX_E_WRITE_ERROR, "write error"},
    {IFX_E_MISSING_DATA, "data missing"},
    {IFX_E_NOT_FOUND, "not found"},
    {IFX_E_NO_SUCH_COMPONENT, "a component this build lacks"},
    {IFX_E_SCHEDULER_FAILED, "scheduler failure"},
    {IFX_E_UNEXPECTED_OBJECT, "unexpected object"},
    {IFX_E_TASK_KIND, "wrong task kind"},
    {IFX_E_UNKNOWN_TASK_KIND, "unknown task kind"},
    {IFX_E_TASK_REGISTERED, "task already registered"},
    {IFX_E_TASK_ARGUMENT, "bad task argument"},
    {IFX_E_NO_TASK, "no such task"},
    {IFX_E_MESH_INDEX_RANGE, "mesh index out of range"},
    {IFX_E_MESH_UNRESOLVED, "mesh not resolved"},
    {IFX_E_TEXTURE_BAD_IMAGE_KIND, "unsupported kind of texture image"},
    {IFX_E_TEXTURE_IMAGE_FULL, "texture image full"},
    {IFX_E_TEXTURE_NO_OBJECT, "no texture object"},
    {IFX_E_TEXTURE_BAD_IMAGE_INDEX, "texture image index out of range"},
    {IFX_E_TEXTURE_NULL_IMAGE, "texture image missing"},
    {IFX_E_TEXTURE_IMAGE_ALREADY_SET, "texture image already set"},
    {IFX_E_TEXTURE_NULL_OUT, "texture result missing"},
    {IFX_E_TEXTURE_NO_IMAGE, "texture without image"},
    {IFX_E_TEXTURE_NO_PIXELS, "texture without pixels"},
    {IFX_E_TEXTURE_ZERO_SIZE, "texture of size zero"},
    {IFX_E_TEXTURE_BAD_FORMAT, "unsupported texture format"},
    {IFX_E_PARAMETER_NOT_FOUND, "parameter not found"},
    {IFX_E_PARAMETER_BUFFER_SMALL, "parameter buffer too small"},
    {IFX_E_IMAGE_CODEC, "image codec failure"},
    {IFX_E_PALETTE_END, "end of palette"},
    {IFX_E_PALETTE_NO_RESOURCE, "palette entry without resource"},
    {IFX_E_END_OF_FILE, "unexpected end of file"},
    {IFX_E_QUEUE_EMPTY, "queue empty"},
    {IFX_E_PROPERTY_KEY_NOT_FOUND, "user property not found"},
    {IFX_E_PROPERTY_NO_TERMINATOR, "user property list without terminator"},
    {IFX_E_PROPERTY_INDEX, "user property index out of range"},
    {IFX_E_PROPERTY_NO_EQUALS, "user property without '='"},
    {IFX_E_VIEW_OUTSIDE, "outside the view"},
    {IFX_E_VIEW_LAYER_INDEX, "view layer index out of range"},
};

}  // namespace

// The pointer returned is to a string literal: it stays valid for the whole run and the caller
// must not free it.
const char* ResultWords(IFXRESULT result) {
  // Tested before the table, so any code that counts as a success reads "success", not IFX_SUCCESS
  // alone.
  if (IFXSUCCESS(result)) return "success";
  for (const CodeWords& entry : kWords) {
    if (entry.code == result) return entry.words;
  }
  return "an unlisted failure";
}

std::string ResultCode(IFXRESULT result) {
  // "0x", eight digits and the closing zero take 11 of the 16 bytes.
  char code[16];
  // %X takes an unsigned value; the cast keeps the bits of a negative code, so -2147483645 prints
  // as 0x80000003.
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
  return code;
}

std::string ResultCodeText(IFXRESULT result) { return ResultCode(result) + " (" + ResultWords(result) + ")"; }
