/*
 * Keeps the file list's fixed rules as free functions over plain values: which extensions are
 * turned away, the open dialog's filter text, output names numbered among taken ones, sums over
 * checked rows and the check-all state, the context menu's enabled actions, and the editor's ten
 * values read back from a row's arguments and effects. None of them keeps state; the tables sit in
 * the unnamed namespace.
 */
#include "filelistrules.h"

#include "filelist/effectscale.h"
#include "folders/outputname.h"
#include "profiles/argumentlist.h"

namespace FileListRules {

namespace {

// The context menu's hit test counts rows at this height and ignores
// scrolling: a request below the last such row is not on a row.
constexpr int kRowHeight = 22;

// Compared against an extension lowered first, so "JPG" is turned away as "jpg"; an entry here
// only ever matches when it is written in lower case.
const QStringList kRejectedExtensions = {
    QStringLiteral("avs"), QStringLiteral("ifo"), QStringLiteral("ppm"), QStringLiteral("gif"),
    QStringLiteral("docx"), QStringLiteral("txt"), QStringLiteral("dll"), QStringLiteral("exe"),
    QString(), QStringLiteral("rar"), QStringLiteral("lib"), QStringLiteral("css"),
    QStringLiteral("qss"), QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("png"),
};

const QStringList kOpenDialogFilters = {
    QStringLiteral("All Files (*)"),
    QStringLiteral("Videos (*.asf *.avi *.mov *.mp4 *.wmv *.flv *.mpg *.ts *.rmvb *.rm *.dat "
                   "*.vob *.3gp)"),
    QStringLiteral("Audios (*.mp3 *.mp2 *.ac3 *.wma *.wav *.m4a *.flac)"),
    QStringLiteral("High Definition Video Files (*.ts *.mts *.m2ts)"),
    QStringLiteral("MPEG2 Video Files (*.mpg *.mpeg)"),
    QStringLiteral("MPEG4 Video Files (*.mp4 *.m4v)"),
    QStringLiteral("AVI Files (*.avi)"),
    QStringLiteral("Advanced Systems Format Files (*.asf)"),
    QStringLiteral("Advance Media Video (*.amv)"),
    QStringLiteral("Flash Video Format Files (*.flv)"),
    QStringLiteral("Quick Time Files (*.mov)"),
    QStringLiteral("Real Media Files (*.rm *.rmvb)"),
    QStringLiteral("VCD Video Files (*.dat)"),
    QStringLiteral("DVD Video Files (*.vob)"),
    QStringLiteral("3GP Video Files (*.3gp *.3gp2)"),
    QStringLiteral("Windows Media Video Files (*.wmv *.asf)"),
    QStringLiteral("Matroska Video Files (*.mkv)"),
    QStringLiteral("JVC Recorded MOD Video Files (*.mod)"),
    QStringLiteral("TOD Video Files (*.tod)"),
};

// Reads base 10 only, so "08" gives 8; any text that is not a whole number gives 0.
int decimal(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

bool isRejectedExtension(const QString &extension) {
    const QString lower = extension.toLower();
    for (const QString &rejected : kRejectedExtensions) {
        if (lower == rejected)
            return true;
    }
    return false;
}

QString openDialogFilter() {
    return kOpenDialogFilters.join(QLatin1Char('\n'));
}

// Everything before the first stop, or the whole text when there is none: "clip.part.mp4" with '.'
// gives "clip".
QString textBefore(const QString &text, QChar stop) {
    const qsizetype at = text.indexOf(stop);
    return at < 0 ? text : text.left(at);
}

QString withNumberBeforeDot(const QString &name, int number) {
    return OutputName::numbered(name, number);
}

// Only outputName itself is looked up in names; the numbered result is returned without a second
// look.
QString outputNameAmong(const QString &outputName, const QSet<QString> &names, int number) {
    // A name matched once takes the number; whatever rows come after it,
    // the name stays numbered once.
    return names.contains(outputName) ? withNumberBeforeDot(outputName, number) : outputName;
}

// With no row checked, or no rows, the result is 0, the same as when only the first row is
// checked.
int lastCheckedRow(const QVector<CheckedRow> &rows) {
    int last = 0;
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).checked)
            last = row;
    }
    return last;
}

// Needs two colons: "01:02:03" gives 3600 + 120 + 3 = 3723, while "1:30" has one and gives 0.
// Further colons stay in the seconds text, which then reads as 0, so "1:2:3:4" gives 3720.
int durationTextSeconds(const QString &text) {
    const qsizetype first = text.indexOf(QLatin1Char(':'));
    if (first < 0)
        return 0;
    const int hours = decimal(text.left(first));
    const QString rest = text.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(':'));
    if (second < 0)
        return 0;
    const int minutes = decimal(rest.left(second));
    const int seconds = decimal(rest.mid(second + 1));
    return hours * 3600 + minutes * 60 + seconds;
}

int totalCheckedDuration(const QVector<CheckedRow> &rows) {
    int total = 0;
    for (const CheckedRow &row : rows) {
        if (row.checked)
            total += durationTextSeconds(row.durationText);
    }
    return total;
}

// All checked is tested first, so 0 of 0 rows reads as checked; 2 of 5 is partly checked.
Qt::CheckState checkAllState(int rows, int checked) {
    if (checked == rows)
        return Qt::Checked;
    if (checked > 0)
        return Qt::PartiallyChecked;
    return Qt::Unchecked;
}

// A request is on a row when y is below rows × 22: with 3 rows, y = 65 is on one and y = 66 is
// not. With convert disabled, add, remove, clean and select-all are off whatever the hit, while
// file information still follows it.
ListMenuState listMenuState(int rows, int y, bool convertEnabled) {
    ListMenuState state;
    const bool onRow = rows > 0 && kRowHeight * rows > y;
    state.remove = onRow;
    state.clean = onRow;
    state.selectAll = onRow;
    state.fileInformation = onRow;
    if (!convertEnabled) {
        state.addFiles = false;
        state.remove = false;
        state.clean = false;
        state.selectAll = false;
    }
    return state;
}

// Entries 0..3 are the crop sides in kCropWords order, 4..6 the effect percents, 7 and 8 the trim
// start and end. Start "12.5" with length "30" gives end 42.5, cut to "42"; without a trim start,
// entries 7 and 8 keep "0" and "-1" even when a length is given.
QStringList editorValues(const QStringList &arguments, const QStringList &effects) {
    QStringList values = {
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("20"),
    };
    if (Arguments::find(arguments, Arguments::kTrimStart) >= 0) {
        const QString start = Arguments::value(arguments, Arguments::kTrimStart);
        values[7] = start;
        // Whole seconds are what the editor speaks; a start kept as typed
        // ("12.5") still gives the right end.
        const double end =
            start.toDouble() + Arguments::value(arguments, Arguments::kTrimLength).toDouble();
        values[8] = QString::number(qint64(end));
    }
    for (int side = 0; side < Arguments::kCropWords.size(); ++side) {
        if (Arguments::find(arguments, Arguments::kCropWords.at(side)) >= 0)
            values[side] = Arguments::value(arguments, Arguments::kCropWords.at(side));
    }
    // effects.value() gives an empty string for a missing entry, so a short list still reaches the
    // scale functions.
    if (!effects.isEmpty()) {
        values[4] = EffectScale::gainToPercent(effects.value(0));
        values[5] = EffectScale::levelToPercent(effects.value(1));
        values[6] = EffectScale::gainToPercent(effects.value(2));
    }
    return values;
}

} // namespace FileListRules
