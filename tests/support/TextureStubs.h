/*
 * Supplies inert bodies for six texture-related interfaces, so a test fake compiles after
 * overriding just the calls it studies. A call from the code under test goes through the interface
 * pointer to the fake's override, or failing that to the body here. These bodies hold no state,
 * ignore their arguments and leave output parameters unwritten, so a caller that overlooks the
 * result goes on with whatever its variable held before.
 */
#pragma once
// Every operation of the texture interfaces answering IFX_E_NOT_SUPPORTED
// (or 0), for fakes that override only what their test needs:
//
//   class FakeManager final : public IFXComponent<FakeManager, TextureManagerStub> {
//    public:
//     using Answered = IFXInterfaceList<IFXTextureManager>;
//     ...
//   };

#include "IFXLocalImageTools.h"
#include "IFXParameterTable.h"
#include "IFXTextureImage.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "IFXTextureUsage.h"

// CreateImage and CreateTextureImage take identical parameters, so the compiler cannot tell when a
// fake overrides the wrong one; the code under test then still gets the refusal from here.
class TextureManagerStub : public IFXTextureManager {
 public:
  IFXRESULT Tick(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT NotifyDevice(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetTickDivider(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateTextureObject(IFXTextureObject**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateImage(IFXTextureObject*, U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT CreateTextureImage(IFXTextureObject*, U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
};

// An image passed to SetImage is not kept, and GetImage does not hand one back. A fake that plays
// a working object has to override the pair together, along with the counts its caller reads.
class TextureObjectStub : public IFXTextureObject {
 public:
  IFXRESULT ReleaseImages() override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImageCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetMaxImageCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT HasImage(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetImage(U32, IFXTextureImage*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImage(U32, IFXTextureImage**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT BindToDevice(IFXRenderLayer*, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT UnbindFromDevice(IFXRenderLayer*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }
};

class TextureImageStub : public IFXTextureImage {
 public:
  IFXRESULT SetImage(const TextureImageDesc*, const U8*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetImage(TextureImageDesc*, U8**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetCompressed(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetCompressed(U32*) override { return IFX_E_NOT_SUPPORTED; }
};

// GetValue and SetValue pass values as untyped pointers, so an override has to read or write
// exactly the type its caller uses.
class ParameterTableStub : public IFXParameterTable {
 public:
  IFXRESULT GetValue(U32, U32, void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetValue(U32, U32, const void*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyType(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT FindKeys(const char* const*, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyName(U32, const char**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetValueSize(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetKeyCount(U32*) override { return IFX_E_NOT_SUPPORTED; }
};

class LocalImageToolsStub : public IFXLocalImageTools {
 public:
  IFXRESULT Initialize(U32, IFXCoreServices*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Compress(IFXDataBlockQueue*, const TextureImageDesc*, const U8*, U32) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT Decompress(IFXDataBlockQueue*, TextureImageDesc*, U8**) override { return IFX_E_NOT_SUPPORTED; }
};

// SetUsage and AddUsage share a signature, so a test that tells replacing from adding has to
// override both.
class TextureUsageStub : public IFXTextureUsage {
 public:
  IFXRESULT GetUsage(U32*, U32*, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUsage(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddUsage(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetUsageShare(F32) override { return IFX_E_NOT_SUPPORTED; }
};
