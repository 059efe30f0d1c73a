/*
 * Each widget's geometry at the least client size is recorded with its anchor bits. Each Apply
 * starts again from those base rectangles and shifts or stretches them by the growth beyond that
 * size; a size below the least leaves every widget at its base.
 */
#include "app/anchored_layout.h"

#include <QWidget>
#include <algorithm>

namespace app {

void TAnchoredLayout::Anchor(QWidget* widget, int anchors) {
    placements_.push_back({widget, widget->geometry(), anchors});
}

void TAnchoredLayout::Apply(QSize size) const {
    const int dx = std::max(0, size.width() - least_.width());
    const int extra = std::max(0, size.height() - least_.height());
    // The list and the rows below it take a quarter of the extra height. For example, 200 extra
    // pixels give dy = 50, so a kLower widget moves down 50 and grows by the remaining 150 in
    // height and by dx in width.
    const int dy = extra / 4;
    for (const TPlacement& p : placements_) {
        QRect r = p.base;
        if (p.anchors & kRight) r.translate(dx, 0);
        if (p.anchors & kWiden) r.setWidth(r.width() + dx);
        if (p.anchors & kDown) r.translate(0, dy);
        if (p.anchors & kTaller) r.setHeight(r.height() + dy);
        if (p.anchors & kLower)
            r.setRect(r.x(), r.y() + dy, r.width() + dx, r.height() + extra - dy);
        p.widget->setGeometry(r);
    }
}

}  // namespace app
