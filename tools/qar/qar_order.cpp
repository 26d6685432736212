// qar order: the load order a trace log recorded, as a list for
// "qar pack --order": the archive paths of the files the game opened from
// its archives, first opening first, each once.
#include "qarlib/lookuppath.h"
#include "tools/qar/qar_tool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace
{
constexpr char kWorkingDir[] = "Current working dir: ";
constexpr char kOpenFile[] = "open file ";

// The path of an "open file PATH, mode MODE, size N, handle H" line that
// opened a file inside an archive; false for any other line. The path may
// hold commas: the fields are taken from the line's end.
bool ArchiveOpenPath(const std::string& line, std::string* pPath)
{
    const size_t nStart = line.find(kOpenFile);
    const size_t nHandle = line.rfind(", handle ");
    if (nStart == std::string::npos || nHandle == std::string::npos)
        return false;
    const size_t nSize = line.rfind(", size ", nHandle);
    const size_t nMode = nSize == std::string::npos ? nSize : line.rfind(", mode ", nSize);
    const size_t nPathStart = nStart + sizeof(kOpenFile) - 1;
    if (nMode == std::string::npos || nMode < nPathStart)
        return false;
    const unsigned long long nValue = strtoull(line.c_str() + nHandle + 9, nullptr, 10);
    if ((nValue & 0x40000000u) == 0)
        return false; // not opened, or opened from the disk
    *pPath = line.substr(nPathStart, nMode - nPathStart);
    return true;
}
} // namespace

int QarCommandOrder(const std::vector<std::string>& args)
{
    if (args.size() != 1)
    {
        QarToolError("usage: qar order LOGFILE");
        return QAR_EXIT_USAGE;
    }
    std::ifstream log(std::filesystem::u8path(args[0]), std::ios::binary);
    if (!log)
    {
        QarToolError("%s: cannot open", args[0].c_str());
        return QAR_EXIT_FAILURE;
    }
    std::string workingDir;
    std::set<std::string> seen; // lower case: archive lookups ignore letter case
    size_t nListed = 0;
    std::string line, path;
    while (std::getline(log, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t nDir = line.find(kWorkingDir);
        if (nDir != std::string::npos)
        {
            workingDir = line.substr(nDir + sizeof(kWorkingDir) - 1);
            continue;
        }
        if (!ArchiveOpenPath(line, &path))
            continue;
        char szNormal[1024];
        QarNormalizeRequestPath(path.c_str(), workingDir.c_str(), static_cast<int>(workingDir.size()), szNormal,
                                sizeof(szNormal));
        std::string normal = szNormal, key;
        for (char& c : normal)
        {
            if (c == '\\')
                c = '/';
            key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        if (normal.empty() || !seen.insert(key).second)
            continue;
        QarPrint("%s\n", normal.c_str());
        ++nListed;
    }
    if (nListed == 0)
        QarToolError("warning: %s has no \"open file\" line of an archive file (was tracing on?)",
                     args[0].c_str());
    return QAR_EXIT_OK;
}
