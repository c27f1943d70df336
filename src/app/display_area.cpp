/*
 * Shows either the engine's view and page image or the scene's picture, as zoomed boxes inside one
 * scrolled widget. The boxes are given callbacks instead of pictures, so the engine and the scene
 * must outlive this object. A playback marks what changed and calls repaintIfDue(), which leads to
 * sync() for the page or to repaintScene() for the rows the scene reports as changed.
 * setSceneShown() only sets a flag; the boxes are swapped at the next sync().
 */
#include "app/display_area.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <chrono>

#include "app/picture_widget.h"
#include "app/widget_style.h"
#include "app/zoom_model.h"
#include "render/engine.h"
#include "session/scene_view.h"

namespace tapestra::app {

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);

// The scene's pixels of `region` (picture pixels), clipped to the picture.
QImage scenePixels(const session::SceneView& scene, QRect region) {
  const Size size = scene.size();
  // For a 640 x 400 scene, a request for 100 x 50 pixels at (600, 380) shrinks to 40 x 20, and the
  // image returned has that smaller size.
  region &= QRect(0, 0, size.width, size.height);
  if (region.isEmpty()) return {};
  QImage image(region.size(), QImage::Format_RGB32);
  if (image.isNull()) return {};
  // draw() takes its row stride in pixels, hence the bytes per line divided by the 4 bytes of an
  // RGB32 pixel.
  const_cast<session::SceneView&>(scene).draw(
      region.left(), region.top(), region.width(), region.height(),
      reinterpret_cast<std::uint32_t*>(image.bits()), std::size_t(image.bytesPerLine()) / 4);
  return image;
}

// Qt limits a widget's side to QWIDGETSIZE_MAX. The parameter is long long so that size times zoom
// is computed in full before it is cut down.
int clampSide(long long v) {
  return int(std::clamp<long long>(v, 0, QWIDGETSIZE_MAX));
}

}  // namespace

DisplayArea::DisplayArea(QWidget* window, render::Engine& engine, session::SceneView& scene,
                         const ZoomModel& zoom)
    : QScrollArea(window), engine_(engine), scene_(scene), zoom_(zoom) {
  setObjectName("displayArea");
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setBackgroundRole(QPalette::Window);
  {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    viewport()->setPalette(black);
    viewport()->setAutoFillBackground(true);
  }
  displayContent = new QWidget;
  displayContent->setObjectName("displayContent");
  fillBackground(displayContent, Qt::black);
  viewBox =
      new PictureWidget([this]() -> const Bitmap* { return &engine_.view(); }, displayContent);
  viewBox->setObjectName("viewBox");
  pageBox = new PictureWidget(
      [this]() -> const Bitmap* {
        return engine_.hasPagePicture() ? &engine_.pagePicture() : nullptr;
      },
      displayContent);
  pageBox->setObjectName("pageBox");
  sceneBox = new PictureWidget(
      PictureWidget::RegionSource([this](QRect region) { return scenePixels(scene_, region); }),
      displayContent);
  sceneBox->setObjectName("sceneBox");
  // The picture grows downward as it fills: only the new rows need painting.
  sceneBox->setAttribute(Qt::WA_StaticContents);
  sceneBox->hide();
  setWidget(displayContent);

  // A child of the window and not of the scrolled content, so the panel keeps its corner while the
  // picture scrolls.
  probePanel = new QFrame(window);
  probePanel->setObjectName("probePanel");
  probePanel->setFrameShape(QFrame::NoFrame);
  fillBackground(probePanel, Qt::black);
  probeBox =
      new PictureWidget([this]() -> const Bitmap* { return &engine_.probeImage(); }, probePanel);
  probeBox->setObjectName("probeBox");
  probeBox->move(1, 1);
  sinceRepaint_.start();
}

DisplayArea::~DisplayArea() {
  // The probe panel is the window's child but paints from this area's engine.
  delete probePanel;
}

void DisplayArea::setScrollBarsShown(bool shown) {
  const auto policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  setHorizontalScrollBarPolicy(policy);
  setVerticalScrollBarPolicy(policy);
}

Size DisplayArea::shownSize() const {
  return sceneShown_ ? scene_.size() : engine_.pageImageSize();
}

int DisplayArea::zoomFactor() const {
  // The viewport's size as if no scroll bars were shown: a bar that appears because of the zoom
  // cannot change the zoom in turn.
  const QSize area = maximumViewportSize();
  return zoom_.factor(shownSize(), {area.width(), area.height()});
}

void DisplayArea::placeProbePanel() {
  const auto& s = engine_.state();
  // The 2 is a border of one pixel on each side, matching probeBox's place at (1, 1). With a
  // viewport 400 high and a cell of 16, the panel is 18 high and sits at y 382, ending at the
  // bottom edge.
  const int w = std::clamp(s.cellWidth + 2, 0, QWIDGETSIZE_MAX);
  const int h = std::clamp(s.cellHeight + 2, 0, QWIDGETSIZE_MAX);
  probePanel->resize(w, h);
  const int clientHeight = viewport()->height();
  probePanel->move(1, int(std::clamp<long long>((long long)clientHeight - s.cellHeight - 2,
                                                -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
  const Size probe = engine_.probe().size;
  probeBox->resize(probe.width, probe.height);
  probePanel->raise();
}

void DisplayArea::placeScene() {
  const long long z = zoomFactor();
  const Size size = scene_.size();
  viewBox->hide();
  pageBox->hide();
  sceneBox->setZoom(int(z));
  sceneBox->setGeometry(0, 0, clampSide(size.width * z), clampSide(size.height * z));
  sceneBox->show();
  displayContent->resize(sceneBox->size());
}

void DisplayArea::repaintScene() {
  const session::SceneView::Damage damage = scene_.catchUp();
  // Must come before the painting below, which reads the zoom and width from sceneBox.
  if (damage.resized) placeScene();
  if (damage.top >= damage.bottom) return;
  const int z = sceneBox->zoom();
  sceneBox->repaint(0, damage.top * z, sceneBox->width(), (damage.bottom - damage.top) * z);
  // A long piece is followed downward as it fills, half a screen at a time: every scroll
  // repaints what is shown.
  if (playing_) {
    QScrollBar* bar = verticalScrollBar();
    const long long bottom = (long long)damage.bottom * z;
    const int shown = viewport()->height();
    // Example: changed rows end at 500, zoom 2, viewport 400 high, bar at 500. The end, 1000, lies
    // below 900, so the bar moves to 800, and the next scroll waits until the rows pass 1200.
    if (bottom > (long long)bar->value() + shown)
      bar->setValue(int(std::min<long long>(bottom - shown / 2, bar->maximum())));
  }
}

void DisplayArea::sync() {
  if (sceneShown_) {
    placeScene();
    sceneBox->update();
    probeBox->resize(engine_.probe().size.width, engine_.probe().size.height);
    probeBox->update();
    return;
  }
  sceneBox->hide();
  viewBox->show();
  // The zoom multiplies every place and size of the display area; the engine's stay as they are.
  const long long z = zoomFactor();
  const Size page = engine_.pageImageSize();
  const Size view = engine_.viewSize();
  const long long top = engine_.pageImageTop() * z;
  viewBox->setZoom(int(z));
  pageBox->setZoom(int(z));
  viewBox->setGeometry(0, 0, clampSide(view.width * z), clampSide(view.height * z));
  pageBox->setGeometry(0, int(std::clamp<long long>(top, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)),
                       clampSide(page.width * z), clampSide(page.height * z));
  pageBox->setVisible(engine_.pageImageVisible());
  // The scroll range covers the children, as a scroll box's does.
  long long contentW = view.width * z;
  long long contentH = view.height * z;
  // A hidden page must not stretch the scroll range. With zoom 2, a view 400 high and a page 800
  // high at top 100, the content is max(800, 200 + 1600) = 1800 high.
  if (engine_.pageImageVisible()) {
    contentW = std::max<long long>(contentW, page.width * z);
    contentH = std::max<long long>(contentH, top + page.height * z);
  }
  displayContent->resize(clampSide(contentW), clampSide(contentH));
  probeBox->resize(engine_.probe().size.width, engine_.probe().size.height);
  viewBox->update();
  pageBox->update();
  probeBox->update();
}

void DisplayArea::repaintIfDue(bool force) {
  // Returning here leaves the dirty flags set, so a skipped change is painted by a later call; a
  // playback's last change therefore needs a forced one.
  if (!force && sinceRepaint_.elapsed() < kFrameInterval.count()) return;
  sinceRepaint_.restart();
  if (sceneShown_) {
    repaintScene();
  } else if (pageDirty_ || viewDirty_) {
    sync();
    // sync() only schedules painting for the event loop, which a running playback does not return
    // to; repaint() draws at once.
    viewport()->repaint();
  }
  if (probeDirty_) probePanel->repaint();
  // Cleared before events are processed, so that a change marked by an event handler survives
  // until the next frame.
  pageDirty_ = viewDirty_ = probeDirty_ = false;
  if (playing_) {
    // Keeps the window system answered (expose, ping, close); the input filter drops keys and
    // clicks but hands Esc and X to the window's key handler, which may ask the engine to stop.
    QApplication::processEvents();
  }
}

}  // namespace tapestra::app
