/*
 * Tests the main window: the state its constructor leaves, how it reads and writes the settings
 * file through SettingsFile, plugin discovery, the switches that enable groups of controls, and
 * the file tree flag reset. The settings cases cover defaults, damaged or garbage files, a path
 * that cannot be written, a full disk and a lock held by another writer. init copies the
 * installation into a fresh temporary folder and points the program at it. Most tests then build
 * their own MainWindow, and cleanup deletes that window before it leaves and deletes the
 * installation. initTestCase mounts a size-limited disk over the config folder once, and
 * fullDiskKeepsTheOldSettings skips when that mount failed.
 */
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "../support/smalldisk.h"
#include "filelist/addflow.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/settingsfile.h"
#include "platform/filelock.h"
#include "ui_mainwindow.h"
#include "windowtestsupport.h"

using namespace WindowTestSupport;

// The main window as its constructor leaves it, and the switches that other
// parts of the program use to lock and unlock groups of controls.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void constructionLeavesTheWindowIdle();
    void hiddenLogKeepsTheLatestLinesOnly();
    void productRecordAndFolders();
    void settingsFoldersWinOverDefaults();
    void garbageSettingsReadAsDefaults_data();
    void garbageSettingsReadAsDefaults();
    void damagedSettingsKeepEveryValidKey();
    void unsavableSettingsAreToldOnce();
    void fullDiskKeepsTheOldSettings();
    void settingsWaitForTheWriterAtWork();
    void brokenSkinPictureDoesNotCrash();
    void pluginDiscoveryOrder();
    void controlSwitchesTouchExactSets();
    void resetFileTreeFlagsKeepsChecks();

private:
    // Reads through window, so it is only usable once a test has built the window.
    Ui::MainWindow *ui() { return window->form(); }
    // Where the open dialog starts, as it shows it.
    QString openDialogFolder();
    // Types into Destination as a user does, and ends the typing with Return.
    void typeOutputFolder(const QString &folder);

    // Owned by the test and made anew in init, so the plugin folder that one test rebuilds does
    // not reach the next.
    QTemporaryDir *install = nullptr;
    MainWindow *window = nullptr;
    SmallDisk disk;
    // Whether the size-limited mount succeeded; fullDiskKeepsTheOldSettings depends on it.
    bool smallConfigDisk = false;
};

void tst_MainWindow::initTestCase()
{
    actAsTheProgram();
    // Before any thread of the program: a thread sees the mounts of the
    // thread that made it.
    smallConfigDisk = disk.mount(Platform::configDir());
}

void tst_MainWindow::init()
{
    // A new temporary folder per test; its destructor removes the whole copy in cleanup.
    install = new QTemporaryDir;
    QVERIFY(install->isValid());
    copyInstallation(install->path());
    useInstallation(install->path());
}

void tst_MainWindow::cleanup()
{
    // The window goes first, while the installation it was built from still exists. Deleting a
    // null pointer does nothing, so this also holds for tests that build no window.
    delete window;
    window = nullptr;
    leaveInstallation();
    delete install;
    install = nullptr;
}

QString tst_MainWindow::openDialogFolder()
{
    QString shown;
    // The handler must be registered before the slot runs, because the dialog's modal loop blocks
    // on_actionOpen_triggered until it ends. Rejecting closes the dialog without choosing a file.
    whenModalOpens<QFileDialog>([&shown](QFileDialog *dialog) {
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    window->on_actionOpen_triggered();
    // Stays empty if no file dialog opened.
    return shown;
}

void tst_MainWindow::typeOutputFolder(const QString &folder)
{
    QLineEdit *field = ui()->PathLine;
    // Selecting everything first makes the typing replace the current folder rather than append to
    // it.
    field->selectAll();
    QTest::keyClicks(field, folder);
    QTest::keyClick(field, Qt::Key_Return);
}

void tst_MainWindow::constructionLeavesTheWindowIdle()
{
    window = new MainWindow;
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillora"));
    QVERIFY(window->acceptDrops());
    // Only the update check is waiting; nothing runs.
    QVERIFY(windowTimer(window, "updateCheckTimer")->isActive());
    for (const char *idle : {"previewPollTimer", "stopDelayTimer", "openTimer", "repaintTimer",
                             "shutdownTimer", "uiPollTimer"})
        QVERIFY2(!windowTimer(window, idle)->isActive(), idle);
    QVERIFY(!window->conversion().findChild<QTimer *>(QStringLiteral("jobTimer"))->isActive());
    QVERIFY(!window->conversion().job().isRunning());

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The fixed size also appears in brokenSkinPictureDoesNotCrash, where it must hold without a
    // usable background picture.
    QCOMPARE(window->size(), QSize(860, 600));

    for (QWidget *hidden : QList<QWidget *>{
             ui()->textEdit, ui()->pushButton_2, ui()->MoveDownButton, ui()->MoveUpButton,
             ui()->DelFile, ui()->CleanFile, ui()->menuBar, ui()->pushButton_3, ui()->mainToolBar,
             ui()->toolButton, ui()->PauseContinue, ui()->MovieWidget, ui()->unMuteButton,
             ui()->PauseButton, ui()->tableWidget})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    // Nothing to convert, edit or play until a file is added.
    for (QWidget *disabled : QList<QWidget *>{
             ui()->editVideo, ui()->editVideo_Trim, ui()->editVideo_Effect, ui()->frameBackPic,
             ui()->StopConvertePushButton, ui()->PausePushButton, ui()->widgetTryMovie,
             ui()->StopButton, ui()->captureButton, ui()->ConvertePushButton})
        QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->objectName()));
    QVERIFY(ui()->frameBackPic->isVisible());
    // The output folder can be chosen before any file is added, in its field
    // as with Browse, also once the list's poll has looked at the empty list.
    QVERIFY(ui()->PathLine->isEnabled() && ui()->browsePushButton->isEnabled());
    // Runs one poll by hand, since uiPollTimer is idle at this point.
    window->checkTimer();
    QVERIFY(ui()->PathLine->isEnabled() && ui()->browsePushButton->isEnabled());
    QCOMPARE(ui()->labelTime->text(), QStringLiteral("00:00:00 / 00:00:00"));
    // With no file added, the add flow's probe reports hasVideo and audioOnly both true.
    QVERIFY(window->addFlow().probe().hasVideo && window->addFlow().probe().audioOnly);

    // The list keeps its two data columns out of sight.
    QTreeWidget *list = ui()->treeWidget;
    QCOMPARE(list->columnCount(), 9);
    QVERIFY(list->isColumnHidden(7) && list->isColumnHidden(8));
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The check-all box starts checked even though the list is empty.
    QCOMPARE(window->findChild<QCheckBox *>(QStringLiteral("checkAll"))->checkState(), Qt::Checked);

    // The snapshot format starts at BMP, as the preferences do.
    QStringList checked;
    // Exactly one format action may be checked, and it must be BMP.
    for (QAction *action : snapshotFormatActions(ui()->setCaptureButton))
        if (action->isChecked())
            checked << action->text();
    QCOMPARE(checked, QStringList({"BMP"}));
}

void tst_MainWindow::productRecordAndFolders()
{
    {
        // The braces destroy this QSettings, which writes the stale version, before the window is
        // built to overwrite it.
        QSettings record{QString::fromLatin1(kOrganizationName), QString::fromLatin1(kProductName)};
        record.setValue(QStringLiteral("ver"), QStringLiteral("0.0"));
    }
    window = new MainWindow;
    // Forces the pending settings to disk now; true means the write succeeded.
    QVERIFY(SettingsFile::flush());
    QSettings record{QString::fromLatin1(kOrganizationName), QString::fromLatin1(kProductName)};
    QCOMPARE(record.value(QStringLiteral("product")).toString(), QStringLiteral("Quillora"));
    // The stored 0.0 has been replaced by the program's own version.
    QCOMPARE(record.value(QStringLiteral("ver")).toString(), QStringLiteral("2.1.2.367"));
    QVERIFY(QDir(SettingsFile::defaultOutputFolder()).exists());
    QVERIFY(QDir(SettingsFile::defaultSnapshotFolder()).exists());
    QCOMPARE(ui()->PathLine->text(), SettingsFile::defaultOutputFolder());
    QCOMPARE(shownSnapshotFolder(window), SettingsFile::defaultSnapshotFolder());
    // The desktop folder is made so that it exists for the dialog to start in when no folder is
    // stored.
    QVERIFY(QDir().mkpath(Platform::desktopDir()));
    QCOMPARE(openDialogFolder(), Platform::desktopDir());
}

void tst_MainWindow::settingsFoldersWinOverDefaults()
{
    // Set before the window is built, so that construction reads them. The /srv paths need not
    // exist: the field and the snapshot label show them as stored.
    SettingsFile::setValue(SettingsFile::kOutput, QStringLiteral("/srv/films"));
    SettingsFile::setValue(SettingsFile::kSnapshot, QStringLiteral("/srv/pictures/"));
    const QString incoming = install->filePath(QStringLiteral("incoming"));
    QVERIFY(QDir().mkpath(incoming));
    // The open dialog's start folder; it is made first so it exists.
    SettingsFile::setValue(SettingsFile::kFolder, incoming);
    window = new MainWindow;
    QCOMPARE(ui()->PathLine->text(), QStringLiteral("/srv/films"));
    QCOMPARE(shownSnapshotFolder(window), QStringLiteral("/srv/pictures/"));
    QCOMPARE(openDialogFolder(), incoming);
    // The default folders are made all the same.
    QVERIFY(SettingsFile::flush());
    QVERIFY(QDir(SettingsFile::defaultOutputFolder()).exists());
}

void tst_MainWindow::garbageSettingsReadAsDefaults_data()
{
    QTest::addColumn<QByteArray>("text");
    // The explicit length of 28 keeps the bytes after the embedded zero bytes, which a plain C
    // string would cut off at the first zero.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[config]\nOutput", 28);
    // Relative to nothing the file tells: not to the home or working folder.
    QTest::newRow("relative folders")
        << QByteArray("[config]\nOutput=..\nSnapshot=pictures\nfolder=.\n");
}

void tst_MainWindow::garbageSettingsReadAsDefaults()
{
    QFETCH(QByteArray, text);
    // A fresh installation may have no config folder yet, and the file cannot be opened for
    // writing without it.
    QDir().mkpath(Platform::configDir());
    QFile file(Platform::settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    window = new MainWindow;
    // The window falls back to the default output folder, the default snapshot folder and the
    // desktop, as if no file existed.
    QCOMPARE(ui()->PathLine->text(), SettingsFile::defaultOutputFolder());
    QCOMPARE(shownSnapshotFolder(window), SettingsFile::defaultSnapshotFolder());
    QVERIFY(QDir().mkpath(Platform::desktopDir()));
    QCOMPARE(openDialogFolder(), Platform::desktopDir());
}

void tst_MainWindow::damagedSettingsKeepEveryValidKey()
{
    QDir().mkpath(Platform::configDir());
    QFile file(Platform::settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The section header at the end lacks its closing bracket; the keys before it are still read.
    file.write("[config]\nOutput=/srv/films\nSnapshot=/srv/pictures/\n[broken\n");
    file.close();
    window = new MainWindow;
    QCOMPARE(ui()->PathLine->text(), QStringLiteral("/srv/films"));
    QCOMPARE(shownSnapshotFolder(window), QStringLiteral("/srv/pictures/"));
}

void tst_MainWindow::unsavableSettingsAreToldOnce()
{
    // A folder where the file should be: no write can reach it, even as root.
    QVERIFY(QDir().mkpath(Platform::settingsFile()));
    // The guard removes the folder even when a QVERIFY returns early, so the next test can write
    // the settings file.
    const auto restore = qScopeGuard([] { QDir(Platform::settingsFile()).removeRecursively(); });
    window = new MainWindow;
    QTemporaryDir out;
    // Typing a folder makes the window try to save, which fails on the folder in the file's place.
    typeOutputFolder(out.path());
    SettingsFile::setValue(SettingsFile::kFolder, out.path());
    QVERIFY(!SettingsFile::flush());
    // Counts only boxes carrying the save message, so any other dialog does not count.
    const auto told = [this] {
        int boxes = 0;
        for (const QMessageBox *box : window->findChildren<QMessageBox *>())
            boxes += box->text().contains(QStringLiteral("settings cannot be saved"));
        return boxes;
    };
    // QTRY waits, because the message appears on a later turn of the event loop and not during the
    // typing.
    QTRY_COMPARE(told(), 1);
    // A second failing save by the same route must not open a second box.
    typeOutputFolder(out.path());
    // The window says it at its next turn: every turn due has come.
    QCoreApplication::processEvents();
    QCOMPARE(told(), 1);
}

void tst_MainWindow::fullDiskKeepsTheOldSettings() {
    if (!smallConfigDisk)
        QSKIP("A size-limited folder needs root and a private mount namespace.");
    // Frees the space again whatever the outcome, so later tests can write the settings.
    const auto roomAgain = qScopeGuard([] {
        QFile::remove(Platform::configDir() + QStringLiteral("/filler"));
    });
    SettingsFile::setValue(SettingsFile::kOutput, QStringLiteral("/srv/films"));
    // A good copy is stored first, and its bytes are kept to compare with after the failed write.
    QVERIFY(SettingsFile::flush());
    QFile file(Platform::settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();
    // Not a block left for the new contents.
    QVERIFY(disk.fillUpTo(0));
    window = new MainWindow;
    QCOMPARE(ui()->PathLine->text(), QStringLiteral("/srv/films"));
    QTemporaryDir out;
    typeOutputFolder(out.path());
    // Typing fails to save on the full disk; the box comes on a later event-loop turn.
    QTRY_VERIFY(!window->findChildren<QMessageBox *>().isEmpty());
    QVERIFY(window->findChildren<QMessageBox *>().first()->text().contains(
        QStringLiteral("settings cannot be saved")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is unchanged byte for byte: the failed write did not truncate or replace it.
    QCOMPARE(file.readAll(), stored);
}

// Another program of the user writes the file, and has held its turn for
// longer than any write takes: its turn is never taken from it. The write
// waits, then fails and leaves the file to that writer.
void tst_MainWindow::settingsWaitForTheWriterAtWork()
{
    SettingsFile::setValue(SettingsFile::kOutput, QStringLiteral("/srv/films"));
    QVERIFY(SettingsFile::flush());
    const QString lock = Platform::settingsFile() + QStringLiteral(".lock");
    // This test holds the lock file that SettingsFile uses, as the other program would.
    FileLock held(lock, FileLock::Opening::MayCreate);
    QVERIFY(held.isHeld());
    QFile old(lock);
    // The lock's time is set 60 seconds back so that it looks older than any write, yet the flush
    // must still not take it over.
    QVERIFY(old.open(QIODevice::ReadWrite) &&
            old.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                            QFileDevice::FileModificationTime));
    old.close();
    SettingsFile::setValue(SettingsFile::kOutput, QStringLiteral("/srv/other"));
    QVERIFY(!SettingsFile::flush());
    QFile file(Platform::settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the first value reached the file; /srv/other did not.
    QVERIFY(file.readAll().contains("/srv/films"));
    QVERIFY(held.isHeld());

    // Once the lock file is gone, the next flush succeeds.
    QVERIFY(held.removeFile());
    SettingsFile::setValue(SettingsFile::kOutput, QStringLiteral("/srv/later"));
    QVERIFY(SettingsFile::flush());
}

void tst_MainWindow::brokenSkinPictureDoesNotCrash()
{
    QFile picture(QStringLiteral("skins/default/background.png"));
    QVERIFY(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate replaces the picture with bytes that no image reader accepts.
    picture.write("not a picture at all");
    picture.close();
    window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), QSize(860, 600));
}

void tst_MainWindow::pluginDiscoveryOrder()
{
    const QString plugins = install->path() + QStringLiteral("/plugins");
    // Rebuilt from empty so that only the files below are present.
    QDir(plugins).removeRecursively();
    QDir().mkpath(plugins + QStringLiteral("/sub"));
    // At the top level there is one .dll, one .avsi and one file of neither kind, with names in
    // mixed case, plus a .dll in a subfolder.
    for (const char *name : {"B.dll", "a.avsi", "c.txt", "sub/inner.dll"}) {
        QFile file(plugins + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    window = new MainWindow;
    // Each path is chosen by extension from the top level: a.avsi and B.dll. The subfolder's
    // inner.dll is never picked.
    QCOMPARE(window->avsImportPath, plugins + QStringLiteral("/a.avsi"));
    QCOMPARE(window->avsPluginPath, plugins + QStringLiteral("/B.dll"));
    QCOMPARE(window->avsHeaderPath, install->path() + QStringLiteral("/HEADER.avs"));
    const QString log = ui()->textEdit->toPlainText();
    // The other file is mentioned in the hidden log; nothing from the subfolder appears there.
    QVERIFY(log.contains(QStringLiteral("c.txt")));
    QVERIFY(!log.contains(QStringLiteral("inner.dll")));
}

void tst_MainWindow::controlSwitchesTouchExactSets()
{
    window = new MainWindow;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    // Everything is switched on first, so a control still on afterwards was either switched on or
    // left alone, and StopButton shows which.
    for (QWidget *widget : all)
        widget->setEnabled(true);
    // Set to 40 so the test can see whether each switch keeps or resets the preview position.
    ui()->horizontalSlider->setValue(40);

    // The order matters: the job switch runs after the main one, so the controls on both lists
    // take the job switch's state.
    window->setMainControlsEnabled(false);
    window->setJobControlsEnabled(true);

    const QStringList stayOff = {"editVideo", "editVideo_Trim", "editVideo_Effect", "AddFile",
                                 "treeWidget", "PauseContinue", "volumeHSlider", "unMuteButton",
                                 "MuteButton", "PathLine", "browsePushButton"};
    for (const QString &name : stayOff) {
        auto *widget = window->findChild<QWidget *>(name);
        QVERIFY2(widget && !widget->isEnabled(), qPrintable(name));
    }
    const QStringList on = {"ConvertePushButton", "label_pic", "ProfileDetails", "ProfileDevice",
                            "groupBox", "groupBox_2", "label_12", "progressAll",
                            "label_13", "widgetSetting", "DelFile", "CleanFile", "PauseButton",
                            "PlayButton", "PreviousButton", "NextButton", "horizontalSlider",
                            "MoveDownButton", "MoveUpButton", "DeleteButton", "DeleteAllButton"};
    for (const QString &name : on) {
        auto *widget = window->findChild<QWidget *>(name);
        QVERIFY2(widget && widget->isEnabled(), qPrintable(name));
    }
    // Nothing outside the two lists was touched.
    QVERIFY(ui()->StopButton->isEnabled());

    // Switching the job controls on keeps the preview position; off resets it.
    QCOMPARE(ui()->horizontalSlider->value(), 40);
    // Switching the job controls off puts the slider back to 0.
    window->setJobControlsEnabled(false);
    QCOMPARE(ui()->horizontalSlider->value(), 0);
}

void tst_MainWindow::resetFileTreeFlagsKeepsChecks()
{
    window = new MainWindow;
    auto *row = new QTreeWidgetItem(ui()->treeWidget);
    // Qt flags 51 are Selectable, Editable, UserCheckable and Enabled (1+2+16+32). The expected 49
    // drops only Editable (2), and the check state set on the next line must survive.
    row->setFlags(Qt::ItemFlags(51));
    row->setCheckState(0, Qt::Checked);
    window->resetFileTreeFlags();
    QCOMPARE(int(row->flags()), 49);
    QCOMPARE(row->checkState(0), Qt::Checked);
}

void tst_MainWindow::hiddenLogKeepsTheLatestLinesOnly()
{
    // Every file added or converted writes the transcoder's text into the
    // hidden log: a session of thousands of files must not keep it all.
    window = new MainWindow;
    // Each append adds one block, so 8000 lines uncapped would give 8000 blocks. The check below
    // asks for fewer than 4000.
    constexpr int kLines = 8000;
    for (int line = 0; line < kLines; ++line)
        ui()->textEdit->append(QStringLiteral("Input #0, mov,mp4 from 'clip%1.mp4':").arg(line));
    QVERIFY(ui()->textEdit->document()->blockCount() < kLines / 2);
    // The trimming drops the oldest lines: the last one appended, clip7999, is still at the end.
    QVERIFY(ui()->textEdit->toPlainText().endsWith(QStringLiteral("clip7999.mp4':")));
}

// Builds the application and runs the private slots, with init and cleanup around each test.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
