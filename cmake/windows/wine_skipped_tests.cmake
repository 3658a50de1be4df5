# Tests a Windows cross build cannot run under Wine: the one list, each entry a GoogleTest filter
# pattern with the reason it is left out. cmake/kavro.cmake leaves them out of the listed tests.
set(KAVRO_EMULATOR_SKIPPED_TESTS
    # Makes the program crash through a stand-in "zenity" folder picker that sends it SIGSEGV: the
    # Windows picker is a COM dialog and Windows has no signals. The Windows crash report and memory
    # dump are tested by the platform tests (tests/platform/windows).
    Programs.CrashNamesItsReportOnStandardError
    # Expects the picker program missing from PATH to cancel the creation: the Windows picker is a
    # COM dialog, which would open and wait.
    Programs.EditorWithoutDialogProgramReportsCanceledCreation
    # Unsets the X11 DISPLAY variable to take the display away: a Windows desktop is always there.
    Programs.WindowModesWithoutADisplaySayWhatToDo
    # Builds its fixture with std::filesystem::create_directory_symlink, which mingw-w64's C++
    # library does not implement ("Function not implemented").
    RealPathInsideFolder.LinksThatLeaveTheFolderTakeThePathOut
    # Makes a file name of bytes that are not UTF-8: Windows file names are UTF-16 and cannot hold
    # them.
    AssetRecord.TextThatIsNotUtf8IsNeverStored
)
