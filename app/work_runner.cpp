#include "app/work_runner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "app/run_busy.h"

namespace app {

TWorkRunner::TWorkRunner(QWidget* window, std::vector<QWidget*> controls, QWidget* area)
    : QObject(window), window_(window), controls_(std::move(controls)), area_(area) {
    // A child of the window, not of the controls, so that greying them leaves it alone.
    panel = new QFrame(window);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 8, 10, 8);
    bar = new QProgressBar(panel);
    bar->setRange(0, kProgressSteps);
    bar->setMinimumWidth(280);
    cancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), panel);
    cancelButton->setAutoDefault(false);
    // A click stops the work without moving the focus, which goes back where it was afterwards.
    cancelButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(bar);
    row->addWidget(cancelButton);
    panel->hide();
    connect(cancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

TWorkRunner::~TWorkRunner() {
    // The work's thread ends before anything it reports to.
    work_.reset();
    busy_.reset();
}

void TWorkRunner::Begin() {
    busy_ = std::make_unique<TRunBusy>(
        window_, controls_, greyAfter_, panel, [this] { Cancel(); },
        [this] {
            Place();
            ShowProgress();
            timer_->start();
        });
}

void TWorkRunner::Start(const TStart& start, std::function<void()> ended) {
    if (!busy_) Begin();
    ended_ = std::move(ended);
    try {
        // The end is heard on this thread, after the caller has returned.
        work_ = start([this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (work_ && work_->Finished() && ended_) ended_();
                },
                Qt::QueuedConnection);
        });
    } catch (...) {
        busy_.reset();  // no thread to be had: the window is given back at once
        throw;
    }
}

void TWorkRunner::Cancel() {
    if (work_) work_->Cancel();
}

std::unique_ptr<TBackgroundWork> TWorkRunner::TakeFinished() {
    if (!work_ || !work_->Finished()) return nullptr;
    timer_->stop();
    return std::move(work_);
}

void TWorkRunner::Release() {
    busy_.reset();
}

bool TWorkRunner::Stop() {
    if (!work_) return false;
    work_->Cancel();
    work_.reset();  // waits for the thread; what it found goes with it
    timer_->stop();
    busy_.reset();
    return true;
}

void TWorkRunner::ShowProgress() {
    if (!work_) return;
    const uint64_t total = work_->BytesTotal(), read = std::min(work_->BytesRead(), total);
    if (total == 0) {
        bar->setRange(0, 0);  // nothing to measure by: a busy bar
        return;
    }
    bar->setRange(0, kProgressSteps);
    bar->setValue(static_cast<int>(read * kProgressSteps / total));
}

void TWorkRunner::Place() {
    const QSize size = panel->sizeHint();
    const QRect area(area_->mapTo(window_, QPoint(0, 0)), area_->size());
    panel->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

}  // namespace app
