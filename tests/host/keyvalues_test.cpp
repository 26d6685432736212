// Key-value text: the trees small texts produce, the errors they report,
// and the accessors.
#include "core/dbg.h"
#include "util/keyvalues.h"
#include "util/utlbuffer.h"
#include "tests/host/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::SpewCapture;

namespace
{
// A compact picture of a node list: blocks as name{...}, strings as
// name="text", ints as name=#42, peers separated by blanks.
std::string Dump(KeyValues* pNode)
{
    // Walks one peer list through NextPeer and recurses into blocks through FirstChild. A block a
    // holding an int b of 1 and a string c of x gives "a{b=#1 c=\"x\"}". Types other than the
    // three handled add nothing after the name.
    std::string out;
    for (; pNode; pNode = pNode->NextPeer())
    {
        if (!out.empty())
            out += ' ';
        out += pNode->Name();
        switch (pNode->Type())
        {
        case KeyValues::TYPE_NONE:
            out += "{" + Dump(pNode->FirstChild()) + "}";
            break;
        case KeyValues::TYPE_STRING:
            out += "=\"" + std::string(pNode->ValueAsString()) + "\"";
            break;
        case KeyValues::TYPE_INT:
            out += "=#" + std::to_string(pNode->ValueAsInt());
            break;
        }
    }
    return out;
}

struct ParseResult
{
    // Whether LoadFromBuffer answered true; a failed parse still leaves a tree.
    bool bOk;
    // Dump of the root after loading. The root takes the first top-level key's name and later
    // top-level keys become its peers, so "root{}" shows that nothing was read.
    std::string tree;
    std::vector<std::string> warnings;   // printed parse errors
    std::vector<std::string> assertions;
};

// Parses the text into a root named "root" under captured spew.
ParseResult Parse(const std::string& text, KeyValues** ppKeep = nullptr)
{
    // Spew is captured only for the duration of this parse, so the warnings and assertions belong
    // to this text alone. "res" is the resource name that the error texts show as "in file res".
    SpewCapture spew;
    CUtlBuffer buf(0, 0, CUtlBuffer::TEXT_BUFFER);
    buf.Put(text.data(), static_cast<int>(text.size()));
    KeyValues* pRoot = new KeyValues("root");
    ParseResult result;
    result.bOk = pRoot->LoadFromBuffer("res", buf);
    result.tree = Dump(pRoot);
    for (const auto& entry : spew.Entries())
    {
        if (entry.nKind == SPEW_WARNING)
            result.warnings.push_back(entry.text);
    }
    result.assertions = spew.AssertionMessages();
    // With ppKeep the caller takes the root and must Destroy it; otherwise it is destroyed here.
    if (ppKeep)
        *ppKeep = pRoot;
    else
        pRoot->Destroy();
    return result;
}

// The text of the first printed error up to " in file".
std::string FirstErrorMessage(const ParseResult& r)
{
    // Strips the "KeyValues Error: " prefix and everything from " in file " on. "KeyValues Error:
    // RecursiveLoadFromBuffer:  got } in key in file res [offset: 7]" gives
    // "RecursiveLoadFromBuffer:  got } in key". Without " in file " the npos end makes substr take
    // the rest.
    if (r.warnings.empty())
        return "";
    const std::string& w = r.warnings.front();
    const std::string prefix = "KeyValues Error: ";
    const size_t nEnd = w.find(" in file ");
    return w.substr(prefix.size(), nEnd - prefix.size());
}
} // namespace

TEST(KeyValuesParse, TextsGiveTheirTrees)
{
    // Among the value-typing cases, only plain decimal within the 32-bit range, with an optional
    // sign and optional leading blanks inside quotes, becomes an int. "007", "12.5", "0x10", "5 "
    // and "-" stay strings. [$WIN32] and [!$X360] hold here, while [$X360] and [$POSIX] drop their
    // key. The cases with an embedded 0 byte use the length constructor, 15 characters, so the 0
    // stays in the text.
    struct Case
    {
        const char* pszName;
        std::string text;
        std::string tree;
    } const cases[] = {
        {"bare and quoted tokens mix", "mount\n{\n 1 \"c:\\games\\my game\\qars\\base\"\n}\n",
         "mount{1=\"c:\\games\\my game\\qars\\base\"}"},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF\"a\"\r\n{\r\n\t\"b\"\t\"c\"\r\n}\r\n", "a{b=\"c\"}"},
        {"comments", "// head\na { b c // note\n // line\n d \"x//y\" }", "a{b=\"c\" d=\"x//y\"}"},
        {"no whitespace needed around structure", "a{b\"c\"d{e=f}}", "a{b=\"c\" d{e=\"f\"}}"},
        {"quoted structure characters are names and values",
         "\"a\" { \"{\" \"}\" \"=\" \"x\" }", "a{{=\"}\" ==\"x\"}"},
        {"= between key and value", "a { b = 1 c=\"2\" }", "a{b=#1 c=#2}"},
        {"value typing",
         "a { z 0 s 007 f 12.5 n -3 p +7 q \"42\" c 1,000 h 0x10 e \"\" l \" 5\" t \"5 \" m - }",
         "a{z=#0 s=\"007\" f=\"12.5\" n=#-3 p=#7 q=#42 c=\"1,000\" h=\"0x10\" e=\"\" l=#5 "
         "t=\"5 \" m=\"-\"}"},
        {"the 32-bit range", "a { max 2147483647 min -2147483648 big 2147483648 neg -2147483649 }",
         "a{max=#2147483647 min=#-2147483648 big=\"2147483648\" neg=\"-2147483649\"}"},
        {"inline and heap strings", "a { s7 abcdefg s8 abcdefgh }", "a{s7=\"abcdefg\" s8=\"abcdefgh\"}"},
        {"nested blocks and peers", "a { b { c { d 1 } } e 2 } f { } g { h i }",
         "a{b{c{d=#1}} e=#2} f{} g{h=\"i\"}"},
        {"conditionals after values", "a { k1 v [$WIN32] k2 v [$X360] k3 v [!$X360] }",
         "a{k1=\"v\" k3=\"v\"}"},
        {"a true conditional replaces the first earlier key", "a { k one k two [$WIN32] }",
         "a{k=\"two\"}"},
        {"duplicate keys without one stay", "a { dupKey one DUPKEY two }",
         "a{dupKey=\"one\" dupKey=\"two\"}"},
        {"a false conditional keeps the earlier key", "a { k one k two [$X360] }", "a{k=\"one\"}"},
        {"conditional before a block", "a { blk [$POSIX] { x 1 } after 2 }", "a{after=#2}"},
        {"conditional after a block's } is the next key's name",
         "a { b { x 1 } [$X360] v }", "a{b{x=#1} [$X360]=\"v\"}"},
        {"conditional after the key name and =", "a { k [$X360] = v w [$WIN32] = v }",
         "a{w=\"v\"}"},
        {"conditional after = replaces the earlier key", "a { k one k = [$WIN32] two }",
         "a{k=\"two\"}"},
        {"false conditional after =", "a { k one k = [$X360] two }", "a{k=\"one\"}"},
        {"a false first top-level key", "first [$X360] { x 1 } second { y 2 }", "second{y=#2}"},
        {"a false top-level key between others", "a { } b [$X360] { x 1 } c { y 2 }",
         "a{} c{y=#2}"},
        {"a true top-level conditional", "a [$WIN32] { x 1 }", "a{x=#1}"},
        {"empty text", "", "root{}"},
        {"only a comment", "  // nothing\n", "root{}"},
        {"a 0 byte between top-level keys ends the text", std::string("a { b 1 }\0c { }", 15),
         "a{b=#1}"},
        {"a bare word with brackets in the wrong order", "a { b c]d[ }", "a{b=\"c]d[\"}"},
        {"escapes are off: a backslash before a quote is kept", "a { b \"x\\\" c \"}\" }",
         "a{b=\"x\\\" c=\"}\"}"},
    };
    for (const Case& c : cases)
    {
        // Each text is parsed into a fresh root, and the first warning is printed with a failure
        // to show why.
        const ParseResult r = Parse(c.text);
        EXPECT_EQ(c.tree, r.tree) << c.pszName;
        EXPECT_TRUE(r.bOk) << c.pszName << ": " << (r.warnings.empty() ? "" : r.warnings[0]);
    }
}

TEST(KeyValuesParse, MalformedTextsReportAnErrorAndKeepWhatWasRead)
{
    // Every malformed text fails but keeps the nodes read before the error. Reading sometimes
    // resumes afterwards, so later tokens turn into top-level keys, as in "a b { c 1 }" giving
    // "a{} {{} 1{}". The last assertion is always the generic one naming resource res.
    struct Case
    {
        std::string text;
        std::string tree;
        std::string error; // the first error's message
    } const cases[] = {
        {"a { b 1 c 2", "a{b=#1 c=#2}", "RecursiveLoadFromBuffer:  got EOF instead of keyname"},
        {"a { b { c 1 ", "a{b{c=#1}}", "RecursiveLoadFromBuffer:  got EOF instead of keyname"},
        {std::string("a { b 1 \0 c 2 }", 15), "a{b=#1}", "RecursiveLoadFromBuffer:  got empty keyname"},
        {"a { \"\" 1 }", "a{} 1{}", "RecursiveLoadFromBuffer:  got empty keyname"},
        {"a { b", "a{b{}}", "RecursiveLoadFromBuffer:  got NULL key"},
        {"a { b = ", "a{b{}}", "RecursiveLoadFromBuffer:  got NULL key"},
        {"a { b } c { d 1 }", "a{b{}} c{d=#1}", "RecursiveLoadFromBuffer:  got } in key"},
        {"a { b [$WIN32] [$X360] c 1 }", "a{b{}} c{} }{}",
         "RecursiveLoadFromBuffer:  got conditional between key and value"},
        {"a b { c 1 }", "a{} {{} 1{}", "LoadFromBuffer: missing {   (current key: 'a')"},
        {"a", "a{}", "LoadFromBuffer: missing {   (current key: 'a')"},
        {"a { } #include", "a{}", "#include is NULL "},
        {"a { b \"unterminated } c { }", "a{b=\"unterminated } c { }\"}",
         "RecursiveLoadFromBuffer:  got EOF instead of keyname"},
    };
    for (const Case& c : cases)
    {
        const ParseResult r = Parse(c.text);
        EXPECT_FALSE(r.bOk) << c.text;
        EXPECT_EQ(c.tree, r.tree) << c.text;
        EXPECT_EQ(c.error, FirstErrorMessage(r)) << c.text;
        ASSERT_FALSE(r.assertions.empty()) << c.text;
        EXPECT_EQ("Assertion Failed: Error while parsing text KeyValues for resource res",
                  r.assertions.back());
    }
}

TEST(KeyValuesParse, ErrorReportsShowOffsetAndKeyPathAndOnlyTheFirstIsPrinted)
{
    // Offset 7 is just past the '}' of this seven-character text. The key path "a, " lists the
    // keys still open.
    const ParseResult r = Parse("a { b }");
    ASSERT_EQ(1u, r.warnings.size());
    EXPECT_EQ("KeyValues Error: RecursiveLoadFromBuffer:  got } in key in file res [offset: 7]\n"
              "a, \n",
              r.warnings[0]);

    // Levels left behind show in (* *); two errors, one printed.
    const std::string text = "a { b { c 1 } } x } y";
    // The stray '}' sits at index 18, so offset 19 is just past it. a and b are already closed and
    // show starred. The later missing '{' for y is a second error that is not printed.
    const ParseResult r2 = Parse(text);
    ASSERT_EQ(1u, r2.warnings.size());
    EXPECT_EQ("KeyValues Error: LoadFromBuffer: missing {   (current key: 'x') in file res "
              "[offset: 19]\n(*a*), (*b*), \n",
              r2.warnings[0]);
    EXPECT_EQ("a{b{c=#1}} x{} y{}", r2.tree);

    // A key path longer than a message may be is cut, not dropped.
    std::string deep;
    for (int i = 0; i < 10; ++i)
        deep += std::string(1000, static_cast<char>('a' + i)) + " { ";
    const ParseResult r3 = Parse(deep);
    ASSERT_EQ(1u, r3.warnings.size());
    EXPECT_EQ(0u, r3.warnings[0].find("KeyValues Error: RecursiveLoadFromBuffer:  got EOF"));
    EXPECT_EQ(4000u, r3.warnings[0].size());
}

TEST(KeyValuesParse, TheFirstErrorIsPlacedByLineAndColumnWithWhatWasExpected)
{
    // Line and column are 1-based. In the first case "  b }" puts the '}' in column 5. In the case
    // with 50 x's, the quote opens at column 7, the x's fill 8 to 57, and the '}' lands at 62. A
    // long found token is cut and ends with "...".
    const struct
    {
        std::string text;
        int nLine, nColumn;
        const char* pszExpected;
        const char* pszFound;
    } cases[] = {
        {"a\n{\n  b }\n", 3, 5, "a value or '{' after the key \"b\"", "'}'"},
        {"a { b", 1, 6, "a value or '{' after the key \"b\"", "the end of the text"},
        {"\"q\"\n{\n  \"mount\"\n  {\n    \"1\" \"x\"\n", 6, 1,
         "a key name, or the '}' that closes \"mount\" (opened on line 4)", "the end of the text"},
        {"a b { c 1 }", 1, 3, "'{' after the key \"a\"", "\"b\""},
        {"a { b [$WIN32] [$X360] c 1 }", 1, 16, "a value after the key \"b\", before any conditional",
         "\"[$X360]\""},
        {"a { \"\" 1 }", 1, 5, "a key name in \"a\"", "\"\""},
        {"a { } #include", 1, 15, "a file name after #include", "the end of the text"},
        // One '}' too many: the place is the stray '}', not the end of the text.
        {"a\n{\n  b 1 }\n}\n", 4, 1, "a key name: this '}' closes no section (one '}' too many?)", "'}'"},
        // A byte-order mark takes no column, CR LF ends a line, a character of
        // several bytes is one column, a comment is skipped.
        {"\xEF\xBB\xBF" "a\r\n{ // \xC3\xBC\n \"\xC3\xBC\" }", 3, 6,
         "a value or '{' after the key \"\xC3\xBC\"", "'}'"},
        {"a { b \"" + std::string(50, 'x') + "\" c } ", 1, 62, "a value or '{' after the key \"c\"", "'}'"},
        {"a { b } " + std::string(50, 'y'), 1, 7, "a value or '{' after the key \"b\"", "'}'"},
        {"a b" + std::string(50, 'y'), 1, 3, "'{' after the key \"a\"",
         "\"byyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...\""},
    };
    for (const auto& c : cases)
    {
        SpewCapture spew;
        CUtlBuffer buf(0, 0, CUtlBuffer::TEXT_BUFFER);
        buf.Put(c.text.data(), static_cast<int>(c.text.size()));
        KeyValues* pRoot = new KeyValues("root");
        KeyValuesParseError error;
        // The three-argument LoadFromBuffer fills the KeyValuesParseError with the place and
        // wording of the first error.
        EXPECT_FALSE(pRoot->LoadFromBuffer("res", buf, &error)) << c.text;
        pRoot->Destroy();
        EXPECT_EQ(c.nLine, error.nLine) << c.text;
        EXPECT_EQ(c.nColumn, error.nColumn) << c.text;
        EXPECT_EQ(c.pszExpected, error.expected) << c.text;
        EXPECT_EQ(c.pszFound, error.found) << c.text;
    }
}

TEST(KeyValuesParse, IncludeIsRefusedWithAnAssertion)
{
    // The directive is recognised in upper case too. It is skipped with an assertion, and the
    // parse still succeeds and reads the key after it.
    const ParseResult r = Parse("#INCLUDE \"other.txt\"\na { b 1 }");
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ("a{b=#1}", r.tree);
    const std::vector<std::string> expected = {
        "Assertion Failed: KeyValues don't support #include anymore, file \"res\""};
    EXPECT_EQ(expected, r.assertions);
}

TEST(KeyValuesParse, ABufferOutsideTextModeIsReportedAndParsedAnyway)
{
    SpewCapture spew;
    const char text[] = "a{b{}}";
    // Six is the text's length without its terminator. The buffer is read-only rather than a text
    // buffer, so the flag assertion fires, yet the parse succeeds.
    CUtlBuffer buf(text, 6, CUtlBuffer::READ_ONLY);
    KeyValues* pRoot = new KeyValues("root");
    EXPECT_TRUE(pRoot->LoadFromBuffer("res", buf));
    EXPECT_EQ("a{b{}}", Dump(pRoot));
    pRoot->Destroy();
    ASSERT_FALSE(spew.AssertionMessages().empty());
    EXPECT_EQ("Assertion Failed: buf.GetFlags() & CUtlBuffer::TEXT_BUFFER",
              spew.AssertionMessages().front());
}

TEST(KeyValuesParse, LongTokensAreCutAt262143Characters)
{
    // 10 characters past 0x40000. Both token forms are cut to 0x3FFFF characters, and the
    // following "c 1" is still read. Only the bare form reports " ReadToken overflow", leading
    // blank included, and fails.
    const std::string longWord(0x40000 + 10, 'w');
    const ParseResult bare = Parse("a { b " + longWord + " c 1 }");
    EXPECT_FALSE(bare.bOk);
    EXPECT_EQ(" ReadToken overflow", FirstErrorMessage(bare));
    EXPECT_EQ("a{b=\"" + std::string(0x3FFFF, 'w') + "\" c=#1}", bare.tree);

    const ParseResult quoted = Parse("a { b \"" + longWord + "\" c 1 }");
    EXPECT_TRUE(quoted.bOk) << "quoted strings are cut without an error";
    EXPECT_EQ("a{b=\"" + std::string(0x3FFFF, 'w') + "\" c=#1}", quoted.tree);
}

TEST(KeyValuesParse, KeyNamesOf1023CharactersGetTheEmptyName)
{
    // 1022 characters is the longest name kept. At 1023 the node gets the empty name and an
    // assertion, while the value and the parse's success survive.
    const std::string ok(1022, 'n');
    const std::string tooLong(1023, 'm');
    const ParseResult r = Parse("a { " + ok + " 1 " + tooLong + " 2 }");
    EXPECT_TRUE(r.bOk);
    EXPECT_EQ("a{" + ok + "=#1 =#2}", r.tree);
    const std::vector<std::string> expected = {
        "Assertion Failed: CKeyValuesSystem::AddStringToPool: key name too long (1024 chars)"};
    EXPECT_EQ(expected, r.assertions);
}

TEST(KeyValuesParse, DeepNestingIsReadAndFreedWithoutRecursion)
{
    // 200000 nested blocks. Success here shows loading and Destroy cope with this depth.
    constexpr int kDepth = 200000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "k{";
    text += "v 1";
    for (int i = 0; i < kDepth; ++i)
        text += "}";
    SpewCapture spew;
    CUtlBuffer buf(0, 0, CUtlBuffer::TEXT_BUFFER);
    buf.PutString(text.c_str());
    KeyValues* pRoot = new KeyValues("root");
    EXPECT_TRUE(pRoot->LoadFromBuffer("deep", buf));
    int nDepth = 0;
    KeyValues* p = pRoot;
    // The root itself is the outermost k, so the walk down through block children counts kDepth -
    // 1 steps. It stops at the innermost k, whose first child v is an int.
    while (p->FirstChild() && p->FirstChild()->Type() == KeyValues::TYPE_NONE)
    {
        p = p->FirstChild();
        ++nDepth;
    }
    EXPECT_EQ(kDepth - 1, nDepth);
    EXPECT_EQ(1, KeyValues::ValueAsInt(p->LookupKey("v"), 0));
    pRoot->Destroy();
}

TEST(KeyValuesParse, EscapeSequencesAreReadWhenTheRootAsksForThem)
{
    SpewCapture spew;
    CUtlBuffer buf(0, 0, CUtlBuffer::TEXT_BUFFER);
    buf.PutString("a { b \"x\\\"y\\n\" c { d \"\\t\" } }");
    KeyValues* pRoot = new KeyValues("root");
    // Must be set before loading: with it, \" \n and \t are decoded, while the earlier case
    // without it keeps the backslash.
    pRoot->SetUsesEscapeSequences(true);
    EXPECT_TRUE(pRoot->LoadFromBuffer("res", buf));
    EXPECT_EQ("a{b=\"x\"y\n\" c{d=\"\t\"}}", Dump(pRoot));
    EXPECT_TRUE(pRoot->LookupKey("c/d")->UsesEscapeSequences()) << "inherited";
    pRoot->Destroy();
}

TEST(KeyValuesParse, LoadingAgainReplacesTheTreeAndKeepsOldPeers)
{
    SpewCapture spew;
    KeyValues* pRoot = new KeyValues("root");
    // Both texts load into the same root object, without destroying it in between.
    for (const char* pszText : {"a { x 1 } b { }", "c { y 2 } d { }"})
    {
        CUtlBuffer buf(0, 0, CUtlBuffer::TEXT_BUFFER);
        buf.PutString(pszText);
        EXPECT_TRUE(pRoot->LoadFromBuffer("res", buf));
    }
    // The second parse rebuilt the root and put its new peer in front of the
    // first parse's peer: nothing is lost or leaked.
    EXPECT_EQ("c{y=#2} d{} b{}", Dump(pRoot));
    pRoot->Destroy();
}

// ---------------------------------------------------------------------------
// Accessors

namespace
{
KeyValues* ParseOrDie(const std::string& text)
{
    // The root is kept for the caller, who must Destroy it. A failed parse is recorded as a test
    // failure, but the root is still returned.
    KeyValues* pRoot = nullptr;
    const ParseResult r = Parse(text, &pRoot);
    EXPECT_TRUE(r.bOk) << text;
    return pRoot;
}
} // namespace

TEST(KeyValuesAccess, LookupKeyFindsPathsAndCreatesMissingKeys)
{
    KeyValues* pRoot = ParseOrDie("a { b { c 1 } b { c 2 } v \"x\" }");
    // A null or empty path returns the node itself. Lookup ignores case ("B/C" finds b/c), returns
    // the first of duplicate keys, and allows a trailing '/', but an empty segment as in "b//c"
    // finds nothing.
    EXPECT_EQ(pRoot, pRoot->LookupKey(nullptr));
    EXPECT_EQ(pRoot, pRoot->LookupKey(""));
    EXPECT_EQ(1, KeyValues::ValueAsInt(pRoot->LookupKey("B/C"), 0)) << "the first b";
    EXPECT_EQ(pRoot->LookupKey("b"), pRoot->LookupKey("b/"));
    EXPECT_EQ(nullptr, pRoot->LookupKey("b/missing"));
    EXPECT_EQ(nullptr, pRoot->LookupKey("v/x")) << "a value has no children";
    EXPECT_EQ(nullptr, pRoot->LookupKey("neverpooledname123"));
    EXPECT_EQ(nullptr, pRoot->LookupKey("b//c"));

    // With create set, every missing level of the path is added as an empty block, so the same
    // path then finds the new node.
    KeyValues* pNew = pRoot->LookupKey("x/y/z", true);
    ASSERT_NE(nullptr, pNew);
    EXPECT_STREQ("z", pNew->Name());
    EXPECT_EQ(pNew, pRoot->LookupKey("x/y/z"));
    // Creating below a value turns it into a block.
    KeyValues* pUnder = pRoot->LookupKey("v/w", true);
    ASSERT_NE(nullptr, pUnder);
    EXPECT_EQ(KeyValues::TYPE_NONE, pRoot->LookupKey("v")->Type());
    EXPECT_EQ("a{b{c=#1} b{c=#2} v{w{}} x{y{z{}}}}", Dump(pRoot));

    SpewCapture spew;
    const std::string tooLong(1500, 'q');
    // A 1500-character segment is past the 1023-character name limit seen in the parse tests, so
    // nothing is created and nullptr comes back.
    EXPECT_EQ(nullptr, pRoot->LookupKey((tooLong + "/r").c_str(), true));
    pRoot->Destroy();
}

TEST(KeyValuesAccess, ValueChildrenAndPeersSkipBlocks)
{
    // Blocks are skipped by both accessors: only keys 1 and 2, whose values are "one" and 2, are
    // value children.
    KeyValues* pRoot = ParseOrDie("mount { blk { } 1 \"one\" blk2 { } 2 2 blk3 { } }");
    KeyValues* pFirst = pRoot->FirstValueChild();
    ASSERT_NE(nullptr, pFirst);
    EXPECT_STREQ("1", pFirst->Name());
    KeyValues* pSecond = pFirst->NextValuePeer();
    ASSERT_NE(nullptr, pSecond);
    EXPECT_STREQ("2", pSecond->Name());
    EXPECT_EQ(nullptr, pSecond->NextValuePeer());
    EXPECT_EQ(nullptr, pFirst->FirstValueChild()) << "a value has no children";
    EXPECT_EQ(nullptr, pRoot->LookupKey("blk")->FirstValueChild());
    pRoot->Destroy();
}

TEST(KeyValuesAccess, ValuesReadAsStringIntAndBool)
{
    // In the cases, ValueAsInt reads leading digits ("12abc" gives 12), hex ("0x10" gives 16) and
    // a quoted character ("'a'" gives 97). It falls back to the default only for empty text,
    // blocks and missing keys. ValueAsBool is true for "TRUE" in any case and for non-zero
    // numbers.
    KeyValues* pRoot = ParseOrDie(
        "a { i 42 s \"hello\" long \"a string longer than eight\" hex 0x10 chr \"'a'\" num "
        "\"12abc\" e \"\" t TRUE f False two 2 yes yes zero 0 blk { } }");
    struct Case
    {
        const char* pszKey;
        const char* pszString; // ValueAsString("dflt")
        int nInt;              // ValueAsInt(-1)
        bool bBoolDefaultTrue; // ValueAsBool(true)
        bool bBoolDefaultFalse;
    } const cases[] = {
        {"i", "42", 42, true, true},
        {"s", "hello", 0, false, false},
        {"long", "a string longer than eight", 0, false, false},
        {"hex", "0x10", 16, true, true},
        {"chr", "'a'", 97, true, true},
        {"num", "12abc", 12, true, true},
        {"e", "", -1, true, false},
        {"t", "TRUE", 0, true, true},
        {"f", "False", 0, false, false},
        {"two", "2", 2, true, true},
        {"yes", "yes", 0, false, false},
        {"zero", "0", 0, false, false},
        {"blk", "dflt", -1, true, false},
        {"missing", "dflt", -1, true, false},
    };
    for (const Case& c : cases)
    {
        KeyValues* pKey = pRoot->LookupKey(c.pszKey);
        EXPECT_EQ(c.nInt, KeyValues::ValueAsInt(pKey, -1)) << c.pszKey;
        EXPECT_EQ(c.bBoolDefaultTrue, KeyValues::ValueAsBool(pKey, true)) << c.pszKey;
        EXPECT_EQ(c.bBoolDefaultFalse, KeyValues::ValueAsBool(pKey, false)) << c.pszKey;
        EXPECT_STREQ(c.pszString, KeyValues::ValueAsString(pKey, "dflt")) << c.pszKey;
    }
    // Reading an int as text turns the node into a string node.
    EXPECT_EQ(KeyValues::TYPE_STRING, pRoot->LookupKey("i")->Type());
    EXPECT_EQ(42, pRoot->LookupKey("i")->ValueAsInt());
    pRoot->Destroy();
}

TEST(KeyValuesAccess, SettingValuesReplacesWhatWasThere)
{
    KeyValues* pRoot = ParseOrDie("a { b { c 1 } s short l \"a longer string\" }");
    KeyValues* pB = pRoot->LookupKey("b");
    pB->SetIntValue(-5); // frees the children
    EXPECT_EQ(-5, pB->ValueAsInt());
    EXPECT_EQ(nullptr, pB->FirstChild());
    // A node's own text given back to it.
    for (const char* pszKey : {"s", "l"})
    {
        KeyValues* pKey = pRoot->LookupKey(pszKey);
        const std::string before = pKey->ValueAsString();
        pKey->SetStringValue(pKey->ValueAsString());
        EXPECT_EQ(before, pKey->ValueAsString());
    }
    // SetTypedValue types the text as the parser does, so "17" makes an int node.
    pRoot->LookupKey("l")->SetTypedValue("17");
    EXPECT_EQ(KeyValues::TYPE_INT, pRoot->LookupKey("l")->Type());
    // A null string gives an empty string value, so ValueAsString answers "" rather than the
    // default "x".
    pRoot->LookupKey("s")->SetStringValue(nullptr);
    EXPECT_STREQ("", pRoot->LookupKey("s")->ValueAsString("x"));
    pRoot->Destroy();
}

TEST(KeyValuesAccess, AMountListReadsAsTheMountingCodeReadsIt)
{
    // [$WINDOWS] keeps path 2 and [$X360] drops path 3. "SpewFileIO" is then found under the
    // lower-case name and its "1" reads as true.
    KeyValues* pRoot =
        ParseOrDie("\"qars\"\n{\n\t\"mount\"\n\t{\n\t\t\"1\"\t\"qars\\base\"\n\t\t\"2\"\t\"qars\\"
                   "dlc\" [$WINDOWS]\n\t\t\"3\"\t\"qars\\x360\" [$X360]\n\t}\n\t\"SpewFileIO\"\t\"1\"\n}\n");
    std::vector<std::string> paths;
    for (KeyValues* p = pRoot->LookupKey("mount")->FirstValueChild(); p; p = p->NextValuePeer())
        paths.push_back(KeyValues::ValueAsString(p, ""));
    EXPECT_EQ((std::vector<std::string>{"qars\\base", "qars\\dlc"}), paths);
    EXPECT_TRUE(KeyValues::ValueAsBool(pRoot->LookupKey("spewfileio"), false));
    pRoot->Destroy();
}
