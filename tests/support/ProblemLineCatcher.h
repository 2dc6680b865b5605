#pragma once
// Catches the problem lines the engine and the builder give, for the length
// of a scope (one catcher at a time).

#include <string>
#include <vector>

class ProblemLineCatcher {
 public:
  ProblemLineCatcher();
  ~ProblemLineCatcher();
  ProblemLineCatcher(const ProblemLineCatcher&) = delete;
  ProblemLineCatcher& operator=(const ProblemLineCatcher&) = delete;

  // The lines so far, in order.
  const std::vector<std::string>& Lines() const;
};
