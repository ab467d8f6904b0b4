/*
 * Checks the MD5 hex digest function against known digests, at block-boundary lengths, and for the
 * form of its output, including a null pointer with length zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Hash.h"

namespace {

std::string md5(const std::string& text) {
    return Hash::md5_hex(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
}

struct DigestCase {
    std::string input;
    const char* digest;
};

}  // namespace

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, ReferenceSuite) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // EXPECT_EQ compares a std::string with a C string by content, and a mismatch does not stop
    // the loop, so one run reports each failing input.
    for (const DigestCase& c : cases) EXPECT_EQ(md5(c.input), c.digest) << '"' << c.input << '"';
}

// Lengths around the padding boundaries: 55 bytes still fit the bit count in
// the last block, 56 need a second one, 64 is a whole block plus padding.
// Expected values from coreutils md5sum.
TEST(Md5, PaddingBoundaries) {
    // Padding adds one 0x80 byte and an 8-byte bit count: 55 + 1 + 8 = 64 fills a block exactly,
    // while 56 + 9 = 65 spills over.
    const DigestCase cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const DigestCase& c : cases) EXPECT_EQ(md5(c.input), c.digest) << c.input.size();
}

TEST(Md5, AlwaysThirtyTwoLowerCaseHexDigits) {
    std::vector<uint8_t> bytes(1000);
    // The cast keeps the value modulo 256, so i = 7 gives 270 - 256 = 14; as 37 is odd, the first
    // 256 bytes are all different.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
    for (uint32_t length : {0u, 1u, 200u, 1000u}) {
        std::string d = Hash::md5_hex(bytes.data(), length);
        ASSERT_EQ(d.size(), 32u);
        EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos) << d;
    }
    // No bytes may be read here, and the digest must equal that of the empty string.
    EXPECT_EQ(Hash::md5_hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
}
