// File dialogs through zenity, started with an argument vector and read from its standard output.

#include "platform/native_file_dialogs.hpp"
#include "platform/platform_constants.hpp"
#include "platform/process_launch.hpp"

namespace kavro_engine {

namespace {

constexpr std::string_view kProjectFolderDialogTitle = "Choose KavroEngine project folder";
constexpr std::string_view kImportDialogTitle = "Import assets into KavroEngine project";
// zenity filter form: "name | pattern pattern ..."; the first filter is the default.
constexpr std::string_view kImportSupportedFilter =
    "Supported assets | *.obj *.gltf *.glb *.svg *.png *.jpg *.jpeg *.wav *.mp3 *.kavrodepth.json *.dpt";
constexpr std::string_view kImportAllFilesFilter = "All files | *";
// Chosen files come back one per line (a path holding a line feed cannot be imported).
constexpr std::string_view kImportDialogSeparator = "\n";
constexpr std::string_view kImportDialogUnavailable = "Import dialog unavailable: zenity was not found on PATH";
constexpr std::string_view kImportDialogFailed = "Import dialog failed: ";
// zenity's exit status when the user closes the dialog without choosing.
constexpr int kDialogCancelled = 1;

// zenity ends its answer with a line feed that is no part of the path. Just one is removed, so a
// folder name that itself ends in a line feed keeps its own.
std::string withoutFinalLineFeed(std::string text)
{
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Empty lines give no path, so the output's final line feed adds no entry: "/a\n/b\n" yields "/a"
// and "/b", then start reaches 6, the text's size, and the loop ends. Without that last line feed,
// end falls back to the size and "/b" is still taken.
std::vector<std::filesystem::path> splitLines(const std::string& text)
{
    std::vector<std::filesystem::path> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

ProcessRequest dialogRequest(std::vector<std::string> arguments)
{
    ProcessRequest request;
    request.program = std::string(kDialogProgram);
    request.arguments = std::move(arguments);
    return request;
}

} // namespace

// Cancelling, a missing zenity and a failed run all come back as the same empty result, with
// nothing reported.
std::optional<std::filesystem::path> showNativeProjectFolderDialog()
{
    if (!findProgramOnPath(std::string(kDialogProgram))) return std::nullopt;
    const ProcessResult result = runProcess(
        dialogRequest({"--file-selection", "--directory", "--title=" + std::string(kProjectFolderDialogTitle)}));
    if (!result.started || result.exitCode != 0) return std::nullopt;
    const std::string folder = withoutFinalLineFeed(result.standardOutput);
    // An empty path inside the optional would look like a chosen folder to the caller.
    if (folder.empty()) return std::nullopt;
    return std::filesystem::path(folder);
}

// `report` is called without a check, so it must hold a function; chooser callers get this from
// the wrapper in showImportAssetsDialog. It is called at most once, and not at all when the user
// cancels.
std::vector<std::filesystem::path> showNativeImportAssetsDialog(const DialogLog& report)
{
    if (!findProgramOnPath(std::string(kDialogProgram))) {
        report(std::string(kImportDialogUnavailable));
        return {};
    }
    const ProcessResult result = runProcess(dialogRequest({
        "--file-selection",
        "--multiple",
        "--separator=" + std::string(kImportDialogSeparator),
        "--title=" + std::string(kImportDialogTitle),
        "--file-filter=" + std::string(kImportSupportedFilter),
        "--file-filter=" + std::string(kImportAllFilesFilter),
    }));
    // Checked before the exit status, which describes the dialog only if the process ran.
    if (!result.started) {
        report(std::string(kImportDialogFailed) + result.error);
        return {};
    }
    // This has to come before the general test below, or closing the dialog would be reported as a
    // failure.
    if (result.exitCode == kDialogCancelled) return {};
    if (result.exitCode != 0) {
        report(std::string(kImportDialogFailed) + withoutFinalLineFeed(result.standardError));
        return {};
    }
    return splitLines(result.standardOutput);
}

} // namespace kavro_engine
