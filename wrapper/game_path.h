// A game's path at the content file system's boundary. Games pass their own
// text: legacy builds the ANSI code page, newer builds UTF-8. The file system
// works in UTF-8 (Plat_GameTextToUtf8 reads valid UTF-8 as UTF-8 and anything
// else in the ANSI code page; pure ASCII is both and is never copied).
// Archive lookups try the UTF-8 form first and then, when they differ, the
// bytes as given, so archives made elsewhere with code-page names still
// answer. Names go back to the game in a form it composes with its own text
// and hands in again (NameForGame).
#pragma once

#include "wrapper/wexla2wrapper_stdio.h"

#include <string>

class CGamePath
{
public:
    explicit CGamePath(const char* pszGiven);
    CGamePath(const CGamePath&) = delete;
    CGamePath& operator=(const CGamePath&) = delete;

    // The path in UTF-8: for disk calls and for composing with other UTF-8
    // text (the working directory, absolute forms). Null for a null path.
    const char* Utf8() const { return m_bConverted ? m_utf8.c_str() : m_pszGiven; }
    // The bytes as the game gave them.
    const char* Given() const { return m_pszGiven; }
    // True when the game's text is UTF-8 beyond ASCII: the game speaks UTF-8.
    bool SpeaksUtf8() const { return m_bSpeaksUtf8; }

    // Calls fnLookup with the archive-relative form (NormalizeArchivePath) of
    // the UTF-8 path, then, when the given bytes differ, with theirs; stops
    // at the first call that answers true and returns whether one did.
    template <typename Fn>
    bool ForEachArchiveForm(Fn fnLookup) const
    {
        char szForm[FS_PATH_SIZE];
        NormalizeArchivePath(Utf8(), szForm, sizeof(szForm));
        if (fnLookup(static_cast<const char*>(szForm)))
            return true;
        if (!m_bConverted)
            return false;
        NormalizeArchivePath(m_pszGiven, szForm, sizeof(szForm));
        return fnLookup(static_cast<const char*>(szForm));
    }

private:
    const char* m_pszGiven;
    std::string m_utf8;
    bool m_bConverted = false;
    bool m_bSpeaksUtf8 = false;
};

// A UTF-8 name (a search result, a status name) as handed back to a game: in
// UTF-8 when the game's request showed it speaks UTF-8, so that it composes
// with the game's own text; otherwise the ANSI code page where every
// character is representable there, else UTF-8 (Plat_Utf8ToGameText).
std::string NameForGame(const char* pszUtf8Name, bool bGameSpeaksUtf8);
