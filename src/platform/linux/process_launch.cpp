// Process launch through posix_spawn: the arguments reach the program as they are, no shell sees
// them. Both output pipes are drained together so that a chatty child never blocks on a full pipe.

#include "platform/process_launch.hpp"

#include "platform/environment.hpp"
#include "platform/platform_constants.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a child program to its end and collects its output, exit code or ending signal. runProcess
// resolves a name without a slash through findProgramOnPath, opens one pipe for each output
// stream, spawns the child with its own argument and environment arrays, drains the pipes and then
// reaps the child. The order matters: this process drops its write ends before draining, or end of
// file would never come, and it drains before waiting, or a child stuck on a full pipe would never
// exit.
extern char** environ;

namespace kavro_engine {

namespace {

constexpr std::string_view kNullDevice = "/dev/null";
constexpr std::string_view kProcessSpawnError = "Cannot start program: ";
constexpr std::string_view kProcessPipeError = "Cannot create pipe for program: ";
constexpr std::string_view kPathVariable = "PATH";

struct Pipe {
    int read = -1;
    int write = -1;
};

// Resetting to -1 makes a second call on the same descriptor do nothing, so error paths may close
// ends that were never opened.
void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

bool openPipe(Pipe& pipe)
{
    int ends[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the started program; only the dup2 copies
    // made for its standard streams survive exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    pipe.read = ends[0];
    pipe.write = ends[1];
    return true;
}

// "NAME=value" strings of this process's environment with the request's variables replaced or added.
std::vector<std::string> childEnvironment(const ProcessRequest& request)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : request.environment) {
            // The '=' must follow the name directly: a request for PATH replaces "PATH=/bin" but
            // leaves "PATHS=/x" alone. The size test comes first so that the index stays inside
            // the text.
            if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') replaced = true;
        }
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [name, value] : request.environment)
        entries.push_back(name + "=" + value);
    return entries;
}

// The pointers borrow the strings' storage, so texts must outlive the result and stay unchanged
// while it is in use. The closing null marks the end of the array for exec.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes until each reports end of file.
void drainPipes(int outputFd, int errorFd, std::string& output, std::string& error)
{
    pollfd descriptors[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    std::string* targets[2] = {&output, &error};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int index = 0; index < 2; ++index) {
            // Any event counts, not just POLLIN: a closed write end with no data left may report
            // POLLHUP alone, and the read then returns 0.
            if (descriptors[index].fd < 0 || descriptors[index].revents == 0) continue;
            const ssize_t count = ::read(descriptors[index].fd, buffer, sizeof(buffer));
            if (count > 0) {
                targets[index]->append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            // poll skips entries with a negative descriptor, so the finished pipe no longer wakes
            // the loop. The descriptor itself stays open for runProcess to close.
            descriptors[index].fd = -1;
            --open;
        }
    }
}

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    // Folders usually carry execute permission too, so access alone would accept them.
    return S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::filesystem::path> findProgramOnPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const std::optional<std::string> searchPath = environmentVariable(std::string(kPathVariable));
    if (!searchPath) return std::nullopt;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing colon yields its empty element: for "/bin:" (size
    // 5) the second round starts at 5 and gives "".
    while (start <= searchPath->size()) {
        std::size_t end = searchPath->find(':', start);
        if (end == std::string::npos) end = searchPath->size();
        const std::string folder = searchPath->substr(start, end - start);
        // An empty PATH element means the current folder.
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

ProcessResult runProcess(const ProcessRequest& request)
{
    ProcessResult result;
    std::filesystem::path programPath = request.program;
    if (request.program.find('/') == std::string::npos) {
        const std::optional<std::filesystem::path> found = findProgramOnPath(request.program);
        if (!found) {
            result.error = std::string(kProcessSpawnError) + request.program + ": not found on PATH";
            return result;
        }
        programPath = *found;
    }

    Pipe output;
    Pipe error;
    if (!openPipe(output) || !openPipe(error)) {
        // Only the first pipe can be open here, because a failed openPipe leaves its ends at -1.
        closeDescriptor(output.read);
        closeDescriptor(output.write);
        result.error = std::string(kProcessPipeError) + request.program + ": " + std::strerror(errno);
        return result;
    }

    std::vector<std::string> argumentTexts;
    argumentTexts.push_back(request.program);
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> environmentTexts = childEnvironment(request);
    // Taken only once both text vectors are complete, since growing them could move the strings.
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<char*> envp = pointersTo(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string nullDevice(kNullDevice);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, nullDevice.c_str(), O_RDONLY, 0);
    // The copy made by dup2 does not inherit close-on-exec, so it stays open in the program.
    posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.write, STDERR_FILENO);
    if (!request.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());

    pid_t child = -1;
    // posix_spawn returns the error number instead of setting errno.
    const int spawnError = ::posix_spawn(&child, programPath.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    closeDescriptor(output.write);
    closeDescriptor(error.write);
    if (spawnError != 0) {
        closeDescriptor(output.read);
        closeDescriptor(error.read);
        result.error = std::string(kProcessSpawnError) + programPath.string() + ": " + std::strerror(spawnError);
        return result;
    }
    result.started = true;

    drainPipes(output.read, error.read, result.standardOutput, result.standardError);
    closeDescriptor(output.read);
    closeDescriptor(error.read);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    // The field that does not apply keeps its default: exit status 3 gives exitCode 3 and signal
    // 0, an end by SIGKILL gives -1 and 9.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

} // namespace kavro_engine
