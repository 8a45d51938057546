# nailspa_add_host_class(TARGET TEMPLATE CLASSES_DIR)
# Generates the host class at the class path NAILSPA_ACTIVITY_CLASS (e.g. org/nailspa/host/
# AppActivity) from TEMPLATE (@HOST_PACKAGE_LINE@, @HOST_CLASS@) and compiles it with the javac
# of the JDK found at build time into CLASSES_DIR. Without javac, TARGET is an empty target.
function(nailspa_add_host_class target template classes_dir)
  if(NOT NAILSPA_ACTIVITY_CLASS MATCHES "^[A-Za-z_][A-Za-z0-9_]*(/[A-Za-z_][A-Za-z0-9_]*)*$")
    message(FATAL_ERROR "NAILSPA_ACTIVITY_CLASS must be a JNI class path such as "
                        "org/example/AppActivity, not '${NAILSPA_ACTIVITY_CLASS}'")
  endif()
  if(NOT NAILSPA_JAVAC)
    message(STATUS "No javac: ${target} is not built and the game runs without its host")
    add_custom_target(${target})
    return()
  endif()
  string(REPLACE "/" ";" parts "${NAILSPA_ACTIVITY_CLASS}")
  list(POP_BACK parts HOST_CLASS)
  if(parts)
    list(JOIN parts "." package)
    set(HOST_PACKAGE_LINE "package ${package};\n")
  else()
    set(HOST_PACKAGE_LINE "")
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}-src/${NAILSPA_ACTIVITY_CLASS}.java)
  configure_file(${template} ${source} @ONLY)
  set(class_file ${classes_dir}/${NAILSPA_ACTIVITY_CLASS}.class)
  add_custom_command(
    OUTPUT ${class_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${classes_dir}
    COMMAND ${NAILSPA_JAVAC} --release 11 -Xlint:all -Werror -encoding UTF-8 -d ${classes_dir}
            ${source}
    DEPENDS ${source}
    COMMENT "Compiling the Java host class ${NAILSPA_ACTIVITY_CLASS} into ${classes_dir}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${class_file})
endfunction()
