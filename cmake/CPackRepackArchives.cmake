# Run by cpack after it made a package (CPACK_POST_BUILD_SCRIPTS). CPack's
# TGZ and ZIP generators take each member's owner from the file, that is from
# whoever builds, and ZIP entries also carry access times; the package is
# repacked with members sorted by name, owned by root (uid and gid 0), and
# stamped with the last commit's time alone, so that anyone's build makes
# the same bytes. The DEB and RPM generators fix all of that themselves.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    set(format tar)
  elseif(package MATCHES "\\.zip$")
    set(format zip)
  else()
    continue()
  endif()
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(WARNING "no SOURCE_DATE_EPOCH: ${package} is left as CPack made it")
    continue()
  endif()

  set(scratch "${package}.repack")
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  # Unpacked with the members' times; their modes, which the unpacking
  # narrows by the builder's umask, are set again: readable by all, and
  # executable by all where the owner may run it.
  file(ARCHIVE_EXTRACT INPUT "${package}" DESTINATION "${scratch}")
  execute_process(COMMAND chmod -R u=rwX,go=rX "${scratch}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "chmod in ${scratch} failed: ${failed}")
  endif()
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${scratch}" "${scratch}/*")
  list(SORT members)
  list(JOIN members "\n" member_lines)
  file(WRITE "${scratch}.list" "${member_lines}\n")
  file(REMOVE "${package}")

  if(format STREQUAL "tar")
    find_program(CROPCOST_GNU_TAR NAMES tar gtar REQUIRED)
    find_program(CROPCOST_GZIP gzip REQUIRED)
    execute_process(
      COMMAND "${CROPCOST_GNU_TAR}" --create --format=gnu --owner=root:0 --group=root:0
              --mtime=@$ENV{SOURCE_DATE_EPOCH} --no-recursion --directory "${scratch}" --files-from "${scratch}.list"
      COMMAND "${CROPCOST_GZIP}" -9n
      OUTPUT_FILE "${package}"
      RESULT_VARIABLE failed)
  else()
    # zip -X stores no owner and no extra time stamps; the one time it keeps
    # is local time, so the zone is fixed.
    find_program(CROPCOST_ZIP zip REQUIRED)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC "${CROPCOST_ZIP}" -X -q -9 "${package}" -@
      WORKING_DIRECTORY "${scratch}"
      INPUT_FILE "${scratch}.list"
      RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "repacking ${package} failed: ${failed}")
  endif()
  file(REMOVE_RECURSE "${scratch}" "${scratch}.list")
endforeach()
