# The DOS build: DOSSH.EXE from the same core sources with the DOS back end
# (src/platform/dos/), and the small programs the emulator tests use.
#
# Code is compiled for real mode with g++ -m16 and linked by
# tools/dos/mzlink.py, which spreads it over as many 64 KB code segments as
# it needs (far calls between them through stubs and thunks) and keeps all
# data, heap and stack in one 64 KB data segment.

find_program(DOS_PYTHON python3 REQUIRED)
find_program(DOS_LD ld REQUIRED)
find_program(DOS_GCC gcc REQUIRED)

set(DOS_FLAGS
    -m16 -march=i386 -Os -std=c++20 -ffreestanding -fno-exceptions -fno-rtti
    -fno-pie -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector
    -fno-threadsafe-statics -fno-use-cxa-atexit -mpreferred-stack-boundary=2
    -fomit-frame-pointer -ffunction-sections -fdata-sections
    # Specialised copies of functions cost more code than they save time.
    -fno-ipa-sra -fno-ipa-cp -fno-inline-small-functions
    # The far-call scheme: every indirect call goes through a thunk that
    # knows the segment, and no call becomes a jump or a jump table.
    -fno-jump-tables -fno-optimize-sibling-calls -mindirect-branch=thunk-extern
    -mindirect-branch-register -fcf-protection=none
    # Block copies and fills are calls: the compiler's own string instructions
    # would address with 16-bit SI and DI, and the heap may lie above 64 KB.
    -mstringop-strategy=libcall
    -Wall -Wextra)

set(DOS_LINK ${CMAKE_SOURCE_DIR}/tools/dos/mzlink.py)
set(DOS_RUNTIME_SOURCES
    ${CMAKE_SOURCE_DIR}/src/platform/dos/start.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/dos/runtime.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/dos/limits.cpp)

# dos_program(NAME OUTPUT FILE [COM] [LIMIT BYTES] [DATA BYTES] [CALLS FILE]
# SOURCES ...): one DOS program in the build folder. COM makes a one-segment
# .COM file; LIMIT caps the code per segment; DATA asks for less than a 64 KB
# data segment, so that a helper which starts programs leaves them the rest;
# CALLS is a measured call graph between units (tools/dos/callgraph.py),
# by which units that call each other often share a code segment.
function(dos_program name)
  cmake_parse_arguments(P "COM" "OUTPUT;LIMIT;DATA;CALLS" "SOURCES" ${ARGN})
  add_library(${name}_objects OBJECT ${P_SOURCES})
  target_compile_options(${name}_objects PRIVATE ${DOS_FLAGS})
  target_include_directories(${name}_objects PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${name}_objects PRIVATE DOSSH_VERSION="${PROJECT_VERSION}")
  set(out ${CMAKE_BINARY_DIR}/${P_OUTPUT})
  set(extra "")
  if(P_COM)
    set(extra --com)
  endif()
  if(P_LIMIT)
    list(APPEND extra --limit ${P_LIMIT})
  endif()
  if(P_DATA)
    list(APPEND extra --data ${P_DATA})
  endif()
  set(calls "")
  if(P_CALLS)
    list(APPEND extra --callgraph ${P_CALLS})
    set(calls ${P_CALLS})
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${DOS_PYTHON} ${DOS_LINK} ${extra} --ld ${DOS_LD} --cc ${DOS_GCC}
            --out ${out} --work ${CMAKE_BINARY_DIR}/link/${name}
            --report ${CMAKE_BINARY_DIR}/link/${name}.txt
            --first /src/platform/dos/
            $<TARGET_OBJECTS:${name}_objects>
    DEPENDS ${name}_objects $<TARGET_OBJECTS:${name}_objects> ${DOS_LINK} ${calls}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${P_OUTPUT}")
  add_custom_target(${name} ALL DEPENDS ${out})
endfunction()

# The emulator tests' programs live in test/ of the build folder, apart from
# the shell; the emulator runs take the programs of both folders.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test)

# The emulator tests' own programs: the capture helper, and a program that
# shows its arguments and ends with a chosen status, as .EXE and .COM.
dos_program(dos_run OUTPUT test/RUN.EXE DATA 0x5000 SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/runcap.cpp)
dos_program(dos_hello OUTPUT test/HELLO.EXE SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/hello.cpp)
dos_program(dos_hello_com OUTPUT test/HELLO.COM COM SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/hello.cpp)
# The stand-in for the behaviour cases' test programs.
dos_program(dos_stub OUTPUT test/STUB.EXE DATA 0x4000 SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/stub.cpp)
# The far-call scheme on its own: three small units forced into three code
# segments.
dos_program(dos_farcall OUTPUT test/FARCALL.EXE LIMIT 0x200 SOURCES ${DOS_RUNTIME_SOURCES}
            ${CMAKE_SOURCE_DIR}/tools/dos/farcall/a.cpp ${CMAKE_SOURCE_DIR}/tools/dos/farcall/b.cpp
            ${CMAKE_SOURCE_DIR}/tools/dos/farcall/c.cpp)
# The heap above the data segment, and the repair of 64 KB limits.
dos_program(dos_bigdata OUTPUT test/BIGDATA.EXE SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/bigdata.cpp)
# Typed-ahead keys for an interactive program.
dos_program(dos_keys OUTPUT test/KEYS.EXE DATA 0x4000 SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/keys.cpp)
# The emulated clock, for the DOS cost measures of bench/.
dos_program(dos_ticks OUTPUT test/TICKS.COM COM SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/ticks.cpp)
# The memory a program started from the shell gets.
dos_program(dos_memfree OUTPUT test/MEMFREE.COM COM SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/memfree.cpp)
# A program that waits for a key through DOS (a Ctrl-C breaks it).
dos_program(dos_getkey OUTPUT test/GETKEY.COM COM SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/getkey.cpp)
# A program that stays resident above the shell.
dos_program(dos_resident OUTPUT test/RESIDENT.COM COM SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/resident.cpp)
# The QEMU runs: the kernel's SHELL=, which ends the emulator, and a copy of
# the text screen to a file.
dos_program(dos_qexit OUTPUT test/QEXIT.EXE DATA 0x4000 SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/qexit.cpp)
dos_program(dos_screen OUTPUT test/SCREEN.COM COM SOURCES ${DOS_RUNTIME_SOURCES} ${CMAKE_SOURCE_DIR}/tools/dos/screen.cpp)

# The shell: every core source, the DOS back end instead of the host one.
file(GLOB_RECURSE DOS_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER DOS_SHELL_SOURCES EXCLUDE REGEX "/src/platform/host/")
dos_program(dossh_exe OUTPUT DOSSH.EXE CALLS ${CMAKE_SOURCE_DIR}/tools/dos/callgraph.txt
            SOURCES ${DOS_SHELL_SOURCES})
target_compile_options(dossh_exe_objects PRIVATE -include ${CMAKE_SOURCE_DIR}/src/platform/dos/string_extern.h)
# All data shares one 64 KB segment: caches stay small.
target_compile_definitions(dossh_exe_objects PRIVATE DOSSH_SMALL_MEMORY)

# The package to install on DOS: DOSSH.ZIP in the FreeDOS layout (the shell,
# its manual as text, the licence, a sample profile and a short README).
# The test programs above stay out of it.
set(DOS_PACKAGE ${CMAKE_BINARY_DIR}/DOSSH.ZIP)
add_custom_command(
  OUTPUT ${DOS_PACKAGE}
  COMMAND ${DOS_PYTHON} ${CMAKE_SOURCE_DIR}/tools/dos/package.py make --build ${CMAKE_BINARY_DIR}
          --source ${CMAKE_SOURCE_DIR} --version ${PROJECT_VERSION} --out ${DOS_PACKAGE}
  DEPENDS dossh_exe ${CMAKE_BINARY_DIR}/DOSSH.EXE ${CMAKE_SOURCE_DIR}/tools/dos/package.py
          ${CMAKE_SOURCE_DIR}/docs/dossh.1 ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/dist/dos/PROFILE.RC ${CMAKE_SOURCE_DIR}/dist/dos/README.TXT
  COMMENT "Packing DOSSH.ZIP")
add_custom_target(package DEPENDS ${DOS_PACKAGE})
