# Self-contained builds (the wheel): the module and the kwo command carry Gumbo, cmark-gfm,
# libcrypto, libsodium and the C++ runtime linked in statically. ICU stays a shared library: Debian's ICU
# archives are not position-independent, so they cannot go into a shared module; the wheel
# repair step (auditwheel) carries ICU's shared libraries inside the wheel instead.
#
# Included before the libraries are looked up: presetting the cached library paths makes the
# lookups below take the static archives.
find_library(CMARK_GFM_LIB NAMES libcmark-gfm.a REQUIRED)
find_library(CMARK_GFM_EXT_LIB NAMES libcmark-gfm-extensions.a REQUIRED)
find_library(pkgcfg_lib_GUMBO_gumbo NAMES libgumbo.a REQUIRED)
find_library(pkgcfg_lib_SODIUM_sodium NAMES libsodium.a REQUIRED)
find_library(pkgcfg_lib_TOMLPP_tomlplusplus NAMES libtomlplusplus.a tomlplusplus)
set(OPENSSL_USE_STATIC_LIBS TRUE)

# libcrypto's archive needs the threads and dynamic-loading libraries of the C library.
find_package(Threads REQUIRED)
link_libraries(Threads::Threads ${CMAKE_DL_LIBS})

# No symbol of a linked-in library leaks out of the module: Python may load another copy of
# libcrypto (its ssl module) into the same process.
add_link_options(-static-libstdc++ -static-libgcc LINKER:--exclude-libs,ALL)
