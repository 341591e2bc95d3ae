// RUN.EXE DIR: the capture helper of the emulator tests. DOSBox's own shell
// cannot redirect standard error, and its batch files read `%`, `<`, `>` and
// `|` themselves, so the job comes from files: DIR\CMD holds the program's
// path on its first line and the command tail, byte for byte, after it (line
// feeds included, the last line end not);
// DIR\ENV (optional) holds the environment, one NAME=value per line; DIR\IN
// (optional, else NUL) is standard input; DIR\CWD (optional) names the drive
// and directory to start in (`C:\SUB`), for a boot whose own drive is
// another. Standard output and standard error
// go to DIR\OUT and DIR\ERR, and the status word of function 4Dh is written
// to DIR\STATUS in decimal (a start failure as 65536 plus the DOS error).
#include <cstdint>

#include "platform/dos/dosint.h"

namespace {

char dir[100];
char path[128];
char job[300];
char program[128];
char tail[130];
char environment[2048];
char start_dir[128];

void set_path(const char* name) {
    int n = 0;
    for (; dir[n] != '\0'; ++n) path[n] = dir[n];
    path[n++] = '\\';
    for (; *name != '\0'; ++name) path[n++] = *name;
    path[n] = '\0';
}

int open_file(const char* name, std::uint16_t function) {
    dos_regs r;
    r.ax = function;
    r.cx = 0;
    r.dx = near_offset(name);
    int21(r);
    return r.carry ? -1 : r.ax;
}

void force(int fd, int target) {
    dos_regs r;
    r.ax = 0x4600;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = static_cast<std::uint16_t>(target);
    int21(r);
}

void close_fd(int fd) {
    dos_regs r;
    r.ax = 0x3E00;
    r.bx = static_cast<std::uint16_t>(fd);
    int21(r);
}

// Reads a whole small file; -1 when it cannot be opened.
int read_file(const char* name, char* buffer, int size) {
    set_path(name);
    int fd = open_file(path, 0x3D00);
    if (fd < 0) return -1;
    dos_regs r;
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(fd);
    r.cx = static_cast<std::uint16_t>(size - 1);
    r.dx = near_offset(buffer);
    int21(r);
    close_fd(fd);
    int n = r.carry ? 0 : r.ax;
    buffer[n] = '\0';
    return n;
}

void write_status(unsigned status) {
    char text[12];
    set_path("STATUS");
    int fd = open_file(path, 0x3C00);
    if (fd < 0) return;
    rt_put(fd, rt_decimal(status, text));
    close_fd(fd);
}

// Copies NAME=value lines into a block of DOS memory; 0 when there is none.
std::uint16_t environment_block(int length) {
    dos_regs r;
    r.ax = 0x4800;
    r.bx = static_cast<std::uint16_t>((length + 2 + 15) / 16);
    int21(r);
    if (r.carry) return 0;
    std::uint16_t segment = r.ax;
    std::uint16_t at = 0;
    bool line_start = true;
    for (int i = 0; i < length; ++i) {
        char c = environment[i];
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line_start) far_poke(segment, at++, 0);
            line_start = true;
            continue;
        }
        far_poke(segment, at++, static_cast<std::uint8_t>(c));
        line_start = false;
    }
    if (!line_start) far_poke(segment, at++, 0);
    far_poke(segment, at++, 0);
    if (at == 1) far_poke(segment, at++, 0);
    return segment;
}

}  // namespace

int main(int argc, char** argv, char**) {
    if (argc < 2) return 1;
    for (int i = 0; argv[1][i] != '\0' && i < 99; ++i) dir[i] = argv[1][i];

    int length = read_file("CMD", job, sizeof job);
    if (length < 0) return 1;
    int at = 0;
    int p = 0;
    while (job[at] != '\r' && job[at] != '\n' && job[at] != '\0') program[p++] = job[at++];
    program[p] = '\0';
    if (job[at] == '\r') ++at;
    if (job[at] == '\n') ++at;
    // The tail is the rest of the file but its last line end, so that it may
    // hold line feeds (a command string of several lines).
    int end = length;
    if (end > at && job[end - 1] == '\n') --end;
    if (end > at && job[end - 1] == '\r') --end;
    int t = 0;
    while (at < end && job[at] != '\r' && t < 126) tail[1 + t++] = job[at++];
    tail[0] = static_cast<char>(t);
    tail[1 + t] = '\r';

    int dir_length = read_file("CWD", start_dir, sizeof start_dir);
    while (dir_length > 0 && (start_dir[dir_length - 1] == '\r' || start_dir[dir_length - 1] == '\n'))
        start_dir[--dir_length] = '\0';
    if (dir_length >= 2 && start_dir[1] == ':') {
        dos_regs r;
        r.ax = 0x0E00;
        r.dx = static_cast<std::uint16_t>((start_dir[0] | 0x20) - 'a');
        int21(r);
        r = dos_regs{};
        r.ax = 0x3B00;
        r.dx = near_offset(start_dir);
        int21(r);
    }

    int env_length = read_file("ENV", environment, sizeof environment);
    std::uint16_t env = env_length >= 0 ? environment_block(env_length) : 0;

    set_path("IN");
    int in = open_file(path, 0x3D00);
    if (in < 0) in = open_file("NUL", 0x3D00);
    set_path("OUT");
    int out = open_file(path, 0x3C00);
    set_path("ERR");
    int err = open_file(path, 0x3C00);
    if (in < 0 || out < 0 || err < 0) return 1;
    // Keep the console for our own last word, then hand the program its
    // handles.
    force(in, 0);
    force(out, 1);
    force(err, 2);
    close_fd(in);
    close_fd(out);
    close_fd(err);

    long status = rt_run(program, tail, env);
    write_status(status < 0 ? 0x10000u + static_cast<unsigned>(-status) : static_cast<unsigned>(status));
    return 0;
}
