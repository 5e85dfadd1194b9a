# The sanitizer build's settings, in one place. Included from the top-level CMakeLists.txt
# before any target exists, so the flags reach every library, program and test.
if(HUSHPAD_FUZZ)
    message(FATAL_ERROR "HUSHPAD_SANITIZE and HUSHPAD_FUZZ are separate builds; the fuzz build has its own sanitizers")
endif()

set(HUSHPAD_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
add_compile_options(${HUSHPAD_SANITIZE_FLAGS})
add_link_options(${HUSHPAD_SANITIZE_FLAGS})

# The run-time defaults (tests/sanitize/defaults.cpp) go into every program once all targets are
# known, so no test has to set the sanitizers' environment itself.
add_library(hushpad_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/defaults.cpp)
target_compile_definitions(hushpad_sanitizer_defaults PRIVATE
    HUSHPAD_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/lsan.supp")

function(hushpad_sanitize_programs directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES hushpad_sanitizer_defaults)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        hushpad_sanitize_programs(${subdirectory})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL hushpad_sanitize_programs ${CMAKE_SOURCE_DIR})
