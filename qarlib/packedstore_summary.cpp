// CPackedStore::Summarize: what a mounted archive holds, for diagnostics.
#include "qarlib/packedstore.h"

#include "qarlib/qarformat.h"

#include <bitset>

namespace
{
// For each tree entry it is handed, counts the files and the distinct chunk archive indices their
// data uses.
class CSummaryVisitor final : public IQarTreeVisitor
{
public:
    void OnFile(const char* /*pszExtension*/, const char* /*pszDirectory*/, const char* /*pszName*/,
                const QarEntry& entry) override
    {
        ++summary.nFiles;
        // Entries without parts, or with their data in the directory file, count as files but add
        // no chunk.
        if (entry.nParts == 0 || entry.nArchiveIndex == QAR_DIRECTORY_ARCHIVE_INDEX)
            return;
        const int32_t n = entry.nArchiveIndex;
        // The bitset marks each index once, so nChunkFiles counts distinct chunk files.
        if (!m_used.test(static_cast<size_t>(n)))
        {
            m_used.set(static_cast<size_t>(n));
            ++summary.nChunkFiles;
        }
        if (summary.nFirstChunk < 0 || n < summary.nFirstChunk)
            summary.nFirstChunk = n;
        if (n > summary.nLastChunk)
            summary.nLastChunk = n;
    }

    PackedStoreSummary summary;

private:
    std::bitset<QAR_DIRECTORY_ARCHIVE_INDEX> m_used;
};
} // namespace

// Walks the whole loaded tree buffer with a fresh visitor and returns its totals.
PackedStoreSummary CPackedStore::Summarize() const
{
    CSummaryVisitor visitor;
    QarWalkTree(m_tree.data(), static_cast<int32_t>(m_tree.size()), visitor);
    return visitor.summary;
}
