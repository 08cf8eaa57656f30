/*
 * Turns a snapshot of the option boxes and the row's earlier state into a RowJob, and writes that
 * job into a tree item's data. build() takes the source from the new path or the old argument
 * list. It pads the media info, forces the aspect when the video codec demands it, builds the
 * argument list on top of the previous one, and records the combo indexes and copies of their
 * items. Only on a row's first build does it also make the effect list and the script text.
 * store() is kept apart from build() so the caller can pass the script to its writer; it writes
 * nothing for an invalid job.
 */
#include "rowjobbuilder.h"

#include <QTreeWidgetItem>

#include "conversion/avsscript.h"
#include "profiles/argumentlist.h"
#include "profiles/codectables.h"

namespace {

const QString kNoInputMessage = QStringLiteral("The row has no source file to convert.");

// Any negative index, such as -1 for a box with no current item or -2, is stored as "-1", so a
// stored index is either a position or -1.
QString indexText(int index) {
    return QString::number(index < 0 ? -1 : index);
}

} // namespace

RowJob RowJobBuilder::build(const RowJobInput &input) {
    RowJob job;
    // A new file's path wins; on a rebuild newInputPath is empty and the source is read back from
    // the row's previous argument list. When neither gives a path, the job stays invalid and
    // carries only the error.
    const QString source = input.newInputPath.isEmpty()
                               ? Arguments::inputPath(input.previousArguments)
                               : input.newInputPath;
    if (source.isEmpty()) {
        job.error = kNoInputMessage;
        return job;
    }
    job.valid = true;

    MediaInfo info = input.mediaInfo;
    // Padded with empty strings up to MediaInfoCount so the info[...] reads below stay in range; a
    // short or empty media info just yields empty size, ratio or duration texts.
    while (info.size() < FileRow::MediaInfoCount)
        info << QString();

    // Xvid resets the aspect of the row being built to the source's own,
    // whatever the aspect box shows and whichever row is current.
    int aspectIndex = input.vaspect.current;
    QString aspectText = input.vaspect.currentText();
    const QString vcodecText = input.vcodec.currentText();
    // The forced index is used only when the aspect box has that many items; otherwise the box's
    // own current index and text stand. The argument text and the stored settings index both take
    // the same value, so they agree.
    if (!CodecTables::forcedAspect(vcodecText).isEmpty() &&
        input.vaspect.items.size() > CodecTables::kForcedAspectIndex) {
        aspectIndex = CodecTables::kForcedAspectIndex;
        aspectText = input.vaspect.items.at(aspectIndex);
    }

    Arguments::OptionTexts texts;
    texts.vcodec = vcodecText;
    texts.vsize = input.vsize.currentText();
    texts.vbitrate = input.vbitrate.currentText();
    texts.vframeRate = input.vframeRate.currentText();
    texts.vaspect = aspectText;
    texts.acodec = input.acodec.currentText();
    texts.asamplerate = input.asamplerate.currentText();
    texts.abitrate = input.abitrate.currentText();
    texts.achannels = input.achannels.currentText();
    // build() makes the fresh list from the texts, source, output path and source size;
    // carryOver() then brings in what the previous list holds, which is empty for a new row.
    job.arguments = Arguments::carryOver(
        input.previousArguments,
        Arguments::build(texts, source, input.outputPath, info[FileRow::InputSize]));

    // The order is the row's settings-index layout: device, profile, then the nine option boxes,
    // with the aspect entry holding the possibly forced index.
    job.settingsIndexes = QStringList{
        indexText(input.deviceIndex),
        indexText(input.profileIndex),
        indexText(input.vcodec.current),
        indexText(input.vsize.current),
        indexText(input.vbitrate.current),
        indexText(input.vframeRate.current),
        indexText(aspectIndex),
        indexText(input.acodec.current),
        indexText(input.asamplerate.current),
        indexText(input.abitrate.current),
        indexText(input.achannels.current),
    };

    // Sized first so every slot exists, even one that no line below assigns.
    job.optionItems.resize(FileRow::OptionItemsCount);
    job.optionItems[FileRow::VcodecItems] = input.vcodec.items;
    job.optionItems[FileRow::VSizeItems] = input.vsize.items;
    job.optionItems[FileRow::VBitrateItems] = input.vbitrate.items;
    job.optionItems[FileRow::VframeRateItems] = input.vframeRate.items;
    job.optionItems[FileRow::VaspectItems] = input.vaspect.items;
    job.optionItems[FileRow::AcodecItems] = input.acodec.items;
    job.optionItems[FileRow::ASamplerateItems] = input.asamplerate.items;
    job.optionItems[FileRow::ABitrateItems] = input.abitrate.items;
    job.optionItems[FileRow::AChannelsItems] = input.achannels.items;
    job.optionItems[FileRow::ProfileDetailsItems] = input.profileDetails.items;

    // An edited row keeps its effect values, logo and script through every
    // rebuild.
    if (!input.previousEffects.isEmpty()) {
        job.effects = input.previousEffects;
        return job;
    }
    // Set only on this first-build path, which is what makes store() write the effects once and
    // leave an edited row's effects alone.
    job.seedsEffects = true;
    const int number = input.scriptNumber;
    job.scriptPath = AvsScript::scriptPath(input.scriptFolder, number);
    // Read back from the built list rather than from source, so the effects and the script name
    // the same input as the arguments.
    const QString inputOfList = Arguments::inputPath(job.arguments);
    job.effects = FileRow::kNeutralEffects;
    // The neutral effect values are followed by three paths: input, script and logo, with the
    // script and logo sharing the row's number.
    job.effects << inputOfList << job.scriptPath << AvsScript::logoPath(input.scriptFolder, number);

    AvsScriptInput script;
    script.pluginPath = input.avsPluginPath;
    script.importPath = input.avsImportPath;
    script.headerPath = input.avsHeaderPath;
    script.sourcePath = inputOfList;
    script.sourceSize = info[FileRow::InputSize];
    script.outputSize = Arguments::value(job.arguments, Arguments::kVideoSize);
    script.channelsText = texts.achannels;
    script.sampleRateText = texts.asamplerate;
    script.displayRatio = info[FileRow::DisplayRatio];
    script.exactDuration = info[FileRow::ExactDuration];
    // An empty result leaves scriptText empty, with any message left in job.error by text(); the
    // job stays valid, so its arguments and effects are still stored.
    job.scriptText = AvsScript::text(script, &job.error).value_or(QString());
    return job;
}

void RowJobBuilder::store(QTreeWidgetItem *item, const RowJob &job) {
    if (!item || !job.valid)
        return;
    FileRow::setArguments(item, job.arguments);
    FileRow::setSettingsIndexes(item, job.settingsIndexes);
    // Bounded by both the enum count and the vector's size, so a job holding fewer lists writes
    // only those it has.
    for (int i = 0; i < FileRow::OptionItemsCount && i < job.optionItems.size(); ++i)
        FileRow::setOptionItems(item, FileRow::OptionItems(i), job.optionItems.at(i));
    if (job.seedsEffects)
        FileRow::setEffects(item, job.effects);
}
