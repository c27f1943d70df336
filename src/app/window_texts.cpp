/*
 * Builds the help and the greeting afresh on each call, as lists of lines joined into one string.
 * The help takes its single-command lines from the header's constants and writes the rest in
 * place.
 */
#include "app/window_texts.h"

#include <QStringList>

#include "platform/version.h"

namespace tapestra::app {

namespace {
// A lone carriage return with no line feed, so code that splits these texts must break at
// character 13.
constexpr QChar kCR = QChar(13);
}  // namespace

QString helpText() {
  // Being a QString, q also turns the + between the literals around it into string concatenation.
  const QString q = QStringLiteral("\"");
  // Order here is the order shown. Entries of "" or one space become blank lines, and long entries
  // continue in the next one by indentation alone.
  const QStringList lines = {
      " Key Functions : ",
      " " + QString(51, '-') + " ",
      " ",
      kHelpControlPanel,
      kHelpScrollBars,
      kHelpFullScreen,
      kHelpFile,
      kHelpPlay,
      kHelpSave,
      kHelpPrint,
      kHelpFont,
      kHelpExit,
      " ",
      " DOS FontName = " + q + "TERMINAL" + q + " ",
      " DOS FontSize = " + q + "4" + q + " or " + q + "11" + q + " @ 800*600",
      "",
      " Use " + q + "Save and Play" + q + " for capturing ANSI pictures > 25 Lines. => slower",
      "",
      "More Infos: see " + q + "file_id.diz" + q + ".",
      "",
      " Esc = Stop the playback (X and the close box: stop, then close) ",
      " Space = Pause / resume the playback; paused: Right = one byte, Down = to the line end, ",
      "   PgDn = to the next page; the slider under the picture winds it to a place ",
      kHelpSauce,
      " Ctrl++ / Ctrl+- / Ctrl+0 = Zoom in / out / natural size ",
      " Right click on the picture: zoom 1x to 8x or Fit, recent files, ",
      "   drawing the bytes after the end-of-file marker ",
      " Drop an ANSI file (or its GIF picture) on the window to open it ",
      " R = Record the playback at a modem rate as an animated GIF (Esc stops, keeps it); ",
      "   also \"Record...\" on the right click ",
      " G = Gallery of the folder's ANSI files, a folder's or a pack's (also on right click) ",
      " W = Scene view: the whole piece as the scene draws it, at its own width, in its ",
      "   colours and font; Save writes it as PNG or GIF (also on right click) ",
      " ",
      QStringLiteral(" Tapestra %1 ").arg(QString::fromLatin1(kVersion)),
  };
  return lines.join(kCR);
}

// The three entries give two separators, which stand side by side around the empty middle line;
// none follows the last line.
QString greetingText() {
  const QStringList lines = {
      " :-)      !!! GREETINGS TO \"Quorvin\" !!!      (-: ",
      "",
      " Thank you for the inspiration and help ! ",
  };
  return lines.join(kCR);
}

}  // namespace tapestra::app
