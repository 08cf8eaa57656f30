#pragma once

// A profile's new row as the window fills it in: the profile chosen and every
// option box at the profile's own choice, for tests that run the window's
// argument lists through korvex.

#include "conversion/rowjobbuilder.h"
#include "filelist/optionrules.h"
#include "korvextestsupport.h"
#include "profiles/profilecatalogue.h"
#include "profiles/profileloader.h"

namespace KorvexTest {

// The caller adds the source, its facts and the output.
inline RowJobInput profileRowInput(const ProfileEntry &entry) {
    const ProfileSelection s = ProfileLoader::load(stage(), entry.fileName);
    RowJobInput in;
    in.deviceIndex = entry.categoryIndex;
    in.profileIndex = entry.detailIndex;
    in.profileDetails = {ProfileCatalogue::descriptions(entry.categoryIndex), entry.detailIndex};
    in.vcodec = s.vcodec;
    in.vsize = s.vsize;
    in.vbitrate = s.vbitrate;
    in.vframeRate = s.vframeRate;
    if (!ProfileCatalogue::isAudioOnly(entry.categoryIndex))
        in.vaspect = {OptionRules::aspectItems(), 0};
    in.acodec = s.acodec;
    in.asamplerate = s.asamplerate;
    in.abitrate = s.abitrate;
    in.achannels = s.achannels;
    in.mediaInfo = FileRow::emptyMediaInfo();
    return in;
}

} // namespace KorvexTest
