#pragma once

#include <functional>
#include <ostream>

#include "cli/capture.h"
#include "cli/stop_signals.h"
#include "link/meter_link.h"

class LogTarget;
class MeterLinks;

/// What a capture says of its link's events on the diagnostic stream; returns whether it said
/// anything (otherwise the event's own text is written as a line).
using LinkEventWords = std::function<bool(const LinkEvent& event, std::ostream& err)>;

/// Captures through one link of links as the window does: connects it, serves the Qt event
/// loop with the links' 100 ms tick (the USB watchdog among it) until the capture ends, and
/// disconnects it. Failed when it does not connect; LinkLost when it ends by itself;
/// CountReached once the target is full. announce runs once the link is connected.
/// A Qt application must exist; stop must have been made before it.
CaptureEnd captureLink(MeterLinks& links, MeterLink& link, LogTarget& target, StopSignals& stop,
                       StopSignals::Deadline deadline, std::ostream& err,
                       const std::function<void()>& announce, const LinkEventWords& words = {});
