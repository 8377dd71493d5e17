# The bridge tests start a real Java virtual machine with small fixture
# classes of our own, compiled here.
set(HOST_JAVA_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures/java)
set(HOST_JAVA_CLASS_DIR ${CMAKE_BINARY_DIR}/host-java-classes)
file(GLOB_RECURSE HOST_JAVA_SOURCES CONFIGURE_DEPENDS ${HOST_JAVA_SOURCE_DIR}/*.java)
add_custom_command(
  OUTPUT ${HOST_JAVA_CLASS_DIR}/.stamp
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${HOST_JAVA_CLASS_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HOST_JAVA_CLASS_DIR}
  COMMAND ${ROBOLANE_JDK}/bin/javac -encoding UTF-8 -nowarn -d ${HOST_JAVA_CLASS_DIR} ${HOST_JAVA_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E touch ${HOST_JAVA_CLASS_DIR}/.stamp
  DEPENDS ${HOST_JAVA_SOURCES}
  COMMENT "Compiling the Java fixtures of the host tests"
  VERBATIM)
add_custom_target(host_java_fixtures DEPENDS ${HOST_JAVA_CLASS_DIR}/.stamp)
add_dependencies(host_tests host_java_fixtures)
target_compile_definitions(host_tests PRIVATE ROBOLANE_JAVA_CLASS_DIR="${HOST_JAVA_CLASS_DIR}")

target_link_directories(host_tests PRIVATE ${JVM_LIBRARY_DIR})
target_link_libraries(host_tests PRIVATE jvm)
set_target_properties(host_tests PROPERTIES BUILD_RPATH ${JVM_LIBRARY_DIR})

# The JVM handles SIGSEGV itself (null checks, safepoints) and keeps memory
# until the process ends: under the sanitizers its tests run with ASan's
# SEGV handler off and leak checking off. The test discovery and ctest run
# the program through this prefix, so the setting holds whatever ASAN_OPTIONS
# the caller exported.
if(ROBOLANE_SANITIZE)
  set_target_properties(host_tests PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;ASAN_OPTIONS=handle_segv=0:detect_leaks=0:allow_user_segv_handler=1:abort_on_error=1")
endif()
