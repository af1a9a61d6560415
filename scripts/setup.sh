#!/usr/bin/env bash
# Installs everything Brenvik needs on a Debian 12 machine (run as root). Idempotent:
# packages already there and libraries already built are left as they are.
#   scripts/setup.sh linux   the packages only (enough to build and run the Linux program)
#   scripts/setup.sh all     also the Windows libraries, cross-built from Debian's sources
# The cross-built libraries go to $BRENVIK_CACHE (default /var/cache/brenvik).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BRENVIK_CACHE=${BRENVIK_CACHE:-/var/cache/brenvik}
what=${1:-all}

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: run me as root (I install Debian packages)" >&2
    exit 1
fi

missing_packages() {
    local package
    grep -v -e '^#' -e '^$' "$top/scripts/apt-packages.txt" | while read -r package; do
        dpkg-query -W -f '${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
            || echo "$package"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages)
    if [ -z "$missing" ]; then
        echo "setup: all Debian packages are installed"
        return 0
    fi
    echo "setup: installing" $missing
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
}

install_packages
if [ "$what" = all ]; then
    mkdir -p "$BRENVIK_CACHE"
    # shellcheck source=lib/fetch-source.sh
    source "$top/scripts/lib/fetch-source.sh"
    # shellcheck source=lib/build-deps.sh
    source "$top/scripts/lib/build-deps.sh"
    build_windows_deps x86_64-w64-mingw32
    build_windows_deps i686-w64-mingw32
fi
