/*
 * Checks that a typed handle yields its pointer only for the type it was made with, and that
 * cloned or offset references change element but keep their type and container markers.
 */
#include "ElementHandle.h"

#include <gtest/gtest.h>

namespace {

TEST(ElementHandleTest, EmptyAndTypedAccess) {
  ElementHandle empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Get<int>(), nullptr);
  EXPECT_EQ(empty.Reference(), nullptr);
  // A null element makes an empty handle, even with a container kind given.
  EXPECT_TRUE(ElementHandle::On<int>(nullptr, &ContainerKind::list).IsEmpty());

  int value = 3;
  const ElementHandle handle = ElementHandle::On(&value, &ContainerKind::objectArray);
  EXPECT_EQ(handle.Get<int>(), &value);
  EXPECT_EQ(handle.Get<float>(), nullptr);
}

TEST(ElementReferenceTest, CloneAndOffsetKeepTheContainerMarker) {
  int values[4] = {};
  const ElementReference reference(&values[1], ElementKind<int>::Marker(), &ContainerKind::list);
  // A null base means the reference's own element.
  const auto onBase = reference.Clone(nullptr);
  ASSERT_NE(onBase, nullptr);
  EXPECT_EQ(onBase->Element(), &values[1]);
  const auto other = reference.Clone(&values[3]);
  EXPECT_EQ(other->Element(), &values[3]);
  EXPECT_EQ(other->Base(), &values[3]);
  EXPECT_EQ(other->Container(), &ContainerKind::list);
  EXPECT_EQ(other->Kind(), ElementKind<int>::Marker());
  // The offset counts bytes: two ints on from values[1] is values[3].
  const auto moved = reference.Offset(2 * sizeof(int));
  EXPECT_EQ(moved->Element(), &values[3]);
  EXPECT_EQ(moved->Container(), &ContainerKind::list);
  EXPECT_NE(ElementKind<int>::Marker(), ElementKind<float>::Marker());
}

}  // namespace
