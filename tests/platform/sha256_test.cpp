// SHA-256 against the FIPS 180-4 examples, and a million bytes fed in
// uneven pieces (the block and padding boundaries are where it breaks).
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include "platform/stable_hash.h"
#include "support/temp_dir.h"

namespace {

using repex::Sha256;

std::string Hex(std::string_view bytes) {
    Sha256 sha;
    sha.Update(bytes);
    return sha.FinishHex();
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Hex(std::string(64, 'a')),
              "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(Sha256, PiecesAndFilesGiveTheDigestOfTheWhole) {
    const std::string million(1000000, 'a');
    Sha256 sha;
    for (size_t at = 0, step = 1; at < million.size(); at += step, step = step * 3 % 1000 + 1)
        sha.Update(std::string_view(million).substr(at, step));
    const std::string expected = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    EXPECT_EQ(sha.FinishHex(), expected);

    repex::test::TempDir dir;
    std::string hex;
    uint64_t size = 0;
    ASSERT_TRUE(repex::Sha256OfFile(dir.Write("a", million), hex, size));
    EXPECT_EQ(hex, expected);
    EXPECT_EQ(size, million.size());
    EXPECT_FALSE(repex::Sha256OfFile((dir / "missing").string(), hex, size));
}

TEST(StableHash, IsFnv1a) {
    // Shards are cut by this value on every machine: it must never change.
    EXPECT_EQ(repex::Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(repex::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(repex::Fnv1a64("foobar"), 0x85944171f73967e8ull);
}

} // namespace
