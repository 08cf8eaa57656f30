/*
 * Ties the tool's windows to the program that started it. A foreign native window becomes their
 * transient parent, and the owner's process is followed through a descriptor watched for reading,
 * whose activation runs end() and emits gone(), hiding every window passed to hold(). When no
 * descriptor is available, the process is checked only once, here.
 */
#include "ownerwindow.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

#include "platform/processcheck.h"

namespace skelbrin {

OwnerWindow::OwnerWindow(WId window, qint64 pid, QObject *parent) : QObject(parent) {
    // Only some platforms let another program's window be a parent (X11).
    if (window != 0)
        m_window.reset(QWindow::fromWinId(window));
    if (pid <= 0)
        return;
    const int watch = ProcessCheck::endWatch(pid);
    if (watch < 0) {
        m_gone = ProcessCheck::of(pid, 0) == ProcessCheck::State::Gone;
        return;
    }
    m_watch = new QSocketNotifier(watch, QSocketNotifier::Read, this);
    connect(m_watch, &QSocketNotifier::activated, this, &OwnerWindow::end);
}

OwnerWindow::~OwnerWindow() {
    if (m_watch)
        ::close(int(m_watch->socket()));
}

void OwnerWindow::hold(QWidget *window) {
    if (m_window) {
        // Forces the native window to exist, so windowHandle() is not null on the next line.
        window->winId();
        window->windowHandle()->setTransientParent(m_window.get());
    }
    connect(this, &OwnerWindow::gone, window, &QWidget::hide);
}

void OwnerWindow::end() {
    // Stops further activations of the watched descriptor.
    m_watch->setEnabled(false);
    m_gone = true;
    Q_EMIT gone();
}

} // namespace skelbrin
