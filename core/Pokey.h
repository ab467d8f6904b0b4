#pragma once
// POKEY sound: four channels, event driven, into PokeySampleBuffer.
#include <cstdint>

namespace Pokey {

constexpr uint32_t POKEY_BUFFER_CAPACITY = 624;
constexpr uint32_t POKEY_NEVER = 0x7FFFFFFF;

extern uint8_t buffer[POKEY_BUFFER_CAPACITY];  // PokeySampleBuffer, samples 8-248
extern int32_t pokey_position;

void set_register(uint16_t address, uint8_t value);  // 0x4000-0x4008
void process(uint32_t count);
// What the frame driver uses instead of process: queue owes one more call of
// process(count), made at the next register write, process, reset, clear or flush
// (the end of the frame), with the same result as making it at once.
void queue(uint32_t count);
void flush();
void reset();
void clear();

}  // namespace Pokey
