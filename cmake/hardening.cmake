# Hardening of everything built here: stack canaries, checked string and memory functions, a
# position-independent program, and relocations resolved at start and then made read-only.
# FORTIFY needs the optimiser, so a Debug build goes without it (glibc would warn otherwise).
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro,-z,now)
