/*
 * Turns two passwords and a permission set into the entries, key and file identifier of an
 * encrypted PDF, then encrypts strings and streams with them. Prepare comes first and fills the
 * shared state: the owner entry feeds the document key, and the key makes the user entry. The
 * encrypting calls mix that key with an object's number and generation, so the same text differs
 * from object to object.
 */
#include "export/pdf/pdf_encryption.h"

#include <cstdio>

#include "export/pdf/pdf_md5.h"
#include "export/pdf/pdf_rc4.h"
#include "platform/byte_order.h"

namespace repex {

namespace {

// The fixed padding string of the standard security handler.
constexpr unsigned char kPadding[32] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string PaddingString() {
    return std::string(reinterpret_cast<const char*>(kPadding), 32);
}

std::string PadPassword(const std::string& password) {
    // A three-letter password is followed by the first 29 padding bytes, an empty one becomes the
    // whole padding, and bytes past the 32nd are ignored.
    return (password.substr(0, 32) + PaddingString()).substr(0, 32);
}

std::string TwoDigits(int v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02d", v);
    return s;
}

} // namespace

int32_t PermissionValue(TPDFPermissions permissions) {
    // The base is -64. Print and copy add 4 and 16, giving 0xFFFFFFD4, written as -44.
    uint32_t p = 0xFFFFFFC0u;
    if (permissions.Contains(TPDFPermission::ppPrint)) p |= 4;
    if (permissions.Contains(TPDFPermission::ppModify)) p |= 8;
    if (permissions.Contains(TPDFPermission::ppCopy)) p |= 16;
    if (permissions.Contains(TPDFPermission::ppModifyAnnot)) p |= 32;
    return static_cast<int32_t>(p);
}

std::string HexText(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool TPDFEncryption::Enabled() const {
    // Withholding one permission is enough to encrypt, even with both passwords empty.
    return !OwnerPassword.empty() || !UserPassword.empty() ||
           !(Permissions == TPDFPermissions::All());
}

bool TPDFEncryption::Prepare() {
    if (!Enabled()) return false;
    if (OwnerPassword.empty()) OwnerPassword = UserPassword;
    // Month, day, year, hour, second and the month once more: the stamp the
    // identifier has always been made from.
    std::string stamp = TwoDigits(Now.tm_mon + 1) + TwoDigits(Now.tm_mday) +
                        std::to_string(Now.tm_year + 1900) + TwoDigits(Now.tm_hour) +
                        TwoDigits(Now.tm_sec) + TwoDigits(Now.tm_mon + 1);
    FileID = TMD5::Digest(stamp + IDSeed);
    std::string paddedOwner = PadPassword(OwnerPassword);
    std::string paddedUser = PadPassword(UserPassword);
    // Five bytes make the 40-bit key.
    std::string ownerKey = TMD5::Digest(paddedOwner).substr(0, 5);
    ownerEntry_ = paddedUser;
    RC4Apply(ownerKey, ownerEntry_);
    std::string pBytes = LE32Bytes(static_cast<uint32_t>(PermissionValue(Permissions)));
    // A reader repeats this digest to check a password, so the order of the four parts must not
    // change.
    TMD5 md5;
    md5.Update(paddedUser);
    md5.Update(ownerEntry_);
    md5.Update(pBytes);
    md5.Update(FileID);
    key_ = md5.Finish().substr(0, 5);
    userEntry_ = PaddingString();
    RC4Apply(key_, userEntry_);
    return true;
}

std::string TPDFEncryption::ObjectKey(int objectNumber, int generation) const {
    // Five key bytes, three of the number and two of the generation, low byte first: object 258,
    // generation 0 adds 02 01 00 00 00.
    std::string material = key_;
    for (int i = 0; i < 3; ++i)
        material += char((objectNumber >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i)
        material += char((generation >> (8 * i)) & 0xFF);
    return TMD5::Digest(material).substr(0, 10);
}

std::string TPDFEncryption::EncryptString(std::string_view s, int objectNumber,
                                          int generation) const {
    std::string out(s);
    // Until Prepare has set the key, text passes through unchanged.
    if (Enabled() && !key_.empty()) RC4Apply(ObjectKey(objectNumber, generation), out);
    return out;
}

void TPDFEncryption::EncryptStream(std::string& stream, int objectNumber, int generation) const {
    if (Enabled() && !key_.empty()) RC4Apply(ObjectKey(objectNumber, generation), stream);
}

std::string TPDFEncryption::EncryptionDictionary() const {
    return "<<\r\n/Filter /Standard \r\n/V 1 \r\n/R 2 \r\n/O <" + HexText(ownerEntry_) +
           ">\r\n/U <" + HexText(userEntry_) + ">\r\n/P " +
           std::to_string(PermissionValue(Permissions)) + "\r\n>> ";
}

} // namespace repex
