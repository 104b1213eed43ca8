# Install layout: the program in bin/, the window module in lib/velquint/, the desktop
# files, icons, manual pages and documentation under share/. Two components, so that a
# package without the windows installs on a server without Qt: "core" (the program, its
# manual and documentation) and "gui" (the window module, menu entry, icons, metainfo).
include(GNUInstallDirs)

set(VQ_MODULE_INSTALL_DIR "lib/velquint")
set(VQ_APP_ID "org.velquint.Velquint")

# The executable finds the module from its own location, so the path is relative to bin/.
file(RELATIVE_PATH vq_module_from_bin "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${VQ_MODULE_INSTALL_DIR}")
set_source_files_properties(${PROJECT_SOURCE_DIR}/app/GuiModule.cpp TARGET_DIRECTORY vq_app
  PROPERTIES COMPILE_DEFINITIONS "VQ_GUI_MODULE_FROM_BIN=\"${vq_module_from_bin}\"")

install(TARGETS velquint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT core)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velquint COMPONENT core)
if(TARGET velquint-gui)
  install(TARGETS velquint-gui LIBRARY DESTINATION ${VQ_MODULE_INSTALL_DIR} COMPONENT gui)
endif()
