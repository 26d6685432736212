/*
 * Converts a game's path to UTF-8 only when it holds bytes beyond ASCII, and converts UTF-8 names
 * back into the game's own text.
 */
#include "wrapper/game_path.h"

#include "core/platform.h"

#include <cstring>

namespace
{
bool HasNonAscii(const char* psz)
{
    for (; *psz; ++psz)
        if (static_cast<unsigned char>(*psz) >= 0x80)
            return true;
    return false;
}
} // namespace

CGamePath::CGamePath(const char* pszGiven) : m_pszGiven(pszGiven)
{
    if (!pszGiven || !HasNonAscii(pszGiven))
        return;
    m_utf8 = Plat_GameTextToUtf8(pszGiven);
    // Equal output means the bytes were already UTF-8, so Utf8() keeps returning the given pointer
    // and ForEachArchiveForm tries no second form.
    m_bConverted = strcmp(m_utf8.c_str(), pszGiven) != 0;
    m_bSpeaksUtf8 = !m_bConverted;
}

std::string NameForGame(const char* pszUtf8Name, bool bGameSpeaksUtf8)
{
    return bGameSpeaksUtf8 ? std::string(pszUtf8Name) : Plat_Utf8ToGameText(pszUtf8Name);
}
