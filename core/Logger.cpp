#include "core/Logger.h"

namespace Logger {

namespace {
constexpr size_t MAX_KEPT = 32;
std::string last_error_text;
std::string last_module_text;
std::string last_info_text;
std::vector<Entry> error_entries;
}  // namespace

void error(const std::string& message, const std::string& module) {
    last_error_text = message;
    last_module_text = module;
    if (error_entries.size() >= MAX_KEPT) error_entries.erase(error_entries.begin());
    error_entries.push_back({message, module});
}

void info(const std::string& message) { last_info_text = message; }

const std::string& last_error() { return last_error_text; }
const std::string& last_module() { return last_module_text; }
const std::string& last_info() { return last_info_text; }
const std::vector<Entry>& errors() { return error_entries; }

void clear() {
    last_error_text.clear();
    last_module_text.clear();
    last_info_text.clear();
    error_entries.clear();
}

}  // namespace Logger
