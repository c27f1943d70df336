/*
 * Builds art and font bytes in memory, moves them to and from files, and runs programs for the
 * tests.
 */
#include "app/fixtures.h"

#include <QFile>
#include <QProcess>

namespace tapestra::app::testing {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty array as an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray onePageArt() {
  QByteArray art;
  art += "\x1b[0;1;31mRed \x1b[32mGreen \x1b[0;44;33mon blue\x1b[0m\r\n";
  art += "\xc9\xcd\xcd\xcd\xcd\xbb \xb0\xb1\xb2\xdb\r\n";
  art += "\x1b[5Cmoved\x1b[1;35mX\r\n";
  return art;
}

QByteArray rowsArt(int rows) {
  QByteArray art;
  for (int i = 0; i < rows; ++i) {
    // The colours run from 31 to 37 and repeat after seven rows: row 8 has 31 again.
    art += "\x1b[" + QByteArray::number(31 + i % 7) + "mrow " + QByteArray::number(i + 1) + "\r\n";
  }
  return art;
}

QByteArray psf1Font(int height) {
  QByteArray font;
  font += char(0x36);
  font += char(0x04);
  font += char(0);  // 256 glyphs, no Unicode table
  font += char(height);
  for (int glyph = 0; glyph < 256; ++glyph) {
    // As 7 is odd, glyph * 7 differs modulo 256 for all 256 glyphs, so their top rows differ.
    for (int y = 0; y < height; ++y) font += char((glyph * 7 + y * 13) & 0xFF);
  }
  return font;
}

int runProgram(const QString& program, const QStringList& args, QString* errors) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  p.waitForFinished(60000);
  if (errors) *errors = QString::fromLocal8Bit(p.readAllStandardError());
  // A crash gives -1 too, like a failed start.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace tapestra::app::testing
