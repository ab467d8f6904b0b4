#pragma once
// Folder listings in the order the user sees them: folders first, then names
// compared with ASCII letters folded to upper case.
#include "app/app_state.h"

constexpr int MAX_BROWSER_ENTRIES = 2048;
// Paths, and names with a directory's "/", hold at most this many characters.
constexpr int MAX_PATH_CHARS = PATH_LENGTH - 1;

struct BrowserEntry {
    bool is_dir;
    char name[PATH_LENGTH];  // a directory's name ends in "/"; the parent entry is ".."
};

int compare_entries(const BrowserEntry& a, const BrowserEntry& b);
// Sorts order[first .. count - 1], indexes into list, by compare_entries.
void sort_entries(const BrowserEntry* list, int* order, int first, int count);
// Subdirectories of path, each with "/" and sorted; the caller frees every name with free().
int list_subdirectories(const char* path, int max_count, char** names);
