/*
 * Decides when the automatic update check is due and what the update tool is given. A cycle's
 * length in days is compared with the days since the last check. That last check is rebuilt from
 * the stored ISO date, the older day-of-year number, or both. The tool's addresses are resolved
 * against the home page.
 */
#include "updateschedule.h"

#include <QUrl>

#include "folders/folderpath.h"
#include "mainwindow/version.h"

namespace {

constexpr int kDaysInWeek = 7;

// Paths on the maker's server. The update tool saves the installer under a
// name of its own, which the next start of the program removes.
const char kUpdateCheckPath[] = "/update/quillora.php";
const char kInstallerPath[] = "/download/Quillora.exe";

QString onMakersServer(const char *path)
{
    return QUrl(QLatin1String(kHomePageUrl)).resolved(QUrl(QLatin1String(path))).toString();
}

// Tries this year's and then last year's copy of the day. A copy must stay in its own year, since
// day 366 of a common year spills into the next one, and it must not be after today. For example,
// day 40 asked on day 20 is ahead this year, so last year's day 40 is taken.
QDate dayOfYearOnOrBefore(int day, QDate today)
{
    for (int year = today.year(); year >= today.year() - 1; --year) {
        const QDate candidate = QDate(year, 1, 1).addDays(day - 1);
        if (candidate.year() == year && candidate <= today)
            return candidate;
    }
    // Day 366 of a year after a common year: the last day of that year.
    return QDate(today.year() - 1, 12, 31);
}

} // namespace

int UpdateSchedule::cycleDays(int cycleIndex, QDate today)
{
    switch (cycleIndex) {
    case EveryWeek:
        return kDaysInWeek;
    case EveryMonth:
        // The month cycle is today's month length, so 28 days in a 28-day month and 31 in a 31-day
        // one.
        return today.daysInMonth();
    case EveryDay:
    default:
        return 1;
    }
}

bool UpdateSchedule::isDue(int cycleIndex, QDate lastCheck, QDate today)
{
    // A last check after today (a clock set back) makes the check due at once. A weekly cycle is
    // due at 7 days and not at 6.
    const qint64 elapsed = lastCheck.daysTo(today);
    return elapsed < 0 || elapsed >= cycleDays(cycleIndex, today);
}

QDate UpdateSchedule::lastCheck(const QVariant &storedDate, const QVariant &storedDay, QDate today)
{
    bool dayIsNumber = false;
    const int day = storedDay.toString().trimmed().toInt(&dayIsNumber);
    const bool dayUsable = dayIsNumber && day >= 1 && day <= 366;

    const QDate date = QDate::fromString(storedDate.toString().trimmed(), Qt::ISODate);
    // The stored date wins unless a usable day disagrees with it. Then the day is taken, as its
    // latest copy not after today.
    if (date.isValid() && (!dayUsable || date.dayOfYear() == day))
        return date;
    if (dayUsable)
        return dayOfYearOnOrBefore(day, today);
    return QDate();
}

QString UpdateSchedule::dateText(QDate date)
{
    return date.toString(Qt::ISODate);
}

QStringList UpdateSchedule::toolArguments(const QString &handoffFolder)
{
    return {
        QStringLiteral("-p1"),
        onMakersServer(kUpdateCheckPath),
        QStringLiteral("-p2"),
        onMakersServer(kInstallerPath),
        QStringLiteral("-p3"),
        FolderPath::withTrailingSeparator(handoffFolder),
        QStringLiteral("-v"),
        QLatin1String(kProductVersion),
    };
}
