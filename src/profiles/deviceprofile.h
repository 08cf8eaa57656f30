#pragma once

#include <QString>
#include <QStringList>

// The profile a job is made for, as the program names it to the transcoder:
// the profile file's name in an option of the transcoder's own, ahead of the
// row's argument list. The row never stores it, so stored rows, the
// settings dialog and the list's rules know nothing of it. The transcoder
// reads the limits of the profile's device (a phone, a player) from that
// file in its own installation's "profile" folder: a size or bitrate the
// user changed within the profile keeps the device's limits.
namespace DeviceProfile {

inline const QString kOption = QStringLiteral("-device_profile");

// A bare file name of the "profile" folder: not empty, no folder of its own
// and no way out of the folder.
bool isPlainName(const QString &fileName);

// What the transcoder is started with: the option and fileName in front of
// arguments; arguments alone when fileName is empty.
QStringList launchArguments(const QString &fileName, const QStringList &arguments);

} // namespace DeviceProfile
