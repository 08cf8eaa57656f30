#pragma once

#include <QByteArray>
#include <QString>

class HeldFile;

// How a finished file gets its name on the user's drive: never replacing a
// file that has come under that name, on drives that have no rename without
// replacing and no hard links as well (FAT and exFAT through FUSE, many
// desktop and phone mounts), and on the drive for good before the name says
// that it is there. The transcoder and the program share it.
namespace FilePublish {

// Gives the file the name to unless a file has that name by now, and only
// the file itself: its descriptor gets a new link where the drive keeps
// hard links; elsewhere, closed first (drives that refuse to rename an open
// file), it is renamed by a rename that never replaces where the drive has
// one, else the name is claimed with a new empty file of our own that a
// plain rename then replaces; before that claim the file takes the name
// beforeClaim, when one is given. 0, or the reason (EEXIST when the name is
// taken: the file keeps its old name and stays open; HeldFile::kNameLost
// when its name no longer led to it, or something else turned up under to
// in its place, which is then left there unless it is a link). A claim
// never stays behind when the rename fails.
int withoutReplacing(HeldFile &file, const QString &to, const QString &beforeClaim = QString());

// Gives the file at from (a file of ours) the name to where to is still the
// claim of a publish that was ended before its rename: an empty file of
// ours. 0, or the reason (EEXIST when either is anything else: it is then
// left as it is; HeldFile::kNameLost when another file took from's place).
int finishClaim(const QString &from, const QString &to);

// Puts the data of the open file fd on the drive: 0, or the reason. A file
// of a kind that cannot be synced counts as synced.
int syncData(int fd);

// Puts the folder's entries (a new name) on the drive; drives that cannot
// are left as they are.
void syncFolder(const QString &folder);

// Writes bytes as the new file path, whole or not at all, as
// SafeFile::writeNew does, and syncs the folder after. 0, or the reason.
// What earlier writers into the folder left when they were ended before
// their file had its name goes first, or takes the name it claimed.
int writeNew(const QString &path, const QByteArray &bytes);

} // namespace FilePublish
