#pragma once
// The instructor's report as one self-contained HTML page: no script, no
// link to anything outside it, the charts drawn as inline SVG; it prints on A4.

#include <string>
#include <string_view>

#include "report/report_figures.h"

namespace debit_credit {

// As the text report: `source` names the file read, `selection` the drills taken (or is empty).
std::string html_report(const ReportFigures& figures, const std::string& source, const std::string& selection);

// Text as HTML shows it, never as markup: & < > " ' as references.
std::string markup_escaped(std::string_view text);

// Text from outside (a login, a path) as the page shows it: its control characters as printable() writes them, then
// escaped as markup.
std::string html_text(std::string_view text);

// The facility chart's geometry, in CSS pixels: a bar of 100 % is `facility_chart_height` tall, its foot
// on `facility_chart_base`; bar n stands at facility_chart_left + (n - 1) * facility_bar_step.
constexpr int facility_chart_width = 640, facility_chart_height = 200, facility_chart_base = 215;
constexpr int facility_chart_left = 44, facility_bar_step = 11, facility_bar_width = 8;

} // namespace debit_credit
