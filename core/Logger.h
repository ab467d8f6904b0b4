#pragma once
// The core's reporting helper. It shows nothing; it keeps the recent messages
// so callers (and tests) can see the exact wording of a failure.
#include <string>
#include <vector>

namespace Logger {

struct Entry {
    std::string message;
    std::string module;  // empty for info lines
};

void error(const std::string& message, const std::string& module);
void info(const std::string& message);

// The last error and the last info line since the last clear.
const std::string& last_error();
const std::string& last_module();
const std::string& last_info();
// All error entries since the last clear (bounded: the oldest are dropped).
const std::vector<Entry>& errors();
void clear();

}  // namespace Logger
