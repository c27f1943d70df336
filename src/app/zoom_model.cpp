/*
 * Keeps either a chosen factor or the Fit mode, and computes the fit anew from the sizes passed
 * in.
 */
#include "app/zoom_model.h"

#include <algorithm>

namespace tapestra::app {

int ZoomModel::fitFactor(Size content, Size area) {
  if (content.width <= 0 || content.height <= 0) return kMinFactor;
  // Whole division rounds down: a 640 x 400 page in a 1920 x 1080 area gives 3 and 2, so the
  // factor is 2.
  const long long byWidth = area.width / content.width;
  const long long byHeight = area.height / content.height;
  return int(std::clamp<long long>(std::min(byWidth, byHeight), kMinFactor, kMaxFactor));
}

void ZoomModel::setFactor(int factor) {
  fit_ = false;
  factor_ = std::clamp(factor, kMinFactor, kMaxFactor);
}

void ZoomModel::restore(int stored) {
  if (stored == kFitStored) {
    fit_ = true;
    factor_ = kMinFactor;
  } else if (stored >= kMinFactor && stored <= kMaxFactor) {
    setFactor(stored);
  } else {
    setFactor(kMinFactor);
  }
}

}  // namespace tapestra::app
