#!/usr/bin/env bash
# Runs a command in a fresh Debian 12 root holding a clone of this checkout's HEAD, as a
# shop's new PC would: nothing installed but the minimal base system.
# Usage (as root): scripts/fresh-root.sh 'command run in the clone, e.g. scripts/test.sh'
#
# The bare root (debootstrap --variant=minbase bookworm) is made once and kept as a
# tarball outside the checkout (ZAZUVI_ROOT_CACHE, default /var/cache/zazuvi-ci): it holds
# nothing of ours. Each run unpacks a new copy, mounts /proc, /sys and /dev (with
# /dev/pts: the pole-display tests open pseudo-terminals), and removes it afterwards
# without ever deleting through a mount.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
cache=${ZAZUVI_ROOT_CACHE:-/var/cache/zazuvi-ci}
pristine=$cache/bookworm-minbase.tar
die() { echo "fresh-root: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts)"
[ $# -eq 1 ] || die "usage: scripts/fresh-root.sh COMMAND"
command -v debootstrap >/dev/null || die "debootstrap is not installed"

# The Debian mirror this machine's own apt uses (one-line or deb822 sources).
mirror_of() {  # $1 = suite
    local m
    m=$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        | awk -v s="$1" '$3 == s { print $2; exit }')
    if [ -z "$m" ]; then
        m=$(awk -v s="$1" '
            BEGIN { RS = ""; FS = "\n" }
            {
                uris = ""; ok = 0
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
                    if ($i ~ /^Suites:/) { n = split($i, w, /[ \t]+/); for (j = 2; j <= n; j++) if (w[j] == s) ok = 1 }
                    if ($i ~ /^Enabled:[ \t]*no/) { ok = 0; break }
                }
                if (ok && uris != "") { split(uris, u, /[ \t]+/); print u[1]; exit }
            }' /etc/apt/sources.list.d/*.sources 2>/dev/null)
    fi
    echo "$m"
}
mirror=$(mirror_of bookworm)
[ -n "$mirror" ] || die "no bookworm mirror in this machine's apt sources"
security=$(mirror_of bookworm-security)

mkdir -p "$cache"
if [ ! -s "$pristine" ]; then
    echo "fresh-root: making the bare Debian 12 root from $mirror (once)"
    bare=$(mktemp -d "$cache/bare.XXXXXX")
    if ! debootstrap --variant=minbase bookworm "$bare" "$mirror" >"$cache/debootstrap.log" 2>&1; then
        tail -20 "$cache/debootstrap.log" >&2
        rm -rf --one-file-system "$bare"
        die "debootstrap failed (log: $cache/debootstrap.log)"
    fi
    tar -C "$bare" -cf "$pristine.part" . && mv "$pristine.part" "$pristine"
    rm -rf --one-file-system "$bare"
fi

root=$(mktemp -d "${ZAZUVI_ROOT_WORK:-/var/tmp}/zazuvi-root.XXXXXX")
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[$i]}" 2>/dev/null || umount -R -l "${mounted[$i]}" || true
    done
    if grep -q " $root/" /proc/mounts; then
        echo "fresh-root: mounts left under $root; not removing it" >&2
        return
    fi
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xf "$pristine"

{
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
} >"$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# A proxy this machine's apt needs is needed in the root as well.
for f in /etc/apt/apt.conf.d/*; do
    if grep -qis 'proxy' "$f"; then cp "$f" "$root/etc/apt/apt.conf.d/"; fi
done

mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" && mounted+=("$root/sys")
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
[ -e "$root/dev/pts/ptmx" ] || die "no /dev/pts in the root"

git clone -q --no-hardlinks "$src" "$root/root/zazuvi"
git -C "$root/root/zazuvi" checkout -q --detach "$(git -C "$src" rev-parse HEAD)"

chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/zazuvi && $1"
