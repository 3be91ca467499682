# quill_install_gzipped(FILE DESTINATION COMPONENT [EXCLUDE_FROM_ALL]):
# installs FILE into DESTINATION (relative to the prefix) for COMPONENT and
# compresses it there with gzip -9n, as Debian wants manuals and changelogs:
# the best compression, and no name or time stamp inside, so that a package
# is the same from one build to the next.
function(quill_install_gzipped file destination component)
  get_filename_component(name "${file}" NAME)
  install(FILES "${file}" DESTINATION "${destination}" COMPONENT "${component}" ${ARGN})
  install(CODE "
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
    execute_process(COMMAND gzip -9nf \"\${installed}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"gzip failed on \${installed}\")
    endif()"
    COMPONENT "${component}" ${ARGN})
endfunction()
