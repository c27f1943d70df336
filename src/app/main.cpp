// tapestra: the window program. `tapestra [FILE]` opens FILE as the File command would; a FILE
// that is not there is reported in a box and the window starts without a file. The options,
// the hidden ones of the screenshot script too, are those of session/window_arguments.h.

#include <QApplication>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>
#include <string_view>

#include "app/main_window.h"
#include "platform/version.h"
#include "session/window_arguments.h"

namespace {

// Parses the words after the program's name; -1 to go on, else the exit status (0 after
// --help or --version, 2 for bad arguments).
int parseArguments(CLI::App& cli, int argc, char** argv) {
  try {
    cli.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "tapestra: %s\nRun \"tapestra --help\" for the options.\n", e.what());
    return 2;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli(tapestra::session::kWindowDescription, "tapestra");
  tapestra::session::WindowArgs args;
  tapestra::session::addWindowOptions(cli, args);
  // --help and --version answer without a display; anything else is read after Qt has taken
  // its own options (-platform, -display, ...) out of argv.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") break;
    if (a == "--help" || a == "-h" || a == "--version") return parseArguments(cli, argc, argv);
  }

  QApplication app(argc, argv);
  // The settings (zoom, recent files) live in ~/.config/Tapestra/Tapestra.conf.
  QApplication::setOrganizationName("Tapestra");
  QApplication::setApplicationName("Tapestra");
  QApplication::setApplicationVersion(tapestra::kVersion);
  QApplication::setDesktopFileName("tapestra");
  if (const int status = parseArguments(cli, argc, argv); status >= 0) return status;
  const QString file = QString::fromLocal8Bit(args.file);
  const QString grabPath = QString::fromLocal8Bit(args.grab);
  const QString fontName = QString::fromLocal8Bit(args.font);
  const QString zoom = QString::fromLocal8Bit(args.zoom);
  const int slowDown = args.slowDown;

  tapestra::app::MainWindow form;
  form.showMaximized();
  if (!fontName.isEmpty() && !form.useBitmapFont(fontName)) return 1;
  if (!zoom.isEmpty()) {
    bool ok = false;
    const int factor = zoom.toInt(&ok);
    if (zoom == "fit") {
      form.setZoom(tapestra::app::ZoomModel::kFitStored);
    } else if (ok && factor >= 1 && factor <= 8) {
      form.setZoom(factor);
    } else {
      std::fputs("tapestra: --zoom takes 1 to 8 or fit\n", stderr);
      return 2;
    }
  }
  if (slowDown >= 0) form.controlPanel->slowDownField->setValue(slowDown);
  if (!file.isEmpty()) form.openFile(file);
  if (!grabPath.isEmpty()) {
    QTimer::singleShot(200, &form, [&] {
      if (form.commands().available(tapestra::app::Command::Play))
        form.run(tapestra::app::Command::Play);
      const bool saved = form.grab().save(grabPath, "PNG");
      if (!saved) std::fprintf(stderr, "tapestra: cannot write %s\n", qPrintable(grabPath));
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
