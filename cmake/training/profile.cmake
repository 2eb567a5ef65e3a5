# Included by the top CMakeLists.txt when VARDENO_PGO is on. The training
# build (this folder's CMakeLists.txt) runs a fixed load (train.cmake), and
# the engine's library compiles each of its sources with that source's
# counts. An object waits for a mark of its own, touched only when its counts
# change (a source without functions has none, and no file of counts).

# gcc names the counts of a source, and the functions inside them that only
# that source sees, after the object's own name: the two builds' objects lie
# in different folders, so both are told the same name, a folder per source
# under profile/ here. (In a folder's scope: call it where the targets are.)
set(PROFILE_DIR ${CMAKE_BINARY_DIR}/profile)
function(vardeno_name_counts)
    foreach(source ${ENGINE_SOURCES})
        file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
        get_filename_component(folder ${name} DIRECTORY)
        set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS "-dumpdir" "${PROFILE_DIR}/${folder}/")
    endforeach()
endfunction()

add_subdirectory(${CMAKE_SOURCE_DIR}/cmake/training ${CMAKE_BINARY_DIR}/training)

# The load: the bench to this depth, perft to the other. A program that runs
# emulated here (qemu for i386) can be given less.
set(VARDENO_TRAINING_DEPTH 9 CACHE STRING "Depth of the training run's bench search")
set(VARDENO_TRAINING_PERFT 5 CACHE STRING "Depth of the training run's perft counts")

set(MARKS "")
set(SOURCE_NAMES "")
foreach(source ${ENGINE_SOURCES})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${source})
    set(mark ${PROFILE_DIR}/last/${name}.counted)
    list(APPEND SOURCE_NAMES ${name})
    list(APPEND MARKS ${mark})
    set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${mark})
endforeach()
string(REPLACE ";" "|" SOURCE_NAMES "${SOURCE_NAMES}")
vardeno_name_counts()

set(PROFILE_STAMP ${PROFILE_DIR}/trained)
add_custom_command(OUTPUT ${PROFILE_STAMP}
    BYPRODUCTS ${MARKS}
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:vardeno-training>" "-DLAUNCHER=${VARDENO_LAUNCHER}"
            -DDEPTH=${VARDENO_TRAINING_DEPTH} -DPERFT=${VARDENO_TRAINING_PERFT}
            -DWORK=${CMAKE_BINARY_DIR}/training/run -DPROFILES=${PROFILE_DIR}
            "-DSOURCES=${SOURCE_NAMES}" -DSTAMP=${PROFILE_STAMP}
            -P ${CMAKE_SOURCE_DIR}/cmake/training/train.cmake
    DEPENDS vardeno-training ${CMAKE_SOURCE_DIR}/cmake/training/train.cmake
    COMMENT "Running the engine's training build for its profile"
    VERBATIM)
add_custom_target(profile DEPENDS ${PROFILE_STAMP})
add_dependencies(vardeno profile)
# What the load never reached is compiled for size (-fprofile-partial-training,
# which would keep it as fast as before, made perft 3 % slower and the bench
# no faster): the load reaches every part of the search, and the rest runs
# once a move or less.
target_compile_options(vardeno PRIVATE -fprofile-use -Wno-missing-profile)
