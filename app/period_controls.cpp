#include "app/period_controls.h"

#include <QFontMetrics>
#include <QLabel>

#include "app/fonts.h"
#include "app/period.h"
#include "app/period_dialog.h"
#include "app/shown_text.h"

namespace app {

namespace {

// A range text in its sunken box: IPAPGothic's digits are wider than the old face's, so the
// font shrinks a little where the whole text would not fit.
void ShowInBox(QLabel* box, const QString& text) {
    QFont font = ProportionalFont();
    const int room = box->contentsRect().width() - 2;
    for (int px = 12; px > 9 && QFontMetrics(font).horizontalAdvance(text) > room; --px)
        font.setPixelSize(px - 1);
    box->setFont(font);
    box->setText(text);
}

QDate DateOfText(const std::string& text) {
    const QDate zero(1899, 12, 30);
    return zero.addDays(ParseDay(text));
}

std::string TextOfDate(const QDate& date) {
    return FormatDay(QDate(1899, 12, 30).daysTo(date));
}

}  // namespace

void TPeriodControls::ShowRanges(bool dateSpaced, bool numberSpaced) {
    ShowInBox(dates_, Show(DateRangeText(ranges_.DateFrom, ranges_.DateTo, dateSpaced)));
    ShowInBox(numbers_, Show(NumberRangeText(ranges_.NumberFrom, ranges_.NumberTo, numberSpaced)));
}

void TPeriodControls::DatesInForce(QDate& from, QDate& to) {
    from = QDate(1987, 4, 1);
    to = DateOfText(desktop_.Today());
    // An unreadable stored text keeps the default here; opening for dates says so.
    try {
        if (!ranges_.DateFrom.empty()) from = DateOfText(ranges_.DateFrom);
    } catch (const std::exception&) {
    }
    try {
        if (!ranges_.DateTo.empty()) to = DateOfText(ranges_.DateTo);
    } catch (const std::exception&) {
    }
}

void TPeriodControls::OnDatesClicked() {
    QDate from, to;
    // A stored text that is not a date is said once; the dialog then opens with the default.
    try {
        from = ranges_.DateFrom.empty() ? QDate(1987, 4, 1) : DateOfText(ranges_.DateFrom);
    } catch (const std::exception& error) {
        fail_(error);
        from = QDate(1987, 4, 1);
    }
    try {
        to = ranges_.DateTo.empty() ? DateOfText(desktop_.Today()) : DateOfText(ranges_.DateTo);
    } catch (const std::exception& error) {
        fail_(error);
        to = DateOfText(desktop_.Today());
    }
    dialog_->SetDateMode(true);
    dialog_->SetDates(from, to);
    // The greyed number fields show the numbers in force, not what an earlier opening left.
    dialog_->SetNumbers(ranges_.NumberFrom, ranges_.NumberTo);
    center_(dialog_);
    if (dialog_->exec() != QDialog::Accepted) return;
    ranges_.DateFrom = TextOfDate(dialog_->DateFrom());
    ranges_.DateTo = TextOfDate(dialog_->DateTo());
    ShowInBox(dates_, Show(DateRangeText(ranges_.DateFrom, ranges_.DateTo, true)));
}

void TPeriodControls::OnNumbersClicked() {
    dialog_->SetDateMode(false);
    dialog_->SetNumbers(ranges_.NumberFrom, ranges_.NumberTo);
    // The greyed date fields show the dates in force, as opening for dates would.
    QDate dateFrom, dateTo;
    DatesInForce(dateFrom, dateTo);
    dialog_->SetDates(dateFrom, dateTo);
    center_(dialog_);
    if (dialog_->exec() != QDialog::Accepted) return;
    std::string from = dialog_->NumberFrom(), to = dialog_->NumberTo();
    ApplyNumberRange(from, to);
    ranges_.NumberFrom = from;
    ranges_.NumberTo = to;
    ShowInBox(numbers_, Show(NumberRangeText(from, to, true)));
}

}  // namespace app
