/*
 * Exercises the scheduler and its four task managers through a clock set by hand, so the test
 * decides how much time passes. A test registers recording tasks, moves the clock and calls
 * Service, usually through Step, then reads the recorded calls and the scheduler's times. Three
 * times matter: system time follows the clock, simulation time counts while the scheduler runs,
 * and step time is how far the simulation has been carried. Reference counts show what the
 * scheduler still holds: a count of 1 means that just the test's own pointer is left.
 */
#include "CIFXScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IFXNode.h"
#include "SchedulerTestKit.h"
#include "TestAllocators.h"

namespace cifx_scheduler_test {

namespace {

using namespace scheduler_test;

using SchedulerTest = SchedulerFixture;

// ---------------------------------------------------------------------------
// Clock

TEST_F(SchedulerTest, TheClockFollowsItsReadingsThroughStopsTogglesAndSuspension) {
  enum Action { kService, kRun, kStop, kSuspend, kToggle, kToggleStopped };
  struct Row {
    Action action;
    U32 now;
    U32 running, system, simulation, step, duration, frames;
  };
  // The rows form one run, so a row depends on the ones above it. The clock starts at 1000: the
  // first reading of 1100 gives system time 100. A reading adds its distance from the last one,
  // whichever way it lies, so after the step back from 1200 to 1180 system time is 220, 40 ahead
  // of the readings, and 1230 then gives 220 + 50 = 270.
  const Row rows[] = {
      {kService, 1100, 0, 100, 0, 0, 0, 1},         // never started: nothing is simulated
      {kRun, 1150, 1, 150, 0, 0, 0, 1},             // the 150 ms before are not simulated
      {kService, 1200, 1, 200, 50, 50, 50, 2},
      {kService, 1180, 1, 220, 70, 70, 20, 3},      // a reading 20 ms back still adds 20
      {kSuspend, 1230, 0, 270, 70, 70, 20, 3},
      {kService, 1300, 1, 340, 120, 120, 50, 4},    // restarted; the 70 ms suspended are skipped
      {kToggle, 1400, 1, 440, 120, 120, 50, 4},     // toggle on a running clock
      {kService, 1450, 0, 490, 270, 120, 50, 5},    // ... stops it within this Service
      {kService, 1500, 0, 540, 270, 120, 50, 6},    // stopped: simulation time stands
      {kToggleStopped, 1600, 0, 640, 270, 120, 50, 6},
      {kService, 1700, 1, 740, 270, 120, 50, 7},    // restarted for good, nothing new to step
      {kService, 1710, 1, 750, 280, 280, 10, 8},
      {kStop, 1720, 0, 760, 280, 280, 10, 8},
      {kService, 1800, 0, 840, 290, 280, 10, 9},    // the 10 ms before the stop count
      {kRun, 1900, 1, 940, 290, 280, 10, 9},
      {kService, 1905, 1, 945, 295, 295, 5, 10},
  };
  int line = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(++line));
    m_clock.Set(row.now);
    switch (row.action) {
      case kService:
        EXPECT_EQ(Scheduler().Service(nullptr), IFX_SUCCESS);
        break;
      case kRun:
        EXPECT_EQ(Scheduler().SetRunning(1, 0), IFX_SUCCESS);
        break;
      case kStop:
        EXPECT_EQ(Scheduler().SetRunning(0, 0), IFX_SUCCESS);
        break;
      case kSuspend:
        EXPECT_EQ(Scheduler().SuspendUntilService(), IFX_SUCCESS);
        break;
      // The second argument asks for a toggle: the call leaves the running state as it is and the
      // next Service flips it. At 1450 that Service still adds 490 - 340 = 150 ms to simulation
      // time, from 120 to 270, but takes no step, so step time stays at 120 until the Service at
      // 1710.
      case kToggle:
        EXPECT_EQ(Scheduler().SetRunning(1, 1), IFX_SUCCESS);
        break;
      // From a stopped clock the toggle starts it at the Service at 1700, with no time to simulate
      // yet. The one at 1710 then moves step time from 120 to 280 while the duration reads 10,
      // because the duration is the simulation time added, 280 - 270, and not the distance
      // stepped.
      case kToggleStopped:
        EXPECT_EQ(Scheduler().SetRunning(0, 1), IFX_SUCCESS);
        break;
    }
    // No row expects a running state, step or duration of 9, so a getter that leaves one of these
    // unwritten is caught.
    U32 running = 9, step = 9, duration = 9, frames = 9;
    EXPECT_EQ(Scheduler().IsRunning(&running), IFX_SUCCESS);
    EXPECT_EQ(running, row.running);
    EXPECT_EQ(Clock().SystemTime(), row.system);
    EXPECT_EQ(Clock().SimulationTime(), row.simulation);
    EXPECT_EQ(Scheduler().GetSimulationTime(&step), IFX_SUCCESS);
    EXPECT_EQ(step, row.step);
    EXPECT_EQ(Scheduler().GetStepDuration(&duration), IFX_SUCCESS);
    EXPECT_EQ(duration, row.duration);
    EXPECT_EQ(Scheduler().GetFrameCount(&frames), IFX_SUCCESS);
    EXPECT_EQ(frames, row.frames);
  }
  // Step time changes in five rows: to 50, 70, 120, 280 and 295.
  EXPECT_EQ(m_scene.world->modelGroupCalls, 5u);  // one collision step per step taken

  // No Service runs between this and the getter. The last reading was 1905 at system time 945, so
  // 45 ms more make 990.
  m_clock.Set(1950);
  U32 system = 0;
  EXPECT_EQ(Scheduler().GetSystemTime(&system), IFX_SUCCESS);  // reads the clock first
  EXPECT_EQ(system, 990u);
  EXPECT_EQ(Scheduler().GetSystemTime(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().GetFrameCount(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().IsRunning(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().GetSimulationTime(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().GetStepDuration(nullptr), IFX_E_NULL_ARGUMENT);
}

// The timed task is due at time 0 and still stays idle, because simulation time does not move
// before the clock is started. The executed count of 1 is the frame task alone.
TEST_F(SchedulerTest, AFreshSchedulerRunsFrameTasksOnly) {
  IFXPtr<RecordingTask> frames = NewTask();
  IFXPtr<RecordingTask> timed = NewTask();
  AddEveryFrame(frames.Get());
  Add(timed.Get(), 0, kStartRelativeMilliseconds, 0, 10, kRepeatMilliseconds);
  U32 executed = 0;
  for (int i = 0; i < 3; ++i) {
    m_clock.Advance(10);
    EXPECT_EQ(Scheduler().Service(&executed), IFX_SUCCESS);
    EXPECT_EQ(executed, 1u);
  }
  EXPECT_EQ(frames->calls.size(), 3u);
  EXPECT_TRUE(timed->calls.empty());
  EXPECT_EQ(m_scene.world->modelGroupCalls, 0u);
  EXPECT_EQ(StepTime(), 0u);
}

// A refused Service still writes its out value: executed goes from 7 to 0, so a caller that
// ignores the result does not read a stale count.
TEST_F(SchedulerTest, ServiceBeforeInitializeIsRefused) {
  IFXPtr<IFXScheduler> scheduler;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXScheduler, scheduler), IFX_SUCCESS);
  U32 executed = 7;
  EXPECT_EQ(scheduler->Service(&executed), IFX_E_NOT_SET_UP);
  EXPECT_EQ(executed, 0u);
  U32 frames = 9;
  scheduler->GetFrameCount(&frames);
  EXPECT_EQ(frames, 0u);  // nothing ticked
  EXPECT_EQ(scheduler->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
}

// ---------------------------------------------------------------------------
// Simulation tasks

// The skeleton's registration: due one frame after it was made, then at
// every frame.
TEST_F(SchedulerTest, ASkeletonStyleTaskRunsAtEveryServiceFromTheNextOne) {
  // Two empty Services bring the frame count to 2, so a start of one relative frame falls due in
  // frame 3. The limit of 0 below sets no end to the repeats.
  Step(0);
  Step(0);
  IFXPtr<RecordingTask> task = NewTask();
  U32 handle = 0;
  ASSERT_EQ(m_scene.simulation->AddTask(1, 0x21, 0, 1, 33, task.Get(), nullptr, 0, &handle), IFX_SUCCESS);
  for (U32 frame = 3; frame <= 5; ++frame) {
    Step(0);
    ASSERT_EQ(task->calls.size(), frame - 2);
    // The accumulated value counts frames since the first call: 0, 1 and 2 in frames 3, 4 and 5.
    // The total stays 0 because a task without a limit has no span to report. Elapsed stays 0
    // because it is measured in milliseconds and Step(0) moves no time.
    const Call& call = task->calls.back();
    EXPECT_EQ(call.kind, kTickMessageKind);
    EXPECT_EQ(call.handle, handle);
    EXPECT_EQ(call.tick.unit, kTickUnitFrames);
    EXPECT_EQ(call.tick.now, frame);
    EXPECT_EQ(call.tick.accumulated, frame - 3);
    EXPECT_EQ(call.tick.total, 0u);
    EXPECT_EQ(call.tick.elapsed, 0u);
  }
}

TEST_F(SchedulerTest, ACountLimitGivesExactlyThatManyExecutionsOnEitherList) {
  struct Row {
    U32 startKind, start, limit, interval, repeat;
  };
  const Row rows[] = {
      {kStartRelativeFrames, 1, 1, 1, kRepeatFrames},
      {kStartRelativeFrames, 1, 3, 1, kRepeatFrames},
      {kStartRelativeMilliseconds, 10, 1, 10, kRepeatMilliseconds},
      {kStartRelativeMilliseconds, 10, 3, 10, kRepeatMilliseconds},
  };
  // The rows share one scheduler whose clock and frame count keep moving, which is why the starts
  // are relative. Six steps leave room for more calls than the largest limit of 3, so a surplus
  // call would be counted.
  Start();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.startKind * 100 + row.limit);
    IFXPtr<RecordingTask> task = NewTask();
    const U32 handle = Add(task.Get(), row.start, row.startKind, row.limit, row.interval, row.repeat);
    for (int i = 0; i < 6; ++i) Step(10);
    ASSERT_EQ(task->calls.size(), row.limit);
    // The total is the span from the first to the last execution in the task's own unit: a limit
    // of 3 at an interval of 10 gives (3 - 1) * 10 = 20, and a limit of 1 gives 0.
    EXPECT_EQ(task->calls.back().tick.total, (row.limit - 1) * row.interval);
    EXPECT_EQ(m_scene.simulation->RemoveTask(handle), IFX_E_NO_TASK);  // gone with the last dispatch
    EXPECT_EQ(task->RefCount(), 1u);
  }
}

// One Service of 40 ms is cut at the due times: it steps to 10, to 25 and then to 40, where
// simulation time ends, which makes three collision steps. A task therefore sees the step time it
// asked for and not the 40 that the clock has reached.
TEST_F(SchedulerTest, TimeTasksStepTheSimulationThroughTheirDueTimes) {
  Start();
  IFXPtr<RecordingTask> first = NewTask();
  IFXPtr<RecordingTask> second = NewTask();
  Add(first.Get(), 10, kStartAbsoluteMilliseconds, 1, 0, kRepeatMilliseconds);
  Add(second.Get(), 25, kStartAbsoluteMilliseconds, 1, 0, kRepeatMilliseconds);
  EXPECT_EQ(Step(40), IFX_SUCCESS);
  EXPECT_EQ(m_scene.world->modelGroupCalls, 3u);  // a scene without collision models still steps
  ASSERT_EQ(first->calls.size(), 1u);
  ASSERT_EQ(second->calls.size(), 1u);
  EXPECT_EQ(first->calls[0].stepTime, 10u);
  EXPECT_EQ(first->calls[0].tick.now, 10u);
  EXPECT_EQ(first->calls[0].tick.unit, kTickUnitMilliseconds);
  EXPECT_EQ(second->calls[0].stepTime, 25u);
  EXPECT_EQ(StepTime(), 40u);

  // With collision models: the World's group gets one step record each.
  m_scene.world->modelGroupResult = IFX_SUCCESS;
  Add(first.Get(), 50, kStartAbsoluteMilliseconds, 1, 0, kRepeatMilliseconds);
  Add(second.Get(), 65, kStartAbsoluteMilliseconds, 1, 0, kRepeatMilliseconds);
  EXPECT_EQ(Step(40), IFX_SUCCESS);
  const std::vector<SimulationStep>& steps = m_scene.world->group->steps;
  ASSERT_EQ(steps.size(), 3u);
  // The columns are the step time, then the simulation time before and after the Service. The last
  // two are the same in the three records because they describe the whole Service, which went from
  // 40 to 80, and not the single step.
  const U32 expected[][3] = {{50, 40, 80}, {65, 40, 80}, {80, 40, 80}};
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].stepTime, expected[i][0]);
    EXPECT_EQ(steps[i].previousSimulationTime, expected[i][1]);
    EXPECT_EQ(steps[i].simulationTime, expected[i][2]);
    EXPECT_EQ(steps[i].scheduler, static_cast<IFXScheduler*>(&Scheduler()));
    EXPECT_EQ(steps[i].systemTaskManager, m_scene.system.Get());
  }
  EXPECT_EQ(second->calls.back().stepTime, 65u);
}

// Simulation time advances before the collision step runs, so the failed Service leaves it at 40
// with step time still 0. The next Service adds 10 and steps from 0 to 50 in one go. The failed
// step is recorded too, hence two records, and the second gives 40 as the previous simulation
// time.
TEST_F(SchedulerTest, AFailingCollisionStepEndsTheServiceWhereItStands) {
  Start();
  m_scene.world->modelGroupResult = IFX_SUCCESS;
  m_scene.world->group->result = IFX_E_MISSING_DATA;
  EXPECT_EQ(Step(40), IFX_E_MISSING_DATA);
  EXPECT_EQ(StepTime(), 0u);
  m_scene.world->group->result = IFX_SUCCESS;
  EXPECT_EQ(Step(10), IFX_SUCCESS);  // the next Service carries on from there
  EXPECT_EQ(StepTime(), 50u);
  const std::vector<SimulationStep>& steps = m_scene.world->group->steps;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].previousSimulationTime, 40u);
}

// Repeat kind 33 moves a time task to the frame list; 34 moves a frame task
// to the time list.
TEST_F(SchedulerTest, RepeatKindsMoveTasksBetweenTheLists) {
  Start();
  IFXPtr<RecordingTask> timed = NewTask();
  IFXPtr<RecordingTask> framed = NewTask();
  Add(timed.Get(), 10, kStartAbsoluteMilliseconds, 0, 2, kRepeatFrames);
  Add(framed.Get(), 1, kStartRelativeFrames, 0, 15, kRepeatMilliseconds);
  // Both tasks run in frame 1 at step time 10 and are then rescheduled in the unit of their repeat
  // kind. The timed task adds 2 frames and runs in frame 3; the framed one adds 15 ms and runs at
  // 25. Their next turns, frame 5 and 40 ms, lie beyond the third step at 30 ms, which leaves two
  // calls each.
  for (int i = 0; i < 3; ++i) Step(10);
  struct Expected {
    U32 unit, now, elapsed;
  };
  // Elapsed is the step time since the task's last call, in milliseconds whatever the unit says:
  // the timed task ran at 10 and again in frame 3 at 30, so it reads 20.
  const Expected timedCalls[] = {{kTickUnitMilliseconds, 10, 0}, {kTickUnitFrames, 3, 20}};
  const Expected framedCalls[] = {{kTickUnitFrames, 1, 0}, {kTickUnitMilliseconds, 25, 15}};
  const std::pair<RecordingTask*, const Expected*> tasks[] = {{timed.Get(), timedCalls}, {framed.Get(), framedCalls}};
  for (const auto& [task, expected] : tasks) {
    ASSERT_EQ(task->calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(task->calls[i].tick.unit, expected[i].unit);
      EXPECT_EQ(task->calls[i].tick.now, expected[i].now);
      EXPECT_EQ(task->calls[i].tick.elapsed, expected[i].elapsed);
    }
  }
}

TEST_F(SchedulerTest, RestartRunsEveryTaskOnceAndStartsItsCountOver) {
  Start();
  IFXPtr<RecordingTask> timed = NewTask();
  IFXPtr<RecordingTask> framed = NewTask();
  std::vector<std::string> order;
  timed->action = [&](RecordingTask&, SchedulerMessage*, IFXScheduler*) {
    order.push_back("timed");
    return IFX_SUCCESS;
  };
  framed->action = [&](RecordingTask&, SchedulerMessage*, IFXScheduler*) {
    order.push_back("framed");
    return IFX_SUCCESS;
  };
  Add(framed.Get(), 1, kStartRelativeFrames, 2, 1, kRepeatFrames);
  Add(timed.Get(), 10, kStartRelativeMilliseconds, 2, 10, kRepeatMilliseconds);
  Step(10);
  order.clear();
  // Both tasks have used one of their two executions by now. The restart gives them a call that
  // does not count against the limit, and then the full two again: 1 + 1 + 2 = 4. Four steps
  // follow, enough for a surplus call to show.
  ASSERT_EQ(Scheduler().ResetClock(), IFX_SUCCESS);
  EXPECT_EQ(order, (std::vector<std::string>{"timed", "framed"}));  // the time list first
  // This refers to a recorded call, so it is read before later steps record more. The total of 10
  // is (2 - 1) * 10, the whole span of the restarted count.
  const TickMessage& restartTimed = timed->calls.back().tick;
  EXPECT_EQ(restartTimed.unit, kTickUnitMilliseconds);
  EXPECT_EQ(restartTimed.accumulated, 0u);
  EXPECT_EQ(restartTimed.elapsed, 0u);
  EXPECT_EQ(restartTimed.total, 10u);
  EXPECT_EQ(restartTimed.now, 0u);
  EXPECT_EQ(framed->calls.back().tick.unit, kTickUnitFrames);

  Start();
  for (int i = 0; i < 4; ++i) Step(10);
  EXPECT_EQ(timed->calls.size(), 4u);  // one before, one at the restart, two more after it
  EXPECT_EQ(framed->calls.size(), 4u);
  // Step time counts from 0 again after the restart, so the last two calls come at 10 and 20.
  EXPECT_EQ(timed->calls.back().stepTime, 20u);
}

TEST_F(SchedulerTest, AddTaskChecksItsArgumentsInOrder) {
  Start();
  Step(10);
  Step(10);  // frame 2, step time 20
  IFXPtr<RecordingTask> task = NewTask();
  RecordingTask* t = task.Get();
  struct Row {
    U32 start, startKind, repeat;
    RecordingTask* task;
    IFXRESULT expected;
  };
  // Rows with two mistakes show which check comes first: the start kind before the repeat kind,
  // the repeat kind before a start already past, and a past start before the null task. A start
  // equal to the present is accepted: frame 2 and time 20 pass where 1 and 19 are refused.
  const Row rows[] = {
      {0, 0x13, 33, t, IFX_E_UNKNOWN_TASK_KIND},
      {0, 0x13, 35, t, IFX_E_UNKNOWN_TASK_KIND},
      {0, 0x21, 35, t, IFX_E_TASK_KIND},
      {1, 0x11, 35, t, IFX_E_TASK_KIND},
      {1, 0x11, 33, nullptr, IFX_E_UNKNOWN_TASK_KIND},  // an absolute start already past
      {19, 0x12, 34, t, IFX_E_UNKNOWN_TASK_KIND},
      {0, 0x21, 33, nullptr, IFX_E_NULL_ARGUMENT},
      {2, 0x11, 33, t, IFX_SUCCESS},
      {20, 0x12, 34, t, IFX_SUCCESS},
      {0, 0x22, 34, t, IFX_SUCCESS},
  };
  std::vector<U32> handles;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start * 1000 + row.startKind);
    U32 handle = 0;
    EXPECT_EQ(m_scene.simulation->AddTask(row.start, row.startKind, 0, 1, row.repeat, row.task, nullptr, 0, &handle),
              row.expected);
    if (row.expected == IFX_SUCCESS) handles.push_back(handle);
  }
  EXPECT_EQ(handles, (std::vector<U32>{1, 2, 3}));  // failures take no handle
  {
    // The block ends the allocation failure before the checks go on. The failed call must leave no
    // reference behind: the final count of 4 is the test's pointer plus the three accepted tasks.
    FailingAllocations none(0);
    EXPECT_EQ(m_scene.simulation->AddTask(0, 0x21, 0, 1, 33, t, nullptr, 0, nullptr), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(t->RefCount(), 4u);
}

TEST_F(SchedulerTest, ATaskThatRemovesItselfRunsOnceAndGoesAfterTheDispatch) {
  // Declared before the task, which reports its destruction through a pointer to this flag, so the
  // flag outlives it.
  bool destroyed = false;
  IFXPtr<RecordingTask> task = NewTask();
  task->destroyed = &destroyed;
  bool aliveAfterRemoval = false;
  // The removal must not free the task, because the task's own code is still running. The test's
  // pointer is gone by then, so the count of 2 seen here is held on the scheduler's side, and both
  // references are dropped by the time Step returns.
  task->action = [&](RecordingTask& self, SchedulerMessage* message, IFXScheduler*) {
    EXPECT_EQ(m_scene.simulation->RemoveTask(message->handle), IFX_SUCCESS);
    aliveAfterRemoval = !destroyed && self.RefCount() == 2;
    return IFX_SUCCESS;
  };
  const U32 handle = AddEveryFrame(task.Get());
  RecordingTask* raw = task.Get();
  task.Reset();  // only the scheduler holds it now
  Step(0);
  EXPECT_TRUE(aliveAfterRemoval);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(m_scene.simulation->RemoveTask(handle), IFX_E_NO_TASK);
  (void)raw;
}

// An interval of 0 would make a task due again at the very moment it just ran, and the Service
// would not get past time 10. It therefore means a single execution, even with a limit of 0, which
// otherwise repeats without end.
TEST_F(SchedulerTest, AnIntervalOfZeroRunsOnceAtItsTime) {
  Start();
  IFXPtr<RecordingTask> timed = NewTask();
  IFXPtr<RecordingTask> framed = NewTask();
  Add(timed.Get(), 10, kStartAbsoluteMilliseconds, 0, 0, kRepeatMilliseconds);
  Add(framed.Get(), 1, kStartRelativeFrames, 0, 0, kRepeatFrames);
  EXPECT_EQ(Step(20), IFX_SUCCESS);
  EXPECT_EQ(Step(20), IFX_SUCCESS);
  EXPECT_EQ(timed->calls.size(), 1u);
  EXPECT_EQ(framed->calls.size(), 1u);
  EXPECT_EQ(StepTime(), 40u);
}

TEST_F(SchedulerTest, RunUntilStepsToTheTargetAndEndsWhenTheClockStops) {
  IFXPtr<RecordingTask> task = NewTask();
  AddEveryFrame(task.Get());
  EXPECT_EQ(Scheduler().RunUntil(100, 33), IFX_E_GENERAL);  // stopped: nothing changes
  EXPECT_TRUE(task->calls.empty());

  Start();
  // The last turn is cut short to land on the target: 33, 66, 99 and then 1 ms more to 100.
  EXPECT_EQ(Scheduler().RunUntil(100, 33), IFX_SUCCESS);
  std::vector<U32> steps;
  for (const Call& call : task->calls) steps.push_back(call.stepTime);
  EXPECT_EQ(steps, (std::vector<U32>{33, 66, 99, 100}));

  // The first run made four calls. The fifth comes at 133 and the sixth at 166, where the task
  // stops the clock. One more turn runs the frame task without moving time, and AdvanceTime then
  // reports success although just 66 of the 1000 ms were simulated.
  task->action = [](RecordingTask& self, SchedulerMessage*, IFXScheduler* scheduler) {
    if (self.calls.size() == 6) scheduler->SetRunning(0, 0);
    return IFX_SUCCESS;
  };
  EXPECT_EQ(Scheduler().AdvanceTime(1000), IFX_SUCCESS);  // 33 at a time
  EXPECT_EQ(task->calls.size(), 7u);  // the turn after the stop simulates nothing and ends the run
  EXPECT_EQ(StepTime(), 166u);
}

// ---------------------------------------------------------------------------
// Key list and failure handlers

TEST_F(SchedulerTest, TheKeyListFindsTheNthNewestEntry) {
  IFXPtr<IFXSchedulerTaskList> list;
  ASSERT_EQ(m_scene.scheduler.Query(list), IFX_SUCCESS);
  ASSERT_EQ(list->AddEntry(5, 50), IFX_SUCCESS);
  ASSERT_EQ(list->AddEntry(6, 60), IFX_SUCCESS);
  ASSERT_EQ(list->AddEntry(5, 51), IFX_SUCCESS);
  struct Row {
    U32 key, n, found, value;
  };
  // The position n counts from 1 at the newest entry with that key, so key 5 gives 51 and then 50.
  // An n of 0, an n past the last match and an unknown key return 0 and write 0 over the 99.
  const Row rows[] = {{5, 1, 1, 51}, {5, 2, 1, 50}, {5, 3, 0, 0}, {5, 0, 0, 0}, {6, 1, 1, 60}, {7, 1, 0, 0}};
  for (const Row& row : rows) {
    U32 value = 99;
    EXPECT_EQ(list->FindEntry(row.key, row.n, &value), row.found);
    EXPECT_EQ(value, row.value);
  }
  U32 value = 0;
  // Removal takes the newest entry of the key, which brings the older value 50 back to the front.
  EXPECT_EQ(list->RemoveEntry(5, &value), 1u);
  EXPECT_EQ(value, 51u);
  EXPECT_EQ(list->FindEntry(5, 1, &value), 1u);
  EXPECT_EQ(value, 50u);
  EXPECT_EQ(list->RemoveEntry(8, &value), 0u);
  EXPECT_EQ(value, 0u);
  FailingAllocations none(0);
  EXPECT_EQ(list->AddEntry(1, 1), IFX_E_NO_MEMORY);
}

// The handlers write their names to one shared log, which keeps the order of calls between
// handlers. The calls list of a single handler cannot show that order.
class FailureHandlerTest : public SchedulerTest {
 protected:
  // The log pointer is static and shared by the handlers, so it is set for one test at a time and
  // cleared before m_log goes away with the fixture.
  void SetUp() override { RecordingHandler::log = &m_log; }
  void TearDown() override { RecordingHandler::log = nullptr; }
  // The returned id serves to remove the handler, and it is also the handle under which other
  // handlers register to hear of this one's failures.
  U32 AddHandler(RecordingHandler* handler, U32 handle) {
    U32 id = 0;
    EXPECT_EQ(Scheduler().AddFailureHandler(handler, handle, &id), IFX_SUCCESS);
    return id;
  }
  std::vector<std::string> m_log;
};

TEST_F(FailureHandlerTest, EveryHandlerOfAFailedTaskIsToldNewestFirst) {
  IFXPtr<RecordingTask> task = NewTask();
  task->result = IFX_E_MISSING_DATA;
  const U32 handle = AddEveryFrame(task.Get());
  IFXPtr<RecordingHandler> a = MakeHandler("a");
  IFXPtr<RecordingHandler> b = MakeHandler("b");
  IFXPtr<RecordingHandler> c = MakeHandler("c");
  AddHandler(a.Get(), handle);
  AddHandler(b.Get(), handle);
  const U32 newest = AddHandler(c.Get(), handle);
  // The temporary pointer is gone after this statement, so the scheduler's own reference keeps the
  // handler. It is registered for a different handle and must stay out of the log.
  AddHandler(MakeHandler("other").Get(), handle + 100);
  Step(0);
  EXPECT_EQ(m_log, (std::vector<std::string>{"c", "b", "a"}));
  ASSERT_EQ(a->calls.size(), 1u);
  EXPECT_EQ(a->calls[0], std::make_pair(handle, IFX_E_MISSING_DATA));

  m_log.clear();
  EXPECT_EQ(Scheduler().RemoveFailureHandler(newest), IFX_SUCCESS);
  EXPECT_EQ(c->RefCount(), 1u);
  Step(0);
  EXPECT_EQ(m_log, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(Scheduler().RemoveFailureHandler(newest), IFX_E_NO_TASK);

  m_log.clear();
  task->result = IFX_SUCCESS;  // a success tells nobody
  Step(0);
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ(Scheduler().AddFailureHandler(nullptr, handle, nullptr), IFX_E_NULL_ARGUMENT);
  FailingAllocations none(0);
  EXPECT_EQ(Scheduler().AddFailureHandler(a.Get(), handle, nullptr), IFX_E_NO_MEMORY);
}

TEST_F(FailureHandlerTest, AFailingHandlerPassesItsFailureToTheHandlersOfItsId) {
  // No task has this handle; the failure is reported directly. The chain is followed in depth:
  // chained is told before the next handler of handle 40 gets its turn. It receives the failing
  // handler's id and error, not those of the task.
  const U32 handle = 40;
  IFXPtr<RecordingHandler> first = MakeHandler("first");
  IFXPtr<RecordingHandler> failing = MakeHandler("failing", IFX_E_WRITE_ERROR);
  IFXPtr<RecordingHandler> chained = MakeHandler("chained");
  AddHandler(first.Get(), handle);
  const U32 failingId = AddHandler(failing.Get(), handle);
  AddHandler(chained.Get(), failingId);
  EXPECT_EQ(Scheduler().NotifyTaskExecuted(handle, IFX_E_GENERAL), IFX_SUCCESS);
  EXPECT_EQ(m_log, (std::vector<std::string>{"failing", "chained", "first"}));
  ASSERT_EQ(chained->calls.size(), 1u);
  EXPECT_EQ(chained->calls[0], std::make_pair(failingId, IFX_E_WRITE_ERROR));
}

TEST_F(FailureHandlerTest, OneFailureMakesAtMostTenHandlerCalls) {
  // A failing handler registered under its own id would tell itself for ever.
  IFXPtr<RecordingHandler> loop = MakeHandler("loop", IFX_E_GENERAL);
  // Ids come from a counter, so a first registration can name its own id in advance. The failure
  // of the handler then leads back to itself, and only the limit of ten calls ends the chain.
  const U32 ownId = 1;  // the counter's next value
  EXPECT_EQ(AddHandler(loop.Get(), ownId), ownId);
  EXPECT_EQ(Scheduler().NotifyTaskExecuted(ownId, IFX_E_GENERAL), IFX_SUCCESS);
  EXPECT_EQ(loop->calls.size(), 10u);

  m_log.clear();
  std::vector<IFXPtr<RecordingHandler>> many;
  // Twelve handlers wait on one handle. Newest first, ten calls go from 11 down to 2, and handlers
  // 1 and 0 are not told.
  for (int i = 0; i < 12; ++i) {
    many.push_back(MakeHandler(std::to_string(i)));
    AddHandler(many.back().Get(), 500);
  }
  Scheduler().NotifyTaskExecuted(500, IFX_E_GENERAL);
  ASSERT_EQ(m_log.size(), 10u);
  EXPECT_EQ(m_log.front(), "11");
  EXPECT_EQ(m_log.back(), "2");
  Scheduler().NotifyTaskExecuted(500, IFX_E_GENERAL);  // each failure has its own budget
  EXPECT_EQ(m_log.size(), 20u);
}

TEST_F(FailureHandlerTest, AHandlerMayRemoveHandlersWhileItRuns) {
  IFXPtr<RecordingHandler> a = MakeHandler("a");
  IFXPtr<RecordingHandler> b = MakeHandler("b");
  const U32 aId = AddHandler(a.Get(), 3);
  const U32 bId = AddHandler(b.Get(), 3);
  // The list of handlers changes under the running notification: b is told first and removes both
  // registrations, and a still gets its call. The counts of 1 afterwards show that any reference
  // taken for the notification is given back.
  b->action = [&] {
    Scheduler().RemoveFailureHandler(aId);
    Scheduler().RemoveFailureHandler(bId);
  };
  Scheduler().NotifyTaskExecuted(3, IFX_E_GENERAL);
  EXPECT_EQ(m_log, (std::vector<std::string>{"b", "a"}));  // told as they were when the failure came
  EXPECT_EQ(a->RefCount(), 1u);
  EXPECT_EQ(b->RefCount(), 1u);
  EXPECT_EQ(Scheduler().RemoveFailureHandler(aId), IFX_E_NO_TASK);
}

// ---------------------------------------------------------------------------
// Registrations across the managers

TEST_F(SchedulerTest, UnregisterReachesEveryManager) {
  IFXPtr<RecordingTask> task = NewTask();
  IFXPtr<FakeView> view(new FakeView);
  std::vector<U32> handles(6);
  handles[0] = AddEveryFrame(task.Get());
  ASSERT_EQ(m_scene.events->AddPointerTask(1, nullptr, nullptr, 0, task.Get(), nullptr, 0, &handles[1]), IFX_SUCCESS);
  ASSERT_EQ(m_scene.events->AddPointerTask(513, view.Get(), nullptr, 0, task.Get(), nullptr, 0, &handles[2]),
            IFX_SUCCESS);
  ASSERT_EQ(m_scene.events->AddBasicTask(1, 0, task.Get(), nullptr, 0, &handles[3]), IFX_SUCCESS);
  ASSERT_EQ(m_scene.messages->AddListener(1, 9, 0, task.Get(), nullptr, 0, &handles[4]), IFX_SUCCESS);
  ASSERT_EQ(m_scene.system->AddContactTask(0, task.Get(), nullptr, 0, &handles[5]), IFX_SUCCESS);
  // One reference is the test's and six belong to the registrations. Unregister gets the number
  // alone, without a manager, so the handles have to be distinct across the managers.
  EXPECT_EQ(task->RefCount(), 7u);
  for (U32 handle : handles) EXPECT_EQ(Scheduler().Unregister(handle), IFX_SUCCESS);
  EXPECT_EQ(task->RefCount(), 1u);
  EXPECT_EQ(view->RefCount(), 1u);
  // An unknown handle counts as a success too, so the results above prove little by themselves;
  // the reference counts and the refusals below do.
  EXPECT_EQ(Scheduler().Unregister(12345), IFX_SUCCESS);
  EXPECT_EQ(m_scene.simulation->RemoveTask(handles[0]), IFX_E_NO_TASK);
  EXPECT_EQ(m_scene.events->RemovePointerTask(handles[2]), IFX_E_NO_TASK);
  EXPECT_EQ(m_scene.events->RemoveBasicTask(handles[3]), IFX_E_NO_TASK);
  EXPECT_EQ(m_scene.messages->RemoveListener(handles[4]), IFX_E_NO_TASK);
  EXPECT_EQ(m_scene.system->RemoveTask(handles[5]), IFX_E_NO_TASK);
}

TEST_F(SchedulerTest, ANodesTeardownUnregistersItsTasksThroughTheScheduler) {
  IFXPtr<IFXNode> node;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXGroup, node), IFX_SUCCESS);
  ASSERT_EQ(node->SetSceneGraph(m_scene.sceneGraph.Get()), IFX_SUCCESS);
  IFXPtr<RecordingTask> task = NewTask();
  const U32 handle = AddEveryFrame(task.Get());
  // The node's entry takes no reference on the task: the count stays at 2, the test's and the
  // scheduler's. When the node goes away, the stored handle is enough to have the scheduler drop
  // the task.
  ASSERT_EQ(node->AddSchedulerEntry(handle, 7), IFX_SUCCESS);
  EXPECT_EQ(task->RefCount(), 2u);
  node.Reset();
  EXPECT_EQ(task->RefCount(), 1u);
  EXPECT_EQ(m_scene.simulation->RemoveTask(handle), IFX_E_NO_TASK);
}

TEST_F(SchedulerTest, TheManagersAnswerOnlyTheBaseInterfaceAndKeepTheSchedulerAlive) {
  IFXPtr<IFXSimulationTaskManager> simulation;
  ASSERT_EQ(Scheduler().GetSimulationTaskManager(simulation.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(simulation.Get(), m_scene.simulation.Get());
  // References to a manager are counted on the scheduler, so the query on the manager below raises
  // the scheduler's own count by 1.
  const U32 count = Scheduler().RefCount();
  IFXPtr<IFXBaseInterface> base;
  EXPECT_EQ(simulation->QueryInterface(IID_IFXBaseInterface, base.Receive()), IFX_SUCCESS);
  EXPECT_EQ(Scheduler().RefCount(), count + 1);
  // Starts as a non-null value, so the null found later shows that a failed query writes its out
  // pointer.
  void* out = &out;
  EXPECT_EQ(simulation->QueryInterface(IID_IFXScheduler, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(simulation->QueryInterface(IID_IFXBaseInterface, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().GetSimulationTaskManager(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().GetEventTaskManager(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().GetMessageTaskManager(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(Scheduler().GetSystemTaskManager(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_scene.scheduler->QueryInterface(IID_IFXNode, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, nullptr);

  // A manager alone keeps the whole scheduler.
  IFXPtr<IFXScheduler> scheduler;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXScheduler, scheduler), IFX_SUCCESS);
  IFXPtr<IFXMessageTaskManager> messages;
  ASSERT_EQ(scheduler->GetMessageTaskManager(messages.ReceiveTyped()), IFX_SUCCESS);
  scheduler.Reset();
  U32 id = 0;
  EXPECT_EQ(messages->NewMessageId(&id), IFX_SUCCESS);
  EXPECT_EQ(id, 1u);
}

// Resetting from inside a task empties every list; the task that asked is
// freed only once its dispatch is over.
TEST_F(SchedulerTest, ResetFromInsideATaskIsSafeOnEveryList) {
  enum Where { kTime, kFrame, kListener, kDeferred, kWatcher, kPointer, kBasic, kContact };
  for (Where where : {kTime, kFrame, kListener, kDeferred, kWatcher, kPointer, kBasic, kContact}) {
    SCOPED_TRACE(where);
    // The turns share one scheduler, and the Reset in the turn before left its clock stopped, so
    // it has to be started again for the time tasks to run.
    Start();
    bool destroyed = false;
    // Starts false and is set inside the action, so it also proves that the resetter was called.
    bool aliveInside = false;
    IFXPtr<RecordingTask> resetter = NewTask();
    resetter->destroyed = &destroyed;
    resetter->action = [&](RecordingTask&, SchedulerMessage*, IFXScheduler* scheduler) {
      scheduler->Reset();
      aliveInside = !destroyed;
      return IFX_SUCCESS;
    };
    // The bystander stands on several lists at once. Its count of 1 at the end shows that Reset
    // emptied those as well, and not just the list being walked.
    IFXPtr<RecordingTask> bystander = NewTask();
    AddEveryFrame(bystander.Get());
    Add(bystander.Get(), 0, kStartRelativeMilliseconds, 0, 1, kRepeatMilliseconds);
    m_scene.messages->AddListener(1, 7, 0, bystander.Get(), nullptr, 0, nullptr);
    m_scene.system->AddObject(bystander.Get());

    TargetMessage message;
    message.kind = kTargetMessageKind;
    message.id = 7;
    message.size = sizeof(message);
    PointerEvent pointer;
    pointer.kind = kPointerEventKind;
    pointer.subtype = 1;
    BasicEvent basic;
    basic.kind = kBasicEventKind;
    basic.subtype = 1;
    IFXPtr<FakeModelPair> pair(new FakeModelPair);
    FakeCollisionObject collision;
    IFXPtr<IFXModel> model = MakeModel(&collision);
    pair->models[0] = pair->models[1] = model.Get();
    U32 watched = 0;
    switch (where) {
      case kTime:
        Add(resetter.Get(), 5, kStartRelativeMilliseconds, 0, 1, kRepeatMilliseconds);
        Step(10);
        break;
      case kFrame:
        AddEveryFrame(resetter.Get());
        Step(10);
        break;
      case kListener:
        m_scene.messages->AddListener(1, 7, 0, resetter.Get(), nullptr, 0, nullptr);
        m_scene.messages->PostMessage(&message);
        break;
      case kDeferred:
        m_scene.messages->AddListener(1, 7, 0, resetter.Get(), nullptr, 0, nullptr);
        // Two messages are held back, so one is still waiting when the delivery of the first makes
        // the resetter call Reset.
        Scheduler().SetDeferMessages(1);
        m_scene.messages->PostMessage(&message);
        m_scene.messages->PostMessage(&message);
        Scheduler().SetDeferMessages(0);
        Step(10);
        break;
      case kWatcher:
        // The listener's id is the handle of another task here, so it is that task's run within
        // Step that reaches the resetter.
        watched = AddEveryFrame(bystander.Get());
        m_scene.messages->AddListener(2, watched, 0, resetter.Get(), nullptr, 0, nullptr);
        Step(10);
        break;
      case kPointer:
        m_scene.events->AddPointerTask(1, nullptr, nullptr, 0, resetter.Get(), nullptr, 0, nullptr);
        m_scene.events->DispatchPointerEvent(&pointer);
        break;
      case kBasic:
        m_scene.events->AddBasicTask(1, 0, resetter.Get(), nullptr, 0, nullptr);
        m_scene.events->DispatchBasicEvent(&basic);
        break;
      case kContact:
        m_scene.system->AddContactTask(0, resetter.Get(), nullptr, 0, nullptr);
        m_scene.system->DispatchContact(0, pair.Get());
        break;
    }
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(resetter->RefCount(), 1u);  // the scheduler let go once the dispatch ended
    EXPECT_EQ(bystander->RefCount(), 1u);
    resetter.Reset();
    EXPECT_TRUE(destroyed);
    U32 running = 1;
    Scheduler().IsRunning(&running);
    EXPECT_EQ(running, 0u);
  }
}

}  // namespace

}  // namespace cifx_scheduler_test
