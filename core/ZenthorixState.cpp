// Placeholder until save states land.
#include "core/Zenthorix.h"
namespace Zenthorix {
bool save_state(const std::string&, bool) { return false; }
bool load_state(const std::string&) { return false; }
}
