/*
 * Checks the texture object that the texture manager creates: its parameter table, its single
 * image slot, its usage counters and its binding to render devices. The fixture builds a manager
 * and one object, and the tests reach that object through queried interfaces or, for what those do
 * not expose, through a cast to the concrete class. Two pieces of state link most of the cases:
 * the changed mark, which a parameter store may set, and LiveTextureList, which lists textures
 * uploaded to a device. A bind puts the texture on the list; a marking store, an unbind or
 * destruction takes it off. The list is shared between objects and tests, so exact counts hold
 * only if earlier textures have left it.
 */
#include "CIFXTextureObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ComponentRegistry.h"
#include "IFXMarker.h"
#include "IFXTextureManager.h"
#include "LiveTextureList.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"
#include "TestAllocators.h"
#include "TextureTestKit.h"

namespace cifx_texture_object_test {

using namespace texture_kit;

namespace {

// Parameter keys count from 1 to 11, and 0 means no such key. GetKeyName takes an index from 0
// instead, so index 10 names key 11.
constexpr U32 kWidth = 1, kHeight = 2, kAnimated = 3, kFormat = 4, kMagMode = 5, kMinMode = 6, kMipMode = 7,
              kMoaSource = 8, kMemberId = 9, kRenderFormat = 10, kKeepDecompressed = 11;

// GoogleTest builds a new fixture for each test, so every test starts with an object that has no
// image, no size and a clear changed mark.
class TextureObjectTest : public ::testing::Test {
 protected:
  // The checks are EXPECT, since the ASSERT macros return from the function and cannot be used in
  // a constructor.
  TextureObjectTest() {
    EXPECT_EQ(IFXCreateComponent(CID_CIFXTextureManager, m_manager), IFX_SUCCESS);
    EXPECT_EQ(m_manager->CreateTextureObject(m_object.ReceiveTyped()), IFX_SUCCESS);
    m_object.Query(m_parameters);
  }

  // The cast is unchecked and relies on the manager making CIFXTextureObject instances. The
  // reference is borrowed, so it must not be used once m_object has been reset.
  CIFXTextureObject& Object() { return *static_cast<CIFXTextureObject*>(m_object.Get()); }

  // Gives the object an image holding width x height RGB pixels.
  IFXPtr<IFXTextureImage> AttachImage(U32 width, U32 height) {
    IFXPtr<IFXTextureImage> image;
    // Passing the object here ties the image to it; no SetImage call on the object is needed, and
    // a later one for slot 0 is refused as already set.
    EXPECT_EQ(m_manager->CreateTextureImage(m_object.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
    const TextureImageDesc desc = Describe("i", width, height, 3);
    const std::vector<U8> pixels = Pattern(width, height, 3);
    EXPECT_EQ(image->SetImage(&desc, pixels.data()), IFX_SUCCESS);
    return image;
  }

  // Reads a four-byte parameter. The start value makes a read that reports success without writing
  // anything show up in the caller's comparison.
  U32 Word(U32 key) {
    U32 value = 0xDEADBEEF;
    EXPECT_EQ(m_parameters->GetValue(key, 4, &value), IFX_SUCCESS) << key;
    return value;
  }

  // Hands the result back unchecked, so that a test can choose between ASSERT and EXPECT.
  IFXRESULT SetWord(U32 key, U32 value) { return m_parameters->SetValue(key, 4, &value); }

  IFXPtr<IFXTextureManager> m_manager;
  IFXPtr<IFXTextureObject> m_object;
  IFXPtr<IFXParameterTable> m_parameters;
};

TEST_F(TextureObjectTest, ANewObject) {
  IFXPtr<IFXMarker> marker;
  ASSERT_EQ(m_object.Query(marker), IFX_SUCCESS);
  EXPECT_EQ(marker->GetPriority(), 1024u);
  // Starts at a value that no call below should report, so the 0 must have been written by the
  // call.
  U32 count = 9;
  EXPECT_EQ(m_object->HasImage(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 0u);
  // The slot is counted whether or not it is filled: one image slot, zero images held.
  EXPECT_EQ(m_object->GetImageCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(m_object->GetMaxImageCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(m_parameters->GetKeyCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 11u);
  // A non-null start value shows that the call really writes null. It is compared but not
  // dereferenced.
  IFXSceneGraph* sceneGraph = reinterpret_cast<IFXSceneGraph*>(1);
  EXPECT_EQ(m_object->GetSceneGraph(&sceneGraph), IFX_SUCCESS);
  EXPECT_EQ(sceneGraph, nullptr);
  EXPECT_EQ(m_object->GetSceneGraph(nullptr), IFX_E_NULL_ARGUMENT);

  // Without an image and a size every read fails.
  U32 value = 0;
  EXPECT_EQ(m_parameters->GetValue(kFormat, 4, &value), IFX_E_TEXTURE_NULL_IMAGE);
  EXPECT_EQ(m_parameters->GetValue(kMagMode, 4, &value), IFX_E_TEXTURE_NULL_IMAGE);

  // With a size set the defaults show.
  ASSERT_EQ(SetWord(kWidth, 8), IFX_SUCCESS);
  EXPECT_EQ(Word(kFormat), 4u);
  EXPECT_EQ(Word(kMagMode), 1u);
  EXPECT_EQ(Word(kMinMode), 1u);
  EXPECT_EQ(Word(kMipMode), 1u);
  EXPECT_EQ(Word(kAnimated), 0u);
  EXPECT_EQ(Word(kKeepDecompressed), 0u);
  U8 byte = 9;
  EXPECT_EQ(m_parameters->GetValue(kMoaSource, 1, &byte), IFX_SUCCESS);
  EXPECT_EQ(byte, 1);
  EXPECT_EQ(m_parameters->GetValue(kRenderFormat, 1, &byte), IFX_SUCCESS);
  EXPECT_EQ(byte, 0);
  // Filled with letters so that the empty text read back proves a terminator was written at the
  // front.
  char text[17] = "xxxxxxxxxxxxxxxx";
  EXPECT_EQ(m_parameters->GetValue(kMemberId, 16, text), IFX_SUCCESS);
  EXPECT_STREQ(text, "");
}

// Creation needs more than one allocation: it fails both when the first is refused and when one
// succeeds and the next is refused. In either case the out pointer stays null.
TEST_F(TextureObjectTest, AnObjectWhoseParametersCannotBeSetUpIsNotMade) {
  for (long successes : {0L, 1L}) {
    SCOPED_TRACE(successes);
    IFXPtr<IFXTextureObject> object;
    FailingAllocations limited(successes);
    EXPECT_EQ(m_manager->CreateTextureObject(object.ReceiveTyped()), IFX_E_NO_MEMORY);
    EXPECT_EQ(object, nullptr);
  }
}

// The returned image pointer is dropped at once, yet the size can still be read, so the object
// does not depend on the caller's reference. Taking the size from the image does not count as a
// change.
TEST_F(TextureObjectTest, TheSizeIsAskedOfTheImageWhileNoneIsKnown) {
  AttachImage(5, 3);
  EXPECT_EQ(Word(kWidth), 5u);
  EXPECT_EQ(Word(kHeight), 3u);
  EXPECT_EQ(Word(kFormat), 3u);
  EXPECT_EQ(Object().GetChanged(), 0u);
}

TEST_F(TextureObjectTest, ParameterRules) {
  ASSERT_EQ(SetWord(kHeight, 1), IFX_SUCCESS);  // a size: reads need no image
  U32 value = 0;
  // All bits set, so that the read below shows which bytes it overwrites.
  U64 wide = ~U64{0};
  const char* names[] = {"width", "WIDTH", nullptr, "keepDecompressed"};
  U32 keys[4] = {7, 7, 7, 7};
  const char* name = nullptr;
  U32 type = 0;

  // A store to a four-byte key must give exactly four bytes: 2 and 8 are both refused. A read
  // accepts a larger buffer and refuses a smaller one.
  EXPECT_EQ(m_parameters->SetValue(kWidth, 2, &value), IFX_E_PARAMETER_BUFFER_SMALL);
  EXPECT_EQ(m_parameters->SetValue(kWidth, 8, &wide), IFX_E_PARAMETER_BUFFER_SMALL);
  EXPECT_EQ(m_parameters->GetValue(kWidth, 3, &value), IFX_E_PARAMETER_BUFFER_SMALL);
  EXPECT_EQ(m_parameters->GetValue(kHeight, 8, &wide), IFX_SUCCESS);  // copies 4 bytes
  // The height 1 fills the low four bytes on a little-endian machine, and the upper four keep
  // their ones.
  EXPECT_EQ(wide, 0xFFFFFFFF00000001ull);
  EXPECT_EQ(m_parameters->GetValue(12, 4, &value), IFX_E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(m_parameters->SetValue(0, 4, &value), IFX_E_PARAMETER_NOT_FOUND);

  // Names match by exact case. An unknown or null name yields key 0 without failing the call, so
  // callers must check the keys and not just the result. The 7s put in beforehand show that every
  // entry is written.
  EXPECT_EQ(m_parameters->FindKeys(names, 4, keys), IFX_SUCCESS);
  EXPECT_EQ(keys[0], 1u);
  EXPECT_EQ(keys[1], 0u);
  EXPECT_EQ(keys[2], 0u);
  EXPECT_EQ(keys[3], 11u);
  EXPECT_EQ(m_parameters->FindKeys(nullptr, 1, keys), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_parameters->FindKeys(names, 1, nullptr), IFX_E_NULL_ARGUMENT);

  EXPECT_EQ(m_parameters->GetKeyName(11, &name), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_parameters->GetKeyName(10, &name), IFX_SUCCESS);
  EXPECT_STREQ(name, "keepDecompressed");
  EXPECT_EQ(m_parameters->GetKeyType(kMemberId, &type), IFX_SUCCESS);
  EXPECT_EQ(type, 5u);
  EXPECT_EQ(m_parameters->GetKeyType(kMoaSource, &type), IFX_SUCCESS);
  EXPECT_EQ(type, 6u);
  EXPECT_EQ(m_parameters->GetKeyType(kMoaSource, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_parameters->GetKeyType(99, &type), IFX_E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(m_parameters->GetValueSize(kFormat, &value), IFX_SUCCESS);
  EXPECT_EQ(value, 4u);
}

// Texts: a writer gives size bytes (a terminator is added), a reader's
// buffer holds size + 1 bytes and must fit the text.
TEST_F(TextureObjectTest, TheMemberIdText) {
  ASSERT_EQ(SetWord(kHeight, 1), IFX_SUCCESS);
  // No terminator follows the five letters, so the store must go by the given size.
  const char unterminated[5] = {'a', 'b', 'c', 'd', 'e'};
  ASSERT_EQ(m_parameters->SetValue(kMemberId, 5, unterminated), IFX_SUCCESS);
  U32 size = 0;
  EXPECT_EQ(m_parameters->GetValueSize(kMemberId, &size), IFX_SUCCESS);
  // The reported size is the text length without its terminator.
  EXPECT_EQ(size, 5u);
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(m_parameters->GetValue(kMemberId, 16, buffer), IFX_SUCCESS);
  EXPECT_STREQ(buffer, "abcde");

  const std::string longer(20, 'q');
  ASSERT_EQ(m_parameters->SetValue(kMemberId, 20, longer.c_str()), IFX_SUCCESS);
  // Twenty letters and a terminator need 21 bytes. Size 16 stands for a buffer of 17, which is too
  // small; size 20 stands for 21, which fits exactly.
  EXPECT_EQ(m_parameters->GetValue(kMemberId, 16, buffer), IFX_E_PARAMETER_BUFFER_SMALL);
  EXPECT_EQ(m_parameters->GetValue(kMemberId, 15, buffer), IFX_E_PARAMETER_BUFFER_SMALL);
  EXPECT_EQ(m_parameters->GetValue(kMemberId, 20, buffer), IFX_SUCCESS);
  EXPECT_EQ(std::string(buffer), longer);

  // Declared this late because the stores above need their allocations. It stays in force until
  // the test ends.
  FailingAllocations none(0);
  EXPECT_EQ(m_parameters->SetValue(kMemberId, 3, "xyz"), IFX_E_NO_MEMORY);
  // A failed store loses the old text: the twenty letters are gone and the key reads as empty, not
  // as its former value.
  EXPECT_EQ(m_parameters->GetValue(kMemberId, 16, buffer), IFX_SUCCESS);
  EXPECT_STREQ(buffer, "");
}

// Filter modes mark the object only when the value differs from the stored one. Width, height and
// format mark it without such a comparison, as format 4 shows, which is already the default.
// Animated and keepDecompressed go from 0 to 1 here and still leave it unmarked.
TEST_F(TextureObjectTest, WhichStoresMarkTheObjectChanged) {
  const struct {
    const char* name;
    U32 key;
    U32 value;
    bool marks;
  } cases[] = {
      {"magmode with its own value", kMagMode, 1, false}, {"magmode with a new value", kMagMode, 0, true},
      {"minmode with a new value", kMinMode, 2, true},     {"mipmode with its own value", kMipMode, 1, false},
      {"width", kWidth, 0, true},                          {"height", kHeight, 0, true},
      {"format", kFormat, 4, true},                        {"animated", kAnimated, 1, false},
      {"keepDecompressed", kKeepDecompressed, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IFXPtr<IFXTextureObject> object;
    ASSERT_EQ(m_manager->CreateTextureObject(object.ReceiveTyped()), IFX_SUCCESS);
    IFXPtr<IFXParameterTable> parameters;
    object.Query(parameters);
    auto& texture = *static_cast<CIFXTextureObject*>(object.Get());
    // Listed by hand, so that leaving the list can be observed without a device or an image.
    ASSERT_TRUE(LiveTextureList::Append(&texture));
    EXPECT_EQ(parameters->SetValue(c.key, 4, &c.value), IFX_SUCCESS);
    EXPECT_EQ(texture.GetChanged(), c.marks ? 1u : 0u);
    EXPECT_EQ(LiveTextureList::Count(), c.marks ? 0u : 1u);  // marking takes it off the list
    // Empties the list for the next case, which expects to count from zero. After a marking store
    // the texture is already off it.
    LiveTextureList::Remove(&texture);
  }
  U8 renderFormat = 2;
  EXPECT_EQ(m_parameters->SetValue(kRenderFormat, 1, &renderFormat), IFX_SUCCESS);
  EXPECT_EQ(Object().GetChanged(), 1u);
}

// Setting a filter word before the image has pixels does not decode it
// (the scene graph sets them on its default texture in that order).
TEST_F(TextureObjectTest, FilterWordsAreComparedWithoutTouchingTheImage) {
  // Made by hand and not with AttachImage, which would give the image its pixels straight away.
  IFXPtr<IFXTextureImage> image;
  ASSERT_EQ(m_manager->CreateTextureImage(m_object.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
  // A read would fail at this point for want of a size, so the store must compare against the
  // stored word directly.
  EXPECT_EQ(SetWord(kMagMode, 0), IFX_SUCCESS);
  EXPECT_EQ(SetWord(kMipMode, 1), IFX_SUCCESS);
  const TextureImageDesc desc = Describe("", 2, 2, 3);
  const std::vector<U8> pixels = Pattern(2, 2, 3);
  EXPECT_EQ(image->SetImage(&desc, pixels.data()), IFX_SUCCESS);
  EXPECT_EQ(Word(kMagMode), 0u);
  EXPECT_EQ(Word(kWidth), 2u);
}

TEST_F(TextureObjectTest, Images) {
  IFXPtr<IFXTextureImage> none;
  // The index is checked before the image pointer: slot 1 with a null image reports the bad index.
  EXPECT_EQ(m_object->SetImage(1, nullptr), IFX_E_TEXTURE_BAD_IMAGE_INDEX);
  EXPECT_EQ(m_object->SetImage(0, nullptr), IFX_E_TEXTURE_NULL_IMAGE);
  EXPECT_EQ(m_object->GetImage(1, none.ReceiveTyped()), IFX_E_TEXTURE_BAD_IMAGE_INDEX);
  // The slot is empty too, but the null out pointer is reported first.
  EXPECT_EQ(m_object->GetImage(0, nullptr), IFX_E_TEXTURE_NULL_OUT);
  EXPECT_EQ(m_object->GetImage(0, none.ReceiveTyped()), IFX_E_TEXTURE_NO_IMAGE);
  IFXPtr<IFXImageSource> source;
  ASSERT_EQ(m_object.Query(source), IFX_SUCCESS);
  U32 w = 0, h = 0, f = 0;
  EXPECT_EQ(source->PrepareImage(&w, &h, &f, nullptr, nullptr), IFX_E_TEXTURE_NULL_IMAGE);

  IFXPtr<IFXTextureImage> image = AttachImage(4, 2);
  // Even the image already in the slot is refused; a filled slot has to be released before it can
  // be set again.
  EXPECT_EQ(m_object->SetImage(0, image.Get()), IFX_E_TEXTURE_IMAGE_ALREADY_SET);
  EXPECT_EQ(source->PrepareImage(&w, &h, &f, nullptr, nullptr), IFX_SUCCESS);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(f, 3u);
  // Without a device there is no upload to be missing, so the answer is 0. A device that has not
  // received the texture gives 1.
  EXPECT_EQ(source->IsDirty(nullptr), 0u);
  // Empties the slot although the test still holds its own reference to the image.
  EXPECT_EQ(m_object->ReleaseImages(), IFX_SUCCESS);
  U32 count = 1;
  m_object->HasImage(&count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(source->PrepareImage(&w, &h, &f, nullptr, nullptr), IFX_E_TEXTURE_NULL_IMAGE);
}

TEST_F(TextureObjectTest, UsageCountersAndTheRenderSide) {
  IFXTextureUsage& usage = Object();
  U32 a = 0, b = 0, c = 0;
  EXPECT_EQ(usage.AddUsage(0xFFFFFFFF, 2, 3), IFX_SUCCESS);
  EXPECT_EQ(usage.AddUsage(2, 2, 0), IFX_SUCCESS);
  EXPECT_EQ(usage.GetUsage(&a, &b, &c), IFX_SUCCESS);
  EXPECT_EQ(a, 1u);  // wraps at 32 bits
  EXPECT_EQ(b, 4u);
  EXPECT_EQ(c, 3u);
  // SetUsage replaces the counters: 7 + 8 + 9 = 24. Adding to the earlier 1, 4 and 3 would give
  // 32.
  EXPECT_EQ(usage.SetUsage(7, 8, 9), IFX_SUCCESS);
  EXPECT_EQ(usage.GetUsage(&a, &b, &c), IFX_SUCCESS);
  EXPECT_EQ(a + b + c, 24u);
  EXPECT_EQ(usage.GetUsage(nullptr, &b, &c), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(usage.SetUsageShare(0.5f), IFX_SUCCESS);

  // Without an image nothing can be uploaded.
  IFXPtr<fakes::RecordingRenderLayer> device = fakes::Make<fakes::RecordingRenderLayer>();
  EXPECT_EQ(m_object->BindToDevice(device.Get(), 0), IFX_E_TEXTURE_NULL_IMAGE);
  // The object has no image either, but the null device is reported first.
  EXPECT_EQ(m_object->BindToDevice(nullptr, 0), IFX_E_NULL_ARGUMENT);
  // Unbinding a texture that was not bound succeeds and makes no call on the device.
  EXPECT_EQ(m_object->UnbindFromDevice(device.Get()), IFX_SUCCESS);
  EXPECT_EQ(m_object->UnbindFromDevice(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_TRUE(device->calls.empty());
  IFXPtr<IFXImageSource> source;
  m_object.Query(source);
  EXPECT_EQ(source->IsDirty(device.Get()), 1u);  // not uploaded there
}

// Uploading lists the texture once however often it is bound; each binding
// counts one use. Unbinding releases it on its device, and marking the
// texture changed or destroying it takes it off the list.
TEST_F(TextureObjectTest, BindingToADeviceListsTheTexture) {
  IFXPtr<IFXTextureImage> image = AttachImage(4, 2);
  IFXPtr<fakes::RecordingRenderLayer> device = fakes::Make<fakes::RecordingRenderLayer>();
  IFXPtr<fakes::RecordingRenderLayer> other = fakes::Make<fakes::RecordingRenderLayer>();
  IFXPtr<IFXImageSource> source;
  m_object.Query(source);
  ASSERT_EQ(m_object->BindToDevice(device.Get(), 2), IFX_SUCCESS);
  ASSERT_EQ(m_object->BindToDevice(device.Get(), 3), IFX_SUCCESS);
  EXPECT_EQ(LiveTextureList::Count(), 1u);
  // The list stores IFXTextureUsage pointers, so the object is converted to that base before the
  // addresses are compared.
  EXPECT_EQ(LiveTextureList::At(0), static_cast<IFXTextureUsage*>(&Object()));
  ASSERT_EQ(device->bound.size(), 2u);
  EXPECT_EQ(device->bound[1].unit, 3u);
  // Compared by identity, because the interfaces of one object can lie at different addresses.
  EXPECT_EQ(device->bound[1].texture, IFXIdentityOf(m_object.Get()));
  EXPECT_NE(device->bound[1].map, nullptr);
  U32 a = 0, b = 0, c = 0;
  Object().GetUsage(&a, &b, &c);
  // Each of the two binds added 1 to the first counter.
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(Object().GetDevice(), device.Get());
  EXPECT_EQ(source->IsDirty(device.Get()), 0u);
  EXPECT_EQ(source->IsDirty(other.Get()), 1u);

  // Unbinding from another device releases nothing there but still drops
  // the record.
  ASSERT_EQ(m_object->UnbindFromDevice(other.Get()), IFX_SUCCESS);
  EXPECT_TRUE(other->released.empty());
  EXPECT_EQ(LiveTextureList::Count(), 0u);
  // The unbind above dropped the record, so the texture must be bound again before its own device
  // has something to release.
  ASSERT_EQ(m_object->BindToDevice(device.Get(), 0), IFX_SUCCESS);
  ASSERT_EQ(m_object->UnbindFromDevice(device.Get()), IFX_SUCCESS);
  // One release covers the texture on this device, although it was bound there three times.
  EXPECT_EQ(device->released, std::vector<IFXBaseInterface*>{IFXIdentityOf(m_object.Get())});
  EXPECT_EQ(LiveTextureList::Count(), 0u);
  EXPECT_EQ(Object().GetDevice(), nullptr);

  ASSERT_EQ(m_object->BindToDevice(device.Get(), 0), IFX_SUCCESS);
  // 4 is the width the image already has, and storing it still marks the texture.
  ASSERT_EQ(SetWord(kWidth, 4), IFX_SUCCESS);  // marks the texture changed
  EXPECT_EQ(LiveTextureList::Count(), 0u);
  EXPECT_EQ(source->IsDirty(device.Get()), 1u);

  // A device that refuses the upload lists nothing.
  device->bindResult = IFX_E_NO_MEMORY;
  EXPECT_EQ(m_object->BindToDevice(device.Get(), 0), IFX_E_NO_MEMORY);
  EXPECT_EQ(LiveTextureList::Count(), 0u);
  device->bindResult = IFX_SUCCESS;
  // Bound again so that the texture is on the list when it is destroyed.
  ASSERT_EQ(m_object->BindToDevice(device.Get(), 0), IFX_SUCCESS);
  image.Reset();
  // The source and the parameter table are interfaces of the texture object and hold references to
  // it. It is destroyed only after these and m_object are all reset.
  source.Reset();
  m_parameters.Reset();
  m_object.Reset();
  EXPECT_EQ(LiveTextureList::Count(), 0u);
}

// The manager's rebalancing hands each bound texture its share of the uses.
TEST_F(TextureObjectTest, TickHandsTheSharesToTheBoundTextures) {
  IFXPtr<IFXTextureImage> image = AttachImage(2, 2);
  IFXPtr<IFXTextureObject> second;
  ASSERT_EQ(m_manager->CreateTextureObject(second.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXTextureImage> secondImage;
  ASSERT_EQ(m_manager->CreateTextureImage(second.Get(), 5, secondImage.ReceiveTyped()), IFX_SUCCESS);
  const TextureImageDesc desc = Describe("s", 2, 2, 3);
  const std::vector<U8> pixels = Pattern(2, 2, 3);
  ASSERT_EQ(secondImage->SetImage(&desc, pixels.data()), IFX_SUCCESS);
  IFXPtr<fakes::RecordingRenderLayer> device = fakes::Make<fakes::RecordingRenderLayer>();
  // Three uses against one make four in total, so the shares are 3/4 and 1/4. Both are exact in
  // binary, which allows plain equality below.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(m_object->BindToDevice(device.Get(), 0), IFX_SUCCESS);
  ASSERT_EQ(second->BindToDevice(device.Get(), 1), IFX_SUCCESS);
  // With divider 0 a single Tick is enough to rebalance.
  ASSERT_EQ(m_manager->SetTickDivider(0), IFX_SUCCESS);
  ASSERT_EQ(m_manager->Tick(device.Get()), IFX_SUCCESS);
  EXPECT_EQ(Object().GetUsageShare(), 0.75f);
  EXPECT_EQ(static_cast<CIFXTextureObject*>(second.Get())->GetUsageShare(), 0.25f);
  // Destroying the second texture takes only its own entry off the list; the first stays until it
  // is unbound.
  second.Reset();
  secondImage.Reset();
  EXPECT_EQ(LiveTextureList::Count(), 1u);
  ASSERT_EQ(m_object->UnbindFromDevice(device.Get()), IFX_SUCCESS);
}

// An object listed (twice) leaves the list when it goes away.
TEST_F(TextureObjectTest, DestructionLeavesLiveTextureList) {
  // A plain pointer adds no reference, so the resets below do destroy the object.
  IFXTextureUsage* usage = &Object();
  ASSERT_TRUE(LiveTextureList::Append(usage));
  // The list accepts duplicates, so destruction has to remove every entry. Removing just one would
  // leave a pointer to a dead object and a count of 1.
  ASSERT_TRUE(LiveTextureList::Append(usage));
  m_parameters.Reset();
  m_object.Reset();
  EXPECT_EQ(LiveTextureList::Count(), 0u);
}

TEST_F(TextureObjectTest, QueryInterface) {
  const struct {
    const IFXIID* iid;
    bool answered;
  } cases[] = {
      {&IID_IFXBaseInterface, true}, {&IID_IFXTextureObject, true}, {&IID_IFXTextureObjectAlias, true},
      {&IID_IFXTextureResource, true}, {&IID_IFXImageSource, true}, {&IID_IFXMarker, true},
      {&IID_IFXParameterTable, true}, {&IID_IFXTextureImage, false}, {&IID_IFXTextureManager, false},
  };
  for (const auto& c : cases) {
    // A known non-null address, so that both a write and a reset to null by a refused query would
    // be noticed.
    void* out = &m_object;
    const IFXRESULT result = m_object->QueryInterface(*c.iid, &out);
    if (c.answered) {
      EXPECT_EQ(result, IFX_SUCCESS);
      // An answered query adds a reference, which must be given back or the object would outlive
      // the test.
      static_cast<IFXBaseInterface*>(out)->Release();
    } else {
      EXPECT_EQ(result, IFX_E_NOT_SUPPORTED);
      EXPECT_EQ(out, &m_object);  // left as it was
    }
  }
  void* main = nullptr;
  void* alias = nullptr;
  m_object->QueryInterface(IID_IFXTextureObject, &main);
  m_object->QueryInterface(IID_IFXTextureObjectAlias, &alias);
  // Both interface identifiers lead to the same pointer, not to two separate bases of the object.
  EXPECT_EQ(main, alias);
  // Gives back the two references taken by the queries above, leaving those held by the fixture's
  // own pointers.
  m_object->Release();
  m_object->Release();
}

}  // namespace

}  // namespace cifx_texture_object_test
