# Debian's hardening flags from dpkg-buildflags: stack protector, _FORTIFY_SOURCE, format
# checks, RELRO and BIND_NOW (the compiler builds PIE by default). Its -g and -O2 are left
# out, so the build type keeps choosing optimisation and debug information. Not with the
# sanitizers, which bring their own instrumentation.
option(VQ_HARDENING "Compile and link with the hardening flags of dpkg-buildflags" ON)
find_program(VQ_DPKG_BUILDFLAGS dpkg-buildflags)
if(VQ_HARDENING AND VQ_DPKG_BUILDFLAGS AND NOT VQ_SANITIZE AND NOT VQ_FUZZ)
  function(vq_buildflags name result)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all "DEB_${name}_MAINT_STRIP=-g -O2"
              ${VQ_DPKG_BUILDFLAGS} --get ${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${result} ${flags} PARENT_SCOPE)
  endfunction()
  vq_buildflags(CPPFLAGS vq_cppflags)
  vq_buildflags(CFLAGS vq_cflags)
  vq_buildflags(CXXFLAGS vq_cxxflags)
  vq_buildflags(LDFLAGS vq_ldflags)
  add_compile_options(${vq_cppflags} "$<$<COMPILE_LANGUAGE:C>:${vq_cflags}>"
                      "$<$<COMPILE_LANGUAGE:CXX>:${vq_cxxflags}>")
  add_link_options(${vq_ldflags})
endif()
