include(GoogleTest)

# kelvra_add_gtest(NAME SOURCES a.cpp ... LIBS lib ... [LABELS kind ...] [PROCESSORS N] [QT])
# Every test gets KELVRA_BIN_DIR (build/bin); QT tests also QT_QPA_PLATFORM=offscreen.
# A GoogleTest executable in build/bin; each test case becomes a ctest test.
# LABELS: the kinds of test it is (see kelvra_glob_tests).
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
  if(T_PROCESSORS)
    list(APPEND props PROCESSORS ${T_PROCESSORS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${name}."
    PROPERTIES ${props})
  # The labels, a list, go on the discovered test cases once ctest has read them.
  if(T_LABELS)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# kelvra_glob_tests(PREFIX LIBS lib ... [QT])
# Every *_test.cpp of the calling folder becomes its own test executable
# PREFIX_<stem>; every .cpp of its support/ subfolder is linked into all of them.
# Each test case carries the labels of its kind (ctest -L KIND):
#   unit     no widgets, no server, no network: the code itself, on real files
#   window   widgets on the offscreen platform (every QT folder)
#   program  the program kelvra as a child process on an X server of its own
#   snmp     snmp-service, snmpd or snmptrapd and net-snmp's tools as managers
#   ip       streams over UDP on loopback
#   threads  also runs under ThreadSanitizer
# A test file names its labels in the line "// test-label: snmp threads"; a
# file of a QT folder is a window test unless it says program, and a file
# with none of window, program, snmp or ip is a unit test. One with the line
# "// test-processors: N" gives its test cases that share of the machine (see
# kelvra_add_gtest).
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
    file(STRINGS ${src} marks REGEX "^// test-label: [a-z ]+$")
    set(labels "")
    if(marks)
      string(REGEX REPLACE "^// test-label: " "" named "${marks}")
      string(REPLACE " " ";" labels "${named}")
    endif()
    if(G_QT AND NOT "program" IN_LIST labels)
      list(APPEND labels window)
    endif()
    set(kind unit)
    foreach(k window program snmp ip)
      if(k IN_LIST labels)
        set(kind "")
      endif()
    endforeach()
    list(APPEND labels ${kind})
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
