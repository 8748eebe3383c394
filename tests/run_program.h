// Running a program the way a user starts it, and reading what it wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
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

// Runs program with args, each passed as it is (no shell), in folder when
// one is given, with no standard input. A program without a folder in its
// name is looked for on PATH.
inline ProgramRun runProgram(const std::filesystem::path& program,
                             const std::vector<std::string>& args,
                             const std::filesystem::path& folder = {}) {
  namespace fs = std::filesystem;
  const fs::path base =
      fs::temp_directory_path() / ("vesk-run-" + std::to_string(std::random_device()()));
  const fs::path out = base.string() + ".out";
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
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    run.err = "CreateProcessW failed with error " + std::to_string(GetLastError());
  }
  for (HANDLE file : files) CloseHandle(file);
#else
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || outFile < 0 || errFile < 0 || dup2(in, 0) < 0 || dup2(outFile, 1) < 0 ||
        dup2(errFile, 2) < 0 || (!folder.empty() && chdir(folder.c_str()) != 0)) {
      _exit(127);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw))
    run.status = WEXITSTATUS(raw);
#endif
  if (run.err.empty()) {
    run.out = run_program_detail::readFile(out);
    run.err = run_program_detail::readFile(err);
  }
#ifdef _WIN32
  // Text written in the C runtime's text mode: lines end in \n here too.
  for (std::string* text : {&run.out, &run.err}) {
    for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;) text->erase(at, 1);
  }
#endif
  std::error_code ignored;
  fs::remove(out, ignored);
  fs::remove(err, ignored);
  return run;
}
