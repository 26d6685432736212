// Diagnostics: formatted output, the standard output function, assertions.
#include "core/dbg.h"
#include "core/minidump.h"
#include "core/platform.h"
#include "tests/host/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using testsupport::DebugStreamCapture;
using testsupport::RunInChild;
using testsupport::SpewCapture;

namespace
{
// Every dump request RecordDump has seen, one string per request in the form
// "expr|source|line|forced" or "expr|source|line|normal". Tests compare the whole vector against
// the exact list they expect.
std::vector<std::string> g_dumpRequests;
// Observer handed to SetAssertDumpObserver. It packs its four arguments into one string so a
// single equality can check all of them, for example "Assertion Failed:
// once|dump_once.cpp|77|normal".
void RecordDump(const char* pszExpr, const char* pszSource, int nLine, bool bForce)
{
    g_dumpRequests.push_back(std::string(pszExpr) + "|" + pszSource + "|" + std::to_string(nLine) +
                             (bForce ? "|forced" : "|normal"));
}

// Scoped observer installer. Clearing before installing means a test sees only the requests made
// during its own lifetime. Passing nullptr on destruction stops later tests from appending to the
// shared vector.
struct DumpObserver
{
    DumpObserver()
    {
        g_dumpRequests.clear();
        SetAssertDumpObserver(RecordDump);
    }
    ~DumpObserver() { SetAssertDumpObserver(nullptr); }
};

// Another thread holds the minidump lock while this object lives.
class MinidumpLockHeldElsewhere
{
public:
    // The constructor does not return until the holder thread has set m_bHeld. That flag is set
    // only after its Minidump_TryLock call, so the lock is held by another thread, never by the
    // test thread, before the test goes on.
    MinidumpLockHeldElsewhere()
        : m_holder([this] {
              Minidump_TryLock();
              m_bHeld = true;
              // The holder keeps the lock until the destructor sets m_bRelease, so the lock spans
              // exactly the lifetime of this object.
              while (!m_bRelease)
                  std::this_thread::yield();
              Minidump_Unlock();
          })
    {
        while (!m_bHeld)
            std::this_thread::yield();
    }
    ~MinidumpLockHeldElsewhere()
    {
        // The release flag must be set before join: the holder spins until it sees m_bRelease, so
        // joining first would never return.
        m_bRelease = true;
        m_holder.join();
    }

private:
    // Both flags are atomics because one thread writes each of them while the other polls it.
    std::atomic<bool> m_bHeld{false};
    std::atomic<bool> m_bRelease{false};
    // Declared after the flags, so the flags are already initialised when the thread starts and
    // reads them; members are constructed in declaration order.
    std::thread m_holder;
};
} // namespace

// The child process's standard output is captured as r.out. The expected "m[1]w[1]a[0]" shows the
// text printed with no added line feed, answer 1 for message and warning, and 0 for an assertion.
TEST(DefaultSpewOutput, AnswersByKindAndPrintsTheTextAsIs)
{
    auto r = RunInChild([] {
        printf("[%d]", DefaultSpewOutput(SPEW_MESSAGE, "m"));
        printf("[%d]", DefaultSpewOutput(SPEW_WARNING, "w"));
        printf("[%d]", DefaultSpewOutput(SPEW_ASSERT, "a"));
    });
    EXPECT_EQ(0, r.nExitCode);
    EXPECT_EQ("m[1]w[1]a[0]", r.out);
}

TEST(SpewOutput, WarningPrintsAndContinues)
{
    auto r = RunInChild([] {
        SpewRetval_t e = SpewWarning("careful %d\n", 7);
        printf("answer %d\n", e);
    });
    EXPECT_EQ(0, r.nExitCode);
    EXPECT_EQ("careful 7\nanswer 1\n", r.out);
}

// Exit code 1 together with the missing "not reached" shows SpewError does not return. No line
// feed is appended to "broken archive".
TEST(SpewOutput, ErrorPrintsThenEndsTheProcessWithExitCode1)
{
    auto r = RunInChild([] {
        SpewError("broken %s", "archive");
        printf("not reached");
    });
    EXPECT_EQ(1, r.nExitCode);
    EXPECT_EQ("broken archive", r.out);
}

TEST(SpewOutput, TooLongMessageIsDroppedWithAnswer2AndTheProcessGoesOn)
{
    SpewCapture capture;
    // SPEW_BUFFER_SIZE - 1 characters is the longest text that is still delivered. One more
    // character makes SpewMessage drop the text and answer SPEW_ABORT.
    const std::string fits(SPEW_BUFFER_SIZE - 1, 'x');
    const std::string tooLong(SPEW_BUFFER_SIZE, 'x');
    EXPECT_EQ(SPEW_CONTINUE, SpewMessage("%s", fits.c_str()));
    EXPECT_EQ(SPEW_ABORT, SpewMessage("%s", tooLong.c_str()));
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(fits, capture.Entries()[0].text);
}

TEST(SpewOutput, AssertionPrefixThatDoesNotFitDropsTheOutput)
{
    SpewCapture capture;
    DebugStreamCapture debug;
    // The source name alone is SPEW_BUFFER_SIZE characters, so the location prefix cannot fit.
    // Nothing reaches either the output function or the debug stream.
    const std::string source(SPEW_BUFFER_SIZE, 's');
    // The location must be set before SpewAtLocation, which prints with the prefix built from it.
    SetSpewLocation(SPEW_ASSERT, source.c_str(), 1);
    EXPECT_EQ(SPEW_ABORT, SpewAtLocation("%s", "x"));
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_TRUE(debug.Lines().empty());
}

TEST(SpewToGroup, OnlyLevelZeroReachesTheOutput)
{
    SpewCapture capture;
    // Level 1 is filtered out and level 0 is delivered as a plain SPEW_MESSAGE. Both calls still
    // answer continue.
    EXPECT_EQ(SPEW_CONTINUE, SpewToGroup("console", 1, "hidden\n"));
    EXPECT_EQ(SPEW_CONTINUE, SpewToGroup("console", 0, "shown\n"));
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ("shown\n", capture.Entries()[0].text);
    EXPECT_EQ(SPEW_MESSAGE, capture.Entries()[0].nKind);
}

TEST(SpewLock, OutputFunctionMaySpewAgainOnTheSameThread)
{
    // The output lambda captures nothing, so it reaches the recorded texts through a static.
    static std::vector<std::string> s_texts;
    s_texts.clear();
    SpewOutputFunc([](SpewType_t, const char* psz) {
        s_texts.push_back(psz);
        // Only the first call spews again, which bounds the nesting at one level. Getting both
        // "outer" and then "inner" shows the lock can be re-entered on the same thread without
        // deadlock.
        if (s_texts.size() == 1)
            SpewMessage("inner");
        return SPEW_CONTINUE;
    });
    SpewMessage("outer");
    SpewOutputFunc(nullptr);
    EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), s_texts);
}

TEST(SpewLock, SerialisesOutputFromSeveralThreads)
{
    static std::atomic<int> s_inside{0};
    static std::atomic<int> s_overlaps{0};
    static std::atomic<int> s_count{0};
    SpewOutputFunc([](SpewType_t, const char*) {
        // fetch_add returns the count before this thread entered, so any non-zero value means
        // another thread was inside the output function at the same time.
        if (s_inside.fetch_add(1) != 0)
            ++s_overlaps;
        // Yielding while inside widens the window in which an overlap would show if output were
        // not serialised.
        std::this_thread::yield();
        s_inside.fetch_sub(1);
        ++s_count;
        return SPEW_CONTINUE;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i)
                SpewMessage("m%d", i);
        });
    for (auto& th : threads)
        th.join();
    SpewOutputFunc(nullptr);
    EXPECT_EQ(0, s_overlaps.load());
    // Four threads with 500 messages each give 2000 calls; none may be lost.
    EXPECT_EQ(2000, s_count.load());
}

TEST(ReportAssertion, PrintsLocationFromTheSrcPartAnyCase)
{
    struct Case
    {
        const char* pszSource;
        const char* pszExpected;
    };
    // Text from a "\src\" part onward is kept, in any letter case. A source with no such part, or
    // with "\srcx\", is printed whole. The same text goes to both the output function and the
    // debug stream.
    const Case cases[] = {
        {"C:\\build\\SRC\\util\\x.cpp", "\\SRC\\util\\x.cpp (12) : Assertion Failed: a\n"},
        {"C:\\build\\src\\x.cpp", "\\src\\x.cpp (12) : Assertion Failed: a\n"},
        {"platform", "platform (12) : Assertion Failed: a\n"},
        {"C:\\srcx\\y.cpp", "C:\\srcx\\y.cpp (12) : Assertion Failed: a\n"},
    };
    for (const Case& c : cases)
    {
        // Fresh captures and a fresh observer per case, so entries from earlier cases never add to
        // the counts.
        SpewCapture capture;
        DebugStreamCapture debug;
        DumpObserver dumps;
        ReportAssertion("Assertion Failed: a", false, c.pszSource, 12, 0);
        ASSERT_EQ(1u, capture.Entries().size()) << c.pszSource;
        EXPECT_EQ(SPEW_ASSERT, capture.Entries()[0].nKind);
        EXPECT_EQ(c.pszExpected, capture.Entries()[0].text);
        ASSERT_EQ(1u, debug.Lines().size());
        EXPECT_EQ(c.pszExpected, debug.Lines()[0]);
    }
}

TEST(ReportAssertion, StandardOutputShowsTheSameTextAndExecutionContinues)
{
    auto r = RunInChild([] {
        ReportAssertion("Assertion Failed: x > 0", false, "D:\\w\\src\\a.cpp", 9, 0);
        printf("after");
    });
    EXPECT_EQ(0, r.nExitCode);
    // The default output prints the assertion text to standard output, and exit code 0 with
    // "after" shows execution continues past a non-fatal assertion.
    EXPECT_EQ("\\src\\a.cpp (9) : Assertion Failed: x > 0\nafter", r.out);
}

TEST(ReportAssertion, NestedAssertionOnTheSameThreadIsDropped)
{
    static std::vector<std::string> s_texts;
    s_texts.clear();
    SpewOutputFunc([](SpewType_t, const char* psz) {
        s_texts.push_back(psz);
        // This assertion is raised while the outer one is still being output. Only the outer text
        // is recorded, so the nested one is dropped rather than printed or recursed into.
        ReportAssertion("Assertion Failed: inner", false, "inner.cpp", 2, 0);
        return SPEW_CONTINUE;
    });
    ReportAssertion("Assertion Failed: outer", false, "outer.cpp", 1, 0);
    SpewOutputFunc(nullptr);
    EXPECT_EQ((std::vector<std::string>{"outer.cpp (1) : Assertion Failed: outer\n"}), s_texts);
}

TEST(ReportAssertion, EachLocationAsksForOneDumpOnly)
{
    SpewCapture capture;
    DumpObserver dumps;
    static const char kSource[] = "dump_once.cpp";
    for (int i = 0; i < 3; ++i)
        ReportAssertion("Assertion Failed: once", false, kSource, 77, 0);
    ReportAssertion("Assertion Failed: other line", false, kSource, 78, 0);
    EXPECT_EQ((std::vector<std::string>{"Assertion Failed: once|dump_once.cpp|77|normal",
                                        "Assertion Failed: other line|dump_once.cpp|78|normal"}),
              g_dumpRequests);
    EXPECT_EQ(4u, capture.Entries().size());
}

// Assertions on two threads at once: each prints its own location, never
// the one the other thread has just set.
TEST(ReportAssertion, ThreadsReportingAtOnceEachPrintTheirOwnLocation)
{
    SpewCapture capture;
    constexpr int kRounds = 2000;
    const char* const kSources[] = {"C:\\game\\src\\first.cpp", "C:\\game\\src\\second.cpp"};
    const char* const kMessages[] = {"Assertion Failed: first", "Assertion Failed: second"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
    {
        // t is captured by value so each thread keeps its own index. The arrays are captured by
        // reference, which holds because both threads are joined before they go out of scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
                ReportAssertion(kMessages[t], false, kSources[t], 10 + t, 0);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int nSeen[2] = {0, 0};
    for (const SpewCapture::Entry& entry : capture.Entries())
    {
        if (entry.text == "\\src\\first.cpp (10) : Assertion Failed: first\n")
            ++nSeen[0];
        else if (entry.text == "\\src\\second.cpp (11) : Assertion Failed: second\n")
            ++nSeen[1];
        else
            ADD_FAILURE() << "an assertion with another's location: " << entry.text;
    }
    EXPECT_EQ(kRounds, nSeen[0]);
    EXPECT_EQ(kRounds, nSeen[1]);
}

TEST(ReportAssertion, FatalAssertionPrintsForcesADumpAndEndsTheProcess)
{
    auto r = RunInChild([] {
        // The observer writes to standard output, so its place in r.out shows the forced dump is
        // requested after both printed lines.
        SetAssertDumpObserver([](const char* e, const char* s, int l, bool f) {
            printf("[dump %s %s %d %s]", e, s, l, f ? "forced" : "normal");
        });
        ReportAssertion("Fatal Assertion Failed: p", true, "x\\src\\f.cpp", 5, 0);
        printf("not reached");
    });
    EXPECT_EQ(1, r.nExitCode);
    EXPECT_EQ("\\src\\f.cpp (5) : Fatal Assertion Failed: p\n"
              // The message carries its own line feed and assertion output adds one.
              "\\src\\f.cpp (5) : Fatal assert failed: x\\src\\f.cpp, line 5.  Application exiting.\n\n"
              "[dump Fatal Assertion Failed: p x\\src\\f.cpp 5 forced]",
              r.out);
}

TEST(ReportAssertion, FatalAssertionEndsTheProcessEvenWithDontBreakOnAssert)
{
    auto r = RunInChild([] {
        // Even with this variable set the fatal assertion ends the process. The expression text is
        // printed as written, "1 == 2".
        setenv("DONT_BREAK_ON_ASSERT", "1", 1);
        AssertFatal(1 == 2);
        printf("not reached");
    });
    EXPECT_EQ(1, r.nExitCode);
    EXPECT_NE(std::string::npos, r.out.find("Fatal Assertion Failed: 1 == 2\n"));
    EXPECT_EQ(std::string::npos, r.out.find("not reached"));
}

TEST(ReportAssertion, NonFatalAssertionWhileADumpIsBeingWrittenGoesNoFurther)
{
    SpewCapture capture;
    DumpObserver dumps;
    {
        // While another thread holds the minidump lock, a non-fatal assertion is still printed but
        // asks for no dump.
        MinidumpLockHeldElsewhere held;
        ReportAssertion("Assertion Failed: busy", false, "busy.cpp", 3, 0);
    }
    EXPECT_EQ(1u, capture.Entries().size()); // printed
    EXPECT_TRUE(g_dumpRequests.empty());     // but no dump asked for
}

TEST(ShouldBreakOnAssert, FollowsTheCommandLineSwitchesAndTheThread)
{
    struct Case
    {
        const char* pszCommandLine;
        bool bExpected;
    };
    // -debugbreak turns breaking on, and -noassert or -nocrashdialog turn it off again. The switch
    // matches as a case-sensitive substring, so "x-debugbreaky" counts and "-DEBUGBREAK" does not.
    const Case cases[] = {
        {"game.exe", false},
        {"game.exe -debugbreak", true},
        {"game.exe -debugbreak -noassert", false},
        {"game.exe -debugbreak -nocrashdialog", false},
        {"game.exe x-debugbreaky", true}, // plain substring
        {"game.exe -DEBUGBREAK", false},  // case-sensitive
    };
    for (const Case& c : cases)
    {
        Plat_SetCommandLineForTesting(c.pszCommandLine);
        EXPECT_EQ(c.bExpected, ShouldBreakOnAssert("s.cpp", 1, "m")) << c.pszCommandLine;
    }
    // Threads other than the main thread answer whether a debugger is attached.
    Plat_SetCommandLineForTesting("game.exe -debugbreak");
    // Starting at true means the check passes only if the other thread really ran the call and
    // answered false.
    bool bOther = true;
    std::thread([&] { bOther = ShouldBreakOnAssert("s.cpp", 1, "m"); }).join();
    EXPECT_FALSE(bOther);
    Plat_SetCommandLineForTesting(nullptr);
}

TEST(MainThread, IsTheThreadThatLoadedTheCode)
{
    EXPECT_EQ(Plat_GetCurrentThreadId(), GetMainThreadId());
}

TEST(MinidumpState, WritingFlagsFollowTheLockAndMisuseIsReportedOnce)
{
    SpewCapture capture;
    // The lock alone does not count as writing: IsWritingMinidump stays false until a flag is set.
    ASSERT_TRUE(Minidump_TryLock());
    EXPECT_FALSE(IsWritingMinidump());
    SetWritingMinidump(false); // either flag set means a dump is in progress
    EXPECT_TRUE(IsWritingMinidump());
    ClearWritingMinidump();
    EXPECT_FALSE(IsWritingMinidump());
    Minidump_Unlock();
    EXPECT_TRUE(capture.Entries().empty());

    // Another thread holding the lock: a dump counts as in progress, and
    // changing the flags without the lock is reported, once per kind.
    {
        MinidumpLockHeldElsewhere held;
        EXPECT_TRUE(IsWritingMinidump());
        // Two rounds of set and clear without the lock produce just two assertions, one per
        // function, because each kind is reported once.
        for (int i = 0; i < 2; ++i)
        {
            SetWritingMinidump(true);
            ClearWritingMinidump();
        }
    }
    EXPECT_EQ((std::vector<std::string>{
                  "Assertion Failed: Someone called SetWritingMinidump without holding the minidump lock.",
                  "Assertion Failed: Someone called ClearWritingMinidump without holding the minidump lock."}),
              capture.AssertionMessages());
    // These assertions are printed with the location "minidump", which has no "\src\" part to
    // trim.
    EXPECT_EQ("minidump (183) : Assertion Failed: Someone called SetWritingMinidump without holding the "
              "minidump lock.\n",
              capture.Entries()[0].text);
}

TEST(ReportAssertion, EveryFatalAssertionEndsTheProcessWhateverTheOutputAnswered)
{
    struct Case
    {
        const char* pszName;
        void (*pfnRun)();
        const char* pszOutputPart;
    };
    // Each case is a captureless lambda stored as a function pointer and run in its own child
    // process. Whatever the output step answers, exit code 1 is expected.
    const Case cases[] = {
        // Too long for the output buffer: the output step answers 2 and
        // prints nothing, yet the process ends.
        {"over-long message",
         [] {
             const std::string message = "Fatal Assertion Failed: " + std::string(SPEW_BUFFER_SIZE, 'x');
             ReportAssertion(message.c_str(), true, "long.cpp", 8, 0);
         },
         "long.cpp (8) : Fatal assert failed: long.cpp, line 8.  Application exiting.\n"},
        {"output answers continue",
         [] {
             SpewOutputFunc([](SpewType_t, const char* psz) {
                 printf("%s", psz);
                 return SPEW_CONTINUE;
             });
             ReportAssertion("Fatal Assertion Failed: c", true, "cont.cpp", 9, 0);
         },
         "cont.cpp (9) : Fatal Assertion Failed: c\n"},
        {"nested in an output function",
         [] {
             SpewOutputFunc([](SpewType_t, const char*) {
                 // A fatal assertion raised inside output of a non-fatal one still ends the
                 // process; the nested-assertion drop does not stop it. The case's expected output
                 // part is "", which find always locates, so only the exit code and "not reached"
                 // are checked.
                 ReportAssertion("Fatal Assertion Failed: inner", true, "inner.cpp", 2, 0);
                 return SPEW_CONTINUE;
             });
             ReportAssertion("Assertion Failed: outer", false, "outer.cpp", 1, 0);
         },
         ""},
    };
    for (const Case& c : cases)
    {
        auto r = RunInChild([&] {
            c.pfnRun();
            printf("not reached");
        });
        EXPECT_EQ(1, r.nExitCode) << c.pszName;
        EXPECT_NE(std::string::npos, r.out.find(c.pszOutputPart)) << c.pszName << ": " << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("not reached")) << c.pszName;
    }
}
