#pragma once
// The language the W3D file-language block names. Fixed (US English), so the
// output does not depend on the machine's settings.

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kSystemLanguageId = 0x0409;
inline std::uint32_t SystemLanguageId() { return kSystemLanguageId; }

}  // namespace platform
