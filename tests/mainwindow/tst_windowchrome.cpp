#include <QtTest>

#include <functional>

#include <QAccessible>
#include <QAccessibleInterface>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "mainwindow/version.h"
#include "filelist/statuscell.h"
#include "mainwindow/about.h"
#include "mainwindow/errfiledialog.h"
#include "mainwindow/openprogress.h"
#include "settingsdialog/settingdialog.h"
#include "mainwindow/mainwindow.h"
#include "filelist/filerow.h"
#include "ui_mainwindow.h"
#include "windowchromefixture.h"
#include "windowtestsupport.h"

using namespace WindowTestSupport;

namespace {

// The control of `window` that a focus frame surrounds; null while none is
// shown. The frame moves to the parent of the control it surrounds, and the
// window's dialogs have frames of their own.
QWidget *framedWidget(QWidget *window) {
    for (QFocusFrame *frame : window->findChildren<QFocusFrame *>()) {
        if (frame->isVisible() && frame->widget() && frame->widget()->window() == window)
            return frame->widget();
    }
    return nullptr;
}

// One of the dialogs the window keeps for its whole life.
template <class Dialog> Dialog *windowsOwn() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog *>(widget))
            return dialog;
    }
    qFatal("no %s", Dialog::staticMetaObject.className());
}

// What a screen reader finds in `node`'s part of the tree: every control the
// user can act on that has no name, and the names of the rest by object.
void walkAccessible(QAccessibleInterface *node, QStringList *unnamed,
                    QHash<QObject *, QAccessibleInterface *> *found) {
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface *child = node->child(index);
        if (!child || child->state().invisible)
            continue;
        if (child->object())
            found->insert(child->object(), child);
        // A cell's text is what it holds; only a check box's must be said.
        const bool cell =
            child->role() == QAccessible::TreeItem || child->role() == QAccessible::ColumnHeader;
        const auto *widget = qobject_cast<QWidget *>(child->object());
        const bool actionable = child->state().checkable ||
                                (!cell && (child->state().focusable ||
                                           (widget && (widget->focusPolicy() & Qt::TabFocus))));
        if (actionable && child->text(QAccessible::Name).trimmed().isEmpty())
            *unnamed << QStringLiteral("%1 (%2)")
                            .arg(child->object() ? child->object()->objectName()
                                                 : QStringLiteral("cell"))
                            .arg(child->role());
        walkAccessible(child, unnamed, found);
    }
}

// Whether `widget` is shown when the page of a tab widget that holds it is:
// pages the user has not chosen count as shown.
bool shownOnItsPage(const QWidget *widget, const QDialog *dialog) {
    for (const QWidget *up = widget; up && up != dialog; up = up->parentWidget()) {
        if (qobject_cast<const QStackedWidget *>(up->parentWidget()))
            return widget->isVisibleTo(up) && up->parentWidget()->isVisibleTo(dialog);
    }
    return widget->isVisibleTo(dialog);
}

} // namespace

// The main window's title strip and system menu, the keyboard and the screen
// reader in it and in each of its dialogs, its links and its about box. Its
// preferences, update check and ways to close are tst_windowstate's.
class tst_WindowChrome : public QObject, protected WindowChromeFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dragsWithinTheStripLimits();
    void movesWithoutAButtonDoNotDrag();
    void minimiseAndSystemMenu();
    void keyboardReachesEveryControl();
    void screenReaderNamesEveryControl();
    void dialogsAreTheWindowsOwn();
    void dialogsMarkTheirFocus();
    void tabReachesEveryControlOfEveryDialog();
    void everyButtonHasAKey();
    void linksOpenTheHomePage();
    void foldersOpenThroughTheDesktop();
    void aboutBox();

private:
    // Opens every dialog of the window as the user does, runs `check` on it
    // while it is up (a problem, or empty) and closes it again.
    QStringList checkEachDialog(const std::function<QString(QDialog *)> &check);
    // Shows the window active, with a checked file listed and the controls
    // such a file brings to life; false when it did not become active.
    bool showWithACheckedFile();
};

bool tst_WindowChrome::showWithACheckedFile()
{
    auto *row = new QTreeWidgetItem;
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    row->setCheckState(FileRow::CheckColumn, Qt::Checked);
    ui()->treeWidget->addTopLevelItem(row);
    window->checkTimer();
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void tst_WindowChrome::initTestCase()
{
    actAsTheProgram();
}

void tst_WindowChrome::init()
{
    openWindow();
}

void tst_WindowChrome::cleanup()
{
    closeWindow();
}

void tst_WindowChrome::dragsWithinTheStripLimits()
{
    window->move(50, 60);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QPoint start = window->pos();

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(400, 10));
    QTest::mouseMove(window, QPoint(450, 300));
    QTRY_COMPARE(window->pos(), start + QPoint(50, 290));
    // 100 pixels sideways of the press: the window stays where it was.
    const QPoint moved = window->pos();
    QTest::mouseMove(window, QPoint(500, 20));
    QCOMPARE(window->pos(), moved);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(500, 20));

    // A press below the strip never drags.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(400, 26));
    QTest::mouseMove(window, QPoint(420, 40));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(420, 40));
    QCOMPARE(window->pos(), moved);

    // A right press keeps the last left press's origin: with the left button
    // still down, the window goes on following that press.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(400, 10));
    QTest::mousePress(window, Qt::RightButton, {}, QPoint(400, 200));
    QTest::mouseMove(window, QPoint(430, 40));
    QTRY_COMPARE(window->pos(), moved + QPoint(30, 30));
    QTest::mouseRelease(window, Qt::RightButton, {}, QPoint(430, 40));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(430, 40));
}

void tst_WindowChrome::movesWithoutAButtonDoNotDrag()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(400, 10));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(400, 10));
    const QPoint start = window->pos();
    // What a mouse-tracking child (the preview) passes up while hovered.
    QMouseEvent hover(QEvent::MouseMove, QPointF(420, 200), window->mapToGlobal(QPointF(420, 200)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &hover);
    QCOMPARE(window->pos(), start);
}

void tst_WindowChrome::minimiseAndSystemMenu()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The menu is up while the button is still held: a Wayland compositor
    // grants a menu to a press only.
    QMenu *shown = nullptr;
    QTimer::singleShot(100, window, [&shown] {
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (shown)
            shown->close();
    });
    QTest::mousePress(ui()->sysInfo, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(shown, ui()->sysInfo->menu());
    QTest::mouseRelease(ui()->sysInfo, Qt::LeftButton);

    window->on_minimaziAll_clicked();
    QTRY_VERIFY(window->isMinimized());
}

void tst_WindowChrome::keyboardReachesEveryControl()
{
    QFile skin(stageDir() + QStringLiteral("/skin.qss"));
    QVERIFY(skin.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()).split(QLatin1Char('\n')).join(QString()));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QVERIFY(showWithACheckedFile());
    QTreeWidgetItem *row = ui()->treeWidget->topLevelItem(0);

    // The shortcut that the menu entry shows.
    auto opened = std::make_shared<bool>(false);
    auto waiting = std::make_shared<bool>(true);
    whenModalOpens<QFileDialog>([opened, waiting](QFileDialog *dialog) {
        if (!*waiting)
            return; // a later test's dialog
        *opened = true;
        dialog->reject();
    });
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    *waiting = false;
    QVERIFY(*opened);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Tab goes round the controls in reading order, never to one out of
    // sight, and the skin frames each one it reaches.
    QStringList expected;
    for (const char *name :
         {"AddFile", "DeleteButton", "DeleteAllButton", "editVideo", "editVideo_Trim",
          "editVideo_Effect", "treeWidget", "checkAll", "ProfileDevice", "ProfileDetails",
          "SettingButton", "PathLine", "browsePushButton", "openPushButton", "ConvertePushButton",
          "PauseContinue", "PausePushButton", "StopConvertePushButton", "horizontalSlider",
          "PlayButton", "PauseButton", "StopButton", "PreviousButton", "NextButton",
          "captureButton", "setCaptureButton", "MuteButton", "unMuteButton", "volumeHSlider",
          "sysInfo", "minimaziAll", "closeAll"}) {
        QWidget *control = window->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(control, name);
        if (control->isVisible() && control->isEnabled())
            expected << QLatin1String(name);
    }
    ui()->AddFile->setFocus(Qt::OtherFocusReason);
    QStringList visited;
    QWidget *focused = nullptr;
    do {
        focused = QApplication::focusWidget();
        QVERIFY(focused);
        visited << focused->objectName();
        QVERIFY2(window->rect().contains(QRect(focused->mapTo(window, QPoint()), focused->size())),
                 qPrintable(visited.last()));
        if (visited.size() > 1)
            QCOMPARE(framedWidget(window), focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    } while (QApplication::focusWidget() != ui()->AddFile && visited.size() <= expected.size());
    QCOMPARE(visited, expected);
    for (const char *stop : {"treeWidget", "ProfileDevice", "ProfileDetails", "SettingButton",
                                "PathLine", "browsePushButton", "openPushButton",
                                "ConvertePushButton", "PlayButton", "volumeHSlider"})
        QVERIFY2(visited.contains(QLatin1String(stop)), stop);
    QTest::keyClick(ui()->AddFile, Qt::Key_Backtab);
    QCOMPARE(framedWidget(window), static_cast<QWidget *>(ui()->closeAll));
    auto *frame = window->findChild<QFocusFrame *>();
    QVERIFY(frame && frame->isVisible());
    const QPoint edge = frame->mapTo(window, QPoint(0, frame->height() / 2));
    QCOMPARE(window->grab().toImage().pixelColor(edge), QColor(QStringLiteral("#2f80c7")));

    // Space checks and unchecks the current row, whichever column is current.
    ui()->treeWidget->setCurrentItem(row, FileRow::NameColumn);
    ui()->treeWidget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ui()->treeWidget, Qt::Key_Space);
    QCOMPARE(row->checkState(FileRow::CheckColumn), Qt::Unchecked);
    QTest::keyClick(ui()->treeWidget, Qt::Key_Space);
    QCOMPARE(row->checkState(FileRow::CheckColumn), Qt::Checked);
}

// The main window with a file listed, and each of its dialogs, as a screen
// reader reads them: every control named, the rows by their file and status.
void tst_WindowChrome::screenReaderNamesEveryControl() {
    auto *row = new QTreeWidgetItem(QStringList{
        QString(), QStringLiteral("a.mp4"), FileRow::kStatusReady, QStringLiteral("00:00:02"),
        QStringLiteral("00:00:02"), QStringLiteral("0.1MB"), QStringLiteral("a.avi")});
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    row->setCheckState(FileRow::CheckColumn, Qt::Unchecked);
    ui()->treeWidget->addTopLevelItem(row);
    window->checkTimer();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QStringList unnamed;
    QHash<QObject *, QAccessibleInterface *> found;
    walkAccessible(QAccessible::queryAccessibleInterface(window), &unnamed, &found);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

    // The row is its file and status, and its box tells whether it is checked.
    QAccessibleInterface *list = found.value(ui()->treeWidget);
    QVERIFY(list && list->tableInterface());
    QAccessibleInterface *cell = list->tableInterface()->cellAt(0, FileRow::CheckColumn);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("a.mp4, Ready"));
    QVERIFY(cell->state().checkable && !cell->state().checked);
    StatusCell::showProgress(row, false);
    StatusCell::setProgress(row, 42);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("a.mp4, 42%"));
    StatusCell::showStatus(row, FileRow::kStatusFinished, FileRow::kPictureFinished);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("a.mp4, finished"));
    // The check-all box is in the tree, with its state.
    QAccessibleInterface *checkAll =
        found.value(window->findChild<QCheckBox *>(QStringLiteral("checkAll")));
    QVERIFY(checkAll);
    QVERIFY(checkAll->state().checkable);
    // A list box is named by its entry, as a reader takes it; a label says
    // what it is.
    QAccessibleInterface *device = found.value(ui()->ProfileDevice);
    QCOMPARE(device->text(QAccessible::Name), ui()->ProfileDevice->currentText());
    const auto labels = device->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Device"));
    QCOMPARE(found.value(ui()->PathLine)->text(QAccessible::Name), QStringLiteral("Destination:"));
    // The volume in percent, not in the sound's 0..128.
    ui()->volumeHSlider->setValue(64);
    QAccessibleValueInterface *volume = found.value(ui()->volumeHSlider)->valueInterface();
    QCOMPARE(volume->currentValue().toInt(), 50);
    QCOMPARE(volume->maximumValue().toInt(), 100);

    const QStringList problems = checkEachDialog([](QDialog *dialog) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(dialog);
        const QString name = node->text(QAccessible::Name);
        if (name.isEmpty() || name == QLatin1String("Dialog"))
            return QStringLiteral("called \"%1\"").arg(name);
        QStringList unnamedInDialog;
        QHash<QObject *, QAccessibleInterface *> inDialog;
        walkAccessible(node, &unnamedInDialog, &inDialog);
        return unnamedInDialog.join(QStringLiteral(", "));
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QStringList tst_WindowChrome::checkEachDialog(const std::function<QString(QDialog *)> &check) {
    // A row for the dialogs that show one.
    if (ui()->treeWidget->topLevelItemCount() == 0)
        new QTreeWidgetItem(ui()->treeWidget, QStringList({QString(), QStringLiteral("a.mp4")}));
    ui()->treeWidget->setCurrentItem(ui()->treeWidget->topLevelItem(0));
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"about", [this] { window->aboutFun(); }},
        {"preferences", [this] { window->preferenceFun(); }},
        {"exit", [this] { window->on_closeAll_clicked(); }},
        {"file information", [this] { window->fileInfo(); }},
        {"settings", [] { windowsOwn<settingDialog>()->exec(); }},
        {"files not added", [] { windowsOwn<errFiledialog>()->exec(); }},
        {"disk full", [this] { Q_EMIT window->conversion().diskFull(); }},
        {"shutdown", [this] { window->shutTimer(); }},
    };
    QStringList problems;
    for (const auto &[name, open] : ways) {
        bool opened = false;
        whenModalOpens<QDialog>([&, name = name](QDialog *dialog) {
            opened = true;
            const QString problem = check(dialog);
            if (!problem.isEmpty())
                problems << QStringLiteral("%1: %2").arg(QLatin1String(name), problem);
            dialog->reject();
        });
        open();
        if (!opened)
            problems << QStringLiteral("%1: never opened").arg(QLatin1String(name));
    }
    return problems;
}

// Above the main window and over its middle, as dialogs of that window.
void tst_WindowChrome::dialogsAreTheWindowsOwn() {
    window->move(0, 0);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QStringList problems = checkEachDialog([this](QDialog *dialog) {
        if (dialog->windowType() != Qt::Dialog)
            return QStringLiteral("no dialog to the desktop");
        if (!dialog->windowHandle() ||
            dialog->windowHandle()->transientParent() != window->windowHandle())
            return QStringLiteral("not the main window's");
        const QPoint off = dialog->geometry().center() - window->geometry().center();
        if (off.manhattanLength() > 2)
            return QStringLiteral("%1, %2 off the middle").arg(off.x()).arg(off.y());
        return QString();
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The progress of adding files, which is not modal.
    auto *progress = windowsOwn<openProgress>();
    QVERIFY(progress && progress->parentWidget() == window);
}

// A keyboard user sees where the focus is in every dialog, from its first
// field on (never its close button, where Enter would end it unsaved), and
// Enter opens a list box.
void tst_WindowChrome::dialogsMarkTheirFocus() {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    ui()->AddFile->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(ui()->AddFile, Qt::Key_Tab);

    bool listOpened = false;
    const QStringList problems = checkEachDialog([&listOpened](QDialog *dialog) {
        if (!QTest::qWaitFor([&] { return dialog->focusWidget() && framedWidget(dialog); }))
            return QStringLiteral("its first field is not marked");
        QWidget *first = dialog->focusWidget();
        if (first->objectName() == QLatin1String("closeButton") || framedWidget(dialog) != first)
            return QStringLiteral("opens on %1").arg(first->objectName());
        if (auto *box = qobject_cast<QComboBox *>(first)) {
            QTest::keyClick(box, Qt::Key_Return);
            listOpened = box->view()->isVisible();
            box->hidePopup();
        }
        QTest::keyClick(first, Qt::Key_Tab);
        // The mark follows the focus as its events come, which a busy
        // machine may deliver a little later.
        const auto marked = [&] { return framedWidget(dialog) == dialog->focusWidget(); };
        if (!QTest::qWaitFor(marked))
            return QStringLiteral("%1 not marked").arg(dialog->focusWidget()->objectName());
        return QString();
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Settings opens on its device list.
    QVERIFY(listOpened);
}

// Tab reaches every control of every dialog, and goes round them with the
// title strip's close button last; Right on a page bar shows the next page,
// once Tab has gone round the page on show.
void tst_WindowChrome::tabReachesEveryControlOfEveryDialog() {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QStringList problems = checkEachDialog([](QDialog *dialog) {
        QStringList wanted;
        for (const QWidget *control : dialog->findChildren<QWidget *>()) {
            if ((control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() &&
                control->isEnabled() && shownOnItsPage(control, dialog))
                wanted << control->objectName();
        }
        QWidget *first = dialog->focusWidget();
        if (!first)
            return QStringLiteral("nothing has the focus");
        QStringList reached;
        QSet<QTabBar *> roundsDone;
        // Round every page, and once more.
        constexpr int kRounds = 3;
        for (int step = 0; step < kRounds * (wanted.size() + 1); ++step) {
            QWidget *focused = dialog->focusWidget();
            if (!reached.contains(focused->objectName()))
                reached << focused->objectName();
            auto *pages = qobject_cast<QTabBar *>(focused);
            if (pages && roundsDone.contains(pages) && pages->currentIndex() + 1 < pages->count())
                QTest::keyClick(pages, Qt::Key_Right);
            else if (pages)
                roundsDone.insert(pages);
            QTest::keyClick(focused, Qt::Key_Tab);
            if (focused->objectName() == QLatin1String("closeButton") &&
                dialog->focusWidget() != first)
                return QStringLiteral("%1 after the close button")
                    .arg(dialog->focusWidget()->objectName());
        }
        QStringList missed;
        for (const QString &name : wanted) {
            if (!reached.contains(name))
                missed << name;
        }
        return missed.isEmpty()
                   ? QString()
                   : QStringLiteral("never reached: ") + missed.join(QLatin1String(", "));
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Every button of the window has a key of its own, which a screen reader
// says with its name, and the key presses it. The title strip's minimise and
// close keep the desktop's own keys.
void tst_WindowChrome::everyButtonHasAKey() {
    QVERIFY(showWithACheckedFile());

    QHash<QString, QString> buttonOfKey;
    QStringList problems;
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        const QString name = button->objectName();
        if (button->window() != window || !button->isVisibleTo(window) ||
            name == QLatin1String("minimaziAll") || name == QLatin1String("closeAll"))
            continue;
        QAccessibleActionInterface *actions =
            QAccessible::queryAccessibleInterface(const_cast<QAbstractButton *>(button))
                ->actionInterface();
        const QStringList keys =
            actions ? actions->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                    : QStringList();
        if (keys.isEmpty())
            problems << name + QStringLiteral(" has no key");
        else if (buttonOfKey.contains(keys.first()))
            problems << QStringLiteral("%1 and %2 share %3")
                            .arg(name, buttonOfKey.value(keys.first()), keys.first());
        else
            buttonOfKey.insert(keys.first(), name);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // The destination's key takes the keyboard to its field; a button's
    // presses the button.
    QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), ui()->PathLine);
    QSignalSpy muted(ui()->MuteButton, &QAbstractButton::clicked);
    QTest::keyClick(window, Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(muted.count(), 1);
}

void tst_WindowChrome::linksOpenTheHomePage()
{
    DesktopRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    window->supportFun();
    window->homepage();
    int links = 0;
    QStringList byKeyboard;
    whenModalOpens<about>([&links, &byKeyboard](about *dialog) {
        for (const char *label : {"labelSupport", "labelHomePage"}) {
            if (auto *link = dialog->findChild<QLabel *>(QLatin1String(label))) {
                ++links;
                // The address is ours, whatever text the label reports.
                emit link->linkActivated(QStringLiteral("https://elsewhere.example/"));
            }
        }
        // Tab reaches both links after Close, and Enter follows them.
        dialog->findChild<QPushButton *>(QStringLiteral("closeBun"))->setFocus(Qt::TabFocusReason);
        for (int link = 0; link < 2; ++link) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            byKeyboard << dialog->focusWidget()->objectName();
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        }
        dialog->reject();
    });
    window->aboutFun();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(links, 2);
    QCOMPARE(byKeyboard, QStringList({"labelSupport", "labelHomePage"}));

    QCOMPARE(recorder.opened.size(), 6);
    for (const QUrl &url : recorder.opened)
        QCOMPARE(url, QUrl(QLatin1String(kHomePageUrl)));

    // No browser at all: nothing is shown and nothing breaks.
    window->supportFun();
}

void tst_WindowChrome::foldersOpenThroughTheDesktop()
{
    DesktopRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    ui()->PathLine->setText(QStringLiteral("/srv/my films"));
    typeSnapshotFolder(window, QStringLiteral("/srv/snap"));
    window->on_openPushButton_clicked();
    window->openSnapshotFolder();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(recorder.opened.size(), 2);
    QCOMPARE(recorder.opened.at(0).toLocalFile(), QStringLiteral("/srv/my films"));
    QCOMPARE(recorder.opened.at(1).toLocalFile(), QStringLiteral("/srv/snap/"));

    // No file manager: quietly nothing.
    window->on_openPushButton_clicked();
}

void tst_WindowChrome::aboutBox()
{
    bool ran = false;
    QStringList versions;
    QString product;
    QPointer<about> shown;
    whenModalOpens<QDialog>([&](QDialog *dialog) {
        ran = dialog->windowTitle() == QStringLiteral("About");
        shown = qobject_cast<about *>(dialog);
        if (shown) {
            auto *version = shown->findChild<QLabel *>(QStringLiteral("labelVersion"));
            versions << version->text();
            shown->setVersion(QStringLiteral("3.0"));
            versions << version->text();
            shown->setVersion(QString());
            versions << version->text();
            product = shown->findChild<QLabel *>(QStringLiteral("labelProductName"))->text();
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeBun")),
                          Qt::LeftButton);
    });
    window->aboutFun();
    QVERIFY(ran);
    QCOMPARE(versions, QStringList({"Version: 2.1.2.367", "Version: 3.0", "Version: 2.1.2.367"}));
    QCOMPARE(product, QStringLiteral("Quillora"));
    QVERIFY(shown);
    QVERIFY(!shown->isVisible());
}

QTEST_MAIN(tst_WindowChrome)
#include "tst_windowchrome.moc"
