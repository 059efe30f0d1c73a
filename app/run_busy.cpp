/*
 * Keeps a window from acting on input while a background run goes on, for as long as the object
 * lives. The constructor installs an application-wide event filter and a busy cursor and starts a
 * single-shot timer; on timeout, Grey disables the controls, shows and raises the cancel panel and
 * calls greyed. The filter swallows shortcuts and input to widgets, except inside a visible panel,
 * and turns Esc into cancel. The destructor undoes each step: it restores the cursor, hides the
 * panel, re-enables what Grey disabled and returns the focus.
 */
#include "app/run_busy.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace app {

namespace {

// The event types treated as user input; every other type passes the filter untouched.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

}  // namespace

TRunBusy::TRunBusy(QWidget* window, std::vector<QWidget*> controls,
                   std::chrono::milliseconds greyAfter, QWidget* panel,
                   std::function<void()> cancel, std::function<void()> greyed)
    : window_(window),
      panel_(panel),
      focus_(QApplication::focusWidget()),
      cancel_(std::move(cancel)),
      greyedCall_(std::move(greyed)) {
    // QPointer entries turn null if a control is destroyed during the run, so Grey and the
    // destructor skip it.
    for (QWidget* control : controls) controls_.emplace_back(control);
    qApp->installEventFilter(this);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Grey(); });
    timer_.start(greyAfter);
}

TRunBusy::~TRunBusy() {
    timer_.stop();
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    if (panel_) panel_->hide();
    // Controls are re-enabled only when Grey disabled them; after a short run they are left as
    // they were.
    if (greyed_)
        for (const QPointer<QWidget>& control : controls_)
            if (control) control->setEnabled(true);
    // The focus taken at construction is returned only if that widget still exists, is enabled and
    // visible, and is in this window.
    if (focus_ && focus_->isEnabled() && focus_->isVisible() && focus_->window() == window_)
        focus_->setFocus();
}

void TRunBusy::Grey() {
    if (greyed_) return;
    greyed_ = true;
    for (const QPointer<QWidget>& control : controls_)
        if (control) control->setEnabled(false);
    if (panel_) {
        panel_->show();
        panel_->raise();
    }
    if (greyedCall_) greyedCall_();
}

bool TRunBusy::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Shortcuts go to actions, not widgets: none fires during a run.
    if (type == QEvent::Shortcut || type == QEvent::ShortcutOverride) return true;
    // Input reaches a window first and its widgets after; the widgets decide.
    if (!IsInput(type) || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (cancel_) cancel_();
        return true;
    }
    // Input inside the panel passes only while it is shown, so before greyAfter a click on it is
    // dropped too.
    if (panel_ && panel_->isVisible() && (widget == panel_ || panel_->isAncestorOf(widget)))
        return QObject::eventFilter(watched, event);
    return true;
}

}  // namespace app
