// Starting programs with function 4B00h: the command tail, the environment
// block, the handles a program must not see, and the status word.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/backend.h"

namespace {

constexpr std::size_t tail_limit = 126;  // 127 bytes less the carriage return

// The handles of the job file table marked private are closed for the
// program's eyes while it runs (the table entry is set to "unused").
struct hidden_handles {
    std::uint16_t table_segment = 0, table_offset = 0;
    std::uint8_t saved[DOS_MAX_FD] = {};
    bool hidden[DOS_MAX_FD] = {};

    hidden_handles() {
        table_offset = far_peek16(rt_psp, 0x34);
        table_segment = far_peek16(rt_psp, 0x36);
        for (int fd = 0; fd < DOS_MAX_FD; ++fd) {
            if (!descriptor_private(fd)) continue;
            auto at = static_cast<std::uint16_t>(table_offset + fd);
            saved[fd] = far_peek(table_segment, at);
            if (saved[fd] == 0xFF) continue;
            far_poke(table_segment, at, 0xFF);
            hidden[fd] = true;
        }
    }
    // The table as the shell has it, with the hidden handles in place.
    void shell_table(std::uint8_t (&out)[DOS_MAX_FD]) const {
        for (int fd = 0; fd < DOS_MAX_FD; ++fd) {
            out[fd] = hidden[fd] ? saved[fd]
                                 : far_peek(table_segment, static_cast<std::uint16_t>(table_offset + fd));
        }
    }
    ~hidden_handles() {
        for (int fd = 0; fd < DOS_MAX_FD; ++fd) {
            if (hidden[fd]) far_poke(table_segment, static_cast<std::uint16_t>(table_offset + fd), saved[fd]);
        }
    }
};

// The allocation strategy of function 5801h for one allocation, put back
// after it.
struct allocation_strategy {
    std::uint16_t saved = 0;

    explicit allocation_strategy(std::uint16_t strategy) {
        dos_regs r;
        r.ax = 0x5800;
        int21(r);
        saved = r.ax;
        r.ax = 0x5801;
        r.bx = strategy;
        int21(r);
    }
    ~allocation_strategy() {
        dos_regs r;
        r.ax = 0x5801;
        r.bx = saved;
        int21(r);
    }
};

constexpr std::uint16_t last_fit = 2;

// The environment as a block of DOS memory of its own, so that it costs
// nothing of the shell's data segment. It comes from the top of memory: just
// above the shell it would split the memory a program gets when the shell
// swaps itself out, and stop the shell's block from growing back.
struct environment_block {
    std::uint16_t segment = 0;

    int build(const char* const* strings, std::size_t count) {
        std::size_t size = 1;
        for (std::size_t i = 0; i < count; ++i) size += std::strlen(strings[i]) + 1;
        if (size > 0x7FFF) return fail_with(DOS_E2BIG);
        dos_regs r;
        r.ax = 0x4800;
        r.bx = static_cast<std::uint16_t>((size + 15) / 16);
        {
            allocation_strategy top(last_fit);
            int21(r);
        }
        if (r.carry) return fail_with(DOS_ENOMEM);
        segment = r.ax;
        std::uint16_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            for (const char* p = strings[i]; *p != '\0'; ++p)
                far_poke(segment, at++, static_cast<std::uint8_t>(*p));
            far_poke(segment, at++, 0);
        }
        far_poke(segment, at++, 0);
        if (count == 0) far_poke(segment, at, 0);
        return 0;
    }
    ~environment_block() {
        if (segment == 0) return;
        asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                     :
                     : "a"(0x4900u), "r"(static_cast<std::uint32_t>(segment))
                     : "memory", "cc");
    }
};

bool exists_as_file(const char* path) {
    unsigned attributes = 0;
    return dos_get_attributes(path, &attributes) == 0 && (attributes & DOS_ATTR_DIRECTORY) == 0;
}

// The file to start: a last component without an extension is tried with
// .COM, then .EXE.
int program_file(const char* path, char* file) {
    std::size_t n = std::strlen(path);
    if (n + 5 > DOS_PATH_MAX) return fail_with(DOS_ENOENT);
    std::memcpy(file, path, n + 1);
    std::size_t last = n;
    while (last > 0 && file[last - 1] != '\\' && file[last - 1] != '/' && file[last - 1] != ':') --last;
    if (std::strchr(file + last, '.') != nullptr) {
        if (exists_as_file(file)) return 0;
        unsigned attributes = 0;
        if (dos_get_attributes(file, &attributes) == 0) return fail_with(DOS_EACCES);
        return fail_with(DOS_ENOENT);
    }
    static const char* const extensions[] = {".COM", ".EXE"};
    for (const char* extension : extensions) {
        std::memcpy(file + n, extension, 5);
        if (exists_as_file(file)) return 0;
    }
    return fail_with(DOS_ENOENT);
}

// The tail as DOS keeps it at PSP:80h: a length byte, the text, CR.
int tail_record(const char* tail, char* record) {
    std::size_t n = 0;
    while (tail[n] != '\0' && tail[n] != '\r') ++n;
    while (n > 0 && tail[n - 1] == '\n') --n;
    if (n > tail_limit) return fail_with(DOS_E2BIG);
    record[0] = static_cast<char>(n);
    std::memcpy(record + 1, tail, n);
    record[n + 1] = '\r';
    return 0;
}

long start_program(const char* path, const char* tail, const char* const* environment, std::size_t count,
                   void (*before_start)()) {
    char file[DOS_PATH_MAX];
    char record[tail_limit + 2];
    if (program_file(path, file) < 0 || tail_record(tail, record) < 0) return -1;
    environment_block block;
    if (block.build(environment, count) < 0) return -1;
    if (before_start != nullptr) before_start();

    // The shell's pending output comes before the program's.
    stream_flush_all();
    long status;
    {
        hidden_handles hide;
        dos_ignore_console_break(true);
        std::uint8_t handles[DOS_MAX_FD];
        hide.shell_table(handles);
        status = swap_run(file, record, block.segment, environment, count, handles);
        dos_ignore_console_break(false);
    }
    if (status < 0) return fail_with(map_dos_error(static_cast<unsigned>(-status)));
    return status;
}

std::size_t count_of(char* const* environment) {
    std::size_t n = 0;
    while (environment != nullptr && environment[n] != nullptr) ++n;
    return n;
}

[[noreturn]] void end_like(long status) { dos_exit(static_cast<int>(status & 0xFF)); }

}  // namespace

// The shell's memory block never gives back the heap's first 16 KB: what a
// script keeps from one command to the next (variables, the command hash,
// pooled buffers) stays inside it, so a program started now and one started
// a thousand commands later get the same memory.
std::uint32_t rt_heap_floor = 0x4000;

long dos_spawn(const char* path, const char* tail, char* const* environment) {
    return start_program(path, tail, environment, count_of(environment), nullptr);
}

// DOS cannot replace a running program: overlay mode runs the program and
// then ends the shell with the program's exit code, running nothing of the
// shell in between but the flush of its streams.
int dos_exec(const char* path, const char* tail, char* const* environment, void (*before_start)()) {
    long status = start_program(path, tail, environment, count_of(environment), before_start);
    if (status < 0) return -1;
    end_like(status);
}
