/*
 * Programs the processor's clock and memory refresh through two register windows, and sends the
 * program's volume to the sound mixer. Mapping has to come first, because a speed change made
 * without windows is recorded but reaches no register. Unmapping first returns to 200 MHz while
 * the windows can still be written. The volume lives in one atomic value, and each change clamps
 * it before passing it to the mixer.
 */
#include "host/clock.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#ifdef ZENTHORIX_JZ4740
#include <sys/mman.h>
#endif

#if __has_include(<sys/soundcard.h>)
#include <sys/soundcard.h>
#endif
#ifndef SOUND_MIXER_WRITE_VOLUME
#define SOUND_MIXER_WRITE_VOLUME 0xC0044D00
#endif

int current_mhz = 200;
std::atomic<int> master_volume{50};

namespace {

constexpr uint32_t CPM_USB_DIVIDER = 0x6C;
constexpr uint32_t CPM_CONTROL = 0x00;
constexpr uint32_t CPM_PLL = 0x10;
constexpr uint32_t EMC_REFRESH_CONSTANT = 0x8C;
constexpr uint32_t EMC_REFRESH_COUNTER = 0x88;
constexpr uint32_t CPM_CONTROL_VALUE = 0x40022220;

volatile uint8_t* cpm_window = nullptr;
volatile uint8_t* emc_window = nullptr;

#ifdef ZENTHORIX_JZ4740
constexpr off_t CPM_BASE = 0x10000000;
constexpr off_t EMC_BASE = 0x13010000;
int mem_fd = -1;
#else
// Off the handheld those physical addresses belong to other hardware: write here instead.
uint8_t cpm_memory[CPM_WINDOW_SIZE];
uint8_t emc_memory[EMC_WINDOW_SIZE];
#endif

void write32(volatile uint8_t* window, uint32_t offset, uint32_t value) {
    *reinterpret_cast<volatile uint32_t*>(window + offset) = value;
}

void write16(volatile uint8_t* window, uint32_t offset, uint16_t value) {
    *reinterpret_cast<volatile uint16_t*>(window + offset) = value;
}

void program_clock(uint32_t hz) {
    const uint32_t period_ns = 1000000000u / hz;
    // All divisions truncate: at 200 MHz the period is 5 ns, 15625 / 5 is 3125, shifted right by 6
    // gives 48, and the result is 49. At 430 MHz the period truncates to 2 ns and the result is
    // 123.
    uint32_t refresh = ((15625u / period_ns) >> 6) + 1;
    if (refresh > 255) refresh = 255;
    if (cpm_window) {
        // Needs hz of at least 96 MHz, or the subtraction wraps around. 200 MHz gives 2 - 1 = 1
        // and 430 MHz gives 4 - 1 = 3.
        write32(cpm_window, CPM_USB_DIVIDER, hz / 96000000u - 1);
        write32(cpm_window, CPM_CONTROL, CPM_CONTROL_VALUE);
        // The multiplier moves in steps of 6 MHz: 200 and 203 MHz both give 33 - 2 = 31 in the
        // bits from 23 up.
        write32(cpm_window, CPM_PLL, ((hz / 6000000u - 2) << 23) | 0x120);
    }
    if (emc_window) {
        write16(emc_window, EMC_REFRESH_CONSTANT, uint16_t(refresh));
        write16(emc_window, EMC_REFRESH_COUNTER, uint16_t(refresh));
    }
}

void write_mixer() {
    // One copy is clamped and sent, so a change from another thread cannot slip in between.
    int v = master_volume;
    if (v > 100) v = 100;
    if (v < 0) v = 0;
    const int fd = open("/dev/mixer", O_WRONLY);
    if (fd < 0) return;
    // Left channel in the low byte, right in the next: a volume of 50 becomes 0x3232.
    int both = v | (v << 8);
    ioctl(fd, SOUND_MIXER_WRITE_VOLUME, &both);
    close(fd);
}

}  // namespace

void map_clock_registers() {
#ifdef ZENTHORIX_JZ4740
    mem_fd = open("/dev/mem", O_RDWR | O_SYNC);
    if (mem_fd < 0) return;
    void* cpm = mmap(nullptr, CPM_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, mem_fd, CPM_BASE);
    void* emc = mmap(nullptr, EMC_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, mem_fd, EMC_BASE);
    // mmap reports failure with MAP_FAILED, which is not null, while the register writes test for
    // null. Either window may be missing without the other.
    cpm_window = cpm == MAP_FAILED ? nullptr : static_cast<volatile uint8_t*>(cpm);
    emc_window = emc == MAP_FAILED ? nullptr : static_cast<volatile uint8_t*>(emc);
#else
    std::memset(cpm_memory, 0, sizeof cpm_memory);
    std::memset(emc_memory, 0, sizeof emc_memory);
    cpm_window = cpm_memory;
    emc_window = emc_memory;
#endif
}

void unmap_clock_registers() {
    // Has to stay ahead of the unmapping, since program_clock writes through the windows.
    if (current_mhz != 200) {
        current_mhz = 200;
        program_clock(200000000u);
    }
#ifdef ZENTHORIX_JZ4740
    if (cpm_window) munmap(const_cast<uint8_t*>(cpm_window), CPM_WINDOW_SIZE);
    if (emc_window) munmap(const_cast<uint8_t*>(emc_window), EMC_WINDOW_SIZE);
    if (mem_fd >= 0) close(mem_fd);
    mem_fd = -1;
#endif
    cpm_window = nullptr;
    emc_window = nullptr;
    std::fflush(nullptr);
    sync();
}

void set_cpu_clock(int mhz) {
    // A speed outside 200..430 is ignored rather than clamped, which also keeps the divider
    // arithmetic from wrapping.
    if (mhz < 200 || mhz > 430 || mhz == current_mhz) return;
    current_mhz = mhz;
    program_clock(uint32_t(mhz) * 1000000u);
}

volatile uint8_t* cpm_registers() { return cpm_window; }
volatile uint8_t* emc_registers() { return emc_window; }

void volume_up() {
    // Works on a plain int so that the stored value does not pass the limit even briefly: 99
    // becomes 101 here and is stored as 100.
    int v = master_volume + 2;
    master_volume = v > 100 ? 100 : v;
    write_mixer();
}

void volume_down() {
    int v = master_volume - 2;
    master_volume = v < 0 ? 0 : v;
    write_mixer();
}

int get_volume() { return master_volume; }

void set_volume(int volume) {
    master_volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
    write_mixer();
}
