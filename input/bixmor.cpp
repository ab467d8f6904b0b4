// Placeholder until the on-screen keyboard lands.
#include "input/bixmor.h"
char bixmor_skins[BIXMOR_MAX_SKINS][256];
int bixmor_skin_count;
int bixmor_skin_index = -1;
int bixmor_load_skin() { return 0; }
void bixmor_reload_skin() {}
void bixmor_attach(SDL_Surface*) {}
void bixmor_move(int, int) {}
uint32_t bixmor_input(const HostButtons&) { return 0; }
void bixmor_draw(bool) {}
bool bixmor_is_loaded() { return false; }
bool bixmor_is_dirty() { return false; }
