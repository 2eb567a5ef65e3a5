# The training run (cmake -P): the engine built by this folder's
# CMakeLists.txt searches the bench positions and counts perft leaves in a
# folder of its own, writing the counts of each source where the optimised
# build of that source reads them. A copy of the last counts (under last/)
# tells which changed: only their marks (name.counted, what each object
# waits for) are touched, so that an edit recompiles what it touched and
# little more.
#
# PROGRAM, LAUNCHER (words that start it here, may be empty), DEPTH, PERFT,
# WORK (its folder), PROFILES (where the counts go), SOURCES (the sources'
# paths from the top folder, separated by |), STAMP (touched at the end).
string(REPLACE "|" ";" SOURCES "${SOURCES}")
separate_arguments(LAUNCHER UNIX_COMMAND "${LAUNCHER}")

# Counts add up over runs: every training starts from none.
foreach(name ${SOURCES})
    file(REMOVE "${PROFILES}/${name}.gcda")
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_training what)
    execute_process(COMMAND ${LAUNCHER} "${PROGRAM}" ${ARGN} WORKING_DIRECTORY "${WORK}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "The training run's ${what} failed (${status}):\n${output}")
    endif()
endfunction()

run_training("bench" bench ${DEPTH})
# The console, xboard's commands and the move generator alone, from the
# start, from a position with every kind of move and from a Chess960 one.
file(WRITE "${WORK}/commands.txt"
     "xboard\nprotover 2\nperft ${PERFT}\n"
     "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\nperft ${PERFT}\n"
     "new\nvariant fischerandom\n"
     "setboard bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1\nperft ${PERFT}\n"
     "quit\n")
run_training("perft" INPUT_FILE "${WORK}/commands.txt")

foreach(name ${SOURCES})
    set(counts "${PROFILES}/${name}.gcda")
    set(last "${PROFILES}/last/${name}.gcda")
    set(mark "${PROFILES}/last/${name}.counted")
    if(EXISTS "${counts}")
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${counts}" "${last}" RESULT_VARIABLE differ)
        if(NOT differ EQUAL 0)
            get_filename_component(folder "${last}" DIRECTORY)
            file(MAKE_DIRECTORY "${folder}")
            file(COPY_FILE "${counts}" "${last}")
            file(TOUCH "${mark}")
        endif()
    elseif(EXISTS "${last}")
        # Code without functions is counted by nobody.
        file(REMOVE "${last}")
        file(TOUCH "${mark}")
    endif()
    if(NOT EXISTS "${mark}")
        file(TOUCH "${mark}")
    endif()
endforeach()
file(TOUCH "${STAMP}")
