/*
 * Parses the updater's command line into UpdateArguments in one pass. "--batch" stands alone, and
 * every other known word takes the next word as its value. An unknown word, a missing value or a
 * bad number fails at once with a message in error. After the loop, the required values are
 * checked in a fixed order, so the first missing one is reported. out is written only on success.
 */
#include "updatearguments.h"

#include <QDir>

#include "versionnumber.h"

namespace skelbrin {

namespace {

const QString kBatchSwitch = "--batch";
const QString kTimeLimitOption = "--time-limit";
const QString kWindowOption = "--window";
const QString kOwnerOption = "--owner";

// Needs a host as well as an http or https scheme, so "https:foo" fails.
bool isWebAddress(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == "http" || url.scheme() == "https");
}

} // namespace

QString usageText() {
    return QString("usage: skelbrin -p1 CHECK-ADDRESS -p2 INSTALLER-ADDRESS -p3 HAND-OFF-FOLDER -v "
                   "VERSION [--batch] [--time-limit SECONDS (default %1)] [--window ID] "
                   "[--owner PID]")
        .arg(kDefaultTimeLimitSeconds);
}

bool parseUpdateArguments(const QStringList &arguments, UpdateArguments *out, QString *error) {
    UpdateArguments parsed;
    QString check;
    QString installer;
    bool haveFolder = false;
    bool haveVersion = false;

    for (int i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments.at(i);
        if (word == kBatchSwitch) {
            parsed.batch = true;
            continue;
        }
        const bool known = word == "-p1" || word == "-p2" || word == "-p3" || word == "-v" ||
                           word == kTimeLimitOption || word == kWindowOption ||
                           word == kOwnerOption;
        if (!known) {
            *error = QString("Unknown argument \"%1\".").arg(word);
            return false;
        }
        // A value-taking word at the end of the list, such as a lone "-v", fails here instead of
        // reading past the end.
        if (i + 1 >= arguments.size()) {
            *error = QString("\"%1\" needs a value.").arg(word);
            return false;
        }
        // The pre-increment consumes the value, so it is never read as an option; a repeated
        // option keeps its last value.
        const QString value = arguments.at(++i);
        if (word == "-p1") {
            check = value;
        } else if (word == "-p2") {
            installer = value;
        } else if (word == "-p3") {
            parsed.handOffFolder = value;
            haveFolder = true;
        } else if (word == kWindowOption || word == kOwnerOption) {
            bool number = false;
            const qint64 id = value.toLongLong(&number);
            // Zero and negatives fail, since 0 means "not given" in UpdateArguments; "--owner 0"
            // is an error.
            if (!number || id <= 0) {
                *error = QString("\"%1\" needs a number.").arg(word);
                return false;
            }
            if (word == kWindowOption)
                parsed.ownerWindow = quint64(id);
            else
                parsed.ownerPid = id;
        } else if (word == kTimeLimitOption) {
            bool number = false;
            parsed.timeLimitSeconds = value.toInt(&number);
            if (!number || parsed.timeLimitSeconds <= 0) {
                *error = QString("\"%1\" needs a number of seconds.").arg(word);
                return false;
            }
        } else {
            parsed.currentVersion = value;
            haveVersion = true;
        }
    }

    // In strict mode a malformed address gives an invalid QUrl, and a missing -p1 leaves an empty
    // one with no host; isWebAddress rejects both.
    parsed.checkUrl = QUrl(check, QUrl::StrictMode);
    parsed.installerUrl = QUrl(installer, QUrl::StrictMode);
    if (!isWebAddress(parsed.checkUrl)) {
        *error = "The update-check address (-p1) is missing or is not an http or https address.";
        return false;
    }
    if (!isWebAddress(parsed.installerUrl)) {
        *error = "The installer address (-p2) is missing or is not an http or https address.";
        return false;
    }
    // Trimmed, so a folder of only spaces counts as missing.
    if (!haveFolder || parsed.handOffFolder.trimmed().isEmpty()) {
        *error = "The hand-off folder (-p3) is missing.";
        return false;
    }
    if (!haveVersion || !VersionNumber::parse(parsed.currentVersion).isValid()) {
        *error = "The program version (-v) is missing or is not a version number.";
        return false;
    }
    // A relative folder is resolved against the current working directory before out receives it.
    parsed.handOffFolder = QDir(parsed.handOffFolder).absolutePath();
    *out = parsed;
    return true;
}

} // namespace skelbrin
