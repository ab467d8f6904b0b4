#!/usr/bin/env bash
# Builds the mipsel sysroot the cross build links against and qemu runs in:
# Debian's mipsel -dev packages plus the runtime libraries they need, fetched with
# apt-get download and unpacked with dpkg -x (the amd64 ones stay installed as they are).
# Usage: scripts/mips_sysroot.sh [SYSROOT]   (default: build-mips-sysroot/)
# Safe to run again: packages already fetched or unpacked are skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
SYSROOT="${1:-${ZENTHORIX_MIPS_SYSROOT:-$PWD/build-mips-sysroot}}"
mkdir -p "$SYSROOT"
SYSROOT="$(cd "$SYSROOT" && pwd)"
DEBS="$SYSROOT/.debs"
STAMPS="$SYSROOT/.stamps"
mkdir -p "$DEBS" "$STAMPS"

# Headers, link symlinks, .pc and CMake package files. Their own dependencies are
# more -dev packages (X11, GL, ...) we never compile against, so they are not followed.
DEV_PACKAGES=(
  zlib1g-dev libminizip-dev libpng-dev libsdl1.2-dev libsdl-image1.2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Shared libraries: these and everything they need at run time, so the linker can
# check the executables and qemu can load them.
RUNTIME_PACKAGES=(
  libc6 libgcc-s1 libstdc++6 zlib1g libminizip1 libpng16-16
  libsdl1.2debian libsdl-image1.2 libbenchmark1debian
)

# A sysroot finished for the same package lists needs nothing more.
DONE="$STAMPS/sysroot.done"
REQUEST="${DEV_PACKAGES[*]} / ${RUNTIME_PACKAGES[*]}"
if [ -e "$DONE" ] && [ "$(cat "$DONE")" = "$REQUEST" ] && [ -e "$SYSROOT/lib/ld.so.1" ]; then
  echo "mipsel sysroot ready in $SYSROOT"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx mipsel; then
  echo "Adding the mipsel architecture to dpkg"
  $SUDO dpkg --add-architecture mipsel
fi
if ! apt-cache show zlib1g:mipsel > /dev/null 2>&1; then
  $SUDO apt-get update -q
fi

# Prints the mipsel packages that the named mipsel packages depend on: the first
# choice of every alternative, the first provider of a virtual package; packages of
# architecture all (data, scripts) are left out.
direct_depends() {
  apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "$@" | awk '
    /^[^ ]/ { grouped = 0; virtual = 0; next }
    /^ [ |](Pre)?Depends: / {
      skip = grouped
      grouped = (substr($0, 2, 1) == "|")
      name = $2
      virtual = 0
      if (skip) next
      if (name ~ /^</) { virtual = 1; next }
      print name
      next
    }
    /^    / { if (virtual) { print $1; virtual = 0 } next }
  ' | grep ':mipsel$' | sort -u || true
}

declare -A wanted=()
frontier=()
for p in "${RUNTIME_PACKAGES[@]}"; do
  wanted["$p:mipsel"]=1
  frontier+=("$p:mipsel")
done
while [ ${#frontier[@]} -gt 0 ]; do
  next=()
  while read -r dep; do
    [ -n "$dep" ] || continue
    if [ -z "${wanted[$dep]:-}" ]; then
      wanted["$dep"]=1
      next+=("$dep")
    fi
  done < <(direct_depends "${frontier[@]}")
  frontier=("${next[@]+"${next[@]}"}")
done
for p in "${DEV_PACKAGES[@]}"; do wanted["$p:mipsel"]=1; done

missing=()
for p in "${!wanted[@]}"; do
  name="${p%:mipsel}"
  if ! compgen -G "$DEBS/${name}_*_mipsel.deb" > /dev/null; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Fetching ${#missing[@]} mipsel packages"
  # apt-get download writes into the current directory; as root its sandbox user
  # must be able to write there too.
  if [ "$(id -u)" -eq 0 ]; then chmod 0777 "$DEBS"; fi
  (cd "$DEBS" && apt-get download -q "${missing[@]}")
fi

unpacked=0
for deb in "$DEBS"/*_mipsel.deb; do
  stamp="$STAMPS/$(basename "$deb").done"
  [ -e "$stamp" ] && continue
  dpkg -x "$deb" "$SYSROOT"
  touch "$stamp"
  unpacked=$((unpacked + 1))
done

# Packages carry absolute symlinks (libz.so -> /lib/...); inside the sysroot they must
# point into it, or the linker would pick up the build machine's amd64 files.
while IFS= read -r link; do
  target="$(readlink "$link")"
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$SYSROOT$target")" "$link"
done < <(find "$SYSROOT" -path "$DEBS" -prune -o -type l -lname '/*' -print)

if [ ! -e "$SYSROOT/lib/ld.so.1" ]; then
  echo "mips_sysroot: $SYSROOT/lib/ld.so.1 is missing; the sysroot is incomplete" >&2
  exit 1
fi
echo "$REQUEST" > "$DONE"
echo "mipsel sysroot ready in $SYSROOT (${#wanted[@]} packages, $unpacked newly unpacked)"
