; DMA-heavy: the scene slides every frame.
SLIDING = 1
ROLLING = 0
.include "scene.inc"
