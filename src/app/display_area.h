#pragma once
// The display area on the left of the main window: the view, the page image and the scene's
// picture in a black scroll area, zoomed as the zoom model says; the probe panel over its
// bottom-left corner; and the repaints a playback asks for, at most one per screen frame.

#include <QElapsedTimer>
#include <QScrollArea>

#include "platform/geometry.h"

class QFrame;

namespace tapestra::render {
class Engine;
}
namespace tapestra::session {
class SceneView;
}

namespace tapestra::app {

class PictureWidget;
class ZoomModel;

class DisplayArea : public QScrollArea {
  Q_OBJECT
 public:
  // The probe panel is a child of `window`, over the area's corner.
  DisplayArea(QWidget* window, render::Engine& engine, session::SceneView& scene,
              const ZoomModel& zoom);
  ~DisplayArea() override;

  // Whether the area shows the scene's picture (Scene view) instead of the view and the page.
  void setSceneShown(bool shown) { sceneShown_ = shown; }
  bool sceneShown() const { return sceneShown_; }
  // During a playback the area follows a growing scene and keeps the window system answered.
  void setPlaying(bool playing) { playing_ = playing; }
  void setScrollBarsShown(bool shown);

  // The size of what the area shows: the page image, or the scene's picture.
  Size shownSize() const;
  // The factor the area paints with now.
  int zoomFactor() const;
  // Re-reads the engine's sizes, offsets and pictures (or the scene's) and repaints.
  void sync();
  // The probe panel at the bottom-left corner, sized to the cell.
  void placeProbePanel();

  // What a playback changed; repainted by repaintIfDue().
  void pageChanged() { pageDirty_ = true; }
  void viewChanged() { viewDirty_ = true; }
  void probeChanged() { probeDirty_ = true; }
  void allChanged() { pageDirty_ = viewDirty_ = probeDirty_ = true; }
  // Repaints what changed, at most once per screen frame unless forced.
  void repaintIfDue(bool force = false);
  // Starts the frame clock afresh (at the start of a playback).
  void restartFrameClock() { sinceRepaint_.restart(); }

  QWidget* displayContent = nullptr;
  PictureWidget* viewBox = nullptr;
  PictureWidget* pageBox = nullptr;
  PictureWidget* sceneBox = nullptr;
  QFrame* probePanel = nullptr;
  PictureWidget* probeBox = nullptr;

 private:
  // Places the scene's picture (sizes only).
  void placeScene();
  // Reads what the playback took into the scene and repaints the rows that changed.
  void repaintScene();

  render::Engine& engine_;
  session::SceneView& scene_;
  const ZoomModel& zoom_;
  bool sceneShown_ = false;
  bool playing_ = false;
  QElapsedTimer sinceRepaint_;
  bool pageDirty_ = false;
  bool viewDirty_ = false;
  bool probeDirty_ = false;
};

}  // namespace tapestra::app
