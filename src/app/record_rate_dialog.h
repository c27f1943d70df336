#pragma once
// The Record command's small dialog: the line rate from the modems' list, frames per second and
// how long the last frame stays, with the time the recording of the file will take. Its values
// are session::RecordOptions; their rules are the session's.

#include <QDialog>
#include <cstdint>

#include "session/record_options.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace tapestra::app {

class RecordRateDialog : public QDialog {
  Q_OBJECT
 public:
  // `bytes`: what the file plays, for the time shown.
  RecordRateDialog(const session::RecordOptions& current, std::int64_t bytes,
                   QWidget* parent = nullptr);

  session::RecordOptions options() const;

  QComboBox* baud() const { return baud_; }
  QSpinBox* fps() const { return fps_; }
  QDoubleSpinBox* hold() const { return hold_; }
  QLabel* duration() const { return duration_; }

 private:
  void showDuration();

  session::RecordOptions current_;
  std::int64_t bytes_;
  QComboBox* baud_;
  QSpinBox* fps_;
  QDoubleSpinBox* hold_;
  QLabel* duration_;
};

}  // namespace tapestra::app
