// TRunBusy: the window while a run holds it. Input to the application is swallowed from the
// start, and what was typed or clicked meanwhile is dropped when the run ends, never replayed;
// the controls are greyed only once the run has lasted greyAfter, so a short run shows no flash.
// At the end the controls are enabled again and the focus goes back where it was.
//
// The run happens on the user-interface thread, so no timer fires during it: the run calls
// Tick() now and then (TTickingMatcher does so from the quote test) and the greying is painted
// at once. A run that lets the event loop turn gets the same greying from the timer alone.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/quote_matcher.h"

class QWidget;

namespace app {

class TRunBusy : public QObject {
public:
    TRunBusy(QWidget* window, std::vector<QWidget*> controls, std::chrono::milliseconds greyAfter);
    ~TRunBusy() override;
    TRunBusy(const TRunBusy&) = delete;
    TRunBusy& operator=(const TRunBusy&) = delete;

    // Greys the controls, painted at once, when greyAfter has passed; cheap otherwise.
    void Tick();
    bool Greyed() const { return greyed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Grey();

    QWidget* window_;
    std::vector<QPointer<QWidget>> controls_;
    QPointer<QWidget> focus_;
    std::chrono::milliseconds greyAfter_;
    QElapsedTimer clock_;
    QTimer timer_;
    bool greyed_ = false;
};

// The quote test of a run that also calls tick every 1024 lines, the first line included.
class TTickingMatcher : public engine::TQuoteMatcher {
public:
    TTickingMatcher(const engine::TQuoteMatcher& inner, std::function<void()> tick)
        : inner_(inner), tick_(std::move(tick)) {}
    int32_t Match(std::string_view line) const override {
        if ((calls_++ & 1023u) == 0) tick_();
        return inner_.Match(line);
    }

private:
    const engine::TQuoteMatcher& inner_;
    std::function<void()> tick_;
    mutable uint32_t calls_ = 0;
};

}  // namespace app
