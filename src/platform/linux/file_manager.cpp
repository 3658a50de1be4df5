// The desktop's file manager, reached through xdg-open and the session bus's FileManager1 service.

#include "platform/file_manager.hpp"

#include "platform/linux/file_uri.hpp"

#include "platform/platform_constants.hpp"
#include "platform/process_launch.hpp"

namespace kavro_engine {

namespace {

constexpr std::string_view kFileManagerProgram = "xdg-open";
// The freedesktop file manager interface on the session bus, called through gdbus or dbus-send.
constexpr std::string_view kGdbusProgram = "gdbus";
constexpr std::string_view kDbusSendProgram = "dbus-send";
constexpr std::string_view kFileManagerService = "org.freedesktop.FileManager1";
constexpr std::string_view kFileManagerObjectPath = "/org/freedesktop/FileManager1";
constexpr std::string_view kFileManagerShowItemsMethod = "org.freedesktop.FileManager1.ShowItems";
// The same limit in two units, seconds for gdbus and milliseconds for dbus-send (5 s = 5000 ms),
// so the two change together.
constexpr std::string_view kFileManagerCallTimeoutSeconds = "5";
constexpr std::string_view kFileManagerCallTimeoutMilliseconds = "5000";

bool ranAndSucceeded(const ProcessRequest& request)
{
    const ProcessResult result = runProcess(request);
    return result.started && result.exitCode == 0;
}

// The URI goes into the call's argument text; percent-encoding leaves no quote, comma or bracket in
// it, so no file name can change the shape of the call.
bool showItemThroughGdbus(const std::string& uri)
{
    ProcessRequest request;
    request.program = std::string(kGdbusProgram);
    // gdbus parses the method's parameters as GVariant text, which is why the URI stands in single
    // quotes inside an array, even though there is just one.
    request.arguments = {"call",
                         "--session",
                         "--timeout",
                         std::string(kFileManagerCallTimeoutSeconds),
                         "--dest",
                         std::string(kFileManagerService),
                         "--object-path",
                         std::string(kFileManagerObjectPath),
                         "--method",
                         std::string(kFileManagerShowItemsMethod),
                         "['" + uri + "']",
                         "''"};
    return ranAndSucceeded(request);
}

// Here the parameters carry type prefixes instead, and dbus-send splits an array at its commas, so
// a comma in a file name must arrive as "%2C". "--print-reply" makes the program wait for the
// answer; without it the exit status would not tell whether the call worked.
bool showItemThroughDbusSend(const std::string& uri)
{
    ProcessRequest request;
    request.program = std::string(kDbusSendProgram);
    request.arguments = {"--session",
                         "--print-reply",
                         "--reply-timeout=" + std::string(kFileManagerCallTimeoutMilliseconds),
                         "--dest=" + std::string(kFileManagerService),
                         std::string(kFileManagerObjectPath),
                         std::string(kFileManagerShowItemsMethod),
                         "array:string:" + uri,
                         "string:"};
    return ranAndSucceeded(request);
}

} // namespace

bool openFolderInFileManager(const std::filesystem::path& folder)
{
    ProcessRequest request;
    request.program = std::string(kFileManagerProgram);
    request.arguments = {folder.string()};
    return ranAndSucceeded(request);
}

std::string fileUri(const std::filesystem::path& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path.string()) {
        // char may be signed, and a byte above 0x7F would then be negative and index outside kHex
        // after the shift.
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                          byte == '/';
        if (keep) {
            uri += c;
            continue;
        }
        uri += '%';
        uri += kHex[byte >> 4];
        uri += kHex[byte & 0x0f];
    }
    return uri;
}

// The presence of gdbus on PATH alone picks the caller; if its call then fails, dbus-send is not
// tried and the folder is opened instead.
bool showFileInFileManager(const std::filesystem::path& file)
{
    const std::string uri = fileUri(file);
    const bool shown =
        findProgramOnPath(std::string(kGdbusProgram)) ? showItemThroughGdbus(uri) : showItemThroughDbusSend(uri);
    if (shown) return true;
    // The fallback shows the containing folder without selecting the file, so true does not
    // promise a selection.
    return openFolderInFileManager(file.parent_path());
}

} // namespace kavro_engine
