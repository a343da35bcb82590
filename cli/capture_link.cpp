/*
 * Runs one capture over a single link. A CaptureLoop serves the Qt event loop and wakes the target
 * every LogTarget::kWakeMs, while a Qt timer drives the links' tick. The target's full signal and
 * the link's Lost event both end that loop. The handlers put on the link and the target refer to
 * locals of this call, so every return clears them first.
 */
#include "cli/capture_link.h"

#include <memory>

#include "cli/capture_loop.h"
#include "cli/log_target.h"
#include "link/meter_links.h"
#include "timing/qt_timers.h"

CaptureEnd captureLink(MeterLinks& links, MeterLink& link, LogTarget& target, StopSignals& stop,
                       StopSignals::Deadline deadline, std::ostream& err,
                       const std::function<void()>& announce, const LinkEventWords& words) {
    CaptureLoop loop(
        stop, deadline, [&target] { target.wake(); }, LogTarget::kWakeMs);
    target.setOnFull([&loop] { loop.end(CaptureEnd::CountReached); });
    bool capturing = false;
    link.setEventHandler([&](const LinkEvent& event) {
        if (event.kind == LinkEventKind::Connected || event.kind == LinkEventKind::Closed) return;
        if ((!words || !words(event, err)) && !event.text.isEmpty()) {
            err << event.text.toStdString() << '\n' << std::flush;
        }
        // Only while capturing: a Lost during connect() is only reported, and connect's own result
        // decides the outcome.
        if (capturing && event.kind == LinkEventKind::Lost) loop.end(CaptureEnd::LinkLost);
    });
    QtTimers timers;
    const std::unique_ptr<Timer> tick = timers.create([&links] { links.tick(); });
    tick->setInterval(MeterLinks::kTickMs);

    link.connect();
    if (!link.connected()) {
        link.setEventHandler({});
        target.setOnFull({});
        return CaptureEnd::Failed;
    }
    if (announce) announce();
    capturing = true;
    tick->start();
    const CaptureEnd end = loop.run();
    tick->stop();
    capturing = false;
    if (link.connected()) link.disconnect();
    link.setEventHandler({});
    target.setOnFull({});
    return end;
}
