#!/usr/bin/env bash
# Lists the includes between the front end's modules and fails on any that points up
# a layer, or that closes a circle inside one. A module is a source file without its
# ending (menus/settings is settings.h and settings.cpp); each has its layer below.
#
#   5  start-up, play and the main menu: what opens the screens
#   4  screens: file manager, settings, keyboard and joystick menus, help, cheats, editor
#   3  the menu kit and the per-game files
#   2  the application state and services
#   1  the on-screen keyboard itself, the host, the core and plain helpers
#
# Usage: check_layers.sh [--list] [ROOT]   (--list also prints every include with its
# layers; ROOT is the source tree, by default the one this script is in)
set -euo pipefail
list=0
if [ "${1:-}" = "--list" ]; then
    list=1
    shift
fi
cd "${1:-$(dirname "$0")/..}"

layer_of() {
    case "$1" in
    app/main | app/app | menus/menu | input/mapping) echo 5 ;;
    menus/file_manager | menus/settings | menus/keyboard_menu | menus/joystick_menu | \
        menus/help_viewer | cheats/cheat_menu | editor/editor | editor/comment_editor) echo 4 ;;
    menus/menu_kit | menus/settings_file | menus/slots | menus/game_loader | input/key_maps | \
        input/mapping_files | cheats/cheats | editor/editor_buffer) echo 3 ;;
    app/app_state | app/services | app/listing | app/graphics | app/screen | app/audio | \
        input/bixmor_skins) echo 2 ;;
    core/* | host/* | input/bixmor | input/bixmor_layouts | app/zip_entry | app/text_file | \
        app/font6x10) echo 1 ;;
    *) echo 0 ;;
    esac
}

failures=0
edges=""
while IFS= read -r file; do
    from="${file%.*}"
    from_layer="$(layer_of "$from")"
    if [ "$from_layer" = 0 ]; then
        echo "no layer for $file: give its module one in $0" >&2
        failures=$((failures + 1))
        continue
    fi
    while IFS= read -r target; do
        to="${target%.*}"
        [ "$to" = "$from" ] && continue
        to_layer="$(layer_of "$to")"
        [ "$list" = 1 ] && echo "$from ($from_layer) -> $to ($to_layer)"
        if [ "$to_layer" = 0 ]; then
            echo "$file includes $target, which has no layer" >&2
            failures=$((failures + 1))
        elif [ "$to_layer" -gt "$from_layer" ]; then
            echo "$file (layer $from_layer) includes $target (layer $to_layer): an include up a layer" >&2
            failures=$((failures + 1))
        fi
        edges+="$to $from"$'\n'
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find app input menus cheats editor host \( -name '*.cpp' -o -name '*.h' \) 2> /dev/null | sort)

# Modules of one layer may use each other, but never round in a circle.
if ! loop="$(printf '%s' "$edges" | tsort 2>&1 > /dev/null)"; then
    echo "the includes go round in a circle:" >&2
    printf '%s\n' "$loop" | grep -v 'input contains a loop' | sed 's/^tsort: /  /' >&2
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "layers: $failures problem(s)" >&2
    exit 1
fi
echo "layers: every include points to its own layer or below, and none goes round in a circle"
