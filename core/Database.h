#pragma once
// Game records keyed by the ROM digest, read from "./zenthorix.dat".
#include <string>

namespace Database {

extern std::string filename;

bool lookup(const std::string& digest);

}  // namespace Database
