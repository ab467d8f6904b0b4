/*
 * Registers the clean-up before starting the front end, so early exits run it.
 */
#include <cstdlib>

#include "app/app.h"
#include "app/services.h"
#include "host/clock.h"

int main() {
    map_clock_registers();
    std::atexit(on_program_exit);
    init_front_end();
    run_emulation_loop();
}
