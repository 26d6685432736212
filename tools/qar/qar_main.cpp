// qar: packs, lists, extracts and checks packed archives.
#include "core/dbg.h"
#include "core/platform.h"
#include "tools/qar/qar_tool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char kUsage[] =
    "usage: qar COMMAND ARGS...\n"
    "\n"
    "  qar pack [OPTIONS] SRC_DIR BASE_PATH   pack every file below SRC_DIR into\n"
    "                                         BASE_PATH_dir.qar and BASE_PATH_NNN.qar\n"
    "      --chunk-size SIZE   largest chunk file (bytes, or with K, M or G; default 200M)\n"
    "      --preload N         keep the first N bytes of each file in the directory (0..65535)\n"
    "      --in-dir SIZE       store files of at most SIZE bytes in the directory file\n"
    "      --format FORM       directory file form: v2 (default), v1 or headerless\n"
    "      --order LIST        lay out the data of the files LIST names (one path per\n"
    "                          line, as \"qar order\" writes it) first, in that order\n"
    "  qar list ARCHIVE                       one line per file: path, size, preload bytes,\n"
    "                                         archive index, offset\n"
    "  qar cat ARCHIVE PATH                   write one file's bytes to standard output\n"
    "  qar extract ARCHIVE OUT_DIR            write every file below OUT_DIR\n"
    "  qar verify ARCHIVE                     check every file against its stored CRC\n"
    "  qar order LOGFILE                      list the archive files a trace log (WEXLA_LOG_FILE,\n"
    "                                         with tracing on) shows opened, first opening first\n"
    "\n"
    "ARCHIVE is an archive's base path (as games mount it) or its directory file\n"
    "(..._dir.qar). PATH is looked up as the library does: any letter case, '/' or '\\'.\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// Store diagnostics go to standard error; an error-level message ends the
// tool with status 1. Assertions about short reads are reported by the
// commands themselves.
SpewRetval_t ToolSpewOutput(SpewType_t eType, const char* pszText)
{
    // Assertions are passed over without printing anything, so they neither stop the tool nor add
    // a second message beside the error line the command writes itself.
    if (eType == SPEW_ASSERT)
        return SPEW_CONTINUE;
    std::string text = pszText;
    // Trailing line ends are dropped so that each store message becomes the single line that
    // QarToolError writes.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    QarToolError("%s", text.c_str());
    // Only error-level messages abort; warnings and plain messages let the command go on.
    return eType == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}
} // namespace

int main(int argc, char** argv)
{
    // The hook is installed before anything else runs, so diagnostics raised while reading
    // arguments or opening an archive already go through ToolSpewOutput.
    SpewOutputFunc(ToolSpewOutput);
    // Names are UTF-8 throughout: the arguments (read in UTF-16 on Windows),
    // the archive's paths and every line printed.
    const std::vector<std::string> arguments = Plat_GetUtf8Arguments(argc, argv);
    Plat_SetConsoleOutputUtf8();
    // Only the program name was given, so there is no command. The usage text goes to standard
    // error with the usage status.
    if (arguments.size() < 2)
    {
        fputs(kUsage, stderr);
        return QAR_EXIT_USAGE;
    }
    const std::string& command = arguments[1];
    // Asking for help as the command prints the usage to standard output and counts as success.
    if (command == "--help" || command == "-h" || command == "help")
    {
        fputs(kUsage, stdout);
        return QAR_EXIT_OK;
    }
    // Each command gets only its own arguments. For example, "qar cat a_dir.qar x.txt" hands
    // QarCommandCat {"a_dir.qar", "x.txt"}.
    const std::vector<std::string> args(arguments.begin() + 2, arguments.end());
    // A "--help" or "-h" anywhere wins, even after an unknown command or in the place of an
    // option's value. "qar pack --order -h" therefore prints the usage instead of packing.
    for (const std::string& arg : args)
    {
        if (arg == "--help" || arg == "-h")
        {
            fputs(kUsage, stdout);
            return QAR_EXIT_OK;
        }
    }
    struct Command
    {
        const char* pszName;
        int (*pfn)(const std::vector<std::string>&);
    };
    // Commands are matched by exact, case-sensitive name, and the chosen command's return value
    // becomes the exit status.
    static const Command kCommands[] = {
        {"pack", QarCommandPack},       {"list", QarCommandList},     {"cat", QarCommandCat},
        {"extract", QarCommandExtract}, {"verify", QarCommandVerify},   {"order", QarCommandOrder},
    };
    for (const Command& c : kCommands)
    {
        if (command == c.pszName)
            return c.pfn(args);
    }
    // A command name that is not in the table is a usage error, status 2.
    QarToolError("unknown command \"%s\" (try qar --help)", command.c_str());
    return QAR_EXIT_USAGE;
}
