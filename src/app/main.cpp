// tapestra: the window program. `tapestra [FILE]` opens FILE as the File command would; a FILE
// that is not there is reported in a box and the window starts without a file.
// Hidden options for the screenshot script: `--font NAME|PATH` starts with that bitmap font as
// if the Font command had chosen it; `--grab OUT.png FILE` plays FILE, saves a picture of the
// window and quits; `--slowdown N` puts N into the slow-down field; `--zoom N|fit` zooms the
// display area as the menu does (and keeps it).

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>

#include "app/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The settings (zoom, recent files) live in ~/.config/Tapestra/Tapestra.conf.
  QApplication::setOrganizationName("Tapestra");
  QApplication::setApplicationName("Tapestra");
  QApplication::setApplicationVersion("1.0");
  QApplication::setDesktopFileName("tapestra");

  QString file;
  QString grabPath;
  QString fontName;
  QString zoom;
  int slowDown = -1;
  const QStringList args = QApplication::arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--grab" && i + 1 < args.size()) {
      grabPath = args[++i];
    } else if (args[i] == "--slowdown" && i + 1 < args.size()) {
      slowDown = args[++i].toInt();
    } else if (args[i] == "--zoom" && i + 1 < args.size()) {
      zoom = args[++i];
    } else if (args[i] == "--font" && i + 1 < args.size()) {
      fontName = args[++i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      std::puts("usage: tapestra [FILE.ans]");
      return 0;
    } else if (file.isEmpty()) {
      file = args[i];
    } else {
      std::fputs("usage: tapestra [FILE.ans]\n", stderr);
      return 2;
    }
  }

  tapestra::app::TForm1 form;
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
  if (slowDown >= 0) form.SpinEdit1->setValue(slowDown);
  if (!file.isEmpty()) form.openFile(file);
  if (!grabPath.isEmpty()) {
    QTimer::singleShot(200, &form, [&] {
      if (form.BitBtn5->isEnabled()) form.BitBtn5Click();
      const bool saved = form.grab().save(grabPath, "PNG");
      if (!saved) std::fprintf(stderr, "tapestra: cannot write %s\n", qPrintable(grabPath));
      QApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
