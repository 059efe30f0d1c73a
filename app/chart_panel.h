// The グラフ tab: the four charts of a run, drawn by Qt Charts from the same chart data the
// HTML export draws its SVG from, so the two never disagree.
//
// One chart is shown at a time, chosen in a box that stands in the tab bar's corner, and grows
// with the window; a chart whose bars need more height than there is scrolls. Pointing at a
// bar, a cell or a point of the line shows its exact figures. A chart is saved as a picture of
// its own, drawn afresh with its title at a fixed size, so the file does not depend on the
// window's.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <optional>

#include "exports/chart_data.h"

class QChart;
class QChartView;
class QComboBox;
class QGraphicsRectItem;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace app {

enum class TChartKind { Activity = 0, Heatmap = 1, Members = 2, Files = 3 };
inline constexpr int kChartKinds = 4;

enum class TPictureFormat { Png, Svg };

// Whether a chart has nothing to draw (no counted post; no member; no log).
bool ChartIsEmpty(const exports::TChartData& data, TChartKind kind);
// The chart's title as the chart data words it (the activity's with its period step).
QString ChartTitle(const exports::TChartData& data, TChartKind kind);
// The chart drawn for a file, with its title, 960 pixels wide: PNG or SVG (UTF-8) bytes.
QByteArray ChartPicture(const exports::TChartData& data, TChartKind kind, TPictureFormat format);

class TChartPanel : public QWidget {
    Q_OBJECT
public:
    explicit TChartPanel(QWidget* parent = nullptr);
    ~TChartPanel() override;

    // A run's charts; the shown one is drawn now if the panel is visible, else when it shows.
    void SetData(exports::TChartData data);
    // No charts: what a cancelled run leaves.
    void Clear();
    bool HasData() const { return hasData_; }
    const exports::TChartData& Data() const { return data_; }
    TChartKind Shown() const;
    // The tip shown last (what pointing at a mark says), for tests.
    const QString& LastTip() const { return lastTip_; }

    // The corner of the tab bar: the chooser and the save button. The tab widget owns it.
    QWidget* corner = nullptr;
    QComboBox* chooser = nullptr;
    QPushButton* saveButton = nullptr;
    QChartView* view = nullptr;  // the chart shown; its chart is null until drawn

    // The member (its place in the report) or the period of the activity chart at point of the
    // view's viewport, or -1: what a double click there opens.
    int MemberAt(const QPoint& point) const;
    int PeriodAt(const QPoint& point) const;
    // The member or period chosen from the keyboard in the shown chart, or -1: with the chart
    // focused, Up/Down (members) or Left/Right (activity), Home and End choose, and Enter opens
    // it as a double click does. Nothing is chosen until an arrow key is pressed.
    int Current() const { return current_; }

signals:
    void SaveRequested();
    // A double click (or Enter) on a member's bar or name in the members chart.
    void MemberActivated(int member);
    // A double click (or Enter) on a period's bars in the activity chart.
    void PeriodActivated(int period);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Draw();
    // The chart's value at point of the viewport (category axes count from 0), if a chart of
    // kind is shown.
    std::optional<QPointF> ValueAt(const QPoint& point, TChartKind kind) const;
    void ShowTip(const QString& tip);
    // Keys on the focused chart: true when taken.
    bool ChartKey(const QKeyEvent& key);
    // Marks current_ in the shown chart (a band over its row or column), or hides the mark.
    void MarkCurrent();

    exports::TChartData data_;
    bool hasData_ = false;
    bool drawn_ = false;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* empty_ = nullptr;
    QString lastTip_;
    int current_ = -1;
    QGraphicsRectItem* mark_ = nullptr;  // in the view's scene, above the chart
};

}  // namespace app
