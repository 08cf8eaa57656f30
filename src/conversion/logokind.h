#pragma once

#include <QByteArray>
#include <QString>

// The kinds of picture a logo may be: those the editor's logo dialog offers
// (PNG, JPEG, BMP, GIF, TIFF, WebP), told by the file's first bytes and
// never by its name. A reader that picks its kind by content would take
// other files for pictures too, among them an SVG drawing, which draws the
// files it names into itself from wherever they lie. The editor and the
// transcoder read a logo only as one of these.
namespace LogoKind {

// Enough of a file's start to tell its kind.
constexpr int kHeadBytes = 16;

// The kind the bytes at a file's start belong to, by Qt's name for its
// reader ("png", "jpeg", "bmp", "gif", "tiff", "webp"); empty for any other.
QByteArray of(const QByteArray &head);

// Why a file whose start is head is no logo, in words for the user; empty
// for a picture of one of the kinds.
QString refusal(const QByteArray &head);

// The names the logo dialog offers, for its file name filter.
QString dialogFilter();

} // namespace LogoKind
