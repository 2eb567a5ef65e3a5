# The compile flags of our own code, set here once for every project of ours
# (the engine's and the host tools'): every target warns alike
# (vardeno_warnings), and the engine's library and programs do without
# exceptions and RTTI as well (vardeno_flags). The tests and the fuzz targets
# take the warnings only: GoogleTest and libFuzzer are C++ of their own kind.
add_library(vardeno_warnings INTERFACE)
target_compile_options(vardeno_warnings INTERFACE -Wall -Wextra -Wmissing-declarations)
add_library(vardeno_flags INTERFACE)
target_compile_options(vardeno_flags INTERFACE -fno-exceptions -fno-rtti)
target_link_libraries(vardeno_flags INTERFACE vardeno_warnings)
