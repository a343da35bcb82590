#!/usr/bin/env bash
# Installs the Debian package in a brand-new Debian 12 system (a debootstrap chroot) with apt,
# so that its dependencies come from the package alone; runs both programs there; then purges
# it with the dependencies it brought and checks that no file is left behind. Needs root and
# Debian's package mirror; takes minutes, so it is a developer's check, not CI's.
# Usage: sudo bash scripts/package-install-check.sh [PACKAGE.deb] [ROOTDIR]
# (default: the package scripts/package-deb.sh made last, and /tmp/vxm90-install-check)
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-$(ls -t build/package/package-check/vxm90_*.deb 2>/dev/null | head -n 1)}
root=${2:-/tmp/vxm90-install-check}
[ -f "$deb" ] || { echo "no package: run scripts/package-deb.sh first or name one"; exit 2; }

# shellcheck source=scripts/debian-chroot.sh
source scripts/debian-chroot.sh
cp "$deb" "$root/tmp/vxm90.deb"

chroot "$root" /bin/bash -euo pipefail -c '
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
# The files of the system, leaving out what apt and dpkg keep for themselves, caches,
# logs and the kernel file systems.
files() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /run \
        -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \
        -o -path /root \) -prune -o -print | sort
}
apt-get update -qq
files >/tmp/before.txt

apt-get install -y -qq --no-install-recommends /tmp/vxm90.deb >/dev/null
echo "installed: $(dpkg-query -W -f="\${Package} \${Version}" vxm90)"
vxm90 --version
vxm90-cli --version
vxm90-cli usb list --simulated-cable
for f in /usr/share/man/man1/vxm90.1.gz /usr/share/man/man1/vxm90-cli.1.gz \
    /usr/share/bash-completion/completions/vxm90-cli \
    /usr/share/metainfo/io.github.vxm90.metainfo.xml \
    /usr/share/applications/io.github.vxm90.desktop /usr/lib/udev/rules.d/70-vxm90-usb-cable.rules; do
    test -e "$f" || { echo "not installed: $f"; exit 1; }
done

apt-get purge -y -qq --autoremove vxm90 >/dev/null
if dpkg-query -W vxm90 >/dev/null 2>&1; then echo "vxm90 is still known to dpkg"; exit 1; fi
files >/tmp/after.txt
if ! diff /tmp/before.txt /tmp/after.txt; then
    echo "left behind or gone (> left, < gone)"
    exit 1
fi
echo "purged: nothing left behind"
'
echo "install check passed: $deb"
