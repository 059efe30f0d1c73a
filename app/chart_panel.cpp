/*
 * Builds Qt Charts views of a tally's results from exports::TChartData: activity over periods, a
 * weekday-by-hour heatmap, member bars and per-log bars, each for the window or as PNG or SVG
 * bytes for a file. MakeChart picks a builder by TChartKind. A built chart keeps references into
 * the data, so TChartPanel owns a copy in data_ and swaps in a fresh chart before that copy is
 * replaced or destroyed. SetData and the chooser only mark the chart undrawn; Draw builds it at
 * once if the panel is visible, else from showEvent. Hover signals feed tooltips through a
 * callback, while keys and double-clicks pick a member or period, which is marked by a rectangle
 * and reported through MemberActivated and PeriodActivated.
 */
#include "app/chart_panel.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "app/fonts.h"
#include "app/shown_text.h"
#include "exports/texts.h"

namespace app {

namespace {

using TTip = std::function<void(const QString&)>;

// Width of every saved picture in pixels; PictureHeight gives the height per chart kind.
constexpr double kPictureWidth = 960;
// Height of one bar row of the members and logs charts, so NeededHeight grows with the number of
// rows.
constexpr int kRowHeight = 22;
const QColor kGridColour(0xE0, 0xE0, 0xE0);
const QColor kAxisColour(0x88, 0x88, 0x88);
const QColor kTextColour(0x22, 0x22, 0x22);

QString U(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
// The length is passed, so the view need not end in a null byte.
QString U(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QFont ChartFont(int px, bool bold = false) {
    QFont font = ProportionalFont();
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

// Category names must differ: a repeated name gets its detail, and then a number.
QStringList Distinct(const std::vector<std::string>& names,
                     const std::vector<std::string>& details) {
    // Each raw name is counted, so only names that occur more than once get their detail. For
    // example, names {a, a, b} with details {x, "", z} give "a (x)", "a", "b": b occurs once and
    // keeps no detail.
    std::multiset<std::string> count(names.begin(), names.end());
    QStringList out;
    std::set<QString> taken;
    for (size_t i = 0; i < names.size(); ++i) {
        QString name = ChartLabel(names[i]);
        if (count.count(names[i]) > 1 && i < details.size() && !details[i].empty())
            name += QStringLiteral(" (") + ChartLabel(details[i]) + QStringLiteral(")");
        const QString base = name;
        // Numbering starts at 2, so the first repeat reads " #2". It tries further numbers until
        // the name is free, which also covers a name that equals an earlier numbered one. For
        // example, names {a, a} with empty details give "a" and "a #2".
        for (int n = 2; taken.count(name) > 0; ++n) name = base + QStringLiteral(" #%1").arg(n);
        taken.insert(name);
        out << name;
    }
    return out;
}

// A count axis from 0 in nice steps, about wanted of them, reaching max: the HTML's axis.
void SetCountRange(QValueAxis* axis, int64_t max, int wanted) {
    const exports::TAxisTicks ticks = exports::CountTicks(max, wanted);
    axis->setRange(0, static_cast<double>(ticks.Top()));
    // Count is the number of steps, so the axis needs one tick more: 4 steps up to Top() give 5
    // tick lines from 0.
    axis->setTickCount(static_cast<int>(ticks.Count) + 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

void StyleAxis(QAbstractAxis* axis, bool grid) {
    axis->setLabelsFont(ChartFont(11));
    axis->setLabelsColor(kTextColour);
    axis->setLinePenColor(kAxisColour);
    axis->setGridLineVisible(grid);
    axis->setGridLineColor(kGridColour);
    axis->setMinorGridLineVisible(false);
}

QValueAxis* CountAxis(int64_t max, int wanted, bool grid) {
    auto* axis = new QValueAxis;
    SetCountRange(axis, max, wanted);
    StyleAxis(axis, grid);
    return axis;
}

QChart* NewChart(const QString& title, bool forFile) {
    auto* chart = new QChart;
    // With animation off, a chart shows its final values as soon as it is laid out. ChartPicture
    // relies on this when it renders right after resizing.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setDropShadowEnabled(false);
    chart->setMargins(QMargins(2, 2, 6, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Numbers with group separators, as the report writes them.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    chart->legend()->setFont(ChartFont(12));
    chart->legend()->setLabelColor(kTextColour);
    // Only a chart for a file carries its title and the wider margins; in the window the chooser's
    // items show the titles.
    if (forFile) {
        chart->setTitle(ChartLabel(title));
        chart->setTitleFont(ChartFont(16, true));
        chart->setTitleBrush(kTextColour);
        chart->setMargins(QMargins(12, 8, 16, 8));
    }
    return chart;
}

// Activity: posts per period stacked by member, the characters as a dashed line on the right.
QChart* ActivityChart(const exports::TActivityChart& a, bool forFile, const TTip& tip) {
    QChart* chart = NewChart(U(exports::ActivityTitle(a)), forFile);
    const int n = static_cast<int>(a.Periods.size());
    auto* bars = new QStackedBarSeries;
    bars->setBarWidth(0.8);
    for (size_t s = 0; s < a.Posts.size(); ++s) {
        const exports::TSeries& series = a.Posts[s];
        auto* set = new QBarSet(ChartLabel(series.Name));
        const QColor colour(U(series.Colour));
        set->setColor(colour);
        set->setBorderColor(colour);
        for (const int64_t v : series.Values) set->append(static_cast<qreal>(v));
        // The lambdas capture a by reference, so the data must outlive the chart, as MakeChart
        // requires. A hover ending, or an index outside the periods, passes an empty string, which
        // clears the tip.
        if (tip)
            QObject::connect(set, &QBarSet::hovered, chart, [&a, s, tip](bool on, int i) {
                if (!on || i < 0 || i >= static_cast<int>(a.Periods.size())) return tip({});
                tip(U(exports::ActivitySeriesTip(a, s, static_cast<size_t>(i))) + '\n' +
                    U(exports::ActivityPeriodTip(a, static_cast<size_t>(i))));
            });
        bars->append(set);
    }
    chart->addSeries(bars);
    auto* chars = new QLineSeries;
    chars->setName(U(exports::text::kCharsAxis));
    QPen pen(Qt::black, 1.5, Qt::DashLine);
    chars->setPen(pen);
    // Up to 62 periods the line shows its points; with more it is drawn without them.
    chars->setPointsVisible(n <= 62);
    // The line's x is the period index, the same scale as the bars on the shared period axis.
    // a.Chars needs an entry for every period.
    for (int i = 0; i < n; ++i)
        chars->append(i, static_cast<qreal>(a.Chars[static_cast<size_t>(i)]));
    if (tip)
        QObject::connect(chars, &QLineSeries::hovered, chart,
                         [&a, n, tip](const QPointF& at, bool on) {
                             // A hover point's x is rounded to the nearest period; for example,
                             // 2.4 gives period 2.
                             const int i = static_cast<int>(std::lround(at.x()));
                             if (!on || i < 0 || i >= n) return tip({});
                             tip(U(exports::ActivityCharsTip(a, static_cast<size_t>(i))));
                         });
    chart->addSeries(chars);

    // Periods by their labels, as many as fit side by side; the rest between them unlabelled.
    auto* periods = new QCategoryAxis;
    StyleAxis(periods, false);
    // A label stands on its period and may reach over the unlabelled ones beside it.
    periods->setTruncateLabels(false);
    periods->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The axis spans -0.5 to n - 0.5, so period i sits at the centre of a unit slot, where the
    // bars stand at 0 through n - 1.
    periods->setStartValue(-0.5);
    periods->setRange(-0.5, n - 0.5);
    chart->addAxis(periods, Qt::AlignBottom);
    bars->attachAxis(periods);
    chars->attachAxis(periods);
    // Every period gets a label when the widest label plus 12 pixels fits in one slot; otherwise
    // only every k-th period does. For example, a 600-pixel plot with 30 periods has 20-pixel
    // slots, and a widest label of 50 pixels needs ceil(62 / 20) = 4 slots, so periods 0, 4, 8 and
    // so on are labelled.
    const auto label = [periods, &a, n](const QRectF& plot) {
        const QFontMetricsF metrics(periods->labelsFont());
        double widest = 0;
        for (const std::string& p : a.Periods)
            widest = std::max(widest, metrics.horizontalAdvance(U(p)));
        // max(n, 1) keeps the division defined with no periods, and the 0.001 floor does the same
        // for a plot of zero width.
        const double slot = plot.width() / std::max(n, 1);
        const int every =
            std::max(1, static_cast<int>(std::ceil((widest + 12) / std::max(slot, 0.001))));
        // The old labels go first: the lambda runs again on each plot area change and would
        // otherwise pile labels up.
        for (const QString& old : periods->categoriesLabels()) periods->remove(old);
        for (int i = 0; i < n; i += every) periods->append(U(a.Periods[static_cast<size_t>(i)]), i);
    };
    // Labels are chosen again whenever the plot area changes, such as on a resize, since the slot
    // width depends on it.
    QObject::connect(chart, &QChart::plotAreaChanged, periods, label);

    int64_t maxPosts = 0, maxChars = 0;
    for (const int64_t v : a.TotalPosts) maxPosts = std::max(maxPosts, v);
    for (const int64_t v : a.Chars) maxChars = std::max(maxChars, v);
    QValueAxis* posts = CountAxis(maxPosts, 5, true);
    posts->setTitleText(U(exports::text::kPostsAxis));
    posts->setTitleFont(ChartFont(11));
    chart->addAxis(posts, Qt::AlignLeft);
    bars->attachAxis(posts);
    // The characters' axis has as many steps as the posts', so both share the grid.
    const int steps = static_cast<int>(posts->tickCount()) - 1;
    auto* charsAxis = new QValueAxis;
    StyleAxis(charsAxis, false);
    charsAxis->setLabelFormat(QStringLiteral("%.0f"));
    charsAxis->setTickCount(steps + 1);
    charsAxis->setRange(
        0, static_cast<double>(
               exports::NiceStep(static_cast<double>(std::max<int64_t>(maxChars, 1)) / steps) *
               steps));
    charsAxis->setTitleText(U(exports::text::kCharsAxis));
    charsAxis->setTitleFont(ChartFont(11));
    chart->addAxis(charsAxis, Qt::AlignRight);
    chars->attachAxis(charsAxis);

    // A file's legend sits above the chart, across the picture's width; in the window it sits at
    // the right.
    chart->legend()->setAlignment(forFile ? Qt::AlignTop : Qt::AlignRight);
    // The line's mark a stretch of line, as the page draws it: as a square it would be the
    // eighth member's black once more.
    for (QLegendMarker* marker : chart->legend()->markers(chars))
        marker->setShape(QLegend::MarkerShapeFromSeries);
    // Nine names and the line beside a chart of the window's least height.
    if (!forFile) chart->legend()->setFont(ChartFont(11));
    return chart;
}

// The heatmap's cells, drawn over the plot area: each fills its hour and day but for a line of
// white around it, whatever the chart's shape (square markers would leave bands).
class THeatCells : public QGraphicsItem {
public:
    // map is held by reference, so the heatmap must outlive the item. Hover events are taken only
    // when a tip callback is given.
    THeatCells(const exports::THeatmap& map, TTip tip, QGraphicsItem* parent)
        : QGraphicsItem(parent), map_(map), tip_(std::move(tip)) {
        setAcceptHoverEvents(static_cast<bool>(tip_));
    }
    // prepareGeometryChange must come before plot_ changes, since boundingRect returns it and the
    // scene must learn of the change first.
    void SetPlot(const QRectF& plot) {
        prepareGeometryChange();
        plot_ = plot;
    }
    QRectF boundingRect() const override { return plot_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setPen(Qt::NoPen);
        // Seven weekday rows by 24 hour columns. Each cell shrinks half a pixel on every side,
        // which leaves the white line between cells.
        for (size_t w = 0; w < 7; ++w)
            for (size_t h = 0; h < 24; ++h)
                painter->fillRect(Cell(w, h).adjusted(0.5, 0.5, -0.5, -0.5),
                                  QColor(U(exports::HeatColour(map_, map_.Posts[w][h]))));
    }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override {
        // The position within the plot maps to an hour column and a weekday row. For example, on a
        // 480-pixel-wide plot, x = 130 gives floor(130 × 24 / 480) = 6, hour 6. Anything outside
        // the grid clears the tip.
        const QPointF at = event->pos() - plot_.topLeft();
        const int h = static_cast<int>(std::floor(at.x() * 24 / plot_.width())),
                  w = static_cast<int>(std::floor(at.y() * 7 / plot_.height()));
        if (w < 0 || w >= 7 || h < 0 || h >= 24) return tip_({});
        tip_(U(exports::HeatCellTip(map_, static_cast<size_t>(w), static_cast<size_t>(h))));
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override { tip_({}); }

private:
    // Row w counts down from the plot's top and column h rightwards, matching the reversed weekday
    // axis that puts the first weekday at the top.
    QRectF Cell(size_t w, size_t h) const {
        const double cw = plot_.width() / 24, ch = plot_.height() / 7;
        return QRectF(plot_.left() + cw * static_cast<double>(h),
                      plot_.top() + ch * static_cast<double>(w), cw, ch);
    }

    const exports::THeatmap& map_;
    TTip tip_;
    QRectF plot_;
};

// The heatmap's scale under its cells, as the HTML page draws it: empty, then the swatches from
// the fewest posts of a cell to the most.
class THeatScale : public QGraphicsItem {
public:
    // Room kept under the plot for the scale, which HeatmapChart adds to the chart's bottom
    // margin.
    static constexpr double kHeight = 26;
    THeatScale(const exports::THeatmap& map, QGraphicsItem* parent)
        : QGraphicsItem(parent), map_(map) {}
    QRectF boundingRect() const override { return QRectF(0, 0, Width(), kHeight); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QFont font = ChartFont(11);
        const QFontMetricsF metrics(font);
        painter->setFont(font);
        // base sets the text's baseline so its ascent is centred on the 13-pixel swatches drawn
        // from y = 8.
        const double box = 13, y = 8, base = y + box / 2 + metrics.ascent() / 2 - 1;
        double x = 0;
        // text and swatch both advance x, so the scale is laid out left to right in the order of
        // the calls.
        const auto text = [&](const QString& s) {
            painter->setPen(kTextColour);
            painter->drawText(QPointF(x, base), s);
            x += metrics.horizontalAdvance(s);
        };
        const auto swatch = [&](int64_t posts, bool framed) {
            painter->setPen(framed ? QPen(QColor(0xCC, 0xCC, 0xCC)) : QPen(Qt::NoPen));
            painter->setBrush(QColor(U(exports::HeatColour(map_, posts))));
            painter->drawRect(QRectF(x, y, box, box));
            x += box;
        };
        text(U(exports::text::kPostsAxis) + QStringLiteral(": "));
        swatch(0, true);
        x += 3;
        text(QStringLiteral("0"));
        x += 14;
        const std::vector<int64_t> steps = exports::HeatScale(map_);
        // The lowest count is written only when there is more than one swatch; with a single
        // swatch only the highest follows it.
        if (steps.size() > 1) {
            text(Count(map_.Min));
            x += 3;
        }
        for (const int64_t v : steps) swatch(v, false);
        x += 3;
        text(Count(map_.Max));
    }

private:
    static QString Count(int64_t n) {
        return QLocale(QLocale::Japanese, QLocale::Japan).toString(static_cast<qlonglong>(n));
    }
    // The bounds allow for the fixed texts, both counts, eleven 13-pixel swatches and 40 pixels of
    // gaps.
    double Width() const {
        const QFontMetricsF metrics(ChartFont(11));
        return metrics.horizontalAdvance(U(exports::text::kPostsAxis) + QStringLiteral(": 0")) +
               metrics.horizontalAdvance(Count(map_.Min) + Count(map_.Max)) + 13 * 11 + 40;
    }

    const exports::THeatmap& map_;
};

// Posts by weekday (Monday at the top) and hour, one cell each, light to dark, and the scale.
QChart* HeatmapChart(const exports::THeatmap& map, bool forFile, const TTip& tip) {
    QChart* chart = NewChart(U(map.Title), forFile);
    chart->legend()->hide();
    QMargins margins = chart->margins();
    // The bottom margin grows by the scale's height plus 4, leaving room for the scale, which is
    // placed 4 pixels below the plot.
    margins.setBottom(margins.bottom() + static_cast<int>(THeatScale::kHeight) + 4);
    chart->setMargins(margins);
    auto* hours = new QCategoryAxis;
    StyleAxis(hours, false);
    hours->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    hours->setStartValue(0);
    // Category h ends at h + 1, so each centred label stands in the middle of the unit column
    // where THeatCells draws hour h.
    for (int h = 0; h < 24; ++h) hours->append(QString::number(h), h + 1);
    hours->setRange(0, 24);
    hours->setTitleText(U(exports::text::kHourUnit));
    hours->setTitleFont(ChartFont(11));
    chart->addAxis(hours, Qt::AlignTop);
    auto* days = new QCategoryAxis;
    StyleAxis(days, false);
    days->setLabelsFont(ChartFont(12));
    days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    days->setStartValue(0);
    for (size_t w = 0; w < 7; ++w) days->append(U(map.Weekdays[w]), static_cast<qreal>(w + 1));
    days->setRange(0, 7);
    // Reversed, so weekday 0 is at the top, the same row in which THeatCells draws it.
    days->setReverse(true);
    chart->addAxis(days, Qt::AlignLeft);
    // Both items are children of the chart, so they are removed with it; they are placed only
    // through plotAreaChanged.
    auto* cells = new THeatCells(map, tip, chart);
    auto* scale = new THeatScale(map, chart);
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [cells, scale](const QRectF& plot) {
        cells->SetPlot(plot);
        scale->setPos(plot.left(), plot.bottom() + 4);
    });
    return chart;
}

// The rows' names down the left of horizontal bars, the first at the top.
void AddRowNames(QChart* chart, QAbstractSeries* series, QStringList rows) {
    auto* names = new QBarCategoryAxis;
    // rows is taken by value and reversed because bar categories count up from the axis: the last
    // one appended stands at the top, so the first name ends up there.
    std::reverse(rows.begin(), rows.end());
    names->append(rows);
    StyleAxis(names, false);
    names->setLabelsFont(ChartFont(12));
    chart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
}

// Own and quoted characters of the first members, in report order from the top.
QChart* MembersChart(const exports::TMemberBars& bars, bool forFile, const TTip& tip) {
    QChart* chart = NewChart(U(bars.Title), forFile);
    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.7);
    auto* own = new QBarSet(U(exports::text::kOwnChars));
    auto* quoted = new QBarSet(U(exports::text::kQuotedChars));
    own->setColor(QColor(exports::kOwnColour));
    own->setBorderColor(QColor(exports::kOwnColour));
    quoted->setColor(QColor(exports::kQuotedColour));
    quoted->setBorderColor(QColor(exports::kQuotedColour));
    // Categories go up from the axis: the report's first member is appended last, at the top.
    const size_t n = bars.Names.size();
    int64_t max = 0;
    for (size_t row = 0; row < n; ++row) {
        // Row 0 is the bottom, and row r shows member n - 1 - r. With 3 members, the bottom row is
        // member 2 and the top row is member 0.
        const size_t i = n - 1 - row;
        own->append(static_cast<qreal>(bars.Own[i]));
        quoted->append(static_cast<qreal>(bars.Quoted[i]));
        // max is the longest whole bar, own plus quoted, so the axis reaches the end of every
        // stacked bar.
        max = std::max(max, bars.Own[i] + bars.Quoted[i]);
    }
    // Either part of a bar tells the member's whole line: both parts and the ratio.
    if (tip)
        for (QBarSet* part : {own, quoted})
            QObject::connect(part, &QBarSet::hovered, chart, [&bars, n, tip](bool on, int row) {
                // row counts from the bottom; n - 1 - row turns it back into the report's member
                // index.
                if (!on || row < 0 || static_cast<size_t>(row) >= n) return tip({});
                tip(U(exports::MemberTip(bars, n - 1 - static_cast<size_t>(row))));
            });
    series->append(own);
    series->append(quoted);
    chart->addSeries(series);
    AddRowNames(chart, series, Distinct(bars.Names, bars.Details));
    QValueAxis* chars = CountAxis(max, 5, true);
    chars->setTitleText(U(exports::text::kCharsAxis));
    chars->setTitleFont(ChartFont(11));
    // In the window the bars may scroll: their scale stays in sight above them.
    chart->addAxis(chars, forFile ? Qt::AlignBottom : Qt::AlignTop);
    series->attachAxis(chars);
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

// Posts per log, labelled with the log's name.
QChart* FilesChart(const exports::TFileBars& bars, bool forFile, const TTip& tip) {
    QChart* chart = NewChart(U(bars.Title), forFile);
    chart->legend()->hide();
    auto* series = new QHorizontalBarSeries;
    series->setBarWidth(0.7);
    auto* posts = new QBarSet(U(exports::text::kPostsAxis));
    posts->setColor(QColor(exports::kFilesColour));
    posts->setBorderColor(QColor(exports::kFilesColour));
    // The first log at the top, as for the members.
    const size_t n = bars.Names.size();
    int64_t max = 0;
    for (size_t row = 0; row < n; ++row) {
        // The same reversal as the members: row r shows log n - 1 - r.
        const int64_t v = bars.Posts[n - 1 - row];
        posts->append(static_cast<qreal>(v));
        max = std::max(max, v);
    }
    if (tip) {
        QObject::connect(posts, &QBarSet::hovered, chart, [&bars, n, tip](bool on, int row) {
            if (!on || row < 0 || static_cast<size_t>(row) >= n) return tip({});
            tip(U(exports::FileTip(bars, n - 1 - static_cast<size_t>(row))));
        });
    }
    series->append(posts);
    chart->addSeries(series);
    AddRowNames(chart, series, Distinct(bars.Names, bars.Paths));
    QValueAxis* count = CountAxis(max, 5, true);
    count->setTitleText(U(exports::text::kPostsAxis));
    count->setTitleFont(ChartFont(11));
    chart->addAxis(count, forFile ? Qt::AlignBottom : Qt::AlignTop);
    series->attachAxis(count);
    return chart;
}

// The chart keeps references into data: data must outlive it.
QChart* MakeChart(const exports::TChartData& data, TChartKind kind, bool forFile, const TTip& tip) {
    // Files is handled after the switch, so every path returns a chart, even for a value outside
    // the enum.
    switch (kind) {
        case TChartKind::Activity:
            return ActivityChart(data.Activity, forFile, tip);
        case TChartKind::Heatmap:
            return HeatmapChart(data.Heatmap, forFile, tip);
        case TChartKind::Members:
            return MembersChart(data.Members, forFile, tip);
        case TChartKind::Files:
            break;
    }
    return FilesChart(data.Files, forFile, tip);
}

size_t Rows(const exports::TChartData& data, TChartKind kind) {
    return kind == TChartKind::Members ? data.Members.Names.size()
           : kind == TChartKind::Files ? data.Files.Names.size()
                                       : 0;
}

// The height a chart needs to be read: bars of a row each, the rest a fixed room.
int NeededHeight(const exports::TChartData& data, TChartKind kind) {
    // For example, 10 members need 70 + 10 × 22 = 290 pixels. The activity and heatmap charts have
    // a fixed 160-pixel minimum.
    const int rows = static_cast<int>(Rows(data, kind));
    switch (kind) {
        case TChartKind::Members:
            return 70 + rows * kRowHeight;
        case TChartKind::Files:
            return 50 + rows * kRowHeight;
        default:
            return 160;
    }
}

// For example, 3 members give max(240, 136 + 90) = 240, and 20 members give 70 + 440 + 90 = 600.
double PictureHeight(const exports::TChartData& data, TChartKind kind) {
    switch (kind) {
        case TChartKind::Activity:
            return 440;
        case TChartKind::Heatmap:
            return 340;
        default:
            // Room for the title, the legend and the axis below the bars, however few.
            return std::max(240, NeededHeight(data, kind) + 90);
    }
}

}  // namespace

// The heatmap is drawn as a fixed 7 × 24 grid, so it counts as empty when its busiest cell has 0
// posts.
bool ChartIsEmpty(const exports::TChartData& data, TChartKind kind) {
    switch (kind) {
        case TChartKind::Activity:
            return data.Activity.Periods.empty();
        case TChartKind::Heatmap:
            return data.Heatmap.Max == 0;
        case TChartKind::Members:
            return data.Members.Names.empty();
        case TChartKind::Files:
            break;
    }
    return data.Files.Names.empty();
}

QString ChartTitle(const exports::TChartData& data, TChartKind kind) {
    switch (kind) {
        case TChartKind::Activity:
            return U(exports::ActivityTitle(data.Activity));
        case TChartKind::Heatmap:
            return U(data.Heatmap.Title);
        case TChartKind::Members:
            return U(data.Members.Title);
        case TChartKind::Files:
            break;
    }
    return U(data.Files.Title);
}

QByteArray ChartPicture(const exports::TChartData& data, TChartKind kind, TPictureFormat format) {
    // A separate chart without tips on its own scene; the scene on the stack deletes the chart
    // when the function returns.
    QGraphicsScene scene;
    QChart* chart = MakeChart(data, kind, true, {});
    scene.addItem(chart);
    const QSizeF size(kPictureWidth, PictureHeight(data, kind));
    // The chart lays itself out as it is given its size; labels chosen for that size lay it
    // out once more.
    chart->resize(size);
    // No event loop runs between here and rendering, so the pending layout requests are handled
    // now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRectF area(QPointF(0, 0), size);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == TPictureFormat::Png) {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        // The image starts white, so anything the scene leaves uncovered is white rather than
        // transparent.
        image.fill(Qt::white);
        {
            // The painter ends with the block, before save, so all drawing is complete in the
            // image.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            scene.render(&painter, area, area);
        }
        image.save(&buffer, "PNG");
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size.toSize());
        // The size is written in millimetres: at 96 dots an inch they are the CSS pixels'.
        svg.setResolution(96);
        svg.setViewBox(area);
        svg.setTitle(ChartTitle(data, kind));
        QPainter painter(&svg);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, area, area);
    }
    return bytes;
}

// The chooser and the save button start disabled until SetData gives a run's figures.
TChartPanel::TChartPanel(QWidget* parent) : QWidget(parent) {
    // Until a tab widget takes it into its corner, the panel holds it.
    corner = new QWidget(this);
    corner->hide();
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 2, 0);
    row->setSpacing(4);
    chooser = new QComboBox(corner);
    chooser->setToolTip(QStringLiteral("表示するグラフ"));
    chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    saveButton = new QPushButton(QStringLiteral("グラフを保存"), corner);
    saveButton->setToolTip(QStringLiteral("表示中のグラフをPNGまたはSVGのファイルに保存"));
    saveButton->setAutoDefault(true);  // Enter presses it when it has the focus
    row->addWidget(chooser);
    row->addWidget(saveButton);
    chooser->setEnabled(false);
    saveButton->setEnabled(false);

    view = new QChartView;
    view->setRenderHint(QPainter::Antialiasing);
    // Focus by a click or Tab, for the keys that choose a member or a period.
    view->setFocusPolicy(Qt::StrongFocus);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    // Both are filtered: double-clicks arrive at the viewport, and key presses at the view.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    mark_ = new QGraphicsRectItem;
    mark_->setPen(QPen(QColor(0x1f, 0x4e, 0x9a), 2));
    mark_->setBrush(QColor(0x1f, 0x4e, 0x9a, 40));
    // A high Z keeps the mark above the chart's items, and taking no mouse buttons leaves clicks
    // to the chart.
    mark_->setZValue(1000);
    mark_->setAcceptedMouseButtons(Qt::NoButton);
    mark_->hide();
    view->scene()->addItem(mark_);
    scroll_ = new QScrollArea;
    scroll_->setWidget(view);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling: the view takes the area's width, and its minimum height
    // (NeededHeight) makes a long bar chart scroll.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area itself takes no focus, so Tab reaches the view, which handles the keys.
    scroll_->setFocusPolicy(Qt::NoFocus);
    empty_ = new QLabel;
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #666666; background: white;"));
    pages_ = new QStackedWidget(this);
    pages_->addWidget(scroll_);
    pages_->addWidget(empty_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // Clear fills the chooser with the bare titles and shows the empty page before any data
    // arrives.
    Clear();

    // A new choice only marks the chart undrawn; it is built now when the panel is visible,
    // otherwise in showEvent.
    connect(chooser, &QComboBox::currentIndexChanged, this, [this] {
        drawn_ = false;
        if (isVisible()) Draw();
    });
    connect(saveButton, &QPushButton::clicked, this, &TChartPanel::SaveRequested);
}

TChartPanel::~TChartPanel() {
    // The chart refers to data_: it goes first.
    QChart* old = view->chart();
    view->setChart(new QChart);
    delete old;
}

TChartKind TChartPanel::Shown() const {
    // Clamped because currentIndex is -1 while the chooser is empty; -1 gives 0, the first kind.
    return static_cast<TChartKind>(std::clamp(chooser->currentIndex(), 0, kChartKinds - 1));
}

void TChartPanel::SetData(exports::TChartData data) {
    // Clear swaps out the chart that refers to the old data_ before data_ is replaced.
    Clear();
    data_ = std::move(data);
    hasData_ = true;
    {
        // Signals are blocked while the chooser is refilled, so the index changes do not draw
        // midway. The previous choice is kept, or the first item if there was none.
        const QSignalBlocker block(chooser);
        const int shown = std::max(0, chooser->currentIndex());
        chooser->clear();
        for (int k = 0; k < kChartKinds; ++k)
            chooser->addItem(ChartTitle(data_, static_cast<TChartKind>(k)));
        chooser->setCurrentIndex(shown);
    }
    chooser->setEnabled(true);
    drawn_ = false;
    if (isVisible()) Draw();
}

void TChartPanel::Clear() {
    // A fresh chart before the old data goes: the old chart refers to it.
    QChart* old = view->chart();
    view->setChart(new QChart);
    delete old;
    view->chart()->setBackgroundRoundness(0);
    data_ = exports::TChartData();
    hasData_ = false;
    drawn_ = false;
    const int shown = chooser->currentIndex();
    {
        // The chooser keeps its place for the next run; the titles without a run's figures.
        const QSignalBlocker block(chooser);
        const std::string_view titles[kChartKinds] = {
            exports::text::kActivityTitle, exports::text::kHeatmapTitle,
            exports::text::kMembersTitle, exports::text::kFilesTitle};
        chooser->clear();
        for (const std::string_view title : titles) chooser->addItem(U(title));
        chooser->setCurrentIndex(std::max(0, shown));
    }
    chooser->setEnabled(false);
    saveButton->setEnabled(false);
    empty_->setText(QString());
    pages_->setCurrentWidget(empty_);
    lastTip_.clear();
    // -1 means no member or period has been chosen by keys.
    current_ = -1;
    mark_->hide();
}

void TChartPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (hasData_ && !drawn_) Draw();
}

void TChartPanel::Draw() {
    // drawn_ is set first, so a later showEvent does not build the same chart again.
    drawn_ = true;
    current_ = -1;
    mark_->hide();
    const TChartKind kind = Shown();
    QChart* old = view->chart();
    // An empty kind shows the no-posts text. A blank chart is set so the old one, with its
    // references into data_, is deleted.
    if (ChartIsEmpty(data_, kind)) {
        view->setChart(new QChart);
        delete old;
        empty_->setText(U(exports::text::kNoPosts));
        pages_->setCurrentWidget(empty_);
        saveButton->setEnabled(false);
        return;
    }
    QChart* chart = MakeChart(data_, kind, false, [this](const QString& tip) { ShowTip(tip); });
    view->setChart(chart);
    delete old;
    // On each relayout the mark is placed again, since its rectangle comes from the chart's
    // current value-to-position mapping.
    connect(chart, &QChart::plotAreaChanged, this, [this] { MarkCurrent(); });
    view->setMinimumHeight(NeededHeight(data_, kind));
    pages_->setCurrentWidget(scroll_);
    saveButton->setEnabled(true);
}

// Maps a viewport point into the value space of the chart's first series. It gives nothing without
// data, when another kind is shown, or when the chart has no series.
std::optional<QPointF> TChartPanel::ValueAt(const QPoint& point, TChartKind kind) const {
    QChart* chart = view->chart();
    if (!hasData_ || Shown() != kind || ChartIsEmpty(data_, kind) || chart == nullptr ||
        chart->series().isEmpty())
        return std::nullopt;
    const QPointF inChart = chart->mapFromScene(view->mapToScene(point));
    // The first series is the bars in both charts: their y is the row for the members, and their x
    // is the period for the activity.
    return chart->mapToValue(inChart, chart->series().first());
}

int TChartPanel::MemberAt(const QPoint& point) const {
    const std::optional<QPointF> at = ValueAt(point, TChartKind::Members);
    if (!at) return -1;
    // Rows count up from the axis: the report's first member stands at the top. The names left
    // of the plot are the rows too.
    const int n = static_cast<int>(data_.Members.Names.size());
    // For example, with 6 members, y = 2.3 rounds to row 2, lies within 0.45 of its centre, and
    // gives member 3. y = 2.48 falls in the gap between bars and gives -1.
    const int row = static_cast<int>(std::lround(at->y()));
    if (row < 0 || row >= n || std::abs(at->y() - row) > 0.45) return -1;
    return n - 1 - row;
}

int TChartPanel::PeriodAt(const QPoint& point) const {
    const std::optional<QPointF> at = ValueAt(point, TChartKind::Activity);
    if (!at) return -1;
    const int n = static_cast<int>(data_.Activity.Periods.size());
    const int period = static_cast<int>(std::lround(at->x()));
    const QRectF plot = view->chart()->plotArea();
    const QPointF inChart = view->chart()->mapFromScene(view->mapToScene(point));
    // The period alone would match anywhere in its column, so a point above or below the plot,
    // such as on the title or the legend, is refused.
    if (period < 0 || period >= n || inChart.y() < plot.top() || inChart.y() > plot.bottom())
        return -1;
    return period;
}

bool TChartPanel::ChartKey(const QKeyEvent& key) {
    const TChartKind kind = Shown();
    // Only the members and activity charts take keys; false leaves the key to the view.
    if (!hasData_ || ChartIsEmpty(data_, kind) ||
        (kind != TChartKind::Members && kind != TChartKind::Activity))
        return false;
    const bool members = kind == TChartKind::Members;
    const int n =
        static_cast<int>(members ? data_.Members.Names.size() : data_.Activity.Periods.size());
    // Members run top to bottom and move with Up and Down; periods run left to right and move with
    // Left and Right.
    const int back = members ? Qt::Key_Up : Qt::Key_Left;
    const int on = members ? Qt::Key_Down : Qt::Key_Right;
    int next = current_;
    if (key.key() == back)
        next = current_ < 0 ? 0 : std::max(0, current_ - 1);
    else if (key.key() == on)
        next = current_ < 0 ? 0 : std::min(n - 1, current_ + 1);
    else if (key.key() == Qt::Key_Home)
        next = 0;
    else if (key.key() == Qt::Key_End)
        next = n - 1;
    else if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        // Enter with nothing chosen is not taken, so it goes on to the view.
        if (current_ < 0) return false;
        if (members)
            emit MemberActivated(current_);
        else
            emit PeriodActivated(current_);
        return true;
    } else {
        return false;
    }
    current_ = next;
    MarkCurrent();
    return true;
}

void TChartPanel::MarkCurrent() {
    QChart* chart = view->chart();
    const TChartKind kind = Shown();
    if (current_ < 0 || chart == nullptr || chart->series().isEmpty() ||
        (kind != TChartKind::Members && kind != TChartKind::Activity)) {
        mark_->hide();
        return;
    }
    QAbstractSeries* series = chart->series().first();
    const QRectF plot = chart->plotArea();
    QRectF band;
    if (kind == TChartKind::Members) {
        // Rows count up from the axis: the report's first member stands at the top.
        const int row = static_cast<int>(data_.Members.Names.size()) - 1 - current_;
        // The row's band runs from row - 0.5 to row + 0.5 in values; for example, row 2 spans 1.5
        // to 2.5.
        const double top = chart->mapToPosition(QPointF(0, row + 0.5), series).y();
        const double bottom = chart->mapToPosition(QPointF(0, row - 0.5), series).y();
        band = QRectF(QPointF(plot.left(), top), QPointF(plot.right(), bottom));
    } else {
        const double left = chart->mapToPosition(QPointF(current_ - 0.5, 0), series).x();
        const double right = chart->mapToPosition(QPointF(current_ + 0.5, 0), series).x();
        band = QRectF(QPointF(left, plot.top()), QPointF(right, plot.bottom()));
    }
    // normalized in case the mapping turned the band upside down. The band is in chart
    // coordinates, while the mark lives in the scene.
    mark_->setRect(chart->mapRectToScene(band.normalized()));
    mark_->show();
    // Both scrolls are needed: the view within its scene, and the outer scroll area, in which a
    // tall bar chart scrolls.
    view->ensureVisible(mark_);
    scroll_->ensureVisible(0, view->mapFromScene(mark_->rect().center()).y());
}

bool TChartPanel::eventFilter(QObject* watched, QEvent* event) {
    // A key the chart takes is consumed; all others go on to the view.
    if (watched == view && event->type() == QEvent::KeyPress &&
        ChartKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // MemberAt and PeriodAt each give -1 unless their kind is shown, so at most one of them
        // matches.
        if (const int member = MemberAt(at); member >= 0) {
            emit MemberActivated(member);
            return true;
        }
        if (const int period = PeriodAt(at); period >= 0) {
            emit PeriodActivated(period);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TChartPanel::ShowTip(const QString& tip) {
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // lastTip_ keeps the last tip that was not empty; an empty one hides the tooltip but leaves
    // lastTip_ unchanged.
    lastTip_ = tip;
    QToolTip::showText(QCursor::pos(), PlainTip(tip), view);  // it names members and logs
}

}  // namespace app
