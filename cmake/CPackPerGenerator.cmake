# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE):
# what the package holds, and what is known only once the program is built.

# Every time stamp in a package is the last commit's, unless the caller chose
# one: the same commit makes the same package whenever it is built.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_CROPCOST_GIT)
  execute_process(
    COMMAND "${CPACK_CROPCOST_GIT}" -C "${CPACK_CROPCOST_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(WARNING "no git history and no SOURCE_DATE_EPOCH: the package carries today's time stamps")
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL runtime packed_man deb_doc)
  # CPack's DEB generator gives the package's directories, and the members
  # of the .deb itself, the modes the builder's umask leaves: only umask 022
  # makes the package Debian expects, the same for everyone.
  execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT umask MATCHES "^0*22$")
    message(FATAL_ERROR "umask is ${umask}: the Debian package needs umask 022 (run `umask 022` first)")
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
    # A cross-built program needs the C library alone; libc6 provides each
    # GLIBC_X.Y symbol version from its version X.Y on, so the highest one the
    # program asks for is the least libc6 it can run with.
    include(${CPACK_CROPCOST_PROGRAM_FILE})
    execute_process(COMMAND "${CPACK_CROPCOST_READELF}" --version-info --wide "${CPACK_CROPCOST_PROGRAM}"
                    OUTPUT_VARIABLE versions RESULT_VARIABLE failed)
    string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" glibc_versions "${versions}")
    list(TRANSFORM glibc_versions REPLACE "Name: GLIBC_" "")
    if(failed OR NOT glibc_versions)
      message(FATAL_ERROR "cannot read the GLIBC_ symbol versions of ${CPACK_CROPCOST_PROGRAM}")
    endif()
    list(SORT glibc_versions COMPARE NATURAL ORDER DESCENDING)
    list(GET glibc_versions 0 newest)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
  endif()
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_COMPONENTS_ALL runtime packed_man)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  if(NOT CPACK_CROPCOST_STATIC)
    message(FATAL_ERROR "the Linux tarball promises a static program: configure with -DCROPCOST_STATIC=ON")
  endif()
  set(CPACK_COMPONENTS_ALL tarball)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
