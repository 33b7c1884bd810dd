# The CMake functions of the Dravix package: building a runner of a project's own fixtures and
# running its test documents through CTest. find_package(Dravix) includes this file; Dravix's
# own build uses it for its test runners, with the same target names (Dravix::main,
# Dravix::engine, Dravix::messenger) defined in the tree.
include_guard(GLOBAL)

# dravix_add_runner(<target> [NO_MESSENGER] [FIXTURE_LIBRARIES <library>...] <source>...)
#
# Builds the executable <target> with zedozov's command line and behaviour, the built-in
# fixtures (without the message fixture under NO_MESSENGER, so that the runner needs neither
# OpenSSL nor libcurl) and every fixture class in the given sources. Fixture classes kept in
# static libraries are named with FIXTURE_LIBRARIES: those are linked whole, because a fixture
# class registers itself through a static object that nothing refers to, and an archive linked
# the ordinary way would lose it without a word.
function(dravix_add_runner target)
  cmake_parse_arguments(PARSE_ARGV 1 DRAVIX "NO_MESSENGER" "" "FIXTURE_LIBRARIES")
  if(DRAVIX_NO_MESSENGER)
    set(fixtures Dravix::engine)
  elseif(TARGET Dravix::messenger)
    set(fixtures Dravix::messenger)
  else()
    message(FATAL_ERROR "dravix_add_runner(${target}): the message fixture is not available (it needs the "
                        "OpenSSL and libcurl development files); give NO_MESSENGER to build the runner without it.")
  endif()
  add_executable(${target} ${DRAVIX_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE Dravix::main ${fixtures})
  foreach(library IN LISTS DRAVIX_FIXTURE_LIBRARIES)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()
endfunction()

# dravix_add_document_tests(<runner> <document or folder>...)
#
# Adds one CTest test per document: the runner runs it with --exit-code, so the test fails when
# the document has a wrong cell or an exception, or cannot be run at all. A folder stands for
# every *.html, *.htm, *.md and *.markdown file below it (letter case aside; names starting with
# "." skipped), as found when CMake runs; the search is repeated at every build, so a document
# added to the folder becomes a test after the next build (or the next cmake run). Relative paths
# are taken from the current source folder.
#
# Each test is named "<runner>:<path of the document>", the path relative to the current source
# folder (absolute for a document outside it), runs in the document's folder and writes the
# marked document to the same path below <current binary folder>/dravix-output/<runner>/ (a
# Markdown document's with ".html" in place of its extension: its output is an HTML page). The
# tests carry the label "dravix", so "ctest -L dravix" runs the documents alone.
function(dravix_add_document_tests runner)
  if(NOT TARGET ${runner})
    message(FATAL_ERROR "dravix_add_document_tests: ${runner} is not a target; build it with dravix_add_runner first.")
  endif()
  foreach(item IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH item BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE path)
    set(documents "")
    if(IS_DIRECTORY "${path}")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS LIST_DIRECTORIES false "${path}/*")
      foreach(file IN LISTS found)
        file(RELATIVE_PATH inside "${path}" "${file}")
        if(file MATCHES "\\.([hH][tT][mM][lL]?|[mM][dD]|[mM][aA][rR][kK][dD][oO][wW][nN])$" AND NOT inside MATCHES "(^|/)\\.")
          list(APPEND documents "${file}")
        endif()
      endforeach()
      list(SORT documents)
    elseif(EXISTS "${path}")
      set(documents "${path}")
    else()
      message(FATAL_ERROR "dravix_add_document_tests: no document or folder ${item}")
    endif()
    foreach(document IN LISTS documents)
      cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR "${document}" NORMALIZE inside_source)
      if(inside_source)
        file(RELATIVE_PATH shown "${CMAKE_CURRENT_SOURCE_DIR}" "${document}")
        set(output "${CMAKE_CURRENT_BINARY_DIR}/dravix-output/${runner}/${shown}")
      else()
        set(shown "${document}")
        cmake_path(GET document RELATIVE_PART relative)
        set(output "${CMAKE_CURRENT_BINARY_DIR}/dravix-output/${runner}/${relative}")
      endif()
      string(REGEX REPLACE "\\.([mM][dD]|[mM][aA][rR][kK][dD][oO][wW][nN])$" ".html" output "${output}")
      set(name "${runner}:${shown}")
      if(TEST "${name}")
        continue()
      endif()
      cmake_path(GET document PARENT_PATH folder)
      add_test(NAME "${name}" COMMAND ${runner} --exit-code -Dravix "${document}" "${output}"
               WORKING_DIRECTORY "${folder}")
      set_tests_properties("${name}" PROPERTIES LABELS dravix)
    endforeach()
  endforeach()
endfunction()
