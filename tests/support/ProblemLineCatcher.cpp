/*
 * Collects lines in one static list, because the receiver is a plain function without an object;
 * the constructor empties it before installing Keep.
 */
#include "ProblemLineCatcher.h"

#include "ProblemLines.h"

namespace {

std::vector<std::string>& Caught() {
  static std::vector<std::string> lines;
  return lines;
}

void Keep(const char* line) { Caught().emplace_back(line); }

}  // namespace

ProblemLineCatcher::ProblemLineCatcher() {
  Caught().clear();
  SetProblemLineReceiver(Keep);
}

ProblemLineCatcher::~ProblemLineCatcher() { SetProblemLineReceiver(nullptr); }

const std::vector<std::string>& ProblemLineCatcher::Lines() const { return Caught(); }
