#include "logopicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "conversion/logokind.h"

namespace parlane {

namespace LogoPicture {

namespace {

// Far above any logo: a file this large is no picture for a corner.
constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

} // namespace

QImage read(const QString &path, QString *why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return QImage();
    }
    if (file.size() > kMaxBytes) {
        *why = QStringLiteral("the file is too large for a logo");
        return QImage();
    }
    // Read once: the bytes whose kind is told are the bytes decoded.
    QByteArray bytes = file.readAll();
    const QString refused = LogoKind::refusal(bytes.left(LogoKind::kHeadBytes));
    if (!refused.isEmpty()) {
        *why = refused;
        return QImage();
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, LogoKind::of(bytes.left(LogoKind::kHeadBytes)));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        *why = reader.errorString();
    return picture;
}

} // namespace LogoPicture

} // namespace parlane
