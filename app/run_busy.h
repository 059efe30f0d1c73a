// TRunBusy: the window while a run goes on in the background. Input to the window's widgets is
// dropped from the start (a click never starts another run or acts on a report still to come),
// but for the widgets of the cancel panel, and Esc calls cancel; the controls are greyed and
// the panel shown only once the run has lasted greyAfter, so a short run shows neither. At the
// end the controls are enabled again, the panel hidden and the focus back where it was.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace app {

class TRunBusy : public QObject {
public:
    // greyed is called once the controls are greyed and the panel shown.
    TRunBusy(QWidget* window, std::vector<QWidget*> controls, std::chrono::milliseconds greyAfter,
             QWidget* panel, std::function<void()> cancel, std::function<void()> greyed = {});
    ~TRunBusy() override;
    TRunBusy(const TRunBusy&) = delete;
    TRunBusy& operator=(const TRunBusy&) = delete;

    bool Greyed() const { return greyed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Grey();

    QWidget* window_;
    std::vector<QPointer<QWidget>> controls_;
    QPointer<QWidget> panel_;
    QPointer<QWidget> focus_;
    std::function<void()> cancel_;
    std::function<void()> greyedCall_;
    QTimer timer_;
    bool greyed_ = false;
};

}  // namespace app
