/*
 * Shared helpers for the file system tests: a scratch folder, file helpers that take UTF-8 paths,
 * fixture archives packed with CQarPacker, and the mount list "wexla_qars.rmk" that is written
 * before the mount export is called. The scratch folder is made on the first call to Scratch or
 * any helper that goes through it, and it becomes the current directory, so relative paths such as
 * the mount list's land inside it. FsTest::SetUp clears the mount list and any mounts and then
 * makes a folder named after the current test; TearDown remounts an empty list with tracing off,
 * unmounts, and removes both.
 */
#include "tests/fs/fs_test_support.h"

#include "tests/common/test_pattern.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include "tests/win/win_test_support.h"

#include <process.h>
#define FS_GETPID _getpid
#else
#include <unistd.h>
#define FS_GETPID getpid
#endif

namespace fstest
{
namespace
{
namespace stdfs = std::filesystem;

// The scratch folder: made and entered on first use, left and removed when
// the program ends.
struct ScratchFolder
{
    stdfs::path original;
    stdfs::path path;
    ScratchFolder()
    {
        original = stdfs::current_path();
        // The process id in the name keeps concurrent test processes apart, and leftovers from an
        // earlier run with the same id are removed first.
        path = stdfs::temp_directory_path() / ("wexla_fs_" + std::to_string(FS_GETPID()));
        RemoveAll(path.u8string());
        stdfs::create_directories(path);
        // Entering the folder is what makes relative paths such as "wexla_qars.rmk" land inside
        // it.
        stdfs::current_path(path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        // The error_code form keeps the destructor from throwing while the program exits.
        stdfs::current_path(original, ec);
        RemoveAll(path.u8string());
    }
};

ScratchFolder& TheScratch()
{
    static ScratchFolder s_scratch;
    return s_scratch;
}

std::string TestInfoNameOf()
{
    const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the name is "fresh"; each '/' becomes '_' so the name is a single
    // folder, e.g. "Suite/Param.Case/0" becomes "Suite_Param.Case_0".
    std::string name = pInfo ? std::string(pInfo->test_suite_name()) + "." + pInfo->name() : "fresh";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}
} // namespace

std::string TestInfoName()
{
    return TestInfoNameOf();
}

std::string Scratch()
{
    return TheScratch().path.u8string();
}

std::string ScratchPath(const std::string& relative)
{
    // make_preferred turns '/' into the platform's separator, '\' on Windows.
    return (TheScratch().path / stdfs::u8path(relative).make_preferred()).u8string();
}

void MakeDirs(const std::string& path)
{
    stdfs::create_directories(stdfs::u8path(path));
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    const stdfs::path p = stdfs::u8path(path);
    // A bare file name has no parent and is written into the current folder.
    if (p.has_parent_path())
        stdfs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(stdfs::u8path(path), std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string.
    s << in.rdbuf();
    return s.str();
}

void RemoveAll(const std::string& path)
{
#if defined(_WIN32)
    wintest::RemoveTree(path); // also trees deeper than the short path limit
#else
    std::error_code ec;
    stdfs::remove_all(path, ec);
#endif
}

std::string Pack(const std::string& relativeBase, const FileList& files, const QarPackOptions& options)
{
    const std::string base = ScratchPath(relativeBase);
    stdfs::create_directories(stdfs::u8path(base).parent_path());
    CQarPacker packer(options);
    std::string error;
    for (const auto& file : files)
        EXPECT_TRUE(packer.AddFile(file.first, file.second, &error)) << error;
    EXPECT_TRUE(packer.Write(base, &error)) << error;
    return base;
}

std::string Pattern(size_t n, uint32_t nSeed)
{
    return testcommon::Pattern(n, nSeed);
}

void WriteMountList(const std::string& text)
{
    // Makes sure the scratch folder is the current folder before the relative write.
    Scratch();
    WriteFile("wexla_qars.rmk", text);
}

std::string MountListText(const std::vector<std::string>& bases, const char* pszSpew)
{
    // For bases {"a"} and "true" the text is "qars" { "spewfileio" "true" "mount" { "archive1" "a"
    // } }, one line per key.
    std::string text = "\"qars\"\n{\n";
    if (pszSpew)
        text += std::string("  \"spewfileio\" \"") + pszSpew + "\"\n";
    text += "  \"mount\"\n  {\n";
    int n = 0;
    for (const auto& base : bases)
        text += "    \"archive" + std::to_string(++n) + "\" \"" + base + "\"\n";
    text += "  }\n}\n";
    return text;
}

void MountOnly(const std::vector<std::string>& bases, bool bTrace)
{
    // Unmounting first means the mount starts from nothing mounted.
    Fs().WexlaUnmountAppFilesystem(nullptr);
    WriteMountList(MountListText(bases, bTrace ? "true" : "false"));
    TWexlaError error;
    EXPECT_EQ(1, Fs().WexlaMountAppFilesystem(&error));
}

std::string ReadToEnd(WexlaFileHandle_t hFile, size_t nPiece)
{
    std::string out;
    std::vector<char> buf(nPiece);
    for (;;)
    {
        uint32_t n = Fs().WexlaReadFile(buf.data(), 1, static_cast<uint32_t>(nPiece), hFile, nullptr);
        out.append(buf.data(), n);
        // A read shorter than nPiece ends the loop; when the length is a multiple of nPiece, a
        // final read of 0 ends it.
        if (n < nPiece)
            return out;
    }
}

void FsTest::SetUp()
{
    Scratch();
    RemoveAll("wexla_qars.rmk");
    Fs().WexlaUnmountAppFilesystem(nullptr);
    // Each test gets its own folder under the scratch folder, named after the test.
    MakeDirs(ScratchPath(TestInfoName()));
}

void FsTest::TearDown()
{
    // Tracing outlives a test (a mount list's "spewfileio" sets it): an
    // empty list with it off leaves it off for whatever test runs next.
    MountOnly({}, false);
    // Unmounting after the empty mount leaves nothing mounted for the next test.
    Fs().WexlaUnmountAppFilesystem(nullptr);
    RemoveAll("wexla_qars.rmk");
    RemoveAll(ScratchPath(TestInfoName()));
}
} // namespace fstest
