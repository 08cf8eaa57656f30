/*
 * Qt Test cases that drive one main window through its preferences dialog, its update-check
 * schedule and its close paths, then check the settings file, the window's widgets, the update
 * tool's argument file and the temporary folders. The fixture supplies the window, the install
 * folder and the argument file. init gives each test, and each data row, a fresh window, and
 * cleanup closes it. A modal dialog is answered by a callback registered with whenModalOpens
 * before the call that opens it, because that call does not return until the dialog is closed. The
 * helpers below set up the editor script, read the update tool's arguments and fill the temporary
 * folders that a close may remove.
 */
#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "mainwindow/version.h"
#include "filelist/outputnaming.h"
#include "folders/outputpaths.h"
#include "mainwindow/exitdialog.h"
#include "conversion/editorsession.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/preferencedialog.h"
#include "mainwindow/ownfilesworker.h"
#include "mainwindow/settingsfile.h"
#include "platform/platform.h"
#include "player/previewplayer.h"
#include "ui_mainwindow.h"
#include "windowchromefixture.h"
#include "windowtestsupport.h"

using namespace WindowTestSupport;

namespace {

// Waits for a process the window starts or ends: they end as soon as it is
// there, and a busy machine may take many seconds to get there.
constexpr int kProcessTimeoutMs = 30000;

} // namespace

// The main window's state across a session: its preferences, the update
// check and its schedule, and the ways it closes, with what a close takes
// along. Its chrome, keyboard and screen reader are tst_windowchrome's.
class tst_WindowState : public QObject, protected WindowChromeFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase();
    void init();
    void cleanup();

    void preferencesShowTheWindowsState();
    void preferencesOkAppliesFormatFoldersAndAction();
    void preferencesCancelKeepsWindowState();
    void preferencesTypedFolderAndFormatLast();

    void updateToolArguments();
    void firstUpdateCheckIsNotDue();
    void updateCheckDueAfterItsCycle();
    void olderFileDayOfYearAcrossNewYear();
    void updateCheckSwitchedOff();

    void closeWithEmptyListDoesNotAsk();
    void closeWithRowsAsks_data();
    void closeWithRowsAsks();
    void closeEndsEditorTool();
    void closeShutsThePreviewDown();
    void everyCloseAsksFirst_data();
    void everyCloseAsksFirst();

private:
    void openSleepingEditor();
    QStringList updateToolRun(int waitMs);
    void fillTemporaryFolder();
    static QString otherCopyScript();
};

void tst_WindowState::initTestCase()
{
    actAsTheProgram();
}

// Qt Test calls this before every test function and before every data row, so no test sees a
// window left over from another.
void tst_WindowState::init()
{
    openWindow();
}

// Qt Test calls this after each test function even when a check in it has failed, so a failed test
// still leaves no window behind.
void tst_WindowState::cleanup()
{
    closeWindow();
}

// Writes an executable editor script into the install folder and starts it on a listed row, so the
// close tests have an editor process to end.
void tst_WindowState::openSleepingEditor()
{
    // Stands in for the editor: it stays open until it is ended.
    QFile file(install->filePath(QStringLiteral("parlane")));
    // QVERIFY in a void helper returns only from the helper; the calling test goes on, with the
    // failure recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // exec replaces the shell, so one process lives for 30 seconds unless it is ended first.
    file.write("#!/bin/sh\nexec sleep 30\n");
    file.close();
    // The owner's execute bit is added to the existing bits rather than replacing them.
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    QTreeWidget *list = ui()->treeWidget;
    // The edit click is made with a row current, so a row is added if the list is empty.
    if (list->topLevelItemCount() == 0)
        new QTreeWidgetItem(list, QStringList({QString(), QStringLiteral("a.mp4")}));
    list->setCurrentItem(list->topLevelItem(0));
    window->on_editVideo_clicked();
    QVERIFY(window->editorSession().waitForStarted());
}

// Reads the arguments the update tool wrote, one per line; an empty list means no tool ran within
// waitMs.
QStringList tst_WindowState::updateToolRun(int waitMs)
{
    QFile file(argumentsFile);
    (void)QTest::qWaitFor([&file] { return file.exists(); }, waitMs);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty entry after the last newline, so "-p1\nx\n" gives {"-p1",
    // "x"}.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A script named like the program's own but kept in the cache location's tmp/elsewhere-1 folder;
// the close tests expect it to survive.
QString tst_WindowState::otherCopyScript()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
           + QStringLiteral("/tmp/elsewhere-1/avsifile0.avs");
}

// Creates a nested file in the temporary folder, a file in the handoff folder and the other copy's
// script, so a close can be judged by what remains.
void tst_WindowState::fillTemporaryFolder()
{
    const QString tmp = Platform::tempDir();
    // mkpath creates any missing parents and also succeeds when the folder already exists.
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/sub")));
    QVERIFY(QDir().mkpath(Platform::handoffDir()));
    QVERIFY(QDir().mkpath(QFileInfo(otherCopyScript()).absolutePath()));
    for (const QString &name : {tmp + QStringLiteral("/avsifile0.avs"),
                                tmp + QStringLiteral("/sub/avsifile1.png"),
                                Platform::handoffDir() + QStringLiteral("/keep"),
                                otherCopyScript()}) {
        QFile file(name);
        // Opening for writing creates an empty file; it is closed when file goes out of scope at
        // the end of each pass.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void tst_WindowState::preferencesShowTheWindowsState()
{
    // No settings file exists yet, so the dialog can show only the window's current state and
    // defaults.
    QVERIFY(!QFile::exists(Platform::settingsFile()));
    QStringList seen;
    whenModalOpens<preferenceDialog>([&seen](preferenceDialog *dialog) {
        seen << dialog->findChild<QLineEdit *>(QStringLiteral("OutputPath"))->text()
             << dialog->findChild<QLineEdit *>(QStringLiteral("SnapPath"))->text()
             << QString::number(dialog->snapFormat())
             << QString::number(dialog->shutdownAction())
             << dialog->findChild<QComboBox *>(QStringLiteral("CycleComboBox"))->currentText();
        // Rejecting leaves the settings untouched, which the last check confirms for the shutdown
        // action.
        dialog->reject();
    });
    window->preferenceFun();
    // Expected: the window's output path, the default snapshot folder, format 1 (the BMP entry, as
    // another test notes), shutdown action 0 and the "Every Week" cycle.
    QCOMPARE(seen, QStringList({ui()->PathLine->text(), SettingsFile::defaultSnapshotFolder(), "1",
                                "0", "Every Week"}));
    QVERIFY(!SettingsFile::contains(SettingsFile::kDown));
}

void tst_WindowState::preferencesOkAppliesFormatFoldersAndAction()
{
    const QString films = install->filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(films));
    // A shutdown armed by the end of a run, not yet begun.
    QTimer *shutdown = windowTimer(window, "shutdownTimer");
    connect(shutdown, &QTimer::timeout, window, &MainWindow::shutTimer);
    shutdown->start(60000);

    whenModalOpens<preferenceDialog>([films](preferenceDialog *dialog) {
        // Index 5 is expected to check the "JPG(Low Quality)" capture action below.
        dialog->findChild<QComboBox *>(QStringLiteral("SnapFormatComboBox"))->setCurrentIndex(5);
        // Action 0 is stored as 0 and must stop the armed shutdown timer.
        dialog->findChild<QComboBox *>(QStringLiteral("ShutdownComboBox"))->setCurrentIndex(0);
        // Registered before the Browse click, which opens the folder dialog while the preferences
        // dialog is still modal.
        whenModalOpens<QFileDialog>([films](QFileDialog *folders) {
            typeFolder(folders, films);
        });
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BrowseSnapButton")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                          Qt::LeftButton);
    });
    window->preferenceFun();

    QCOMPARE(SettingsFile::value(SettingsFile::kDown).toInt(), 0);
    // The snapshot folder is stored with a trailing slash.
    QCOMPARE(SettingsFile::value(SettingsFile::kSnapshot).toString(), films + QLatin1Char('/'));
    QStringList checked;
    for (QAction *format : snapshotFormatActions(ui()->setCaptureButton))
        if (format->isChecked())
            checked << format->text();
    QCOMPARE(checked, QStringList({"JPG(Low Quality)"}));
    // Choosing action 0 with OK stopped the timer that was started above.
    QVERIFY(!shutdown->isActive());

    // "Shut Down" is stored; with no finished run it arms nothing.
    whenModalOpens<preferenceDialog>([](preferenceDialog *dialog) {
        dialog->findChild<QComboBox *>(QStringLiteral("ShutdownComboBox"))->setCurrentIndex(1);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                          Qt::LeftButton);
    });
    window->preferenceFun();
    QCOMPARE(SettingsFile::value(SettingsFile::kDown).toInt(), 1);
    QVERIFY(!shutdown->isActive());

    // The next opening starts from the stored action and the chosen format.
    int shownAction = -1;
    int shownFormat = -1;
    whenModalOpens<preferenceDialog>([&](preferenceDialog *dialog) {
        shownAction = dialog->shutdownAction();
        shownFormat = dialog->snapFormat();
        dialog->reject();
    });
    window->preferenceFun();
    QCOMPARE(shownAction, 1);
    // The dialog starts from whichever capture format the window has checked.
    QCOMPARE(shownFormat, checkedSnapshotFormat(ui()->setCaptureButton));
}

void tst_WindowState::preferencesCancelKeepsWindowState()
{
    const QString films = install->filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(films));
    const QString before = ui()->PathLine->text();

    whenModalOpens<preferenceDialog>([films](preferenceDialog *dialog) {
        // Index 2 and the browsed output folder are chosen, then dropped by Cancel.
        dialog->findChild<QComboBox *>(QStringLiteral("SnapFormatComboBox"))->setCurrentIndex(2);
        whenModalOpens<QFileDialog>([films](QFileDialog *folders) {
            typeFolder(folders, films);
        });
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("BrowseOutputButton")),
                          Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonCancel")),
                          Qt::LeftButton);
    });
    window->preferenceFun();

    // Nothing chosen is kept: the settings and the window stay as they were.
    QVERIFY(!SettingsFile::contains(SettingsFile::kOutput));
    QCOMPARE(ui()->PathLine->text(), before);
    // Still format 1, the default, not the index 2 chosen before Cancel.
    QCOMPARE(checkedSnapshotFormat(ui()->setCaptureButton), 1); // BMP
    QVERIFY(!SettingsFile::contains(SettingsFile::kDown));
}

void tst_WindowState::preferencesTypedFolderAndFormatLast()
{
    // Types both folders straight into the fields instead of browsing, sets the format and presses
    // OK.
    const auto okWith = [this](const QString &folder, int format) {
        whenModalOpens<preferenceDialog>([folder, format](preferenceDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("OutputPath"))->setText(folder);
            dialog->findChild<QLineEdit *>(QStringLiteral("SnapPath"))->setText(folder + "/shots");
            dialog->findChild<QComboBox *>(QStringLiteral("SnapFormatComboBox"))
                ->setCurrentIndex(format);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                              Qt::LeftButton);
        });
        window->preferenceFun();
        // The folder is looked at away from the window.
        QVERIFY(QTest::qWaitFor([this] { return window->outputNaming().isSettled(); }));
    };
    const QString typed = install->filePath(QStringLiteral("typed/films"));
    okWith(typed, 2);
    QCOMPARE(ui()->PathLine->text(), typed);
    // OK creates the typed output folder when it does not exist.
    QVERIFY(QDir(typed).exists());
    QCOMPARE(SettingsFile::value(SettingsFile::kOutput).toString(), typed);
    // The snapshot folder gains a trailing slash, both as shown and as stored.
    QCOMPARE(shownSnapshotFolder(window), typed + "/shots/");
    QCOMPARE(SettingsFile::value(SettingsFile::kSnapshot).toString(), typed + "/shots/");

    // The next start begins with the chosen format.
    delete window;
    // A new window reads the stored settings, so the checked format shows what persists across
    // starts.
    window = new MainWindow;
    QCOMPARE(checkedSnapshotFormat(ui()->setCaptureButton), 2); // PNG

    // Refused as in Destination, with its message; the folder stays.
    const QString blocked = install->filePath(QStringLiteral("skelbrin/films"));
    QString problem;
    // Precondition: this folder is refused, and problem receives the message the window is
    // expected to show.
    QVERIFY(!OutputPaths::makeWritableFolder(OutputPaths::folderFromField(blocked), &problem));
    okWith(blocked, 2);
    // After the refusal, the earlier accepted folder stays in the window and in the settings.
    QCOMPARE(ui()->PathLine->text(), typed);
    QCOMPARE(SettingsFile::value(SettingsFile::kOutput).toString(), typed);
    QStringList told;
    for (const QMessageBox *box : window->findChildren<QMessageBox *>())
        told << box->text();
    // Exactly one message box, with exactly the refusal text.
    QCOMPARE(told, QStringList{problem});
}

void tst_WindowState::updateToolArguments()
{
    // The menu's check; it starts the update tool straight away.
    window->checkupFun();
    const QStringList arguments = updateToolRun(kProcessTimeoutMs);
    // Twelve arguments: three option and value pairs, then "-v" with the version, then "--window"
    // and "--owner" with their values.
    QCOMPARE(arguments.size(), 12);
    QCOMPARE(arguments.at(0), QStringLiteral("-p1"));
    QCOMPARE(QUrl(arguments.at(1)).path(), QStringLiteral("/update/quillora.php"));
    QCOMPARE(arguments.at(2), QStringLiteral("-p2"));
    QCOMPARE(QUrl(arguments.at(3)).path(), QStringLiteral("/download/Quillora.exe"));
    for (const QString &address : {arguments.at(1), arguments.at(3)}) {
        QCOMPARE(QUrl(address).scheme(), QStringLiteral("https"));
        // Both addresses use https on the host of kHomePageUrl.
        QCOMPARE(QUrl(address).host(), QUrl(QLatin1String(kHomePageUrl)).host());
    }
    QCOMPARE(arguments.at(4), QStringLiteral("-p3"));
    QCOMPARE(arguments.at(5), Platform::handoffDir() + QLatin1Char('/'));
    // Index 6 is "-v" and index 7 is the version string.
    QCOMPARE(arguments.mid(6, 2), QStringList({"-v", "2.1.2.367"}));
    // Its messages are the window's dialogs, and go with the program.
    QCOMPARE(arguments.mid(8), QStringList({"--window", QString::number(window->winId()), "--owner",
                                            QString::number(QCoreApplication::applicationPid())}));
    QVERIFY(QDir(Platform::handoffDir()).exists());
    // A check from the menu leaves the schedule alone.
    QVERIFY(!SettingsFile::contains(SettingsFile::kLastCheck));
    QVERIFY(!SettingsFile::contains(SettingsFile::kLastCheckDate));
}

void tst_WindowState::firstUpdateCheckIsNotDue()
{
    const QDate today = QDate::currentDate();
    // With nothing stored, the schedule is only recorded: cycle 0, today's day of year and ISO
    // date, and no tool run.
    window->updateTimer();
    QVERIFY(!windowTimer(window, "updateCheckTimer")->isActive());
    QCOMPARE(SettingsFile::value(SettingsFile::kUpdateCycle).toInt(), 0);
    QCOMPARE(SettingsFile::value(SettingsFile::kLastCheck).toInt(), today.dayOfYear());
    QCOMPARE(SettingsFile::value(SettingsFile::kLastCheckDate).toString(),
             today.toString(Qt::ISODate));
    // The short wait runs out with no argument file.
    QVERIFY(updateToolRun(500).isEmpty());
}

void tst_WindowState::updateCheckDueAfterItsCycle()
{
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    // Cycle 0 with the last check dated yesterday makes a check due now.
    SettingsFile::setValue(SettingsFile::kUpdateCycle, 0);
    SettingsFile::setValue(SettingsFile::kLastCheck, yesterday.dayOfYear());
    SettingsFile::setValue(SettingsFile::kLastCheckDate, yesterday.toString(Qt::ISODate));
    window->updateTimer();
    // value(7) yields an empty string when fewer arguments were written, so a missing run fails
    // the comparison rather than the lookup.
    QCOMPARE(updateToolRun(kProcessTimeoutMs).value(7), QStringLiteral("2.1.2.367"));
    QCOMPARE(SettingsFile::value(SettingsFile::kLastCheck).toInt(), today.dayOfYear());
    QCOMPARE(SettingsFile::value(SettingsFile::kLastCheckDate).toString(),
             today.toString(Qt::ISODate));
}

void tst_WindowState::olderFileDayOfYearAcrossNewYear()
{
    // An older file: the day of the year alone. Eight days back lies in the
    // last year during the first week of January and still counts.
    const QDate today = QDate::currentDate();
    SettingsFile::setValue(SettingsFile::kUpdateCycle, 1);
    // On 3 January of a common year, eight days back is 26 December, day 360 against today's 3;
    // with no stored date the check must still be due.
    SettingsFile::setValue(SettingsFile::kLastCheck, today.addDays(-8).dayOfYear());
    window->updateTimer();
    QVERIFY(!updateToolRun(kProcessTimeoutMs).isEmpty());
    QCOMPARE(SettingsFile::value(SettingsFile::kLastCheck).toInt(), today.dayOfYear());

    // A hand-edited cycle that names none is read as every day, not as a
    // stray table entry.
    QFile::remove(argumentsFile);
    SettingsFile::setValue(SettingsFile::kUpdateCycle, 12);
    SettingsFile::setValue(SettingsFile::kLastCheckDate, today.addDays(-1).toString(Qt::ISODate));
    SettingsFile::setValue(SettingsFile::kLastCheck, today.addDays(-1).dayOfYear());
    window->updateTimer();
    QVERIFY(!updateToolRun(kProcessTimeoutMs).isEmpty());
    // The unknown cycle value is left in the settings as it was.
    QCOMPARE(SettingsFile::value(SettingsFile::kUpdateCycle).toInt(), 12);
}

void tst_WindowState::updateCheckSwitchedOff()
{
    // With checks switched off, a stored day of 1 must stay untouched.
    SettingsFile::setValue(SettingsFile::kUpdateEnabled, false);
    SettingsFile::setValue(SettingsFile::kLastCheck, 1);
    window->updateTimer();
    // The schedule is not looked at: nothing of it is written.
    QVERIFY(!SettingsFile::contains(SettingsFile::kLastCheckDate));
    QVERIFY(!SettingsFile::contains(SettingsFile::kUpdateCycle));
    QCOMPARE(SettingsFile::value(SettingsFile::kLastCheck).toInt(), 1);
    // No tool runs; the short wait runs out.
    QVERIFY(updateToolRun(500).isEmpty());
}

void tst_WindowState::closeWithEmptyListDoesNotAsk()
{
    fillTemporaryFolder();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The question would be asked, modal, before the click returns.
    bool asked = false;
    // Polls every 20 ms; a modal dialog runs its own event loop, so the timer still fires while
    // the close click is blocked.
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &answerer, [&asked] {
        if (auto *dialog = qobject_cast<exitDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    answerer.start(20);
    window->on_closeAll_clicked();
    answerer.stop();
    // With no rows listed, no question was asked and the window closed.
    QVERIFY(!asked);
    QVERIFY(!window->isVisible());

    // Only the program's own folder went; its parent and sibling stayed.
    // The close hands the folder to the worker.
    QVERIFY(OwnFilesWorker::instance().waitUntilIdle(kProcessTimeoutMs));
    // The temporary folder is removed, while its parent folder and the handoff folder's file
    // remain.
    QVERIFY(!QDir(Platform::tempDir()).exists());
    QVERIFY(QDir(QFileInfo(Platform::tempDir()).absolutePath()).exists());
    QVERIFY(QFile::exists(Platform::handoffDir() + QStringLiteral("/keep")));
    // So did the scripts of another copy that still runs.
    QVERIFY(QFile::exists(otherCopyScript()));
}

void tst_WindowState::closeWithRowsAsks_data()
{
    // Each row names the exit dialog button to click; only OK lets the window close.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("OK") << "OKpushButton" << true;
    QTest::newRow("Cancel") << "CancelpushButton" << false;
    QTest::newRow("title close") << "closeButton" << false;
}

void tst_WindowState::closeWithRowsAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    fillTemporaryFolder();
    new QTreeWidgetItem(ui()->treeWidget, QStringList({QString(), QStringLiteral("a.mp4")}));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    bool asked = false;
    whenModalOpens<exitDialog>([&asked, answer](exitDialog *dialog) {
        asked = true;
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(answer), Qt::LeftButton);
    });
    window->on_closeAll_clicked();
    QVERIFY(asked);
    QCOMPARE(window->isVisible(), !closes);
    // The close hands the folder to the worker.
    QVERIFY(OwnFilesWorker::instance().waitUntilIdle(kProcessTimeoutMs));
    // The program's scripts are removed only when the window really closes.
    QCOMPARE(QFile::exists(Platform::tempDir() + QStringLiteral("/avsifile0.avs")), !closes);
    // The row stays in either case; a close does not empty the list.
    QCOMPARE(ui()->treeWidget->topLevelItemCount(), 1);
}

void tst_WindowState::closeEndsEditorTool()
{
    openSleepingEditor();
    window->show();
    // close() sends a close event through the window's normal close handling.
    window->close();
    // Polls until the editor session reports it is no longer open.
    QTRY_VERIFY_WITH_TIMEOUT(!window->editorSession().isOpen(), kProcessTimeoutMs);
}

void tst_WindowState::closeShutsThePreviewDown()
{
    const QString path = clip(QStringLiteral("av.mp4"));
    QVERIFY(QFile::exists(path));
    window->show();
    // The preview must open within the timeout before the close is tried.
    QCOMPARE(playFile(path, QSize(297, 237)), 0);
    QTRY_VERIFY_WITH_TIMEOUT(isPlayerOpen(), kProcessTimeoutMs);
    QTimer *poll = windowTimer(window, "previewPollTimer");
    // Started so the close must also stop the polling timer.
    poll->start(300);
    window->close();
    // The player is gone and the close went on: no exit from inside it.
    QVERIFY(!isPlayerOpen());
    QVERIFY(!isPlayerRunning());
    QVERIFY(!poll->isActive());
    QVERIFY(!window->isVisible());
}

void tst_WindowState::everyCloseAsksFirst_data()
{
    // True sends a close request to the native window; false presses Ctrl+X.
    QTest::addColumn<bool>("fromDesktop");
    QTest::newRow("Ctrl+X") << false;
    // Alt+F4, the task bar's Close: the window manager's close request.
    QTest::newRow("desktop") << true;
}

void tst_WindowState::everyCloseAsksFirst() {
    QFETCH(bool, fromDesktop);
    fillTemporaryFolder();
    new QTreeWidgetItem(ui()->treeWidget, QStringList({QString(), QStringLiteral("a.mp4")}));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A transcoder at work, as in a run.
    window->conversion().job().start(QStringLiteral("sh"),
                                     {QStringLiteral("-c"), QStringLiteral("sleep 30")});
    QTRY_COMPARE_WITH_TIMEOUT(window->conversion().job().process().state(), QProcess::Running,
                              kProcessTimeoutMs);

    // The shortcut its menu entry shows takes the close button's way: the
    // question first, while a file is listed. (In a text field it cuts.)
    ui()->treeWidget->setFocus(Qt::OtherFocusReason);
    const auto askToClose = [this, fromDesktop] {
        if (fromDesktop) {
            // A close event sent to the QWindow, the way a window manager's close request arrives.
            QCloseEvent request;
            QCoreApplication::sendEvent(window->windowHandle(), &request);
        } else {
            QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
        }
    };
    // The keys a hurried user presses at once keep everything; only OK ends.
    const QList<int> keys = {Qt::Key_Return, Qt::Key_Space, 0};
    for (const int key : keys) {
        bool asked = false;
        whenModalOpens<exitDialog>([&asked, key](exitDialog *dialog) {
            asked = true;
            // A key goes to the dialog's focused button, or to the dialog itself when nothing has
            // focus.
            if (key)
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                Qt::Key(key));
            else
                QTest::mouseClick(dialog->findChild<QAbstractButton *>("OKpushButton"),
                                  Qt::LeftButton);
        });
        // The dialog took activation, so the window is made active again before each try.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        askToClose();
        // Polls until the dialog has been answered, up to the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(asked, kProcessTimeoutMs);
        if (key) {
            // Nothing ended, nothing was emptied.
            QVERIFY(!QApplication::activeModalWidget());
            QVERIFY(window->isVisible());
            QCOMPARE(window->conversion().job().process().state(), QProcess::Running);
            QVERIFY(QFile::exists(Platform::tempDir() + QStringLiteral("/avsifile0.avs")));
        }
    }
    // The close handling ran.
    QTRY_VERIFY(!window->isVisible());
    // The close hands the folder to the worker.
    QVERIFY(OwnFilesWorker::instance().waitUntilIdle(kProcessTimeoutMs));
    // After the OK close the worker removes the program's temporary folder.
    QVERIFY(!QDir(Platform::tempDir()).exists());
}

// Creates the application object and runs every test in declaration order.
QTEST_MAIN(tst_WindowState)
#include "tst_windowstate.moc"
