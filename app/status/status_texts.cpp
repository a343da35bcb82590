/*
 * Formats the status facts gathered by the window into the bar's section texts; unsaved and full
 * stay empty, which hides their sections, when there is nothing to report.
 */
#include "app/status/status_texts.h"

StatusTexts statusTexts(const StatusFacts& facts) {
    StatusTexts texts;
    switch (facts.link) {
        case StatusFacts::Link::None:
            texts.link = QStringLiteral("Not connected");
            break;
        case StatusFacts::Link::Serial:
            // With a device that has no name yet, this gives "COM 1 " with a trailing space.
            texts.link = QStringLiteral("COM %1 %2").arg(facts.comPort).arg(facts.device);
            break;
        case StatusFacts::Link::Usb:
            texts.link = QStringLiteral("USB %1").arg(facts.device);
            break;
    }
    texts.link = texts.link.trimmed();  // a link whose device has no name yet
    texts.traffic = QStringLiteral("%1 packets, %2 dropped").arg(facts.packets).arg(facts.dropped);
    // A limitless log shows only the count, so limit is not read then.
    texts.log = facts.limitless
                    ? QStringLiteral("%1 readings, limitless").arg(facts.logged)
                    : QStringLiteral("%1 of %2 readings").arg(facts.logged).arg(facts.limit);
    if (facts.unsaved > 0) texts.unsaved = QStringLiteral("%1 unsaved").arg(facts.unsaved);
    if (facts.full) texts.full = QStringLiteral("logging stopped: log full");
    return texts;
}
