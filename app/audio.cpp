// Placeholder until audio output lands.
#include "app/audio.h"
int open_audio() { return 0; }
int fill_audio_frame() { return 1; }
void audio_callback(void*, uint8_t*, int) {}
void pause_audio() {}
void resume_audio() {}
