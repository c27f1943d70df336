#pragma once
// The main window MainWindow: the display area on the left, the control panel on the right,
// the commands as one table of actions (letter key, button, menu entry, enabled state) and the
// window's messages. The commands' rules live in the session; each command reads the controls,
// calls the session and shows what it returns. The session plays into the window's host.

#include <QStringList>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "app/command_state.h"
#include "app/control_panel.h"
#include "app/dialog_provider.h"
#include "app/display_area.h"
#include "app/font_choice.h"
#include "app/playback_bar.h"
#include "app/recent_files.h"
#include "app/window_settings.h"
#include "app/window_texts.h"
#include "app/zoom_model.h"
#include "render/engine.h"
#include "session/messages.h"
#include "session/paced_recording.h"
#include "session/scene_view.h"
#include "session/session.h"

class QAction;
class QKeyEvent;
class QMenu;

namespace tapestra::app {

class GalleryWindow;
class InputFilter;
class WindowHost;

// Design layout of the window (Qt logical pixels).
inline constexpr int kDesignClientWidth = 787;
inline constexpr int kDesignClientHeight = 548;

class MainWindow : public QWidget {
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
  bool playing() const { return commands_.playing(); }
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
  void setSlowDownUnit(std::chrono::nanoseconds unit);

  // --- the commands ------------------------------------------------------------------------
  // Which commands can run now.
  const CommandState& commands() const { return commands_; }
  // The action of a command: its button, key and menu entry trigger it; enabled as commands()
  // says.
  QAction* action(Command command) const { return actions_[std::size_t(command)]; }
  // Runs a command as its button does (also one that is not available now); what it does not
  // handle itself is shown in the error box, and the window stays usable.
  void run(Command command);
  // A character typed in the window: the command of its key, the message of a command not
  // available now, or a beep; nothing during a playback.
  void letterKey(QChar key);

  // `tapestra FILE`: opens FILE as the File command does after its dialog; a FILE that is not
  // there shows "File not found: " and the path, and nothing is chosen (false).
  bool openFile(const QString& path);

  // --- the display area's zoom (painting only: pictures, files and prints keep their size) --
  const ZoomModel& zoomModel() const { return zoom_; }
  // The factor the display area paints with now.
  int zoomFactor() const { return displayArea->zoomFactor(); }
  // The size of what the display area shows: the page image, or the scene's picture.
  Size shownSize() const { return displayArea->shownSize(); }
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
  // "Behave as an ordinary window" (the display area's menu, kept in the settings): resizable,
  // not on top, and Play leaves the window where it is. Off, the window keeps its fixed border,
  // stays on top and Play moves it to the screen's corner.
  bool ordinaryWindow() const { return settings_.ordinaryWindow(); }
  void setOrdinaryWindow(bool on);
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

  // A bar under the display area, as wide as it (none by default); the window lays it out.
  void setBottomBar(QWidget* bar);

  // --- window events -----------------------------------------------------------------------
  void layoutAfterResize();
  // True when the window may close.
  bool mayClose();
  void windowActivated();

  // Re-reads the engine's sizes, offsets and pictures into the display area and repaints it.
  void syncDisplay() { displayArea->sync(); }

  // --- the transport of a playback ---------------------------------------------------------
  // During a playback Space pauses and resumes it; while paused Right plays one byte, Down to
  // the line end, Page Down to the next page; the position slider under the display area
  // (playbackBar) seeks. Not during a recording.
  render::Transport& transport() { return transport_; }

  // The window's parts, named as their objectName.
  DisplayArea* displayArea = nullptr;
  ControlPanel* controlPanel = nullptr;
  PlaybackBar* playbackBar = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class WindowHost;

  // --- the action table (main_window_actions.cpp) ----------------------------------------------
  void buildActions();
  // Each action's enabled state from commands_.
  void updateActions();
  void setFileChosen(bool chosen);
  void setPictureDrawn(bool drawn);
  void setScenePiece(bool drawn);
  void setPlaying(bool playing);
  // Runs a command's work, showing what it does not handle itself.
  void guarded(const std::function<void()>& work);
  // The window's own boxes; the activation follows them as every box.
  void message(const QString& text);
  // The platform's box for an error no command handles.
  void showError(const std::exception& error);

  // --- the commands (main_window_commands.cpp) -------------------------------------------------
  void fileCommand();
  void previewCommand();
  void playCommand();
  void saveCommand();
  void printCommand();
  void fontCommand();
  void applyFont(const FontChoice& choice, std::shared_ptr<const GlyphPainter> painter);
  void setCommand();
  void resetCommand();
  void toggleControlPanel();
  void toggleScrollBars();
  void toggleFullscreen();
  void chooseAnsiFile(const QString& path);
  // Shows the file the session has just chosen: caption, dialog folders, Play enabled.
  void showChosenFile();
  // The save dialog on GIF files, offering `name`; the folder chosen is where it opens next
  // time.
  std::optional<QString> chooseGifFile(const std::string& name);
  // Play moves the window to the screen's corner, unless it behaves as an ordinary window.
  void moveForPlayback();

  // --- Scene view (main_window_scene.cpp) ------------------------------------------------------
  session::SceneOptions sceneOptions() const;
  void startScene();
  // Play of a file of another format: Scene view, the whole piece at once.
  void playInSceneView();
  void saveScenePicture();

  // --- the window --------------------------------------------------------------------------
  void showCellSize();
  void placeProbePanel() { displayArea->placeProbePanel(); }
  void layoutChildren();
  void setScrollBarsShown(bool shown);
  // The window's flags and size rule for its border and the ordinary-window setting.
  void applyWindowFlags();
  // Keys the characters do not carry: zoom with Ctrl, and during a playback Esc, X and the
  // transport's keys.
  bool keyEvent(const QKeyEvent& event);
  // The wait of a paused playback: repaints what is due and handles the window's events.
  void whilePaused();
  // A file chosen in the gallery, as File chooses it; a member's private copy stays out of the
  // recent files, since it is gone when the program ends.
  void chooseFromGallery(const QString& path, bool copy);
  void storeRecentFiles();
  void zoomChanged();
  // The recording itself, once the name and the rate are chosen.
  void recordInWindow(const std::string& target, const session::RecordOptions& options);
  // The bytes the chosen file plays (up to the end of the art unless all are drawn).
  std::int64_t bytesToPlay() const;

  std::shared_ptr<DialogProvider> dialogs_;
  WindowSettings settings_;
  ZoomModel zoom_;
  RecentFiles recent_;
  CommandState commands_;
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<session::Session> session_;
  std::array<QAction*, kCommandCount> actions_{};
  InputFilter* inputFilter_ = nullptr;
  GalleryWindow* gallery_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  session::SceneView scene_;
  render::Transport transport_;

  QString openDialogFolder_;
  QString pictureDialogFolder_;
  QString saveDialogFolder_;
  FontChoice fontChoice_;
  QStringList clipboardFormats_;
  bool bordered_ = true;
  bool scrollBarsShown_ = true;
  bool recording_ = false;
  std::shared_ptr<session::PacingClock> recordingClock_;
  bool firstShow_ = true;
  // The close box or X came during a playback: the close question follows its end.
  bool closeAfterPlayback_ = false;
  bool sceneOnlySaid_ = false;
  // Where the bordered window was (frame position) and its size, for F back from full screen.
  QPoint borderedPosition_;
  QSize borderedSize_;
};

}  // namespace tapestra::app
