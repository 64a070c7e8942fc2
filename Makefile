# Thin front over the CMake presets (see README.md).
.PHONY: build programme run demo install installer uninstall test asan lint fuzz bench instructions clean

# No "Entering directory" lines from the builds' own makes.
MAKEFLAGS += --no-print-directory
# Configures preset $(1) quietly: only warnings and errors are shown.
configurer = cmake --preset $(1) --log-level=WARNING >/dev/null

# The program and both test programs (needs GoogleTest), Release, in build/.
build:
	@$(call configurer,release)
	@cmake --build --preset release

# The program alone, Release, in build/programme/: CMake and g++ are all it needs.
programme:
	@$(call configurer,programme)
	@cmake --build --preset programme

# Runs the program in build/demo/, whose donnee/ starts as a copy of the sample data.
run: programme
	@$(MAKE) demo

# The demo as it is built (what make run does after building; the tests run it on their own
# program and folder). On a terminal the program runs as a job of its own through
# avant-plan, as a shell runs a command: Ctrl-Z stops the demo (fg resumes it) and Ctrl-C
# reaches the program, not make. Leaving with Ctrl-D (end of input, status 1) or Ctrl-C
# (130) is how a demo ends, not a failure.
DEMO_DOSSIER := build/demo
DEMO_PANIER := $(CURDIR)/build/programme/panier
DEMO_AVANT_PLAN := $(CURDIR)/build/programme/avant-plan
demo:
	@mkdir -p $(DEMO_DOSSIER)
	@[ -d $(DEMO_DOSSIER)/donnee ] || cp -R exemple/donnee $(DEMO_DOSSIER)/donnee
	@cd $(DEMO_DOSSIER) && if [ -t 0 ]; then '$(DEMO_AVANT_PLAN)' '$(DEMO_PANIER)'; \
	else '$(DEMO_PANIER)'; fi; statut=$$?; [ $$statut -le 1 ] || [ $$statut -eq 130 ]

# Where make install puts the program and its manual page, and where make uninstall removes
# them from: $(DESTDIR)$(PREFIX)/bin/panier and $(DESTDIR)$(PREFIX)/share/man/man1/panier.1.
PREFIX ?= /usr/local
DESTDIR ?=
# The build make installer installs from (the tests give their own).
INSTALL_DOSSIER := build/programme

# Builds the program alone and installs it with its manual page, nothing else. An up-to-date
# build is left as it is (configured only the first time), so that sudo make install after
# make run writes nothing into build/.
install:
	@[ -f build/programme/CMakeCache.txt ] || $(call configurer,programme)
	@cmake --build --preset programme
	@$(MAKE) installer

# What make install does once the program is built: INSTALL_DOSSIER's program and the manual
# page copied into place (the two files of CMake's install rules), nothing written in build/.
installer:
	install -d '$(DESTDIR)$(PREFIX)/bin' '$(DESTDIR)$(PREFIX)/share/man/man1'
	install -m 0755 '$(INSTALL_DOSSIER)/panier' '$(DESTDIR)$(PREFIX)/bin/panier'
	install -m 0644 man/panier.1 '$(DESTDIR)$(PREFIX)/share/man/man1/panier.1'

# Removes the two files make install puts in place, and nothing else (not their folders).
uninstall:
	rm -f '$(DESTDIR)$(PREFIX)/bin/panier' '$(DESTDIR)$(PREFIX)/share/man/man1/panier.1'

test: build
	@ctest --preset release
	@$(call configurer,asan)
	@cmake --build --preset asan
	@ctest --preset asan

# clang-tidy (.clang-tidy) and cppcheck over the program, the test support code and the fuzz
# targets, with the flags of build/compile_commands.json; any finding fails. The manual page
# must render without a warning, the code must follow .clang-format, and no code but the
# output module's calls strerror or perror.
LINT_SOURCES := src/main.cpp outils/avant_plan.cpp $(wildcard src/app/*/*.cpp tests/support/*.cpp \
	fuzz/*.cpp)
# Every C++ file follows .clang-format.
FORMAT_SOURCES := src/main.cpp outils/avant_plan.cpp $(wildcard src/app/*/*.h src/app/*/*.cpp tests/*/*.h \
	tests/*/*.cpp fuzz/*.h fuzz/*.cpp)
CPPCHECK := cppcheck --enable=warning,performance,portability --error-exitcode=1 \
	--inline-suppr --quiet
lint: build
	@command -v clang-tidy >/dev/null && command -v cppcheck >/dev/null && command -v clang-format >/dev/null || \
		{ echo "make lint needs clang-tidy, cppcheck and clang-format" >&2; exit 1; }
	printf '%s\n' $(LINT_SOURCES) | xargs -P "$$(nproc)" -n 1 clang-tidy -p build --quiet 2>/dev/null
	$(CPPCHECK) --project=build/compile_commands.json --file-filter='src/*' \
		--file-filter='tests/support/*' --file-filter='outils/*'
	$(CPPCHECK) --std=c++20 -Isrc/app fuzz
	! command -v man >/dev/null || [ -z "$$(man --warnings -l man/panier.1 2>&1 >/dev/null)" ]
	@# A system reason comes through raisonSysteme, which takes the user's locale first.
	! grep -rn -E '\b(strerror|perror)\(' src --include='*.cpp' --include='*.h' | grep -v '^src/app/console/sortie'
	clang-format --dry-run -Werror $(FORMAT_SOURCES)

# libFuzzer targets built with clang in build/fuzz/, each run for FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh

# Instruction counts and timings of scripted sessions of build/programme/panier (not part of
# make test); make instructions gives the counts alone, in a few seconds.
bench: programme
	@PANIER=build/programme/panier bash bench/run.sh
instructions: programme
	@bash bench/instructions.sh build/programme/panier

clean:
	rm -rf build
