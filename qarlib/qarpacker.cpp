/*
 * Packs files into a qar archive: a directory file holding the tree and optional in-directory
 * data, plus numbered chunk files. Each file is registered in m_items under a lower-cased
 * (extension, directory, name) key, and SetDataOrder can put chosen files first in the data. Write
 * runs the steps in their required order. Layout gives each item its archive index, offset and
 * length. WriteData copies the bytes and collects the preload bytes and CRC-32s. Only then can
 * BuildTree serialise the entries, and WriteDirectoryFile writes them out.
 */
#include "qarlib/qarpacker.h"

#include "core/platform.h"
#include "qarlib/crc32.h"
#include "qarlib/lookuppath.h"
#include "qarlib/qarformat.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Kept equal to the reader's CHUNK_SLOTS, which picks a chunk file's slot by its index modulo that
// count.
constexpr int kMaxChunkFiles = 512; // the reader's chunk slots
constexpr size_t kCopyBlock = 1 << 20;
// Boundary in bytes to which Layout rounds the offset of large files inside a chunk.
constexpr int64_t kAlignment = 4096;

// Lowers ASCII letters only, so keys compare without regard to case for A-Z alone; every other
// byte stays as it is.
std::string Lower(std::string s)
{
    for (char& c : s)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// Stores the message when pError is given and returns false, so callers can write return
// Fail(...).
bool Fail(std::string* pError, const std::string& text)
{
    if (pError)
        *pError = text;
    return false;
}

// Closes the file on early returns. Paths where a failed close must be reported call fclose on
// release() instead.
struct FileCloser
{
    void operator()(FILE* p) const
    {
        if (p)
            fclose(p);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Uses the same naming as the reader's GetDataFileName: base "pak" with index 7 gives
// "pak_007.qar", and index 1000 gives "pak_1000.qar".
std::string ChunkFileName(const std::string& basePath, int nIndex)
{
    char szSuffix[32];
    snprintf(szSuffix, sizeof(szSuffix), "_%03d.qar", nIndex);
    return basePath + szSuffix;
}

void AppendU16(std::string& out, uint16_t n)
{
    unsigned char b[2];
    QarWriteU16(b, n);
    out.append(reinterpret_cast<char*>(b), 2);
}

void AppendU32(std::string& out, uint32_t n)
{
    unsigned char b[4];
    QarWriteU32(b, n);
    out.append(reinterpret_cast<char*>(b), 4);
}
} // namespace

CQarPacker::CQarPacker(const QarPackOptions& options) : m_options(options) {}

bool CQarPacker::AddFile(const std::string& path, std::string content, std::string* pError)
{
    Item item;
    item.nSize = static_cast<int64_t>(content.size());
    item.content = std::move(content);
    return AddItem(path, std::move(item), pError);
}

// Layout uses nSize as given; WriteData fails if the file on disk then holds more or fewer bytes.
bool CQarPacker::AddDiskFile(const std::string& path, const std::string& diskPath, int64_t nSize,
                             std::string* pError)
{
    Item item;
    item.diskPath = diskPath;
    item.nSize = nSize;
    return AddItem(path, std::move(item), pError);
}

// Turns a path into its key: lower case, '\\' changed to '/', then split at the last '/' and at
// the last '.' of the file name. "Models\\Box.MDL" gives directory "models", name "box" and
// extension "mdl". "readme" gives directory " " and extension " ", where a single space stands for
// none.
bool CQarPacker::MakeKey(const std::string& rawPath, ItemKey* pKey, std::string* pError) const
{
    std::string path = Lower(rawPath);
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    const std::string what = "cannot pack \"" + rawPath + "\": ";
    // Rejects absolute paths and trailing slashes, which would leave an empty segment or name.
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return Fail(pError, what + "not a relative file path");
    if (path.find(':') != std::string::npos)
        return Fail(pError, what + "':' is not allowed in archive paths");
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = path.find('/', nStart);
        const std::string segment = path.substr(nStart, nEnd == std::string::npos ? nEnd : nEnd - nStart);
        if (segment.empty() || segment == "." || segment == "..")
            return Fail(pError, what + "empty, \".\" or \"..\" path segment");
        if (nEnd == std::string::npos)
            break;
        nStart = nEnd + 1;
    }

    const size_t nSlash = path.rfind('/');
    const std::string directory = nSlash == std::string::npos ? " " : path.substr(0, nSlash);
    const std::string last = nSlash == std::string::npos ? path : path.substr(nSlash + 1);
    // Each part must stay below QAR_KEY_SIZE bytes, and the directory must be one byte shorter
    // still than the name.
    if (directory.size() + 1 >= static_cast<size_t>(QAR_KEY_SIZE) || last.size() >= static_cast<size_t>(QAR_KEY_SIZE))
        return Fail(pError, what + "directory or file name longer than 259 characters");
    // Only the last dot splits: "a.tar.gz" gives name "a.tar" and extension "gz", while ".cfg"
    // leaves an empty name and is rejected.
    const size_t nDot = last.rfind('.');
    const std::string name = nDot == std::string::npos ? last : last.substr(0, nDot);
    const std::string extension = nDot == std::string::npos ? " " : last.substr(nDot + 1);
    // An empty string ends a list in the tree, and a leading space marks "none".
    if (name.empty())
        return Fail(pError, what + "the name before the extension is empty");
    if (extension.empty())
        return Fail(pError, what + "the name ends in '.'");
    // A real directory or extension starting with a space could not be told apart from the " "
    // none marker.
    if ((nDot != std::string::npos && extension[0] == ' ') || (nSlash != std::string::npos && directory[0] == ' '))
        return Fail(pError, what + "a directory or extension may not begin with a space");
    *pKey = ItemKey(extension, directory, name);
    return true;
}

bool CQarPacker::AddItem(const std::string& rawPath, Item item, std::string* pError)
{
    ItemKey key;
    if (!MakeKey(rawPath, &key, pError))
        return false;
    const std::string what = "cannot pack \"" + rawPath + "\": ";
    // Sizes from 0 up to INT32_MAX - 0x10000 are accepted; the reader's handle keeps the size as a
    // signed 32-bit count.
    if (item.nSize < 0 || item.nSize >= INT32_MAX - 0xFFFF)
        return Fail(pError, what + "files of 2 GiB or more cannot be stored");
    // Keys are lower-cased, so a second path that differs only in ASCII case collides here, and
    // its item is dropped.
    if (!m_items.emplace(std::move(key), std::move(item)).second)
        return Fail(pError, what + "a file of that name (in any letter case) is already in the archive");
    return true;
}

// Puts the named files first in the data, in list order. Each line goes through MakeKey, so any
// spelling of a packed path finds it. Unknown or repeated lines are skipped with a message
// numbered from 1, and the count of accepted paths is returned.
size_t CQarPacker::SetDataOrder(const std::vector<std::string>& paths, std::vector<std::string>* pProblems)
{
    m_dataOrder.clear();
    for (auto& entry : m_items)
        entry.second.bOrdered = false;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        const std::string where = "order list line " + std::to_string(i + 1) + ": ";
        ItemKey key;
        std::string error;
        auto it = m_items.end();
        if (MakeKey(paths[i], &key, &error))
            it = m_items.find(key);
        std::string problem;
        if (it == m_items.end())
            problem = where + "\"" + paths[i] + "\" is not among the files packed; skipped";
        else if (it->second.bOrdered)
            problem = where + "\"" + paths[i] + "\" was named before; skipped";
        if (!problem.empty())
        {
            if (pProblems)
                pProblems->push_back(problem);
            continue;
        }
        it->second.bOrdered = true;
        m_dataOrder.push_back(&it->second);
    }
    return m_dataOrder.size();
}

// Returns the ordered items first, then every other item in m_items order. Layout and WriteData
// both call it and rely on getting the same sequence.
std::vector<CQarPacker::Item*> CQarPacker::DataOrder()
{
    std::vector<Item*> order = m_dataOrder;
    for (auto& entry : m_items)
    {
        if (!entry.second.bOrdered)
            order.push_back(&entry.second);
    }
    return order;
}

bool CQarPacker::Layout(int* pnChunks, int64_t* pnInDirectorySize, std::string* pError)
{
    const bool bInDirectory = m_options.nInDirectoryMaxSize >= 0;
    if (bInDirectory && m_options.eForm == EQarHeaderForm::Headerless)
        return Fail(pError, "a headerless directory file cannot hold file data");
    if (m_options.nChunkSize < 1 || m_options.nChunkSize > INT32_MAX)
        return Fail(pError, "the chunk size must be between 1 byte and 2 GiB");

    int nChunk = 0;
    int64_t nChunkUsed = 0;
    bool bAnyChunkData = false;
    int64_t nInDirectory = 0;
    for (Item* pItem : DataOrder())
    {
        Item& item = *pItem;
        // The preload is the first min(size, nPreloadBytes) bytes. For example, size 1000 with 16
        // preload bytes leaves a length of 984 for the data part.
        const int64_t nPreload = item.nSize < m_options.nPreloadBytes ? item.nSize : m_options.nPreloadBytes;
        const int64_t nRest = item.nSize - nPreload;
        item.nLength = static_cast<uint32_t>(nRest);
        // In-directory data forms one stream, and each item's offset is where its rest starts in
        // it.
        if (bInDirectory && item.nSize <= m_options.nInDirectoryMaxSize)
        {
            item.nArchiveIndex = QAR_DIRECTORY_ARCHIVE_INDEX;
            item.nOffset = static_cast<uint32_t>(nInDirectory);
            nInDirectory += nRest;
        }
        else if (nRest == 0)
        {
            // Held wholly in its preload bytes: no chunk file is ever opened.
            item.nArchiveIndex = 0;
            item.nOffset = 0;
        }
        else
        {
            // For files whose rest is at least nAlignFrom bytes, rounds the offset up to a 4096
            // boundary, so 5000 becomes 8192.
            if (m_options.nAlignFrom >= 0 && nRest >= m_options.nAlignFrom)
                nChunkUsed = (nChunkUsed + kAlignment - 1) / kAlignment * kAlignment;
            // A new chunk starts only when the current one already holds data, so a file larger
            // than nChunkSize still goes alone into one chunk.
            if (nChunkUsed > 0 && nChunkUsed + nRest > m_options.nChunkSize)
            {
                ++nChunk;
                nChunkUsed = 0;
            }
            item.nArchiveIndex = static_cast<uint16_t>(nChunk);
            item.nOffset = static_cast<uint32_t>(nChunkUsed);
            nChunkUsed += nRest;
            bAnyChunkData = true;
            // Chunk slots are chosen modulo 512, and the directory file's data
            // takes slot 511.
            const int nLimit = bInDirectory ? kMaxChunkFiles - 1 : kMaxChunkFiles;
            // Checked after the item is placed, so the item that would need chunk index nLimit
            // makes the layout fail.
            if (nChunk >= nLimit)
                return Fail(pError, "more than " + std::to_string(nLimit) +
                                        " chunk files would be needed: raise the chunk size");
        }
    }
    // Checked once all items are placed: the rest bytes held in the directory file must not total
    // more than INT32_MAX / 2.
    if (nInDirectory > INT32_MAX / 2)
        return Fail(pError, "the in-directory data would pass 1 GiB: lower the in-directory size limit");
    *pnChunks = bAnyChunkData ? nChunk + 1 : 0;
    *pnInDirectorySize = nInDirectory;
    return true;
}

// Copies each item's bytes in DataOrder. The first preload bytes go to item.preload, and the rest
// go to the item's chunk file or to inDirectoryData; the CRC-32 covers the whole content. A chunk
// file is created with "wb" whenever the archive index changes, so the order must match Layout's,
// in which indices only rise.
bool CQarPacker::WriteData(const std::string& basePath, std::string& inDirectoryData, std::string* pError,
                           const QarPackProgress& progress)
{
    int64_t nBytesTotal = 0;
    for (const auto& entry : m_items)
        nBytesTotal += entry.second.nSize;

    FilePtr chunk;
    int nOpenChunk = -1;
    int64_t nChunkPosition = 0;
    std::vector<char> buffer;
    int64_t nBytesDone = 0;
    size_t nFilesDone = 0;
    for (Item* pItem : DataOrder())
    {
        Item& item = *pItem;
        FILE* pOut = nullptr;
        const bool bInDirectory = item.nArchiveIndex == QAR_DIRECTORY_ARCHIVE_INDEX;
        if (!bInDirectory && item.nLength > 0 && item.nArchiveIndex != nOpenChunk)
        {
            if (chunk && fclose(chunk.release()) != 0)
                return Fail(pError, "cannot write " + ChunkFileName(basePath, nOpenChunk));
            nOpenChunk = item.nArchiveIndex;
            chunk.reset(Plat_OpenStdioFile(ChunkFileName(basePath, nOpenChunk).c_str(), "wb"));
            if (!chunk)
                return Fail(pError, "cannot create " + ChunkFileName(basePath, nOpenChunk));
            nChunkPosition = 0;
        }
        if (!bInDirectory && item.nLength > 0)
        {
            pOut = chunk.get();
            // Alignment padding before the file's data.
            for (; nChunkPosition < item.nOffset; ++nChunkPosition)
            {
                if (fputc(0, pOut) == EOF)
                    return Fail(pError, "cannot write " + ChunkFileName(basePath, nOpenChunk));
            }
            // nChunkPosition tracks where this item's data will end, so the next item's padding
            // starts from there.
            nChunkPosition += item.nLength;
        }

        FilePtr source;
        if (!item.diskPath.empty())
        {
            source.reset(Plat_OpenStdioFile(item.diskPath.c_str(), "rb"));
            if (!source)
                return Fail(pError, "cannot open " + item.diskPath);
        }
        // Derived again from Layout's length: size 1000 with length 984 gives 16 preload bytes.
        const int64_t nPreload = item.nSize - item.nLength;
        item.preload.clear();
        uint32_t nCrc = 0;
        for (int64_t nDone = 0; nDone < item.nSize;)
        {
            // Reads and hashes at most 1 MiB at a time, so large disk files are never held whole
            // in memory.
            const size_t nPiece = static_cast<size_t>(std::min<int64_t>(item.nSize - nDone, kCopyBlock));
            const char* pPiece;
            if (source)
            {
                buffer.resize(nPiece);
                if (fread(buffer.data(), 1, nPiece, source.get()) != nPiece)
                    return Fail(pError, item.diskPath + " changed size while being packed");
                pPiece = buffer.data();
            }
            else
            {
                pPiece = item.content.data() + nDone;
            }
            nCrc = QarCrc32(nCrc, pPiece, nPiece);
            size_t nToPreload = 0;
            // Only the part of this piece that lies before nPreload goes to the preload; the rest
            // of the piece is data.
            if (nDone < nPreload)
                nToPreload = static_cast<size_t>(std::min<int64_t>(nPreload - nDone, static_cast<int64_t>(nPiece)));
            item.preload.append(pPiece, nToPreload);
            const size_t nRest = nPiece - nToPreload;
            // An item held wholly in its preload has no chunk file (pOut is null), but its nRest
            // is then 0, so fwrite is never reached.
            if (bInDirectory)
                inDirectoryData.append(pPiece + nToPreload, nRest);
            else if (nRest > 0 && fwrite(pPiece + nToPreload, 1, nRest, pOut) != nRest)
                return Fail(pError, "cannot write " + ChunkFileName(basePath, nOpenChunk));
            nDone += static_cast<int64_t>(nPiece);
        }
        // A byte still readable after nSize means the file grew after it was added.
        if (source && fgetc(source.get()) != EOF)
            return Fail(pError, item.diskPath + " changed size while being packed");
        item.nChecksum = nCrc;
        nBytesDone += item.nSize;
        if (progress)
            progress(++nFilesDone, m_items.size(), nBytesDone, nBytesTotal);
    }
    if (chunk && fclose(chunk.release()) != 0)
        return Fail(pError, "cannot write " + ChunkFileName(basePath, nOpenChunk));
    return true;
}

// Serialises m_items in iteration order, which must group the keys by extension and then by
// directory. Each extension string is followed by its directories, and each directory by its file
// names with their entry records and preload bytes. An empty string ends every list. With no items
// the tree is a single end-of-extensions byte, which the reader treats as empty.
std::string CQarPacker::BuildTree() const
{
    std::string tree;
    const std::string* pExtension = nullptr;
    const std::string* pDirectory = nullptr;
    for (const auto& entry : m_items)
    {
        const std::string& extension = std::get<0>(entry.first);
        const std::string& directory = std::get<1>(entry.first);
        const Item& item = entry.second;
        if (!pExtension || *pExtension != extension)
        {
            if (pExtension)
                tree.append("\0\0", 2); // end of files, end of directories
            tree.append(extension).push_back('\0');
            pExtension = &extension;
            // Clearing it lets the first directory under a new extension start without closing an
            // earlier file list.
            pDirectory = nullptr;
        }
        if (!pDirectory || *pDirectory != directory)
        {
            if (pDirectory)
                tree.push_back('\0'); // end of files
            tree.append(directory).push_back('\0');
            pDirectory = &directory;
        }
        tree.append(std::get<2>(entry.first)).push_back('\0');
        // The entry record holds checksum, preload count, archive index, offset, length and the
        // part terminator, and is followed by the preload bytes themselves.
        AppendU32(tree, item.nChecksum);
        AppendU16(tree, static_cast<uint16_t>(item.preload.size()));
        AppendU16(tree, item.nArchiveIndex);
        AppendU32(tree, item.nOffset);
        AppendU32(tree, item.nLength);
        AppendU16(tree, QAR_PART_TERMINATOR);
        tree.append(item.preload);
    }
    if (pExtension)
        tree.append("\0\0", 2);
    tree.push_back('\0'); // end of extensions
    return tree;
}

// Writes the header for the chosen form to basePath_dir.qar, then the tree, the in-directory data
// and any padding.
bool CQarPacker::WriteDirectoryFile(const std::string& basePath, const std::string& tree,
                                    const std::string& inDirectoryData, std::string* pError) const
{
    std::string header;
    switch (m_options.eForm)
    {
    case EQarHeaderForm::Version2:
        AppendU32(header, QAR_MAGIC);
        AppendU32(header, 2);
        AppendU32(header, static_cast<uint32_t>(tree.size()));
        AppendU32(header, static_cast<uint32_t>(inDirectoryData.size()));
        AppendU32(header, 0); // no archive checksums
        AppendU32(header, 0); // no other checksums
        AppendU32(header, 0); // no signature
        break;
    case EQarHeaderForm::Version1:
        AppendU32(header, QAR_MAGIC);
        AppendU32(header, 1);
        AppendU32(header, static_cast<uint32_t>(tree.size()));
        break;
    case EQarHeaderForm::Headerless:
        // A headerless tree that starts with QAR_MAGIC would be read as if it began with a header.
        if (tree.size() >= 4 && QarReadU32(reinterpret_cast<const unsigned char*>(tree.data())) == QAR_MAGIC)
            return Fail(pError, "this tree cannot be written headerless: it begins with the magic number");
        break;
    }
    std::string padding;
    // A version-1 file shorter than a version-2 header would be read as
    // headerless: pad it with unused in-directory bytes.
    const size_t nTotal = header.size() + tree.size() + inDirectoryData.size();
    // For example, a 20-byte version-1 file gets QAR_HEADER_SIZE_V2 - 20 zero bytes after its
    // data.
    if (m_options.eForm == EQarHeaderForm::Version1 && nTotal < static_cast<size_t>(QAR_HEADER_SIZE_V2))
        padding.assign(static_cast<size_t>(QAR_HEADER_SIZE_V2) - nTotal, '\0');

    const std::string name = basePath + "_dir.qar";
    FilePtr file(Plat_OpenStdioFile(name.c_str(), "wb"));
    if (!file)
        return Fail(pError, "cannot create " + name);
    const std::string* parts[] = {&header, &tree, &inDirectoryData, &padding};
    for (const std::string* pPart : parts)
    {
        if (!pPart->empty() && fwrite(pPart->data(), 1, pPart->size(), file.get()) != pPart->size())
            return Fail(pError, "cannot write " + name);
    }
    if (fclose(file.release()) != 0)
        return Fail(pError, "cannot write " + name);
    return true;
}

// The tree is built only after WriteData, because WriteData fills in the checksums and preload
// bytes the tree records.
bool CQarPacker::Write(const std::string& basePath, std::string* pError, const QarPackProgress& progress)
{
    int nChunks = 0;
    int64_t nInDirectorySize = 0;
    if (!Layout(&nChunks, &nInDirectorySize, pError))
        return false;
    std::string inDirectoryData;
    inDirectoryData.reserve(static_cast<size_t>(nInDirectorySize));
    if (!WriteData(basePath, inDirectoryData, pError, progress))
        return false;
    return WriteDirectoryFile(basePath, BuildTree(), inDirectoryData, pError);
}
