// TLowerTabs: the window's lower area, one tab per page (集計結果, グラフ, ...). A page may bring
// a corner of its own (widgets in the tab bar's corner, shown while the page is) and its tab
// stops, which follow the tab bar in the window's tab order while it shows.
//
// Adding a tab is a page widget, one AddPage, and the page's part in a run: cleared when a run
// starts, given what the run found when it ends (MainWindow::OnRunClicked, OnRunFinished).
#pragma once

#include <QTabWidget>
#include <vector>

class QHBoxLayout;

namespace app {

class TLowerTabs : public QTabWidget {
public:
    explicit TLowerTabs(QWidget* parent = nullptr);

    // stops: the page's tab stops in order; corner: null for none.
    void AddPage(QWidget* page, const QString& caption, std::vector<QWidget*> stops,
                 QWidget* corner = nullptr);
    // Every page's tab stops after the tab bar, in the pages' order.
    std::vector<QWidget*> Stops() const;

private:
    struct TPage {
        QWidget* page;
        std::vector<QWidget*> stops;
        QWidget* corner;
    };
    void ShowCorner();

    std::vector<TPage> pages_;
    QWidget* corners_ = nullptr;
    QHBoxLayout* cornerRow_ = nullptr;
};

}  // namespace app
