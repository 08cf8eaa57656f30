#include "korvexline.h"

#include <QList>
#include <QPair>

namespace {

const QString kVerdict = QString::fromLatin1(KorvexLine::kVerdictOpening);
const QString kNote = kVerdict + QStringLiteral("note: ");
const QString kLack = kVerdict + QStringLiteral("lacks: ");
const QString kSavedAs =
    kVerdict + QStringLiteral("the name was taken while converting; the output is saved as: ");

// Line breaks would cut the line apart; "%" is coded so that the coding can
// be undone. Everything else stays readable in the log.
const QList<QPair<QString, QString>> kCoded = {
    {QStringLiteral("%"), QStringLiteral("%25")},
    {QStringLiteral("\r"), QStringLiteral("%0D")},
    {QStringLiteral("\n"), QStringLiteral("%0A")},
};

} // namespace

namespace KorvexLine {

QString verdict(const QString &reason) {
    return kVerdict + reason;
}

QString note(const QString &text) {
    return kNote + text;
}

QString lack(const QString &what) {
    return kLack + what;
}

QString savedAs(const QString &fileName) {
    QString coded = fileName;
    for (const auto &[plain, code] : kCoded)
        coded.replace(plain, code);
    return kSavedAs + coded;
}

Kind kindOf(const QString &line) {
    // The other openings begin as the verdict's does.
    if (line.startsWith(kNote))
        return Kind::Note;
    if (line.startsWith(kLack))
        return Kind::Lack;
    if (line.startsWith(kSavedAs))
        return Kind::SavedAs;
    if (line.startsWith(kVerdict))
        return Kind::Verdict;
    return Kind::Other;
}

QString text(const QString &line) {
    switch (kindOf(line)) {
    case Kind::Note:
        return line.mid(kNote.size()).trimmed();
    case Kind::Lack:
        return line.mid(kLack.size()).trimmed();
    case Kind::Verdict:
        return line.mid(kVerdict.size()).trimmed();
    case Kind::SavedAs:
    case Kind::Other:
        break;
    }
    return QString();
}

QString savedAsName(const QString &line) {
    if (kindOf(line) != Kind::SavedAs)
        return QString();
    QString name = line.mid(kSavedAs.size());
    // The other way round, "%25" last: "%250A" stands for "%0A".
    for (auto code = kCoded.crbegin(); code != kCoded.crend(); ++code)
        name.replace(code->second, code->first);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return QString();
    return name;
}

} // namespace KorvexLine
