// The entry of korvex's media module: its table of calls into the FFmpeg
// libraries (MediaLibrary), the one name the module exports.

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include "fieldcounter.h"
#include "medialibrary.h"

namespace {

QStringList libraryFiles() {
    // One function of each library names the file it was loaded from.
    const void *const functions[] = {
        reinterpret_cast<const void *>(&avformat_version),
        reinterpret_cast<const void *>(&avcodec_version),
        reinterpret_cast<const void *>(&avutil_version),
        reinterpret_cast<const void *>(&swscale_version),
        reinterpret_cast<const void *>(&swresample_version),
    };
    QStringList files;
    for (const void *function : functions) {
        Dl_info info = {};
        files << (dladdr(function, &info) && info.dli_fname ? QFile::decodeName(info.dli_fname)
                                                            : QString());
    }
    return files;
}

const MediaLibrary kLibrary = {
    sizeof(MediaLibrary),           &Probe::read,
    &FieldCounter::count,           &libraryFiles,
    &EncoderCaps::resolveEncoder,   &EncoderCaps::muxerFor,
    &EncoderCaps::containerAccepts, &EncoderCaps::defaultEncoder,
    &EncoderCaps::sampleRates,      &EncoderCaps::writtenLayout,
    &EncoderCaps::decodedLag,       &EncoderCaps::decoderSwallowsHead,
    &EncoderCaps::placesSoundStart, &EncoderCaps::maxChannels,
    &EncoderCaps::writesEightBits,  &EncoderCaps::writesRgb,
    &EncoderCaps::ownRateControl,   &EncoderCaps::defaultBitrate,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const MediaLibrary *korvexMediaLibrary() {
    return &kLibrary;
}
