// The system's file dialogs, shown for real and cancelled from a second thread as a user would
// close them: nothing is chosen, and a cancel is no failure worth a warning.

#include "platform/file_dialogs.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kavro_engine {
namespace {

BOOL CALLBACK typeIntoFileNameBox(HWND child, LPARAM text)
{
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (std::wstring(className) != L"Edit") return TRUE;
    SendMessageW(child, WM_SETTEXT, 0, text);
    return FALSE; // the first edit box is the file name's
}

struct WindowSearch {
    const wchar_t* title;
    HWND found = nullptr;
};

BOOL CALLBACK matchTitle(HWND window, LPARAM search)
{
    auto* wanted = reinterpret_cast<WindowSearch*>(search);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || std::wstring(title) != wanted->title) return TRUE;
    wanted->found = window;
    return FALSE;
}

// This process's top-level window of that title: the tests of other processes share the display
// and show dialogs of the same titles.
HWND ownWindowTitled(const wchar_t* title)
{
    WindowSearch search{title};
    EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Answers the first window of this process with this title that shows up within the time limit:
// types
// fileNames into its file-name box and presses Open, or, without names, presses Cancel.
class DialogCloser {
public:
    explicit DialogCloser(const wchar_t* title, std::wstring fileNames = {})
        : fileNames_(std::move(fileNames)), thread_([this, title] {
              const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              while (std::chrono::steady_clock::now() < limit) {
                  if (const HWND dialog = ownWindowTitled(title)) {
                      found_ = true;
                      if (fileNames_.empty()) {
                          PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                          return;
                      }
                      // Give the dialog time to fill itself before typing.
                      std::this_thread::sleep_for(std::chrono::milliseconds(500));
                      EnumChildWindows(dialog, typeIntoFileNameBox, reinterpret_cast<LPARAM>(fileNames_.c_str()));
                      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    ~DialogCloser() { thread_.join(); }
    DialogCloser(const DialogCloser&) = delete;
    DialogCloser& operator=(const DialogCloser&) = delete;

    bool found() { return found_.load(); }

private:
    std::wstring fileNames_;
    std::atomic<bool> found_{false};
    std::thread thread_;
};

TEST(FileDialogsWin32, CancelledFolderPickerChoosesNothing)
{
    DialogCloser closer(L"Choose KavroEngine project folder");
    EXPECT_FALSE(chooseProjectFolder().has_value());
    EXPECT_TRUE(closer.found());
}

TEST(FileDialogsWin32, CancelledImportDialogChoosesNothingAndSaysNothing)
{
    DialogCloser closer(L"Import assets into KavroEngine project");
    std::vector<std::string> log;
    EXPECT_TRUE(showImportAssetsDialog([&log](const std::string& line) { log.push_back(line); }).empty());
    EXPECT_TRUE(closer.found());
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(FileDialogsWin32, FolderPickerReturnsTheChosenFolder)
{
    test::TempDir temp;
    const std::filesystem::path folder = temp.path() / std::filesystem::path(u8"D\u00e9mo \u00fc \u540d");
    std::filesystem::create_directories(folder);
    DialogCloser closer(L"Choose KavroEngine project folder", folder.native());
    EXPECT_EQ(chooseProjectFolder(), std::optional<std::filesystem::path>(folder));
    EXPECT_TRUE(closer.found());
}

TEST(FileDialogsWin32, ImportDialogReturnsEveryChosenFile)
{
    test::TempDir temp;
    const std::filesystem::path folder = temp.path() / std::filesystem::path(u8"D\u00e9mo \u540d");
    std::filesystem::create_directories(folder);
    test::writeFileText(folder / "pot.obj", "v 0 0 0\n");
    test::writeFileText(folder / "sheet.png", "png");
    const std::wstring names =
        L"\"" + (folder / "pot.obj").native() + L"\" \"" + (folder / "sheet.png").native() + L"\"";
    DialogCloser closer(L"Import assets into KavroEngine project", names);
    const std::vector<std::filesystem::path> chosen = showImportAssetsDialog();
    EXPECT_TRUE(closer.found());
    EXPECT_EQ(chosen, (std::vector<std::filesystem::path>{folder / "pot.obj", folder / "sheet.png"}));
}

} // namespace
} // namespace kavro_engine
