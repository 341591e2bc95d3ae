// Program start in wait and overlay mode. The fixture program is this test
// binary itself: started with DOSSH_FIXTURE in its environment it does one
// small job before any test runs and ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform_fixture.h"

// Starts real child processes through dos_spawn and dos_exec and checks their arguments,
// environment, status and errors. The program names in the scratch tree are links back to this
// test binary. In such a child the initializer of fixture_done finds DOSSH_FIXTURE, lets
// run_fixture do one job and leaves through _exit, so main is never reached. The job writes to
// descriptor 1, which run has pointed at a file and reads back afterwards. DOSSH_FIXTURE must be
// unset when the tests themselves are started, or they would act as the fixture.
extern char** environ;

namespace {

// Writes to the descriptor directly, since _exit would drop anything still in a stdio buffer.
void put(const std::string& text) { (void)!write(1, text.data(), text.size()); }

// args: each argument in brackets; env: the environment; exit:N; signal:N
// (ended by that host signal); break: the console break, as the shell's own
// parent would deliver it, then the disposition this program got for it.
int run_fixture(const char* job, char** argv) {
    std::string mode = job;
    if (mode == "args") {
        for (char** a = argv + 1; *a != nullptr; ++a) put("[" + std::string(*a) + "]\n");
        return 0;
    }
    if (mode == "env") {
        for (char** e = environ; *e != nullptr; ++e) put(std::string(*e) + "\n");
        return 0;
    }
    if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
    if (mode.rfind("signal:", 0) == 0) {
        int number = std::atoi(mode.c_str() + 7);
        // An ignored signal stays ignored across exec, and raise would then do nothing. With the
        // default action back the signal ends the process, so status 99 means that it did not.
        signal(number, SIG_DFL);
        raise(number);
        return 99;
    }
    if (mode == "break") {
        // The parent is the test process, waiting inside dos_spawn at this moment.
        kill(getppid(), SIGINT);
        struct sigaction current;
        // With a null new action this only reads the current disposition.
        sigaction(SIGINT, nullptr, &current);
        put(current.sa_handler == SIG_IGN ? "ignored\n" : "default\n");
        return 0;
    }
    return 98;
}

// Runs during static initialization, before main has handed out any arguments, hence the detour
// through /proc.
const int fixture_done = [] {
    const char* job = std::getenv("DOSSH_FIXTURE");
    if (job == nullptr) return 0;
    char** argv = nullptr;
    // The arguments, from the kernel's own record of them.
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    std::string word;
    int c;
    while (f != nullptr && (c = std::fgetc(f)) != EOF) {
        // Each argument ends in a zero byte, so an empty one still counts: "prog\0\0x\0" gives
        // prog, an empty word and x.
        if (c == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(c);
        }
    }
    if (f != nullptr) std::fclose(f);
    // Pointers are taken only once words is complete, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    argv = pointers.data();
    _exit(run_fixture(job, argv));
}();

std::string self_binary() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so one byte of the buffer is kept back for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0) return "";
    buffer[n] = '\0';
    return buffer;
}

class programs : public platform_fixture {
protected:
    void SetUp() override {
        platform_fixture::SetUp();
        ASSERT_EQ(symlink(self_binary().c_str(), host("c/prog.exe").c_str()), 0);
        make_dir("c/BIN");
        // The mixed case is deliberate: tests ask for \BIN\TOOL.COM and bin\tool, and both must
        // find this name.
        ASSERT_EQ(symlink(self_binary().c_str(), host("c/BIN/Tool.Com").c_str()), 0);
    }

    // Runs a program with its output in a file; the status word, or -1.
    long run(const char* path, const char* tail, const std::vector<std::string>& environment,
             std::string* output = nullptr) {
        // Text already buffered for the real standard output must leave before descriptor 1 points
        // at the file.
        stream_flush(dos_stdout);
        int saved = dup(1);
        // The file sits in base, beside the drive roots, so it never shows up on C: or D:.
        std::string name = host("output");
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        std::vector<char*> block;
        // The block borrows the strings of environment, which outlive the call; an empty list
        // gives a block holding just the null pointer.
        for (const std::string& entry : environment) block.push_back(const_cast<char*>(entry.c_str()));
        block.push_back(nullptr);
        long status = dos_spawn(path, tail, block.data());
        dup2(saved, 1);
        close(saved);
        if (output != nullptr) *output = read_file("output");
        return status;
    }
};

}  // namespace

TEST_F(programs, command_tail_splits_like_the_c_runtime) {
    struct row {
        const char* tail;
        const char* arguments;
    };
    // Backslashes are special only before a double quote: each pair gives one, and an odd one left
    // over makes the quote literal. So \\"a b" gives \a b with the quotes grouping, while \\\"x
    // gives \"x. Single quotes group nothing, and a carriage return ends the tail.
    const row rows[] = {
        {" a b", "[a]\n[b]\n"},
        {"  \ta\t\tb  ", "[a]\n[b]\n"},
        {" \"a b\" c", "[a b]\n[c]\n"},
        {" a\"b c\"d", "[ab cd]\n"},
        {" a\\b\\", "[a\\b\\]\n"},
        {" \\\"x\\\"", "[\"x\"]\n"},
        {" \\\\\"a b\"", "[\\a b]\n"},
        {" \\\\\\\"x", "[\\\"x]\n"},
        {" \"\"", "[]\n"},
        {" 'single quotes' stay", "['single]\n[quotes']\n[stay]\n"},
        {"", ""},
        {" x\n\n", "[x]\n"},
        {" x\r y", "[x]\n"},
    };
    for (const row& r : rows) {
        std::string output;
        EXPECT_EQ(run("PROG.EXE", r.tail, {"DOSSH_FIXTURE=args"}, &output), 0) << r.tail;
        EXPECT_EQ(output, r.arguments) << r.tail;
    }
}

TEST_F(programs, the_tail_holds_126_characters) {
    // The leading space counts: 1 + 125 is the 126 that still fits, and one more x makes the 127
    // that is refused.
    std::string tail = " " + std::string(125, 'x');
    std::string output;
    EXPECT_EQ(run("prog.exe", tail.c_str(), {"DOSSH_FIXTURE=args"}, &output), 0);
    EXPECT_EQ(output, "[" + std::string(125, 'x') + "]\n");
    tail += 'x';
    EXPECT_EQ(run("prog.exe", tail.c_str(), {"DOSSH_FIXTURE=args"}), -1);
    EXPECT_EQ(dos_errno, DOS_E2BIG);
}

TEST_F(programs, environment_is_passed_unchanged) {
    std::string output;
    std::vector<std::string> environment = {"DOSSH_FIXTURE=env", "PATH=C:\\BIN;D:\\", "lower=Case", "EMPTY="};
    EXPECT_EQ(run("\\BIN\\TOOL.COM", "", environment, &output), 0);
    EXPECT_EQ(output, "DOSSH_FIXTURE=env\nPATH=C:\\BIN;D:\\\nlower=Case\nEMPTY=\n");

    // With their terminators the two strings take 18 and 32765 bytes, 32783 together, which is too
    // much for one environment block.
    std::vector<std::string> huge = {"DOSSH_FIXTURE=env", "BIG=" + std::string(32760, 'x')};
    EXPECT_EQ(run("prog.exe", "", huge), -1);
    EXPECT_EQ(dos_errno, DOS_E2BIG);
}

TEST_F(programs, names_without_extension_try_com_then_exe) {
    EXPECT_EQ(run("PROG", "", {"DOSSH_FIXTURE=exit:4"}), 4);
    EXPECT_EQ(run("bin\\tool", "", {"DOSSH_FIXTURE=exit:5"}), 5);
    ASSERT_EQ(symlink(self_binary().c_str(), host("c/prog.com").c_str()), 0);
    EXPECT_EQ(run("PROG", "", {"DOSSH_FIXTURE=exit:6"}), 6);
}

TEST_F(programs, status_word) {
    struct row {
        const char* job;
        long status;
    };
    // The host keeps the low 8 bits of an exit code, so 256 arrives as 0. Signal 2 has a status of
    // its own; the others are DOS_EXIT_SIGNAL plus the signal number.
    const row rows[] = {
        {"DOSSH_FIXTURE=exit:0", 0},
        {"DOSSH_FIXTURE=exit:255", 255},
        {"DOSSH_FIXTURE=exit:256", 0},
        {"DOSSH_FIXTURE=signal:2", DOS_EXIT_BREAK},
        {"DOSSH_FIXTURE=signal:15", DOS_EXIT_SIGNAL + 15},
        {"DOSSH_FIXTURE=signal:9", DOS_EXIT_SIGNAL + 9},
    };
    for (const row& r : rows) EXPECT_EQ(run("prog.exe", "", {r.job}), r.status) << r.job;
}

TEST_F(programs, start_failures) {
    write_file("c/TEXT.COM", "echo hello\n", 0755);
    // Without execute permission the start fails with DOS_EACCES, before the missing interpreter
    // can matter.
    write_file("c/SCRIPT.COM", "#!/nonexistent/interpreter\n", 0644);
    write_file("c/EMPTY.EXE", "", 0755);
    make_dir("c/DIR.EXE");
    struct row {
        const char* path;
        int error;
    };
    const row rows[] = {
        {"MISSING.EXE", DOS_ENOENT},
        {"MISSING", DOS_ENOENT},
        {"NUL", DOS_ENOENT},
        {"TEXT.COM", DOS_ENOEXEC},
        {"EMPTY.EXE", DOS_ENOEXEC},
        {"SCRIPT.COM", DOS_EACCES},
        {"DIR.EXE", DOS_EACCES},
        {"Q:\\X.EXE", DOS_ENOENT},
    };
    for (const row& r : rows) {
        EXPECT_EQ(run(r.path, "", {}), -1) << r.path;
        EXPECT_EQ(dos_errno, r.error) << r.path;
    }
}

TEST_F(programs, scripts_with_an_interpreter_line_start) {
    // The kernel starts the interpreter with the script's path and then the script's own
    // arguments. The interpreter is the fixture, so its args job prints the path, in the spelling
    // stored on disk, and then x.
    std::string script = "#!" + self_binary() + "\n";
    write_file("c/RUN.COM", script, 0755);
    std::string output;
    EXPECT_EQ(run("run.com", " x", {"DOSSH_FIXTURE=args"}, &output), 0);
    EXPECT_EQ(output, "[" + host("c/RUN.COM") + "]\n[x]\n");
}

TEST_F(programs, the_console_break_goes_to_the_program) {
    // Static because the handler must convert to a plain function pointer and so cannot capture a
    // local.
    static int breaks = 0;
    breaks = 0;
    dos_signal(DOS_SIGINT, [](int) { ++breaks; });
    std::string output;
    EXPECT_EQ(run("prog.exe", "", {"DOSSH_FIXTURE=break"}, &output), 0);
    EXPECT_EQ(output, "default\n");
    // The child did send this process a SIGINT, so zero shows that the wait kept it from the
    // handler.
    EXPECT_EQ(breaks, 0);
    dos_signal(DOS_SIGINT, DOS_SIG_DFL);
}

TEST_F(programs, overlay_replaces_the_process) {
    EXPECT_EQ(dos_exec("MISSING.EXE", "", nullptr), -1);
    EXPECT_EQ(dos_errno, DOS_ENOENT);

    // A successful dos_exec does not return, so it runs in a forked child and the test process
    // survives to collect the status.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char fixture[] = "DOSSH_FIXTURE=exit:7";
        char* environment[] = {fixture, nullptr};
        dos_exec("PROG.EXE", " a", environment);
        // Reached only when dos_exec failed; adding 100 keeps the error number apart from the
        // expected 7.
        _exit(100 + dos_errno);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}
