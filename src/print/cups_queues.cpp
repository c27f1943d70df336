/*
 * Talks to the print server through libcups, which is loaded at run time, so the program starts
 * without it; each use goes through one accessor that throws PrintError when the library or a
 * needed function is missing. Queries look up a queue by name, fetch what it supports and turn
 * that into points and dots per inch. Submitting checks the queue's state, creates a job, sends
 * the PDF in pieces and returns the job's status, which can then be polled until it ends. When a
 * request fails, a trial connection tells an absent server from a trouble with the queue.
 */
#include "print/cups_queues.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "print/print_error.h"

namespace tapestra::print {

namespace {

// CUPS gives lengths in hundredths of a millimetre; an inch is 2540 of them and 72 points. A width
// of 21000 (A4) becomes about 595.3 points.
constexpr double kPointsPerHundredthMm = 72 / 2540.0;

// The functions of libcups this file calls, looked up once in the library loaded at run time;
// the declarations of its headers give their types.
struct Cups {
  decltype(&::cupsGetDests2) cupsGetDests2 = nullptr;
  decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
  decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
  decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
  decltype(&::cupsGetDestMediaBySize) cupsGetDestMediaBySize = nullptr;
  decltype(&::cupsGetDestMediaDefault) cupsGetDestMediaDefault = nullptr;
  decltype(&::cupsGetDestMediaCount) cupsGetDestMediaCount = nullptr;
  decltype(&::cupsGetDestMediaByIndex) cupsGetDestMediaByIndex = nullptr;
  decltype(&::cupsFindDestSupported) cupsFindDestSupported = nullptr;
  decltype(&::cupsFindDestDefault) cupsFindDestDefault = nullptr;
  decltype(&::cupsCreateDestJob) cupsCreateDestJob = nullptr;
  decltype(&::cupsStartDestDocument) cupsStartDestDocument = nullptr;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
  decltype(&::cupsFinishDestDocument) cupsFinishDestDocument = nullptr;
  decltype(&::cupsCancelDestJob) cupsCancelDestJob = nullptr;
  decltype(&::cupsLastError) cupsLastError = nullptr;
  decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
  decltype(&::cupsAddOption) cupsAddOption = nullptr;
  decltype(&::cupsFreeOptions) cupsFreeOptions = nullptr;
  decltype(&::cupsGetOption) cupsGetOption = nullptr;
  decltype(&::cupsGetJobs2) cupsGetJobs2 = nullptr;
  decltype(&::cupsFreeJobs) cupsFreeJobs = nullptr;
  decltype(&::ippGetCount) ippGetCount = nullptr;
  decltype(&::ippGetResolution) ippGetResolution = nullptr;
  decltype(&::cupsServer) cupsServer = nullptr;
  decltype(&::ippPort) ippPort = nullptr;
  decltype(&::cupsEncryption) cupsEncryption = nullptr;
  decltype(&::httpConnect2) httpConnect2 = nullptr;
  decltype(&::httpClose) httpClose = nullptr;
  std::string error;  // why the library cannot be used; empty when it can
};

// The field's type is deduced, so the address is cast to that very function's type. A missing name
// leaves null, and only the first one missing is recorded.
template <typename Function>
void bind(void* library, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function && error.empty()) error = std::string("CUPS's library lacks ") + name;
}

// Loads the library on the first call, and once only even when several threads call, as the
// language guarantees for a local static. A failure is kept and thrown again by every later call.
// The library is never closed, so the pointers stay valid until the program ends.
const Cups& cups() {
  static const Cups api = [] {
    Cups c;
    // RTLD_NOW resolves the library's own symbols here, so an unusable one fails at this point and
    // not in the middle of a job; RTLD_LOCAL keeps its names out of the lookups of other
    // libraries.
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      c.error =
          std::string("CUPS is not installed (libcups.so.2: ") + (why ? why : "not found") + ")";
      return c;
    }
    bind(library, "cupsGetDests2", c.cupsGetDests2, c.error);
    bind(library, "cupsFreeDests", c.cupsFreeDests, c.error);
    bind(library, "cupsGetNamedDest", c.cupsGetNamedDest, c.error);
    bind(library, "cupsCopyDestInfo", c.cupsCopyDestInfo, c.error);
    bind(library, "cupsFreeDestInfo", c.cupsFreeDestInfo, c.error);
    bind(library, "cupsGetDestMediaBySize", c.cupsGetDestMediaBySize, c.error);
    bind(library, "cupsGetDestMediaDefault", c.cupsGetDestMediaDefault, c.error);
    bind(library, "cupsGetDestMediaCount", c.cupsGetDestMediaCount, c.error);
    bind(library, "cupsGetDestMediaByIndex", c.cupsGetDestMediaByIndex, c.error);
    bind(library, "cupsFindDestSupported", c.cupsFindDestSupported, c.error);
    bind(library, "cupsFindDestDefault", c.cupsFindDestDefault, c.error);
    bind(library, "cupsCreateDestJob", c.cupsCreateDestJob, c.error);
    bind(library, "cupsStartDestDocument", c.cupsStartDestDocument, c.error);
    bind(library, "cupsWriteRequestData", c.cupsWriteRequestData, c.error);
    bind(library, "cupsFinishDestDocument", c.cupsFinishDestDocument, c.error);
    bind(library, "cupsCancelDestJob", c.cupsCancelDestJob, c.error);
    bind(library, "cupsLastError", c.cupsLastError, c.error);
    bind(library, "cupsLastErrorString", c.cupsLastErrorString, c.error);
    bind(library, "cupsAddOption", c.cupsAddOption, c.error);
    bind(library, "cupsFreeOptions", c.cupsFreeOptions, c.error);
    bind(library, "cupsGetOption", c.cupsGetOption, c.error);
    bind(library, "cupsGetJobs2", c.cupsGetJobs2, c.error);
    bind(library, "cupsFreeJobs", c.cupsFreeJobs, c.error);
    bind(library, "ippGetCount", c.ippGetCount, c.error);
    bind(library, "ippGetResolution", c.ippGetResolution, c.error);
    bind(library, "cupsServer", c.cupsServer, c.error);
    bind(library, "ippPort", c.ippPort, c.error);
    bind(library, "cupsEncryption", c.cupsEncryption, c.error);
    bind(library, "httpConnect2", c.httpConnect2, c.error);
    bind(library, "httpClose", c.httpClose, c.error);
    return c;
  }();
  // Thrown outside the initialiser: an exception inside it would leave the static unset, and every
  // call would load the library again.
  if (!api.error.empty()) throw PrintError(api.error);
  return api;
}

std::string quoted(const std::string& queue) {
  return "\"" + queue + "\"";
}

// libcups keeps only its latest error, so callers take this text before they make another request,
// such as cancelling a job.
std::string lastError() {
  const char* text = cups().cupsLastErrorString();
  return text && *text ? text : "no reason given";
}

// Whether the print server takes a connection. libcups reports a queue it could not ask
// about as not found, also when no server was there to ask.
bool serverAnswers() {
  const Cups& c = cups();
  // Opens a connection of its own, waits at most 10000 ms for it and closes it at once. Nothing is
  // asked over it, so success says nothing about any queue.
  http_t* http = c.httpConnect2(c.cupsServer(), c.ippPort(), nullptr, AF_UNSPEC, c.cupsEncryption(),
                                1, 10000, nullptr);
  if (!http) return false;
  c.httpClose(http);
  return true;
}

std::string noServer() {
  return std::string("No print server (CUPS) answers at ") + cups().cupsServer();
}

// What the server said when a request about `queue` failed.
[[noreturn]] void failRequest(const std::string& queue, const std::string& doing) {
  // Status and text are read first, because the connection tried by serverAnswers() could replace
  // them.
  const ipp_status_t status = cups().cupsLastError();
  const std::string said = lastError();
  // These two statuses already speak of the server, so the test below tries no connection for them
  // and quotes the server's words instead.
  const bool unavailable =
      status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
  if (unavailable || !serverAnswers()) {
    // Without a server libcups still says the queue does not exist; that part is left out.
    throw PrintError(noServer() + ", so the printer " + quoted(queue) + " cannot be reached" +
                     (unavailable ? " (" + said + ")" : std::string()));
  }
  if (status == IPP_STATUS_ERROR_NOT_FOUND)
    throw PrintError("The printer " + quoted(queue) + " is not known to CUPS");
  // `doing` continues the sentence after the printer's name, as in "refused the job".
  throw PrintError("The printer " + quoted(queue) + " " + doing + ": " + said);
}

// The count of 1 fits cupsGetNamedDest, which returns a single destination; the array from
// cupsGetDests2 must not be given to this deleter.
struct DestDeleter {
  void operator()(cups_dest_t* d) const { cups().cupsFreeDests(1, d); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* i) const { cups().cupsFreeDestInfo(i); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

// Never returns null: a failed lookup ends in failRequest, which throws, so callers use the result
// unchecked.
DestPtr namedDest(const std::string& queue) {
  cups_dest_t* dest = cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  if (!dest) failRequest(queue, "could not be looked up");
  return DestPtr(dest);
}

// Fetches what the destination supports, and like namedDest throws instead of returning null.
InfoPtr destInfo(const std::string& queue, cups_dest_t* dest) {
  cups_dinfo_t* info = cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (!info) failRequest(queue, "did not say what it supports");
  return InfoPtr(info);
}

// A missing option reads as an empty string, which equals neither "5" nor "false" in the checks of
// this file: a queue that does not tell its state counts as running and accepting jobs.
std::string option(const cups_dest_t* dest, const char* name) {
  const char* v = cups().cupsGetOption(name, dest->num_options, dest->options);
  return v ? v : "";
}

// CUPS gives the state as its IPP number in text: 3 is idle, 4 processing, 5 stopped. A missing or
// other value also reads as idle.
std::string stateName(const std::string& state) {
  if (state == "4") return "processing";
  if (state == "5") return "stopped";
  return "idle";
}

// An inch is 2.54 cm, so 118 dots per cm give 299.72, rounded to 300.
int dotsPerInch(int value, ipp_res_t units) {
  return units == IPP_RES_PER_CM ? static_cast<int>(std::lround(value * 2.54)) : value;
}

// CUPS calls the height "length"; its left, top, right and bottom are margins measured from the
// paper's edges, not coordinates. A margin of 635 becomes 18 points.
Sheet sheetOf(const cups_size_t& size) {
  Sheet s;
  s.widthPoints = size.width * kPointsPerHundredthMm;
  s.heightPoints = size.length * kPointsPerHundredthMm;
  s.leftPoints = size.left * kPointsPerHundredthMm;
  s.topPoints = size.top * kPointsPerHundredthMm;
  s.rightPoints = size.right * kPointsPerHundredthMm;
  s.bottomPoints = size.bottom * kPointsPerHundredthMm;
  return s;
}

// Lists the resolutions in the order the printer gives them, and sets `fallback` to its default,
// or 0 when it names none. The attributes belong to `info`, so they are not freed here.
std::vector<int> resolutionsOf(cups_dest_t* dest, cups_dinfo_t* info, int& fallback) {
  std::vector<int> list;
  if (ipp_attribute_t* a =
          cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
    for (int i = 0; i < cups().ippGetCount(a); ++i) {
      int y = 0;
      ipp_res_t units = IPP_RES_PER_INCH;
      // Only the horizontal figure is kept; `y` is there because the call needs a place for the
      // vertical one. So 600 x 600 and 600 x 1200 make one entry, 600.
      const int dpi = dotsPerInch(cups().ippGetResolution(a, i, &y, &units), units);
      if (dpi > 0 && std::find(list.begin(), list.end(), dpi) == list.end()) list.push_back(dpi);
    }
  }
  fallback = 0;
  if (ipp_attribute_t* a =
          cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    fallback = dotsPerInch(cups().ippGetResolution(a, 0, &y, &units), units);
  }
  return list;
}

// What the queue's own record says, without asking it anything more.
QueueInfo recordOf(const cups_dest_t* dest) {
  QueueInfo q;
  q.name = dest->name;
  q.isDefault = dest->is_default != 0;
  q.state = stateName(option(dest, "printer-state"));
  q.reasons = option(dest, "printer-state-reasons");
  if (q.reasons.empty()) q.reasons = "none";
  q.accepting = option(dest, "printer-is-accepting-jobs") != "false";
  return q;
}

// Adds to the queue's record what only a further request can tell. That request may throw
// PrintError, which listQueues catches to fall back on the record alone.
QueueInfo describe(cups_dest_t* dest) {
  QueueInfo q = recordOf(dest);
  const InfoPtr info = destInfo(q.name, dest);
  q.resolutions = resolutionsOf(dest, info.get(), q.defaultResolution);
  const int count =
      cups().cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT);
  // An index that yields no size is passed over, so the list may be shorter than `count`.
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    if (cups().cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info.get(), i,
                                       CUPS_MEDIA_FLAGS_DEFAULT, &size))
      q.media.push_back({size.media, sheetOf(size)});
  }
  cups_size_t size{};
  if (cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT,
                                     &size))
    q.defaultMedia = size.media;
  return q;
}

// IPP's pending state and values not named here become Pending. Ended has no IPP counterpart;
// jobStatus sets it itself.
JobState stateOf(ipp_jstate_t s) {
  switch (s) {
    case IPP_JSTATE_HELD:
      return JobState::Held;
    case IPP_JSTATE_PROCESSING:
      return JobState::Processing;
    case IPP_JSTATE_STOPPED:
      return JobState::Stopped;
    case IPP_JSTATE_CANCELED:
      return JobState::Canceled;
    case IPP_JSTATE_ABORTED:
      return JobState::Aborted;
    case IPP_JSTATE_COMPLETED:
      return JobState::Completed;
    default:
      return JobState::Pending;
  }
}

const char* stateText(JobState s) {
  switch (s) {
    case JobState::Pending:
      return "pending";
    case JobState::Held:
      return "held";
    case JobState::Processing:
      return "processing";
    case JobState::Stopped:
      return "stopped";
    case JobState::Canceled:
      return "canceled";
    case JobState::Aborted:
      return "aborted";
    case JobState::Completed:
      return "completed";
    case JobState::Ended:
      return "ended (the server keeps no record of it)";
  }
  // Reached only by a value outside the enumeration.
  return "unknown";
}

}  // namespace

std::vector<QueueInfo> listQueues() {
  cups_dest_t* dests = nullptr;
  const int count = cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // Releasing the array needs the count that came with it. No deleter owns it, so each way out
  // below, by return or by exception, has to call this.
  const auto free = [&] { cups().cupsFreeDests(count, dests); };
  // A server without printers and an absent server both give 0. Only the connection tells them
  // apart: the first is an empty list, the second an error.
  if (count == 0 && !serverAnswers()) {
    free();
    throw PrintError(noServer());
  }
  std::vector<QueueInfo> queues;
  try {
    for (int i = 0; i < count; ++i) {
      if (dests[i].instance) continue;  // a saved set of options, not a queue
      try {
        queues.push_back(describe(&dests[i]));
      } catch (const PrintError& e) {
        // With the server gone the other queues could not be asked either, so the whole listing
        // fails; the outer handler frees the array.
        if (!serverAnswers()) throw;
        // One queue that cannot be asked (a printer on the network that is away) leaves the
        // others listed.
        queues.push_back(recordOf(&dests[i]));
        // What describe had gathered was lost with the exception, so this entry carries no
        // resolutions or papers, and the message says why.
        queues.back().problem = e.what();
      }
    }
  } catch (...) {
    free();
    throw;
  }
  free();
  return queues;
}

QueueInfo describeQueue(const std::string& queue) {
  const DestPtr dest = namedDest(queue);
  return describe(dest.get());
}

// A PrintError of any kind becomes an empty list, so the caller cannot tell a printer out of reach
// from one that names no resolutions. The printer's default is looked up too, but not passed on.
std::vector<int> queueResolutions(const std::string& queue) {
  try {
    const DestPtr dest = namedDest(queue);
    const InfoPtr info = destInfo(queue, dest.get());
    int fallback = 0;
    return resolutionsOf(dest.get(), info.get(), fallback);
  } catch (const PrintError&) {
    return {};
  }
}

// Finds the printer's own paper nearest the wanted size and stores its name in `media`, which
// stays unchanged when this throws. `landscape` plays no part in the search; it only turns the
// sheet found.
Sheet queueSheet(const std::string& queue, double widthPoints, double heightPoints, bool landscape,
                 std::string& media) {
  const DestPtr dest = namedDest(queue);
  const InfoPtr info = destInfo(queue, dest.get());
  cups_size_t size{};
  // Back to CUPS's unit: 595 points give 20990, which the default flags, asking for no exact
  // match, can still pair with A4's 21000. The message below would show it as 210 mm.
  const int width = static_cast<int>(std::lround(widthPoints / kPointsPerHundredthMm));
  const int length = static_cast<int>(std::lround(heightPoints / kPointsPerHundredthMm));
  if (!cups().cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest.get(), info.get(), width, length,
                                     CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
    throw PrintError("The printer " + quoted(queue) + " has no paper of " +
                     std::to_string(std::lround(width / 100.0)) + " x " +
                     std::to_string(std::lround(length / 100.0)) + " mm");
  }
  media = size.media;
  const Sheet sheet = sheetOf(size);
  return landscape ? landscapeSheet(sheet) : sheet;
}

// Queue and number are joined as in CUPS's own request ids: job 12 on "office" is office-12, the
// form that commands such as cancel take.
std::string JobStatus::describe() const {
  std::string text = "request " + queue + "-" + std::to_string(id) + " (" + quoted(title) +
                     ") on " + quoted(queue) + ": " + stateText(state);
  if (!printerNote.empty()) text += "; " + printerNote;
  return text;
}

// Held and Stopped are left out, because such a job can still go on.
bool JobStatus::finished() const {
  return state == JobState::Completed || state == JobState::Canceled || state == JobState::Aborted;
}

// Not the opposite of finished(): a job still waiting on a stopped printer counts as failed
// through its note, and so does a stopped job that may yet be resumed.
bool JobStatus::failed() const {
  return state == JobState::Canceled || state == JobState::Aborted || state == JobState::Stopped ||
         !printerNote.empty();
}

JobStatus jobStatus(const std::string& queue, int id, const std::string& title) {
  JobStatus status;
  status.queue = queue;
  status.id = id;
  status.title = title;
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users and CUPS_WHICHJOBS_ALL for those already over, so a job
  // that completes between two calls is still found while the server remembers it.
  const int count =
      cups().cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id == id) {
      status.state = stateOf(jobs[i].state);
      found = true;
    }
  }
  // Only the state was taken from the list, as a value, so it can be freed here, ahead of the
  // calls below that may throw.
  cups().cupsFreeJobs(count, jobs);
  if (!found) {
    // The list holds every job the server remembers; a job sent and gone has ended.
    if (!serverAnswers()) failRequest(queue, "could not be asked about its job");
    status.state = JobState::Ended;
    return status;
  }
  if (!status.finished()) {
    // A job that waits on a stopped printer never ends by itself: say why it waits.
    const DestPtr dest = namedDest(queue);
    if (option(dest.get(), "printer-state") == "5") {
      // The note is more than text: it makes failed() true and ends the loop in waitForJob.
      status.printerNote =
          "the printer is stopped (" + option(dest.get(), "printer-state-reasons") + ")";
    }
  }
  return status;
}

// Asks every 50 ms until the job is finished, a printer note appears or the time is up, then
// returns the last status seen, so the caller must still look at finished(). With `seconds` at 0
// or below, `job` comes back without a question. The limit is checked only between questions, so a
// slow answer can overrun it.
JobStatus waitForJob(const JobStatus& job, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  JobStatus status = job;
  while (!status.finished() && status.printerNote.empty() &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = jobStatus(job.queue, job.id, job.title);
  }
  return status;
}

// Follows the order libcups requires: create the job, start its document, write the data, finish.
// Once the job exists, a failure to start or to write cancels it, so that no empty or partial job
// stays in the queue.
JobStatus submitJob(const JobRequest& request, const std::vector<std::uint8_t>& pdf) {
  const std::string& queue = request.queue;
  const DestPtr dest = namedDest(queue);
  const std::string reasons = option(dest.get(), "printer-state-reasons");
  if (option(dest.get(), "printer-is-accepting-jobs") == "false") {
    throw PrintError("The printer " + quoted(queue) + " does not accept jobs (" + reasons + ")");
  }
  // A stopped queue can still take jobs and would leave this one waiting, so it is refused here,
  // before anything is created on the server.
  if (option(dest.get(), "printer-state") == "5") {
    throw PrintError("The printer " + quoted(queue) + " is stopped (" + reasons +
                     "); nothing was sent. Resume it (cupsenable " + queue + ") and print again");
  }
  const InfoPtr info = destInfo(queue, dest.get());

  // cupsAddOption may move the array and returns the new count, so both are carried from call to
  // call. It copies the strings, so the temporaries passed to it may end with the statement.
  int count = 0;
  cups_option_t* options = nullptr;
  count = cups().cupsAddOption(CUPS_COPIES, std::to_string(std::max(1, request.copies)).c_str(),
                               count, &options);
  if (!request.media.empty())
    count = cups().cupsAddOption(CUPS_MEDIA, request.media.c_str(), count, &options);
  // The page is made for the paper: nothing on the way may fit it to the page again.
  count = cups().cupsAddOption("print-scaling", "none", count, &options);
  int fallback = 0;
  const std::vector<int> own = resolutionsOf(dest.get(), info.get(), fallback);
  // A resolution the printer does not list is left out instead of sent, and the queue's own
  // setting then decides. A listed 600 goes out as "600dpi".
  if (request.resolution > 0 &&
      std::find(own.begin(), own.end(), request.resolution) != own.end()) {
    count =
        cups().cupsAddOption("printer-resolution",
                             (std::to_string(request.resolution) + "dpi").c_str(), count, &options);
  }
  const auto freeOptions = [&] { cups().cupsFreeOptions(count, options); };

  int id = 0;
  if (cups().cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &id,
                               request.title.c_str(), count, options) != IPP_STATUS_OK) {
    // Comes first because failRequest does not return.
    freeOptions();
    failRequest(queue, "refused the job");
  }
  freeOptions();
  const auto cancel = [&] { cups().cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), id); };
  // The options went with the job, so the document has none of its own; the final 1 marks it as
  // the job's last document. HTTP_STATUS_CONTINUE means that the server is ready for the data.
  if (cups().cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), id,
                                   request.title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                   1) != HTTP_STATUS_CONTINUE) {
    // Read before cancel(), a request of its own that can replace the last error.
    const std::string why = lastError();
    cancel();
    throw PrintError("The printer " + quoted(queue) + " did not take the document: " + why);
  }
  // Pieces of 65536 bytes: a PDF of 150000 goes out as 65536, 65536 and 18928.
  constexpr std::size_t kChunk = 1 << 16;
  for (std::size_t at = 0; at < pdf.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, pdf.size() - at);
    if (cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT,
                                    reinterpret_cast<const char*>(pdf.data() + at),
                                    n) != HTTP_STATUS_CONTINUE) {
      const std::string why = lastError();
      // The open request has to be ended before the same connection can carry the one that cancels
      // the job.
      cups().cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
      cancel();
      throw PrintError("The document could not be sent to the printer " + quoted(queue) + ": " +
                       why);
    }
  }
  // The server's verdict on the whole document comes only now, after the last piece was taken.
  if (cups().cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get()) != IPP_STATUS_OK)
    failRequest(queue, "did not take the document");
  // Asks the server afresh, so a quick job may already be reported as completed.
  return jobStatus(queue, id, request.title);
}

}  // namespace tapestra::print
