/*
 * Drives a settingDialog the way a user would and checks the file-list row it edits, against a
 * staged installation folder. initTestCase fixes that folder and the working directory once. init
 * builds a new dialog and a row holding the list that picking category 0, profile 0 writes, and
 * cleanup deletes both. Each test loads the row, picks from or types into combo boxes found by
 * object name, and reads the row's index list back through entries(). Expected values come from
 * chosenList, ProfileCatalogue or ProfileLoader reading the profile files directly. execAndClick
 * queues a click before exec starts, so the modal OK, Cancel and close paths run without blocking.
 */
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QScopeGuard>
#include <QtTest>

#include "filelist/filerow.h"
#include "platform/platform.h"
#include "profiles/profilecatalogue.h"
#include "profiles/profileloader.h"
#include "settingsdialog/settingdialog.h"
#include "../mainwindow/windowtestsupport.h"

using namespace WindowTestSupport;

using EntryChanges = QMap<int, QString>; // SettingsIndexList entry -> text

// The per-file settings dialog driven the way a user drives it: combo boxes
// are picked (the box's own activated signals), typed into and the dialog
// ended with its buttons. Rows are real file-list items; the profiles and
// the skin are the staged installation's.
class tst_SettingDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void freshDialog();
    void skinIsAppliedOnce();
    void dragsByTheTitleStripOnly();
    // Supplies the named rows that QtTest feeds, through QFETCH, to the slot of the same name
    // without the _data suffix.
    void rowSurvivesLoadAndOk_data();
    void rowSurvivesLoadAndOk();
    void choicesReachTheRowAtOnce();
    void xvidForcesTheAspect();
    void savedAspectOutlivesTheXvidRule();
    void generalAudioDisablesTheVideoBoxes();
    void cancelAndCloseGiveTheRowBack();
    void typedValuesBecomeEntries();
    void typedValuesOfTheRowComeBack();
    void typedValuesAreChecked();
    void profilesReadAsTheMainWindowReadsThem();
    void missingProfileFileEmptiesTheLists();

private:
    QComboBox *box(const char *name) const;
    QWidget *widget(const char *name) const;
    // Reads the row's list as it is now, so each call shows whatever the dialog has written so
    // far; it needs init to have set row.
    SettingsIndexList entries() const { return FileRow::settingsIndexes(row); }
    // Runs the dialog modally and clicks `button` once it is up.
    int execAndClick(QAbstractButton *button);
    // The list that choosing category/profile in a dialog writes into a row.
    SettingsIndexList chosenList(int category, int profile);

    // Set once by initTestCase; every per-test reset of the installation folder goes back to it.
    QString stage;
    // The working directory as currentPath reports it after initTestCase; cleanup compares against
    // it, so a test that changes directory and does not restore it fails.
    QString workingFolder;
    // Both dialog and row are owned by the test object, made again by init for each test and
    // deleted by cleanup.
    settingDialog *dialog = nullptr;
    QTreeWidgetItem *row = nullptr;
};

void tst_SettingDialog::initTestCase() {
    stage = stageDir();
    // The staged installation must hold the AVI profile; the failure message prints the folder
    // that was searched.
    QVERIFY2(QFile::exists(stage + QStringLiteral("/profile/avi.format.xml")), qPrintable(stage));
    // The program runs in its installation folder, which its skin paths are
    // relative to.
    QVERIFY(QDir::setCurrent(stage));
    // Stored in the form currentPath returns, so cleanup compares like with like rather than
    // against the string stageDir gave.
    workingFolder = QDir::currentPath();
}

void tst_SettingDialog::init() {
    // Reset for every test because missingProfileFileEmptiesTheLists points the install folder at
    // an empty directory, and a failure there would otherwise leave it pointing there for later
    // tests.
    Platform::setInstallDir(stage);
    dialog = new settingDialog;
    // A row as the main window builds it for a new file: General Video, AVI.
    row = new QTreeWidgetItem;
    // chosenList works on its own throwaway dialog, so the dialog under test has not yet seen this
    // row.
    FileRow::setSettingsIndexes(row, chosenList(0, 0));
}

void tst_SettingDialog::cleanup() {
    delete dialog;
    dialog = nullptr;
    delete row;
    row = nullptr;
    QCOMPARE(QDir::currentPath(), workingFolder);
}

// qFatal ends the whole run with the missing name printed, instead of returning null and crashing
// later on the dereference.
QComboBox *tst_SettingDialog::box(const char *name) const {
    auto *found = dialog->findChild<QComboBox *>(QLatin1String(name));
    if (!found)
        qFatal("no combo box %s", name);
    return found;
}

QWidget *tst_SettingDialog::widget(const char *name) const {
    auto *found = dialog->findChild<QWidget *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// The zero-delay timer fires only once exec's event loop runs, when the dialog is up and modal.
// Its context is the button, so the queued call is dropped if the button is destroyed first. A
// failed QVERIFY inside the lambda only leaves the lambda, but the failure is still recorded.
int tst_SettingDialog::execAndClick(QAbstractButton *button) {
    QTimer::singleShot(0, button, [button] {
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    });
    return dialog->exec();
}

// Starts from a row whose every entry is "-1", loads it into a private dialog, picks the category
// and then the profile, and returns what the dialog wrote. For example, chosenList(4, 6) gives a
// list beginning "4", "6", as rowSurvivesLoadAndOk checks.
SettingsIndexList tst_SettingDialog::chosenList(int category, int profile) {
    settingDialog chooser;
    QTreeWidgetItem fresh;
    FileRow::setSettingsIndexes(
        &fresh, SettingsIndexList(FileRow::SettingsIndexCount, QStringLiteral("-1")));
    chooser.loadFromItem(&fresh);
    auto *device = chooser.findChild<QComboBox *>(QStringLiteral("ProfileDevice"));
    auto *details = chooser.findChild<QComboBox *>(QStringLiteral("ProfileDetails"));
    pick(device, category);
    pick(details, profile);
    return FileRow::settingsIndexes(&fresh);
}

void tst_SettingDialog::freshDialog() {
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));
    // Masking out the window-type bits compares only the hints: the window must have exactly the
    // frameless hint and no other.
    QCOMPARE(dialog->windowFlags() & ~Qt::WindowType_Mask,
             Qt::WindowFlags(Qt::FramelessWindowHint));
    QCOMPARE(dialog->size(), QSize(490, 270));
    // No row is attached until loadFromItem is called.
    QCOMPARE(dialog->item(), nullptr);
    // The skin picture is the window's brush.
    QVERIFY(!dialog->palette().brush(QPalette::Window).texture().isNull());

    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The standard button box stays hidden; the tests end the dialog through pushButtonOk,
    // pushButtonCancel and closeButton instead.
    QVERIFY(!widget("buttonBoxOKCANCEL")->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labeltext"))->text(),
             QStringLiteral("Settings"));

    // Before any row is loaded, only the category and profile lists are filled, each starting at
    // index 0; the loop below checks that all nine option boxes are still empty.
    QCOMPARE(comboItems(box("ProfileDevice")), ProfileCatalogue::deviceCategoryList());
    QCOMPARE(box("ProfileDevice")->currentIndex(), 0);
    QCOMPARE(comboItems(box("ProfileDetails")), ProfileCatalogue::descriptions(0));
    QCOMPARE(box("ProfileDetails")->currentIndex(), 0);
    for (const char *name : {"Vcodec", "VSize", "VBitrate", "VframeRate", "Vaspect", "Acodec",
                             "ASamplerate", "ABitrate", "AChannels"})
        QCOMPARE(box(name)->count(), 0);
}

void tst_SettingDialog::skinIsAppliedOnce() {
    // A private installation whose picture can change under the dialog.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("skins/default")));
    const QString picture = QStringLiteral("skins/default/settingsback.png");
    // Only the skin picture is copied; the dialog resolves skins/default relative to the working
    // directory, so it reads this copy.
    QVERIFY(QFile::copy(stage + QLatin1Char('/') + picture, install.filePath(picture)));
    QVERIFY(QDir::setCurrent(install.path()));
    // Restores the staged folder as the working directory on any exit, failed checks included, so
    // cleanup's path comparison still holds.
    const auto back = qScopeGuard([this] { QDir::setCurrent(stage); });

    settingDialog skinned;
    skinned.show();
    QVERIFY(QTest::qWaitForWindowExposed(&skinned));
    // The cache key identifies the pixmap behind the brush; reloading the picture would give a new
    // key.
    const qint64 before = skinned.palette().brush(QPalette::Window).texture().cacheKey();

    QImage other(490, 270, QImage::Format_ARGB32);
    other.fill(Qt::red);
    // The picture is replaced by a red one of the same size and a repaint is forced. If the dialog
    // loaded its skin on every paint, the key compared below would change.
    QVERIFY(QFile::remove(install.filePath(picture)));
    QVERIFY(other.save(install.filePath(picture)));
    skinned.repaint();
    QCoreApplication::processEvents();

    QCOMPARE(skinned.palette().brush(QPalette::Window).texture().cacheKey(), before);
}

void tst_SettingDialog::dragsByTheTitleStripOnly() {
    dialog->move(100, 100);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QPoint start = dialog->pos();

    // Sends press, move and release straight to the dialog with matching local and global points;
    // the move carries the left button as held.
    auto drag = [this](QPoint press, QPoint by) {
        const QPoint global = dialog->mapToGlobal(press);
        QMouseEvent down(QEvent::MouseButtonPress, press, global, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dialog, &down);
        QMouseEvent move(QEvent::MouseMove, press + by, global + by, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dialog, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, press + by, global + by, Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dialog, &up);
    };

    // The lowest row of the title strip drags, the pressed point staying
    // under the pointer; one row further down nothing moves.
    drag(QPoint(200, 25), QPoint(50, 40));
    // QTRY_COMPARE waits, because the window system may apply the move after sendEvent returns.
    // Pressing at y=25 and moving by (50,40) leaves the dialog at start plus (50,40).
    QTRY_COMPARE(dialog->pos(), start + QPoint(50, 40));
    // A press at y=26 lies below the strip; after events are processed, the position is still the
    // one the first drag left.
    drag(QPoint(200, 26), QPoint(30, 30));
    QCoreApplication::processEvents();
    QCOMPARE(dialog->pos(), start + QPoint(50, 40));
}

void tst_SettingDialog::rowSurvivesLoadAndOk_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("profile");
    QTest::addColumn<EntryChanges>("changes"); // entries set after the choice

    QTest::newRow("AVI defaults") << 0 << 0 << EntryChanges();
    // Each option entry is moved off its profile default before loading, so loading must keep
    // values it did not choose itself.
    QTest::newRow("AVI, every option moved")
        << 0 << 0 << EntryChanges{{FileRow::VcodecIndex, "4"},      {FileRow::VSizeIndex, "9"},
                                  {FileRow::VBitrateIndex, "3"},    {FileRow::VframeRateIndex, "6"},
                                  {FileRow::VaspectIndex, "2"},     {FileRow::AcodecIndex, "2"},
                                  {FileRow::ASamplerateIndex, "0"}, {FileRow::ABitrateIndex, "7"},
                                  {FileRow::AChannelsIndex, "0"}};
    QTest::newRow("iPod Nano5 m4v") << 4 << 6 << EntryChanges();
    QTest::newRow("Mobile Phone 37") << 11 << 37 << EntryChanges();
    QTest::newRow("General Audio FLAC") << 1 << 5 << EntryChanges();
    // "-1" leaves that box with no current item, which the loop checks as currentIndex -1.
    QTest::newRow("an option not set") << 2 << 1 << EntryChanges{{FileRow::AChannelsIndex, "-1"}};
}

void tst_SettingDialog::rowSurvivesLoadAndOk() {
    QFETCH(int, category);
    QFETCH(int, profile);
    QFETCH(EntryChanges, changes);

    SettingsIndexList saved = chosenList(category, profile);
    // chosenList must place the category and profile at entries 0 and 1 for the overlay below to
    // describe that profile.
    QCOMPARE(saved.at(0), QString::number(category));
    QCOMPARE(saved.at(1), QString::number(profile));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        saved[it.key()] = it.value();
    FileRow::setSettingsIndexes(row, saved);

    dialog->loadFromItem(row);
    QCOMPARE(dialog->item(), row);
    // Loading a valid list writes nothing back; the row is unchanged.
    QCOMPARE(entries(), saved);
    // Names in the order of the list's entries, so k indexes both the names and the saved list.
    const char *names[] = {"ProfileDevice", "ProfileDetails", "Vcodec",   "VSize",
                           "VBitrate",      "VframeRate",     "Vaspect",  "Acodec",
                           "ASamplerate",   "ABitrate",       "AChannels"};
    for (int k = 0; k < FileRow::SettingsIndexCount; ++k) {
        // Boxes of a category without video stay empty whatever was saved.
        if (category == 1 && k == FileRow::VaspectIndex)
            continue;
        QCOMPARE(box(names[k])->currentIndex(), saved.at(k).toInt());
    }

    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"));
    // OK accepts, keeps the same row attached and leaves its list as loaded.
    QCOMPARE(execAndClick(ok), int(QDialog::Accepted));
    QCOMPARE(dialog->item(), row);
    QCOMPARE(entries(), saved);
}

void tst_SettingDialog::choicesReachTheRowAtOnce() {
    dialog->loadFromItem(row);
    const SettingsIndexList before = entries();

    // A pick is written to the row at once, and only the ABitrate entry changes.
    pick(box("ABitrate"), 2);
    SettingsIndexList expected = before;
    expected[FileRow::ABitrateIndex] = QStringLiteral("2");
    QCOMPARE(entries(), expected);

    // Choosing a category rewrites the whole list from the new profile.
    pick(box("ProfileDevice"), QStringLiteral("iPod"));
    pick(box("ProfileDetails"), 11);
    QCOMPARE(entries().at(0), QStringLiteral("4"));
    QCOMPARE(entries().at(1), QStringLiteral("11"));
    // The expectation is read straight from the profile file that iPod profile 11 is expected to
    // name, not from the dialog.
    const ProfileSelection touch =
        ProfileLoader::load(stage, QStringLiteral("ipodtouch_m4v.format.xml"));
    QVERIFY(touch.loaded);
    QCOMPARE(entries().at(FileRow::ABitrateIndex), QString::number(touch.abitrate.current));
    QCOMPARE(box("Vcodec")->currentText(), touch.vcodec.currentText());
}

void tst_SettingDialog::xvidForcesTheAspect() {
    dialog->loadFromItem(row);
    // Index 2 is "16:9", as the check at the MPEG-4 step shows; choosing Xvid afterwards resets
    // the box to "default" and the entry to "0".
    pick(box("Vaspect"), 2);
    pick(box("Vcodec"), QStringLiteral("Xvid"));
    // The source's own shape: a 16:9 source is not squeezed to 4:3.
    QCOMPARE(box("Vaspect")->currentText(), QStringLiteral("default"));
    QCOMPARE(entries().at(FileRow::VcodecIndex),
             QString::number(box("Vcodec")->findText(QStringLiteral("Xvid"))));
    QCOMPARE(entries().at(FileRow::VaspectIndex), QStringLiteral("0"));

    // Any other codec leaves the aspect alone.
    pick(box("Vaspect"), 2);
    pick(box("Vcodec"), QStringLiteral("MPEG-4"));
    QCOMPARE(box("Vaspect")->currentText(), QStringLiteral("16:9"));
    QCOMPARE(entries().at(FileRow::VaspectIndex), QStringLiteral("2"));

    // A profile whose default codec is Xvid starts at the source's shape.
    pick(box("Vaspect"), 2);
    // A profile pick whose codec is Xvid applies the same reset, even though the codec box was not
    // picked directly.
    pick(box("ProfileDetails"), QStringLiteral("Xvid - Video(*.avi)"));
    QCOMPARE(box("Vcodec")->currentText(), QStringLiteral("Xvid"));
    QCOMPARE(box("Vaspect")->currentText(), QStringLiteral("default"));
    QCOMPARE(entries().at(FileRow::VaspectIndex), QStringLiteral("0"));
}

void tst_SettingDialog::savedAspectOutlivesTheXvidRule() {
    // Profile 5 of category 0 has Xvid as codec entry 0, which the next check confirms before the
    // aspect is overwritten.
    SettingsIndexList saved = chosenList(0, 5); // Xvid - Video(*.avi)
    QCOMPARE(saved.at(FileRow::VcodecIndex), QStringLiteral("0"));
    saved[FileRow::VaspectIndex] = QStringLiteral("2");
    FileRow::setSettingsIndexes(row, saved);

    // Loading a row does not apply the Xvid reset: the saved 16:9 shows and the list is left
    // exactly as saved.
    dialog->loadFromItem(row);
    QCOMPARE(box("Vcodec")->currentText(), QStringLiteral("Xvid"));
    QCOMPARE(box("Vaspect")->currentText(), QStringLiteral("16:9"));
    QCOMPARE(entries(), saved);
}

void tst_SettingDialog::generalAudioDisablesTheVideoBoxes() {
    dialog->loadFromItem(row);
    // Switching to category 1 refills the profile list and selects its first profile, whose audio
    // codec is AAC.
    pick(box("ProfileDevice"), QStringLiteral("General Audio"));

    QCOMPARE(comboItems(box("ProfileDetails")), ProfileCatalogue::descriptions(1));
    QCOMPARE(box("ProfileDetails")->currentIndex(), 0);
    for (const char *name : {"Vcodec", "VSize", "VBitrate", "VframeRate", "Vaspect"})
        QVERIFY2(!box(name)->isEnabled(), name);
    for (const char *name : {"Acodec", "ASamplerate", "ABitrate", "AChannels"})
        QVERIFY2(box(name)->isEnabled(), name);
    // The aspect box is emptied rather than only disabled, and its entry becomes "-1".
    QCOMPARE(box("Vaspect")->count(), 0);
    QCOMPARE(box("Acodec")->currentText(), QStringLiteral("AAC"));
    QCOMPARE(entries().at(0), QStringLiteral("1"));
    QCOMPARE(entries().at(1), QStringLiteral("0"));
    QCOMPARE(entries().at(FileRow::VaspectIndex), QStringLiteral("-1"));

    // Switching back to a video category, iPad at index 2, re-enables the video boxes and refills
    // the aspect box with its three choices.
    pick(box("ProfileDevice"), QStringLiteral("iPad"));
    for (const char *name : {"Vcodec", "VSize", "VBitrate", "VframeRate", "Vaspect"})
        QVERIFY2(box(name)->isEnabled(), name);
    QCOMPARE(comboItems(box("Vaspect")), QStringList({"default", "4:3", "16:9"}));
    QCOMPARE(entries().at(0), QStringLiteral("2"));
}

void tst_SettingDialog::cancelAndCloseGiveTheRowBack() {
    // A profile index the category lacks: loading alone rewrites it, and
    // that too is undone.
    SettingsIndexList before = chosenList(0, 2);
    // Profile index 40 does not exist in category 0; per the comment above, the load alone
    // rewrites it.
    before[FileRow::ProfileIndex] = QStringLiteral("40");
    FileRow::setSettingsIndexes(row, before);
    dialog->loadFromItem(row);
    pick(box("ProfileDevice"), QStringLiteral("General Audio"));
    pick(box("ABitrate"), 2);
    QCOMPARE(entries().at(FileRow::DeviceIndex), QStringLiteral("1"));

    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"));
    // Cancel puts back the list the row held before loadFromItem, the out-of-range "40" included,
    // undoing the load's rewrite, the category change and the bitrate pick.
    QCOMPARE(execAndClick(cancel), int(QDialog::Rejected));
    QCOMPARE(entries(), before);

    dialog->loadFromItem(row);
    pick(box("AChannels"), 0);
    auto *close = dialog->findChild<QToolButton *>(QStringLiteral("closeButton"));
    // The close tool button also rejects and restores the row in the same way.
    QCOMPARE(execAndClick(close), int(QDialog::Rejected));
    QCOMPARE(entries(), before);
}

void tst_SettingDialog::typedValuesBecomeEntries() {
    FileRow::setSettingsIndexes(row, chosenList(0, 0));
    dialog->loadFromItem(row);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QComboBox *size = box("VSize");
    QComboBox *bitrate = box("VBitrate");
    const int sizes = size->count();
    const int bitrates = bitrate->count();

    // Enter takes the text as a new last entry at once.
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("800x600"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    // With N profile sizes, Enter adds the text at index N and the entry becomes "N"; optionText
    // reads it back from that index.
    QCOMPARE(size->count(), sizes + 1);
    QCOMPARE(entries().at(FileRow::VSizeIndex), QString::number(sizes));
    QCOMPARE(dialog->optionText(FileRow::VSizeIndex, sizes), QStringLiteral("800x600"));

    // A text typed without Enter still counts when OK is pressed; one that
    // equals an entry chooses that entry.
    bitrate->lineEdit()->selectAll();
    QTest::keyClicks(bitrate->lineEdit(), QStringLiteral("1750K"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"));
    // The bitrate typed without Enter is committed when OK is pressed, before the dialog closes.
    QCOMPARE(execAndClick(ok), int(QDialog::Accepted));
    QCOMPARE(bitrate->count(), bitrates + 1);
    QCOMPARE(entries().at(FileRow::VBitrateIndex), QString::number(bitrates));
    QCOMPARE(dialog->optionText(FileRow::VBitrateIndex, bitrates), QStringLiteral("1750K"));

    dialog->loadFromItem(row);
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("640x480"));
    QCOMPARE(execAndClick(ok), int(QDialog::Accepted));
    // Typing a text that already exists selects that entry and adds nothing, so after the reload
    // the count equals the profile's own.
    QCOMPARE(size->count(), sizes);
    QCOMPARE(entries().at(FileRow::VSizeIndex),
             QString::number(size->findText(QStringLiteral("640x480"))));
}

void tst_SettingDialog::typedValuesOfTheRowComeBack() {
    // A row whose size was typed earlier: the index lies past the profile's
    // entries, and the row's copy of the main window's items holds the text.
    SettingsIndexList saved = chosenList(0, 0);
    const ProfileSelection avi = ProfileLoader::load(stage, QStringLiteral("avi.format.xml"));
    // One past the profile's last size, the index a typed size receives.
    saved[FileRow::VSizeIndex] = QString::number(avi.vsize.items.size());
    FileRow::setSettingsIndexes(row, saved);
    // The row's copied items start with the profile's list, so loading accepts the copy and
    // restores the typed "800x600".
    FileRow::setOptionItems(row, FileRow::VSizeItems,
                            avi.vsize.items + QStringList{QStringLiteral("800x600")});

    dialog->loadFromItem(row);
    QCOMPARE(box("VSize")->currentText(), QStringLiteral("800x600"));
    QCOMPARE(entries(), saved);

    // A copy made from another profile's list brings nothing back.
    FileRow::setOptionItems(row, FileRow::VSizeItems,
                            QStringList{QStringLiteral("Auto"), QStringLiteral("800x600")} +
                                avi.vsize.items);
    dialog->loadFromItem(row);
    QCOMPARE(box("VSize")->count(), avi.vsize.items.size());
    QCOMPARE(box("VSize")->currentIndex(), -1);
    QCOMPARE(entries(), saved);
}

void tst_SettingDialog::typedValuesAreChecked() {
    dialog->loadFromItem(row);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QComboBox *size = box("VSize");
    QComboBox *bitrate = box("VBitrate");
    const SettingsIndexList before = entries();
    const QStringList sizes = comboItems(size);
    const QStringList bitrates = comboItems(bitrate);
    auto type = [](QComboBox *into, const QString &text) {
        into->lineEdit()->selectAll();
        QTest::keyClicks(into->lineEdit(), text);
        QTest::keyClick(into->lineEdit(), Qt::Key_Return);
    };
    // The message that names the text, closed once read.
    auto told = [](const QString &text) {
        bool found = false;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *message = qobject_cast<QMessageBox *>(top);
            if (message && message->isVisible() && message->text().contains(text)) {
                found = true;
                message->close();
            }
        }
        return found;
    };

    // Text that is no size or bitrate is refused at once; the box shows its
    // value again and the row keeps it.
    for (const QString &text : {QStringLiteral("abc"), QStringLiteral("0x0")}) {
        type(size, text);
        QVERIFY2(told(text), qPrintable(text));
        // After a refusal the edit shows its current item's text again rather than the rejected
        // input.
        QCOMPARE(size->currentText(), size->itemText(size->currentIndex()));
    }
    type(bitrate, QStringLiteral("abc"));
    QVERIFY(told(QStringLiteral("abc")));
    QCOMPARE(bitrate->currentText(), bitrate->itemText(bitrate->currentIndex()));
    // Refused input adds no entries and leaves the row untouched.
    QCOMPARE(comboItems(size), sizes);
    QCOMPARE(comboItems(bitrate), bitrates);
    QCOMPARE(entries(), before);

    // A size that H.264 cannot make is taken as the size it makes of it.
    pick(box("Vcodec"), QStringLiteral("H.264/MPEG-4 AVC"));
    type(size, QStringLiteral("641x479"));
    // 641x479 becomes 640x478: with H.264 each odd dimension is lowered by one. The stored entry
    // points at that adjusted text.
    QCOMPARE(size->currentText(), QStringLiteral("640x478"));
    QCOMPARE(dialog->optionText(FileRow::VSizeIndex, entries().at(FileRow::VSizeIndex).toInt()),
             QStringLiteral("640x478"));
}

void tst_SettingDialog::profilesReadAsTheMainWindowReadsThem() {
    // The dialog holds what the one profile reader selects, the bitrate rule
    // included (the last matching entry wins, the last entry too).
    dialog->loadFromItem(row);
    // Only these categories are walked, each through every profile the details box lists after the
    // category is picked.
    for (int category : {0, 2, 6, 7, 11}) {
        pick(box("ProfileDevice"), category);
        for (int profile = 0; profile < box("ProfileDetails")->count(); ++profile) {
            pick(box("ProfileDetails"), profile);
            const auto entry = ProfileCatalogue::entry(category, profile);
            // Every profile index the details box offers must have a catalogue entry naming its
            // file.
            QVERIFY(entry);
            const ProfileSelection expected = ProfileLoader::load(stage, entry->fileName);
            // The aspect box is not compared; only the eight boxes whose contents ProfileLoader
            // supplies are checked.
            const struct {
                const char *name;
                ComboFill fill;
            } boxes[] = {{"Vcodec", expected.vcodec},     {"VSize", expected.vsize},
                         {"VBitrate", expected.vbitrate}, {"VframeRate", expected.vframeRate},
                         {"Acodec", expected.acodec},     {"ASamplerate", expected.asamplerate},
                         {"ABitrate", expected.abitrate}, {"AChannels", expected.achannels}};
            for (const auto &b : boxes) {
                QCOMPARE(comboItems(box(b.name)), b.fill.items);
                QCOMPARE(box(b.name)->currentIndex(), b.fill.current);
            }
        }
    }
}

void tst_SettingDialog::missingProfileFileEmptiesTheLists() {
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    dialog->loadFromItem(row);
    // Changed after loading, so only the next profile pick looks in the empty folder and finds no
    // profile file.
    Platform::setInstallDir(empty.path());
    pick(box("ProfileDetails"), 1);
    for (const char *name : {"Vcodec", "VSize", "VBitrate", "VframeRate", "Acodec", "ASamplerate",
                             "ABitrate", "AChannels"})
        QCOMPARE(box(name)->count(), 0);
    // The profile choice is still recorded, while the option entries fall back to "-1" with their
    // boxes empty.
    QCOMPARE(entries().at(1), QStringLiteral("1"));
    QCOMPARE(entries().at(FileRow::VcodecIndex), QStringLiteral("-1"));

    // The install folder is read at pick time, so restoring it lets the next pick fill the boxes
    // again.
    Platform::setInstallDir(stage);
    pick(box("ProfileDetails"), 2);
    QVERIFY(box("Vcodec")->count() > 0);
}

QTEST_MAIN(tst_SettingDialog)
#include "tst_settingdialog.moc"
