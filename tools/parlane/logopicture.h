#pragma once

#include <QImage>
#include <QString>

namespace parlane {

// A logo picture the user chose, read as one of the kinds the logo dialog
// offers (LogoKind), by that kind's reader alone: never by a reader that
// its content or its name would pick, which for an SVG drawing would open
// the files it names and draw them in.
namespace LogoPicture {

// The picture at path, upright; a null image with why (in words for the
// user) when it is none of those kinds or cannot be read.
QImage read(const QString &path, QString *why);

} // namespace LogoPicture

} // namespace parlane
