#pragma once
// The print dialog component `TDruckDlgbox`: hands a picture to a fresh print dialog `TPrn` and
// runs it modally. The main window keeps one and sets `pic` before each Execute.

#include <QObject>
#include <QString>
#include <QWidget>

#include "platform/bitmap.h"

namespace tapestra::app {

class TDruckDlgbox : public QObject {
  Q_OBJECT

 public:
  explicit TDruckDlgbox(QObject* owner = nullptr) : QObject(owner) {}

  // The picture to print; neither copied nor owned here. The caller keeps it alive while
  // Execute runs. No picture prints as an empty one.
  const Bitmap* pic = nullptr;
  // The print job's title: the name of the file the picture was made of.
  QString title;

  // Creates the dialog, gives it the picture, initialises it (an error there is shown and the
  // dialog still opens), shows it modally and destroys it. Errors of creating the dialog or
  // assigning the picture reach the caller.
  void Execute(QWidget* parent = nullptr);
};

}  // namespace tapestra::app
