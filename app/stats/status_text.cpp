/*
 * Turns the statistics of the current function and unit into the status bar's short text, empty
 * without them.
 */
#include "app/stats/status_text.h"

#include "stats/log_statistics.h"
#include "stats/statistics_text.h"

QString statisticsStatusText(const LogStatistics& statistics) {
    const SeriesStatistics* current = statistics.currentTotal();
    if (current == nullptr) return {};
    return QString::fromStdString(statisticsShortForm(*current));
}
