#pragma once
// Checks the media an ASCII FBX file embeds (a Video's "Content" strings)
// before the file library reads it: a string that is not base64 makes that
// library write past its buffer, so such a file is refused, not read.

#include <filesystem>
#include <optional>

// The line of the first embedded string that is not base64; empty when the
// file is binary FBX, holds no embedded media, or all of it is well formed.
std::optional<unsigned long long> FindMalformedEmbeddedContent(const std::filesystem::path& path);
