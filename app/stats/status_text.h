#pragma once

#include <QString>

class LogStatistics;

/// The status bar's short form of the statistics of the current function and unit:
/// "n 1234  min 4.98  mean 5.01  max 5.21 V  yield 99.2 %"; "" while the log is empty.
QString statisticsStatusText(const LogStatistics& statistics);
