// Reads the stand-in client's answers from a key-value file, for the demo:
//
//   "wexlaclient"
//   {
//       "runningapp"  "220"
//       "identity"    "76561197960265729"    // 64-bit, decimal
//       "connection"  "1"
//       "user"        "1"                    // 0: no user logged on
//       "refuse"      "WexlaUser019"         // repeatable
//       "app"                                // repeatable
//       {
//           "id"      "220"
//           "owned"   "1"
//           "ondisk"  "1"
//           "folder"  "C:\games\sample"      // UTF-8; no escapes: backslashes as written
//           "depots"  "221 222"              // separated by spaces
//       }
//   }
//
// Missing keys keep their defaults.
#include "standins/wexlaclient/standin_state.h"

#include "core/platform.h"

#include "util/keyvalues.h"
#include "util/utlbuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool ReadWholeFile(const char* pszPath, std::string& text)
{
    FILE* pFile = Plat_OpenStdioFile(pszPath, "rb");
    if (!pFile)
        return false;
    char buffer[4096];
    size_t n;
    // Reads 4096 bytes at a time until fread returns 0; the result is true once the file has
    // opened.
    while ((n = fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        text.append(buffer, n);
    fclose(pFile);
    return true;
}

uint64_t ValueAsU64(KeyValues* pKey, uint64_t uDefault)
{
    const char* pszText = KeyValues::ValueAsString(pKey, nullptr);
    // A missing key or an empty value gives uDefault; otherwise the text is read as decimal, so a
    // 17-digit identity keeps all 64 bits, and text with no leading digits gives 0.
    return pszText && *pszText ? strtoull(pszText, nullptr, 10) : uDefault;
}

void ReadApp(KeyValues* pApp, StandinClientState& state)
{
    // A block without an "id" goes to app 0.
    const uint32_t uAppId = static_cast<uint32_t>(ValueAsU64(pApp->LookupKey("id"), 0));
    StandinApp& app = state.apps[uAppId];
    // The current values are the defaults, so a key the block leaves out keeps whatever an earlier
    // script or export set.
    app.bOwned = KeyValues::ValueAsBool(pApp->LookupKey("owned"), app.bOwned);
    app.bOnDisk = KeyValues::ValueAsBool(pApp->LookupKey("ondisk"), app.bOnDisk);
    // The key's presence alone sets bHasFolder, even when its value is empty.
    if (KeyValues* pFolder = pApp->LookupKey("folder"))
    {
        app.bHasFolder = true;
        app.folder = pFolder->ValueAsString("");
    }
    if (KeyValues* pDepots = pApp->LookupKey("depots"))
    {
        app.depots.clear();
        const char* p = pDepots->ValueAsString("");
        char* pEnd = nullptr;
        // strtoul skips the blanks before each number, and the loop stops when no digits were
        // read: "221 222" gives 221, then 222, then stops; "221,222" stops after 221.
        for (unsigned long uDepot = strtoul(p, &pEnd, 10); pEnd != p; uDepot = strtoul(p, &pEnd, 10))
        {
            app.depots.push_back(static_cast<uint32_t>(uDepot));
            p = pEnd;
        }
    }
}
} // namespace

bool LoadStandinScript(const char* pszPath)
{
    std::string text;
    if (!ReadWholeFile(pszPath, text))
        return false;
    // The buffer reads text in place, and text lives until the end of this function.
    CUtlBuffer buf(text.data(), static_cast<int>(text.size()), CUtlBuffer::TEXT_BUFFER | CUtlBuffer::READ_ONLY);
    KeyValues* pRoot = new KeyValues("wexlaclient");
    bool bOk = pRoot->LoadFromBuffer(pszPath, buf);
    if (bOk)
    {
        StandinClientState& state = Standin();
        std::lock_guard<std::mutex> hold(state.lock);
        // Nothing changes when parsing fails; all values are applied under one lock, so an export
        // sees either none of them or all of them.
        state.uRunningAppId = static_cast<uint32_t>(ValueAsU64(pRoot->LookupKey("runningapp"), state.uRunningAppId));
        state.uIdentity = ValueAsU64(pRoot->LookupKey("identity"), state.uIdentity);
        state.hConnection = KeyValues::ValueAsInt(pRoot->LookupKey("connection"), state.hConnection);
        state.hUser = KeyValues::ValueAsInt(pRoot->LookupKey("user"), state.hUser);
        // The children are walked because "refuse" and "app" may repeat, and a single lookup would
        // find only one of them.
        for (KeyValues* pKey = pRoot->FirstChild(); pKey; pKey = pKey->NextPeer())
        {
            // _stricmp makes "Refuse" or "APP" count too; refusals add to those already listed.
            if (_stricmp(pKey->Name(), "refuse") == 0)
                state.refused.insert(pKey->ValueAsString(""));
            else if (_stricmp(pKey->Name(), "app") == 0 && pKey->Type() == KeyValues::TYPE_NONE)
                ReadApp(pKey, state);
        }
    }
    // The tree is destroyed on both the success and the failure path.
    pRoot->Destroy();
    return bOk;
}
