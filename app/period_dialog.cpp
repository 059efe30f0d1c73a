/*
 * Builds the fixed-size period dialog by hand and keeps its two modes apart. SetDateMode enables
 * either the date fields or the number fields, and the enabled state of dateFromEdit is then what
 * StepForward, StepBack and showEvent read as the mode. Dates travel between QDate and the
 * engine's day numbers through DayOf and DateOf, and the number fields' texts pass through CP932
 * both ways, so the rules in period.h work on the same bytes the settings hold. FWD, BACK and
 * every normalisation run inside Guarded, which hands them to the window's error handler when one
 * is set. Number fields are normalised on focus loss and again whenever the dialog hides.
 */
#include "app/period_dialog.h"

#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "app/fonts.h"
#include "app/period.h"
#include "engine/date_time.h"
#include "sjis/convert.h"

namespace app {

namespace {

constexpr int64_t kQDateOfDayZero = 2415019;  // QDate::toJulianDay() of 1899-12-30

// Day 0 is 1899-12-30, matching the day numbers that StepDatesForward and StepDatesBack work on.
int64_t DayOf(const QDate& date) { return date.toJulianDay() - kQDateOfDayZero; }
QDate DateOf(int64_t day) { return QDate::fromJulianDay(day + kQDateOfDayZero); }

// The fields take UTF-8, so the CP932 texts of the settings are converted on the way in.
QString Show(const std::string& cp932) { return QString::fromStdString(sjis::Cp932ToUtf8(cp932)); }

// The masked field's text as it shows: a blank for each empty position.
std::string FieldText(const QLineEdit* edit) {
    QString shown = edit->displayText();
    // The mask shows an empty position as "_"; NormalizePostNumber expects a blank there.
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return sjis::Utf8ToCp932(shown.toStdString());
}

QLabel* Label(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QDateEdit* DateField(QWidget* parent, const QRect& geometry, const QString& hint) {
    auto* field = new QDateEdit(parent);
    field->setGeometry(geometry);
    field->setCalendarPopup(true);
    field->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    // Old logs: a year before Qt's default minimum of 1752 must not be moved silently.
    field->setMinimumDate(QDate(100, 1, 1));
    field->setMaximumDate(QDate(9999, 12, 31));
    field->setToolTip(hint);
    return field;
}

QLineEdit* NumberField(QWidget* parent, const QRect& geometry, const QString& hint) {
    auto* field = new QLineEdit(parent);
    field->setGeometry(geometry);
    // Five optional digit positions shown as "_".
    field->setInputMask(QStringLiteral("00000;_"));
    field->setFont(FixedFont());
    field->setToolTip(hint);
    return field;
}

}  // namespace

PeriodDialog::PeriodDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("集計期間の指定"));
    // The positions below are absolute pixel geometries fitted to this fixed size; there is no
    // layout.
    setFixedSize(319, 189);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(ProportionalFont());
    setToolTip(QStringLiteral("発言集計の期間の設定"));

    Label(this, QStringLiteral("日付指定"), 16, 16);
    dateFromEdit = DateField(this, QRect(104, 16, 153, 25), QStringLiteral("発言集計の開始年月日"));
    Label(this, QStringLiteral("から"), 280, 24);
    dateToEdit = DateField(this, QRect(104, 56, 153, 25), QStringLiteral("発言集計の終了年月日"));
    Label(this, QStringLiteral("まで"), 280, 64);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 88, 305, 2);
    Label(this, QStringLiteral("番号指定"), 16, 96);
    QLabel* fromLabel = Label(this, QStringLiteral("&FROM"), 24, 124);
    numberFromEdit = NumberField(this, QRect(64, 120, 65, 20), QStringLiteral("開始発言番号"));
    fromLabel->setBuddy(numberFromEdit);
    QLabel* toLabel = Label(this, QStringLiteral("&TO"), 160, 124);
    numberToEdit = NumberField(this, QRect(184, 120, 65, 20), QStringLiteral("終了発言番号"));
    toLabel->setBuddy(numberToEdit);

    backButton =
        new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), QStringLiteral("BACK"), this);
    backButton->setGeometry(8, 160, 65, 25);
    backButton->setLayoutDirection(Qt::RightToLeft);  // the image right of the text
    forwardButton =
        new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("FWD"), this);
    forwardButton->setGeometry(80, 160, 65, 25);
    okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("&OK"), this);
    okButton->setGeometry(160, 160, 73, 25);
    okButton->setDefault(true);
    okButton->setToolTip(QStringLiteral("指定された範囲で設定"));
    cancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancelButton->setGeometry(240, 160, 73, 25);
    cancelButton->setToolTip(QStringLiteral("ｷｬﾝｾﾙ"));
    // Enter presses the button that has the focus, and OK from a field.
    for (QPushButton* button : {okButton, cancelButton, forwardButton, backButton})
        button->setAutoDefault(true);
    // Set again once every button has autoDefault, so OK stays the dialog's default button.
    okButton->setDefault(true);

    // Focus moves through the date fields, the number fields, OK, Cancel, FWD and BACK; Qt skips
    // the fields the mode disables.
    setTabOrder(dateFromEdit, dateToEdit);
    setTabOrder(dateToEdit, numberFromEdit);
    setTabOrder(numberFromEdit, numberToEdit);
    setTabOrder(numberToEdit, okButton);
    setTabOrder(okButton, cancelButton);
    setTabOrder(cancelButton, forwardButton);
    setTabOrder(forwardButton, backButton);

    // OK and Cancel only close the dialog; the caller reads the fields afterwards, and hideEvent
    // normalises the numbers first.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The steps run through Guarded because reading a number field's text can raise, and an
    // exception must not leave a Qt slot.
    connect(forwardButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { StepForward(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { Guarded([this] { StepBack(); }); });
    // The filter catches blank keys and focus loss on the two number fields.
    numberFromEdit->installEventFilter(this);
    numberToEdit->installEventFilter(this);
}

void PeriodDialog::Guarded(const std::function<void()>& action) {
    // With no handler set, the action runs bare and any exception it raises goes up to the caller.
    if (guard_)
        guard_(action);
    else
        action();
}

void PeriodDialog::SetDateMode(bool dates) {
    // The mode is kept only in these enabled states; StepForward, StepBack and showEvent read it
    // from dateFromEdit.
    dateFromEdit->setEnabled(dates);
    dateToEdit->setEnabled(dates);
    numberFromEdit->setEnabled(!dates);
    numberToEdit->setEnabled(!dates);
}

void PeriodDialog::SetDates(const QDate& from, const QDate& to) {
    dateFromEdit->setDate(from);
    dateToEdit->setDate(to);
}

QDate PeriodDialog::DateFrom() const {
    return dateFromEdit->date();
}
QDate PeriodDialog::DateTo() const {
    return dateToEdit->date();
}

void PeriodDialog::SetNumbers(const std::string& from, const std::string& to) {
    numberFromEdit->setText(Show(from));
    numberToEdit->setText(Show(to));
}

std::string PeriodDialog::NumberFrom() const {
    return FieldText(numberFromEdit);
}
std::string PeriodDialog::NumberTo() const {
    return FieldText(numberToEdit);
}

void PeriodDialog::StepForward() {
    if (dateFromEdit->isEnabled()) {
        // Each step keeps the range's length, e.g. 1998/04/01 to 1998/04/30 steps forward to
        // 1998/05/01 to 1998/05/30.
        int64_t from = DayOf(DateFrom()), to = DayOf(DateTo());
        StepDatesForward(from, to);
        SetDates(DateOf(from), DateOf(to));
    } else {
        // The texts are read with their blanks; a text that does not read as an integer raises
        // before either field changes.
        std::string from = NumberFrom(), to = NumberTo();
        StepNumbersForward(from, to);
        SetNumbers(from, to);
    }
}

void PeriodDialog::StepBack() {
    if (dateFromEdit->isEnabled()) {
        int64_t from = DayOf(DateFrom()), to = DayOf(DateTo());
        StepDatesBack(from, to);
        SetDates(DateOf(from), DateOf(to));
    } else {
        std::string from = NumberFrom(), to = NumberTo();
        StepNumbersBack(from, to);
        SetNumbers(from, to);
    }
}

void PeriodDialog::NormalizeFrom() {
    // A number field left out of range falls back to the widest range: "00001" for the start,
    // "65000" for the end.
    numberFromEdit->setText(Show(NormalizePostNumber(NumberFrom(), "00001")));
}
void PeriodDialog::NormalizeTo() {
    numberToEdit->setText(Show(NormalizePostNumber(NumberTo(), "65000")));
}

bool PeriodDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == numberFromEdit || watched == numberToEdit)) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = static_cast<QLineEdit*>(watched);
        // A typed blank empties its position and moves on, as in a masked field of the old
        // platform; Qt's mask would ignore it.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // The five positions are 0 to 4; at the end the blank is swallowed and nothing
            // changes.
            const int at = edit->cursorPosition();
            if (at < 5) {
                // Deleting the one selected position of the masked field leaves it empty, then the
                // cursor steps past it.
                edit->setSelection(at, 1);
                edit->del();
                edit->setCursorPosition(at + 1);
            }
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Focus loss is not consumed: the event still reaches the field after its text is
        // normalised.
        if (watched == numberFromEdit) Guarded([this] { NormalizeFrom(); });
        if (watched == numberToEdit) Guarded([this] { NormalizeTo(); });
    }
    return QDialog::eventFilter(watched, event);
}

void PeriodDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each opening starts at the first field of its mode, not at the button last pressed.
    QWidget* first = dateFromEdit->isEnabled() ? static_cast<QWidget*>(dateFromEdit)
                                               : static_cast<QWidget*>(numberFromEdit);
    // Tab as the reason makes a line edit select its whole text, as tabbing into it would.
    first->setFocus(Qt::TabFocusReason);
}

void PeriodDialog::hideEvent(QHideEvent* event) {
    // After OK and after Cancel alike, so the main window always reads normalised numbers.
    Guarded([this] {
        NormalizeFrom();
        NormalizeTo();
    });
    QDialog::hideEvent(event);
}

}  // namespace app
