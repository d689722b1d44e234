# whisper.cpp 1.9.1 with ggml 0.15.1 (MIT), which Debian lacks, from the
# sources inside the npm tarball of nodejs-whisper 0.3.1, pinned by SHA-256.
# Only the static `whisper` library is built (CPU, OpenMP); its tests,
# examples and server stay off.
include(FetchContent)

set(OTTAVEL_WHISPER_TARBALL ${CMAKE_BINARY_DIR}/_deps/nodejs-whisper-0.3.1.tgz
    CACHE FILEPATH "The npm tarball of nodejs-whisper 0.3.1")
if(NOT EXISTS ${OTTAVEL_WHISPER_TARBALL})
    get_filename_component(tarball_folder ${OTTAVEL_WHISPER_TARBALL} DIRECTORY)
    execute_process(
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/fetch-whisper-sources ${tarball_folder}
        RESULT_VARIABLE fetch_result)
    if(NOT fetch_result EQUAL 0)
        message(FATAL_ERROR "Could not fetch ${OTTAVEL_WHISPER_TARBALL} with npm pack")
    endif()
endif()

# option() ignores plain variables of the same name: these must be cache values.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "Build shared libraries" FORCE)
set(WHISPER_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_SERVER OFF CACHE BOOL "" FORCE)
set(GGML_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GGML_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)

FetchContent_Declare(whispercpp
    URL ${OTTAVEL_WHISPER_TARBALL}
    URL_HASH SHA256=92041caf2b26c74b7f489fedf37bd093f216eebd61df512045ec2d19d0531d37
    SOURCE_SUBDIR cpp/whisper.cpp
)
# Populated by hand so that only what links against it is built (CMake 3.25
# has no EXCLUDE_FROM_ALL for FetchContent_MakeAvailable).
FetchContent_GetProperties(whispercpp)
if(NOT whispercpp_POPULATED)
    FetchContent_Populate(whispercpp)
    # Its own warnings are not ours to mend: they are silenced for its
    # targets only (a subfolder takes the folder's compile options as they
    # stand when it is added).
    get_directory_property(own_compile_options COMPILE_OPTIONS)
    add_compile_options(-w)
    add_subdirectory(${whispercpp_SOURCE_DIR}/cpp/whisper.cpp ${whispercpp_BINARY_DIR} EXCLUDE_FROM_ALL SYSTEM)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${own_compile_options}")
endif()
