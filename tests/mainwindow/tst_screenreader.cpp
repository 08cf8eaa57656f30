#include <QtTest>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QPushButton>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTreeWidget>

#include "settingsdialog/settingdialog.h"
#include "../filelist/windowtestutil.h"

using WindowTest::media;

namespace {

// What the test's handler has seen since it was installed.
int nameChanges = 0;
QStringList changedNames;
QAccessible::UpdateHandler earlierHandler = nullptr;

void countNameChanges(QAccessibleEvent *event) {
    if (event->type() == QAccessible::NameChanged) {
        ++nameChanges;
        changedNames << (event->object()
                             ? QString::fromLatin1(event->object()->metaObject()->className())
                             : QString());
    }
    if (earlierHandler)
        earlierHandler(event);
}

// Everything a reader asks of `node` and of all below it, visible or not.
void readAll(QAccessibleInterface *node, int depth = 0) {
    constexpr int kDeepest = 30;
    if (!node || depth > kDeepest)
        return;
    node->text(QAccessible::Name);
    node->text(QAccessible::Value);
    node->text(QAccessible::Description);
    node->state();
    node->rect();
    node->focusChild();
    for (int index = 0; index < node->childCount(); ++index)
        readAll(node->child(index), depth + 1);
}

// Down on a list box, as a user presses it. The key may reach the box
// through the window system's queue, in its own time: true once it has
// moved the box on.
bool pressDown(QComboBox *box) {
    const int was = box->currentIndex();
    QTest::keyClick(box, Qt::Key_Down);
    return QTest::qWaitFor([box, was] { return box->currentIndex() != was; },
                           WindowTest::kEventTimeoutMs);
}

// The accessibility bus as a screen reader uses it: a connection of its own,
// the program's events as they arrive, and questions to the program's
// objects, answered while the test waits.
class ReaderBus : public QObject {
    Q_OBJECT

public:
    struct Event {
        QString path;
        QString member;
        QString kind;
        int detail = 0;
        QString text;
    };

    ~ReaderBus() override { QDBusConnection::disconnectFromBus(kConnection); }

    // Connects and asks for every object event; true once the program's
    // events come through.
    bool open() {
        const QDBusReply<QString> address =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (!address.isValid())
            return false;
        bus = QDBusConnection::connectToBus(address.value(), kConnection);
        for (const char *member : {"PropertyChange", "StateChanged", "SelectionChanged"})
            bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                        QLatin1String(member), this, SLOT(take(QDBusMessage)));
        QDBusMessage subscribe = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        subscribe << QStringLiteral("object:");
        if (bus.call(subscribe).type() == QDBusMessage::ErrorMessage || !findProgram())
            return false;
        // The program learns of the new listener in its own time.
        const bool through = settle();
        events.clear();
        return through;
    }

    // Waits until what the program has told so far has arrived: a name
    // told now of a widget of the reader's own comes after it. That name is
    // not kept.
    bool settle() {
        const QString probePath = path(&probe);
        const qsizetype before = events.size();
        const auto probed = [&] {
            return std::any_of(events.cbegin() + before, events.cend(),
                               [&](const Event &event) { return event.path == probePath; });
        };
        for (int attempt = 0; attempt < kProbeAttempts && !probed(); ++attempt) {
            QAccessibleEvent named(&probe, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            const QDeadlineTimer answered(kProbeWaitMs);
            QSignalSpy arrived(this, &ReaderBus::arrived);
            while (!probed() && arrived.wait(int(answered.remainingTime()))) {
            }
        }
        const bool through = probed();
        events.erase(std::remove_if(events.begin() + before, events.end(),
                                    [&](const Event &event) { return event.path == probePath; }),
                     events.end());
        return through;
    }

    static QString path(QObject *object) {
        return QStringLiteral("/org/a11y/atspi/accessible/") +
               QString::number(
                   QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
    }

    QDBusMessage ask(const QString &objectPath, const QString &interface, const QString &method,
                     const QVariantList &arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(program, objectPath, interface, method);
        call.setArguments(arguments);
        // The program answers on this thread: the test waits in its loop.
        QDBusPendingCallWatcher watcher(bus.asyncCall(call));
        QSignalSpy answered(&watcher, &QDBusPendingCallWatcher::finished);
        if (!watcher.isFinished())
            answered.wait(WindowTest::kEventTimeoutMs);
        return watcher.reply();
    }

    QString name(const QString &objectPath) {
        const QDBusMessage answer = ask(
            objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        return answer.arguments().value(0).value<QDBusVariant>().variant().toString();
    }
    QString name(QObject *object) { return name(path(object)); }

    uint role(const QString &objectPath) {
        return ask(objectPath, QStringLiteral("org.a11y.atspi.Accessible"),
                   QStringLiteral("GetRole"))
            .arguments()
            .value(0)
            .toUInt();
    }

    // The names of what labels the object.
    QStringList labels(QObject *object) {
        constexpr uint kLabelledBy = 2;
        const QDBusMessage answer = ask(path(object), QStringLiteral("org.a11y.atspi.Accessible"),
                                        QStringLiteral("GetRelationSet"));
        QStringList targets;
        const auto set = answer.arguments().value(0).value<QDBusArgument>();
        set.beginArray();
        while (!set.atEnd()) {
            uint type = 0;
            set.beginStructure();
            set >> type;
            set.beginArray();
            while (!set.atEnd()) {
                QString service;
                QDBusObjectPath target;
                set.beginStructure();
                set >> service >> target;
                set.endStructure();
                if (type == kLabelledBy)
                    targets << target.path();
            }
            set.endArray();
            set.endStructure();
        }
        set.endArray();
        QStringList names;
        for (const QString &target : targets)
            names << name(target);
        return names;
    }

    // Whether the object has told its name with this text since the list
    // was last cleared.
    bool toldName(QObject *object, const QString &text) const {
        const QString objectPath = path(object);
        return std::any_of(events.cbegin(), events.cend(), [&](const Event &event) {
            return event.path == objectPath && event.member == QLatin1String("PropertyChange") &&
                   event.kind == QLatin1String("accessible-name") && event.text == text;
        });
    }

    // The states and names told since the list was last cleared, which a
    // reader works through one by one.
    QStringList statesAndNames() const {
        QStringList told;
        for (const Event &event : events) {
            if (event.member == QLatin1String("StateChanged") ||
                (event.member == QLatin1String("PropertyChange") &&
                 event.kind == QLatin1String("accessible-name")))
                told << event.path + QLatin1Char(' ') + event.kind;
        }
        return told;
    }

    QList<Event> events;

Q_SIGNALS:
    void arrived();

private Q_SLOTS:
    void take(const QDBusMessage &message) {
        const QVariantList arguments = message.arguments();
        events.append({message.path(), message.member(), arguments.value(0).toString(),
                       arguments.value(1).toInt(),
                       arguments.value(3).value<QDBusVariant>().variant().toString()});
        Q_EMIT arrived();
    }

private:
    // The program is the only one on the test's own bus.
    bool findProgram() {
        const QDBusMessage children = bus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/accessible/root"),
            QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")));
        const auto list = children.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QDBusObjectPath root;
            list.beginStructure();
            list >> program >> root;
            list.endStructure();
        }
        list.endArray();
        return !program.isEmpty();
    }

    static constexpr char kConnection[] = "reader";
    static constexpr int kProbeAttempts = 20;
    static constexpr int kProbeWaitMs = 500;
    QDBusConnection bus{QString()};
    QString program;
    // Never shown, and told of by nobody but settle().
    QWidget probe;
};

} // namespace

// The main window as a screen reader meets it: on the accessibility bus,
// asking again and again, as Orca does.
class tst_ScreenReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readingAnIdleWindowChangesNoName();
    void qtDialogsKeepTheirOwnBoxes();
    void namesSayWhatAndWhere();
    void boxesSayTheirValue();
    void keyboardChoicesKeepTheirPlace();
    void idleWindowTellsNothing();
    void choicesTellOnlyWhatChanged();
    void runEndIsTold();

private:
    Ui::MainWindow *ui() const { return fixture.ui(); }
    void listOneFile();
    // Until the add is over and the window's poll has handed the controls
    // to the checked rows.
    void waitForListed(int rows);
    // The Advance dialog ended with its OK button, pressed by `press`.
    void acceptAdvance(const std::function<void(QPushButton *ok)> &press);

    WindowTest::MainWindowFixture fixture;
};

void tst_ScreenReader::init() {
    QVERIFY(fixture.open());
    // Qt sends its events only once it has found the reader's bus.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), WindowTest::kEventTimeoutMs);
}

void tst_ScreenReader::cleanup() {
    fixture.close();
}

// Each event is one more for the reader to work through: a name that is
// given again on every question buried what it had to say in a queue.
void tst_ScreenReader::readingAnIdleWindowChangesNoName() {
    fixture.window->addPickedFiles({media("av.mp4")});
    QTRY_COMPARE_WITH_TIMEOUT(fixture.list()->topLevelItemCount(), 1, WindowTest::kEventTimeoutMs);
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(fixture.window);
    readAll(root); // the first questions make the interfaces

    nameChanges = 0;
    changedNames.clear();
    earlierHandler = QAccessible::installUpdateHandler(countNameChanges);
    const auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(earlierHandler); });
    // A few of the window's own polls go by between the readings.
    auto *poll = fixture.window->findChild<QTimer *>(QStringLiteral("uiPollTimer"));
    for (int reading = 0; reading < 3; ++reading) {
        readAll(root);
        if (poll && poll->isActive()) {
            QSignalSpy tick(poll, &QTimer::timeout);
            QVERIFY(tick.wait(WindowTest::kEventTimeoutMs));
        }
    }
    QVERIFY2(nameChanges == 0, qPrintable(QStringLiteral("%1 name changes: %2")
                                              .arg(nameChanges)
                                              .arg(changedNames.join(QLatin1Char(' ')))));
}

// Qt's own dialogs are Qt's to tell: its open dialog names its boxes.
void tst_ScreenReader::qtDialogsKeepTheirOwnBoxes() {
    QFileDialog dialog(fixture.window, QStringLiteral("Open"), fixture.outFolder(),
                       QStringLiteral("Media (*.mp4 *.avi)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char *name : {"lookInCombo", "fileTypeCombo"}) {
        auto *box = dialog.findChild<QComboBox *>(QLatin1String(name));
        QVERIFY2(box, name);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(box);
        QVERIFY2(node && node->role() == QAccessible::ComboBox, name);
        QVERIFY2(!node->text(QAccessible::Name).isEmpty(), name);
    }
}

// Sensible words for each control, none for what cannot be seen, and places
// inside the window.
void tst_ScreenReader::namesSayWhatAndWhere() {
    const std::pair<QWidget *, const char *> named[] = {
        {ui()->SettingButton, "Advance"},   {ui()->openPushButton, "Open"},
        {ui()->CleanFile, "Clear"},         {ui()->DelFile, "Delete"},
        {ui()->StopButton, "Stop preview"}, {ui()->StopConvertePushButton, "Stop conversion"},
        {ui()->PauseButton, "Pause preview"}, {ui()->PausePushButton, "Pause conversion"},
    };
    for (const auto &[widget, name] : named)
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                 QLatin1String(name));
    // The buttons still show the form's own captions.
    QCOMPARE(ui()->SettingButton->text(), QStringLiteral("   Adva&nce"));

    // The list's headers, the hidden ones too, in words.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(fixture.list());
    QVERIFY(list && list->tableInterface());
    const QRegularExpression words(QStringLiteral("^[A-Za-z0-9 ]*$"));
    for (int column = 0; column < list->tableInterface()->columnCount(); ++column) {
        QAccessibleInterface *header = list->child(column);
        QVERIFY(header && header->role() == QAccessible::ColumnHeader);
        const QString name = header->text(QAccessible::Name);
        QVERIFY2(words.match(name).hasMatch(), qPrintable(QString::number(column) + name));
    }

    // What a reader is told is there lies inside the window.
    const QRect window = fixture.window->geometry();
    QStringList outside;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *node) {
        for (int index = 0; index < node->childCount(); ++index) {
            QAccessibleInterface *child = node->child(index);
            if (!child || child->state().invisible || child->state().offscreen)
                continue;
            if (qobject_cast<QWidget *>(child->object()) && !window.contains(child->rect()))
                outside << child->object()->objectName();
            visit(child);
        }
    };
    visit(QAccessible::queryAccessibleInterface(fixture.window));
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char(' '))));
}

void tst_ScreenReader::listOneFile() {
    fixture.window->addPickedFiles({media("av.mp4")});
    waitForListed(1);
}

void tst_ScreenReader::waitForListed(int rows) {
    QTRY_COMPARE_WITH_TIMEOUT(fixture.list()->topLevelItemCount(), rows,
                              WindowTest::kEventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.dialog<openProgress>()->isVisible(),
                             WindowTest::kEventTimeoutMs);
    // The window's poll hands the controls to the checked row.
    QTRY_VERIFY_WITH_TIMEOUT(ui()->ProfileDevice->isEnabled(), WindowTest::kEventTimeoutMs);
    // Keys go to the window the user works in, which the add's progress
    // took over while it lasted.
    fixture.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.window));
}

// What a reader hears of a list box is its value, as the box gets the focus
// and as the value changes; its label says what the box is. The main
// window's device and profile and every box of the Advance dialog.
void tst_ScreenReader::boxesSayTheirValue() {
    listOneFile();
    ReaderBus reader;
    QVERIFY(reader.open());
    for (const auto &[box, label] :
         {std::pair<QComboBox *, const char *>{ui()->ProfileDevice, "Device"},
          {ui()->ProfileDetails, "Profile"}}) {
        QVERIFY(!box->currentText().isEmpty());
        QCOMPARE(reader.name(box), box->currentText());
        QCOMPARE(reader.labels(box), QStringList{QLatin1String(label)});
    }
    QComboBox *profile = ui()->ProfileDetails;
    profile->setFocus(Qt::TabFocusReason);
    QVERIFY(pressDown(profile));
    QTRY_VERIFY_WITH_TIMEOUT(reader.toldName(profile, profile->itemText(1)),
                             WindowTest::kEventTimeoutMs);
    QCOMPARE(reader.name(profile), profile->itemText(1));

    auto *dialog = fixture.dialog<settingDialog>();
    dialog->loadFromItem(fixture.row(0));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const auto cancel = qScopeGuard([dialog] { dialog->reject(); });
    const QList<QComboBox *> boxes = dialog->findChildren<QComboBox *>();
    QCOMPARE(boxes.size(), FileRow::SettingsIndexCount);
    for (QComboBox *box : boxes) {
        const QByteArray what = box->objectName().toLatin1();
        QVERIFY2(!box->currentText().isEmpty(), what);
        QCOMPARE(reader.name(box), box->currentText());
        QVERIFY2(!reader.labels(box).isEmpty(), what);
    }
    QComboBox *rate = dialog->findChild<QComboBox *>(QStringLiteral("ASamplerate"));
    reader.events.clear();
    rate->setFocus(Qt::TabFocusReason);
    const int next = (rate->currentIndex() + 1) % rate->count();
    QTest::keyClick(rate, next == 0 ? Qt::Key_Home : Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(reader.toldName(rate, rate->itemText(next)),
                             WindowTest::kEventTimeoutMs);
}

void tst_ScreenReader::acceptAdvance(const std::function<void(QPushButton *ok)> &press) {
    auto *dialog = fixture.dialog<settingDialog>();
    QTimer::singleShot(0, dialog, [dialog, press] {
        press(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")));
    });
    // Never left open, whatever the press did.
    QTimer::singleShot(WindowTest::kEventTimeoutMs, dialog, [dialog] { dialog->reject(); });
    fixture.window->on_SettingButton_clicked();
}

// A choice made with the keys leaves the keyboard where it is: on the box,
// or on Advance after its dialog. Made with the mouse, it takes the focus to
// the file list, where the next step is.
void tst_ScreenReader::keyboardChoicesKeepTheirPlace() {
    listOneFile();
    QWidget *window = fixture.window;
    for (QComboBox *box : {ui()->ProfileDevice, ui()->ProfileDetails}) {
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(pressDown(box));
        QVERIFY2(window->focusWidget() == box, qPrintable(box->objectName()));
    }
    ui()->SettingButton->setFocus(Qt::TabFocusReason);
    acceptAdvance([](QPushButton *ok) {
        ok->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ok, Qt::Key_Space);
    });
    QCOMPARE(window->focusWidget(), ui()->SettingButton);

    QComboBox *profile = ui()->ProfileDetails;
    profile->setFocus(Qt::TabFocusReason);
    profile->showPopup();
    QAbstractItemView *entries = profile->view();
    QTRY_VERIFY_WITH_TIMEOUT(entries->isVisible(), WindowTest::kEventTimeoutMs);
    const QRect first = entries->visualRect(entries->model()->index(0, 0));
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_COMPARE_WITH_TIMEOUT(window->focusWidget(), fixture.list(), WindowTest::kEventTimeoutMs);
    QCOMPARE(profile->currentIndex(), 0);

    ui()->SettingButton->setFocus(Qt::TabFocusReason);
    acceptAdvance([](QPushButton *ok) { QTest::mouseClick(ok, Qt::LeftButton); });
    QCOMPARE(window->focusWidget(), fixture.list());
}

// An idle window tells a reader nothing, with its file checked or not: its
// poll sets a control only when the control's state changes.
void tst_ScreenReader::idleWindowTellsNothing() {
    // Two seconds of the window's polls; each used to tell four changes.
    constexpr int kIdlePolls = 10;
    constexpr int kMostTold = 2;
    listOneFile();
    ReaderBus reader;
    QVERIFY(reader.open());
    auto *poll = fixture.window->findChild<QTimer *>(QStringLiteral("uiPollTimer"));
    QVERIFY(poll);
    const auto waitForPolls = [poll](int count) {
        for (int tick = 0; tick < count; ++tick) {
            QSignalSpy ticked(poll, &QTimer::timeout);
            if (!ticked.wait(WindowTest::kEventTimeoutMs))
                return false;
        }
        return true;
    };
    for (const Qt::CheckState state : {Qt::Checked, Qt::Unchecked}) {
        fixture.row(0)->setCheckState(FileRow::CheckColumn, state);
        // The poll takes the change in.
        QVERIFY(waitForPolls(1));
        QVERIFY(reader.settle());
        reader.events.clear();
        QVERIFY(waitForPolls(kIdlePolls));
        QVERIFY(reader.settle());
        const QStringList told = reader.statesAndNames();
        QVERIFY2(told.size() <= kMostTold, qPrintable(told.join(QLatin1Char('\n'))));
    }
}

// A choice tells a reader each box it changed, once, and nothing of a box
// that shows what it showed before: adding a file, a device or a profile
// picked by key, Advance opened and ended with OK.
void tst_ScreenReader::choicesTellOnlyWhatChanged() {
    listOneFile();
    ReaderBus reader;
    QVERIFY(reader.open());
    // The Advance dialog's boxes too: the dialog is the window's own.
    const QList<QComboBox *> boxes = fixture.window->findChildren<QComboBox *>();
    // What a box shows: its entries and which is chosen.
    const auto shown = [&boxes] {
        QStringList states;
        for (const QComboBox *box : boxes) {
            QStringList entries;
            for (int i = 0; i < box->count(); ++i)
                entries << box->itemText(i);
            states << QString::number(box->currentIndex()) + QLatin1Char(':') +
                          entries.join(QLatin1Char('|'));
        }
        return states;
    };
    const auto toldTooMuch = [&](const std::function<void()> &choose) {
        const QStringList before = shown();
        reader.events.clear();
        choose();
        if (!reader.settle())
            return QStringLiteral("the program's events never came");
        const QStringList after = shown();
        QStringList extra;
        for (int i = 0; i < boxes.size(); ++i) {
            const QString boxPath = ReaderBus::path(boxes.at(i));
            const auto named =
                std::count_if(reader.events.cbegin(), reader.events.cend(), [&](const auto &event) {
                    return event.path == boxPath && event.kind == QLatin1String("accessible-name");
                });
            if (named > (before.at(i) != after.at(i) ? 1 : 0))
                extra << QStringLiteral("%1/%2 told %3 names: %4 -> %5")
                             .arg(boxes.at(i)->window()->objectName(), boxes.at(i)->objectName())
                             .arg(named)
                             .arg(before.at(i), after.at(i));
        }
        return extra.join(QLatin1Char('\n'));
    };

    QString extra = toldTooMuch([this] {
        fixture.window->addPickedFiles({media("av.mkv")});
        waitForListed(2);
    });
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("adding a file:\n") + extra));
    for (QComboBox *box : {ui()->ProfileDevice, ui()->ProfileDetails}) {
        box->setFocus(Qt::TabFocusReason);
        extra = toldTooMuch([box] { QVERIFY(pressDown(box)); });
        QVERIFY2(extra.isEmpty(), qPrintable(box->objectName() + QLatin1Char('\n') + extra));
    }
    for (int round = 0; round < 2; ++round) {
        extra = toldTooMuch([this] {
            acceptAdvance([](QPushButton *ok) {
                ok->setFocus(Qt::TabFocusReason);
                QTest::keyClick(ok, Qt::Key_Space);
            });
        });
        QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("Advance and OK:\n") + extra));
    }
}

// The end of a run is told: a reader hears that it is over and how it went,
// and the keyboard, which was on the run's buttons, goes to the list, whose
// rows tell how each file went.
void tst_ScreenReader::runEndIsTold() {
    // AT-SPI's role of what a reader speaks as it shows.
    constexpr uint kNotificationRole = 101;
    constexpr int kRunTimeoutMs = 120000;
    listOneFile();
    ReaderBus reader;
    QVERIFY(reader.open());
    QSignalSpy finished(&fixture.window->conversion(), &ConversionController::runFinished);
    QPushButton *convert = ui()->ConvertePushButton;
    convert->setFocus(Qt::TabFocusReason);
    QTest::keyClick(convert, Qt::Key_Space);
    QVERIFY(finished.wait(TestTime::bound(kRunTimeoutMs)));
    QVERIFY(reader.settle());
    QStringList told;
    for (const ReaderBus::Event &event : reader.events) {
        if (event.member == QLatin1String("StateChanged") &&
            event.kind == QLatin1String("showing") && event.detail == 1 &&
            reader.role(event.path) == kNotificationRole)
            told << reader.name(event.path);
    }
    QCOMPARE(told, QStringList{QStringLiteral("Conversion finished: 1 converted, 0 failed.")});
    QCOMPARE(fixture.window->focusWidget(), fixture.list());

    // Stopped by its Stop button alike.
    fixture.window->addPickedFiles({media("long.mp4")});
    waitForListed(2);
    QSignalSpy started(&fixture.window->conversion(), &ConversionController::jobStarted);
    QSignalSpy stopped(&fixture.window->conversion(), &ConversionController::runStopped);
    convert->setFocus(Qt::TabFocusReason);
    QTest::keyClick(convert, Qt::Key_Space);
    QVERIFY(started.wait(TestTime::bound(kRunTimeoutMs)));
    QPushButton *stop = ui()->StopConvertePushButton;
    stop->setFocus(Qt::TabFocusReason);
    reader.events.clear();
    QTest::keyClick(stop, Qt::Key_Space);
    QVERIFY(stopped.count() > 0 || stopped.wait(TestTime::bound(kRunTimeoutMs)));
    QVERIFY(reader.settle());
    QVERIFY(std::any_of(reader.events.cbegin(), reader.events.cend(), [&](const auto &event) {
        return event.kind == QLatin1String("showing") && event.detail == 1 &&
               reader.name(event.path) ==
                   QLatin1String("Conversion stopped: 0 converted, 0 failed.");
    }));
    QCOMPARE(fixture.window->focusWidget(), fixture.list());
}

QTEST_MAIN(tst_ScreenReader)
#include "tst_screenreader.moc"
