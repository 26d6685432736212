// The world the file-system API fuzzer plays in: a private temporary folder
// with a pool of packed archives (whole ones, damaged copies, and some the
// mount discards), loose files on disk, and the tables of paths, modes and
// search patterns the scripts pick from. Built once per process; the loose
// files are put back before every script.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fsfuzz
{
// What an archive delivers for one of its files: the size its entry declares
// and the bytes that can really be read, a prefix of the content (shorter
// than the size where a data file is cut short, missing, or the entry lies).
struct ArchivedFile
{
    int32_t nSize = 0;
    std::string available;
};

struct FixtureArchive
{
    std::string name;         // for messages
    std::string absoluteBase; // base path as the mount list names it
    std::string relativeBase; // the same, relative to the work folder
    bool bMountable = false;  // false: the mount discards it (missing or empty)
    // Lower-case archive path ("dir/name.ext") -> what reading it delivers.
    std::map<std::string, ArchivedFile> files;
    // The same paths in byte order, as the archive's directory search sees them.
    std::vector<std::string> sortedPaths;
};

// A spelling of a path as a game might pass it, and the archive path it
// looks up (empty: one no archive holds).
struct PathVariant
{
    std::string text;
    std::string key;
    std::string canonical; // the path it names, '/'-separated, letter case aside
    bool bWriteTarget = false;   // under out/: write modes go here, reads are not compared
    bool bLocalCopyTarget = true; // false: a copy could leave the private folder
    // Spelt from the working directory: only an initialised file system
    // (which knows that directory) strips it for the archive lookup.
    bool bAbsolute = false;
};

// A search pattern and the parts the archive search takes from it.
struct SearchPattern
{
    std::string text;
    std::string directory; // with its trailing '/', "" for none
    std::string namePrefix;
    std::string extension;
    bool bExtensionSubstring = false; // the extension part was cut at a '*'
    bool bAbsolute = false;           // spelt from the working directory
};

// A disk file's bytes ("" when it cannot be read).
std::string ReadWholeFile(const std::string& path);

class Fixture
{
public:
    static Fixture& Get();

    // Removes everything the last script wrote and puts the loose files back.
    void ResetWorkFolder();

    const std::string& WorkFolder() const { return m_work; }
    const std::vector<FixtureArchive>& Archives() const { return m_archives; }
    const std::vector<PathVariant>& Paths() const { return m_paths; }
    const std::vector<std::string>& Modes() const { return m_modes; }
    const std::vector<SearchPattern>& Patterns() const { return m_patterns; }
    // Paths of directories (for status queries): spellings with their keys
    // turned into directory prefixes.
    const std::vector<PathVariant>& Directories() const { return m_directories; }

private:
    Fixture();
    ~Fixture();
    void BuildArchives();
    void BuildPathTables();

    std::string m_root;
    std::string m_archiveFolder;
    std::string m_work;
    std::vector<FixtureArchive> m_archives;
    std::vector<PathVariant> m_paths;
    std::vector<PathVariant> m_directories;
    std::vector<std::string> m_modes;
    std::vector<SearchPattern> m_patterns;
};
} // namespace fsfuzz
