; The state program on a 128K cartridge with 16K of RAM at $4000.
CART_RAM = 1
.include "state_loop.inc"
