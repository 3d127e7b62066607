#pragma once

#include <CLI/CLI.hpp>

// sinkhole-adconfig week-plan FILE [--indent N]: reads a weekly notification plan and prints it
// back in its written form on standard output. Sets `status` to 0 when the plan reads, 1 when it
// is refused or unreadable.
void AddWeekPlan(CLI::App& app, int& status);
