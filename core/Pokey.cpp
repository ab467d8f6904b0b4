// Placeholder until the POKEY lands.
#include "core/Pokey.h"
namespace Pokey {
uint8_t buffer[POKEY_BUFFER_CAPACITY];
int32_t pokey_position;
void set_register(uint16_t, uint8_t) {}
void process(uint32_t) {}
void reset() {}
void clear() {}
}
