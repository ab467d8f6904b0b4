// Placeholder until the clock and volume land.
#include "host/clock.h"
int current_mhz = 200;
std::atomic<int> master_volume{50};
void map_clock_registers() {}
void unmap_clock_registers() {}
void set_cpu_clock(int) {}
volatile uint8_t* cpm_registers() { return nullptr; }
volatile uint8_t* emc_registers() { return nullptr; }
void volume_up() {}
void volume_down() {}
int get_volume() { return master_volume; }
