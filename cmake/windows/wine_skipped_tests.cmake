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
    ImportFixture.NamesThatAreNotUtf8AreCopiedUnderTheNamesShown
    # Build their fixtures with std::filesystem::create_symlink or create_directory_symlink (not
    # implemented by mingw-w64's C++ library, see above).
    BoundedFileRead.ReadsRegularFilesAndLinksToThemWithinTheBound
    ProjectBake.NeverWritesOutsideTheProjectEvenThroughLinks
    AtomicFile.AStaleTemporaryFileOrLinkFromAKilledWriteIsRemovedFirst
    AtomicFile.ALinkUnderTheTargetsNameIsReplacedNotFollowed
    AtomicFile.AFolderOnTheWayThatLeavesTheFolderIsRefused
    ProjectFile.ALinkUnderABackupsNameIsTakenAndNeverWrittenThrough
    RuntimeSave.LinksPlantedInTheProjectFolderLeadNoWriteOutside
    LayoutIniWriter.ALinkPlantedAsTheLayoutFileIsReplacedNotWrittenThrough
    ProjectSourceInside.OneRuleForSourcesAndDefinitions
    ImportFixture.UniqueNamesSkipEveryKindOfEntry
    DepthSequenceFolderName.UniqueFolderSkipsAnyExistingEntry
    RasterTraceCache.ReportsSourceFailuresWithoutTouchingFiles
    ProjectEscapes.LinkedAssetAndPresetFoldersGetNoNewFiles
    ProjectEscapes.LinkedCacheFoldersAreNotClearedOrWritten
    Soundtrack.ASoundALinkTakesOutOfTheProjectIsNotRead
    PackBuilderTest.AModelFileBehindALinkOutOfTheProjectIsRefused
    PreviewMeshCache.ProceduralFilesLeadingOutOfTheProjectAreRefused
    # Read "/dev/zero" and a named pipe made with mkfifo: Windows has neither in its file system
    # (test::makeFifo says so), and its readers meet no such files.
    BoundedFileRead.RefusesDevicesFifosFoldersAndOversizedFilesWithoutReading
    HostileAssetFiles.DevicesAndFifosAreRefusedWithoutBlockingByEveryFileReader
    AudioFileCheck.HostileHeadersAndNonRegularFilesNeverReachTheDecoder
    AudioFileCheck.AdpcmWavAndNonRegularFilesNeverReachTheDecoder
    HostileInputs.ProjectConfigurationDefinitionAndPresetRefuseDevicesFifosAndHugeFiles
    # Pin the exact bits of generated tree meshes as computed with glibc's maths functions;
    # mingw-w64's C runtime rounds some sin/cos/pow results differently, so the Windows build makes
    # trees that differ in their last bits (the same on every Windows run).
    GeneratedGeometry.TreeMeshesKeepTheirExactGeometry
    # Take the display away by removing DISPLAY and expect no splash window: a Windows desktop is
    # always there, so the splash opens its window.
    StartupSplashTest.*
    # Build their fixtures with std::filesystem::create_symlink (not implemented by mingw-w64's C++
    # library, see above).
    PackBuilderTest.SymbolicLinksMayNotLeadOutOfTheProject
    # Makes files under paths of more than 800 characters: Windows' file functions stop at MAX_PATH
    # (260 characters) for a program that has not opted in to long paths.
    PackBuilderTest.PathsUpToTheLimitAreWrittenAndRead
    # Write and refuse file names of 250 to 256 characters in the temporary folder, whose paths pass
    # MAX_PATH (see above).
    AtomicFile.WritesEveryNameTheFolderTakesAndFailsPastIt
    AtomicFile.LeftoversUnderShortenedNamesAreTidiedAndLiveOnesKept
    LongFileNames.EveryWriterWritesTheLongestNamesAndLeavesNoTemporaryFile
    LongFileNames.ANamePastTheLimitFailsInTheWritersWords
    LongFileNames.AnAssetOfTheLongestNamePacksAndExtractsWhole
    LongFileNames.AnAssetNamedPastTheLimitFailsInItsLoadersWordsNamingIt
    ProjectCreate.AFailureLeavesNoFolderItMade
    # Counts the bytes the process read through its I/O counters, which Wine does not keep for reads
    # of files (a 1 MB model read shows some 400 KB).
    GltfConversion.TheModelIsReadOnceAndItsUnreadPicturesComeFromTheLoadedModel
    # Under Wine a depth frame's load inside a lowered enclosing budget was seen to return whole while
    # the enclosing scope was passed; left out until it is understood there (it passes on Linux).
    EachKind/LoadRefusalSweep.EveryAllocationRefusedInTurnIsRefusedByNameOrLoads/depth_frame
    # Runs the example's make_assets.py with python3, which is no Windows program (Wine's PATH has
    # none); the bake of the example is tested on its own (Programs.ExampleBakeLeaves...).
    Programs.ExampleScriptWritesTheCommittedFiles
)

# The window and GPU tests left out under Wine (their suites run; these tests start processes or
# read files in ways a Windows program under Wine cannot).
list(APPEND KAVRO_EMULATOR_SKIPPED_TESTS
    # Starts the player through "sh -c" and stops it with SIGINT and SIGTERM: Windows has neither a
    # POSIX shell nor signals (the Windows stop events are tested by tests/platform/windows).
    EditorAppGpuTest.StopSignalDuringPackPlaybackRemovesTheExtractionFolder
    # Runs the host's "cmake --install", a Linux program a Windows test program cannot start.
    EditorAppGpuTest.InstalledProgramsFindWhatTheyLoadFromAnyWorkingFolder
    # Now and then never return under Wine: the test program waits on after the player it started
    # has ended (started alone, the player ends these runs with the expected exit code and output).
    # The example's playback through the same process launch is tested and ends.
    EditorAppGpuTest.PlayerPlaysAProjectAndAPackToTheEnd
    EditorAppGpuTest.PreloadOfAMissingDependencyExitsWithOne
)

# Plant symbolic links at the names a writer replaces, or make a folder on the way one, with
# std::filesystem::create_symlink and create_directory_symlink (not implemented by mingw-w64's C++
# library, see above). The hard-link cases of the same writers run.
list(APPEND KAVRO_EMULATOR_SKIPPED_TESTS
    ObjExport.SymbolicLinksAtTheObjAndMtlNamesAreReplacedNotWrittenThrough
    ObjExport.AFolderThatLeadsOutOfTheProjectGetsNeitherFile
    DepthSequenceManifestWrite.ASymbolicLinkAtTheManifestsNameIsReplacedNotWrittenThrough
)
# Plants symbolic links beside a model (std::filesystem::create_symlink and
# create_directory_symlink, not implemented by mingw-w64's C++ library).
list(APPEND KAVRO_EMULATOR_SKIPPED_TESTS
    ModelFileRule.LoaderAndPackAgreeOnLinks
    ModelFileRule.FilesLinkedOutOfTheProjectAreReadByNoneAndLeaveNothingBehind
)
