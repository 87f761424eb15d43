# Helpers shared by every folder's CMakeLists.txt.

set(RAVENDO_WARNINGS -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Wshadow -Wold-style-cast -Winvalid-pch)
# CI builds with the warnings as errors (./run-tests sets it when CI=true). Headers of Qt, GoogleTest and
# the other libraries come through imported targets, whose include folders are system folders: their
# warnings are not ours and do not count.
option(RAVENDO_WERROR "Treat the project's compiler warnings as errors" OFF)

function(ravendo_common target)
  target_compile_options(${target} PRIVATE ${RAVENDO_WARNINGS})
  # -pthread on every target, whether or not a library it uses asks for it (libsecret does): the
  # shared precompiled headers need one set of flags (_REENTRANT).
  target_compile_options(${target} PRIVATE -pthread)
  target_link_options(${target} PRIVATE -pthread)
  if(RAVENDO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
      QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_KEYWORDS
      RAVENDO_VERSION="${PROJECT_VERSION}"
      RAVENDO_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
      RAVENDO_VERSION_MINOR=${PROJECT_VERSION_MINOR}
      RAVENDO_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  if(RAVENDO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The common headers (cmake/pch/CabecalhosComuns.h) are precompiled twice, once with the flags of the
# libraries (position-independent code) and once with those of the executables (position-independent
# executable code), by two empty targets; every library and executable of the program reuses its kind's.
function(ravendo_pch_host nome tipo)
  if(tipo STREQUAL "biblioteca")
    add_library(${nome} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/PchComuns.cpp)
  else()
    add_executable(${nome} ${CMAKE_SOURCE_DIR}/cmake/pch/PchExecutaveis.cpp)
  endif()
  target_link_libraries(${nome} PRIVATE Qt6::Core)
  set_target_properties(${nome} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  ravendo_common(${nome})
  target_precompile_headers(${nome} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/CabecalhosComuns.h)
endfunction()

# The target reuses the common header of its kind (biblioteca or executavel), made on first use.
function(ravendo_pch_comum target tipo)
  if(NOT RAVENDO_PCH)
    return()
  endif()
  if(NOT TARGET pch_${tipo})
    ravendo_pch_host(pch_${tipo} ${tipo})
  endif()
  target_precompile_headers(${target} REUSE_FROM pch_${tipo})
endfunction()

# ravendo_library(NAME name [DEPS targets...])
# One static library made of every .cpp/.h in the calling folder. Headers are included as
# "folder/File.h" from the source root (e.g. #include "engine/model/TNFe.h").
function(ravendo_library)
  cmake_parse_arguments(A "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${A_NAME} STATIC ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} Qt6::Core)
  set_target_properties(${A_NAME} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  ravendo_common(${A_NAME})
  ravendo_pch_comum(${A_NAME} biblioteca)
endfunction()

# ravendo_executable(NAME name [OUTPUT_NAME n] [DEPS targets...])
function(ravendo_executable)
  cmake_parse_arguments(A "" "NAME;OUTPUT_NAME" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${A_NAME} ${srcs})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  if(A_OUTPUT_NAME)
    set_target_properties(${A_NAME} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                             POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${A_NAME} PRIVATE Qt6::Core)
  ravendo_common(${A_NAME})
  ravendo_pch_comum(${A_NAME} executavel)
endfunction()

# The zones the tests of times run under besides the machine's own (TZ of the CTest case).
set(RAVENDO_FUSOS_TESTE UTC America/Sao_Paulo America/Manaus Asia/Tokyo)

# ravendo_test(NAME name [GUI] [DEPS targets...] [FIXTURES f...] [LAUNCHER command...] [FUSOS filter])
# One GoogleTest executable made of every .cpp in the calling folder, linked with the shared test
# main (QCoreApplication, or QApplication on the offscreen platform when GUI is given). LAUNCHER runs
# the executable through a command that prepares its environment (a test server's address, a
# session bus). With FUSOS, the cases the gtest filter selects run once more under each zone of
# RAVENDO_FUSOS_TESTE, one CTest case per zone (name_tz_Zone).
function(ravendo_test)
  cmake_parse_arguments(A "GUI" "NAME;FUSOS" "DEPS;FIXTURES;LAUNCHER" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  get_property(shared GLOBAL PROPERTY RAVENDO_TEST_SHARED_SOURCES)
  if(shared)
    list(REMOVE_ITEM srcs ${shared})
  endif()
  add_executable(${A_NAME} ${srcs})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE testmain_gui ${A_DEPS})
  else()
    target_link_libraries(${A_NAME} PRIVATE testmain_core ${A_DEPS})
  endif()
  target_compile_definitions(${A_NAME} PRIVATE
      RAVENDO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      RAVENDO_BINARY_DIR="${CMAKE_BINARY_DIR}"
      RAVENDO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  ravendo_common(${A_NAME})
  # The headers every test includes are parsed once for all the test executables of a kind
  # (tests/support/CMakeLists.txt).
  if(RAVENDO_PCH AND A_GUI)
    target_precompile_headers(${A_NAME} REUSE_FROM pch_testes_gui)
  elseif(RAVENDO_PCH)
    target_precompile_headers(${A_NAME} REUSE_FROM pch_testes_core)
  endif()
  # One CTest case per executable: the process is started once, so what a test binary caches (parsed
  # schemas, the Qt application) is shared by all of its cases. gtest prints each failing case.
  if(A_LAUNCHER)
    add_test(NAME ${A_NAME} COMMAND ${A_LAUNCHER} $<TARGET_FILE:${A_NAME}> --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  else()
    add_test(NAME ${A_NAME} COMMAND ${A_NAME} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT 1200)
  if(A_FIXTURES)
    set_tests_properties(${A_NAME} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  if(A_FUSOS)
    foreach(fuso IN LISTS RAVENDO_FUSOS_TESTE)
      string(REPLACE "/" "_" sufixo ${fuso})
      add_test(NAME ${A_NAME}_tz_${sufixo}
               COMMAND ${A_NAME} --gtest_brief=1 --gtest_filter=${A_FUSOS}
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${A_NAME}_tz_${sufixo} PROPERTIES ENVIRONMENT "TZ=${fuso}" TIMEOUT 600)
      if(A_FIXTURES)
        set_tests_properties(${A_NAME}_tz_${sufixo} PROPERTIES FIXTURES_REQUIRED "${A_FIXTURES}")
      endif()
    endforeach()
  endif()
endfunction()

# ravendo_test_support(NAME name SOURCES files... [DEPS targets...])
# A static library of test support files shared by several test executables. The files stay beside
# the tests that use them most; ravendo_test leaves them out of those folders' executables.
function(ravendo_test_support)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC test_support ${A_DEPS})
  target_compile_definitions(${A_NAME} PRIVATE
      RAVENDO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      RAVENDO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  ravendo_common(${A_NAME})
  foreach(src IN LISTS A_SOURCES)
    set_property(GLOBAL APPEND PROPERTY RAVENDO_TEST_SHARED_SOURCES ${src})
  endforeach()
endfunction()
