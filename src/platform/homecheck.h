#pragma once

#include <QByteArrayList>

// Whether the user's home folder answers, asked before anything of Qt's
// reads it: a thread that waits in the kernel for a drive that does not
// answer can be ended by nothing, not even by the end of its process. So the
// folders are looked at by a child process, which such a drive holds
// instead, and its answer is waited for a moment at most.
class HomeCheck {
public:
    // The folders a start reads on the window's thread: the home, and the
    // desktop's folders for settings, caches and data (what Qt, the fonts
    // and the sound libraries read there), as the environment names them.
    static QByteArrayList startFolders();

    // Starts the look at folders.
    explicit HomeCheck(const QByteArrayList &folders);
    // A look still under way is left to end on its own.
    ~HomeCheck();
    HomeCheck(const HomeCheck &) = delete;
    HomeCheck &operator=(const HomeCheck &) = delete;

    // Waits up to ms for the answer; true once every folder has answered
    // (whether it is there or not). A look that the drive holds is waited
    // for again by the next call, never started anew.
    bool answeredWithin(int ms);

private:
    qint64 m_child = -1;
    int m_end = -1; // closed by the child as it ends
    bool m_answered = false;
};
