#!/usr/bin/env bash
# Installs every Debian package Tarnel needs to build, run, test and benchmark.
# Idempotent: asks apt only for what is missing, so a second run costs a dpkg query.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config make clang libclang-rt-14-dev
  # program
  qt6-base-dev qt6-svg-dev qt6-translations-l10n qt6-qpa-plugins libglib2.0-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-xinput-dev libxcb-dpms0-dev libxcb-xtest0-dev libxcb-xkb-dev
  # engine
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libopenmpt-dev
  libfluidsynth-dev libjack-jackd2-dev timgm6mb-soundfont
  libcdio-dev libcdio-paranoia-dev
  libpulse-dev libasound2-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps imagemagick
  pulseaudio pulseaudio-utils alsa-utils libasound2-plugins
  icecast2 ffmpeg sox espeak-ng socat openmpt123 fluidsynth libcdio-utils cd-paranoia
  dbus-daemon dbus-bin python3-dbus python3-gi playerctl
  # desktop registrations (update-mime-database, gio, gsettings and the event-sounds schema)
  shared-mime-info libglib2.0-bin gsettings-desktop-schemas gir1.2-glib-2.0 util-linux
  # drives that come and go: an ext4 image on a loop device (mkfs.ext4, losetup)
  e2fsprogs mount
  # starts the program's clock just before a timer's minute
  faketime
  fonts-dejavu-core fontconfig
  # the Debian package and the checks of its desktop entry, AppStream data and manual pages
  desktop-file-utils appstream lintian dpkg-dev man-db
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "deps: installing ${#missing[@]} missing packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# policy-rc.d keeps postinst scripts from starting icecast2 or pulseaudio; the tests start them.
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "deps: done"
