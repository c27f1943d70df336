#pragma once
// Converting one item of a batch: a session of its own plays the file (a pack member from a
// private copy) and writes its pages, its picture or its recording exactly as the single-file
// commands do. One converter per worker thread.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/inputs.h"
#include "batch/page_jobs.h"
#include "gif/indexed_picture.h"
#include "platform/geometry.h"
#include "platform/glyph_painter.h"
#include "session/page_indexer.h"
#include "session/recorder.h"
#include "session/scene.h"

namespace tapestra::batch {

struct Options {
  std::filesystem::path outDir;
  // Render: the whole piece as the scene draws it (NAME.png); None: only the index.
  enum class Mode { Pages, Picture, Record, Render, None };
  Mode mode = Mode::Pages;
  // Of pages and pictures; a recording is a GIF unless record.format asks for WebP.
  enum class Format { Gif, Png };
  Format format = Format::Gif;
  session::RecordOptions record;
  session::SceneOptions scene;
  int renderScale = 1;
  bool skipExisting = false;
  bool allBytes = false;
  std::optional<Size> cell;
  std::int64_t maxMemberBytes = kDefaultMaxMemberBytes;
  std::filesystem::path tempDir;  // private folder for copies of pack members
  bool foldCase = false;          // the output folder takes "A" and "a" for one name
  // Recordings of art the page cannot draw show the canvas's build-up (record --scene) instead.
  bool sceneRecordings = false;
};

struct Result {
  enum class Status { Done, Failed, Skipped, Stopped };
  Status status = Status::Done;
  std::string message;
  int pages = 0;                     // page files written
  std::vector<std::string> outputs;  // relative to the output folder
  nlohmann::ordered_json info;       // the info object; null when the file was not read
  nlohmann::ordered_json render;     // with --render: the hints used and the picture's size
};
const char* statusName(Result::Status s);

// What a converter keeps between the pages it converts itself: a page's colour indexes and the
// conversion's own buffers.
struct PageScratch {
  gif::IndexedPicture indexes;
  session::PageIndexer indexer;
};

class Converter {
 public:
  // Pages go through `pages` when given (shared with the other workers), else are written
  // at once.
  Converter(const Options& options, std::shared_ptr<const GlyphPainter> painter, unsigned worker,
            PageJobs* pages = nullptr);
  // The private copy of a pack member that worker `worker` plays, in options.tempDir.
  static std::filesystem::path copyPath(const Options& options, unsigned worker);
  // Never throws; `stop` ends a playback in progress (its outputs are removed). The pages of a
  // long file go to the shared queue whenever it has room, those of the others only while a
  // worker with no file left waits for them.
  Result convert(const Item& item, const std::atomic<bool>& stop, bool longFile = false);
  // Where pack members are played from: `fetch` puts one into a private file and names it,
  // `release` says that file is no longer needed. Without one, the pack is read up to the
  // member into the worker's own copy.
  struct MemberSource {
    virtual ~MemberSource() = default;
    virtual std::string fetch(const Item& item) = 0;
    virtual void release(const Item& item) = 0;
  };
  void setMemberSource(MemberSource* members) { members_ = members; }
  // Page files that earlier items wrote (relative to the output folder, as comparedName gives
  // them), each with the input that wrote it: such a page is not written again but reported.
  struct TakenNames {
    bool foldCase = false;
    std::map<std::string, std::string> byName;
  };
  void setTakenNames(const TakenNames* taken) { taken_ = taken; }

 private:
  Result convertFrom(const Item& item, const std::string& source, const std::atomic<bool>& stop);
  Result renderScene(const Item& item, const std::string& source, const std::atomic<bool>& stop);
  Result play(const Item& item, const std::string& source, const std::atomic<bool>& stop,
              Options::Mode mode);
  // As record --scene writes it; `r` holds what was found of the file so far.
  Result recordScene(const Item& item, const std::string& source, const std::atomic<bool>& stop,
                     Result r);
  // The outputs of a file converted before, when they are all there and newer than the input.
  // `pages` is set to the pages a conversion would have given.
  std::optional<std::vector<std::string>> upToDate(const Item& item, const std::string& source,
                                                   const std::atomic<bool>& stop, int& pages);
  std::string ending() const;
  // NAME.play.gif, or NAME.play.webp when the recording is asked for as WebP.
  std::string recordEnding() const;

  const Options& options_;
  std::shared_ptr<const GlyphPainter> painter_;
  std::string copyPath_;
  PageJobs* pages_;
  bool longFile_ = false;
  PageScratch scratch_;
  MemberSource* members_ = nullptr;
  const TakenNames* taken_ = nullptr;
};

}  // namespace tapestra::batch
