#pragma once

class HomeCheck;

// A start while the home folder does not answer. Qt, the fonts and the
// sound libraries read the home as the program starts, on the window's
// thread, where a drive that does not answer would hold the program beyond
// what anything (a logout's SIGTERM included) can end. So until the home
// answers, the program shows only that it waits, its home folders meanwhile
// a folder of its own on this computer; once the home answers, the program
// starts again from its beginning, as it was started.
class HomeWait {
public:
    // The wait, while check (the look at the home under way) has no answer.
    // Returns the exit code when it ends first (the user quit, or a logout
    // came); does not return once the home has answered.
    static int run(int &argc, char **argv, HomeCheck &check);
};
