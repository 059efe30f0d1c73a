#include "app/run_busy.h"

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace app {

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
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
                   std::chrono::milliseconds greyAfter)
    : window_(window), focus_(QApplication::focusWidget()), greyAfter_(greyAfter) {
    for (QWidget* control : controls) controls_.emplace_back(control);
    qApp->installEventFilter(this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    clock_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Grey(); });
    timer_.start(greyAfter_);
}

TRunBusy::~TRunBusy() {
    timer_.stop();
    QGuiApplication::restoreOverrideCursor();
    // What was clicked or typed during the run arrives now and is swallowed, so none of it
    // starts another run or acts on the new report.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    if (greyed_)
        for (const QPointer<QWidget>& control : controls_)
            if (control) control->setEnabled(true);
    if (focus_ && focus_->isEnabled() && focus_->window() == window_) focus_->setFocus();
}

void TRunBusy::Tick() {
    if (greyed_ || clock_.elapsed() < greyAfter_.count()) return;
    if (QThread::currentThread() != qApp->thread()) return;
    Grey();
}

void TRunBusy::Grey() {
    if (greyed_) return;
    greyed_ = true;
    for (const QPointer<QWidget>& control : controls_)
        if (control) control->setEnabled(false);
    if (window_ != nullptr) window_->repaint();
}

bool TRunBusy::eventFilter(QObject* watched, QEvent* event) {
    if (IsInput(event->type())) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace app
