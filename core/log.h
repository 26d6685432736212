// The one logging path of the library. Every diagnostic line goes through
// here, each written whole under one lock:
//
// - legacy lines (call trace lines, "Wrapper not implemented", start-up
//   failures, the core runtime's messages and assertions) keep their text
//   and their destinations (the debugger output stream, standard output or
//   standard error), whatever WEXLA_LOG_LEVEL says;
// - the library's own diagnostics begin with "wexla: " and are written to
//   the debugger output stream only when WEXLA_LOG_LEVEL asks for their
//   level (unset: never, so a game that opts into nothing sees the legacy
//   lines alone);
// - when WEXLA_LOG_FILE names a file, every line of either kind is appended
//   there too, one line each, and flushed at once.
#pragma once

#include "core/dbg.h"

// Levels of the library's own diagnostics, least to most verbose. A level
// enables itself and every level before it.
enum ELogLevel
{
    LOG_LEVEL_NONE = 0, // no "wexla: " lines (also when WEXLA_LOG_LEVEL is unset)
    LOG_LEVEL_ERROR,    // a call that fails as a whole, the process ending
    LOG_LEVEL_WARN,     // a mistake the player can fix (mount list, archives)
    LOG_LEVEL_INFO,     // what was found and chosen (application, archives)
    LOG_LEVEL_TRACE,    // every file opened; also turns call tracing on
};

// Destinations of a legacy line, combined as bits.
enum : unsigned
{
    LOG_TO_DEBUGGER = 1u,
    LOG_TO_STDOUT = 2u,
    LOG_TO_STDERR = 4u,
    LOG_TO_FILE = 8u, // the WEXLA_LOG_FILE file, when one is open
};

// Writes a legacy text, unchanged, to each destination. The log file gets it
// as one line (a line feed is added unless the text ends in one).
void Log_Write(unsigned nDestinations, const char* pszText);

// A legacy line of the debugger output stream (and the log file).
inline void Log_ToDebugger(const char* pszText)
{
    Log_Write(LOG_TO_DEBUGGER | LOG_TO_FILE, pszText);
}

// The level WEXLA_LOG_LEVEL asked for, read once when the library is loaded:
// "none", "error", "warn", "info" or "trace" in any letter case. A value that
// is none of them selects warn, and the first diagnostic says so.
ELogLevel Log_Level();

// True when diagnostics of this level are written.
inline bool Log_IsEnabled(ELogLevel eLevel)
{
    return eLevel != LOG_LEVEL_NONE && Log_Level() >= eLevel;
}

// One diagnostic of the library's own: "wexla: <level>: " and the formatted
// text (cut at 4,095 characters) to the debugger output stream and the log
// file, when the level is enabled.
void Log_Printf(ELogLevel eLevel, const char* pszFormat, ...) WEXLA_PRINTF(2, 3);

// The level's name as WEXLA_LOG_LEVEL spells it.
const char* Log_LevelName(ELogLevel eLevel);

// Reads a WEXLA_LOG_LEVEL value: the level it names (any letter case), and
// *pbKnown false with warn for a value that names none.
ELogLevel Log_ParseLevel(const char* pszValue, bool* pbKnown);

// Tests: replace the level read at load, or point the log file at another
// path (null closes it and lets the next line read WEXLA_LOG_FILE again).
void Log_SetLevelForTesting(ELogLevel eLevel);
void Log_SetFilePathForTesting(const char* pszPath);
// Tests: reads both variables again, as a library loaded into a fresh
// process does.
void Log_ReadEnvironmentForTesting();
