#pragma once

#include <array>

#include <QString>
#include <QStringList>

#include "profiles/profileloader.h"

class QComboBox;

// The codec option boxes as a window shows a profile. The main window and the
// per-file settings dialog fill theirs alike, so that a row's indexes mean the
// same entries in both.
class OptionBoxes {
public:
    // One of the profile's lists, with its default chosen.
    static void fill(QComboBox *box, const ComboFill &choices);
    // The box shows `items` with entry `current` chosen (none when it names
    // no entry). A box tells a screen reader each change of its value, and
    // the windows show lists again at every choice: the entries are changed
    // in place, so that the box tells once that its value changed, and only
    // when it did.
    static void show(QComboBox *box, const QStringList &items, int current);
    // The box's entry `index` is chosen (none when it names none), as
    // setCurrentIndex() chooses it, an editable box's line included; but a
    // box that has that choice already tells nothing, not even an empty box.
    static void choose(QComboBox *box, int index);

    // A codec brings its own lists: another codec of the profile may take
    // other sizes, rates or channels, and a value that only the previous codec
    // takes would not reach the output. After the group's codec box moved
    // from entry `shown` to its current entry, `dependents` (size, bitrate,
    // frame rate; or sample rate, bitrate, channels) take that codec's lists
    // and defaults when they differ, and true is returned; a codec with the
    // same lists keeps the user's choices. `shown` follows the codec box.
    static bool followCodec(const QString &installDir, const QString &profileFile,
                            ProfileLoader::CodecKind kind, const QComboBox *codecBox, int &shown,
                            const std::array<QComboBox *, 3> &dependents);
};
