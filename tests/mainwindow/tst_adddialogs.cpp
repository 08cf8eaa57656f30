/*
 * Tests the dialog shown while files are added, including its shutdown countdown, and the dialog
 * that reports which files could not be added. Each test builds one dialog, drives it through its
 * public calls, a direct call of its countdown slot sdTimerSD or a timed click inside exec(), and
 * reads its texts from labels found by object name. initTestCase makes the process act as the
 * program on the staged installation once, before any dialog is built.
 */
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include "mainwindow/errfiledialog.h"
#include "mainwindow/openprogress.h"
#include "windowtestsupport.h"

// The add-progress dialog (with its shutdown countdown) and the add-result dialog.
class tst_AddDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void progressShowsTheFile();
    void countdownRunsOutAsAccepted();
    void countdownButtonsEndIt_data();
    void countdownButtonsEndIt();
    void resultListsTheFailedFiles();
    void resultDragsByItsTitleStrip();

private:
    // Looks labels up by their object names in the form, so a renamed label makes findChild return
    // null here.
    static QLabel *label(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QLabel *>(QLatin1String(name));
    }
};

void tst_AddDialogs::initTestCase()
{
    WindowTestSupport::actAsTheProgram();
    WindowTestSupport::useInstallation(WindowTestSupport::stageDir());
}

void tst_AddDialogs::progressShowsTheFile()
{
    openProgress dialog;
    // Before any countdown the dialog is in its adding mode, and the shutdown button stays hidden.
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("pushButtonShutDown"))->isVisibleTo(&dialog));
    dialog.setRange(0, 3);
    dialog.setValue(2);
    QCOMPARE(dialog.findChild<QProgressBar *>()->value(), 2);
    QCOMPARE(dialog.findChild<QProgressBar *>()->maximum(), 3);
    dialog.setFileName(QStringLiteral("clip.mp4"));
    QCOMPARE(label(&dialog, "labelFileNum")->text(), QStringLiteral("Add file: clip.mp4"));
    dialog.setFileName(QString());
    // An empty name still keeps the "Add file: " prefix.
    QCOMPARE(label(&dialog, "labelFileNum")->text(), QStringLiteral("Add file: "));
}

void tst_AddDialogs::countdownRunsOutAsAccepted()
{
    openProgress dialog;
    dialog.startShutdownCountdown();
    QLabel *text = label(&dialog, "labelFileNum");
    QCOMPARE(text->text(), QStringLiteral("Your Systems will shut down in 30 seconds."));
    // The countdown moves the text label to (30, 60). The accepted end below puts it back at (10,
    // 90).
    QCOMPARE(text->pos(), QPoint(30, 60));
    QCOMPARE(label(&dialog, "labeltext")->text(), QStringLiteral("ShutDown"));
    QVERIFY(!dialog.findChild<QProgressBar *>()->isVisibleTo(&dialog));

    // The ticks, without waiting half a minute: 30 at once, then down to 0,
    // then the dialog accepts itself.
    QStringList shown;
    // 31 calls show 30 down to 0, one value per call, and the result stays 0 because nothing has
    // ended the dialog yet.
    for (int tick = 0; tick < 31; ++tick) {
        QVERIFY(QMetaObject::invokeMethod(&dialog, "sdTimerSD"));
        shown << text->text();
    }
    QCOMPARE(shown.first(), QStringLiteral("Your Systems will shut down in 30 seconds."));
    QCOMPARE(shown.last(), QStringLiteral("Your Systems will shut down in 0 seconds."));
    QCOMPARE(dialog.result(), 0);
    // The call after the one that shows 0 accepts the dialog and restores the adding look: empty
    // text and the "Open" caption.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "sdTimerSD"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(text->text(), QString());
    QCOMPARE(text->pos(), QPoint(10, 90));
    QCOMPARE(label(&dialog, "labeltext")->text(), QStringLiteral("Open"));

    // Under exec() the first tick comes at once and the next a second later.
    openProgress running;
    running.startShutdownCountdown();
    // The first tick shows 30 at once and the second shows 29 at one second, so at 1.5 s the label
    // reads 29. reject() then ends exec() without waiting out the countdown.
    QTimer::singleShot(1500, &running, [&running] {
        QCOMPARE(label(&running, "labelFileNum")->text(),
                 QStringLiteral("Your Systems will shut down in 29 seconds."));
        running.reject();
    });
    QCOMPARE(running.exec(), int(QDialog::Rejected));
}

void tst_AddDialogs::countdownButtonsEndIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("shut down") << "pushButtonShutDown" << int(QDialog::Accepted);
    QTest::newRow("cancel") << "pushButtonCancel" << int(QDialog::Rejected);
    QTest::newRow("close button") << "closeButton" << int(QDialog::Rejected);
    // An empty name stands for pressing Escape instead of clicking a button.
    QTest::newRow("escape") << "" << int(QDialog::Rejected);
}

void tst_AddDialogs::countdownButtonsEndIt()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    openProgress dialog;
    dialog.startShutdownCountdown();
    // exec() blocks, so the click is queued to run inside its event loop 50 ms after it starts.
    QTimer::singleShot(50, &dialog, [&dialog, how] {
        if (how.isEmpty())
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.findChild<QAbstractButton *>(how)->click();
    });
    QCOMPARE(dialog.exec(), result);
    // Only the two push buttons are checked for a return to the adding look. The close button and
    // Escape only need to end the dialog with the expected result.
    if (how.startsWith(QLatin1String("pushButton"))) {
        QCOMPARE(label(&dialog, "labeltext")->text(), QStringLiteral("Open"));
        QCOMPARE(label(&dialog, "labelFileNum")->text(), QString());
        QVERIFY(!dialog.findChild<QPushButton *>(how)->isVisibleTo(&dialog));
    }
}

void tst_AddDialogs::resultListsTheFailedFiles()
{
    errFiledialog dialog;
    QVERIFY(!dialog.findChild<QDialogButtonBox *>()->isVisibleTo(&dialog));
    dialog.setAddedCount(5);
    // Markup and an ampersand in the names must come back unchanged, as plain text in the browser.
    dialog.setFailedFiles({"/a/one.txt", "/a/<b>two</b>.mp4", "/a/three & four.avi"});
    QCOMPARE(label(&dialog, "successLabel")->text(),
             QStringLiteral("Total 5 file(s) be added in filelist."));
    QCOMPARE(label(&dialog, "errorLabel")->text(),
             QStringLiteral("The following 3 file(s) can't be added in filelist."));
    auto *browser = dialog.findChild<QTextBrowser *>();
    QCOMPARE(browser->toPlainText(),
             QStringLiteral("/a/one.txt\n/a/<b>two</b>.mp4\n/a/three & four.avi"));

    // A second list adds to the first; the count is the second's.
    dialog.setFailedFiles({"/b/five.exe"});
    // The three earlier names and the new one make four lines.
    QCOMPARE(browser->toPlainText().split(QLatin1Char('\n')).size(), 4);
    QCOMPARE(label(&dialog, "errorLabel")->text(),
             QStringLiteral("The following 1 file(s) can't be added in filelist."));

    // Clearing empties the list but leaves the added-files count as it was.
    dialog.clearErrorList();
    QVERIFY(browser->toPlainText().isEmpty());
    QCOMPARE(label(&dialog, "successLabel")->text(),
             QStringLiteral("Total 5 file(s) be added in filelist."));

    // The same dialog is run once per button, and each button must close it.
    for (const char *button : {"pushButtonOK", "pushButtonCancel", "closeButton"}) {
        QTimer::singleShot(20, &dialog, [&dialog, button] {
            dialog.findChild<QAbstractButton *>(QLatin1String(button))->click();
        });
        dialog.exec();
        QVERIFY(!dialog.isVisible());
    }
}

void tst_AddDialogs::resultDragsByItsTitleStrip()
{
    errFiledialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();

    // A press at y = 26 is below the title strip, so moving the mouse does not drag the window.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(200, 26));
    QTest::mouseMove(&dialog, QPoint(240, 60));
    QCOMPARE(dialog.pos(), start);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(240, 60));

    // At y = 25 the press is inside the strip. A move from (200, 25) to (240, 65) shifts the
    // window by (40, 40).
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(200, 25));
    // The move event carries the left button as held, the way a real drag would.
    QMouseEvent move(QEvent::MouseMove, QPointF(240, 65), dialog.mapToGlobal(QPointF(240, 65)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &move);
    QCOMPARE(dialog.pos(), start + QPoint(40, 40));
}

QTEST_MAIN(tst_AddDialogs)
#include "tst_adddialogs.moc"
