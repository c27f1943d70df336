#pragma once
// Small files the window tests play, save and load, written into a test's temporary folder.

#include <QByteArray>
#include <QString>

namespace tapestra::app::testing {

// Writes bytes to a file; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// A one-page piece of art: colours, a box-drawing row, a cursor move.
QByteArray onePageArt();
// `rows` text rows ending in CR LF, each row "row N" in a changing colour: more than 25 rows
// overflow into further pages.
QByteArray rowsArt(int rows);

// A PSF1 font of 256 glyphs of 8 x `height` pixels, every glyph a different pattern.
QByteArray psf1Font(int height);

// Runs a program; returns its exit code (-1 when it could not start) and its error output.
int runProgram(const QString& program, const QStringList& args, QString* errors = nullptr);

}  // namespace tapestra::app::testing
