// The key-value text parser: tokens, top-level keys, blocks, conditionals
// and error reports with the key path.
#include "core/dbg.h"
#include "util/keyvalues.h"
#include "util/keyvalues_conditional.h"
#include "util/strtools.h"
#include "util/utlbuffer.h"
#include "util/utlcharconversion.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kTokenBufferSize = 0x40000;
constexpr int kMaxBareWordChars = kTokenBufferSize - 1;
constexpr int kKeyStackSize = 64;
// The longest error text printed as a warning.
constexpr int kMaxPrintedErrorChars = 4000;

// One token; a null text is "none" (end of input).
struct Token
{
    const char* psz = nullptr;
    bool bQuoted = false;
    bool bConditional = false;

    explicit operator bool() const { return psz != nullptr; }
    bool IsEmpty() const { return psz && !psz[0]; }
    // A structural character: one of '{', '}', '=' outside quotes.
    bool Is(char c) const { return psz && !bQuoted && psz[0] == c && psz[1] == 0; }
    // The value of a conditional token: its text after the '['.
    bool ConditionValue() const { return EvaluateConditional(strchr(psz, '[') + 1); }
};

bool EndsBareWord(char c)
{
    return c == 0 || c == '"' || c == '{' || c == '}' || c == '=' || CUtlBuffer::IsWhitespace(c);
}

// Line and column (both from 1, columns in characters) of a position of the
// text that starts at nStart.
void LineAndColumn(const char* pText, int nStart, int nOffset, int* pnLine, int* pnColumn)
{
    int nLine = 1;
    int nColumn = 1;
    for (int i = nStart; i < nOffset; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(pText[i]);
        if (c == '\n')
        {
            ++nLine;
            nColumn = 1;
        }
        else if ((c & 0xC0) != 0x80) // a UTF-8 continuation byte is not a character of its own
        {
            ++nColumn;
        }
    }
    *pnLine = nLine;
    *pnColumn = nColumn;
}

// A key name as error descriptions quote it.
std::string Quoted(const char* pszName)
{
    return std::string("\"") + pszName + "\"";
}
} // namespace

// State of one LoadFromBuffer call: the token buffer, the key stack used in
// error messages, and the number of errors met (only the first is printed;
// none means success).
class KeyValuesTextParser
{
public:
    explicit KeyValuesTextParser(const char* pszResourceName)
        : m_pszResourceName(pszResourceName ? pszResourceName : ""),
          m_pTokenBuffer(static_cast<char*>(malloc(kTokenBufferSize)))
    {
    }
    ~KeyValuesTextParser() { free(m_pTokenBuffer); }
    KeyValuesTextParser(const KeyValuesTextParser&) = delete;
    KeyValuesTextParser& operator=(const KeyValuesTextParser&) = delete;

    Token ReadToken(CUtlBuffer& buf, bool bEscapes);
    // Reports an error: the formatted message with the key path, printed as
    // a warning for the first error of the parse. The first error's place
    // (the start of the last token read) and what was expected there are
    // kept for FirstError.
    void ReportError(const CUtlBuffer& buf, const std::string& expected, const char* pszFormat, ...)
        WEXLA_PRINTF(4, 5);
    bool HadError() const { return m_nErrors > 0; }
    const char* ResourceName() const { return m_pszResourceName; }
    // Where the text starts (after a byte-order mark): line 1, column 1.
    void SetTextStart(int nOffset) { m_nTextStart = nOffset; }
    // Where the last token read starts.
    int TokenStart() const { return m_nTokenStart; }
    // Places the next error, when it is the first, at an earlier token
    // instead of the last one read.
    void PlaceNextErrorAt(int nOffset, const std::string& found)
    {
        m_nPlacedOffset = nOffset;
        m_placedFound = found;
    }
    const KeyValuesParseError& FirstError() const { return m_firstError; }
    // Line of a read position, for descriptions that point back at a block.
    int LineOf(const CUtlBuffer& buf, int nOffset) const
    {
        int nLine, nColumn;
        LineAndColumn(buf.Base(), m_nTextStart, nOffset, &nLine, &nColumn);
        return nLine;
    }

    // The key stack: one level per block name and one for its current child.
    void PushKey(HKeySymbol nSymbol)
    {
        if (m_nDepth < kKeyStackSize)
            m_keyStack[m_nDepth] = nSymbol;
        if (m_nDepth > m_nDeepest)
            m_nDeepest = m_nDepth;
        ++m_nDepth;
    }
    void PopKey() { --m_nDepth; }
    void SetTopKey(HKeySymbol nSymbol)
    {
        if (m_nDepth > 0 && m_nDepth <= kKeyStackSize)
            m_keyStack[m_nDepth - 1] = nSymbol;
    }

private:
    // The last token read, as an error description names it.
    std::string DescribeLastToken() const;

    const char* m_pszResourceName;
    char* m_pTokenBuffer;
    HKeySymbol m_keyStack[kKeyStackSize] = {};
    int m_nDepth = 0;   // levels in use
    int m_nDeepest = 0; // largest level index used in this parse
    int m_nErrors = 0;
    bool m_bReportFirstError = true;
    // The last token read: where it starts, and whether there was one.
    int m_nTextStart = 0;
    int m_nTokenStart = 0;
    bool m_bTokenRead = false;
    bool m_bTokenQuoted = false;
    int m_nPlacedOffset = -1; // see PlaceNextErrorAt
    std::string m_placedFound;
    KeyValuesParseError m_firstError;
};

Token KeyValuesTextParser::ReadToken(CUtlBuffer& buf, bool bEscapes)
{
    Token token;
    m_nTokenStart = buf.TellGet();
    m_bTokenRead = false;
    if (!buf.IsValid())
        return token;
    if (!m_pTokenBuffer)
    {
        ReportError(buf, "memory for the token buffer", "out of memory for the token buffer");
        return token;
    }
    buf.SkipWhitespace();
    while (buf.SkipLineComment())
        buf.SkipWhitespace();
    m_nTokenStart = buf.TellGet();
    if (!buf.IsValid())
        return token;
    const char* pPeek = buf.PeekRead(1);
    if (!pPeek)
        return token;

    const char c = *pPeek;
    token.psz = m_pTokenBuffer;
    m_bTokenRead = true;
    m_bTokenQuoted = c == '"';
    if (c == '"')
    {
        token.bQuoted = true;
        buf.ReadDelimitedString(bEscapes ? GetCStringCharConversion() : GetNoEscCharConversion(),
                                m_pTokenBuffer, kTokenBufferSize);
        return token;
    }
    if (c == '{' || c == '}' || c == '=')
    {
        m_pTokenBuffer[0] = c;
        m_pTokenBuffer[1] = 0;
        buf.SeekRead(CUtlBuffer::SEEK_CURRENT, 1);
        return token;
    }

    // A bare word: scanned in place, then consumed at once.
    const int nAvailable = buf.GetBytesRemaining();
    const char* pText = buf.PeekRead(nAvailable);
    if (!pText)
    {
        m_bTokenRead = false;
        return Token();
    }
    int nLength = 0;
    bool bOpenBracket = false;
    while (nLength < nAvailable && !EndsBareWord(pText[nLength]))
    {
        if (pText[nLength] == '[')
            bOpenBracket = true;
        else if (pText[nLength] == ']' && bOpenBracket)
            token.bConditional = true;
        ++nLength;
    }
    const int nStored = nLength < kMaxBareWordChars ? nLength : kMaxBareWordChars;
    memcpy(m_pTokenBuffer, pText, static_cast<size_t>(nStored));
    m_pTokenBuffer[nStored] = 0;
    buf.SeekRead(CUtlBuffer::SEEK_CURRENT, nLength);
    if (nLength > kMaxBareWordChars)
        ReportError(buf, "a word of at most 262143 characters", " ReadToken overflow");
    return token;
}

std::string KeyValuesTextParser::DescribeLastToken() const
{
    if (!m_bTokenRead)
        return "the end of the text";
    const char* psz = m_pTokenBuffer;
    if (!m_bTokenQuoted && psz[0] && psz[1] == 0 && strchr("{}=", psz[0]))
        return std::string("'") + psz[0] + "'";
    constexpr size_t kShown = 40;
    std::string text(psz, strnlen(psz, kShown + 1));
    if (text.size() > kShown)
    {
        size_t nCut = kShown;
        while (nCut > 0 && (static_cast<unsigned char>(text[nCut]) & 0xC0) == 0x80)
            --nCut; // not inside a UTF-8 sequence
        text = text.substr(0, nCut) + "...";
    }
    return Quoted(text.c_str());
}

void KeyValuesTextParser::ReportError(const CUtlBuffer& buf, const std::string& expected, const char* pszFormat,
                                      ...)
{
    if (m_nErrors == 0)
    {
        const bool bPlaced = m_nPlacedOffset >= 0;
        LineAndColumn(buf.Base(), m_nTextStart, bPlaced ? m_nPlacedOffset : m_nTokenStart, &m_firstError.nLine,
                      &m_firstError.nColumn);
        m_firstError.expected = expected;
        m_firstError.found = bPlaced ? m_placedFound : DescribeLastToken();
    }
    m_nPlacedOffset = -1;
    ++m_nErrors;
    // Only the first error of a parse is shown; later ones are only counted
    // (so hostile input cannot make error reports the bulk of the work).
    if (!m_bReportFirstError)
        return;
    m_bReportFirstError = false;

    char szMessage[512];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
    va_end(args);

    char szHead[512];
    V_FormatBounded(szHead, sizeof(szHead), "KeyValues Error: %s in file %s [offset: %d]\n",
                    szMessage, m_pszResourceName, buf.TellGet());
    std::string text = szHead;
    // The key path: the levels in use, then (*stale*) ones from deeper
    // blocks read earlier.
    for (int i = 0; i < m_nDeepest && i < kKeyStackSize; ++i)
    {
        if (m_keyStack[i] == 0)
            continue;
        const char* pszName = KeyValuesSystem()->NameForSymbol(m_keyStack[i]);
        if (i < m_nDepth)
            text.append(pszName).append(", ");
        else
            text.append("(*").append(pszName).append("*), ");
    }
    text += "\n";
    SpewWarning("%.*s", kMaxPrintedErrorChars, text.c_str());
}

// ---------------------------------------------------------------------------

bool KeyValues::LoadFromBuffer(const char* pszResourceName, CUtlBuffer& buf, KeyValuesParseError* pFirstError)
{
    Assert(buf.GetFlags() & CUtlBuffer::TEXT_BUFFER);
    Clear();
    KeyValuesTextParser parser(pszResourceName);
    if (buf.IsValid())
    {
        const char* pBom = buf.PeekRead(3);
        if (pBom && memcmp(pBom, "\xEF\xBB\xBF", 3) == 0)
            buf.SeekRead(CUtlBuffer::SEEK_CURRENT, 3);
    }
    parser.SetTextStart(buf.TellGet());

    // pCurrent: the node the next top-level key goes into (null: a new peer
    // after pPrevious, the last kept top-level key).
    KeyValues* pCurrent = this;
    KeyValues* pPrevious = nullptr;
    while (buf.IsValid() && buf.GetBytesRemaining() > 0)
    {
        const Token name = parser.ReadToken(buf, UsesEscapeSequences());
        if (!name || (name.IsEmpty() && !name.bQuoted))
            break;
        // The token buffer is reused by the next token: keep what an error
        // report may need of this one.
        const int nNameStart = parser.TokenStart();
        const bool bStrayBrace = name.Is('}');

        if (V_CompareNoCaseN(name.psz, "#include", 9) == 0)
        {
            const Token file = parser.ReadToken(buf, UsesEscapeSequences());
            if (!file || file.IsEmpty())
            {
                parser.ReportError(buf, "a file name after #include", "#include is NULL ");
            }
            else
            {
                char szText[512];
                snprintf(szText, sizeof(szText), "KeyValues don't support #include anymore, file \"%s\"",
                         parser.ResourceName());
                ReportAssertionText(szText, __FILE__, __LINE__);
            }
            continue;
        }

        if (!pCurrent)
        {
            pCurrent = new KeyValues(name.psz);
            pCurrent->SetUsesEscapeSequences(UsesEscapeSequences());
            pCurrent->m_pPeer = pPrevious->m_pPeer;
            pPrevious->m_pPeer = pCurrent;
        }
        else
        {
            pCurrent->SetName(name.psz);
        }

        Token next = parser.ReadToken(buf, UsesEscapeSequences());
        bool bKeep = true;
        if (next.bConditional)
        {
            bKeep = next.ConditionValue();
            next = parser.ReadToken(buf, UsesEscapeSequences());
        }
        if (next.Is('{'))
        {
            pCurrent->RecursiveLoadFromBuffer(buf, parser);
        }
        else if (bStrayBrace)
        {
            // Read as a key name, a '}' that closes nothing is the mistake.
            parser.PlaceNextErrorAt(nNameStart, "'}'");
            parser.ReportError(buf, "a key name: this '}' closes no section (one '}' too many?)",
                               "LoadFromBuffer: missing {   (current key: '%s')", pCurrent->Name());
        }
        else
        {
            parser.ReportError(buf, "'{' after the key " + Quoted(pCurrent->Name()),
                               "LoadFromBuffer: missing {   (current key: '%s')", pCurrent->Name());
        }

        if (bKeep)
        {
            pPrevious = pCurrent;
            pCurrent = nullptr;
        }
        else if (pCurrent == this)
        {
            Clear(); // reused, and renamed, by the next top-level key
        }
        else
        {
            pPrevious->m_pPeer = pCurrent->m_pPeer;
            pCurrent->m_pPeer = nullptr;
            pCurrent->Destroy();
            pCurrent = nullptr;
        }
    }

    if (!parser.HadError())
        return true;
    if (pFirstError)
        *pFirstError = parser.FirstError();
    char szText[512];
    snprintf(szText, sizeof(szText), "Error while parsing text KeyValues for resource %s",
             parser.ResourceName());
    ReportAssertionText(szText, __FILE__, __LINE__);
    return false;
}

namespace
{
// A block being read: its node, its last child (appends are O(1)), whether
// its parent keeps it once it is complete, and where its text begins.
struct OpenBlock
{
    KeyValues* pBlock;
    KeyValues* pLastChild;
    bool bKeep;
    int nOpenOffset;
};
} // namespace

void KeyValues::RecursiveLoadFromBuffer(CUtlBuffer& buf, KeyValuesTextParser& parser)
{
    // Nested blocks are kept on an explicit stack rather than the call
    // stack, so any nesting depth is read without exhausting it.
    std::vector<OpenBlock> blocks;

    // Unlinks a child of the block (keeping the last-child link right) and
    // frees it.
    auto removeChild = [](OpenBlock& block, KeyValues* pChild) {
        if (pChild == block.pLastChild)
        {
            KeyValues* pPrev = nullptr;
            for (KeyValues* p = block.pBlock->FirstChild(); p != pChild; p = p->m_pPeer)
                pPrev = p;
            block.pLastChild = pPrev;
        }
        block.pBlock->UnlinkChild(pChild);
        pChild->Destroy();
    };
    // A block ends at its '}' or at an error: its parent then keeps or drops it.
    auto closeBlock = [&]() {
        const OpenBlock closed = blocks.back();
        blocks.pop_back();
        parser.PopKey();
        parser.PopKey();
        if (!blocks.empty() && !closed.bKeep)
            removeChild(blocks.back(), closed.pBlock);
    };
    auto openBlock = [&](KeyValues* pBlock, bool bKeep) {
        KeyValues* pLast = pBlock->FirstChild();
        while (pLast && pLast->m_pPeer)
            pLast = pLast->m_pPeer;
        blocks.push_back({pBlock, pLast, bKeep, buf.TellGet()});
        parser.PushKey(pBlock->NameSymbol());
        parser.PushKey(0);
    };
    // With a true conditional before a value, the key replaces the first
    // earlier one of its name.
    auto replaceEarlier = [&](OpenBlock& block, KeyValues* pChild) {
        KeyValues* pFirst = block.pBlock->FindChild(pChild->NameSymbol());
        if (pFirst && pFirst != pChild)
            removeChild(block, pFirst);
    };

    openBlock(this, true);
    while (!blocks.empty())
    {
        OpenBlock& block = blocks.back();
        const bool bEscapes = block.pBlock->UsesEscapeSequences();

        const Token name = parser.ReadToken(buf, bEscapes);
        if (!name)
        {
            parser.ReportError(buf,
                               "a key name, or the '}' that closes " + Quoted(block.pBlock->Name()) +
                                   " (opened on line " + std::to_string(parser.LineOf(buf, block.nOpenOffset)) + ")",
                               "RecursiveLoadFromBuffer:  got EOF instead of keyname");
            closeBlock();
            continue;
        }
        if (name.IsEmpty())
        {
            parser.ReportError(buf, "a key name in " + Quoted(block.pBlock->Name()),
                               "RecursiveLoadFromBuffer:  got empty keyname");
            closeBlock();
            continue;
        }
        if (name.Is('}'))
        {
            closeBlock();
            continue;
        }

        KeyValues* pChild = new KeyValues(name.psz);
        pChild->SetUsesEscapeSequences(bEscapes);
        if (block.pLastChild)
            block.pLastChild->m_pPeer = pChild;
        else
            block.pBlock->m_value.pFirstChild = pChild;
        block.pLastChild = pChild;
        parser.SetTopKey(pChild->NameSymbol());

        bool bKeep = true;
        Token value = parser.ReadToken(buf, bEscapes);
        if (value.bConditional)
        {
            bKeep = value.ConditionValue();
            value = parser.ReadToken(buf, bEscapes);
        }
        if (value.Is('='))
        {
            value = parser.ReadToken(buf, bEscapes);
            if (value.bConditional)
            {
                bKeep = value.ConditionValue();
                value = parser.ReadToken(buf, bEscapes);
                if (bKeep)
                    replaceEarlier(block, pChild);
            }
        }
        if (!value)
        {
            parser.ReportError(buf, "a value or '{' after the key " + Quoted(pChild->Name()),
                               "RecursiveLoadFromBuffer:  got NULL key");
            closeBlock();
            continue;
        }
        if (value.Is('}'))
        {
            parser.ReportError(buf, "a value or '{' after the key " + Quoted(pChild->Name()),
                               "RecursiveLoadFromBuffer:  got } in key");
            closeBlock();
            continue;
        }
        if (value.Is('{'))
        {
            parser.SetTopKey(0);
            openBlock(pChild, bKeep); // invalidates 'block'
            continue;
        }
        if (value.bConditional)
        {
            parser.ReportError(buf, "a value after the key " + Quoted(pChild->Name()) + ", before any conditional",
                               "RecursiveLoadFromBuffer:  got conditional between key and value");
            closeBlock();
            continue;
        }

        pChild->SetTypedValue(value.psz);
        // A conditional may follow the value; anything else is put back.
        const int nBeforeNext = buf.TellGet();
        const Token next = parser.ReadToken(buf, bEscapes);
        if (next.bConditional)
        {
            bKeep = next.ConditionValue();
            if (bKeep)
                replaceEarlier(block, pChild);
        }
        else
        {
            buf.SeekRead(CUtlBuffer::SEEK_HEAD, nBeforeNext);
        }
        if (!bKeep)
            removeChild(block, pChild);
    }
}
