#!/usr/bin/env bash
# Builds the two programs optimised and with debug information, packs them with their manual
# pages, the bash completion, the USB cable's udev rule, the desktop entry, the icon and the
# AppStream metainfo into a Debian package, and their debug symbols into vxm90-dbgsym (a
# .ddeb), in build/package; then checks both as Debian would (scripts/check-package.sh) and
# lists what the package holds. The maintainer is the one who builds: DEBFULLNAME and DEBEMAIL,
# else git's user.name and user.email, else the author of the last commit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${VXM_BUILD_DIR:-build/package}
# Debian's own flags for packaged programs, hardening included (stack protector, fortified
# functions, relocations read-only and bound at start).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVXM_BUILD_TESTS=OFF \
    -DVXM_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" --target vxm90 vxm90-cli
bash scripts/check-package.sh "$build"
deb=$(ls "$build"/package-check/vxm90_*.deb)
dpkg-deb -c "$deb"
echo "wrote $deb and $(ls "$build"/package-check/vxm90-dbgsym_*.ddeb)"
