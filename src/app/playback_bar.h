#pragma once
// The bar under the display area: the playback's position as a slider in bytes of the file. It
// follows the playback's transport; moving it (a drag, a click beside the handle) seeks there,
// and the playback pauses at that byte. Without a running playback it shows where the last one
// ended and cannot be moved.

#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "render/transport.h"

namespace tapestra::app {

class PlaybackBar : public QWidget {
  Q_OBJECT
 public:
  PlaybackBar(render::Transport& transport, QWidget* parent = nullptr);

  QSlider* slider() const { return slider_; }
  // The byte the slider stands for now.
  std::int64_t position() const;
  // Reads the transport's position and length again.
  void follow();
  // While a playback runs the bar follows it every frame (the frame timer also ends the wait
  // of a paused playback in time); afterwards it shows where the playback ended.
  void setPlaying(bool playing);
  QSize sizeHint() const override;

 private:
  void moved(int value);

  render::Transport& transport_;
  QSlider* slider_;
  QTimer frames_;
  // QSlider counts in int: a file longer than its range is shown in steps of several bytes.
  std::int64_t bytesPerStep_ = 1;
  std::int64_t length_ = 0;
  bool following_ = false;  // the slider is being set from the transport, not by the user
};

}  // namespace tapestra::app
