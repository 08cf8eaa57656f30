/*
 * Reads an output profile's XML file from the installation's profile folder and turns it into a
 * ProfileSelection: the entries and current index of each codec combo box and of the three option
 * boxes of the chosen video and audio codec. parse builds a ProfileDocument from the vcodec and
 * acodec groups, and select or selectWithCodecs derive the fills from it through codecChoices,
 * codecOption and optionChoices, which pick each default by a ListRule. codecChange reads the same
 * file and builds the selection twice to tell whether choosing another codec changes the option
 * lists on show. A name that is refused, a file that does not open or XML that does not parse
 * gives a default-built selection or no value.
 */
#include "profileloader.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>

#include "profiles/deviceprofile.h"
#include "profiles/profilecatalogue.h"

namespace {

// The order of these tags fixes the order of CodecOption::lists: selectWithCodecs reads lists 0, 1
// and 2 as size, bitrate and frame rate.
const QStringList kVideoListTags = {QStringLiteral("size"), QStringLiteral("bitrate"),
                                    QStringLiteral("frame_rate")};
// Read in this order by selectWithCodecs as sample rate, bitrate and channels.
const QStringList kAudioListTags = {QStringLiteral("sample_rate"), QStringLiteral("bitrate"),
                                    QStringLiteral("channels")};
// Characters dropped from every frame-rate entry but the last before its default is looked for;
// see ListRule::FrameRate.
constexpr int kFpsSuffixLength = 3;

bool containsDefault(const QString &entry, const QString &defaultText) {
    // An empty default occurs in every entry.
    return defaultText.isEmpty() || entry.contains(defaultText);
}

// A missing list element still adds an OptionList with empty items and default, so every option
// has one list per tag and the positions never shift.
CodecOption readOption(const QDomElement &element, const QStringList &listTags) {
    CodecOption option;
    option.name = element.attribute(QStringLiteral("name"));
    for (const QString &tag : listTags) {
        const QDomElement listElement = element.firstChildElement(tag);
        OptionList list;
        list.items = listElement.attribute(QStringLiteral("items"));
        list.defaultText = listElement.text();
        option.lists << list;
    }
    return option;
}

} // namespace

// An index of -1 or past the end, as after an empty fill, gives an empty text.
QString ComboFill::currentText() const {
    return current >= 0 && current < items.size() ? items.at(current) : QString();
}

bool ComboFill::operator==(const ComboFill &other) const {
    return items == other.items && current == other.current;
}

QString ProfileLoader::profileFolder(const QString &installDir) {
    return installDir + QStringLiteral("/profile");
}

// Names that DeviceProfile::isPlainName refuses give an empty path, which load and codecChange
// then treat as a file that cannot be read.
QString ProfileLoader::profilePath(const QString &installDir, const QString &fileName) {
    if (!DeviceProfile::isPlainName(fileName))
        return QString();
    return profileFolder(installDir) + QLatin1Char('/') + fileName;
}

// Only a file that opens and parses goes through select, which sets loaded; every failure gives a
// default-built ProfileSelection.
ProfileSelection ProfileLoader::load(const QString &installDir, const QString &fileName) {
    const QString path = profilePath(installDir, fileName);
    if (path.isEmpty())
        return ProfileSelection();
    return loadFile(path);
}

ProfileSelection ProfileLoader::loadFile(const QString &filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return ProfileSelection();
    const std::optional<ProfileDocument> document = parse(file.readAll());
    if (!document)
        return ProfileSelection();
    return select(*document);
}

// Gives the profile's file name only when the catalogue knows the pair and its file cannot be
// loaded; an unknown pair or a readable file gives an empty text, so a non-empty result means a
// message is due.
QString ProfileLoader::unreadableFile(const QString &installDir, int categoryIndex,
                                      int detailIndex) {
    const std::optional<ProfileEntry> entry = ProfileCatalogue::entry(categoryIndex, detailIndex);
    if (!entry || load(installDir, entry->fileName).loaded)
        return QString();
    return entry->fileName;
}

QString ProfileLoader::unreadableMessage(const QString &fileName) {
    return QStringLiteral("The profile file profile/%1 is missing or cannot be read. Files set "
                          "to this profile are not converted; please install the program again.")
        .arg(fileName);
}

// Builds the selection twice from one reading, once with the codec on show and once with the
// chosen one, the other kind's codec left at its default. No value comes back when the file fails
// or when the three option lists of that kind come out equal in items and current, so a caller
// refills boxes only when a value is returned.
std::optional<ProfileSelection> ProfileLoader::codecChange(const QString &installDir,
                                                           const QString &fileName, CodecKind kind,
                                                           int shown, int chosen) {
    QFile file(profilePath(installDir, fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<ProfileDocument> document = parse(file.readAll());
    if (!document)
        return std::nullopt;
    const bool video = kind == CodecKind::Video;
    const ProfileSelection before =
        selectWithCodecs(*document, video ? shown : -1, video ? -1 : shown);
    const ProfileSelection after =
        selectWithCodecs(*document, video ? chosen : -1, video ? -1 : chosen);
    const bool same = video ? before.vsize == after.vsize && before.vbitrate == after.vbitrate &&
                                  before.vframeRate == after.vframeRate
                            : before.asamplerate == after.asamplerate &&
                                  before.abitrate == after.abitrate &&
                                  before.achannels == after.achannels;
    if (same)
        return std::nullopt;
    return after;
}

// A missing vcodec or acodec element is no error: readGroup leaves that group with present false
// and no children.
std::optional<ProfileDocument> ProfileLoader::parse(const QByteArray &xml) {
    QDomDocument dom;
    if (!dom.setContent(xml))
        return std::nullopt;
    const QDomElement root = dom.documentElement();
    ProfileDocument document;
    document.video = readGroup(root, QStringLiteral("vcodec"), kVideoListTags);
    document.audio = readGroup(root, QStringLiteral("acodec"), kAudioListTags);
    return document;
}

CodecGroup ProfileLoader::readGroup(const QDomElement &root, const QString &tag,
                                    const QStringList &listTags) {
    CodecGroup group;
    const QDomElement element = root.firstChildElement(tag);
    if (element.isNull())
        return group;
    group.present = true;
    group.defaultName = element.attribute(QStringLiteral("default"));
    // The preset is read apart from the children; codecChoices shows its name as entry 0 and
    // codecOption returns it when the group has a single child.
    const QDomElement preset = element.firstChildElement(QStringLiteral("preset"));
    if (!preset.isNull())
        group.preset = readOption(preset, listTags);
    // Only elements count as entries: a comment in a hand-edited file must
    // not shift the codec indexes that rows have stored.
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        group.children << readOption(child, listTags);
    return group;
}

// Combo entry i stands for children[i], except that entry 0 shows the preset's name, or an empty
// text without a preset, so even an empty group yields one entry. The current entry is the last
// child from index 1 on whose name equals the default attribute; none matching leaves 0. Example:
// children A, B, C with default C give items preset, B, C and current 2.
ComboFill ProfileLoader::codecChoices(const CodecGroup &group) {
    ComboFill fill;
    fill.items << (group.preset ? group.preset->name : QString());
    fill.current = 0;
    for (int i = 1; i < group.children.size(); ++i) {
        fill.items << group.children.at(i).name;
        if (group.children.at(i).name == group.defaultName)
            fill.current = i;
    }
    return fill;
}

// A group with a single child gives the preset, which may be absent, rather than children[0]; an
// empty group or an index outside the children gives no value, and the option fills stay empty.
std::optional<CodecOption> ProfileLoader::codecOption(const CodecGroup &group, int codecIndex) {
    if (group.children.isEmpty())
        return std::nullopt;
    if (group.children.size() == 1)
        return group.preset;
    if (codecIndex < 0 || codecIndex >= group.children.size())
        return std::nullopt;
    return group.children.at(codecIndex);
}

// An empty items attribute gives a fill with no entries and the default-built current; otherwise
// current starts at 0 and the rule may move it.
ComboFill ProfileLoader::optionChoices(const OptionList &list, ListRule rule) {
    ComboFill fill;
    if (list.items.isEmpty())
        return fill;
    fill.items = list.items.split(QLatin1Char(','));
    fill.current = 0;
    const int last = fill.items.size() - 1;
    switch (rule) {
    case ListRule::Substring:
        // The last entry containing the default wins, and an empty default matches every entry and
        // so picks the last. Example: items 128,256,1280 with default 128 match at 0 and 2, giving
        // current 2.
        for (int i = 0; i <= last; ++i) {
            if (containsDefault(fill.items.at(i), list.defaultText))
                fill.current = i;
        }
        break;
    case ListRule::FrameRate:
        // Every entry but the last loses its last three characters before the test; shorter
        // entries are tested whole. Example: default 25 with items 25fps,30fps tests 25, then
        // 30fps whole, giving current 0.
        for (int i = 0; i <= last; ++i) {
            QString tested = fill.items.at(i);
            if (i < last && tested.size() >= kFpsSuffixLength)
                tested.chop(kFpsSuffixLength);
            if (containsDefault(tested, list.defaultText))
                fill.current = i;
        }
        break;
    case ListRule::Channels:
        // A single-entry list keeps current 0; otherwise defaults 1, 2 and 5.1 name entries 0, 1
        // and 2, and any other default names entry 0.
        if (fill.items.size() > 1) {
            int wanted = 0;
            if (list.defaultText == QLatin1String("1"))
                wanted = 0;
            else if (list.defaultText == QLatin1String("2"))
                wanted = 1;
            else if (list.defaultText == QLatin1String("5.1"))
                wanted = 2;
            // "5.1" in a two-entry list would leave the box without a
            // current entry and the row without a channel choice.
            fill.current = wanted < fill.items.size() ? wanted : 0;
        }
        break;
    }
    return fill;
}

// With no override each codec box starts on the default that codecChoices found.
ProfileSelection ProfileLoader::select(const ProfileDocument &document) {
    return selectWithCodecs(document, -1, -1);
}

ProfileSelection ProfileLoader::selectWithCodecs(const ProfileDocument &document, int videoCodec,
                                                 int audioCodec) {
    ProfileSelection selection;
    selection.loaded = true;

    selection.vcodec = codecChoices(document.video);
    // An override outside the codec box's entries is ignored, so -1 keeps the file's default
    // codec.
    if (videoCodec >= 0 && videoCodec < selection.vcodec.items.size())
        selection.vcodec.current = videoCodec;
    // Without a usable codec option the three video fills stay default-built, with no entries.
    if (const auto option = codecOption(document.video, selection.vcodec.current)) {
        selection.vsize = optionChoices(option->lists.value(0), ListRule::Substring);
        selection.vbitrate = optionChoices(option->lists.value(1), ListRule::Substring);
        selection.vframeRate = optionChoices(option->lists.value(2), ListRule::FrameRate);
    }

    selection.acodec = codecChoices(document.audio);
    if (audioCodec >= 0 && audioCodec < selection.acodec.items.size())
        selection.acodec.current = audioCodec;
    if (const auto option = codecOption(document.audio, selection.acodec.current)) {
        selection.asamplerate = optionChoices(option->lists.value(0), ListRule::Substring);
        selection.abitrate = optionChoices(option->lists.value(1), ListRule::Substring);
        selection.achannels = optionChoices(option->lists.value(2), ListRule::Channels);
    }
    return selection;
}
