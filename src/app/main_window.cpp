#include "app/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "app/bitmap_image.h"
#include "app/button_icons.h"
#include "app/caption_fit.h"
#include "app/clipboard_formats.h"
#include "app/gallery_window.h"
#include "app/glyph_painters.h"
#include "app/input_filter.h"
#include "app/local_path.h"
#include "app/picture_widget.h"
#include "app/qt_dialog_provider.h"
#include "app/sauce_box.h"
#include "app/up_down.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/stream.h"
#include "platform/tiny_font.h"
#include "platform/version.h"
#include "render/sauce_record.h"
#include "session/gif_display.h"

namespace tapestra::app {

namespace {

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

constexpr QChar kCR = QChar(13);

// An opaque background of one colour.
void fillBackground(QWidget* widget, Qt::GlobalColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// A dialog opens on the folder it was left in, or on the current one the first time.
QString folderOrCurrent(const QString& folder) {
  return folder.isEmpty() ? QDir::currentPath() : folder;
}

// Single border with system menu and minimize box, no maximize box, always on top; or no border
// at all (Qt drops a frameless hint next to title-bar buttons, so the sets are whole).
Qt::WindowFlags windowFlagsFor(bool bordered) {
  if (!bordered) return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
}
constexpr auto kFrameInterval = std::chrono::milliseconds(16);

// The slow-down field holds 0 to 10000, but while it is being edited it also keeps a typed
// negative number: a playback started from the keyboard then runs without any delay. Leaving
// the field brings back its last value in range.
class SlowDownField : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& input, int& pos) const override {
    static const QRegularExpression negative(QStringLiteral("^-[0-9]{0,5}$"));
    if (negative.match(input).hasMatch()) return QValidator::Intermediate;
    return QSpinBox::validate(input, pos);
  }
};

// The scene's pixels of `region` (picture pixels), clipped to the picture.
QImage scenePixels(const session::SceneView& scene, QRect region) {
  const Size size = scene.size();
  region &= QRect(0, 0, size.width, size.height);
  if (region.isEmpty()) return {};
  QImage image(region.size(), QImage::Format_RGB32);
  if (image.isNull()) return {};
  const_cast<session::SceneView&>(scene).draw(
      region.left(), region.top(), region.width(), region.height(),
      reinterpret_cast<std::uint32_t*>(image.bits()), std::size_t(image.bytesPerLine()) / 4);
  return image;
}

}  // namespace

QString helpText() {
  const QString q = QStringLiteral("\"");
  const QStringList lines = {
      " Key Functions : ",
      " " + QString(51, '-') + " ",
      " ",
      " M = Show/hide menue ",
      " B = Show/hide scrollbars ",
      " F = De/activate Fullscreen ",
      " O = Open ANSI file ",
      " V = View ANSI file ",
      " S = Save image",
      " P = Print Image ",
      " D = Font dialog ",
      " X = Exit ",
      " ",
      " DOS FontName = " + q + "TERMINAL" + q + " ",
      " DOS FontSize = " + q + "4" + q + " or " + q + "11" + q + " @ 800*600",
      "",
      " Use " + q + "Save and Play" + q + " for capturing ANSI pictures > 25 Lines. => slower",
      "",
      "More Infos: see " + q + "file_id.diz" + q + ".",
      "",
      " Esc = Stop the playback (X and the close box: stop, then close) ",
      " I = Show the SAUCE record of the file ",
      " Ctrl++ / Ctrl+- / Ctrl+0 = Zoom in / out / natural size ",
      " Right click on the picture: zoom 1x to 8x or Fit, recent files, ",
      "   drawing the bytes after the end-of-file marker ",
      " Drop an ANSI file (or its GIF picture) on the window to open it ",
      " R = Record the playback at a modem rate as an animated GIF (Esc stops, keeps it); ",
      "   also \"Record...\" on the right click ",
      " G = Gallery of the folder's ANSI files, a folder's or a pack's (also on right click) ",
      " W = Scene view: the whole piece as the scene draws it, at its own width, in its ",
      "   colours and font; Save writes it as PNG or GIF (also on right click) ",
      " ",
      QStringLiteral(" Tapestra %1 ").arg(QString::fromLatin1(kVersion)),
  };
  return lines.join(kCR);
}

QString greetingText() {
  const QStringList lines = {
      " :-)      !!! GREETINGS TO \"Quorvin\" !!!      (-: ",
      "",
      " Thank you for the inspiration and help ! ",
  };
  return lines.join(kCR);
}

template <typename F>
void MainWindow::guarded(F&& command) {
  try {
    command();
  } catch (const std::exception& e) {
    showError(e);
  } catch (...) {
    message("Unknown error");
  }
}

MainWindow::MainWindow(std::shared_ptr<DialogProvider> dialogs, std::shared_ptr<QSettings> settings,
                       QWidget* parent)
    : QWidget(parent), dialogs_(std::move(dialogs)), settings_(std::move(settings)) {
  if (!dialogs_) dialogs_ = std::make_shared<QtDialogProvider>(this);
  session_ =
      std::make_unique<session::Session>(static_cast<session::Host&>(*this), defaultGlyphPainter());
  // Play+Save as tapestra-cli play does it: pages converted on the playback's thread.
  setIndexedPageFiles(true);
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
  buildControls();
  inputFilter_ = new InputFilter(
      this, [this](QChar ch) { letterKey(ch); }, this);
  inputFilter_->setKeyEventHandler([this](const QKeyEvent& e) { return keyEvent(e); });
  qApp->installEventFilter(inputFilter_);
  sinceRepaint_.start();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(inputFilter_);
  // The engine may still hold pictures that paint events of the children read.
  delete displayArea;
  displayArea = nullptr;
  delete probePanel;
  probePanel = nullptr;
}

void MainWindow::buildControls() {
  setObjectName("mainWindow");
  setWindowTitle(kProgramTitle);
  setFont(pixelFont("MS Sans Serif", 13));
  setWindowFlags(windowFlagsFor(true));
  resize(kDesignClientWidth, kDesignClientHeight);

  displayArea = new QScrollArea(this);
  displayArea->setObjectName("displayArea");
  displayArea->setFrameShape(QFrame::NoFrame);
  displayArea->setWidgetResizable(false);
  displayArea->setBackgroundRole(QPalette::Window);
  {
    QPalette black = displayArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    displayArea->setPalette(black);
    displayArea->viewport()->setPalette(black);
    displayArea->viewport()->setAutoFillBackground(true);
  }
  displayContent = new QWidget;
  displayContent->setObjectName("displayContent");
  fillBackground(displayContent, Qt::black);
  viewBox =
      new PictureWidget([this]() -> const Bitmap* { return &engine().view(); }, displayContent);
  viewBox->setObjectName("viewBox");
  pageBox = new PictureWidget(
      [this]() -> const Bitmap* {
        return engine().hasPagePicture() ? &engine().pagePicture() : nullptr;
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
  displayArea->setWidget(displayContent);

  controlPanel = new QFrame(this);
  controlPanel->setObjectName("controlPanel");
  controlPanel->setFrameShape(QFrame::NoFrame);
  fillBackground(controlPanel, Qt::white);
  controlPanel->setFont(pixelFont("Courier New", 13));

  probePanel = new QFrame(this);
  probePanel->setObjectName("probePanel");
  probePanel->setFrameShape(QFrame::NoFrame);
  fillBackground(probePanel, Qt::black);
  probeBox =
      new PictureWidget([this]() -> const Bitmap* { return &engine().probeImage(); }, probePanel);
  probeBox->setObjectName("probeBox");
  probeBox->move(1, 1);

  auto addLabel = [this](const char* name, const QString& text, int x, int y) {
    auto* l = new QLabel(text, controlPanel);
    l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  auto addButton = [this](const char* name, const QString& text, int x, int y,
                          std::optional<ButtonIcon> icon, void (MainWindow::*handler)()) {
    auto* b = new QPushButton(text, controlPanel);
    b->setObjectName(name);
    if (icon) {
      b->setIcon(buttonIcon(*icon));
      b->setGeometry(x, y, 89, 25);
    } else {
      b->setGeometry(x, y, 81, 25);
    }
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };

  modeLabel = addLabel("modeLabel", render::kModeReady, 8, 8);
  {
    QPalette inverse = modeLabel->palette();
    inverse.setColor(QPalette::Window, Qt::black);
    inverse.setColor(QPalette::WindowText, Qt::white);
    modeLabel->setPalette(inverse);
    modeLabel->setAutoFillBackground(true);
  }
  fileButton = addButton("fileButton", "File ", 16, 40, ButtonIcon::File, &MainWindow::clickFile);
  previewButton =
      addButton("previewButton", "GIFpv", 16, 72, ButtonIcon::Preview, &MainWindow::clickPreview);
  previewButton->setToolTip("Open file ANSI with Preview");
  playButton = addButton("playButton", "Play ", 16, 104, ButtonIcon::Play, &MainWindow::clickPlay);
  playButton->setEnabled(false);
  playSaveBox = new QCheckBox("Play+Save", controlPanel);
  playSaveBox->setObjectName("playSaveBox");
  playSaveBox->setGeometry(16, 136, 97, 17);
  stopAtNewPageBox = new QCheckBox("Stop@newPage", controlPanel);
  stopAtNewPageBox->setObjectName("stopAtNewPageBox");
  stopAtNewPageBox->setFont(pixelFont("Courier New", 12));
  stopAtNewPageBox->setGeometry(16, 152, 101, 17);
  fitCaption(*stopAtNewPageBox, kPanelWidth);
  saveButton = addButton("saveButton", "Save ", 16, 176, ButtonIcon::Save, &MainWindow::clickSave);
  saveButton->setEnabled(false);
  helpLabel = addLabel("helpLabel", "H = HELP", 32, 208);
  fontButton = addButton("fontButton", "Font ", 16, 224, ButtonIcon::Font, &MainWindow::clickFont);
  printButton =
      addButton("printButton", "Print", 16, 256, ButtonIcon::Print, &MainWindow::clickPrint);
  printButton->setEnabled(false);
  slowDownField = new SlowDownField(controlPanel);
  slowDownField->setObjectName("slowDownField");
  slowDownField->setRange(0, 10000);
  slowDownField->setValue(0);
  slowDownField->setToolTip("SlowDown");
  slowDownField->setGeometry(16, 288, 89, 22);
  // The playback reads the value after every byte; it is converted only when the text changes.
  session_->setSlowDownText(slowDownField->text().toStdString());
  connect(slowDownField, &QSpinBox::textChanged, this,
          [this](const QString& text) { session_->setSlowDownText(text.toStdString()); });
  charLabel = addLabel("charLabel", "Char:", 16, 320);
  escLabel = addLabel("escLabel", "ESC :", 16, 336);
  styleLabel = addLabel("styleLabel", "Style:", 16, 352);
  const QFont terminal = pixelFont("Terminal", 13);
  boldSample = addLabel("boldSample", "A", 72, 352);
  underlineSample = addLabel("underlineSample", "A", 88, 352);
  inverseSample = addLabel("inverseSample", "A", 104, 352);
  for (QLabel* sample : {boldSample, underlineSample, inverseSample}) sample->setFont(terminal);
  {
    QFont bold = terminal;
    bold.setBold(true);
    boldSample->setFont(bold);
    QFont underline = terminal;
    underline.setUnderline(true);
    underlineSample->setFont(underline);
  }
  fillBackground(inverseSample, Qt::white);
  percentLabel = addLabel("percentLabel", "", 16, 368);
  percentLabel->resize(100, percentLabel->height());
  resizeFontLabel = addLabel("resizeFontLabel", "ResizeFont", 8, 400);
  cellSizeFrame = new QFrame(controlPanel);
  cellSizeFrame->setObjectName("cellSizeFrame");
  cellSizeFrame->setFrameShape(QFrame::Box);
  cellSizeFrame->setFrameShadow(QFrame::Sunken);
  cellSizeFrame->setGeometry(8, 408, 105, 137);
  cellSizeFrame->lower();
  cellWidthStepper = new UpDown(controlPanel);
  cellWidthStepper->setObjectName("cellWidthStepper");
  cellWidthStepper->setToolTip("width");
  cellWidthStepper->setGeometry(16, 432, 40, 17);
  cellWidthLabel = addLabel("cellWidthLabel", "lw", 64, 432);
  cellHeightStepper = new UpDown(controlPanel);
  cellHeightStepper->setObjectName("cellHeightStepper");
  cellHeightStepper->setToolTip("height");
  cellHeightStepper->setGeometry(16, 456, 40, 17);
  cellHeightLabel = addLabel("cellHeightLabel", "lh", 63, 456);
  connect(cellWidthStepper, &UpDown::stepped, this, &MainWindow::cellWidthStepped);
  connect(cellHeightStepper, &UpDown::stepped, this, &MainWindow::cellHeightStepped);
  setButton = addButton("setButton", "Set", 16, 480, std::nullopt, &MainWindow::clickSet);
  resetButton = addButton("resetButton", "Reset", 16, 512, std::nullopt, &MainWindow::clickReset);
  for (QLabel* l : {charLabel, escLabel, cellWidthLabel, cellHeightLabel})
    l->resize(std::max(l->width(), 96), l->height());
  modeLabel->resize(std::max(modeLabel->width(), 103), modeLabel->height());

  layoutChildren();
  applyScrollBarPolicy();
  syncDisplay();
}

// --- helpers ------------------------------------------------------------------------------

QLabel* MainWindow::label(render::Label which) const {
  switch (which) {
    case render::Label::Mode:
      return modeLabel;
    case render::Label::Characters:
      return charLabel;
    case render::Label::Escapes:
      return escLabel;
    case render::Label::Percent:
      return percentLabel;
  }
  return modeLabel;
}

void MainWindow::message(const QString& text) {
  showMessage(text.toStdString());
}

void MainWindow::showError(const std::exception& error) {
  message(QString::fromUtf8(error.what()));
}

QString MainWindow::saveDialogFileName() const {
  return fromLocal(session_->engine().pageFileBase());
}

std::optional<QString> MainWindow::chooseGifFile(const std::string& name) {
  FileDialogOptions options;
  options.filter = "GIF (*.gif *.GIF);;All (*)";
  options.folder = folderOrCurrent(saveDialogFolder_);
  options.fileName = fromLocal(name);
  const auto chosen = dialogs_->saveFile(options);
  if (chosen) saveDialogFolder_ = QFileInfo(*chosen).absolutePath();
  return chosen;
}

void MainWindow::showCellSize() {
  const auto& s = engine().state();
  cellWidthStepper->setPosition(s.cellWidth);
  cellWidthLabel->setText(QString::number(s.cellWidth));
  cellHeightStepper->setPosition(s.cellHeight);
  cellHeightLabel->setText(QString::number(s.cellHeight));
}

void MainWindow::placeProbePanel() {
  const auto& s = engine().state();
  const int w = std::clamp(s.cellWidth + 2, 0, QWIDGETSIZE_MAX);
  const int h = std::clamp(s.cellHeight + 2, 0, QWIDGETSIZE_MAX);
  probePanel->resize(w, h);
  const int clientHeight = displayArea->viewport()->height();
  probePanel->move(1, int(std::clamp<long long>((long long)clientHeight - s.cellHeight - 2,
                                                -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
  const Size probe = engine().probe().size;
  probeBox->resize(probe.width, probe.height);
  probePanel->raise();
}

void MainWindow::layoutChildren() {
  const int panel = controlPanel->isHidden() ? 0 : kPanelWidth;
  controlPanel->setGeometry(width() - kPanelWidth, 0, kPanelWidth, height());
  displayArea->setGeometry(0, 0, std::max(0, width() - panel), height());
}

void MainWindow::applyScrollBarPolicy() {
  const auto policy = scrollBarsShown_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  displayArea->setHorizontalScrollBarPolicy(policy);
  displayArea->setVerticalScrollBarPolicy(policy);
}

int MainWindow::zoomFactor() const {
  const QSize area = displayArea ? displayArea->maximumViewportSize() : QSize();
  return zoom_.factor(shownSize(), {area.width(), area.height()});
}

Size MainWindow::shownSize() const {
  return sceneView() ? scene_.size() : session_->engine().pageImageSize();
}

void MainWindow::placeScene() {
  const long long z = zoomFactor();
  const Size size = scene_.size();
  auto clampSide = [](long long v) { return int(std::clamp<long long>(v, 0, QWIDGETSIZE_MAX)); };
  viewBox->hide();
  pageBox->hide();
  sceneBox->setZoom(int(z));
  sceneBox->setGeometry(0, 0, clampSide(size.width * z), clampSide(size.height * z));
  sceneBox->show();
  displayContent->resize(sceneBox->size());
}

void MainWindow::repaintScene() {
  const session::SceneView::Damage damage = scene_.catchUp();
  if (damage.resized) placeScene();
  if (damage.top >= damage.bottom) return;
  const int z = sceneBox->zoom();
  sceneBox->repaint(0, damage.top * z, sceneBox->width(), (damage.bottom - damage.top) * z);
  // A long piece is followed downward as it fills, half a screen at a time: every scroll
  // repaints what is shown.
  if (playing_) {
    QScrollBar* bar = displayArea->verticalScrollBar();
    const long long bottom = (long long)damage.bottom * z;
    const int shown = displayArea->viewport()->height();
    if (bottom > (long long)bar->value() + shown)
      bar->setValue(int(std::min<long long>(bottom - shown / 2, bar->maximum())));
  }
}

void MainWindow::syncDisplay() {
  if (sceneView()) {
    placeScene();
    sceneBox->update();
    probeBox->resize(engine().probe().size.width, engine().probe().size.height);
    probeBox->update();
    return;
  }
  sceneBox->hide();
  viewBox->show();
  // The zoom multiplies every place and size of the display area; the engine's stay as they are.
  const long long z = zoomFactor();
  const Size page = engine().pageImageSize();
  const Size view = engine().viewSize();
  const long long top = engine().pageImageTop() * z;
  auto clampSide = [](long long v) { return int(std::clamp<long long>(v, 0, QWIDGETSIZE_MAX)); };
  viewBox->setZoom(int(z));
  pageBox->setZoom(int(z));
  viewBox->setGeometry(0, 0, clampSide(view.width * z), clampSide(view.height * z));
  pageBox->setGeometry(0, int(std::clamp<long long>(top, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)),
                       clampSide(page.width * z), clampSide(page.height * z));
  pageBox->setVisible(engine().pageImageVisible());
  // The scroll range covers the children, as a scroll box's does.
  long long contentW = view.width * z;
  long long contentH = view.height * z;
  if (engine().pageImageVisible()) {
    contentW = std::max<long long>(contentW, page.width * z);
    contentH = std::max<long long>(contentH, top + page.height * z);
  }
  displayContent->resize(clampSide(contentW), clampSide(contentH));
  probeBox->resize(engine().probe().size.width, engine().probe().size.height);
  viewBox->update();
  pageBox->update();
  probeBox->update();
}

void MainWindow::repaintIfDue(bool force) {
  if (!force && sinceRepaint_.elapsed() < kFrameInterval.count()) return;
  sinceRepaint_.restart();
  if (sceneView()) {
    repaintScene();
  } else if (pageDirty_ || viewDirty_) {
    syncDisplay();
    displayArea->viewport()->repaint();
  }
  if (probeDirty_) probePanel->repaint();
  pageDirty_ = viewDirty_ = probeDirty_ = false;
  if (playing_) {
    // Keeps the window system answered (expose, ping, close); the input filter drops keys and
    // clicks but hands Esc and X to keyEvent(), which may ask the engine to stop.
    QApplication::processEvents();
  }
}

// --- handlers -----------------------------------------------------------------------------

void MainWindow::letterKey(QChar key) {
  if (playing_) return;
  guarded([&] {
    switch (key.toUpper().unicode()) {
      case 'H':
        message(helpText());
        break;
      case 'M':
        controlPanel->setVisible(controlPanel->isHidden());
        update();
        layoutAfterResize();
        break;
      case 'B':
        scrollBarsShown_ = !scrollBarsShown_;
        applyScrollBarPolicy();
        update();
        break;
      case 'F':
        toggleFullscreen();
        update();
        break;
      case 'O':
        clickFile();
        break;
      case 'V':
        if (playButton->isEnabled()) {
          clickPlay();
        } else {
          message(kNoFileSelected);
        }
        break;
      case 'S':
        if (saveButton->isEnabled()) {
          clickSave();
        } else {
          message(kNoImageExisting);
        }
        break;
      case 'D':
        clickFont();
        break;
      case 'P':
        if (printButton->isEnabled()) {
          clickPrint();
        } else {
          message(kNoImageExisting);
        }
        break;
      case 'X':
        close();
        break;
      case 'J':
        message(greetingText());
        break;
      case 'I':
        sauceCommand();
        break;
      case 'R':
        guarded([this] { recordCommand(); });
        break;
      case 'G':
        galleryCommand();
        break;
      case kSceneViewKey:
        setSceneView(!sceneView());
        break;
      default:
        dialogs_->beep();
        break;
    }
  });
  placeProbePanel();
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
    setWindowFlags(windowFlagsFor(false));
    // A window manager may refuse to maximize a window without decorations; it then still
    // covers the screen's work area.
    if (const QScreen* s = screen()) setGeometry(s->availableGeometry());
    if (wasVisible) showMaximized();
  } else {
    bordered_ = true;
    setWindowFlags(windowFlagsFor(true));
    // The normal window has a fixed size: its single border does not resize.
    if (!borderedSize_.isValid()) borderedSize_ = QSize(kDesignClientWidth, kDesignClientHeight);
    setFixedSize(borderedSize_);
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

void MainWindow::layoutAfterResize() {
  update();
  layoutChildren();
  if (zoom_.fit()) syncDisplay();
  displayArea->update();
  placeProbePanel();
}

bool MainWindow::mayClose() {
  return ask(kCloseQuestion);
}

void MainWindow::windowActivated() {
  session_->activate();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // During a playback the close box stops it; the question comes when it has wound up.
  if (playing_) {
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

void MainWindow::chooseAnsiFile(const QString& path) {
  session_->chooseFile(localPath(path));
  showChosenFile();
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

void MainWindow::showChosenFile() {
  recent_.add(session_->fileName());
  {
    QStringList stored;
    for (const std::string& f : recent_.entries()) stored << fromLocal(f);
    settings_.setRecentFiles(stored);
  }
  setWindowTitle(fromLocal(session_->caption()));
  const QString folder = QFileInfo(fromLocal(session_->fileName())).absolutePath();
  openDialogFolder_ = folder;
  pictureDialogFolder_ = folder;
  playButton->setEnabled(true);
  if (sceneView()) startScene();
  syncDisplay();
}

void MainWindow::fileCommand() {
  FileDialogOptions options;
  options.filter =
      "ANSI (*.ans *.ANS);;ANSI Print (*.pri *.PRI);;"
      "Other art (*.bin *.BIN *.xb *.XB *.adf *.ADF *.idf *.IDF *.pcb *.PCB *.tnd *.TND *.avt "
      "*.AVT);;All (*)";
  options.folder = openDialogFolder_;
  const auto chosen = dialogs_->openFile(options);
  if (!chosen) return;
  chooseAnsiFile(*chosen);
}

void MainWindow::previewCommand() {
  session::prepareGifPreview();
  FileDialogOptions options;
  options.title = kPreviewTitle;
  options.filter = "GIF Preview (*.gif *.GIF)";
  options.folder = folderOrCurrent(pictureDialogFolder_);
  const auto chosen = dialogs_->openPicture(options);
  if (!chosen) return;
  if (session_->choosePreviewedGif(localPath(*chosen))) showChosenFile();
}

void MainWindow::playCommand() {
  if (!session_->checkFileToPlay()) {
    playButton->setEnabled(false);
    return;
  }
  if (!session::drawnByEngine(session_->fileName())) {
    playInSceneView();
    return;
  }
  if (playSaveBox->isChecked()) {
    const auto chosen = chooseGifFile(session_->proposedPageFileName());
    if (!chosen) return;
    session_->setPageFileName(localPath(*chosen));
  }
  move(0, 0);
  // In Scene view the canvas takes the bytes as the engine takes them, from black.
  const bool scene = sceneView();
  if (scene) {
    startScene();
    syncDisplay();
  }
  struct Playing {
    MainWindow& form;
    bool scene;
    Playing(MainWindow& f, bool s) : form(f), scene(s) {
      form.playing_ = true;
      form.inputFilter_->setBlocking(true);
      if (scene) form.engine().setByteObserver(&form.scene_);
    }
    ~Playing() {
      if (scene) form.engine().setByteObserver(nullptr);
      form.inputFilter_->setBlocking(false);
      form.playing_ = false;
    }
  };
  {
    Playing playing(*this, scene);
    sinceRepaint_.restart();
    session_->play();
    pageDirty_ = viewDirty_ = probeDirty_ = true;
    repaintIfDue(true);
    // Keys and clicks given during the playback are dropped, not handled afterwards.
    QApplication::processEvents();
  }
  syncDisplay();
  // The canvas's limits end its drawing, not the playback: said once the playback is over.
  if (scene && scene_.hasScene() && !scene_.error().empty())
    message(QString::fromLocal8Bit(scene_.error().c_str()));
  if (closeAfterPlayback_) {
    closeAfterPlayback_ = false;
    close();
  }
}

void MainWindow::saveCommand() {
  if (sceneView()) {
    saveScenePicture();
    return;
  }
  const auto chosen = chooseGifFile(session_->proposedSaveName());
  if (!chosen) return;
  session_->save(localPath(*chosen));
}

void MainWindow::printCommand() {
  session_->print([this](const Bitmap& picture) { dialogs_->print(picture); });
}

void MainWindow::fontCommand() {
  // The dialog starts from the probe's font as it is now: a playback leaves it bold, in the
  // colour of the last foreground.
  FontChoice current = fontChoice_;
  const render::GlyphProbe& probe = engine().probe();
  current.bold = probe.style == FontStyle::Bold;
  current.underline = probe.style == FontStyle::Underline;
  current.color = toQColor(probe.foreground);
  engine().setProbeCaption('A');
  probeBox->update();
  const auto chosen = dialogs_->chooseFont(current);
  if (!chosen) return;
  applyFont(*chosen, makeGlyphPainter(*chosen));
}

void MainWindow::applyFont(const FontChoice& choice, std::shared_ptr<const GlyphPainter> painter) {
  fontChoice_ = choice;
  const FontStyle style = choice.underline ? FontStyle::Underline
                          : choice.bold    ? FontStyle::Bold
                                           : FontStyle::Plain;
  session_->setFont(std::move(painter), fromQColor(choice.color), style);
  showCellSize();
  syncDisplay();
  placeProbePanel();
}

void MainWindow::setCommand() {
  try {
    session_->set(cellWidthStepper->position(), cellHeightStepper->position());
  } catch (...) {
    syncDisplay();
    throw;
  }
  syncDisplay();
}

void MainWindow::resetCommand() {
  session_->reset();
  showCellSize();
}

void MainWindow::cellWidthStepped() {
  cellWidthLabel->setText(QString::number(cellWidthStepper->position()));
  cellHeightLabel->setText(QString::number(cellHeightStepper->position()));
}

void MainWindow::cellHeightStepped() {
  cellWidthStepped();
}

// Each command shows what it does not handle itself in the error box, and the window stays usable.
void MainWindow::clickFont() {
  guarded([this] { fontCommand(); });
}
void MainWindow::clickFile() {
  guarded([this] { fileCommand(); });
}
void MainWindow::clickSave() {
  guarded([this] { saveCommand(); });
}
void MainWindow::clickPrint() {
  guarded([this] { printCommand(); });
}
void MainWindow::clickPlay() {
  guarded([this] { playCommand(); });
}
void MainWindow::clickPreview() {
  guarded([this] { previewCommand(); });
}
void MainWindow::clickSet() {
  guarded([this] { setCommand(); });
}
void MainWindow::clickReset() {
  guarded([this] { resetCommand(); });
}

// --- session::Host ------------------------------------------------------------------------

// A recording plays as tapestra-cli record does: no page files, no question at a new page.
bool MainWindow::playSave() const {
  return playSaveBox->isChecked() && !recording_;
}
bool MainWindow::stopAtNewPage() const {
  return stopAtNewPageBox->isChecked() && !recording_;
}

void MainWindow::setLabel(render::Label which, const std::string& text) {
  QLabel* l = label(which);
  l->setText(recording_ && text == render::kModePlay ? QString(kModeRecord)
                                                     : QString::fromStdString(text));
  l->resize(std::max(l->sizeHint().width(), l->width()), l->height());
  l->repaint();
}

void MainWindow::setSaveAndPrintEnabled(bool enabled) {
  sceneOnlySave_ = false;
  saveButton->setEnabled(enabled);
  printButton->setEnabled(enabled);
}

void MainWindow::messageBox(const std::string& text) {
  dialogs_->message(QString::fromStdString(text));
}

void MainWindow::continueBox(const std::string& text) {
  dialogs_->confirm(QString::fromStdString(text), false,
                    QPoint(frameGeometry().width() - 120, frameGeometry().height() - 120));
}

bool MainWindow::questionBox(const std::string& text) {
  return dialogs_->confirm(QString::fromStdString(text), true) != Answer::No;
}

void MainWindow::activated() {
  showCellSize();
  placeProbePanel();
  syncDisplay();
}

void MainWindow::beep() {
  dialogs_->beep();
}

void MainWindow::refreshWindow() {
  pageDirty_ = viewDirty_ = probeDirty_ = true;
  syncDisplay();
  repaint();
}

void MainWindow::refreshPageImage() {
  pageDirty_ = true;
  repaintIfDue();
}

void MainWindow::refreshProbe() {
  probeDirty_ = true;
  repaintIfDue();
}

void MainWindow::refreshView() {
  viewDirty_ = true;
  repaintIfDue();
}

void MainWindow::hideScrollBars() {
  scrollBarsShown_ = false;
  applyScrollBarPolicy();
}

// --- zoom, recent files, drops, the display area's menu, key I -------------------------------

void MainWindow::zoomChanged() {
  settings_.setZoom(zoom_.stored());
  syncDisplay();
  placeProbePanel();
}

void MainWindow::setZoom(int stored) {
  zoom_.restore(stored);
  zoomChanged();
}

void MainWindow::zoomIn() {
  const QSize area = displayArea->maximumViewportSize();
  zoom_.zoomIn(shownSize(), {area.width(), area.height()});
  zoomChanged();
}

void MainWindow::zoomOut() {
  const QSize area = displayArea->maximumViewportSize();
  zoom_.zoomOut(shownSize(), {area.width(), area.height()});
  zoomChanged();
}

bool MainWindow::keyEvent(const QKeyEvent& e) {
  const auto mods = e.modifiers();
  const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (playing_) {
    if (e.key() == Qt::Key_Escape) {
      engine().requestStop();
    } else if (e.key() == Qt::Key_X && plain) {
      closeAfterPlayback_ = true;
      engine().requestStop();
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

void MainWindow::openRecent(const QString& path) {
  if (!RecentFiles::exists(localPath(path))) {
    recent_.remove(localPath(path));
    QStringList stored;
    for (const std::string& f : recent_.entries()) stored << fromLocal(f);
    settings_.setRecentFiles(stored);
    message(session::kFileNotFoundPrefix + path);
    return;
  }
  guarded([&] { chooseAnsiFile(path); });
}

void MainWindow::openDropped(const QString& path) {
  guarded([&] {
    if (QFileInfo(path).suffix().compare("gif", Qt::CaseInsensitive) == 0) {
      if (session_->choosePreviewedGif(localPath(path))) showChosenFile();
    } else {
      chooseAnsiFile(path);
    }
  });
}

namespace {

// The first local file of a drag, if any.
std::optional<QString> droppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) return url.toLocalFile();
  }
  return std::nullopt;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!playing_ && droppedFile(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const auto path = droppedFile(event->mimeData());
  if (playing_ || !path) return;
  event->acceptProposedAction();
  // Opened after the drop has finished: the boxes it may show must not hold the drag source.
  QMetaObject::invokeMethod(
      this, [this, file = *path] { openDropped(file); }, Qt::QueuedConnection);
}

session::SceneOptions MainWindow::sceneOptions() const {
  session::SceneOptions options;
  options.allBytes = playAllBytes();
  return options;
}

void MainWindow::startScene() {
  if (session_->fileName().empty()) {
    scene_.reset();
    return;
  }
  scene_.start(session_->fileName(), sceneOptions());
  scene_.catchUp();
}

void MainWindow::playInSceneView() {
  if (!sceneOnlySaid_) {
    sceneOnlySaid_ = true;
    message(kSceneOnlyText);
  }
  if (sceneView()) startScene();
  setSceneView(true);
  scene_.beforeByte(std::numeric_limits<std::int64_t>::max() - 1);
  scene_.catchUp();
  syncDisplay();
  if (scene_.hasScene() && !scene_.error().empty())
    message(QString::fromLocal8Bit(scene_.error().c_str()));
  // The piece is there to save as Scene view saves it; the page has nothing to print.
  sceneOnlySave_ = scene_.hasScene() && scene_.error().empty();
  saveButton->setEnabled(sceneOnlySave_);
}

void MainWindow::setSceneView(bool on) {
  if (on == sceneView()) return;
  settings_.setSceneView(on);
  if (on) {
    startScene();
    // After a playback the picture of this file is there to see and to save: the whole piece.
    if (saveButton->isEnabled()) {
      scene_.beforeByte(std::numeric_limits<std::int64_t>::max() - 1);
      scene_.catchUp();
    }
  } else {
    scene_.reset();
    if (sceneOnlySave_) saveButton->setEnabled(false);
    sceneOnlySave_ = false;
  }
  syncDisplay();
  placeProbePanel();
  if (gallery_ && gallery_->isVisible()) galleryCommand();
}

void MainWindow::saveScenePicture() {
  FileDialogOptions options;
  options.filter = "PNG (*.png *.PNG);;GIF (*.gif *.GIF);;All (*)";
  options.folder = folderOrCurrent(saveDialogFolder_);
  const std::string base = session_->proposedSaveName();
  options.fileName = fromLocal(base.substr(0, base.size() - 4) + ".png");
  const auto chosen = dialogs_->saveFile(options);
  if (!chosen) return;
  saveDialogFolder_ = QFileInfo(*chosen).absolutePath();
  const std::string target = session::scenePictureName(localPath(*chosen));
  if (QFileInfo::exists(fromLocal(target)) && !ask(session::kFileExists)) return;
  try {
    scene_.save(target);
  } catch (const std::exception& e) {
    beep();
    message(QString(session::kFileError) + QChar(13) + fromLocal(target) +
            " not written: " + QString::fromLocal8Bit(e.what()));
  }
}

void MainWindow::setPlayAllBytes(bool all) {
  settings_.setPlayAllBytes(all);
  engine().setPlayAllBytes(all);
}

std::unique_ptr<QMenu> MainWindow::displayMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("displayMenu");
  QMenu* zoom = menu->addMenu("&Zoom");
  auto* factors = new QActionGroup(zoom);
  const int current = zoom_.stored();
  for (int k = ZoomModel::kMinFactor; k <= ZoomModel::kMaxFactor; ++k) {
    QAction* a = zoom->addAction(QString("&%1x").arg(k));
    a->setObjectName(QString("zoom%1").arg(k));
    a->setCheckable(true);
    a->setChecked(current == k);
    factors->addAction(a);
    connect(a, &QAction::triggered, this, [this, k] { setZoom(k); });
  }
  QAction* fit = zoom->addAction("&Fit");
  fit->setObjectName("zoomFit");
  fit->setCheckable(true);
  fit->setChecked(zoom_.fit());
  factors->addAction(fit);
  connect(fit, &QAction::triggered, this, [this] { setZoom(ZoomModel::kFitStored); });
  zoom->addSeparator();
  connect(zoom->addAction("Zoom in\tCtrl++"), &QAction::triggered, this, &MainWindow::zoomIn);
  connect(zoom->addAction("Zoom out\tCtrl+-"), &QAction::triggered, this, &MainWindow::zoomOut);
  connect(zoom->addAction("Natural size\tCtrl+0"), &QAction::triggered, this,
          [this] { setZoom(1); });

  QMenu* recent = menu->addMenu("&Recent files");
  recent->setObjectName("recentMenu");
  recent->setEnabled(!recent_.entries().empty());
  int n = 0;
  for (const std::string& entry : recent_.entries()) {
    const QString path = fromLocal(entry);
    QAction* a = recent->addAction(QString("&%1  %2").arg(n == 9 ? 0 : n + 1).arg(path));
    a->setObjectName(QString("recent%1").arg(n++));
    a->setData(path);
    connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
  }

  QAction* record = menu->addAction("Re&cord...");
  record->setObjectName("record");
  record->setEnabled(playButton->isEnabled());
  // Started once the menu has closed: a recording may last long.
  connect(record, &QAction::triggered, this, [this] {
    QMetaObject::invokeMethod(
        this, [this] { guarded([this] { recordCommand(); }); }, Qt::QueuedConnection);
  });

  menu->addSeparator();
  QAction* all = menu->addAction(kPlayAllBytesText);
  all->setObjectName("playAllBytes");
  all->setCheckable(true);
  all->setChecked(playAllBytes());
  connect(all, &QAction::toggled, this, [this](bool on) { setPlayAllBytes(on); });
  QAction* scene = menu->addAction(QString(kSceneViewText) + "\t" + kSceneViewKey);
  scene->setObjectName("sceneView");
  scene->setCheckable(true);
  scene->setChecked(sceneView());
  connect(scene, &QAction::toggled, this, [this](bool on) { setSceneView(on); });
  QAction* gallery = menu->addAction("&Gallery...\tG");
  gallery->setObjectName("gallery");
  connect(gallery, &QAction::triggered, this, [this] { guarded([this] { galleryCommand(); }); });
  return menu;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (playing_ || !displayArea->geometry().contains(event->pos())) {
    event->ignore();
    return;
  }
  displayMenu()->exec(event->globalPos());
}

void MainWindow::sauceCommand() {
  if (session_->fileName().empty()) {
    message(kNoFileSelected);
    return;
  }
  FileStream file(session_->fileName(), FileStream::Mode::Read);
  message(QString::fromStdString(sauceBoxText(render::readSauce(file))));
}

GalleryWindow& MainWindow::gallery() {
  if (!gallery_) {
    gallery_ = new GalleryWindow(this);
    connect(gallery_, &GalleryWindow::fileChosen, this, &MainWindow::chooseFromGallery);
  }
  return *gallery_;
}

void MainWindow::galleryCommand() {
  gallery();
  gallery::RenderSettings settings = renderSettingsOf(engine(), playAllBytes());
  settings.scene = sceneView();
  gallery_->setRenderSettings(std::move(settings));
  const std::string current = session_->fileName();
  const QString folder = QFileInfo(fromLocal(current)).absolutePath();
  if (!current.empty() && gallery_->holdsCopy(current)) {
    gallery_->reopen();
  } else if (!current.empty() && QFileInfo(folder).isDir()) {
    gallery_->showFolder(folder);
  } else {
    // Shown first, so the folder dialog opens in front, over the gallery.
    gallery_->reopen();
    gallery_->openFolderDialog();
  }
}

void MainWindow::chooseFromGallery(const QString& path, bool copy) {
  if (playing_) {  // the gallery is a window of its own, not held by the playback
    dialogs_->beep();
    return;
  }
  guarded([&] {
    chooseAnsiFile(path);
    if (copy) {
      recent_.remove(localPath(path));
      QStringList stored;
      for (const std::string& f : recent_.entries()) stored << fromLocal(f);
      settings_.setRecentFiles(stored);
    }
  });
  activateWindow();
  raise();
}

void MainWindow::whileSlowingDown() {
  // The art builds up visibly at any speed.
  repaintIfDue();
}

}  // namespace tapestra::app
