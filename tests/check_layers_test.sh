#!/usr/bin/env bash
# The layer check on small made-up trees: it must pass a clean one and fail on an include
# up a layer, on a circle inside a layer and on a module it has no layer for.
set -uo pipefail
check="$(dirname "$0")/../scripts/check_layers.sh"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
failures=0

# tree NAME FILE:INCLUDE... makes a tree where each FILE includes INCLUDE (or nothing).
tree() {
    local dir="$root/$1"
    shift
    mkdir -p "$dir"/{app,input,menus,cheats,editor,host}
    for pair in "$@"; do
        local file="${pair%%:*}" target="${pair#*:}"
        touch "$dir/$file"
        [ -n "$target" ] && echo "#include \"$target\"" >> "$dir/$file"
    done
    echo "$dir"
}

expect() {  # expect STATUS PATTERN DIR
    local output status
    output="$(bash "$check" "$3" 2>&1)"
    status=$?
    if [ "$status" != "$1" ] || ! grep -q -- "$2" <<< "$output"; then
        echo "FAIL: $3: status $status, wanted $1 with \"$2\"; said:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

expect 0 "every include points" "$(tree clean menus/settings.cpp:menus/settings_file.h \
    menus/settings_file.cpp:app/services.h app/services.cpp:host/buttons.h host/buttons.cpp:)"
expect 1 "app/services.cpp (layer 2) includes menus/menu.h (layer 5)" \
    "$(tree up app/services.cpp:menus/menu.h menus/menu.cpp:)"
expect 1 "go round in a circle" \
    "$(tree circle app/screen.cpp:app/graphics.h app/graphics.cpp:app/screen.h)"
expect 1 "no layer for menus/newcomer.cpp" "$(tree unknown menus/newcomer.cpp:)"
expect 1 "which has no layer" "$(tree unknown_target menus/settings.cpp:menus/elsewhere.h)"

[ "$failures" -eq 0 ] && echo "layer check: all cases behave"
exit $((failures != 0))
