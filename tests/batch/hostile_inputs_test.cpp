// tapestra-cli batch over the hostile inputs tests/batch/make-hostile-inputs writes at test time:
// packs read in one pass give what their folders give, colliding output names keep the first
// input's file and name both, unreadable folders fail the batch, names reach the terminal
// escaped, leftovers of killed batches go, links and FIFOs in the output folder are not written
// through, and the index has one shape.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_runner.h"

namespace {

namespace fs = std::filesystem;

using tapestra::testing::CliResult;
using tapestra::testing::slurp;

// Every file under `root` with its bytes, by relative name.
std::map<std::string, std::string> contentsUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[e.path().lexically_relative(root).generic_string()] = slurp(e);
  return files;
}

class HostileInputs : public tapestra::testing::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    in_ = dir_ / "in";
    const std::string script = std::string(TAPESTRA_TEST_DATA) + "/../batch/make-hostile-inputs";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + in_.string()).c_str()), 0);
  }
  // In the inputs' folder, so that the names printed are short and relative.
  CliResult batch(const std::string& args, const std::string& env = "") {
    const auto out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string cmd = "cd " + in_.string() + " && " + env + " " + TAPESTRA_CLI +
                            " batch --font tiny " + args + " >" + out.string() + " 2>" +
                            err.string();
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
  }
  fs::path out(const std::string& name) { return dir_ / name; }

  // Starts a batch recording long.ans slowly into `rec`, in the inputs' folder, with TMPDIR set,
  // and returns once it writes the animation (an unnamed file of `rec`, open in the process).
  pid_t startRecording(const fs::path& rec, const std::string& tmpdir, const fs::path& err) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A test run from a script may have inherited ignored signals, which the batch keeps.
      for (const int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
      freopen(err.c_str(), "w", stderr);
      setenv("TMPDIR", tmpdir.c_str(), 1);
      if (chdir(in_.c_str()) != 0) _exit(126);
      execl(TAPESTRA_CLI, TAPESTRA_CLI, "batch", "--font", "default8x16", "--record", "--baud",
            "300", "long.ans", "--out", rec.c_str(), nullptr);
      _exit(127);
    }
    const auto recording = [&] {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(e.path(), ec).string().rfind(rec.string() + "/", 0) == 0) return true;
      return false;
    };
    for (int i = 0; i < 500 && !recording(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pid;
  }

  fs::path in_;
};

TEST_F(HostileInputs, APackGivesWhatTheSameFilesAsAFolderGive) {
  ASSERT_EQ(batch("many --out " + out("folder").string()).status, 0);
  const auto expected = contentsUnder(out("folder"));
  ASSERT_EQ(expected.size(), 300u);
  for (const char* pack : {"many.zip", "many.tgz"}) {
    for (const char* jobs : {"1", "8"}) {
      const fs::path o = out(std::string(pack) + jobs);
      const CliResult r = batch(std::string(pack) + " -j " + jobs + " --out " + o.string());
      EXPECT_EQ(r.status, 0) << pack << r.err;
      EXPECT_EQ(contentsUnder(o / "many"), expected) << pack << " -j " << jobs;
    }
  }
  // A pack cut short: the members before the damage are converted, the reason is given once.
  const CliResult r = batch("cut.tgz -j 4 --out " + out("cut").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cut.tgz: pack not readable past this point: "), std::string::npos) << r.err;
  const auto cut = contentsUnder(out("cut") / "cut");
  EXPECT_GT(cut.size(), 10u);
  for (const auto& [name, bytes] : cut) EXPECT_EQ(bytes, expected.at(name)) << name;
}

TEST_F(HostileInputs, CollidingOutputsKeepTheFirstInputsAndNameBoth) {
  // a.ans writes a1001.gif as its page 1001; a1.ans would write it as its page 1.
  const CliResult alone = batch("collide/a.ans --out " + out("alone").string());
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::string page1001 = slurp(out("alone") / "a1001.gif");
  ASSERT_FALSE(page1001.empty());
  struct Case {
    std::string inputs, folder, line;
  };
  for (const Case& c : std::vector<Case>{
           {"collide", "", "collide/a1.ans: 1 page file not written, "},
           {"collide.zip", "collide/", "collide.zip/a1.ans: 1 page file not written, "},
       }) {
    for (const char* jobs : {"1", "8"}) {
      SCOPED_TRACE(c.inputs + " -j " + jobs);
      const fs::path o = out(c.inputs + jobs);
      const CliResult r = batch(c.inputs + " -j " + jobs + " --out " + o.string());
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("a1001.gif: a page file of " + c.inputs + "/a.ans has that name, kept"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(slurp(o / (c.folder + "a1001.gif")), page1001);
      EXPECT_TRUE(fs::exists(o / (c.folder + "a1002.gif")));
    }
  }
  // A folder P and a pack P.zip beside it both give P/x: the second is refused, naming the first.
  const CliResult r = batch("twice --out " + out("twice").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("twice/P.zip/x.ans: its outputs would replace those of twice/P/x.ans, not "
                       "converted\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(slurp(out("twice") / "P/x001.gif"), "");
}

TEST_F(HostileInputs, UnreadableFoldersAndPacksFailTheBatchWithTheirReason) {
  // Root reads every folder: the batch then runs as nobody.
  std::string as;
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv for root";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(in_, fs::perms::all);
  }
  fs::create_directories(in_ / "open/shut");
  std::ofstream(in_ / "open/a.ans") << "readable\r\n";
  std::ofstream(in_ / "open/shut/b.ans") << "hidden\r\n";
  fs::copy_file(in_ / "many.zip", in_ / "locked.zip");
  fs::create_directories(in_ / "closed");
  fs::permissions(in_ / "open", fs::perms::all);
  fs::permissions(in_ / "open/shut", fs::perms::none);
  fs::permissions(in_ / "closed", fs::perms::none);
  fs::permissions(in_ / "locked.zip", fs::perms::none);
  fs::permissions(in_ / "open/a.ans", fs::perms::all);
  fs::create_directories(out("o"));
  fs::permissions(out("o"), fs::perms::all);
  const CliResult r = batch("open closed locked.zip --out " + out("o").string(), as);
  EXPECT_EQ(r.status, 1);
  for (const std::string line : {
           "open/shut: folder cannot be read: Permission denied\n",
           "closed: folder cannot be read: Permission denied\n",
           "locked.zip: not readable as a pack: Failed to open 'locked.zip': Permission denied\n",
       }) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "in:\n" << r.err;
  }
  EXPECT_TRUE(fs::exists(out("o") / "a001.gif"));
}

TEST_F(HostileInputs, NamesReachTheTerminalEscaped) {
  const CliResult r = batch("names.zip --out " + out("o").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("names.zip/\\x1b]0;owned\\x07\\x1b[2J.ans: "), std::string::npos) << r.err;
  // Three lines: the two members and the summary; the forged one stays inside its line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  EXPECT_NE(r.err.find("names.zip/x\\x0a0 files, 0 pages, 0 failed, 0 skipped in 0.0 s\\x0a.ans: "),
            std::string::npos)
      << r.err;
}

TEST_F(HostileInputs, ABatchRemovesWhatAKilledOneLeftAndSighupStopsLikeCtrlC) {
  // What a killed batch leaves: a temporary beside an output it was replacing, and its private
  // folder (named after its process, which is gone) in the temporary folder.
  const fs::path o = out("o"), temp = out("temp");
  fs::create_directories(o / "many");
  fs::create_directories(temp);
  std::ofstream(o / "many/.tpsAb3xYz") << "half a page";
  std::ofstream(o / ".tpsQwErTy") << "half a page";
  std::ofstream(o / ".tpsnot-ours") << "kept";
  const pid_t gone = [] {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;  // a process no longer running
  }();
  const fs::path stale = temp / ("tapestra-batch-" + std::to_string(gone) + "-AbCdEf");
  fs::create_directories(stale);
  std::ofstream(stale / "member0") << "a member's copy";
  const CliResult r = batch("many.zip --out " + o.string(), "TMPDIR=" + temp.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(o / "many/.tpsAb3xYz"));
  EXPECT_FALSE(fs::exists(o / ".tpsQwErTy"));
  EXPECT_TRUE(fs::exists(o / ".tpsnot-ours"));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::is_empty(temp)) << "the batch's own folder is gone too";

  // A closed terminal (SIGHUP) stops a recording as Ctrl-C does: nothing is left anywhere.
  const fs::path err = dir_ / "hup.err", rec = out("rec");
  const pid_t pid = startRecording(rec, temp.string(), err);
  ASSERT_GT(pid, 0);
  kill(pid, SIGHUP);
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string text = slurp(err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << text;
  EXPECT_NE(text.find("stopped: 0 of 1 files done\n"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_empty(rec)) << "no animation and no temporary";
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(HostileInputs, AMissingTmpdirFallsBackToTheSystemsFolder) {
  // While the batch runs, its private folder is in /tmp, not in the current folder.
  const pid_t pid = startRecording(out("rec"), "/no/such/folder", dir_ / "err");
  ASSERT_GT(pid, 0);
  std::vector<std::string> here;
  for (const auto& e : fs::directory_iterator(in_)) here.push_back(e.path().filename().string());
  bool inTmp = false;
  const std::string ours = "tapestra-batch-" + std::to_string(pid) + "-";
  for (const auto& e : fs::directory_iterator("/tmp"))
    inTmp |= e.path().filename().string().rfind(ours, 0) == 0;
  kill(pid, SIGINT);
  waitpid(pid, nullptr, 0);
  for (const std::string& name : here) EXPECT_NE(name.rfind("tapestra-batch", 0), 0u) << name;
  EXPECT_TRUE(inTmp) << slurp(dir_ / "err");
}

TEST_F(HostileInputs, LinksAndFifosInTheOutputFolderAreNotWrittenThrough) {
  const fs::path o = out("o");
  fs::create_directories(o / "collide");
  std::ofstream(dir_ / "victim.txt") << "victim";
  fs::create_symlink(dir_ / "victim.txt", o / "collide/a002.gif");
  fs::create_symlink(dir_ / "made-outside.gif", o / "collide/a003.gif");
  ASSERT_EQ(::mkfifo((o / "collide/a1001.gif").c_str(), 0600), 0);
  const CliResult r = batch("collide.zip -j 4 --out " + o.string(), "timeout -s KILL 60");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(slurp(dir_ / "victim.txt"), "victim");
  EXPECT_FALSE(fs::exists(dir_ / "made-outside.gif"));
  for (const char* page : {"a002.gif", "a003.gif"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(o / "collide" / page))) << page;
    EXPECT_EQ(slurp(o / "collide" / page).substr(0, 4), "GIF8") << page;
  }
  EXPECT_NE(r.err.find("a1001.gif\": it is a FIFO, not replaced"), std::string::npos) << r.err;
  // The same for a recording.
  fs::create_symlink(dir_ / "victim.txt", o / "a1.play.gif");
  EXPECT_EQ(batch("collide/a1.ans --record --out " + o.string()).status, 0);
  EXPECT_EQ(slurp(dir_ / "victim.txt"), "victim");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(o / "a1.play.gif")));
}

TEST_F(HostileInputs, OtherFormatsAreReadByTheirMembersEndingAndNeverPlayedAsText) {
  // --render: the member's copy is read as what its name says, as the file is.
  ASSERT_EQ(batch("formats pack.zip --render --out " + out("render").string()).status, 0);
  const std::string file = slurp(out("render") / "screen.png");
  ASSERT_GT(file.size(), 24u);
  EXPECT_EQ(file.substr(16, 4), std::string("\0\0\x01\xe0", 4));  // 160 columns of 3 pixels
  EXPECT_EQ(slurp(out("render") / "pack/screen.png"), file);

  // The page draws ANSI only: a folder's and a pack's binary screens are not taken, and one
  // named on its own is told why it is not drawn.
  CliResult r = batch("formats pack.zip --pages --out " + out("pages").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("2 files, 2 pages, 0 failed"), std::string::npos) << r.err;
  for (const char* mode : {"--pages", "--picture", "--record"}) {
    r = batch(std::string("formats/screen.bin ") + mode + " --out " + out(mode).string());
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_NE(r.err.find("formats/screen.bin: binary screen (BIN) art: pages, pictures and "
                         "recordings draw ANSI only; --render draws it"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(out(mode))) << mode;
  }
  // Named as ANSI, it plays as the bytes say.
  EXPECT_EQ(batch("formats/screen.bin --type ans --pages --out " + out("typed").string()).status,
            0);
}

TEST_F(HostileInputs, EveryIndexLineHasTheSameShape) {
  const fs::path o = out("o");
  ASSERT_EQ(batch("many.zip --out " + o.string()).status, 0);
  const CliResult r =
      batch("many.zip twice names.zip --index --pages --skip-existing --out " + o.string());
  EXPECT_EQ(r.status, 1);
  std::ifstream index(o / "index.jsonl");
  std::map<std::string, nlohmann::json> byMember;
  for (std::string line; std::getline(index, line);) {
    const auto j = nlohmann::json::parse(line);
    ASSERT_EQ(j.size(), 8u) << line;
    if (j["member"].is_string()) byMember[j["member"]] = j;
  }
  // Skipped: its pages, as when it was converted.
  EXPECT_EQ(byMember["m007.ans"]["status"], "skipped");
  EXPECT_EQ(byMember["m007.ans"]["pages"], 1);
  EXPECT_EQ(byMember["m007.ans"]["outputs"], nlohmann::json({"many/m007001.gif"}));
  // Refused: the pack as input and the member as member, as a converted member.
  EXPECT_EQ(byMember["x.ans"]["input"], "twice/P.zip");
  EXPECT_EQ(byMember["x.ans"]["status"], "failed");
}

TEST_F(HostileInputs, RecordStopsAtMaxSeconds) {
  const CliResult whole = run("record --font tiny " + (in_ / "long.ans").string() + " --out " +
                              out("whole.gif").string() + " --fps 10 --baud 9600");
  const CliResult cut = run("record --font tiny " + (in_ / "long.ans").string() + " --out " +
                            out("cut.gif").string() + " --fps 10 --baud 9600 --max-seconds 2");
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(cut.status, 0) << cut.err;
  const auto images = [&](const fs::path& gif) {
    const std::string info = run("gif-info " + gif.string()).out;
    const auto at = info.find("images ");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 7));
  };
  // 10 frames a second: some 20 frames, against the whole file's 100 and more.
  EXPECT_LE(images(out("cut.gif")), 22);
  EXPECT_GT(images(out("whole.gif")), 100);
  EXPECT_EQ(
      run("record --font tiny " + (in_ / "long.ans").string() + " --out x.gif --max-seconds 0")
          .status,
      2);
}

}  // namespace
