#pragma once
// Sound output through SDL's audio callback.
#include <cstdint>

int open_audio();        // 1 on success, 0 on failure
int fill_audio_frame();  // always 1
void audio_callback(void* user_data, uint8_t* stream, int len);
void pause_audio();
void resume_audio();

// For checking and the figures: the samples waiting in the ring, and the resampler's
// correction of the device rate (parts per million) that keeps the ring half full.
int audio_fill();
int audio_correction_ppm();
