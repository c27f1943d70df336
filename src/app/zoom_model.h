#pragma once
// How much the display area magnifies the pictures: a whole factor 1 to 8, or "Fit" (the
// largest whole factor that shows the page whole). Free of Qt, so that the rules are tested
// without a window.

#include "platform/geometry.h"

namespace tapestra::app {

class ZoomModel {
 public:
  static constexpr int kMinFactor = 1;
  static constexpr int kMaxFactor = 8;
  // The stored form: 0 is Fit, 1 to 8 a factor; anything else reads as 1.
  static constexpr int kFitStored = 0;

  // The largest whole factor 1 to 8 at which `content` fits into `area`; 1 when even the
  // natural size does not fit or there is nothing to show.
  static int fitFactor(Size content, Size area);

  bool fit() const { return fit_; }
  // The factor chosen (meaningless while fit() is set).
  int chosenFactor() const { return factor_; }
  // The factor painted with: the chosen one, or the fit of `content` into `area`.
  int factor(Size content, Size area) const { return fit_ ? fitFactor(content, area) : factor_; }

  void setFactor(int factor);
  void setFit() { fit_ = true; }
  // One step up or down from the factor painted with; leaves Fit.
  void zoomIn(Size content, Size area) { setFactor(factor(content, area) + 1); }
  void zoomOut(Size content, Size area) { setFactor(factor(content, area) - 1); }

  int stored() const { return fit_ ? kFitStored : factor_; }
  void restore(int stored);

 private:
  bool fit_ = false;
  int factor_ = 1;
};

}  // namespace tapestra::app
