; The state program on a plain 128K banked cartridge.
.include "state_loop.inc"
