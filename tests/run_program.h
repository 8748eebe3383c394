// Running a program the way a user starts it, and reading what it wrote.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

struct ProgramRun {
  int status;       // the exit status; -1 when the program did not exit by itself
  std::string out;  // standard output, lines ending in \n on every system
  std::string err;  // standard error, likewise
};

namespace run_program_detail {

inline std::string readFile(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

#ifdef _WIN32
// One argument quoted as the C runtime splits a command line.
inline std::wstring quoted(const std::wstring& argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, L'\\');
  return text + L"\"";
}

inline HANDLE inheritableFile(const std::filesystem::path& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace run_program_detail

// Standard input and output of a program run, where they are not the
// defaults: no input, output read back.
struct ProgramStreams {
  std::optional<std::string> input;  // fed through a pipe, which then closes
  std::filesystem::path output;      // a file standard output goes to, not read back
};

// Runs program with args, each passed as it is (no shell), in folder when
// one is given, with no standard input unless streams gives one. A program
// without a folder in its name is looked for on PATH.
inline ProgramRun runProgram(const std::filesystem::path& program,
                             const std::vector<std::string>& args,
                             const std::filesystem::path& folder = {},
                             const ProgramStreams& streams = {}) {
  namespace fs = std::filesystem;
  const fs::path base =
      fs::temp_directory_path() / ("vesk-run-" + std::to_string(std::random_device()()));
  const fs::path out = streams.output.empty() ? fs::path(base.string() + ".out") : streams.output;
  const fs::path err = base.string() + ".err";
  ProgramRun run{-1, "", ""};
#ifdef _WIN32
  using namespace run_program_detail;
  std::wstring line = quoted(program.wstring());
  for (const std::string& arg : args) {
    line += L" " + quoted(fs::path(std::u8string(arg.begin(), arg.end())).wstring());
  }
  HANDLE files[] = {inheritableFile(L"NUL", false), inheritableFile(out, true),
                    inheritableFile(err, true)};
  HANDLE inputEnd = nullptr;
  if (streams.input) {
    // The pipe holds all of the input: writing it cannot wait for the program.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    CloseHandle(files[0]);
    if (CreatePipe(&files[0], &inputEnd, &inherit,
                   static_cast<DWORD>(streams.input->size() + 4096))) {
      SetHandleInformation(inputEnd, HANDLE_FLAG_INHERIT, 0);
    } else {
      files[0] = INVALID_HANDLE_VALUE;  // the program then reads nothing, and the test sees it
      inputEnd = nullptr;
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = files[0];
  startup.hStdOutput = files[1];
  startup.hStdError = files[2];
  PROCESS_INFORMATION process{};
  const std::wstring where = folder.wstring();
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     where.empty() ? nullptr : where.c_str(), &startup, &process)) {
    if (inputEnd != nullptr) {
      DWORD written = 0;
      WriteFile(inputEnd, streams.input->data(), static_cast<DWORD>(streams.input->size()),
                &written, nullptr);
      CloseHandle(inputEnd);
      inputEnd = nullptr;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    run.err = "CreateProcessW failed with error " + std::to_string(GetLastError());
  }
  if (inputEnd != nullptr) CloseHandle(inputEnd);
  for (HANDLE file : files) CloseHandle(file);
#else
  int input[2] = {-1, -1};
  if (streams.input && pipe(input) != 0) return {-1, "", "pipe failed"};
  const pid_t child = fork();
  if (child == 0) {
    const int in = streams.input ? input[0] : open("/dev/null", O_RDONLY);
    const int outFile = streams.output.empty()
                            ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                            : open(out.c_str(), O_WRONLY);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || outFile < 0 || errFile < 0 || dup2(in, 0) < 0 || dup2(outFile, 1) < 0 ||
        dup2(errFile, 2) < 0 || (!folder.empty() && chdir(folder.c_str()) != 0)) {
      _exit(127);
    }
    if (streams.input) close(input[1]);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (streams.input) {
    close(input[0]);
    // A program that ends without reading all of it must not end the test.
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    for (std::size_t at = 0; child > 0 && at < streams.input->size();) {
      const ssize_t written =
          write(input[1], streams.input->data() + at, streams.input->size() - at);
      if (written <= 0) break;
      at += static_cast<std::size_t>(written);
    }
    close(input[1]);
    signal(SIGPIPE, previous);
  }
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw))
    run.status = WEXITSTATUS(raw);
#endif
  if (run.err.empty()) {
    if (streams.output.empty()) run.out = run_program_detail::readFile(out);
    run.err = run_program_detail::readFile(err);
  }
#ifdef _WIN32
  // Text written in the C runtime's text mode: lines end in \n here too.
  for (std::string* text : {&run.out, &run.err}) {
    for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;) text->erase(at, 1);
  }
#endif
  std::error_code ignored;
  if (streams.output.empty()) fs::remove(out, ignored);
  fs::remove(err, ignored);
  return run;
}

#ifdef __linux__
// A program run as a user at a terminal runs it: on a pseudo-terminal of its
// own, which is its controlling terminal, so that the keys sent to it are
// typed keys (Ctrl-C, \x03, the interrupt signal; Ctrl-D, \x04, end of input).
class TerminalSession {
 public:
  // environment holds NAME=VALUE entries added to the test's own.
  TerminalSession(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    const winsize size{24, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    std::vector<std::string> entries = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      const std::string_view name = text.substr(0, text.find('=') + 1);
      bool replaced = false;
      for (const std::string& given : environment) replaced = replaced || given.starts_with(name);
      if (!replaced) entries.push_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    child_ = fork();
    if (child_ == 0) {
      const int terminal = setsid() < 0 ? -1 : open(name, O_RDWR);
      if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0 || dup2(terminal, 0) < 0 ||
          dup2(terminal, 1) < 0 || dup2(terminal, 2) < 0) {
        _exit(127);
      }
      close(terminal);
      close(master_);
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() {
    if (child_ > 0 && status_ == kRunning) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return child_ > 0; }

  void send(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      output_ += "\n[the test could not send its keys]\n";
    }
  }

  // Waits until text appears in what the program wrote after the last text
  // waited for; false when it has not within seconds, or the program ended.
  bool waitFor(const std::string& text, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const std::size_t at = output_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (!readSome(deadline)) return false;
    }
  }

  // Waits for the program to end: its exit status, or -1 when it did not exit
  // by itself within seconds (it is then killed).
  int wait(int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (readSome(deadline)) {
    }
    int raw = 0;
    while (waitpid(child_, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child_, SIGKILL);
        waitpid(child_, &raw, 0);
        status_ = -1;
        return status_;
      }
      usleep(10000);
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return status_;
  }

  // Everything the program wrote so far, as the terminal shows it (\r\n).
  const std::string& output() const { return output_; }

 private:
  static constexpr int kRunning = -2;

  // Reads what the program wrote; false at the deadline or once it has closed
  // the terminal.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;  // EIO: no process has the terminal open any more
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int master_ = -1;
  pid_t child_ = -1;
  int status_ = kRunning;
  std::string output_;
  std::size_t seen_ = 0;
};
#endif
