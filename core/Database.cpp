// Placeholder until the database lands.
#include "core/Database.h"
namespace Database {
std::string filename = "./zenthorix.dat";
bool lookup(const std::string&) { return false; }
}
