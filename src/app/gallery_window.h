#pragma once
// The gallery window (key G, the display area's menu): thumbnails of the art of a folder or a
// pack in an icon view, with "Open folder..." and "Open pack..." to show another. Double-click
// or Enter on a thumbnail chooses its file; a pack member is copied into a private file first
// (removed when the next member is chosen, and when the window goes with the program).
// Closing the window ends the thumbnail workers.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "gallery/private_copy.h"
#include "gallery/thumbnail_render.h"
#include "render/engine.h"

class QLabel;
class QListView;
class QPushButton;

namespace tapestra::app {

class GalleryModel;

// The current font and cell of the window's engine, for thumbnails that look like its pages.
gallery::RenderSettings renderSettingsOf(const render::Engine& engine, bool allBytes);

class GalleryWindow : public QWidget {
  Q_OBJECT
 public:
  explicit GalleryWindow(QWidget* parent = nullptr);
  ~GalleryWindow() override;

  // Asks for a folder (pack false) or a pack file; the file dialogs by default, tests script it.
  using Chooser = std::function<std::optional<QString>(bool pack, const QString& start)>;
  void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }
  void setRenderSettings(gallery::RenderSettings settings) { settings_ = std::move(settings); }
  // The thumbnail cache's folder (empty: none); the user's cache folder by default.
  void setCacheFolder(std::string folder) { cacheFolder_ = std::move(folder); }
  void setWorkers(unsigned workers) { workers_ = workers; }

  void showFolder(const QString& folder);
  void showPack(const QString& pack);
  // The folder or pack shown last, again (with the current settings).
  void reopen();
  bool openFolderDialog();
  bool openPackDialog();
  // Whether `path` is the private copy of the member chosen last.
  bool holdsCopy(const std::string& path) const { return chosen_.holds(path); }

  // Double-click or Enter on `row`: emits fileChosen, or shows why it cannot.
  void chooseRow(int row);

  GalleryModel* model() const { return model_; }
  QListView* view() const { return view_; }
  QString statusText() const;

 signals:
  // `copy`: the file is the private copy of a pack member.
  void fileChosen(const QString& path, bool copy);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Esc closes the gallery.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void show(const gallery::Listing& listing, bool pack);
  void showProgress();

  GalleryModel* model_ = nullptr;
  QListView* view_ = nullptr;
  QLabel* status_ = nullptr;
  Chooser chooser_;
  gallery::RenderSettings settings_;
  std::string cacheFolder_;
  unsigned workers_ = 0;
  QString source_;
  bool sourceIsPack_ = false;
  gallery::ChosenMember chosen_;
};

}  // namespace tapestra::app
