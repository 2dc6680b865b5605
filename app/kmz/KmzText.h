#pragma once
// Texts of the KMZ package: fixed-point numbers as printf's "%.Nf" writes
// them, names that XML 1.0 can carry, and texture names made into safe,
// distinct file names.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// Appends `value` with `decimals` digits after the point, exactly as
// printf("%.<decimals>f") would (so -0.0 gives "-0.000...").
void AppendFixed(std::string& out, double value, int decimals);
std::string Fixed(double value, int decimals);
// Appends the decimal digits of `value`.
void AppendUnsigned(std::string& out, std::uint64_t value);

// The longest prefix of `text` of at most `limit` bytes that does not end
// inside a UTF-8 character.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

// Turns into '_' each byte of `text` that begins no character XML 1.0 can
// carry in UTF-8: a byte of a malformed sequence (a stray continuation byte,
// an overlong form, a surrogate, a code point above U+10FFFF, a cut
// sequence) and each byte of U+FFFE and U+FFFF. Names read from files in
// another encoding (Latin-1, say) would otherwise make the documents
// unreadable.
void ReplaceNonXmlBytes(std::string& text);

// A palette name as the documents carry it: at most 255 bytes (cut at a
// character boundary), control bytes other than tab, line feed and carriage
// return turned into '_', and so are bytes as ReplaceNonXmlBytes says.
std::string DocumentName(std::string_view name);

// True when the text may stand in one CDATA section.
bool FitsCdata(std::string_view text);

// `name` as a file name that the documents' references can carry as it
// stands: '/', '\', ':', '*', '?', '"', '<', '>', '|', '#', '%', control
// bytes and bytes as ReplaceNonXmlBytes says turned into '_'.
std::string FileNameStem(std::string_view name);

// Gives each texture a file name of its own for the package's "files/"
// folder: the texture's name as FileNameStem makes it ("texture" for an
// empty name), cut so that it fits 255 bytes with its extension, and made
// distinct from the names given before (compared without regard to ASCII
// case) by "_2", "_3", ... before the extension.
class ImageFileNames {
 public:
  static constexpr std::size_t kMaxFileName = 255;

  // `extension` with its dot (".jpg").
  std::string Take(std::string_view textureName, std::string_view extension);

 private:
  std::unordered_set<std::string> m_taken;              // lower-cased
  std::unordered_map<std::string, unsigned> m_nextSuffix;  // by lower-cased first choice
};
