// TPeriodControls: the two period buttons (日付, 番号) with their range texts. The ranges live in
// the window's settings; the period dialog edits them, and only an OK changes them.
#pragma once

#include <QDate>
#include <exception>
#include <functional>

#include "app/desktop.h"
#include "app/settings.h"

class QLabel;

namespace app {

class PeriodDialog;

class TPeriodControls {
public:
    // center places a dialog over the window; fail shows a failure as the error handler does.
    TPeriodControls(TDesktop& desktop, MainSettings& ranges, PeriodDialog* dialog, QLabel* dates,
                    QLabel* numbers, std::function<void(QWidget*)> center,
                    std::function<void(const std::exception&)> fail)
        : desktop_(desktop),
          ranges_(ranges),
          dialog_(dialog),
          dates_(dates),
          numbers_(numbers),
          center_(std::move(center)),
          fail_(std::move(fail)) {}

    // The range texts as they stand (spaced: as the dialog writes them back).
    void ShowRanges(bool dateSpaced, bool numberSpaced);
    void OnDatesClicked();
    void OnNumbersClicked();

private:
    // The dates in force, a stored text that is not a date read as the default.
    void DatesInForce(QDate& from, QDate& to);

    TDesktop& desktop_;
    MainSettings& ranges_;
    PeriodDialog* dialog_;
    QLabel* dates_;
    QLabel* numbers_;
    std::function<void(QWidget*)> center_;
    std::function<void(const std::exception&)> fail_;
};

}  // namespace app
