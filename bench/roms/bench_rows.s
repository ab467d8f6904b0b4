; A heavy scene whose every row changes every frame: it slides, and the
; backgrounds step on.
SLIDING = 1
ROLLING = 1
.include "scene.inc"
