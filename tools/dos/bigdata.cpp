// BIGDATA.EXE: the heap above the data segment. Prints one line per check,
// "ok" or "FAIL", and ends with the number of failed checks as its status.
// Besides plain use it leaves 64 KB limits behind, as code that enters
// protected mode itself may (an XMS move, INT 15h/87h), and then touches the
// heap through DS, through SS (an EBP base) and with the string functions:
// the runtime's fault handlers must load the 4 GB limits again. Emulators
// that do not enforce real-mode limits pass those checks trivially; under
// KVM they are real.
#include <cstdint>
#include <cstring>

#include "check.h"
#include "platform/dos/dosint.h"

// The runtime's switch with a 64 KB descriptor: what such code leaves.
extern "C" void rt_load_limits(std::uint32_t flags);

namespace {

void small_limits() { rt_load_limits(0x00); }

// One call with a pointer in DS:DX.
dos_regs call(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, const void* pointer) {
    dos_regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.ds_dx(pointer);
    int21(r);
    return r;
}

// A byte read with SS as its segment, as the compiler reads through EBP.
std::uint8_t read_through_ss(const volatile std::uint8_t* p) {
    std::uint32_t value;
    asm volatile("pushl %%ebp\n\tmovl %1, %%ebp\n\tmovzbl (%%ebp), %0\n\tpopl %%ebp"
                 : "=r"(value)
                 : "r"(p)
                 : "memory");
    return static_cast<std::uint8_t>(value);
}

}  // namespace

int main(int, char**, char**) {
    if (!rt_big_data()) {
        rt_put(1, "ok   64 KB limits (V86): the heap stays in the data segment\r\n");
        return 0;
    }
    constexpr std::size_t size = 100000;
    auto* block = static_cast<volatile std::uint8_t*>(rt_alloc(size));
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    check(block != nullptr && at >= 0x10000, "a block of 100,000 bytes above the data segment");
    if (block == nullptr) return check_failures;
    const std::uint16_t before = rt_block_paragraphs();

    for (std::size_t i = 0; i < size; i += 997) block[i] = static_cast<std::uint8_t>(i);
    bool same = true;
    for (std::size_t i = 0; i < size; i += 997) same = same && block[i] == static_cast<std::uint8_t>(i);
    check(same, "bytes written and read back across it");

    small_limits();
    block[size - 1] = 0x5A;
    check(block[size - 1] == 0x5A, "a DS access after 64 KB limits were left behind");

    small_limits();
    check(read_through_ss(block + size - 1) == 0x5A, "an SS access after 64 KB limits were left behind");

    small_limits();
    std::memset(const_cast<std::uint8_t*>(block), 0xA5, size);
    std::memcpy(const_cast<std::uint8_t*>(block), const_cast<std::uint8_t*>(block) + size / 2, size / 2);
    check(block[0] == 0xA5 && block[size - 1] == 0xA5,
          "string functions after 64 KB limits were left behind");

    // DOS reads and writes the heap through a normalised address.
    char name[] = "BIGDATA.TMP";
    auto* bytes = const_cast<std::uint8_t*>(block);
    std::memcpy(bytes + 70000, "far bytes", 9);
    bool written = false;
    dos_regs r = call(0x3C00, 0, 0, name);
    if (!r.carry) {
        const std::uint16_t handle = r.ax;
        r = call(0x4000, handle, 9, bytes + 70000);
        written = !r.carry && r.ax == 9;
        call(0x4200, handle, 0, nullptr);
        r = call(0x3F00, handle, 9, bytes + 80000);
        written = written && !r.carry && r.ax == 9 && std::memcmp(bytes + 80000, "far bytes", 9) == 0;
        call(0x3E00, handle, 0, nullptr);
        call(0x4100, 0, 0, name);
    }
    check(written, "a file written from and read into the heap above 64 KB");

    rt_free(const_cast<std::uint8_t*>(block));
    check(rt_block_paragraphs() + 0x1000u < before, "the memory block shrinks when the heap's top is freed");
    return check_failures;
}
