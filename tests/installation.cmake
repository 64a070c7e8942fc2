# Installs a build into a scratch prefix and checks that the program and its manual page
# land in bin/ and share/man/man1/, and that the installed program runs.
# Usage: cmake -DBUILD=<build dir> -DPREFIX=<scratch prefix> -P installation.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE statut OUTPUT_QUIET)
if(NOT statut EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${statut}")
endif()
foreach(fichier bin/panier share/man/man1/panier.1)
    if(NOT EXISTS "${PREFIX}/${fichier}")
        message(FATAL_ERROR "missing after install: ${fichier}")
    endif()
endforeach()
# With no input at all the program stops at the interface choice with status 1.
execute_process(COMMAND "${PREFIX}/bin/panier" INPUT_FILE /dev/null RESULT_VARIABLE statut
                OUTPUT_QUIET ERROR_QUIET)
if(NOT statut EQUAL 1)
    message(FATAL_ERROR "installed panier: status ${statut}, expected 1")
endif()
file(REMOVE_RECURSE "${PREFIX}")
