#pragma once
// A picked cartridge into the console, and the game's own files after it.

// Loads a cartridge file, or the first cartridge inside a zip archive, names the game
// after it and reads its files; a failed load keeps the old game's name. 0 on success.
int load_game(const char* path, bool from_zip);
// The current game's key map, joystick, cheat and settings files, those that exist.
void load_game_files();
// Resets the console when the settings ask for another TV standard than the one it
// runs, or plug a save device in or out; true when it did.
bool restart_as_settings_ask();
