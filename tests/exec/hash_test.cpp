// The command hash table: buckets, lookups, copies, staleness and listing.
#include <gtest/gtest.h>

#include "exec/hash.h"
#include "exec/search.h"
#include "harness/output_capture.h"
#include "platform/dos.h"

namespace {

struct HashTable : ::testing::Test {
    // The table is shared by the whole process. Dropping it lets each test start with none, which
    // the first lookup and the empty listing rely on.
    void TearDown() override { hash_discard(); }
};

// The caller has to give the bucket, so it is worked out from the same name here. The table owns
// the entry; the pointer is good only until the entry is removed or the table dropped.
hash_entry* add(const char* name, const char* path, std::int16_t cost, std::uint8_t flags,
                std::int16_t hits = 0) {
    hash_entry* e = hash_enter(name, path, cost, hash_bucket(name));
    e->flags = flags;
    e->hits = hits;
    return e;
}

TEST_F(HashTable, BucketIsTheWrappingProductOfTheBytes) {
    EXPECT_EQ(hash_bucket(""), 0);
    // The result is the low six bits of the product: 97 is 64 + 33. For "ab", 17915 is 279 * 64 +
    // 59.
    EXPECT_EQ(hash_bucket("a"), 33);
    EXPECT_EQ(hash_bucket("ab"), 59);  // (97 * 12345 + 98) mod 65536 = 17915
    EXPECT_LT(hash_bucket("\xff\xff\xff\xff\xff\xff"), 64);
}

TEST_F(HashTable, LookupIgnoresCaseWithinTheNamesBucket) {
    EXPECT_EQ(hash_lookup("prog"), nullptr);  // no table yet
    hash_entry* e = add("prog", ".\\PROG.COM", 0, SEARCH_HASHED);
    EXPECT_EQ(hash_lookup("prog"), e);
    // The bytes decide the bucket: another spelling is found only when it
    // lands in the same one.
    hash_entry* other = hash_lookup("PROG");
    // By the formula checked above both spellings land in bucket 32: changing the case of one
    // letter moves the bucket by 32, and four such moves cancel out.
    if (hash_bucket("PROG") == hash_bucket("prog")) EXPECT_EQ(other, e);
    else EXPECT_EQ(other, nullptr);
    hash_remove(e);
    // The entry is gone after the removal, so the check goes by name and not through the old
    // pointer.
    EXPECT_EQ(hash_lookup("prog"), nullptr);
}

TEST_F(HashTable, NewEntriesGoToTheHeadOfTheirChain) {
    // Two names with the same bucket: the newer is listed first.
    std::string a = "a", b;
    // The names are tried in order until one shares bucket 33 with "a"; by the formula above the
    // first is "ed". The outer loop stops as soon as b is filled.
    for (char c = 'b'; c <= 'z' && b.empty(); ++c) {
        for (char d = 'a'; d <= 'z'; ++d) {
            std::string n = {c, d};
            if (hash_bucket(n.c_str()) == hash_bucket("a")) {
                b = n;
                break;
            }
        }
    }
    ASSERT_FALSE(b.empty());
    add(a.c_str(), "A.COM", 1, SEARCH_HASHED);
    add(b.c_str(), "B.COM", 1, SEARCH_HASHED);
    EXPECT_EQ(command_hash->buckets[hash_bucket("a")]->name, b);

    harness::output_capture out(1);
    hash_list();
    EXPECT_EQ(out.text(),
              "hits    cost    command\n"
              "0       1       B.COM\n"
              "0       1       A.COM\n");
}

TEST_F(HashTable, ListingLayout) {
    {
        harness::output_capture out(1);
        hash_list();
        EXPECT_EQ(out.text(), "hits    cost    command\n");
    }
    add("near", ".\\NEAR.COM", 0, SEARCH_HASHED | SEARCH_RELATIVE, 12);
    add("far", "C:\\BIN\\FAR.EXE", 3, SEARCH_HASHED | SEARCH_EXE, 2);
    harness::output_capture out(1);
    hash_list();
    std::string text = out.text();
    // A star after the hits marks an entry with SEARCH_RELATIVE. The two lines are looked for
    // separately because their order depends on the buckets.
    EXPECT_NE(text.find("\n12*     0       .\\NEAR.COM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n2       3       C:\\BIN\\FAR.EXE\n"), std::string::npos) << text;
}

TEST_F(HashTable, CopyKeepsEveryFieldAndTheOrder) {
    add("x", "X1", 1, SEARCH_HASHED);
    // Entering a name again adds a second entry at the head of the chain, so X2 comes before X1
    // and a copy that reversed the chain would be noticed.
    add("x", "X2", 2, SEARCH_HASHED | SEARCH_RELATIVE, 5);
    std::unique_ptr<hash_table> copy = hash_copy(command_hash.get());
    const hash_entry* first = copy->buckets[hash_bucket("x")].get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->path, "X2");
    EXPECT_EQ(first->hits, 5);
    EXPECT_EQ(first->cost, 2);
    EXPECT_EQ(first->flags, SEARCH_HASHED | SEARCH_RELATIVE);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->path, "X1");
    EXPECT_EQ(hash_copy(nullptr), nullptr);

    // The pointer named first leads into the copy, so it is not used after this move.
    find_command(std::move(copy));  // the free form leaves the table alone
    EXPECT_NE(hash_lookup("x"), nullptr);
}

TEST_F(HashTable, DirectoryChangeMakesOnlyRelativeEntriesStale) {
    hash_entry* near = add("near", ".\\NEAR.COM", 0, SEARCH_HASHED | SEARCH_RELATIVE);
    hash_entry* far = add("far", "C:\\BIN\\FAR.COM", 1, SEARCH_HASHED);
    // An arbitrary value that both calls below must leave unchanged.
    dos_errno = 13;
    find_command(nullptr, "", "");
    EXPECT_EQ(dos_errno, 13);
    EXPECT_TRUE(near->flags & SEARCH_STALE);
    EXPECT_FALSE(far->flags & SEARCH_STALE);

    // This form drops the whole table, so near and far must not be used from here on.
    find_command(nullptr, nullptr, nullptr);
    EXPECT_EQ(command_hash, nullptr);
    EXPECT_EQ(dos_errno, 13);
    // The error number is global; it is cleared so that later tests do not see the 13.
    dos_errno = 0;
}

}  // namespace
