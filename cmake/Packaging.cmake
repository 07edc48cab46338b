set(CPACK_PACKAGE_NAME cropcost)
set(CPACK_STRIP_FILES ON)

# Windows: `cpack -G ZIP` in the build tree makes cropcost-VERSION-win64.zip,
# the self-contained program and the README.
if(WIN32)
  install(FILES README.md DESTINATION . COMPONENT runtime)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

# `cpack -G DEB` in the build tree makes a Debian package of the program and
# its compressed man page.
set(CPACK_GENERATOR DEB)
# The summary line is the project's description; these are the lines of the
# long description as they appear in the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
cropcost asks for a number of crops and two rain values, then for the size
and kind (apple or banana) of each crop. It values the crops, subtracts the
average rain and runs the net amount through a four-band tariff to print a
whole-number cost.

The dialogue runs on standard input and output; all of the input can also
come ahead of time through a pipe or a file.]])
set(CPACK_PACKAGE_CONTACT "cropcost maintainers <maintainers@users.noreply.c-seed-39b853d4.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works out the libc6/libstdc++6/libgcc-s1 versions the binary needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# One package from the binary and the compressed page; the uncompressed page
# is for plain installs only.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL runtime deb_man)

include(CPack)
