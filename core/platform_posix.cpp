// Platform layer over POSIX, for the host build and its tests.
#include "core/platform.h"
#include "core/platform_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Host tests have no debugger stream; a hook lets them capture it.
struct DebugStreamHook
{
    // Null until a test installs a sink; while it is null, debugger output is dropped.
    void (*pfnSink)(const char*) = nullptr;
};
DebugStreamHook g_debugStream;

// Reads the whole file again on each call. Each NUL becomes a blank, and the blanks left by the
// final terminator are trimmed, so "prog\0-x\0" gives "prog -x". An unreadable file gives an empty
// string.
std::string ReadCommandLine()
{
    // /proc/self/cmdline holds the arguments separated by NULs; join them
    // with blanks the way a Windows command line reads.
    std::string s;
    FILE* f = fopen("/proc/self/cmdline", "rb");
    if (!f)
        return s;
    int c;
    while ((c = fgetc(f)) != EOF)
        s.push_back(c == 0 ? ' ' : static_cast<char>(c));
    fclose(f);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

// Host-only: tests install a sink to see debugger output.
void Plat_SetDebugStreamSink(void (*pfnSink)(const char*))
{
    // Passing null removes the sink.
    g_debugStream.pfnSink = pfnSink;
}

// Host-only: tests replace the command line the library sees.
static std::string* g_pCommandLineOverride = nullptr;
void Plat_SetCommandLineForTesting(const char* pszCommandLine)
{
    // Frees any earlier override first. Passing null clears it, so later calls read the real
    // command line again.
    delete g_pCommandLineOverride;
    g_pCommandLineOverride = pszCommandLine ? new std::string(pszCommandLine) : nullptr;
}

void Plat_OutputDebugString(const char* pszText)
{
    if (g_debugStream.pfnSink)
        g_debugStream.pfnSink(pszText);
}

bool Plat_IsDebuggerPresent()
{
    // A tracer shows as a non-zero TracerPid in /proc/self/status.
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return false;
    char line[256];
    bool bTraced = false;
    // Scans line by line and stops at the first TracerPid line; when there is none, the answer
    // stays false.
    while (fgets(line, sizeof(line), f))
    {
        if (strncmp(line, "TracerPid:", 10) == 0)
        {
            // atoi skips the blanks after the colon; a pid of 0 means no tracer is attached.
            bTraced = atoi(line + 10) != 0;
            break;
        }
    }
    fclose(f);
    return bTraced;
}

void Plat_DebugBreak()
{
    // SIGTRAP stops the process in an attached debugger; without one, its default action ends the
    // process.
    raise(SIGTRAP);
}

void Plat_TerminateProcess(int nExitCode)
{
    // _exit skips atexit handlers and the stdio flush that exit performs, so buffered output is
    // written here first.
    fflush(stdout);
    fflush(stderr);
    _exit(nExitCode);
}

const char* Plat_GetCommandLine()
{
    // The test override wins on every call, even after the real line was cached.
    if (g_pCommandLineOverride)
        return g_pCommandLineOverride->c_str();
    // Read once, on the first call made without an override; the static keeps the returned pointer
    // valid for the life of the process.
    static const std::string s = ReadCommandLine();
    return s.c_str();
}

bool Plat_HasEnvironmentVariable(const char* pszName)
{
    return getenv(pszName) != nullptr;
}

void Plat_SetStdoutBinary()
{
}

uint32_t Plat_ReadEnvironmentVariable(const char* pszName, char* pszOut, uint32_t nOutSize)
{
    const char* pszValue = getenv(pszName);
    if (!pszValue)
        return 0;
    const size_t nLen = strlen(pszValue);
    // When the buffer is too small, nothing is written and the needed size, terminator included,
    // is returned. For "abc", 3 bytes gives 4; with 4 bytes the text is copied and 3 is returned.
    // An empty value also returns 0, as an absent one does.
    if (nLen >= nOutSize)
        return static_cast<uint32_t>(nLen + 1);
    memcpy(pszOut, pszValue, nLen + 1);
    return static_cast<uint32_t>(nLen);
}

bool Plat_GetCurrentDirectory(char* pszOut, size_t nOutSize)
{
    if (!pszOut || nOutSize == 0)
        return false;
    return getcwd(pszOut, nOutSize) != nullptr;
}

uint32_t Plat_GetCurrentThreadId()
{
    // This is the kernel thread id, not the pthread_t handle, so it matches the ids listed under
    // /proc/self/task.
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

void Plat_SetThreadName(const char* pszName)
{
    // Linux limits a thread name to 15 characters; a longer name makes the call fail, and the name
    // stays as it was.
    pthread_setname_np(pthread_self(), pszName);
}

void Plat_Sleep(uint32_t nMilliseconds)
{
    // Zero gives up the rest of the time slice instead of sleeping.
    if (nMilliseconds == 0)
    {
        sched_yield();
        return;
    }
    struct timespec ts;
    // Split into whole seconds and the remainder in nanoseconds: 1500 gives 1 s and 500000000 ns.
    ts.tv_sec = nMilliseconds / 1000;
    ts.tv_nsec = static_cast<long>(nMilliseconds % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

uint64_t Plat_MillisecondsNow()
{
    struct timespec ts;
    // CLOCK_MONOTONIC does not jump when the wall clock is set, so differences between calls are
    // elapsed times, but its zero point is arbitrary. 5 s and 250000000 ns read as 5250.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

PlatFile Plat_OpenFileForReading(const char* pszName)
{
    int fd;
    // Retried when a signal interrupts the open. O_CLOEXEC keeps the descriptor out of programs
    // started with exec.
    do
        fd = open(pszName, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? PLAT_INVALID_FILE : static_cast<PlatFile>(fd);
}

size_t Plat_ReadFileAt(PlatFile hFile, int64_t nOffset, void* pDest, size_t nCount)
{
    // An invalid handle or a negative offset reads nothing.
    if (hFile == PLAT_INVALID_FILE || nOffset < 0)
        return 0;
    auto* pOut = static_cast<char*>(pDest);
    size_t nDone = 0;
    // pread leaves the file position untouched, so reads at different offsets do not disturb each
    // other. The loop goes on after short reads and stops at end of file or on an error, so the
    // result can be less than nCount.
    while (nDone < nCount)
    {
        const ssize_t n = pread(static_cast<int>(hFile), pOut + nDone, nCount - nDone,
                                static_cast<off_t>(nOffset + static_cast<int64_t>(nDone)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    return nDone;
}

void Plat_CloseFile(PlatFile hFile)
{
    if (hFile != PLAT_INVALID_FILE)
        close(static_cast<int>(hFile));
}

// No Windows here: answer as a Windows 10 workstation, the system the
// library is mostly run on.
bool Plat_IsWindowsVersionAtLeast(int nMajor, int nMinor)
{
    // Answers as version 10.0: (6, 1) and (10, 0) give true; (10, 1) and (11, 0) give false.
    return nMajor < 10 || (nMajor == 10 && nMinor <= 0);
}

bool Plat_IsWindowsWorkstation()
{
    return true;
}

// No libraries are loaded here: loads fail, and every module path is the
// executable's (as Windows answers for a module that is not loaded).
void* Sys_LoadModule(const char* /*pszPath*/)
{
    return nullptr;
}

void* Plat_LoadModuleBySearch(const char* /*pszName*/)
{
    return nullptr;
}

void Plat_FreeModule(void* /*hModule*/) {}

void* Plat_GetModuleSymbol(void* /*hModule*/, const char* /*pszName*/)
{
    return nullptr;
}

bool Plat_GetModulePath(const char* /*pszModuleName*/, char* pszOut, size_t nOutSize)
{
    if (!pszOut || nOutSize == 0)
        return false;
    pszOut[0] = '\0';
    // readlink writes no terminator and truncates without saying so, so a result that fills the
    // whole buffer is rejected. The module name is ignored.
    const ssize_t n = readlink("/proc/self/exe", pszOut, nOutSize);
    if (n <= 0 || static_cast<size_t>(n) >= nOutSize)
    {
        pszOut[0] = '\0';
        return false;
    }
    pszOut[n] = '\0';
    return true;
}

namespace
{
// This heap block serves as the thread handle. It carries the function and argument to the new
// thread, and the return value back to the joiner.
struct PosixThreadStart
{
    PlatThreadFn pfn;
    void* pArg;
    // Written by the thread before it ends and read only after pthread_join, which orders the two.
    uint32_t nResult;
    pthread_t thread;
};

void* PosixThreadMain(void* p)
{
    PosixThreadStart* pStart = static_cast<PosixThreadStart*>(p);
    pStart->nResult = pStart->pfn(pStart->pArg);
    return nullptr;
}
} // namespace

void* Plat_CreateThread(PlatThreadFn pfn, void* pArg)
{
    // If creation fails, the block is freed at once, since no thread will use it, and null is
    // returned.
    PosixThreadStart* pStart = new PosixThreadStart{pfn, pArg, 0, pthread_t()};
    if (pthread_create(&pStart->thread, nullptr, PosixThreadMain, pStart) != 0)
    {
        delete pStart;
        return nullptr;
    }
    return pStart;
}

uint32_t Plat_JoinThread(void* hThread)
{
    PosixThreadStart* pStart = static_cast<PosixThreadStart*>(hThread);
    // Waits for the thread, then frees the handle, so each handle is joined once and not touched
    // afterwards.
    pthread_join(pStart->thread, nullptr);
    const uint32_t nResult = pStart->nResult;
    delete pStart;
    return nResult;
}

void Plat_CallWithExceptionFrame(void (*pfn)(void*), void* pArg, PlatEscapedExceptionFn /*pfnEscaped*/,
                                 void* /*pContext*/)
{
    // No exception frame is set up here, and the escaped-exception callback is never called.
    pfn(pArg);
}

// Host-only: tests play the assertion dialog.
static void (*g_pfnAssertDialogForTesting)(CAssertDialog&) = nullptr;
void Plat_SetAssertDialogForTesting(void (*pfnDialog)(CAssertDialog& dialog))
{
    g_pfnAssertDialogForTesting = pfnDialog;
}

void Plat_ShowAssertDialog(CAssertDialog& dialog)
{
    // Without a test hook, the dialog is not shown and the call returns at once.
    if (g_pfnAssertDialogForTesting)
        g_pfnAssertDialogForTesting(dialog);
}

// Holds the open directory, the folder used to stat each entry, and the file-name pattern.
struct PlatFindState
{
    DIR* pDir;
    std::string folder;
    std::string pattern;
};

// Reads entries until one matches the pattern.
static bool NextMatch(PlatFindState* pFind, PlatFindData* pData)
{
    while (dirent* pEntry = readdir(pFind->pDir))
    {
        // FNM_CASEFOLD ignores letter case. The . and .. entries are returned too when the pattern
        // matches them, as "*" does.
        if (fnmatch(pFind->pattern.c_str(), pEntry->d_name, FNM_CASEFOLD) != 0)
            continue;
        // Zeroing first keeps the name terminated when strncpy truncates it. It also leaves sizes,
        // times and attributes at zero when stat fails, and the entry is still returned then.
        memset(pData, 0, sizeof(*pData));
        strncpy(pData->szName, pEntry->d_name, sizeof(pData->szName) - 1);
        struct stat st;
        if (stat((pFind->folder + "/" + pEntry->d_name).c_str(), &st) == 0)
        {
            if (S_ISDIR(st.st_mode))
                pData->nAttributes |= PLAT_ATTRIBUTE_DIRECTORY;
            // Bit 0x01 is set when the owner lacks write permission.
            if (!(st.st_mode & S_IWUSR))
                pData->nAttributes |= 0x01;
            pData->nSize = S_ISDIR(st.st_mode) ? 0 : st.st_size;
            // st_ctime is the time of the last status change, not a creation time.
            pData->nCreateTime = st.st_ctime;
            pData->nAccessTime = st.st_atime;
            pData->nWriteTime = st.st_mtime;
        }
        return true;
    }
    return false;
}

PlatFindState* Plat_FindFirst(const char* pszPattern, PlatFindData* pData)
{
    std::string text = pszPattern ? pszPattern : "";
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // Backslashes are already slashes here, so "logs\*.txt" splits into folder "logs" and pattern
    // "*.txt". No slash means the current folder, and "/x" gives folder "/".
    size_t nSlash = text.rfind('/');
    std::string folder = nSlash == std::string::npos ? "." : text.substr(0, nSlash);
    if (folder.empty())
        folder = "/";
    std::string pattern = nSlash == std::string::npos ? text : text.substr(nSlash + 1);
    DIR* pDir = opendir(folder.c_str());
    if (!pDir)
        return nullptr;
    auto* pFind = new PlatFindState{pDir, folder, pattern};
    // The first match is filled in here. With none, the state is freed and null is returned, so a
    // caller only ever closes a non-null result.
    if (!NextMatch(pFind, pData))
    {
        Plat_FindClose(pFind);
        return nullptr;
    }
    return pFind;
}

bool Plat_FindNext(PlatFindState* pFind, PlatFindData* pData)
{
    // A null state, as a failed Plat_FindFirst returns, gives false.
    return pFind && NextMatch(pFind, pData);
}

void Plat_FindClose(PlatFindState* pFind)
{
    if (!pFind)
        return;
    closedir(pFind->pDir);
    delete pFind;
}

const char* Plat_NullDevicePath()
{
    return "/dev/null";
}

namespace
{
// The portable code builds Windows-style paths; here a backslash is a separator too.
std::string PosixPath(const char* pszPath)
{
    std::string path = pszPath ? pszPath : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}
} // namespace

bool Plat_GetFileStatus(const char* pszPath, PlatFileStatus* pStatus)
{
    struct stat st;
    if (stat(PosixPath(pszPath).c_str(), &st) != 0)
        return false;
    // stat follows symbolic links, so this is the target's type. Anything that is neither a
    // directory nor a regular file, such as a device or socket, is PLAT_PATH_OTHER, and only
    // regular files report a size.
    pStatus->eType = S_ISDIR(st.st_mode) ? PLAT_PATH_DIRECTORY : S_ISREG(st.st_mode) ? PLAT_PATH_FILE : PLAT_PATH_OTHER;
    pStatus->nSize = pStatus->eType == PLAT_PATH_FILE ? static_cast<uint64_t>(st.st_size) : 0;
    pStatus->nAccessTime = st.st_atime;
    pStatus->nWriteTime = st.st_mtime;
    pStatus->nCreateTime = st.st_ctime;
    return true;
}

bool Plat_PathExists(const char* pszPath)
{
    struct stat st;
    return stat(PosixPath(pszPath).c_str(), &st) == 0;
}

bool Plat_CreateDirectory(const char* pszPath)
{
    const std::string path = PosixPath(pszPath);
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    struct stat st;
    // An existing directory counts as success, while an existing file of that name fails. The mode
    // 0777 is narrowed by the process umask.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct PlatWriteFile
{
    int fd;
};

PlatWriteFile* Plat_CreateFileForWriting(const char* pszPath)
{
    // O_TRUNC empties an existing file; 0666 is narrowed by the umask.
    const int fd = open(PosixPath(pszPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    return new PlatWriteFile{fd};
}

bool Plat_WriteFile(PlatWriteFile* pFile, const void* pData, size_t nBytes)
{
    const char* p = static_cast<const char*>(pData);
    // write may accept fewer bytes than asked, so the loop moves past each partial write. On an
    // error, the bytes already written stay in the file.
    while (nBytes > 0)
    {
        const ssize_t n = write(pFile->fd, p, nBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        nBytes -= static_cast<size_t>(n);
    }
    return true;
}

bool Plat_CloseWriteFile(PlatWriteFile* pFile)
{
    if (!pFile)
        return true;
    // The handle is freed even when close reports an error; a null handle counts as closed.
    const bool bClosed = close(pFile->fd) == 0;
    delete pFile;
    return bClosed;
}
