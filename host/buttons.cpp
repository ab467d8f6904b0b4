// Placeholder until the button reader lands.
#include "host/buttons.h"
int linux_key_code(const SDL_keysym&) { return 0; }
uint32_t button_for_key_code(int) { return 0; }
bool read_host_buttons(HostButtons& out) { out = {}; return false; }
bool wait_host_button(HostButtons& out) { out = {}; return true; }
void wait_host_release() {}
