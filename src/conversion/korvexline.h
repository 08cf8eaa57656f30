#pragma once

#include <QString>

// The lines of its own that the transcoder writes among ffmpeg's, and how
// the program reads them. A verdict ("korvex: REASON") ends the job with its
// reason; a note ("korvex: note: ...") tells something and never ends it; a
// lack ("korvex: lacks: ...") names what the output will be without; a
// saved-as line names the file the output went to when its own name was
// taken meanwhile.
namespace KorvexLine {

enum class Kind { Other, Verdict, Note, Lack, SavedAs };

// The verdict's opening as plain bytes, for words written where no QString
// may be made (a child between fork and exec).
inline constexpr char kVerdictOpening[] = "korvex: ";

QString verdict(const QString &reason);
QString note(const QString &text);
QString lack(const QString &what);
// Without its line break: the name's own line breaks are coded.
QString savedAs(const QString &fileName);

Kind kindOf(const QString &line);
// What a verdict, note or lack says after its opening, trimmed; empty for
// any other line.
QString text(const QString &line);
// The file name a saved-as line tells; empty for any other line, and for a
// name that is not one file's name.
QString savedAsName(const QString &line);

} // namespace KorvexLine
