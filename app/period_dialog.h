// The period dialog. Created once, hidden, and reused; the main window sets the fields
// of one mode, shows it modally and reads the fields back after OK.
#pragma once

#include <QDate>
#include <QDialog>
#include <functional>
#include <string>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace app {

class PeriodDialog : public QDialog {
    Q_OBJECT
public:
    explicit PeriodDialog(QWidget* parent = nullptr);

    // Date mode enables the date fields and disables the number fields; number mode the reverse.
    void SetDateMode(bool dates);
    void SetDates(const QDate& from, const QDate& to);
    QDate DateFrom() const;
    QDate DateTo() const;
    // The number fields' texts, as CP932 digits; reading gives the displayed text with a blank
    // for each empty position.
    void SetNumbers(const std::string& from, const std::string& to);
    std::string NumberFrom() const;
    std::string NumberTo() const;

    // Where the dialog shows its failures (the window's general error handler).
    void SetErrorHandler(std::function<void(std::function<void()>)> guard) {
        guard_ = std::move(guard);
    }

    // FWD and BACK, as the buttons do.
    void StepForward();
    void StepBack();
    // What leaving a number field does to its text.
    void NormalizeFrom();
    void NormalizeTo();

    QDateEdit* dateFromEdit = nullptr;
    QDateEdit* dateToEdit = nullptr;
    QLineEdit* numberFromEdit = nullptr;
    QLineEdit* numberToEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* forwardButton = nullptr;  // FWD
    QPushButton* backButton = nullptr;     // BACK

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Guarded(const std::function<void()>& action);
    std::function<void(std::function<void()>)> guard_;
};

}  // namespace app
