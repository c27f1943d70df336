/*
 * Runs one modal dialog per call; setPicture() replaces the dialog's model, so initialise() has to
 * follow it.
 */
#include "app/print_launcher.h"

#include <memory>

#include "app/print_dialog.h"

namespace tapestra::app {

void PrintLauncher::run(QWidget* parent) {
  const auto dialog = std::make_unique<PrintDialog>(parent);
  dialog->setJobTitle(title);
  dialog->setPicture(picture ? *picture : Bitmap());
  dialog->initialise();
  dialog->exec();
}

}  // namespace tapestra::app
