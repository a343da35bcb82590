# The Debian package (cpack -G DEB): its control fields, what goes into the changelog and the
# AppStream metainfo, and a separate package with the debug symbols. Included from the top
# level, so that CPack sees these settings.

set(VXM_HOMEPAGE_URL "" CACHE STRING
    "The program's home page, for the package and the AppStream metainfo (empty: none)")
set(VXM_SCREENSHOT_BASE_URL "" CACHE STRING
    "Address under which the pictures of docs/ are published, for the AppStream metainfo \
(empty: it lists no screenshots)")

# The package's maintainer is whoever builds it, named as Debian's own tools take it
# (DEBFULLNAME and DEBEMAIL), else by the git identity of the source tree, else by the
# author of its last commit. VXM_PACKAGE_MAINTAINER ("Name <address>") overrides all three.
set(VXM_PACKAGE_MAINTAINER "" CACHE STRING "The package's maintainer, \"Name <address>\"")
set(vxm_maintainer "${VXM_PACKAGE_MAINTAINER}")
if(NOT vxm_maintainer AND DEFINED ENV{DEBEMAIL})
    if(DEFINED ENV{DEBFULLNAME})
        set(vxm_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    else()
        set(vxm_maintainer "$ENV{DEBEMAIL}")  # may already read "Name <address>"
    endif()
endif()
find_package(Git QUIET)
if(NOT vxm_maintainer AND GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE name
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE address
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(name AND address)
        set(vxm_maintainer "${name} <${address}>")
    else()
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 "--format=%an <%ae>"
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE vxm_maintainer
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
if(NOT vxm_maintainer)
    message(STATUS "No package maintainer known: set DEBFULLNAME and DEBEMAIL, or "
                   "VXM_PACKAGE_MAINTAINER, before packaging")
endif()
set(VXM_PACKAGE_MAINTAINER_NAMED "${vxm_maintainer}")

# The release date in the changelog's form (RFC 5322).
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${VXM90_RELEASE_DATE} 12:00"
    OUTPUT_VARIABLE VXM90_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vxm90)
set(CPACK_PACKAGE_VENDOR "VXM-90 interface program developers")
set(CPACK_PACKAGE_CONTACT "${vxm_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Interface program of the VXM-90 multimeter (serial and USB cable)")
# Debian wants the lines of the long description within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Shows the meter's LCD live, judges each reading against a high and a low limit,"
    "logs the readings as a table and a paged chart, saves and loads data files, and"
    "prints the log as a report or PDF. vxm90-cli decodes, logs, converts and prints"
    "without a display. Includes the udev rule that gives the logged-in user the"
    "meter's USB cable.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_LICENSE ${VXM90_LICENSE})
if(VXM_HOMEPAGE_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VXM_HOMEPAGE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/resources/linux/postinst ${PROJECT_SOURCE_DIR}/resources/linux/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The programs are stripped and their debug symbols go into vxm90-dbgsym (a .ddeb beside the
# package); CPack strips them itself only when they reach it unstripped.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/mend-dbgsym.cmake)
include(CPack)
