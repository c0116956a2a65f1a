// Running a headless tool of the build (match_runner, ladder, lan_node's
// replays ...) from a test and reading what it printed.
#pragma once

#include <string>
#include <vector>

// The tool's path in the build folder (LATTICE_BINARY_DIR, else ".").
std::string ToolPath(const std::string &tool);

// Runs the tool with `args` (a shell word list) and returns everything it
// printed, stderr included. With `needSuccess`, a tool that could not be
// started or exited non-zero gives "".
std::string RunTool(const std::string &tool, const std::string &args, bool needSuccess = true);

// The lines of `text` that begin with `prefix`, in order.
std::vector<std::string> Lines(const std::string &text, const std::string &prefix);
