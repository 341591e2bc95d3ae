// Ctrl-C again and again while pipelines, substitutions, here-documents,
// copy and dir /s run: the shell comes back to its prompt, says nothing
// misleading and leaves no temporary file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "harness/case_file.h"
#include "harness/harness.h"
#include "harness/terminal_test.h"

namespace {

class InterruptStorm : public harness::terminal_test {
protected:
    void fixtures() {
        drive.write_file("BIG.TXT", std::string(1 << 20, 'x') + "\n");
        for (int i = 0; i < 20; ++i) {
            const std::string dir = "T\\D" + std::to_string(i);
            drive.make_dir(dir);
            for (int j = 0; j < 10; ++j) drive.write_file(dir + "\\F" + std::to_string(j) + ".TXT", "f\n");
        }
    }

    void storm(const std::string& command) {
        session.send(command + "\n");
        usleep(300 * 1000);
        for (int i = 0; i < 6; ++i) {
            session.send("\x03");
            usleep(60 * 1000);
        }
        EXPECT_TRUE(session.wait_for("$ ", 10000)) << command << ": " << harness::visible(session.unread());
        usleep(200 * 1000);
        session.send("echo alive\n");
        EXPECT_TRUE(session.wait_for("alive\r\n$ ", 10000))
            << command << ": " << harness::visible(session.unread());
        for (const std::string& name : drive.listing()) {
            EXPECT_FALSE(name.size() == 8 && name.compare(0, 2, "TM") == 0)
                << command << ": " << name << " left";
        }
    }
};

TEST_F(InterruptStorm, TheShellComesBackEveryTime) {
    fixtures();
    const std::vector<std::string> commands = {
        "while :; do echo x; done | { while read l; do :; done; }",
        "dtype BIG.TXT | { while read l; do :; done; }",
        "x=`while :; do echo y; done`",
        "while :; do x=`dtype BIG.TXT`; done",
        "while :; do read l <<E\nline $l\nE\ndone",
        "while :; do copy /Y BIG.TXT C.TXT >NUL; done",
        "while :; do dir /s T >NUL; done",
        "dir /s T",
    };
    for (const std::string& command : commands) storm(command);
    session.send("exit 0\n");
    EXPECT_EQ(session.finish(), 0);
    // Nothing that would send the user looking for a fault that is not there.
    for (const char* misleading : {"Error 0",
                                   "No such file",
                                   "Permission denied",
                                   "Bad file number",
                                   "Too many open files",
                                   "No space left"}) {
        EXPECT_EQ(session.output().find(misleading), std::string::npos)
            << misleading << " in " << harness::visible(session.output());
    }
    // An interrupted copy leaves no partial target: the one there is whole.
    if (drive.exists("C.TXT")) {
        EXPECT_EQ(drive.read_file("C.TXT"), drive.read_file("BIG.TXT"));
    }
}

}  // namespace
