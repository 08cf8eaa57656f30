#pragma once

class QSlider;

// What a screen reader is told of two kinds of control that Qt tells poorly.
// A list box is named by its entry, as Qt names its own on Linux, so that a
// reader says the value as the box gets the focus and as it changes; what
// the box is, its label says: the label whose buddy it is, or else its
// accessible name, which Qt would leave unsaid. The boxes of Qt's own dialogs
// keep Qt's telling, which those dialogs rely on. A slider marked
// readAsPercent() tells its value in percent of its range, not in its own
// units (the volume's 0..128). A ReaderNotice is a notification, which
// readers speak as it shows.
namespace AccessibleControls {

// Once for the program, before a screen reader first asks; again is harmless.
void install();
void readAsPercent(QSlider *slider);

} // namespace AccessibleControls
