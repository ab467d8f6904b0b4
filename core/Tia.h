#pragma once
// TIA sound: two channels sampled twice per scanline into TiaSampleBuffer.
#include <cstdint>

namespace Tia {

constexpr uint32_t TIA_BUFFER_CAPACITY = 624;

extern uint8_t buffer[TIA_BUFFER_CAPACITY];  // TiaSampleBuffer, samples 0-120
extern int32_t tia_position;

void set_register(uint16_t address, uint8_t value);  // 0x15-0x1A
void process(uint32_t count);
// What the frame driver uses instead of process: queue owes count more samples,
// made at the next register write, process, clear or flush (the end of the frame),
// with the same result as making them at once; reset drops them with the rest.
void queue(uint32_t count);
void flush();
void reset();
void clear();

}  // namespace Tia
