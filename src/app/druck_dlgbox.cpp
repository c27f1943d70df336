/*
 * Runs a new modal print dialog for each call, giving it title and picture before FormCreate().
 */
#include "app/druck_dlgbox.h"

#include <memory>

#include "app/prn_dialog.h"

namespace tapestra::app {

void TDruckDlgbox::Execute(QWidget* parent) {
  const auto dialog = std::make_unique<TPrn>(parent);
  dialog->setJobTitle(title);
  dialog->setPicture(pic ? *pic : Bitmap());
  dialog->FormCreate();
  dialog->exec();
}

}  // namespace tapestra::app
