#pragma once
// Start-up, the emulation loop and the way out.

void init_front_end();
int init_video_audio();  // 1 on success, 0 at the first failure
[[noreturn]] void run_emulation_loop();
