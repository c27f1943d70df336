#pragma once
// The print launcher: hands a picture to a fresh print dialog and runs it
// modally. The main window keeps one and sets `picture` before each run.

#include <QObject>
#include <QString>
#include <QWidget>

#include "platform/bitmap.h"

namespace tapestra::app {

class PrintLauncher : public QObject {
  Q_OBJECT

 public:
  explicit PrintLauncher(QObject* owner = nullptr) : QObject(owner) {}

  // The picture to print; neither copied nor owned here. The caller keeps it alive while
  // run() runs. No picture prints as an empty one.
  const Bitmap* picture = nullptr;
  // The print job's title: the name of the file the picture was made of.
  QString title;

  // Creates the dialog, gives it the picture, initialises it (an error there is shown and the
  // dialog still opens), shows it modally and destroys it. Errors of creating the dialog or
  // assigning the picture reach the caller.
  void run(QWidget* parent = nullptr);
};

}  // namespace tapestra::app
