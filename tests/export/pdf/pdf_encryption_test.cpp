/*
 * Checks MD5 and RC4 against known results first, then the PDF encryption built on them. The
 * encryption cases set passwords or permissions, call Prepare, and then read the entries, the key
 * and encrypted strings, which depend on what Prepare worked out. Expected entries are either
 * rebuilt here from the two ciphers or decrypted again with the document key.
 */
#include "export/pdf/pdf_encryption.h"

#include <gtest/gtest.h>

#include "export/pdf/pdf_md5.h"
#include "export/pdf/pdf_rc4.h"

namespace repex {
namespace {

TEST(PdfCiphers, Md5AndRc4GiveThePublishedResults) {
    struct Case {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(HexText(TMD5::Digest(c.input)), c.digest);
    }
    // Fed in pieces across the 64-byte block boundary.
    TMD5 md5;
    md5.Update(std::string(60, 'a'));
    md5.Update(std::string(10, 'a'));
    EXPECT_EQ(md5.Finish(), TMD5::Digest(std::string(70, 'a')));

    std::string data = "Plaintext";
    // RC4Apply works in place. The cipher XORs the data with a key stream, so a second pass with
    // the same key restores it; the encryption tests below lean on this.
    RC4Apply("Key", data);
    EXPECT_EQ(HexText(data), "BBF316E8D940AF0AD3");
    RC4Apply("Key", data);
    EXPECT_EQ(data, "Plaintext");
}

TEST(PdfEncryption, PermissionValues) {
    TPDFPermissions noCopy = TPDFPermissions::All();
    noCopy.Exclude(TPDFPermission::ppCopy);
    // The permission bits add up to 4 + 8 + 16 + 32 = 60, so -64 + 60 = -4 allows everything.
    // Leaving out copying takes 16 away: -4 - 16 = -20.
    EXPECT_EQ(PermissionValue(TPDFPermissions::All()), -4);
    EXPECT_EQ(PermissionValue(TPDFPermissions()), -64);
    EXPECT_EQ(PermissionValue(noCopy), -20);
}

TEST(PdfEncryption, FullPermissionsWithoutPasswordsEncryptNothing) {
    TPDFEncryption e;
    EXPECT_FALSE(e.Enabled());
    EXPECT_FALSE(e.Prepare());
    EXPECT_EQ(e.FileIDHex(), "");
    EXPECT_EQ(e.EncryptString("abc", 5, 0), "abc");
    std::string s = "stream";
    e.EncryptStream(s, 5, 0);
    EXPECT_EQ(s, "stream");
}

TEST(PdfEncryption, OnlyAUserPasswordBecomesTheOwnerPasswordToo) {
    TPDFEncryption e;
    e.UserPassword = "user";
    e.Now.tm_year = 126;
    ASSERT_TRUE(e.Prepare());
    EXPECT_EQ(e.OwnerPassword, "user");
    // The /O entry is the padded user password under a key from itself.
    static const unsigned char kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                           0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                           0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                           0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
    std::string padded = "user" + std::string(reinterpret_cast<const char*>(kPad), 28);
    std::string expected = padded;
    // The key is the first 5 bytes of the digest, 40 bits, as long as the document key. With no
    // owner password given, the padded user password serves as both the source of the key and the
    // data.
    RC4Apply(TMD5::Digest(padded).substr(0, 5), expected);
    EXPECT_EQ(e.OwnerEntry(), expected);
    // The /U entry decrypts to the padding string under the document key.
    std::string u = e.UserEntry();
    RC4Apply(e.Key(), u);
    EXPECT_EQ(u, std::string(reinterpret_cast<const char*>(kPad), 32));
    EXPECT_EQ(e.Key().size(), 5u);
    EXPECT_EQ(e.FileID.size(), 16u);
}

TEST(PdfEncryption, DictionaryAndObjectEncryption) {
    TPDFEncryption e;
    TPDFPermissions noCopy = TPDFPermissions::All();
    noCopy.Exclude(TPDFPermission::ppCopy);
    e.Permissions = noCopy;
    ASSERT_TRUE(e.Prepare()); // encrypted with an empty user password
    std::string dict = e.EncryptionDictionary();
    EXPECT_EQ(dict.substr(0, 38), "<<\r\n/Filter /Standard \r\n/V 1 \r\n/R 2 \r\n");
    size_t o = dict.find("/O <"), u = dict.find("/U <");
    ASSERT_NE(o, std::string::npos);
    ASSERT_NE(u, std::string::npos);
    // Skips the four characters of "/O <" and the 64 hex digits of a 32-byte entry, so a wrong
    // length shows up as a misplaced bracket.
    EXPECT_EQ(dict.substr(o + 4 + 64, 3), ">\r\n");
    EXPECT_EQ(dict.substr(u + 4 + 64, 3), ">\r\n");
    EXPECT_EQ(dict.substr(u + 4, 64).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(dict.find("/P -20\r\n>> "), std::string::npos);

    std::string once = e.EncryptString("Hello", 7, 0);
    EXPECT_NE(once, "Hello");
    EXPECT_EQ(e.EncryptString(once, 7, 0), "Hello");
    EXPECT_NE(e.EncryptString("Hello", 8, 0), once); // the key depends on the object
    EXPECT_EQ(e.FileIDHex().size(), 32u);
}

TEST(PdfEncryption, PasswordsAreCutTo32Bytes) {
    TPDFEncryption a, b;
    // Exactly 32 bytes, which needs neither cutting nor padding; the 40 bytes of the other must
    // come down to the same.
    a.UserPassword = std::string(32, 'x');
    b.UserPassword = std::string(40, 'x');
    ASSERT_TRUE(a.Prepare());
    ASSERT_TRUE(b.Prepare());
    EXPECT_EQ(a.OwnerEntry(), b.OwnerEntry());
    EXPECT_EQ(a.Key(), b.Key());
}

} // namespace
} // namespace repex
