#pragma once
// A second, deliberately plain reading of pair contraction for comparison with
// MRMGenerator: objects linked by pointer, sets searched linearly, an ordered
// multimap as the queue, and every pop tested afresh. It shares only the
// arithmetic (MRMQuadric, CostJitterTable) and reports through the same
// recorder seam, so two runs on one mesh must report the same contractions.

#include <vector>

#include "ContractionTestKit.h"

// Runs a whole generation the plain way and returns what it recorded.
std::vector<ContractionEvent> LiteralContraction(MRMMesh& mesh, const MRMAuthorParams* params = nullptr);

// The same with the shared counters put back to their start first.
std::vector<ContractionEvent> LiteralAfterReset(MRMMesh& mesh, const MRMAuthorParams* params = nullptr);
