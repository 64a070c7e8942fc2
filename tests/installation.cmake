# make install and make uninstall as a user or a packager runs them, on a build of the tests'
# own, under a scratch folder only: install puts exactly the program and its manual page in
# $(DESTDIR)$(PREFIX)/bin/ and $(DESTDIR)$(PREFIX)/share/man/man1/ (PREFIX /usr/local by
# default), the installed program runs, and uninstall removes those two files and nothing else;
# cmake --install installs the same two.
# Usage: cmake -DSOURCES=<source dir> -DBUILD=<build dir> -DESSAI=<scratch dir>
#        -P installation.cmake
find_program(MAKE_PROGRAMME NAMES make gmake)
if(NOT MAKE_PROGRAMME)
    message(FATAL_ERROR "make is needed for make install")
endif()

# Runs make target with the given variables from the source folder, installing from BUILD,
# with no settings of an outer make (its job server) nor a DESTDIR of the environment.
function(lancer_make cible)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
                --unset=DESTDIR --unset=PREFIX
                "${MAKE_PROGRAMME}" -s -C "${SOURCES}" ${cible} "INSTALL_DOSSIER=${BUILD}" ${ARGN}
        RESULT_VARIABLE statut OUTPUT_VARIABLE sortie ERROR_VARIABLE sortie)
    if(NOT statut EQUAL 0)
        message(FATAL_ERROR "make ${cible} ${ARGN}: status ${statut}\n${sortie}")
    endif()
endfunction()

# Fails unless the files below racine are exactly those listed (paths relative to racine).
function(verifier_fichiers racine)
    file(GLOB_RECURSE trouves LIST_DIRECTORIES false RELATIVE "${racine}" "${racine}/*")
    list(SORT trouves)
    set(attendus ${ARGN})
    list(SORT attendus)
    if(NOT "${trouves}" STREQUAL "${attendus}")
        message(FATAL_ERROR "below ${racine}: found [${trouves}], expected [${attendus}]")
    endif()
endfunction()

# The two installed files are the build's program and the manual page, and the program runs.
function(verifier_installation racine)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${BUILD}/panier"
                            "${racine}/bin/panier" RESULT_VARIABLE different)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCES}/man/panier.1"
                            "${racine}/share/man/man1/panier.1" RESULT_VARIABLE different_page)
    if(NOT different EQUAL 0 OR NOT different_page EQUAL 0)
        message(FATAL_ERROR "below ${racine}: the installed files differ from the build's")
    endif()
    # With no input at all the program stops at the interface choice with status 1.
    execute_process(COMMAND "${racine}/bin/panier" INPUT_FILE /dev/null RESULT_VARIABLE statut
                    WORKING_DIRECTORY "${ESSAI}" OUTPUT_QUIET ERROR_QUIET)
    if(NOT statut EQUAL 1)
        message(FATAL_ERROR "installed panier: status ${statut}, expected 1")
    endif()
endfunction()

file(REMOVE_RECURSE "${ESSAI}")
file(MAKE_DIRECTORY "${ESSAI}")

# A packager's install: DESTDIR in front of the default PREFIX.
set(paquet "${ESSAI}/paquet")
lancer_make(installer "DESTDIR=${paquet}")
verifier_fichiers("${paquet}" usr/local/bin/panier usr/local/share/man/man1/panier.1)
verifier_installation("${paquet}/usr/local")
# Uninstall leaves what it did not install, and the folders.
file(WRITE "${paquet}/usr/local/bin/autre" "")
file(WRITE "${paquet}/usr/local/share/man/man1/autre.1" "")
lancer_make(uninstall "DESTDIR=${paquet}")
verifier_fichiers("${paquet}" usr/local/bin/autre usr/local/share/man/man1/autre.1)

# A user's install: a PREFIX of their own, no DESTDIR.
set(prefixe "${ESSAI}/prefixe")
lancer_make(installer "PREFIX=${prefixe}")
verifier_fichiers("${prefixe}" bin/panier share/man/man1/panier.1)
verifier_installation("${prefixe}")
lancer_make(uninstall "PREFIX=${prefixe}")
verifier_fichiers("${prefixe}")
if(NOT IS_DIRECTORY "${prefixe}/bin" OR NOT IS_DIRECTORY "${prefixe}/share/man/man1")
    message(FATAL_ERROR "uninstall removed a folder of ${prefixe}")
endif()

# CMake's own install rules (cmake --install, for those who build with plain CMake) put the
# same two files in place.
set(cmake_prefixe "${ESSAI}/cmake")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${cmake_prefixe}"
                RESULT_VARIABLE statut OUTPUT_QUIET)
if(NOT statut EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${statut}")
endif()
verifier_fichiers("${cmake_prefixe}" bin/panier share/man/man1/panier.1)
verifier_installation("${cmake_prefixe}")

file(REMOVE_RECURSE "${ESSAI}")
