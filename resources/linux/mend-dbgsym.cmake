# Runs after cpack has made the packages (CPACK_POST_BUILD_SCRIPTS). CPack writes the debug
# symbol package's md5sums with the paths of its own staging folder and gives the package no
# documentation; here the md5sums are made again from the package's files, the documentation
# folder links to the main package's (as Debian's own -dbgsym packages do), and the symbol
# files lose an executable bit they have no use for.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.ddeb$")
        continue()
    endif()
    set(root "${package}.d")
    file(REMOVE_RECURSE "${root}")
    execute_process(COMMAND dpkg-deb -R "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)

    file(GLOB_RECURSE files RELATIVE "${root}" "${root}/usr/*")
    list(SORT files)
    foreach(file IN LISTS files)
        file(CHMOD "${root}/${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
    execute_process(COMMAND md5sum ${files} WORKING_DIRECTORY "${root}"
        OUTPUT_FILE "${root}/DEBIAN/md5sums" COMMAND_ERROR_IS_FATAL ANY)

    file(STRINGS "${root}/DEBIAN/control" name REGEX "^Package: ")
    string(REGEX REPLACE "^Package: " "" name "${name}")
    string(REGEX REPLACE "-dbgsym$" "" main "${name}")
    file(MAKE_DIRECTORY "${root}/usr/share/doc")
    file(CREATE_LINK "${main}" "${root}/usr/share/doc/${name}" SYMBOLIC)

    # gzip, as CPack packs the main package (and xz takes seconds more for little gain here).
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${root}" "${package}"
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${root}")
endforeach()
