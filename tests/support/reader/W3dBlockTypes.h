#pragma once
// The block types of a W3D file, for every reader and test of the files: one
// list of our own, apart from the writers' constants, so that a wrong type in
// a writer cannot agree with itself.

#include <cstdint>

namespace w3d_test {

inline constexpr std::uint32_t kFileHeaderBlock = 0x00584649;
inline constexpr std::uint32_t kPriorityUpdateBlock = 0xFFFFFF01;
inline constexpr std::uint32_t kFileLanguageBlock = 0xFFFFFF02;
inline constexpr std::uint32_t kMaterialBlock = 0xFFFFFF10;
inline constexpr std::uint32_t kTextureDeclarationBlock = 0xFFFFFF20;
inline constexpr std::uint32_t kTextureContinuationBlock = 0xFFFFFF21;
inline constexpr std::uint32_t kPainterShaderBlock = 0xFFFFFF32;
inline constexpr std::uint32_t kEngraverShaderBlock = 0xFFFFFF33;
inline constexpr std::uint32_t kNewsprintShaderBlock = 0xFFFFFF34;
inline constexpr std::uint32_t kParticleShaderBlock = 0xFFFFFF35;
inline constexpr std::uint32_t kLitTextureShaderBlock = 0xFFFFFF36;
inline constexpr std::uint32_t kInkerShaderBlock = 0xFFFFFF37;
inline constexpr std::uint32_t kClodDeclarationBlock = 0xFFFFFF45;
inline constexpr std::uint32_t kClodMeshIndexBlock = 0xFFFFFF47;
inline constexpr std::uint32_t kClodUpdateRecordBlock = 0xFFFFFF48;
inline constexpr std::uint32_t kClodProgressiveBlock = 0xFFFFFF49;
inline constexpr std::uint32_t kSkeletonBlock = 0xFFFFFF4B;
inline constexpr std::uint32_t kLightResourceBlock = 0xFFFFFF50;
inline constexpr std::uint32_t kMotionBlock = 0xFFFFFF67;
inline constexpr std::uint32_t kGroupNodeBlock = 0xFFFFFF70;
inline constexpr std::uint32_t kLightNodeBlock = 0xFFFFFF71;
inline constexpr std::uint32_t kModelNodeBlock = 0xFFFFFF72;
inline constexpr std::uint32_t kViewNodeBlock = 0xFFFFFF74;
inline constexpr std::uint32_t kSkeletonParamBlock = 0xFFFFFF96;

// One of the four kinds of block that carry a model resource's CLOD mesh.
constexpr bool IsClodBlock(std::uint32_t type) {
  return type == kClodDeclarationBlock || type == kClodMeshIndexBlock || type == kClodUpdateRecordBlock ||
         type == kClodProgressiveBlock;
}

}  // namespace w3d_test
