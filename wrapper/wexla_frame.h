// What every exported entry point shares: the export convention, the error
// record writers and verbose call tracing.
#pragma once

#include "core/dbg.h"
#include "core/log.h"
#include "public/wexla_records.h"

// Exported entry points: C names, the C calling convention (the caller removes
// the arguments).
#if defined(_WIN32)
#define WEXLA_API extern "C" __cdecl
#else
#define WEXLA_API extern "C"
#endif

// Process-wide switch for trace lines of implemented calls; off at load.
extern bool bVerboseTrace;

// Trace lines are written while bVerboseTrace is on (the legacy rule), and
// always with WEXLA_LOG_LEVEL=trace, whatever the mount list says.
inline bool IsCallTraceOn()
{
    return bVerboseTrace || Log_IsEnabled(LOG_LEVEL_TRACE);
}

// Clears kind, both detail words and the first text byte; tolerates null.
TWexlaError* ClearWexlaError(TWexlaError* pError);

// Sets the kind and copies the text (at most 255 bytes, NUL-filled to the end
// of the field). The record must not be null.
void SetWexlaError(TWexlaError* pError, const char* pszText, int32_t eKind);

// The C library's bounded copy into a caller's buffer: at most nCapacity
// bytes, the rest of the capacity zero-filled, no terminator when the text is
// as long as the capacity or longer. A null buffer is left alone.
void CopyToCallerBuffer(char* pDest, const char* pSrc, size_t nCapacity);

// Sets only the kind (the text is left as the clearing left it); does
// nothing when the record is null.
void SetWexlaErrorKind(TWexlaError* pError, int32_t eKind);

// Formats into a 4,096-byte buffer and writes it to the debugger stream.
// Callers test IsCallTraceOn() first.
void TraceMessage(const char* pszFormat, ...) WEXLA_PRINTF(1, 2);

// Writes a trace line when tracing is on.
#define WEXLA_TRACE(...)              \
    do                                \
    {                                 \
        if (IsCallTraceOn())          \
            TraceMessage(__VA_ARGS__); \
    } while (0)

// Switches tracing on when the process command line contains
// "-debugwexla2wrapper" (a case-sensitive substring); otherwise the switch
// keeps its value. Mounting calls this before it reads the mount list.
void EnableVerboseTraceFromCommandLine();
