// The tool's shared helpers: its output lines and opening an archive.
#include "tools/qar/qar_tool.h"

#include "core/platform.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <strings.h>

namespace
{
// Formats UTF-8 text (between a prefix and a suffix) and writes it to a
// standard stream, so that names outside ASCII read right on a console.
void WriteFormatted(FILE* pStream, const char* pszPrefix, const char* pszSuffix, const char* pszFormat,
                    va_list args)
{
    // vsnprintf with no buffer only measures; a va_list can be walked only once, so a copy is
    // measured and args is kept for the real write below.
    va_list measure;
    va_copy(measure, args);
    const int nLength = vsnprintf(nullptr, 0, pszFormat, measure);
    va_end(measure);
    std::string text = pszPrefix;
    // A zero or negative length (an encoding error) leaves only the prefix and suffix.
    if (nLength > 0)
    {
        const size_t nStart = text.size();
        // One extra byte holds the terminator vsnprintf writes, which is then trimmed: "%d" with
        // 42 gives nLength 2, a resize to nStart + 3, then back to nStart + 2.
        text.resize(nStart + static_cast<size_t>(nLength) + 1);
        vsnprintf(&text[nStart], static_cast<size_t>(nLength) + 1, pszFormat, args);
        text.resize(nStart + static_cast<size_t>(nLength));
    }
    text += pszSuffix;
    Plat_WriteUtf8Text(pStream, text.c_str());
}
} // namespace

void QarToolError(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    WriteFormatted(stderr, "qar: ", "\n", pszFormat, args);
    va_end(args);
}

void QarPrint(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    WriteFormatted(stdout, "", "", pszFormat, args);
    va_end(args);
}

namespace
{
bool IsRegularFile(const std::string& path)
{
    PlatFileStatus status;
    return Plat_GetFileStatus(path.c_str(), &status) && status.eType == PLAT_PATH_FILE;
}

// The base path the store needs: chunk files are named after it.
std::string BasePathOf(const std::string& name)
{
    static const char kSuffix[] = "_dir.qar";
    // sizeof counts the terminator, so nSuffix is 8.
    const size_t nSuffix = sizeof(kSuffix) - 1;
    // The name must be longer than the suffix, so a bare "_dir.qar" is never cut to an empty base;
    // the suffix match ignores case, and the name must exist as a regular file.
    if (name.size() > nSuffix && strcasecmp(name.c_str() + name.size() - nSuffix, kSuffix) == 0 &&
        IsRegularFile(name))
    {
        return name.substr(0, name.size() - nSuffix);
    }
    return name;
}
} // namespace

std::unique_ptr<CPackedStore> QarOpenArchive(const std::string& name)
{
    const std::string base = BasePathOf(name);
    // Accepts either a base whose "_dir.qar" file exists or a base that is itself a file.
    if (!IsRegularFile(base + "_dir.qar") && !IsRegularFile(base))
    {
        QarToolError("%s: no such archive (neither %s_dir.qar nor %s is a file)", name.c_str(),
                     base.c_str(), base.c_str());
        return nullptr;
    }
    char szDirFileName[CPackedStore::PATH_SIZE];
    auto store = std::make_unique<CPackedStore>(base.c_str(), szDirFileName);
    const EPackedStoreLoad eLoad = store->GetLoadStatus();
    // A truncated tree also reports the offset where the last complete entry ends.
    if (eLoad == QAR_LOAD_TREE_TRUNCATED)
    {
        QarToolError("%s: %s (the last complete entry ends at byte %d of the tree)", name.c_str(),
                     PackedStoreLoadText(eLoad), store->GetTreeWalkEnd());
        return nullptr;
    }
    if (eLoad != QAR_LOAD_OK)
    {
        QarToolError("%s: %s", name.c_str(), PackedStoreLoadText(eLoad));
        return nullptr;
    }
    return store;
}
