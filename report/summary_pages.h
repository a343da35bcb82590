#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "report/data_report.h"

class LogStatistics;
class QPainter;
class ReportCanvas;

/// The statistics table at the end of a report: "Statistics" on top, the headings, then one
/// line per series (the whole-log series, then the runs), in a small face so that the sixteen
/// columns fit across A4 portrait. Lines that do not fit go on further pages. Draws onto any
/// paint device whose origin is the paper's corner, like the report's own pages.
class SummaryPages {
public:
    explicit SummaryPages(const LogStatistics& statistics);

    std::size_t pageCount(const PageFrame& frame) const;
    /// Draws `page` (from 0); false when there is no such page.
    bool drawPage(QPainter& painter, const PageFrame& frame, std::size_t page) const;
    bool drawPage(ReportCanvas& canvas, const PageFrame& frame, std::size_t page) const;

    /// Lines (series) on one page of this frame.
    static std::size_t linesPerPage(const PageFrame& frame);

private:
    std::vector<QString> m_headings;
    std::vector<std::vector<QString>> m_rows;
};
