# Cross build for the handheld: 32-bit little-endian MIPS with Debian's g++-mipsel-linux-gnu,
# against the libraries that scripts/mips_sysroot.sh unpacks (default: build-mips-sysroot/).
#   cmake -S . -B build-mips -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mipsel.cmake \
#         -DZENTHORIX_HOST_TOOLS=<native build>/tools
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

# The JZ4740's core implements MIPS32 release 1; Debian's default is release 2.
set(CMAKE_C_FLAGS_INIT "-march=mips32")
set(CMAKE_CXX_FLAGS_INIT "-march=mips32")

if(NOT ZENTHORIX_MIPS_SYSROOT)
  if(DEFINED ENV{ZENTHORIX_MIPS_SYSROOT})
    set(ZENTHORIX_MIPS_SYSROOT $ENV{ZENTHORIX_MIPS_SYSROOT})
  else()
    set(ZENTHORIX_MIPS_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-mips-sysroot)
  endif()
endif()
get_filename_component(ZENTHORIX_MIPS_SYSROOT ${ZENTHORIX_MIPS_SYSROOT} ABSOLUTE)
if(NOT EXISTS ${ZENTHORIX_MIPS_SYSROOT}/usr/include/zlib.h)
  message(FATAL_ERROR "No mipsel sysroot in ${ZENTHORIX_MIPS_SYSROOT}: run scripts/mips_sysroot.sh first")
endif()
# try_compile projects read this file again and must see the same sysroot. Source
# checks get the variable passed on; whole test projects (check_ipo_supported's) get
# nothing but the environment, which they inherit from this process.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENTHORIX_MIPS_SYSROOT)
set(ENV{ZENTHORIX_MIPS_SYSROOT} ${ZENTHORIX_MIPS_SYSROOT})

# Libraries, headers and packages come from the sysroot (and the cross libc); programs
# such as pkg-config, ca65 and qemu from the build machine.
set(CMAKE_FIND_ROOT_PATH ${ZENTHORIX_MIPS_SYSROOT} /usr/mipsel-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must never answer with the build machine's amd64 libraries.
set(ENV{PKG_CONFIG_LIBDIR}
  "${ZENTHORIX_MIPS_SYSROOT}/usr/lib/mipsel-linux-gnu/pkgconfig:${ZENTHORIX_MIPS_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZENTHORIX_MIPS_SYSROOT})
unset(ENV{PKG_CONFIG_PATH})

# libSDL's own dependencies (ALSA, PulseAudio, X11...) live only in the sysroot; the
# linker has to find them there to check an executable.
set(ZENTHORIX_MIPS_LINK_FLAGS "-Wl,-rpath-link,${ZENTHORIX_MIPS_SYSROOT}/usr/lib/mipsel-linux-gnu")
foreach(dir lib/mipsel-linux-gnu usr/lib/mipsel-linux-gnu/pulseaudio)
  string(APPEND ZENTHORIX_MIPS_LINK_FLAGS ":${ZENTHORIX_MIPS_SYSROOT}/${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT ${ZENTHORIX_MIPS_LINK_FLAGS})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${ZENTHORIX_MIPS_LINK_FLAGS})

# Tests run under qemu's user-mode emulation, loading the sysroot's libraries.
find_program(ZENTHORIX_QEMU_MIPSEL qemu-mipsel)
if(ZENTHORIX_QEMU_MIPSEL)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZENTHORIX_QEMU_MIPSEL} -L ${ZENTHORIX_MIPS_SYSROOT})
endif()
