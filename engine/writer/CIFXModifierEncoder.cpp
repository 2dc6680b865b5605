#include "CIFXModifierEncoder.h"

#include <algorithm>

#include "BlockFields.h"
#include "ClodSequence.h"
#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "IFXOutValue.h"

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
  m_queue->Clear();
  return m_name.Assign(name);
}

IFXRESULT CIFXModifierEncoder::SetQuality(U32 quality) {
  m_quality = std::min(quality, kMaxQuality);
  return IFX_SUCCESS;
}

IFXRESULT CIFXModifierEncoder::GetQuality(U32* quality) { return IFXCopyOut(m_quality, quality); }

IFXRESULT CIFXModifierEncoder::IsDone(U32* done) { return IFXCopyOut(m_done, done); }

IFXRESULT CIFXModifierEncoder::GetNextBlock(IFXDataBlock** block) {
  if (block == nullptr) return IFX_E_NULL_ARGUMENT;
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
    result = element->SetIndex(index++);
    const KindEntry* kind = nullptr;
    if (IFXSUCCESS(result)) result = Classify(*element, &kind);
    if (IFXSUCCESS(result) && kind != nullptr) {
      result = EncodeElement(*element, *kind);
      if (result == IFX_E_NOT_SUPPORTED) result = IFX_SUCCESS;
    }
  }
  m_encoded = true;
  return result;
}

IFXRESULT CIFXModifierEncoder::Classify(IFXModifier& element, const KindEntry** kind) {
  *kind = nullptr;
  for (const KindEntry& entry : modifier_blocks::kKinds) {
    IFXPtr<IFXBaseInterface> answered;
    const IFXRESULT result = element.QueryInterface(*entry.iid, answered.Receive());
    if (IFXSUCCESS(result)) {
      *kind = &entry;
      return IFX_SUCCESS;
    }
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

// The skeleton block is not written yet: a skinned model's write fails
// rather than leaving its skeleton out of the file unnoticed.
IFXRESULT CIFXModifierEncoder::EncodeSkeleton(IFXModifier&) { return IFX_E_NOT_SET_UP; }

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
  if (!fields.Ok()) return fields.Result();

  IFXPtr<IFXDataBlock> block;
  result = stream->GetDataBlock(block.ReceiveTyped());
  if (IFXSUCCESS(result)) result = block->SetBlockType(kind.blockType);
  if (IFXFAILURE(result)) return result;
  block->SetPriority(0);
  return m_queue->AppendBlock(block.Get());
}
