# Every test runs with a home of its own, <build>/test-homes/<test>, emptied
# at the start of each ctest run: HOME and the XDG folders point into it, so
# that nothing a test starts reads or writes the user's own settings (the
# file dialog's history in ~/.config/QtProject.conf, caches, GIO's data) or
# keeps its copies of states among the user's (XDG_STATE_HOME).
# CMake reads this file when it configures, and ctest when it runs the tests.

# The home of `test` under VANTREL_TEST_HOMES.
function(vantrel_test_home test out)
  string(MAKE_C_IDENTIFIER "${test}" id)
  set(${out} "${VANTREL_TEST_HOMES}/${id}" PARENT_SCOPE)
endfunction()

# ENVIRONMENT_MODIFICATION entries that point a test into `home`, then `extra`.
function(vantrel_home_environment home extra out)
  set(${out} "HOME=set:${home}" "XDG_CONFIG_HOME=set:${home}/config" "XDG_DATA_HOME=set:${home}/data"
      "XDG_CACHE_HOME=set:${home}/cache" "XDG_STATE_HOME=set:${home}/state"
      "XDG_RUNTIME_DIR=set:${home}/runtime"
      ${extra} PARENT_SCOPE)
endfunction()

# An empty home; the runtime folder is the owner's alone, as the XDG rules want.
function(vantrel_make_home home)
  file(REMOVE_RECURSE "${home}")
  file(MAKE_DIRECTORY "${home}/config" "${home}/data" "${home}/cache" "${home}/state" "${home}/runtime")
  file(CHMOD "${home}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Called at the end of a tests folder's CMakeLists.txt: the tests added there
# get their homes now; DISCOVERED names the lists gtest_discover_tests fills,
# which exist only once ctest runs. MODIFY adds ENVIRONMENT_MODIFICATION
# entries (NAME=set:VALUE) to every test of the folder.
function(vantrel_give_tests_homes)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "DISCOVERED;MODIFY")
  get_property(added DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS added)
    vantrel_test_home("${test}" home)
    vantrel_home_environment("${home}" "${arg_MODIFY}" environment)
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION "${environment}")
  endforeach()
  # What ctest runs before the tests of this folder.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/test_homes.cmake)
  file(WRITE ${script}
    "set(VANTREL_TEST_HOMES [==[${VANTREL_TEST_HOMES}]==])\n"
    "include([==[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]==])\n"
    "set(added [==[${added}]==])\n"
    "foreach(test IN LISTS added)\n"
    "  vantrel_test_home(\"\${test}\" home)\n"
    "  vantrel_make_home(\"\${home}\")\n"
    "endforeach()\n"
    "foreach(list IN ITEMS ${arg_DISCOVERED})\n"
    "  foreach(test IN LISTS \${list})\n"
    "    vantrel_test_home(\"\${test}\" home)\n"
    "    vantrel_make_home(\"\${home}\")\n"
    "    vantrel_home_environment(\"\${home}\" [==[${arg_MODIFY}]==] environment)\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT_MODIFICATION \"\${environment}\")\n"
    "  endforeach()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
