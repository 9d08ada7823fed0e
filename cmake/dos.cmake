# Real-mode DOS programs with the host's g++: -m16 code, our own start-up,
# linked by ld with a script that lays out the MZ header and the segment.
find_program(DOS_LD ld REQUIRED)
find_program(DOS_OBJCOPY objcopy REQUIRED)

set(DOS_CXX ${CMAKE_CXX_COMPILER})
set(DOS_COMMON_FLAGS
    -m16 -march=i386 -Os -ffreestanding -nostdlib -fno-pic -fno-pie
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-tree-loop-distribute-patterns -fno-common
    -fexec-charset=CP932 -std=gnu++17 -Wall -Wextra
    -DVSNAP_DOS -I${CMAKE_SOURCE_DIR})
# The constants that assembly and the build checks share with the C++ code
# (tools/shared_constants.cpp): compiled to assembly with the DOS flags,
# whose markers tools/gen_constants.py turns into a header for the .S
# files and a JSON file for tools/check_image.py.  Every .S includes the
# header through this directory.
set(DOS_GEN_DIR ${CMAKE_BINARY_DIR}/dos/gen)
set(DOS_SHARED_CONSTANTS_H ${DOS_GEN_DIR}/shared_constants.h)
set(DOS_SHARED_CONSTANTS_JSON ${DOS_GEN_DIR}/shared_constants.json)
list(APPEND DOS_COMMON_FLAGS -I${DOS_GEN_DIR})
add_custom_command(
    OUTPUT ${DOS_GEN_DIR}/shared_constants.s ${DOS_SHARED_CONSTANTS_H} ${DOS_SHARED_CONSTANTS_JSON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DOS_GEN_DIR}
    COMMAND ${DOS_CXX} ${DOS_COMMON_FLAGS} -MD -MF ${DOS_GEN_DIR}/shared_constants.s.d
            -S ${CMAKE_SOURCE_DIR}/tools/shared_constants.cpp -o ${DOS_GEN_DIR}/shared_constants.s
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_constants.py
            ${DOS_GEN_DIR}/shared_constants.s ${DOS_SHARED_CONSTANTS_H} ${DOS_SHARED_CONSTANTS_JSON}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/shared_constants.cpp ${CMAKE_SOURCE_DIR}/tools/gen_constants.py
    DEPFILE ${DOS_GEN_DIR}/shared_constants.s.d
    COMMENT "Generating shared_constants.h"
    VERBATIM)

# Code that runs inside copies of the resident image: no jump tables (they
# are read through DS), and GCC's report of its frames and direct calls
# (.su, and .ci, which tools/stack_bound.py reads as a cross-check); small:
# no frame pointer, the stack kept at 4-byte alignment, and data at its
# own alignment only, so that the header template is not padded to a
# 32-byte boundary.
set(DOS_RESIDENT_FLAGS -fomit-frame-pointer -mpreferred-stack-boundary=2 -fno-jump-tables -fstack-usage
    -fcallgraph-info=su -malign-data=abi)

# dos_objects(<out-var> RESIDENT? <sources...>)
function(dos_objects out_var)
    set(flags ${DOS_COMMON_FLAGS})
    set(sources ${ARGN})
    if(sources AND "${ARGV1}" STREQUAL "RESIDENT")
        list(REMOVE_AT sources 0)
        list(APPEND flags ${DOS_RESIDENT_FLAGS})
    endif()
    set(objects)
    foreach(src IN LISTS sources)
        set(extra_depends)
        if(src MATCHES "\\.S$")
            set(extra_depends ${DOS_SHARED_CONSTANTS_H})
        endif()
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${src})
        set(obj ${CMAKE_BINARY_DIR}/dos/obj/${rel}.o)
        get_filename_component(obj_dir ${obj} DIRECTORY)
        add_custom_command(
            OUTPUT ${obj}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
            COMMAND ${DOS_CXX} ${flags} -MD -MF ${obj}.d -c ${CMAKE_SOURCE_DIR}/${src} -o ${obj}
            DEPENDS ${CMAKE_SOURCE_DIR}/${src} ${extra_depends}
            DEPFILE ${obj}.d
            COMMENT "DOS ${src}"
            VERBATIM)
        list(APPEND objects ${obj})
    endforeach()
    set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

# dos_archive(<out-var> <name> <objects...>): a static archive, so that a
# program links only the members it uses.
find_program(DOS_AR ar REQUIRED)
function(dos_archive out_var name)
    set(archive ${CMAKE_BINARY_DIR}/dos/lib${name}.a)
    add_custom_command(
        OUTPUT ${archive}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
        COMMAND ${DOS_AR} rcs ${archive} ${ARGN}
        DEPENDS ${ARGN}
        COMMENT "Archiving lib${name}.a"
        VERBATIM)
    set(${out_var} ${archive} PARENT_SCOPE)
endfunction()

# add_dos_program(<NAME> <linker-script> <objects...>): build/dos/<NAME>.EXE
# The outputs gather in DOS_OUTPUTS, built by the one target dos_programs,
# so that no custom command belongs to two targets.
function(add_dos_program name script)
    set(elf ${CMAKE_BINARY_DIR}/dos/${name}.elf)
    set(exe ${CMAKE_BINARY_DIR}/dos/${name}.EXE)
    add_custom_command(
        OUTPUT ${exe} ${elf}
        COMMAND ${DOS_LD} -m elf_i386 -q -z noexecstack --no-warn-rwx-segments -T ${CMAKE_SOURCE_DIR}/${script} -Map ${CMAKE_BINARY_DIR}/dos/${name}.map
                -o ${elf} ${ARGN}
        COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${exe}
        DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/${script}
        COMMENT "Linking ${name}.EXE"
        VERBATIM)
    set_property(GLOBAL APPEND PROPERTY DOS_OUTPUTS ${exe})
endfunction()
