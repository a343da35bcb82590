# Sourced by the chroot checks: makes (or reuses) a minimal Debian 12 system in $root from
# $mirror (default Debian's), mounts the kernel file systems into it and unmounts them on exit.
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ ! -x "$root/bin/bash" ]; then
    debootstrap --variant=minbase bookworm "$root" "$mirror"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mounts=(proc sys dev dev/pts)
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cleanup() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "$root/${mounts[i]}" || true; done
}
trap cleanup EXIT
