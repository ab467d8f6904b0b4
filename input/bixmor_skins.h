#pragma once
// The on-screen keyboard's skins: the folders under "./graphics/", the one in use,
// and loading it. A skin that cannot be loaded ends the program with status 1.

constexpr int BIXMOR_MAX_SKINS = 128;

// Skin list, stepped through by the keyboard-mapping menu.
extern char bixmor_skins[BIXMOR_MAX_SKINS][256];
extern int bixmor_skin_count;
extern int bixmor_skin_index;

int bixmor_load_skin();  // 1, once the skin is loaded (it may already be)
void bixmor_reload_skin();
