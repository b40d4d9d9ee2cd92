# cmake -DTEMPLATE=<in> -DCHANGELOG=<debian changelog> -DOUTPUT=<xml> [-DSCREENSHOT_URL=<url>]
#       -P Metainfo.cmake
# Writes the AppStream metainfo from its template: one <release> for each entry of the
# changelog, so the two never disagree, and a screenshot only where one is published.
file(STRINGS ${CHANGELOG} lines)
set(versions)
set(dates)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS lines)
  if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
    list(APPEND versions ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    list(FIND months ${CMAKE_MATCH_2} month)
    if(month LESS 0)
      message(FATAL_ERROR "${CHANGELOG}: no month '${CMAKE_MATCH_2}' in: ${line}")
    endif()
    math(EXPR month "${month} + 1")
    string(LENGTH "${CMAKE_MATCH_1}" day_length)
    set(day ${CMAKE_MATCH_1})
    if(day_length EQUAL 1)
      set(day 0${day})
    endif()
    if(month LESS 10)
      set(month 0${month})
    endif()
    list(APPEND dates ${CMAKE_MATCH_3}-${month}-${day})
  endif()
endforeach()
list(LENGTH versions count)
list(LENGTH dates date_count)
if(count EQUAL 0 OR NOT count EQUAL date_count)
  message(FATAL_ERROR "${CHANGELOG}: ${count} entry headings but ${date_count} sign-off lines")
endif()

# Newest first, as in the changelog.
set(SERIPORT_RELEASES "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET versions ${i} version)
  list(GET dates ${i} date)
  string(APPEND SERIPORT_RELEASES "    <release version=\"${version}\" date=\"${date}\"/>\n")
endforeach()
string(STRIP "${SERIPORT_RELEASES}" SERIPORT_RELEASES)
set(SERIPORT_RELEASES "    ${SERIPORT_RELEASES}")

set(SERIPORT_SCREENSHOTS "")
if(SCREENSHOT_URL)
  string(REPLACE "&" "&amp;" url "${SCREENSHOT_URL}")
  set(SERIPORT_SCREENSHOTS "  <screenshots>
    <screenshot type=\"default\">
      <caption>Pencere: solda günlük, sağda gönderilecek satır, kod girişi ve hat ayarları</caption>
      <caption xml:lang=\"en\">The window: the log on the left, the send line, code entry and line settings on the right</caption>
      <image>${url}</image>
    </screenshot>
  </screenshots>")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
