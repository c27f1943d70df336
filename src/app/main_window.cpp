#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>

#include "app/clipboard_formats.h"
#include "app/glyph_painters.h"
#include "app/input_filter.h"
#include "app/local_path.h"
#include "app/qt_dialog_provider.h"
#include "app/widget_style.h"
#include "app/window_host.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/tiny_font.h"
#include "session/gif_display.h"

namespace tapestra::app {

namespace {

// Single border with system menu and minimize box, no maximize box, always on top; or no border
// at all (Qt drops a frameless hint next to title-bar buttons, so the sets are whole). An
// ordinary window has the platform's usual border and buttons and is not kept on top.
Qt::WindowFlags windowFlagsFor(bool bordered, bool ordinary) {
  if (ordinary) return bordered ? Qt::Window : Qt::Window | Qt::FramelessWindowHint;
  if (!bordered) return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
}

}  // namespace

MainWindow::MainWindow(std::shared_ptr<DialogProvider> dialogs, std::shared_ptr<QSettings> settings,
                       QWidget* parent)
    : QWidget(parent), dialogs_(std::move(dialogs)), settings_(std::move(settings)) {
  if (!dialogs_) dialogs_ = std::make_shared<QtDialogProvider>(this);
  host_ = std::make_unique<WindowHost>(*this);
  session_ = std::make_unique<session::Session>(*host_, defaultGlyphPainter());
  // Play+Save as tapestra-cli play does it: pages converted on the playback's thread.
  host_->setIndexedPageFiles(true);
  // The GIF unit's clipboard format; Qt's clipboard needs no registration beyond its name.
  clipboardFormats_ = {kGifClipboardFormat, kGifClipboardMime};
  // Previews dither to the colour cube only on a screen of at most 256 colours.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    session::useScreenDepth(screen->depth());
  }
  openDialogFolder_ = QDir::currentPath();
  zoom_.restore(settings_.zoom());
  {
    std::vector<std::string> stored;
    for (const QString& f : settings_.recentFiles()) stored.push_back(localPath(f));
    recent_ = RecentFiles(stored);
  }
  engine().setPlayAllBytes(settings_.playAllBytes());
  setAcceptDrops(true);

  setObjectName("mainWindow");
  setWindowTitle(kProgramTitle);
  setFont(pixelFont("MS Sans Serif", 13));
  applyWindowFlags();
  resize(kDesignClientWidth, kDesignClientHeight);
  displayArea = new DisplayArea(this, engine(), scene_, zoom_);
  displayArea->setSceneShown(sceneView());
  controlPanel = new ControlPanel(this);
  // The playback reads the value after every byte; it is converted only when the text changes.
  session_->setSlowDown(session::parseSlowDown(controlPanel->slowDownField->text().toStdString()));
  connect(controlPanel->slowDownField, &QSpinBox::textChanged, this, [this](const QString& text) {
    session_->setSlowDown(session::parseSlowDown(text.toStdString()));
  });
  buildActions();
  playbackBar = new PlaybackBar(transport_, this);
  setBottomBar(playbackBar);
  transport_.setPump([this] { whilePaused(); });
  layoutChildren();
  setScrollBarsShown(scrollBarsShown_);
  syncDisplay();

  inputFilter_ = new InputFilter(
      this, [this](QChar ch) { letterKey(ch); }, this);
  inputFilter_->setKeyEventHandler([this](const QKeyEvent& e) { return keyEvent(e); });
  inputFilter_->setPassing(playbackBar);
  qApp->installEventFilter(inputFilter_);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(inputFilter_);
  // The engine may still hold pictures that paint events of the children read.
  delete displayArea;
  displayArea = nullptr;
}

void MainWindow::setSlowDownUnit(std::chrono::nanoseconds unit) {
  host_->slowDownUnit = unit;
}

QString MainWindow::saveDialogFileName() const {
  return fromLocal(session_->engine().pageFileBase());
}

void MainWindow::showCellSize() {
  const auto& s = engine().state();
  controlPanel->showCellSize(s.cellWidth, s.cellHeight);
}

void MainWindow::setBottomBar(QWidget* bar) {
  bottomBar_ = bar;
  if (bar) bar->setParent(this);
  layoutAfterResize();
}

void MainWindow::layoutChildren() {
  const int panel = controlPanel->isHidden() ? 0 : kPanelWidth;
  const int width = std::max(0, this->width() - panel);
  const int bar = bottomBar_ && !bottomBar_->isHidden() ? bottomBar_->sizeHint().height() : 0;
  controlPanel->setGeometry(this->width() - kPanelWidth, 0, kPanelWidth, height());
  displayArea->setGeometry(0, 0, width, std::max(0, height() - bar));
  if (bar > 0) bottomBar_->setGeometry(0, height() - bar, width, bar);
}

void MainWindow::setScrollBarsShown(bool shown) {
  scrollBarsShown_ = shown;
  displayArea->setScrollBarsShown(shown);
}

void MainWindow::layoutAfterResize() {
  update();
  layoutChildren();
  if (zoom_.fit()) syncDisplay();
  displayArea->update();
  placeProbePanel();
}

bool MainWindow::mayClose() {
  return host_->ask(kCloseQuestion);
}

void MainWindow::windowActivated() {
  session_->activate();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // During a playback the close box stops it; the question comes when it has wound up.
  if (playing()) {
    closeAfterPlayback_ = true;
    engine().requestStop();
    event->ignore();
    return;
  }
  if (!mayClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutAfterResize();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutChildren();
  if (firstShow_) {
    firstShow_ = false;
    windowActivated();
  }
}

void MainWindow::applyWindowFlags() {
  setWindowFlags(windowFlagsFor(bordered_, ordinaryWindow()));
}

void MainWindow::toggleFullscreen() {
  const bool wasVisible = isVisible();
  if (bordered_) {
    // Remember the bordered window's frame position and size; a maximized window's are its
    // normal ones.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    borderedSize_ =
        normal.isValid() ? normal.size() : QSize(kDesignClientWidth, kDesignClientHeight);
    borderedPosition_ = isMaximized() ? normal.topLeft() - (geometry().topLeft() - pos()) : pos();
    bordered_ = false;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    applyWindowFlags();
    // A window manager may refuse to maximize a window without decorations; it then still
    // covers the screen's work area.
    if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
    if (wasVisible) showMaximized();
  } else {
    bordered_ = true;
    applyWindowFlags();
    // The normal window has a fixed size: its single border does not resize (an ordinary
    // window's does).
    if (!borderedSize_.isValid()) borderedSize_ = QSize(kDesignClientWidth, kDesignClientHeight);
    if (ordinaryWindow()) {
      resize(borderedSize_);
    } else {
      setFixedSize(borderedSize_);
    }
    // Back where it was, with the frame's top-left on the screen so that the title bar can be
    // reached; move() places the frame, not the client area.
    QPoint at = borderedPosition_;
    if (const QScreen* s = screen()) {
      const QRect avail = s->availableGeometry();
      at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - 64)));
      at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - 64)));
    }
    move(at);
    if (wasVisible) showNormal();
  }
}

void MainWindow::setOrdinaryWindow(bool on) {
  if (on == ordinaryWindow()) return;
  settings_.setOrdinaryWindow(on);
  const bool wasVisible = isVisible();
  const bool maximized = isMaximized();
  const QRect frame = geometry();
  // An ordinary window resizes; the other keeps the size it has now, as after F.
  if (on) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else if (bordered_ && !maximized && wasVisible) {
    setFixedSize(frame.size());
  }
  applyWindowFlags();
  if (!wasVisible) return;
  if (maximized) {
    showMaximized();
  } else {
    setGeometry(frame);
    show();
  }
}

void MainWindow::whilePaused() {
  displayArea->repaintIfDue();
  // The position slider's frame timer ends this wait at least once a frame.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void MainWindow::moveForPlayback() {
  if (!ordinaryWindow()) move(0, 0);
}

bool MainWindow::keyEvent(const QKeyEvent& e) {
  const auto mods = e.modifiers();
  const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (playing()) {
    if (e.key() == Qt::Key_Escape) {
      engine().requestStop();
    } else if (e.key() == Qt::Key_X && plain) {
      closeAfterPlayback_ = true;
      engine().requestStop();
    } else if (!recording_ && plain) {
      // Only a playback with the transport attached takes these; a recording ignores them.
      switch (e.key()) {
        case Qt::Key_Space:
          transport_.togglePause();
          break;
        case Qt::Key_Right:
          transport_.step();
          break;
        case Qt::Key_Down:
          transport_.toLineEnd();
          break;
        case Qt::Key_PageDown:
          transport_.toNextPage();
          break;
        default:
          break;
      }
    }
    return true;
  }
  if (mods & (Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool ctrl = mods & Qt::ControlModifier;
  if (e.matches(QKeySequence::ZoomIn) ||
      (ctrl && (e.key() == Qt::Key_Plus || e.key() == Qt::Key_Equal))) {
    zoomIn();
    return true;
  }
  if (e.matches(QKeySequence::ZoomOut) || (ctrl && e.key() == Qt::Key_Minus)) {
    zoomOut();
    return true;
  }
  if (ctrl && e.key() == Qt::Key_0) {
    setZoom(1);
    return true;
  }
  return false;
}

bool MainWindow::openFile(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    message(session::kFileNotFoundPrefix + path);
    return false;
  }
  bool chosen = false;
  guarded([&] {
    chooseAnsiFile(QFileInfo(path).absoluteFilePath());
    chosen = true;
  });
  return chosen;
}

bool MainWindow::useBitmapFont(const QString& nameOrPath) {
  try {
    auto font = loadBitmapFont(localPath(nameOrPath));
    FontChoice choice;
    if (font->name() != kTinyFontName) choice.bitmapPath = fromLocal(font->name());
    applyFont(choice, std::make_shared<BitmapFontPainter>(std::move(font)));
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra: %s\n", e.what());
    return false;
  }
}

}  // namespace tapestra::app
