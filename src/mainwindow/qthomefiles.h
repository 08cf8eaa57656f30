#pragma once

// What Qt itself keeps in the user's home folder, out of the window's way.
// The home may be on a share that stops answering, and Qt reads and writes
// these on the window's thread:
// - the open and folder dialogs' state ("QtProject.conf" in the settings
//   folder) is Qt's to read and write in a copy on this computer
//   (Platform::localPrivateDir()); the program's own-files worker reads the
//   home's file into it as the program starts, and writes the copy back
//   after a dialog has closed. A home that did not give its file keeps it
//   as it was.
// - icon and pointer themes are looked for in the system's folders, not in
//   the home's;
// - the user's compose sequences are read from a copy on this computer,
//   made in the background.
// What remains of the home's for Qt, the fonts and the sound libraries is
// read as the program starts, before which the home is asked whether it
// answers (HomeCheck).
class QtHomeFiles {
public:
    // Once the application is made, before any window.
    static void keepOffTheWindow();
    // After a dialog of Qt's has closed: its state reaches the home folder
    // in the background.
    static void saveDialogState();
};
