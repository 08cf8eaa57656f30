/*
 * Tests the preferences dialog against a settings file that init() deletes and reloads before
 * every test. Each test builds its own preferenceDialog and checks what the fields show when it is
 * built, which keys reach the settings only after OK, how Browse and Open treat the folder fields,
 * the Tab order and dragging the window. A modal run is driven by a callback registered with
 * whenModalOpens before exec(); the callback clicks and closes the dialog while exec() blocks. A
 * folder dialog opened by Browse is answered by pickFolderWhenAsked, which is registered just
 * before that Browse click.
 */
#include <memory>

#include <QtTest>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "mainwindow/preferencedialog.h"
#include "mainwindow/settingsfile.h"
#include "windowtestsupport.h"

using namespace WindowTestSupport;

// The preferences dialog on its own: what it shows, and what only OK writes.
class tst_PreferenceDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void firstStartDefaults();
    void showsStoredKeys();
    void storedIndexOutOfRange();
    void enterConfirms();
    void tabGoesRoundEachPage();
    void cancelLeavesTheSettingsAsTheyWere();
    void onlyOkWritesTheActionAfterConversion_data();
    void onlyOkWritesTheActionAfterConversion();
    void browseSnapshotKeepsTrailingSeparator();
    void cancelledBrowseChangesNothing();
    void openButtonsOpenTypedFolders();
    void dragsFromStripOrRightEdge();

private:
    // Looks a dialog child up by object name. findChild returns null when no child of type T has
    // that name, so a renamed widget makes the test crash on the dereference rather than fail a
    // compare.
    template <typename T>
    static T *child(preferenceDialog &dialog, const char *name)
    {
        return dialog.findChild<T *>(QLatin1String(name));
    }
    // Picks `folder` in the folder dialog that the next Browse opens.
    static void pickFolderWhenAsked(const QString &folder);

    // A fresh temporary folder for each test, made in init(). Replacing the pointer destroys the
    // previous QTemporaryDir, which by default deletes its folder with it.
    std::unique_ptr<QTemporaryDir> box;
};

void tst_PreferenceDialog::initTestCase()
{
    actAsTheProgram();
    // Set once for the whole run; init() never changes the current folder.
    QDir::setCurrent(stageDir());
}

void tst_PreferenceDialog::init()
{
    // Flushing before the remove keeps writes still pending from the previous test out of the next
    // test's file. After the reload, contains() is false for every key these tests check unless
    // the dialog or the test wrote it.
    SettingsFile::flush();
    QFile::remove(Platform::settingsFile());
    SettingsFile::load();
    box = std::make_unique<QTemporaryDir>();
    QVERIFY(box->isValid());
}

void tst_PreferenceDialog::pickFolderWhenAsked(const QString &folder)
{
    whenModalOpens<QFileDialog>([folder](QFileDialog *dialog) {
        // An empty folder stands for Cancel in the folder dialog; cancelledBrowseChangesNothing
        // passes QString() to get that.
        if (folder.isEmpty())
            dialog->reject();
        else
            typeFolder(dialog, folder);
    });
}

void tst_PreferenceDialog::firstStartDefaults()
{
    QVERIFY(!QFile::exists(Platform::settingsFile()));
    preferenceDialog dialog;
    QCOMPARE(child<QLineEdit>(dialog, "OutputPath")->text(), SettingsFile::defaultOutputFolder());
    QCOMPARE(child<QLineEdit>(dialog, "SnapPath")->text(), SettingsFile::defaultSnapshotFolder());
    // The default output path ends in the fixed subfolder pair, and the way it is joined must not
    // double any separator.
    QVERIFY(SettingsFile::defaultOutputFolder().endsWith(QStringLiteral("/Quillora/output")));
    QVERIFY(!SettingsFile::defaultOutputFolder().contains(QStringLiteral("//")));
    // The snapshot format starts at index 1 of its box, not 0.
    QCOMPARE(dialog.snapFormat(), 1);
    QVERIFY(child<QCheckBox>(dialog, "checkBoxUpdate")->isChecked());
    QCOMPARE(child<QComboBox>(dialog, "CycleComboBox")->currentText(), QStringLiteral("Every Week"));
    QCOMPARE(dialog.shutdownAction(), 0);
    // The folder fields are the caller's to fill.
    QCOMPARE(dialog.outputFolder(), QString());
    QCOMPARE(dialog.snapshotFolder(), QString());
    // Building the dialog writes nothing.
    QVERIFY(!QFile::exists(Platform::settingsFile()));
}

void tst_PreferenceDialog::showsStoredKeys()
{
    // The values are stored before the dialog is built, so construction is what must pick them up.
    SettingsFile::setValue(SettingsFile::kOutput, QStringLiteral("/srv/films"));
    // The trailing slash is stored on purpose; the field shows the stored text unchanged.
    SettingsFile::setValue(SettingsFile::kSnapshot, QStringLiteral("/srv/pictures/"));
    SettingsFile::setValue(SettingsFile::kUpdateEnabled, false);
    SettingsFile::setValue(SettingsFile::kUpdateCycle, 2);
    preferenceDialog dialog;
    QCOMPARE(child<QLineEdit>(dialog, "OutputPath")->text(), QStringLiteral("/srv/films"));
    QCOMPARE(child<QLineEdit>(dialog, "SnapPath")->text(), QStringLiteral("/srv/pictures/"));
    QVERIFY(!child<QCheckBox>(dialog, "checkBoxUpdate")->isChecked());
    // Stored cycle 2 selects the third entry of the cycle box.
    QCOMPARE(child<QComboBox>(dialog, "CycleComboBox")->currentIndex(), 2);
    // The cycle can be chosen while the check is off.
    QVERIFY(child<QComboBox>(dialog, "CycleComboBox")->isEnabled());
}

void tst_PreferenceDialog::storedIndexOutOfRange()
{
    // 9 is past the last cycle entry. The box then shows no selection (-1) rather than clamping to
    // the last entry.
    SettingsFile::setValue(SettingsFile::kUpdateCycle, 9);
    preferenceDialog dialog;
    QCOMPARE(child<QComboBox>(dialog, "CycleComboBox")->currentIndex(), -1);
    // An out-of-range shutdown index likewise leaves no selection, so shutdownAction() reports -1.
    dialog.setShutdownAction(5);
    QCOMPARE(dialog.shutdownAction(), -1);
    // Choosing a cycle repairs the key.
    QTest::keyClick(child<QComboBox>(dialog, "CycleComboBox"), Qt::Key_Down);
    // OK writes the cycle key from the box's current index. The check requires a real index, not
    // the -1 that the stored 9 produced.
    QTest::mouseClick(child<QPushButton>(dialog, "pushButtonOK"), Qt::LeftButton);
    QCOMPARE(SettingsFile::value(SettingsFile::kUpdateCycle).toInt(),
             child<QComboBox>(dialog, "CycleComboBox")->currentIndex());
    QVERIFY(SettingsFile::value(SettingsFile::kUpdateCycle).toInt() >= 0);
}

void tst_PreferenceDialog::enterConfirms()
{
    preferenceDialog dialog;
    QString defaultButton;
    // The callback runs once the dialog is shown modally. It records which push button Enter would
    // press before pressing anything.
    whenModalOpens<preferenceDialog>([&defaultButton](preferenceDialog *shown) {
        for (const QPushButton *button : shown->findChildren<QPushButton *>()) {
            if (button->isDefault())
                defaultButton = button->objectName();
        }
        // Any other default opens a folder dialog that would wait for an answer.
        if (defaultButton == QLatin1String("pushButtonOK"))
            QTest::keyClick(shown->focusWidget(), Qt::Key_Return);
        else
            shown->reject();
    });
    // Accepted only when Return went to the OK default; otherwise the callback rejects, and both
    // checks fail.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(defaultButton, QStringLiteral("pushButtonOK"));
}

// Tab goes from the page bar through the page on show in reading order,
// then to OK, Cancel and the close button; Right on the bar shows the next
// page, which Tab goes through alike.
void tst_PreferenceDialog::tabGoesRoundEachPage() {
    preferenceDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Walks the focus chain with Tab from the current focus until focus wraps back to where it
    // started. The cap of 20 names ends the loop if focus never returns to the first widget.
    const auto round = [&dialog] {
        QStringList names;
        QWidget *first = dialog.focusWidget();
        do {
            names << dialog.focusWidget()->objectName();
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        } while (dialog.focusWidget() != first && names.size() < 20);
        return names;
    };
    const QStringList buttons = {QStringLiteral("pushButtonOK"), QStringLiteral("pushButtonCancel"),
                                 QStringLiteral("closeButton")};
    // qt_tabwidget_tabbar is the object name Qt gives a QTabWidget's own tab bar.
    const QString pageBar = QStringLiteral("qt_tabwidget_tabbar");
    QCOMPARE(round(),
             QStringList({pageBar, QStringLiteral("OutputPath"),
                          QStringLiteral("BrowseOutputButton"), QStringLiteral("OpenOutputButton"),
                          QStringLiteral("SnapPath"), QStringLiteral("BrowseSnapButton"),
                          QStringLiteral("OpenSnapButton"), QStringLiteral("SnapFormatComboBox"),
                          QStringLiteral("checkBoxUpdate"), QStringLiteral("CycleComboBox")}) +
                 buttons);
    // Right on the focused page bar switches to the second page while focus stays on the bar, so
    // the next round also starts at the bar.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Right);
    QCOMPARE(round(), QStringList({pageBar, QStringLiteral("ShutdownComboBox")}) + buttons);
}

void tst_PreferenceDialog::cancelLeavesTheSettingsAsTheyWere()
{
    // The folder is made on disk first, so the folder dialog has an existing folder to return.
    const QString films = box->filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(films));

    preferenceDialog dialog;
    // The output folder before Browse; the last check shows that Browse replaced it even though
    // Cancel ended the run.
    dialog.setOutputFolder(QStringLiteral("/home/ana/out"));
    whenModalOpens<preferenceDialog>([films](preferenceDialog *shown) {
        QTest::mouseClick(shown->findChild<QCheckBox *>(QStringLiteral("checkBoxUpdate")),
                          Qt::LeftButton);
        QTest::keyClick(shown->findChild<QComboBox *>(QStringLiteral("CycleComboBox")),
                        Qt::Key_Down);
        shown->findChild<QComboBox *>(QStringLiteral("ShutdownComboBox"))->setCurrentIndex(1);
        // Registered before the Browse click, so the folder dialog that opens is answered with the
        // films folder.
        pickFolderWhenAsked(films);
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("BrowseOutputButton")),
                          Qt::LeftButton);
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("pushButtonCancel")),
                          Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));

    // Every key for a field changed above must still be missing: Cancel wrote nothing, and init()
    // had left no key behind.
    for (const QString &key : {SettingsFile::kUpdateEnabled, SettingsFile::kUpdateCycle,
                               SettingsFile::kOutput, SettingsFile::kDown})
        QVERIFY2(!SettingsFile::contains(key), qPrintable(key));
    // Browse sets outputFolder() at once, whether the dialog then ends with OK or Cancel; only the
    // settings wait for OK.
    QCOMPARE(dialog.outputFolder(), films);
}

void tst_PreferenceDialog::onlyOkWritesTheActionAfterConversion_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("OK") << "pushButtonOK" << true;
    // The title-bar close button ends the run as rejected, so, like Cancel, it must write nothing.
    QTest::newRow("title close") << "closeButton" << false;
}

void tst_PreferenceDialog::onlyOkWritesTheActionAfterConversion()
{
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    preferenceDialog dialog;
    // The action starts at 0, so one Key_Down moves the shutdown box to 1.
    dialog.setShutdownAction(0);
    whenModalOpens<preferenceDialog>([button](preferenceDialog *shown) {
        QTest::keyClick(shown->findChild<QComboBox *>(QStringLiteral("ShutdownComboBox")),
                        Qt::Key_Down);
        QTest::mouseClick(shown->findChild<QAbstractButton *>(button), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (accepted) {
        // OK stores every field, not only the one changed: the update flag, still at its default,
        // is written too.
        QCOMPARE(SettingsFile::value(SettingsFile::kDown).toInt(), 1);
        QCOMPARE(dialog.shutdownAction(), 1);
        QCOMPARE(SettingsFile::value(SettingsFile::kUpdateEnabled).toBool(), true);
    } else {
        QVERIFY(!SettingsFile::contains(SettingsFile::kDown));
        QVERIFY(!SettingsFile::contains(SettingsFile::kUpdateEnabled));
    }
}

void tst_PreferenceDialog::browseSnapshotKeepsTrailingSeparator()
{
    // A space in the name checks that a path with blanks comes back whole.
    const QString pictures = box->filePath(QStringLiteral("my pictures"));
    QVERIFY(QDir().mkpath(pictures));
    // The root folder is tried as well, because it already ends in a separator.
    for (const QString &chosen : {pictures, QStringLiteral("/")}) {
        preferenceDialog dialog;
        dialog.setSnapshotFolder(QStringLiteral("/old/snap/"));
        whenModalOpens<preferenceDialog>([chosen](preferenceDialog *shown) {
            pickFolderWhenAsked(chosen);
            QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("BrowseSnapButton")),
                              Qt::LeftButton);
            // Rejecting after Browse shows that the Browse result does not depend on OK.
            shown->reject();
        });
        dialog.exec();
        // The expected value is the picked path with one '/' appended, except '/', which stays as
        // it is; for example, <box>/my pictures becomes <box>/my pictures/.
        const QString stored = chosen == QStringLiteral("/") ? chosen : chosen + QLatin1Char('/');
        QCOMPARE(dialog.snapshotFolder(), stored);
        QCOMPARE(child<QLineEdit>(dialog, "SnapPath")->text(), stored);
        // The snapshot key stays unset: Browse changes the dialog, not the settings.
        QVERIFY(!SettingsFile::contains(SettingsFile::kSnapshot));
    }
}

void tst_PreferenceDialog::cancelledBrowseChangesNothing()
{
    // A stored output key lets the test show that a cancelled Browse neither removes nor rewrites
    // it.
    SettingsFile::setValue(SettingsFile::kOutput, QStringLiteral("/srv/films"));
    preferenceDialog dialog;
    dialog.setOutputFolder(QStringLiteral("/srv/films"));
    dialog.setSnapshotFolder(QStringLiteral("/srv/snap/"));
    whenModalOpens<preferenceDialog>([](preferenceDialog *shown) {
        // Each Browse needs its own registration, so the cancel answer is registered twice.
        pickFolderWhenAsked(QString());
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("BrowseOutputButton")),
                          Qt::LeftButton);
        pickFolderWhenAsked(QString());
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("BrowseSnapButton")),
                          Qt::LeftButton);
        shown->reject();
    });
    dialog.exec();
    QCOMPARE(dialog.outputFolder(), QStringLiteral("/srv/films"));
    QCOMPARE(dialog.snapshotFolder(), QStringLiteral("/srv/snap/"));
    QCOMPARE(SettingsFile::value(SettingsFile::kOutput).toString(), QStringLiteral("/srv/films"));
    QVERIFY(!SettingsFile::contains(SettingsFile::kSnapshot));
}

void tst_PreferenceDialog::openButtonsOpenTypedFolders()
{
    DesktopRecorder recorder;
    // QDesktopServices sends each file URL it is asked to open to the recorder's open slot instead
    // of a file manager.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    preferenceDialog dialog;
    dialog.setOutputFolder(QStringLiteral("/srv/films"));
    // The typed text now differs from outputFolder(); Open must use the text.
    child<QLineEdit>(dialog, "OutputPath")->setText(QStringLiteral("/srv/typed films"));
    // A non-ASCII path checks that the local-file URL keeps its characters on the way through.
    child<QLineEdit>(dialog, "SnapPath")->setText(QStringLiteral("/srv/日本語/"));
    QTest::mouseClick(child<QPushButton>(dialog, "OpenOutputButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(dialog, "OpenSnapButton"), Qt::LeftButton);
    // The handler is removed before the checks, so later clicks go to the platform's own handling.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(recorder.opened.size(), 2);
    QCOMPARE(recorder.opened.at(0).toLocalFile(), QStringLiteral("/srv/typed films"));
    QCOMPARE(recorder.opened.at(1).toLocalFile(), QStringLiteral("/srv/日本語/"));
    // Typing changes what Open shows; only OK hands it over.
    QCOMPARE(dialog.outputFolder(), QStringLiteral("/srv/films"));

    // Without a file manager the button does nothing, quietly.
    QTest::mouseClick(child<QPushButton>(dialog, "OpenOutputButton"), Qt::LeftButton);
}

void tst_PreferenceDialog::dragsFromStripOrRightEdge()
{
    preferenceDialog dialog;
    // The window is placed at a known spot so that the move can be compared exactly.
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();

    // A press below the strip with the pointer left of x 519 stays.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(100, 30));
    // The pointer travels 418 px to the right but stays left of x 519, so the window must not
    // move.
    QTest::mouseMove(&dialog, QPoint(518, 30));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(518, 30));
    QCOMPARE(dialog.pos(), start);

    // The same press moves once the pointer is at x 519 or more.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(100, 30));
    // From the press at x 100 to x 530 is 430 px of horizontal travel, the shift expected below.
    QTest::mouseMove(&dialog, QPoint(530, 30));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(530, 30));
    // QTRY_COMPARE retries, because the window system may apply the move after the event call has
    // returned.
    QTRY_COMPARE(dialog.pos(), start + QPoint(430, 0));
}

QTEST_MAIN(tst_PreferenceDialog)
#include "tst_preferencedialog.moc"
