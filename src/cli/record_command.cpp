// tapestra-cli record FILE --out OUT.gif [--format gif|webp] [--baud N] [--fps N] [--hold S]
//                          [--loop N] [--max-seconds S] [--font NAME|PATH] [--cell WxH]
//                          [--all-bytes]
//                          [--scene [--type ... --columns ... --ice ... --spacing ... --aspect
//                          ...]]

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/progress_line.h"
#include "cli/record_args.h"
#include "cli/scene_args.h"
#include "cli/session_args.h"
#include "gif/gif_limits.h"
#include "platform/terminal_text.h"
#include "session/headless_host.h"
#include "session/record_options.h"
#include "session/recorder.h"
#include "session/scene_recorder.h"
#include "session/session.h"

namespace tapestra::cli {

namespace {

struct RecordCommandArgs {
  std::string file;
  std::string out;
  RecordArgs record;
  SessionArgs session;
  std::string format;
  // Empty means no limit; pastMaxSeconds then answers false for every length.
  std::optional<double> maxSeconds;
  bool scene = false;
  SceneArgs sceneArgs;
};

// Where the recording has got to, five times a second; the last state stays on its line.
class RecordProgressLine {
 public:
  // Called for every frame, but redraws only when 200 ms have passed since the last redraw. With
  // last set it skips that wait, so the final totals are shown, and then ends the line so that
  // later output starts below it.
  void update(const session::RecordProgress& p, bool last = false) {
    if (!line_.on()) return;
    const auto now = clock::now();
    if (!last && now - shown_ < std::chrono::milliseconds(200)) return;
    shown_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    char text[120];
    std::snprintf(text, sizeof text, "record: %lld bytes played, %lld frames, %.1f s",
                  static_cast<long long>(p.bytesPlayed), static_cast<long long>(p.framesWritten),
                  elapsed);
    line_.show(text);
    if (last) line_.end();
  }
  // Before any other line goes to stderr.
  void breakLine() { line_.end(); }

 private:
  using clock = std::chrono::steady_clock;
  ProgressLine line_;
  // Elapsed time counts from the construction of this object, so in runRecord it includes opening
  // the file.
  clock::time_point start_ = clock::now();
  clock::time_point shown_{};
};

// The headless host, with the progress line out of the way of the boxes' lines.
class RecordHost : public session::HeadlessHost {
 public:
  explicit RecordHost(RecordProgressLine& line) : line_(line) {}

 protected:
  // Ends the progress line first; otherwise the box's text would be written onto the end of it.
  void messageBox(const std::string& text) override {
    line_.breakLine();
    HeadlessHost::messageBox(text);
  }

 private:
  // Not owned: the line must outlive the host, so runRecord declares it first.
  RecordProgressLine& line_;
};

// Warns once per run, at the first frame that takes the output over the limit; exactly at the
// limit there is no warning. The caller owns the warned flag and passes the same one for every
// frame.
void warnIfLarge(const RecordCommandArgs& a, const session::RecordProgress& p, bool& warned,
                 RecordProgressLine& line) {
  if (warned || p.bytesWritten <= gif::kMaxFileBytes) return;
  warned = true;
  line.breakLine();
  std::fprintf(stderr,
               "tapestra-cli record: warning: %s passes %lld MB, more than gif-info, gif-draw "
               "and the window read; --max-seconds S cuts the recording\n",
               terminalSafe(a.out).c_str(), static_cast<long long>(gif::kMaxFileBytes >> 20));
}

// --max-seconds: the recording ends once its frames last that long.
bool pastMaxSeconds(const RecordCommandArgs& a, std::int64_t hundredths) {
  // Compared in hundredths of a second: --max-seconds 2.5 is reached at 250. The test is made on
  // whole frames, so the recording can run past the limit by part of a frame.
  return a.maxSeconds && double(hundredths) >= *a.maxSeconds * 100;
}

// Without --format neither test matches, and options.format keeps the value it has by default.
session::RecordOptions recordOptions(const RecordCommandArgs& a) {
  session::RecordOptions options = a.record.options();
  if (a.format == "gif") options.format = session::AnimationFormat::Gif;
  if (a.format == "webp") options.format = session::AnimationFormat::Webp;
  return options;
}

// The build-up of the canvas as the scene draws it; --font names the scene's font.
int runSceneRecord(const RecordCommandArgs& a) {
  RecordProgressLine line;
  bool warned = false;
  // The callbacks capture the locals here by reference, so control must not be used after this
  // function returns.
  session::SceneRecordControl control;
  control.onFrame = [&](const session::RecordProgress& p) {
    line.update(p);
    warnIfLarge(a, p, warned, line);
  };
  control.stop = [&](std::int64_t hundredths) { return pastMaxSeconds(a, hundredths); };
  control.onWarning = [&](const std::string& w) {
    std::fprintf(stderr, "tapestra-cli record: warning: %s\n", terminalSafe(w).c_str());
  };
  try {
    std::error_code ec;
    // With the error_code overload a failed lookup does not throw but counts as not a folder, and
    // recordScene then meets the file itself. The throw below lands in this function's own catch,
    // so a folder is reported as "not written" and gives status 1.
    if (std::filesystem::is_directory(a.file, ec))
      throw StreamError("Cannot read file \"" + a.file + "\": it is a folder");
    session::SceneOptions options;
    options.hints = a.sceneArgs.choices();
    // Replaces whatever font choices() set: --font is parsed into the session's arguments, also
    // for a scene.
    options.hints.font = a.session.font.value_or("auto");
    options.allBytes = a.session.allBytes;
    options.format = a.sceneArgs.format();
    const auto done = session::recordScene(a.file, options, a.out, recordOptions(a), control);
    line.update(done, true);
  } catch (const std::exception& e) {
    line.breakLine();
    std::fprintf(stderr, "tapestra-cli record: %s not written: %s\n", terminalSafe(a.out).c_str(),
                 terminalSafe(e.what()).c_str());
    return 1;
  }
  return 0;
}

// Plays the file through a session while recordFile writes the animation. A font that gives no
// painter ends with 2; a file that cannot be played, a failed write or a failed playback ends with
// 1.
int runRecord(const RecordCommandArgs& a) {
  if (a.scene) return runSceneRecord(a);
  const auto painter = fontPainter(a.session.font, " record");
  if (!painter) return 2;
  const session::RecordOptions options = recordOptions(a);

  RecordProgressLine line;
  RecordHost host(line);
  session::Session session(host, painter);
  session.engine().setPlayAllBytes(a.session.allBytes);
  // A failure to open is only reported here; checkFileToPlay below decides whether the run goes
  // on. Up to that point the output file has not been touched.
  try {
    session.open(a.file, a.session.cellSize());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli record: %s\n", terminalSafe(e.what()).c_str());
  }
  if (!session.checkFileToPlay()) return 1;
  bool warned = false;
  // Runs while recordFile is playing, which is why the limit is applied by asking the engine to
  // stop rather than by leaving the loop here. With --max-seconds 2 the stop is requested at the
  // first frame that brings the duration to 200 hundredths or more.
  const auto onFrame = [&](const session::RecordProgress& p) {
    line.update(p);
    if (pastMaxSeconds(a, p.durationHundredths))
      session.engine().requestStop();  // the animation ends there, held, as at Esc
    warnIfLarge(a, p, warned, line);
  };
  try {
    const auto done = session::recordFile(session, a.out, options, onFrame);
    line.update(done, true);
  } catch (const std::exception& e) {
    line.breakLine();
    std::fprintf(stderr, "tapestra-cli record: %s not written: %s\n", terminalSafe(a.out).c_str(),
                 terminalSafe(e.what()).c_str());
    return 1;
  }
  // Even when recordFile returns without throwing, a playback the session marks as failed gives
  // status 1.
  return session.lastPlaybackFailed() ? 1 : 0;
}

}  // namespace

void addRecordCommand(CLI::App& app, int& status) {
  auto a = std::make_shared<RecordCommandArgs>();
  CLI::App* record = app.add_subcommand(
      "record",
      "Records the playback of FILE as an animated GIF (or a lossless animated WebP), timed as "
      "the bytes arrive at a modem rate; the message boxes go to stderr as for play. With --scene, "
      "the canvas as render draws it, filling as the bytes arrive");
  record
      ->add_option("FILE", a->file,
                   "the ANSI file; with --scene any art render reads (BIN, XBin, ArtWorx, iCE "
                   "Draw, PCBoard, TundraDraw, Avatar)")
      ->required();
  record->add_option("--out", a->out, "the animation to write")->required()->type_name("OUT.gif");
  record
      ->add_option("--format", a->format,
                   "gif, or webp (lossless, the same frames and times); default by the name of "
                   "--out: webp for a .webp name, else gif")
      ->type_name("gif|webp")
      ->check(CLI::IsMember({"gif", "webp"}));
  addRecordOptions(*record, a->record);
  // The lower bound of 0.01 s is one hundredth, the unit in which frame durations are counted.
  record
      ->add_option("--max-seconds", a->maxSeconds,
                   "ends the recording once its frames last S seconds (the last frame then stays "
                   "--hold seconds)")
      ->check(CLI::Range(0.01, 1e7))
      ->type_name("S");
  addSessionOptions(*record, a->session);
  CLI::Option* scene = record->add_flag(
      "--scene", a->scene,
      "records the canvas as render draws it at scale 1 (any format render reads), building up "
      "in file order, instead of the playback's pages; --font then names the scene's font, auto "
      "when not given");
  // CLI11 looks the name up at once and throws if it is unknown, so addSessionOptions has to come
  // before this line.
  scene->excludes("--cell");
  // Without its own --font, because the session's options already bring one and CLI11 refuses a
  // second option of the same name.
  addSceneOptions(*record, a->sceneArgs, /*withFont=*/false);
  // These options are refused unless --scene is given too. get_option throws on an unknown name,
  // so the list must match what addSceneOptions registers.
  for (const char* name : {"--type", "--columns", "--ice", "--spacing", "--aspect"})
    record->get_option(name)->needs(scene);
  // Captures the shared pointer by value: the parser writes into these arguments and runs the
  // callback long after this function has returned.
  record->callback([a, &status] { status = runRecord(*a); });
}

}  // namespace tapestra::cli
