// Test harness for dossh: temporary drives, running the shell binary, and a
// pseudo-terminal driver for interactive sessions. See README.md.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace harness {

// A fresh temporary directory tree that the shell sees as drive C: (and,
// when asked for, further drives). Removed again when the object goes.
class temp_drive {
public:
    temp_drive();
    ~temp_drive();
    temp_drive(const temp_drive&) = delete;
    temp_drive& operator=(const temp_drive&) = delete;

    // Host directory of a drive letter; the drive is created on first use.
    std::string host_dir(char letter = 'C');
    // Host path of a DOS name ("SUB\A.TXT", "D:\X"); `\` and `/` separate.
    std::string host_path(const std::string& dos_name);

    void write_file(const std::string& dos_name, const std::string& contents);
    void make_dir(const std::string& dos_name);
    // An executable fixture program: `body` is /bin/sh text.
    void write_program(const std::string& dos_name, const std::string& body);
    // The DOS attribute byte as user.DOSATTRIB ("0x21"); false when the file
    // system refuses user xattrs.
    bool set_attributes(const std::string& dos_name, unsigned attributes);
    void set_mode(const std::string& dos_name, unsigned mode);

    bool exists(const std::string& dos_name);
    std::string read_file(const std::string& dos_name);
    // Every entry below a drive's root, sorted, as DOS names relative to the
    // root; directories end with `\`.
    std::vector<std::string> listing(char letter = 'C');

    // "C=/tmp/...;D=/tmp/..." for every drive created so far.
    std::string drives_setting() const;
    const std::string& base() const { return base_; }

private:
    std::string base_;
    std::map<char, std::string> drives_;
};

// Where the temporary drives go: the first of $DOSSH_TEST_TMP, /tmp, /var/tmp
// and the build directory whose file system keeps user xattrs.
const std::string& temp_base();
bool xattrs_supported();

struct run_options {
    std::vector<std::string> args;  // after argv[0]
    std::string argv0 = "dossh";
    bool has_stdin = false;  // otherwise /dev/null
    std::string stdin_text;
    std::map<std::string, std::string> env;  // on top of DOSSH_DRIVES
    std::string cwd;                         // DOS directory on C:, "" = root
    std::string binary = DOSSH_BINARY;
    int timeout_seconds = 20;
};

struct run_result {
    std::string out;  // exactly as written (CR LF)
    std::string err;
    int status = -1;  // exit status, or 128 + signal
    bool timed_out = false;
};

run_result run_shell(temp_drive& drive, const run_options& options);

// Shorthands: `-c text`, a script given on standard input.
run_result run_command(temp_drive& drive, const std::string& text);
run_result run_stdin(temp_drive& drive, const std::string& text);

// CR LF pairs back to LF; lone carriage returns stay.
std::string from_crlf(const std::string& text);

// An interactive session on a pseudo-terminal. The terminal does not echo
// and passes output unchanged (no CR insertion), so what is read is exactly
// what the shell wrote; Ctrl-C (send "\x03") raises the console break.
class pty_session {
public:
    pty_session() = default;
    ~pty_session();
    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    bool start(temp_drive& drive, const run_options& options);
    void send(const std::string& text);
    // Waits until `text` appears in the output after what earlier waits
    // consumed; consumes through it. false on timeout or end of output.
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Everything read so far, and what came after the last wait.
    const std::string& output() const { return output_; }
    std::string unread() const { return output_.substr(consumed_); }
    // Waits for the shell to end; the exit status, or -1 on timeout.
    int finish(int timeout_ms = 5000);
    // The terminal gets a new size and tells the shell, as a window does.
    void resize(int rows, int columns);
    // A host signal to the shell (SIGHUP: as when the terminal closes).
    void signal(int number);

private:
    bool read_some(int timeout_ms);
    int master_ = -1;
    int pid_ = -1;
    int status_ = -1;
    std::string output_;
    std::size_t consumed_ = 0;
};

}  // namespace harness
