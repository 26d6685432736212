#include "core/log.h"

#include "core/coretext.h"
#include "core/platform.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
constexpr const char* kLevelNames[] = {"none", "error", "warn", "info", "trace"};
constexpr int kLevelCount = sizeof(kLevelNames) / sizeof(kLevelNames[0]);

// Process-wide state of the logging path. The lock guards every write to a
// destination and everything below it; the level is read without it.
struct LogState
{
    std::atomic<int> nLevel{LOG_LEVEL_NONE};

    std::mutex lock;
    bool bFileDecided = false; // WEXLA_LOG_FILE has been read
    FILE* pFile = nullptr;     // null: no log file
    // A WEXLA_LOG_LEVEL value that names no level, said once with the first
    // line written (empty when there is nothing to say).
    char szBadLevel[64] = {};

    void OpenFile(const char* pszPath)
    {
        if (pFile)
            fclose(pFile);
        pFile = (pszPath && *pszPath) ? fopen(pszPath, "ab") : nullptr;
        bFileDecided = true;
    }

    // Reads WEXLA_LOG_LEVEL.
    void ReadLevel()
    {
        char szValue[64];
        const uint32_t n = Plat_ReadEnvironmentVariable("WEXLA_LOG_LEVEL", szValue, sizeof(szValue));
        if (n == 0)
            return;
        if (n >= sizeof(szValue))
            Core_CopyText(szValue, sizeof(szValue), "(a very long value)");
        bool bKnown = false;
        nLevel = Log_ParseLevel(szValue, &bKnown);
        if (!bKnown)
            Core_CopyText(szBadLevel, sizeof(szBadLevel), szValue);
    }

    // Writes the text to the destinations; the lock is held.
    void WriteLocked(unsigned nDestinations, const char* pszText)
    {
        if (szBadLevel[0])
        {
            char szLine[256];
            snprintf(szLine, sizeof(szLine),
                     "wexla: warn: WEXLA_LOG_LEVEL=%s is not a level (none, error, warn, info, trace); "
                     "using warn",
                     szBadLevel);
            szBadLevel[0] = '\0';
            WriteLocked(LOG_TO_DEBUGGER | LOG_TO_FILE, szLine);
        }
        if (nDestinations & LOG_TO_DEBUGGER)
            Plat_OutputDebugString(pszText);
        if (nDestinations & LOG_TO_STDOUT)
            fputs(pszText, stdout);
        if (nDestinations & LOG_TO_STDERR)
            fputs(pszText, stderr);
        if (nDestinations & LOG_TO_FILE)
            WriteFileLine(pszText);
    }

    void WriteFileLine(const char* pszText)
    {
        if (!bFileDecided)
        {
            char szPath[1024];
            const uint32_t n = Plat_ReadEnvironmentVariable("WEXLA_LOG_FILE", szPath, sizeof(szPath));
            OpenFile(n > 0 && n < sizeof(szPath) ? szPath : nullptr);
        }
        if (!pFile)
            return;
        const size_t nLength = strlen(pszText);
        fwrite(pszText, 1, nLength, pFile);
        if (nLength == 0 || pszText[nLength - 1] != '\n')
            fputc('\n', pFile);
        // Flushed at once: nothing is lost when the game crashes.
        fflush(pFile);
    }
};

LogState& State()
{
    // Never destroyed: lines may still be written while the process ends.
    static LogState* s_pState = [] {
        auto* pState = new LogState;
        pState->ReadLevel();
        return pState;
    }();
    return *s_pState;
}

// The level is read when the library is loaded, not at the first line.
[[maybe_unused]] const bool g_bLevelReadAtLoad = (State(), true);
} // namespace

void Log_Write(unsigned nDestinations, const char* pszText)
{
    if (!pszText)
        return;
    LogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.WriteLocked(nDestinations, pszText);
}

ELogLevel Log_Level()
{
    return static_cast<ELogLevel>(State().nLevel.load(std::memory_order_relaxed));
}

const char* Log_LevelName(ELogLevel eLevel)
{
    return eLevel >= 0 && eLevel < kLevelCount ? kLevelNames[eLevel] : "?";
}

ELogLevel Log_ParseLevel(const char* pszValue, bool* pbKnown)
{
    for (int i = 0; i < kLevelCount; ++i)
    {
        if (Core_CompareNoCase(pszValue, kLevelNames[i], strlen(kLevelNames[i]) + 1) == 0)
        {
            *pbKnown = true;
            return static_cast<ELogLevel>(i);
        }
    }
    *pbKnown = false;
    return LOG_LEVEL_WARN;
}

void Log_Printf(ELogLevel eLevel, const char* pszFormat, ...)
{
    if (!Log_IsEnabled(eLevel))
        return;
    char szLine[4096];
    const int nPrefix = snprintf(szLine, sizeof(szLine), "wexla: %s: ", Log_LevelName(eLevel));
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szLine + nPrefix, sizeof(szLine) - static_cast<size_t>(nPrefix), pszFormat, args);
    va_end(args);
    Log_Write(LOG_TO_DEBUGGER | LOG_TO_FILE, szLine);
}

void Log_SetLevelForTesting(ELogLevel eLevel)
{
    State().nLevel = eLevel;
}

void Log_SetFilePathForTesting(const char* pszPath)
{
    LogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.OpenFile(pszPath);
    state.bFileDecided = pszPath != nullptr;
}

void Log_ReadEnvironmentForTesting()
{
    LogState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.nLevel = LOG_LEVEL_NONE;
    state.szBadLevel[0] = '\0';
    state.ReadLevel();
    state.OpenFile(nullptr);
    state.bFileDecided = false;
}
