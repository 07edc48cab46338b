# What `cpack` makes in a build tree, and how. Every package is reproducible:
# built twice from the same commit, in other directories at other times, it
# has the same bytes. For that, besides the path maps of
# cmake/CompilerFlags.cmake, every time stamp in a package is the last
# commit's (SOURCE_DATE_EPOCH, set by cmake/CPackPerGenerator.cmake when the
# caller has not), files and directories have fixed modes (the .deb's given
# umask 022, which cpack then requires), and the tarball's and the ZIP's
# members are sorted and owned by root (cmake/CPackRepackArchives.cmake).
set(CPACK_PACKAGE_NAME cropcost)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Read by cpack for each package it makes; it sees only CPACK_ variables.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/CPackRepackArchives.cmake)
find_package(Git QUIET)
set(CPACK_CROPCOST_GIT "${GIT_EXECUTABLE}")
set(CPACK_CROPCOST_SOURCE_DIR ${PROJECT_SOURCE_DIR})

# Windows: `cpack -G ZIP` in the build tree makes cropcost-VERSION-win64.zip,
# the self-contained program and the README.
if(WIN32)
  install(FILES README.md DESTINATION . COMPONENT runtime)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

# WASI: the build makes cropcost-VERSION-wasi.wasm, the program for any WASI
# runtime, a copy of the page's stripped one (web/CMakeLists.txt); `cpack`
# makes cropcost-VERSION-web.zip, the page and that program in
# cropcost-VERSION-web/, ready for any static host.
if(WASI)
  set(wasi_program ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-wasi.wasm)
  add_custom_command(
    OUTPUT ${wasi_program}
    COMMAND ${CMAKE_COMMAND} -E copy ${CROPCOST_PAGE_PROGRAM} ${wasi_program}
    DEPENDS ${CROPCOST_PAGE_PROGRAM}
    VERBATIM)
  add_custom_target(cropcost_wasi_program ALL DEPENDS ${wasi_program})
  add_dependencies(cropcost_wasi_program cropcost_web)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL web)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-web)
  include(CPack)
  return()
endif()

# Each package names the processor in its own system's words. Keyed by the
# compiler's GNU triple; on a system not listed here the packages keep
# CPack's own guesses (dpkg's and rpm's names for this machine).
set(cropcost_package_architectures
    # GNU triple           Debian   RPM      tarball
    x86_64-linux-gnu       amd64    x86_64   x86_64
    i686-linux-gnu         i386     i686     i686
    aarch64-linux-gnu      arm64    aarch64  aarch64
    arm-linux-gnueabihf    armhf    armv7hl  armhf
    s390x-linux-gnu        s390x    s390x    s390x
    powerpc64le-linux-gnu  ppc64el  ppc64le  ppc64le
    riscv64-linux-gnu      riscv64  riscv64  riscv64)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triple OUTPUT_STRIP_TRAILING_WHITESPACE)
list(FIND cropcost_package_architectures "${triple}" index)
set(tarball_architecture ${CMAKE_SYSTEM_PROCESSOR})
if(index GREATER_EQUAL 0)
  math(EXPR index "${index} + 1")
  list(GET cropcost_package_architectures ${index} CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  math(EXPR index "${index} + 1")
  list(GET cropcost_package_architectures ${index} CPACK_RPM_PACKAGE_ARCHITECTURE)
  math(EXPR index "${index} + 1")
  list(GET cropcost_package_architectures ${index} tarball_architecture)
endif()

# One package from several install components, chosen per generator in
# cmake/CPackPerGenerator.cmake: the program (runtime), its compressed man
# page (packed_man), the Debian changelog (deb_doc), and the flat layout of
# the tarball (tarball).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# The summary line is the project's description; these are the lines of the
# long description as they appear in the control file.
set(CPACK_PACKAGE_DESCRIPTION [[
cropcost asks for a number of crops and two rain values, then for the size
and kind (apple or banana) of each crop. It values the crops, subtracts the
average rain and runs the net amount through a four-band tariff to print a
whole-number cost.

The dialogue runs on standard input and output; all of the input can also
come ahead of time through a pipe or a file.]])
set(CPACK_PACKAGE_CONTACT "cropcost maintainers <maintainers@users.noreply.c-seed-39b853d4.example>"
    CACHE STRING "Maintainer of the Debian package and the RPM")

# The changelogs of both packages come from NEWS.md.
include(cmake/Changelogs.cmake)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(debian_changelog ${PROJECT_BINARY_DIR}/changelog.Debian)
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
cropcost_changelogs(${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_VERSION} ${CPACK_RPM_PACKAGE_RELEASE} "${CPACK_PACKAGE_CONTACT}"
                    ${debian_changelog} ${CPACK_RPM_CHANGELOG_FILE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)

# `cpack -G DEB`: the program, its compressed man page, and its changelog,
# usr/share/doc/cropcost/changelog.gz, compressed as the man page is. The
# package is native: the project packages itself, so the version is the
# project's, with no Debian revision, and the changelog is the project's
# own in Debian's format.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works out the libc6 version a native program needs. It cannot
# look into a cross sysroot, so a cross-built program's libc6 version is read
# off its GLIBC_ symbol versions when the package is made.
if(CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_CROPCOST_READELF ${CMAKE_READELF})
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/cpack-program.cmake
       CONTENT "set(CPACK_CROPCOST_PROGRAM \"$<TARGET_FILE:cropcost>\")\n")
  set(CPACK_CROPCOST_PROGRAM_FILE ${PROJECT_BINARY_DIR}/cpack-program.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
set(packed_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${packed_changelog}
  COMMAND ${GZIP_EXECUTABLE} -9nc ${debian_changelog} > ${packed_changelog}
  DEPENDS ${debian_changelog}
  COMMENT "Compressing the Debian changelog")
add_custom_target(cropcost_changelog ALL DEPENDS ${packed_changelog})
install(FILES ${packed_changelog} DESTINATION ${doc_dir} COMPONENT deb_doc EXCLUDE_FROM_ALL)

# `cpack -G RPM`: the program and its compressed man page, no directory the
# system owns. rpmbuild works out the Requires from the program itself. The
# licence has not been chosen yet, so the License tag says so. Time stamps and
# the build host name come from SOURCE_DATE_EPOCH and a fixed string rather
# than the building machine; no /usr/lib/.build-id links, which would clash
# with any other package holding the same binary.
set(CPACK_RPM_PACKAGE_SUMMARY "Works out the cost of a list of crops")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_LICENSE "not yet chosen")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
set(CPACK_RPM_PACKAGE_VENDOR "cropcost maintainers")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none")

# `cpack -G TGZ` in a build with CROPCOST_STATIC=ON: the statically linked
# program, README.md and the man page, side by side in
# cropcost-VERSION-linux-ARCH/.
install(FILES README.md DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${tarball_architecture})
set(CPACK_CROPCOST_STATIC ${CROPCOST_STATIC})

if(CROPCOST_STATIC)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB RPM)
endif()
include(CPack)
