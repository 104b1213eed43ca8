# Debian packages with CPack: "velquint" (the program, enough for batch runs on a server
# without Qt) and "velquint-gui" (the windows, menu entry and icons, which pull in Qt).
# Depends are computed from the shared libraries with dpkg-shlibdeps.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velquint")
set(CPACK_PACKAGE_VENDOR "The Velquint developers")
set(CPACK_PACKAGE_CONTACT "The Velquint developers <velquint@velquint.org>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velquint.org")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# cpack and "make install" package what was built, without building everything (tests
# included) first: build the program, then package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL core)
if(TARGET velquint-gui)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "mail")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

set(CPACK_DEBIAN_CORE_PACKAGE_NAME "velquint")
# The system's root certificates verify every server; dpkg-shlibdeps cannot see that need.
set(CPACK_DEBIAN_CORE_PACKAGE_DEPENDS "ca-certificates")
set(CPACK_DEBIAN_CORE_PACKAGE_SUGGESTS "velquint-gui")
set(CPACK_DEBIAN_CORE_DESCRIPTION "send prepared e-mails through SMTP from scripts and cron jobs
Velquint sends a prepared e-mail (text or HTML, attachments, To/CC/BCC,
optionally one mail per recipient) through an SMTP account with STARTTLS
or TLS and a verified server certificate. Scripts and cron jobs call it
with parameters and learn the outcome from the exit code. Accounts are
set up, tested and given their password from the command line.

This package holds the command-line program; it needs no window system.
The optional German-language windows are in the package velquint-gui.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME "velquint-gui")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "velquint (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION "mail")
set(CPACK_DEBIAN_GUI_DESCRIPTION "windows and menu entry for the Velquint e-mail sender
Velquint sends a prepared e-mail through an SMTP account with STARTTLS and a
verified server certificate.

This package adds the German-language windows (Qt 6), in which accounts are set
up and a mail is put together and sent by hand, with a menu entry and icon.")

include(CPack)
