// Bones commands: a queued motion name "pragma <command>(<arguments>" sets a
// bones-manager setting, declares an IK chain, sets a bone's joint
// constraints or runs automatic weighting, and is not queued.

#include <cstdio>
#include <string>

#include "BoneNode.h"
#include "CIFXSkeletonModifierParam.h"
#include "Character.h"
#include "IFXIdentity.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "MotionMixer.h"
#include "PlatformMessages.h"
#include "ProblemLines.h"

namespace {

constexpr const char kPrefix[] = "pragma ";
// sizeof counts the terminating zero as well, so taking 1 away leaves the 7 characters that a name
// must begin with.
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
// The bone names of "ikchain" are cut to this many bytes.
constexpr std::size_t kBoneNameBytes = 120;

// Expects thirteen comma-separated numbers: the bone, three flags that allow rotation about x, y
// and z, three flags that limit it, three lower limits and three upper ones. Scanning stops at the
// first number it cannot read and the rest keep 0, so "2,1" lets bone 2 rotate about x, forbids y
// and z, and clears its limits.
void SetConstraints(BonesManager& manager, const char* arguments) {
  int bone = 0;
  int flags[6] = {};
  float limits[6] = {};
  std::sscanf(arguments, "%d,%d,%d,%d,%d,%d,%d,%f,%f,%f,%f,%f,%f", &bone, &flags[0], &flags[1], &flags[2], &flags[3],
              &flags[4], &flags[5], &limits[0], &limits[1], &limits[2], &limits[3], &limits[4], &limits[5]);
  Character* character = nullptr;
  manager.GetCharacter(&character);
  // The index comes straight from the text, so it is checked against the bone table first; an
  // unknown bone changes nothing.
  BoneNode* node = character && bone >= 0 && bone < character->GetBoneCount() ? character->GetBone(bone) : nullptr;
  if (!node) return;
  JointConstraints& constraints = node->Data().constraints;
  for (U32 axis = 0; axis < 3; ++axis) {
    constraints.rotationAllowed[axis] = flags[axis] != 0 ? 1 : 0;
    constraints.limited[axis] = flags[axis + 3] != 0 ? 1 : 0;
    constraints.lower[axis] = limits[axis];
    constraints.upper[axis] = limits[axis + 3];
  }
}

}  // namespace

// Finds the model's entry in the scene graph's node palette and returns its name in quotes. If any
// step of that lookup fails, the text is "a model", so the caller's sentence still reads.
std::string CIFXSkeletonModifierParam::ModelName() {
  IFXPtr<IFXPalette> nodes;
  U32 index = 0;
  KitString name;
  if (m_model && m_sceneGraph && IFXSUCCESS(m_sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped())) &&
      IFXSUCCESS(nodes->FindByResource(IFXIdentityOf(m_model), &index)) && IFXSUCCESS(nodes->GetName(index, &name))) {
    return "\"" + platform::Printable(name.View()) + "\"";
  }
  return "a model";
}

// The weights stay as they were; the user hears why.
void CIFXSkeletonModifierParam::TellWeightingGivenUp(IFXSkeletonModifier& modifier, const AutoWeightRecord& record,
                                                      IFXRESULT result) {
  Character* character = nullptr;
  BonesManager* weighting = modifier.GetBonesManager();
  if (weighting) weighting->GetCharacter(&character);
  std::string line = "the automatic weighting of " + ModelName();
  // A stopped overlap search has its own message, because its limit and tolerance tell the user
  // more than the bare result code would.
  if (character && character->OverlapStopped()) {
    char tolerance[32];
    // The tolerance shown is the product of the scale and the range; with the defaults of
    // "enhance", 0.001 times 100, it prints as 0.1.
    std::snprintf(tolerance, sizeof tolerance, "%g",
                  static_cast<double>(record.toleranceScale) * static_cast<double>(record.toleranceRange));
    line += " gave up: its overlap search reached its limit of " + std::to_string(character->GetOverlapLimit()) +
            " entries (tolerance " + tolerance + ")";
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    line += std::string(" failed with result ") + code;
  }
  ReportProblemLine(line + "; its weights are written as they were");
}

bool CIFXSkeletonModifierParam::BonesCommandParser(const KitString& name) {
  const std::string text(name.View());
  if (text.compare(0, kPrefixLength, kPrefix) != 0) return false;
  const std::size_t open = text.find('(', kPrefixLength);
  if (open == std::string::npos) return false;
  const std::string command = text.substr(kPrefixLength, open - kPrefixLength);
  // Points into text's own buffer, so text must not change while the arguments are being read.
  const char* arguments = text.c_str() + open + 1;
  BonesManager* manager = m_manager.get();

  if (command == "setfloat") {
    unsigned index = 0;
    float value = 0.0f;
    std::sscanf(arguments, "%u,%f", &index, &value);
    if (manager) manager->SetFloat(index, value);
  } else if (command == "setbool") {
    unsigned index = 0;
    unsigned value = 0;
    std::sscanf(arguments, "%u,%u", &index, &value);
    if (manager) manager->SetBool(index, value != 0);
  } else if (command == "setinteger") {
    unsigned index = 0;
    int value = 0;
    std::sscanf(arguments, "%u,%d", &index, &value);
    if (manager) manager->SetInteger(index, value);
  } else if (command == "ikchain") {
    // Each buffer has one byte more than the scan width of 120, for the terminating zero, and
    // starts out empty in case its name is not read.
    char first[kBoneNameBytes + 1] = {};
    char second[kBoneNameBytes + 1] = {};
    std::sscanf(arguments, "%120[^,],%120[^)]", first, second);
    if (!manager) return true;
    I32 base = -1;
    I32 end = -1;
    manager->FindBone(KitString(first), &base);
    manager->FindBone(KitString(second), &end);
    manager->SetIKChain(base, end);
    manager->SetBool(bones::kIKOn, true);
    // The end bone is marked position-only in the mixer of the first queued motion, which needs
    // both a queued motion and an end bone that FindBone resolved.
    if (m_queue.Count() > 0 && end >= 0) {
      if (IFXPtr<IFXSkeletonMixer> current = IFXPtr<IFXSkeletonMixer>::Adopt(GetMotionEntryRef(0))) {
        current->GetMotionMixer()->SetPositionOnly(end, true);
      }
    }
  } else if (command == "constraints") {
    if (manager) SetConstraints(*manager, arguments);
  } else if (command == "enhance") {
    // These defaults apply to arguments left out at the end: "enhance(1)" turns regeneration on
    // and keeps rogue removal off, smoothing and links on, 4 links per bone, smoothing 0.2 and
    // tolerance 0.001 times 100.
    int switches[5] = {0, 0, 1, 1, 4};
    float values[3] = {0.2f, 0.001f, 100.0f};
    std::sscanf(arguments, "%d,%d,%d,%d,%d,%f,%f,%f", &switches[0], &switches[1], &switches[2], &switches[3],
                &switches[4], &values[0], &values[1], &values[2]);
    if (IFXSkeletonModifier* modifier = GetSkeletonModifier(true)) {
      AutoWeightRecord record;
      record.regenerate = switches[0] != 0;
      record.removeRogue = switches[1] != 0;
      record.smooth = switches[2] != 0;
      record.createLinks = switches[3] != 0;
      record.linksPerBone = switches[4];
      record.smoothingAmount = values[0];
      record.toleranceScale = values[1];
      record.toleranceRange = values[2];
      const IFXRESULT result = modifier->AutoWeight(record);
      if (IFXFAILURE(result)) TellWeightingGivenUp(*modifier, record, result);
    }
  } else {
    return false;
  }
  return true;
}
