#!/bin/sh
# Runs a test program under umockdev's preload library, so that it and the programs it starts
# see the testbed it builds instead of the machine's devices. The sanitizer runtime then is no
# longer the first library loaded; it works all the same, so its check of that order is off.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
exec umockdev-wrapper "$@"
