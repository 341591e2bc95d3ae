// A scratch tree mounted as drives C: and D: for the platform's tests.
//
// The tree lives under /tmp when its file system keeps user.* extended
// attributes (the DOS attributes of user.DOSATTRIB need them), else in the
// working directory the test runs in, which ctest makes the build tree.
// Where neither keeps them, `xattr_supported()` is false and the tests that
// need them skip rather than fail.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos.h"

// Gives each test a fresh directory tree and leaves the process standing in the directory that
// serves as C:. SetUp creates the tree, changes into it and then hands both roots to
// dos_init_drives; TearDown leaves the tree first and then deletes it from base downward. The file
// helpers take host names relative to base and go straight to the host's calls, so a test can
// compare what the DOS layer did with what is really on disk. The current directory is shared by
// the whole process, which is why it is saved and put back.
class platform_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = scratch_parent() + "/dossh-platform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // mkdtemp has replaced the X's inside pattern itself, so only now does it hold the real
        // directory name.
        base = pattern;
        c_root = base + "/c";
        d_root = base + "/d";
        mkdir(c_root.c_str(), 0777);
        mkdir(d_root.c_str(), 0777);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd = cwd;
        ASSERT_EQ(chdir(c_root.c_str()), 0);
        std::string setting = "C=" + c_root + ";D=" + d_root;
        char message[256] = {};
        ASSERT_EQ(dos_init_drives(setting.c_str(), message, sizeof message), 0) << message;
        // Starts the test with no error set, whatever the set-up calls left behind.
        dos_errno = 0;
    }

    void TearDown() override {
        stream_flush(dos_stdout);
        (void)!chdir(saved_cwd.c_str());
        // FTW_DEPTH visits a directory after its contents, because remove needs it empty. FTW_PHYS
        // reports symbolic links as links instead of walking into what they point to.
        nftw(base.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // Host name below the scratch tree ("c/SUB/A.TXT").
    std::string host(const std::string& relative) const { return base + "/" + relative; }

    void write_file(const std::string& relative, const std::string& contents, mode_t mode = 0644) const {
        std::string name = host(relative);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        close(fd);
        // The umask trims the mode given to open, and an existing file keeps its old one, so the
        // exact mode is set here.
        chmod(name.c_str(), mode);
    }

    void make_dir(const std::string& relative) const { ASSERT_EQ(mkdir(host(relative).c_str(), 0777), 0); }

    bool exists(const std::string& relative) const {
        // lstat also counts a symbolic link whose target is missing.
        struct stat info;
        return lstat(host(relative).c_str(), &info) == 0;
    }

    std::string read_file(const std::string& relative) const {
        std::string text;
        FILE* f = std::fopen(host(relative).c_str(), "rb");
        // A missing file reads as empty text; a test that must tell the two apart also calls
        // exists.
        if (f == nullptr) return text;
        int c;
        while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
        std::fclose(f);
        return text;
    }

    bool set_dosattrib(const std::string& relative, const char* value) const {
        return setxattr(host(relative).c_str(),
                        "user.DOSATTRIB",
                        value,
                        std::char_traits<char>::length(value),
                        0) == 0;
    }

    bool xattr_supported() const {
        std::string probe = host("probe");
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        close(fd);
        bool ok = setxattr(probe.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
        unlink(probe.c_str());
        return ok;
    }

    std::string base, c_root, d_root, saved_cwd;

private:
    static bool keeps_xattrs(const std::string& directory) {
        std::string probe = directory + "/dossh-xattr-probe-" + std::to_string(getpid());
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) return false;
        close(fd);
        bool ok = setxattr(probe.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
        unlink(probe.c_str());
        return ok;
    }

    static std::string scratch_parent() {
        // Worked out once per process, on the first SetUp and before its chdir, so the working
        // directory tried here is the one the test program started in.
        static const std::string parent = [] {
            if (keeps_xattrs("/tmp")) return std::string("/tmp");
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) != nullptr && keeps_xattrs(cwd)) return std::string(cwd);
            return std::string("/tmp");
        }();
        return parent;
    }

    static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
        chmod(path, 0700);
        return remove(path);
    }
};
