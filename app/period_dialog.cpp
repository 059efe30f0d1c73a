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

int64_t DayOf(const QDate& date) { return date.toJulianDay() - kQDateOfDayZero; }
QDate DateOf(int64_t day) { return QDate::fromJulianDay(day + kQDateOfDayZero); }

QString Show(const std::string& cp932) { return QString::fromStdString(sjis::Cp932ToUtf8(cp932)); }

// The masked field's text as it shows: a blank for each empty position.
std::string FieldText(const QLineEdit* edit) {
    QString shown = edit->displayText();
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

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("集計期間の指定"));
    setFixedSize(319, 189);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFont(ProportionalFont());
    setToolTip(QStringLiteral("発言集計の期間の設定"));

    Label(this, QStringLiteral("日付指定"), 16, 16);
    DateTimePicker1 = DateField(this, QRect(104, 16, 153, 25), QStringLiteral("発言集計の開始年月日"));
    Label(this, QStringLiteral("から"), 280, 24);
    DateTimePicker2 = DateField(this, QRect(104, 56, 153, 25), QStringLiteral("発言集計の終了年月日"));
    Label(this, QStringLiteral("まで"), 280, 64);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 88, 305, 2);
    Label(this, QStringLiteral("番号指定"), 16, 96);
    QLabel* label5 = Label(this, QStringLiteral("&FROM"), 24, 124);
    MaskEdit1 = NumberField(this, QRect(64, 120, 65, 20), QStringLiteral("開始発言番号"));
    label5->setBuddy(MaskEdit1);
    QLabel* label6 = Label(this, QStringLiteral("&TO"), 160, 124);
    MaskEdit2 = NumberField(this, QRect(184, 120, 65, 20), QStringLiteral("終了発言番号"));
    label6->setBuddy(MaskEdit2);

    BitBtn4 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), QStringLiteral("BACK"), this);
    BitBtn4->setGeometry(8, 160, 65, 25);
    BitBtn4->setLayoutDirection(Qt::RightToLeft);  // the image right of the text
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("FWD"), this);
    BitBtn3->setGeometry(80, 160, 65, 25);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    BitBtn1->setGeometry(160, 160, 73, 25);
    BitBtn1->setDefault(true);
    BitBtn1->setToolTip(QStringLiteral("指定された範囲で設定"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("ｷｬﾝｾﾙ"), this);
    BitBtn2->setGeometry(240, 160, 73, 25);
    BitBtn2->setToolTip(QStringLiteral("ｷｬﾝｾﾙ"));
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) button->setAutoDefault(false);
    BitBtn1->setDefault(true);

    setTabOrder(DateTimePicker1, DateTimePicker2);
    setTabOrder(DateTimePicker2, MaskEdit1);
    setTabOrder(MaskEdit1, MaskEdit2);
    setTabOrder(MaskEdit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([this] { StepForward(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { Guarded([this] { StepBack(); }); });
    MaskEdit1->installEventFilter(this);
    MaskEdit2->installEventFilter(this);
}

void TForm3::Guarded(const std::function<void()>& action) {
    if (guard_)
        guard_(action);
    else
        action();
}

void TForm3::SetDateMode(bool dates) {
    DateTimePicker1->setEnabled(dates);
    DateTimePicker2->setEnabled(dates);
    MaskEdit1->setEnabled(!dates);
    MaskEdit2->setEnabled(!dates);
}

void TForm3::SetDates(const QDate& from, const QDate& to) {
    DateTimePicker1->setDate(from);
    DateTimePicker2->setDate(to);
}

QDate TForm3::DateFrom() const { return DateTimePicker1->date(); }
QDate TForm3::DateTo() const { return DateTimePicker2->date(); }

void TForm3::SetNumbers(const std::string& from, const std::string& to) {
    MaskEdit1->setText(Show(from));
    MaskEdit2->setText(Show(to));
}

std::string TForm3::NumberFrom() const { return FieldText(MaskEdit1); }
std::string TForm3::NumberTo() const { return FieldText(MaskEdit2); }

void TForm3::StepForward() {
    if (DateTimePicker1->isEnabled()) {
        int64_t from = DayOf(DateFrom()), to = DayOf(DateTo());
        StepDatesForward(from, to);
        SetDates(DateOf(from), DateOf(to));
    } else {
        std::string from = NumberFrom(), to = NumberTo();
        StepNumbersForward(from, to);
        SetNumbers(from, to);
    }
}

void TForm3::StepBack() {
    if (DateTimePicker1->isEnabled()) {
        int64_t from = DayOf(DateFrom()), to = DayOf(DateTo());
        StepDatesBack(from, to);
        SetDates(DateOf(from), DateOf(to));
    } else {
        std::string from = NumberFrom(), to = NumberTo();
        StepNumbersBack(from, to);
        SetNumbers(from, to);
    }
}

void TForm3::NormalizeFrom() { MaskEdit1->setText(Show(NormalizePostNumber(NumberFrom(), "00001"))); }
void TForm3::NormalizeTo() { MaskEdit2->setText(Show(NormalizePostNumber(NumberTo(), "65000"))); }

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == MaskEdit1 || watched == MaskEdit2)) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = static_cast<QLineEdit*>(watched);
        // A typed blank empties its position and moves on, as in a masked field of the old
        // platform; Qt's mask would ignore it.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            const int at = edit->cursorPosition();
            if (at < 5) {
                edit->setSelection(at, 1);
                edit->del();
                edit->setCursorPosition(at + 1);
            }
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        if (watched == MaskEdit1) Guarded([this] { NormalizeFrom(); });
        if (watched == MaskEdit2) Guarded([this] { NormalizeTo(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::hideEvent(QHideEvent* event) {
    // After OK and after Cancel alike, so the main window always reads normalised numbers.
    Guarded([this] {
        NormalizeFrom();
        NormalizeTo();
    });
    QDialog::hideEvent(event);
}

}  // namespace app
