#include "secrets/credential_store.h"

#include <string>
#include <vector>
// windows.h first: wincred.h uses its types.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

namespace secrets {
namespace {

std::wstring target_name(std::string_view engine)
{
    // A generic credential per engine, as Credential Manager lists them.
    std::wstring out = L"VelmoroBatchSRTTranslator/";
    for (const char c : engine)
        out += static_cast<wchar_t>(c);
    return out;
}

[[noreturn]] void unavailable(const char* what)
{
    throw StoreUnavailable(std::string("Windows Credential Manager refused to ") + what +
                           " (error " + std::to_string(GetLastError()) + ")");
}

} // namespace

std::string_view store_name()
{
    return "Windows Credential Manager";
}

std::optional<std::string> read_key(std::string_view engine)
{
    const std::wstring name = target_name(engine);
    PCREDENTIALW found = nullptr;
    if (!CredReadW(name.c_str(), CRED_TYPE_GENERIC, 0, &found)) {
        if (GetLastError() == ERROR_NOT_FOUND)
            return std::nullopt;
        unavailable("read the key");
    }
    std::string key(reinterpret_cast<const char*>(found->CredentialBlob),
                    found->CredentialBlobSize);
    SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
    CredFree(found);
    return key;
}

void store_key(std::string_view engine, const std::string& key)
{
    std::wstring name = target_name(engine);
    std::wstring user = L"velmoro";
    std::vector<BYTE> blob(key.begin(), key.end());
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = name.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.data();
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const BOOL written = CredWriteW(&credential, 0);
    SecureZeroMemory(blob.data(), blob.size());
    if (!written)
        unavailable("store the key");
}

bool forget_key(std::string_view engine)
{
    const std::wstring name = target_name(engine);
    if (CredDeleteW(name.c_str(), CRED_TYPE_GENERIC, 0))
        return true;
    if (GetLastError() == ERROR_NOT_FOUND)
        return false;
    unavailable("remove the key");
}

} // namespace secrets
