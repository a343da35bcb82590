#!/usr/bin/env bash
# Runs the CI entry point in a brand-new Debian 12 system (a debootstrap chroot), so that an
# install step missing from setup.sh shows up before a new machine finds it. Needs root and
# Debian's package mirror. Usage: sudo bash scripts/fresh-machine-check.sh [ROOTDIR]
# (scripts/package-install-check.sh does the same for the Debian package: install, run, purge.)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-/tmp/vxm90-fresh}

# shellcheck source=scripts/debian-chroot.sh
source scripts/debian-chroot.sh

rm -rf "$root/work" && mkdir -p "$root/work"
git clone -q . "$root/work/main"
[ -d ../shared ] && cp -r ../shared "$root/work/shared"
chroot "$root" /bin/bash -c 'cd /work/main && CI=true bash .ci/run'
