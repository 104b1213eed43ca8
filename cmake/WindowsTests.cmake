# The core test suite for Windows: cross-built with MinGW-w64 and run under Wine by
# scripts/test-windows-core.sh (ctest with CMAKE_CROSSCOMPILING_EMULATOR=wine), one Wine process
# per test program. Included by tests/CMakeLists.txt when building for Windows.
#
# Here is the one list of what does not run on Windows and why: whole files compiled out, and
# single tests left out by name (the program's --gtest_filter; scripts/test-windows-core.sh
# prints them with their reasons). "POSIX:" marks what exists only there by nature, "Wine:"
# a limit of Wine, not of Windows.

# Under Wine the build machine's root is drive Z:, so the sources and the build tree keep their
# paths there; the Linux-side test servers read the same folders without "Z:".
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(test_source_dir "Z:${PROJECT_SOURCE_DIR}")
  set(test_binary_dir "Z:${PROJECT_BINARY_DIR}")
endif()

# The system's steps of the test support for Windows (tests/support/win32/).
file(GLOB windows_support_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support/win32/*.cpp")
list(APPEND support_sources ${windows_support_sources})
set(vq_windows_support_libraries winhttp ws2_32)
# setenv and unsetenv, which the tests call and the Windows C runtime lacks.
set(vq_windows_test_compat "SHELL:-include ${CMAKE_CURRENT_SOURCE_DIR}/support/win32/TestCompat.h")

set(vq_windows_test_folders platform coders smtp/connection message sasl smtp accounts run send app hardening peers)
# tests/install installs and packs the Linux program (cmake --install, the .deb, the man page);
# the Windows installer and zip are tested by scripts/test-windows-package.sh instead.

# Files compiled out on Windows, whole: pairs of file (under tests/) and reason.
set(vq_windows_skipped_files
  accounts/KeyringTest.cpp "POSIX: the libsecret keyring over D-Bus (the Credential Manager: tests/win32/PlatformTest.cpp)"
  accounts/PasswordCommandTest.cpp "POSIX: the commands are sh scripts, ended by signals and fork (on Windows: tests/win32/wine-send.sh, a batch file through cmd)"
  app/DisplayProbeTest.cpp "POSIX: the X11 and Wayland display sockets"
  app/AccountCommandsTest.cpp "POSIX: the account dialogue on a pseudo-terminal (forkpty)"
  hardening/DiskSafetyTest.cpp "POSIX: a full disk made with RLIMIT_FSIZE and SIGXFSZ, file modes"
  hardening/LeanStartTest.cpp "POSIX: the dynamic loader's trace (LD_DEBUG) of the .so modules that bring libcurl and libsecret"
  platform/OptionalLibraryTest.cpp "POSIX: the .so modules of libcurl and libsecret, loaded at first use (WinHTTP and the Credential Manager are part of Windows)"
  send/OAuthBatchTest.cpp "POSIX: expects the tokens in the INI file, as without a session bus, while on Windows the Credential Manager keeps them (tests/win32/wine-send.sh sends with XOAUTH2 there)"
  hardening/ExportedStateTest.cpp "POSIX: the data the ELF executable exports to the window module (nm -D)"
)

# Tests left out on Windows by name: pairs of GoogleTest pattern and reason. Those that do not
# compile there are compiled out in their file (#ifndef _WIN32) and named here all the same;
# so are the checks of POSIX file modes inside tests that otherwise run.
set(vq_windows_skipped_tests
  AccountStoreTest.SavingTheWholeListReplacesTheFileOnce "POSIX: the replacements are counted with inotify"
  AccountStoreTest.ALoadReadsTheFileOnceAndTheNextSeesHandEdits "POSIX: the openings are counted with inotify"
  BulkSend.AnEndingSignalFinishesTheRunWithItsReport "POSIX: ends the run with SIGTERM"
  BulkRealServer.AnEndingSignalStopsAllThreeConnections "POSIX: ends the run with SIGTERM"
  BulkSend.AnEndingSignalStopsEveryConnection "POSIX: ends the run with SIGTERM"
  BulkSend.TheFailedListTakesAnyPath "POSIX: a folder named t:x, which no Windows name can be (under Wine, std::filesystem::create_directories of it never returns)"
  BulkSend.WithoutTheNewSettingsRefusalsAndStopsReadAsTheyAlwaysDid "POSIX: one of its cases ends the run with SIGTERM"
  InputFiles.UnusableInputStopsTheRunBeforeItConnects "POSIX: one of its cases is a FIFO (mkfifo)"
  RunReport.AFullDiskUnderTheLogStopsTheRunOnlyBeforeTheFirstMail "POSIX: the full disk is /dev/full"
  OAuthTest.TokensAreSavedInOneReplacementOfTheIniFile "POSIX: the replacements are counted with inotify"
  OAuthLoginTest.DeviceLoginPrintsTheCodeAndStoresTheTokensScrambled "POSIX: no keyring without a session bus, so the tokens go to the INI file, while the Credential Manager is always there"
  AccountStoreTest.KeyringChosenWithoutAKeyringKeepsThePasswordInTheFile "POSIX: no keyring without a session bus, while the Credential Manager is always there"
  HeaderCoders.ConvertBothWays "Wine: no code pages 51949 (EUC-KR) and 50220 (ISO-2022-JP), which Windows has"
  HeaderCoders.MarkWhatTheCharsetCannotHold "Wine: no code page 50220 (ISO-2022-JP)"
  HeaderCoder2022JP.* "Wine: no code page 50220 (ISO-2022-JP)"
  PythonRoundTripTest.TheJapaneseLocaleWritesIso2022JpThatDecodes "Wine: no code page 50220 (ISO-2022-JP)"
  EncodeHeaderWords.WordsOfMultiByteCharsetsHoldWholeCharacters "Wine: no code page 50220 (ISO-2022-JP)"
  DecodeHeaderWords.DecodesAndJoinsAdjacentWords "Wine: no code page 50220 (ISO-2022-JP)"
  FileRoutines.ProgramDirectoryFollowsXdgConfigHome "POSIX: XDG_CONFIG_HOME"
  FileRoutines.TempFilesAreNewEmptyPrivateAndNamedVq "POSIX: checks file mode 0600"
  IniProfileTest.WriteCreatesTheFileWithOwnerOnlyPermissions "POSIX: file mode 0600"
  LogAndUtilitiesTest.WriteLogAppendsOneLinePerCallToAPrivateFile "POSIX: checks file mode 0600"
  RunModesTest.TheFirstStartCreatesAPrivateConfigurationDirectory "POSIX: the XDG folder and mode 0700"
  RunModesTest.ABatchRunWithADisplayThatDoesNotAnswerRunsHeadless "POSIX: the X11 display probe"
  RunModesTest.WithoutDisplayAndParametersTheMessageSaysWhatWasTriedAndNoFileIsMade "POSIX: the X11 and Wayland display probe"
  RunModesTest.DecisionTable "POSIX: the front-end choice by X11/Wayland display"
  StartUpTest.WithoutParametersTheWindowOpensOnAnEmptyRequest "POSIX: the Qt window module"
  ContentTypeTest.SystemDatabaseOverlaysTheBuiltInTable "POSIX: /etc/mime.types (the registry overlay: tests/win32/wine-send.sh)"
  ChildProcess.* "POSIX: runs printf, sh and kill and checks the ending signal (the Windows ChildProcess: tests/win32/PlatformTest.cpp)"
  FileRoutines.FileNameOfTakesThePartAfterTheLastSlash "POSIX: only '/' separates there (the Windows rules: tests/win32/PlatformTest.cpp)"
  InternetDateTest.OffsetsAndDays "POSIX: changes zones within the run by TZ rule strings, while Windows takes the system's zone (their program runs in Central European time, which MessageWriterTest checks)"
  MessageWriterTest.FileNamesAreSafeInParameters "POSIX: an attachment named with a quote, a backslash and a tab, which no Windows file name holds"
  Writing.ClosedPeerRaisesAndClosesTheHandler "POSIX: a write to a socketpair(2) whose peer is gone fails at once, while the Windows pair is TCP on the loopback, where the first write after the peer's close still succeeds"
  # These call the start-up in the test's process with the settings folder moved by
  # XDG_CONFIG_HOME; on Windows it is the known folder RoamingAppData, which no variable moves
  # (the program run as a child runs from the folder instead: tests/support/win32/RunProgram.cpp).
  StartUpTest.ReadTimeoutComesFromTheSettings "POSIX: the settings folder by XDG_CONFIG_HOME"
  StartUpTest.UnusableParametersEndWithTheGeneralMessageAndALogLine "POSIX: the settings folder by XDG_CONFIG_HOME"
  InputFiles.CommandLineTextInWindows1252IsReadLikeAFile "POSIX: a command line of Windows-1252 bytes, while the Windows command line is UTF-16 text"
  CharsetConverter.EachOpeningStartsInTheInitialShiftState "Wine: no code page 50220 (ISO-2022-JP)"
  CharsetConverter.StopsAtTheSequenceItCannotTake "Wine: no code page 50220 (ISO-2022-JP), one of its cases"
  SocketAddress.LookUpOfALiteralKeepsItsFamilyAndPort "Wine: GetAddrInfoW answers an IPv4 literal asked for as IPv6 with Linux's EAI_ADDRFAMILY (-9) instead of WSAHOST_NOT_FOUND"
  StreamSocket.ALocalSocketToAMissingPathFails "Wine: no AF_UNIX sockets (socket() fails with WSAEAFNOSUPPORT), which Windows has since 10 version 1803"
)

# The names of a list of (name, reason) pairs into `names_var`, and a line
# "<prefix><name><suffix>: <reason>" per pair appended to `lines_var`.
function(vq_names_and_reasons pairs prefix suffix names_var lines_var)
  set(names "")
  set(lines "${${lines_var}}")
  list(LENGTH pairs count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
      math(EXPR next "${index} + 1")
      list(GET pairs ${index} name)
      list(GET pairs ${next} reason)
      list(APPEND names "${name}")
      string(APPEND lines "${prefix}${name}${suffix}: ${reason}\n")
    endforeach()
  endif()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${lines_var} "${lines}" PARENT_SCOPE)
endfunction()

function(vq_windows_test_programs)
  set(listing "")
  vq_names_and_reasons("${vq_windows_skipped_files}" "tests/" " (whole file)" skipped_names listing)
  list(TRANSFORM skipped_names PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE skipped_files)
  vq_names_and_reasons("${vq_windows_skipped_tests}" "" "" skipped_patterns listing)
  list(JOIN skipped_patterns ":" filter)
  file(WRITE ${PROJECT_BINARY_DIR}/windows-skipped-tests.txt "${listing}")

  foreach(folder ${vq_windows_test_folders})
    string(REPLACE "/" "_" name ${folder})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    list(REMOVE_ITEM sources ${skipped_files})
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE vq_test_support GTest::gtest_main GTest::gmock)
    target_compile_options(test_${name} PRIVATE ${vq_windows_test_compat})
    add_dependencies(test_${name} velquintc)
    # The whole program in one process: a Wine start per test would cost more than the tests.
    add_test(NAME ${name} COMMAND test_${name} "--gtest_filter=*-:${filter}")
    set_tests_properties(${name} PROPERTIES LABELS "windows;${name}" TIMEOUT 1200)
  endforeach()
  # The local clock of the message tests: 7 Dec 2026 09:05:03 +0100 (on Linux: TZ set by the tests).
  set_tests_properties(message PROPERTIES ENVIRONMENT "TZ=Europe/Berlin")
endfunction()
