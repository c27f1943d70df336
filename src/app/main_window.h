#pragma once
// The main window MainWindow: the display area on the left, the control panel on the right, the
// letter-key commands and the window's messages. The commands' rules live in the session; each
// handler reads the controls, calls the session and shows what it returns. The window is the
// session's host: its boxes, labels, buttons and repaints.

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <memory>

#include "app/dialog_provider.h"
#include "app/font_choice.h"
#include "app/recent_files.h"
#include "app/window_settings.h"
#include "app/zoom_model.h"
#include "render/engine.h"
#include "session/messages.h"
#include "session/paced_recording.h"
#include "session/scene_view.h"
#include "session/session.h"
#include "session/session_host.h"

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace tapestra::app {

class GalleryWindow;
class InputFilter;
class PictureWidget;
class UpDown;

// The window's own texts.
inline constexpr const char* kProgramTitle = " Tapestra 1.0";
inline constexpr const char* kNoFileSelected = "No file selected.";
inline constexpr const char* kNoImageExisting = "No image existing.";
inline constexpr const char* kCloseQuestion = " Close program ? ";
inline constexpr const char* kPreviewTitle =
    "Open ANSI file - Select and show GIF file !!!!!!!!!!!!";
// The MIME name Qt's clipboard knows the GIF unit's clipboard format "GIF Image" by.
inline constexpr const char* kGifClipboardMime = "image/gif";

// modeLabel while a recording plays.
inline constexpr const char* kModeRecord = " Mode: REC ";

// The setting of the display area's menu that plays a file's metadata record as text too.
inline constexpr const char* kPlayAllBytesText = "Draw the bytes after the end-of-file marker";

// The setting of the display area's menu, and its key, that shows the canvas picture.
inline constexpr const char* kSceneViewText = "Scene view";
inline constexpr char kSceneViewKey = 'W';
// Said the first time Play meets a file the page cannot draw (BIN, XBin, ...).
inline constexpr const char* kSceneOnlyText =
    "The page draws ANSI only: this file is played in Scene view.";

// Help (H) and greeting (J), lines separated by CR.
QString helpText();
QString greetingText();

// Design layout of the window (Qt logical pixels).
inline constexpr int kDesignClientWidth = 787;
inline constexpr int kDesignClientHeight = 548;
inline constexpr int kPanelWidth = 119;

class MainWindow : public QWidget, private session::Host {
  Q_OBJECT
 public:
  // Without a dialog provider the real Qt dialogs are used; without a settings object, the
  // application's settings.
  explicit MainWindow(std::shared_ptr<DialogProvider> dialogs = {},
                      std::shared_ptr<QSettings> settings = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  session::Session& session() { return *session_; }
  render::Engine& engine() { return session_->engine(); }
  DialogProvider& dialogs() { return *dialogs_; }
  bool playing() const { return playing_; }
  // The page-file base of Play+Save, as the Play command left the save dialog's file name.
  QString saveDialogFileName() const;
  QString openDialogFolder() const { return openDialogFolder_; }
  QString pictureDialogFolder() const { return pictureDialogFolder_; }
  QString saveDialogFolder() const { return saveDialogFolder_; }
  const FontChoice& fontChoice() const { return fontChoice_; }
  bool bordered() const { return bordered_; }
  bool scrollBarsShown() const { return scrollBarsShown_; }
  // The clipboard formats registered at start-up: {"GIF Image", MIME name}.
  const QStringList& clipboardFormats() const { return clipboardFormats_; }

  // The slow-down's unit: the wait per byte is (V + 1) units.
  void setSlowDownUnit(std::chrono::nanoseconds unit) { slowDownUnit = unit; }

  // `tapestra FILE`: opens FILE as the File command does after its dialog; a FILE that is not
  // there shows "File not found: " and the path, and nothing is chosen (false).
  bool openFile(const QString& path);

  // --- the display area's zoom (painting only: pictures, files and prints keep their size) --
  const ZoomModel& zoomModel() const { return zoom_; }
  // The factor the display area paints with now.
  int zoomFactor() const;
  // The size of what the display area shows: the page image, or the scene's picture.
  Size shownSize() const;
  // A factor 1 to 8, or ZoomModel::kFitStored for Fit; kept in the settings.
  void setZoom(int stored);
  void zoomIn();
  void zoomOut();

  // --- recent files, dropped files, the display area's menu ----------------------------------
  const RecentFiles& recentFiles() const { return recent_; }
  // Chooses a recent file as File does; a file that is gone is reported and leaves the list.
  void openRecent(const QString& path);
  // A dropped file: a GIF picture as GIFpv takes it, anything else as File.
  void openDropped(const QString& path);
  // The right-click menu of the display area, built afresh from the current state.
  std::unique_ptr<QMenu> displayMenu();
  bool playAllBytes() const { return settings_.playAllBytes(); }
  void setPlayAllBytes(bool all);
  // Scene view (key W and the display area's menu): the display area shows the canvas picture
  // of the current file, filled as Play takes its bytes; Save then writes that picture.
  bool sceneView() const { return settings_.sceneView(); }
  void setSceneView(bool on);
  session::SceneView& scene() { return scene_; }
  // Key I: the metadata record of the current file in a box.
  void sauceCommand();
  // --- Record (key R and the display area's menu) ----------------------------------------------
  // Asks for the animation's name (as Save) and rate, then plays the file at that rate in real
  // time and writes what it showed as an animated GIF; Esc ends it early and keeps the file.
  void recordCommand();
  bool recording() const { return recording_; }
  // The clock a recording is paced by; the steady clock unless a test hands in another.
  void setRecordingClock(std::shared_ptr<session::PacingClock> clock) {
    recordingClock_ = std::move(clock);
  }

  // Key G: the gallery of the current file's folder (of its pack for a member chosen there),
  // asking for a folder when no file is chosen.
  void galleryCommand();
  // The gallery window, made at the first call (hidden until a gallery is shown).
  GalleryWindow& gallery();
  // The Font command's work for a bitmap font named as tapestra-cli takes it ("tiny", a console
  // font's name, or a path); false with a message on stderr when it cannot be loaded.
  bool useBitmapFont(const QString& nameOrPath);

  // --- handlers ----------------------------------------------------------------------------
  void letterKey(QChar key);
  void layoutAfterResize();
  // True when the window may close.
  bool mayClose();
  void windowActivated();
  void clickFont();     // Font
  void clickFile();     // File
  void clickSave();     // Save
  void clickPrint();    // Print
  void clickPlay();     // Play
  void clickPreview();  // GIFpv
  void clickSet();      // Set
  void clickReset();    // Reset
  void cellWidthStepped();
  void cellHeightStepped();

  // Re-reads the engine's sizes, offsets and pictures into the display area and repaints it.
  void syncDisplay();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // session::Host
  bool playSave() const override;
  bool stopAtNewPage() const override;
  void setLabel(render::Label label, const std::string& text) override;
  void setSaveAndPrintEnabled(bool enabled) override;
  void beep() override;
  void refreshWindow() override;
  void refreshPageImage() override;
  void refreshProbe() override;
  void refreshView() override;
  void hideScrollBars() override;
  void messageBox(const std::string& text) override;
  void continueBox(const std::string& text) override;
  bool questionBox(const std::string& text) override;
  void activated() override;
  void whileSlowingDown() override;

  void fontCommand();
  void applyFont(const FontChoice& choice, std::shared_ptr<const GlyphPainter> painter);
  void fileCommand();
  void saveCommand();
  void printCommand();
  void playCommand();
  void previewCommand();
  void setCommand();
  void resetCommand();
  void buildControls();
  QLabel* label(render::Label which) const;
  // The window's own boxes; the activation follows them as every box.
  void message(const QString& text);
  // The platform's box for an error no command handles.
  void showError(const std::exception& error);
  // Runs a command, showing what it does not handle itself.
  template <typename F>
  void guarded(F&& command);
  // Shows the file the session has just chosen: caption, dialog folders, Play enabled.
  void showChosenFile();
  // The save dialog on GIF files, offering `name`; the folder chosen is where it opens next
  // time.
  std::optional<QString> chooseGifFile(const std::string& name);
  void showCellSize();
  void placeProbePanel();
  void layoutChildren();
  void toggleFullscreen();
  // Keys the characters do not carry: zoom with Ctrl, and Esc and X during a playback.
  bool keyEvent(const QKeyEvent& event);
  void chooseAnsiFile(const QString& path);
  // A file chosen in the gallery, as File chooses it; a member's private copy stays out of the
  // recent files, since it is gone when the program ends.
  void chooseFromGallery(const QString& path, bool copy);
  void zoomChanged();
  void applyScrollBarPolicy();
  // Repaints what the playback changed, at most once per screen frame.
  void repaintIfDue(bool force = false);
  // The recording itself, once the name and the rate are chosen.
  void recordInWindow(const std::string& target, const session::RecordOptions& options);
  // The bytes the chosen file plays (up to the end of the art unless all are drawn).
  std::int64_t bytesToPlay() const;
  // Scene view's side of choosing, playing and saving.
  session::SceneOptions sceneOptions() const;
  void startScene();
  // Play of a file of another format: Scene view, the whole piece at once.
  void playInSceneView();
  void saveScenePicture();
  // Places the scene's picture in the display area (sizes only).
  void placeScene();
  // Reads what the playback took into the scene and repaints the rows that changed.
  void repaintScene();

  std::shared_ptr<DialogProvider> dialogs_;
  WindowSettings settings_;
  ZoomModel zoom_;
  RecentFiles recent_;
  std::unique_ptr<session::Session> session_;
  InputFilter* inputFilter_ = nullptr;
  GalleryWindow* gallery_ = nullptr;
  session::SceneView scene_;

 public:
  // Controls, named as their objectName.
  QScrollArea* displayArea = nullptr;
  QWidget* displayContent = nullptr;
  PictureWidget* viewBox = nullptr;
  PictureWidget* pageBox = nullptr;
  PictureWidget* sceneBox = nullptr;
  QFrame* controlPanel = nullptr;
  QFrame* probePanel = nullptr;
  PictureWidget* probeBox = nullptr;
  QLabel* modeLabel = nullptr;
  QPushButton* fileButton = nullptr;
  QPushButton* previewButton = nullptr;
  QPushButton* playButton = nullptr;
  QCheckBox* playSaveBox = nullptr;
  QCheckBox* stopAtNewPageBox = nullptr;
  QPushButton* saveButton = nullptr;
  QLabel* helpLabel = nullptr;
  QPushButton* fontButton = nullptr;
  QPushButton* printButton = nullptr;
  QSpinBox* slowDownField = nullptr;
  QLabel* charLabel = nullptr;
  QLabel* escLabel = nullptr;
  QLabel* styleLabel = nullptr;
  QLabel* boldSample = nullptr;
  QLabel* underlineSample = nullptr;
  QLabel* inverseSample = nullptr;
  QLabel* percentLabel = nullptr;
  QLabel* resizeFontLabel = nullptr;
  QFrame* cellSizeFrame = nullptr;
  UpDown* cellWidthStepper = nullptr;
  QLabel* cellWidthLabel = nullptr;
  UpDown* cellHeightStepper = nullptr;
  QLabel* cellHeightLabel = nullptr;
  QPushButton* setButton = nullptr;
  QPushButton* resetButton = nullptr;

 private:
  QString openDialogFolder_;
  QString pictureDialogFolder_;
  QString saveDialogFolder_;
  FontChoice fontChoice_;
  QStringList clipboardFormats_;
  bool bordered_ = true;
  bool scrollBarsShown_ = true;
  bool playing_ = false;
  bool recording_ = false;
  std::shared_ptr<session::PacingClock> recordingClock_;
  bool firstShow_ = true;
  // The close box or X came during a playback: the close question follows its end.
  bool closeAfterPlayback_ = false;
  bool sceneOnlySaid_ = false;
  // Save is enabled for the piece Scene view drew of a file the page cannot draw, not for a page.
  bool sceneOnlySave_ = false;
  // Where the bordered window was (frame position) and its size, for F back from full screen.
  QPoint borderedPosition_;
  QSize borderedSize_;
  QElapsedTimer sinceRepaint_;
  bool pageDirty_ = false;
  bool viewDirty_ = false;
  bool probeDirty_ = false;
};

}  // namespace tapestra::app
