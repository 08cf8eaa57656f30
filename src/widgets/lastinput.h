#pragma once

#include <QObject>

// Whether the user's latest press came from the keyboard or from a pointer.
// After some choices the program moves the focus on to where the next step
// lies (the file list); a choice made with the keyboard leaves the focus
// where the user is, since a keyboard user keeps their place and a screen
// reader follows it. Before any press, the program counts as used by the
// pointer.
class LastInput : public QObject {
    Q_OBJECT

public:
    // Once for the program, before the first choice; again is harmless.
    static void watch();
    static bool fromKeyboard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
