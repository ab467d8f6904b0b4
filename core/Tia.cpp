// Placeholder until the TIA lands.
#include "core/Tia.h"
namespace Tia {
uint8_t buffer[TIA_BUFFER_CAPACITY];
int32_t tia_position;
void set_register(uint16_t, uint8_t) {}
void process(uint32_t) {}
void reset() {}
void clear() {}
}
