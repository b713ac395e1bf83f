// A chart in the workbook: its data as rows of cells where the report has
// the chart (the title, the series' names, a row per category), and an
// Excel chart over exactly those cells beside them, with the axis, colours
// and legend the report's chart has, so the workbook's user edits a chart
// that follows the cells.
#include <algorithm>

#include "device/draw_chart.h"
#include "export/framework/item_builder.h"
#include "export/spreadsheet/xlsx_device.h"
#include "platform/units.h"

namespace repex {

namespace {

// Excel calls horizontal bars a bar chart and upright ones a column chart. Stacked counts for bars
// and areas; the other kinds ignore it.
uint8_t ChartType(const ChartData& d) {
    switch (d.Kind) {
    case ChartKind::Bar:
        if (d.Horizontal) return d.Stacked ? LXW_CHART_BAR_STACKED : LXW_CHART_BAR;
        return d.Stacked ? LXW_CHART_COLUMN_STACKED : LXW_CHART_COLUMN;
    case ChartKind::Line:
        return LXW_CHART_LINE;
    case ChartKind::Area:
        return d.Stacked ? LXW_CHART_AREA_STACKED : LXW_CHART_AREA;
    case ChartKind::Pie:
        return LXW_CHART_PIE;
    case ChartKind::Doughnut:
        return LXW_CHART_DOUGHNUT;
    case ChartKind::Scatter:
        return LXW_CHART_SCATTER;
    }
    return LXW_CHART_COLUMN;
}

uint8_t LegendPosition(ChartLegend legend) {
    switch (legend) {
    case ChartLegend::Right:
        return LXW_CHART_LEGEND_RIGHT;
    case ChartLegend::Bottom:
        return LXW_CHART_LEGEND_BOTTOM;
    case ChartLegend::Top:
        return LXW_CHART_LEGEND_TOP;
    case ChartLegend::Left:
        return LXW_CHART_LEGEND_LEFT;
    case ChartLegend::None:
        break;
    }
    return LXW_CHART_LEGEND_NONE;
}

// Packs the channels as 0xRRGGBB, the form libxlsxwriter expects: red 255, green 128, blue 0 gives
// 0xFF8000.
lxw_color_t Rgb(TColor c) {
    return lxw_color_t(RedOf(c)) << 16 | lxw_color_t(GreenOf(c)) << 8 | BlueOf(c);
}

} // namespace

// Writes the chart's texts as worksheet rows from RowNo on, notes which rows hold the series names
// and the data, then builds a chart whose ranges point at them. The cells go through MakeTextCell
// and WriteRow, so number conversion and the sheet's limits apply as for a band.
void TXLSXDevice::WriteChart(const TReportBand& band, const TReportItem& item) {
    const auto* command = item.As<TppDrawChart>();
    if (!command || !command->Chart) return;
    const ChartData& d = command->Chart->Data;
    // The data, a row for each top the chart's texts share, the category
    // in the first column and each series in one of its own.
    const auto texts = ChartDataTexts(*command, ChartValues::Exact);
    const int columns = static_cast<int>(d.Series.size()) + 1;
    // A text's offset from the chart's left edge tells its column. With two series and a chart
    // 90000 wide, columns is 3 and width 30000, so a text 60000 from the edge lands in column 2.
    // The minimum of 1 prevents a division by zero.
    const int width = std::max(1, command->Width / columns);
    int headerRow = -1, firstRow = -1, lastRow = -1;
    // The inner loop takes at least one text, so the outer one needs no step of its own. Texts of
    // one row must be neighbours in the list, or the row would be split.
    for (size_t i = 0; i < texts.size();) {
        const int top = texts[i]->Top;
        TReportItem cellItem;
        TRow row;
        bool header = false;
        for (; i < texts.size() && texts[i]->Top == top; ++i) {
            const TppDrawText& t = *texts[i];
            const int column = std::clamp((t.Left - command->Left) / width, 0, columns - 1);
            cellItem = TReportItem{};
            cellItem.ItemType = riText;
            cellItem.DrawCommand = &t;
            cellItem.Left = t.Left;
            cellItem.Top = t.Top;
            cellItem.Width = t.Width;
            cellItem.Height = t.Height;
            if (std::optional<TCell> cell = MakeTextCell(band, cellItem, column)) {
                header = header || t.Font.Style & fsBold;
                row.Cells.push_back(std::move(*cell));
            }
        }
        // A title is recognised only ahead of the header and data rows, and stays outside the
        // chart's ranges even when it is bold.
        const bool title = !d.Title.empty() && headerRow < 0 && firstRow < 0 && lastRow < 0 &&
                           row.Cells.size() == 1 && row.Cells[0].Text == d.Title;
        // RowNo is noted before WriteRow moves it on. A title in row 10, names in 11 and three
        // categories give headerRow 11, firstRow 12 and lastRow 14.
        if (!title && headerRow < 0 && header)
            headerRow = RowNo;
        else if (!title) {
            if (firstRow < 0) firstRow = RowNo;
            lastRow = RowNo;
        }
        WriteRow(row);
    }
    // Without a header row, a data row or room on the sheet for all of them, the cells stand alone
    // with no chart.
    if (headerRow < 0 || firstRow < 0 || lastRow >= kXlsxMaxRows) return;
    lxw_chart* chart = book_->AddChart(ChartType(d));
    const char* sheet = book_->SheetName().c_str();
    const auto r0 = lxw_row_t(firstRow), r1 = lxw_row_t(lastRow);
    const bool round = d.Kind == ChartKind::Pie || d.Kind == ChartKind::Doughnut;
    for (size_t s = 0; s < d.Series.size(); ++s) {
        // Column 0 holds the categories, so series 0 reads column 1; the row range includes both
        // ends.
        const auto col = lxw_col_t(s + 1);
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        chart_series_set_categories(series, sheet, r0, 0, r1, 0);
        chart_series_set_values(series, sheet, r0, col, r1, col);
        chart_series_set_name_range(series, sheet, lxw_row_t(headerRow), col);
        lxw_chart_fill fill{};
        fill.color = Rgb(d.Series[s].Color);
        lxw_chart_line line{};
        line.color = fill.color;
        if (d.Kind == ChartKind::Line || d.Kind == ChartKind::Scatter) {
            // Scatter points are not joined: the line is switched off, and with it the marker
            // outline.
            line.width = d.Kind == ChartKind::Line ? 1.5f : 0;
            line.none = d.Kind == ChartKind::Scatter;
            chart_series_set_line(series, &line);
            const bool marked = d.Kind == ChartKind::Scatter || d.Markers;
            chart_series_set_marker_type(series, marked ? LXW_CHART_MARKER_AUTOMATIC
                                                        : LXW_CHART_MARKER_NONE);
            if (marked) {
                chart_series_set_marker_fill(series, &fill);
                chart_series_set_marker_line(series, &line);
            }
        } else if (!round) {
            chart_series_set_fill(series, &fill);
        }
        if (round) {
            // Each slice its colour of the report's palette, in order.
            std::vector<lxw_chart_fill> fills(d.Categories.size());
            // The lists must stay alive until chart_series_set_points returns: list points into
            // points, which points into fills. Sizing both in advance keeps the addresses from
            // moving.
            std::vector<lxw_chart_point> points(d.Categories.size());
            std::vector<lxw_chart_point*> list;
            const auto& colors = d.Series[s].PointColors;
            for (size_t k = 0; k < d.Categories.size(); ++k) {
                // A slice past the end of PointColors takes the series colour.
                fills[k].color = Rgb(k < colors.size() ? colors[k] : d.Series[s].Color);
                points[k].fill = &fills[k];
                list.push_back(&points[k]);
            }
            // libxlsxwriter finds the end of the list by this null.
            list.push_back(nullptr);
            book_->Check(chart_series_set_points(series, list.data()), "a chart's slices");
        }
        if (d.DataLabels) chart_series_set_labels(series);
        if (d.DataLabels && !d.DisplayFormat.empty())
            chart_series_set_labels_num_format(series, d.DisplayFormat.c_str());
    }
    // Excel shows the series name as the title of a chart with one series, so that is turned off
    // when the report has no title.
    if (!d.Title.empty())
        chart_title_set_name(chart, d.Title.c_str());
    else if (d.Series.size() == 1)
        chart_title_off(chart);
    chart_legend_set_position(chart, LegendPosition(d.Legend));
    if (!round) {
        // The value axis as the report draws it; a horizontal bar chart's
        // runs across.
        const bool across = d.Kind == ChartKind::Bar && d.Horizontal;
        lxw_chart_axis* values = across ? chart->x_axis : chart->y_axis;
        lxw_chart_axis* categories = across ? chart->y_axis : chart->x_axis;
        chart_axis_set_min(values, d.AxisMin);
        chart_axis_set_max(values, d.AxisMax);
        chart_axis_set_major_unit(values, d.AxisStep);
        chart_axis_major_gridlines_set_visible(values, d.Gridlines);
        if (!d.DisplayFormat.empty()) chart_axis_set_num_format(values, d.DisplayFormat.c_str());
        if (!d.ValueTitle.empty()) chart_axis_set_name(values, d.ValueTitle.c_str());
        if (!d.CategoryTitle.empty()) chart_axis_set_name(categories, d.CategoryTitle.c_str());
        // Scatter charts have numbers along both axes, so the second gets a range too.
        if (d.Kind == ChartKind::Scatter) {
            chart_axis_set_min(categories, d.XAxisMin);
            chart_axis_set_max(categories, d.XAxisMax);
            chart_axis_set_major_unit(categories, d.XAxisStep);
        }
    }
    // The report's size, beside the data.
    lxw_chart_options options{};
    // 480 by 288 pixels is libxlsxwriter's unscaled chart size. At 96 pixels per inch a width of
    // 127000 micrometres is 480 pixels, a scale of 1.
    options.x_scale = command->Width * kWindowsScreenPixelsPerInch / kMicronsPerInch / 480.0;
    options.y_scale = command->Height * kWindowsScreenPixelsPerInch / kMicronsPerInch / 288.0;
    // One empty column separates data and chart: two series fill columns 0 to 2 and the chart
    // starts at 4.
    book_->Check(worksheet_insert_chart_opt(book_->Sheet(), lxw_row_t(headerRow),
                                            lxw_col_t(columns + 1), chart, &options),
                 "a chart");
}

} // namespace repex
