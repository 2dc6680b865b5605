/*
 * Checks the exact sequence of GL calls that a SkeletonDebugDrawer makes, without a display. Each
 * drawer gets a loader that hands out recording functions, and the calls land in one shared list,
 * so a test clears the list just before the drawing it wants to examine. The tests cover loading
 * and release of the library, the failed state, and the GL state that each kind of drawing changes
 * and puts back.
 */
#include <gtest/gtest.h>

#include "GLEntryPoints.h"
#include "GLRecorder.h"
#include "SkeletonDebugDrawer.h"

namespace {

using Calls = std::vector<std::string>;

Calls Names() {
  Calls names;
  for (const GLCall& call : RecordedGLCalls()) names.push_back(call.name);
  return names;
}

// Every drawing call of a drawer in the failed state.
void ExpectFailedState(SkeletonDebugDrawer& drawer) {
  const Vector3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ClearGLCalls();
  // In a working drawer, DrawText without a list base succeeds and draws nothing. Setting one
  // keeps that case apart from the failure expected here.
  drawer.SetListBase(1);
  EXPECT_EQ(drawer.GetStatus(), IFX_E_NOT_SET_UP);
  // Returns no status, so only the empty call list at the end shows that it did nothing.
  drawer.SetPointSize(4.0f);
  EXPECT_EQ(drawer.DrawPoints(p, 3, false, p), IFX_E_NOT_SET_UP);
  EXPECT_EQ(drawer.DrawLines(p, 3, true, false, p, 1.0f), IFX_E_NOT_SET_UP);
  EXPECT_EQ(drawer.DrawTriangles(p, p, 3, false, false, p, 0.5f), IFX_E_NOT_SET_UP);
  EXPECT_EQ(drawer.DrawText(p[0], "x", p[1]), IFX_E_NOT_SET_UP);
  EXPECT_TRUE(RecordedGLCalls().empty());
}

TEST(SkeletonDebugDrawerTest, TheLibraryFallsBackAndStaysLoadedForTheDrawersLifetime) {
  // Declared outside the block because the loader writes "release" through its pointer when the
  // drawer is destroyed.
  Calls events;
  {
    // Only the second name loads, which shows both the order of the attempts and the fallback.
    SkeletonDebugDrawer drawer(std::make_unique<FakeGLLoader>(&events, std::set<std::string>{"libGL.so"}));
    EXPECT_EQ(drawer.GetStatus(), IFX_SUCCESS);
    EXPECT_EQ(events, (Calls{"load libGL.so.1", "load libGL.so"}));
    ClearGLCalls();
    drawer.SetPointSize(2.0f);
    EXPECT_EQ(Names(), Calls{"glPointSize"});
    // Drawing loads nothing further: the entry points were found at construction.
    EXPECT_EQ(events.size(), 2u);
  }
  EXPECT_EQ(events, (Calls{"load libGL.so.1", "load libGL.so", "release"}));

  events.clear();
  SkeletonDebugDrawer first(std::make_unique<FakeGLLoader>(&events, std::set<std::string>{"libGL.so.1"}));
  EXPECT_EQ(first.GetStatus(), IFX_SUCCESS);
  // The first name that loads ends the search, so "libGL.so" is not tried.
  EXPECT_EQ(events, Calls{"load libGL.so.1"});
}

TEST(SkeletonDebugDrawerTest, WithoutTheLibraryOrAnEntryPointEveryCallAnswersNotSetUp) {
  Calls events;
  SkeletonDebugDrawer none(std::make_unique<FakeGLLoader>(&events, std::set<std::string>{}));
  // When no name loads, the loader is released while the drawer still exists, not at its
  // destruction.
  EXPECT_EQ(events, (Calls{"load libGL.so.1", "load libGL.so", "release"}));
  ExpectFailedState(none);

  // One absent entry point is enough to put the whole drawer in the failed state, even for calls
  // that would not use it.
  for (const char* missing : {"glBegin", "glVertex3fv", "glShadeModel"}) {
    SCOPED_TRACE(missing);
    SkeletonDebugDrawer partial(
        std::make_unique<FakeGLLoader>(nullptr, std::set<std::string>{"libGL.so.1"}, std::set<std::string>{missing}));
    ExpectFailedState(partial);
  }
  SkeletonDebugDrawer noLoader(nullptr);
  ExpectFailedState(noLoader);
}

TEST(SkeletonDebugDrawerTest, PointsAndLinesTakeOneColourOrOneEach) {
  SkeletonDebugDrawer drawer(WorkingGL());
  const Vector3 p[2] = {{1, 2, 3}, {4, 5, 6}};
  const Vector3 c[2] = {{1, 0, 0}, {0, 1, 0}};
  ClearGLCalls();
  // The flag asks for one colour per point, so glColor3fv comes before each vertex. Lighting is
  // switched off around the points because lit vertices would not show the plain colour.
  EXPECT_EQ(drawer.DrawPoints(p, 2, true, c), IFX_SUCCESS);
  EXPECT_EQ(Names(), (Calls{"glDisable", "glBegin", "glColor3fv", "glVertex3fv", "glColor3fv", "glVertex3fv", "glEnd",
                            "glEnable"}));
  EXPECT_EQ(RecordedGLCalls()[0].args[0], gl::kLighting);
  EXPECT_EQ(RecordedGLCalls()[1].args[0], gl::kPoints);
  EXPECT_EQ(RecordedGLCalls()[4].args, (std::vector<double>{0, 1, 0}));

  ClearGLCalls();
  // Without colours the drawer sets none, and GL's current colour applies.
  EXPECT_EQ(drawer.DrawPoints(p, 2, false, nullptr), IFX_SUCCESS);
  EXPECT_EQ(CountGLCalls("glColor3fv"), 0u);

  ClearGLCalls();
  // The first flag joins the points into a strip and the second, when false, uses c[0] for all of
  // them. The old line width is read before the new one is set, so that it can be put back.
  EXPECT_EQ(drawer.DrawLines(p, 2, true, false, c, 2.5f), IFX_SUCCESS);
  EXPECT_EQ(Names(), (Calls{"glDisable", "glGetFloatv", "glLineWidth", "glBegin", "glColor3fv", "glVertex3fv",
                            "glVertex3fv", "glEnd", "glEnable", "glLineWidth"}));
  const auto& calls = RecordedGLCalls();
  EXPECT_EQ(calls[1].args[0], gl::kLineWidth);
  EXPECT_EQ(calls[2].args[0], 2.5);
  EXPECT_EQ(calls[3].args[0], gl::kLineStrip);
  EXPECT_EQ(calls[4].args, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(calls[9].args[0], 3.0);  // the width saved before

  ClearGLCalls();
  // Without the strip flag each pair of points is a separate segment.
  drawer.DrawLines(p, 2, false, false, c, 1.0f);
  EXPECT_EQ(RecordedGLCalls()[3].args[0], gl::kLines);
}

TEST(SkeletonDebugDrawerTest, TrianglesBlendOnlyWithAnAlphaBelowOne) {
  SkeletonDebugDrawer drawer(WorkingGL());
  const Vector3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Vector3 n[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const Vector3 c[1] = {{0.5f, 0.5f, 0}};
  ClearGLCalls();
  EXPECT_EQ(drawer.DrawTriangles(p, n, 3, true, false, c, 1.0f), IFX_SUCCESS);
  Calls opaque{"glPushAttrib", "glPolygonMode", "glEnable", "glLightModeli", "glBegin", "glColor3fv"};
  // The normal goes before its vertex because glVertex takes the normal current at that moment.
  for (int i = 0; i < 3; ++i) opaque.insert(opaque.end(), {"glNormal3fv", "glVertex3fv"});
  opaque.insert(opaque.end(), {"glEnd", "glPopAttrib"});
  EXPECT_EQ(Names(), opaque);
  const auto& calls = RecordedGLCalls();
  // These two groups cover the culling switch and the polygon mode, so glPopAttrib restores both.
  EXPECT_EQ(calls[0].args[0], gl::kEnableBit | gl::kPolygonBit);
  EXPECT_EQ(calls[1].args, (std::vector<double>{gl::kFrontAndBack, gl::kFill}));
  EXPECT_EQ(calls[2].args[0], gl::kCullFace);
  EXPECT_EQ(calls[3].args, (std::vector<double>{gl::kLightModelTwoSide, 1}));
  EXPECT_EQ(calls[4].args[0], gl::kTriangleStrip);

  ClearGLCalls();
  EXPECT_EQ(drawer.DrawTriangles(p, n, 3, false, true, p, 0.25f), IFX_SUCCESS);
  // The pushed groups include neither the blend factors nor the depth mask. Those are therefore
  // queried before they change and set back by hand after glEnd.
  Calls blended{"glPushAttrib",  "glPolygonMode", "glEnable",    "glLightModeli", "glGetIntegerv", "glGetIntegerv",
                "glGetIntegerv", "glDepthMask",   "glEnable",    "glBlendFunc",   "glBegin"};
  for (int i = 0; i < 3; ++i) blended.insert(blended.end(), {"glColor4fv", "glNormal3fv", "glVertex3fv"});
  blended.insert(blended.end(), {"glEnd", "glBlendFunc", "glDepthMask", "glPopAttrib"});
  EXPECT_EQ(Names(), blended);
  // The reference still names the recorder's list, which now holds the calls made since the last
  // clear.
  EXPECT_EQ(calls[4].args[0], gl::kBlendSrc);
  EXPECT_EQ(calls[5].args[0], gl::kBlendDst);
  EXPECT_EQ(calls[6].args[0], gl::kDepthWritemask);
  // Depth writes are off while blending, so a translucent triangle does not hide what is drawn
  // behind it later.
  EXPECT_EQ(calls[7].args[0], 0);
  EXPECT_EQ(calls[8].args[0], gl::kBlend);
  EXPECT_EQ(calls[9].args, (std::vector<double>{gl::kSrcAlpha, gl::kOneMinusSrcAlpha}));
  EXPECT_EQ(calls[10].args[0], gl::kTriangles);
  // Vertices start at call 11 and take three calls each, so call 14 is the second vertex's colour:
  // p[1] with the alpha appended.
  EXPECT_EQ(calls[14].args, (std::vector<double>{1, 0, 0, 0.25}));
  // The saved factors and depth mask go back.
  EXPECT_EQ(calls[21].args, (std::vector<double>{0x0302, 0x0303}));
  EXPECT_EQ(calls[22].args[0], 1);
}

TEST(SkeletonDebugDrawerTest, TextNeedsAListBase) {
  SkeletonDebugDrawer drawer(WorkingGL());
  ClearGLCalls();
  // With no list base there are no glyph lists to call, and the text is skipped without an error.
  EXPECT_EQ(drawer.DrawText({1, 2, 3}, "3:Arm", {1, 1, 1}), IFX_SUCCESS);
  EXPECT_TRUE(RecordedGLCalls().empty());
  drawer.SetListBase(1000);
  EXPECT_EQ(drawer.DrawText({1, 2, 3}, "3:Arm", {1, 1, 1}), IFX_SUCCESS);
  // The colour comes before the raster position because glRasterPos captures the current colour;
  // set later, it would not affect the text.
  EXPECT_EQ(Names(), (Calls{"glColor3fv", "glRasterPos3fv", "glPushAttrib", "glListBase", "glCallLists", "glPopAttrib"}));
  const auto& calls = RecordedGLCalls();
  EXPECT_EQ(calls[1].args, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(calls[2].args[0], gl::kListBit);
  EXPECT_EQ(calls[3].args[0], 1000);
  // One list is called per byte, five for "3:Arm". GL adds the list base to each byte, so 'A' (65)
  // calls list 1065.
  EXPECT_EQ(calls[4].args, (std::vector<double>{5, gl::kUnsignedByte}));
  EXPECT_EQ(calls[4].text, "3:Arm");
}

// The system's loader opens real shared libraries by name.
TEST(SkeletonDebugDrawerTest, TheSystemLoaderOpensLibrariesByName) {
  SystemGLLoader loader;
  EXPECT_FALSE(loader.Load("libno-such-library.so.9"));
  // After a failed load there is no library to search, so even a common symbol is not found.
  EXPECT_EQ(loader.Find("strlen"), nullptr);
  // The same loader can be used again after a failed attempt.
  ASSERT_TRUE(loader.Load("libc.so.6"));
  EXPECT_NE(loader.Find("strlen"), nullptr);
  EXPECT_EQ(loader.Find("glNoSuchEntry"), nullptr);
}

}  // namespace
