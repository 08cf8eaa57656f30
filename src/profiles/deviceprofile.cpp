/*
 * Checks that a profile file name is a bare name within its folder, and puts the profile option
 * and that name ahead of the transcoder arguments.
 */
#include "deviceprofile.h"

namespace DeviceProfile {

bool isPlainName(const QString &fileName) {
    return !fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) &&
           !fileName.contains(QLatin1Char('\\')) && fileName != QLatin1String("..") &&
           fileName != QLatin1String(".");
}

QStringList launchArguments(const QString &fileName, const QStringList &arguments) {
    if (fileName.isEmpty())
        return arguments;
    return QStringList{kOption, fileName} + arguments;
}

} // namespace DeviceProfile
