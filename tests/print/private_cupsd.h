#pragma once
// A CUPS server of the test's own: cupsd in a temporary folder (its own configuration, domain
// socket, spool and logs) with three cups-pdf queues, so that a print job can be measured on
// the PDF the virtual printer makes of it. No system cupsd is used or needed.
//
//   tpdf          the default queue
//   tpdf-closed   does not accept jobs
//   tpdf-stopped  its printer is stopped
//
// cups-pdf reads its settings only from /etc/cups/cups-pdf-NAME.conf (for the device URI
// cups-pdf:/NAME), so one file of that name points its output into the temporary folder while
// the server runs. The backend runs as root, so the server is only started by root (as CI
// runs); otherwise, or without cupsd and cups-pdf, skipReason() says why.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace tapestra::testing {

class PrivateCupsd {
 public:
  PrivateCupsd() {
    namespace fs = std::filesystem;
    const char* cupsd = "/usr/sbin/cupsd";
    const fs::path backend = "/usr/lib/cups/backend/cups-pdf";
    const fs::path ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    if (!fs::exists(cupsd)) {
      skip_ = "cupsd is not installed (Debian package cups)";
      return;
    }
    if (!fs::exists(backend) || !fs::exists(ppd)) {
      skip_ = "the cups-pdf printer is not installed (printer-driver-cups-pdf)";
      return;
    }
    if (geteuid() != 0) {
      skip_ = "cups-pdf runs only under a cupsd started by root";
      return;
    }
    const std::string tag = "tapestra-test-" + std::to_string(getpid());
    dir_ = fs::temp_directory_path() / tag;
    fs::remove_all(dir_);
    for (const char* sub : {"etc/ppd", "spool", "cache", "state", "log", "out"})
      fs::create_directories(dir_ / sub);
    // The filters run as the server's unprivileged user and must reach the spool below.
    ::chmod(dir_.c_str(), 0755);
    const std::string d = dir_.string();
    std::ofstream(dir_ / "cupsd.conf") << "Listen " << d << "/cups.sock\n"
                                       << "LogLevel info\nBrowsing No\nWebInterface No\n"
                                          "DefaultAuthType None\nPreserveJobFiles Yes\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n"
                                          "</Location>\n";
    std::ofstream(dir_ / "cups-files.conf")
        << "ServerRoot " << d << "/etc\nRequestRoot " << d << "/spool\nCacheDir " << d
        << "/cache\nStateDir " << d << "/state\nErrorLog " << d << "/log/error_log\nAccessLog " << d
        << "/log/access_log\nPageLog " << d << "/log/page_log\n";
    std::ofstream printers(dir_ / "etc/printers.conf");
    for (const char* name : {"tpdf", "tpdf-closed", "tpdf-stopped"}) {
      const bool isDefault = std::strcmp(name, "tpdf") == 0;
      printers << (isDefault ? "<DefaultPrinter " : "<Printer ") << name << ">\n"
               << "DeviceURI cups-pdf:/" << tag << "\n"
               << "State " << (std::strcmp(name, "tpdf-stopped") == 0 ? "Stopped" : "Idle")
               << "\nAccepting " << (std::strcmp(name, "tpdf-closed") == 0 ? "No" : "Yes")
               << "\nShared No\n"
               << (isDefault ? "</DefaultPrinter>\n" : "</Printer>\n");
      fs::copy_file(ppd, dir_ / "etc/ppd" / (std::string(name) + ".ppd"));
    }
    printers.close();
    pdfConf_ = fs::path("/etc/cups") / ("cups-pdf-" + tag + ".conf");
    std::ofstream(pdfConf_) << "Out " << d << "/out\nAnonDirName " << d << "/out\nSpool " << d
                            << "/cups-pdf-spool\nLog " << d << "/log\nGrp root\n";
    if (!fs::exists(pdfConf_)) {
      error_ = "cannot write " + pdfConf_.string() + " for cups-pdf";
      return;
    }

    pid_ = fork();
    if (pid_ == 0) {
      const std::string log = d + "/log/cupsd.out";
      if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr))
        _exit(127);
      const std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
      execl(cupsd, cupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
    // Ready once the socket takes a connection.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (accepts()) {
        server_ = d + "/cups.sock";
        return;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string said;
    for (const char* name : {"log/cupsd.out", "log/error_log"}) {
      std::ifstream log(dir_ / name);
      said.append(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
    error_ = "the private cupsd did not start: " +
             said.substr(said.size() > 2000 ? said.size() - 2000 : 0);
  }

  ~PrivateCupsd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    if (!pdfConf_.empty()) std::filesystem::remove(pdfConf_, ec);
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  bool running() const { return !server_.empty(); }
  // Why no server was started although one could be: a fault of the test's machine.
  const std::string& startError() const { return error_; }
  // Why no server can be started here (missing packages, not root); empty when one can.
  const std::string& skipReason() const { return skip_; }
  // For CUPS_SERVER.
  const std::string& server() const { return server_; }

  // The document the server received for job `id`, as sent.
  std::filesystem::path spooled(int id) const {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", id);
    return dir_ / "spool" / name;
  }

  // The PDF cups-pdf made of job `id`, empty when none came within a few seconds.
  std::filesystem::path output(int id) const {
    const std::string suffix = "job_" + std::to_string(id) + ".pdf";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(dir_ / "out", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
          return entry.path();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

 private:
  bool accepts() const {
    const std::string path = (dir_ / "cups.sock").string();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  std::filesystem::path pdfConf_;
  std::string server_;
  std::string skip_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace tapestra::testing
