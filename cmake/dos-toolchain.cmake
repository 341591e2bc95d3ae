# Debian's g++ as a compiler for real-mode DOS: -m16 emits 32-bit code with
# operand- and address-size prefixes that runs on a 386 or later in real
# mode. Nothing is linked by the compiler driver; tools/dos/mzlink.py links
# and writes the MZ program.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(DOSSH_TARGET dos CACHE STRING "Target of the build: host or dos" FORCE)
