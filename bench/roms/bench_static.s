; A heavy static scene: the same lists as the DMA benchmark, standing still.
SLIDING = 0
ROLLING = 0
.include "scene.inc"
