#pragma once

#include <memory>

#include <QObject>
#include <QWindow>

class QSocketNotifier;
class QWidget;

namespace skelbrin {

// The program's window that asked for the update. The tool's windows are
// its dialogs to the desktop, which window managers keep above it, where a
// window of another program would open behind it; and they go when the
// program ends, which nobody would be there to read them for.
class OwnerWindow : public QObject {
    Q_OBJECT

public:
    // window: the owner's native window (0: none to keep above); pid: the
    // owner's process (0: none to follow).
    OwnerWindow(WId window, qint64 pid, QObject *parent = nullptr);
    ~OwnerWindow() override;

    bool isGone() const { return m_gone; }
    // `window` is the owner's dialog from now on, hidden when the owner ends.
    void hold(QWidget *window);

Q_SIGNALS:
    void gone();

private:
    void end();

    std::unique_ptr<QWindow> m_window;
    QSocketNotifier *m_watch = nullptr;
    bool m_gone = false;
};

} // namespace skelbrin
