// TAnchoredLayout: the window's fixed layout growing with the window. Each control has its
// place at the client area's least size and anchors that say how it follows the growth beyond:
// the right-hand column keeps to the right edge, the list widens and takes a quarter of the
// extra height, the rows below it go down with it, and the lower area takes the rest.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace app {

class TAnchoredLayout {
public:
    enum TAnchor {
        kRight = 1,   // moves with the right edge
        kWiden = 2,   // widens with it
        kDown = 4,    // moves down with the list's growth
        kTaller = 8,  // grows with it (the list: a quarter of the extra height)
        kLower = 16,  // the lower area: below the list, taking the rest
    };

    explicit TAnchoredLayout(QSize least) : least_(least) {}
    // The widget at its present place, which is its place at the least size.
    void Anchor(QWidget* widget, int anchors);
    // Every widget placed for a client area of size.
    void Apply(QSize size) const;

private:
    struct TPlacement {
        QWidget* widget;
        QRect base;
        int anchors;
    };
    QSize least_;
    std::vector<TPlacement> placements_;
};

}  // namespace app
