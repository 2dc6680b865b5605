/*
 * Forwards each reported line to one process-wide receiver, as a pointer into the caller's string,
 * or drops it.
 */
#include "ProblemLines.h"

namespace {

ProblemLineReceiver g_receiver = nullptr;

}  // namespace

void SetProblemLineReceiver(ProblemLineReceiver receiver) { g_receiver = receiver; }

ProblemLineReceiver GetProblemLineReceiver() { return g_receiver; }

void ReportProblemLine(const std::string& line) {
  if (g_receiver) g_receiver(line.c_str());
}
