// Function listings, byte for byte, from trees the parser builds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builtins/listing.h"
#include "exec/function.h"
#include "harness/harness.h"
#include "parser/parser.h"
#include "parser/tree.h"
#include "platform/dos.h"

namespace {

// Compares the text print_function writes for a function with whole expected strings. Source text
// goes through define, which parses it and lifts the function's body out of the tree; listing then
// prints that body to a file on a temporary drive and reads the file back. The drive is made once
// for the suite and shared through drive_, and dos_init_drives has to accept its setting before a
// listing can be opened.
class Listing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        drive_ = new harness::temp_drive();
        char message[200];
        ASSERT_EQ(dos_init_drives(drive_->drives_setting().c_str(), message, sizeof message), 0) << message;
    }
    static void TearDownTestSuite() {
        delete drive_;
        drive_ = nullptr;
    }

    // Parses `name() body` and keeps the body as the function table would.
    static function_entry define(const std::string& text) {
        function_entry entry;
        std::unique_ptr<command_node> root = parse_string(text.c_str());
        // The failure returns give back an entry whose body is still null, which callers test
        // before listing it.
        if (!root) return entry;
        command_node* name = root.get();
        command_node* holder = name->next.get();
        if (!holder || !is_function_definition(holder)) return entry;
        // The name node's sibling holds the definition. Its body is a chain that starts with the
        // opening node, and the node after that one carries the function's body.
        command_node* open = node_record(holder)->body.get();
        command_node* close = open->next.get();
        entry.name = node_record(name)->words[0];
        entry.body = std::move(node_record(close)->body);
        // The body now belongs to the entry, while the rest of the tree is freed with root on
        // return, so a link up into it would dangle.
        entry.body->up = nullptr;
        return entry;
    }

    static std::string listing(const function_entry& entry) {
        // One file serves for all listings. Truncating it keeps the tail of a longer earlier
        // listing from showing up after a shorter one.
        int fd = dos_open("C:\\LISTING", DOS_O_WRONLY | DOS_O_CREAT | DOS_O_TRUNC, 0666);
        EXPECT_GE(fd, 0);
        dos_stream* stream = stream_open_fd(fd, "wb");
        print_function(entry, stream);
        // Closed before the file is read back, so that text the stream may still hold reaches the
        // file.
        stream_close(stream);
        return drive_->read_file("LISTING");
    }

    static std::string listing_of(const std::string& text) {
        function_entry entry = define(text);
        // This text matches no expected listing, so a failed parse shows as a plain mismatch and
        // print_function does not meet a null body.
        if (!entry.body) return "(no function parsed)";
        return listing(entry);
    }

    static harness::temp_drive* drive_;
};

harness::temp_drive* Listing::drive_ = nullptr;

struct listing_case {
    const char* definition;
    const char* expected;
};

TEST_F(Listing, LayoutOfEveryConstruct) {
    // A body without braces gains them: `f() echo hi` lists as a braced block. A loop with a word
    // list puts do on its own line, while `for i do` keeps it on the header line.
    const listing_case cases[] = {
        {"f() { echo a; echo b; }", "f(){\n  echo a\n  echo b\n}"},
        {"f() { if a; then b; else c; fi; }", "f(){\n  if a\n  then\n    b\n  else\n    c\n  fi\n}"},
        {"f() { if a; then b; elif c; then d; fi; }",
         "f(){\n  if a\n  then\n    b\n  elif c\n  then\n    d\n  fi\n}"},
        {"f() { while a; do b; done; }", "f(){\n  while a\n  do\n    b\n  done\n}"},
        {"f() { until a; do b; done; }", "f(){\n  until a\n  do\n    b\n  done\n}"},
        {"f() { for i in x y; do b; done; }", "f(){\n  for i in x y\n  do\n    b\n  done\n}"},
        {"f() { for i do b; done; }", "f(){\n  for i do\n    b\n  done\n}"},
        {"f() { case w in p1|p2) l;; p3) l2;; esac; }",
         "f(){\n  case w in\n    p1 | p2)\n      l\n    ;;\n    p3)\n      l2\n    ;;\n  esac\n}"},
        {"f() { a && b || c | d; }", "f(){\n  a && b || c | d\n}"},
        {"f() { a | b && c; }", "f(){\n  a | b && c\n}"},
        {"f() { a & b; }", "f(){\n  a &\n  b\n}"},
        {"f() { { a; }; }", "f(){\n  {\n    a\n  }\n}"},
        {"f() ( cd x; dir )", "f(){\n  ( cd x\n  dir )\n}"},
        {"f() echo hi", "f(){\n  echo hi\n}"},
    };
    for (const listing_case& c : cases) {
        EXPECT_EQ(listing_of(c.definition), c.expected) << c.definition;
    }
}

TEST_F(Listing, RedirectionsInSourceOrder) {
    // A space parts an operator from a file name but not from a descriptor: `>>log 2>&1` becomes
    // `>> log 2>&1`. Descriptor numbers appear where the source gave them.
    const listing_case cases[] = {
        {"f() { cmd >>log 2>&1; }", "f(){\n  cmd >> log 2>&1\n}"},
        {"f() { cmd <in >out 3<x 4>y; }", "f(){\n  cmd < in > out 3< x 4> y\n}"},
        {"f() { ( a ) >out; }", "f(){\n  ( a ) > out\n}"},
        // Both close forms list as the short one, which reads back as a close.
        {"f() { a 2>&- <&- >- 3<-; }", "f(){\n  a 2>- <- >- 3<-\n}"},
    };
    for (const listing_case& c : cases) {
        EXPECT_EQ(listing_of(c.definition), c.expected) << c.definition;
    }
}

TEST_F(Listing, HereDocumentShownByItsDelimiter) {
    // The texts have no file names: the delimiter stands for the body.
    function_entry entry = define("f() { cat <<EOF\nbody\nEOF\n cat <<-'X'\n\tb\n\tX\n}");
    ASSERT_TRUE(entry.body);
    EXPECT_EQ(listing(entry), "f(){\n  cat << EOF\n  cat <<- 'X'\n}");
}

}  // namespace
