include(GoogleTest)

# kelvra_add_gtest(NAME SOURCES a.cpp ... LIBS lib ... [LABELS threads ...] [PROCESSORS N] [QT])
# Every test gets KELVRA_BIN_DIR (build/bin); QT tests also QT_QPA_PLATFORM=offscreen.
# A GoogleTest executable in build/bin; each test case becomes a ctest test.
# Label "threads" marks tests that also run under ThreadSanitizer.
# PROCESSORS: the share of the machine one test case takes, in processors,
# each standing for one processor and 1 GiB of memory (the least machine the
# suite runs on has 8 GiB per 8 processors): "ctest -jN" runs tests side by
# side only while their shares add up to at most N.
function(kelvra_add_gtest name)
  cmake_parse_arguments(T "QT" "PROCESSORS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Each property holds one value: gtest_discover_tests cannot pass a list through.
  set(props TIMEOUT 300 ENVIRONMENT "KELVRA_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(T_QT)
    list(APPEND props ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_PROCESSORS)
    list(APPEND props PROCESSORS ${T_PROCESSORS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${name}."
    PROPERTIES ${props})
endfunction()

# kelvra_glob_tests(PREFIX LIBS lib ... [QT])
# Every *_test.cpp of the calling folder becomes its own test executable
# PREFIX_<stem>; every .cpp of its support/ subfolder is linked into all of them.
# A test file that contains the line "// test-label: threads" also runs under TSan;
# one with the line "// test-processors: N" gives its test cases that share of
# the machine (see kelvra_add_gtest).
function(kelvra_glob_tests prefix)
  cmake_parse_arguments(G "QT" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  set(libs ${G_LIBS})
  if(support)
    add_library(${prefix}_test_support STATIC ${support})
    target_include_directories(${prefix}_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${prefix}_test_support PUBLIC ${G_LIBS} GTest::gtest GTest::gmock)
    list(APPEND libs ${prefix}_test_support)
  endif()
  set(qt "")
  if(G_QT)
    set(qt QT)
  endif()
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    file(STRINGS ${src} marks REGEX "^// test-label: threads")
    set(labels "")
    if(marks)
      set(labels threads)
    endif()
    file(STRINGS ${src} share REGEX "^// test-processors: [0-9]+$")
    set(processors "")
    if(share)
      string(REGEX REPLACE "^// test-processors: " "" count "${share}")
      set(processors PROCESSORS ${count})
    endif()
    kelvra_add_gtest(${prefix}_${stem} SOURCES ${src} LIBS ${libs} LABELS ${labels} ${processors} ${qt})
    target_include_directories(${prefix}_${stem} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endforeach()
endfunction()
