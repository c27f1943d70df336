#pragma once
// One viewing session without a window: the engine, the chosen font and file, and the rules of
// the commands File, GIFpv, Play, Save, Print, Font, Set, Reset and the activation. The window
// reads its controls, calls these and shows what they return; tapestra-cli runs the same with a
// HeadlessHost. Boxes and questions go through the host. A session holds no process-wide state:
// any number of them can live in one process, one per thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/glyph_painter.h"
#include "render/engine.h"
#include "session/session_host.h"
#include "session/slow_down.h"

namespace tapestra::session {

enum class SaveResult { Written, Declined, Failed };

class Session {
 public:
  // The font is a painter: the probe starts at its size.
  Session(Host& host, std::shared_ptr<const GlyphPainter> painter,
          render::EngineOptions options = {});

  render::Engine& engine() { return engine_; }
  const render::Engine& engine() const { return engine_; }
  const render::RenderState& state() const { return engine_.state(); }

  // --- choosing the file -----------------------------------------------------------------
  // File: `path` becomes the file to play; cursor home, page picture and view cleared black.
  // Throws BitmapError when the page picture cannot be created.
  void chooseFile(const std::string& path);
  // The chosen file's path; empty before the first choice.
  const std::string& fileName() const { return engine_.state().fileName; }
  // The chosen file's name with its extension and without its folder (the window's caption).
  std::string caption() const;
  // GIFpv: the ANSI file beside the chosen GIF picture becomes the file to play (true); when
  // there is none, a beep and "File not found: " with the path looked for (false).
  bool choosePreviewedGif(const std::string& gifPath);
  // A run without a window: the activation, File with `path`, then Set with `cell` if given.
  void open(const std::string& path, std::optional<Size> cell = {});

  // --- Play ------------------------------------------------------------------------------
  // Whether the chosen file is there to play. If not: a beep and "File not found." (false);
  // if so, Save and Print are disabled until the playback's end (true).
  bool checkFileToPlay();
  // The name the save dialog offers for the page files of Play+Save.
  std::string proposedPageFileName() const;
  // The name chosen for the page files: its ".GIF" ending is dropped to give the base.
  void setPageFileName(const std::string& chosen);
  // Plays the chosen file (the view first takes the page image's size). Never throws; the
  // failure path shows its own message.
  void play();
  bool lastPlaybackFailed() const { return engine_.lastPlaybackFailed(); }
  // Whether there is a picture worth writing: one exists, and the playback succeeded or drew
  // something before it failed (a truncated file's picture is still wanted).
  bool hasPictureToSave();

  // --- the slow-down field ---------------------------------------------------------------
  // The field's value as parseSlowDown reads its text; no value gives no delay.
  void setSlowDown(std::optional<int> v) { engine_.setSlowDown(v); }

  // --- Save ------------------------------------------------------------------------------
  std::string proposedSaveName() const;
  // The file Save writes for the name chosen, after asking whether an existing file may be
  // overwritten; nothing when the answer was No.
  std::optional<std::string> saveTarget(const std::string& chosen);
  // The same for Record: a name ending in ".webp" (any case) is kept as it is, for a WebP
  // animation; any other follows Save's rule.
  std::optional<std::string> recordTarget(const std::string& chosen);
  // Writes the page picture as one GIF file; throws on failure (the old file then stays).
  void writeGif(const std::string& path);
  // The Save command: saveTarget() and writeGif(); any failure ends with a beep and
  // "File Error".
  SaveResult save(const std::string& chosen);

  // --- Print -----------------------------------------------------------------------------
  // The picture handed to printing: the page picture as a 24-bit device-independent bitmap,
  // as writing it to a bitmap file and reading it back gives it. Throws on failure.
  Bitmap printPicture();
  // The Print command: `printer` gets printPicture() (and runs the print dialog); the window's
  // activation follows. Any failure ends with a beep and "Printer Error".
  void print(const std::function<void(const Bitmap&)>& printer);

  // --- Font, Set, Reset, activation --------------------------------------------------------
  // The Font command after its dialog: the probe takes the painter (with the colour and style
  // chosen), the cell follows its size, page picture and view are cleared; Save and Print are
  // disabled. Throws BitmapError when the page picture cannot be created.
  void setFont(std::shared_ptr<const GlyphPainter> painter, Color foreground, FontStyle style);
  // Set: the cell takes the given size; page picture and view cleared at the new size.
  void set(int width, int height) { engine_.set(width, height); }
  // Reset: the cell takes the probe's size again; nothing else changes.
  void reset() { engine_.reset(); }
  // The window's activation (the cell from the probe), as after every box.
  void activate() { host_.activate(); }

 private:
  Host& host_;
  render::Engine engine_;
};

}  // namespace tapestra::session
