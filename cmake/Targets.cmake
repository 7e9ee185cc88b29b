# Compile options shared by every target of the project.
add_library(mw_options INTERFACE)
target_compile_options(mw_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(MW_WERROR)
  target_compile_options(mw_options INTERFACE -Werror)
endif()
# GCC 12 at -O3 (Release) warns inside libstdc++'s own string and vector code ("literal" + std::string,
# vector::insert of a short list): known false positives, fixed in GCC 13.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(mw_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict -Wno-stringop-overflow>)
endif()
target_include_directories(mw_options INTERFACE ${PROJECT_SOURCE_DIR}/engine)

if(MW_SANITIZE)
  set(mw_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${mw_san})
  add_link_options(${mw_san})
endif()
if(MW_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(MW_FUZZ)
  # Coverage for the fuzzers; the engine itself does not get libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A test executable for every folder under tests/ that holds sources.
function(mw_test_folder dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" target "test_${rel}")
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE mw_engine GTest::gtest GTest::gmock mw_testsupport)
  target_compile_definitions(${target} PRIVATE MW_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MW_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Suites that open windows take turns on their X server, since real input events reach any
  # window, and run apart from the rest (scripts/test.sh).
  set(lock "")
  set(labels "")
  if(rel MATCHES "^(platformSDL|gui)" OR rel MATCHES "(^|/)window$")
    set(lock RESOURCE_LOCK x11display)
    list(APPEND labels x11)
  endif()
  # Suites that exercise threads (their names hold "Threaded") carry the label "threaded"; the
  # ThreadSanitizer build runs those (scripts/test.sh).
  # (Two labels reach the discovery script's set_tests_properties as one list only with their
  # semicolon escaped for each of the list passes on the way.)
  set(threaded_labels ${labels} threaded)
  string(REPLACE ";" "\\\\\\\\\\\\\\;" threaded_labels "${threaded_labels}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-*Threaded*"
    PROPERTIES ENVIRONMENT "MW_BINARY_DIR=${PROJECT_BINARY_DIR}" ${lock} LABELS "${labels}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "*Threaded*"
    PROPERTIES ENVIRONMENT "MW_BINARY_DIR=${PROJECT_BINARY_DIR}" ${lock} LABELS "${threaded_labels}")
endfunction()
