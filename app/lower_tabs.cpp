#include "app/lower_tabs.h"

#include <QHBoxLayout>
#include <QTabBar>

namespace app {

TLowerTabs::TLowerTabs(QWidget* parent) : QTabWidget(parent) {
    setDocumentMode(true);
    // Its tab bar is the tab stop; the tab widget itself is none (as a stop of its own, through
    // its proxy, it would stand where it was made).
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::TabFocus);
    corners_ = new QWidget(this);
    cornerRow_ = new QHBoxLayout(corners_);
    cornerRow_->setContentsMargins(0, 0, 0, 0);
    cornerRow_->setSpacing(0);
    setCornerWidget(corners_, Qt::TopRightCorner);
    corners_->setVisible(false);
    connect(this, &QTabWidget::currentChanged, this, [this] { ShowCorner(); });
}

void TLowerTabs::AddPage(QWidget* page, const QString& caption, std::vector<QWidget*> stops,
                         QWidget* corner) {
    pages_.push_back({page, std::move(stops), corner});
    if (corner != nullptr) {
        cornerRow_->addWidget(corner);
        corner->setVisible(false);
    }
    addTab(page, caption);
    ShowCorner();
}

std::vector<QWidget*> TLowerTabs::Stops() const {
    std::vector<QWidget*> all;
    for (const TPage& p : pages_) all.insert(all.end(), p.stops.begin(), p.stops.end());
    return all;
}

void TLowerTabs::ShowCorner() {
    QWidget* shown = nullptr;
    for (const TPage& p : pages_) {
        if (p.corner == nullptr) continue;
        const bool current = p.page == currentWidget();
        if (current)
            shown = p.corner;
        else
            p.corner->setVisible(false);
    }
    if (shown != nullptr) shown->setVisible(true);
    corners_->setVisible(shown != nullptr);
}

}  // namespace app
