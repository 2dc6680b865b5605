/*
 * Turns a chain of modifiers into typed data blocks on demand: the first GetNextBlock after
 * Initialize runs Encode, and later calls only take from the queue. Encode numbers each element,
 * lets Classify pick its table entry and passes both to EncodeElement, which chooses the CLOD,
 * skeleton or general encoder. The latter two build a payload in a bit stream through BlockFields
 * and append a block only when the payload is whole. Chain order matters, because EncodeSkeleton
 * reads the mesh state that EncodeModelResource keeps in m_clod.
 */
#include "CIFXModifierEncoder.h"

#include <algorithm>
#include <bit>

#include "BlockFields.h"
#include "AuthorBone.h"
#include "ClodSequence.h"
#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "IFXOutValue.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"

IFXRESULT CIFXModifierEncoder_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXModifierEncoder>(iid, out);
}

using modifier_blocks::KindEntry;

CIFXModifierEncoder::~CIFXModifierEncoder() {
  if (m_queue) m_queue->Clear();
}

IFXRESULT CIFXModifierEncoder::Initialize(IFXModifier* head, const KitString* name) {
  if (head == nullptr || name == nullptr) return IFX_E_NULL_ARGUMENT;
  if (!m_queue) {
    const IFXRESULT result = IFXCreateComponent(CID_CIFXDataBlockQueue, m_queue);
    if (IFXFAILURE(result)) return result;
  }
  m_head = IFXPtr<IFXModifier>(head);
  m_done = 0;
  m_encoded = false;
  // The queue object is reused by a repeated Initialize, so blocks left over from an earlier chain
  // are dropped here; otherwise they would come out ahead of the new ones.
  m_queue->Clear();
  return m_name.Assign(name);
}

IFXRESULT CIFXModifierEncoder::SetQuality(U32 quality) {
  // A value above the limit is lowered rather than refused: 1500 is stored as 1000 and the call
  // succeeds.
  m_quality = std::min(quality, kMaxQuality);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModifierEncoder::GetQuality(U32* quality) { return IFXCopyOut(m_quality, quality); }

IFXRESULT CIFXModifierEncoder::IsDone(U32* done) { return IFXCopyOut(m_done, done); }

IFXRESULT CIFXModifierEncoder::GetNextBlock(IFXDataBlock** block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
  // An encoding failure inside the walk is reported by one call only: Encode has set m_encoded by
  // then, so the next call hands out the blocks queued before the failure. Without a head the flag
  // stays false and each call fails again.
  if (!m_encoded) {
    const IFXRESULT result = Encode();
    if (IFXFAILURE(result)) return result;
  }
  if (!m_queue) return IFX_E_QUEUE_EMPTY;
  const IFXRESULT result = m_queue->GetNextBlock(block);
  if (result == IFX_W_LAST_BLOCK) m_done = 1;
  return result;
}

IFXRESULT CIFXModifierEncoder::Encode() {
  if (!m_head) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = IFX_SUCCESS;
  U32 index = 0;
  for (IFXPtr<IFXModifier> element = m_head; element && IFXSUCCESS(result);
       element = IFXPtr<IFXModifier>::Adopt(element->GetNextModifier())) {
    // Elements of no kind are numbered too, so the index is the position in the chain: the third
    // element gets 2 even when the second adds no block. It is set before encoding because
    // EncodeModifierBlock reads it back with GetIndex.
    result = element->SetIndex(index++);
    const KindEntry* kind = nullptr;
    if (IFXSUCCESS(result)) result = Classify(*element, &kind);
    if (IFXSUCCESS(result) && kind != nullptr) {
      result = EncodeElement(*element, *kind);
      // Turned into success because the loop condition would otherwise end the walk and leave out
      // the elements after this one.
      if (result == IFX_E_NOT_SUPPORTED) result = IFX_SUCCESS;
    }
  }
  m_encoded = true;
  return result;
}

IFXRESULT CIFXModifierEncoder::Classify(IFXModifier& element, const KindEntry** kind) {
  *kind = nullptr;
  // The table's order decides: an element that answers several of these interfaces gets the entry
  // that comes first.
  for (const KindEntry& entry : modifier_blocks::kKinds) {
    IFXPtr<IFXBaseInterface> answered;
    const IFXRESULT result = element.QueryInterface(*entry.iid, answered.Receive());
    if (IFXSUCCESS(result)) {
      *kind = &entry;
      return IFX_SUCCESS;
    }
    // Only IFX_E_NOT_SUPPORTED means "try the next kind"; another failure ends the search, so that
    // it is not mistaken for an element of no kind.
    if (result != IFX_E_NOT_SUPPORTED) return result;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXModifierEncoder::EncodeElement(IFXModifier& element, const KindEntry& kind) {
  switch (kind.kind) {
    case modifier_blocks::kModelResourceKind:
      return EncodeModelResource(element);
    case modifier_blocks::kSkeletonKind:
      return EncodeSkeleton(element);
    default:
      return EncodeModifierBlock(element, kind);
  }
}

IFXRESULT CIFXModifierEncoder::EncodeModelResource(IFXModifier& element) {
  return clod::EncodeModelResource(m_clod, element, m_name, m_quality, *m_queue);
}

namespace {

// One bone's fields; the option words travel only where the flag word's low
// byte switches them on.
void WriteBone(BlockFields& fields, const AuthorBone& bone) {
  // The order of these calls is the order in the block, with the rotation's w ahead of x, y and z.
  fields.StringField(bone.name).I32Field(bone.parent).F32Field(bone.length);
  fields.F32Field(bone.displacement.x).F32Field(bone.displacement.y).F32Field(bone.displacement.z);
  fields.F32Field(bone.rotation.w).F32Field(bone.rotation.x).F32Field(bone.rotation.y).F32Field(bone.rotation.z);
  // The whole flag word goes out ahead of the optional fields, since it tells which of them
  // follow.
  fields.U32Field(bone.flags);
  const U32 low = bone.flags & 0xFF;
  // The first spare value travels as its raw 32-bit pattern, the second as a float field.
  if (low & 0x40) fields.U32Field(std::bit_cast<U32>(bone.spareValues[0])).F32Field(bone.spareValues[1]);
  if (low & 0x80) fields.F32Fields(&bone.jointPoints[0][0], 8);
  // Each axis's pair of limits, when both its switches are on.
  for (U32 axis = 0; axis < 3; ++axis) {
    // Axis 1 needs bits 0x02 and 0x10, together 0x12, and then writes limits[2] and limits[3];
    // with only one of the two bits set, nothing is written for that axis.
    const U32 both = (1u << axis) | (8u << axis);
    if ((low & both) == both) fields.F32Fields(&bone.limits[2 * axis], 2);
  }
}

// Bones are counted by asking for them until one is missing; one that cannot
// be read for want of memory fails the count.
IFXRESULT CountBones(IFXSkeleton& skeleton, U32& count) {
  count = 0;
  // Each probe gets a fresh AuthorBone, so nothing read for one bone carries over to the next. If
  // bones 0 and 1 can be read and 2 cannot, the count is 2.
  for (AuthorBone bone;; bone = AuthorBone()) {
    const IFXRESULT result = skeleton.GetBoneInfo(count, &bone);
    if (IFXFAILURE(result)) return result == IFX_E_NO_MEMORY ? result : IFX_SUCCESS;
    ++count;
  }
}

}  // namespace

// The bones and the weight total of each declared mesh; the weights
// themselves travel with the vertices. The meshes are posed first, as the
// progressive geometry saw them.
IFXRESULT CIFXModifierEncoder::EncodeSkeleton(IFXModifier& element) {
  IFXPtr<IFXBitStream> stream;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXSkeleton> skeleton;
  result = IFXQuery(&element, skeleton);
  if (IFXFAILURE(result)) return result;
  // Posing needs a mesh group and an element that answers IFXSkeletonModifier; without either it
  // is skipped. Of its failures only lack of memory ends the encoding, the others leave the block
  // to be written all the same.
  if (IFXPtr<IFXSkeletonModifier> modifier; m_clod.meshGroup != nullptr && IFXSUCCESS(IFXQuery(&element, modifier))) {
    if (modifier->DeformMeshes(m_clod.meshGroup) == IFX_E_NO_MEMORY) return IFX_E_NO_MEMORY;
  }
  BlockFields fields(*stream);
  fields.StringField(m_name);
  U32 bones = 0;
  // The count stands before the bones in the block, so the bones are counted in a pass of their
  // own and then read a second time to be written.
  fields.Check(CountBones(*skeleton, bones));
  fields.U32Field(bones);
  for (U32 b = 0; b < bones && fields.Ok(); ++b) {
    AuthorBone bone;
    fields.Check(skeleton->GetBoneInfo(b, &bone));
    if (fields.Ok()) WriteBone(fields, bone);
  }
  for (U32 m = 0; m < m_clod.meshCount && fields.Ok(); ++m) {
    U32 total = 0;
    const IFXRESULT counted = skeleton->GetTotalBoneWeightCount(m, &total);
    // A mesh without a weight store has no weights.
    if (counted == IFX_E_OUT_OF_RANGE) {
      total = 0;
    } else {
      fields.Check(counted);
    }
    // A mesh without weights still gets its word, a zero, so the position of a total tells which
    // mesh it belongs to.
    fields.U32Field(total);
  }
  if (fields.Ok()) fields.Check(stream->Align());
  if (!fields.Ok()) return fields.Result();

  IFXPtr<IFXDataBlock> block;
  result = stream->GetDataBlock(block.ReceiveTyped());
  if (IFXSUCCESS(result)) result = block->SetBlockType(kSkeletonBlockType);
  if (IFXFAILURE(result)) return result;
  block->SetPriority(0);
  return m_queue->AppendBlock(block.Get());
}

IFXRESULT CIFXModifierEncoder::EncodeModifierBlock(IFXModifier& element, const KindEntry& kind) {
  IFXPtr<IFXBitStream> stream;
  IFXRESULT result = IFXCreateComponent(CID_CIFXBitStream, stream);
  if (IFXFAILURE(result)) return result;
  U32 index = 0;
  BlockFields fields(*stream);
  fields.StringField(m_name);
  if (fields.Ok()) fields.Check(element.GetIndex(&index));
  fields.U32Field(index);
  modifier_blocks::WritePayload(fields, kind.kind, element, *m_head);
  if (fields.Ok()) fields.Check(stream->Align());
  // Failures gathered while writing the fields are looked at here, before the stream is turned
  // into a block, so a partial payload does not reach the queue.
  if (!fields.Ok()) return fields.Result();

  IFXPtr<IFXDataBlock> block;
  result = stream->GetDataBlock(block.ReceiveTyped());
  if (IFXSUCCESS(result)) result = block->SetBlockType(kind.blockType);
  if (IFXFAILURE(result)) return result;
  block->SetPriority(0);
  return m_queue->AppendBlock(block.Get());
}
