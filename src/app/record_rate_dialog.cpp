/*
 * Fills its controls from the starting options, then works out the recording time afresh from them
 * when the rate or the hold changes. The time shown and the caller's result both come from
 * options(), so they agree on the values used.
 */
#include "app/record_rate_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace tapestra::app {

RecordRateDialog::RecordRateDialog(const session::RecordOptions& current, std::int64_t bytes,
                                   QWidget* parent)
    : QDialog(parent), current_(session::offeredRecordOptions(current)), bytes_(bytes) {
  setObjectName("recordRateDialog");
  setWindowTitle("Record");

  baud_ = new QComboBox(this);
  baud_->setObjectName("baud");
  for (int b : session::kRecordBauds) baud_->addItem(QString::number(b), b);
  // findData gives -1 for a rate missing from the list. That would leave nothing selected and
  // options() reading 0 baud, which is why the list is filled first and current_ comes from
  // offeredRecordOptions.
  baud_->setCurrentIndex(baud_->findData(current_.baud));

  fps_ = new QSpinBox(this);
  fps_->setObjectName("fps");
  // The range precedes the value because a spin box clamps to the range it has at that moment, and
  // Qt's default ends at 99.
  fps_->setRange(session::kMinFps, session::kMaxFps);
  fps_->setValue(current_.fps);

  hold_ = new QDoubleSpinBox(this);
  hold_->setObjectName("hold");
  hold_->setDecimals(2);
  hold_->setRange(0, session::kMaxHoldHundredths / 100.0);
  hold_->setSingleStep(0.5);
  hold_->setSuffix(" s");
  hold_->setValue(current_.holdHundredths / 100.0);

  duration_ = new QLabel(this);
  duration_->setObjectName("duration");

  auto* form = new QFormLayout;
  form->addRow("&Rate (baud):", baud_);
  form->addRow("&Frames per second:", fps_);
  form->addRow("&Hold the last frame:", hold_);
  form->addRow("Recording takes:", duration_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&Record");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // Connected only after the controls have their starting values, so the first text needs the
  // explicit call below.
  connect(baud_, &QComboBox::currentIndexChanged, this, &RecordRateDialog::showDuration);
  connect(hold_, &QDoubleSpinBox::valueChanged, this, &RecordRateDialog::showDuration);
  showDuration();
}

session::RecordOptions RecordRateDialog::options() const {
  // Starting from current_ keeps any option that has no control here.
  session::RecordOptions o = current_;
  o.baud = baud_->currentData().toInt();
  o.fps = fps_->value();
  // Rounding matters because the product can fall just short: 0.29 * 100 is 28.999999999999996,
  // which a plain cast would cut to 28.
  o.holdHundredths = int(std::lround(hold_->value() * 100));
  return o;
}

void RecordRateDialog::showDuration() {
  duration_->setText(QString::fromStdString(
      session::durationText(session::recordingHundredths(bytes_, options()))));
}

}  // namespace tapestra::app
