/*
 * Runs the converter inside the test's process, first to count its allocations and then repeatedly
 * with one of them failing. The count from CountRequests is the upper bound that FailEach steps
 * through, so both go through Convert and start from the same state.
 */
#include "ConversionSweep.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "BRXConverter.h"
#include "ConverterProgram.h"
#include "FailingNew.h"
#include "KTQConverter.h"
#include "MRMSharedState.h"

namespace allocation_sweep {

namespace {

constexpr ConverterSlot kTextScenes[] = {{"BRX", "the BRX reader", RunBRXConversion},
                                         {"KTQ", "the KTQ reader", RunKTQConversion}};
constexpr ConverterTable kTable{kTextScenes, {"", "no importer", nullptr}};

}  // namespace

int Convert(const Arguments& arguments) {
  // This state outlives a conversion; without the reset a run could depend on the ones before it.
  ResetSharedMRMStateForTests();
  return RunConverterProgram(arguments.list, kTable);
}

long CountRequests(const Arguments& arguments) {
  FailingNew none(-1);
  return Convert(arguments) == 0 ? FailingNew::Requests() : -1;
}

long FailEach(const Arguments& arguments, long requests, long stride, const std::function<void(const FailedRun&)>& check) {
  long failures = 0;
  for (long failing = 0; failing < requests; failing += stride) {
    SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(requests));
    FailedRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      // The scope ends the counting before the captured text is fetched and `check` runs, so their
      // allocations cannot fail.
      FailingNew one(failing);
      try {
        run.exitCode = Convert(arguments);
      } catch (...) {
        run.escaped = true;
      }
    }
    run.lines = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // An escaped exception leaves exitCode at 0 and is not counted here; `check` learns of it from
    // `escaped`.
    if (run.exitCode != 0) ++failures;
    check(run);
    std::filesystem::remove(arguments.output);
  }
  return failures;
}

}  // namespace allocation_sweep
