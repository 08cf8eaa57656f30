/*
 * Reads the transcoder's argument list into a JobRequest. parse() first strips an optional leading
 * device-profile option and its name, then takes the last element as the output path and walks the
 * rest from left to right. "-y" and "-vn" set flags, and every other word is looked up in the
 * option table; its value reaches the matching field through takeValue(). parse() handles "-i"
 * itself so that it can refuse a second input. Any failure stops at once with a message in *error,
 * leaving the request partly filled. isProbe() recognizes the bare "-i PATH" form separately.
 */
#include "jobrequest.h"

#include <QHash>

#include "profiles/deviceprofile.h"

namespace {

enum class Option {
    Input,
    Seek,
    Length,
    CropLeft,
    CropTop,
    CropRight,
    CropBottom,
    VideoCodec,
    PresetFile,
    PresetName,
    Threads,
    Size,
    VideoBitrate,
    FrameRate,
    Aspect,
    AudioCodec,
    SampleRate,
    AudioBitrate,
    Channels,
    Format
};

// Built once on first call, as a function-local static, and shared by parse() and isOptionWord().
// Several spellings map to the same Option, so whichever of them comes later in a list sets that
// field.
const QHash<QString, Option> &valueOptions() {
    // Current spellings are accepted beside the old ones so that a list
    // edited by hand still reads.
    static const QHash<QString, Option> table = {
        {"-i", Option::Input},
        {"-ss", Option::Seek},
        {"-t", Option::Length},
        {"-cropleft", Option::CropLeft},
        {"-croptop", Option::CropTop},
        {"-cropright", Option::CropRight},
        {"-cropbottom", Option::CropBottom},
        {"-vcodec", Option::VideoCodec},
        {"-c:v", Option::VideoCodec},
        {"-fpre", Option::PresetFile},
        {"-vpre", Option::PresetName},
        {"-preset", Option::PresetName},
        {"-threads", Option::Threads},
        {"-s", Option::Size},
        {"-b", Option::VideoBitrate},
        {"-b:v", Option::VideoBitrate},
        {"-r", Option::FrameRate},
        {"-aspect", Option::Aspect},
        {"-acodec", Option::AudioCodec},
        {"-c:a", Option::AudioCodec},
        {"-ar", Option::SampleRate},
        {"-ab", Option::AudioBitrate},
        {"-b:a", Option::AudioBitrate},
        {"-ac", Option::Channels},
        {"-f", Option::Format},
    };
    return table;
}

// Words that can start an option: the two flags plus every key of the table. parse() uses this to
// tell that an option was left without a value.
bool isOptionWord(const QString &text) {
    return text == QLatin1String("-y") || text == QLatin1String("-vn") ||
           valueOptions().contains(text);
}

// Blanks around the number are ignored and a negative count is raised to 0, so " -5" stores 0 and
// "12" stores 12. Text that is not an integer, including an empty value, leaves *target untouched
// and returns false.
bool readCrop(const QString &value, int *target) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok)
        return false;
    *target = n < 0 ? 0 : n;
    return true;
}

// The profile option stands ahead of the main program's list, never inside
// it: the list itself stays as the row holds it.
bool takeDeviceProfile(const QStringList &arguments, JobRequest *request, QString *error) {
    // Without the profile option in front, deviceProfile stays empty and parse() reads the list
    // whole.
    if (arguments.value(0) != DeviceProfile::kOption)
        return true;
    // The option alone, with nothing after it, is refused.
    if (arguments.size() < 2) {
        *error = QStringLiteral("missing value for option '%1'").arg(DeviceProfile::kOption);
        return false;
    }
    request->deviceProfile = arguments.at(1);
    if (!DeviceProfile::isPlainName(request->deviceProfile)) {
        *error = QStringLiteral("'%1' is not the name of a file of the profile folder (%2)")
                     .arg(request->deviceProfile, DeviceProfile::kOption);
        return false;
    }
    return true;
}

// Puts the value of an option other than "-i" into the request; false with
// a message when it cannot be read.
bool takeValue(Option option, const QString &word, const QString &value, JobRequest *request,
               QString *error) {
    switch (option) {
    case Option::Input: // parse() takes it, and only once
        break;
    case Option::Seek:
        request->seek = value;
        break;
    case Option::Length:
        request->length = value;
        break;
    case Option::CropLeft:
    case Option::CropTop:
    case Option::CropRight:
    // The four crop options share one reader; target picks the field from the option. An empty
    // value, as parse() passes for a missing one, is refused here.
    case Option::CropBottom: {
        int *target = option == Option::CropLeft    ? &request->cropLeft
                      : option == Option::CropTop   ? &request->cropTop
                      : option == Option::CropRight ? &request->cropRight
                                                    : &request->cropBottom;
        if (!readCrop(value, target)) {
            *error = QStringLiteral("'%1' is not a pixel count for %2").arg(value, word);
            return false;
        }
        break;
    }
    case Option::VideoCodec:
        request->videoCodec = value;
        break;
    case Option::PresetFile:
        request->presetFile = value;
        break;
    case Option::PresetName:
        request->presetName = value;
        break;
    case Option::Threads:
        request->threads = value;
        break;
    case Option::Size:
        request->size = value;
        break;
    case Option::VideoBitrate:
        request->videoBitrate = value;
        break;
    case Option::FrameRate:
        request->frameRate = value;
        break;
    case Option::Aspect:
        request->aspect = value;
        break;
    case Option::AudioCodec:
        // Set even when value is empty, so a bare "-acodec" stays distinguishable from no
        // "-acodec" at all.
        request->audioCodecGiven = true;
        request->audioCodec = value;
        break;
    case Option::SampleRate:
        request->sampleRate = value;
        break;
    case Option::AudioBitrate:
        request->audioBitrate = value;
        break;
    case Option::Channels:
        request->channels = value;
        break;
    case Option::Format:
        request->format = value;
        break;
    }
    return true;
}

} // namespace

bool JobRequest::isProbe(const QStringList &arguments) {
    return arguments.size() == 2 && arguments.at(0) == QLatin1String("-i");
}

bool JobRequest::parse(const QStringList &given, JobRequest *request, QString *error) {
    *request = JobRequest();
    if (!takeDeviceProfile(given, request, error))
        return false;
    // The two profile elements are dropped; every index below refers to the remaining list.
    const QStringList arguments = request->deviceProfile.isEmpty() ? given : given.mid(2);
    // Three elements are the fewest a conversion can have: "-i", the input and the output.
    if (arguments.size() < 3) {
        *error = QStringLiteral("expected an input after \"-i\" and an output path last");
        return false;
    }
    // The output is always the last element; everything before it is options.
    request->output = arguments.last();
    if (request->output.isEmpty()) {
        *error = QStringLiteral("the output path is empty");
        return false;
    }
    bool haveInput = false;
    // end excludes the output, so the loop never reads it as an option or as a value.
    const int end = arguments.size() - 1;
    for (int i = 0; i < end; ++i) {
        const QString &word = arguments.at(i);
        if (word == QLatin1String("-y")) {
            request->overwrite = true;
            continue;
        }
        if (word == QLatin1String("-vn")) {
            request->noVideo = true;
            continue;
        }
        const auto found = valueOptions().constFind(word);
        if (found == valueOptions().constEnd()) {
            *error = QStringLiteral("unrecognized option '%1'").arg(word);
            return false;
        }
        // A codec table without an entry leaves "-vcodec" with no value in
        // front of the next option word: read that as an empty value.
        const bool valueMissing =
            i + 1 >= end || (found.value() != Option::Input && isOptionWord(arguments.at(i + 1)));
        if (valueMissing && (found.value() == Option::Input || i + 1 >= end)) {
            *error = QStringLiteral("missing value for option '%1'").arg(word);
            return false;
        }
        // i advances only when a value is consumed, so a missing value leaves the next word to be
        // read as an option.
        const QString value = valueMissing ? QString() : arguments.at(++i);
        if (found.value() == Option::Input) {
            if (haveInput) {
                *error = QStringLiteral("more than one input");
                return false;
            }
            haveInput = true;
            request->input = value;
        } else if (!takeValue(found.value(), word, value, request, error)) {
            return false;
        }
    }
    // "-i" followed by an empty path gets through the loop but is refused here.
    if (!haveInput || request->input.isEmpty()) {
        *error = QStringLiteral("no input: \"-i\" and a path are needed");
        return false;
    }
    return true;
}
