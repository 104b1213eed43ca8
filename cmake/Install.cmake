# Install layout: the program in bin/, its modules in lib/velquint/, the desktop
# files, icons, manual pages and documentation under share/. Two components, so that a
# package without the windows installs on a server without Qt: "core" (the program, its
# library modules, manual and documentation) and "gui" (the window module, menu entry, icons, metainfo).
include(GNUInstallDirs)

set(VQ_MODULE_INSTALL_DIR "lib/velquint")
set(VQ_APP_ID "org.velquint.Velquint")

# The executable finds its modules from its own location, so the path is relative to bin/.
file(RELATIVE_PATH vq_module_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${VQ_MODULE_INSTALL_DIR}")
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/ModulePlaces.cpp TARGET_DIRECTORY vq_platform
  PROPERTIES COMPILE_DEFINITIONS "VQ_MODULES_FROM_BIN=\"${vq_module_from_bin}\"")

# "cmake --install" strips, as a package does; "cmake -DCMAKE_INSTALL_DO_STRIP=0 -P
# cmake_install.cmake" keeps the symbols. (cpack strips with CPACK_STRIP_FILES.)
install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()")
install(TARGETS velquint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT core)
if(NOT WIN32)
  # The modules for libcurl and libsecret: a batch run may need them, so they come with the program.
  install(TARGETS velquint-https velquint-keyring LIBRARY DESTINATION ${VQ_MODULE_INSTALL_DIR} COMPONENT core)
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/velquint.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velquint COMPONENT core EXCLUDE_FROM_ALL)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velquint COMPONENT core)

# Compressed as Debian wants them; gzip -n keeps the files the same on every build.
set(vq_dist_dir ${PROJECT_BINARY_DIR}/dist)
function(vq_gzip source target)
  add_custom_command(OUTPUT ${vq_dist_dir}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vq_dist_dir}
    COMMAND gzip -n -9 -c ${source} > ${vq_dist_dir}/${target}
    DEPENDS ${source} VERBATIM)
endfunction()
vq_gzip(${PROJECT_SOURCE_DIR}/data/man/velquint.1 velquint.1.gz)
vq_gzip(${PROJECT_SOURCE_DIR}/data/debian/changelog changelog.gz)
set(vq_dist_files ${vq_dist_dir}/velquint.1.gz ${vq_dist_dir}/changelog.gz)

install(FILES ${vq_dist_dir}/velquint.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT core)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${vq_dist_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velquint COMPONENT core)

if(TARGET velquint-gui)
  install(TARGETS velquint-gui LIBRARY DESTINATION ${VQ_MODULE_INSTALL_DIR} COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${VQ_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${VQ_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/velquint.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VQ_APP_ID}.svg COMPONENT gui)
  # The PNG sizes are drawn from the SVG at build time (rsvg-convert, package librsvg2-bin).
  find_program(VQ_RSVG_CONVERT rsvg-convert REQUIRED)
  foreach(size 16 32 48 64 128 256)
    set(png ${vq_dist_dir}/icons/${size}/${VQ_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${vq_dist_dir}/icons/${size}
      COMMAND ${VQ_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/data/icons/velquint.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/data/icons/velquint.svg VERBATIM)
    list(APPEND vq_dist_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT gui)
  endforeach()
  # The second package carries its own copyright and changelog, as every Debian package does.
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${vq_dist_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velquint-gui COMPONENT gui)
  # Only for the package: a plain install outside a package has no use for it.
  install(FILES ${PROJECT_SOURCE_DIR}/data/debian/velquint-gui.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velquint-gui COMPONENT gui EXCLUDE_FROM_ALL)
endif()

# Built with the program, so that installing after building the program finds every file.
add_custom_target(vq_dist_files DEPENDS ${vq_dist_files})
add_dependencies(velquint vq_dist_files)
