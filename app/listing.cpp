#include "app/listing.h"

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool is_two_byte_lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

// ASCII letters folded to upper case; a two-byte character is copied whole, unfolded,
// so its second byte is never mistaken for a letter.
void make_sort_key(const char* name, char* key, size_t size) {
    size_t i = 0;
    while (name[i] && i + 1 < size) {
        const uint8_t c = uint8_t(name[i]);
        if (is_two_byte_lead(c)) {
            key[i] = name[i];
            ++i;
            if (name[i] && i + 1 < size) {
                key[i] = name[i];
                ++i;
            }
            continue;
        }
        key[i] = upper_ascii(name[i]);
        ++i;
    }
    key[i] = '\0';
}

// Quicksort with the first element of each range as pivot. The partition stops on
// equal keys, so a folder of like names does not degrade it, and the loop recurses
// only into the smaller side.
void quicksort(const BrowserEntry* list, int* order, int low, int high) {
    while (low < high) {
        const BrowserEntry& pivot = list[order[low]];
        int i = low, j = high + 1;
        for (;;) {
            while (compare_entries(list[order[++i]], pivot) < 0)
                if (i == high) break;
            while (compare_entries(pivot, list[order[--j]]) < 0)
                if (j == low) break;
            if (i >= j) break;
            std::swap(order[i], order[j]);
        }
        std::swap(order[low], order[j]);
        if (j - low < high - j) {
            quicksort(list, order, low, j - 1);
            low = j + 1;
        } else {
            quicksort(list, order, j + 1, high);
            high = j - 1;
        }
    }
}

}  // namespace

// Shuffled first, so an already sorted folder does not meet the quicksort's worst case.
void sort_entries(const BrowserEntry* list, int* order, int first, int count) {
    const int n = count - first;
    if (n < 2) return;
    for (int i = first; i < count; ++i) std::swap(order[i], order[first + std::rand() % n]);
    quicksort(list, order, first, count - 1);
}

int compare_entries(const BrowserEntry& a, const BrowserEntry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir ? -1 : 1;
    char key_a[PATH_LENGTH + 1], key_b[PATH_LENGTH + 1];
    make_sort_key(a.name, key_a, sizeof key_a);
    make_sort_key(b.name, key_b, sizeof key_b);
    for (size_t i = 0;; ++i) {
        const int ca = int8_t(key_a[i]), cb = int8_t(key_b[i]);
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

int list_subdirectories(const char* path, int max_count, char** names) {
    DIR* dir = opendir(path);
    if (!dir) return 0;
    const int limit = max_count < MAX_BROWSER_ENTRIES ? max_count : MAX_BROWSER_ENTRIES;
    std::vector<BrowserEntry> found;
    while (int(found.size()) < limit) {
        const dirent* d = readdir(dir);
        if (!d) break;
        if (d->d_type != DT_DIR || d->d_name[0] == '.') continue;
        if (std::strlen(d->d_name) + 1 > size_t(MAX_PATH_CHARS)) continue;
        BrowserEntry e{};
        e.is_dir = true;
        std::snprintf(e.name, sizeof e.name, "%s/", d->d_name);
        found.push_back(e);
    }
    closedir(dir);
    const int count = int(found.size());
    std::vector<int> order(size_t(count) + 1);
    for (int i = 0; i < count; ++i) order[size_t(i)] = i;
    sort_entries(found.data(), order.data(), 0, count);
    for (int i = 0; i < count; ++i) names[i] = strdup(found[size_t(order[size_t(i)])].name);
    return count;
}
