// The logging path: legacy lines to their own destinations and to the log
// file, whole from any thread; the library's own "wexla: " lines only at the
// levels WEXLA_LOG_LEVEL asks for.
#include "core/dbg.h"
#include "core/log.h"
#include "core/platform.h"
#include "tests/common/file_lines.h"
#include "tests/host/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Adds the process id to the name, so test processes running side by side never share a file. For
// example, pid 1234 and "lines" give TempDir() followed by "wexla_log_1234_lines".
std::string TempPath(const char* pszName)
{
    return testing::TempDir() + "wexla_log_" + std::to_string(getpid()) + "_" + pszName;
}

using testcommon::FileLines;

// Points the log at a file for one test; afterwards the environment decides
// again (unset in these tests: no log).
struct LogTo
{
    explicit LogTo(const std::string& path) { Log_SetFilePathForTesting(path.c_str()); }
    // Once this scope ends, writes no longer reach the file. The legacy line after the scope in
    // the first test checks this.
    ~LogTo() { Log_SetFilePathForTesting(nullptr); }
};

// Runs fn in a child with the log pointed at a fresh file: its standard
// output and exit code, and the lines the file got.
struct LoggedRun
{
    testsupport::ChildResult child;
    std::vector<std::string> logged;
};
LoggedRun RunLoggingToFile(const char* pszName, const std::function<void()>& fn)
{
    const std::string path = TempPath(pszName);
    // Deletes the file left by an earlier run, so `logged` holds only what this child writes.
    remove(path.c_str());
    LoggedRun run;
    // LogTo lives inside the child, so this process keeps its own log setting.
    run.child = testsupport::RunInChild([&] {
        LogTo log(path);
        fn();
    });
    // Reads the file only after RunInChild has returned with the child's result.
    run.logged = FileLines(path);
    remove(path.c_str());
    return run;
}

// Sets the level for one test; afterwards none, as WEXLA_LOG_LEVEL unset.
struct LevelFor
{
    explicit LevelFor(ELogLevel eLevel) { Log_SetLevelForTesting(eLevel); }
    ~LevelFor() { Log_SetLevelForTesting(LOG_LEVEL_NONE); }
};
} // namespace

TEST(Log, LegacyDebuggerLinesReachTheStreamAndTheFileAsOneLineEach)
{
    const std::string path = TempPath("lines");
    remove(path.c_str());
    {
        // The temporary stream closes at the end of this statement. Its line comes first in the
        // file, so opening the log keeps what the file already held.
        std::ofstream(path) << "kept from before\n";
        LogTo log(path);
        testsupport::DebugStreamCapture capture;
        Log_ToDebugger("Wrapper not implemented:WexlaLogout");
        // The file still gets this as one line: the text's own newline is not doubled.
        Log_ToDebugger("Assertion Failed: x\n"); // already ends its line
        // Empty text still gives an empty line in the file.
        Log_ToDebugger("");
        EXPECT_EQ((std::vector<std::string>{"Wrapper not implemented:WexlaLogout", "Assertion Failed: x\n", ""}),
                  capture.Lines())
            << "the debugger stream gets the texts unchanged";
    }
    // Written after LogTo is gone, so the file must not contain it.
    Log_ToDebugger("not logged once the log is closed");
    EXPECT_EQ((std::vector<std::string>{"kept from before", "Wrapper not implemented:WexlaLogout",
                                         "Assertion Failed: x", ""}),
              FileLines(path));
    remove(path.c_str());
}

TEST(Log, EachDestinationGetsOnlyItsLines)
{
    const LoggedRun r = RunLoggingToFile("destinations", [] {
        testsupport::DebugStreamCapture capture;
        Log_Write(LOG_TO_STDOUT | LOG_TO_FILE, "to standard output\n");
        Log_Write(LOG_TO_STDOUT, "standard output only, not the file\n");
        Log_Write(LOG_TO_STDERR | LOG_TO_FILE, "to standard error\n");
        Log_ToDebugger("to the debugger");
        // Standard output reports the debugger stream's line count. Here it is 1, so Log_Write
        // sends none of its lines to the debugger.
        printf("debugger lines: %zu\n", capture.Lines().size());
    });
    EXPECT_EQ(0, r.child.nExitCode);
    // Lines for standard error do not appear in `out`. The line sent only to standard output does.
    EXPECT_EQ("to standard output\nstandard output only, not the file\ndebugger lines: 1\n", r.child.out);
    // Newlines are stripped per line. The line without LOG_TO_FILE is missing, while the debugger
    // line is logged.
    EXPECT_EQ((std::vector<std::string>{"to standard output", "to standard error", "to the debugger"}), r.logged);
}

TEST(Log, TheCoreRuntimesStandardOutputLinesReachTheFile)
{
    const LoggedRun r = RunLoggingToFile("spew", [] {
        SpewWarning("qar %s: cannot open data file %s\n", "base", "base_000.qar");
        SpewMessage("Bad expression token: %c", '#');
    });
    EXPECT_EQ(0, r.child.nExitCode);
    // The second message has no newline of its own, so `out` ends without one. The file still
    // holds it as a separate line.
    EXPECT_EQ("qar base: cannot open data file base_000.qar\nBad expression token: #", r.child.out)
        << "standard output keeps the legacy text";
    EXPECT_EQ((std::vector<std::string>{"qar base: cannot open data file base_000.qar", "Bad expression token: #"}),
              r.logged);
}

TEST(Log, AnAssertionReachesTheFileOnce)
{
    const LoggedRun r = RunLoggingToFile("assert", [] {
        // Without this setting the assertion would not return normally, and the exit code would
        // not be 0.
        setenv("DONT_BREAK_ON_ASSERT", "1", 1);
        ReportAssertion("Assertion Failed: x", false, "c:\\src\\a.cpp", 7, 0);
    });
    EXPECT_EQ(0, r.child.nExitCode);
    // The "c:" drive prefix is dropped from the reported path, both on standard output and in the
    // file.
    EXPECT_EQ("\\src\\a.cpp (7) : Assertion Failed: x\n", r.child.out);
    EXPECT_EQ(std::vector<std::string>{"\\src\\a.cpp (7) : Assertion Failed: x"}, r.logged);
}

TEST(Log, AnErrorThatEndsTheProcessIsSaidAtErrorLevel)
{
    const LoggedRun r = RunLoggingToFile("error", [] {
        // Error level is set inside the child, so the extra "wexla: error:" line can be written.
        Log_SetLevelForTesting(LOG_LEVEL_ERROR);
        SpewError("Unknown version %d for qar %s", 3, "base");
    });
    // SpewError ends the child with exit code 1. Before it does, the file gets the message and
    // then the error-level line.
    EXPECT_EQ(1, r.child.nExitCode);
    EXPECT_EQ("Unknown version 3 for qar base", r.child.out);
    EXPECT_EQ((std::vector<std::string>{"Unknown version 3 for qar base",
                                         "wexla: error: the process ends (exit code 1) after this message: Unknown "
                                         "version 3 for qar base"}),
              r.logged);
}

TEST(Log, LinesFromSeveralThreadsStayWhole)
{
    const std::string path = TempPath("threads");
    remove(path.c_str());
    // Four threads writing 500 lines each make 2000 lines. Each line is over 200 characters, so a
    // torn or mixed write would produce a line outside the expected set.
    constexpr int kThreads = 4, kLines = 500;
    auto text = [](int t, int i) {
        // The padding letter differs per thread ('a' for thread 0, 'b' for 1, and so on). A line
        // mixing two threads' text therefore matches no expected line.
        return "thread " + std::to_string(t) + " line " + std::to_string(i) + std::string(200, 'a' + t);
    };
    {
        LogTo log(path);
        LevelFor level(LOG_LEVEL_TRACE);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t, &text] {
                for (int i = 0; i < kLines; ++i)
                {
                    // Legacy lines and the library's own, interleaved.
                    if (i % 2)
                        Log_ToDebugger(text(t, i).c_str());
                    else
                        Log_Printf(LOG_LEVEL_TRACE, "%s", text(t, i).c_str());
                }
            });
        for (std::thread& th : threads)
            th.join();
    }
    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            expected.insert((i % 2 ? "" : "wexla: trace: ") + text(t, i));
    const std::vector<std::string> lines = FileLines(path);
    EXPECT_EQ(expected, std::set<std::string>(lines.begin(), lines.end()));
    // The set comparison ignores order and repeats, so the count is checked separately to catch
    // duplicated or extra lines.
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), lines.size());
    remove(path.c_str());
}

TEST(Log, AnUnopenablePathChangesNothing)
{
    // The folder does not exist, so the file cannot be opened.
    LogTo log("/nonexistent-folder/for/the/trace.log");
    testsupport::DebugStreamCapture capture;
    Log_ToDebugger("still reaches the debugger");
    EXPECT_EQ(std::vector<std::string>{"still reaches the debugger"}, capture.Lines());
}

TEST(Log, TheEnvironmentNamesTheFileAtFirstUse)
{
    const std::string path = TempPath("env");
    remove(path.c_str());
    const testsupport::ChildResult r = testsupport::RunInChild([&] {
        // The child inherits whatever this process decided at its own first
        // line (an earlier test may have written one): undecided again, as
        // in a fresh process.
        Log_SetFilePathForTesting(nullptr);
        // Read at the next log line, since the path was reset to undecided just before.
        setenv("WEXLA_LOG_FILE", path.c_str(), 1);
        Log_ToDebugger("first");
        Log_ToDebugger("second");
    });
    EXPECT_EQ(0, r.nExitCode);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), FileLines(path));
    remove(path.c_str());
}

TEST(Log, EachLevelEnablesItselfAndTheLevelsBeforeIt)
{
    // Each row lists the lines expected on the debug stream at that level, in call order.
    const struct
    {
        ELogLevel eLevel;
        std::vector<std::string> lines;
    } cases[] = {
        {LOG_LEVEL_NONE, {}},
        {LOG_LEVEL_ERROR, {"wexla: error: e 1"}},
        {LOG_LEVEL_WARN, {"wexla: error: e 1", "wexla: warn: w 2"}},
        {LOG_LEVEL_INFO, {"wexla: error: e 1", "wexla: warn: w 2", "wexla: info: i 3"}},
        {LOG_LEVEL_TRACE, {"wexla: error: e 1", "wexla: warn: w 2", "wexla: info: i 3", "wexla: trace: t 4"}},
    };
    for (const auto& c : cases)
    {
        LevelFor level(c.eLevel);
        testsupport::DebugStreamCapture capture;
        Log_Printf(LOG_LEVEL_ERROR, "e %d", 1);
        Log_Printf(LOG_LEVEL_WARN, "w %d", 2);
        Log_Printf(LOG_LEVEL_INFO, "i %d", 3);
        Log_Printf(LOG_LEVEL_TRACE, "t %d", 4);
        // A message at LOG_LEVEL_NONE is not written at any level, not even at trace.
        Log_Printf(LOG_LEVEL_NONE, "never written");
        EXPECT_EQ(c.lines, capture.Lines()) << Log_LevelName(c.eLevel);
    }
}

TEST(Log, ALongDiagnosticIsCutNotDropped)
{
    LevelFor level(LOG_LEVEL_WARN);
    testsupport::DebugStreamCapture capture;
    Log_Printf(LOG_LEVEL_WARN, "%s", std::string(10000, 'x').c_str());
    ASSERT_EQ(1u, capture.Lines().size());
    // The prefix plus 10000 characters comes out as one line cut to 4095 characters.
    EXPECT_EQ(4095u, capture.Lines()[0].size());
    // The cut falls at the end, so the level prefix and the start of the text remain.
    EXPECT_EQ(0u, capture.Lines()[0].find("wexla: warn: xxx"));
}

TEST(Log, LevelNamesAreReadInAnyLetterCase)
{
    const struct
    {
        const char* pszValue;
        ELogLevel eLevel;
        bool bKnown;
    } cases[] = {
        {"none", LOG_LEVEL_NONE, true},   {"error", LOG_LEVEL_ERROR, true}, {"WARN", LOG_LEVEL_WARN, true},
        {"Info", LOG_LEVEL_INFO, true},   {"trace", LOG_LEVEL_TRACE, true}, {"warning", LOG_LEVEL_WARN, false},
        {"debug", LOG_LEVEL_WARN, false}, {"", LOG_LEVEL_WARN, false},     {"tracex", LOG_LEVEL_WARN, false},
    };
    for (const auto& c : cases)
    {
        // Starting from the opposite of the expected flag proves that Log_ParseLevel writes the
        // flag in every case.
        bool bKnown = !c.bKnown;
        EXPECT_EQ(c.eLevel, Log_ParseLevel(c.pszValue, &bKnown)) << c.pszValue;
        EXPECT_EQ(c.bKnown, bKnown) << c.pszValue;
    }
}
