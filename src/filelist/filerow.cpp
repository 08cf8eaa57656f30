/*
 * Reads and writes a file-list row's job data as item data on its QTreeWidgetItem, and works out
 * the size estimate shown in the size column. The list accessors return an empty list for a null
 * item and ignore a set on one; the stamp accessors use the item as given, so it must not be null.
 * MediaInfo entries sit one role each in the source duration column, the other lists one role each
 * in the name column.
 */
#include "filerow.h"

#include <cmath>

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

#include "folders/takenpaths.h"
#include "profiles/argumentlist.h"

namespace FileRow {

namespace {

constexpr double kKilobitsPerMegabyte = 8192.0; // kb/s × s ÷ 8192 = MB of 1048576 bytes
constexpr double kMegabytesPerGigabyte = 1024.0;
// At 1000 MB and above the text switches to GB: 999.9 stays "999.9MB", while 1000.0 ÷ 1024 =
// 0.976... is cut to "0.9GB".
constexpr double kShowAsGigabytes = 1000.0;
// Estimates are cut to one decimal; the guard keeps 8.2 × 10 from landing on
// 81.999... and losing a tenth to binary rounding.
constexpr double kRoundingGuard = 1e-7;

// NaN and infinities read as 0 too, so one bad bitrate still gives a finite estimate.
double numberOrZero(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double truncatedToTenths(double value) {
    return std::trunc(value * 10.0 + std::copysign(kRoundingGuard, value)) / 10.0;
}

} // namespace

QString statusPicture(const QString &statusWord) {
    if (statusWord == kStatusFinished)
        return kPictureFinished;
    if (statusWord == kStatusStopped)
        return kPictureStopped;
    return kPictureError;
}

MediaInfo emptyMediaInfo() {
    MediaInfo info;
    for (int i = 0; i < MediaInfoCount; ++i)
        info << QString();
    return info;
}

// A GB figure is cut twice: 1234.567 becomes 1234.5, then 1234.5 ÷ 1024 = 1.205... gives "1.2GB".
QString sizeText(const QString &estimatedMB) {
    bool ok = false;
    const double mb = estimatedMB.toDouble(&ok);
    if (!ok || !std::isfinite(mb))
        return QString();
    const double shown = truncatedToTenths(mb);
    if (shown < kShowAsGigabytes)
        return QString::number(shown, 'g', 6) + QStringLiteral("MB");
    return QString::number(truncatedToTenths(shown / kMegabytesPerGigabyte), 'g', 6) +
           QStringLiteral("GB");
}

// 100 s at 1000 + 128 kb/s gives 112800 ÷ 8192 = 13.7695..., stored rounded as "13.770" and shown
// cut as "13.7MB".
SizeEstimate estimateSize(const QString &durationSeconds, const QString &videoKbps,
                          const QString &audioKbps) {
    if (durationSeconds.trimmed().isEmpty())
        return SizeEstimate();
    const double mb = numberOrZero(durationSeconds) *
                      (numberOrZero(videoKbps) + numberOrZero(audioKbps)) / kKilobitsPerMegabyte;
    SizeEstimate estimate;
    estimate.estimatedMB = QString::number(mb, 'f', 3);
    estimate.text = sizeText(estimate.estimatedMB);
    return estimate;
}

// A short list is padded to nineteen entries first, so the reads and the write at entry 13 stay in
// range.
QString updateSizeEstimate(MediaInfo &info) {
    while (info.size() < MediaInfoCount)
        info << QString();
    const SizeEstimate estimate =
        estimateSize(info[DurationSeconds], info[OutputVideoBitrate], info[OutputAudioBitrate]);
    info[EstimatedMB] = estimate.estimatedMB;
    return estimate.text;
}

ArgumentList arguments(const QTreeWidgetItem *item) {
    return item ? item->data(NameColumn, ArgumentListRole).toStringList() : ArgumentList();
}

void setArguments(QTreeWidgetItem *item, const ArgumentList &arguments) {
    if (item)
        item->setData(NameColumn, ArgumentListRole, arguments);
}

SettingsIndexList settingsIndexes(const QTreeWidgetItem *item) {
    return item ? item->data(NameColumn, SettingsIndexRole).toStringList() : SettingsIndexList();
}

void setSettingsIndexes(QTreeWidgetItem *item, const SettingsIndexList &indexes) {
    if (item)
        item->setData(NameColumn, SettingsIndexRole, indexes);
}

QStringList optionItems(const QTreeWidgetItem *item, OptionItems which) {
    return item ? item->data(NameColumn, OptionItemsRole + which).toStringList() : QStringList();
}

void setOptionItems(QTreeWidgetItem *item, OptionItems which, const QStringList &items) {
    if (item)
        item->setData(NameColumn, OptionItemsRole + which, items);
}

EffectList effects(const QTreeWidgetItem *item) {
    return item ? item->data(NameColumn, EffectListRole).toStringList() : EffectList();
}

void setEffects(QTreeWidgetItem *item, const EffectList &effects) {
    if (item)
        item->setData(NameColumn, EffectListRole, effects);
}

MediaInfo mediaInfo(const QTreeWidgetItem *item) {
    MediaInfo info = emptyMediaInfo();
    if (!item)
        return info;
    for (int k = 0; k < MediaInfoCount; ++k)
        info[k] = item->data(SourceDurationColumn, MediaInfoRole + k).toString();
    return info;
}

// Writes no more entries than info holds; past the end of a short list, the roles keep their old
// values.
void setMediaInfo(QTreeWidgetItem *item, const MediaInfo &info) {
    if (!item)
        return;
    for (int k = 0; k < MediaInfoCount && k < info.size(); ++k)
        item->setData(SourceDurationColumn, MediaInfoRole + k, info[k]);
}

// Nothing changes for a row without arguments or whose output is already path. The column shows
// what follows the last '/', or the whole path when there is none.
void setOutputPath(QTreeWidgetItem *item, const QString &path) {
    ArgumentList list = arguments(item);
    if (list.isEmpty() || Arguments::outputPath(list) == path)
        return;
    Arguments::setOutputPath(list, path);
    setArguments(item, list);
    item->setText(OutputFileColumn, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

SourceStamp sourceStamp(const QTreeWidgetItem *item) {
    const QVariantList pair = item->data(SourceDurationColumn, SourceStampRole).toList();
    SourceStamp stamp;
    // Any stored value other than a two-entry list gives a default SourceStamp.
    if (pair.size() == 2) {
        stamp.size = pair.at(0).toLongLong();
        stamp.modifiedMs = pair.at(1).toLongLong();
    }
    return stamp;
}

void setSourceStamp(QTreeWidgetItem *item, const SourceStamp &stamp) {
    item->setData(SourceDurationColumn, SourceStampRole,
                  QVariantList{stamp.size, stamp.modifiedMs});
}

} // namespace FileRow
