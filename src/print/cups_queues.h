#pragma once
// The system's print queues through CUPS: what a queue offers (its paper with the printable
// area, its resolutions, its state) and submitting a PDF document to it as one job. libcups is
// loaded when a queue is first asked for, so that runs which print nothing never load it and
// a machine without it says so in the message of the first print.
//
// Every failure raises PrintError with a message that names the queue.

#include <cstdint>
#include <string>
#include <vector>

#include "print/pdf_print_device.h"

namespace tapestra::print {

// One paper of a queue: its name as CUPS gives it (e.g. "iso_a4_210x297mm") and the portrait
// sheet with the margins the printer cannot print on.
struct QueueMedia {
  std::string name;
  Sheet sheet;
};

struct QueueInfo {
  std::string name;
  bool isDefault = false;
  std::string state;    // "idle", "processing" or "stopped"
  std::string reasons;  // the printer's state reasons, "none" when all is well
  bool accepting = true;
  std::vector<int> resolutions;  // dots per inch across, in the queue's order
  int defaultResolution = 0;     // 0 when the queue names none
  std::vector<QueueMedia> media;
  std::string defaultMedia;
  std::string problem;  // in a listing: why the queue could not tell its paper and resolutions
};

// Every queue CUPS knows, with its paper and resolutions (a queue that cannot tell them is
// listed with its problem); none when there is none. Raises PrintError when no print server
// answers.
std::vector<QueueInfo> listQueues();

// One queue; raises PrintError when it is not there or the server does not answer.
QueueInfo describeQueue(const std::string& queue);

// The resolutions of a queue for the print dialog's lists; none on any failure, which the
// print job then reports.
std::vector<int> queueResolutions(const std::string& queue);

// The queue's paper of the given size (portrait, in points, within a millimetre), with its
// printable area, turned for landscape; `media` gets the paper's name for the job.
Sheet queueSheet(const std::string& queue, double widthPoints, double heightPoints, bool landscape,
                 std::string& media);

// Ended: gone from the server's list, which keeps no record of finished jobs.
enum class JobState { Pending, Held, Processing, Stopped, Canceled, Aborted, Completed, Ended };

struct JobStatus {
  std::string queue;
  int id = 0;
  std::string title;
  JobState state = JobState::Pending;
  std::string printerNote;  // why an unfinished job cannot go on (a stopped printer)
  // How the job stands, for the user: "request tpdf-3 (\"art.ans\") on tpdf: completed".
  std::string describe() const;
  // Completed, or a state it can never leave.
  bool finished() const;
  bool failed() const;
};

struct JobRequest {
  std::string queue;
  std::string title;
  int copies = 1;
  std::string media;   // the queue's name of the paper; empty leaves the queue's default
  int resolution = 0;  // asked of the printer when it is one of its own; 0 asks for none
};

// Sends `pdf` to the queue as one job and returns its status right after. Refuses a queue that
// does not accept jobs or whose printer is stopped, before sending anything.
JobStatus submitJob(const JobRequest& request, const std::vector<std::uint8_t>& pdf);

// The job's status now.
JobStatus jobStatus(const std::string& queue, int id, const std::string& title);

// Polls the job until it is finished, its printer stops, or `seconds` have passed.
JobStatus waitForJob(const JobStatus& job, double seconds);

}  // namespace tapestra::print
