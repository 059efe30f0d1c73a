// TWorkRunner: the window's side of work on a thread of its own (a tally run, a search of the
// posts). While it goes on, input to the window is dropped (TRunBusy); once it has lasted about
// 0.2 s the controls are greyed and a panel over the lower area shows how far it has read, with
// ｷｬﾝｾﾙ (Esc does the same). Its end is heard on the window's thread.
//
// One piece of work at a time. The order at the end is the caller's: it takes the finished
// work, shows what it found, then gives the window back with Release.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/background_work.h"

class QFrame;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace app {

class TRunBusy;

class TWorkRunner : public QObject {
public:
    // window: whose input is held; controls: greyed; area: what the panel stands over.
    TWorkRunner(QWidget* window, std::vector<QWidget*> controls, QWidget* area);
    ~TWorkRunner() override;

    // How long work may go on before the controls are greyed and its progress shown.
    void SetGreyAfter(std::chrono::milliseconds delay) { greyAfter_ = delay; }
    bool Running() const { return work_ != nullptr; }

    // Holds the window's input from now on: the work follows with Start.
    void Begin();
    // Starts the work that start makes, handing it the call it makes on its thread as its last
    // act; ended is called on the window's thread afterwards. When start raises, the window is
    // given back at once and the failure goes on.
    using TStart = std::function<std::unique_ptr<TBackgroundWork>(std::function<void()> finished)>;
    void Start(const TStart& start, std::function<void()> ended);
    // Asks the work going on to stop (ｷｬﾝｾﾙ, Esc).
    void Cancel();
    // The work once it has finished (null before, or when none goes on): the caller takes what
    // it found. The window stays held until Release.
    std::unique_ptr<TBackgroundWork> TakeFinished();
    void Release();
    // Stops the work going on and waits for it, dropping what it found; true when there was one.
    bool Stop();
    // The panel over the area where it stands now (after the window's layout changed).
    void Place();

    QFrame* panel = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancelButton = nullptr;  // ｷｬﾝｾﾙ

private:
    void ShowProgress();

    static constexpr int kProgressSteps = 1000;
    QWidget* window_;
    std::vector<QWidget*> controls_;
    QWidget* area_;
    std::chrono::milliseconds greyAfter_{200};
    std::unique_ptr<TRunBusy> busy_;
    std::unique_ptr<TBackgroundWork> work_;
    std::function<void()> ended_;
    QTimer* timer_ = nullptr;
};

}  // namespace app
