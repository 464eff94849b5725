# orvrc, the resource compiler, is built here so that any folder may use the function below.
if(NOT TARGET orvrc)
  add_executable(orvrc ${CMAKE_CURRENT_LIST_DIR}/../tools/orvrc.cpp)
  target_include_directories(orvrc PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../include)
  set_target_properties(orvrc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/platform/tools)
endif()

# orvantis_add_resources(<target> <script>): compiles a resource script with orvrc into a source
# that registers the script's tables at start-up, and adds it to the target. Each script is compiled
# once per build, into an object library of its own, which every target naming it links: the
# programs and the many tests that start them share one copy. For a static or interface library
# the objects become part of what every user of the library links, so that the linker cannot drop
# them.
function(orvantis_add_resources target script)
  get_filename_component(abs ${script} ABSOLUTE)
  get_filename_component(name ${script} NAME_WE)
  string(MD5 key ${abs})
  string(SUBSTRING ${key} 0 8 key)
  set(objects orvantis_resources_${name}_${key})
  if(NOT TARGET ${objects})
    set(out ${CMAKE_BINARY_DIR}/resources/${name}_${key}_resources.cpp)
    # The tool writes into a folder it does not make, and not every generator makes the folders of
    # a command's outputs (Ninja does, Make does not): the command makes it itself.
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
      COMMAND orvrc ${abs} ${out} ${out}.d
      DEPENDS orvrc ${abs}
      DEPFILE ${out}.d
      COMMENT "Compiling resources ${script}"
      VERBATIM)
    add_library(${objects} OBJECT ${out})
    target_include_directories(${objects} PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
    # Qt's options (position-independent code) are those of the programs and tests that link it.
    target_link_libraries(${objects} PRIVATE Qt6::Core)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
    target_sources(${target} INTERFACE $<TARGET_OBJECTS:${objects}>)
  else()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
  endif()
endfunction()

# The window-layer tests read a script of their own; their targets exist only at the end of the
# platform folder, hence deferred (with the paths written out now, as the list folder changes).
get_filename_component(_orvantis_platform_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
if(EXISTS ${_orvantis_platform_dir}/tests/gui_resource_test.cpp)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${_orvantis_platform_dir}]] CALL
      orvantis_add_resources platform_gui_resource_test [[${_orvantis_platform_dir}/tests/fixtures/gui_test.rc]])")
endif()
if(EXISTS ${_orvantis_platform_dir}/tests/gui_text_test.cpp)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${_orvantis_platform_dir}]] CALL
      orvantis_add_resources platform_gui_text_test [[${_orvantis_platform_dir}/tests/fixtures/gui_test.rc]])")
endif()

# The compiler's own test runs the tool on small scripts.
function(_orvantis_orvrc_test target)
  add_dependencies(${target} orvrc)
  target_compile_definitions(${target} PRIVATE "ORVRC_PATH=\"$<TARGET_FILE:orvrc>\"")
endfunction()
if(EXISTS ${_orvantis_platform_dir}/tests/gui_orvrc_test.cpp)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${_orvantis_platform_dir}]] CALL _orvantis_orvrc_test platform_gui_orvrc_test)")
endif()

# The window layer's broadcast test talks to the bus tool.
if(EXISTS ${_orvantis_platform_dir}/tests/gui_bus_test.cpp)
  cmake_language(EVAL CODE "
    cmake_language(DEFER DIRECTORY [[${_orvantis_platform_dir}]] CALL add_dependencies platform_gui_bus_test orvbus)")
endif()
