// The standard security handler of PDF, revision 2 with a 40-bit key: the
// document opens with the user password (which may be empty) and grants the
// chosen permissions, or with the owner password for full access. One
// instance serves one job: it computes the /O and /U entries, the document
// key and the file identifier, and encrypts every string and stream the
// writer hands it. Passwords are secrets: nothing here logs or shows them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "export/framework/device_options.h"

namespace repex {

// The signed /P value: bits 7..32 set, 3..6 for print, modify, copy and
// annotations (all four: -4, none: -64).
int32_t PermissionValue(TPDFPermissions permissions);

// Two upper-case hexadecimal digits per byte.
std::string HexText(std::string_view bytes);

class TPDFEncryption {
public:
    std::string OwnerPassword;
    std::string UserPassword;
    TPDFPermissions Permissions = TPDFPermissions::All();
    std::string IDSeed;
    // The job's time, for the identifier's time stamp.
    std::tm Now{};

    bool Enabled() const;
    // Computes entries, key and identifier; false (and nothing computed)
    // when the document is not encrypted.
    bool Prepare();

    std::string EncryptString(std::string_view s, int objectNumber, int generation) const;
    // Encrypts the whole buffer in place; nothing when not Enabled.
    void EncryptStream(std::string& stream, int objectNumber, int generation) const;

    std::string EncryptionDictionary() const;
    std::string FileIDHex() const { return HexText(FileID); }

    const std::string& OwnerEntry() const { return ownerEntry_; }
    const std::string& UserEntry() const { return userEntry_; }
    const std::string& Key() const { return key_; }
    std::string FileID; // 16 bytes, or empty when not encrypted

private:
    std::string ObjectKey(int objectNumber, int generation) const;
    std::string ownerEntry_;
    std::string userEntry_;
    std::string key_;
};

} // namespace repex
