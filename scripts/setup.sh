#!/usr/bin/env bash
# Installs the packages that are missing.
#
# Usage: scripts/setup.sh [run] [test] [lint] [bench] [fuzz]
# What building and running needs is always included; each word adds its own group.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache
    qtbase5-dev libqt5svg5-dev libopenexr-dev libopencolorio-dev liblcms2-dev libtiff-dev
    libpng-dev libjpeg-dev zlib1g-dev rapidjson-dev libjsoncpp-dev libfarmhash-dev
    fonts-wqy-microhei fonts-liberation
)

for group in "$@"; do
    case $group in
        run) ;;
        test) packages+=(libgtest-dev libgmock-dev python3 locales openexr openimageio-tools
                         imagemagick icc-profiles-free xvfb xauth xdotool x11-apps) ;;
        lint) packages+=(clang-format clang-tidy) ;;
        bench) packages+=(libbenchmark-dev libopenimageio-dev) ;;
        fuzz) packages+=(clang-16 libclang-rt-16-dev llvm-16) ;;
        *) echo "setup.sh: unknown group '$group'" >&2; exit 2 ;;
    esac
done

if ! command -v apt-get >/dev/null; then
    echo "This is neither Debian nor Ubuntu. Make sure that the equivalents of these are installed:"
    echo "${packages[*]}" | fold -s -w 96 | sed 's/^/    /'
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
((${#missing[@]})) || exit 0

echo "Installing ${missing[*]}"
asRoot=()
((EUID == 0)) || asRoot=(sudo)
"${asRoot[@]}" apt-get update -qq
"${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
