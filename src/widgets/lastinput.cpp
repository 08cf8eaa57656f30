#include "lastinput.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool keyboardLast = false;

} // namespace

void LastInput::watch() {
    static LastInput *watcher = nullptr;
    if (watcher)
        return;
    // Ahead of every widget: a key that picks an entry reaches the box
    // after this has seen it.
    watcher = new LastInput(qApp);
    qApp->installEventFilter(watcher);
}

bool LastInput::fromKeyboard() {
    return keyboardLast;
}

bool LastInput::eventFilter(QObject *, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        keyboardLast = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        keyboardLast = false;
        break;
    default:
        break;
    }
    return false;
}
