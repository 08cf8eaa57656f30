/*
 * Runs one frameless, skinned dialog in two modes. In the add mode, showAdding sets the adding
 * flag, and Cancel, the close box and Escape then emit cancelled. In the countdown mode,
 * startShutdownCountdown hides the bar, moves the label and starts a timer whose ticks count down
 * until the dialog accepts. endCountdown puts the progress layout back before accept or reject.
 * hideEvent clears the adding flag and hides Cancel, so any hide ends the add mode.
 */
#include "openprogress.h"

#include "ui_openprogress.h"

#include <QKeyEvent>

#include "widgets/focusmark.h"
#include "widgets/skin.h"
#include "widgets/skinneddialog.h"

namespace {

const QString kSkinPicture = QStringLiteral("skins/default/Progress.png");
constexpr int kCountdownSeconds = 30;
constexpr int kTickMs = 1000;
const QPoint kCountdownLabelPlace{30, 60};
const QPoint kProgressLabelPlace{10, 90};
// Beside Cancel, which an add shows at the label's right end.
constexpr int kAddingLabelWidth = 295;

QString countdownText(int seconds)
{
    return openProgress::tr("Your Systems will shut down in %1 seconds.").arg(seconds);
}

} // namespace

openProgress::openProgress(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::openProgress)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    new FocusMark(this);
    ui->pushButtonCancel->hide();
    ui->pushButtonShutDown->hide();
    setWindowTitle(tr("Open"));
    Skin::apply(this, kSkinPicture);
}

openProgress::~openProgress()
{
    delete ui;
}

void openProgress::showAdding()
{
    adding = true;
    ui->labelFileNum->resize(kAddingLabelWidth, ui->labelFileNum->height());
    ui->pushButtonCancel->show();
    show();
}

void openProgress::setValue(int value)
{
    ui->progressBarFileNum->setValue(value);
}

void openProgress::setRange(int minimum, int maximum)
{
    ui->progressBarFileNum->setRange(minimum, maximum);
}

void openProgress::setFileName(const QString &name)
{
    ui->labelFileNum->setText(tr("Add file: ") + name);
}

void openProgress::setText(const QString &text)
{
    ui->labelFileNum->setText(text);
}

void openProgress::startShutdownCountdown()
{
    ui->progressBarFileNum->hide();
    ui->labeltext->setText(tr("ShutDown"));
    ui->labelFileNum->move(kCountdownLabelPlace);
    ui->pushButtonCancel->show();
    ui->pushButtonShutDown->show();
    countdown = kCountdownSeconds;
    ui->labelFileNum->setText(countdownText(countdown));
    // The first tick comes as soon as exec() runs its loop; it repeats the
    // full count, and every later tick comes a second after the one before.
    countdownTimer.start();
    connect(&countdownTimer, &QTimer::timeout, this, &openProgress::sdTimerSD,
            Qt::UniqueConnection);
}

// Worked count from 30: the first tick shows 30 and sets 29, and each later tick comes a second
// after the one before. The tick a second after the one that showed 0 finds -1 and accepts, about
// 31 seconds after exec() began.
void openProgress::sdTimerSD()
{
    countdownTimer.stop();
    ui->labelFileNum->setText(countdownText(countdown));
    // The label is set before this check, so the last tick rewrites it just before the dialog
    // closes.
    if (countdown < 0) {
        on_pushButtonShutDown_clicked();
        return;
    }
    --countdown;
    countdownTimer.start(kTickMs);
}

void openProgress::endCountdown()
{
    ui->labeltext->setText(tr("Open"));
    ui->labelFileNum->move(kProgressLabelPlace);
    ui->labelFileNum->clear();
    countdownTimer.stop();
    ui->pushButtonCancel->hide();
    ui->pushButtonShutDown->hide();
}

void openProgress::on_pushButtonShutDown_clicked()
{
    endCountdown();
    accept();
}

void openProgress::on_pushButtonCancel_clicked()
{
    // While adding, Cancel only reports; the dialog stays up until whoever runs the add hides it.
    if (adding) {
        Q_EMIT cancelled();
        return;
    }
    endCountdown();
    reject();
}

void openProgress::on_closeButton_clicked()
{
    // close() still runs, and the hide that follows clears the adding flag.
    if (adding)
        Q_EMIT cancelled();
    close();
}

void openProgress::keyPressEvent(QKeyEvent *event)
{
    if (adding && event->key() == Qt::Key_Escape)
        Q_EMIT cancelled();
    // QDialog rejects on Escape, so an Escape while adding both emits cancelled and hides the
    // dialog.
    QDialog::keyPressEvent(event);
}

void openProgress::hideEvent(QHideEvent *event)
{
    // Clearing the flag here lets a later countdown use of the same instance reject on Cancel
    // instead of emitting cancelled.
    adding = false;
    ui->pushButtonCancel->hide();
    QDialog::hideEvent(event);
}

void openProgress::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centring follows the base showEvent, once the dialog is shown.
    SkinnedDialog::centreOnParent(this);
    if (QWidget *first = SkinnedDialog::firstField(this))
        first->setFocus(Qt::OtherFocusReason);
}

void openProgress::paintEvent(QPaintEvent *)
{
    // The skin is applied again on every paint, and nothing else is drawn.
    Skin::apply(this, kSkinPicture);
}
