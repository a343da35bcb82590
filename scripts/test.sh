#!/usr/bin/env bash
# Builds the Debug configuration with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test headless; then builds the suites that run threads once more under
# ThreadSanitizer (the HID layer with its hand-over, the USB connection and link, the window and
# the command line over the cable, the publishers with their queue and their servers, and the
# report's PDF writer with its compressing thread, the loads of data files cut into pieces) and
# runs them, where any report fails the run. Warnings are errors here. The suites over emulated
# kernel devices (CTest label "umockdev") run in the sanitizer build, under umockdev's preload
# library; `ctest -L umockdev` runs them alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVXM_SANITIZE=ON -DVXM_WERROR=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVXM_TSAN=ON -DVXM_WERROR=ON \
    -DVXM_BUILD_BENCH=OFF
cmake --build "$tsan" --target hid_tests usb_connection_tests usb_end_to_end_tests \
    meter_links_tests publish_tests publish_mqtt_tests publish_influx_tests report_tests \
    files_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
for suite in tests/link/hid tests/usb tests/publish; do
    ctest --test-dir "$tsan/$suite" --output-on-failure -j "$(nproc)"
done
ctest --test-dir "$tsan/tests/link" -R '^MeterLinksTest\.' --output-on-failure -j "$(nproc)"
ctest --test-dir "$tsan/tests/report" --output-on-failure -j "$(nproc)" \
    -R 'PdfDocument|ReportPdf|Preview\.(PrintToAPdfFile|CancelStops|ALogClearedWhilePrinting)'
# Large data files load on several threads; these cases cut small files into pieces.
ctest --test-dir "$tsan/tests/files" -R 'InPieces' --output-on-failure -j "$(nproc)"
