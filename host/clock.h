#pragma once
// CPU clock of the handheld's SoC, and the program's volume.
#include <atomic>
#include <cstdint>

constexpr uint32_t CPM_WINDOW_SIZE = 128;
constexpr uint32_t EMC_WINDOW_SIZE = 144;

extern int current_mhz;
extern std::atomic<int> master_volume;

void map_clock_registers();
void unmap_clock_registers();
void set_cpu_clock(int mhz);

// The two register windows (null when not mapped); in-memory copies except on the handheld.
volatile uint8_t* cpm_registers();
volatile uint8_t* emc_registers();

void volume_up();
void volume_down();
int get_volume();
void set_volume(int volume);  // kept in 0..100
