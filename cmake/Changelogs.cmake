# The packages' changelogs, made from the hand-kept NEWS.md at configure time:
#
#   cropcost_changelogs(NEWS VERSION RPM_RELEASE MAINTAINER DEBIAN_OUT RPM_OUT)
#
# writes DEBIAN_OUT in the format of debian/changelog and RPM_OUT as the body
# of an RPM %changelog. Each "## VERSION (YYYY-MM-DD)" section becomes one
# entry; the newest must be VERSION. The Debian package is native (the
# project packages itself, so its versions have no Debian revision); in the
# RPM the newest entry is of release RPM_RELEASE, older ones of release 1.
# Entries are dated midnight UTC of their day, so the files depend on NEWS.md
# alone.

# The weekday and date of YYYY-MM-DD in the two formats; string(TIMESTAMP)
# reads the time from SOURCE_DATE_EPOCH when it is set, so the day's epoch
# (days since 1970-01-01, by the civil-calendar count) is lent to it.
function(cropcost_changelog_dates iso debian_var rpm_var)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "NEWS.md: '${iso}' is not a date as YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  # A leading zero would make math() read octal.
  string(REGEX REPLACE "^0" "" month "${month}")
  string(REGEX REPLACE "^0" "" day "${day}")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted_month "${month} + 9")
  else()
    math(EXPR shifted_month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400")

  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP debian "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP rpm "%a %b %d %Y" UTC)
  if(saved STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  endif()
  set(${debian_var} "${debian}" PARENT_SCOPE)
  set(${rpm_var} "${rpm}" PARENT_SCOPE)
endfunction()

function(cropcost_changelogs news version rpm_release maintainer debian_out rpm_out)
  file(READ "${news}" text)
  # One list element a line; ';' and brackets would split or glue elements.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(debian "")
  set(rpm "")
  set(entry_version "")  # of the entry being read; empty before the first
  set(entry_release ${rpm_release})
  set(items "")  # the entry's items, each line ending in \n, "- " kept
  set(entries 0)
  # A last empty heading closes the last entry.
  foreach(line IN LISTS lines ITEMS "## ")
    if(line MATCHES "^## ")
      if(NOT entry_version STREQUAL "")
        if(items STREQUAL "")
          message(FATAL_ERROR "NEWS.md: version ${entry_version} lists no change")
        endif()
        # Debian: "  * " before an item, four spaces before its other lines.
        string(REGEX REPLACE "(^|\n)- " "\\1  * " debian_items "${items}")
        string(REGEX REPLACE "\n  ([^ *])" "\n    \\1" debian_items "${debian_items}")
        string(APPEND debian "cropcost (${entry_version}) unstable; urgency=medium\n\n"
               "${debian_items}\n -- ${maintainer}  ${debian_date}\n\n")
        string(APPEND rpm "* ${rpm_date} ${maintainer} - ${entry_version}-${entry_release}\n${items}\n")
        set(entry_release 1)
        math(EXPR entries "${entries} + 1")
      endif()
      if(line STREQUAL "## ")
        break()
      endif()
      if(NOT line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([^)]*)\\)$")
        message(FATAL_ERROR "NEWS.md: '${line}' is not a heading '## VERSION (YYYY-MM-DD)'")
      endif()
      set(entry_version ${CMAKE_MATCH_1})
      cropcost_changelog_dates("${CMAKE_MATCH_2}" debian_date rpm_date)
      if(entries EQUAL 0 AND NOT entry_version STREQUAL version)
        message(FATAL_ERROR "NEWS.md begins with version ${entry_version}, but this is version ${version}: "
                            "add its section to NEWS.md")
      endif()
      set(items "")
    elseif(NOT entry_version STREQUAL "" AND line MATCHES "^(- |  [^ ])")
      string(APPEND items "${line}\n")
    elseif(NOT entry_version STREQUAL "" AND NOT line STREQUAL "")
      message(FATAL_ERROR "NEWS.md, version ${entry_version}: '${line}' is neither an item ('- ') nor its continuation")
    endif()
  endforeach()
  if(entries EQUAL 0)
    message(FATAL_ERROR "NEWS.md has no '## VERSION (YYYY-MM-DD)' section")
  endif()

  foreach(var debian rpm)
    string(REPLACE "<semicolon>" ";" ${var} "${${var}}")
    string(REPLACE "<open>" "[" ${var} "${${var}}")
    string(REPLACE "<close>" "]" ${var} "${${var}}")
  endforeach()
  # Debian's changelog ends with its last trailer line, without a blank line.
  string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")
  file(WRITE "${debian_out}" "${debian}")
  file(WRITE "${rpm_out}" "${rpm}")
endfunction()
