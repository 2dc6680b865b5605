#pragma once
// Lines in which engine components say what they refuse and where (a motion
// track a file cannot carry, say), for the program to show its user. Idle
// until a receiver is set: the engine itself prints nothing.

#include <string>

// Receives one line, without a line end.
using ProblemLineReceiver = void (*)(const char* line);

// Replaces the receiver; null silences the lines.
void SetProblemLineReceiver(ProblemLineReceiver receiver);
ProblemLineReceiver GetProblemLineReceiver();
// Hands the line to the receiver when one is set.
void ReportProblemLine(const std::string& line);
