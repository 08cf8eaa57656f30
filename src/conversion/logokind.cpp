/*
 * Tells a logo's picture kind from the first bytes of its file, comparing them with fixed
 * signatures and checking WebP by its RIFF form. refusal asks of first, so a file is refused
 * exactly when of finds no kind, and then words why for the user.
 */
#include "logokind.h"

namespace LogoKind {

namespace {

struct Signature {
    const char *kind;
    QByteArray start;
};

// The first matching signature wins; GIF and TIFF each have two accepted starts.
const Signature kSignatures[] = {
    {"png", QByteArrayLiteral("\x89PNG\r\n\x1a\n")},
    {"jpeg", QByteArrayLiteral("\xff\xd8\xff")},
    {"gif", QByteArrayLiteral("GIF87a")},
    {"gif", QByteArrayLiteral("GIF89a")},
    {"bmp", QByteArrayLiteral("BM")},
    {"tiff", QByteArrayLiteral("II*\0")},
    {"tiff", QByteArrayLiteral("MM\0*")},
};

// WebP: a RIFF file whose form is "WEBP".
constexpr int kRiffFormAt = 8;

const QString kOffered = QStringLiteral("PNG, JPEG, BMP, GIF, TIFF or WebP");

} // namespace

QByteArray of(const QByteArray &head) {
    for (const Signature &signature : kSignatures) {
        if (head.startsWith(signature.start))
            return signature.kind;
    }
    // The form sits at bytes 8 to 11, so a head shorter than 12 bytes never counts as WebP.
    if (head.startsWith("RIFF") && head.mid(kRiffFormAt, 4) == "WEBP")
        return "webp";
    return QByteArray();
}

QString refusal(const QByteArray &head) {
    if (!of(head).isEmpty())
        return QString();
    // Trimming and lower case let a drawing that opens with blank space or "<!DOCTYPE svg" still
    // get the SVG wording.
    const QByteArray text = head.trimmed().toLower();
    if (text.startsWith("<?xml") || text.startsWith("<svg") || text.startsWith("<!doctype svg"))
        return QStringLiteral("the file is an SVG drawing, which can draw other files into it; a "
                              "logo is read only as a %1 picture, so this one is refused")
            .arg(kOffered);
    return QStringLiteral("the file is no %1 picture, the kinds a logo may be, so it is refused")
        .arg(kOffered);
}

QString dialogFilter() {
    return QStringLiteral(
        "Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.webp);;All files (*)");
}

} // namespace LogoKind
