#pragma once
// Sound output through SDL's audio callback.
#include <cstdint>

int open_audio();        // 1 on success, 0 on failure
int fill_audio_frame();  // always 1
void audio_callback(void* user_data, uint8_t* stream, int len);
void pause_audio();
void resume_audio();
