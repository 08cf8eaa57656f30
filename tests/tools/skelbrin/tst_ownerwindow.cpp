/*
 * Tests that OwnerWindow ties a dialog to the program that started the tool. Given a native window
 * id, it makes that window the dialog's transient parent. Given a process id, it watches the
 * process, emits gone when the process ends, and hides the dialog it holds. Each test builds an
 * OwnerWindow, passes the message box to hold(), shows the box, and checks the result once the box
 * is exposed.
 */
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "ownerwindow.h"
#include "../../support/testtime.h"

using skelbrin::OwnerWindow;

namespace {

// Upper bound for each wait on a started process or a signal, passed through TestTime::bound.
const int kEventTimeoutMs = TestTime::bound(10000);

} // namespace

// The update tool's windows as dialogs of the program's window that asked:
// above it, and gone with the program.
class TestOwnerWindow : public QObject {
    Q_OBJECT

private slots:
    void keptAboveTheOwnersWindow();
    void goneWithTheOwner();
};

void TestOwnerWindow::keptAboveTheOwnersWindow() {
    QWidget program;
    program.show();
    QVERIFY(QTest::qWaitForWindowExposed(&program));
    // Passes the widget's native id as the owner window and 0 as the process id, so only the
    // window tie is exercised.
    OwnerWindow owner(program.winId(), 0);
    QMessageBox message(QMessageBox::Warning, "Quillora update", "The check failed.");
    owner.hold(&message);
    message.show();
    QVERIFY(QTest::qWaitForWindowExposed(&message));
    QVERIFY(message.windowHandle()->transientParent());
    QCOMPARE(message.windowHandle()->transientParent()->winId(), program.winId());
}

void TestOwnerWindow::goneWithTheOwner() {
    QProcess program;
    program.start("sleep", {"600"});
    QVERIFY(program.waitForStarted(kEventTimeoutMs));
    const qint64 pid = program.processId();
    // Passes only the process id, with 0 for the window, so only the process watch is exercised.
    OwnerWindow owner(0, pid);
    QVERIFY(!owner.isGone());
    QMessageBox message(QMessageBox::Warning, "Quillora update", "The check failed.");
    owner.hold(&message);
    message.show();
    QVERIFY(QTest::qWaitForWindowExposed(&message));

    QSignalSpy gone(&owner, &OwnerWindow::gone);
    program.kill();
    // The spy's wait spins the event loop until gone arrives or the bound runs out.
    QVERIFY(gone.wait(kEventTimeoutMs));
    QVERIFY(owner.isGone());
    QVERIFY(!message.isVisible());
    // One that has ended before the tool looks is gone from the start.
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, kEventTimeoutMs);
    // A freshly built OwnerWindow for the now-ended pid reports isGone() at once, without waiting
    // for any signal.
    QVERIFY(OwnerWindow(0, pid).isGone());
}

QTEST_MAIN(TestOwnerWindow)
#include "tst_ownerwindow.moc"
