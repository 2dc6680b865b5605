#pragma once
// The one implementation of reference counting and QueryInterface that every
// component shares, and the factories the component table calls.
//
//   class CIFXThing final : public IFXComponent<CIFXThing, IFXThing, IFXOther> {...};
//
// The component answers IFXBaseInterface and every listed interface (and each
// interface's IFX base classes the component names in `Answered`, see below).
// One count covers the whole object. Hooks a component may declare:
//   using Answered = IFXInterfaceList<IFXThing, IFXThingBase, ...>;
//       the interfaces QueryInterface answers (default: the listed bases); the
//       first one is handed out for IFXBaseInterface.
//   void* QueryOther(const IFXIID& iid);
//       asked after the list: sub-objects and aliases; nullptr if not answered.
//       The result is AddRef'ed through the component's own count.
//   static constexpr bool kKeepsOutOnFailure = true;
//       a failed QueryInterface leaves *out as it was instead of nulling it.
//   void OnFinalRelease();
//       teardown that calls virtual operations, run inside the last Release
//       before the object is deleted.

#include <new>
#include <type_traits>

#include "CatchNoMemory.h"
#include "IFXBaseInterface.h"

template <class... Interfaces>
struct IFXInterfaceList {};

namespace ifx_component_detail {

template <class Derived, class First, class... Rest>
void* FindInterface(Derived* self, const IFXIID& iid, IFXInterfaceList<First, Rest...>) {
  if (iid == First::kIID) return static_cast<First*>(self);
  if constexpr (sizeof...(Rest) > 0) {
    return FindInterface(self, iid, IFXInterfaceList<Rest...>{});
  } else {
    return nullptr;
  }
}

template <class Derived, class First, class... Rest>
void* BaseInterface(Derived* self, IFXInterfaceList<First, Rest...>) {
  return static_cast<IFXBaseInterface*>(static_cast<First*>(self));
}

}  // namespace ifx_component_detail

// GCC 11 and 12 at -O2 miscompile a virtual call that a derived class's code
// makes once it is inlined into a method of a base that has internal linkage
// and is never a complete object: they fold the call to "unreachable" although
// the object's table holds the target. IFXComponent<C, ...> for a component C
// in an anonymous namespace is such a base, and a final-release teardown that
// takes and drops a reference to its own object makes such a call. The
// smallest program showing it is tests/engine/component/GccDevirtualization_test.cpp.
// Destroy alone is compiled with devirtualisation off; clang needs nothing.
#if defined(__GNUC__) && !defined(__clang__)
#define IFX_NO_DEVIRTUALIZE [[gnu::optimize("no-devirtualize")]]
#else
#define IFX_NO_DEVIRTUALIZE
#endif

template <class Derived, class... Interfaces>
class IFXComponent : public Interfaces... {
 public:
  using Answered = IFXInterfaceList<Interfaces...>;

  U32 AddRef() final { return ++m_refCount; }

  U32 Release() final {
    if (m_refCount == 0) return 0;  // already being destroyed
    if (--m_refCount != 0) return m_refCount;
    Destroy();
    return 0;
  }

  IFXRESULT QueryInterface(const IFXIID& iid, void** out) final {
    if (out == nullptr) return IFX_E_NULL_ARGUMENT;
    Derived* self = static_cast<Derived*>(this);
    using List = typename Derived::Answered;
    void* found = nullptr;
    if (iid == IID_IFXBaseInterface) {
      found = ifx_component_detail::BaseInterface(self, List{});
    } else {
      found = ifx_component_detail::FindInterface(self, iid, List{});
    }
    if constexpr (requires { self->QueryOther(iid); }) {
      if (found == nullptr) found = self->QueryOther(iid);
    }
    if (found == nullptr) {
      if constexpr (!KeepsOutOnFailure()) *out = nullptr;
      return IFX_E_NOT_SUPPORTED;
    }
    AddRef();
    *out = found;
    return IFX_SUCCESS;
  }

  U32 RefCount() const { return m_refCount; }

 protected:
  IFXComponent() = default;
  IFXComponent(const IFXComponent&) = delete;
  IFXComponent& operator=(const IFXComponent&) = delete;
  ~IFXComponent() = default;

 private:
  // With devirtualisation off (see IFX_NO_DEVIRTUALIZE); GCC then keeps it, and
  // the teardown inlined into it, out of Release.
  IFX_NO_DEVIRTUALIZE void Destroy() {
    Derived* self = static_cast<Derived*>(this);
    if constexpr (requires { self->OnFinalRelease(); }) {
      m_refCount = 1;  // teardown may take and drop references to this object
      self->OnFinalRelease();
    }
    delete self;
  }

  static constexpr bool KeepsOutOnFailure() {
    if constexpr (requires { Derived::kKeepsOutOnFailure; }) {
      return Derived::kKeepsOutOnFailure;
    } else {
      return false;
    }
  }

  U32 m_refCount = 0;
};

// An interface implemented by a member object of a component (a second table
// of operations inside the same object): its counting and QueryInterface act
// on the owner, so the owner's one count covers it.
template <class Interface, class Owner>
class IFXSubObject : public Interface {
 public:
  explicit IFXSubObject(Owner& owner) : m_owner(owner) {}
  U32 AddRef() final { return m_owner.AddRef(); }
  U32 Release() final { return m_owner.Release(); }
  IFXRESULT QueryInterface(const IFXIID& iid, void** out) final {
    return m_owner.QueryInterface(iid, out);
  }

 protected:
  Owner& GetOwner() { return m_owner; }

 private:
  Owner& m_owner;
};

// The factory every component with a factory of its own follows: make the
// object, hold it while asking for the interface, drop the hold, so that a
// failed query leaves nothing behind.
template <class Component>
IFXRESULT IFXMakeComponent(const IFXIID& iid, void** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  // A constructor whose members allocate may throw for want of memory.
  Component* component = nullptr;
  if (IFXFAILURE(CatchNoMemory([&] { component = new (std::nothrow) Component(); }))) return IFX_E_NO_MEMORY;
  if (component == nullptr) return IFX_E_NO_MEMORY;
  component->AddRef();
  IFXRESULT result = IFX_SUCCESS;
  // A component whose constructor can fail says so through CreationResult();
  // a failed one is destroyed and its result handed back.
  if constexpr (requires { component->CreationResult(); }) result = component->CreationResult();
  if (IFXSUCCESS(result)) result = component->QueryInterface(iid, out);
  component->Release();
  return result;
}

// Process-wide single instance: while one lives, creation hands it out again.
// The component derives from IFXSingleInstance<Component> as well.
template <class Component>
class IFXSingleInstance {
 public:
  // Read only once the instance is fully constructed.
  static Component* Live() { return static_cast<Component*>(s_live); }

 protected:
  IFXSingleInstance() { s_live = this; }
  ~IFXSingleInstance() { s_live = nullptr; }
  IFXSingleInstance(const IFXSingleInstance&) = delete;
  IFXSingleInstance& operator=(const IFXSingleInstance&) = delete;

 private:
  static inline IFXSingleInstance* s_live = nullptr;
};

template <class Component>
IFXRESULT IFXMakeSingleInstance(const IFXIID& iid, void** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (Component* live = IFXSingleInstance<Component>::Live()) return live->QueryInterface(iid, out);
  return IFXMakeComponent<Component>(iid, out);
}
